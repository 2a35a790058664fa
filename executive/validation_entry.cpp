// Entry and exit processing of fields, and validation of a whole screen.
#include <cstdint>
#include <string>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/option_menus.h"
#include "display/tab_cards.h"
#include "display/tab_decks.h"
#include "display/zoom.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/modal_state.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/object_ids.h"
#include "screen/properties/props_app.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

using namespace fw::exe;

namespace {


// Runs field entry and exit processing, and validates single fields, tab cards, grids, groups or
// the whole current screen. Entry stores the current element number and occurrence in the screen
// record; exit picks them up and zeroes them, so a second exit finds nothing to do. Screen
// validation walks the element table and hands elements to validate_element, which adds
// scrolled-out occurrences and the group or grid check at the right element. Tab cards gather
// their own members and send them through the same routine. Hooks and field functions can change
// the window stack, so a screen is identified by pointer and serial together.
std::string edit_text(ext_node *const *list, int type) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  return d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
}

// A missing text reads as empty, and trailing blanks are dropped, so a blank-filled field reaches
// the field functions as an empty string.
std::string element_text(const fld_element *e) {
  std::string t(e->text ? e->text : "");
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

// val_field_exit leaves these widget kinds out of its validation step; their exit functions still
// run.
bool is_button_like(const fld_record *f) {
  switch (f->widget_type) {
    case WT_PUSH: case WT_TOGGLE: case WT_RADIO: case WT_CHECK: case WT_LIST: return true;
    default: return false;
  }
}

bool group_member(const fld_record *f) { return ext_find(&f->ext, EXT_GROUP_LINK) != nullptr; }

// Element numbers start at 1, so number n sits at elem_table[n - 1]; 0 or a number beyond the
// table is ignored.
void tell_state(scr_record *s, int element) {
  if (pi_notify_hook && element > 0 && element <= static_cast<int>(s->n_elems))
    pi_notify_hook(PI_N_FIELD_STATE, element, s->elem_table[element - 1]);
}

// The push button that holds the default role while it is current, and the
// screen's default button, are told their state changed.
void default_button_notices(scr_record *s, fld_element *e, int reason, bool entering) {
  // Entering push button 7 on a screen whose default button is 3 tells 7, remembers it, then tells
  // 3. On the next exit 7 is told again and the remembered number returns to 0.
  InputState &st = input_state();
  if (st.default_role_button) {
    tell_state(s, st.default_role_button);
    st.default_role_button = 0;
  }
  // The old holder is released above even on an expose; an expose or an exit stops here and gives
  // the role to no button.
  if (!entering || (reason & K_EXPOSE)) return;
  if (e->field->widget_type == WT_PUSH) {
    tell_state(s, e->number);
    st.default_role_button = e->number;
  }
  if (s->default_button_no > 0) tell_state(s, s->default_button_no);
}

fld_element *entered_element(scr_record *s) {
  // Number 0 means that no field is entered; the upper bound protects the table lookup.
  int n = s->cur_elem_no;
  return n >= 1 && n <= static_cast<int>(s->n_elems) ? s->elem_table[n - 1] : nullptr;
}

// The engine's own loops may suppress validation (the modal-input word).
bool validation_suppressed() { return exe_modal_input_word() & EXE_MODAL_NO_VALIDATION; }


void tell_field_event(int subtype, fld_element *e, int occurrence) {
  if (exe_event_hook) exe_event_hook(EXE_EV_FIELD, subtype, e, occurrence);
}

bool still_on(scr_record *s, int32_t serial) {
  // A record's address can be used again for a new screen, so the pointer alone does not prove it
  // is the same one; the serial must match too.
  scr_record *now = exe_current_screen();
  return now && now == s && now->serial == serial;
}

// Declared ahead because validate_card and validate_element call each other.
int validate_element(scr_record *s, fld_element *e, int reason);

// Every field and grid member on a tab card, in element order, then the card
// widget itself.
int validate_card(scr_record *s, fld_record *card, int reason) {
  std::vector<int> numbers;
  try {
    for (uint32_t i = 0; i < s->n_elems; ++i) {
      fld_element *e = s->elem_table[i];
      fld_record *f = e->field;
      // The card's own widget comes last, after its members. Listed here, it would make
      // validate_element call this function for the same card again.
      if (f == card) continue;
      // A grid member is placed by its grid: the lookup asks which card holds the grid, not the
      // field.
      obj_box *grid = grid_of_member(f);
      tab_card *on = tab_card_of_widget(grid ? static_cast<void *>(grid) : f);
      if (on && on->card == card)
        numbers.push_back(e->number);
    }
  } catch (...) {
    return 0;  // no room to collect them: the card counts as valid
  }
  std::sort(numbers.begin(), numbers.end());
  const int32_t serial = s->serial;
  for (int n : numbers) {
    // Checked before the table is touched, because the previous member's validation may have
    // closed the screen. That is also why numbers are collected and not element pointers.
    if (!still_on(s, serial)) return -1;
    if (validate_element(s, s->elem_table[n - 1], reason) < 0) return -1;
  }
  // The last member may have closed the screen as well, and card is read next.
  if (!still_on(s, serial)) return -1;
  return val_fld_occ(card->elems[0].number, 0, reason) < 0 ? -1 : 0;
}

// Occurrences from..to of a scrolling field that no element shows.
int validate_offscreen(fld_element *e, int from, int to, int reason) {
  // An empty range does nothing: when the first element shows occurrence 1, the caller asks for
  // 1..0.
  for (int occ = from; occ <= to; ++occ)
    if (val_fld_occ(e->number, occ, reason) < 0) return -1;
  return 0;
}

// Validates one element of the screen in element order.
int validate_element(scr_record *s, fld_element *e, int reason) {
  fld_record *f = e->field;
  if (f->widget_type == WT_TAB_CARD) return validate_card(s, f, reason);
  // A grid that asks for no validation has its members' fields skipped too.
  if (grid_no_validation(e)) return 0;
  // A group is validated as a whole, once, at its first element; its other members answer 0 so
  // that the group is not checked again for each of them.
  if (group_member(f)) {
    auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
    grp_record *g = link->group;
    const bool first = g && g->first_elem >= 0 && static_cast<uint32_t>(g->first_elem) < s->n_elems &&
                       s->elem_table[g->first_elem] == e;
    return first && grp_validate(g->index, reason) < 0 ? -1 : 0;
  }
  const bool first = e == &f->elems[0];
  const bool last = e == &f->elems[f->n_elems - 1];
  const int occ = edit_elem_occurrence(e);
  // A field with three elements showing occurrences 4 to 6 of 10 is split up this way: the first
  // element takes 1..3 and then 4, the middle one 5, the last one 6 and then 7..10. The
  // occurrences are thus validated in ascending order.
  if (fld_scroll_info *sc = f->scroll) {
    // Unless the option is 1, a word-wrapped field is handled at its first element and its other
    // elements are passed over.
    if ((e->eflags[1] & EF1_WORD_WRAP) && sm_option(OPT_WW_COMPATIBLE, RT_OPTION_QUERY) != 1) {
      if (!first) return 0;
    } else if (!first && occ < sc->top_occ) {
      return 0;
    }
    // Rows before the window: the ring's first array validates them for
    // every array of the ring, row by row (screen validation only).
    if (first && occ > 1 && reason == K_SVAL) {
      if (scrl_ring_validate(sc, 1, occ - 1) < 0) return -1;
    } else if (first && validate_offscreen(e, 1, occ - 1, reason) < 0) {
      return -1;
    }
  }
  // Menu items are left out of the single-field check. Push buttons, and lists for which
  // edit_select_mode gives -1, are checked only when the application flag asks for it.
  const bool menu_item = f->widget_type == WT_DATA && (e->eflags[1] & EF1_MENU_ITEM);
  const bool button_kind = f->widget_type == WT_PUSH || (f->widget_type == WT_LIST && edit_select_mode(f) < 0);
  if (!menu_item && (!button_kind || (prop_compat_flags() & APP_VALIDATE_PUSH_BUTTONS)))
    if (val_fld_occ(e->number, occ, reason) < 0) return -1;
  // Reached after the element's own occurrence, so a failure in the window is reported before the
  // rows below it are looked at.
  if (f->scroll && last) {
    // Rows after the window: the ring's last array validates them.
    if (reason == K_SVAL) {
      if (scrl_ring_validate(f->scroll, occ + 1, edit_sync_num_occurrences(f->scroll)) < 0) return -1;
    } else if (validate_offscreen(e, occ + 1, scrl_count_used_of(f->scroll), reason) < 0) {
      return -1;
    }
    // The grid is validated after its last member.
    if (obj_box *g = grid_of_member(f); g && grid_member_at(g, grid_member_count(g)) == f &&
                                        grid_validate(e, reason) < 0)
      return -1;
  }
  return 0;
}

// Screen validation with a reason: every element in element order.
int validate_screen(int reason) {
  // The form under a zoom window is what is validated.
  zoom_aside aside;
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  const int32_t serial = s->serial;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    if (!still_on(s, serial)) return -1;
    fld_element *e = s->elem_table[i];
    obj_box *grid = grid_of_member(e->field);
    // Members of a tab card are passed over here because the card's own element brings them in
    // through validate_card; otherwise they would be validated twice.
    if (ext_find(&e->field->ext, EXT_TAB_MEMBER) || (grid && ext_find(&grid->ext, EXT_TAB_MEMBER))) continue;
    if (validate_element(s, e, reason) < 0) return -1;
  }
  return 0;
}

