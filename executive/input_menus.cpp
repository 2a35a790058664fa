// Menus of the input loop: menu mode kept on a field that can take the
// cursor, stacked submenu windows opened and closed by the arrow keys, and a
// window's system menu.
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/form_stack.h"
#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/key_state.h"
#include "executive/keys.h"
#include "executive/modal_state.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "screen/edits.h"
#include "screen/objects.h"

using namespace fw::exe;

namespace {

constexpr int kOptSubmenu = 60;     // OP_SUBMENU: UARR on the first item closes the submenus
constexpr int kFeKeepAttrs = 54, kFeSetAttrs = 55, kFeSwAttrs = 56;
constexpr int kMenuSuppressSystem = 8;  // menu-suppression value while the system menu is up
constexpr int kPf2 = 0x6201, kPf3 = 0x6301, kPf4 = 0x6401, kPf5 = 0x6501;
constexpr uint8_t kDisabledReturn[] = {1, 3, 8};  // an item's return key becomes EXIT
constexpr uint8_t kNoMnemonic = 255;

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

std::string submenu_spec(const fld_element *e) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&e->field->ext, ED_SUBMENU, &len);
  if (!d || len <= 0) return std::string();
  std::string spec(reinterpret_cast<const char *>(d), size_t(len));
  // Cuts the text at its first null byte, so a stored terminator or padding doesn't become part of
  // the spec. An absent or empty edit gives an empty string, which inp_submenu_open takes as no
  // submenu.
  spec.resize(std::strlen(spec.c_str()));
  return spec;
}

// The system-menu items, found by name on the menu window.
fld_element *item_named(scr_record *menu, const char *name) {
  fld_record *f = edit_field_by_name(name, menu);
  // Null when the menu window has no such field; disable_item accepts that, so a menu may leave
  // items out.
  return f ? &f->elems[0] : nullptr;
}

void disable_item(fld_element *e) {
  if (!e) return;
  fld_record *f = e->field;
  ext_edit_set(&f->ext, ED_MNEMONIC, &kNoMnemonic, 1);
  ext_edit_set(&f->ext, 39, kDisabledReturn, sizeof kDisabledReturn);
  // Flips the switch bits, masks with the keep bits, then adds the set bits. With switch 2, keep 5
  // and set 8, an attribute of 7 becomes 5, stays 5 under the mask and ends as 13.
  const uint32_t attr = ((e->attr ^ static_cast<uint32_t>(opt(kFeSwAttrs))) & static_cast<uint32_t>(opt(kFeKeepAttrs))) |
                        static_cast<uint32_t>(opt(kFeSetAttrs));
  e->attr = attr;
  disp_mark_element(e);
}

// Whether a window shows all of its area.
bool shows_whole_area(scr_record *w) {
  // A value of 255 marks an edge that isn't set and stands for the full area. With 10 rows a last
  // line of 255 becomes 9 and passes, while a first line of 2 fails.
  const int first_line = vp_first_line(w) == 255 ? 0 : vp_first_line(w);
  const int first_col = vp_first_col(w) == 255 ? 0 : vp_first_col(w);
  const int last_line = vp_last_line(w) == 255 ? w->rows - 1 : vp_last_line(w);
  const int last_col = vp_last_col(w) == 255 ? w->cols - 1 : vp_last_col(w);
  return first_line == 0 && first_col == 0 && last_line >= w->rows - 1 && last_col >= w->cols - 1;
}

bool in_sibling_group(scr_record *w) {
  // The flag may be on the window itself or on the one directly above it; either makes it part of
  // a group.
  return (w->sflags & SF_SIBLING) || (w->above && (w->above->sflags & SF_SIBLING));
}

// Keys the system menu leaves to be read next, pushed last first.
void push_answer(int key) {
  // The key read first is pushed last: kPf2 to kPf4 are read as KEY_VWPT and then the key, kPf5 as
  // KEY_VWPT, kPf5, KEY_XMIT, and KEY_LEAVE as KEY_CLWIN, KEY_LEAVE. Keys not listed leave nothing
  // behind.
  switch (key) {
    case KEY_CLWIN: case KEY_MDBL: sm_ungetkey(KEY_CLWIN); break;
    case kPf2: case kPf3: case kPf4:
      sm_ungetkey(key);
      sm_ungetkey(KEY_VWPT);
      break;
    case kPf5:
      sm_ungetkey(KEY_XMIT);
      sm_ungetkey(kPf5);
      sm_ungetkey(KEY_VWPT);
      break;
    case KEY_LEAVE:
      sm_ungetkey(KEY_LEAVE);
      sm_ungetkey(KEY_CLWIN);
      break;
    default: break;
  }
}

