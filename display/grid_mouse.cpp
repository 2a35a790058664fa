// Grids in character mode: a press on a grid's frame. The vertical bar in
// the right frame column scrolls the first member's array, the horizontal
// bar on the bottom frame row scrolls the columns (arrows, paging, thumb drag).
#include "display/grid_mouse.h"
#include "screen/create.h"

#include "display/display.h"
#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/tab_decks.h"
#include "display/window_geometry.h"
#include "executive/executive.h"
#include "executive/field_arrays.h"
#include "executive/field_fset.h"
#include "foundation/inquire.h"
#include "screen/texts_boxes.h"
#include "executive/keys.h"
#include "executive/mouse.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/keys_video.h"

namespace {

constexpr int kMouseKey = 294;  // the input loop's mouse key
constexpr uint32_t kScreenRefresh = 0x400000;

bool button_down(const ms_inquiry &m) { return m.down[0] || m.down[1] || m.down[2]; }

// The grid's right frame column.
int right_column(obj_box *b, const grid_descriptor *g) { return b->left + g->width + 1; }

// Screen-relative row and column of the mouse.
void mouse_cell(const ms_inquiry &m, scr_record *s, int *row, int *col) {
  const disp_win_geom geom = fw::display::window_geom(s);
  *row = m.row - geom.org_row;
  *col = m.col - geom.org_col;
}

// While the button is down: the mouse's screen-relative cell, true.
bool drag_cell(scr_record *s, int *row, int *col) {
  ms_inquiry m{};
  sm_ms_state(&m);
  if (!button_down(m)) return false;
  mouse_cell(m, s, row, col);
  return true;
}

// Waits for the next step of a drag: the input loop delivers each mouse
// movement or release as its key; false once the button is up.
bool drag_goes_on() {
  if (sm_getkey() == kMouseKey) return true;
  ms_inquiry m{};
  sm_ms_state(&m);
  return button_down(m);
}

// Follows the thumb of the vertical bar until the button is released.
void follow_vthumb(obj_box *b, grid_descriptor *g, fld_record *first, int track) {
  const int top_row = grid_first_data_row(b) + 1;
  const int column = right_column(b, g);
  const int number = first->elems[0].number;
  int last = -1;
  int r = 0, c = 0;
  while (drag_cell(b->screen, &r, &c)) {
    const int v = r - top_row;
    if (c == column && v >= 0 && v <= track && v != last) {
      last = v;
      const int held = sm_num_occurs(number);
      const int span = held > g->onscreen_rows ? held - g->onscreen_rows : 0;
      scrl_set_top(number, (v * span + track / 2) / track + 1, 0);
    }
    if (!drag_goes_on()) break;
  }
}

// Follows the thumb of the horizontal bar until the button is released;
// the last thumb position, 0 when the mouse never moved on the track.
int follow_hthumb(obj_box *b, grid_descriptor *g, int bar_row, int bar_first, int length) {
  int last = 0;
  int r = 0, c = 0;
  while (drag_cell(b->screen, &r, &c)) {
    const int h = c - bar_first;
    if (r == bar_row && h >= 1 && h <= length - 2 && h != last) {
      last = h;
      g->hthumb = h;
      g->hscroll = h == length - 2 ? g->max_hscroll : (h - 1) * g->max_hscroll / (length - 2);
      grid_mark_scroll_area(b);
      grid_build_maps(g);
    }
    if (!drag_goes_on()) break;
  }
  return last;
}

// The four "*" markers at the dragged column's corners inside the frame.
struct Markers {
  obj_display_text *t[4] = {};
  int rows[2] = {}, cols[2] = {};
  void show(scr_record *s) {
    for (int i = 0; i < 4; ++i)
      if (!t[i]) t[i] = scr_display_text_new(s, rows[i / 2], cols[i % 2], 1, 0, "*");
  }
  void shift(int by) {
    for (int i = 0; i < 4; ++i)
      if (t[i]) scr_display_text_move(t[i], rows[i / 2], cols[i % 2] + by);
  }
  ~Markers() {
    for (obj_display_text *x : t)
      if (x) scr_display_text_free(x);
  }
};

struct Pick {
  int row, col;
  obj_box *found;
};

}  // namespace