// Splits a trailing subscript off a name: "name[n]" an occurrence,
// "name[[n]]" an element. False when the brackets do not close.
bool split_subscript(const char *text, std::string &base, int &number, bool &element) {
  base = text;
  number = 0;
  element = false;
  size_t open = base.find('[');
  // A plain name succeeds with number 0, which callers pass on as "no occurrence given".
  if (open == std::string::npos) return true;
  std::string sub = base.substr(open);
  base.resize(open);
  // "qty[3]" gives base "qty", number 3 and element false; "qty[[2]]" gives number 2 and element
  // true. "qty[[2]" fails, since two opening brackets need two closing ones at the very end.
  element = sub.rfind("[[", 0) == 0;
  const size_t skip = element ? 2 : 1;
  const std::string close = element ? "]]" : "]";
  if (sub.size() < skip + close.size() || sub.compare(sub.size() - close.size(), close.size(), close) != 0)
    return false;
  std::string digits = sub.substr(skip, sub.size() - skip - close.size());
  // Digits alone are accepted, so "qty[]", "qty[-1]" and "qty[ 1]" are refused.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  number = std::atoi(digits.c_str());
  return true;
}

// Validation of an object on the current screen: 0, -1, -2 for a kind that
// cannot be validated.
int validate_object(scr_record *s, int kind, void *object, int occurrence) {
  switch (kind) {
    // Only the current screen can be validated as a screen.
    case OBJ_SCREEN: return object == s ? validate_screen(K_USER) : -2;
    case OBJ_GROUP: {
      // Groups are validated by name, so a group without one fails with -1.
      const char *name = obj_name(object);
      return name && sm_n_gval(name) == 0 ? 0 : -1;
    }
    case OBJ_FIELD: case OBJ_FIELD_BY_ID: {
      auto *f = static_cast<fld_record *>(object);
      // A tab card has no use for the occurrence; its members are validated instead.
      if (f->widget_type == WT_TAB_CARD) return validate_card(s, f, K_USER);
      return val_fld_occ(f->elems[0].number, occurrence, K_USER) < 0 ? -1 : 0;
    }
    case OBJ_BOX: {
      auto *b = static_cast<obj_box *>(object);
      if (b->bflags & BF_GRID) {
        // The grid is reached through the first element of its first member. A grid without
        // members has nothing to check and counts as valid.
        fld_record *m = grid_member_at(b, 1);
        return m && m->n_elems && grid_validate(&m->elems[0], K_USER) < 0 ? -1 : 0;
      }
      if (tab_deck *d = (b->bflags & BF_DECK) ? tab_deck_get(b) : nullptr) {
        const int32_t serial = s->serial;
        for (int i = 0; i < d->cards.count; ++i) {
          if (!still_on(s, serial)) return -1;
          auto *c = static_cast<tab_card *>(rt_list_get(&d->cards, i));
          if (c && validate_card(s, c->card, K_USER) < 0) return -1;
        }
        return 0;
      }
      // A box that is neither a grid nor a tab deck holds nothing to validate.
      return -2;
    }
    default: return -2;
  }
}

}  // namespace

