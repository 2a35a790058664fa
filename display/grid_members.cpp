// Grid widgets: members (joining, leaving, the shared member block) and the
// questions other parts ask about them.
#include <cstring>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/tab_decks.h"
#include "executive/field_values.h"
#include "executive/scroll_store.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/sync_tview.h"

namespace {

// Keeps the ordered member list of a grid and answers questions about it. Two numberings exist
// side by side: members counts hidden ones too, while display_order holds just those that
// grid_layout_columns found visible. Joining goes through grid_add_member, which takes the field
// out of its old grid, settles one sync group for the grid and stores the entry; both joining and
// leaving end in a new layout that rebuilds display_order. A field finds its grid through an
// extension record, and the grid finds the field through its entry, so both sides must be changed
// together.
grid_descriptor *desc(obj_box *b) { return grid_descriptor_get(b); }

// Returns -1 for a null descriptor as well as for a field that is not a member.
int entry_index(const grid_descriptor *g, const fld_record *f) {
  for (int i = 0; g && i < g->member_count; ++i)
    if (g->members[i].member == f) return i;
  return -1;
}

// True while the screen's element table still points to the field's first element. Element numbers
// start at 1, hence the slot n - 1.
bool in_element_table(const fld_record *f) {
  const scr_record *s = f->screen;
  if (!s || !f->n_elems) return false;
  const int n = f->elems[0].number;
  return n >= 1 && static_cast<uint32_t>(n) <= s->n_elems && s->elem_table && s->elem_table[n - 1] == &f->elems[0];
}

// Grows the shared block (display order pointers, then entries) by one step.
int grow(grid_descriptor *g) {
  // One allocation holds both arrays: cap pointers, then cap entries. Its start is display_order,
  // so freeing that pointer frees the entries too, and members must never be freed by itself. On
  // failure the old block stays in use.
  const int cap = g->capacity + GRID_BLOCK_STEP;
  const size_t bytes = static_cast<size_t>(cap) * (sizeof(fld_record *) + sizeof(grid_member_entry));
  auto *block = static_cast<fld_record **>(sm_fmalloc(bytes));
  if (!block) return -1;
  std::memset(block, 0, bytes);
  auto *entries = reinterpret_cast<grid_member_entry *>(block + cap);
  if (g->members) std::memcpy(entries, g->members, sizeof(grid_member_entry) * g->member_count);
  if (g->display_order) std::memcpy(block, g->display_order, sizeof(fld_record *) * g->displayed_count);
  // Only after both copies, because members points into this same block.
  sm_ffree(g->display_order);
  g->display_order = block;
  g->members = entries;
  g->capacity = cap;
  return 0;
}

// A widget leaving every grid must still fit the screen at its column.
void fit_into_screen(fld_record *f) {
  scr_record *s = f->screen;
  if (!s || !f->n_elems) return;
  const int cols = s->cols, len = f->length;
  // On 80 columns, a field of length 20 at column 70 moves to 60. One of length 100 becomes a
  // shifting field of length 80 at column 0.
  if (cols - len >= f->elems[0].col) return;
  if (len > cols) {
    if (!ext_find(&f->ext, EXT_SHIFT)) {
      // A new shift record: the whole old length stays reachable.
      if (edit_fld_add_shift(f, len, 1) < 0) return;
    }
    edit_fld_fset(f, FD_LENG, cols);
    edit_fld_fset(f, FD_COLM, 0);
  } else {
    edit_fld_fset(f, FD_COLM, cols - len);
  }
}

// A field joining a grid that lies on a tab card is attached to that card as well.
void join_tab_card(obj_box *b, fld_record *f) {
  tab_card *card = tab_card_of_widget(b);
  if (card) tab_attach_to_card(card->deck ? card->deck->deck : nullptr, card->card, card, f);
}

}  // namespace

