// Value arithmetic and text of the slider window.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "executive/number_fields.h"
#include "mswin/widgets/mw_slider.h"

namespace {

// Bounds the digit count for the power, the printf format and the text. At 32 the power 1e32 is
// still an ordinary double.
int clamp_decimals(int decimals) { return decimals < 0 ? 0 : decimals > 32 ? 32 : decimals; }

// The bounds are tested before the cast because casting a double outside the 32-bit range is
// undefined. A NaN, which differs from itself, gives 0.
int32_t saturate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

}  // namespace

extern "C" {

double mw_slider_power(int decimals) {
  double p = 1;
  for (int i = clamp_decimals(decimals); i > 0; --i) p *= 10;
  return p;
}

// Half is added away from zero and the cast then cuts the fraction: 2.5 becomes 3.0 and gives 3,
// -2.5 becomes -3.0 and gives -3.
int32_t mw_slider_round(double value) { return saturate(value >= 0 ? value + 0.5 : value - 0.5); }

// Builds the format first, then measures both bounds with it. With 2 decimals the format is
// "%#.2f"; bounds -5 and 100 give "-5.00" and "100.00", so the answer is 6.
int mw_slider_text_width(int decimals, double minimum, double maximum) {
  char format[16], text[400];
  if (decimals <= 0)
    std::snprintf(format, sizeof format, "%%.0f");
  else
    std::snprintf(format, sizeof format, "%%#.%df", clamp_decimals(decimals));
  // Bounds far outside the 32-bit range are refused later; the width only
  // has to stay within the buffer.
  const int a = std::snprintf(text, sizeof text, format, minimum);
  const int b = std::snprintf(text, sizeof text, format, maximum);
  return a > b ? a : b;
}

int mw_slider_compute_range(float minimum, float maximum, int decimals, int horizontal, mw_slider_bar_range *out) {
  // Written as a negation so that a NaN bound is refused too.
  if (!(minimum <= maximum)) return -1;
  const double power = mw_slider_power(decimals);
  const double vmin = static_cast<double>(minimum) * power, vmax = static_cast<double>(maximum) * power;
  if (vmin < -2147483648.0 || vmax > 2147483647.0) return -1;
  const int64_t lo = static_cast<int64_t>(vmin), hi = static_cast<int64_t>(vmax);
  // Taken in 64 bits, since the distance between two 32-bit bounds can reach 4294967295. The scale
  // below is the smallest whole step that keeps the span within 32767 positions: a span of 32767
  // gives 1, 32768 gives 2.
  const int64_t span = hi - lo;
  if (span < 0) return -1;
  // A bar position is a 16-bit quantity.
  const int64_t s = span > 0 ? (span - 1) / 32767 + 1 : 1;
  // With bounds 0 and 1000 and 2 decimals the span is 100000 and the scale 4. A horizontal bar
  // runs from 0 to 25000; a vertical one from -25000 to 0 with scale -4, so its top position times
  // the scale is again 100000.
  if (horizontal) {
    out->lo = static_cast<int32_t>(lo / s);
    out->hi = static_cast<int32_t>(hi / s);
    out->pos = out->lo;
    out->scale = static_cast<int32_t>(s);
  } else {
    // The top of a vertical bar is the maximum.
    out->lo = static_cast<int32_t>(-(hi / s));
    out->hi = static_cast<int32_t>(-(lo / s));
    out->pos = out->hi;
    out->scale = static_cast<int32_t>(-s);
  }
  return 0;
}

int32_t mw_slider_value_at(const mw_slider_data *d, int32_t pos, int32_t lo, int32_t hi) {
  const double power = mw_slider_power(d->decimals);
  const bool horizontal = d->flags & MW_SLF_HORIZONTAL;
  // The ends come from the bounds themselves because the division by the scale may have dropped a
  // remainder: a maximum of 100001 at scale 4 has position 25000, which would multiply back to
  // 100000. When lo equals hi the minimum wins.
  const bool at_min = horizontal ? pos <= lo : pos >= hi;
  const bool at_max = horizontal ? pos >= hi : pos <= lo;
  if (at_min) return mw_slider_round(static_cast<double>(d->minimum) * power);
  if (at_max) return mw_slider_round(static_cast<double>(d->maximum) * power);
  return saturate(static_cast<double>(pos) * d->scale);
}

int mw_slider_format(long value, int decimals, int point, char *out, int size) {
  char text[64];
  int n = std::snprintf(text, sizeof text, "%ld", value);
  std::string_view all(text, n);
  std::string result;
  if (decimals > 0) {
    decimals = clamp_decimals(decimals);
    const size_t sign = all[0] == '-' ? 1 : 0;
    std::string_view digits = all.substr(sign);
    result.assign(all.substr(0, sign));
    // The sign is already split off, so the padding zeros fall between the point and the digits.
    // As many digits as decimals also come here: 50 with 2 decimals is ".50".
    if (digits.size() <= static_cast<size_t>(decimals)) {
      result += static_cast<char>(point);
      result.append(decimals - digits.size(), '0');
      result += digits;
    } else {
      result += digits.substr(0, digits.size() - decimals);
      result += static_cast<char>(point);
      result += digits.substr(digits.size() - decimals);
    }
  } else {
    result.assign(all);
  }
  // A text too long for out is cut and still terminated, while the returned length is that of the
  // whole text.
  if (out && size > 0) {
    const size_t k = result.size() < static_cast<size_t>(size - 1) ? result.size() : static_cast<size_t>(size - 1);
    std::memcpy(out, result.data(), k);
    out[k] = '\0';
  }
  return static_cast<int>(result.size());
}

int32_t mw_slider_scroll_step(int code, int32_t p, int32_t lo, int32_t hi, int32_t thumb) {
  const int64_t span = static_cast<int64_t>(hi) - lo;
  switch (code) {
    case 0: return -1;  // SB_LINEUP
    case 1: return 1;   // SB_LINEDOWN
    case 2: {           // SB_PAGEUP
      // A page is a tenth of the range but at least one position: a range of 25 gives 2, a range
      // of 5 gives 1.
      const int64_t step = -span / 10;
      return step ? static_cast<int32_t>(step) : -1;
    }
    case 3: {  // SB_PAGEDOWN
      const int64_t step = span / 10;
      return step ? static_cast<int32_t>(step) : 1;
    }
    case 4:  // SB_THUMBPOSITION
    case 5:  // SB_THUMBTRACK
      // The distance to the thumb, so that mw_slider_move from p lands on it.
      return saturate(static_cast<double>(thumb) - p);
    default: return 0;
  }
}

int32_t mw_slider_move(int32_t p, int32_t step, int32_t lo, int32_t hi) {
  int64_t n = static_cast<int64_t>(p) + step;
  if (n < lo) n = lo;
  if (n > hi) n = hi;
  return static_cast<int32_t>(n);
}

int32_t mw_slider_typed_position(const mw_slider_data *d, const char *text, int *blank) {
  char buffer[32] = {};
  if (text) std::strncpy(buffer, text, sizeof buffer - 1);
  bool empty = true;
  for (const char *c = buffer; *c; ++c)
    if (*c != ' ' && *c != '\t') empty = false;
  if (blank) *blank = empty ? 1 : 0;
  double number = d->minimum;
  if (!empty) {
    const char *cursor = buffer;
    number = edit_scan_number(&cursor);
    if (number < d->minimum)
      number = d->minimum;
    else if (!(number <= d->maximum))
      number = d->maximum;
  }
  const int32_t v = mw_slider_round(number * mw_slider_power(d->decimals));
  // A block whose range is not set yet has scale 0, which must not divide. A negative scale turns
  // the value into a vertical position: 1234 at scale -4 gives -308.
  const int32_t scale = d->scale ? d->scale : 1;
  return v / scale - d->offset;
}

}  // extern "C"