extern "C" {

int grid_vscroll_click(obj_box *b, int row, int column) {
  (void)column;
  grid_descriptor *g = grid_descriptor_get(b);
  fld_record *first = g ? grid_member_at(b, 1) : nullptr;
  if (!first || !first->scroll) return 0;
  fld_scroll_info *sc = first->scroll;
  const int number = first->elems[0].number;
  const int before = sc->top_occ;
  ms_inquiry m{};
  sm_ms_state(&m);
  const int first_row = grid_first_data_row(b);
  const int last_row = first_row + g->onscreen_rows - 1;
  const int track = g->onscreen_rows - 3;
  if (row == first_row || row == last_row) {
    if (button_down(m)) sm_rscroll(number, row == first_row ? -1 : 1);
  } else {
    const int thumb = first_row + sc->scale_pos + 1;
    if (row != thumb) {
      if (track > 0) sm_rscroll(number, row < thumb ? -track : track);
    } else if (track >= 1) {
      follow_vthumb(b, g, first, track);
      scr_record *s = exe_current_screen();
      fld_element *cur = s ? s->cur_elem : nullptr;
      fld_scroll_info *cs = cur ? cur->field->scroll : nullptr;
      bool shares = false;
      for (fld_scroll_info *p = cs; p && !shares;) {
        shares = p == sc;
        p = p->ring_next;
        if (p == cs) break;
      }
      if (shares && sc->top_occ != before) nav_scroll_refit(sc->top_occ > before ? 1 : 0);
    }
  }
  return sc->top_occ != before;
}

int grid_hscroll_click(obj_box *b, int row, int column) {
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g) return 0;
  int bar_row = 0, first = 0, length = 0, thumb = 0;
  grid_hscroll_bar(b, &bar_row, &first, &length, &thumb);
  if (row != bar_row || column < first || column >= first + length) return 0;
  if (length < 2 || ((length < 4 || thumb == 0) && g->hscroll == 0)) return 0;
  ms_inquiry m{};
  sm_ms_state(&m);
  const int h = column - first;
  if (h == 0 || h == length - 1) {
    if (button_down(m)) grid_hscroll_step(b, h == 0 ? 0 : 1);
    return 1;
  }
  if (thumb && h == thumb) {
    const int last = follow_hthumb(b, g, bar_row, first, length);
    if (b->screen) disp_place_cursor(b->screen);
    g->hthumb = -(last ? last : thumb);
    return 1;
  }
  if (button_down(m)) grid_hscroll_step(b, h >= thumb ? 1 : 0);
  return 1;
}

