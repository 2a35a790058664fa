// Grid entry, row entry, row exit, validation and exit. A grid's member
// widgets are its columns, its occurrences its rows; each event goes to
// the event hook, then the grid's own function named in one of its edits.
// Results as for group events: 0 go on, 1 go on (the cursor moved), -1
// refused and moved elsewhere, -2 refused, stay.
#include <cstdint>
#include <string>

#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/input_loop.h"
#include "executive/window_stack.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "script/calc_exec.h"
#include "script/registry.h"
#include "script/vorl_call.h"

namespace {

fw::exe::State &st() { return fw::exe::state(); }

// Edits of a grid frame.
enum { kEntryFunc = 37, kExitFunc = 50, kRowEntryFunc = 94, kRowExitFunc = 95, kValidFunc = 7, kScript = 40 };
// Event codes of EXE_EV_GRID.
enum { kEntry = 0, kExit = 1, kRowEntry = 2, kRowExit = 3, kValidation = 4, kCalculation = 5 };

// On such a screen the entered grid and row are still tracked, but no events are sent.
bool silent(const scr_record *s) { return s->sflags & SF_NOT_SHOWN; }

// The entered grid row lives in the screen's grid state.
int entered_row(const scr_record *s) { return static_cast<int>(reinterpret_cast<intptr_t>(s->grid_state[0])); }
// The row number is kept as an integer in a pointer-sized word; 0 means that no row is entered.
void set_entered_row(scr_record *s, int row) { s->grid_state[0] = reinterpret_cast<void *>(static_cast<intptr_t>(row)); }

// Trailing blanks and null bytes are cut off, so an edit holding nothing else counts as naming no
// function.
std::string edit_text(obj_box *g, int type) {
  int len = 0;
  const uint8_t *d = ext_edit_data(&g->ext, type, &len);
  std::string t = d && len > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(len)) : std::string();
  while (!t.empty() && (t.back() == '\0' || t.back() == ' ')) t.pop_back();
  return t;
}

fld_element *first_column(obj_box *g) {
  fld_record *m = grid_member_at(g, 1);
  return m && m->n_elems ? &m->elems[0] : nullptr;
}

// Turns an on-screen element into its occurrence in the scrolled data: with top occurrence 11, the
// third element (index 2) is occurrence 13.
int occurrence_of(const fld_element *e) {
  fld_record *f = e->field;
  const int top = f->scroll && f->scroll->top_occ > 0 ? f->scroll->top_occ : 1;
  return top + static_cast<int>(e - f->elems);
}

void tell_hook(obj_box *g, int code, int row) {
  if (exe_event_hook) exe_event_hook(EXE_EV_GRID, code, g, row);
}

// Compares the serial too, since a new screen may reuse the address of a closed one.
bool same_screen(const scr_record *s, int32_t serial) {
  const scr_record *now = exe_current_screen();
  return now && now == s && now->serial == serial;
}

// Calls the grid function named by edit `type` with its event current.
int call_func(obj_box *g, int type, int field, int occurrence, int reason) {
  scr_record *s = exe_current_screen();
  const std::string fn = edit_text(g, type);
  if (!s || fn.empty()) return 0;
  reg_func_entry *row = reg_lookup(GRID_FUNC, fn.c_str());
  if (!row) return 0;
  const int32_t serial = s->serial;
  // The position before the call is kept to see whether the function moved the cursor. Grid and
  // occurrence count; a move to another column of the same row does not.
  obj_box *grid_before = s->cur_elem ? grid_of_member(s->cur_elem->field) : nullptr;
  const int index_before = s->cur_elem ? occurrence_of(s->cur_elem) : 0;
  // Saved and put back so that a function that sets off another grid event finds its own event
  // again afterwards.
  grid_func_event saved = st().grid_event;
  st().grid_event = grid_func_event{field, 0, occurrence, reason};
  const int answer = reg_invoke(GRID_FUNC, row, reason, nullptr);
  st().grid_event = saved;
  // The old screen must not be read from here on, so a change of screen is reported as refused and
  // moved.
  if (!same_screen(s, serial)) return -1;
  obj_box *grid_now = s->cur_elem ? grid_of_member(s->cur_elem->field) : nullptr;
  const int index_now = s->cur_elem ? occurrence_of(s->cur_elem) : 0;
  if (grid_now == grid_before && index_now == index_before) return answer ? -2 : 0;
  return answer ? -1 : 1;
}

// 0 when the grid has no column elements; grid_current_event() takes a field of 0 as no event.
int first_field(obj_box *g) {
  fld_element *e = first_column(g);
  return e ? e->number : 0;
}

// Tells the bridge event hook, when installed, of a grid event; its answer.
int tell_bridge(int op, obj_box *g, fld_element *member, int number, int flags) {
  if (!bridge_event_hook) return 0;
  bridge_grid_event ev{member, number, flags};
  return bridge_event_hook(op, g, &ev);
}

}  // namespace

extern "C" {

const grid_func_event *grid_current_event(void) { return st().grid_event.field ? &st().grid_event : nullptr; }

int grid_entered_row(void) {
  scr_record *s = exe_current_screen();
  return s ? entered_row(s) : 0;
}

int grid_elem_row(const fld_element *e) { return e ? occurrence_of(e) : 0; }

obj_box *grid_current(int *index) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return nullptr;
  obj_box *g = grid_of_member(s->cur_elem->field);
  // The index counts on-screen elements from 1 and leaves out scrolling, unlike grid_elem_row().
  if (g && index) *index = static_cast<int>(s->cur_elem - s->cur_elem->field->elems) + 1;
  return g;
}

int grid_no_validation(fld_element *e) {
  if (!e) return 0;
  obj_box *g = grid_of_member(e->field);
  grid_descriptor *d = g ? grid_descriptor_get(g) : nullptr;
  return d ? d->no_validation : 0;
}

