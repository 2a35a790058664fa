// Item selection shared by the key handlers, the mouse support and entry
// processing: selection modes, toggling with the single-selection rule,
// walking a group's items, clearing a group.
#include <cstdint>
#include <cstring>

#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/local_data_blocks.h"
#include "executive/window_stack.h"
#include "screen/objects.h"

namespace {

constexpr uint8_t kSelectable = 0x80;  // field state flag: the field takes selections

const grp_record *group_of(const fld_record *f) {
  auto *link = reinterpret_cast<const fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
  return link ? link->group : nullptr;
}

int mode_of_group(const grp_record *g) {
  switch (g->gflags & 0x11) {
    case 0x01: return 1;
    case 0x11: return 0;
    default: return 2;
  }
}

fld_record *field_no(scr_record *s, int n) { return s ? scr_field_of_elem(s, n) : nullptr; }

// Occurrences a member field offers: the array's count of occurrences, its
// elements when it does not scroll, limited by the member's count.
int member_occurrences(const fld_record *f) {
  int n = f->n_elems;
  if (f->scroll && f->scroll->max_occurs > n) n = f->scroll->max_occurs;
  if (auto *link = reinterpret_cast<const fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK)))
    if (link->occurrences > 0 && link->occurrences < n) n = link->occurrences;
  return n;
}

struct FirstSelected {
  int field = -1, occurrence = -1;
};

int note_first(int field, int occurrence, void *data) {
  auto *fs = static_cast<FirstSelected *>(data);
  fs->field = field;
  fs->occurrence = occurrence;
  return 1;
}

// Clearing honours clearing protection: a protected item keeps its selection
// (the whole-group clear of an array clear goes through edit_group_clear_all).
int clear_item(int field, int occurrence, void *) {
  if (sm_o_bitop(field, occurrence, BIT_TST, N_CPROTECT) == 1) return 0;
  sm_o_bitop(field, occurrence, BIT_CLR, N_SELECTED);
  return 0;
}

}  // namespace