int fw::exe::validate_card_of(fld_record *card, int reason) {
  scr_record *s = exe_current_screen();
  return s && card ? validate_card(s, card, reason) : -1;
}

extern "C" {

int val_field_enter(int reason) {
  // A field of a zoom window is entered as the array under it.
  zoom_aside aside;
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 0;
  InputState &st = input_state();
  edit_entry_select_on();
  st.exit_reason = K_OTHER;
  fld_element *e = s->cur_elem;
  const int occ = edit_elem_occurrence(e);
  // val_field_exit relies on these two values to know which field is being left, so they are set
  // before any hook or function runs.
  s->cur_elem_no = e->number;
  s->cur_occ = occ;
  // Entering such a list selects the occurrence. edit_select_toggle leaves an item alone that is
  // already selected in single-selection mode, so entry cannot deselect it.
  if (e->field->widget_type == WT_LIST && edit_is_single_select(e)) edit_select_toggle(e->number, occ);
  const int32_t serial = s->serial;
  // Functions receive the element's valid and modified bits together with the entry mark and the
  // reason.
  const int flags = (e->eflags[0] & (K_VALIDED | K_MDT)) | K_ENTRY | reason;
  // Field functions are given the number of the field's first element plus the occurrence, not the
  // number of the element being entered.
  const int field = e->field->elems[0].number;
  tell_field_event(0, e, occ);  // the trace shows the occurrence
  // Copied into a string, so the text passed to the calls below stays the same whatever they do to
  // the element.
  std::string text = element_text(e);
  if (tm_field_hook) tm_field_hook(TM_FIELD_ENTRY, flags, field, occ, text.c_str());
  if (!still_on(s, serial)) return -1;
  int r = 0;
  if (!validation_suppressed()) {
    if (bridge_event_hook) r = bridge_event_hook(BRIDGE_EV_FIELD_ENTRY, e, nullptr);
    if (!still_on(s, serial)) return -1;
    // The bridge hook comes first, then the call with a null name, then the field's own entry
    // function. Each runs only while the answer so far is 0, unlike on exit, where a nonzero
    // answer does not stop the others.
    if (r == 0) r = val_run_field_func(nullptr, field, text.c_str(), occ, flags);
    if (r == 0) {
      std::string name = edit_text(&e->field->ext, ED_FE_CPROG);
      if (!name.empty()) r = val_run_field_func(name.c_str(), field, text.c_str(), occ, flags);
    }
  }
  if (r >= 0 && exe_current_screen() == s) default_button_notices(s, e, reason, true);
  return r;
}

int val_field_exit_func(int reason) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  fld_element *e = entered_element(s);
  const int occ = s->cur_occ;
  // Cleared before any function runs, so a nested val_field_exit on this screen returns 0 and does
  // not run the exit a second time.
  s->cur_elem_no = 0;
  s->cur_occ = 0;
  if (!e) return 0;
  fld_record *f = e->field;
  const int32_t serial = s->serial;
  const int flags = (e->eflags[0] & (K_VALIDED | K_MDT)) | K_EXIT | reason;
  const int field = f->elems[0].number;
  tell_field_event(1, e, occ);
  std::string text = element_text(e);
  // Each runs, the field found again before it; the first nonzero answer counts.
  int r = 0;
  // Answers 0, 2 and -1 give 2: later answers are dropped, but their functions have still run.
  auto take = [&r](int answer) {
    if (!r) r = answer;
  };
  if (!find_again(s, serial, f, occ)) return -1;
  if (bridge_event_hook) take(bridge_event_hook(BRIDGE_EV_FIELD_EXIT, e, nullptr));
  if (!find_again(s, serial, f, occ)) return -1;
  // Read only after the field has been found again, because the name lives in the field's
  // extension list.
  std::string name = edit_text(&f->ext, ED_FX_CPROG);
  if (!name.empty()) take(val_run_field_func(name.c_str(), field, text.c_str(), occ, flags));
  if (!find_again(s, serial, f, occ)) return -1;
  take(val_run_field_func(nullptr, field, text.c_str(), occ, flags));
  // An accepted exit closes the widget's drop-down list (the driver's own; the
  // character display's popup is modal and already gone).
  if (r >= 0 && pi_notify_hook && (f->widget_type == WT_OPTION || f->widget_type == WT_COMBO))
    pi_notify_hook(PI_N_OPTMENU_OPEN, 0, e);
  // Even an accepted exit fails with -1 when the field can no longer be found.
  if (r >= 0 && !find_again(s, serial, f, occ)) return -1;
  return r;
}

