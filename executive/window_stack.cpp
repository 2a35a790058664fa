// Window stack: links, serials, window numbers and the window-open options.
#include "executive/executive_state.h"
#include "executive/window_stack.h"

#include <cstring>

#include "display/display.h"
#include "display/menus.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "foundation/filenames.h"
#include "foundation/library/file_search.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"

using fw::exe::OpenOpts;

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace fw::exe {

// The links run both ways: next leads down towards the base, above leads up towards the top. In a
// stack that is not empty, the base has a null next and the top a null above, and current normally
// equals top but may be set to another screen.
WindowStack &windows() {
  return fw::exe::state().windows;
}

int inq(int code) { return sm_inquire(code); }
void iset(int code, int value) { sm_iset(code, value); }

// Neighbours are joined before w's own links are cleared, since those links say who the neighbours
// are. The current screen is left as it is, so the caller must choose a new one, as exe_window_pop
// does.
void unlink_window(scr_record *w) {
  WindowStack &ws = windows();
  if (w->next) w->next->above = w->above;
  if (w->above) w->above->next = w->next;
  if (ws.base == w) ws.base = w->above;
  if (ws.top == w) ws.top = w->next;
  w->next = w->above = nullptr;
}

// Inserts w directly above the given window; a null below puts w under the whole stack as the new
// base. The record must not be linked already, because its old links are overwritten without
// repairing its neighbours.
void link_above(scr_record *w, scr_record *below) {
  WindowStack &ws = windows();
  w->next = below;
  if (below) {
    w->above = below->above;
    below->above = w;
  } else {
    w->above = ws.base;
    ws.base = w;
  }
  // With a window above, that one's downward link is mended; without one, w has become the top. On
  // an empty stack this makes w both base and top.
  if (w->above)
    w->above->next = w;
  else
    ws.top = w;
}

namespace {

// The window-open options: one record for the run, made on first use.

OpenOpts *opts(bool make) {
  // With make false, an absent record stays absent and null means that no option was ever
  // requested. Even with make true the result can be null when memory runs out, so callers test
  // it.
  if (!exe_st().open_options && make) exe_st().open_options = static_cast<OpenOpts *>(mem_zalloc(sizeof(OpenOpts)));
  return exe_st().open_options;
}

// Only a dialog asked for at 0, 0 is centred, so an explicit position is kept. On a display of 24
// lines a dialog of 10 rows gets row (24 - 10) / 2 = 7; a dialog as large as the display or larger
// stays at 0 in that direction.
bool centred_position(scr_record *s, int &row, int &col) {
  if (!(s->sflags & SF_DIALOG) || row != 0 || col != 0 || (inq(EXE_I_INXFORM) & 8)) return false;
  if (exe_display_lines() > s->rows) row = (exe_display_lines() - s->rows) / 2;
  if (exe_display_cols() > s->cols) col = (exe_display_cols() - s->cols) / 2;
  return true;
}

}  // namespace

// Screen records still on the stack are neither unlinked nor freed here; only the options record
// is released, and its pointer is cleared so that opts can make a new one.
void reset_windows() {
  WindowStack &ws = windows();
  ws = WindowStack{};
  sm_ffree(exe_st().open_options);
  exe_st().open_options = nullptr;
}

}  // namespace fw::exe

using namespace fw::exe;

