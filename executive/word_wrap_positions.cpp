// Word-wrapped arrays: text offsets and screen positions, moving the
// cursor to an offset, and the marks shared by the whole text.
#include <algorithm>
#include <cstring>

#include "display/display.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "screen/objects.h"

using namespace fw::exe;

namespace {

int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }

// The line an element shows.
int line_of(const fld_element *e) {
  const fld_record *f = e->field;
  return top_of(f->scroll) + static_cast<int>(e - f->elems);
}

// A field without a shift extension is read as unshifted.
int shift_offset(const fld_record *f) {
  const auto *sh = reinterpret_cast<const fld_shift_info *>(ext_find(const_cast<ext_node **>(&f->ext), EXT_SHIFT));
  return sh ? sh->offset : 0;
}

// The column of `rem` characters into a laid-out line; zero-count
// positions after it (the rest of a tab) are passed when `after`.
int column_in(const WrapLayout &lay, int rem, bool after) {
  // The count of a column is the number of text characters it stands for, so the walk adds up
  // counts until `rem` characters are passed. With counts 1,0,0,0,1 for a tab and a letter, `rem`
  // 1 stops at column 1, or at column 4 with `after`. The result can equal the layout width when
  // the line is full.
  int col = 0, sum = 0;
  while (col < lay.width && sum < rem && lay.marks[col] != WRAP_MARK_END) sum += lay.counts[col++];
  if (sum == rem) {
    if (after)
      while (col < lay.width && lay.counts[col] == 0 && lay.marks[col] != WRAP_MARK_END &&
             lay.marks[col] != WRAP_MARK_AFTER && lay.marks[col] != 0)
        ++col;
  } else if (sum > rem) {
    // The last column counted for more than one character and overshot, so the position lies on
    // that column.
    --col;
  }
  return col;
}

// Line and column of an offset; -1 beyond the lines.
int locate(wrap_context *ctx, int offset, int *line, bool after) {
  const int n = static_cast<int>(ctx->lines.size());
  if (n == 0 || offset < 0) return -1;
  int l = 1, rem = offset;
  while (l < n && rem >= ctx->lines[size_t(l - 1)]) rem -= ctx->lines[size_t(l++ - 1)];
  if (rem > ctx->lines[size_t(l - 1)]) return -1;
  WrapLayout lay;
  wrap_layout(ctx, offset - rem, lay);
  if (line) *line = l;
  return column_in(lay, rem, after);
}

// Brings a line into the window of its array (the ring follows); the
// element showing the line, or null.
fld_element *scroll_line_into_view(wrap_context *ctx, int line) {
  fld_scroll_info *sc = ctx->scroll;
  fld_record *f = sc->field;
  if (line < 1 || line > sc->max_occurs) return nullptr;
  if (scrl_set_top_wrapped(sc, line) <= 0) return nullptr;
  // The top is read again after scrolling, since the line may not have become the first one shown.
  const int idx = line - top_of(sc);
  return idx >= 0 && idx < f->n_elems ? &f->elems[idx] : nullptr;
}

}  // namespace

extern "C" {

// The result is the column; the line number goes out through `line`. An offset just after a tab
// lands past the tab's blank columns.
int wrap_offset_to_line(wrap_context *ctx, int offset, int *line) {
  return ctx ? locate(ctx, offset, line, true) : -1;
}

int wrap_line_offset(wrap_context *ctx, int line) {
  if (!ctx) return -1;
  if (line < 1) line = 1;
  int off = 0;
  for (int l = 1; l < line && l <= static_cast<int>(ctx->lines.size()); ++l) off += ctx->lines[size_t(l - 1)];
  return off;
}

int wrap_pos_to_offset(int line, int column, wrap_context *ctx) {
  if (!ctx || line < 1 || line > static_cast<int>(ctx->lines.size()) || column < 0) return -1;
  WrapLayout lay;
  const int start = wrap_line_offset(ctx, line);
  wrap_layout(ctx, start, lay);
  if (column >= lay.width) return -1;
  const int mark = lay.marks[column];
  // Columns with no mark, or behind the text's end, have no offset.
  if (mark == 0 || mark == WRAP_MARK_AFTER) return -1;
  int off = start;
  for (int c = 0; c < column; ++c) off += lay.counts[c];
  return off;
}

int wrap_cursor_offset(fld_element *e) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  if (!ctx) return -1;
  const fld_record *f = e->field;
  // The field's cursor offset counts from the visible edge, so the shift is added to get the
  // column within the line.
  return wrap_pos_to_offset(line_of(e), f->cursor_offset + shift_offset(f), ctx);
}

