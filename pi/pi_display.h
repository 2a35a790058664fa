// Display-property records: an object's presentation attributes (edits of
// type 62) parsed into one record, and their sizes and positions converted
// into driver units.
#pragma once

#include <cstdint>

struct ext_node;

extern "C" {

// Unit codes of a value; 0 means the item is not set.
enum { PI_UNIT_NONE = 0, PI_UNIT_P = 1, PI_UNIT_C = 2, PI_UNIT_G = 3, PI_UNIT_IN = 4, PI_UNIT_MM = 5 };

struct pi_unit_value {
  float value;
  int32_t unit;
};

// Record flags (from attribute 1).
enum {
  PI_DISP_FLAG_0 = 0x1,   // attribute-1 bit 17 clear
  PI_DISP_FLAG_1 = 0x2,   // bit 18 clear
  PI_DISP_FLAG_2 = 0x4,   // bit 19 set
  PI_DISP_FLAG_3 = 0x8,   // bit 16 set
  PI_DISP_FLAG_4 = 0x10,  // bit 25 set
  PI_DISP_FLAG_5 = 0x20   // bit 28 set; answered for display flag 18
};

// Border styles of attribute 20.
enum {
  PI_BORDER_OTHER = 10, PI_BORDER_DEFAULT = 11, PI_BORDER_ETCHED_IN = 12, PI_BORDER_ETCHED_OUT = 13,
  PI_BORDER_SINGLE = 14, PI_BORDER_DASH = 15, PI_BORDER_DOT = 16, PI_BORDER_DASHDOT = 17,
  PI_BORDER_DASHDOTDOT = 18, PI_BORDER_IN = 19, PI_BORDER_OUT = 20, PI_BORDER_DOUBLE = 21,
  PI_BORDER_DOUBLE_DASH = 22, PI_BORDER_RAISED = 25, PI_BORDER_SUNKEN = 26
};

// Fields in their fixed order; texts are owned heap copies.
struct pi_display_rec {
  char *font_name;          // 4
  char *title;              // 12
  char *pointer;            // 7
  char *icon;               // 3 and 28: the later edit wins
  char *armed_picture;      // 29
  char *inactive_picture;   // 36
  char *attr21_text;        // 21
  char *wallpaper;          // 59
  pi_unit_value height;     // 13
  pi_unit_value width;      // 14
  pi_unit_value start_column;  // 15
  pi_unit_value start_row;     // 16
  pi_unit_value end_column;    // 38
  pi_unit_value end_row;       // 37
  float horiz_anchor;          // 18 [0.0]
  float vert_anchor;           // 19 [0.5]
  pi_unit_value spacing;       // 17
  uint32_t flags;              // attribute 1 [0x3]
  int32_t border_style;        // 20 [0]
  pi_unit_value attr22;
  pi_unit_value attr23;
  pi_unit_value grid_height;   // 10
  pi_unit_value grid_width;    // 9
  int16_t stored_cell_width, stored_cell_height;   // 44, 45 [1, 1]; -1 kept
  int16_t stored_width, stored_height;             // 39, 40 [-1, -1]
  int16_t stored_spacing;                          // 43 [-1]
  int16_t stored_x, stored_y;                      // 41, 42 [-1, -1]
  int16_t stored_end_x;                            // 47
  int16_t stored_end_y;                            // 46
  pi_unit_value window_height;  // 25
  pi_unit_value window_width;   // 24
  pi_unit_value min_horiz_space;  // 48
  pi_unit_value min_vert_space;   // 49
  pi_unit_value region_margin;    // 50 [0.5 g]
  pi_unit_value vert_region_margin;  // 51 [0.5 g]
  uint16_t horiz_shrinking;  // 52 ['D']
  uint16_t vert_shrinking;   // 53 ['D']
  uint16_t flag29, flag30;   // attribute-1 bits 29 and 30
  pi_unit_value horiz_min_size;  // 62
  pi_unit_value vert_min_size;   // 63
  pi_unit_value horiz_max_size;  // 64
  pi_unit_value vert_max_size;   // 65
  pi_unit_value row_margin;      // 76
};

// Items of pi_display_string.
enum { PI_DISP_FONT = 0, PI_DISP_ICON = 4, PI_DISP_POINTER = 5, PI_DISP_ICON2 = 6, PI_DISP_TITLE = 10, PI_DISP_WALLPAPER = 17 };

// What PI_OP_UNITS_TO_PIXELS gets.
struct pi_unit_request {
  void *form;
  void *field_node;
  void *label;
  pi_unit_value item;
  int32_t result;  // out: driver units
};

pi_display_rec *pi_display_new(void);
void pi_display_free(pi_display_rec *record);
// Parses every presentation attribute of the edit list (the address of the
// object's extension chain) into the record; the object's screen is current
// while colon references are expanded.
void pi_display_parse(pi_display_rec *record, ext_node *const *edits, void *object);
void pi_unit_parse(pi_unit_value *item, const char *text);
// The unit named by the setup's unit option ("p", "c", "g", "in", "mm"), or
// -1 for another name. Values without a unit stay in grid units.
int pi_units_option(const char *name);
const char *pi_display_string(const pi_display_rec *record, int item);
int pi_display_flag(const pi_display_rec *record, int flag);
// 0 and the value in driver units (0 to 32767), -1 when the item is not set
// (value 0), or the driver's error. `form` is a form record.
int pi_units_to_driver(void *form, void *field_node, void *label, const pi_unit_value *item, int vertical,
                       int *value);
}
