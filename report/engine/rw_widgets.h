// The widget collection of an open report format: one record per printable
// piece of the screen (field occurrence, display text, piece of a box or
// line, picture, chart), positioned in hundredths of a cell and sorted by
// line and column, with an index of every line's first and last record;
// the making of output objects from the records; and the linked stack of
// copied records the report writer uses as its general-purpose list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/output/output_object.h"

struct rw_xml_node;

extern "C" {

// Kinds of a record.
enum {
  RW_WK_FIELD = 1, RW_WK_TEXT = 2, RW_WK_HLINE = 3, RW_WK_SIDE = 4, RW_WK_TOP_RIGHT = 6,
  RW_WK_TOP_LEFT = 7, RW_WK_BOTTOM_RIGHT = 8, RW_WK_BOTTOM_LEFT = 9, RW_WK_VLINE_TOP = 10,
  RW_WK_VLINE_BOTTOM = 11, RW_WK_PICTURE = 12, RW_WK_CHART = 13
};

// Marks of a record.
enum { RW_WM_CONTINUATION = 0x1, RW_WM_XML = 0x2, RW_WM_XML_NODE = 0x4 };

// Whether an object carries XML data (1 or 0), filled in by the XML
// bridge. Empty, only fields count and then only those whose XML texts
// give them a node.
extern int (*rw_xml_value_hook)(void *object);

struct rw_widget {
  uint16_t marks;   // RW_WM_*
  int kind;         // RW_WK_*
  int x, y;         // hundredths of a cell and of a line
  int width, height;
  void *object;     // the field, display text or box
  void *element;    // the field element; the object itself for texts and boxes
  rw_xml_node *xml;
};

struct rw_widget_set {
  int count;
  rw_widget *widgets;  // sorted by line, then column
  int line_count;      // line of the last record plus 1
  int *first_of_line;  // index of each line's first record, -1 when none
  int *last_of_line;
  int cell_width;      // twips; 0 on a character-mode screen
  int cell_height;
};

// Record attributes (rw_widget_attr).
enum {
  RW_WA_COLUMN = 1, RW_WA_LINE = 2, RW_WA_LENGTH = 3, RW_WA_TEXT = 5, RW_WA_HIDDEN = 6,
  RW_WA_FIELD_NUMBER = 9, RW_WA_EXTENT = 12
};

// Builds the collection of the current screen for layout mode 0 or 1 (XML
// data widgets with `xml`); null when nothing is printable or memory runs out.
rw_widget_set *rw_widgets_build(int mode, int xml);
void rw_widgets_free(rw_widget_set *set);

int rw_widgets_count(const rw_widget_set *set);
int rw_widgets_line_count(const rw_widget_set *set);
// First and last record of a line; the previous and next record on the
// same line. -1 at the ends, for a line out of range or a null collection.
int rw_widgets_line_first(const rw_widget_set *set, int line);
int rw_widgets_line_last(const rw_widget_set *set, int line);
int rw_widgets_prev(const rw_widget_set *set, int index);
int rw_widgets_next(const rw_widget_set *set, int index);

// An attribute of a record (RW_WA_*, PR_RW_* or a property id); texts
// (attribute 5 and the binding's strings) come through `text`. 0 for an
// index out of range.
int rw_widget_attr(const rw_widget_set *set, int index, int code, const char **text);
// A string property of a record's object; null when none. The text lasts
// until the next call.
const char *rw_widget_prop(const rw_widget *widget, int property);
// The output object of a record clipped to `width_used` columns, or null
// when the record prints nothing.
rwd_output_object *rw_widget_output(const rw_widget_set *set, int index, int width_used);

// The linked stack of copied records.
struct rw_stack_node {
  size_t size;
  void *copy;
  rw_stack_node *next;
};
// Pushes a copy of the record: the new top, or the old one for a null
// record or no memory.
rw_stack_node *rw_stack_push(rw_stack_node *top, const void *record, size_t size);
// Copies the top record into the buffer when it fits, frees the node and
// returns the next one.
rw_stack_node *rw_stack_pop(rw_stack_node *top, void *buffer, size_t size);
// Copies a node's record when it fits; the next node.
rw_stack_node *rw_stack_peek(const rw_stack_node *node, void *buffer, size_t size);
rw_stack_node *rw_stack_reverse(rw_stack_node *top);

}  // extern "C"
