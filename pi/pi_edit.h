// Text editing in field widgets: the driver's text selection kept in step
// with the core's editing. Deletions, pastes and selection moves become
// ordinary keys and goto packets in the input queue; the selection itself
// and the clipboard are driver ops (CLIP_*, SEL_*, DROP_*).
//
// Handlers take a field number of the current screen (the element with that
// number); the clipboard handlers answer -9 without a presentation record,
// -8 without a selection, -10 when the driver fails.
#pragma once

#include <cstdint>

struct pi_field_rec;
struct fld_element;
struct scr_record;

extern "C" {

// Selection flag bits.
enum : uint32_t {
  PI_SEL_ALL_OCCURRENCES = 0x01,  // the widget shows all occurrences (not a grid column)
  PI_SEL_PRESENT = 0x02,          // the driver reports a selection
  PI_SEL_SELECT_ALL = 0x04,       // made for a select-all
  PI_SEL_MULTI_TEXT = 0x08,       // multi-line text widget of an unwrapped field, select-all mode
  PI_SEL_OFFSETS = 0x10,          // the word-wrap offsets are in use
  PI_SEL_WRAPPED = 0x20           // the element is word-wrapped
};

// The record exchanged with the driver by the selection and clipboard ops;
// made zeroed on the stack for one operation.
struct pi_text_selection {
  uint32_t flags;
  pi_field_rec *record;   // whose widget holds the selection (slot 0 for all-occurrence widgets)
  char *text;             // clipboard or dropped text (CLIP_GET_TEXT, DROP_GET_TEXT)
  char separators[8];     // characters that end a line of that text
  int32_t start_line;     // occurrence index from 0
  int32_t start_column;
  int32_t end_line;
  int32_t end_column;     // exclusive
  int32_t deleted_line;   // multi-line delete: where the caret returns
  uint32_t deleted_column;
  uint32_t start_offset;  // word-wrapped text: character offsets
  uint32_t end_offset;
};

// TEXT_LINE_BOUNDS: the display line holding an offset (end = the next
// line's start; with argument 1 a blank ending the line is left out).
struct pi_text_line_bounds {
  fld_element *element;
  int32_t offset;
  int32_t start;
  int32_t end;
};
// TEXT_LINE_MOVE: the offset `delta` display lines from `offset` (argument
// 1: from the widget's top line, column 0).
struct pi_text_line_move {
  fld_element *element;
  int32_t delta;
  int32_t offset;
  int32_t result;
};

// Notification handlers.
int pi_edit_delete_selection(int field, int key);
int pi_edit_selection_length(int field, int *start);
int pi_edit_clear_selection(int field);
int pi_edit_key(int key, void *element);
int pi_edit_wrap_key(int key, void *element);
int pi_edit_cut(int field);
int pi_edit_copy(int field);
// from_clipboard 1: the clipboard's text; 0: the dropped text.
int pi_edit_paste(int field, int from_clipboard);
int pi_edit_select_all_goto(int field);
int pi_edit_blank_selection(int field);

// 1 when the driver reports a selection in the widget of field `field` of
// `screen` (the current screen when null).
int pi_field_has_selection(int field, scr_record *screen);
// Selects the field's whole text in the driver; the record used is copied
// to `out` when given. 0, -9 without a record.
int pi_edit_select_all(int field, pi_text_selection *out);
}
