// Labels: a display text without key shown in a form window as a static
// text of the driver. Its record holds the geometry in driver units taken
// from the text's presentation attributes and its pending updates; changes
// the core reports are carried out at the next flush.
#pragma once

#include <cstdint>

#include "pi/pi_records.h"

struct pi_form_rec;
struct pi_display_rec;
struct pi_color_rec;
struct obj_display_text;

extern "C" {

// Pending label updates.
enum { PI_LU_COLORS = 0x1, PI_LU_SIZE = 0x2, PI_LU_REFRESH = 0x4 };

// Label flags: copies of the display record's flag bits 0 and 1.
enum { PI_LF_DISP0 = 0x1, PI_LF_DISP1 = 0x2 };

struct pi_label_rec {
  pi_record_head head;        // tag 4 on the text's chain, the driver's label record
  obj_display_text *text;
  pi_form_rec *form;
  pi_display_rec *display;    // while the label is built or refreshed
  float horiz_anchor, vert_anchor;
  uint32_t flags;             // PI_LF_ bits
  int16_t height, width;      // gui_height, gui_width; 0 when not given
  int16_t x, y;               // -1 until computed
  pi_color_rec *colors;       // owned
  uint32_t pending;           // PI_LU_ bits
  int16_t stored_width, stored_height;  // attributes 39, 40, else width, height
  int16_t stored_x, stored_y;           // attributes 41, 42, else x, y
};

// The request of PI_OP_TEXT_SIZE: the record measured, its size out.
struct pi_text_size_request {
  void *record;
  int16_t width, height;
};

// The request of the label create and attach ops.
struct pi_label_request {
  pi_form_rec *form;
  pi_label_rec *label;
};

int pi_labels_create(pi_form_rec *form);
int pi_labels_create_added(pi_form_rec *form);
int pi_label_new(pi_form_rec *form, obj_display_text *text);
int pi_label_destroy(pi_label_rec *label, int arg);
void pi_labels_destroy(pi_form_rec *form, int arg);
void pi_label_lists_clear(pi_form_rec *form);
void pi_label_flush(pi_form_rec *form);
void pi_label_geometry(pi_label_rec *label);
void pi_label_refresh_geometry(pi_label_rec *label);
int pi_label_prop_changed(pi_label_rec *label, int attribute);

// Driver accessors.
pi_label_rec *pi_label_record(obj_display_text *text);
int pi_label_size(pi_label_rec *label, int *width, int *height);
const char *pi_label_display_string(pi_label_rec *label, int item);
scr_record *pi_label_screen(pi_form_rec *form);
int pi_label_colour_pending(pi_label_rec *label);
int pi_label_refresh_pending(pi_label_rec *label);

// Notification handlers (0xE00-0xE04); the argument is the display text.
int pi_n_label_new(void *text);
int pi_n_label_free(void *text);
int pi_n_label_text(void *text);
int pi_n_label_resize(void *text);
int pi_n_label_refresh(void *text);
}
