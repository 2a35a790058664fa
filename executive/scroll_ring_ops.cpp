// Operations on a whole ring of synchronised arrays: clearing the
// occurrences scrolled out of view, inserting and deleting occurrences in
// every array at once, and validating the ring row by row.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/grid_descriptor.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"

namespace fw::exe {
// scrl_ring_clear sets this before it moves the view and resets it to (nullptr, 0) on both ways
// out after that, so a new exit there must reset it too.
void scroll_capture_set(const fld_record *field, int occurrence);
}

namespace {


void notify(int code, int arg, void *data) {
  if (pi_notify_hook) pi_notify_hook(code, arg, data);
}

std::vector<fld_scroll_info *> ring_of(fld_scroll_info *sc) { return fw::exe::scroll_ring(sc); }

// The ring in screen order (by first element number).
std::vector<fld_scroll_info *> screen_order(fld_scroll_info *sc) {
  // The ring starts at whichever array was passed in. Sorting gives all members the same front and
  // back, which scrl_ring_validate relies on.
  std::vector<fld_scroll_info *> all = ring_of(sc);
  std::sort(all.begin(), all.end(), [](fld_scroll_info *a, fld_scroll_info *b) {
    return a->field->elems[0].number < b->field->elems[0].number;
  });
  return all;
}

int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }

// Bit 0x80 of byte 2 says the occurrence has its own protection in byte 3; otherwise byte 2's low
// nibble holds it. Bytes 0x83 and 0x04 give 4, not 3.
int protection(const uint8_t *ef) { return (ef[2] & 0x80) ? (ef[3] & 0x0F) : (ef[2] & 0x0F); }

bool grouped(const fld_record *f) { return ext_find(const_cast<ext_node **>(&f->ext), EXT_GROUP_LINK) != nullptr; }

// The protection bits of a stored occurrence, -1 when it cannot be read.
int stored_protection(fld_scroll_info *sc, int occ) {
  edit_item_ref ref;
  edit_ref_init(&ref);
  ref.kind = REF_STORED_OCC;
  ref.object = &sc->field->elems[0];
  ref.screen = sc->field->screen;
  ref.length = static_cast<unsigned char>(sc->field->length);
  ref.occurrence = occ;
  // With no data buffer set, scrl_store_get allocates one, which edit_ref_free releases below. It
  // fails for an occurrence beyond the held count.
  const int rc = scrl_store_get(&ref);
  const int p = rc == 0 ? protection(ref.elem_flags) : -1;
  edit_ref_free(&ref, 0);
  return p;
}

// The last occurrence of an array, at most its in-use count, that is
// protected against clearing; 0 when none.
int last_protected(fld_scroll_info *sc, int mask) {
  if (!mask) return 0;
  for (int occ = std::min(scrl_count_used_of(sc), sc->store[SCRL_W_HELD]); occ >= 1; --occ) {
    const int p = stored_protection(sc, occ);
    if (p > 0 && (p & mask)) return occ;
  }
  return 0;
}

void clear_array(fld_scroll_info *r, int keep, bool reset_all, int mask) {
  fld_record *f = r->field;
  if (r->elem_flags[1] & EF1_WORD_WRAP) {
    // A word-wrapped array is one text: emptied whole unless its template
    // is protected against clearing.
    if (reset_all || !(protection(r->elem_flags) & mask)) wrap_reset_text(r);
    return;
  }
  // The used count is no longer exact; the next scrl_count_used_of walks down from last_left, or
  // from the held count when that is 0.
  r->store[SCRL_W_FLAGS] &= ~SCRL_EXACT;
  int last_left = 0;
  // The view is back at occurrence 1 by now, so occurrences 1 to n_elems are the shown ones and
  // stay as they are.
  for (int occ = f->n_elems + 1; occ <= keep && occ <= r->store[SCRL_W_HELD]; ++occ) {
    const int p = stored_protection(r, occ);
    // An unreadable occurrence gives -1, which has every bit set; without the p > 0 test it would
    // pass as protected.
    if (!reset_all && p > 0 && (p & mask)) {
      last_left = occ;
      continue;
    }
    edit_item_ref blank;
    if (!scrl_blank_ref(&blank, r)) continue;
    blank.occurrence = occ;
    scrl_store_put(&blank);
    edit_ref_free(&blank, 0);
  }
  r->store[SCRL_W_USED] = last_left;
  if (reset_all) sm_t_bitop(f->elems[0].number, BIT_CLR, N_OPROTECT);
  // A grouped array's group forgets the selections it had beyond what is
  // left (the shown occurrences and the protected ones kept).
  if (auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK))) {
    // With 5 shown and nothing protected, left is 5: a selection 7 to 9 is dropped, and 3 to 9
    // becomes 3 to 5.
    const int left = std::max<int>(f->n_elems, last_left);
    if (link->sel_first > left) link->sel_first = link->sel_last = 0;
    else if (link->sel_last > left) link->sel_last = left;
  }
}

}  // namespace

