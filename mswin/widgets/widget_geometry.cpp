// Widget geometry rules: plain arithmetic over gathered metrics.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/runtime_options.h"
#include "mswin/widgets/mw_geometry.h"
#include "pi/pi_field.h"
#include "screen/properties/props_app.h"

namespace {

// Converts between sizes in character cells and sizes in pixels for each widget kind. One
// direction starts from columns, lines and font metrics and adds bars, margins and borders; the
// other takes a pixel size, removes those parts again and divides by the cell size. Compatibility
// bits are gathered once from the application settings and handed in as an argument, so the rules
// themselves read no settings and keep nothing between calls. Button sizes reach the general
// measuring rule as finished input. Two helpers at the end cut a text into display lines and find
// the widest of them.
bool on(unsigned compat, unsigned bits) { return (compat & bits) != 0; }

// C x cw, or the widest character plus the rest when that is wider.
int base_width(int chars, int cw, int mw) {
  // With cw 6 and mw 14, two characters give 12, which is below 14, so the result is 14 + 6 = 20;
  // three give 18 and stay 18. Zero characters give mw - cw, and the scale case replaces that
  // value.
  const int w = chars * cw;
  return w < mw ? mw + (chars - 1) * cw : w;
}

// 1.1 times a size, truncated toward zero.
int times_1_1(int v) { return static_cast<int>(v * 1.1); }

// The compatibility tests form a priority chain: the first matching bit decides and later ones are
// not looked at. With three_d, no bars and no bits set, ew is 6 + 2 = 8 and eh is 6 - 2 = 4.
void measure_list_box(const mw_measure_input *in, int w0, int *w, int *h, int *ew, int *eh) {
  const unsigned c = in->compat;
  *w = w0 + 2 * in->sys.cx_border;
  *ew = in->three_d ? 6 : 2;
  if (in->vscroll) *ew += in->sys.cx_vscroll;
  if (on(c, MW_COMPAT_KOV6_LB_WIDTH)) *ew -= 2;
  else if (on(c, MW_COMPAT_KOV70_LB_WIDTH)) *ew -= 4;
  else if (!on(c, MW_COMPAT_KOV70_W16_LB | MW_COMPAT_KOV70_W32_LB | MW_COMPAT_ZUV4_BIG_LISTBOX | MW_COMPAT_ZOR420))
    *ew += 2;
  *h = in->lines * in->tm_height + 2 * in->sys.cy_border;
  *eh = in->three_d ? 6 : 2;
  if (in->hscroll) *eh += in->sys.cy_hscroll;
  // The height chain has its own order, and the width bits matter here too: with just
  // MW_COMPAT_KOV6_LB_WIDTH set, eh keeps its starting value while ew loses 2.
  if (on(c, MW_COMPAT_KOV70_W32_LB)) *eh -= 4;
  else if (on(c, MW_COMPAT_KOV70_W16_LB)) *eh -= 6;
  else if (!on(c, MW_COMPAT_ZOR420 | MW_COMPAT_ZUV4_BIG_LISTBOX | MW_COMPAT_KOV6_LB_WIDTH | MW_COMPAT_KOV70_LB_WIDTH))
    *eh -= 2;
}

// Kinds 4 and 9, and sliders after their own steps. vbar/hbar: a scroll bar
// or a scale in that direction; real_v/real_h: a real scroll bar.
void measure_text(const mw_measure_input *in, int w0, int lines, bool vbar, bool real_v, bool hbar, bool real_h,
                  int *w, int *h, int *ew, int *eh) {
  // MW_COMPAT_ZOR420 cancels the three_d extras altogether. ew and eh are added to, not assigned,
  // because a scale arrives with half a bar already in them.
  const bool zor420 = on(in->compat, MW_COMPAT_ZOR420);
  const bool three_d = in->three_d && !zor420;
  *w = w0 + in->margin_x;
  if (three_d) *ew += 2;
  if (vbar) {
    *w += in->sys.cx_vscroll;
    if (real_v) *ew -= 2;
  }
  *h = lines * in->tm_height + in->margin_y;
  if (three_d) {
    // The second pair of pixels goes to the width under MW_COMPAT_ZOR426 and to the height
    // otherwise, so the width gains 4 in one case and 2 in the other.
    if (on(in->compat, MW_COMPAT_ZOR426)) *ew += 2;
    else *eh += 2;
  }
  if (hbar) {
    *h += in->sys.cy_hscroll;
    if (real_h) {
      // Under MW_COMPAT_ZOR420 a real horizontal bar takes its 2 pixels from the width, not from
      // the height.
      if (zor420) *ew -= 2;
      else *eh -= 2;
    }
  }
}

}  // namespace

