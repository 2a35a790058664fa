// The tab-order search and the candidate test every logical navigation key
// relies on, and the keys built on them (TAB, BACK, NL, HOME, EMOH).
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/display.h"
#include "display/grids.h"
#include "executive/field_editing.h"
#include "executive/executive.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "display/tab_decks.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/runtime_options.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// Searches for the element the cursor goes to next, then moves it there for the keys.
// nav_next_field packs the request into a Walk and runs walk_pass, following next-field and
// previous-field edits unless told not to, and a second time in plain element order if that found
// nothing. walk_pass gets positions from step or edit_targets, tests them with nav_can_enter and
// lets accept settle cards and groups. Answers depend on the screen's cur_group, cur_elem and
// sflags, and accept swaps cur_group for a moment. Searches use 0-based indexes; element numbers
// and the goto calls are 1-based.
constexpr uint32_t kBlankAttr = 8;
constexpr uint8_t kListBoxFlag = 0x04;  // fld eflags[2]: list box skipped when empty

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

scr_record *cur() { return exe_current_screen(); }

int count(const scr_record *s) { return s ? static_cast<int>(s->n_elems) : 0; }

// Gives null for an index out of range and for a null screen, whose count is 0, so callers may
// pass -1 and test the result.
fld_element *at(scr_record *s, int idx) { return idx >= 0 && idx < count(s) ? s->elem_table[idx] : nullptr; }

grp_record *group_of(const fld_element *e) {
  if (!e) return nullptr;
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&e->field->ext, EXT_GROUP_LINK));
  return link ? link->group : nullptr;
}

bool is_menu_field(const fld_element *e) { return e->eflags[1] & EF1_MENU_ITEM; }

// Pointer subtraction works because a field's elements lie in one contiguous array.
int elem_pos(const fld_element *e) { return static_cast<int>(e - e->field->elems); }

// Element numbers start at 1 and elem_table indexes at 0, hence the -1 here and in last_idx.
int first_idx(const fld_record *f) { return f->elems[0].number - 1; }
int last_idx(const fld_record *f) { return f->elems[f->n_elems - 1].number - 1; }

// The arrays of a field's synchronised ring on its screen, in screen order
// (the field alone when it is in no ring).
std::vector<fld_record *> ring_of(fld_record *f) {
  // The field must have a scroll block, since the first pass of the loop reads through it; callers
  // test f->scroll first.
  std::vector<fld_record *> out;
  fld_scroll_info *sc = f->scroll;
  fld_scroll_info *p = sc;
  do {
    if (p->field && p->field->screen == f->screen && p->field->n_elems > 0) out.push_back(p->field);
    // A ring closes on its own first block, while an array in no ring may have a null link; either
    // ends the loop.
    p = p->ring_next;
  } while (p && p != sc);
  if (out.empty()) out.push_back(f);
  std::sort(out.begin(), out.end(),
            [](const fld_record *a, const fld_record *b) { return a->elems[0].number < b->elems[0].number; });
  return out;
}

// Occurrences the array's store holds (the onscreen count for an array
// that does not scroll).
int held(const fld_record *f) {
  if (!f->scroll) return f->n_elems;
  // Not less than the rows on screen: a store holding 2 occurrences behind 7 elements gives 7, so
  // the blank rows shown still count as positions.
  return std::max(f->scroll->store[SCRL_W_HELD], static_cast<int>(f->n_elems));
}

// Occurrences count from 1, so a field that does not scroll, or has no top set yet, shows
// occurrence 1 in its first element.
int top_of(const fld_record *f) { return f->scroll && f->scroll->top_occ > 0 ? f->scroll->top_occ : 1; }

// The element that shows absolute occurrence occ of the field, or null.
fld_element *showing(fld_record *f, int occ) {
  // With top_occ 4 and three elements, occurrences 4 to 6 are shown: occurrence 5 gives i = 1, the
  // second element, and occurrence 3 gives i = -1, hence null.
  const int i = occ - top_of(f);
  return i >= 0 && i < f->n_elems ? &f->elems[i] : nullptr;
}

bool occ_empty(const fld_element *e, int occ) {
  return nav_occ_is_empty(e->number, occ, e->field->widget_type) != 0;
}

