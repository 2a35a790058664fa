// Word-wrapped arrays: one running text shown over the array's elements,
// one line per occurrence, broken at blanks, line ends and the field's
// width. The text lives in a text store (wrap_text_store.h); this module
// keeps the list of line lengths, lays lines out, serves as the array's
// occurrence store, handles typing and the editing keys inside the text,
// and reflows the text after every change.
#pragma once

#include <vector>

#include "executive/scroll_store.h"
#include "foundation/hooks/presentation.h"
#include "executive/wrap_text_store.h"

struct fld_element;
struct fld_record;
struct fld_scroll_info;

// One per word-wrapped array.
struct wrap_context {
  wrap_store_driver driver = nullptr;  // the text store's driver
  void *handle = nullptr;              // its store
  int flags = 0;                       // WRAP_MARKERS
  std::vector<int> lines;              // length of each line (line n at n - 1), its line end included
  fld_scroll_info *scroll = nullptr;   // the array's scroll record
};
enum { WRAP_MARKERS = 1 };  // line ends and tabs are shown as "<" and ">"

// Logical keys of word-wrapped text.
enum { KEY_WMODE = 298, KEY_WTAB = 299, KEY_WNL = 300 };

extern "C" {

// Gives every word-wrapped field of the current screen that does not
// scroll a scroll record of its own and opens word wrap on it.
void wrap_screen_setup(void);
// Opens word wrap on an array; 0, or -1 when the store or the context
// cannot be had.
int wrap_open(fld_scroll_info *scroll);
// The occurrence-store method of a word-wrapped array: 3 get line, 4 put
// line, 5 insert lines, 6 delete lines, 9 capacity, 10 close; -1 otherwise.
int wrap_scroll_method(edit_scroll_request *request, int op);
// The word-wrap context of a field, null when it has none.
wrap_context *wrap_context_of(const fld_record *field);

// Typing into the current element: 1 the character went in, -1 refused.
int wrap_type_char(int c, int clear);
// The editing keys: 1 handled, -1 refused, 0 not handled (the key may have
// been changed into a character to type).
int wrap_key(int *key, int protection);
// The input loop's word-wrap path: the handler of a word-wrapped element
// (wrap_key first, then the field handler), and typing a character that
// character validation accepted. Handler results.
int inp_wrap_type(int c, int clear);
// Moves the cursor one character on (dir 1) or back (-1) in the text of
// the current element's array; 0 moved, -1 at the text's edge.
int wrap_arrow(fld_element *element, int dir);
// Empties the array's text, keeping its context.
void wrap_reset_text(fld_scroll_info *scroll);
// Deletes the text between two positions of an array (the second at or
// after the first); 0, or -1 when a position lies outside the text.
int wrap_delete_range(fld_element *element, int line1, int col1, int line2, int col2);

// Positions and offsets (lines from 1, columns from 0).
int wrap_offset_to_line(wrap_context *ctx, int offset, int *line);
int wrap_line_offset(wrap_context *ctx, int line);
int wrap_pos_to_offset(int line, int column, wrap_context *ctx);
int wrap_cursor_offset(fld_element *element);
int wrap_goto_offset(wrap_context *ctx, int offset, int after);
int wrap_last_text_col(fld_element *element, int column);
int wrap_pos_has_text(fld_element *element, int column);
// The column the cursor may take on an element's line nearest to `column`
// (after the text's end it stands at the end); -1 when the line does not exist.
int wrap_fit_column(fld_element *element, int column);
int wrap_line_exists(fld_element *element, int line, int flags);
void wrap_marks_to_element(fld_element *element);
void wrap_marks_from_element(fld_element *element);

// The text as a whole, for the field value API: length, read and insert
// (the characters done, -1 on a failure of the store).
int wrap_text_length(wrap_context *ctx);
int wrap_text_read(wrap_context *ctx, char *buffer, int count, int offset);
int wrap_text_insert(wrap_context *ctx, const char *text, int count, int offset);
int wrap_text_delete(wrap_context *ctx, int count, int offset);
}

namespace fw::exe {
// Internal steps shared by the word-wrap files.
struct WrapLayout {
  int width = 0;             // positions of the line
  char chars[256] = {};      // what each position shows
  unsigned char counts[256] = {};  // text characters each position stands for
  unsigned char marks[256] = {};   // WRAP_MARK_* per position
  int length = 0;            // text characters the line takes
  bool at_end = false;       // the text ended on this line
};
enum { WRAP_MARK_CHAR = 0x80, WRAP_MARK_TAB = 0x40, WRAP_MARK_EOL = 0x20, WRAP_MARK_END = 14,
       WRAP_MARK_AFTER = 15 };
// Lays out the line that starts at `offset`.
void wrap_layout(wrap_context *ctx, int offset, WrapLayout &out);
void wrap_rebuild(wrap_context *ctx);
void wrap_reflow(wrap_context *ctx, int line);
void wrap_show_line(wrap_context *ctx, int line, bool modify);
void wrap_show_visible(wrap_context *ctx, bool modify);
// Line n (created, with line ends before it, when asked); false when it
// does not exist or cannot be made. Its start offset through `start`.
bool wrap_line_node(wrap_context *ctx, int line, bool create, int *start);
// Lines in use: the number of lines, less an empty last one.
int wrap_lines_in_use(const wrap_context *ctx);
void wrap_mark_modified(wrap_context *ctx);
void wrap_notify_text(fld_element *element, int start, int end, int count);
// Tells the transaction manager a change is coming (op 1) or of a typed
// text (op 2, the element's text).
void wrap_tell_change(wrap_context *ctx);
void wrap_tell_typed(fld_element *element);
}  // namespace fw::exe
