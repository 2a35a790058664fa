// Script values: reading references, text to number, number to text, and
// the conversion by wanted kind.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/amounts.h"
#include "executive/field_ref.h"
#include "executive/number_fields.h"
#include "foundation/runtime_options.h"
#include "foundation/messages.h"
#include "foundation/util/text_scan.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/calc_internal.h"
#include "script/vorl_vars.h"

namespace fw::script {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
const char *skip_blanks(const char *p) {
  while (is_blank(*p)) ++p;
  return p;
}

// What a text reads as.
struct Reading {
  int kind = VV_TEXT;  // VV_INT, VV_DOUBLE, or VV_TEXT for not a number
  int32_t i = 0;
  double d = 0;
};

int digit_in_base(char c, int base) {
  int v = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'z') ? c - 'a' + 10 : (c >= 'A' && c <= 'Z') ? c - 'A' + 10 : 99;
  return v < base ? v : -1;
}

// Powers of ten that a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The double that C atof gives for sign, integer digits and fraction digits
// (the fraction without its decimal character). Up to 15 significant digits
// and 22 fraction digits the quotient of two exact doubles is the correctly
// rounded value; longer numbers go to the C library.
double decimal_value(bool negative, const char *digits, size_t n_digits, const char *frac, size_t n_frac) {
  uint64_t m = 0;
  int significant = 0;
  for (size_t i = 0; i < n_digits; ++i) {
    if (significant || digits[i] != '0') ++significant;
    m = m * 10 + static_cast<uint64_t>(digits[i] - '0');
    if (significant > 15) break;
  }
  for (size_t i = 0; i < n_frac && significant <= 15; ++i) {
    if (significant || frac[i] != '0') ++significant;
    m = m * 10 + static_cast<uint64_t>(frac[i] - '0');
  }
  if (significant <= 15 && n_frac <= 22) {
    const double d = n_frac ? static_cast<double>(m) / kExactTens[n_frac] : static_cast<double>(m);
    return negative ? -d : d;
  }
  std::string rewritten(negative ? "-" : "");
  rewritten.append(digits, n_digits);
  if (n_frac) {
    rewritten += static_cast<char>(txt_clib_decimal_point());
    rewritten.append(frac, n_frac);
  }
  return std::atof(rewritten.c_str());
}

// How a text reads as a number: sign, base prefix, digits, a decimal
// part that counts only when it is not all zeros, ten digits or more a double.
Reading read_number(const char *text, bool bit_ints) {
  Reading r;
  const char *p = skip_blanks(text);
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = *p++ == '-';
    p = skip_blanks(p);
  }
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_in_base(p[2], 16) >= 0) {
    base = 16;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B') && digit_in_base(p[2], 2) >= 0) {
    base = 2;
    p += 2;
  } else if (p[0] == '0' && is_digit(p[1]) && sm_option(OCTAL_SUPPORT, RT_OPTION_QUERY) == 1) {
    base = 8;
  }
  if (base != 10) {
    uint64_t m = 0;
    bool any = false;
    for (int dv; (dv = digit_in_base(*p, base)) >= 0; ++p) {
      m = m * static_cast<uint64_t>(base) + static_cast<uint64_t>(dv);
      if (m > 0xFFFFFFFFull) m = 0x100000000ull;  // saturate past 32 bits
      any = true;
    }
    if (!any || *skip_blanks(p)) return r;
    // Up to 32 bits a literal keeps its bit pattern (0xFFFFFFFF is -1).
    int64_t v = m > 0xFFFFFFFFull ? INT32_MAX : static_cast<int32_t>(static_cast<uint32_t>(m));
    r.kind = VV_INT;
    r.i = static_cast<int32_t>(negative ? -v : v);
    return r;
  }
  const char *digits = p;
  while (is_digit(*p)) ++p;
  const size_t n_digits = static_cast<size_t>(p - digits);
  const char *frac = nullptr;
  size_t n_frac = 0;
  if (*p && calc_is_decimal_point(static_cast<unsigned char>(*p))) {
    ++p;
    const char *after_point = p;
    while (*p == '0') ++p;
    if (is_digit(*p)) {
      while (is_digit(*p)) ++p;
      frac = after_point;
      n_frac = static_cast<size_t>(p - after_point);
    }
  } else if (n_digits == 0) {
    return r;  // no digits and no decimal character
  }
  if (*skip_blanks(p)) return r;
  size_t lead = 0;
  while (lead < n_digits && digits[lead] == '0') ++lead;
  const size_t significant = n_digits - lead;
  if (frac || (significant >= 10 && !bit_ints)) {
    r.kind = VV_DOUBLE;
    r.d = decimal_value(negative, digits, n_digits, frac, n_frac);
    return r;
  }
  int64_t v = 0;
  for (size_t i = 0; i < n_digits; ++i) {
    v = v * 10 + (digits[i] - '0');
    if (v > 2147483648LL) v = 2147483648LL;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  r.kind = VV_INT;
  r.i = static_cast<int32_t>(v);
  return r;
}

