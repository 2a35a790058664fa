// Groups and selection.
//
// A group's items are numbered 1..n_occurs across its member fields in
// element order; a member contributes as many items as its group link counts
// occurrences. The selection state of an item is the selected flag of the
// element that shows it.
#include "executive/groups_selection.h"
#include "executive/executive_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/display.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

constexpr uint8_t kSelected = 0x10;       // element flag byte 2: selected
constexpr uint8_t kClearProtect = 0x04;   // element flag byte 2: kept by clears

bool must_keep_one(const grp_record *g) { return (g->gflags & 0x11) == GF_SINGLE; }
bool single(const grp_record *g) { return g->gflags & GF_SINGLE; }

fld_group_link *link_of(fld_record *f) {
  return reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
}

// Calls fn(field, occurrences) for each member of a group in element order.
template <typename Fn>
void for_each_member(grp_record *g, Fn fn) {
  scr_record *s = g->screen;
  if (!s) return;
  fld_record *last = nullptr;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i]->field;
    if (f == last) continue;
    last = f;
    fld_group_link *l = link_of(f);
    if (l && l->group == g && fn(f, l->occurrences > 0 ? l->occurrences : f->n_elems)) return;
  }
}

// The member field and occurrence of an item; false when there is none.
bool locate(grp_record *g, int item, fld_record **field, int *occ) {
  if (item < 1) return false;
  bool found = false;
  int base = 0;
  for_each_member(g, [&](fld_record *f, int count) {
    if (item <= base + count) {
      *field = f;
      *occ = item - base;
      found = true;
      return true;
    }
    base += count;
    return false;
  });
  return found;
}

// The selection of one item, through the edit bits of its occurrence
// (shown or held in a scrolling array's store).
int bit_op(fld_record *f, int occ, int op) {
  static const int kOps[] = {BIT_TST, BIT_CLR, BIT_SET, BIT_TOGL};
  if (op < GRP_TEST || op > GRP_TOGGLE) op = GRP_TEST;
  int old = edit_bitop_in_screen(f, occ, kOps[op], N_SELECTED);
  if (old >= 0 && op != GRP_TEST && f->screen) f->screen->sflags |= SF_REDISPLAY;
  return old;
}

// The marker stands in the cells in front of the element, as wide as the
// group's marker text (edit 55).
void dirty_marker_cell(grp_record *g, fld_element *e) {
  int width = 0;
  if (!ext_edit_data(&g->ext, ED_MARK_CHAR, &width) || width <= 0) width = 1;
  disp_dirty_form_span(e->field->screen, e->row, e->col - width, width);
}

grp_record *group_named(const char *name) {
  if (!name || !*name) return nullptr;
  edit_item_ref ref;
  if (!edit_ref_resolve(&ref, name, 0, 0, 0, REF_STRUCTURE)) return nullptr;
  grp_record *g = (ref.kind & REF_KIND_MASK) == REF_GROUP ? static_cast<grp_record *>(ref.object) : nullptr;
  edit_ref_free(&ref, 0);
  return g;
}

int read_number(const char *text, int length) {
  char buf[32];
  int n = 0;
  for (int i = 0; i < length && text && text[i] && n < 31; ++i) buf[n++] = text[i];
  buf[n] = '\0';
  return std::atoi(buf);
}

bool selectable(const fld_record *f) {
  return f->widget_type == WT_RADIO || f->widget_type == WT_TOGGLE || f->widget_type == WT_CHECK ||
         f->widget_type == WT_LIST;
}

}  // namespace

