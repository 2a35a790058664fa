// Field widgets: one node per field shown in a form window (its widget kind,
// geometry in driver units, display settings) and one record per onscreen
// element (the driver's widget record and its pending updates). The driver
// reads them, and the core's fields, through the accessors declared here.
#pragma once

#include <cstdint>

#include "pi/pi_records.h"

struct pi_form_rec;
struct pi_display_rec;
struct pi_color_rec;
struct fld_record;
struct fld_element;
struct edit_item_ref;
struct scr_record;

extern "C" {

// Widget kinds (node and element records; the driver's widget-kind table).
enum {
  PI_WK_PER_ELEMENT = 0, PI_WK_CHECK_BOX = 1, PI_WK_LABEL = 2, PI_WK_LIST_BOX = 3, PI_WK_MULTI_TEXT = 4,
  PI_WK_OPTION_MENU = 5, PI_WK_PUSH_BUTTON = 6, PI_WK_RADIO_BUTTON = 7, PI_WK_SCALE = 8, PI_WK_TEXT = 9,
  PI_WK_TOGGLE_BUTTON = 10, PI_WK_NONE = 11, PI_WK_DRAWN_BUTTON = 12, PI_WK_DRAWN_LABEL = 13,
  PI_WK_COMBO_BOX = 14, PI_WK_GRID_CELL = 15, PI_WK_TAB_DECK = 16, PI_WK_ACTIVEX = 20
};

// Node flag bits.
enum : int32_t {
  PI_NF_DISP0 = 0x01, PI_NF_DISP1 = 0x02, PI_NF_SHOWN = 0x04, PI_NF_OPTMENU_OPEN = 0x08,
  PI_NF_OPTMENU_CLOSED = 0x10, PI_NF_ITEMS_GIVEN = 0x20, PI_NF_GRID_COLUMN = 0x40, PI_NF_VISIBLE_ASKED = 0x80,
  PI_NF_STORED_FROM_START = 0x100
};

struct pi_field_node;

// A field's frame, drawn by the driver around it.
struct pi_area_rec {
  void *driver_data;  // set by the driver on the area attach op
  pi_field_node *node;
  uint8_t style;      // attribute 20
  char *background;   // attribute 21, owned
  int16_t offset_x, offset_y;    // attribute 22 in driver units
  int16_t offset_x2, offset_y2;  // attribute 23 in driver units
};

struct pi_field_rec {
  fld_element *element;  // null: slot not bound
  void *driver_data;     // the driver's widget record
  pi_field_node *node;
  int32_t widget_kind;
  pi_color_rec *colors;  // owned
  void *update_queue;    // pending driver updates, null when none
};

struct pi_field_node {
  pi_record_head head;   // tag 4 on the field's chain; the driver's array record
  fld_record *field;
  pi_field_rec *slots;   // one per onscreen element
  pi_form_rec *form;
  pi_area_rec *area;
  int16_t height, width;
  int16_t x, y;          // -1 until placed
  int32_t spacing;
  uint32_t lines;
  float horiz_anchor, vert_anchor;
  int32_t flags;         // PI_NF_ bits
  uint32_t widget_kind;
  char *attr12_text;     // owned strings
  char *active_picture;
  char *armed_picture;
  char *inactive_picture;
  pi_display_rec *display;  // while the node is being built
  int16_t stored_width, stored_height;
  int16_t stored_spacing;
  int16_t stored_x, stored_y;
  int16_t attr_flag29, attr_flag30;
  int16_t min_width, min_height;
  int16_t max_width, max_height;
  int32_t first_visible;
  int32_t visible_count;
};

// Request records of the field widget ops.
struct pi_size_request {      // WIDGET_MEASURE, WIDGET_GET_SIZE, TEXT_SIZE
  void *record;
  int16_t width_or_rows;      // measure: rows in, height out (see pi_field_widget_size)
  int16_t height_or_cols;
};
struct pi_state_request {     // WIDGET_SET_STATE
  pi_field_rec *record;
  int32_t occurrence;         // from 1
  int32_t state;
};

// Record accessors.
void *pi_node_of(int kind, void *object);
pi_field_rec *pi_node_field_records(pi_field_node *node);
fld_record *pi_node_field(pi_field_node *node);
int pi_node_shown(pi_field_node *node);
void *pi_field_record(void *element);
pi_field_rec *pi_element_field_record(edit_item_ref *ref);
fld_element *pi_rec_element(pi_field_rec *record);
int pi_field_widget_kind(pi_field_rec *record);
int pi_field_number(void *field_record);
void *pi_rec_screen(void *field_record);
struct pi_driver_data_request {
  int32_t mode;     // 2: record; 3: form and field number
  void *object;
  int32_t field_number;
};
void *pi_field_driver_data(pi_driver_data_request *request);
pi_field_rec *pi_field_set_driver_data(pi_field_rec *record, void *driver_record);
int pi_widget_shows_all_occurrences(pi_field_rec *record);
int pi_field_is_scale(pi_field_rec *record);

// Lifecycle.
int pi_form_create_field_widgets(pi_form_rec *form);
void pi_form_destroy_field_widgets(pi_form_rec *form, int closing);
int pi_field_node_create(pi_form_rec *form, int field_number, int shown);
int pi_element_widget_create(edit_item_ref *ref);
pi_field_rec *pi_field_rec_bind(pi_field_rec *slot, edit_item_ref *ref);
void pi_field_node_destroy(fld_record *field, int closing);
void pi_element_widget_destroy(fld_element *element, int closing);
int pi_field_added(void *field);
int pi_field_removed(void *field);
int pi_form_create_added_fields(pi_form_rec *form);
void pi_form_show_added_fields(pi_form_rec *form);
void pi_form_drop_pending_labels(pi_form_rec *form);
void pi_form_drop_pending_objects(pi_form_rec *form);
// The node's field box (its area record), null when it has none.
void *pi_field_node_area(void *node);
void pi_field_node_refresh_geometry(pi_field_node *node);
void pi_field_node_prop_changed(pi_field_node *node, int attribute);
int pi_field_fit_count(int rows, void *field);
int pi_field_fit_units(int size, void *field);

// References and inquiries.
edit_item_ref *pi_field_ref_new(scr_record *screen, const char *name, int field, int element, int occurrence,
                                int mode);
void pi_field_ref_free(edit_item_ref *ref);
fld_element *pi_field_ref_element(edit_item_ref *ref);
fld_record *pi_field_ref_field(edit_item_ref *ref);
int pi_field_ref_length(edit_item_ref *ref);
char *pi_field_ref_data(edit_item_ref *ref);
uint32_t pi_field_ref_attribute(edit_item_ref *ref);
int pi_field_inquire(scr_record *screen, int field, int code);
int pi_field_inquire_occ(scr_record *screen, int field, int occurrence, int code);
int pi_element_inquire(scr_record *screen, int field, int element, int code);
int pi_field_bitop(scr_record *screen, int field, int op, int bit);
int pi_ref_value_length(edit_item_ref *ref);

// Structure.
fld_element *pi_screen_field_element(scr_record *screen, int n, int m);
fld_element *pi_current_element(void);
int pi_element_field_number(fld_element *element);
int pi_element_index(fld_element *element);
fld_record *pi_element_field(fld_element *element);
fld_element *pi_field_element(fld_record *field, int n);
int pi_element_row(fld_element *element);
int pi_element_column(fld_element *element);
int pi_element_length(fld_element *element);
int pi_element_display_length(fld_element *element);
int pi_field_length(fld_record *field);
int pi_field_display_length(fld_record *field);
int pi_field_onscreen_count(fld_record *field);
int pi_field_max_occurrences(fld_record *field);
int pi_element_onscreen_count(fld_element *element);
int pi_field_widget_type(fld_record *field);
const char *pi_field_name(fld_record *field);
int pi_element_occurrence(fld_element *element);
int pi_field_occurrences_in_use(fld_element *element);
int pi_field_horizontal(fld_record *field);
int pi_field_shiftable(fld_element *element);
int pi_field_shift_offset(fld_element *element);
int pi_element_right_justified(fld_element *element);
int pi_element_word_wrapped(fld_element *element);
int pi_field_occurrence_field_number(scr_record *screen, int field_index, int occurrence);
int pi_field_hidden(fld_record *field);
int pi_field_hidden_state(fld_record *field);
int pi_field_multiple_selection(fld_record *field);
int pi_field_single_selection(fld_record *field);
int pi_field_size_to_contents(fld_record *field);
int pi_field_customer_drawn(fld_record *field);
uint32_t pi_field_default_attribute(fld_element *element);
const char *pi_field_wwtab_text(fld_element *element);
// The field's help key (edit 71) in a scratch buffer; NULL when it has none
// or is word-wrapped (the edit then holds its tabs).
const char *pi_field_help_text(fld_element *element);
void pi_field_set_last_selected(fld_element *element, int value);

// Buttons and scales.
int pi_field_is_default_button(fld_element *element);
int pi_field_widget_active(fld_element *element);
double pi_scale_range_value(fld_record *field, int edit_type);
int pi_scale_extent(fld_record *field, int *horizontal, int *rows, int *columns);
int pi_field_vscroll_bar(fld_record *field);
int pi_field_hscroll_bar(fld_record *field);

// Text and data.
enum { PI_OD_ELEMENT = 5, PI_OD_REF = 6, PI_OD_REF_OCC = 7, PI_OD_ELEMENT_OCC = 9 };
const char *pi_occurrence_data(uint32_t *attribute, int mode, void *object, int occurrence);
char *pi_field_read_text(fld_element *element, int offset, int *length);
// Writes `length` bytes of a text as the BLANK attribute shows them into
// out (length + 1 bytes; may be data): the substitute character (0 or a
// blank: none) over the non-blank span, blanks elsewhere, both through the
// output table. 1 when the masked text is to be shown, 0 when blanks stand.
int pi_mask_text(int substitute, int right_justified, const char *data, int length, char *out);
int pi_field_value_length(fld_element *element);
int pi_occurrence_length(fld_element *element, int occurrence);
int pi_element_fixed_chars(fld_element *element, int start, int count);
int pi_field_text_end(fld_element *element, int length);
int pi_adjust_caret_position(fld_element *element, int *occurrence_index, int *column);
int pi_wrap_position_to_line(fld_element *element, int position, int *line, int *column);
int pi_wrap_cursor_offset(fld_element *element);
int pi_cursor_column(fld_element *element);
int pi_field_text_begin(fld_element *element);
int pi_field_text_last(fld_element *element);

// Navigation.
int pi_field_can_enter(scr_record *screen, int field, int menu);
int pi_goto_field(int window_id, int field, int occurrence, int offset);

// Widget kinds and widget queries.
int pi_widget_kind_of_field(fld_record *field);
int pi_widget_kind_of_element(edit_item_ref *ref);
int pi_element_widget_kind(pi_field_rec *record, edit_item_ref *ref);
int pi_element_needs_widget(pi_field_rec *record, edit_item_ref *ref);
struct pi_display_prop_request {
  int32_t code;
  void *value;   // out: a text (char **) or a float or an integer, by code
  int32_t mode;  // 1 node, 2 element record
  void *object;
};
int pi_widget_display_prop(pi_display_prop_request *request);
int pi_field_widget_size(pi_field_rec *record, int *width, int *height);
int pi_field_has_scrollbar(pi_field_rec *record, int which);
int pi_optmenu_selects_occurrence(pi_field_rec *record);
int pi_field_has_lines(pi_field_rec *record);

// Option menus.
int pi_optmenu_drop(int open, void *element);
int pi_optmenu_select(int item, void *element);
int pi_optmenu_selected(void *element);
int pi_optmenu_request(pi_field_rec *record, int open);
int pi_post_activate(pi_field_rec *record);
int pi_optmenu_exit_key(pi_field_rec *record);
int pi_optmenu_closing(pi_field_rec *record);
struct pi_optmenu_iterator;
pi_optmenu_iterator *pi_optmenu_items_begin(pi_field_node *node, int all);
const char *pi_optmenu_items_next(pi_optmenu_iterator *iterator);
int pi_optmenu_items_value(pi_optmenu_iterator *iterator);
// The drop-down rows the list asks for (0: one per item); before the end.
int pi_optmenu_items_rows(pi_optmenu_iterator *iterator);
int pi_optmenu_placeholder(fld_element *element);
// The items of the field's built list: 0 without one, for one waiting to be
// built again and for the placeholder.
int pi_optmenu_item_count(fld_element *element);
// Moves a field, display text or box to the driver position of a
// rectangle request (PI_N_OBJECT_MOVE) and writes its grid-unit position.
int pi_object_place(void *request);
int sm_upd_select(int field);
int sm_e_upd_select(char *name, int element);
int sm_n_upd_select(char *name);

// Selection groups.
const char *pi_field_group_name(edit_item_ref *ref);
int pi_group_inquire(scr_record *screen, const char *group, int code);
int pi_group_first_selected(fld_record *field, int *occurrence);
// A list box's selection as the driver saved it (PI_OP_LIST_SEL_SAVE).
struct pi_list_selection {
  void *record;
  intptr_t count;
  int32_t *occurrences;  // from 1
  intptr_t value;
};
int pi_group_apply_list_selection(scr_record *screen, pi_field_rec *record, pi_list_selection *selection);
int pi_group_select_items(scr_record *screen, fld_element *element, int count, int32_t *occurrences);
}
