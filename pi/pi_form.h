// Presentation form records: one per shown screen, hung on the screen as its
// extension record of tag 4. It holds the driver's window record, the form's
// state and pending work, its cell size and the lists of its presentation
// objects.
#pragma once

#include <cstdint>

#include "pi/pi_records.h"
#include "pi/pi_status.h"

struct scr_record;
struct pi_display_rec;
struct pi_color_rec;

extern "C" {

// Form state bits.
enum : uint32_t {
  PI_FS_CLOSED = 0x1,         // the screen has gone; only the deferred destroy is left
  PI_FS_WINDOW = 0x2,         // the form has a driver window
  PI_FS_HELD_HIDDEN = 0x4,    // closed, the window kept hidden for reuse
  PI_FS_DISP0 = 0x8,          // display-record flag 0x1
  PI_FS_DISP1 = 0x10,         // display-record flag 0x2
  PI_FS_RESCALING = 0x20,     // a re-scale or refresh runs: kind-1 work is postponed
  PI_FS_WORKING = 0x80,       // the deferred flush works on this form
  PI_FS_HIDDEN = 0x100,       // created while the one-shot hidden flag was set
  PI_FS_SIZE_AGAIN = 0x200,   // size requests apply again when the stored size is 0
  PI_FS_FLAG10 = 0x400,       // the driver's own bit
  PI_FS_AUTO_RESIZE = 0x2000, // an automatic resize of the objects runs
  PI_FS_FLAG14 = 0x4000,      // created while the second one-shot flag was set
  PI_FS_RESCALED = 0x8000,    // the grid cell differs from the font's cell
  PI_FS_NO_HIDE = 0x10000,    // hide requests are not scheduled
  PI_FS_UPDATING = 0x20000,   // the field updates are being flushed
  PI_FS_TAG31 = 0x40000       // the screen carries extension tag 31
};

// Pending-work bits.
enum : uint32_t {
  PI_FP_COLORS = 0x1,
  PI_FP_POSITIONS = 0x2,
  PI_FP_STYLE = 0x4,
  PI_FP_PICTURE = 0x8,
  PI_FP_TITLE = 0x10,
  PI_FP_VIEW_CHANGED = 0x20,
  PI_FP_RECREATED = 0x40,
  PI_FP_CURSOR = 0x80,
  PI_FP_FONT_REBUILD = 0x100,
  PI_FP_ICON = 0x200,
  PI_FP_3D = 0x400,
  PI_FP_REBUILD = 0x800,
  PI_FP_REFRESH = 0x1000,
  PI_FP_SIZE = 0x2000
};

enum { PI_NO_POSITION = -0x8000 };  // requested x or y: none

struct pi_saved_view {
  intptr_t screen;
  int32_t x, y, width, height, scroll_x, scroll_y;
};

// A singly linked list cell of the pending object lists.
struct pi_list_cell {
  void *object;
  pi_list_cell *next;
};

struct pi_form_rec {
  pi_record_head head;        // tag 4 on the screen's chain, the driver's window record
  scr_record *screen;         // null once the screen is closed
  uint32_t state;             // PI_FS_ bits
  char *title_override;       // taken from the display record; owned
  uint16_t cell_width, cell_height;  // the grid cell in driver units
  pi_display_rec *display;    // while it exists
  pi_status_pending status;   // pending status-line range and its record
  struct pi_form_menus *menus;  // menu bars of the form's own (pi_menus.h); owned
  void *update_queues;        // pending field updates
  pi_list_cell *added_fields;
  pi_list_cell *added_labels_boxes;
  pi_list_cell *label_lists[3];  // [0]: texts added, waiting for a label; [1]: labels with updates
  pi_list_cell *box_lists[3];  // [0]: boxes added, waiting to be created; [1]: boxes with updates
  uint32_t pending;           // PI_FP_ bits
  int16_t requested_width, requested_height;
  pi_color_rec *colors;       // owned
  int16_t min_horiz_space, min_vert_space, region_margin, vert_region_margin;
  uint16_t horiz_shrinking, vert_shrinking;
  int16_t stored_cell_width, stored_cell_height;  // as stored; -1 when none was
  int16_t window_width, window_height;
  int16_t asked_width, asked_height;
  pi_saved_view saved_view;
  int16_t requested_x, requested_y;  // PI_NO_POSITION: none
  int16_t left_offset, top_offset;   // -1 at start
};

// Window-option bits of pi_form_state_flags.
enum {
  PI_WO_MAXIMIZE = 0x1, PI_WO_MINIMIZE = 0x2, PI_WO_4 = 0x4, PI_WO_8 = 0x8, PI_WO_10 = 0x10,
  PI_WO_20 = 0x20, PI_WO_SYSMENU = 0x40, PI_WO_CAPTION = 0x80, PI_WO_BORDER = 0x100,
  PI_WO_SIZING = 0x200, PI_WO_TOPMOST = 0x400, PI_WO_800 = 0x800, PI_WO_1000 = 0x1000
};

pi_form_rec *pi_form_new(scr_record *screen);
void pi_form_free(pi_form_rec *form);
// The presentation record of a core object (kind 10: a screen's form record).
void *pi_record_of(int kind, void *object);
void pi_form_detach(scr_record *screen);
void *pi_form_driver_data_of_screen(scr_record *screen);
scr_record *pi_form_screen(const pi_form_rec *form);
void pi_form_cell_size(const pi_form_rec *form, uint16_t *width, uint16_t *height);
int pi_form_is_dialog(const pi_form_rec *form);
int pi_form_state_flags(uint32_t *bits, const pi_form_rec *form);
int pi_form_option_8(const pi_form_rec *form);
int pi_form_option_4(const pi_form_rec *form);
// The window title in `buffer` (at most `size` bytes, always ended).
void pi_form_title(const pi_form_rec *form, char *buffer, int size);
const char *pi_form_display_prop(const pi_form_rec *form, int item);
int pi_form_display_flag(const pi_form_rec *form, int flag);
int pi_form_flag5(const pi_form_rec *form);
void pi_form_set_flag5(pi_form_rec *form, int on);
int pi_form_flag10(const pi_form_rec *form);
void pi_form_set_flag10(pi_form_rec *form, int on);
int pi_form_flag14(const pi_form_rec *form);
int pi_form_no_hide(const pi_form_rec *form);
// The form record of a screen (its tag-4 extension record), null for none.
pi_form_rec *pi_form_of(scr_record *screen);

// Extension records by object kind: add, remove (by tag), find. (The menu
// records keep theirs with the menus.)
int pi_form_set_no_hide(void *screen, int on);
ext_node *pi_field_ext_add(void *field, ext_node *node);
ext_node *pi_field_ext_remove(void *field, int tag);
ext_node *pi_field_ext_find(void *field, int tag);
ext_node *pi_screen_ext_add(scr_record *screen, ext_node *node);
ext_node *pi_screen_ext_remove(scr_record *screen, int tag);
ext_node *pi_screen_ext_find(scr_record *screen, int tag);
ext_node *pi_text_ext_add(void *text, ext_node *node);
ext_node *pi_text_ext_remove(void *text, int tag);
ext_node *pi_text_ext_find(void *text, int tag);
ext_node *pi_box_ext_add(void *box, ext_node *node);
ext_node *pi_box_ext_remove(void *box, int tag);
ext_node *pi_box_ext_find(void *box, int tag);
}
