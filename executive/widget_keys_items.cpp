// Widget key handlers of menu items and push buttons, of selection widgets
// (toggle and radio buttons, check boxes, list boxes, fields of groups) and
// of scales.
#include <string>

#include "display/scales.h"
#include "display/zoom.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/groups_selection.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/key_names.h"
#include "executive/input_loop_state.h"
#include "executive/key_state.h"
#include "executive/keys.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"

using namespace fw::exe;

namespace {

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }


bool in_group(const fld_element *e) { return ext_find(&e->field->ext, EXT_GROUP_LINK) != nullptr; }

// Activation of the current menu item or button after its validation.
int activate(scr_record *s, int *key) {
  InputState &st = input_state();
  fld_element *e = s->cur_elem;
  fld_record *f = e->field;
  if (*key == KEY_XMIT && (prop_compat_flags() & APP_XMIT_NO_ACTIVATE)) return INP_NOT_HANDLED;
  if (!(f->widget_type != WT_DATA || (e->eflags[1] & EF1_MENU_ITEM))) return INP_NOT_HANDLED;
  if (ext_edit_find(&f->ext, ED_SUBMENU)) {
    // Its submenu opens during the next synchronisation.
    windows().submenu_flag = 0;
    st.last_menu_bit = -1;
    return INP_DROP;
  }
  const int occ = edit_elem_occurrence(e);
  const int32_t serial = s->serial;
  if (val_validate_current(K_OTHER) != 0) return INP_DROP;
  if (!exe_window_alive(serial)) return INP_DROP;
  // Another element current on the item's screen: the field's first element
  // stands for it, when the field is still on that screen.
  fld_element *target = e;
  if (s->cur_elem != e) {
    if (scr_field_of_elem(s, f->elems[0].number) != f) return INP_DROP;
    target = &f->elems[0];
  }
  int r = inp_button_activate(target, occ, key);
  if (r != 0) return r;
  scr_record *now = exe_current_screen();
  if (now && (now->sflags & SF_SYSMENU_WIN)) {
    *key = KEY_EXIT;
    return INP_RETURN;
  }
  return INP_DROP;
}

bool is_list(const fld_element *e) { return e->field->widget_type == WT_LIST; }
bool multiple_list(const fld_element *e) { return is_list(e) && edit_select_mode(e->field) == 2; }

bool same_place(scr_record *s, int32_t serial, fld_element *e, const grp_record *g) {
  scr_record *now = exe_current_screen();
  return now && now == s && now->serial == serial && now->cur_elem == e && now->cur_group == g;
}

// Selection on NL, ACTIVATE, space and EXT: toggles the current item (a
// multiple list box applies its anchored selection) and validates;
// characters then move on outside groups.
int select_item(scr_record *s, int *key) {
  // An item of a zoom window is selected in the array under it.
  zoom_aside aside;
  if (aside.left) {
    s = exe_current_screen();
    if (!s || !s->cur_elem) return INP_DROP;
  }
  fld_element *e = s->cur_elem;
  const int occ = edit_elem_occurrence(e);
  const int32_t serial = s->serial;
  const grp_record *g = s->cur_group;
  if (multiple_list(e)) {
    const bool space_or_ext = *key == ' ' || *key == KEY_EXT;
    if (*key == ' ') inp_list_select(keys().add_mode ? 39 : 23);
    else if (*key == KEY_EXT) inp_list_select(71);
    if (!same_place(s, serial, e, g)) return INP_DROP;
    if (space_or_ext && pi_notify_hook) {
      // Only the grid validation of the field runs here.
      if (grid_validate_field(e->number, int(K_EXTEND_LAST) + K_OTHER) < 0) return INP_DROP;
    } else if (val_validate_current(int(K_EXTEND_LAST) + K_OTHER) != 0) {
      return INP_DROP;
    }
  } else {
    if (edit_select_mode(e->field) >= 0) edit_select_toggle(e->number, occ);
    if (val_validate_current(K_OTHER) != 0) return INP_DROP;
  }
  bool advance = (!in_group(e) && !(e->eflags[1] & EF1_NO_AUTOTAB)) || (g && (g->gflags & 0x08));
  if (advance && *key >= 1 && *key <= 255) {
    *key = KEY_NL;
    return inp_key_advance(key, 0);
  }
  return INP_HANDLED;
}

// DARR and UARR on a list box with a selection mode: the cursor moves and the
// item it lands on is selected.
int list_arrow(scr_record *s, int *key) {
  fld_element *e = s->cur_elem;
  fld_record *f = e->field;
  const int mode = edit_select_mode(f);
  if (!is_list(e) || mode < 0 || (mode == 2 && keys().add_mode)) return INP_NOT_HANDLED;
  const int32_t serial = s->serial;
  const int old_occ = edit_elem_occurrence(e);
  nav_vert_arrow(*key, nav_search_flags(*key));
  scr_record *now = exe_current_screen();
  // Only a move to another occurrence of the same list selects.
  if (!now || now != s || now->serial != serial || !now->cur_elem || now->cur_elem->field != f ||
      edit_elem_occurrence(now->cur_elem) == old_occ)
    return INP_HANDLED;
  if (inp_sync_position(0, 0) != 1) return INP_DROP;
  fld_element *at = s->cur_elem;
  const int occ = edit_elem_occurrence(at);
  if (mode == 1) {
    edit_select_toggle(at->number, occ);
    if (val_validate_current(K_ARROW) != 0) return INP_DROP;
  } else {
    inp_list_select(23);
    if (!pi_notify_hook && val_validate_current(int(K_OTHER) + K_EXTEND_LAST) != 0) return INP_DROP;
  }
  return INP_HANDLED;
}

