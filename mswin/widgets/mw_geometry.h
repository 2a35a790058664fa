// Widget geometry of the Windows driver: pixels from characters and lines,
// the cells that fit a size, text sizes and layout units. The rules here are
// plain arithmetic over metrics the caller gathers (the GDI on Windows, fakes
// in tests); the ops that gather them are in geometry_win32.cpp.
#pragma once

#include <string>
#include <vector>

#include "mswin/mw_widgets.h"

extern "C" {

// Compatibility options of the application that change widget sizes.
enum {
  MW_COMPAT_ZOR420 = 0x1,            // zor420_widget_size
  MW_COMPAT_ZOR426 = 0x2,            // zor426_widget_size
  MW_COMPAT_ZOR450 = 0x4,            // zor450_widget_size
  MW_COMPAT_KOV6_LB_WIDTH = 0x8,     // kov6_adj_lb_width
  MW_COMPAT_KOV70_LB_WIDTH = 0x10,   // kov70_adj_lb_width
  MW_COMPAT_KOV70_W16_LB = 0x20,     // kov70_w16_lb_height
  MW_COMPAT_KOV70_W32_LB = 0x40,     // kov70_w32_lb_height
  MW_COMPAT_ZUV4_BIG_LISTBOX = 0x80  // zuv4_big_listbox
};
// The options above as the application's properties set them now.
unsigned mw_compat_flags(void);

// System metrics the rules use (GetSystemMetrics on Windows).
struct mw_sys_metrics {
  int cx_border, cy_border;
  int cx_vscroll, cy_hscroll;
};

// Scale orientation of a slider.
enum { MW_SCALE_NONE = 0, MW_SCALE_HORIZONTAL = 1, MW_SCALE_VERTICAL = 2 };

// Everything op 0x407 weighs for one widget.
struct mw_measure_input {
  int kind;
  int chars, lines;        // C and L
  int cw, ch, mw;          // the field font's average width, height, maximum width
  int tm_height;           // tmHeight of the font on the form window
  int three_d;             // the form has the 3-D look
  unsigned compat;         // MW_COMPAT_ bits
  int has_picture;
  int picture_width, picture_height;
  int text_width;          // kinds 1, 2, 7: the occurrence's text measured
  int button_width, button_height;  // the push-button rule's answer, where it applies
  int vscroll, hscroll;    // real scroll bars
  int scale;               // kind 8: MW_SCALE_
  int display_length;      // kind 8 with C = 0
  int margin_x, margin_y;  // widget margins
  int check_box_size;
  mw_sys_metrics sys;
};
// Whether a kind (with or without a picture) is measured as a push button.
int mw_measure_uses_button_rule(int kind, int has_picture);
// Op 0x407's size in pixels (option menus and combo boxes keep the given
// lines as their height).
void mw_measure_rule(const mw_measure_input *in, int *width, int *height);

// Op 0xC10 for a field: the columns and lines that fit P x Q pixels.
struct mw_cells_input {
  int kind;
  int width, height;       // P and Q
  int cw, mw, tm_height;
  int three_d;
  unsigned compat;
  int vscroll, hscroll;
  int margin_x, margin_y;
  int check_box_size;
  mw_sys_metrics sys;
};
// Measures count characters of text: its width in pixels.
typedef int (*mw_width_fn)(void *ctx, const char *text, int count);
// Characters of a window text that fit a width (labels and button-like
// fields): at least 1.
int mw_chars_that_fit(const char *text, int width, int avg_width, mw_width_fn measure, void *ctx);
// Fills *columns and *lines (each left alone where the kind keeps it); the
// window text is measured for the button-like kinds.
void mw_cells_rule(const mw_cells_input *in, const char *window_text, mw_width_fn measure, void *ctx,
                   int *columns, int *lines);

// Op 0xC15 for a field without a picture: the text's size w x h as the
// widget shows it.
void mw_text_size_rule(int kind, int cw, int ch, int check_box_size, unsigned compat, int margin_x,
                       int cx_vscroll, int *w, int *h);

// Op 0xC05: value x factor, rounded half away from zero.
int mw_units_round(double value, double factor);
// Pixels per unit: unit 2 (cells) the character size, 4 inches, 5 millimetres
// at `dpi`; 0 for another unit.
double mw_unit_factor(int unit, int char_size, int dpi);

// The push-button rule: natural size of a button from C, L, cw, ch. Without
// a picture the label text's width counts; with one, the largest image.
struct mw_button_measure_input {
  int chars, lines;        // lines: display setting 15 (0 counts as 1)
  int cw, ch;
  int has_picture;
  int text_width;          // the label text measured
  int image_width, image_height;  // the largest of the button's images
  int margin;              // 0 or 2 (mw_button_margin)
};
void mw_button_measure_rule(const mw_button_measure_input *in, int *width, int *height);
// 0 under zor420_widget_size for a button that is not the default, else 2.
int mw_button_margin(unsigned compat, int is_default);

}  // extern "C"