// Reads a text value as a number, stripping its amount formatting first
// when it carries a format or `strip` asks for it.
Reading text_reading(const vorl_value &v, bool strip, bool bit_ints) {
  const char *text = calc_text(v);
  const auto *fmt = static_cast<const edit_amount_format *>(v.amount_format);
  if (!fmt) {
    // Without a format of its own a text that already reads as a number is
    // taken as written: stripping first would eat the prefix of 0x1F.
    Reading as_written = read_number(text, bit_ints);
    if (as_written.kind != VV_TEXT || !strip) return as_written;
  }
  std::string copy(text);
  edit_strip_amount(copy.data(), fmt);
  // Stripping leaves only digits: a text that had nothing to strip to stays
  // no number rather than becoming an empty one.
  if (copy.empty()) return Reading{};
  return read_number(copy.c_str(), bit_ints);
}

void set_int(vorl_value *v, int32_t i, uint32_t kind = VV_INT) {
  value_free(v);
  v->kind = kind;
  v->payload.i = i;
}
void set_double(vorl_value *v, double d) {
  value_free(v);
  v->kind = VV_DOUBLE;
  v->payload.d = d;
}

vorl_value *fail(calc_context *ctx, int message, const char *pos = nullptr) {
  if (ctx) calc_fail(ctx, message, pos ? pos : ctx->operand_pos);
  return nullptr;
}

// A double as an integer: only an integral value within the 32-bit range.
bool double_to_int(double d, int32_t *out) {
  if (!(std::fabs(d) <= 2147483647.01) || std::trunc(d) != d) return false;
  *out = static_cast<int32_t>(d);
  return true;
}

uint32_t representative(uint32_t wanted) {
  for (uint32_t k : {VV_INT, VV_DOUBLE, VV_STRING, VV_BOOL, VV_TEXT})
    if (wanted & k) return k;
  return VV_NONE;
}

bool single_kind(uint32_t k) { return k != 0 && (k & (k - 1)) == 0; }

}  // namespace

bool calc_set_string(calc_context *ctx, vorl_value *v, const char *s, size_t n) {
  if (!calc_is_chars(v->kind)) value_free(v);
  // The source may lie in the value's own buffer, which a larger one replaces.
  const bool own = v->payload.s && s >= v->payload.s && s < v->payload.s + v->capacity;
  std::string copy;
  if (own) {
    copy.assign(s, n);
    s = copy.data();
  }
  char *buf = calc_value_reserve(v, static_cast<int>(n) + 1);
  if (!buf) {
    if (ctx) calc_fail(ctx, SM_MALLOC, ctx->operand_pos);
    return false;
  }
  std::memmove(buf, s, n);
  buf[n] = '\0';
  v->kind = VV_STRING;
  v->amount_format = nullptr;
  return true;
}