// The lighter test for menu items: it looks at content and the blank attribute, and leaves
// protection and group membership aside.
int simple_test(fld_element *e, int occ) {
  if (occ_empty(e, occ)) return 0;
  return (fld_elem_attr(e) & kBlankAttr) ? 0 : 1;
}

// Answers 1 for a position that takes the cursor, and 0 or -1 for one that does not. The walk
// passes over both refusals but remembers a -1, so the two are not interchangeable.
int full_test(scr_record *s, fld_element *e, int occ, int flags) {
  grp_record *g = group_of(e);
  if (flags & VF_GROUP) {
    // Stays -1 when there is neither a current group nor a current list box; then nothing counts
    // as the same group and nothing is refused for being outside it.
    int same = -1;  // undecided
    if (s->cur_group)
      same = g == s->cur_group;
    else if (s->cur_elem && s->cur_elem->field->widget_type == WT_LIST)
      same = e->field == s->cur_elem->field;
    // When changing groups, a member of another group is taken here before any protection test,
    // because accept afterwards looks for an item of that group that can be entered. Without
    // VF_CHANGE the search is confined to the current group or list box.
    if (flags & VF_CHANGE) {
      if (same == 1) return -1;
      if (g) return 1;
    } else if (same == 0) {
      return -1;
    }
  }
  const bool list_flagged = e->field->widget_type == WT_LIST && (e->eflags[2] & kListBoxFlag);
  // An empty occurrence is refused in groups and flagged list boxes. NAV_KEEP_EMPTY lifts that,
  // except when the application property is 1.
  if ((g || list_flagged) && occ_empty(e, occ) &&
      !((flags & NAV_KEEP_EMPTY) && sm_prop_get_int(PR_APPLICATION, PR_KOV5_PROT_EMPTY_LB) != 1))
    return 0;
  const int prot = edit_occ_protection_cur(e->number, occ, EDIT_PROTECT_ALL);
  // Tab protection alone normally keeps the cursor out. Under VF_NOPROT a position is refused only
  // when it is protected from both entry and tabbing.
  if (!(flags & VF_NOPROT)) {
    if (prot & EDIT_TPROTECT) return 0;
  } else if ((prot & (EDIT_EPROTECT | EDIT_TPROTECT)) == (EDIT_EPROTECT | EDIT_TPROTECT)) {
    return 0;
  }
  if (grid_member_focus_protected(e->field)) return 0;
  // In a wrapped field the answer is whether the line exists, so that the cursor does not land
  // beyond the text.
  if ((e->eflags[1] & EF1_WORD_WRAP) && wrap_context_of(e->field)) return wrap_line_exists(e, occ > 0 ? occ : 0, 0);
  return 1;
}

// A parsed next-field or previous-field edit: up to two targets.
struct EditTargets {
  int field[2] = {-1, -1};  // 0-based element index, -1 none
  int occ[2] = {0, 0};
  // Set when the edit exists, even if neither target could be resolved; both indexes are then -1
  // and the walk falls back to the plain step.
  bool present = false;
};

// Turns one target's text into a 0-based index, or -1 when it is blank, malformed, out of range or
// on another screen. occ is set to 0 for non-blank text and gets a value only for an occurrence of
// a scrolling array.
int resolve_target(scr_record *s, const fld_element *from, std::string text, int *occ) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return -1;
  text = text.substr(b);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  *occ = 0;
  if (text[0] == '+' || text[0] == '-') {
    // A relative field number counts fields from the element's own.
    char *end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // Requires a number that uses up the whole text. From element 5, "+2" gives target 7 and index
    // 6; "+2x" is refused, and so is "-5", whose target 0 is below 1.
    if (end == text.c_str() || *end) return -1;
    const long target = from->number + n;
    return target >= 1 && target <= count(s) ? static_cast<int>(target - 1) : -1;
  }
  edit_item_ref ref;
  edit_item_ref *r = edit_ref_resolve_on(&ref, s, text.c_str(), 0, 0, 0, REF_STRUCTURE);
  if (!r) return -1;
  int idx = -1;
  const int kind = r->kind & REF_KIND_MASK;
  if (kind == REF_GROUP) {
    auto *g = static_cast<grp_record *>(r->object);
    const int item = r->occurrence > 0 ? r->occurrence : 1;
    // Without an occurrence a group means its first item. With first_elem 4, item 3 gives index 6,
    // provided the group has that many members and its last element is not passed.
    if (g && item <= g->n_members && g->first_elem + item - 1 <= g->last_elem) idx = g->first_elem + item - 1;
  } else if (kind <= REF_STORED_OCC) {
    auto *el = static_cast<fld_element *>(r->object);
    if (el && el->field && el->field->screen == s) {
      idx = el->number - 1;
      if (kind != REF_ELEMENT && el->field->scroll && r->occurrence > 0) *occ = r->occurrence;
    }
  }
  // The index and occurrence are copied out before the reference is released.
  edit_ref_free(r, 0);
  return idx;
}

