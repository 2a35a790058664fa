// Field checks: check digits and range bounds.
#include "executive/field_checks.h"

#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "executive/amounts.h"
#include "executive/exe_internal.h"
#include "executive/field_messages.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "foundation/messages.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Parameters of one check digit scheme. Each digit is multiplied by its weight and reduced by
// product_mod, then the results are summed under sum_mod; a valid value sums to 0.
struct CheckDigitParams {
  int weights[8];  // zero-terminated, from the rightmost digit
  int restart;     // index the weights start over at
  int product_mod;
  int sum_mod;
};
// Weights alternate 1, 2 from the right. For "18", 8*1 + 1*2 = 10, which is 0 under 10, so it
// passes.
const CheckDigitParams kModulus10 = {{1, 2, 0}, 0, 9, 10};
// Restarting at index 1 means weight 1 is used for the rightmost digit alone: 1 to 7, then 2 to 7
// again.
const CheckDigitParams kModulus11 = {{1, 2, 3, 4, 5, 6, 7, 0}, 1, 11, 11};

bool digit(char c) { return c >= '0' && c <= '9'; }

// Field numbers count from 1. Null when there is no current screen or the number is out of range.
fld_element *element_of(int field) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > static_cast<int>(s->n_elems)) return nullptr;
  return s->elem_table[field - 1];
}

int fail(int field, int occurrence, int message) {
  if (field > 0) {
    sm_o_gofield(field, occurrence);
    sm_fquiet_err(message, nullptr);
  }
  return -1;
}

// Significant digits of a digits-only value: leading zeros and anything
// that is not a digit left out.
std::string significant(const char *t) {
  std::string d;
  for (; *t; ++t)
    if (digit(*t) && !(d.empty() && *t == '0')) d += *t;
  return d;
}

// Both arguments must have no leading zeros: the longer one is then the larger ("100" over "99"),
// and equal lengths compare as text.
int compare_digits(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A decimal number kept as digit strings, so long values compare without overflow or rounding.
struct Number {
  bool negative = false;
  std::string whole;     // without leading zeros
  std::string fraction;  // as written
  bool zero() const { return whole.empty() && fraction.find_first_not_of('0') == std::string::npos; }
};

// Reading stops at the first character that doesn't fit, and text without digits counts as zero. "
// -007.50" gives negative, whole "7", fraction "50".
Number parse_number(const char *t) {
  Number n;
  const char point = static_cast<char>(msg_decimal_point());
  while (*t == ' ') ++t;
  if (*t == '-') n.negative = true;
  if (*t == '-' || *t == '+') ++t;
  for (; digit(*t); ++t)
    if (!(n.whole.empty() && *t == '0')) n.whole += *t;
  if (*t == point || *t == '.') {
    for (++t; digit(*t); ++t) n.fraction += *t;
  }
  return n;
}

int compare_numbers(const char *a_text, const char *b_text) {
  const Number a = parse_number(a_text), b = parse_number(b_text);
  if (a.zero() && b.zero()) return 0;
  const bool an = a.negative && !a.zero(), bn = b.negative && !b.zero();
  if (an != bn) return an ? -1 : 1;
  int c = compare_digits(a.whole, b.whole);
  // The shorter fraction is padded with zeros, so 1.5 equals 1.50.
  for (size_t i = 0; !c && (i < a.fraction.size() || i < b.fraction.size()); ++i) {
    const char x = i < a.fraction.size() ? a.fraction[i] : '0';
    const char y = i < b.fraction.size() ? b.fraction[i] : '0';
    if (x != y) c = x < y ? -1 : 1;
  }
  // The signs agree here, so for two negatives the larger magnitude is the smaller number: -5 is
  // below -3.
  return an ? -c : c;
}

// A bound edit's text, up to its ending zero.
std::string bound_text(fld_record *f, int type, int nth) {
  int len = 0;
  const uint8_t *d = ext_edit_find_nth(&f->ext, type, -1, nth, &len);
  if (!d || len <= 0) return {};
  std::string s(reinterpret_cast<const char *>(d), size_t(len));
  s.resize(std::strlen(s.c_str()));
  return s;
}

// The run of consecutive bound edits, from the first of either type: each
// entry the type and its text.
std::vector<std::pair<int, std::string>> bounds_of(fld_record *f) {
  std::vector<std::pair<int, std::string>> out;
  // Occurrences are counted per type because bound_text looks an edit up by its type and position
  // among edits of that type.
  int seen[2] = {0, 0};
  bool in_run = false;
  // The first byte of an edit is its size and the step to the next one; a size below 2 ends the
  // walk, so it can't stand still.
  for (const uint8_t *p = ext_edits_of(&f->ext); p && p[0] >= 2; p += p[0]) {
    const int type = p[1];
    if (type != ED_MINIMUM && type != ED_MAXIMUM) {
      if (in_run) break;
      continue;
    }
    in_run = true;
    const int nth = ++seen[type - ED_MINIMUM];
    out.emplace_back(type, bound_text(f, type, nth));
  }
  return out;
}

// The ranges as a reader says them: "1 to 99", "at least 1", "at most 99",
// several joined by "or".
std::string range_words(const std::vector<std::pair<int, std::string>> &bounds) {
  std::string out;
  auto add = [&out](const std::string &part) { out += (out.empty() ? "" : " or ") + part; };
  const std::string *minimum = nullptr, *maximum = nullptr;
  // A minimum and a maximum pair up in either order. 1, 99 and a further minimum 200 read "1 to 99
  // or at least 200". range_check pairs the same way, so the two must change together.
  for (const auto &b : bounds) {
    (b.first == ED_MINIMUM ? minimum : maximum) = &b.second;
    if (minimum && maximum) {
      add(*minimum + " to " + *maximum);
      minimum = maximum = nullptr;
    }
  }
  if (minimum) add("at least " + *minimum);
  if (maximum) add("at most " + *maximum);
  return out;
}

}  // namespace

