// Option menus: the character-mode drop-down ("kmoptmnu", one array field
// sized at run time), the selection loop and the drop-down's field-entry
// function.
#include <algorithm>
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/display_state.h"
#include "display/grid_cells.h"
#include "display/option_menus.h"
#include "display/video.h"
#include "executive/executive.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/screen_open.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "script/registry.h"

namespace fd = fw::display;

namespace {

constexpr int kEdHelpTag = 71;
constexpr int kMinRows = 5;

// The chosen occurrence goes into the widget, on the widget's own screen.
void put_into_widget(fld_element *owner, menu_optmnu_items *l, int item) {
  if (!owner || !l || item < 1) return;
  scr_record *was = exe_current_screen();
  exe_set_current_screen(owner->field->screen);
  if (l->kind == OPTMNU_SRC_OWN)
    sm_ascroll(owner->number, item);
  else if (const char *t = menu_optmnu_item(l, item))
    sm_putfield(owner->number, t);
  exe_set_current_screen(was);
}

int data_length(const fld_record *f) {
  const fld_shift_info *sh = edit_shift_rec(f);
  return sh && sh->max_length > f->length ? sh->max_length : f->length;
}

bool is_char(int k) { return k >= 1 && k <= 256; }

// One step of the loop on a stepping key: the popup's occurrence follows.
void step_key(int key, int *item, fld_element *popup_elem) {
  const int saved_cur = *item;
  scr_record *popup = exe_current_screen();
  const menu_optmnu_popup st = *menu_optmnu_popup_state();
  // Stepping works on the widget's own screen (its list and its value).
  exe_set_current_screen(st.owner->field->screen);
  int r = menu_optmnu_step(key, item);
  exe_set_current_screen(popup);
  if (r < 0) {
    *item = saved_cur;
    sm_bel();
    return;
  }
  if (popup_elem && !fd::gui()) {
    // The item the cursor leaves is drawn plain again, the new one as the
    // current item.
    fld_element *before = popup ? popup->cur_elem : nullptr;
    sm_o_gofield(popup_elem->number, *item);
    if (before) disp_mark_element(before);
    if (popup && popup->cur_elem) disp_mark_element(popup->cur_elem);
  }
}

// The widget's value as the drop-down found it, to put back when it is
// left with EXIT.
struct WidgetValue {
  int item = 0;
  std::string text;
};
WidgetValue value_of(fld_element *owner, menu_optmnu_items *l, int item) {
  WidgetValue v;
  v.item = item;
  if (l && l->kind != OPTMNU_SRC_OWN && owner) {
    scr_record *was = exe_current_screen();
    exe_set_current_screen(owner->field->screen);
    std::string buf(size_t(data_length(owner->field)) + 1, '\0');
    sm_getfield(buf.data(), owner->number);
    v.text = buf.c_str();
    exe_set_current_screen(was);
  }
  return v;
}
void restore_value(fld_element *owner, menu_optmnu_items *l, const WidgetValue &v) {
  if (!owner || !l) return;
  if (l->kind == OPTMNU_SRC_OWN) {
    put_into_widget(owner, l, v.item);
    return;
  }
  scr_record *was = exe_current_screen();
  exe_set_current_screen(owner->field->screen);
  sm_putfield(owner->number, v.text.c_str());
  exe_set_current_screen(was);
}

}  // namespace

