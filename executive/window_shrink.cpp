// Squeezing the current screen to its contents: array occurrences that hold
// nothing give their elements back, and the rows and columns left empty by
// that go, everything below and to the right moving up and left.
#include <algorithm>
#include <cstring>
#include <map>

#include "display/grid_descriptor.h"
#include "display/window_geometry.h"
#include "executive/field_fset.h"
#include "executive/entry_exit.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/navigation.h"
#include "executive/screen_upkeep.h"
#include "executive/scroll_store.h"
#include "executive/window_shrink.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "screen/create.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

namespace {

// Elements a field keeps while the screen is examined; the others count as
// free cells.
struct ShrinkWork {
  scr_record *screen = nullptr;
  std::map<const fld_record *, int> kept;
};
ShrinkWork &work() {
  static ShrinkWork w;
  return w;
}

bool blank(const fld_element &e, int length) {
  for (int i = 0; i < length && e.text && e.text[i]; ++i)
    if (e.text[i] != ' ') return false;
  return true;
}

// Occurrences in use of a field that does not scroll: up to its last
// element holding something.
int plain_in_use(const fld_record *f) {
  for (int i = f->n_elems; i > 0; --i)
    if (!blank(f->elems[i - 1], f->length)) return i;
  return 0;
}

int kept_of(const fld_record *f) {
  auto it = work().kept.find(f);
  return it == work().kept.end() ? f->n_elems : it->second;
}

bool box_covers(const obj_box *b, int row, int col) {
  if (row < b->top || row > b->bottom || col < b->left || col > b->right) return false;
  if (b->bflags & BF_VLINE) return true;
  return row == b->top || row == b->bottom || col == b->left || col == b->right;
}

void mark_range(uint8_t *map, int from, int to, uint8_t value) {
  for (int i = std::max(0, from); i <= std::min(255, to); ++i) map[i] = value;
}

void mark_keep(uint8_t *row_map, uint8_t *col_map, const obj_box *b) {
  mark_range(row_map, b->top, b->bottom, 2);
  mark_range(col_map, b->left, b->right, 2);
}

// Grids: one without members, or whose first member holds nothing, goes
// (with its members); the others are fitted to their rows in use and
// their columns, and the lines they give up are examined.
void shrink_grids(uint8_t *row_map, uint8_t *col_map, scr_record *s) {
  for (obj_box *b = s->boxes, *next = nullptr; b; b = next) {
    next = b->next;
    if (!(b->bflags & BF_GRID)) continue;
    if (grid_member_count(b) > 0 && edit_ring_occurrences(grid_member_at(b, 1)) == 0)
      while (fld_record *m = grid_member_at(b, 1)) fld_delete(m);
    if (grid_member_count(b) == 0) {
      edit_shrink_drop_box(row_map, col_map, b);
      continue;
    }
    grid_descriptor *d = grid_descriptor_get(b);
    int fit_rows = 0, fit_width = 0;
    if (!d || grid_fit_size(b, &fit_rows, &fit_width) != 0) continue;
    const int rows = std::min(edit_ring_occurrences(grid_member_at(b, 1)), fit_rows);
    const int width = std::clamp(d->total_width - 1, 1, fit_width);
    if (rows == fit_rows && width == fit_width) continue;
    const int old_bottom = b->bottom, old_right = b->right;
    if (grid_resize(b, rows, width) != 0) continue;
    mark_keep(row_map, col_map, b);
    edit_shrink_scan(row_map, col_map, b->bottom + 1, old_bottom, b->right + 1, old_right);
  }
}

}  // namespace

extern "C" {

int edit_ring_occurrences(fld_record *field) {
  if (!field) return 0;
  if (field->scroll) return edit_sync_num_occurrences(field->scroll);
  return plain_in_use(field);
}

int edit_shrink_cell_free(int row, int col) {
  scr_record *s = work().screen;
  if (!s) return 1;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    const fld_element *e = s->elem_table[i];
    const fld_record *f = e->field;
    if (f && e - f->elems >= kept_of(f)) continue;
    const int len = f ? std::max<int>(1, f->length) : 1;
    if (e->row == row && col >= e->col && col < e->col + len) return 0;
  }
  for (const obj_display_text *t = s->texts; t; t = t->next)
    if (t->row == row && col >= t->col && col < t->col + std::max<int>(1, t->length)) return 0;
  for (const obj_box *b = s->boxes; b; b = b->next)
    if (box_covers(b, row, col)) return 0;
  return 1;
}

void edit_shrink_scan(uint8_t *row_map, uint8_t *col_map, int first_row, int last_row, int first_col,
                      int last_col) {
  scr_record *s = work().screen;
  if (!s) return;
  const int rows = s->rows, cols = s->cols;
  for (int r = std::max(0, first_row); r <= std::min(rows - 1, last_row); ++r) {
    if (row_map[r] == 2) continue;
    row_map[r] = 1;
    for (int c = 0; c < cols; ++c)
      if (!edit_shrink_cell_free(r, c)) {
        row_map[r] = col_map[c] = 2;
        break;
      }
  }
  for (int c = std::max(0, first_col); c <= std::min(cols - 1, last_col); ++c) {
    if (col_map[c] == 2) continue;
    col_map[c] = 1;
    for (int r = 0; r < rows; ++r) {
      // A blank column between two occupied cells keeps them apart.
      const bool between = c > 0 && c + 1 < cols && !edit_shrink_cell_free(r, c - 1) &&
                           !edit_shrink_cell_free(r, c + 1);
      if (between || !edit_shrink_cell_free(r, c)) {
        col_map[c] = row_map[r] = 2;
        break;
      }
    }
  }
}