extern "C" {

int sm_ckdigit(int field, const char *text, int occurrence, int modulus, int min_digits) {
  const CheckDigitParams *cd = modulus == 10 ? &kModulus10 : modulus == 11 ? &kModulus11 : nullptr;
  if (!cd) return 0;
  if (!text) {
    text = sm_o_fptr(field, occurrence);
    if (!text) return -2;
  }
  std::string value(text);  // a scratch buffer may be reused by the messages
  int sum = 0, w = 0;
  for (size_t i = value.size(); i-- > 0;) {
    if (!digit(value[i])) continue;
    const int d = value[i] - '0';
    if (d) {
      // A product that reduces to 0 counts as the modulus itself. Under modulus 10, 7*2 = 14
      // becomes 5, and 9*2 = 18 becomes 9, the sums of their digits.
      int p = (d * cd->weights[w]) % cd->product_mod;
      if (!p) p = cd->product_mod;
      sum = (sum + p) % cd->sum_mod;
    }
    // Zeros also use up a weight and count towards min_digits; characters that aren't digits do
    // neither.
    if (!cd->weights[++w]) w = cd->restart;
    --min_digits;
  }
  if (min_digits <= 0 && sum == 0) return 0;
  // Too few digits is reported ahead of a wrong check digit.
  return fail(field, occurrence, min_digits <= 0 ? SM_CKDIGIT : SM_TOO_FEW_DIGITS);
}

int range_compare(const char *text, const char *bound, int filter) {
  if (!text) text = "";
  if (!bound) bound = "";
  switch (filter) {
    case PV_DIGITS_ONLY: return compare_digits(significant(text), significant(bound));
    case PV_NUMERIC: return compare_numbers(text, bound);
    default: {
      // Plain text compares by character codes, so "9" lies above "10".
      const int c = std::strcmp(text, bound);
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
  }
}

int range_check(const char *text, int field, int occurrence) {
  fld_element *e = element_of(field);
  if (!e) return 0;
  fld_record *f = e->field;
  const auto bounds = bounds_of(f);
  if (bounds.empty()) return 0;
  int filter = e->eflags[0] & EF0_FILTER;
  std::string value(text ? text : "");
  // An amount edit makes the comparison numeric, but only under these three filters.
  if ((filter == PV_UNFILTERED || filter == PV_REGULAR_EXP || filter == PV_EDIT_MASK) &&
      ext_edit_find(&f->ext, ED_AMOUNT))
    filter = PV_NUMERIC;
  if (filter == PV_NUMERIC) {
    // The zero fill ends the copied text, and the result is copied into value before this buffer
    // goes away.
    std::vector<char> buf(value.size() + 256, '\0');
    std::memcpy(buf.data(), value.data(), value.size());
    if (const char *stripped = sm_o_strip_amt_ptr(field, occurrence, buf.data())) value = stripped;
  }
  const char *v = value.c_str();
  const std::string *minimum = nullptr, *maximum = nullptr;
  for (const auto &b : bounds) {
    (b.first == ED_MINIMUM ? minimum : maximum) = &b.second;
    if (minimum && maximum) {
      // Both ends are inclusive, and one matching range is enough.
      if (range_compare(v, minimum->c_str(), filter) >= 0 && range_compare(v, maximum->c_str(), filter) <= 0)
        return 0;
      minimum = maximum = nullptr;
    }
  }
  // A completed pair was cleared above, so at most one unpaired bound is left, open on its other
  // side.
  if (minimum && range_compare(v, minimum->c_str(), filter) >= 0) return 0;
  if (maximum && range_compare(v, maximum->c_str(), filter) <= 0) return 0;
  if (field > 0) {
    sm_o_gofield(field, occurrence);
    fw::exe::field_error_with(SM_OUTRANGE, range_words(bounds));
  }
  return -1;
}

}  // extern "C"