// EXTD, EXTU and the page, first and last extensions of a multiple list box.
int list_extend(scr_record *s, int key) {
  fld_element *e = s->cur_elem;
  if (!multiple_list(e)) return INP_NOT_HANDLED;
  const int32_t serial = s->serial;
  int moved = -1;
  switch (key) {
    // The extension moves within the list, never by menu rules.
    case KEY_EXTD: case KEY_EXTU: moved = nav_vert_arrow(key, nav_search_flags(key) & ~NAV_MENU); break;
    default: moved = nav_extend_page(key); break;
  }
  if (moved < 0) return INP_BELL;
  scr_record *now = exe_current_screen();
  if (!now || now != s || now->serial != serial) return INP_DROP;
  if (inp_sync_position(0, 0) != 1) return INP_DROP;
  inp_list_select(71);
  if (val_validate_current(int(K_OTHER) + K_EXTEND_LAST) != 0) return INP_DROP;
  return INP_HANDLED;
}

}  // namespace

extern "C" {

int inp_key_menu_item(int *key) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return INP_NOT_HANDLED;
  // XMIT in a zoom window ends the input loop, which closes the zoom
  // display; other keys act on the form under it.
  if (*key == KEY_XMIT && (s->sflags & SF_ZOOM) && zoom_top()) return INP_RETURN;
  zoom_aside aside;
  if (aside.left) {
    s = exe_current_screen();
    if (!s || !s->cur_elem) return INP_NOT_HANDLED;
  }
  fld_element *e = s->cur_elem;
  switch (*key) {
    case ' ':
      if (e->field->widget_type == WT_LIST || e->field->widget_type == WT_PUSH) return activate(s, key);
      nav_tab_by_flags(nav_search_flags(' '));
      return INP_HANDLED;
    case KEY_XMIT: case KEY_NL: case KEY_ACTIVATE: return activate(s, key);
    case KEY_BKSP: sm_backtab(); return INP_HANDLED;
    case KEY_LARR: case KEY_RARR: case KEY_DARR: case KEY_UARR:
      return inp_submenu_arrow(*key) == INP_HANDLED ? INP_HANDLED : INP_NOT_HANDLED;
    case KEY_BOLN: case KEY_BOFD:
      if (e->field->widget_type == WT_DATA) {
        sm_home();
        return INP_HANDLED;
      }
      return INP_NOT_HANDLED;
    case KEY_EOLN: case KEY_EOFD:
      if (e->field->widget_type == WT_DATA) {
        sm_last();
        return INP_HANDLED;
      }
      return INP_NOT_HANDLED;
    default: return INP_NOT_HANDLED;
  }
}

int inp_key_select(int *key) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return INP_NOT_HANDLED;
  fld_element *e = s->cur_elem;
  switch (*key) {
    case ' ':
      if (opt(OPT_KOV5_COMPATIBLE) == 1) return inp_key_advance(key, 0);
      return select_item(s, key);
    case KEY_NL: case KEY_ACTIVATE: return select_item(s, key);
    case KEY_EXT: return multiple_list(e) ? select_item(s, key) : INP_BELL;
    case KEY_DARR: case KEY_UARR: return list_arrow(s, key);
    case KEY_EXTD: case KEY_EXTU: case KEY_EXTPU: case KEY_EXTPD: case KEY_EXTFB: case KEY_EXTFE:
      return list_extend(s, *key);
    case KEY_BKSP: case KEY_TAB: return inp_key_advance(key, 0);
    case KEY_LARR: case KEY_RARR:
      if (e->field->widget_type == WT_LIST && ext_find(&e->field->ext, EXT_SHIFT)) return INP_NOT_HANDLED;
      return inp_key_advance(key, 0);
    case KEY_FERA: {
      const grp_record *g = s->cur_group;
      if (g && (g->gflags & 0x11) == 0x01) return INP_BELL;
      const int occ = edit_elem_occurrence(e);
      if (edit_is_item_selected(e->number, occ) == 1) {
        edit_select_toggle(e->number, occ);
        if (val_validate_current(K_OTHER) != 0) return INP_DROP;
      }
      return INP_HANDLED;
    }
    default: return INP_NOT_HANDLED;
  }
}

// A scale turns characters into their Alt mnemonics, leaves by TAB and NL,
// and moves its thumb by the value keys.
int inp_key_scale(int *key) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return INP_NOT_HANDLED;
  const int k = *key;
  if (k >= 1 && k <= 255) {
    // Letters of either case give their Alt-letter key.
    const int c = k >= 'A' && k <= 'Z' ? k + 32 : k;
    *key = key_join_modifiers(c | JK_ALT_1);
    return INP_NOT_HANDLED;
  }
  if (k == KEY_TAB || k == KEY_NL) return inp_key_advance(key, 1);
  if (k == KEY_FERA) {
    if (input_state().protection & PROT_CLEAR) return INP_BELL;
    edit_clear_to_end(0);  // as the field handler clears, defaults applied
    return INP_HANDLED;
  }
  long value = 0;
  if (scale_key_value(s->cur_elem, k, &value)) {
    if (input_state().protection & PROT_ENTRY) return INP_BELL;
    scale_set_value(s->cur_elem, value);
    return INP_HANDLED;
  }
  // The help keys are left to the input loop, which calls help_dispatch_key.
  return INP_NOT_HANDLED;
}

}  // extern "C"