// Gives -1 for an offset outside the text and 0 when no cursor was moved; otherwise the result of
// the cursor move. The array is scrolled before the screen is compared, so the line comes into
// view even when the cursor stays where it was.
int wrap_goto_offset(wrap_context *ctx, int offset, int after) {
  if (!ctx) return -1;
  int line = 0;
  const int col = locate(ctx, offset, &line, after != 0);
  if (col < 0) return -1;
  fld_element *e = scroll_line_into_view(ctx, line);
  if (!e) return 0;
  // A text edited off the current screen (a block's) keeps that screen's cursor.
  if (e->field->screen != exe_current_screen()) return 0;
  return sm_off_gofield(e->number, col);
}

int wrap_last_text_col(fld_element *e, int column) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  const int line = ctx ? line_of(e) : 0;
  if (!ctx || line > static_cast<int>(ctx->lines.size())) return -1;
  WrapLayout lay;
  wrap_layout(ctx, wrap_line_offset(ctx, line), lay);
  // Searches leftwards from `column`, cut to the line's width; a negative column or a line without
  // characters before it gives -1.
  for (int c = std::min(column, lay.width - 1); c >= 0; --c)
    if (lay.marks[c] & WRAP_MARK_CHAR) return c;
  return -1;
}

int wrap_fit_column(fld_element *e, int column) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  const int line = ctx ? line_of(e) : 0;
  if (!ctx || line < 1 || line > static_cast<int>(ctx->lines.size())) return -1;
  WrapLayout lay;
  wrap_layout(ctx, wrap_line_offset(ctx, line), lay);
  // Moves a column to where the cursor may stand. Behind the end mark it walks back to that mark,
  // on an unmarked column back to the nearest character, and both walks stop at column 0 if they
  // find nothing. Other columns are kept.
  int col = std::clamp(column, 0, lay.width - 1);
  if (lay.marks[col] == WRAP_MARK_AFTER)
    while (col > 0 && lay.marks[col] != WRAP_MARK_END) --col;
  else if (lay.marks[col] == 0)
    while (col > 0 && !(lay.marks[col] & WRAP_MARK_CHAR)) --col;
  return col;
}

int wrap_pos_has_text(fld_element *e, int column) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  const int line = ctx ? line_of(e) : 0;
  if (!ctx || line > static_cast<int>(ctx->lines.size()) || column < 0) return 0;
  WrapLayout lay;
  wrap_layout(ctx, wrap_line_offset(ctx, line), lay);
  return column < lay.width && (lay.marks[column] & WRAP_MARK_CHAR) ? 1 : 0;
}

int wrap_line_exists(fld_element *e, int line, int flags) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  if (!ctx) return 0;
  if (line == 0) line = (flags & 0x80) ? top_of(ctx->scroll) : line_of(e);
  return line >= 1 && line <= static_cast<int>(ctx->lines.size()) ? 1 : 0;
}

void wrap_marks_to_element(fld_element *e) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  if (!ctx) return;
  // The marks are copied after the display call, so the element ends up with those of the text.
  // Its other flag bits are kept.
  wrap_show_visible(ctx, false);
  constexpr uint8_t marks = EF0_VALIDED | EF0_MDT;
  e->eflags[0] = static_cast<uint8_t>((e->eflags[0] & ~marks) | (ctx->scroll->elem_flags[0] & marks));
}

void wrap_marks_from_element(fld_element *e) {
  wrap_context *ctx = e ? wrap_context_of(e->field) : nullptr;
  if (!ctx) return;
  constexpr uint8_t marks = EF0_VALIDED | EF0_MDT;
  // The reverse copy: the whole text has one pair of marks, and the element's state replaces it,
  // cleared bits included.
  uint8_t &t = ctx->scroll->elem_flags[0];
  t = static_cast<uint8_t>((t & ~marks) | (e->eflags[0] & marks));
}

}  // extern "C"
