// Chart properties: the record a chart box carries (extension tag 15), the
// descriptor table that places and types each property, the big-endian blob
// a screen file keeps them in, and the rules for reading and changing them.
#pragma once

#include <cstdint>

#include "screen/objects.h"

struct prop_access;

enum {
  CHART_PROPS_TAG = 15,
  CHART_MAX_SETS = 12,   // data sets of every chart but a pie
  CHART_AXES = 3,        // entry 0 the x axis, 1 the y1 axis, 2 the y2 axis
  CHART_UNSET = -2,      // a number without a value
  CHART_VEC_END = -1     // ends a number vector
};

// Kind and flag bits of a descriptor row.
enum {
  F_TEXT = 0x1,
  F_NUM = 0x2,
  F_VEC = 0x8,
  F_DS = 0x10,        // one entry per data set
  F_REQ = 0x20,       // an empty value is refused; missing values take the default
  F_INTTEXT = 0x40,   // a text that holds a whole number
  F_PIE = 0x100,
  F_BAR = 0x200,
  F_XY = 0x400,
  F_HILO = 0x800,
  F_TYPES = 0xF00
};

// Rows of the descriptor table, in table (and blob) order.
enum chart_row_no {
  CR_TITLE, CR_SUBTITLE, CR_TEXT_SIZE, CR_TITLE_TEXT_SIZE, CR_SUBTITLE_TEXT_SIZE,
  CR_LEGEND_TEXT_SIZE, CR_CHART_TYPE, CR_BAR_CHART_TYPE, CR_ORIENTATION, CR_CHART_3D,
  CR_SEG_LABEL_SOURCE, CR_SEG_STYLE_SOURCE, CR_PIE_START_ANGLE, CR_PIE_DIRECTION,
  CR_PIE_X_POSITION, CR_PIE_Y_POSITION, CR_PIE_DIAMETER, CR_SEG_LABEL_LOCATION,
  CR_SEG_PERCENT_LOCATION, CR_SEG_VALUE_LOCATION, CR_X_VALUE_SOURCE, CR_VALUE_SOURCE,
  CR_BAR_STYLE, CR_XY_STYLE, CR_LINE_STYLE, CR_LINE_WIDTH, CR_POINT_MARKER, CR_Y_AXIS,
  CR_DATA_VALUE_LOCATION, CR_LEGEND, CR_DATA_BASIC_COLOR, CR_AXIS_MINIMUM, CR_AXIS_MAXIMUM,
  CR_AXIS_SCALE, CR_AXIS_LOCATION, CR_AXIS_LABEL, CR_AXIS_LABEL_LOCATION,
  CR_TICK_MAJOR_INCREMENT, CR_TICK_MINOR_INCREMENT, CR_TICK_STYLE, CR_TICK_GRID_STYLE,
  CR_TICK_WIDTH, CR_TICK_LABEL_SOURCE, CR_LEGEND_TITLE, CR_LEGEND_BORDER_WIDTH,
  CR_LEGEND_PLACEMENT, CR_LEGEND_IN_DATA_SPACE, CR_LEGEND_X_LOCATION, CR_LEGEND_Y_LOCATION,
  CR_LEGEND_X_ANCHOR, CR_LEGEND_Y_ANCHOR, CR_LEGEND_X_POSITION, CR_LEGEND_Y_POSITION,
  CR_HORIZ_ROTATION, CR_VERT_ROTATION, CR_DEPTH,
  CHART_ROWS
};

// Chart codes of stored values that the rules name. (The Windows headers
// name a GDI curve capability CC_PIE.)
#ifdef CC_PIE
#undef CC_PIE
#endif
enum {
  CC_PIE = 1, CC_BAR = 2, CC_XY = 3, CC_HILO = 4,
  CC_3D_YES = 20,
  CC_STYLE_LINE = 39, CC_STYLE_POINT = 40, CC_STYLE_TREND = 41, CC_STYLE_CURVE = 42,
  CC_MARKER_NONE = 50, CC_MARKER_DOT = 51,
  CC_AXIS_ZERO = 77,
  CC_LEGEND_LOCATION = 87, CC_LEGEND_POSITION = 88, CC_LEGEND_DEFAULT = 89, CC_LEGEND_NONE = 90,
  CC_LEGEND_CENTER = 94
};

extern "C" {

// One descriptor row.
struct chprop {
  int code;          // property code, also the blob record's code byte
  const char *name;  // property name
  int flags;         // kind and flag bits above
  int number;        // default of a number kind
  const char *text;  // default of a text kind; null: none
};

// One property's place in the record; which member is used follows the row's kind.
struct chart_value {
  char *text;         // text: null or empty means unset
  int16_t number;     // number: CHART_UNSET means unset
  char **texts;       // text vector: null-terminated
  int16_t *numbers;   // number vector: ended by CHART_VEC_END; CHART_UNSET entries unset
};

// The chart record on a chart box.
struct chart_props {
  ext_node node;      // tag 15
  obj_box *box;       // the chart box
  int obj_id;         // the box's object id
  char *file;         // an attached chart file; drawn from it when set
  chart_value v[CHART_ROWS];
  int16_t fg_index;   // renderer: the engine's foreground colour index
  int16_t text_size;  // renderer: the text size in tenths
  int32_t sets_drawn; // renderer: data sets (or pie segments) being drawn
};

extern chprop chprop_table[CHART_ROWS];

int chart_desc_check(void);
chart_props *chart_props_of(obj_box *box);
// Creates the record of a chart box from a blob (or none); 0, or -1 when
// memory runs out (nothing is left on the box then).
int chart_props_create(obj_box *box, const uint8_t *data, long length, int fill);
uint8_t *chart_props_build_blob(obj_box *box, long *out_length);
int chart_props_copy(obj_box *from, obj_box *to);
int chart_props_clone(const chart_props *from, chart_props *to, int share);
void chart_props_free(obj_box *box);
void chart_props_release(chart_props *record);
int chart_props_fill_defaults(chart_props *record, int fill);

const chprop *chart_row_by_code(int code);
const chprop *chart_row_by_property(int property, int item, int *out_entry);
int chart_row_index(const chprop *row);
int chart_value_to_property(int code, int value);
int chart_value_from_property(int code, int value);
int chart_dataset_count(const chart_props *record);
const char *chart_default_text(const chart_props *record, int row);
int chart_default_number(int row, int entry);
int chart_max_items(void);

// Vector elements: null text or -1 removes the entry; storing past the end
// fills the gap with empty texts or CHART_UNSET. 0, or -1 out of memory.
int chart_text_vector_set(char ***vector, int entry, const char *text);
int chart_number_vector_set(int16_t **vector, int entry, int number);
int chart_text_vector_count(char *const *vector);
int chart_number_vector_count(const int16_t *vector);
// Element reads: empty text / CHART_UNSET beyond the end.
const char *chart_text_at(const chart_props *record, int row, int entry);
int chart_number_at(const chart_props *record, int row, int entry);

int chart_prop_applies(const chart_props *record, int row, int entry, int *out_error);
int chart_prop_validate(const chart_props *record, int row, int entry, int number, const char *text,
                        int report);
int chart_prop_store(chart_props *record, int row, int entry, int number, const char *text);
// The property layer's chart table handlers.
int chart_prop_get(prop_access *access);
int chart_prop_set(prop_access *access);

}  // extern "C"
