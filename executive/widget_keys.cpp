// Widget key handlers: typing, deletion and the editing keys of data-entry
// fields and text widgets, and the step that leaves a field for the next.
#include <cctype>
#include <cstring>
#include <string>

#include "display/option_menus.h"
#include "display/display.h"
#include "executive/edit_masks.h"
#include "executive/entry_exit.h"
#include "executive/field_editing.h"
#include "executive/field_props.h"
#include "executive/navigation.h"
#include "executive/event_hooks.h"
#include "executive/field_arrays.h"
#include "display/zoom.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_types.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/keys.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"
#include "screen/texts_boxes.h"

using namespace fw::exe;

namespace {


int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }


bool right_justified(const fld_element *e) { return e->eflags[2] & EF2_RIGHT; }
int filter_of(const fld_element *e) { return e->eflags[0] & EF0_FILTER; }

// The cursor's data offset in the current field.
int cursor_offset(const scr_record *s) {
  const fld_element *e = s->cur_elem;
  int off = s->cursor_col - e->col;
  return off < 0 ? 0 : off;
}

// The element's display text over the field's data length.
std::string field_text(const fld_element *e) {
  const size_t len = size_t(edit_fld_data_length(e->field));
  std::string t(e->text ? e->text : "", len);
  t.resize(len, ' ');
  return t;
}

int store_text(const fld_element *e, const std::string &text) {
  return sm_o_putfield(e->number, 0, text.c_str());
}

bool fixed(const fld_element *e, int pos) { return edit_pos_is_fixed(e, pos) != 0; }

// Stores a display text: a masked field takes its data form.
int store_shown(const fld_element *e, const std::string &shown) {
  int n = 0;
  const char *mask = edit_mask_of(e->field, &n);
  if (!mask) return store_text(e, shown);
  std::string compiled(mask, size_t(n) * 2), data(shown.size(), ' ');
  edit_mask_strip_text(shown.c_str(), data.data(), static_cast<int>(shown.size()), compiled.c_str(), e->eflags);
  return store_text(e, data);
}

// Clearing on the first edit of a field in its select-on-entry state.
void clear_selected(const fld_element *e) {
  if (ext_edit_find(&e->field->ext, ED_NULLFLD)) store_text(e, " ");
  else if (!pi_notify_hook) edit_clear_to_end(1);
}

// The selection the presentation layer holds in the element: its length
// (0 without a driver or a selection).
int gui_selection_length(const fld_element *e) {
  if (!pi_notify_hook) return 0;
  int start = 0;
  const int length = pi_notify_hook(PI_N_SEL_LENGTH, e->number, &start);
  return length > 0 ? length : 0;
}

