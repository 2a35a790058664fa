// The multitext control: the window class of every text widget. Its state,
// creation record and private messages, and the plain half (line table and
// word wrap, line copies, the selection's order, scrolling limits) that
// runs against a host of callbacks, so Linux tests and benchmarks run it
// with a fixed-width measure; the window procedure is multitext_win32.cpp.
#pragma once

#include <cstdint>
#include <vector>

struct pi_field_rec;

extern "C" {

// Private messages (WM_USER + 256 on). 0x509-0x50E are the rendering hooks,
// sent only while the support library's hook is set; the control's own
// procedure answers -1 to them.
enum : unsigned {
  MTM_SETWIDTH = 0x500,
  MTM_SETANCHOR = 0x501,
  MTM_SETCARET = 0x502,
  MTM_GETANCHOR = 0x503,
  MTM_GETCARET = 0x504,
  MTM_SHOWCARET = 0x505,
  MTM_LINES = 0x506,
  MTM_VISIBLECOLUMNS = 0x507,
  MTM_APPLYSCROLL = 0x508,
  MTM_HITCOLUMN = 0x509,
  MTM_COLUMNX = 0x50A,
  MTM_TEXTWIDTH = 0x50B,
  MTM_DRAWTEXT = 0x50C,
  MTM_INVALRANGE = 0x50D,
  MTM_MIRRORED = 0x50E
};

// Window style bits the control and the driver read.
enum : uint32_t {
  MT_STYLE_RIGHT = 0x2,      // right-justified: positions count from the right edge
  MT_STYLE_MULTILINE = 0x4,  // more than one visible line
  MT_STYLE_PER_LINE = 0x80   // one occurrence per line (not word-wrapped)
};

// Creation flags of mt_create_params.
enum : uint32_t {
  MT_CREATE_3D = 0x01,
  MT_CREATE_HSCROLL_SHIFT = 1,  // bits 1-2: horizontal scroll bar mode
  MT_CREATE_VSCROLL_SHIFT = 3,  // bits 3-4: vertical scroll bar mode
  MT_CREATE_WRAP = 0x20,
  MT_CREATE_CELL_EDITOR = 0x40
};

// State flags.
enum : uint32_t {
  MT_F_CARET_OWNED = 0x001,   // the control has the focus and a caret
  MT_F_CARET_HIDDEN = 0x002,  // hidden until first placed
  MT_F_HSCROLL_SHIFT = 2,     // bits 2-3: horizontal scroll bar mode
  MT_F_VSCROLL_SHIFT = 4,     // bits 4-5: vertical scroll bar mode
  MT_F_3D = 0x040,
  MT_F_WRAP = 0x080,
  MT_F_CELL_EDITOR = 0x100,
  MT_F_DRAG_ENDED = 0x200     // a scroll bar drag just ended
};

using mt_get_line_fn = int (*)(pi_field_rec *record, int line, char *buffer, int width);
using mt_adjust_fn = void (*)(pi_field_rec *record, int *line, int *column);

// The CREATESTRUCT parameter made by the text widgets' style functions.
struct mt_create_params {
  int32_t size;
  int32_t last_line;  // line count - 1
  mt_get_line_fn get_line;
  mt_adjust_fn adjust;
  pi_field_rec *record;
  int32_t line_width;  // characters (the field's display length)
  uint32_t flags;      // MT_CREATE_*
};

// What the plain code asks of its surroundings: the word-wrapped text, pixel
// widths with the control's font and tab stop, and invalidation of a
// rectangle of lines (rows relative to the first visible line).
struct mt_state;
struct mt_host {
  // Up to *length characters from offset; *length becomes the count read.
  const char *(*read_text)(mt_state *s, int offset, int *length);
  int (*text_width)(mt_state *s, const char *text, int count);
  void (*invalidate_rows)(mt_state *s, int first_row, int last_row);
};

struct mt_state {
  void *window;
  int32_t last_line;      // lines - 1
  int32_t visible_lines;
  int32_t first_line;     // first visible line
  int32_t line_height;    // tmHeight of the font
  int32_t max_char_width;
  int32_t tab_width;      // pixels, word-wrap mode only
  int32_t anchor_line, anchor_column;  // where the selection started
  int32_t caret_line, caret_column;    // where it ends
  mt_get_line_fn get_line;
  mt_adjust_fn adjust;
  pi_field_rec *record;
  int32_t line_width;     // characters a line holds
  int32_t pending_first;  // where the next scroll step goes
  std::vector<char> buffer;  // (visible lines + 1) rows of line width, and a terminator
  void *font;             // none: the DC's default
  int32_t text_left, text_top, text_right, text_bottom;
  int32_t caret_x, caret_y;
  int32_t offset, pending_offset;  // horizontal offset in pixels
  std::vector<int32_t> table;      // word wrap: line starts, then the end offset
  uint32_t flags;         // MT_F_*
  int32_t ratio;          // lines per vertical scroll bar unit, at least 1
  const mt_host *host;
  int32_t measured;       // lines measured by the wrap rule (for benchmarks)
};

// Inserted text of an edit the wrap is told about: its length.
struct mt_edit {
  int32_t inserted;
};

// Line table (word-wrap mode).
int mt_line_start(const mt_state *s, int line);
int mt_line_length(mt_state *s, const char *text, int n);
int mt_wrap_from(mt_state *s, int line, const mt_edit *edit);
void mt_wrap_all(mt_state *s);
void mt_wrap_after_edit(mt_state *s, int inserted);
int mt_copy_line(mt_state *s, int line, char *buffer, int width);
int mt_line_from_offset(const mt_state *s, int offset);
int mt_text_end(const mt_state *s);
int mt_line_bounds(mt_state *s, int offset, int flag, int32_t *start, int32_t *end);
int mt_line_move(mt_state *s, int flag, int delta, int offset);
int mt_chars_nearest(mt_state *s, const char *text, int count, int x);

// Rows of the line buffer.
char *mt_row(mt_state *s, int row);
void mt_fill_row(mt_state *s, int row);

// Selection and scrolling.
struct mt_range {
  int32_t start_line, start_column, end_line, end_column;
};
int mt_normalise(const mt_state *s, mt_range *r, int clamp);
int mt_max_first_line(const mt_state *s);
int mt_wheel_lines(int visible_lines);
int mt_wheel_target(const mt_state *s, int delta);
int mt_scroll_ratio(int last_line);
int mt_position_to_offset(const mt_state *s, int line, int column);
void mt_offset_to_position(const mt_state *s, int offset, int32_t *line, int32_t *column);
int mt_text_length(const mt_state *s);

// The window side (multitext_win32.cpp).
int mt_register_class(void *instance);
int mt_border_width(void);
mt_state *mt_state_of_window(void *window);
int wc_text_width(mt_state *s, void *dc, const char *text, int count);
void mt_apply_scroll(mt_state *s);
void mt_commit_position(mt_state *s);
void mt_show_caret(mt_state *s);
void mt_replace_selection(mt_state *s, const char *text);
int mt_offset_at_point(void *window, int x, int y);
// Where word-wrapped text is read from; null: the field's own text
// (pi_field_read_text). Tests put their own text here.
using mt_text_reader_fn = const char *(*)(pi_field_rec *record, int offset, int *length);
extern mt_text_reader_fn mt_text_reader;
// Driver ops: bounds of a wrapped line, a line up or down, a replacement.
int mw_text_line_bounds(void *data, int arg);
int mw_text_line_move(void *data, int arg);
int mw_text_replace(void *data, int arg);

}  // extern "C"
