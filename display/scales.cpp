// Scales: settings, range, value, thumb and width.
#include "display/scales.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/util/text_scan.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

namespace {

constexpr int kMinEdit = 2, kMaxEdit = 3;
constexpr int kDataBytes = sizeof(scale_settings);
constexpr int kDecimalsByte = offsetof(scale_settings, decimals), kRowsByte = offsetof(scale_settings, rows);
constexpr int kOldDecimalsText = 10;  // an older edit keeps its decimals as text from here
static_assert(kDataBytes == SCALE_EDIT_LENGTH - 2, "the settings edit holds 10 data bytes");
constexpr uint8_t kModified = 0x40;  // element state: the value was changed

bool vertical(const fld_record *f) { return f->widget_type == WT_VSCALE; }

bool design_mode(const fld_record *f) {
  // Either a screen not shown or bit 0x08 of the form inquiry counts; scale_get_settings then
  // leaves a long settings edit as it is.
  return (f->screen && (f->screen->sflags & SF_NOT_SHOWN)) || (sm_inquire(I_INXFORM) & 0x08);
}

int clamp_decimals(long d) { return d < 0 ? 0 : d > 9 ? 9 : static_cast<int>(d); }

// A plain '.' is accepted even when txt_decimal_point gives another character.
bool is_point(char c) { return c == '.' || c == static_cast<char>(txt_decimal_point()); }

// An older settings edit keeps its decimals as text from data byte 10; it
// becomes the short form here, once.
void convert_old_form(fld_record *f, const uint8_t *d, int len) {
  // The caller guarantees more than ten data bytes. They are copied out first because storing the
  // edit replaces the data `d` points into.
  uint8_t fresh[kDataBytes];
  std::memcpy(fresh, d, kDataBytes);
  std::string text(reinterpret_cast<const char *>(d + kOldDecimalsText), static_cast<size_t>(len - kOldDecimalsText));
  const char *p = text.c_str();
  fresh[kDecimalsByte] = static_cast<uint8_t>(clamp_decimals(rt_strtol(&p, 10)));
  ext_edit_set(&f->ext, SCALE_EDIT, fresh, kDataBytes);
  // Sizing reads the settings again through scale_get_settings, so the short edit must already be
  // stored or the conversion would start over.
  scale_fit_length(f);
  f->state_flags |= FS_REDISPLAY;
  if (f->screen) f->screen->sflags |= SF_REDISPLAY;
}

// The limit's text is parsed with the current decimals: "5" is 500 with two decimals and 5 with
// none. `found` tells an absent edit from one whose value is 0.
long limit_of(fld_record *f, int type, bool *found) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&f->ext, type, &len);
  *found = d && len > 0;
  if (!*found) return 0;
  std::string text(reinterpret_cast<const char *>(d), static_cast<size_t>(len));
  return scale_parse(text.c_str(), scale_decimals(f));
}

// The minimum is applied last, so it wins if the limits are crossed.
long clamp(fld_record *f, long v) {
  const long lo = scale_minimum(f), hi = scale_maximum(f);
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

int digits_of(long v) {
  char buf[24];
  return std::snprintf(buf, sizeof buf, "%ld", v < 0 ? -v : v);
}

}  // namespace