namespace fw::mswin {

// A field's text split into display lines: each takes up to line_length of
// what remains; a right-justified field drops each line's leading blanks,
// another its trailing ones; a line of blanks is empty.
std::vector<std::string> split_display_lines(const char *text, int length, int line_length, int lines,
                                             bool right_justified);
// The widest of the lines (measured each by its own characters).
int widest_line(const std::vector<std::string> &lines, mw_width_fn measure, void *ctx);

}  // namespace fw::mswin

extern "C" {

// ---- owner-drawn buttons: the plain rules ----
// Colour slots of a button paint: face, frame, shadow, highlight.
enum { WC_COLOR_FACE = 0, WC_COLOR_FRAME = 1, WC_COLOR_SHADOW = 2, WC_COLOR_HIGHLIGHT = 3 };
// Paint states.
enum { WC_STATE_NONE = -1, WC_STATE_NORMAL = 0, WC_STATE_PRESSED = 1, WC_STATE_INACTIVE = 2 };
// One one-pixel strip of the bevel: a half-open rectangle and its colour slot.
struct wc_bevel_strip {
  int rect[4];
  int color;
};
// The eight strips of the bevel inside rectangle r (left, top, right,
// bottom), in drawing order.
void wc_bevel_strips(const int *r, int state, wc_bevel_strip out[8]);
// The state a paint shows: inactive, nothing (a selection-only redraw of an
// unselected check box, radio or toggle), pressed or normal. action and
// item_state are the DRAWITEMSTRUCT's.
int wc_button_face_state(int kind, unsigned action, unsigned item_state, int active, int checked);
// Whether the label is drawn over the face.
int wc_button_label_shown(int kind, int has_normal, int selected, int has_pressed, int inactive, int has_inactive);
// The label's place in rectangle l: its origin, width and the focus
// rectangle (clipped to l).
void wc_button_label_place(const int *l, int text_width, int char_height, int *x, int *y, int *shown_width,
                           int *focus);
// The window of a default button under zor420_widget_size: grown by one
// pixel on every side (show) or shrunk back.
void wc_button_default_rect(const int *r, int show, int *out);

// ---- Windows half ----
int mw_text_metrics(mw_field_rec *field, void *font, void *tm);
int mw_text_extent(mw_form_rec *form, void *font, const char *text, int count, int *size);
int mw_field_text_extent(pi_field_rec *record, const char *text, int *width, int *height);
int wc_button_measure(pi_field_rec *record, int char_width, int char_height, int *width, int *height);
int wc_button_set_default(int show, pi_field_rec *record);
int wc_button_enable(int enable, pi_field_rec *record);
int wc_button_is_active(mw_field_rec *field);
// WM_DRAWITEM of a button (the DRAWITEMSTRUCT).
void wc_button_draw_item(void *form_window, void *draw_item);
// The application drawing function of a kind-12 or kind-13 widget of the
// current screen; 0, or -2 when there is no such widget.
int sm_mw_attach_drawing_func(int field_number, mw_drawing_fn fn);
int sm_mwn_attach_drawing_func(const char *name, mw_drawing_fn fn);
int sm_mwe_attach_drawing_func(const char *name, int element, mw_drawing_fn fn);

}  // extern "C"