// Typing one character into the current field.
int key_type(scr_record *s, int c) {
  InputState &st = input_state();
  fld_element *e = s->cur_elem;
  const bool insert_was = key_insert_mode();
  bool insert = insert_was;
  // Insert mode is put back however the character ends.
  struct Restore {
    bool was;
    ~Restore() {
      if (key_insert_mode() != was) key_toggle_insert();
    }
  } restore{insert_was};
  const int len = edit_fld_data_length(e->field);
  if (gui_selection_length(e) > 0) {
    if (inp_gui_delete_selection(e) <= 0) return INP_BELL;
    insert = true;  // the character takes the selection's place
    if (!key_insert_mode()) key_toggle_insert();
  }
  if (pi_notify_hook && pi_notify_hook(PI_N_EDIT_DELETE, c, e) == 2) return INP_HANDLED;
  const int pos = edit_cursor_pos();
  if (pos >= len || (filter_of(e) == PV_EDIT_MASK && fixed(e, pos))) return INP_BELL;
  int next = pos + 1;
  while (next < len && fixed(e, next)) ++next;
  if (next >= len) next = 0;
  const bool selecting = edit_select_on_entry(e);
  const int ch = edit_char_validate(c, selecting);
  if (!ch) return opt(OPT_CHAR_VAL_OPT) ? INP_HANDLED : INP_BELL;
  int last_input = len - 1;
  while (last_input > 0 && fixed(e, last_input)) --last_input;
  if (opt(OPT_IN_ENDCHAR) && !right_justified(e) && (e->eflags[1] & EF1_NO_AUTOTAB) && pos == last_input &&
      field_text(e)[size_t(pos)] != ' ')
    return INP_BELL;
  st.select_pending = false;
  if (e->eflags[1] & EF1_WORD_WRAP) return inp_wrap_type(ch, selecting);
  if (selecting) clear_selected(e);
  if (insert || (right_justified(e) && pos == last_input)) {
    if (edit_make_room(1) != 0 && opt(OPT_IN_ENDCHAR) && insert) return INP_BELL;
  }
  std::string text = field_text(e);
  const bool differs = text[size_t(pos)] != static_cast<char>(ch) || (disp_element_attribute(e) & 0x08);
  if (differs) {
    text[size_t(pos)] = static_cast<char>(ch);
    if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_DATA, edit_elem_occurrence(e), e);
    if (tm_field_hook) tm_field_hook(TM_FIELD_TYPED, 0, e->field->elems[0].number, edit_elem_occurrence(e),
                                     text.c_str());
    store_shown(e, text);
  }
  if (next) {
    if (!(insert && right_justified(e))) sm_off_gofield(e->number, next);
    return INP_HANDLED;
  }
  const std::string now = field_text(e);
  const bool room = right_justified(e) && now[0] == ' ';
  if (!(e->eflags[1] & EF1_NO_AUTOTAB) && (!right_justified(e) || !room)) {
    int k = c;
    return inp_key_advance(&k, 1);
  }
  return INP_HANDLED;
}

// BKSP and DELE.
int key_delete(scr_record *s, int key) {
  InputState &st = input_state();
  fld_element *e = s->cur_elem;
  if (st.protection & PROT_ENTRY) return INP_BELL;
  const int len = edit_fld_data_length(e->field);
  if (edit_select_on_entry(e)) clear_selected(e);
  edit_entry_select_off();
  int removed = 0;
  if (gui_selection_length(e) > 0) {
    removed = inp_gui_delete_selection(e);
    if (removed == 0) return INP_BELL;
    if (removed < 0) removed = 0;
  }
  if (pi_notify_hook && pi_notify_hook(PI_N_EDIT_DELETE, key, e)) ++removed;
  if (removed) return INP_HANDLED;
  int pos = edit_cursor_pos();
  bool moved = false;
  if (!key_insert_mode() && right_justified(e) && pos < len - 1) {
    --pos;
    moved = true;
  }
  if (key == KEY_BKSP) {
    // Back to the previous position that takes input; none: nothing to do.
    do --pos;
    while (pos >= 0 && fixed(e, pos));
    if (pos < 0) return INP_HANDLED;
  }
  if (pos < 0) pos = 0;
  if (filter_of(e) == PV_EDIT_MASK && fixed(e, pos)) return INP_BELL;
  sm_off_gofield(e->number, pos);
  edit_delete_at_cursor();
  int cursor = pos;
  if (right_justified(e)) {
    cursor = pos + (moved ? 2 : 1);
    if (key == KEY_BKSP)
      while (cursor < len - 1 && fixed(e, cursor)) ++cursor;
    if (cursor > len - 1) cursor = len - 1;
  }
  sm_off_gofield(e->number, cursor);
  return INP_HANDLED;
}