int val_field_exit(int reason, int validate) {
  InputState &st = input_state();
  st.exit_reason = reason & K_KEYS;
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem_no) return 0;
  fld_element *e = entered_element(s);
  // A stored number outside the element table is dropped, and there is nothing to exit.
  if (!e) {
    s->cur_elem_no = 0;
    s->cur_occ = 0;
    return 0;
  }
  const int32_t serial = s->serial;
  int r = 0;
  // With validation suppressed, no exit function runs, so the current field is cleared here, as
  // val_field_exit_func would otherwise do.
  if (validation_suppressed()) {
    s->cur_elem_no = 0;
    s->cur_occ = 0;
  } else {
    fld_record *f = e->field;
    if (validate && !(s->sflags & SF_MENU) && !group_member(f) && !is_button_like(f)) {
      r = val_fld_occ(e->number, s->cur_occ, reason);
      // Returning before val_field_exit_func keeps cur_elem_no set, so the field is still entered
      // after a failed validation.
      if (r < 0) return r;
      scr_record *now = exe_current_screen();
      if (!now || now != s || now->serial != serial) return -1;
    }
    // An answer of 1 also ends the exit early, with the field still entered and its exit functions
    // not run.
    if (r == 1) return 1;
    r = val_field_exit_func(reason);
  }
  if (r >= 0 && !(reason & K_EXPOSE) && exe_current_screen() == s) {
    scr_mark_element(e);
    default_button_notices(s, e, reason, false);
  }
  return r;
}