extern "C" {

// Returns the view to the top, sizes the ring to what must survive, blanks the hidden occurrences
// and reloads the elements. Returns -1 without clearing when there are no elements or the view
// cannot move.
int scrl_ring_clear(fld_scroll_info *sc, int flags) {
  if (!sc || !sc->field || !sc->field->n_elems) return -1;
  fld_record *f = sc->field;
  const bool self = flags & SCRL_CLEAR_SELF, reset = flags & SCRL_CLEAR_RESET;
  const int mask = fw::exe::state().scroll_store.clear_mask;
  fw::exe::scroll_capture_set(f, top_of(sc));
  std::vector<fld_scroll_info *> ring = ring_of(sc);
  if (pi_notify_hook && top_of(sc) > 1) {
    // The presentation layer hears of override attributes of occurrences
    // that scroll out of view as the view returns to the top.
    for (fld_scroll_info *r : ring)
      for (int i = 0; i < r->field->n_elems; ++i) {
        fld_element *e = &r->field->elems[i];
        const int occ = top_of(r) + i;
        // With 3 elements and top 2, the elements show 2, 3 and 4; only 4 leaves the view and is
        // reported.
        if (!e->override_attr || occ <= r->field->n_elems) continue;
        struct { fld_element *element; uint32_t attr; int override_flag; } rec{e, e->override_attr, 1};
        notify(PI_N_FIELD_ATTR, occ, &rec);
      }
  }
  if (scrl_form_set_top(f->screen, f->elems[0].number, 1, 0) != 0) {
    fw::exe::scroll_capture_set(nullptr, 0);
    return -1;
  }
  // The size the whole ring needs. Under SCRL_CLEAR_SELF the other arrays count with all they use,
  // so 5 shown, 12 used elsewhere and a last protected occurrence 8 here give 12.
  int keep = f->n_elems;
  if (self || mask) {
    for (fld_scroll_info *r : ring) {
      int n;
      if (self && r != sc) n = scrl_count_used_of(r);
      else if (r == sc && reset) n = 0;
      else n = last_protected(r, PROT_CLEAR);
      keep = std::max(keep, n);
    }
  }
  // Occurrences past keep go by shrinking the ring; clear_array blanks only those between the
  // shown ones and keep.
  scrl_ring_alloc(sc, keep);
  for (fld_scroll_info *r : ring) {
    if (self && r != sc) continue;
    clear_array(r, keep, reset && r == sc, mask);
  }
  fw::exe::scroll_capture_set(nullptr, 0);
  edit_scroll_ind_mark(&f->elems[0]);
  scrl_ring_load_visible(sc);
  return 0;
}

// Positive counts insert and negative ones delete. Returns how many occurrences moved, 0 for none,
// or -1 on failure.
int scrl_ring_insdel(fld_scroll_info *sc, int occ, int count) {
  if (!sc || count == 0) return 0;
  // Called for its effect: each array's used count is cached as exact, with shown occurrences read
  // from their elements.
  for (fld_scroll_info *r : ring_of(sc)) scrl_count_used_of(r);
  scrl_ring_update_visible(sc);
  notify(PI_N_SCROLL_BATCH2, 1, nullptr);
  // Both calls walk the ring themselves, so one call on sc is enough. An insert may be cut short:
  // with 4 shown, 10 held and a maximum of 12, asking for 5 requests only 2.
  const int moved = count > 0 ? scrl_store_insert(sc, occ, count) : scrl_store_delete(sc, occ, -count);
  // Reloaded even after a failure, since some arrays may have moved before another one failed.
  scrl_ring_load_visible(sc);
  notify(PI_N_SCROLL_BATCH2, 0, nullptr);
  if (moved > 0) {
    edit_scroll_ind_mark(&sc->field->elems[0]);
    // The grid follows by the number really moved, not the number asked for.
    grid_ring_follow_row(sc, occ, count > 0 ? moved : -moved);
  }
  return moved;
}

// Validates rows from to to, finishing a row across all arrays before the next, and returns -1 at
// the first failure.
int scrl_ring_validate(fld_scroll_info *sc, int from, int to) {
  if (!sc || !sc->field) return 0;
  std::vector<fld_scroll_info *> order = screen_order(sc);
  // Only the first array in screen order acts when from is 1, and only the last otherwise. Calls
  // for the other members return 0, so the ring is not validated once per array.
  if ((from == 1 && order.front() != sc) || (from != 1 && order.back() != sc)) return 0;
  auto excused = [](const fld_scroll_info *r) {
    return (protection(r->elem_flags) & PROT_VALID) || grouped(r->field);
  };
  int noted = 0;
  if (from == 1) {
    const fld_scroll_info *first = order.front();
    // With top 3 and 4 elements the last shown row is 6; if to is 10, noted becomes 6. It stays 0
    // when to does not reach past the view.
    const int last_shown = top_of(first) + first->field->n_elems - 1;
    if (last_shown < to) noted = last_shown;
  }
  // Excused arrays may still show elements whose own flags differ from the template, so the rows
  // up to noted are checked even then.
  if (std::all_of(order.begin(), order.end(), excused)) {
    if (!noted) return 0;
    to = noted;
  }
  const bool buttons = prop_compat_flags() & APP_VALIDATE_PUSH_BUTTONS;
  for (int row = from; row <= to; ++row) {
    for (fld_scroll_info *r : order) {
      fld_record *f = r->field;
      if (f->widget_type == WT_DATA && (f->elems[0].eflags[1] & EF1_MENU_ITEM)) continue;
      if (!buttons && (f->widget_type == WT_PUSH || (f->widget_type == WT_LIST && edit_select_mode(f) < 0)))
        continue;
      const int idx = row - top_of(r);
      // A shown row is validated through its own element and that element's flags: with top 3, row
      // 5 is the third element. Other rows go by occurrence number under the first element, judged
      // by the array's template flags.
      if (row <= noted && idx >= 0 && idx < f->n_elems) {
        fld_element *e = &f->elems[idx];
        if ((protection(e->eflags) & PROT_VALID) || grouped(f)) continue;
        if (val_fld_occ(e->number, 0, K_SVAL) < 0) return -1;
      } else {
        if (protection(r->elem_flags) & PROT_VALID) continue;
        if (val_fld_occ(f->elems[0].number, row, K_SVAL) < 0) return -1;
      }
    }
  }
  return 0;
}

}  // extern "C"
