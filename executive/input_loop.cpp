// Input loop: reads keys, routes each through the mouse support, the default
// and cancel buttons, the tab-card keys, the current widget's handler and the
// defaults, and returns the first key whose routing says RETURN.
#include "executive/window_size.h"
#include "display/help_screens.h"
#include "display/tab_decks.h"
#include "executive/executive_state.h"
#include "executive/input_loop.h"
#include "display/zoom.h"
#include "executive/key_names.h"
#include "executive/key_typeahead.h"
#include "executive/navigation.h"

#include <cstring>

#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop_state.h"
#include "executive/keys.h"
#include "executive/mouse.h"
#include "executive/screen_data.h"
#include "executive/scroll_arrays.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/keys_video.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_ids.h"
#include "screen/texts_boxes.h"

namespace fw::exe {

InputState &input_state() {
  return fw::exe::state().input;
}

void reset_input() {
  input_state() = InputState{};
  reset_mouse();
}

}  // namespace fw::exe

using namespace fw::exe;

namespace {


int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

fld_element *element_no(scr_record *s, int n) {
  return s && n >= 1 && n <= static_cast<int>(s->n_elems) ? s->elem_table[n - 1] : nullptr;
}

// The key with Alt and Shift taken off when it carries Alt, else the key.
int without_alt(int key) {
  const int k = key_split_modifiers(key);
  int mods = 0;
  const int base = key_mod_split(k, &mods);
  const int alt = (k & JK_FKEY) ? JK_ALT_2 : JK_ALT_1;
  const int shift = (k & JK_FKEY) ? JK_SHFT_2 : JK_SHFT_1;
  if (!(mods & alt)) return key;
  return key_join_modifiers(base | (mods & ~(alt | shift)));
}

// Routing byte of a key: Alt and Shift are taken off Alt keys first; keys
// outside the logical range route to RETURN but for the three internal keys
// the loop acts on itself.
int routing_of(int key) {
  key = without_alt(key);
  if (key >= 0 && key <= 324) return key_routing(key);
  if (key == KEY_HARD_ITSEL || key == KEY_HARD_HELP || key == KEY_ACTIVATE) return KEY_EXECUTE;
  return KEY_RETURN;
}

// Default button (NL) and cancel button (EXIT).
int button_keys(int *key) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  int no = 0, occ = 0;
  if (*key == KEY_NL && s->default_button_no > 0) {
    if (s->cur_elem && s->cur_elem->field->widget_type == WT_PUSH) return 0;
    no = s->default_button_no;
    occ = s->default_button_occ;
  } else if (*key == KEY_EXIT && s->cancel_button_no > 0) {
    no = s->cancel_button_no;
    occ = s->cancel_button_occ;
  } else {
    return 0;
  }
  fld_element *e = element_no(s, no);
  if (!e || edit_is_inactive(s, no, occ) > 0) return 0;
  if (val_fld_occ(no, occ, K_NORMAL) != 0) return INP_DROP;
  return inp_button_activate(e, occ ? occ : edit_elem_occurrence(e), key);
}

// NCARD and PCARD raise the neighbouring card of the deck that holds the
// cursor (or of the one deck the screen shows), wrapping; the arrows do the
// same, without wrapping, while the cursor is on a deck's tabs. The cursor
// follows: onto the new tab from the tabs, onto the new card's first field
// from inside the cards.
int tab_card_keys(int *key) {
  const bool card_key = *key == KEY_NCARD || *key == KEY_PCARD;
  if (!card_key && *key != KEY_LARR && *key != KEY_RARR) return 0;
  scr_record *s = exe_current_screen();
  tab_deck *d = nullptr;
  const int where = tab_key_target_deck(card_key ? 1 : 0, s, &d);
  if (!d) return card_key ? INP_BELL : 0;
  if (!card_key && where != 0) return 0;
  const int next = tab_next_valid_card(d, *key == KEY_NCARD || *key == KEY_RARR ? 1 : -1, card_key ? 1 : 0);
  auto *c = static_cast<tab_card *>(rt_list_get(&d->cards, next));
  if (next == d->top || !c) return INP_BELL;
  if (opt(OPT_IN_VALID)) {
    val_field_exit(K_OTHER, 1);
    inp_set_exit_reason(K_OTHER);
  }
  tab_raise_card(c->card);
  const int tab = c->card->elems[0].number;
  if (where == 0) {
    sm_gofield(tab);
  } else if (where == 1) {
    constexpr int kOnCardFlags = 0x500;  // only widgets on the card, in tab order
    const int first = nav_next_after(tab - 1, kOnCardFlags | ((s->sflags & SF_MENU) ? NAV_MENU : 0));
    if (first >= 0 && first != tab - 1) sm_gofield(first + 1);
  }
  return INP_HANDLED;
}

