// Widget key handlers: typing, deletion and the editing keys of data-entry
// fields and text widgets, and the step that leaves a field for the next.
#include <cctype>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/field_arrays.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/keys.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"
#include "screen/texts_boxes.h"

using namespace fw::exe;

namespace {


int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

constexpr uint32_t kClickSelectOnEntry = 1u << 16;  // compatibility flag word

bool right_justified(const fld_element *e) { return e->eflags[2] & EF2_RIGHT; }
int filter_of(const fld_element *e) { return e->eflags[0] & EF0_FILTER; }

// The cursor's data offset in the current field.
int cursor_offset(const scr_record *s) {
  const fld_element *e = s->cur_elem;
  int off = s->cursor_col - e->col;
  return off < 0 ? 0 : off;
}

std::string field_text(const fld_element *e) {
  std::string t(e->text ? e->text : "", e->field->length);
  t.resize(e->field->length, ' ');
  return t;
}

// PENDING: field editing (edit_char_filter checks a typed character against
// the keystroke filter and its conversions); until it lands the digit,
// letter, yes/no and numeric filters are applied as plain character classes.
int char_filter(const fld_element *e, int c) {
  switch (filter_of(e)) {
    case PV_DIGITS_ONLY: return (c >= '0' && c <= '9') ? c : 0;
    case PV_ALPHABETIC: return std::isalpha(c) || c == ' ' ? c : 0;
    case PV_ALPHANUMERIC: return std::isalnum(c) || c == ' ' ? c : 0;
    case PV_NUMERIC: return (std::isdigit(c) || c == '-' || c == '+' || c == '.' || c == ',' || c == ' ') ? c : 0;
    case PV_YES_NO: {
      int u = std::toupper(c);
      return u == 'Y' || u == 'N' ? u : 0;
    }
    default: return c;
  }
}

int store_text(const fld_element *e, const std::string &text) {
  return sm_o_putfield(e->number, 0, text.c_str());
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
  bool insert = key_insert_mode();
  const int len = e->field->length;
  if (gui_selection_length(e) > 0) {
    if (inp_gui_delete_selection(e) <= 0) return INP_BELL;
    insert = true;  // the character takes the selection's place
  }
  if (pi_notify_hook && pi_notify_hook(PI_N_EDIT_DELETE, c, e) == 2) return INP_HANDLED;
  // PENDING: field editing (edit masks: a position on a mask literal refuses
  // the character, the next input position steps over literals).
  int pos = filter_of(e) == PV_YES_NO ? (right_justified(e) ? len - 1 : 0) : cursor_offset(s);
  if (pos >= len) return INP_BELL;
  const int next = pos + 1 < len ? pos + 1 : 0;
  int ch = char_filter(e, c);
  if (!ch) return opt(OPT_CHAR_VAL_OPT) ? INP_HANDLED : INP_BELL;
  std::string text = field_text(e);
  if (opt(OPT_IN_ENDCHAR) && !right_justified(e) && (e->eflags[1] & EF1_NO_AUTOTAB) && pos == len - 1 &&
      text[size_t(pos)] != ' ')
    return INP_BELL;
  const bool selecting = edit_select_on_entry(e);
  st.select_pending = false;
  if (e->eflags[1] & EF1_WORD_WRAP) return inp_wrap_type(ch, selecting);
  if (selecting) {
    if (ext_edit_find(&e->field->ext, ED_NULLFLD)) text.assign(size_t(len), ' ');
    else if (!pi_notify_hook) text.replace(size_t(pos), std::string::npos, size_t(len - pos), ' ');
  }
  if (insert || (right_justified(e) && pos == len - 1)) {
    if (right_justified(e)) {
      if (text[0] != ' ') {
        if (opt(OPT_IN_ENDCHAR) && insert) return INP_BELL;
      } else {
        text.erase(0, 1);
        text.insert(size_t(pos), 1, ' ');
      }
    } else if (text.back() != ' ') {
      if (opt(OPT_IN_ENDCHAR) && insert) return INP_BELL;
    } else {
      text.pop_back();
      text.insert(size_t(pos), 1, ' ');
    }
  }
  const bool differs = text[size_t(pos)] != static_cast<char>(ch) || (disp_element_attribute(e) & 0x08);
  text[size_t(pos)] = static_cast<char>(ch);
  if (differs || text != field_text(e)) {
    if (pi_notify_hook) pi_notify_hook(PI_N_FIELD_DATA, pos, e);
    if (tm_field_hook) tm_field_hook(TM_FIELD_TYPED, 0, e->field->elems[0].number, edit_elem_occurrence(e),
                                     text.c_str());
    store_text(e, text);
  }
  if (next) {
    if (!(insert && right_justified(e))) sm_off_gofield(e->number, next);
    return INP_HANDLED;
  }
  const bool room = right_justified(e) && text[0] == ' ';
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
  const int len = e->field->length;
  if (edit_select_on_entry(e)) {
    std::string text = field_text(e);
    if (ext_edit_find(&e->field->ext, ED_NULLFLD)) text.assign(size_t(len), ' ');
    else if (!pi_notify_hook) text.replace(size_t(cursor_offset(s)), std::string::npos, size_t(len - cursor_offset(s)), ' ');
    store_text(e, text);
  }
  edit_entry_select_off();
  int removed = 0;
  if (gui_selection_length(e) > 0) {
    removed = inp_gui_delete_selection(e);
    if (removed == 0) return INP_BELL;
    if (removed < 0) removed = 0;
  }
  if (pi_notify_hook && pi_notify_hook(PI_N_EDIT_DELETE, key, e)) ++removed;
  if (removed) return INP_HANDLED;
  // PENDING: field editing (edit masks: BKSP steps back over literals, a
  // literal at the position refuses the deletion); fields have no masks yet.
  int pos = cursor_offset(s);
  bool moved = false;
  if (!key_insert_mode() && right_justified(e) && pos < len - 1) {
    --pos;
    moved = true;
  }
  if (key == KEY_BKSP) {
    if (pos <= 0) return INP_HANDLED;  // no position before it: nothing to delete
    --pos;
  }
  if (pos < 0) pos = 0;
  std::string text = field_text(e);
  if (right_justified(e)) {
    text.erase(size_t(pos), 1);
    text.insert(0, 1, ' ');
    int cursor = pos + (moved ? 2 : 1);
    if (cursor > len - 1) cursor = len - 1;
    store_text(e, text);
    sm_off_gofield(e->number, cursor);
  } else {
    text.erase(size_t(pos), 1);
    text.push_back(' ');
    store_text(e, text);
    sm_off_gofield(e->number, pos);
  }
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
  if (ext_edit_find(&e->field->ext, ED_NULLFLD) && empty) return 1;
  if (!input_state().select_pending || !(e->eflags[0] & EF0_SELECT_ON_ENTRY) || empty) return 0;
  // A click selects too while kov70_click_select_on_entry is clear.
  if (!(prop_compat_flags() & kClickSelectOnEntry) && inp_last_key() == KEY_MOUS) return 1;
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
  switch (move) {
    case ' ': case KEY_RARR: sm_tab(); break;
    case KEY_BKSP: case KEY_LARR: sm_backtab(); break;
    case KEY_NL: sm_nl(); break;
    case KEY_TAB: sm_tab(); break;
    default: sm_tab(); break;
  }
  return INP_HANDLED;
}

int inp_key_field(int *key) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return INP_NOT_HANDLED;
  InputState &st = input_state();
  const int k = *key;
  if (k >= 1 && k <= 255) {
    if (st.protection & PROT_ENTRY) return INP_BELL;
    return key_type(s, k);
  }
  if (pi_notify_hook) {
    int r = pi_notify_hook(PI_N_EDIT_KEY, k, s->cur_elem);
    if (r) return r;
  }
  fld_element *e = s->cur_elem;
  switch (k) {
    // PENDING: character display help (help_dispatch_key); the help keys
    // are left to the defaults until it lands.
    case KEY_TAB: case KEY_NL: return inp_key_advance(key, 1);
    case KEY_BACK:
      if (cursor_offset(s) > 0 && !right_justified(e)) {
        sm_gofield(e->number);
        edit_entry_select_off();
        return INP_HANDLED;
      }
      return INP_NOT_HANDLED;
    case KEY_BKSP: case KEY_DELE: return key_delete(s, k);
    case KEY_FERA: {
      if (st.protection & PROT_CLEAR) return INP_BELL;
      std::string text = field_text(e);
      int off = right_justified(e) ? 0 : cursor_offset(s);
      text.replace(size_t(off), std::string::npos, size_t(e->field->length - off), ' ');
      store_text(e, text);
      return INP_HANDLED;
    }
    case KEY_INSL: case KEY_DELL: return key_insdel_occurrence(s, k);
    case KEY_BOLN: sm_gofield(e->number); return INP_HANDLED;
    case KEY_EOLN: {
      std::string text = field_text(e);
      size_t last = text.find_last_not_of(' ');
      int off = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
      sm_off_gofield(e->number, off);
      return INP_HANDLED;
    }
    // PENDING: field editing (word movement, edit_cua_word, and insertion
    // and deletion of occurrences, sm_o_ioccur); until it lands these keys
    // are left to the defaults.
    default: return INP_NOT_HANDLED;
  }
}

// PENDING: character display option menus (the drop-down handling acts
// first); until it lands the field handler serves option menus.
int inp_key_optmenu(int *key) { return inp_key_field(key); }


}  // extern "C"