extern "C" {

int grid_member_type_ok(int widget_type) {
  return widget_type == WT_LABEL || widget_type == WT_TEXT || widget_type == WT_LIST;
}

// Moves a field into grid b at a 1-based member position; 0 or less appends. A null b takes it out
// of its grid and leaves it as a free field. The same call serves to reorder columns, since a
// field already in b is removed first.
int grid_add_member(obj_box *b, fld_record *f, int position) {
  if (!f) return -1;
  if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_REMOVED, 1, f);
  auto *link = reinterpret_cast<grid_link *>(ext_find(&f->ext, EXT_GRID));
  if (link) {
    if (obj_box *old = link->grid) grid_remove_member(old, f);
    // The record is unhooked but still held here: it is either hooked in again for the new grid or
    // freed on the way out.
    fld_ext_remove(f, EXT_GRID, 0);
  }
  if (!b) {
    sm_ffree(link);
    fit_into_screen(f);
    return 0;
  }
  grid_descriptor *g = desc(b);
  if (!g) {
    sm_ffree(link);
    return -1;
  }
  if (!link) {
    link = reinterpret_cast<grid_link *>(ext_new(EXT_GRID, sizeof(grid_link)));
    if (!link) return -1;
  }
  link->grid = b;
  // The link is not yet on the field's extension list, so grid_of_member does not report the new
  // grid while the field is being placed.
  grid_place_member(b, f);

  // Null while the grid has no members; the first one to join then brings or gets the group.
  grp_sync *group = grid_sync_group(b);
  grp_sync *own = f->scroll ? f->scroll->sync : nullptr;
  if (own && own != group) {
    const bool alone = own->ring && own->ring->ring_next == own->ring;
    const bool closing = f->screen && (f->screen->sflags & SF_DECK_HOLD);
    // The field's own group is adopted if the grid has none and the group agrees, serves this
    // field alone, or the screen has SF_DECK_HOLD set. A lone field's group of 10 rows joining a
    // 5-row grid is thus set to 5. Otherwise the field leaves its group.
    if (!group && (grid_sync_agrees(b, own) || alone || closing)) {
      group = own;
      grid_sync_push(g, group);
    } else {
      grp_sync_detach(f);
    }
  }
  // The new group starts with the grid's settings before the field is attached to it. If none can
  // be created, the field joins without one.
  if (!group) {
    group = grp_sync_new_default(b->screen);
    if (group) {
      group->rows = g->onscreen_rows;
      group->max_occurs = g->max_occurrences;
      group->scroll_incr = g->scroll_increment;
      group->syflags = g->circular ? SC_CIRCULAR : 0;
    }
  }
  if (group && (!f->scroll || f->scroll->sync != group)) grp_sync_attach(group, f);

  fld_ext_add(f, &link->node);
  if (position <= 0) position = g->member_count + 1;
  if (g->member_count + 1 > g->capacity && grow(g) < 0) return -1;
  if (position > g->member_count) position = g->member_count + 1;
  // With 3 members and position 2, two entries move up by one. Appending moves none.
  std::memmove(&g->members[position], &g->members[position - 1],
               sizeof(grid_member_entry) * (g->member_count - position + 1));
  // Offset and width stay 0 until the layout below fills them in.
  g->members[position - 1] = grid_member_entry{f, 0, 0};
  ++g->member_count;

  if (f->scroll) {
    // The grid decides whether the field scrolls in a circle, so the field's own setting is
    // dropped first.
    f->scroll->scflags &= static_cast<uint8_t>(~(SC_CIRCULAR | 0x01));
    if (g->circular) f->scroll->scflags |= SC_CIRCULAR;
  }
  g->hthumb = 0;
  grid_layout_columns(b);
  join_tab_card(b, f);
  return 0;
}

// Takes a displayed column number, which skips hidden members, and turns it into a member
// position. A column past the last one appends.
int grid_insert_member(obj_box *b, fld_record *f, int display_column) {
  int position = display_column;
  if (display_column > 0) {
    fld_record *shown = grid_column_member(b, display_column);
    // Read before the field leaves its old place: in A B C, inserting A at C's column gives
    // position 3, and after the removal the order is B C A.
    position = shown ? grid_member_index(shown) : 0;
  }
  int rc = grid_add_member(b, f, position);
  if (b) scr_rebuild(b->screen);
  return rc;
}

// Removes the entry and the group membership but leaves the field's link to the grid in place;
// grid_add_member takes that off after this call.
void grid_remove_member(obj_box *b, fld_record *f) {
  grid_descriptor *g = desc(b);
  const int i = entry_index(g, f);
  if (i < 0) return;
  std::memmove(&g->members[i], &g->members[i + 1], sizeof(grid_member_entry) * (g->member_count - i - 1));
  if (--g->member_count == 0) {
    // Frees the entries as well, so both pointers and both counts are reset together.
    sm_ffree(g->display_order);
    g->display_order = nullptr;
    g->members = nullptr;
    g->capacity = 0;
    g->displayed_count = 0;
  }
  grp_sync_detach(f);
  if (pi_notify_hook && in_element_table(f)) pi_notify_hook(PI_N_FIELD_REMOVED, 1, f);
  // display_order may still hold the removed field up to here; the layout rebuilds it.
  grid_layout_columns(b);
}

// A field without bit 0x80 in tag_bits counts as outside any grid, whatever its extensions hold.
obj_box *grid_of_member(fld_record *f) {
  if (!f || !(f->tag_bits & 0x80)) return nullptr;
  auto *link = reinterpret_cast<grid_link *>(ext_find(&f->ext, EXT_GRID));
  return link ? link->grid : nullptr;
}