int move_result(int r) { return r < 0 ? INP_BELL : INP_HANDLED; }

// A character or Alt key nobody took selects a field by type-ahead; a
// unique match is activated once the cursor has settled there.
int typeahead_key(int key) {
  const int explicit_key = key_split_modifiers(key);
  const bool alt = explicit_key != without_alt(explicit_key);
  if (!alt && (key < 1 || key > 255)) return INP_BELL;
  const int r = key_typeahead_field(alt ? explicit_key : key);
  if (r == 0) return INP_BELL;
  if (r < 0) return INP_HANDLED;
  scr_record *s = exe_current_screen();
  fld_element *target = s ? s->cur_elem : nullptr;
  if (inp_sync_position(0, 0) < 0 || exe_current_screen() != s || !s || s->cur_elem != target) return INP_BELL;
  sm_ungetkey(KEY_ACTIVATE);
  return INP_HANDLED;
}

// After a window mode or a rotation: a current screen that is not shown
// gives the key back as 0.
int hidden_after(int *key) {
  scr_record *s = exe_current_screen();
  if (s && (s->sflags & SF_NOT_SHOWN)) {
    *key = 0;
    return INP_RETURN;
  }
  return INP_HANDLED;
}

// The auxiliary key-sequence tables of word-wrapped text and option menus.
// They are looked up by name each time: a key file read again replaces them.
void aux_tables_off() {
  for (key_xlate_table *t = fw::exe::key_tables_in_use(); t; t = t->next)
    if (t->name && (std::strcmp(t->name, "wordwrap") == 0 || std::strcmp(t->name, "optionmenu") == 0))
      t->flags &= ~KEY_TABLE_ACTIVE;
}

// Alt keys leave the field first; the defaults table follows.
int default_keys(int *key) {
  InputState &st = input_state();
  scr_record *s = exe_current_screen();
  const int validate_opt = opt(OPT_IN_VALID) ? 1 : 0;
  int r = 0;
  switch (*key) {
    case KEY_TAB: case KEY_NL: r = inp_leave_field(*key, K_NORMAL, 0); break;
    case KEY_BACK: r = inp_leave_field(*key, K_BACKTAB, validate_opt); break;
    case KEY_HOME: case KEY_EMOH:
      r = inp_leave_field(*key, K_OTHER, validate_opt);
      st.exit_reason = 0;
      break;
    case KEY_OPTDN: return INP_DROP;
    default: break;
  }
  if (r) return r;
  if (int plain = without_alt(*key); plain != *key) {
    if (plain == ' ') return INP_HANDLED;
    r = inp_leave_field(*key, K_OTHER, validate_opt);
    if (r) return r;
  }
  switch (*key) {
    case KEY_SYSMN: return inp_system_menu();
    case KEY_EXIT: case KEY_LEAVE: return INP_RETURN;
    case KEY_XMIT: return sm_s_val() == 0 ? INP_RETURN : INP_DROP;
    case KEY_HELP: case KEY_FHLP: case KEY_CSHLP: case KEY_ITSEL:
    case KEY_HARD_HELP: case KEY_HARD_ITSEL:
      help_dispatch_key(*key);
      return INP_HANDLED;
    case KEY_TAB: sm_tab(); return INP_HANDLED;
    case KEY_NL: sm_nl(); return INP_HANDLED;
    case KEY_BACK: sm_backtab(); return INP_HANDLED;
    case KEY_HOME: sm_home(); return INP_HANDLED;
    case KEY_EMOH: sm_last(); return INP_HANDLED;
    case KEY_INS: case KEY_LP: case KEY_REFR: case KEY_MNBR: case KEY_ADDM: case KEY_ACTIVATE:
      return INP_HANDLED;
    case KEY_CLR:
      if (s) sm_cl_unprot();
      return INP_HANDLED;
    case KEY_SPGU: case KEY_SPGD: return scrl_key_scroll_refit(*key) == -1 ? INP_BELL : INP_HANDLED;
    case KEY_LSHF: case KEY_RSHF:
      edit_entry_select_off();
      return edit_shift_step(*key) ? INP_HANDLED : INP_BELL;
    case KEY_RARR: case KEY_LARR:
      edit_entry_select_off();
      return move_result(nav_horiz_arrow(*key, nav_search_flags(*key)));
    case KEY_DARR: case KEY_UARR:
      return move_result(nav_vert_arrow(*key, nav_search_flags(*key)));
    case KEY_ZOOM:
      return s && s->cur_elem && zoom_start(s->cur_elem->number, sm_occur_no()) > 0 ? INP_HANDLED : INP_BELL;
    case KEY_MTGL:
      if (opt(OPT_AUTO_TOGGLE)) return INP_HANDLED;
      sm_mnutogl(IN_TOGL);
      if (inp_ensure_enterable(1)) return INP_HANDLED;
      sm_mnutogl(IN_TOGL);
      return INP_BELL;
    case KEY_VWPT:
      sm_winsize();
      return hidden_after(key);
    case KEY_CYCL:
      sm_wrotate(1);
      return hidden_after(key);
    case KEY_BOFD: sm_home(); return INP_HANDLED;
    case KEY_EOFD: sm_last(); return INP_HANDLED;
    default: break;
  }
  return typeahead_key(*key);
}

