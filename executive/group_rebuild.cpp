// Rebuilding a screen's groups after its fields changed: the group table in
// the order of the groups' first members, member ranges and occurrence
// counts, one selection at most in single-selection groups (and a first one
// where a group must keep one), and no group left without members.
#include <algorithm>
#include <climits>
#include <vector>

#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/screen_upkeep.h"
#include "executive/scroll_store.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Set on a group while a rebuild walks it once a selected occurrence was seen.
constexpr uint8_t kSeenSelection = 0x80;
// The screen's attribute bit that keeps its groups as they are.
constexpr uint8_t kKeepGroups = 0x40;

fld_group_link *link_of(fld_record *f) {
  return reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
}

int member_occurrences(const fld_record *f) { return f->scroll ? f->scroll->max_occurs : f->n_elems; }

// The element-table index of a field's last element.
uint32_t last_index(const scr_record *s, const fld_record *f, uint32_t first) {
  uint32_t last = first;
  for (uint32_t i = first; i < s->n_elems; ++i)
    if (s->elem_table[i]->field == f) last = i;
  return last;
}

int add_capped(int total, int n) { return n > INT_MAX - total ? INT_MAX : total + n; }

bool selected(fld_record *f, int occ) { return edit_bitop_in_screen(f, occ, BIT_TST, N_SELECTED) == 1; }

// Keeps the first selected occurrence seen across calls (flag kSeenSelection
// in *flags) and clears every later one of this member.
void single_fix(uint8_t *flags, fld_record *f) {
  const int k = f->scroll ? scrl_count_used_of(f->scroll) : f->n_elems;
  for (int occ = 1; occ <= k; ++occ) {
    if (!selected(f, occ)) continue;
    if (*flags & kSeenSelection) edit_bitop_in_screen(f, occ, BIT_CLR, N_SELECTED);
    else *flags |= kSeenSelection;
  }
}

// Moves group g to table slot `slot`, swapping with whatever stood there.
void place(scr_record *s, grp_record *g, uint32_t slot) {
  const uint32_t from = static_cast<uint32_t>(g->index);
  grp_record *other = s->group_table[slot];
  s->group_table[slot] = g;
  s->group_table[from] = other;
  g->index = static_cast<int32_t>(slot);
  if (other) other->index = static_cast<int32_t>(from);
}

bool in_table(const scr_record *s, const grp_record *g) {
  return g->index > 0 && static_cast<uint32_t>(g->index) < s->n_groups && s->group_table[g->index] == g;
}

void rebuild(scr_record *s) {
  for (uint32_t i = 1; i < s->n_groups; ++i)
    if (s->group_table[i]) s->group_table[i]->index = static_cast<int32_t>(i);
  uint32_t placed = 0;
  uint8_t loose_radio_flags = GF_SINGLE | GF_EMPTYABLE;  // radios outside any group
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i]->field;
    if (!f || s->elem_table[i] != &f->elems[0]) continue;
    fld_group_link *link = link_of(f);
    if (!link || !link->group || !in_table(s, link->group)) {
      if (f->widget_type == WT_RADIO) single_fix(&loose_radio_flags, f);
      continue;
    }
    grp_record *g = link->group;
    if (static_cast<uint32_t>(g->index) > placed) {
      place(s, g, ++placed);
      g->first_elem = g->last_elem = static_cast<int32_t>(i);
      g->n_members = 0;
      g->n_occurs = 0;
      if (ext_edit_data(&g->ext, ED_MARK_CHAR, nullptr)) g->gflags |= GF_MARKS;
    }
    ++g->n_members;
    g->last_elem = static_cast<int32_t>(last_index(s, f, i));
    if (g->gflags & GF_SINGLE) single_fix(&g->gflags, f);
    link->occurrences = member_occurrences(f);
    g->n_occurs = add_capped(g->n_occurs, link->occurrences);
  }
  for (uint32_t k = 1; k <= placed; ++k) {
    grp_record *g = s->group_table[k];
    if (!(g->gflags & GF_SINGLE)) continue;
    if (g->gflags & kSeenSelection) g->gflags &= ~kSeenSelection;
    else if (!(g->gflags & GF_EMPTYABLE)) edit_group_item_op(g, 1, GRP_SET);
  }
  while (s->n_groups > placed + 1) {
    grp_record *g = s->group_table[s->n_groups - 1];
    if (!g) {
      --s->n_groups;
      continue;
    }
    g->index = static_cast<int32_t>(s->n_groups - 1);
    grp_delete(g);
  }
  for (uint32_t k = 1; k < s->n_groups; ++k) edit_group_count_occurrences(s->group_table[k]);
}

}  // namespace

extern "C" {

void edit_group_single_fix(grp_record *g, fld_element *first) {
  if (g && first && first->field) single_fix(&g->gflags, first->field);
}

void edit_group_count_occurrences(grp_record *g) {
  if (!g || !g->screen) return;
  scr_record *s = g->screen;
  const int cap = g->n_members > 0 ? INT_MAX / g->n_members : INT_MAX;
  int total = 0;
  fld_record *last = nullptr;
  for (int32_t i = g->first_elem; i >= 0 && i <= g->last_elem && static_cast<uint32_t>(i) < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i]->field;
    if (!f || f == last) continue;
    last = f;
    fld_group_link *link = link_of(f);
    if (!link || link->group != g) continue;
    link->occurrences = std::min(member_occurrences(f), cap);
    total = add_capped(total, link->occurrences);
  }
  g->n_occurs = total;
}

void edit_groups_rebuild(scr_record *s) {
  if (!s || (s->sflags2 & kKeepGroups) || !s->group_table) return;
  scr_record *prev = scr_make_current(s);
  rebuild(s);
  scr_make_current(prev);
}

}  // extern "C"