EditTargets edit_targets(scr_record *s, fld_element *from, int flags, int dir) {
  EditTargets t;
  const int type = dir > 0 ? ED_NEXTFLD : ED_PREVFLD;
  ext_node **list = &from->field->ext;
  const bool one_stop = (flags & (VF_GROUP | VF_CHANGE)) == (VF_GROUP | VF_CHANGE) && !(flags & NAV_MENU);
  // When a group counts as one stop, the edit is read from the group and not from the member the
  // walk stands on.
  if (one_stop) {
    if (grp_record *g = group_of(from)) list = &g->ext;
  }
  if (tab_widget_hidden(from->field)) return t;  // a widget its cards hide names no target
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  if (!d || len <= 0) return t;
  std::string text(reinterpret_cast<const char *>(d), static_cast<size_t>(len));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  t.present = true;
  // "3|7" gives "3" as first target and "7" as second. Without a bar, find returns npos and substr
  // takes the whole text.
  const size_t bar = text.find('|');
  t.field[0] = resolve_target(s, from, text.substr(0, bar), &t.occ[0]);
  if (bar != std::string::npos) t.field[1] = resolve_target(s, from, text.substr(bar + 1), &t.occ[1]);
  return t;
}

// What stays fixed during one search; the moving position is passed separately as an index and an
// occurrence.
struct Walk {
  scr_record *s;
  int flags, dir;
  bool offscreen;
  tab_card *card;  // NAV_ON_CARD from a tab card: only widgets on it are taken
};

// The next position in the direction without edits: (index, occurrence),
// occurrence 0 meaning the element itself.
void step(const Walk &w, int &idx, int &occ) {
  fld_element *e = at(w.s, idx);
  const int n = count(w.s);
  if (w.offscreen && e && e->field->scroll) {
    fld_record *f = e->field;
    // The absolute occurrence of the position: with occ 0 it follows from the element, so the
    // second element of an array scrolled to top 4 stands for occurrence 5.
    const int a = occ ? occ : top_of(f) + elem_pos(e);
    // A ring of synchronised arrays is walked row by row: across its arrays
    // in screen order, and from its edge array on to the next occurrence of
    // the array at its other edge.
    const std::vector<fld_record *> ring = ring_of(f);
    const auto here = std::find(ring.begin(), ring.end(), f) - ring.begin();
    const bool edge = w.dir > 0 ? here + 1 == static_cast<long>(ring.size()) : here == 0;
    // With occ 0 the position is on screen, and the plain step below reaches the neighbouring
    // array by element order. Off screen there is no neighbouring element, so the array is
    // switched here and occ is kept.
    if (!edge && occ) {
      // Off screen the walk stays on this occurrence in the next array.
      fld_record *to = ring[static_cast<size_t>(here + (w.dir > 0 ? 1 : -1))];
      idx = w.dir > 0 ? first_idx(to) : last_idx(to);
      return;
    }
    const int next = a + (w.dir > 0 ? 1 : -1);
    // With three elements, top 1 and five held occurrences, a forward walk from the third element
    // gives occurrence 4, then 5; 6 exceeds the held count and control falls through to the step
    // that leaves the array.
    if (edge && next >= 1 && next <= held(f)) {
      fld_record *to = w.dir > 0 ? ring.front() : ring.back();
      if (fld_element *shown = showing(to, next)) {
        idx = shown->number - 1;
        occ = 0;
      } else {
        // An off-screen position borrows the array's edge element in the walking direction, so
        // that the plain step from it leaves the array instead of going back through its shown
        // rows.
        idx = w.dir > 0 ? last_idx(to) : first_idx(to);
        occ = next;
      }
      return;
    }
  }
  // Wraps at both ends of the element table; walk_pass is what stops the circle.
  idx = w.dir > 0 ? (idx + 1 >= n ? 0 : idx + 1) : (idx - 1 < 0 ? n - 1 : idx - 1);
  occ = 0;
  // Entering a scrolling array from outside (its ring included) starts at
  // its first occurrence forward, its last held one backward.
  fld_element *ne = at(w.s, idx);
  const auto in_ring = [](fld_record *a, fld_record *b) {
    const std::vector<fld_record *> r = ring_of(a);
    return std::find(r.begin(), r.end(), b) != r.end();
  };
  // Moving between arrays of the same ring is not an entry; without the in_ring test, each change
  // of column would jump back to the first or last occurrence.
  if (w.offscreen && ne && ne->field->scroll && (!e || !e->field->scroll || !in_ring(ne->field, e->field))) {
    fld_record *f = ne->field;
    const int want = w.dir > 0 ? 1 : held(f);
    if (fld_element *shown = showing(f, want)) {
      idx = shown->number - 1;
    } else {
      idx = w.dir > 0 ? first_idx(f) : last_idx(f);
      occ = want;
    }
  }
}

