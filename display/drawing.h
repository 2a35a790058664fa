// Character display: drawing primitives and the line formatter.
#pragma once

#include <cstdint>

#include "screen/objects.h"

// The line formatter's request.
struct disp_line_ctx {
  const char *text;       // null: continue where the previous call stopped
  char *out_chars;        // composition cells, indexed by column
  uint32_t *out_attrs;
  int start, end;         // columns [start, end)
  uint32_t cur_attr, base_attr, allowed;
  int flags;              // low four bits the mode (0 plain, 1 status line, 2 lines of a window), below
  int column;             // on return: the column reached
  bool pending;           // on return: text remains
  bool line_break;        // on return: a line end stopped the line
};
enum {
  LF_NEWLINE = 0x10, LF_CR = 0x20, LF_TABS = 0x40, LF_ATTR_CELL = 0x1000, LF_CONTINUE = 0x2000
};

extern "C" {
// Lays one line; 0 the line is full and text remains, 1 the text ended,
// 2 a line end ended the line.
int disp_layout_line(disp_line_ctx *request);
}

namespace fw::display {
// Cells of the composition row, clipped to [from, to].
void put_span(int from, int to, int col, const char *text, int n, uint32_t attr);
void fill_span(int from, int to, int col, char ch, int n, uint32_t attr);
// Draws the window's display texts of one kind on a row.
void draw_texts(scr_record *w, int kind, int row, int from, int to);
}  // namespace fw::display