extern "C" {

const uint8_t *scale_get_settings(fld_record *f) {
  int len = 0;
  const uint8_t *d = f ? ext_edit_data(&f->ext, SCALE_EDIT, &len) : nullptr;
  // Eleven or more data bytes mean the older form; a converted edit has ten, giving 12 here, and
  // is not converted again.
  if (d && len + 2 >= 13 && !design_mode(f)) {
    convert_old_form(f, d, len);
    // The conversion replaced the edit, so the earlier pointer and length are stale.
    d = ext_edit_data(&f->ext, SCALE_EDIT, &len);
  }
  // Taken after the conversion, whose sizing goes round the scratch buffers.
  auto *out = reinterpret_cast<uint8_t *>(rt_scratch_buffer());
  std::memset(out, 0, SCALE_EDIT_LENGTH + 1);
  out[0] = SCALE_EDIT_LENGTH;
  out[1] = SCALE_EDIT;
  if (!f) return out;
  // An edit shorter than ten bytes leaves the rest zero. With no edit, a vertical scale gets one
  // row and everything else stays zero.
  if (d) std::memcpy(out + 2, d, static_cast<size_t>(len < kDataBytes ? len : kDataBytes));
  else if (vertical(f)) out[2 + kRowsByte] = 1;
  return out;
}

namespace {
int store_setting(fld_record *f, int byte, int value) {
  uint8_t data[kDataBytes];
  // A local copy is changed, not the scratch buffer, and the other settings are written back
  // unchanged.
  std::memcpy(data, scale_get_settings(f) + 2, kDataBytes);
  data[byte] = static_cast<uint8_t>(value);
  return ext_edit_set(&f->ext, SCALE_EDIT, data, kDataBytes) < 0 ? -1 : 0;
}
}  // namespace

int scale_set_decimals(fld_record *f, int decimals) { return store_setting(f, kDecimalsByte, clamp_decimals(decimals)); }

int scale_set_rows(fld_record *f, int rows) {
  return store_setting(f, kRowsByte, rows < 0 ? 0 : rows > 255 ? 255 : rows);
}

int scale_decimals(fld_record *f) { return clamp_decimals(scale_get_settings(f)[2 + kDecimalsByte]); }

long scale_minimum(fld_record *f) {
  bool found;
  return limit_of(f, kMinEdit, &found);
}

long scale_maximum(fld_record *f) {
  bool found;
  long v = limit_of(f, kMaxEdit, &found);
  if (found) return v;
  // The default of 100 is scaled to units of the last decimal: 10000 with two decimals.
  long hi = 100;
  for (int i = scale_decimals(f); i > 0; --i) hi *= 10;
  return hi;
}

int scale_rows(fld_record *f) {
  if (!f || !vertical(f)) return 1;
  return scale_get_settings(f)[2 + kRowsByte];
}

int scale_track_length(fld_record *f) { return vertical(f) ? scale_rows(f) : f->length; }

long scale_step(fld_record *f) {
  const long range = scale_maximum(f) - scale_minimum(f);
  const int n = scale_track_length(f);
  if (n <= 4) return range;
  // Cells 1 and n - 2 stand for the limits, leaving n - 4 cells for the values between. A range of
  // 0 to 100 on 14 cells gives 99 / 10 = 9, about one cell per page key.
  long step = (range - 1) / (n - 4);
  // A range smaller than the track would otherwise give a step of 0 and the page keys would do
  // nothing.
  return step < 1 ? 1 : step;
}

long scale_value(fld_element *e) {
  fld_record *f = e->field;
  const int len = edit_fld_data_length(f);
  std::string text(e->text ? e->text : "");
  if (static_cast<int>(text.size()) > len) text.resize(static_cast<size_t>(len));
  // A null text ends up here too, as an empty string.
  if (text.find_first_not_of(' ') == std::string::npos) return scale_minimum(f);
  return clamp(f, scale_parse(text.c_str(), scale_decimals(f)));
}

void scale_set_value(fld_element *e, long value) {
  fld_record *f = e->field;
  // The hook is told before the text changes.
  if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_DATA, -1, e);
  char buf[24];
  scale_format(buf, scale_decimals(f), clamp(f, value));
  const int len = edit_fld_data_length(f);
  std::string text(buf);
  // Blanks overwrite what is left of a longer old number, and the copy below writes exactly the
  // data length, without a terminator.
  text.resize(static_cast<size_t>(len), ' ');
  if (e->text) std::memcpy(e->text, text.data(), text.size());
  e->eflags[0] |= kModified;
  scr_mark_element(e);
  if (f->screen) f->screen->sflags |= SF_REDISPLAY;
}

int scale_thumb_position(fld_element *e) {
  fld_record *f = e->field;
  const int n = scale_track_length(f);
  const long v = scale_value(e), lo = scale_minimum(f), hi = scale_maximum(f);
  int pos;
  // Tested first, so a range of a single value shows the thumb at the minimum.
  if (v == lo) pos = 1;
  else if (v == hi) pos = n - 2;
  else if (n <= 2) pos = 0;
  else if (n <= 4 || hi - lo - 1 <= 0) pos = 1;
  else {
    // Values strictly between the limits share cells 2 to n - 3. For 50 in 0 to 100 on 14 cells,
    // 49 * 10 / 99 + 2 is 6.9, cut to cell 6; 99 gives cell 11, so cell 12 is kept for the
    // maximum.
    pos = static_cast<int>(static_cast<double>(v - (lo + 1)) * (n - 4) / static_cast<double>(hi - lo - 1) + 2);
    if (pos > n - 3) pos = n - 3;
  }
  // On tracks of one or two cells the positions chosen above can fall outside the track.
  if (pos > n - 1) pos = n - 1;
  if (pos < 0) pos = 0;
  // Cells were counted from the minimum; a vertical scale has its minimum at the bottom, so cell 6
  // of 14 becomes row 7.
  return vertical(f) ? n - 1 - pos : pos;
}