// Whether the candidate is taken (after it passed the candidate test), and
// where the cursor goes (a group is entered at its first enterable item).
bool accept(const Walk &w, int &idx, int &occ) {
  scr_record *s = w.s;
  fld_element *e = at(s, idx);
  // A refusal here does not end the search: the walk goes on from this candidate, because the
  // caller passes copies of its position.
  if (w.card && !tab_widget_on_card(w.card, e)) return false;
  grp_record *g = group_of(e);
  if (!g || g == s->cur_group) return true;
  const bool one_stop = (w.flags & (VF_GROUP | VF_CHANGE)) == (VF_GROUP | VF_CHANGE) && !(w.flags & NAV_MENU);
  // A group that is one stop is offered at its first element only; otherwise it would come up once
  // for each member.
  if (one_stop && idx != g->first_elem) return false;
  grp_record *saved = s->cur_group;
  // Makes the group current so that the VF_GROUP test keeps the inner search among its members,
  // and with VF_CHANGE removed those members are not refused as the same group. The saved group
  // must be put back on every path.
  s->cur_group = g;
  const int dflags = (w.flags & ~VF_CHANGE) | VF_OFFSCREEN;
  bool ok = nav_can_enter(idx, occ, dflags) == 1;
  if (!ok) {
    int o = occ;
    const int found = nav_next_field(idx, &o, dflags, 1);
    // Without VF_GROUP the inner search may run out of the group, so a result outside it does not
    // count.
    if (found >= 0 && group_of(at(s, found)) == g) {
      idx = found;
      occ = o;
      ok = true;
    }
  }
  s->cur_group = saved;
  return ok;
}

// Bounds the number of steps in a pass. Ten elements, three of them a scrolling array holding 8
// occurrences, give 18; each array is added once, at its first element.
int positions(const Walk &w) {
  int total = count(w.s);
  if (!w.offscreen) return total;
  for (int i = 0; i < count(w.s); ++i) {
    fld_record *f = w.s->elem_table[i]->field;
    if (f->scroll && first_idx(f) == i) total += held(f);
  }
  return total;
}

