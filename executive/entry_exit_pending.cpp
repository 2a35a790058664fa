// Entry and exit processing of fields and groups; local-data-block transfers.
#include "executive/entry_exit.h"

#include "executive/exe_internal.h"
#include "executive/window_stack.h"

extern "C" {
// PENDING: field and screen validation (group, grid and tab-card exit checks);
// until it lands nothing refuses the move.
int grp_exit_check(int reason, int validate, fld_element *element) { return 0; }
// PENDING: field and screen validation (group entry processing).
int grp_enter(int reason) { return 0; }
// PENDING: field and screen validation (field entry processing).
int val_field_enter(int reason) { return 0; }
// PENDING: local data blocks (sm_lstore writes linked fields to their blocks).
int sm_lstore(void) { return 0; }
// PENDING: local data blocks (sm_allget loads linked fields); until then only
// the reload mark is cleared.
int sm_allget(int flag) {
  if (scr_record *s = exe_current_screen()) s->sflags &= ~SF_ENTRY_PENDING;
  return 0;
}
// PENDING: moving between fields (sm_gofield with entry and exit processing
// through the input loop); until it lands the element only becomes current.
int sm_gofield(int field) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > static_cast<int>(s->n_elems)) return -1;
  s->cur_elem = s->elem_table[field - 1];
  s->cur_elem_no = field;
  s->cursor_row = s->cur_elem->row;
  s->cursor_col = s->cur_elem->col;
  return 0;
}
// PENDING: moving between fields (sm_home finds the first enterable field).
int sm_home(void) {
  scr_record *s = exe_current_screen();
  return s && s->n_elems ? sm_gofield(1) : -1;
}
}