extern "C" {

void menu_optmnu_popup_size(const fld_element *e, const menu_optmnu_items *l, int row, int col,
                            int display_rows, int display_cols, int *rows_out, int *width_out) {
  int rows = l->rows;
  if (rows == 0 || l->count < rows) rows = l->count;
  // Long lists are cut to what fits below, but never below five rows.
  if (rows > kMinRows && row + rows + 2 > display_rows) {
    if (display_rows <= kMinRows + 1)
      rows = display_rows - 2;
    else
      rows = std::max(display_rows - row - 2, kMinRows);
  }
  int width = 0;
  for (const menu_optmnu_item_node *p = l->first; p; p = p->next)
    width = std::max(width, static_cast<int>(std::strlen(p->text)));
  width = std::max(width, static_cast<int>(e->field->length));
  width = std::min(width, data_length(e->field));
  width = std::min(width, display_cols - col - 2);
  *rows_out = std::max(rows, 1);
  *width_out = std::max(width, 1);
}

int menu_optmnu_open_popup(fld_element *e, menu_optmnu_items *l) {
  scr_record *parent = e->field->screen;
  const int row = parent->win_row + e->row + 1;
  const int col = std::max(parent->win_col + e->col - 1, 0);
  int rows = 0, width = 0;
  menu_optmnu_popup_size(e, l, row, col, fd::term().status_row, fd::term().columns, &rows, &width);
  // One of the engine's own windows: the application's screen functions
  // do not see it.
  const int system = exe_system_window(1);
  const int opened = sm_r_window("kmoptmnu", row, col);
  exe_system_window(system);
  if (opened != 0) return -1;
  scr_record *s = exe_current_screen();
  fld_record *f = s && s->n_elems ? s->elem_table[0]->field : nullptr;
  auto fail = [] {
    sm_close_window();
    return -1;
  };
  if (!f) return fail();
  int help_len = 0;
  if (const uint8_t *help = grid_member_edit(e, kEdHelpTag, &help_len))
    ext_edit_set(&f->ext, kEdHelpTag, help, help_len);
  s->border_attr = parent->border_attr & ~0x4000u;
  s->sflags |= OPTMNU_POPUP_SFLAGS;
  // The attribute first: the occurrences the field grows to take it over
  // from its first, so every item shows alike.
  sm_chg_attr(f->elems[0].number, static_cast<int>(e->attr & ~0x4020u));
  const int shift = data_length(e->field);
  if (edit_fld_fset(f, FD_LENG, width) < 0 || edit_fld_fset(f, FD_ASIZE, rows) < 0) return fail();
  if (shift > width && edit_fld_fset(f, FD_SHLENG, shift) < 0) return fail();
  if (l->count > rows && !fld_make_scrolling(f, l->count, 33, std::max(rows - 1, 1))) return fail();
  exe_screen_resize(s, rows + 2, width + 2);
  sm_viewport(row, col, rows + 2, width + 2, 0, 0);
  for (int i = 1; i <= l->count; ++i) sm_o_putfield(f->elems[0].number, i, menu_optmnu_item(l, i));
  s->sflags |= SF_CHANGED_WHOLE;
  return 0;
}

int menu_optmnu_select(fld_element *e, menu_optmnu_items *l, int *key) {
  menu_optmnu_popup &st = *menu_optmnu_popup_state();
  const menu_optmnu_popup saved = st;
  st.owner = e;
  st.list = l;
  const bool gui = fd::gui();
  scr_record *popup = exe_current_screen();
  fld_element *pe = !gui && popup && popup->n_elems ? popup->elem_table[0] : nullptr;
  int item = menu_optmnu_item_index(e);
  if (item < 1) item = 1;
  const WidgetValue found = value_of(e, l, item);
  // The popup's TAB and BACK come back to this loop; its field runs fentry only.
  int tab = 0, back = 0;
  reg_func_entry entry_saved{};
  bool had_entry = false;
  if (!gui) {
    tab = sm_keyoption(KEY_TAB, KEY_ROUTING, KEY_RETURN);
    back = sm_keyoption(KEY_BACK, KEY_ROUTING, KEY_RETURN);
    reg_func_entry row{};
    row.function = fw::script::reg_fn(fentry);
    if (reg_func_entry *old = static_cast<reg_func_entry *>(sm_install(DFLT_FIELD_FUNC, &row, nullptr))) {
      entry_saved = *old;
      had_entry = true;
    }
  }
  const int32_t serial = popup ? popup->serial : 0;
  int result = 0, k = 0;
  for (;;) {
    if (gui) {
      k = sm_getkey();
      if (pi_notify_hook) k = pi_notify_hook(PI_N_KEY, k, nullptr);
      scr_record *now = exe_current_screen();
      if (!now || now->serial != serial) k = KEY_CLWIN;
    } else {
      // The loop steps by itself; the popup's cursor shows the item.
      k = sm_getkey();
    }
    if (k > 324 && k != KEY_ACTIVATE) {
      sm_ungetkey(k);
      result = 1;
      break;
    }
    if (k == KEY_CLWIN || k == KEY_EXIT) {
      // Left without a choice: the value it had comes back.
      if (!gui && item != found.item) restore_value(e, st.list, found);
      result = -2;
      break;
    }
    if (k == KEY_CLAPP) {
      result = 2;
      break;
    }
    if (k == KEY_XMIT || k == KEY_NL || k == KEY_ACTIVATE) {
      // The list as it stands now: a property change may have freed it.
      if (!gui) put_into_widget(e, st.list, item);
      result = 1;
      k = 0;
      break;
    }
    if (k == KEY_TAB || k == KEY_BACK) {
      result = 0;
      break;
    }
    int step = 0;
    if (k == ' ' || k == KEY_RARR) step = KEY_DARR;
    else if (k == KEY_BKSP || k == KEY_LARR) step = KEY_UARR;
    else if (is_char(k) || k == KEY_SPGU || k == KEY_SPGD || k == KEY_DARR || k == KEY_UARR) step = k;
    if (step) step_key(step, &item, pe);
  }
  if (gui && pi_notify_hook) pi_notify_hook(PI_N_OPTMENU_SELECTED, 0, e);
  if (!gui) {
    sm_keyoption(KEY_TAB, KEY_ROUTING, tab);
    sm_keyoption(KEY_BACK, KEY_ROUTING, back);
    if (had_entry) {
      sm_install(DFLT_FIELD_FUNC, &entry_saved, nullptr);
    } else {
      int none = 0;
      sm_install(DFLT_FIELD_FUNC, nullptr, &none);
    }
  }
  st = saved;
  // An accepted item moves the cursor on, as a full field auto-tabs, unless
  // the element has no auto-tab.
  if (k == 0 && !(e->eflags[1] & EF1_NO_AUTOTAB)) {
    k = KEY_TAB;
    result = 0;
  }
  *key = k;
  return result;
}

int fentry(int, char *, int occurrence, int flags) {
  if (flags & 0x100) return 0;  // an expose call
  menu_optmnu_popup &st = *menu_optmnu_popup_state();
  if (st.opening) {
    st.opening = 0;
    return 0;
  }
  if (st.owner && st.list && occurrence >= 1) put_into_widget(st.owner, st.list, occurrence);
  return 0;
}

}  // extern "C"