bool ends_system_menu(int key) {
  // Has to include each key that push_answer translates, since inp_system_menu drops a key that
  // doesn't end its loop. KEY_EXIT, KEY_FORM_GONE and -1 end it without an answer.
  switch (key) {
    case KEY_CLWIN: case KEY_MDBL: case KEY_EXIT: case kPf2: case kPf3: case kPf4: case kPf5: case KEY_LEAVE:
    case KEY_FORM_GONE: case -1:
      return true;
    default: return false;
  }
}

}  // namespace

extern "C" {

int inp_ensure_enterable(int may_move) {
  scr_record *s = exe_current_screen();
  if (!s) return 0;
  if (!s->n_elems) {
    // With no elements there is nothing to choose from; reporting success in data entry keeps
    // ensure_mode from toggling back and forth.
    s->sflags &= ~SF_MENU;
    return 1;
  }
  const bool menu = s->sflags & SF_MENU;
  // In menu mode only menu fields qualify (a menu search within one scope).
  const int flags = menu ? NAV_MENU | VF_GROUP : 0;
  // The navigation calls count fields from 0 and element numbers start at 1, hence the minus one
  // here and the plus one on the result below: found 4 means element 5.
  if (s->cur_elem && nav_can_enter(s->cur_elem->number - 1, 0, flags) == 1) return 1;
  if (!may_move) return 0;
  int occ = 0;
  if (int found = nav_next_field(-1, &occ, flags, 1); found >= 0) {
    sm_o_gofield(found + 1, occ);
    return 1;
  }
  // A submenu without an enterable item still counts as fitting, with the cursor on element 1, so
  // ensure_mode doesn't turn its menu mode off.
  if (s->sflags & SF_SUBMENU) {
    sm_gofield(1);
    return 1;
  }
  return 0;
}

// Returns 0 only when a new window became current. A missing spec, a failed open, or an open that
// leaves the same screen current gives -1 and leaves the submenu count and flag alone.
int inp_submenu_open(void) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  fld_element *item = s->cur_elem;
  const std::string spec = submenu_spec(item);
  if (spec.empty()) return -1;
  WindowStack &ws = windows();
  const int depth = ws.submenu_count;
  // Worked out before the open, while s is still the current screen: a window at column 10 with
  // the item at 5 gives 15.
  const int item_col = (s->win_col == 255 ? 0 : s->win_col) + item->col;
  if (exe_open_spec_hooked(spec.c_str()) != 0) return -1;
  scr_record *w = exe_current_screen();
  if (!w || w == s) return -1;
  // From a submenu, a window that would cover the item that opened it moves
  // to its left.
  const int left = w->win_col == 255 ? 0 : w->win_col;
  // With item_col 15 and length 8, a window at column 20 starts before 23 and is moved. If it is
  // 12 wide it goes to column 3; if 20 wide the result of -5 becomes 0. A submenu opened from the
  // menu bar, depth 0, stays where it is.
  if (depth > 0 && left < item_col + item->field->length) {
    // Marked while the window still has its old position, before sm_viewport changes it.
    disp_dirty_window(w);
    int col = item_col - w->cols;
    if (col < 0) col = 0;
    sm_viewport(w->win_row == 255 ? 0 : w->win_row, col, w->rows, w->cols, 0, 0);
    w->sflags |= SF_CHANGED_WHOLE;
  }
  ws.submenu_count = depth + 1;
  // Keeps inp_sync_position from opening the next submenu by itself as soon as this window is
  // synchronised.
  ws.submenu_flag = 1;
  w->sflags |= SF_MENU | SF_SUBMENU;
  return 0;
}

