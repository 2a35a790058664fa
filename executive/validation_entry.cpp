// Entry and exit processing of fields, and validation of a whole screen.
#include <cstdint>
#include <string>

#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"

using namespace fw::exe;

namespace {


std::string edit_text(ext_node *const *list, int type) {
  int len = 0;
  const uint8_t *d = ext_edit_data(list, type, &len);
  return d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
}

std::string element_text(const fld_element *e) {
  std::string t(e->text ? e->text : "");
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

bool is_button_like(const fld_record *f) {
  switch (f->widget_type) {
    case WT_PUSH: case WT_TOGGLE: case WT_RADIO: case WT_CHECK: case WT_LIST: return true;
    default: return false;
  }
}

bool group_member(const fld_record *f) { return ext_find(&f->ext, EXT_GROUP_LINK) != nullptr; }

void tell_state(scr_record *s, int element) {
  if (pi_notify_hook && element > 0 && element <= static_cast<int>(s->n_elems))
    pi_notify_hook(PI_N_FIELD_STATE, element, s->elem_table[element - 1]);
}

// The push button that holds the default role while it is current, and the
// screen's default button, are told their state changed.
void default_button_notices(scr_record *s, fld_element *e, int reason, bool entering) {
  InputState &st = input_state();
  if (st.default_role_button) {
    tell_state(s, st.default_role_button);
    st.default_role_button = 0;
  }
  if (!entering || (reason & K_EXPOSE)) return;
  if (e->field->widget_type == WT_PUSH) {
    tell_state(s, e->number);
    st.default_role_button = e->number;
  }
  if (s->default_button_no > 0) tell_state(s, s->default_button_no);
}

fld_element *entered_element(scr_record *s) {
  int n = s->cur_elem_no;
  return n >= 1 && n <= static_cast<int>(s->n_elems) ? s->elem_table[n - 1] : nullptr;
}

// PENDING: field editing (the validation-suppression value 4 of the modal
// input word); validation is never suppressed until it lands.
bool validation_suppressed() { return false; }

// Validates one element of the screen in element order.
int validate_element(scr_record *s, fld_element *e, int reason) {
  fld_record *f = e->field;
  // PENDING: character display tab decks and grids (a tab card validates
  // its card).
  if (group_member(f)) {
    auto *link = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
    grp_record *g = link->group;
    const bool first = g && g->first_elem >= 0 && static_cast<uint32_t>(g->first_elem) < s->n_elems &&
                       s->elem_table[g->first_elem] == e;
    return first && grp_validate(g->index, reason) < 0 ? -1 : 0;
  }
  if (f->widget_type == WT_DATA && (e->eflags[1] & EF1_MENU_ITEM)) return 0;
  if (f->widget_type == WT_PUSH) return 0;
  if (f->widget_type == WT_LIST && !ext_find(&f->ext, EXT_LISTBOX)) return 0;
  // PENDING: application properties (validate_pushbuttons in the
  // compatibility flag word) and the occurrences of scrolling arrays kept off
  // the screen.
  return val_fld_occ(e->number, edit_elem_occurrence(e), reason) < 0 ? -1 : 0;
}

}  // namespace

extern "C" {

int val_field_enter(int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 0;
  InputState &st = input_state();
  edit_entry_select_on();
  st.exit_reason = K_OTHER;
  fld_element *e = s->cur_elem;
  const int occ = edit_elem_occurrence(e);
  s->cur_elem_no = e->number;
  s->cur_occ = occ;
  if (e->field->widget_type == WT_LIST && edit_is_single_select(e) && edit_is_item_selected(e->number, occ) != 1)
    edit_select_toggle(e->number, occ);
  // PENDING: the executive event hook (op 7, 0), the transaction manager's
  // entry hook (op 8) and the bridge event hook (op 2) of other subsystems.
  const int flags = (e->eflags[0] & (K_VALIDED | K_MDT)) | K_ENTRY | reason;
  int r = 0;
  if (!validation_suppressed()) {
    std::string text = element_text(e);
    const int field = e->field->elems[0].number;
    r = val_run_field_func(nullptr, field, text.c_str(), occ, flags);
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
  s->cur_elem_no = 0;
  s->cur_occ = 0;
  if (!e) return 0;
  fld_record *f = e->field;
  const int32_t serial = s->serial;
  const int flags = (e->eflags[0] & (K_VALIDED | K_MDT)) | K_EXIT | reason;
  const int field = f->elems[0].number;
  std::string text = element_text(e);
  int r = 0;
  std::string name = edit_text(&f->ext, ED_FX_CPROG);
  if (!name.empty()) r = val_run_field_func(name.c_str(), field, text.c_str(), occ, flags);
  scr_record *now = exe_current_screen();
  if (!now || now != s || now->serial != serial) return -1;
  int d = val_run_field_func(nullptr, field, text.c_str(), occ, flags);
  if (!r) r = d;
  now = exe_current_screen();
  if (!now || now != s || now->serial != serial) return -1;
  // PENDING: character display option menus (the field's drop-down closes).
  return r;
}

int val_field_exit(int reason, int validate) {
  InputState &st = input_state();
  st.exit_reason = reason & K_KEYS;
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem_no) return 0;
  fld_element *e = entered_element(s);
  if (!e) {
    s->cur_elem_no = 0;
    s->cur_occ = 0;
    return 0;
  }
  const int32_t serial = s->serial;
  int r = 0;
  if (validation_suppressed()) {
    s->cur_elem_no = 0;
    s->cur_occ = 0;
  } else {
    fld_record *f = e->field;
    if (validate && !(s->sflags & SF_MENU) && !group_member(f) && !is_button_like(f)) {
      r = val_fld_occ(e->number, s->cur_occ, reason);
      if (r < 0) return r;
      scr_record *now = exe_current_screen();
      if (!now || now != s || now->serial != serial) return -1;
    }
    if (r == 1) return 1;
    r = val_field_exit_func(reason);
  }
  if (r >= 0 && !(reason & K_EXPOSE) && exe_current_screen() == s) {
    scr_mark_element(e);
    default_button_notices(s, e, reason, false);
  }
  return r;
}

int sm_s_val(void) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  const int32_t serial = s->serial;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    scr_record *now = exe_current_screen();
    if (!now || now != s || now->serial != serial) return -1;
    fld_element *e = s->elem_table[i];
    if (ext_find(&e->field->ext, EXT_TAB_MEMBER)) continue;
    if (validate_element(s, e, K_SVAL) < 0) return -1;
  }
  return 0;
}

}  // extern "C"
