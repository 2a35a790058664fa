// Grid widgets: title texts, cell values, cell extents and the mapping of
// screen columns onto cells.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/grid_cells.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/edit_masks.h"
#include "executive/field_ref.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "display/tab_decks.h"

namespace {

// Turns a grid's descriptor into texts and positions: what a title or cell shows, which screen
// columns a cell covers, and which cell lies under a screen column. The functions get the
// descriptor through desc() and give a neutral answer (0, -1 or null) when there is none.
// grid_cell_value draws on the two title functions, which report just the width when given no
// buffer. Position queries read the column and offset maps or recompute a cell's place from its
// offset, the frozen width and the horizontal scroll, so the layout must be current.
constexpr int kEdColumnTitle = 92;

// More than a lookup: the first request for a grid's descriptor can create it, so even the plain
// getters below may allocate.
grid_descriptor *desc(obj_box *b) { return grid_descriptor_get(b); }

const grid_member_entry *entry_of(const grid_descriptor *g, const fld_record *f) {
  for (int i = 0; g && i < g->member_count; ++i)
    if (g->members[i].member == f) return &g->members[i];
  return nullptr;
}

// Copies text into buf centred in `width` columns, or cut to them.
void centred(char *buf, int width, const std::string &text) {
  // buf needs width + 1 bytes. An odd spare blank goes to the right: 5 characters in 10 columns
  // start at (10 - 5) / 2 = 2.
  std::memset(buf, ' ', static_cast<size_t>(width));
  const int len = static_cast<int>(text.size());
  if (len >= width) {
    std::memcpy(buf, text.data(), static_cast<size_t>(width));
  } else {
    std::memcpy(buf + (width - len) / 2, text.data(), static_cast<size_t>(len));
  }
  buf[width] = '\0';
}

std::string occurrence_text(fld_record *f, int occurrence) {
  edit_item_ref ref;
  edit_ref_init(&ref);
  std::string out;
  if (edit_ref_of_field_occ(&ref, f, occurrence, REF_READ) && ref.data)
    out.assign(ref.data, strnlen(ref.data, ref.length));
  // Runs after a failed lookup too, which is why the reference is initialised before anything
  // else; out already holds its own copy of the text.
  edit_ref_free(&ref, 0);
  return out;
}

std::string title_edit(fld_record *f) {
  int len = 0;
  const uint8_t *d = f ? ext_edit_data(&f->ext, kEdColumnTitle, &len) : nullptr;
  if (!d || len <= 0) return {};
  // The edit's data need not end in NUL, so its length bounds the search for one.
  return std::string(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len));
}

edit_item_ref *owned_text_ref(edit_item_ref *ref, const char *text) {
  if (!text || !*text) return nullptr;
  const size_t n = std::strlen(text);
  char *copy = static_cast<char *>(sm_fmalloc(n + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, n + 1);
  edit_ref_init(ref);
  ref->kind = REF_CONSTANT;
  // The length field is one byte, so longer texts report 255 although the copy holds them whole.
  ref->length = static_cast<unsigned char>(std::min<size_t>(n, 255));
  // Hands the copy to the reference, so the caller must free the reference to release it.
  ref->flags |= REF_OWNS_DATA;
  ref->data = copy;
  return ref;
}

}  // namespace