extern "C" {

// Translates each setting through the table, so a new bit of the compatibility word needs just one
// more row. The behaviour word is a separate source and is tested on its own.
unsigned mw_compat_flags(void) {
  // Bits of the compatibility word the application properties set; 426 is
  // a bit of the behaviour word.
  static const struct {
    uint32_t word_bit;
    unsigned bit;
  } kWord[] = {{APP_WIDGET_SIZE_420, MW_COMPAT_ZOR420},          {APP_WIDGET_SIZE_450, MW_COMPAT_ZOR450},
               {APP_LIST_WIDTH_ADJUST_6, MW_COMPAT_KOV6_LB_WIDTH},  {APP_LIST_WIDTH_ADJUST_70, MW_COMPAT_KOV70_LB_WIDTH},
               {APP_LIST_HEIGHT_W16, MW_COMPAT_KOV70_W16_LB},     {APP_LIST_HEIGHT_W32, MW_COMPAT_KOV70_W32_LB},
               {APP_BIG_LIST_BOX, MW_COMPAT_ZUV4_BIG_LISTBOX}};
  constexpr uint32_t kBehaviourZor426 = 1u << 9;
  unsigned flags = 0;
  for (const auto &w : kWord)
    if (app_compat_flags & w.word_bit) flags |= w.bit;
  if (prop_behaviour_flags() & kBehaviourZor426) flags |= MW_COMPAT_ZOR426;
  return flags;
}

// Check boxes, labels and radio buttons count as buttons only when they carry a picture.
// mw_measure_rule asks this first, so its own case for these three handles text alone.
int mw_measure_uses_button_rule(int kind, int has_picture) {
  switch (kind) {
    case PI_WK_CHECK_BOX:
    case PI_WK_LABEL:
    case PI_WK_RADIO_BUTTON: return has_picture ? 1 : 0;
    case PI_WK_PUSH_BUTTON:
    case PI_WK_TOGGLE_BUTTON:
    case PI_WK_DRAWN_BUTTON: return 1;
    default: return 0;
  }
}

// Each case fills a base size w, h and an extra ew, eh, which are summed at the end and narrowed
// to 16 bits; the sums must fit that range to come through unchanged.
void mw_measure_rule(const mw_measure_input *in, int *width, int *height) {
  int chars = in->chars, lines = in->lines;
  const int cw = in->cw, ch = in->ch;
  int w0 = base_width(chars, cw, in->mw);
  int w = w0, h = lines * ch, ew = 0, eh = 0;
  const bool z420_426 = on(in->compat, MW_COMPAT_ZOR420 | MW_COMPAT_ZOR426);
  if (mw_measure_uses_button_rule(in->kind, in->has_picture)) {
    w = in->button_width;
    h = in->button_height;
  } else {
    switch (in->kind) {
      case PI_WK_CHECK_BOX:
      case PI_WK_LABEL:
      case PI_WK_RADIO_BUTTON:
        w = std::max(w0, in->text_width);
        h = lines * ch;
        if (in->kind != PI_WK_LABEL) {
          // With text 50 wide, box 13, cw 7 and ch 16, the newer rule gives 50 + 13 + 3 + 5 = 71
          // by 16 + 4 = 20. Either older bit gives 50 + 14 = 64 by 17.
          if (z420_426) {
            w += static_cast<int>(in->check_box_size * 1.1);
            h = times_1_1(h);
          } else {
            w += in->check_box_size + cw / 2;
            ew = 5;
            eh = 4;
          }
        }
        break;
      case PI_WK_LIST_BOX: measure_list_box(in, w0, &w, &h, &ew, &eh); break;
      case PI_WK_OPTION_MENU:
      case PI_WK_COMBO_BOX:
        w = w0 + in->sys.cx_vscroll + in->margin_x + (in->kind == PI_WK_COMBO_BOX ? cw : 0);
        h = lines;  // the height is left as given
        break;
      case PI_WK_SCALE: {
        if (lines == 0) lines = 1;
        // A scale without a column count takes its width from the display length; the line count
        // was raised to 1 just before, so the height cannot collapse to the margin.
        if (chars == 0) w0 = in->display_length * cw;
        const bool horizontal = in->scale == MW_SCALE_HORIZONTAL, vertical = in->scale == MW_SCALE_VERTICAL;
        if (horizontal) eh += in->sys.cy_hscroll / 2;
        if (vertical) ew += in->sys.cx_vscroll / 2;
        // The scale's own direction counts as a bar but not as a real one, so it gets the bar's
        // full thickness without the 2 pixel deduction. With the half bar above, a bar size of 16
        // adds 24.
        measure_text(in, w0, lines, vertical || in->vscroll, in->vscroll && !vertical, horizontal || in->hscroll,
                     in->hscroll && !horizontal, &w, &h, &ew, &eh);
        break;
      }
      case PI_WK_MULTI_TEXT:
      case PI_WK_TEXT:
        measure_text(in, w0, lines, in->vscroll, in->vscroll, in->hscroll, in->hscroll, &w, &h, &ew, &eh);
        break;
      case PI_WK_ACTIVEX:
        w = w0;
        h = 3 * ch;
        ew = 2;
        eh = 2;
        break;
      default:
        if (in->has_picture) {
          w = in->picture_width;
          h = in->picture_height;
        }
        break;
    }
  }
  *width = static_cast<int16_t>(w + ew);
  *height = static_cast<int16_t>(h + eh);
}

// Returns at least 1, even for a null or blank text or a negative width. Without a measure
// function, a text longer than the average allows is reported at its full length.
int mw_chars_that_fit(const char *text, int width, int avg_width, mw_width_fn measure, void *ctx) {
  // The window text as read: at most 254 characters, without outer blanks.
  std::string t(text ? text : "");
  if (t.size() > 254) t.resize(254);
  const size_t first = t.find_first_not_of(' ');
  if (first == std::string::npos) t.clear();
  else t = t.substr(first, t.find_last_not_of(' ') - first + 1);
  const int len = static_cast<int>(t.size());
  // The average is only a first estimate. If it says 5 but the text has 8 characters, counting
  // restarts at 8 and drops until the measured width fits, so narrow letters can still yield 8.
  int n = avg_width > 0 ? width / avg_width : len;
  if (n < len) {
    n = len;
    while (n > 1 && measure && measure(ctx, t.c_str(), n) > width) --n;
  }
  return n == 0 ? 1 : n;
}

// Outputs are not written in every case: a scale leaves both alone, and labels, check boxes,
// radio, push and toggle buttons set the columns only. The caller must therefore preset both.
void mw_cells_rule(const mw_cells_input *in, const char *window_text, mw_width_fn measure, void *ctx,
                   int *columns, int *lines) {
  int p = in->width, q = in->height;
  const int cw = in->cw;
  switch (in->kind) {
    case PI_WK_CHECK_BOX:
    case PI_WK_RADIO_BUTTON:
      // A box as wide as the widget leaves 1 pixel for text. Otherwise the newer rule undoes the
      // measuring: 71 - 13 - 3 - 5 = 50 for cw 7. The reduced width then goes through the label's
      // rule.
      if (in->check_box_size >= p) p = 1;
      else if (on(in->compat, MW_COMPAT_ZOR420 | MW_COMPAT_ZOR426)) p = static_cast<int>(p / 1.1) - in->check_box_size;
      else p = p - in->check_box_size - cw / 2 - 5;
      [[fallthrough]];
    case PI_WK_LABEL: *columns = mw_chars_that_fit(window_text, p, cw, measure, ctx); return;
    case PI_WK_PUSH_BUTTON:
    case PI_WK_TOGGLE_BUTTON: *columns = mw_chars_that_fit(window_text, p - 2 * cw, cw, measure, ctx); return;
    case PI_WK_SCALE: return;
    case PI_WK_LIST_BOX:
      if (in->vscroll) p -= in->sys.cx_vscroll;
      if (in->hscroll) q -= in->sys.cy_hscroll;
      break;
    case PI_WK_MULTI_TEXT:
    case PI_WK_TEXT:
      // With three_d, 2 pixels of the margin are not deducted: a margin of 6 costs 4.
      p -= in->margin_x - (in->three_d ? 2 : 0);
      if (in->vscroll) p -= in->sys.cx_vscroll;
      if (in->kind == PI_WK_MULTI_TEXT) {
        q -= in->margin_y - (in->three_d ? 2 : 0);
        if (in->hscroll) q -= in->sys.cy_hscroll;
      }
      break;
    case PI_WK_OPTION_MENU:
    case PI_WK_COMBO_BOX:
      p -= in->margin_x + in->sys.cx_vscroll;
      if (in->kind == PI_WK_COMBO_BOX) p -= cw;
      break;
    case PI_WK_DRAWN_BUTTON: p -= 2 * cw; break;
    default: break;
  }
  // A height of exactly 0 leaves the line count untouched, while a height used up by margins and
  // bars still gives one line.
  if (q != 0 && in->tm_height > 0) *lines = std::max(1, q / in->tm_height);
  *columns = (p < in->mw || cw <= 0) ? 1 : p / cw;
}

// Both sizes are updated in place: *w must hold the text width on entry. The first three kinds
// overwrite *h with ch, but buttons add to the height passed in.
void mw_text_size_rule(int kind, int cw, int ch, int check_box_size, unsigned compat, int margin_x, int cx_vscroll,
                       int *w, int *h) {
  switch (kind) {
    case PI_WK_CHECK_BOX:
    case PI_WK_LABEL:
    case PI_WK_RADIO_BUTTON:
      *h = ch;
      if (kind == PI_WK_LABEL) break;
      if (on(compat, MW_COMPAT_ZOR420)) {
        *w = times_1_1(*w + check_box_size);
        *h = times_1_1(*h);
      } else {
        *w += check_box_size + cw / 2 + 5;
        *h += 4;
      }
      break;
    case PI_WK_PUSH_BUTTON:
    case PI_WK_TOGGLE_BUTTON:
    case PI_WK_DRAWN_BUTTON:
      *w += 2 * cw;
      *h += ch / 2;
      break;
    case PI_WK_COMBO_BOX: *w += margin_x + cx_vscroll; break;
    default: break;
  }
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3; a plain floor(v + 0.5) would
// turn -2.5 into -2.
int mw_units_round(double value, double factor) {
  const double v = value * factor;
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

// An unknown unit yields 0, which makes any value scaled by it 0 in mw_units_round.
double mw_unit_factor(int unit, int char_size, int dpi) {
  switch (unit) {
    case 2: return char_size;
    case 4: return dpi;
    case 5: return dpi / 25.4;
    default: return 0;
  }
}

int mw_button_margin(unsigned compat, int is_default) { return on(compat, MW_COMPAT_ZOR420) && !is_default ? 0 : 2; }

// Six characters at cw 7 with a text 50 wide, ch 16 and margin 2 give 50 + 14 + 2 = 66 by 16 + 8 +
// 2 = 26.
void mw_button_measure_rule(const mw_button_measure_input *in, int *width, int *height) {
  int w, h;
  if (!in->has_picture) {
    const int lines = in->lines ? in->lines : 1;
    w = std::max(in->chars * in->cw, in->text_width) + 2 * in->cw;
    h = lines * in->ch + in->ch / 2;
  } else {
    w = in->image_width + 4;
    h = in->image_height + 4;
  }
  *width = static_cast<int16_t>(w + in->margin);
  *height = static_cast<int16_t>(h + in->margin);
}

}  // extern "C"

namespace fw::mswin {

// Returns exactly the requested number of entries, at least one; missing text gives empty ones and
// surplus text is dropped. The cut is by position, not by word: "AB CD " at length 3 becomes "AB"
// and "CD".
std::vector<std::string> split_display_lines(const char *text, int length, int line_length, int lines,
                                             bool right_justified) {
  std::vector<std::string> out;
  if (lines < 1) lines = 1;
  if (line_length < 1) line_length = 1;
  const int n = text ? std::max(0, length) : 0;
  int at = 0;
  for (int i = 0; i < lines; ++i) {
    const int take = std::min(line_length, n - at);
    std::string line = take > 0 ? std::string(text + at, static_cast<size_t>(take)) : std::string();
    at += std::max(take, 0);
    const size_t keep = right_justified ? line.find_first_not_of(' ') : line.find_last_not_of(' ');
    if (keep == std::string::npos) line.clear();
    else if (right_justified) line.erase(0, keep);
    else line.resize(keep + 1);
    out.push_back(std::move(line));
  }
  return out;
}

// Empty lines are skipped, and the result is 0 when nothing can be measured.
int widest_line(const std::vector<std::string> &lines, mw_width_fn measure, void *ctx) {
  int widest = 0;
  for (const auto &l : lines)
    if (!l.empty() && measure) widest = std::max(widest, measure(ctx, l.c_str(), static_cast<int>(l.size())));
  return widest;
}

}  // namespace fw::mswin
