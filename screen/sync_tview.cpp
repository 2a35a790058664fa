// Synchronised-array groups and table views.
#include "screen/sync_tview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/field_values.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/notify.h"
#include "screen/screen_state.h"

namespace {
// The screen objects' state (screen_state.h).
fw::screen::State &scr_st() { return fw::screen::state(); }
}  // namespace

using fw::screen::notify;

namespace {

// The group list hangs in the screen's extension chain, and the cast relies on the extension node
// standing at the start of the list structure.
scr_sync_list *sync_list(scr_record *s) {
  return reinterpret_cast<scr_sync_list *>(ext_find(&s->ext, EXT_SYNC_LIST));
}

scr_tview_list *tview_list(scr_record *s) {
  return reinterpret_cast<scr_tview_list *>(ext_find(&s->ext, EXT_TVIEW));
}

// Tested by both grp_sync_attach and grp_sync_collect, so these widget types are refused whichever
// way a group is built.
bool never_joins(int widget_type) {
  return widget_type == WT_OPTION || widget_type == WT_HSCALE || widget_type == WT_VSCALE ||
         widget_type == WT_COMBO;
}

// Rows a field can show: a grid member its grid's rows, any other field
// from its first element down.
int rows_available(fld_record *f) {
  // Outside a grid, a field whose first element is at row 20 of a 24-row screen has 4 rows. Under
  // a display driver the limit is 256 instead, giving 236.
  if (obj_box *grid = grid_of_member(f)) return grid_max_onscreen_rows(grid);
  int limit = fw::screen::have_pi() ? 256 : f->screen->rows;
  return limit - f->elems[0].row;
}

// Returns a copy of the ring's order, so callers can detach or move the fields while looping over
// it.
std::vector<fld_record *> members_of(grp_sync *g) {
  std::vector<fld_record *> out;
  if (!g->ring) return out;
  fld_scroll_info *n = g->ring;
  do {
    out.push_back(n->field);
    n = n->ring_next;
  } while (n && n != g->ring);
  return out;
}

// Adapts a field to the settings of a group that has them.
int adapt_to_group(grp_sync *g, fld_record *f) {
  // The field must already scroll. A result of -2 means it cannot take the group's element count,
  // either for lack of room or because the edit was refused.
  if (f->n_elems != g->rows) {
    if (rows_available(f) < g->rows) return -2;
    if (edit_fld_fset(f, FD_ASIZE, g->rows) != 0) return -2;
  }
  fld_scroll_info *sc = f->scroll;
  if (sc->max_occurs != g->max_occurs) {
    // The caller made the field's screen current.
    if (sm_sc_max(f->elems[0].number, g->max_occurs) != g->max_occurs) {
      // More occurrences held than the group allows: the store starts again.
      sc->max_occurs = g->max_occurs;
      edit_scroll_store_attach(sc);
    }
  }
  sc->incr = static_cast<uint8_t>(g->scroll_incr);
  // Only the circular bit comes from the group; the field's other scroll flags are kept.
  sc->scflags = static_cast<uint8_t>((sc->scflags & ~SC_CIRCULAR) | (g->syflags & SC_CIRCULAR));
  if (g->ring) {
    // The ring and the new member hold as many occurrences: the smaller grows.
    const int held = std::max(g->ring->store[SCRL_W_HELD], sc->store[SCRL_W_HELD]);
    // With 10 occurrences held on one side and 25 on the other, both are asked to hold 25.
    scrl_ring_alloc(g->ring, held);
    scrl_ring_alloc(sc, held);
    // The new member scrolls to the ring's top (alone, before it joins).
    if (scrl_form_set_top(f->screen, f->elems[0].number, g->ring->top_occ, -1) != 0)
      sc->top_occ = g->ring->top_occ;
  }
  return 0;
}

// Keeps the ring in ascending order of first element number, with g->ring at the lowest. Adding 5
// to a ring of 3 and 7 gives 3, 5, 7; adding 1 makes it the new head. The node's old ring link is
// overwritten, so it must have left any other ring first.
void link_into_ring(grp_sync *g, fld_scroll_info *node) {
  node->sync = g;
  if (!g->ring) {
    // A lone member points at itself, so ring walks always come back to their start.
    node->ring_next = node;
    g->ring = node;
    return;
  }
  int mine = node->field->elems[0].number;
  fld_scroll_info *head = g->ring;
  // The ring has no back links, so the last node has to be found in order to close the ring on the
  // new head.
  if (mine < head->field->elems[0].number) {
    fld_scroll_info *last = head;
    while (last->ring_next != head) last = last->ring_next;
    last->ring_next = node;
    node->ring_next = head;
    g->ring = node;
    return;
  }
  // Stops before the first larger element number, or at the last node, whose link to the head then
  // passes to the new one.
  fld_scroll_info *p = head;
  while (p->ring_next != head && p->ring_next->field->elems[0].number <= mine) p = p->ring_next;
  node->ring_next = p->ring_next;
  p->ring_next = node;
}

// The set being collected by grp_sync_collect.

}  // namespace