extern "C" {

int grid_row_separators(obj_box *b) { return desc(b) ? desc(b)->row_separators : 0; }
int grid_column_separators(obj_box *b) { return desc(b) ? desc(b)->column_separators : 0; }
int grid_stripe_current_row(obj_box *b) { return desc(b) ? desc(b)->stripe_current_row : 0; }
int grid_hor_scroll_bar(obj_box *b) { return desc(b) ? desc(b)->hor_scroll_bar : 0; }
int grid_vert_scroll_bar(obj_box *b) { return desc(b) ? desc(b)->vert_scroll_bar : 0; }
int grid_current_row(obj_box *b) { return desc(b) ? desc(b)->current_row : 0; }
int grid_column_move_resize(obj_box *b) { return desc(b) ? desc(b)->column_move_resize : 0; }

int grid_row_title_text(obj_box *b, int row, char *buf) {
  grid_descriptor *g = desc(b);
  if (!g || row < 0 || g->title_width == 0) return -1;
  // Rows past the occurrence limit still have titles while they fit on screen: with a limit of 3
  // and 5 rows shown, row 5 passes and row 6 is refused.
  if (row > g->max_occurrences && row > g->onscreen_rows) return -1;
  if (row == 0 && !g->column_titles) return 0;
  const int w = g->title_width;
  if (!buf) return w;
  if (row == 0) {
    std::memset(buf, ' ', static_cast<size_t>(w));
    buf[w] = '\0';
  } else if (g->row_titles == 1) {
    // Right-aligned, with at most five digits: row 42 in width 5 gives three blanks and 42, and
    // row 100000 starts again at 0.
    std::snprintf(buf, static_cast<size_t>(w) + 1, "%*ld", w, static_cast<long>(row % 100000));
  } else {
    std::string t = occurrence_text(grid_member_at(b, 1), row);
    t.resize(static_cast<size_t>(w), ' ');
    std::memcpy(buf, t.data(), static_cast<size_t>(w));
    buf[w] = '\0';
  }
  return w;
}

int grid_column_title_text(obj_box *b, int column, char *buf) {
  grid_descriptor *g = desc(b);
  if (!g || !g->column_titles || column < 0) return -1;
  if (column == 0) {
    // The corner carries text only when the first member titles the rows and columns use title
    // texts; otherwise it is the blank row 0 of the row titles.
    if (!(g->column_titles == 3 && g->row_titles == 2)) return grid_row_title_text(b, 0, buf);
    fld_record *title = grid_member_at(b, 1);
    if (!title) return -1;
    if (buf) centred(buf, title->length, title_edit(title));
    return title->length;
  }
  fld_record *m = grid_column_member(b, column);
  if (!m) return -1;
  const int len = m->length;
  if (!buf) return len;
  std::string text;
  if (g->column_titles == 1) {
    char num[16];
    std::snprintf(num, sizeof num, "%-d", column % (10 * std::max(len, 1)));
    text = num;
  } else if (g->column_titles == 2) {
    // Letters count without a zero digit, hence the n - 1: column 26 is Z, 27 is AA, and 28 gives
    // B, then (28 - 1) / 26 = 1 gives A, so AB.
    for (int n = column; n > 0; n = (n - 1) / 26) text.insert(text.begin(), static_cast<char>('A' + (n - 1) % 26));
    // Keeps the last letters, which tell neighbouring columns apart: AB in a one-character column
    // becomes B.
    if (static_cast<int>(text.size()) > len) text.erase(0, text.size() - static_cast<size_t>(len));
  } else {
    text = title_edit(m);
  }
  centred(buf, len, text);
  return len;
}

edit_item_ref *grid_cell_value(edit_item_ref *ref, obj_box *b, int row, int column) {
  grid_descriptor *g = desc(b);
  if (!ref || !g || row < 0 || column < 0) return nullptr;
  if (row > 0 && column > 0) {
    fld_record *m = grid_column_member(b, column);
    if (!m) return nullptr;
    edit_ref_init(ref);
    // References hold the data form; a cell shows what the member shows.
    edit_item_ref *r = edit_ref_of_field_occ(ref, m, row, REF_READ);
    if (r) edit_mask_apply(r);
    return r;
  }
  char text[260];
  // Row 0 is the column-title row; its column 0 the corner.
  const int n = row == 0 ? grid_column_title_text(b, column, text) : grid_row_title_text(b, row, text);
  // Covers both an error (-1) and a corner without column titles (0). A blank title still yields a
  // reference, since its spaces are text.
  if (n <= 0) return nullptr;
  return owned_text_ref(ref, text);
}

const uint8_t *grid_member_edit(const fld_element *e, int type, int *data_len) {
  if (!e || !e->field) return nullptr;
  if (const uint8_t *d = ext_edit_data(&e->field->ext, type, data_len)) return d;
  obj_box *b = grid_of_member(e->field);
  return b ? ext_edit_data(&b->ext, type, data_len) : nullptr;
}

int grid_element_extent(const fld_element *e, int *first_row, int *first_col, int *last_row, int *last_col) {
  if (!e) return 0;
  obj_box *b = grid_of_member(e->field);
  grid_descriptor *g = desc(b);
  const grid_member_entry *en = entry_of(g, e->field);
  if (first_row) *first_row = e->row;
  if (last_row) *last_row = e->row;
  if (!en) {
    if (first_col) *first_col = e->col;
    if (last_col) *last_col = e->col + e->field->length - 1;
    return e->row;
  }
  // A striped row is treated as one piece, so every member reports the box's full width.
  if (g->stripe_current_row) {
    if (first_col) *first_col = b->left;
    if (last_col) *last_col = b->right;
    return e->row;
  }
  int from = en->offset, to = en->offset + en->width - 1;
  // Only columns beyond the frozen part scroll, and they must not cover it. With frozen width 6,
  // scroll 7 and a cell at offset 10 of width 8, the range 10..17 becomes 3..10 and then 6..10.
  if (en->offset >= g->frozen_width) {
    from -= g->hscroll;
    to -= g->hscroll;
    from = std::max(from, g->frozen_width);
  }
  from = std::clamp(from, 0, std::max(g->width - 1, 0));
  to = std::clamp(to, 0, std::max(g->width - 1, 0));
  if (first_col) *first_col = e->col + from;
  if (last_col) *last_col = e->col + to;
  return e->row;
}

int grid_screen_to_cell(obj_box *b, int *row, int *column, int *offset) {
  grid_descriptor *g = desc(b);
  if (!g) return -1;
  if (row) {
    fld_record *first = grid_member_at(b, 1);
    // Turns a row on screen into an occurrence: with occurrence 5 at the top, screen row 3 becomes
    // 3 + 5 - 1 = 7.
    const int top = first && first->scroll ? first->scroll->top_occ : 1;
    *row += std::max(top, 1) - 1;
  }
  int off = 0;
  if (column) {
    const int c = *column;
    int shown = 0;
    // Checking one map is enough, because both are allocated together or not at all.
    if (c >= 0 && c < g->width && g->column_map) {
      shown = g->column_map[c];
      off = g->offset_map[c];
      // The title member takes display position 1 but counts as column 0, so position 3 becomes
      // column 2.
      if (g->row_titles == 2) shown = shown > 1 ? shown - 1 : 0;
    }
    *column = shown;
  }
  if (offset) *offset = off;
  return 0;
}

int grid_cell_offset_at(const fld_element *e, int column) {
  obj_box *b = e ? grid_of_member(e->field) : nullptr;
  grid_descriptor *g = desc(b);
  const grid_member_entry *en = entry_of(g, e ? e->field : nullptr);
  if (!en) return e ? std::max(column - e->col, 0) : 0;
  int start = en->offset;
  int hidden = 0;
  if (en->offset >= g->frozen_width) {
    start -= g->hscroll;
    if (start < g->frozen_width) {
      // Counts the cell's characters scrolled under the frozen part. At offset 10 with scroll 7
      // and frozen width 6, start is 3, so 3 are hidden; a position two columns into the visible
      // part then gives offset 3 + 2 = 5.
      hidden = g->frozen_width - start;
      start = g->frozen_width;
    }
  }
  const int rel = column - e->col;
  if (rel < start) return hidden;
  // Positions right of the cell settle on its last character, as those left of it settle on the
  // first visible one.
  return std::min(hidden + (rel - start), std::max(en->width - 1, 0));
}

int grid_column_offset(const fld_element *e, int column) {
  obj_box *b = e ? grid_of_member(e->field) : nullptr;
  grid_descriptor *g = desc(b);
  // Also covers a null element, which leaves g null, so e can be used from here on. Unlike
  // grid_cell_offset_at, this gives -1 instead of the nearest offset when the column does not show
  // this very member.
  if (!g || !g->column_map) return -1;
  const int rel = column - e->col;
  if (rel < 0 || rel >= g->width) return -1;
  const int pos = g->column_map[rel];
  if (pos < 1 || pos > g->displayed_count) return -1;
  fld_record *shown = g->display_order[pos - 1];
  if (shown != e->field) return -1;
  // A member that titles the rows counts as no data cell, except in design mode.
  if (g->row_titles == 2 && pos == 1 && !tab_design_mode(e->field->screen)) return -1;
  return g->offset_map[rel];
}

int grid_visible_data_width(obj_box *b) {
  grid_descriptor *g = desc(b);
  if (!g) return 0;
  // The title column takes its width plus one separator.
  const int room = g->width - (g->title_width ? g->title_width + 1 : 0);
  if (room <= 0) return 0;
  int used = 0, sum = 0;
  const int first = g->row_titles == 2 ? 1 : 0;
  for (int i = first; i < g->displayed_count && used < room; ++i) {
    const int w = g->display_order[i]->length;
    // Separators use up room but are not counted as data. With room 25 and three columns of 10,
    // the parts are 10, 10 and 3, giving 23. Counting starts at the first data column whatever the
    // horizontal scroll.
    const int fits = std::min(w, room - used);
    sum += fits;
    used += w + 1;
  }
  if (used < room) sum += room - used - 1;
  return std::max(sum, 0);
}

}  // extern "C"
