// Owner-drawn buttons: the bevel table, the state a paint shows and where
// the label goes. Plain rules; the painting is in buttons_win32.cpp.
#include <algorithm>

#include "mswin/widgets/mw_geometry.h"
#include "pi/pi_field.h"

namespace {
// DRAWITEMSTRUCT codes.
constexpr unsigned kSelect = 0x2;
constexpr unsigned kSelected = 0x1, kDisabled = 0x4;
}  // namespace

extern "C" {

void wc_bevel_strips(const int *r, int state, wc_bevel_strip out[8]) {
  const int l = r[0], t = r[1], rt = r[2], b = r[3];
  const bool pressed = state == WC_STATE_PRESSED;
  // Colours of steps 1-4, normal (and inactive) and pressed.
  const int normal[4] = {WC_COLOR_HIGHLIGHT, WC_COLOR_FACE, WC_COLOR_FRAME, WC_COLOR_SHADOW};
  const int sunk[4] = {WC_COLOR_FRAME, WC_COLOR_SHADOW, WC_COLOR_HIGHLIGHT, WC_COLOR_FACE};
  const int rects[8][4] = {
      {l, t, l + 1, b - 1},          {l, t, rt - 1, t + 1},          // 1: left column, top row
      {l + 1, t + 1, l + 2, b - 2},  {l + 1, t + 1, rt - 2, t + 2},  // 2
      {rt - 1, t, rt, b},            {l, b - 1, rt, b},              // 3: right column, bottom row
      {rt - 2, t + 1, rt - 1, b - 1}, {l + 1, b - 2, rt - 1, b - 1},  // 4
  };
  // Chosen through a pointer: indexing the conditional of the two arrays
  // made GCC's bounds check measure the index from the other array.
  const int *colours = pressed ? sunk : normal;
  for (int i = 0; i < 8; ++i) {
    std::copy(rects[i], rects[i] + 4, out[i].rect);
    out[i].color = colours[i / 2];
  }
}

int wc_button_face_state(int kind, unsigned action, unsigned item_state, int active, int checked) {
  if ((item_state & kDisabled) || !active) return WC_STATE_INACTIVE;
  const bool checkable = kind == PI_WK_CHECK_BOX || kind == PI_WK_RADIO_BUTTON || kind == PI_WK_TOGGLE_BUTTON;
  if (checkable && action == kSelect && !(item_state & kSelected)) return WC_STATE_NONE;
  return (item_state & kSelected) || checked ? WC_STATE_PRESSED : WC_STATE_NORMAL;
}

int wc_button_label_shown(int kind, int has_normal, int selected, int has_pressed, int inactive, int has_inactive) {
  if (kind == PI_WK_DRAWN_BUTTON || has_normal) return 0;
  if (selected && has_pressed) return 0;
  if (inactive && has_inactive) return 0;
  return 1;
}

void wc_button_label_place(const int *l, int text_width, int char_height, int *x, int *y, int *shown_width,
                           int *focus) {
  const int lw = l[2] - l[0], lh = l[3] - l[1];
  *y = l[1] + (lh - char_height) / 2;
  *shown_width = std::min(text_width, lw);
  *x = l[0] + (lw - *shown_width) / 2;
  const int top = std::max(*y, l[1]);
  focus[0] = std::max(*x - 1, l[0]);
  focus[1] = std::max(top - 1, l[1]);
  focus[2] = std::min(*x + *shown_width + 2, l[2]);
  focus[3] = std::min(top + char_height + 2, l[3]);
}

void wc_button_default_rect(const int *r, int show, int *out) {
  const int d = show ? 1 : -1;
  out[0] = r[0] - d;
  out[1] = r[1] - d;
  out[2] = r[2] + d;
  out[3] = r[3] + d;
}

}  // extern "C"
