// Grid rules over plain numbers (see mw_grid.h).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mswin/widgets/mw_grid.h"

extern "C" {

// Works out column widths, cell counts, grid sizes, scroll positions, cell colours and mouse
// outcomes purely from its arguments, without touching a window. What must survive between calls
// lives in records owned by the caller. The distribution state remembers the column served last,
// so leftover pixels rotate among columns instead of always favouring the first. The title track
// is filled by a press, then ended by a move that becomes a drag or by a release that may become a
// click.
int mw_grid_distribute(mw_grid_dist_column *columns, int count, int d, int spare,
                       mw_grid_dist_state *state) {
  if (!columns || count <= 0 || d == 0) return 0;
  // A reduction changes nothing while spare is positive. This early return, like the one above,
  // leaves the state alone.
  if (d < 0 && spare > 0) return 0;
  const bool growing = d > 0;
  std::vector<int> limit(count);
  std::vector<char> taking(count, 0), changed(count, 0);
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (columns[i].fixed) continue;
    const int cw = columns[i].char_width > 0 ? columns[i].char_width : 1;
    // With 10 characters of data at width 8, a column grows to at most 85 and shrinks to no less
    // than 13.
    limit[i] = growing ? columns[i].data_length * cw + 5 : cw + 5;
    // A column already at or beyond its limit takes no part and is not pulled back to it.
    if (growing ? columns[i].width < limit[i] : columns[i].width > limit[i]) {
      taking[i] = 1;
      ++n;
    }
  }
  int at = state ? state->position : -1;
  // A remembered position that no longer fits the column count restarts before column 0.
  if (at < -1 || at >= count) at = -1;
  while (n > 0 && d != 0) {
    // The share is recomputed each round. With d = 10 and three columns far from their limits,
    // each gets 3; the last pixel then goes to the first, and the next call starts at the second.
    int share = d / n;
    if (share == 0) share = growing ? 1 : -1;
    // One share each, in turn from the column after the one served last.
    for (int step = 0; step < count && n > 0 && d != 0; ++step) {
      at = (at + 1) % count;
      if (!taking[at]) continue;
      int give = std::abs(share) > std::abs(d) ? d : share;
      int width = columns[at].width + give;
      if (growing ? width >= limit[at] : width <= limit[at]) {
        // A column that reaches its limit takes only the difference and drops out. What it could
        // not take stays in d for the others; if none are left, the rest is not distributed.
        give = limit[at] - columns[at].width;
        width = limit[at];
        taking[at] = 0;
        --n;
      }
      if (give != 0) changed[at] = 1;
      columns[at].width = width;
      d -= give;
    }
  }
  if (state) state->position = at;
  int result = 0;
  for (int i = 0; i < count; ++i) result += changed[i];
  return result;
}

// Inverse of the limit formula used when distributing: (85 - 5) / 8 gives 10 characters.
int mw_grid_width_chars(int width, int char_width) {
  if (char_width <= 0) char_width = 1;
  return (width - 5) / char_width;
}

// Unlike mw_grid_width_chars, this subtracts nothing and returns at least 1: width 7 at character
// width 8 still counts as one.
int mw_grid_resized_chars(int width, int char_width) {
  if (char_width <= 0) char_width = 1;
  const int chars = width / char_width;
  return chars < 1 ? 1 : chars;
}

// For width 200, header 20, no bar, no row title and character width 8, room is 178. Two bound
// columns of 85 take 80 each and count 11 each; the remaining 18 add 2, and the final 2 make 26.
int mw_grid_cells_columns(int width, int vscroll_shown, int cx_vscroll, int header_width,
                          const mw_grid_size_column *columns, int count, int form_char_width,
                          int row_title_chars) {
  if (form_char_width <= 0) form_char_width = 15;
  int room = (vscroll_shown ? width + 1 - cx_vscroll : width) - header_width - 2;
  if (room < 0) room = 0;
  int result = 0;
  for (int i = 0; i < count; ++i) {
    int cw = columns[i].bound ? columns[i].char_width : form_char_width;
    if (cw <= 0) cw = 15;
    // A column without a member is as wide as the room left.
    int take = (columns[i].bound ? columns[i].width : room) - 5;
    if (take > room) take = room;
    if (take < 0) take = 0;
    room -= take;
    // Each column visited counts one more than its whole characters, even when it takes no room.
    result += take / cw + 1;
    // The walk stops after the column that uses the room up.
    if (room == 0) break;
  }
  if (room > 0) result += room / form_char_width;
  // Zero counts as a title and adds 3; only a negative value means there is none.
  result += row_title_chars >= 0 ? row_title_chars + 3 : 2;
  return result;
}