void edit_shrink_drop_box(uint8_t *row_map, uint8_t *col_map, obj_box *box) {
  scr_record *s = box ? box->screen : nullptr;
  if (!s) return;
  const int top = box->top, bottom = box->bottom, left = box->left, right = box->right;
  scr_box_free(box);
  mark_range(row_map, top, bottom, 0);
  mark_range(col_map, left, right, 0);
  edit_shrink_scan(row_map, col_map, top, bottom, left, right);
}

int sm_shrink_to_fit(void) {
  scr_record *s = exe_current_screen();
  if (!s || s->rows == 0 || s->cols == 0) return -1;
  ShrinkWork &w = work();
  w = ShrinkWork{};
  w.screen = s;
  const int old_rows = s->rows, old_cols = s->cols;
  uint8_t row_map[256] = {}, col_map[256] = {};
  const disp_win_geom g = fw::display::window_geom(s);
  if (s->cur_group_no) grp_exit(0);
  s->sflags |= SF_CHANGED_WHOLE;

  // Grids go first: deleting one deletes its member fields.
  shrink_grids(row_map, col_map, s);

  // Buttons are kept by element number, which the squeeze changes.
  struct Button {
    int32_t *no, *occ;
    fld_record *field;
    int index;
  } buttons[2] = {{&s->default_button_no, &s->default_button_occ, nullptr, 0},
                  {&s->cancel_button_no, &s->cancel_button_occ, nullptr, 0}};
  for (Button &b : buttons)
    if (*b.no > 0 && (b.field = scr_field_of_elem(s, *b.no)) != nullptr)
      b.index = *b.no - b.field->elems[0].number;

  fld_record *cur_field = s->cur_elem ? s->cur_elem->field : nullptr;
  int cur_occ = 0;
  if (s->cur_elem && cur_field) {
    cur_occ = static_cast<int>(s->cur_elem - cur_field->elems) + 1;
    if (cur_field->scroll && cur_field->scroll->top_occ > 0) cur_occ += cur_field->scroll->top_occ - 1;
  }
  // Selection marks stand on cells that are about to move.
  edit_group_marks_down();
  s->cur_elem = nullptr;
  // Kept counts: the occurrences in use, at most the elements shown.
  std::map<fld_record *, int> fields;
  for (uint32_t i = 0; i < s->n_elems; ++i)
    if (fld_record *f = s->elem_table[i]->field) fields.emplace(f, 0);
  for (auto &[f, n] : fields) w.kept[f] = std::min(edit_ring_occurrences(f), static_cast<int>(f->n_elems));

  row_map[0] = row_map[old_rows - 1] = 2;
  col_map[0] = col_map[old_cols - 1] = 2;
  for (auto &[f, n] : fields) {
    const int k = w.kept[f];
    if (f->n_elems == 0) continue;
    // With nothing kept the examined part starts at the field itself.
    int kr = f->elems[0].row - 1, kc = f->elems[0].col - 1;
    for (int i = 0; i < k; ++i) {
      const fld_element &e = f->elems[i];
      row_map[e.row] = 2;
      mark_range(col_map, e.col, e.col + f->length - 1, 2);
      kr = std::max<int>(kr, e.row);
      kc = std::max<int>(kc, e.col + f->length - 1);
    }
    int er = kr, ec = kc;
    for (int i = k; i < f->n_elems; ++i) {
      er = std::max<int>(er, f->elems[i].row);
      ec = std::max<int>(ec, f->elems[i].col + f->length - 1);
    }
    if (er > kr || ec > kc)
      edit_shrink_scan(row_map, col_map, kr + 1, er > kr ? er : kr, kc + 1, ec > kc ? ec : kc);
  }

  // New element counts: trailing elements standing wholly on removable
  // rows (or columns) go, never below what is in use.
  for (auto &[f, n] : fields) {
    const int k = w.kept[f];
    int by_rows = f->n_elems, by_cols = f->n_elems;
    while (by_rows > k && row_map[f->elems[by_rows - 1].row] == 1) --by_rows;
    const int length = f->length;  // clang 14 captures no structured binding
    auto cols_free = [&](const fld_element &e) {
      for (int c = e.col; c < e.col + length; ++c)
        if (col_map[c] != 1) return false;
      return true;
    };
    while (by_cols > k && cols_free(f->elems[by_cols - 1])) --by_cols;
    n = std::min(by_rows, by_cols);
  }
  // The arrays of a synchronised ring scroll together: they all take the
  // smallest count kept by any of them.
  for (auto &[f, n] : fields) {
    if (!f->scroll || f->scroll->ring_next == f->scroll) continue;
    int least = 0;
    for (fld_scroll_info *sc = f->scroll;;) {
      const int k = kept_of(sc->field);
      if (k > 0 && (least == 0 || k < least)) least = k;
      sc = sc->ring_next;
      if (!sc || sc == f->scroll) break;
    }
    if (least > 0) n = least;
  }
  // Elements that stay hold their rows and columns even where the scan found
  // them free (they lay beyond the kept count), and so do the blanks between
  // them: the removable lines are examined again with the final counts, or
  // squeezing would pile elements onto one line or run them together.
  for (auto &[f, n] : fields) w.kept[f] = n;
  for (int r = 0; r < old_rows; ++r)
    if (row_map[r] == 1) {
      row_map[r] = 0;
      edit_shrink_scan(row_map, col_map, r, r, 1, 0);
    }
  for (int c = 0; c < old_cols; ++c)
    if (col_map[c] == 1) {
      col_map[c] = 0;
      edit_shrink_scan(row_map, col_map, 1, 0, c, c);
    }
  // A field left with no element goes; the others are cut to their count.
  for (auto it = fields.begin(); it != fields.end();) {
    fld_record *f = it->first;
    const int n = it->second;
    if (n > 0) {
      if (n < f->n_elems) sm_fset(f->elems[0].number, FD_ASIZE, n);
      if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_REMOVED, 1, f);
      ++it;
      continue;
    }
    for (Button &b : buttons)
      if (b.field == f) {
        b.field = nullptr;
        *b.no = 0;
        *b.occ = 0;
      }
    if (cur_field == f) cur_field = nullptr;
    fld_delete(f);
    it = fields.erase(it);
  }
  edit_groups_rebuild(s);
  edit_name_index_build(s);

  // Squeeze rows, then columns: every object moves to the count of kept
  // lines before it.
  uint8_t new_row[256], new_col[256];
  int nr = 0, nc = 0;
  for (int r = 0; r < old_rows; ++r) new_row[r] = static_cast<uint8_t>(row_map[r] == 1 ? nr : nr++);
  for (int c = 0; c < old_cols; ++c) new_col[c] = static_cast<uint8_t>(col_map[c] == 1 ? nc : nc++);
  if (pi_notify_hook) {
    // The driver moves its own widgets: it hears of each one that moves up.
    for (obj_box *b = s->boxes; b; b = b->next)
      if (new_row[b->top] != b->top) pi_notify_hook(PI_N_BOX_MOVE, 0, b);
    for (auto &[f, n] : fields)
      if (f->n_elems > 0 && new_row[f->elems[0].row] != f->elems[0].row) pi_notify_hook(PI_N_BOX_MOVE, 0, f);
    for (obj_display_text *t = s->texts; t; t = t->next)
      if (new_row[t->row] != t->row) pi_notify_hook(PI_N_LABEL_MOVE, 0, t);
  }
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    e->row = new_row[e->row];
    e->col = new_col[e->col];
  }
  for (obj_display_text *t = s->texts; t; t = t->next) {
    t->row = new_row[t->row];
    t->col = new_col[t->col];
  }
  for (obj_box *b = s->boxes; b; b = b->next) {
    b->top = new_row[b->top];
    b->bottom = new_row[b->bottom];
    b->left = new_col[b->left];
    b->right = new_col[b->right];
  }
  if (s->cursor_row != 255 && s->cursor_row < old_rows) s->cursor_row = new_row[s->cursor_row];
  if (s->cursor_col < old_cols) s->cursor_col = new_col[s->cursor_col];
  s->rows = static_cast<uint8_t>(nr);
  s->cols = static_cast<uint8_t>(nc);
  nav_sort_fields(s);
  scr_renumber(s);

  for (Button &b : buttons) {
    if (!b.field) continue;
    const bool gone = b.index >= b.field->n_elems || *b.occ > b.field->n_elems;
    *b.no = gone ? 0 : b.field->elems[b.index].number;
    if (gone) *b.occ = 0;
  }

  exe_viewport_set(s, fw::display::screen_top(g), fw::display::screen_left(g),
                   std::min(g.last_row - g.first_row + 1, nr), std::min(g.last_col - g.first_col + 1, nc),
                   g.first_row, g.first_col);
  w = ShrinkWork{};
  if (cur_field && cur_field->n_elems > 0) {
    const int at = std::min<int>(cur_occ, cur_field->scroll ? cur_occ : cur_field->n_elems);
    sm_o_gofield(cur_field->elems[0].number, at > 0 ? at : 1);
  }
  edit_group_marks_up();
  if (pi_notify_hook) {
    for (int flag : {14, 24, 13, 25}) pi_notify_hook(PI_N_OBJECT_PROP, flag, s);
    s->layout_changed = 1;
    intptr_t note[5] = {reinterpret_cast<intptr_t>(s), old_rows, old_cols, nr, nc};
    return pi_notify_hook(PI_N_SCREEN_RESCALE, 0, note);
  }
  return 0;
}

}  // extern "C"
