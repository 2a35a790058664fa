// Field widgets of the Windows driver: the widget-kind table, the driver
// records of field occurrences (mw_field_rec) and field nodes
// (mw_array_rec), the kind data of each widget kind, and the window helpers
// the widget code shares. Handles are plain pointers so that the plain rules
// build on every system; on Windows a window is an HWND, a procedure a
// WNDPROC, a region an HRGN.
#pragma once

#include <cstdint>

#include "mswin/graphics/mw_graphics.h"

struct img_cache_entry;
struct mw_form_rec;
struct pi_field_rec;
struct pi_field_node;
struct scr_record;
struct edit_item_ref;
struct fld_element;

extern "C" {

struct mw_field_rec;
struct mw_field_binding;

// ---- widget-kind table ----
// Style function: may change the style, supply a creation parameter (freed
// with sm_ffree right after creation) and the size; non-zero declines.
typedef int (*mw_kind_style_fn)(mw_field_binding *binding, void **create_param, uint32_t *style, int *size);
// Init function: flag 1 right after creation, 0 on every refresh.
typedef int (*mw_kind_init_fn)(mw_field_rec *field, int creating);
// Destroy function: run from WM_NCDESTROY.
typedef void (*mw_kind_destroy_fn)(mw_field_rec *field);

struct mw_widget_kind {
  int32_t kind;
  const char *window_class;  // null: the generic path makes no window
  uint32_t style;            // added to WS_CHILD | WS_CLIPSIBLINGS
  uint32_t extra;            // bytes of kind data, 0 for none
  mw_kind_style_fn style_fn;
  mw_kind_init_fn init_fn;
  mw_kind_destroy_fn destroy_fn;
};

// The row of a kind (first match), or null: no window is made for it.
const mw_widget_kind *mw_widget_kind_find(int kind);
// The whole table and its row count (tests).
const mw_widget_kind *mw_widget_kind_table(int *rows);

// What a creation needs; every style function receives it.
struct mw_field_binding {
  mw_field_rec *field;
  scr_record *screen;
  pi_field_rec *record;
  int field_number;
  edit_item_ref *ref;  // occurrence 0 of the field on the screen
};
mw_field_binding *mw_field_binding_create(mw_field_rec *field);
void mw_field_binding_free(mw_field_binding *binding);

// ---- driver records ----
enum { MW_DDE_COLD = 0, MW_DDE_WARM = 1, MW_DDE_HOT = 2 };
// Bit of the core field record's state_flags: the widget relays mouse
// messages to its tooltip.
enum { MW_FS_TOOLTIP_RELAY = 0x0400 };

// One per presented field occurrence (op 0x402 to op 0x403).
struct mw_field_rec {
  int32_t size;
  struct mw_array_rec *node;
  pi_field_rec *record;
  mw_form_rec *form;
  void *extra;      // kind data, or null
  void *window;     // the native window, or null
  img_cache_entry *picture;
  void *prev_proc;  // window procedure before subclassing
  mw_brush_pair foreground;
  mw_brush_pair background;
  char *dde_service;  // owned
  char *dde_topic;
  char *dde_item;
  int32_t dde_kind;   // MW_DDE_ codes
  void *dde_link;
  int32_t transparent;  // painted without a background
};

// One per presentation field node (op 0x404 to op 0x405).
struct mw_array_rec {
  int32_t size;
  pi_field_node *node;
  mw_logfont *font_desc;  // owned; null when the node has no font of its own
  void *font;             // from the GDI cache
};

// The driver record of a presentation field record (null when none).
mw_field_rec *mw_field_of(pi_field_rec *record);
// The driver record of a widget window (window property 0), or null.
mw_field_rec *mw_field_of_window(void *window);

// ---- kind data ----
// Button kinds 1, 2, 6, 7, 10 and 12: the owner-draw block; freed at
// initialisation when the button keeps a native style.
enum {
  WC_BUTTON_FOCUS = 0x1,    // the focus rectangle is on the screen
  WC_BUTTON_DEFAULT = 0x2,  // default-button look
  WC_BUTTON_CHECKED = 0x4   // check state of an owner-drawn 1, 7 or 10
};
typedef intptr_t (*mw_drawing_fn)(void *window, unsigned message, uintptr_t wparam, intptr_t lparam);
struct wc_button_extra {
  intptr_t unused[6];
  img_cache_entry *normal;
  img_cache_entry *pressed;
  img_cache_entry *inactive;
  img_cache_entry *current;  // the picture shown, animating on the window
  int32_t focus_rect[4];     // left, top, right, bottom
  uint32_t state;            // WC_BUTTON_ bits
  mw_drawing_fn draw;        // kind 12: the application's drawing function
  void *window;
};

// Option menus and combo boxes (kinds 5 and 14).
enum { WC_COMBO_FOREIGN = 0x1 };  // item 0 is the foreign item
struct wc_combo_extra {
  void *edit;       // the "Edit" child of a kind-14 combo box
  void *edit_proc;  // its procedure before subclassing
  int32_t count;
  int32_t rows;     // requested drop-down rows; 0: one per item
  uint32_t flags;
};

// List boxes (kind 3).
struct mw_list_extra {
  int32_t count;
  int32_t visible;
  int32_t held_top;
  int32_t held_caret;  // -1 when none
  int32_t anchor;      // 1-based item of the last plain left press; 0 none
  int32_t row_width;
  int32_t row_height;
  void *held_region;   // null when redrawing is not held
  int32_t iDisable;    // nesting count of holds
  // Whether each open hold acted (bit n for nesting depth n), so that its
  // release acts exactly then whatever the capture is meanwhile.
  uint64_t hold_acted;
  int32_t hold_depth;
};
// The hold record: a hold pushes whether it acted; a release pops it and
// answers whether it must act (a release without a recorded hold acts when
// the list is held).
void mw_list_hold_push(mw_list_extra *extra, int acted);
int mw_list_hold_pop(mw_list_extra *extra);
// The rows [*first, *end) of the band of `count` items from item `first`
// (-1: all visible rows) relative to the top item; 0 when none is visible.
int mw_list_row_band(int first, int count, int top, int visible, int *out_first, int *out_end);
// What a scroll to `top` does: 0 at once (not held), 1 nothing (the held
// top), 2 at the release (more than a page away), 3 at once within the hold.
enum { MW_LIST_TOP_NOW = 0, MW_LIST_TOP_SAME = 1, MW_LIST_TOP_FAR = 2, MW_LIST_TOP_NEAR = 3 };
int mw_list_top_rule(int held, int held_top, int top, int visible);
// The top item that keeps a list of `count` items without empty rows after
// deleting `removed` of them.
int mw_list_top_after_delete(int count, int removed, int visible);
// The drop source of a text drag (mw_list_drop_source): an IDropSource *
// whose count starts at 0, so the caller takes the first reference; null
// without memory (Windows only).
void *mw_list_drop_source_new(void);
// The caret op placed the list's caret: it is kept as the held caret, so a
// hold's release puts back this one (Windows only).
void mw_list_remember_caret(mw_field_rec *field);

// Multi-line text (kind 4).
struct mw_text_extra {
  int32_t last_line;  // occurrences shown - 1
  int32_t visible;
  int32_t line_height;
};

// Scales (kind 8): the slider's inner control and its procedure.
struct mw_slider_extra {
  void *inner_proc;
  void *inner;
};
// The slider's creation parameter.
enum { MW_SLIDER_HORIZONTAL = 0x1 };
struct mw_slider_params {
  float minimum, maximum;
  int32_t decimals;
  int32_t text_height;
  uint32_t flags;
};
// The slider range from a scale's bounds: equal bounds give 0 to 100, a
// minimum above the maximum is swapped.
void mw_slider_range(float *minimum, float *maximum);

// Drawing areas (kind 13).
struct mw_drawing_extra {
  mw_drawing_fn draw;
};

// ---- creation and windows ----
// Window creation of a kind for a binding: the new window or null.
void *mw_widget_window_create(int kind, mw_field_binding *binding);
void mw_widget_window_destroy(mw_field_rec *field);
// The kind's init function with flag 0; -2 when the kind has no row.
int mw_widget_reinit(mw_field_rec *field);
// Flag 1: the font first; then the window text is the label text.
void mw_widget_set_label(mw_field_rec *field, int flag);
void mw_set_widget_font(mw_field_rec *field);
void mw_widget_window_size(void *window, int *width, int *height);
void mw_widget_position(void *window, int *x, int *y);
int mw_widget_move(void *window, int x, int y);
const char *mw_slider_class_name(void);
// WM_PAINT of a drawing area: the attached function, else validated.
intptr_t mw_drawing_area_paint(mw_field_rec *field);
// 1 when zor420_widget_size, or transparent_labels, is on.
int mw_zor420(void);
int mw_transparent_labels(void);
// The 3-D border of a bordered widget on a form with the 3-D look: style
// and extended style changed for the kind and the compatibility bits
// (app_compat_flags); the growth of width and height comes back.
int mw_widget_3d_border(int kind, uint32_t compat, uint32_t *style, uint32_t *ex_style);

// ---- label texts ----
// The label text of an element (text null: the occurrence's own) with '&'
// doubled and the mnemonic marked (-2: looked up); in a buffer of its own
// that lives until the next call. Never null.
const char *mw_field_label_text(fld_element *element, const char *text, int mnemonic);
// The same rule into `out` of `size` bytes; the length needed (without the
// terminator) comes back, whatever `size` is.
int mw_label_escape(const char *text, int mnemonic, char *out, int size);
void mw_field_set_window_text(pi_field_rec *record, const char *text);
// The window that shows an occurrence of a field (0: the record's own).
void *mw_occurrence_window(pi_field_rec *record, int occurrence);

// ---- colours ----
// Modes 0 set, 1 refresh, 2 release.
enum { MW_COLORS_SET = 0, MW_COLORS_REFRESH = 1, MW_COLORS_RELEASE = 2 };
void mw_field_colors(mw_field_rec *field, int mode);
// Whether a widget is painted without a background: kinds 1, 2 and 7 with a
// picture, or transparent_labels with colour flags 0x10 or 0x20.
int mw_field_is_transparent(int kind, int has_picture, int transparent_labels, int color_flags);

// ---- button kind functions (push buttons, check boxes, radio buttons) ----
int wc_button_init(mw_field_rec *field, int creating);
void wc_button_term(mw_field_rec *field);
// The normal, pressed and inactive pictures of the owner-draw block.
void wc_button_load_images(mw_field_rec *field);
// Op 0xC07 for a field: the default-button look shown (1) or cleared (0).
int wc_button_set_default(int show, pi_field_rec *record);

// ---- op 0xC15 for labels (the field branch is in the geometry code) ----
int mw_label_text_size(void *data, int arg);

// ---- driver ops (data, arg) ----
// Field windows.
int mw_widget_create(void *data, int arg);
int mw_widget_destroy(void *data, int arg);
int mw_field_attach(void *data, int arg);
int mw_field_detach(void *data, int arg);
int mw_array_attach(void *data, int arg);
int mw_array_detach(void *data, int arg);
int mw_widget_lines(void *data, int arg);
int mw_widget_get_size(void *data, int arg);
int mw_widget_get_pos(void *data, int arg);
int mw_widget_top_line(void *data, int arg);
int mw_widget_line_height(void *data, int arg);
int mw_widget_set_pos(void *data, int arg);
int mw_widget_set_text(void *data, int arg);
int mw_widget_set_state(void *data, int arg);
int mw_list_redraw_hold(void *data, int arg);
int mw_list_redraw_hold2(void *data, int arg);
int mw_widget_scroll(void *data, int arg);
int mw_widget_set_caret(void *data, int arg);
int mw_widget_set_attr(void *data, int arg);
int mw_widget_place(void *data, int arg);
int mw_widget_refresh(void *data, int arg);
int mw_widget_refresh2(void *data, int arg);
int mw_widget_show(void *data, int arg);
int mw_widget_visibility(void *data, int arg);
int mw_widget_label(void *data, int arg);  // op 0x41D
int mw_widget_restyle(void *data, int arg);
int mw_widget_set_top(void *data, int arg);
int mw_area_origin(void *data, int arg);
// Widget geometry and buttons.
int mw_widget_measure(void *data, int arg);
int mw_units_to_pixels(void *data, int arg);
int mw_object_cells(void *data, int arg);
int mw_text_size(void *data, int arg);  // arg 2 a field, else mw_label_text_size
int mw_button_default(void *data, int arg);
int mw_widget_enable(void *data, int arg);
// Labels.
int mw_label_create(void *data, int arg);
int mw_label_destroy(void *data, int arg);
int mw_label_attach(void *data, int arg);
int mw_label_detach(void *data, int arg);
int mw_label_get_size(void *data, int arg);
int mw_label_get_pos(void *data, int arg);
int mw_label_set_pos(void *data, int arg);
int mw_label_set_text(void *data, int arg);

}  // extern "C"

#ifdef _WIN32
#include <windows.h>
extern "C" {
// The subclass procedures of widget windows and of a slider's inner control.
LRESULT CALLBACK mw_widget_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK mw_widget_child_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
// Enumeration callback: stops at the first "Edit" child, its handle stored
// through the parameter (an HWND *).
BOOL CALLBACK mw_find_edit_child(HWND w, LPARAM param);
}
#endif