// Step 3 of the loop: one key through the handler chain; the routing it ends with.
int route_key(int *key, int routing) {
  InputState &st = input_state();
  if (!(routing & KEY_EXECUTE)) return routing;
  if (exe_mouse_hook) {
    int r = exe_mouse_hook(MS_CB_ACT, key);
    if (r == 0) return routing;
    if (r == 1) return 0;
    if (r == 2) {
      sm_ungetkey(*key);
      return 0;
    }
  }
  int r = button_keys(key);
  if (!r) r = tab_card_keys(key);
  if (!r && st.handler) r = st.handler(key);
  // The first answer other than 0 ends the chain; one the loop does not know
  // then acts as 0 and the routing decides.
  if (!r) r = default_keys(key);
  scr_record *s = exe_current_screen();
  switch (r) {
    case INP_HANDLED:
      if (s) s->sflags |= SF_KEY_CONSUMED;
      return routing;
    case INP_RETURN: return KEY_RETURN;
    case INP_BELL:
      pi_io_call(PI_IO_CONTROL, TC_BELL, nullptr);
      return 0;
    case INP_DROP: return 0;
    default: return routing;
  }
}

int inp_loop(int mode) {
  InputState &st = input_state();
  scr_record *s = exe_current_screen();
  if (!s) {
    int key = sm_getkey();
    if (pi_notify_hook) key = pi_notify_hook(PI_N_KEY, key, nullptr);
    return key;
  }
  if (sm_mnutogl(mode & ~IN_FORM_MASK) < 0 && (mode & ~IN_FORM_MASK) != 0) return -1;
  st.synced_serial = 0;
  const int32_t start = (mode & IN_FORM_MASK) ? s->serial : 0;
  const int change = mode & IN_FORM_CHANGE;
  int key = 0;
  for (;;) {
    if (inp_sync_position(start, change) < 0) return KEY_FORM_GONE;
    key = key_read_for_loop();
    if (key >= 256 && key <= 324) key = key_translated(key);
    st.last_key = key;
    if (inp_sync_position(start, change) < 0) {
      if (key) sm_ungetkey(key);
      return KEY_FORM_GONE;
    }
    if (pi_notify_hook) key = pi_notify_hook(PI_N_KEY, key, nullptr);
    s = exe_current_screen();
    if (s && !(s->sflags & SF_MENU) && s->n_elems && s->cur_elem_no == static_cast<int>(s->n_elems)) {
      int x = opt(OPT_XMIT_LAST);
      if (key == KEY_NL && (x == XMIT_NL || x == XMIT_NL_TAB)) key = KEY_XMIT;
      else if (key == KEY_TAB && (x == XMIT_TAB || x == XMIT_NL_TAB)) key = KEY_XMIT;
    }
    int routing = route_key(&key, routing_of(key));
    if (routing & KEY_RETURN) break;
  }
  if (scr_record *now = exe_current_screen(); now && (now->sflags & SF_MENU) && !opt(OPT_IN_SUBMENU))
    sm_submenu_close();
  aux_tables_off();
  st.synced_serial = 0;
  return key;
}

}  // namespace

