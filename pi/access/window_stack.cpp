// Window-stack accessors of the presentation layer.
#include "pi/access/window_stack.h"

#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "screen/objects.h"

extern "C" {

scr_record *pi_current_screen(void) { return exe_current_screen(); }
scr_record *pi_window_below(scr_record *screen) { return screen ? screen->next : nullptr; }
scr_record *pi_window_above(scr_record *screen) { return screen ? screen->above : nullptr; }
int pi_screen_on_stack(scr_record *screen) { return screen && exe_window_number(screen) >= 0 ? 1 : 0; }
int32_t pi_window_id(scr_record *screen) { return screen ? screen->serial : 0; }

scr_record *pi_find_screen(int mode, intptr_t argument) {
  switch (mode) {
    case PI_FIND_OF_FIELD: return argument ? reinterpret_cast<fld_record *>(argument)->screen : nullptr;
    case PI_FIND_OF_TEXT: return argument ? reinterpret_cast<obj_display_text *>(argument)->screen : nullptr;
    case PI_FIND_OF_BOX: return argument ? reinterpret_cast<obj_box *>(argument)->screen : nullptr;
    case PI_FIND_NTH_UP: {
      scr_record *s = nullptr;
      if (argument < 0 || exe_window_by_number(static_cast<int>(argument), &s) < 0) return exe_current_screen();
      return s;
    }
    case PI_FIND_BY_FILE: {
      scr_record *s = nullptr;
      exe_find_window(reinterpret_cast<const char *>(argument), 0, &s);
      return s;
    }
    case PI_FIND_BY_WINDOW:
      for (scr_record *s = exe_top_screen(); s; s = s->next)
        if (s->serial == static_cast<int32_t>(argument)) return s;
      return nullptr;
    default: return nullptr;
  }
}

int pi_window_is_below(scr_record *a, scr_record *b) {
  const int low = a ? exe_window_number(a) : -1, high = b ? exe_window_number(b) : -1;
  if (low < 0 || high < 0 || low >= high) return 0;
  for (scr_record *s = b; s && s != a; s = s->next)
    if (!(s->sflags & SF_SIBLING)) return 0;
  return 1;
}

int pi_screen_design_mode(scr_record *screen) { return screen && (screen->sflags & SF_NOT_SHOWN) ? 1 : 0; }

int pi_select_screen(scr_record *screen) {
  const int n = screen ? exe_window_number(screen) : -1;
  if (n < 0) return -1;
  return sm_wselect(n) < 0 ? -1 : 0;
}

}
