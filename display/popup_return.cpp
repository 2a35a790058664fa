// Character display: after the pointer chose an item of a popup asked for
// over a form, the submenus it opened are closed and the cursor goes back to
// the field under the pointer, at the pointer's column.
#include "display/display.h"
#include "display/display_state.h"
#include "display/process_state.h"
#include "display/window_geometry.h"
#include "executive/input_loop.h"
#include "executive/screen_open.h"
#include "executive/window_select.h"

namespace fd = fw::display;

namespace {

fd::PopupRequest &popup() { return fd::process_state().popup; }

int shift_offset(const fld_record *f) {
  if (!(f->tag_bits & 0x1)) return 0;
  auto *node = reinterpret_cast<const fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
  return node ? node->offset : 0;
}

// The first element of the form that is a menu item, 0 when none.
int first_menu_field(const scr_record *s) {
  for (uint32_t i = 0; i < s->n_elems; ++i)
    if (s->elem_table[i]->eflags[1] & 0x01) return s->elem_table[i]->number;
  return 0;
}

}  // namespace

extern "C" {

// The popup asked for by the pointer or at the cursor (sm_popup_at_cur).
void disp_popup_note(scr_record *form, fld_record *field, int col) {
  popup() = {form != nullptr, form, field, col};
}

void disp_popup_forget(fld_record *field) {
  if (field && popup().field == field) popup().field = nullptr;
}

void disp_popup_return(void) {
  fd::PopupRequest req = popup();
  popup() = {};
  if (!req.asked || !req.form) return;
  int submenus = 0;
  bool siblings = false;
  scr_record *w = fd::top_window();
  for (; w && w != req.form; w = w->next) {
    if (w->sflags & SF_SUBMENU) ++submenus;
    else if (w->sflags & SF_SIBLING) siblings = true;
    else break;
  }
  const bool field_current = req.field && req.form->cur_elem && req.form->cur_elem->field == req.field;
  if (!w && siblings) {
    // The popup's form lay among siblings that were brought up: close the
    // submenus and put the window order back.
    sm_submenu_close();
    sm_wdeselect();
  } else if (w == req.form) {
    for (int n = field_current ? submenus - 1 : submenus; n > 0; --n) sm_close_window();
    if (field_current) {
      if (int m = first_menu_field(req.form)) sm_gofield(m);
    }
  }
  if (fd::top_window() != req.form || !req.field || !req.field->n_elems) return;
  fld_element *e = &req.field->elems[0];
  if (nav_can_enter(e->number - 1, 0, 0) != 1) return;
  // The pointer's column within the field, plus the part shifted out.
  disp_win_geom g = fd::window_geom(req.form);
  int offset = req.col - (g.org_col + e->col);
  if (offset < 0) offset = 0;
  if (offset >= req.field->length) offset = req.field->length - 1;
  sm_off_gofield(e->number, offset + shift_offset(req.field));
}

}  // extern "C"
