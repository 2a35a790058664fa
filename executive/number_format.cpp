// The number formatter every numeric write uses, and the decimal scanner.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/amounts.h"
#include "executive/executive_state.h"
#include "executive/number_fields.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/util/text_scan.h"

namespace {

// Includes the terminator, so the longest result is 331 characters; finish refuses anything
// longer.
constexpr size_t kBufferSize = 332;

// The formatter's one output buffer, made on first use and kept.
char *output_buffer() {
  // A reference to the state's pointer, so the allocation below is remembered there. If it fails
  // the pointer stays null and the next call tries again.
  char *&buffer = fw::exe::state().number_buffer;
  if (!buffer) buffer = static_cast<char *>(sm_fmalloc(kBufferSize));
  return buffer;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when a printf format holds exactly one conversion of a double and
// nothing that reads other arguments or writes through them.
bool one_double_conversion(const char *f) {
  // Accepts "%8.2f%%" but refuses "%*f", whose star would read an int argument, and "%d" or "%n".
  // Length modifiers such as "%Lf" are refused too, and so is a format with no conversion, because
  // the count must be exactly one.
  int conversions = 0;
  for (const char *p = f; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (is_digit(*p)) ++p;
    if (*p == '.') {
      ++p;
      while (is_digit(*p)) ++p;
    }
    // The end of the string is tested first because strchr also finds the terminating null, which
    // would let a bare "%" pass.
    if (!*p || !std::strchr("feEgGaA", *p)) return false;
    ++conversions;
  }
  return conversions == 1;
}

// Replaces the first `from` by `to`.
void replace_first(std::string &s, char from, char to) {
  if (from == to) return;
  size_t at = s.find(from);
  if (at != std::string::npos) s[at] = to;
}

// Writes "%.15g" output without its exponent: digits, a point, digits.
std::string expand_exponent(const std::string &g, char point) {
  size_t e = g.find_first_of("eE");
  if (e == std::string::npos) return g;
  std::string mant = g.substr(0, e);
  int exp = std::atoi(g.c_str() + e + 1);
  bool negative = !mant.empty() && mant[0] == '-';
  if (negative) mant.erase(0, 1);
  std::string digits;
  int int_len = 0;
  size_t dot = mant.find(point);
  if (dot == std::string::npos) {
    digits = mant;
    int_len = static_cast<int>(mant.size());
  } else {
    digits = mant.substr(0, dot) + mant.substr(dot + 1);
    int_len = static_cast<int>(dot);
  }
  // int_len is now the position of the point within the digits. "1.5e+20" has digits 15 and
  // int_len 21, so 19 zeros follow them; "1.5e-07" has int_len -6, giving 0.00000015.
  int_len += exp;
  std::string out;
  if (int_len <= 0) {
    out = "0";
    out += point;
    out.append(static_cast<size_t>(-int_len), '0');
    out += digits;
  } else if (int_len >= static_cast<int>(digits.size())) {
    out = digits;
    out.append(static_cast<size_t>(int_len) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(int_len)) + point + digits.substr(static_cast<size_t>(int_len));
  }
  return negative ? "-" + out : out;
}

// Adds one to the digit string's last place, carrying through nines; a carry
// out of the first digit puts a "1" in front. Non-digits are passed over.
void round_up(std::string &s, size_t last) {
  // A leading minus stays in front of the carry: "-9.9" becomes "-0.0" in the loop and then
  // "-10.0".
  size_t start = (!s.empty() && s[0] == '-') ? 1 : 0;
  for (size_t i = last + 1; i-- > start;) {
    if (!is_digit(s[i])) continue;
    if (s[i] != '9') {
      ++s[i];
      return;
    }
    s[i] = '0';
  }
  s.insert(start, "1");
}

// Step 5: the fraction cut, rounded or padded to `decimals` places.
void fix_decimals(std::string &s, int decimals, char mark, bool truncate) {
  size_t dot = s.find(mark);
  if (decimals == EDIT_DECIMALS_FREE) {
    // Without a mark the zeros belong to the whole number, so "100" must not be trimmed. With one,
    // "12.500" becomes "12.5" and "12.000" loses its mark as well.
    if (dot == std::string::npos) return;
    size_t end = s.find_last_not_of('0');
    if (end != std::string::npos && end >= dot) s.erase(end + 1);
    if (s.size() == dot + 1) s.erase(dot);
    return;
  }
  if (dot == std::string::npos) {
    if (decimals > 0) {
      s += mark;
      s.append(static_cast<size_t>(decimals), '0');
    }
    return;
  }
  size_t have = s.size() - dot - 1;
  if (have <= static_cast<size_t>(decimals)) {
    s.append(static_cast<size_t>(decimals) - have, '0');
    return;
  }
  // Saved before the erase removes it. Rounding goes by this one decimal digit of the text, not
  // the binary value, so 2.675 to 2 places gives 2.68.
  const char first_dropped = s[dot + 1 + static_cast<size_t>(decimals)];
  s.erase(dot + 1 + static_cast<size_t>(decimals));
  // The mark goes before rounding, so "9.5" to 0 places is cut to "9" and then carried to "10".
  if (decimals == 0) s.erase(dot);
  if (!truncate && first_dropped >= '5') round_up(s, s.size() - 1);
}

// The truncating form "%t" W [. P]: true when the format is one.
bool truncating_form(const char *f, int *width, int *decimals) {
  // "%t8.2" sets width 8 and decimals 2. Without a ".P" part *decimals keeps the caller's value,
  // while "%t8." sets it to 0.
  if (f[0] != '%' || f[1] != 't') return false;
  const char *p = f + 2;
  *width = 0;
  while (is_digit(*p)) *width = *width * 10 + (*p++ - '0');
  if (*width > 255) *width = 255;
  if (*p == '.') {
    ++p;
    int d = 0;
    while (is_digit(*p)) d = d * 10 + (*p++ - '0');
    *decimals = d;
  }
  return true;
}

char *finish(const std::string &s) {
  if (s.size() >= kBufferSize) return nullptr;
  char *buf = output_buffer();
  if (!buf) return nullptr;
  std::memcpy(buf, s.c_str(), s.size() + 1);
  return buf;
}

}  // namespace

namespace fw::exe {
// Clearing the pointer makes the next format call allocate a new buffer; text returned earlier is
// no longer valid after this.
void number_format_reset() {
  sm_ffree(state().number_buffer);
  state().number_buffer = nullptr;
}
}  // namespace fw::exe

extern "C" {

char *edit_format_double(double value, const char *format, int decimals, int decimals_from_type,
                         const edit_amount_format *amount) {
  // The C library writes and reads numbers with point, while field text uses mark, so snprintf
  // output is converted before it is returned.
  const char mark = static_cast<char>(msg_decimal_point());
  const char point = static_cast<char>(txt_clib_decimal_point());
  int width = 0;
  bool truncate = false;
  if (format && *format) {
    int w = 0, d = decimals;
    if (!truncating_form(format, &w, &d)) {
      // A printf format decides the whole layout: decimals and amount are not used on this path.
      if (!one_double_conversion(format)) return nullptr;
      char out[kBufferSize];
      int n = std::snprintf(out, sizeof out, format, value);
      if (n < 0 || static_cast<size_t>(n) >= sizeof out) return nullptr;
      std::string s(out);
      replace_first(s, point, mark);
      return finish(s);
    }
    // No padding for an amount, because edit_put_double applies the amount format only if one of
    // the first two characters is a digit, and leading blanks would hide it.
    width = amount ? 0 : w;
    decimals = d;
    truncate = true;
    if (decimals != EDIT_DECIMALS_FREE && width < decimals) width = 0;
  }
  std::string s;
  char num[kBufferSize];
  // Whole numbers below 2^31 fit even a 32-bit long and print exactly. Infinity and NaN fail this
  // test and leave through the "%.15g" branch.
  if (std::floor(value) == value && std::fabs(value) < 2147483648.0) {
    std::snprintf(num, sizeof num, "%ld", static_cast<long>(value));
    s = num;
    if (decimals != 0 && decimals != EDIT_DECIMALS_FREE) {
      s += mark;
      int room = 254 - static_cast<int>(s.size());
      s.append(static_cast<size_t>(decimals < room ? decimals : (room > 0 ? room : 0)), '0');
    }
  } else {
    std::snprintf(num, sizeof num, "%.15g", value);
    s = num;
    const char *digits = s.c_str() + (s[0] == '-' ? 1 : 0);
    if (!is_digit(*digits)) return finish(s);  // inf, nan
    s = expand_exponent(s, point);
    replace_first(s, point, mark);
  }
  // With an amount whose decimals did not come from the data type, the digits pass through uncut
  // for the amount format to handle.
  if (!amount || decimals_from_type) {
    int places = decimals;
    // A type precision of 1 under an amount minimum of 2 keeps 2 places, so 12.34 is not cut to
    // 12.3.
    if (amount && places != EDIT_DECIMALS_FREE && places < amount->min_decimals)
      places = amount->min_decimals;
    fix_decimals(s, places, mark, truncate);
  }
  // Pads on the left only: 3.14159 through "%t8.2" becomes four blanks and "3.14". Longer text is
  // left whole.
  if (width > 0 && static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<size_t>(width) - s.size(), ' ');
  return finish(s);
}

char *edit_dtoa(double value, const char *format, int decimals, const edit_amount_format *amount) {
  return edit_format_double(value, format, decimals, 0, amount);
}

double edit_scan_number(const char **cursor) {
  if (!cursor || !*cursor) return 0.0;
  const char *p = *cursor;
  const char mark = static_cast<char>(msg_decimal_point());
  const char point = static_cast<char>(txt_clib_decimal_point());
  char digits[256];
  size_t n = 0;
  auto keep = [&](char c) {
    // Characters beyond 255 are dropped here, but the caller's pointer still moves, so the cursor
    // ends after the whole number.
    if (n < sizeof digits - 1) digits[n++] = c;
  };
  // Leading blanks are not skipped before the number: " 12" returns 0.0 with the cursor on the 1.
  // "-12.5 x" returns -12.5 with the cursor on the x.
  if (*p == '+' || *p == '-') keep(*p++);
  while (is_digit(*p)) keep(*p++);
  if (*p && (*p == mark || *p == point || *p == '.')) {
    // Whichever decimal character was read, the C library's own is kept, since atof would stop at
    // another one.
    keep(point);
    ++p;
    while (is_digit(*p)) keep(*p++);
  }
  digits[n] = '\0';
  while (*p == ' ' || *p == '\t') ++p;
  *cursor = p;
  return std::atof(digits);
}

}  // extern "C"