// One pass of the walk; -1 when it found nothing.
int walk_pass(const Walk &w, int start, int start_occ, int &out_occ, bool edits, bool single, bool first_edit_only) {
  const int n = count(w.s);
  int idx = start, occ = start_occ;
  bool outside = start < 0 || start >= n;
  const int limit = positions(w);
  int refused = -1, refused_occ = 0;
  for (int tries = 0; tries < limit + 1; ++tries) {
    int cand = -1, cocc = 0;
    bool from_edit = false;
    // From outside the table the first candidate is the end element itself, not the one beyond it,
    // and no edit is consulted for it.
    if (outside) {
      outside = false;
      cand = w.dir > 0 ? 0 : n - 1;
      fld_element *ce = at(w.s, cand);
      if (w.offscreen && ce->field->scroll) {
        const int want = w.dir > 0 ? 1 : held(ce->field);
        if (fld_element *shown = showing(ce->field, want)) cand = shown->number - 1;
        else cocc = want;
      }
    } else {
      fld_element *from = at(w.s, idx);
      if (edits && from) {
        if (first_edit_only) edits = false;
        EditTargets t = edit_targets(w.s, from, w.flags, w.dir);
        if (t.present) {
          // Group, card and protection flags are dropped, so an edit may lead out of the current
          // group. A target that can be entered is returned at once, without going through accept.
          const int base = w.flags & NAV_MENU;
          if (t.field[0] >= 0 && nav_can_enter(t.field[0], t.occ[0], base | NAV_HIDDEN_ONLY | VF_OFFSCREEN) == 1) {
            out_occ = t.occ[0];
            return t.field[0];
          }
          if (t.field[1] >= 0 && nav_can_enter(t.field[1], t.occ[1], base | VF_OFFSCREEN) == 1) {
            out_occ = t.occ[1];
            return t.field[1];
          }
          // When neither target can be entered, the walk moves to the first one that was resolved
          // and goes on from there, using that element's own edit next. With NAV_NO_EDITS the
          // plain step is taken instead.
          if (!(w.flags & NAV_NO_EDITS)) {
            const int which = t.field[0] >= 0 ? 0 : 1;
            if (t.field[which] >= 0) {
              cand = t.field[which];
              cocc = t.occ[which];
              from_edit = true;
            }
          }
        }
      }
      if (!from_edit) {
        cand = idx;
        cocc = occ;
        step(w, cand, cocc);
      }
    }
    // Back at the start (at once, for a screen with one stop) is no next field.
    if (!outside && cand == start && cocc == start_occ && !from_edit) return -1;
    int answer;
    // Spares a second test of the position last answered with -1, as when an edit leads straight
    // back to it.
    if (cand == refused && cocc == refused_occ) {
      answer = -1;
    } else {
      answer = nav_can_enter(cand, cocc, w.flags);
      if (answer == 0) refused = -1;
      else if (answer < 0) refused = cand, refused_occ = cocc;
    }
    if (answer == 1) {
      int a = cand, o = cocc;
      if (accept(w, a, o)) {
        out_occ = o;
        return a;
      }
    }
    if (single) return -1;
    idx = cand;
    occ = cocc;
    if (cand == start && cocc == start_occ) return -1;
  }
  return -1;
}

}  // namespace