// INSL and DELL: one occurrence inserted or deleted at the current one.
int key_insdel_occurrence(scr_record *s, int key) {
  fld_element *e = s->cur_elem;
  const int field = e->field->elems[0].number;
  const int occ = edit_elem_occurrence(e);
  const int32_t serial = s->serial;
  if (int r = inp_leave_field(key, K_INSDEL, 0)) return r;
  if (s->cur_grid && grid_entered_row() && grid_row_exit(K_INSDEL) < 0) return INP_DROP;
  scr_record *now = exe_current_screen();
  if (!now || now->serial != serial) return INP_DROP;
  if (occurrence_protection(e->number, occ) & (PROT_ENTRY | PROT_CLEAR)) {
    if (!tm_field_hook || !tm_field_hook(TM_FIELD_INSDEL, key, field, occ, nullptr)) return INP_BELL;
  }
  if (key == KEY_INSL) sm_o_ioccur(field, occ, 1);
  else sm_o_doccur(field, occ, 1);
  int used = sm_num_occurs(field);
  int target = occ;
  if (used >= 1 && target > used) target = used;
  sm_o_gofield(field, target);
  if (tm_field_hook) input_state().protection = occurrence_protection(e->number, target);
  return INP_HANDLED;
}

}  // namespace

extern "C" {

void edit_entry_select_on(void) { input_state().select_pending = true; }

void edit_entry_select_off(void) {
  input_state().select_pending = false;
  if (scr_record *s = exe_current_screen(); s && s->cur_elem) scr_mark_element(s->cur_elem);
}

int edit_select_pending(void) { return input_state().select_pending; }

int edit_select_on_entry(const fld_element *e) {
  scr_record *s = exe_current_screen();
  if (!s || !e || s->cur_elem != e) return 0;
  const int wt = e->field->widget_type;
  if (wt != WT_DATA && wt != WT_TEXT && wt != WT_MULTILINE && wt != WT_COMBO) return 0;
  std::string text = field_text(e);
  const bool empty = text.find_first_not_of(' ') == std::string::npos;
  if (ext_edit_find(&e->field->ext, ED_NULLFLD)) {
    // A field showing its null value is selected whatever it shows.
    edit_item_ref ref;
    bool null = false;
    if (edit_ref_of_element(&ref, const_cast<fld_element *>(e), 0, REF_READ)) {
      null = edit_ref_is_null(&ref) == 1;
      edit_ref_free(&ref, 0);
    }
    if (null) return 1;
  }
  if (!input_state().select_pending || !(e->eflags[0] & EF0_SELECT_ON_ENTRY) || empty) return 0;
  // A click selects too while kov70_click_select_on_entry is clear.
  if (!(prop_compat_flags() & APP_CLICK_SELECT_ON_ENTRY) && inp_last_key() == KEY_MOUS) return 1;
  int off = cursor_offset(s);
  return right_justified(e) ? off >= e->field->length - 1 : off == 0;
}

int inp_key_advance(int *key, int validate) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return INP_NOT_HANDLED;
  const int32_t serial = s->serial;
  fld_element *e = s->cur_elem;
  const int incoming = *key;
  if (validate) {
    edit_entry_select_on();
    int r = val_validate_current(K_NORMAL);
    scr_record *now = exe_current_screen();
    if (r != 0 || now != s || !now || now->serial != serial || now->cur_elem != e) return INP_DROP;
  }
  if (e->eflags[1] & EF1_RETURNS_KEY) {
    int len = 0;
    if (const uint8_t *d = ext_edit_data(&e->field->ext, 39, &len); d && len >= 2) {
      *key = (d[0] << 8) | d[1];
    } else if (e->eflags[1] & EF1_NO_AUTOTAB) {
      int off = cursor_offset(s);
      *key = static_cast<unsigned char>(e->text[off < e->field->length ? off : 0]);
    }
    return INP_RETURN;
  }
  if (val_field_exit(K_NORMAL, 0) != 0) return INP_DROP;
  if (incoming == KEY_NL && s->cur_grid && grid_entered_row() && grid_row_exit(K_NORMAL) < 0) return INP_DROP;
  int move = incoming;
  if (s->cur_group && (key_routing(incoming >= 0 && incoming <= 324 ? incoming : 0) & 0x0C) == 0x0C) {
    if (grp_validate(s->cur_group->index, K_NORMAL) != 0) return INP_DROP;
    move = ' ';
  }
  if (pi_notify_hook && pi_notify_hook(PI_N_KEY_PENDING, 0, nullptr)) return INP_HANDLED;
  // The routing group of the key as it came in decides the move.
  const int flags = nav_search_flags(incoming);
  switch (move) {
    case ' ': case KEY_RARR: nav_tab_by_flags(flags); break;
    case KEY_BKSP: case KEY_LARR: nav_backtab_by_flags(flags); break;
    case KEY_NL: sm_nl(); break;
    case KEY_TAB: sm_tab(); break;
    default: {
      int occ = 0;
      const int found = nav_next_field(e->number - 1, &occ, nav_search_flags(KEY_TAB), 1);
      // With no field after it, a scrolling array scrolls on to its next
      // row that takes the cursor before the tab order wraps.
      if (found >= 0) sm_o_gofield(found + 1, occ);
      else if (!(s->cur_elem && s->cur_elem->field->scroll && scrl_key_scroll(move) == 0)) sm_tab();
      break;
    }
  }
  return INP_HANDLED;
}