extern "C" {

scr_record *exe_current_screen(void) { return windows().current; }
void exe_set_current_screen(scr_record *screen) { windows().current = screen; }
// The address is that of the member itself, so a later push, pop or reset is seen through it
// without fetching it again.
scr_record **exe_current_screen_slot(void) { return &windows().current; }
scr_record *exe_base_screen(void) { return windows().base; }
scr_record *exe_top_screen(void) { return windows().top; }

int exe_window_push(scr_record *tmpl, scr_record *s, int row, int col, int reuse) {
  WindowStack &ws = windows();
  if (!tmpl || !s) return -1;
  s->rows = tmpl->rows;
  s->cols = tmpl->cols;
  std::memset(s->window_state, 255, sizeof s->window_state);
  s->win_row = s->win_col = 255;
  s->default_button_no = s->default_button_occ = 0;
  s->cancel_button_no = s->cancel_button_occ = 0;
  s->cursor_row = s->cursor_col = 0;
  if (!reuse) {
    // The name is copied before the record is linked, so running out of memory leaves the stack
    // unchanged. The copy also comes before the old name is freed.
    char *name = ws.open_name ? sm_strdup(ws.open_name) : nullptr;
    if (ws.open_name && !name) return -1;
    if (s != tmpl) {
      s->sflags = tmpl->sflags;
      s->attr = tmpl->attr;
      s->border_attr = tmpl->border_attr;
    }
    sm_ffree(s->name);
    s->name = name;
    s->ctrl_table = nullptr;
    s->foreign_data = exe_open_hook(EXE_HOOK_SCREEN_OPEN) ? -1 : 0;
  }
  // SF_OPENING lets other code tell setting up from editing: while it is set, wrap_mark_modified
  // does not mark a word-wrapped field as changed.
  s->sflags |= SF_OPENING | (ws.quiet_open ? SF_QUIET : SF_ENTRY_PENDING);
  // Each push gives a new serial, even when the record is reused, so a serial remembered from an
  // earlier opening does not match this one.
  s->serial = ++ws.serial;
  s->group_serial = exit_state().opening_group;
  scr_record *below = ws.top;
  // Taken before current is replaced, and kept apart from below, because the current screen need
  // not be the top window.
  scr_record *previous = ws.current;
  // The menu bar the character-mode driver holds aside stays unlinked: the
  // display draws it under the bottom window by itself.
  link_above(s, below);
  ws.current = s;
  s->cur_elem = nullptr;
  s->cur_elem_no = 0;
  // The request is used up by this window. It is applied only after linking, because sm_sibling
  // works on the current screen and compares it with the base.
  if (OpenOpts *o = opts(false); o && o->sibling) {
    o->sibling = 0;
    sm_sibling(1);
  }
  // A pending viewport also serves one window only. It takes the place of the row and col
  // arguments, and the centring of dialogs is skipped.
  if (OpenOpts *o = opts(false); o && o->viewport_pending) {
    o->viewport_pending = 0;
    const uint8_t *v = o->viewport;
    sm_viewport(v[0], v[1], v[2], v[3], v[4], v[5]);
  } else {
    centred_position(s, row, col);
    sm_viewport(row < 0 ? 0 : row, col < 0 ? 0 : col, s->rows, s->cols, 0, 0);
  }
  disp_emphasis_switch(s, previous);
  iset(EXE_I_TOUCH, 1);
  s->cur_elem = nullptr;
  // While no menu runs, a window that is no submenu ends the stacked
  // submenu count; pull-downs of a running menu keep counting.
  if (below && ws.submenu_count && !(s->sflags & SF_SUBMENU) && menu_driver_mode() == -1) ws.submenu_count = 0;
  return 0;
}

// The record is not freed; it passes to the caller with its serial intact, so it can go back
// through exe_window_relink. The new top becomes current even if another screen had been made
// current meanwhile.
scr_record *exe_window_pop(void) {
  WindowStack &ws = windows();
  scr_record *w = ws.top;
  if (!w) return nullptr;
  unlink_window(w);
  ws.current = ws.top;
  return w;
}

int exe_window_relink(scr_record *w) {
  if (!w) return -1;
  link_above(w, windows().top);
  windows().current = w;
  return 0;
}

// Callers pass the returned value back in when they are done, which lets such sections nest. The
// flag is read by exe_window_push when it chooses between SF_QUIET and SF_ENTRY_PENDING.
int exe_system_window(int on) {
  const int old = windows().quiet_open;
  windows().quiet_open = on;
  return old;
}

int exe_quiet_open(void) { return windows().quiet_open; }

void exe_submenu_state_get(int *count, int *flag) {
  if (count) *count = windows().submenu_count;
  if (flag) *flag = windows().submenu_flag;
}

void exe_submenu_state_set(int count, int flag) {
  windows().submenu_count = count;
  windows().submenu_flag = flag;
}

int exe_window_alive(int32_t serial) {
  for (scr_record *w = windows().current; w; w = w->next)
    if (w->serial == serial) return 1;
  return 0;
}

int sm_wcount(void) {
  if (!windows().top) return -1;
  int n = 0;
  // Counts links, not windows, so a lone base form gives 0 and the result is also the top window's
  // number.
  for (scr_record *w = windows().top; w->next; w = w->next) ++n;
  return n;
}

int exe_window_by_number(int n, scr_record **out) {
  if (out) *out = nullptr;
  if (n < 0) return -1;
  scr_record *w = windows().base;
  for (int i = 0; w && i < n; ++i) w = w->above;
  if (!w) return -1;
  if (out) *out = w;
  return n;
}

int exe_window_number(const scr_record *screen) {
  int n = 0;
  for (scr_record *w = windows().base; w; w = w->above, ++n)
    if (w == screen) return n;
  return -1;
}

// Searches from the top down, so an nth of 0 or 1 finds the topmost match and 2 the next one below
// it. With windows 2, 1 and 0 named A, B and A, asking for the second A returns 0.
int exe_find_window(const char *name, int nth, scr_record **out) {
  if (out) *out = nullptr;
  if (!name || !*name) return -1;
  char sought[FN_MAX + 1];
  if (!rt_make_file_name_into(sought, name, nullptr, nullptr, 0)) return -1;
  // The sought name expanded (a path found for it) also matches.
  char sought_full[FN_MAX + 1];
  const bool expanded = rt_expand_file_name(name, sought_full) == 0;
  int number = sm_wcount();
  int matches = 0;
  // The number is lowered in the loop header so that it stays in step when a window is skipped by
  // continue.
  for (scr_record *w = windows().top; w; w = w->next, --number) {
    if (!w->name) continue;
    char have[FN_MAX + 1];
    if (!rt_make_file_name_into(have, w->name, nullptr, nullptr, 0)) continue;
    bool match = rt_name_compare(have, sought) == 0 || rt_name_compare(w->name, name) == 0;
    if (!match && expanded) {
      char have_full[FN_MAX + 1];
      match = rt_name_compare(have, sought_full) == 0 ||
              (rt_expand_file_name(w->name, have_full) == 0 && rt_name_compare(have_full, sought_full) == 0);
    }
    if (!match) continue;
    if (++matches < nth) continue;
    if (out) *out = w;
    return number;
  }
  return -1;
}

void sm_sibling(int flag) {
  scr_record *s = windows().current;
  if (!s) return;
  // The base form cannot be a sibling, and a dialog can only while SF_NOT_SHOWN is set. A refused
  // request also clears a flag set earlier.
  bool allowed = flag && s != windows().base && (!(s->sflags & SF_DIALOG) || (s->sflags & SF_NOT_SHOWN));
  if (allowed)
    s->sflags |= SF_SIBLING;
  else
    s->sflags &= ~SF_SIBLING;
}

void sm_setsibling(void) {
  if (OpenOpts *o = opts(true)) o->sibling = 1;
}

void exe_opts_sibling_clear(void) {
  if (OpenOpts *o = opts(false)) o->sibling = 0;
}
int exe_opts_sibling_get(void) { return opts(false) ? opts(false)->sibling : 0; }
// Unlike the sibling and viewport requests, webpost and defer_start are not used up by
// exe_window_push; they stay set until cleared, restored over or reset.
void exe_opts_webpost_set(void) {
  if (OpenOpts *o = opts(true)) o->webpost = 1;
}
void exe_opts_webpost_clear(void) {
  if (OpenOpts *o = opts(false)) o->webpost = 0;
}
int exe_opts_webpost_get(void) { return opts(false) ? opts(false)->webpost : 0; }

void exe_open_opts_viewport(int row, int col, int rows, int cols, int first_line, int first_col) {
  OpenOpts *o = opts(true);
  if (!o) return;
  o->viewport_pending = 1;
  const int v[6] = {row, col, rows, cols, first_line, first_col};
  // The values are kept in single bytes, so they are limited to 0 to 255 first: 300 becomes 255
  // and -5 becomes 0 instead of wrapping round.
  for (int i = 0; i < 6; ++i) o->viewport[i] = static_cast<uint8_t>(v[i] < 0 ? 0 : v[i] > 255 ? 255 : v[i]);
}
void exe_opts_viewport_clear(void) {
  if (OpenOpts *o = opts(false)) o->viewport_pending = 0;
}
int exe_opts_viewport_pending(void) { return opts(false) ? opts(false)->viewport_pending : 0; }
void exe_open_opts_defer_start(void) {
  if (OpenOpts *o = opts(true)) o->defer_start = 1;
}
void exe_opts_defer_clear(void) {
  if (OpenOpts *o = opts(false)) o->defer_start = 0;
}
int exe_opts_defer_get(void) { return opts(false) ? opts(false)->defer_start : 0; }

// Makes the record if there is none, so that a null result means only that memory ran out. The
// live options stay in force after the copy is taken.
void *exe_opts_save(void) {
  OpenOpts *o = opts(true);
  return o ? mem_dup(o, sizeof *o) : nullptr;
}

// Takes over the copy and frees it, so each saved copy can be restored once. Requests made since
// the save, pending ones included, are overwritten.
int exe_opts_restore(void *copy) {
  if (!copy) return 0;
  if (OpenOpts *o = opts(true)) std::memcpy(o, copy, sizeof *o);
  sm_ffree(copy);
  return 0;
}

}  // extern "C"