// 1-based, with 0 for a field that is not a member.
int grid_member_index(fld_record *f) { return entry_index(desc(grid_of_member(f)), f) + 1; }

// Number among the displayed columns: a title member is 0 and the first column after it 1. Hidden
// fields and non-members give -1.
int grid_member_display_index(fld_record *f) {
  grid_descriptor *g = desc(grid_of_member(f));
  for (int i = 0; g && i < g->displayed_count; ++i)
    if (g->display_order[i] == f) return g->row_titles == 2 ? i : i + 1;
  return -1;
}

fld_record *grid_member_at(obj_box *b, int n) {
  grid_descriptor *g = desc(b);
  return g && n >= 1 && n <= g->member_count ? g->members[n - 1].member : nullptr;
}

// Counts like grid_member_display_index, so with a title member column 1 is the second entry of
// display_order.
fld_record *grid_column_member(obj_box *b, int n) {
  grid_descriptor *g = desc(b);
  if (!g || n < 1) return nullptr;
  if (g->row_titles == 2) ++n;
  return n <= g->displayed_count ? g->display_order[n - 1] : nullptr;
}

int grid_member_count(obj_box *b) {
  grid_descriptor *g = desc(b);
  return g ? g->member_count : 0;
}

// The title member is not counted as a column.
int grid_column_count(obj_box *b) {
  grid_descriptor *g = desc(b);
  if (!g) return 0;
  return g->row_titles == 2 && g->displayed_count > 0 ? g->displayed_count - 1 : g->displayed_count;
}

int grid_onscreen_rows(obj_box *b) { return desc(b) ? desc(b)->onscreen_rows : 0; }
int grid_column_titles(obj_box *b) { return desc(b) ? desc(b)->column_titles : 0; }
int grid_row_titles(obj_box *b) { return desc(b) ? desc(b)->row_titles : 0; }
int grid_title_width(obj_box *b) { return desc(b) ? desc(b)->title_width : 0; }

int grid_rows_in_use(obj_box *b) {
  fld_record *first = grid_member_at(b, 1);
  return first && first->scroll ? first->scroll->store[SCRL_W_HELD] : 0;
}

// Stops at the first non-zero result and returns it. The count is read again at each step; if the
// callback removes member n, the next one takes its number and is passed over.
int grid_for_each_member(obj_box *b, grid_member_fn callback, void *data) {
  if (!callback) return 0;
  for (int n = 1; n <= grid_member_count(b); ++n)
    if (int r = callback(grid_member_at(b, n), n, data)) return r;
  return 0;
}

// The callback gets a pointer into the shared block, which turns stale when adding a member makes
// the block grow.
int grid_for_each_entry(obj_box *b, grid_entry_fn callback, void *data) {
  grid_descriptor *g = desc(b);
  if (!g || !callback) return 0;
  for (int i = 0; i < g->member_count; ++i)
    if (int r = callback(&g->members[i], i + 1, data)) return r;
  return 0;
}

// Orders two elements by their members' stored positions, not by screen columns. Elements of the
// same field or of different grids compare as equal.
int grid_member_compare(const fld_element *a, const fld_element *b) {
  if (!a || !b || a->field == b->field) return 0;
  obj_box *ga = grid_of_member(a->field);
  if (!ga || ga != grid_of_member(b->field)) return 0;
  return grid_member_index(a->field) < grid_member_index(b->field) ? -1 : 1;
}

// Holds for the whole grid when it is focus protected, otherwise just for the title member.
int grid_member_focus_protected(fld_record *f) {
  obj_box *b = grid_of_member(f);
  grid_descriptor *g = desc(b);
  if (!g) return 0;
  return g->focus_protection || (g->row_titles == 2 && grid_member_at(b, 1) == f) ? 1 : 0;
}

int grid_member_unenterable(fld_record *f) {
  obj_box *b = grid_of_member(f);
  if (!b) return 0;
  return (b->bflags & 0x8000) || tab_widget_hidden(f) ? 1 : 0;
}

// In design mode a hidden member counts as visible, so it keeps its column in the layout.
int grid_member_hidden(fld_record *f) {
  if (!f || !(f->tag_bits & FLD_HIDDEN_MASK)) return 0;
  return tab_design_mode(f->screen) ? 0 : 1;
}

int grid_member_hidden_any(fld_record *f) { return grid_member_hidden(f) || tab_widget_hidden(f) ? 1 : 0; }

// A current field in a hidden column or on a hidden tab card does not count.
int grid_holds_current(obj_box *b) {
  scr_record *s = b ? b->screen : nullptr;
  fld_record *cur = s && s->cur_elem ? s->cur_elem->field : nullptr;
  return cur && grid_of_member(cur) == b && !grid_member_hidden_any(cur) ? 1 : 0;
}

}  // extern "C"