// Here room is in characters, not pixels. With header 20, no bar, no compat, room 15 and two bound
// columns showing 10 at width 8, the allowance is 2 + 85 + 42, giving 149.
int mw_grid_fit_width(int header_width, int vscroll, int cx_vscroll, int compat, int room,
                      const mw_grid_size_column *columns, int count, int form_char_width) {
  int width = header_width + (vscroll ? cx_vscroll : 0);
  int allowance = vscroll ? 3 : 2;
  if (compat) allowance -= 2;
  if (room < 0) room = 0;
  for (int i = 0; i < count && room > 0; ++i) {
    const int cw = columns[i].bound ? columns[i].char_width : form_char_width;
    const int chars = columns[i].bound ? columns[i].display : room;
    if (chars <= room) {
      allowance += chars * cw + 5;
      room -= chars;
    } else {
      allowance += room * cw + 2;
      room = 0;
    }
  }
  // Characters left after the last column are charged at the form's width; this adds 0 when a
  // column was cut short.
  allowance += room * form_char_width;
  return width + allowance;
}

int mw_grid_fit_height(int title_height, int rows, int row_height, int hscroll, int cy_hscroll) {
  return title_height + rows * row_height + 3 + (hscroll ? cy_hscroll : 0);
}

// A stored 0 means no size was set, and either output pointer may be null.
void mw_grid_default_size(int stored_width, int stored_height, int length, int *width,
                          int *height) {
  if (width) *width = stored_width ? stored_width : length * 15;
  if (height) *height = stored_height ? stored_height : 40;
}

int mw_grid_row_count(int onscreen, int occurrences) {
  if (onscreen < 1) onscreen = 1;
  return occurrences > onscreen ? occurrences : onscreen;
}

// A negative c is the number of rows removed, and 0 means no scroll is needed, which works because
// rows count from 1. With top 8, 5 visible, 12 rows and c = -2, 10 remain and the new top is 6.
int mw_grid_delete_scroll_top(int top, int visible, int rows, int c) {
  if (c >= 0) return 0;
  const int remaining = rows + c;
  if (top + visible - 1 <= remaining) return 0;
  int target = remaining - visible + 1;
  if (target < 1) target = 1;
  return target == top ? 0 : target;
}

// With 12 rows and 5 visible the last top is 8: a move from 6 to 10 reports 8, a move from 8 to 10
// reports nothing. The report is written only when 1 is returned.
int mw_grid_scroll_report(int old_top, int new_top, int rows, int visible, int *report) {
  if (new_top == old_top) return 0;
  int last = rows + 1 - visible;
  if (last < 1) last = 1;
  if (new_top > last) {
    if (old_top == last) return 0;
    new_top = last;
  }
  if (report) *report = new_top;
  return 1;
}

int mw_grid_may_move_column(int n, int node_exists, int design, int fixed_columns) {
  if (!node_exists || n <= 0) return 0;
  return design || n > fixed_columns;
}

// The column is the low byte and the row the bits above it: 0x0305 is row 3, column 5.
void mw_grid_cell_of_value(int32_t value, int *row, int *column) {
  if (column) *column = value & 0xFF;
  if (row) *row = value >> 8;
}

// The first character is kept even when it is a blank, so a title of blanks becomes one blank, not
// an empty string.
void mw_grid_trim_row_title(char *text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 1 && text[n - 1] == ' ') --n;
  text[n] = 0;
}

void mw_grid_clip_rect(int *r, const int *client) {
  if (r[2] > client[2]) r[2] = client[2];
  if (r[3] > client[3]) r[3] = client[3];
  if (r[0] < client[0]) r[0] = client[0];
  if (r[1] < client[1]) r[1] = client[1];
  // A rectangle wholly outside the client area would end up inverted; these last steps collapse it
  // to an empty one.
  if (r[2] < r[0]) r[2] = r[0];
  if (r[3] < r[1]) r[3] = r[1];
}