int inp_submenu_arrow(int key) {
  scr_record *s = exe_current_screen();
  if (!s || !(s->sflags & SF_MENU)) return 0;
  WindowStack &ws = windows();
  // Three cases are enough: 0 is the menu itself, 1 the first submenu, and 2 stands for anything
  // deeper.
  const int depth = ws.submenu_count > 2 ? 2 : ws.submenu_count;
  enum { NONE, OPEN, CLOSE, CLOSE_TOP, CLOSE_FIRST } action = NONE;
  switch (key) {
    case KEY_LARR: action = depth == 1 ? CLOSE : depth == 2 ? CLOSE_TOP : NONE; break;
    case KEY_RARR: action = depth >= 1 ? OPEN : NONE; break;
    case KEY_DARR: action = depth == 0 ? OPEN : NONE; break;
    case KEY_UARR: action = depth == 1 ? CLOSE_FIRST : NONE; break;
    default: break;
  }
  switch (action) {
    case OPEN:
      // An item without a submenu closes the open ones and clears the flag. The arrow goes back
      // unhandled, and with the flag at 0 inp_sync_position may open the submenu of the item the
      // cursor reaches next.
      if (inp_submenu_open() == 0) return INP_HANDLED;
      sm_submenu_close();
      ws.submenu_flag = 0;
      return INP_NOT_HANDLED;
    case CLOSE:
      if (sm_submenu_close() > 0) return INP_HANDLED;
      ws.submenu_flag = 0;
      return INP_NOT_HANDLED;
    case CLOSE_TOP: {
      scr_record *top = exe_top_screen();
      // Checked so that only a submenu is closed, not some other window that happens to be on top.
      if (top && (top->sflags & SF_SUBMENU)) exe_close_top(0);
      // Set so that synchronising doesn't at once reopen the submenu just closed, whose item is
      // still under the cursor.
      ws.submenu_flag = 1;
      return INP_HANDLED;
    }
    case CLOSE_FIRST:
      // Up closes the submenus only from element 1 and only with the option at 1; otherwise it
      // stays an ordinary arrow.
      if (!s->cur_elem || s->cur_elem->number != 1 || opt(kOptSubmenu) != 1) return INP_NOT_HANDLED;
      sm_submenu_close();
      ws.submenu_flag = 1;
      return INP_HANDLED;
    default: return INP_NOT_HANDLED;
  }
}

void inp_sysmenu_items(scr_record *menu, scr_record *target) {
  if (!menu || !target) return;
  if (shows_whole_area(target)) disable_item(item_named(menu, "offset"));
  // A window that isn't shown gets only the "offset" test; the items below keep their state.
  if (target->sflags & SF_NOT_SHOWN) return;
  if (target->sflags & SF_FIXED_SIZE) disable_item(item_named(menu, "resize"));
  if (!in_sibling_group(target)) disable_item(item_named(menu, "next"));
  // Presentation attribute 130 (close_item), set, takes the close away.
  if (obj_pi_flag(target, 130)) disable_item(item_named(menu, "close"));
}

int inp_system_menu(void) {
  scr_record *s = exe_current_screen();
  if (!s) return INP_HANDLED;
  const int row = (s->win_row == 255 ? 0 : s->win_row) + 1;
  const int col = s->win_col == 255 ? 0 : s->win_col;
  // The system menu is one of the engine's own nested windows.
  const int saved_modal = exe_modal_window_set(1);
  const int saved_quiet = exe_system_window(1);
  int r = sm_r_window("sysmenu", row, col);
  exe_system_window(saved_quiet);
  // Only the modal state is left to undo here, as the system-window setting is already back and
  // the changes below haven't been made.
  if (r != 0) {
    exe_modal_window_set(saved_modal);
    return r;
  }
  scr_record *menu = exe_current_screen();
  const int waiting = mline_wait_suspend();
  KeyState &k = keys();
  const int saved_suppression = k.menu_suppression;
  // Added to the bits already there; the saved value is put back whole afterwards, so suppression
  // set by others survives.
  k.menu_suppression |= kMenuSuppressSystem;
  menu->sflags |= SF_SYSMENU_WIN;
  // Has a double click returned to the loop below, where it ends the menu and is answered as a
  // close.
  const int saved_routing = sm_keyoption(KEY_MDBL, KEY_ROUTING, KEY_RETURN);
  inp_sysmenu_items(menu, s);
  int key;
  do {
    key = sm_input(IN_AUTO);
  } while (!ends_system_menu(key) && exe_current_screen() == menu);
  // If the menu was closed during the loop, another window is current and must not be closed in
  // its place.
  if (exe_current_screen() == menu) {
    const int quiet = exe_system_window(1);
    sm_close_screen();
    exe_system_window(quiet);
  }
  k.menu_suppression = saved_suppression;
  sm_keyoption(KEY_MDBL, KEY_ROUTING, saved_routing);
  mline_wait_restore(waiting);
  exe_modal_window_set(saved_modal);
  // Pushed only once the menu is closed and the routing and modal state are restored, so the keys
  // are read under the settings that held before.
  push_answer(key);
  return INP_HANDLED;
}

}  // extern "C"
