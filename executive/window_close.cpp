// Closing windows and forms from the top, with their exit processing.
#include "display/display.h"
#include "executive/scroll_store.h"
#include "executive/ctrl_strings.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/setup.h"
#include "screen/form_readers.h"
#include "screen/form_sections.h"

using namespace fw::exe;

namespace {

constexpr int kReentry = K_EXPOSE + K_OTHER;  // 261

int close_window_now(int exit_kind) {
  scr_record *w = exe_top_screen();
  if (!w) return -1;
  // PENDING: zoom windows (closing every zoom window at once) of the display.
  if (w->sflags & SF_SUBMENU && windows().submenu_count > 0) --windows().submenu_count;
  const bool system = w->sflags & SF_QUIET;
  const int32_t serial = w->serial;
  if (!system) {
    if (grp_exit_check(K_OTHER, 1, nullptr) != 0) return -1;
    if (!exe_current_screen() || exe_current_screen()->serial != serial) return -1;
    if (!(w->next && (w->next->sflags & SF_ENTRY_PENDING))) sm_lstore();
    exe_screen_func(exit_kind == 0 ? K_EXIT + K_OTHER : K_EXIT);
    if (!exe_current_screen() || exe_current_screen()->serial != serial) return -1;
  }
  if (!inq(EXE_I_INXFORM)) key_field_timer_clear(serial, 0);
  exe_ctrl_table_free(w);
  edit_name_index_free(w);
  edit_scroll_stores_release(w);  // the object model frees scroll records without their stores
  ffile_close_screen(nullptr);
  scr_record *below = exe_current_screen();
  if (below && !system) {
    below->sflags |= SF_ENTRY_PENDING | SF_JUST_OPENED;
    exe_screen_func(K_EXPOSE + K_ENTRY);
    if (exe_current_screen() == below && (below->sflags & SF_ENTRY_PENDING)) sm_allget(0);
    if (exe_current_screen() == below && !(below->sflags & SF_NOT_SHOWN) && below->cur_elem) {
      if (!grp_enter(kReentry)) val_field_enter(kReentry);
    }
  }
  if (below) {
    iset(EXE_I_TOUCH, 1);
    if ((below->sflags & SF_SUBMENU) && windows().submenu_count == 0) {
      int n = 0;
      for (scr_record *s = below; s && (s->sflags & SF_SUBMENU); s = s->next) ++n;
      windows().submenu_count = n;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int exe_close_loop(int allow_base, int exit_kind) {
  for (;;) {
    scr_record *top = exe_top_screen();
    if (!top || (!allow_base && !top->next)) return -1;
    // PENDING: splitter hook (op 11 lets a close go on through a splitter's panes).
    return close_window_now(exit_kind);
  }
}

int exe_close_top(int allow_base) { return exe_close_loop(allow_base, !allow_base); }

int sm_submenu_close(void) {
  WindowStack &ws = windows();
  while (ws.submenu_count) {
    scr_record *top = exe_top_screen();
    if (!top || !(top->sflags & SF_SUBMENU) || exe_close_top(0) != 0) return ws.submenu_count;
  }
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