void mw_grid_look(const mw_grid_look_in *in, mw_grid_look_out *out) {
  uint32_t fg = in->fg, bg = in->bg;
  out->create_fill = 0;
  if (in->highlighted) {
    // Inverse video: the foreground fills the cell.
    if (!in->has_fg_brush) {
      // With a background of its own, the cell is filled in the window text colour and its
      // background becomes the text. With neither brush, the system highlight pair is used.
      fg = in->has_bg_brush ? in->window_text : in->highlight;
      out->create_fill = 1;
    }
    if (!in->has_bg_brush) bg = in->has_fg_brush ? in->window : in->highlight_text;
    out->text = bg;
    out->fill = fg;
    out->fill_brush = MW_GRID_FILL_FG;
  } else {
    if (!in->has_bg_brush) {
      bg = in->window;
      out->create_fill = 1;
    }
    if (!in->has_fg_brush) fg = in->window_text;
    out->text = fg;
    out->fill = bg;
    out->fill_brush = MW_GRID_FILL_BG;
  }
}

int mw_grid_highlighted(int design, int selected, int current_row, int stripe) {
  return !design && (selected || (current_row && stripe));
}

int mw_grid_caret_cell(const mw_grid_caret_in *in) {
  if (in->design || !in->has_current_field || !in->is_current_element || in->value_type == 2 ||
      !in->list_box_column || !in->grid_focused)
    return 0;
  // When the grid captures, only the current cell shows the caret; otherwise passing the tests
  // above is enough.
  return in->grid_captures ? (in->is_current_cell ? 1 : 0) : 1;
}

// The low bits are the standard Windows button and key flags; the two top bytes carry the column
// and offset. 0x03020001 means left button, offset 2, column 3.
void mw_grid_mouse_decode(uint32_t wparam, mw_grid_mouse *out) {
  out->left = (wparam & 1) != 0;
  out->right = (wparam & 2) != 0;
  out->shift = (wparam & 4) != 0;
  out->control = (wparam & 8) != 0;
  out->offset = (wparam >> 16) & 0xFF;
  out->column = (wparam >> 24) & 0xFF;
}

// The order of tests matters. The output is set first, so every early return hands back the old
// button state, and only a queued event can change it. A right press gives a popup even on row 0
// or without a column.
int mw_grid_event_rule(const mw_grid_event_in *in, int *button_down) {
  if (button_down) *button_down = in->button_down;
  // Nothing is reported while a cancelling release is being sent.
  if (in->cancelling) return MW_GRID_EV_PASS;
  const bool right_press = in->message == MW_GRID_MSG_PRESS && (in->wparam & 2);
  if (in->row == 0 || !in->column_node) return right_press ? MW_GRID_EV_POPUP : MW_GRID_EV_PASS;
  if (in->message == MW_GRID_MSG_MOVE &&
      (!in->list_box || !in->button_down || !(in->wparam & 3)))
    return MW_GRID_EV_PASS;
  if (right_press) return MW_GRID_EV_POPUP;
  if (button_down) {
    if (in->message == MW_GRID_MSG_PRESS || in->message == MW_GRID_MSG_DOUBLE) *button_down = 1;
    if (in->message == MW_GRID_MSG_RELEASE) *button_down = 0;
  }
  return MW_GRID_EV_QUEUE;
}

int mw_grid_track_press(mw_grid_title_track *t, void *window, int x, int y, uintptr_t wparam,
                        void *cursor, int over_title, int arrow_cursor, int design) {
  if (design || !over_title || !arrow_cursor) return MW_GRID_TRACK_PASS;
  t->tracking = 1;
  t->x = x;
  t->y = y;
  t->window = window;
  t->wparam = wparam;
  t->cursor = cursor;
  return MW_GRID_TRACK_CONSUME;
}

// Only horizontal travel is tested. After a press at x = 100, positions 97 to 103 are still
// consumed as part of a click; 104, or another window, starts a drag.
int mw_grid_track_move(mw_grid_title_track *t, void *window, int x, int design) {
  if (!t->tracking) return MW_GRID_TRACK_PASS;
  if (design) {
    t->tracking = 0;
    return MW_GRID_TRACK_CONSUME;
  }
  if (window == t->window && std::abs(x - t->x) <= 3) return MW_GRID_TRACK_CONSUME;
  t->tracking = 0;
  return MW_GRID_TRACK_DRAG;
}

// A cancelling release passes through with tracking still on. Any other release ends tracking, and
// counts as a click only with the same window, cursor and cell as the press.
int mw_grid_track_release(mw_grid_title_track *t, void *window, void *cursor, int same_cell,
                          int design, int cancelling) {
  if (!t->tracking || cancelling) return MW_GRID_TRACK_PASS;
  t->tracking = 0;
  if (design || window != t->window || cursor != t->cursor || !same_cell)
    return MW_GRID_TRACK_CONSUME;
  return MW_GRID_TRACK_CLICK;
}

}  // extern "C"