int grid_enter(int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 0;
  obj_box *g = grid_of_member(s->cur_elem->field);
  if (!g) return 0;
  // Set even on a screen that is not shown, because the exit functions work from cur_grid and not
  // from the current field.
  s->cur_grid = g;
  if (silent(s)) return 0;
  tell_hook(g, kEntry, 0);
  reason |= K_ENTRY;
  const int java = tell_bridge(BRIDGE_EV_GRID_ENTRY, g, s->cur_elem, occurrence_of(s->cur_elem), reason);
  const int r = call_func(g, kEntryFunc, first_field(g), 0, reason);
  // Both the bridge and the grid function have been called by now; a nonzero bridge answer wins.
  return java ? java : r;
}

int grid_row_enter(int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 0;
  obj_box *g = grid_of_member(s->cur_elem->field);
  if (!g) return 0;
  const int row = occurrence_of(s->cur_elem);
  set_entered_row(s, row);
  if (silent(s)) return 0;
  tell_hook(g, kRowEntry, row);
  reason |= K_ENTRY;
  const int java = tell_bridge(BRIDGE_EV_GRID_ROW_ENTRY, g, s->cur_elem, row, reason);
  int r = 0;
  // Only a grid that names a row entry function has its current row set and the field hook told.
  if (!edit_text(g, kRowEntryFunc).empty()) {
    grid_set_current_row(g, s->cur_elem->field, row);
    if (tm_field_hook) tm_field_hook(TM_FIELD_ENTRY, reason, first_field(g), row, nullptr);
    r = call_func(g, kRowEntryFunc, first_field(g), row, reason);
  }
  return java ? java : r;
}

int grid_row_exit(int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_grid || !entered_row(s)) return 0;
  obj_box *g = s->cur_grid;
  const int row = entered_row(s);
  // Cleared before any event goes out, so that a nested call finds no entered row and the exit is
  // not reported twice.
  set_entered_row(s, 0);
  if (silent(s)) return 0;
  tell_hook(g, kRowExit, row);
  reason |= K_EXIT;
  const int r = call_func(g, kRowExitFunc, first_field(g), row, reason);
  const int java = tell_bridge(BRIDGE_EV_GRID_ROW_EXIT, g, s->cur_elem, row, reason);
  // The grid function is called first here and its answer wins, the reverse of row entry.
  return r ? r : java;
}

// An exit cannot be refused: the answers are dropped. cur_grid stays set, and grid_exit_pending()
// clears it afterwards.
int grid_exit(int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_grid || silent(s)) return 0;
  obj_box *g = s->cur_grid;
  tell_hook(g, kExit, 0);
  reason |= K_EXIT;
  call_func(g, kExitFunc, first_field(g), 0, reason);
  tell_bridge(BRIDGE_EV_GRID_EXIT, g, s->cur_elem, s->cur_elem ? occurrence_of(s->cur_elem) : 0, reason);
  return 0;
}

// Runs the bridge, the grid function, the script and the calculation in that order, and the first
// refusal ends it with -1. The screen is checked again after steps that may close it, because `g`
// and `e` belong to it.
int grid_validate(fld_element *e, int reason) {
  scr_record *s = exe_current_screen();
  if (!s || !e) return 0;
  obj_box *g = grid_of_member(e->field);
  if (!g || grid_no_validation(e)) return 0;
  int field = e->number, occ = occurrence_of(e);
  // For K_SVAL the event names the first column and occurrence 0 instead of the element passed in.
  if (reason == K_SVAL) {
    fld_element *first = first_column(g);
    if (first) field = first->number;
    occ = 0;
  }
  const int32_t serial = s->serial;
  tell_hook(g, kValidation, 0);
  if (tell_bridge(BRIDGE_EV_GRID_VALID, g, e, occurrence_of(e), reason)) return -1;
  if (!same_screen(s, serial)) return -1;
  // Both kinds of refusal become -1, while 1, a moved cursor, lets validation go on.
  if (call_func(g, kValidFunc, field, occ, reason) < 0) return -1;
  if (!same_screen(s, serial)) return -1;
  if (ext_edit_find(&g->ext, kScript)) {
    // The grid's own script module, with its error context.
    if (vorl_call_hook_func3(ext_edits_of(&g->ext), g, field, occ, reason) != 0) return -1;
    if (!same_screen(s, serial)) return -1;
  }
  if (ext_edit_find(&g->ext, ED_CALC)) {
    tell_hook(g, kCalculation, 0);
    const std::string calculation = edit_text(g, ED_CALC);
    const int message = calc_exec(field, occ, calculation.c_str(), 0, nullptr);
    if (message) {
      sm_fquiet_err(message, nullptr);
      return -1;
    }
  }
  return 0;
}

int grid_validate_field(int field, int reason) {
  scr_record *s = exe_current_screen();
  // Field numbers start at 1, so field 1 is elem_table[0]. A number out of range, or a field
  // outside any grid, passes with 0.
  if (!s || field < 1 || field > static_cast<int>(s->n_elems)) return 0;
  fld_element *e = s->elem_table[field - 1];
  if (!grid_of_member(e->field)) return 0;
  return grid_validate(e, reason);
}

int grid_exit_pending(int reason, int validate) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_grid) return 0;
  if (silent(s)) {
    s->cur_grid = nullptr;
    return 0;
  }
  int r = 0;
  if (validate) {
    // A result of -1 still lets the exit below run and is then returned to the caller.
    r = grid_validate(first_column(s->cur_grid), reason);
    if (r == -2) return r;
  }
  grid_exit(reason);
  // Cleared after grid_exit(), which needs it to find the grid.
  s->cur_grid = nullptr;
  return r;
}

}  // extern "C"