int inp_key_field(int *key) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return INP_NOT_HANDLED;
  InputState &st = input_state();
  const int k = *key;
  // Typing on a form under zoom windows goes to the zoom window showing the
  // field; what is erased or deleted in a zoom window reaches the form when
  // the window is left.
  if (k >= 1 && k <= 255 && (s->sflags & SF_HAS_ZOOMS) && zoom_reenter()) {
    s = exe_current_screen();
    if (!s || !s->cur_elem) return INP_NOT_HANDLED;
  }
  if (k >= 1 && k <= 255) {
    if ((st.protection & PROT_ENTRY) || inp_control_char(k)) return INP_BELL;
    return key_type(s, k);
  }
  if (pi_notify_hook) {
    int r = pi_notify_hook(PI_N_EDIT_KEY, k, s->cur_elem);
    if (r) return r;
  }
  fld_element *e = s->cur_elem;
  switch (k) {
    // The help keys go on to the input loop's own handling (help_dispatch_key).
    case KEY_TAB: case KEY_NL: return inp_key_advance(key, 1);
    case KEY_BACK:
      if (nav_backtab_to_start(nav_search_flags(KEY_BACK)) == 1) {
        sm_off_gofield(e->number, edit_first_input_pos(e));
        edit_entry_select_off();
        return INP_HANDLED;
      }
      return INP_NOT_HANDLED;
    case KEY_BKSP: case KEY_DELE: return key_delete(s, k);
    case KEY_FERA:
      if (st.protection & PROT_CLEAR) return INP_BELL;
      // Cleared through the field: punctuation kept, defaults applied.
      edit_clear_to_end(0);
      return INP_HANDLED;
    case KEY_RARR:
      if (filter_of(e) != PV_REGULAR_EXP) return INP_NOT_HANDLED;
      if (edit_char_validate(KEY_RARR, 0)) return INP_NOT_HANDLED;
      return opt(OPT_CHAR_VAL_OPT) ? INP_HANDLED : INP_BELL;
    case KEY_INSL: case KEY_DELL: return key_insdel_occurrence(s, k);
    case KEY_BOLN: case KEY_EOLN: key_line_begin_end(k); return INP_HANDLED;
    case KEY_BOFD: case KEY_EOFD: key_field_begin_end(k); return INP_HANDLED;
    case KEY_LWRD: case KEY_RWRD: key_word_move(k); return INP_HANDLED;
    default: return INP_NOT_HANDLED;
  }
}
// The option menu's own keys come first; the rest go to the field handler.
int inp_key_optmenu(int *key) {
  const int r = menu_optmnu_key(key);
  if (r == 1) return INP_HANDLED;
  if (r == -2) return INP_DROP;
  if (r == 2) return INP_RETURN;
  return inp_key_field(key);
}


}  // extern "C"
