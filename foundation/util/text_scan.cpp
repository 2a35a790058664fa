// Text scanning and number conversion.
#include "foundation/util/text_scan.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/foundation_state.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"

namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

namespace {

// Longest text kept from a designator; with the terminating zero it fills the 32 bytes the caller
// provides.
constexpr int kDesignatorMax = 31;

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
void reset() { fdn().text = {}; }
}  // namespace fw::text

extern "C" {

int txt_clib_decimal_point(void) {
  if (!fdn().text.clib_decimal) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%f", 1.0);
    fdn().text.clib_decimal = (unsigned char)buf[1];
  }
  return fdn().text.clib_decimal;
}

// The catalog derives it again whenever message SM_DECIMAL changes (a set
// loaded, sm_msg_set, sm_pset), so the scanners never keep a stale copy.
int txt_decimal_point(void) { return msg_decimal_point(); }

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
