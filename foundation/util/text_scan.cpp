// Text scanning and number conversion.
#include "foundation/util/text_scan.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "executive/executive.h"
#include "executive/field_ref.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "script/calc.h"

namespace {

constexpr int kRefTextSize = 256;
constexpr int kDesignatorMax = 31;
constexpr int kScreenNameMax = 260;

struct TextState {
  int decimal = 0;       // engine's decimal point, 0 until known
  int clib_decimal = 0;  // C library's, computed once
} g_text;

bool is_space(int c) { return std::isspace((unsigned char)c) != 0; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Identifier characters: neither white space nor punctuation, plus $ . _.
bool is_ident(int c) {
  if (c == 0) return false;
  if (c == '$' || c == '.' || c == '_') return true;
  return !is_space(c) && !std::ispunct((unsigned char)c);
}

// What may follow a '#' number: the end, white space, or punctuation other
// than the identifier characters.
bool ends_number(int c) { return c == 0 || is_space(c) || (std::ispunct((unsigned char)c) && !is_ident(c)); }

bool is_decimal_point(int c) {
  return c != 0 && (c == txt_decimal_point() || c == txt_clib_decimal_point());
}

int digit_value(int c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// Reads digits of `base` at p into a magnitude saturated at 2^31; returns the
// position after the last digit.
const char *read_digits(const char *p, int base, uint64_t *magnitude) {
  constexpr uint64_t kCap = uint64_t(INT_MAX) + 1;
  uint64_t m = 0;
  for (; digit_value((unsigned char)*p) < base; p++) {
    m = m * unsigned(base) + unsigned(digit_value((unsigned char)*p));
    if (m > kCap) m = kCap;
  }
  *magnitude = m;
  return p;
}

long apply_sign(bool negative, uint64_t magnitude) {
  if (negative) return magnitude >= uint64_t(INT_MAX) + 1 ? long(INT_MIN) : -long(magnitude);
  return magnitude > uint64_t(INT_MAX) ? long(INT_MAX) : long(magnitude);
}

int clamp_int(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

// The base a number's prefix asks for, and the prefix's length: "0b" binary
// and "0x" hexadecimal (each only when a digit of that base follows), a
// leading 0 octal when the OCTAL_SUPPORT option is 1, else decimal.
int prefix_base(const char *p, int *base) {
  *base = 10;
  if (p[0] != '0') return 0;
  if ((p[1] == 'b' || p[1] == 'B') && (p[2] == '0' || p[2] == '1')) {
    *base = 2;
    return 2;
  }
  if ((p[1] == 'x' || p[1] == 'X') && std::isxdigit((unsigned char)p[2])) {
    *base = 16;
    return 2;
  }
  if (sm_option(OCTAL_SUPPORT, 0xFFFF) == 1) *base = 8;
  return 0;
}

bool is_quote(int c) { return c == '\'' || c == '"' || c == '`'; }

}  // namespace

namespace fw::text {
void reset() { g_text = TextState{}; }
}  // namespace fw::text

extern "C" {

int txt_clib_decimal_point(void) {
  if (!g_text.clib_decimal) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%f", 1.0);
    g_text.clib_decimal = (unsigned char)buf[1];
  }
  return g_text.clib_decimal;
}

void txt_refresh_decimal_point(void) {
  const char *text = sm_msgfind(SM_DECIMAL);
  g_text.decimal = text && *text ? (unsigned char)*text : txt_clib_decimal_point();
}

int txt_decimal_point(void) {
  if (!g_text.decimal) txt_refresh_decimal_point();
  return g_text.decimal;
}

const char *txt_skip_space(const char *text) {
  if (!text) return nullptr;
  while (is_space(*text)) text++;
  return text;
}

int txt_scan_int(const char **cursor) {
  const char *p = txt_skip_space(*cursor);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint64_t m;
  p = read_digits(p, 10, &m);
  if (*p && *p == txt_decimal_point()) {
    p++;
    while (is_digit(*p)) p++;
  }
  *cursor = p;
  return int(apply_sign(negative, m));
}

int txt_scan_int_or_ref(const char **cursor, int field, int occurrence) {
  const char *p = txt_skip_space(*cursor);
  *cursor = p;
  if (*p == '+' || *p == '-' || is_digit(*p)) return txt_scan_int(cursor);
  edit_item_ref ref;
  if (!edit_ref_resolve(&ref, p, field, 0, occurrence, 0)) return -1;
  char buffer[kRefTextSize];
  const char *text = txt_ref_text(&ref, buffer);
  int value = text ? txt_scan_int(&text) : -1;
  edit_ref_free(&ref, 0);
  return value;
}

int txt_scan_position_list(const char **cursor, int *values, int *relative, int field,
                           int occurrence, int n) {
  const char *p = txt_skip_space(*cursor);
  bool parenthesised = *p == '(';
  if (parenthesised) p++;
  int count = 0;
  while (count < n) {
    p = txt_skip_space(p);
    int rel = 0;
    if (*p == '+' || *p == '-') rel = *p++ == '+' ? 1 : -1;
    int value = txt_scan_int_or_ref(&p, field, occurrence);
    if (value < 0) break;
    values[count] = value;
    relative[count] = rel;
    count++;
    p = txt_skip_space(p);
    if (*p == ',') {
      p++;
    } else if (*p == ')') {
      break;
    }
  }
  if (parenthesised) {
    p = txt_skip_space(p);
    if (*p != ')') {
      *cursor = p;
      return -1;
    }
    p++;
  }
  *cursor = p;
  return count;
}

int txt_ident_length(const char *text) {
  if (!text || is_digit(*text)) return 0;
  int n = 0;
  while (is_ident((unsigned char)text[n])) n++;
  return n;
}

int txt_scan_designator(const char **cursor, char *out_text, int base) {
  const char *start = *cursor;
  const char *p = start;
  int result;
  if (out_text) *out_text = '\0';
  if (*p == '#') {
    p++;
    int sign = 0;
    if (*p == '+' || *p == '-') sign = *p++ == '+' ? 1 : -1;
    if (!is_digit(*p)) return -1;
    long n = rt_strtol(&p, 10);
    if (!ends_number((unsigned char)*p)) return -1;
    long long v = sign == 0 ? n : (long long)base + sign * (long long)n;
    if ((sign == 0 && n == 0) || v < 0) return -1;
    result = clamp_int(v);
  } else if (*p == '*') {
    p++;
    result = 0;
  } else {
    result = 0;
    if (*p == '@') {
      p++;
      result = -2;
    }
    int len = txt_ident_length(p);
    if (len == 0) return -1;
    p += len;
  }
  if (out_text) {
    size_t len = size_t(p - start);
    if (len > kDesignatorMax) len = kDesignatorMax;
    std::memcpy(out_text, start, len);
    out_text[len] = '\0';
  }
  *cursor = p;
  return result;
}

int txt_scan_screen_ref(const char **cursor, char *out_name) {
  const char *p = *cursor;
  int result = 0;
  if (out_name) *out_name = '\0';
  if (*p == '#') {
    p++;
    bool back = *p == '-';
    if (back) p++;
    if (!is_digit(*p)) {
      *cursor = p;
      return -1;
    }
    long n = rt_strtol(&p, 10);
    if (!ends_number((unsigned char)*p)) {
      result = -1;
    } else if (back) {
      long long v = (long long)sm_wcount() - n;
      result = v < 0 ? -1 : clamp_int(v);
    } else {
      result = int(n);
    }
  } else if (*p == '*') {
    p++;
    if (out_name) std::strcpy(out_name, "*");
  } else {
    int kept = 0;
    for (; is_ident((unsigned char)*p); p++)
      if (kept < kScreenNameMax && out_name) out_name[kept++] = *p;
    if (out_name) out_name[kept] = '\0';
    if (p == *cursor) result = -1;
  }
  *cursor = p;
  return result;
}

int txt_scan_word(const char **cursor, char *out, int n) {
  const char *p = *cursor;
  int copied = 0;
  for (; *p && !is_space(*p); p++)
    if (copied < n - 1) out[copied++] = *p;
  if (n > 0) out[copied] = '\0';
  *cursor = p;
  return copied;
}

int txt_is_escapable(int c) { return c == '"' || c == '\'' || c == ':' || c == '\\' || c == '`'; }

int txt_number_length(const char *text) {
  if (!text) return 0;
  const char *first = txt_skip_space(text);
  const char *p = first;
  if (*p == '+' || *p == '-') p++;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    while (std::isxdigit((unsigned char)*p)) p++;
  } else {
    while (is_digit(*p)) p++;
    if (is_decimal_point((unsigned char)*p)) {
      p++;
      while (is_digit(*p)) p++;
    }
  }
  if (*p == 0 || *p == ' ' || *p == ')' || *p == ',' || *p == '}') return int(p - first);
  return 0;
}

const char *txt_find_end(const char *text, int open, int close) {
  if (!text || !*text) return nullptr;
  int depth = 1;
  const char *p = text;
  for (;;) {
    int c = (unsigned char)*++p;
    if (c == 0) return nullptr;
    if (is_quote(c)) {
      const char *q = p + 1;
      while (*q && !(*q == c && q[-1] != '\\')) q++;
      if (!*q) return nullptr;
      p = q;
      continue;
    }
    if (c == open) {
      depth++;
    } else if (c == close && --depth == 0) {
      return p + 1;
    }
  }
}

int txt_scan_value(const char **cursor, char *out, int n, int field, int occurrence) {
  const char *p = txt_skip_space(*cursor);
  int stored = 0;
  if (is_quote(*p)) {
    char quote = *p++;
    for (; *p && *p != quote; p++) {
      if (*p == '\\' && txt_is_escapable((unsigned char)p[1])) p++;
      if (stored < n) out[stored++] = *p;
    }
    if (*p != quote) return -1;
    *cursor = p + 1;
    return stored;
  }
  int len = txt_number_length(p);
  if (len > 0) {
    stored = len < n ? len : (n > 0 ? n : 0);
    if (stored) std::memcpy(out, p, size_t(stored));
    *cursor = p + len;
    return stored;
  }
  const char *probe = p;
  if (!txt_resolve_reference(nullptr, &probe, field, occurrence, 2)) return -1;
  edit_item_ref *ref = nullptr;
  if (!txt_resolve_reference(&ref, &p, field, occurrence, 0)) return -1;
  char buffer[kRefTextSize];
  const char *text = txt_ref_text(ref, buffer);
  if (text) {
    int tlen = int(std::strlen(text));
    stored = tlen < n ? tlen : (n > 0 ? n : 0);
    if (stored) std::memcpy(out, text, size_t(stored));
  }
  edit_ref_free(ref, 1);
  if (!text) return -1;
  *cursor = p;
  return stored;
}

int txt_resolve_reference(edit_item_ref **out, const char **cursor, int field, int occurrence,
                          int mode) {
  if (out) *out = nullptr;
  calc_ref_record parsed;
  std::memset(&parsed, 0, sizeof parsed);
  const char *p = *cursor;
  const char *error_pos = nullptr;
  if (calc_parse_ref(&parsed, &p, field, occurrence, mode, &error_pos) != 0) return 0;
  if (mode == 2) return 1;
  edit_item_ref *ref = txt_new_reference(&parsed, occurrence, 0);
  if (!ref) return 0;
  *cursor = p;
  if (out)
    *out = ref;
  else
    edit_ref_free(ref, 1);
  return 1;
}

edit_item_ref *txt_parse_reference(const char **cursor) {
  edit_item_ref *ref = nullptr;
  txt_resolve_reference(&ref, cursor, 0, 0, 0);
  return ref;
}

edit_item_ref *txt_new_reference(const calc_ref_record *parsed, int occurrence, int mode) {
  auto *ref = static_cast<edit_item_ref *>(sm_fmalloc(sizeof(edit_item_ref)));
  if (!ref) return nullptr;
  edit_ref_init(ref);
  if (!edit_ref_from_parse(parsed, ref, occurrence, mode)) {
    edit_ref_free(ref, 1);
    return nullptr;
  }
  return ref;
}

char *txt_ref_text(const edit_item_ref *ref, char *buffer) {
  if (!ref || !buffer) return nullptr;
  std::memset(buffer, 0, kRefTextSize);
  if (ref->sub_start > 255) return nullptr;
  edit_ref_read(buffer, ref);
  int start = ref->sub_start > 0 ? ref->sub_start - 1 : 0;
  int length = ref->sub_length;
  int end = (length <= 0 || start + length > 254) ? 254 : start + length;
  buffer[end] = '\0';
  return buffer + start;
}

long rt_strtol(const char **cursor, int base) {
  const char *p = txt_skip_space(*cursor);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (base == 0) p += prefix_base(p, &base);
  if (base < 2 || base > 36) base = 10;
  uint64_t m;
  p = read_digits(p, base, &m);
  *cursor = p;
  return apply_sign(negative, m);
}

long rt_strtol_base(const char **cursor, int *out_base) {
  const char *p = txt_skip_space(*cursor);
  if (*p == '+' || *p == '-') p++;
  int base;
  prefix_base(p, &base);
  if (out_base) *out_base = base;
  return rt_strtol(cursor, 0);
}

}  // extern "C"