int grid_header_drag(obj_box *b, fld_record *member, int move, grid_drag_fn callback) {
  grid_descriptor *g = grid_descriptor_get(b);
  scr_record *s = b ? b->screen : nullptr;
  if (!g || !member || !s || !g->column_map) return 0;
  ms_inquiry m{};
  sm_ms_state(&m);
  int row = 0, click = 0;
  mouse_cell(m, s, &row, &click);
  const int d = click - b->left - 1;
  if (d < 0 || d >= g->width) return 0;
  const int start = click - g->offset_map[d];  // the cell's first visible column
  const bool design = tab_design_mode(s) != 0;
  int lo = 0, hi = 0;
  if (move) {
    const int fixed = design ? (g->row_titles == 1 ? g->title_width : 0) : g->frozen_width;
    lo = b->left + 1 + fixed;
    hi = b->right - 1;
  } else {
    lo = start + 1;
    hi = exe_display_cols() - 1 - fw::display::window_geom(s).org_col;
  }
  Markers marks;
  marks.rows[0] = b->top + 1;
  marks.rows[1] = b->bottom - 1;
  marks.cols[0] = start - 1;
  marks.cols[1] = start + member->length;
  if (!move) marks.show(s);
  const int columns = design ? g->member_count : g->displayed_count;
  const bool unmovable = d < g->frozen_width || columns < 2 || g->width < g->frozen_width || lo == hi;
  int at = click;
  bool moved = false;
  for (;;) {
    // The release counts where it happens.
    sm_ms_state(&m);
    int r = 0, c = 0;
    mouse_cell(m, s, &r, &c);
    c = c < lo ? lo : c > hi ? hi : c;
    if (c != at) {
      if (move && !moved && unmovable) return 0;
      moved = true;
      at = c;
      marks.show(s);
      marks.shift(at - click);
    }
    if (!button_down(m)) break;
    if (!drag_goes_on()) break;
  }
  if (!(design || at != click)) {
    if (move && !moved) grid_auto_sort_column(member->elems[0].number);
    return 0;
  }
  if (callback) callback(move, s);
  const int number = member->elems[0].number;
  if (move) {
    int position = 0;  // the end when no member is shown at the final column
    const int dd = at - b->left - 1;
    if (dd >= 0 && dd < g->width && g->column_map[dd] > 0 && g->column_map[dd] <= g->displayed_count)
      position = grid_member_index(g->display_order[g->column_map[dd] - 1]);
    grid_add_member(b, member, position);
    scr_rebuild(s);
  } else {
    const int old = member->length;
    int length = old + (at - click);
    if (length > 255) length = 255;
    if (length < 1) length = 1;
    // A narrower column keeps its whole value by shifting.
    if (length < old && !edit_shift_rec(member)) {
      sm_fset(number, FD_SHLENG, old);
      sm_fset(number, FD_SHINCR, 1);
    }
    sm_fset(number, FD_LENG, length);
    // A cursor left beyond the narrower cell goes where its offset now shows.
    fld_element *cur = s->cur_elem;
    if (cur && cur->field == member && member->cursor_offset >= length) {
      const fld_shift_info *sh = edit_shift_rec(member);
      sm_off_gofield(cur->number, member->cursor_offset + (sh ? sh->offset : 0));
    }
  }
  const int saved = g->hthumb;
  g->hthumb = 1;  // no automatic horizontal scrolling while the cursor is placed
  disp_place_cursor(s);
  g->hthumb = saved;
  s->sflags |= kScreenRefresh;
  return 1;
}

int grid_mouse_click(void) {
  if (pi_notify_hook) return 1;
  scr_record *s = exe_current_screen();
  if (!s) return 1;
  ms_inquiry m{};
  sm_ms_state(&m);
  Pick pick{};
  mouse_cell(m, s, &pick.row, &pick.col);
  for (obj_box *b = s->boxes; b; b = b->next) {
    if ((b->bflags & BF_KIND_BITS) != BF_GRID || tab_widget_hidden(b)) continue;
    if (pick.row < b->top || pick.row > b->bottom || pick.col < b->left || pick.col > b->right) continue;
    pick.found = b;
    break;
  }
  obj_box *b = pick.found;
  if (!b) return 1;
  grid_descriptor *g = grid_descriptor_get(b);
  if (!g || !button_down(m)) return 0;  // a release or move over the grid is only swallowed
  if (pick.col == right_column(b, g) && g->vert_scroll_bar) {
    if (grid_vscroll_click(b, pick.row, pick.col) && s->cur_elem) {
      grp_sync *group = grid_sync_group(b);
      fld_scroll_info *cs = s->cur_elem->field->scroll;
      if (group && cs && cs->sync == group) grid_follow_occurrence(s->cur_elem);
    }
    return 0;
  }
  if (pick.row == b->bottom && g->hor_scroll_bar) {
    grid_hscroll_click(b, pick.row, pick.col);
    return 0;
  }
  // Inside the frame the headers move and resize columns.
  if (!g->column_move_resize || !g->column_map || pick.col <= b->left || pick.col >= right_column(b, g) ||
      pick.row <= b->top)
    return 0;
  const int d = pick.col - b->left - 1;
  const int pos = g->column_map[d];
  if (pos <= 0 || pos > g->displayed_count) return 0;
  fld_record *member = g->display_order[pos - 1];
  if (g->row_titles == 2 && pos == 1) return 0;  // the title member
  if (g->offset_map[d] == member->length && d >= g->frozen_width) {
    grid_header_drag(b, member, 0, nullptr);
    return 0;
  }
  const int title_end = b->top + (g->row_separators ? 3 : 2);
  if (g->column_titles && pick.row < title_end) grid_header_drag(b, member, 1, nullptr);
  return 0;
}

}  // extern "C"