extern "C" {

grp_sync *scr_sync_first(scr_record *s) {
  scr_sync_list *l = s ? sync_list(s) : nullptr;
  return l ? l->first : nullptr;
}

// Adds the group at the front of the screen's list. With a null or empty name it starts unnamed,
// which lets grp_sync_copy put the source's edits in afterwards.
grp_sync *grp_sync_new(scr_record *s, const char *name) {
  if (!s) return nullptr;
  auto *l = reinterpret_cast<scr_sync_list *>(ext_get_or_add(s, EXT_SYNC_LIST, sizeof(scr_sync_list)));
  auto *g = l ? static_cast<grp_sync *>(obj_new(OBJ_SYNC, s)) : nullptr;
  if (!g) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  if (name && *name && ext_edit_set_str(&g->ext, ED_NAMED, name) != 0) {
    // The group is not linked into the list yet, so freeing it alone is enough.
    sm_ffree(g);
    return nullptr;
  }
  g->next = l->first;
  l->first = g;
  return g;
}

grp_sync *grp_sync_new_default(scr_record *s) { return grp_sync_new(s, obj_default_name(s, "sync")); }

// Returns the full member count even when fewer fit: for five members and a max of 3 it writes
// three and returns 5, so a max of 0 just counts.
int grp_sync_members(grp_sync *g, fld_record **out, int max) {
  if (!g) return 0;
  auto m = members_of(g);
  for (int i = 0; i < max && i < static_cast<int>(m.size()); ++i) out[i] = m[i];
  return static_cast<int>(m.size());
}

// Gives -1 for a null group or one with no usable member. Fields without elements or a screen are
// passed over because rows_available reads both.
int grp_sync_min_rows(grp_sync *g) {
  int least = -1;
  if (!g) return least;
  for (fld_record *f : members_of(g)) {
    if (!f->n_elems || !f->screen) continue;
    int room = rows_available(f);
    if (least < 0 || room < least) least = room;
  }
  return least;
}

// Joins a field to a group, first taking it out of any ring it is in. The first array to join a
// group without settings supplies them; later ones are adapted to the group. Returns 0, -1 for a
// field that cannot join, or -2 when adapting fails.
int grp_sync_attach(grp_sync *g, fld_record *f) {
  if (!g || !f || never_joins(f->widget_type)) return -1;
  // A field that does not scroll yet gets as many occurrences as it has elements, with the flags
  // and increment of the group's first member if there is one.
  if (!f->scroll) {
    fld_scroll_info *first = g->ring;
    if (!fld_make_scrolling(f, f->n_elems, first ? first->scflags : 0, first ? first->incr : 0))
      return -1;
  }
  // If adapting fails after this, the field has already left its old group and belongs to none.
  if (f->scroll->sync || f->scroll->ring_next != f->scroll) grp_sync_detach(f);
  // Rows above zero count as settings even with an empty ring; grp_sync_set depends on that when
  // it detaches every member and attaches them again.
  if (g->ring || g->rows > 0) {
    // adapt_to_group sets the occurrence limit by element number, which needs the field's screen
    // to be current. The previous screen is put back before the result is examined.
    scr_record *before = scr_make_current(f->screen);
    int r = adapt_to_group(g, f);
    scr_make_current(before);
    if (r) return r;
  } else {
    g->rows = f->n_elems;
    g->max_occurs = f->scroll->max_occurs;
    g->scroll_incr = f->scroll->incr;
    g->syflags = f->scroll->scflags & SC_CIRCULAR;
  }
  link_into_ring(g, f->scroll);
  return 0;
}

// Leaves the field scrolling but alone in its own ring. The group keeps its settings even when its
// last member goes.
void grp_sync_detach(fld_record *f) {
  fld_scroll_info *node = f ? f->scroll : nullptr;
  if (!node) return;
  if (grp_sync *g = node->sync) {
    if (!ext_find(&f->ext, EXT_GRID)) notify(PI_N_FIELD_VSCROLL_BAR, 0, f);
    // Must run before the node is unlinked below, while ring_next still leads to the neighbour
    // that becomes the new head.
    if (g->ring == node) g->ring = node->ring_next != node ? node->ring_next : nullptr;
    node->sync = nullptr;
  }
  // For a lone node the loop ends at once and the two assignments change nothing.
  fld_scroll_info *p = node;
  while (p->ring_next != node) p = p->ring_next;
  p->ring_next = node->ring_next;
  node->ring_next = node;
}

// Changes one setting for the whole group: limits are checked first, then every member is
// detached, the setting changed and the members attached again, which adapts each one. The result
// is 0, or -1 with the old settings put back.
int grp_sync_set(grp_sync *g, int attribute, int value) {
  if (!g || attribute < SYNC_ROWS || attribute > SYNC_CIRCULAR) return -1;
  // Circularity is a switch, so 0 is a valid value for it alone.
  if (attribute != SYNC_CIRCULAR && value < 1) return -1;
  // Taken before detaching, which empties the ring and would otherwise lose the membership.
  auto members = members_of(g);
  if (attribute == SYNC_ROWS)
    for (fld_record *f : members)
      if (value > rows_available(f)) return -1;
  if (attribute == SYNC_MAX && value < g->rows) return -1;
  const int old_rows = g->rows, old_max = g->max_occurs, old_incr = g->scroll_incr;
  const int old_flags = g->syflags;
  for (fld_record *f : members) grp_sync_detach(f);
  switch (attribute) {
    case SYNC_ROWS:
      g->rows = value;
      // The other settings follow the row count. Setting 10 rows on a group with maximum 5 and
      // increment 12 raises the maximum to 10 and lowers the increment to 9; a single row leaves
      // an increment of 1.
      if (g->max_occurs < value) g->max_occurs = value;
      if (g->scroll_incr < 1) g->scroll_incr = 1;
      if (g->scroll_incr >= value) g->scroll_incr = value < 2 ? 1 : value - 1;
      break;
    case SYNC_MAX: g->max_occurs = value; break;
    case SYNC_INCR: g->scroll_incr = value; break;
    case SYNC_CIRCULAR:
      g->syflags = value ? (g->syflags | SC_CIRCULAR) : (g->syflags & ~SC_CIRCULAR);
      break;
  }
  bool all = true;
  for (fld_record *f : members)
    if (grp_sync_attach(g, f) != 0) all = false;
  if (!all) {
    // A member that cannot take the new settings would leave the group
    // silently: every member goes back to the settings it had.
    for (fld_record *f : members) grp_sync_detach(f);
    // The old values must be back before the members are, because grp_sync_attach adapts each
    // field to what the group holds at that moment.
    g->rows = old_rows;
    g->max_occurs = old_max;
    g->scroll_incr = old_incr;
    g->syflags = old_flags;
    for (fld_record *f : members) grp_sync_attach(g, f);
    return -1;
  }
  // Several members can share a grid, so the grids already handled are remembered and each is
  // updated once.
  std::vector<obj_box *> grids;
  for (fld_record *f : members) {
    obj_box *grid = grid_of_member(f);
    if (!grid || std::find(grids.begin(), grids.end(), grid) != grids.end()) continue;
    grids.push_back(grid);
    grid_sync_from_group(grid, g);
  }
  return 0;
}

// Gathers arrays one call at a time for grp_sync_finish. A result of -1 means the field cannot
// join or scroll, and -2 that it does not match the first array; neither adds it to the set.
int grp_sync_collect(fld_record *f) {
  if (!f || never_joins(f->widget_type)) return -1;
  // A further array is checked before it is touched: the first one fixes the
  // element count, and one that already scrolls must agree on circularity.
  if (!scr_st().collect.fields.empty()) {
    fld_record *first = scr_st().collect.fields.front();
    if (f->n_elems != first->n_elems) return -2;
    if (f->scroll && (f->scroll->scflags & SC_CIRCULAR) != (first->scroll->scflags & SC_CIRCULAR))
      return -2;
  }
  if (!f->scroll && !fld_make_scrolling(f, f->n_elems, 0, 0)) return -1;
  // The first existing group met among the arrays becomes the target, and the others are merged
  // into it.
  if (!scr_st().collect.group && f->scroll->sync) scr_st().collect.group = f->scroll->sync;
  scr_st().collect.fields.push_back(f);
  return 0;
}

// Ends the collection begun with grp_sync_collect; a non-zero discard only drops it. If A is in
// group 1, B in none and C shares group 2 with D, then B, C and D are all attached to group 1,
// though D was never collected. One failed attach makes the result -1, but the rest are still
// tried.
int grp_sync_finish(int discard) {
  int result = 0;
  if (!discard && !scr_st().collect.fields.empty()) {
    grp_sync *g = scr_st().collect.group;
    if (!g) g = grp_sync_new_default(scr_st().collect.fields.front()->screen);
    if (!g) {
      result = -1;
    } else {
      for (fld_record *f : scr_st().collect.fields) {
        grp_sync *other = f->scroll ? f->scroll->sync : nullptr;
        // Also covers a field moved here moments ago as a member of another collected field's
        // group.
        if (other == g) continue;
        if (!other) {
          if (grp_sync_attach(g, f) != 0) result = -1;
          continue;
        }
        for (fld_record *m : members_of(other))
          if (grp_sync_attach(g, m) != 0) result = -1;
      }
    }
  }
  // Runs on failure and discard too, so the next collection starts empty.
  scr_st().collect = {};
  return result;
}

grp_sync *grp_sync_by_name(const char *name, scr_record *s) {
  if (!name) return nullptr;
  for (grp_sync *g = scr_sync_first(s); g; g = g->next) {
    const char *n = obj_name(g);
    if (n && std::strcmp(n, name) == 0) return g;
  }
  return nullptr;
}

// A group of the same name and settings is reused; one with different settings leads to a new
// group under a default name. If another object holds the name the result is null. Otherwise a new
// group receives the source's edits, but its row and occurrence settings are not copied here.
grp_sync *grp_sync_copy(scr_record *s, grp_sync *src) {
  if (!s || !src) return nullptr;
  const char *name = obj_name(src);
  grp_sync *g = nullptr;
  if (grp_sync *same = name ? grp_sync_by_name(name, s) : nullptr) {
    if (same->rows == src->rows && same->max_occurs == src->max_occurs &&
        same->scroll_incr == src->scroll_incr &&
        (same->syflags & SC_CIRCULAR) == (src->syflags & SC_CIRCULAR))
      return same;
    return grp_sync_new_default(s);
  }
  if (name && obj_name_exists(name, s)) return nullptr;
  g = grp_sync_new(s, nullptr);
  if (g && ext_edits_replace(&g->ext, ext_edits_of(&src->ext), 0) != 0) {
    // The group is already in the screen's list by now, so it needs the full release rather than a
    // plain free.
    grp_sync_free(g);
    return nullptr;
  }
  return g;
}

void grp_sync_free(grp_sync *g) {
  if (!g) return;
  obj_teardown(g);
  // Each member's scroll data points back at the group, so all must let go before its memory is
  // released.
  for (fld_record *f : members_of(g)) grp_sync_detach(f);
  ext_free_chain(g->ext);
  g->ext = nullptr;
  scr_record *s = g->screen;
  if (scr_sync_list *l = sync_list(s)) {
    for (grp_sync **at = &l->first; *at; at = &(*at)->next)
      if (*at == g) {
        *at = g->next;
        break;
      }
    // Removing the last group also removes the list extension, so l must not be used after this.
    if (!l->first) ext_remove(&s->ext, EXT_SYNC_LIST, 1);
  }
  sm_ffree(g);
}

// Rebuilds each ring from the screen's element table, so its order matches the current element
// numbers. Group settings survive the detaching, and each field is adapted to them again.
void scr_sync_reattach_all(scr_record *s) {
  for (grp_sync *g = scr_sync_first(s); g; g = g->next) {
    auto members = members_of(g);
    for (fld_record *f : members) grp_sync_detach(f);
    std::vector<fld_record *> ordered;
    for (uint32_t i = 0; i < s->n_elems; ++i) {
      fld_record *f = s->elem_table[i]->field;
      // Only a field's first element counts, so a field with several elements is listed once.
      if (s->elem_table[i] != f->elems) continue;
      for (fld_record *m : members)
        if (m == f) ordered.push_back(f);
    }
    for (fld_record *f : ordered) grp_sync_attach(g, f);
  }
}

obj_table_view *scr_tview_first(scr_record *s) {
  scr_tview_list *l = s ? tview_list(s) : nullptr;
  return l ? l->first : nullptr;
}

// Creates a table view, copying the template's edits if one is given. It is linked only after the
// copy succeeds, and at the end of the list, whereas new groups go to the front.
obj_table_view *tv_new(scr_record *s, obj_table_view *tmpl) {
  if (!s) return nullptr;
  auto *l = reinterpret_cast<scr_tview_list *>(ext_get_or_add(s, EXT_TVIEW, sizeof(scr_tview_list)));
  auto *tv = l ? static_cast<obj_table_view *>(obj_new(OBJ_TVIEW, s)) : nullptr;
  if (!tv) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    return nullptr;
  }
  if (tmpl && ext_edits_replace(&tv->ext, ext_edits_of(&tmpl->ext), 0) != 0) {
    sm_fqui_msg(SM_MALLOC, nullptr);
    sm_ffree(tv);
    return nullptr;
  }
  obj_table_view **at = &l->first;
  while (*at) at = &(*at)->next;
  *at = tv;
  return tv;
}

