// Clearing a screen's unprotected fields, and repainting the whole display.
#include "display/display.h"
#include "display/video.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/executive_state.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/screen_data.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "screen/objects.h"

namespace {

// Protection bits passed to edit_elem_protection: against entry and against clearing.
constexpr int kEntryProtect = 1, kClearProtect = 4;
constexpr uint8_t kWrap = 0x40;  // flag byte 1: a word-wrapped array

// A range test, so it depends on the order of the widget type numbers from WT_TOGGLE to WT_LIST.
bool selection_widget(const fld_record *f) { return f->widget_type >= WT_TOGGLE && f->widget_type <= WT_LIST; }
bool group_member(fld_record *f) { return ext_find(&f->ext, EXT_GROUP_LINK) != nullptr; }

}  // namespace

extern "C" {

// Walks the screen's element table and puts an empty text into each element that passes the tests.
// Without a current screen it returns -1.
int sm_cl_unprot(void) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  const bool honour = fw::exe::state().snapshots.honour_cprotect;
  // The cursor's field starts again at its first position.
  if (fld_element *cur = s->cur_elem; cur && cur->field && !group_member(cur->field) &&
                                       !edit_elem_protection(cur, kEntryProtect) && s->cur_elem_no > 0)
    sm_gofield(s->cur_elem_no);
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    // Selection widgets get no empty text here; selections are left to
    // edit_clear_unprot_selections at the end.
    if (!e || !e->field || selection_widget(e->field)) continue;
    fld_record *f = e->field;
    const bool first = e == &f->elems[0];
    // Cursor offset and shift belong to the field, not the element, so they are reset once, at its
    // first element, and before the protection test: a field protected against clearing has them
    // reset too.
    if (first) {
      f->cursor_offset = 0;
      if (auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT))) sh->offset = 0;
      if (f->scroll) edit_clear_field_store(f, 1);
    }
    // A word-wrapped array is cleared through its first element only; the others are skipped.
    if (!first && (f->elems[0].eflags[1] & kWrap)) continue;
    if (honour && edit_elem_protection(e, kClearProtect)) continue;
    sm_putfield(e->number, "");
  }
  return edit_clear_unprot_selections();
}

int edit_clear_all(void) {
  // A reference, not a copy: sm_cl_unprot reads this same flag from the shared state when it
  // starts. The former value is put back afterwards, so later calls honour protection as before.
  bool &honour = fw::exe::state().snapshots.honour_cprotect;
  const bool was = honour;
  honour = false;
  const int rc = sm_cl_unprot();
  honour = was;
  return rc;
}

void sm_rescreen(void) {
  scr_record *s = exe_current_screen();
  // The position is saved before the display is cleared and written back after disp_place_cursor,
  // so the screen keeps its cursor position whatever those calls do to it.
  const int row = s ? s->cursor_row : 0, col = s ? s->cursor_col : 0;
  if (term_refresh_hook) term_refresh_hook(4, 0);
  disp_clear_screen();
  if (s) {
    disp_place_cursor(s);
    s->cursor_row = static_cast<uint8_t>(row);
    s->cursor_col = static_cast<uint8_t>(col);
  }
  // Every row, the status row too, is redrawn from the window stack.
  disp_dirty_rect(0, 0, 0x7FFF, 0x7FFF);
  sm_iset(I_TOUCH, 1);
}

}  // extern "C"