extern "C" {

// NAV_MENU comes from the screen's present state and not from the key, so the flags should be
// fetched anew for each key.
int nav_search_flags(int key) {
  scr_record *s = cur();
  int flags = key_routing(key) & VF_ROUTE;
  if (s && (s->sflags & SF_MENU)) flags |= NAV_MENU;
  return flags;
}

// Answers 1 if the position takes the cursor, otherwise 0 or -1. index is 0-based; occ 0 means the
// element itself and a positive occ an absolute occurrence, which may be off screen only under
// VF_OFFSCREEN.
int nav_can_enter(int index, int occ, int flags) {
  scr_record *s = cur();
  fld_element *e = at(s, index);
  if (!e || occ < 0) return 0;
  fld_record *f = e->field;
  if (occ > sm_max_occur(e->number)) return 0;
  if ((f->tag_bits & FLD_HIDDEN_MASK) && !(s->sflags & SF_NOT_SHOWN)) return -1;
  // A hidden grid hides its columns whatever the screen admits.
  if (obj_box *grid = grid_of_member(f); grid && (grid->bflags & FLD_HIDDEN_MASK)) return -1;
  if (!(s->sflags & SF_NOT_SHOWN) && tab_widget_hidden_ex(f, (flags & VF_CARD) ? 1 : 0)) return -1;
  if (occ && f->scroll) {
    fld_element *shown = showing(f, occ);
    if (shown) {
      // Protection and attributes belong to the element that shows the occurrence, so the tests
      // below switch to it.
      e = shown;
    } else if (!(flags & VF_OFFSCREEN)) {
      return 0;
    }
  }
  if (f->widget_type == WT_LABEL) {
    if (!(flags & VF_LABEL)) return -1;
    // The object model's selection test: an inactive label occurrence is
    // passed over.
    if (edit_is_inactive(s, e->number, occ) == 1) return 0;
    int o = 0;
    // A label is taken when the one position after it, or its edit's target, can be entered:
    // direction 2 tries a single candidate. Removing VF_LABEL makes a following label answer -1,
    // which ends the recursion.
    return nav_next_field(index, &o, flags & ~(VF_LABEL | NAV_NO_EDITS), 2) >= 0 ? 1 : 0;
  }
  if (f->widget_type == WT_LIST && sm_prop_get_int(PR_APPLICATION, PR_KOV5_PROT_EMPTY_LB) == 1 && occ_empty(e, occ))
    return 0;
  // Here a means that the automatic toggle is at 2 or more: menu searches then pass over other
  // fields, and other searches pass over menu items. Below 2 a search may cross over, depending on
  // the group flags, and nav_next_field toggles the menu state to match.
  const bool m = flags & NAV_MENU, h = is_menu_field(e), a = opt(OPT_AUTO_TOGGLE) >= 2;
  const bool grp = flags & VF_GROUP, chg = flags & VF_CHANGE;
  if (h && m) return !a && grp && chg ? -1 : simple_test(e, occ);
  if (h) return a ? -1 : (grp && !chg ? full_test(s, e, occ, flags) : simple_test(e, occ));
  if (m) return a || (grp && !chg) ? -1 : full_test(s, e, occ, flags);
  return full_test(s, e, occ, flags);
}

// Returns a 0-based index or -1. Directions 1 and -1 walk on until something is found, 2 and -2
// try one candidate. occurrence may be null; it is read only under VF_OFFSCREEN and written only
// on success.
int nav_next_field(int start, int *occurrence, int flags, int dir) {
  scr_record *s = cur();
  const int n = count(s);
  if (!n) return -1;
  // Compatibility: the edit of the start only, and a refused edit counts as
  // absent.
  const bool first_edit_only = opt(OPT_KOV5_COMPATIBLE) == 1 && !(flags & NAV_NO_EDITS);
  if (first_edit_only) flags |= NAV_NO_EDITS;
  Walk w{s, flags, dir > 0 ? 1 : -1, (flags & VF_OFFSCREEN) != 0, nullptr};
  if ((flags & NAV_ON_CARD) && start >= 0 && start < n) w.card = tab_card_node(at(s, start)->field);
  int occ = occurrence && w.offscreen ? *occurrence : 0;
  if (start >= 0 && start < n) {
    fld_element *e = at(s, start);
    const bool one_stop = (flags & (VF_GROUP | VF_CHANGE)) == (VF_GROUP | VF_CHANGE) && !(flags & NAV_MENU);
    if (one_stop) {
      // Starting from the first element makes the whole group or list box the point of departure,
      // whichever member the cursor is on.
      if (grp_record *g = group_of(e)) start = g->first_elem, occ = 0;
      else if (e->field->widget_type == WT_LIST) start = first_idx(e->field), occ = 0;
    }
    if ((flags & VF_WWRAP_1FIELD) && (e->eflags[1] & EF1_WORD_WRAP)) start = first_idx(e->field), occ = 0;
    if (w.offscreen && occ) {
      fld_record *f = at(s, start)->field;
      // Brings the start into the form step uses, where a shown occurrence is an element with occ
      // 0. With elements showing 4 to 6, occurrence 5 becomes the second element, 2 the first
      // element with occ 2, and 9 the last with occ 9.
      if (fld_element *shown = showing(f, occ)) start = shown->number - 1, occ = 0;
      else start = occ < top_of(f) ? first_idx(f) : last_idx(f);
    }
  }
  const bool single = dir == 2 || dir == -2;
  int out = 0;
  int found = walk_pass(w, start, occ, out, first_edit_only || !(flags & NAV_NO_EDITS), single, first_edit_only);
  if (found < 0 && !single) {
    // Edits can lead in a circle or to fields that refuse the cursor; the second pass ignores
    // them, so that a reachable field is still found.
    w.flags |= NAV_NO_EDITS;
    found = walk_pass(w, start, occ, out, false, false, false);
  }
  if (found < 0) return -1;
  fld_element *t = at(s, found);
  if ((flags & VF_WWRAP_1FIELD) && (t->eflags[1] & EF1_WORD_WRAP)) {
    // A wrapped field counts as one field, so the cursor arrives on its first line whichever line
    // was found.
    found = first_idx(t->field);
    out = 0;
    t = at(s, found);
  }
  if (occurrence) *occurrence = out;
  // The menu state is brought into line with the field found before the caller moves there. From
  // outside the menu, this is done only for items that are tab-protected.
  if (s->sflags & SF_MENU) {
    if (!is_menu_field(t)) sm_mnutogl(2);
  } else if (is_menu_field(t) && (edit_occ_protection_cur(t->number, out, EDIT_TPROTECT) & EDIT_TPROTECT)) {
    sm_mnutogl(1);
  }
  return found;
}

int nav_next_after(int index, int flags) {
  int occ = 0;
  // VF_OFFSCREEN is removed because this form has no way to hand an occurrence back. An index of
  // -1 starts with element 0.
  return nav_next_field(index, &occ, flags & ~VF_OFFSCREEN, 1);
}

// The element at a screen position, else the last one before it (-1 none).
static int element_at_or_before(scr_record *s, int row, int col) {
  int best = -1;
  for (int i = 0; i < count(s); ++i) {
    fld_element *e = s->elem_table[i];
    // Only the starting column counts: with elements at row 2, columns 5 and 20, position (2, 10)
    // picks the one at column 5. On equal positions the later element wins.
    if (e->row < row || (e->row == row && e->col <= col)) {
      if (best < 0 || e->row > s->elem_table[best]->row ||
          (e->row == s->elem_table[best]->row && e->col >= s->elem_table[best]->col))
        best = i;
    }
  }
  return best;
}

int nav_next_after_pos(int row, int column, int flags) {
  scr_record *s = cur();
  if (!s) return -1;
  const int from = element_at_or_before(s, row, column);
  // With no element at or before the position the search starts outside the table, so element 0 is
  // itself a candidate.
  return nav_next_after(from < 0 ? -1 : from, flags);
}

int nav_tab_from_field(fld_record *f, int flags) {
  if (!f || !f->n_elems) return -1;
  const int self = f->elems[0].number;
  int occ = 0;
  const int found = nav_next_field(self - 1, &occ, flags, 1);
  // Does not wrap to the top: if the field's first element is 7 and the search comes round to
  // element 3, the answer is 7. Results are 1-based, unlike those of nav_next_field.
  if (found < 0 || found + 1 < self) return self;
  return found + 1;
}

// Decides whether a back-tab first returns to the start of the current field: when its content is
// shifted, the cursor is past the first input position, or it stands below the first line of a
// wrapped field. Menus, groups, right-hand fields, radio buttons, check boxes and tab-protected
// fields are excluded.
int nav_backtab_to_start(int flags) {
  scr_record *s = cur();
  fld_element *e = s ? s->cur_elem : nullptr;
  if (!e || (flags & NAV_MENU) || s->cur_group || (e->eflags[2] & EF2_RIGHT)) return 0;
  fld_record *f = e->field;
  if (f->widget_type == WT_RADIO || f->widget_type == WT_CHECK) return 0;
  if (edit_occ_protection_cur(e->number, 0, EDIT_TPROTECT) & EDIT_TPROTECT) return 0;
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  if ((sh && sh->offset) || f->cursor_offset > edit_first_input_pos(e)) return 1;
  if ((flags & VF_WWRAP_1FIELD) && (e->eflags[1] & EF1_WORD_WRAP) && elem_pos(e) > 0) return 1;
  return 0;
}

int nav_tab_by_flags(int flags) {
  scr_record *s = cur();
  if (!s) return -1;
  int occ = 0, found;
  if (s->cur_elem) {
    found = nav_next_field(s->cur_elem->number - 1, &occ, flags, 1);
  } else {
    disp_place_cursor(s);
    // occ stays 0 on this path, since the search by position works on shown elements only.
    found = nav_next_after_pos(s->cursor_row, s->cursor_col, flags);
  }
  if (found < 0) return -1;
  return sm_o_gofield(found + 1, occ);
}

// Reports failure as 0, where nav_tab_by_flags uses -1.
int nav_backtab_by_flags(int flags) {
  scr_record *s = cur();
  if (!s) return 0;
  if (s->cur_elem) {
    if (nav_backtab_to_start(flags)) return sm_gofield(s->cur_elem->number);
    int occ = 0;
    const int found = nav_next_field(s->cur_elem->number - 1, &occ, flags, -1);
    return found < 0 ? 0 : sm_o_gofield(found + 1, occ);
  }
  if (!count(s)) return 0;
  for (int i = 0; i < count(s); ++i) {
    fld_element *e = s->elem_table[i];
    // A zero-length field still covers one column; column 10 with length 5 covers 10 to 14.
    if (e->row == s->cursor_row && s->cursor_col >= e->col && s->cursor_col < e->col + std::max<int>(e->field->length, 1))
      return e->number;
  }
  int after = count(s);
  for (int i = 0; i < count(s); ++i) {
    fld_element *e = s->elem_table[i];
    if (e->row > s->cursor_row || (e->row == s->cursor_row && e->col > s->cursor_col)) {
      after = i;
      break;
    }
  }
  int occ = 0;
  // The backward search starts at the first element beyond the cursor, so the one before it is
  // tried first. When nothing lies beyond, starting at 0 wraps round to the last element.
  const int found = nav_next_field(after >= count(s) ? 0 : after, &occ, flags, -1);
  return found < 0 ? 0 : sm_o_gofield(found + 1, occ);
}

int sm_tab(void) { return nav_tab_by_flags(nav_search_flags(KEY_TAB)); }

int sm_backtab(void) { return nav_backtab_by_flags(nav_search_flags(KEY_BACK)); }

int sm_home(void) {
  scr_record *s = cur();
  if (!s) return 0;
  // Starting at -1 makes the first element a candidate, and no occurrence is needed because only
  // shown elements are searched.
  const int found = nav_next_after(-1, (s->sflags & SF_MENU) ? NAV_MENU : 0);
  if (found >= 0) {
    sm_gofield(found + 1);
    return found + 1;
  }
  // With nothing to enter, the screen is left without a current element and the cursor goes to the
  // top left corner.
  nav_set_current(s, nullptr);
  nav_set_cursor(s, 0, 0);
  return 0;
}

int sm_last(void) {
  scr_record *s = cur();
  if (!s) return 0;
  int occ = 0;
  // Going backward from outside the table begins with the last element.
  const int found = nav_next_field(-1, &occ, 0, -1);
  if (found >= 0) sm_gofield(found + 1);
  return 0;
}

int sm_nl(void) {
  scr_record *s = cur();
  if (!s) return -1;
  // From the last row of a scrolling array the array scrolls to the next
  // row that takes the cursor.
  if (s->cur_elem && s->cur_elem->field->scroll && scrl_key_scroll(KEY_NL) == 0) return 0;
  disp_place_cursor(s);
  if (s->cursor_row >= s->rows - 1) {
    sm_home();
    return 0;
  }
  int from = -1;
  for (int i = 0; i < count(s); ++i) {
    fld_element *e = s->elem_table[i];
    // Ends on the last element in table order at or above the cursor's row, so the search begins
    // with the one after it; -1 remains when there is none, and the search begins with element 0.
    if (e->row <= s->cursor_row) from = i;
  }
  int occ = 0;
  // Next-field edits are ignored, because this key goes by position on the screen.
  const int found = nav_next_field(from, &occ, NAV_NO_EDITS, 1);
  if (found >= 0) return sm_o_gofield(found + 1, occ) < 0 ? -1 : 0;
  // With no field to go to and none current, the cursor moves freely to the start of the next row;
  // the test for the last row above ensures that there is one. Otherwise the current field is
  // entered again.
  if (!s->cur_elem) return nav_goto_position(s->cursor_row + 1, 0);
  sm_gofield(s->cur_elem->number);
  return 0;
}

}  // extern "C"