obj_table_view *obj_find_tableview(const char *name, scr_record *s) {
  if (!name) return nullptr;
  for (obj_table_view *tv = scr_tview_first(s); tv; tv = tv->next) {
    const char *n = obj_name(tv);
    if (n && std::strcmp(n, name) == 0) return tv;
  }
  return nullptr;
}

// An existing view of the same name is returned as it is, without comparing contents. A name held
// by some other object gives null.
obj_table_view *tv_copy_into(scr_record *s, obj_table_view *src) {
  if (!s || !src) return nullptr;
  const char *name = obj_name(src);
  if (obj_table_view *tv = obj_find_tableview(name, s)) return tv;
  if (name && obj_name_exists(name, s)) return nullptr;
  return tv_new(s, src);
}

// The member list runs through the fields themselves: each field's extension holds the view and
// the next member. New members go to the front, and the view is changed last, so a failure leaves
// its list as it was.
int tv_add_member(obj_table_view *tv, fld_record *f) {
  auto *link = reinterpret_cast<fld_tview_link *>(ext_new(EXT_TVIEW, sizeof(fld_tview_link)));
  if (!link) return -1;
  link->tview = tv;
  link->next_member = tv->members;
  if (!fld_ext_add(f, &link->node)) {
    sm_ffree(link);
    return -1;
  }
  tv->members = f;
  return 0;
}

