// Option menus and combo boxes: stepping through the list by key and the
// key handler of the input loop.
#include <algorithm>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/option_menus.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/key_typeahead.h"
#include "executive/keys.h"
#include "executive/navigation.h"
#include "executive/screen_open.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"

namespace fd = fw::display;

namespace {

fld_element *current_element() {
  scr_record *s = exe_current_screen();
  return s ? s->cur_elem : nullptr;
}

// The chosen item goes into the widget: its own occurrence, or its text.
void take_item(fld_element *e, menu_optmnu_items *l, int item) {
  if (l->kind == OPTMNU_SRC_OWN)
    sm_ascroll(e->number, item);
  else if (const char *t = menu_optmnu_item(l, item))
    sm_putfield(e->number, t);
  if (pi_notify_hook) pi_notify_hook(PI_N_OPTMENU_SET, item, e);
}

int page_of(const menu_optmnu_items *l) {
  if (l->rows == 0) return 10;
  return l->rows == 1 ? 1 : l->rows - 1;
}

}  // namespace

extern "C" {

int menu_optmnu_step(int key, int *item) {
  fld_element *e = current_element();
  menu_optmnu_items *l = e ? menu_optmnu_list(e->field) : nullptr;
  if (!l || l->count < 1 || !item) return -1;
  const int n = l->count;
  int at = *item;
  switch (key) {
    case KEY_DARR: at = at >= n ? 1 : at + 1; break;
    case KEY_UARR: at = at <= 1 ? n : at - 1; break;
    case KEY_SPGU: at = at >= n ? 1 : std::min(at + page_of(l), n); break;
    case KEY_SPGD: at = at <= 1 ? n : std::max(at - page_of(l), 1); break;
    default: {
      std::vector<const char *> texts;
      for (int i = 1; i <= n; ++i) texts.push_back(menu_optmnu_item(l, i));
      key_item_list list{n, texts.data()};
      int found = at;
      if (key_typeahead_list(key, &found, &list) < 0) return -1;
      at = found;
    }
  }
  *item = at;
  take_item(e, l, at);
  return 1;
}

int menu_optmnu_key(int *key) {
  fld_element *e = current_element();
  if (!e || !key) return 0;
  fld_record *f = e->field;
  const int k = *key;
  const bool combo = f->widget_type == WT_COMBO;
  if (k == KEY_ACTIVATE) return 1;
  if (k == KEY_DELE && f->widget_type == WT_OPTION) {
    sm_bel();
    return -2;
  }
  const bool open = k == KEY_ZOOM || k == KEY_OPTDN;
  const bool step = (k >= 1 && k <= 255) || k == KEY_DARR || k == KEY_UARR;
  if (!open && !step) return 0;
  if (step && combo) return 0;  // a combo box edits its own text
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  if (!l || l->count < 1) return 0;
  int item = menu_optmnu_item_index(e);
  if (item == 0 && !(k >= 1 && k <= 255) && k != KEY_DARR) item = 1;
  int rc = 1;
  if (open) {
    const bool gui = fd::gui();
    if (gui && pi_notify_hook && pi_notify_hook(PI_N_OPTMENU_OPEN, 1, e) == 0) return 1;
    if (gui) {
      if (pi_notify_hook) pi_notify_hook(PI_N_OPTMENU_SET, item, e);
      rc = menu_optmnu_select(e, l, key);
      if (pi_notify_hook) pi_notify_hook(PI_N_OPTMENU_OPEN, 0, e);
    } else {
      menu_optmnu_popup &st = *menu_optmnu_popup_state();
      if (menu_optmnu_open_popup(e, l) != 0) return 0;
      // The popup's first entry notice only clears this mark.
      st.opening = 1;
      scr_record *popup = exe_current_screen();
      sm_o_gofield(popup->elem_table[0]->number, item);
      rc = menu_optmnu_select(e, l, key);
      st.opening = 0;
      sm_close_window();
    }
    // The loop's result is the handler's: 0 goes on with its key (TAB, BACK),
    // 2 returns it (CLAPP), -2 drops it (EXIT, a closed window).
  } else if (menu_optmnu_step(k, &item) < 0) {
    sm_bel();
  }
  menu_optmnu_drop_items(f, 0);
  return rc;
}

}  // extern "C"