extern "C" {

int edit_group_item_op(grp_record *g, int item, int op) {
  fld_record *f = nullptr;
  int occ = 0;
  if (!g || !locate(g, item, &f, &occ)) return -1;
  return bit_op(f, occ, op);
}

int sm_select(const char *name, int item) {
  grp_record *g = group_named(name);
  if (!g || item < 1) return -1;
  int old = edit_group_item_op(g, item, GRP_SET);
  if (old == 0 && single(g)) {
    for (int i = 1; i <= g->n_occurs; ++i)
      if (i != item && edit_group_item_op(g, i, GRP_TEST) == 1) edit_group_item_op(g, i, GRP_CLEAR);
  }
  return old;
}

int sm_deselect(const char *name, int item) {
  grp_record *g = group_named(name);
  if (!g || item < 1 || must_keep_one(g)) return -1;
  return edit_group_item_op(g, item, GRP_CLEAR);
}

int sm_isselected(const char *name, int item) {
  grp_record *g = group_named(name);
  if (!g || item < 1) return -1;
  // Errors of the bit operation (-2, -3) pass through.
  return edit_group_item_op(g, item, GRP_TEST);
}

int edit_group_nth_selected(grp_record *g, int n) {
  if (!g || n < 1) return 0;
  for (int i = 1; i <= g->n_occurs; ++i)
    if (edit_group_item_op(g, i, GRP_TEST) == 1 && --n == 0) return i;
  return 0;
}

int edit_group_selected_count(grp_record *g) {
  if (!g) return 0;
  if (must_keep_one(g)) return 1;
  int count = 0;
  for (int i = 1; i <= g->n_occurs; ++i)
    if (edit_group_item_op(g, i, GRP_TEST) == 1) ++count;
  return count;
}

int edit_group_max_occurs(grp_record *g) {
  if (!g) return 0;
  return single(g) ? 1 : g->n_occurs;
}

int edit_group_value(edit_item_ref *ref, int n) {
  if (!ref || (ref->kind & REF_KIND_MASK) != REF_GROUP) return -1;
  auto *g = static_cast<grp_record *>(ref->object);
  if (n == 0) n = 1;
  if (n < 0 || n > edit_group_max_occurs(g)) return -1;
  const int len = ref->length;
  if (!(ref->flags & REF_OWNS_DATA) || !ref->data) {
    ref->data = static_cast<char *>(sm_fmalloc(size_t(len) + 1));
    if (!ref->data) return -1;
    ref->flags |= REF_OWNS_DATA;
  }
  std::memset(ref->data, ' ', size_t(len));
  ref->data[len] = '\0';
  int item = edit_group_nth_selected(g, n);
  if (item > 0) {
    char digits[16];
    int k = std::snprintf(digits, sizeof digits, "%d", item);
    if (k <= len) std::memcpy(ref->data + (len - k), digits, size_t(k));
  }
  ref->occurrence = n;
  return 0;
}

int edit_group_store(edit_item_ref *ref, const char *text) {
  if (!ref || (ref->kind & REF_KIND_MASK) != REF_GROUP) return -1;
  auto *g = static_cast<grp_record *>(ref->object);
  int old_item = read_number(ref->data, ref->length);
  int new_item = read_number(text, 255);
  if (old_item == new_item) return 0;
  bool selected = new_item > 0 && edit_group_item_op(g, new_item, GRP_SET) >= 0;
  if (selected && single(g)) {
    // A single-selection group keeps only the new item.
    for (int i = 1; i <= g->n_occurs; ++i)
      if (i != new_item && edit_group_item_op(g, i, GRP_TEST) == 1) edit_group_item_op(g, i, GRP_CLEAR);
  } else if ((selected || (new_item == 0 && !must_keep_one(g))) && old_item > 0) {
    edit_group_item_op(g, old_item, GRP_CLEAR);
  }
  if (ref->data) edit_group_value(ref, ref->occurrence);
  return 1;
}

int edit_is_item_selected(int field, int occ) {
  scr_record *s = exe_current_screen();
  fld_record *f = s ? scr_field_of_elem(s, field) : nullptr;
  if (!f || !selectable(f)) return -1;
  if (occ == 0) occ = edit_elem_occurrence(s->elem_table[field - 1]);
  int max = f->scroll ? f->scroll->max_occurs : f->n_elems;
  if (occ < 1 || occ > max) return 0;
  int r = bit_op(f, occ, GRP_TEST);
  return r < 0 ? 0 : r;
}

int edit_group_clear_all(grp_record *g) {
  if (!g) return -1;
  // Clearing protection does not apply; a group that must keep one item
  // gets its first item back, as the group clear gives it.
  for (int i = 1; i <= g->n_occurs; ++i) edit_group_item_op(g, i, GRP_CLEAR);
  if (must_keep_one(g) && g->n_members > 0) edit_group_item_op(g, 1, GRP_SET);
  return 0;
}

void edit_group_sel_range_note(fld_record *f, int occ, int selected) {
  fld_group_link *l = f ? link_of(f) : nullptr;
  if (!l || occ < 1) return;
  if (selected) {
    if (l->sel_first == 0 || l->sel_first > occ) l->sel_first = occ;
    if (l->sel_last < occ) l->sel_last = occ;
    return;
  }
  if (l->sel_last == occ) --l->sel_last;
  if (l->sel_first == occ) ++l->sel_first;
  if (l->sel_last < l->sel_first) l->sel_first = l->sel_last = 0;
}

void edit_group_sel_range_shift(fld_record *f, int occ, int delta) {
  fld_group_link *l = f ? link_of(f) : nullptr;
  if (!l || delta == 0 || l->sel_first == 0) return;
  // Only bounds at or after the occurrence move; a moved bound that falls
  // below it lands on it (the last one just before it).
  if (l->sel_first >= occ && (l->sel_first += delta) < occ) l->sel_first = occ;
  if (l->sel_last >= occ && (l->sel_last += delta) < occ) l->sel_last = occ - 1;
  if (l->sel_last < l->sel_first) l->sel_first = l->sel_last = 0;
}

long edit_id_int_value(int space, int id, int occurrence) {
  char buf[256];
  int n = edit_obj_read_text(space, id, occurrence, buf);
  long value = 0;
  bool negative = false;
  for (int i = 0; i < n; ++i) {
    if (buf[i] == '-') negative = true;
    else if (buf[i] >= '0' && buf[i] <= '9') value = value * 10 + (buf[i] - '0');
  }
  return negative ? -value : value;
}

int edit_clear_unprot_selections(void) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  // Clearing everything (edit_clear_all) ignores clearing protection.
  const bool honour = fw::exe::state().snapshots.honour_cprotect;
  fld_record *last = nullptr;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i]->field;
    if (f == last || !selectable(f)) continue;
    last = f;
    if (f->scroll) {
      // Occurrences held in the array's store are cleared through their
      // edit bits, each keeping its own clearing protection.
      const int top = f->scroll->top_occ > 0 ? f->scroll->top_occ : 1;
      const int used = scrl_count_used_of(f->scroll);
      for (int occ = 1; occ <= used; ++occ) {
        if (occ >= top && occ < top + f->n_elems) continue;
        if (edit_bitop_in_screen(f, occ, BIT_TST, N_SELECTED) == 1 &&
            (!honour || edit_bitop_in_screen(f, occ, BIT_TST, N_CPROTECT) != 1))
          edit_bitop_in_screen(f, occ, BIT_CLR, N_SELECTED);
      }
    }
    for (int k = 0; k < f->n_elems; ++k) {
      uint8_t &b = f->elems[k].eflags[2];
      if ((b & kSelected) && (!honour || !(b & kClearProtect))) {
        b = static_cast<uint8_t>(b & ~kSelected);
        f->elems[k].eflags[3] |= EF3_REPAINT;
      }
    }
  }
  for (uint32_t i = 1; i < s->n_groups; ++i) {
    grp_record *g = s->group_table[i];
    if (g && must_keep_one(g) && g->n_members > 0 && edit_group_nth_selected(g, 1) == 0)
      edit_group_item_op(g, 1, GRP_SET);
  }
  s->sflags |= SF_REDISPLAY;
  return 0;
}