// Does nothing for a field that belongs to no view.
void tv_remove_member(fld_record *f) {
  auto *link = reinterpret_cast<fld_tview_link *>(ext_find(&f->ext, EXT_TVIEW));
  if (!link) return;
  fld_record **at = &link->tview->members;
  while (*at && *at != f) {
    auto *l = reinterpret_cast<fld_tview_link *>(ext_find(&(*at)->ext, EXT_TVIEW));
    // A member without a link record ends the walk, since there is no way on from it.
    at = l ? &l->next_member : nullptr;
    if (!at) break;
  }
  if (at && *at == f) *at = link->next_member;
  // Comes last because link lives in the extension being removed and is read just above.
  fld_ext_remove(f, EXT_TVIEW, 1);
}

void tv_free(obj_table_view *tv) {
  if (!tv) return;
  obj_teardown(tv);
  scr_record *s = tv->screen;
  if (scr_tview_list *l = tview_list(s))
    for (obj_table_view **at = &l->first; *at; at = &(*at)->next)
      if (*at == tv) {
        *at = tv->next;
        break;
      }
  for (fld_record *f = tv->members; f;) {
    auto *link = reinterpret_cast<fld_tview_link *>(ext_find(&f->ext, EXT_TVIEW));
    // Read before the extension goes, since the pointer to the next member is stored inside it.
    fld_record *next = link ? link->next_member : nullptr;
    fld_ext_remove(f, EXT_TVIEW, 1);
    f = next;
  }
  ext_free_chain(tv->ext);
  sm_ffree(tv);
}

}  // extern "C"