extern "C" {

int edit_select_mode(const fld_record *f) {
  if (!f) return -1;
  const int wt = f->widget_type;
  if (wt != WT_DATA && wt != WT_TOGGLE && wt != WT_RADIO && wt != WT_CHECK && wt != WT_LIST) return -1;
  if (const grp_record *g = group_of(f)) return mode_of_group(g);
  switch (wt) {
    case WT_TOGGLE: case WT_CHECK: return 2;
    case WT_RADIO: return 1;
    case WT_LIST: return ext_find(&f->ext, EXT_LISTBOX) ? 2 : -1;
    default: return -1;
  }
}

int edit_is_single_select(const fld_element *e) {
  return e && (e->field->state_flags & kSelectable) && edit_select_mode(e->field) == 1;
}

int edit_is_multi_select(const fld_element *e) {
  return e && (e->field->state_flags & kSelectable) && edit_select_mode(e->field) == 2;
}

int edit_select_toggle(int field, int occurrence) {
  scr_record *s = exe_current_screen();
  fld_record *f = field_no(s, field);
  if (!f) return -1;
  const int mode = edit_select_mode(f);
  if (mode < 0) return -1;
  const bool selected = edit_is_item_selected(field, occurrence) == 1;
  if (selected && mode == 1) return 1;
  if (!selected && (mode == 1 || mode == 0)) {
    int occ = 0;
    const grp_record *g = group_of(f);
    int first = edit_group_first_selected(const_cast<grp_record *>(g), &occ);
    if (first >= 0) sm_o_bitop(first + 1, occ, BIT_CLR, N_SELECTED);
  }
  sm_o_bitop(field, occurrence, BIT_TOGL, N_SELECTED);
  return selected ? 1 : 0;
}

// A selection made in a list (a list box's widget): how 2 replaces the
// field's selection with the `count` occurrences given. A single-selection
// field takes exactly one (none only when it may stay empty); an occurrence
// outside the field or protected against entry refuses the whole selection.
// 1 accepted, 0 refused.
int inp_apply_list_selection(fld_element *element, int how, int flag, int count, const int32_t *occurrences) {
  (void)flag;
  scr_record *s = exe_current_screen();
  if (!s || !element || !element->field || how != 2 || count < 0 || (count > 0 && !occurrences)) return 0;
  fld_record *f = element->field;
  const int mode = edit_select_mode(f);
  if (mode < 0) return 0;
  const int field = f->elems[0].number;
  const int limit = member_occurrences(f);
  for (int i = 0; i < count; ++i) {
    const int o = occurrences[i];
    if (o < 1 || o > limit) return 0;
    if (edit_occ_protection_cur(field, o, PROT_ENTRY)) return 0;
  }
  if (mode != 2) {
    if (count > 1 || (count == 0 && mode == 1)) return 0;
    if (count == 0) {
      for (int o = 1; o <= limit; ++o)
        if (edit_is_item_selected(field, o) == 1) sm_o_bitop(field, o, BIT_CLR, N_SELECTED);
      return 1;
    }
    if (edit_is_item_selected(field, occurrences[0]) != 1) edit_select_toggle(field, occurrences[0]);
    return 1;
  }
  for (int o = 1; o <= limit; ++o) {
    bool want = false;
    for (int i = 0; i < count && !want; ++i) want = occurrences[i] == o;
    const bool have = edit_is_item_selected(field, o) == 1;
    if (want != have) sm_o_bitop(field, o, want ? BIT_SET : BIT_CLR, N_SELECTED);
  }
  return 1;
}

int edit_group_walk(int group, edit_group_walk_fn fn, void *data, int flags) {
  scr_record *s = exe_current_screen();
  if (!s || !fn || group < 0 || group >= static_cast<int>(s->n_groups)) return -1;
  const grp_record *g = group ? s->group_table[group] : nullptr;
  if (group && !g) return -1;
  if (g && g->n_members <= 0) return 0;
  uint32_t first = g ? static_cast<uint32_t>(g->first_elem) : 0;
  uint32_t last = g ? static_cast<uint32_t>(g->last_elem) : s->n_elems - 1;
  int count = 0;
  for (uint32_t i = first; i <= last && i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    fld_record *f = e->field;
    if (e != &f->elems[0]) continue;  // each field once, at its first element
    if (group_of(f) != g) continue;
    if (!g && f->widget_type != WT_RADIO) continue;
    const int occurrences = member_occurrences(f);
    const int upto = (flags & 2) ? 1 : occurrences;
    const int field = f->elems[0].number;
    for (int occ = 1; occ <= upto; ++occ) {
      if ((flags & 1) && edit_is_item_selected(field, occ) != 1) continue;
      // The function hears of the element that shows the occurrence (the
      // field's first when none does) and the occurrence itself.
      int shown = occ;
      int element = edit_elem_for_occ(field, &shown);
      if (fn(element ? element : field, occ, data)) return count + occ;
    }
    count += occurrences;
  }
  return 0;
}

int edit_group_walk_on(scr_record *screen, int group, edit_group_walk_fn fn, void *data, int flags) {
  if (!screen) return -1;
  scr_record *was = exe_current_screen();
  exe_set_current_screen(screen);
  int r = edit_group_walk(group, fn, data, flags);
  // The function may have closed the screen that was current.
  for (scr_record *w = exe_top_screen(); w && was; w = w->next)
    if (w == was) {
      exe_set_current_screen(was);
      break;
    }
  return r;
}

int edit_group_first_selected(grp_record *g, int *occurrence) {
  scr_record *s = exe_current_screen();
  FirstSelected fs;
  int index = g ? g->index : 0;
  if (s && edit_group_walk(index, note_first, &fs, 1) > 0) {
    if (occurrence) *occurrence = fs.occurrence;
    return fs.field - 1;
  }
  if (occurrence) *occurrence = -1;
  return -1;
}

int edit_group_clear(int group) {
  scr_record *s = exe_current_screen();
  if (!s || group < 1 || group >= static_cast<int>(s->n_groups) || !s->group_table[group]) return -1;
  grp_record *g = s->group_table[group];
  const bool single = mode_of_group(g) == 1;
  const int first = g->first_elem + 1;
  if (single && edit_is_item_selected(first, 1) == 1) return 0;
  if (edit_group_walk(group, clear_item, nullptr, 1) < 0) return -1;
  if (single && edit_group_first_selected(g, nullptr) < 0) sm_o_bitop(first, 1, BIT_SET, N_SELECTED);
  return 0;
}

edit_item_ref *edit_group_item_ref(edit_item_ref *ref, const char *name, int occurrence, int mode) {
  scr_record *s = exe_current_screen();
  if (!ref || !name || !s) return nullptr;
  // A block being loaded answers no references yet.
  if ((s->sflags & SF_LDB) && !(s->sflags & SF_LDB_ACTIVE)) return nullptr;
  grp_record *g = nullptr;
  for (uint32_t i = 1; i < s->n_groups && !g; ++i) {
    const char *gn = s->group_table[i] ? obj_name(s->group_table[i]) : nullptr;
    if (gn && std::strcmp(gn, name) == 0) g = s->group_table[i];
  }
  if (!g) return nullptr;
  edit_ref_init(ref);
  ref->kind = REF_GROUP | ((s->sflags & SF_LDB) ? REF_ON_LDB : 0);
  ref->length = static_cast<unsigned char>(edit_num_digits(g->n_occurs));
  ref->object = g;
  ref->screen = s;
  ref->data = nullptr;
  ref->occurrence = occurrence ? occurrence : 1;
  if (mode == REF_STRUCTURE) return ref;
  return edit_group_value(ref, ref->occurrence) == 0 ? ref : nullptr;
}

int edit_num_digits(int n) {
  int digits = 1;
  unsigned v = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  while (v >= 10) {
    v /= 10;
    ++digits;
  }
  return digits;
}

}  // extern "C"
