// Window-stack accessors of the presentation layer.
#include "pi/access/window_stack.h"

#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/hooks/messages.h"
#include "foundation/memory.h"
#include "screen/objects.h"

namespace {

// One pushed selection: the screen that was current, and, for the view
// variant, the selected screen's viewport as it was.
struct FakeCell {
  FakeCell *below;
  scr_record *previous;
  scr_record *selected;
  // Decides on the pop whether the viewport is put back; the viewport is saved in either case.
  bool view;
  uint8_t window_state[4];
  int16_t win_row, win_col;
};
// Both variants push onto this one stack, so pops must come in reverse order of the pushes. The
// cell's own view flag governs the restore, not the variant called for the pop.
FakeCell *fake_top = nullptr;

int fake_select(int mode, scr_record *screen, bool view) {
  if (screen) {
    auto *cell = static_cast<FakeCell *>(sm_fmalloc(sizeof(FakeCell)));
    // Nothing has changed yet at this point, so a failed allocation leaves the stack and the
    // current screen as they were.
    if (!cell) return -1;
    *cell = FakeCell{fake_top, exe_current_screen(), screen, view, {}, screen->win_row, screen->win_col};
    for (int i = 0; i < 4; ++i) cell->window_state[i] = screen->window_state[i];
    fake_top = cell;
    // The switch comes after the cell has recorded the current screen; done earlier, the cell
    // would name the new screen as its own predecessor.
    exe_set_current_screen(screen);
    return 0;
  }
  FakeCell *cell = fake_top;
  if (!cell) {
    sm_fqui_msg(mode, "Internal error on sm_fake_wselect!!!");
    return -1;
  }
  fake_top = cell->below;
  if (cell->view) {
    // Writes into the screen that was selected by the push, so that record must still exist when a
    // view cell is popped.
    for (int i = 0; i < 4; ++i) cell->selected->window_state[i] = cell->window_state[i];
    cell->selected->win_row = cell->win_row;
    cell->selected->win_col = cell->win_col;
  }
  exe_set_current_screen(cell->previous);
  sm_ffree(cell);
  return 0;
}

}  // namespace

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
      // A negative n also falls back to the current screen, where the other modes answer null when
      // they have nothing.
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
  // Swapping a and b gives the same answer, since the higher one is picked by number. With numbers
  // 4 and 1 the walk checks screens 4, 3 and 2; the flag of the lower screen itself isn't looked
  // at. The same screen twice gives 0.
  const int na = a ? exe_window_number(a) : -1, nb = b ? exe_window_number(b) : -1;
  if (na < 0 || nb < 0 || na == nb) return 0;
  scr_record *high = na > nb ? a : b, *low = na > nb ? b : a;
  for (scr_record *s = high; s && s != low; s = s->next)
    if (!(s->sflags & SF_SIBLING)) return 0;
  return 1;
}

scr_record *pi_window_stack_top(void) { return exe_top_screen(); }
scr_record *pi_base_window(void) { return exe_base_screen(); }

int pi_fake_wselect(int mode, scr_record *screen) { return fake_select(mode, screen, false); }
int pi_fake_wselect_view(int mode, scr_record *screen) { return fake_select(mode, screen, true); }

int pi_screen_design_mode(scr_record *screen) { return screen && (screen->sflags & SF_NOT_SHOWN) ? 1 : 0; }

// Selects by window number and folds the outcome into 0 or -1. Unlike pi_fake_wselect it pushes no
// cell, so there is nothing to pop afterwards.
int pi_select_screen(scr_record *screen) {
  const int n = screen ? exe_window_number(screen) : -1;
  if (n < 0) return -1;
  return sm_wselect(n) < 0 ? -1 : 0;
}

}