namespace {

// The reference's substring of the n characters at *from (all when it names none).
void take_substring(const calc_ref *r, const char **from, int *n) {
  if (r->sub_start <= 0) return;
  if (*n < r->sub_start) {
    *n = 0;
    return;
  }
  *from += r->sub_start - 1;
  *n -= r->sub_start - 1;
  if (r->sub_length >= 0 && r->sub_length < *n) *n = r->sub_length;
}

// A plain name that a script variable of the running frame holds: its slot
// is read as the item reference would read it (trailing blanks cut), without
// making one. 0 when the name needs the whole search, 1 read, -1 failed.
int deref_variable(calc_context *ctx, vorl_value *v) {
  const calc_ref *r = v->payload.r;
  if (r->naming != CALC_NAMED || r->qual_kind || r->prop_id || r->obj_id || r->name[0] == '@' ||
      (r->sub_flags & ~CALC_SUB_GIVEN))
    return 0;
  const int occurrence = (r->sub_flags & CALC_SUB_GIVEN) ? r->occurrence : 1;
  vorl_var *var = var_of_frame(r->name);
  const char *slot = var ? var_slot(var, occurrence) : nullptr;
  if (!slot) return 0;
  var_text_ready(var);
  prop_set_last_error(0);
  int n = 0;
  while (n < var->slot.width && slot[n]) ++n;
  while (n > 0 && slot[n - 1] == ' ') --n;
  const char *from = slot;
  take_substring(r, &from, &n);
  value_free(v);
  char *buf = calc_value_reserve(v, n + 1);
  if (!buf) {
    calc_fail(ctx, SM_MALLOC, ctx->operand_pos);
    return -1;
  }
  std::memcpy(buf, from, static_cast<size_t>(n));
  buf[n] = '\0';
  v->kind = VV_TEXT;
  v->amount_format = nullptr;
  return 1;
}

}  // namespace

bool calc_deref(calc_context *ctx, vorl_value *v, uint32_t wanted) {
  calc_ref *r = v->payload.r;
  if (calc_checking(ctx)) {
    value_free(v);
    v->kind = wanted;
    return true;
  }
  if (const int read = deref_variable(ctx, v)) return read > 0;
  edit_item_ref item;
  edit_ref_init(&item);
  prop_set_last_error(0);
  if (!edit_ref_from_parse(r, &item, ctx->occurrence, REF_READ)) {
    int err = r->prop_id ? sm_prop_error() : 0;
    calc_fail(ctx, err < 0 && prop_error_msgno(err) ? prop_error_msgno(err) : SM_FNUM, ctx->operand_pos);
    return false;
  }
  const void *fmt = (wanted & (VV_DOUBLE | VV_INT)) ? edit_amount_of(&item) : nullptr;
  char text[257];
  int n = edit_ref_read(text, &item);
  edit_ref_free(&item, 0);
  if (n < 0) n = 0;
  text[n] = '\0';
  const char *from = text;
  take_substring(r, &from, &n);
  std::string chars(from, static_cast<size_t>(n));
  value_free(v);
  char *buf = calc_value_reserve(v, n + 1);
  if (!buf) {
    calc_fail(ctx, SM_MALLOC, ctx->operand_pos);
    return false;
  }
  std::memcpy(buf, chars.c_str(), chars.size() + 1);
  v->kind = VV_TEXT;
  v->amount_format = fmt;
  return true;
}

int calc_read_number(const char *text, bool bit_ints, int32_t *i, double *d) {
  const Reading r = read_number(text, bit_ints);
  *i = r.i;
  *d = r.d;
  return r.kind;
}