// K_SVAL makes synchronized arrays validate their off-screen rows together as a ring; the other
// entry points pass K_USER, which checks each array by itself.
int sm_s_val(void) { return validate_screen(K_SVAL); }

int sm_validate(int id) {
  scr_record *s = exe_current_screen();
  obj_id_record *r = s ? obj_id_lookup(PROP_SPACE_API, id) : nullptr;
  if (!r || !r->object || r->kind == OBJ_APPLICATION || r->kind == OBJ_MAIL) return -2;
  // The id may belong to an object of another screen, which is refused because validation works on
  // the current one.
  if (static_cast<obj_header *>(r->object)->screen != s) return -2;
  return validate_object(s, r->kind, r->object, 0);
}

int sm_n_validate(const char *name) {
  scr_record *s = exe_current_screen();
  if (!s || !name) return -2;
  std::string base;
  int number = 0;
  bool element = false;
  if (!split_subscript(name, base, number, element)) return -2;
  uint32_t kind = 0;
  void *object = obj_find_by_name(base.c_str(), s, &kind);
  if (!object) {
    // The screen's own name is tried only after no object was found, so an object with the same
    // name wins.
    if (s->name && rt_name_compare(s->name, base.c_str()) == 0) return validate_screen(K_USER);
    return -2;
  }
  int occurrence = number;
  if (element) {
    if (kind != OBJ_FIELD) return -2;
    auto *f = static_cast<fld_record *>(object);
    if (number < 1 || number > f->n_elems) return -2;
    // An element subscript is turned into the occurrence that element shows now: in an array
    // scrolled so that its first element shows 5, "[[2]]" means occurrence 6.
    occurrence = edit_elem_occurrence(&f->elems[number - 1]);
  }
  return validate_object(s, static_cast<int>(kind), object, occurrence);
}

int val_obj_occ(int id, int space, int occurrence) {
  scr_record *s = exe_current_screen();
  obj_id_record *r = s ? obj_id_lookup(space, id) : nullptr;
  if (!r || !r->object) return -1;
  if (r->kind != OBJ_FIELD && r->kind != OBJ_FIELD_BY_ID) return -2;
  auto *f = static_cast<fld_record *>(r->object);
  if (f->screen != s) return -1;
  const int field = f->elems[0].number;
  // An occurrence protected from validation counts as valid, and no function runs for it.
  if (occurrence_protection(field, occurrence ? occurrence : edit_elem_occurrence(&f->elems[0])) & PROT_VALID)
    return 0;
  if (f->widget_type == WT_TAB_CARD) return validate_card(s, f, K_USER);
  edit_item_ref ref;
  if (!edit_ref_of_field_occ(&ref, f, occurrence ? occurrence : 1, REF_READ)) return -1;
  int result = val_field_validate(&ref, K_USER);
  edit_ref_free(&ref, 0);
  // The grid is checked only after the field itself has passed.
  if (result >= 0 && grid_validate_field(field, K_USER) < 0) return -1;
  return result < 0 ? -1 : 0;
}

}  // extern "C"