extern "C" {

int sm_input(int mode) {
  InputState &st = input_state();
  if ((mode & ~IN_FORM_MASK) < 0 || (mode & ~IN_FORM_MASK) > IN_TOGL) return -1;
  st.exit_reason = 0;
  zoom_reenter();
  int key = inp_loop(mode);
  // Inside a zoom window the closing keys close the zoom, not the form.
  while (zoom_top() && exe_current_screen() && (exe_current_screen()->sflags & SF_ZOOM) &&
         (key == KEY_CLWIN || key == KEY_EXIT || key == KEY_XMIT || key == 32766)) {
    zoom_refresh();
    key = inp_loop(mode);
  }
  zoom_leave_to_form();
  return key;
}

int sm_mnutogl(int mode) {
  scr_record *s = exe_current_screen();
  if (mode < 0 || mode > 3) return -1;
  if (!s) return mode == 0 ? 2 : -1;
  int was = (s->sflags & SF_MENU) ? 1 : 2;
  bool menu = was == 1;
  if (mode == 1) menu = true;
  else if (mode == 2) menu = false;
  else if (mode == 3) menu = !menu;
  if (menu != (was == 1)) {
    s->sflags ^= SF_MENU;
    if (s->cur_elem) scr_mark_element(s->cur_elem);
  }
  return was;
}

int inp_last_key(void) { return input_state().last_key; }
int inp_exit_reason(void) { return input_state().exit_reason; }
void inp_set_exit_reason(int reason) { input_state().exit_reason = reason; }
int inp_protection(void) { return input_state().protection; }

int inp_leave_field(int key, int reason, int validate) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 0;
  if (s->sflags & SF_MENU) validate = 0;
  int r = val_field_exit(reason, validate);
  if (r == 0 && s->cur_group) {
    const int g = key_routing(key >= 0 && key <= 324 ? key : 0);
    if ((g & 0x0C) == 0x0C) {
      // A grid row is left before its group.
      if (s->cur_grid) r = grid_row_exit(reason);
      if (r == 0) r = grp_exit_pending(reason, validate);
    }
  }
  return r < 0 ? INP_DROP : r;
}

int inp_button_activate(fld_element *e, int occurrence, int *key) {
  scr_record *s = exe_current_screen();
  if (!e) return INP_RETURN;
  fld_record *f = e->field;
  if (bridge_event_hook && s) {
    const int32_t serial = s->serial;
    fld_element *current = s->cur_elem;
    const int taken = bridge_event_hook(BRIDGE_EV_ACTIVATE, e, reinterpret_cast<void *>(intptr_t(key ? *key : 0)));
    scr_record *now = exe_current_screen();
    if (taken || !now || now->serial != serial || now->cur_elem != current) {
      *key = 0;
      return INP_RETURN;
    }
  }
  char value[PROP_OCC_VALUE_MAX + 1] = "";
  bool have = false;
  if (prop_occ_node *node = prop_occ_find(f, PR_CONTROL_STRING))
    have = prop_occ_get(node, occurrence, value) >= 0 && value[0];
  if (exe_open_hook_fn hook = exe_open_hook(EXE_HOOK_EXECUTIVE)) hook(EXE_OP_JCTL, have ? value : nullptr);
  if (have) {
    *key = KEY_JCTL;
    return INP_RETURN;
  }
  int len = 0;
  if (const uint8_t *d = ext_edit_data(&f->ext, 39, &len); d && len >= 2) {
    *key = (d[0] << 8) | d[1];
    return INP_RETURN;
  }
  const char *text = e->text ? e->text : "";
  while (*text == ' ') ++text;
  if (!*text) return 0;
  *key = static_cast<unsigned char>(*text);
  (void)s;
  return INP_RETURN;
}

}  // extern "C"