int text_to_number(calc_context *ctx, vorl_value *v, bool strip, bool bit_ints) {
  Reading r = text_reading(*v, strip, bit_ints);
  if (r.kind == VV_INT) set_int(v, r.i);
  if (r.kind == VV_DOUBLE) set_double(v, r.d);
  if (r.kind == VV_TEXT) {
    value_free(v);
    if (ctx) calc_fail(ctx, SM_MISMATCH, ctx->operand_pos);
    return 0;
  }
  return r.kind;
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

int calc_decimal_mark(void) { return msg_decimal_point(); }
int calc_locale_decimal_point(void) { return txt_clib_decimal_point(); }

int calc_is_decimal_point(int c) {
  return c == '.' || c == calc_decimal_mark() || c == calc_locale_decimal_point();
}

int calc_number_kind(const char *text, const void *amount_format) {
  if (amount_format) return VV_DOUBLE;
  return read_number(text ? text : "", false).kind;
}

char *calc_number_text(const vorl_value *v, char *out) {
  if (v->kind == VV_DOUBLE) {
    // An integral number reads as its digits while the decimals are free:
    // the formatter would write nothing else.
    if (sm_option(DECIMAL_PLACES, RT_OPTION_QUERY) == EDIT_DECIMALS_FREE && integral_digits(v->payload.d, out))
      return out;
    const char *t = edit_dtoa(v->payload.d, "", sm_option(DECIMAL_PLACES, RT_OPTION_QUERY), nullptr);
    if (t)
      std::strcpy(out, t);
    else
      std::snprintf(out, 340, "%.15g", v->payload.d);
  } else {
    integral_digits(static_cast<double>(v->payload.i), out);
  }
  return out;
}

vorl_value *calc_to_kind(calc_context *ctx, uint32_t wanted, vorl_value *v) {
  if (!v) return nullptr;
  if (v->kind == VV_REF && !(wanted & VV_REF)) {
    if (!ctx) return nullptr;
    if (!calc_deref(ctx, v, wanted)) return nullptr;
  }
  uint32_t kind = v->kind & ~static_cast<uint32_t>(VV_BYTEARRAY);
  // Syntax check: placeholders of several kinds at once take the wanted one.
  if (!single_kind(kind) && kind != VV_NONE && !calc_is_object(kind)) {
    uint32_t to = (kind & wanted) ? representative(kind & wanted) : representative(wanted);
    v->kind = to ? to : wanted;
    return v;
  }
  if (kind & wanted) return v;
  if (kind == VV_NONE) return fail(ctx, SM_ORAND);
  if (calc_is_object(kind)) return fail(ctx, SM_FNUM);
  char digits[340];
  switch (wanted) {
    case VV_DOUBLE:
      if (kind == VV_TEXT && !text_to_number(ctx, v, true, false)) return nullptr;
      if (v->kind == VV_STRING) return fail(ctx, SM_MISMATCH);
      if (v->kind != VV_DOUBLE) set_double(v, v->payload.i);
      return v;
    case VV_BOOL:
      if (kind == VV_TEXT) {
        Reading r = text_reading(*v, false, false);
        bool truth;
        if (r.kind == VV_INT)
          truth = r.i != 0;
        else if (r.kind == VV_DOUBLE)
          truth = r.d != 0;
        else {
          const char *yes = msg_yes_letters();
          const char c = calc_text(*v)[0];
          truth = c && (c == yes[0] || c == yes[1]);
        }
        set_int(v, truth, VV_BOOL);
        return v;
      }
      if (kind == VV_STRING) return fail(ctx, SM_MISMATCH);
      set_int(v, kind == VV_DOUBLE ? v->payload.d != 0 : v->payload.i != 0, VV_BOOL);
      return v;
    case VV_STRING:
    case VV_WANT_STR_REF:
      if (kind == VV_TEXT) {
        v->kind = VV_STRING;
        v->amount_format = nullptr;
        return v;
      }
      calc_number_text(v, digits);
      return calc_set_string(ctx, v, digits, std::strlen(digits)) ? v : nullptr;
    case VV_INT:
    case VV_INT | VV_BOOL:
    case VV_WANT_BITS:
    case VV_WANT_NUMBER: {
      if (kind == VV_STRING) return fail(ctx, SM_MISMATCH);
      if (kind == VV_TEXT && !text_to_number(ctx, v, true, wanted == VV_WANT_BITS)) return nullptr;
      if (v->kind == VV_BOOL) v->kind = VV_INT;
      if (v->kind == VV_DOUBLE && wanted != VV_WANT_NUMBER) {
        int32_t i;
        if (!double_to_int(v->payload.d, &i)) return fail(ctx, SM_MISMATCH);
        set_int(v, i);
      }
      return v;
    }
    case VV_WANT_ORDERED:
      if (kind == VV_BOOL) return fail(ctx, SM_MISMATCH);
      if (kind == VV_TEXT) {
        Reading r = text_reading(*v, false, false);
        if (r.kind == VV_TEXT) {
          v->kind = VV_STRING;
          v->amount_format = nullptr;
        } else if (!text_to_number(ctx, v, true, false)) {
          return nullptr;
        }
      }
      return v;
    default:
      if (wanted & VV_STRING) {
        if (ctx) calc_fail(ctx, SM_SYNTAX, "fmstring");
        return nullptr;
      }
      return fail(ctx, SM_FNUM);
  }
}

}  // extern "C"
