// The slider window class "QuorvexSlider": a text child and a bar child
// showing one scaled value. The value arithmetic and the text format are
// plain functions; the window is in slider_win32.cpp.
#pragma once

#include <cstdint>

extern "C" {

// Messages of the slider window.
enum {
  MW_SLM_LAYOUT = 0x400,       // wParam the edit height; answers the height used
  MW_SLM_EDIT_HEIGHT = 0x401,  // the edit child's height
  MW_SLM_RELAYOUT = 0x405,     // the deferred layout
  MW_SLM_GET_EDIT = 0x406,     // the edit child's handle
  MW_SLM_CONFIGURE = 0x407     // wParam 1 decimals (lParam), 2 minimum, 3 maximum (lParam a float *)
};
// Notification codes of WM_COMMAND to the parent.
enum { MW_SLN_ENDSCROLL = 1, MW_SLN_CHANGED = 2 };
// Control ids of the children.
enum { MW_SLIDER_EDIT_ID = 100, MW_SLIDER_BAR_ID = 101 };
// Flags of the data block.
enum { MW_SLF_SCROLLING = 0x1, MW_SLF_LAYOUT_POSTED = 0x2, MW_SLF_HORIZONTAL = 0x4 };

// The data block of a slider, in movable global memory (window word 0).
struct mw_slider_data {
  void *own;   // the block's own handle
  void *edit;  // "EDIT" child, id 100
  void *bar;   // trackbar or scroll bar, id 101
  int32_t text_width;
  float minimum;
  float maximum;
  int32_t decimals;
  int32_t offset;  // always 0
  int32_t scale;   // value units per bar position; negative when vertical
  uint32_t flags;  // MW_SLF_
};

// The bar's range and the step between the value and a bar position.
struct mw_slider_bar_range {
  int32_t lo, hi;  // bar range
  int32_t pos;     // the position of the minimum
  int32_t scale;   // value units per position; negative for a vertical bar
};

// 10 to the power of decimals (0 to 32).
double mw_slider_power(int decimals);
// Rounds half away from zero and truncates towards zero; saturates at the
// 32-bit bounds.
int32_t mw_slider_round(double value);
// Characters of the longer of the two formatted bounds.
int mw_slider_text_width(int decimals, double minimum, double maximum);
// The bar range for the bounds: 0, or -1 when the minimum is above the
// maximum or the scaled bounds leave the 32-bit range.
int mw_slider_compute_range(float minimum, float maximum, int decimals, int horizontal, mw_slider_bar_range *out);
// The scaled value V shown for a bar position in [lo, hi]: the exact bound
// at either end.
int32_t mw_slider_value_at(const mw_slider_data *d, int32_t pos, int32_t lo, int32_t hi);
// V as text with `decimals` digits after `point` and no zero before it
// (2 decimals: 5 is ".05", -5 "-.05", 1234 "12.34"). Returns the length.
int mw_slider_format(long value, int decimals, int point, char *out, int size);
// The bar's move for a scroll code (SB_ codes) from position p in [lo, hi].
int32_t mw_slider_scroll_step(int code, int32_t p, int32_t lo, int32_t hi, int32_t thumb);
// p + step clamped to [lo, hi], without overflow.
int32_t mw_slider_move(int32_t p, int32_t step, int32_t lo, int32_t hi);
// The bar position for a typed text (the engine's number scanner): blank
// or below the minimum gives the minimum, above the maximum (or not a
// number to compare) the maximum. *blank is set for an all-blank text.
int32_t mw_slider_typed_position(const mw_slider_data *d, const char *text, int *blank);

}  // extern "C"

#ifdef _WIN32
#include <windows.h>
extern "C" {
LRESULT CALLBACK mw_slider_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
// Repaints with the current system colours.
LRESULT CALLBACK mw_slider_trackbar_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
// Registers the class (name null: "QuorvexSlider"); 1 on success.
int mw_slider_register_class(const char *name, void *instance);
}
#endif