// Markers are drawn by the character display only; a presentation driver
// draws its own.
void edit_group_marks_down(void) {
  scr_record *s = exe_current_screen();
  if (!s || pi_notify_hook) return;
  for (uint32_t i = 1; i < s->n_groups; ++i) {
    grp_record *g = s->group_table[i];
    if (!g || !(g->gflags & GF_MARKS)) continue;
    for_each_member(g, [g](fld_record *f, int) {
      for (int k = 0; k < f->n_elems; ++k) dirty_marker_cell(g, &f->elems[k]);
      return false;
    });
  }
  s->sflags |= SF_MARKS_DOWN;
}

void edit_group_marks_up(void) {
  scr_record *s = exe_current_screen();
  if (s && !pi_notify_hook) s->sflags &= ~SF_MARKS_DOWN;
}

void edit_group_mark_redraw(fld_element *e) {
  if (!e || pi_notify_hook || !e->field->screen) return;
  if (e->field->screen->sflags & SF_MARKS_DOWN) return;
  fld_group_link *l = link_of(e->field);
  if (l && l->group && (l->group->gflags & GF_MARKS)) dirty_marker_cell(l->group, e);
}

void edit_group_members_repaint(void) {
  scr_record *s = exe_current_screen();
  if (!s || pi_notify_hook) return;
  for (uint32_t i = 0; i < s->n_elems; ++i)
    // Elements not read yet (selections ahead of the fields) have no field.
    if (s->elem_table[i] && link_of(s->elem_table[i]->field)) s->elem_table[i]->eflags[3] |= EF3_REPAINT;
}

}  // extern "C"
