// Closing windows and forms from the top, with their exit processing.
#include "display/zoom.h"
#include "display/display.h"
#include "display/grids.h"
#include "display/tab_decks.h"
#include "executive/scroll_store.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/splitter.h"
#include "foundation/runtime_options.h"
#include "foundation/setup.h"
#include "screen/form_readers.h"
#include "screen/form_sections.h"

using namespace fw::exe;

namespace {

constexpr int kReentry = K_EXPOSE + K_OTHER;  // 261
constexpr int kOptOpSubmenu = 60;             // OP_SUBMENU: the submenu flag once all are closed

bool still_current(int32_t serial) {
  scr_record *s = exe_current_screen();
  return s && s->serial == serial;
}

// The window below a closed one is treated as newly shown: it reloads its
// local data blocks, gets its entry processing and its AUTO_KEY string, and
// its current field is entered again.
void reveal(scr_record *below) {
  exe_tell_screen_event(K_EXPOSE + K_ENTRY, below->name);
  below->sflags |= SF_ENTRY_PENDING;
  below->sflags |= SF_JUST_OPENED;
  if (windows().screen_func_mode == 1) exe_screen_func(K_EXPOSE + K_ENTRY);
  if (exe_current_screen() == below && (below->sflags & SF_ENTRY_PENDING)) sm_allget(0);
  if (exe_current_screen() != below || (below->sflags & SF_NOT_SHOWN) || !below->cur_elem) return;
  if (tab_card *card = tab_card_of_position(below->cur_elem))
    if (tab_enter_cards(card, kReentry) != 0) return;
  // Each entry only while the one before did nothing: the grid, the group,
  // the grid's row, then the field.
  const bool member = grid_of_member(below->cur_elem->field) != nullptr;
  if (member && grid_enter(kReentry)) return;
  if (grp_enter(kReentry)) return;
  if (member && grid_row_enter(kReentry)) return;
  val_field_enter(kReentry);
}

}  // namespace

extern "C" {

int exe_close_window_now(int exit_kind) {
  scr_record *w = exe_top_screen();
  if (!w) return -1;
  // Closing a zoom window closes every zoom window at once; a window with
  // zoom windows over it loses them first.
  if ((w->sflags & SF_ZOOM) && zoom_top()) return zoom_close_all() >= 0 ? 0 : -1;
  if (w->sflags & SF_HAS_ZOOMS) {
    zoom_close_all();
    w = exe_top_screen();
    if (!w) return -1;
  }
  WindowStack &ws = windows();
  if (w->sflags & SF_SUBMENU) {
    ws.submenu_flag = 1;
    if (ws.submenu_count > 0) --ws.submenu_count;
  }
  const bool system = w->sflags & SF_QUIET;
  const int32_t serial = w->serial;
  if (!system) {
    grp_exit_toward(K_OTHER, 1, nullptr);
    if (!still_current(serial)) return -1;
    // The cards left and hidden with the window may refuse the close.
    if (tab_card *entered = tab_entered_card(w))
      if (tab_exit_cards(entered, nullptr, K_OTHER) != 0) return -1;
    if (tab_hide_all(K_OTHER, 1) != 0 || !still_current(serial)) return -1;
    if (!(w->next && (w->next->sflags & SF_ENTRY_PENDING))) sm_lstore();
    exe_screen_func(exit_kind == 0 ? K_EXIT + K_OTHER : K_EXIT);
    if (!still_current(serial)) return -1;
    exe_tell_screen_event(K_EXIT, w->name);
  }
  inp_mouse_forget_screen(w);
  disp_emphasis_off(w);
  if (!inq(EXE_I_INXFORM)) key_field_timer_clear(serial, 0);
  // The close frees the control strings, the name index and the scroll
  // stores itself, and keeps them for a resident screen.
  ffile_close_screen(nullptr);
  mline_update_status();
  scr_record *below = exe_current_screen();
  if (!below) return 0;
  disp_emphasis_on(below);
  mline_update_status();
  if (!system) reveal(below);
  iset(EXE_I_TOUCH, 1);
  if ((below->sflags & SF_SUBMENU) && ws.submenu_count == 0) {
    int n = 0;
    for (scr_record *s = below; s && (s->sflags & SF_SUBMENU); s = s->next) ++n;
    ws.submenu_count = n;
  }
  return 0;
}

int exe_close_loop(int allow_base, int exit_kind) {
  int result = -1;
  for (;;) {
    scr_record *top = exe_top_screen();
    if (!top || (!allow_base && !top->next)) return -1;
    // A splitter lets the close go on through its panes.
    const int go_on = splitter_hook ? splitter_hook(SPLIT_OP_CLOSING, 0, nullptr) : 0;
    result = exe_close_window_now(exit_kind);
    if (!(go_on && result == 0)) return result;
  }
}

int exe_close_top(int allow_base) { return exe_close_loop(allow_base, !allow_base); }

int sm_submenu_close(void) {
  WindowStack &ws = windows();
  while (ws.submenu_count) {
    scr_record *top = exe_top_screen();
    if (!top || !(top->sflags & SF_SUBMENU) || exe_close_top(0) != 0) return ws.submenu_count;
  }
  ws.submenu_flag = sm_option(kOptOpSubmenu, RT_OPTION_QUERY);
  return 0;
}

int sm_close_window(void) {
  sm_submenu_close();
  scr_record *top = exe_top_screen();
  if (!top) return -1;
  if (!top->next && !rt_gui_close_query()) return -1;
  return exe_close_top(1);
}

int sm_close_screen(void) {
  sm_submenu_close();
  return exe_close_top(1);
}

int exe_screen_count(void) {
  int n = 0;
  for (scr_record *w = exe_top_screen(); w; w = w->next) ++n;
  return n;
}

}  // extern "C"
