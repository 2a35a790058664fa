// Input loop.
#include "executive/input_loop.h"

#include "executive/exe_internal.h"
#include "executive/keys.h"
#include "executive/window_stack.h"

extern "C" {
// PENDING: input loop and key routing (sm_input lets the field, widget,
// menu, mouse and hooks act on each key first); until it lands every key read
// goes back to the caller after its translation.
int sm_input(int mode) {
  int key = sm_getkey();
  if (key >= 256 && key <= 324) key = key_translated(key);
  return key;
}

// PENDING: input loop (sm_mnutogl with the menu bar and cursor updates);
// until then only the screen's menu bit changes.
int sm_mnutogl(int mode) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  int was = (s->sflags & SF_MENU) ? 1 : 2;
  if (mode == 1 || (mode == 3 && was == 2)) s->sflags |= SF_MENU;
  else if (mode == 2 || mode == 3) s->sflags &= ~SF_MENU;
  return was;
}
}