long scale_parse(const char *text, int decimals) {
  decimals = clamp_decimals(decimals);
  const char *p = text ? text : "";
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  while (*p == '0') ++p;
  std::string digits;
  // Whole digits and decimals together may not exceed nine, which keeps results within
  // SCALE_SATURATED. Leading zeros were skipped above and do not count.
  const int room = 9 - decimals;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (static_cast<int>(digits.size()) == room) return negative ? -SCALE_SATURATED : SCALE_SATURATED;
    digits += *p;
  }
  if (is_point(*p)) ++p;
  int taken = 0;
  // Surplus decimals are cut, not rounded: "1.999" with two decimals gives 199.
  for (; taken < decimals && *p >= '0' && *p <= '9'; ++p, ++taken) digits += *p;
  // Missing decimals become zeros, so "12.5" with two decimals gives 1250.
  digits.append(static_cast<size_t>(decimals - taken), '0');
  long v = digits.empty() ? 0 : std::strtol(digits.c_str(), nullptr, 10);
  return negative ? -v : v;
}

void scale_format(char *buffer, int decimals, long value) {
  decimals = clamp_decimals(decimals);
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", value < 0 ? -value : value);
  std::string out = value < 0 ? "-" : "";
  const int n = static_cast<int>(std::strlen(digits));
  const char point = static_cast<char>(txt_decimal_point());
  if (!decimals) {
    out += digits;
  } else if (n <= decimals) {
    out += '0';
    out += point;
    // Zeros fill the gap after the point: 5 with two decimals becomes "0.05".
    out.append(static_cast<size_t>(decimals - n), '0');
    out += digits;
  } else {
    out.append(digits, static_cast<size_t>(n - decimals));
    out += point;
    out += digits + (n - decimals);
  }
  std::strcpy(buffer, out.c_str());
}

int scale_width(fld_record *f) {
  const long lo = scale_minimum(f), hi = scale_maximum(f);
  char a[24], b[24];
  std::snprintf(a, sizeof a, "%ld", lo);
  std::snprintf(b, sizeof b, "%ld", hi);
  const int la = static_cast<int>(std::strlen(a)), lb = static_cast<int>(std::strlen(b));
  const int longer = la > lb ? la : lb;
  // Digits without the sign, taken from the limit that prints longer; on a tie the maximum is
  // used.
  const int digits = digits_of(la > lb ? lo : hi);
  const int d = scale_decimals(f);
  if (!d) return longer;
  // With digits before the point only the point is added: 10000 with two decimals needs 6.
  // Otherwise a leading zero and the full decimals count too: 50 needs 4, for "0.50", and any sign
  // is kept in longer - digits.
  return d < digits ? longer + 1 : longer - digits + d + 2;
}

void scale_fit_length(fld_record *f) {
  const int width = scale_width(f);
  if (width != f->length) edit_fld_fset(f, FD_LENG, width);
}

// Keys of the other orientation return 0 and leave `value` untouched. An arrow moves by one unit
// of the last decimal. The result may lie outside the range; scale_set_value clamps it.
int scale_key_value(fld_element *e, int key, long *value) {
  fld_record *f = e->field;
  const bool v = vertical(f);
  const long now = scale_value(e);
  long step = 0;
  switch (key) {
    case KEY_LARR: case KEY_RARR: if (v) return 0; step = key == KEY_LARR ? -1 : 1; break;
    case KEY_DARR: case KEY_UARR: if (!v) return 0; step = key == KEY_DARR ? -1 : 1; break;
    case KEY_LSHF: case KEY_RSHF: if (v) return 0; step = key == KEY_LSHF ? -scale_step(f) : scale_step(f); break;
    case KEY_SPGU: case KEY_SPGD: if (!v) return 0; step = key == KEY_SPGU ? -scale_step(f) : scale_step(f); break;
    case KEY_BOLN: *value = scale_minimum(f); return 1;
    case KEY_EOLN: *value = scale_maximum(f); return 1;
    default: return 0;
  }
  *value = now + step;
  return 1;
}

// Position counts from the minimum's end; unlike scale_thumb_position, nothing is mirrored here
// for a vertical scale.
long scale_value_at(fld_record *f, int position) {
  const int n = scale_track_length(f);
  const long lo = scale_minimum(f), hi = scale_maximum(f);
  if (position <= 1) return lo;
  if (position >= n - 2) return hi;
  const long span = hi - lo - 1;
  // Reaching this line implies n >= 5, so the divisor is positive. Rounding up gives the smallest
  // value whose thumb stands on that cell: cell 6 of 14 in 0 to 100 gives 1 + 40 = 41, while 40
  // would show on cell 5.
  const long v = lo + 1 + static_cast<long>(std::ceil(static_cast<double>(position - 2) * span / (n - 4)));
  // Inner cells stay below the maximum, even when no value lies between the limits.
  return v > hi - 1 ? hi - 1 : v;
}

}  // extern "C"
