// Compiled form sections.
#include "screen/form_sections.h"

#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"
#include "screen/sync_tview.h"

extern "C" {

// PENDING: form file section readers (the screen, field, element, group and
// other records of a compiled form); until they land no record can be read
// and every screen file is reported as damaged.
int ffile_read_section(const ffile_read_context *context) { return -4; }

// PENDING: form file section readers (ffile_close_screen with the resident
// forms and the presentation layer told); until then the screen is popped and
// freed with its objects.
void ffile_close_screen(void) {
  scr_record *s = exe_window_pop();
  if (!s) return;
  while (s->n_elems) fld_delete(s->elem_table[0]->field);
  while (s->n_groups > 1) grp_delete(s->group_table[1]);
  while (s->texts) scr_display_text_free(s->texts);
  while (s->boxes) scr_box_free(s->boxes);
  while (grp_sync *y = scr_sync_first(s)) grp_sync_free(y);
  while (obj_table_view *t = scr_tview_first(s)) tv_free(t);
  obj_teardown(s);
  ext_free_chain(s->ext);
  sm_ffree(s->elem_table);
  sm_ffree(s->group_table);
  sm_ffree(s->name);
  sm_ffree(s);
}
}
