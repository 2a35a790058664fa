// The caret: why it may have to move is collected between two flushes, and
// the end of each flush sends one caret request for the current screen. Also
// the cursor's visibility, the insert mode and the wait cursor.
#include <cstdint>

#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_form.h"
#include "pi/pi_mouse.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_registry.h"
#include "pi/pi_state.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

pi_caret_state &caret() { return *fw::pi::state().caret_state; }
// Two records work as a pair: the caret state holds what the driver was last told, the sync record
// what has been asked for since. pi_caret_flush compares them and brings the first up to date.
pi_caret_sync &sync() { return fw::pi::state().pres_state->caret_sync; }
int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// 1 when the editing code shows a selection the caret must not disturb.
bool selection_shown(fld_element *e) {
  // Both must hold: the selection bit in the caret state and a selection reported for this field
  // on its own screen.
  return (caret().state & PI_CARET_SELECTION) != 0 && e && e->field &&
         pi_field_has_selection(e->number, e->field->screen) != 0;
}

bool word_wrapped(fld_element *e) { return e && pi_element_word_wrapped(e); }

// The cursor's element moved, or its column in the text: the sync record
// takes the new place.
void note_position(int row, int column) {
  pi_caret_sync &c = sync();
  scr_record *s = pi_current_screen();
  if (!s) {
    // Without a screen the coordinates are still kept, and -1 marks that no field or text column
    // goes with them.
    c.row = row;
    c.column = column;
    c.field = -1;
    c.cursor_column = -1;
    return;
  }
  const int f = pi_screen_current_field(s);
  fld_element *e = f > 0 ? pi_screen_element(s, f) : nullptr;
  if (e) {
    const int cc = pi_cursor_column(e);
    // Following is armed only by a real change. Row 3, column 10 noted twice in the same field
    // with the same text column arms it at most once.
    if (row != c.row || column != c.column || f != c.field || cc != c.cursor_column) {
      pi_follow_arm();
      c.field = f;
      c.cursor_column = cc;
    }
  } else {
    c.field = -1;
    c.cursor_column = -1;
  }
  c.row = row;
  c.column = column;
}

// Background screens whose current element is a single-selection list box
// that is not their current field keep that item selected.
void background_lists(scr_record *current) {
  // The walk starts below the current window, so the current screen itself is not touched.
  for (scr_record *s = current ? pi_window_below(current) : nullptr; s; s = pi_window_below(s)) {
    fld_element *e = s->cur_elem;
    if (!e || !e->field || e->field->widget_type != WT_LIST || !pi_field_single_selection(e->field)) continue;
    if (s->cur_elem_no == e->number) continue;  // the cursor is in it: nothing to keep
    // The edit calls below take a field number but no screen, so this screen is selected for their
    // duration. After success the loop must reach the closing call with a null screen.
    if (pi_fake_wselect(0, s) < 0) continue;
    const int occ = pi_element_occurrence(e);
    if (!edit_is_item_selected(e->number, occ)) {
      edit_select_toggle(e->number, occ);
      // This also overwrites the field, row and column remembered in the caret state. That does no
      // harm in pi_caret_flush, which runs this pass only when a placement is pending and then
      // places the current screen's caret last.
      pi_caret_place(s, e->number);
    }
    pi_fake_wselect(0, nullptr);
  }
}

}  // namespace

extern "C" {

int pi_cursor_visibility(int on) {
  pi_caret_sync &c = sync();
  // Nothing is sent yet. The flush calls the driver only if the wanted state differs from the
  // present one, and the placement requested with it carries the visibility flags.
  c.flags |= PI_CS_VIS_CHANGED | PI_CS_PLACE;
  if (on) c.flags |= PI_CS_VISIBLE;
  else c.flags &= ~PI_CS_VISIBLE;
  return 0;
}

int pi_insert_mode(int on) {
  pi_caret_sync &c = sync();
  c.flags |= PI_CS_INS_CHANGED | PI_CS_PLACE;
  if (on) c.flags |= PI_CS_INSERT;
  else c.flags &= ~PI_CS_INSERT;
  return 0;
}

int pi_active_form_reset(void) {
  // Until the next flush stores a window again, caret and top notes from fields of windows with a
  // nonzero id are ignored.
  caret().active_window = 0;
  sync().flags |= PI_CS_PLACE;
  return 0;
}

// What data points to depends on the reason: an element for PI_N_FIELD_DATA, a field record for
// the caret and top notes, and a row and column pair of int32_t for a cursor move, where null is
// allowed.
int pi_caret_note(int reason, void *data) {
  pi_caret_sync &c = sync();
  // With a placement already pending, other reasons are dropped, follow arming included. Cursor
  // moves and added fields still pass because they refresh the position in the sync record.
  if ((c.flags & PI_CS_PLACE) && reason != PI_N_CURSOR_MOVED && reason != PI_N_FIELD_ADDED) return 0;
  switch (reason) {
    case PI_N_FIELD_DATA: {
      auto *e = static_cast<fld_element *>(data);
      scr_record *s = pi_current_screen();
      if (!e || !s || e->field->screen != s) return 0;
      const int len = pi_element_length(e);
      // The column range includes both ends. An element at column 5 with length 10 accepts cursor
      // columns 5 to 15, the last being just behind its text.
      if (e->row != s->cursor_row || s->cursor_col < e->col || s->cursor_col > e->col + len) return 0;
      pi_follow_arm();
      if (!(word_wrapped(e) && selection_shown(e))) c.flags |= PI_CS_PLACE;
      return 0;
    }
    case PI_N_SCREEN_OPEN:
    case PI_N_SCREEN_CLOSE:
      pi_follow_arm();
      // This flag alone does not force a placement; the flush also requires the current window to
      // differ from the active one.
      c.flags |= PI_CS_FORMS;
      return 0;
    case PI_N_KEY:
    case PI_N_MSGBOX_CLOSE: c.flags |= PI_CS_PLACE; return 0;
    case PI_N_FIELD_CARET:
    case PI_N_FIELD_TOP: {
      auto *r = static_cast<pi_field_rec *>(data);
      fld_element *e = r ? r->element : nullptr;
      if (!e || !r->node || !r->node->form) return 0;
      scr_record *s = r->node->form->screen;
      if (!s || pi_window_id(s) != caret().active_window) return 0;
      // Fields are compared rather than elements, so a note from another occurrence of the current
      // field still counts.
      if (s->cur_elem && s->cur_elem->field != e->field) return 0;
      if (r->node->flags & PI_NF_GRID_COLUMN) return 0;
      pi_follow_arm();
      if (!selection_shown(e)) c.flags |= PI_CS_PLACE;
      return 0;
    }
    case PI_N_FIELD_ADDED:
      c.flags |= PI_CS_MOVED;
      // The coordinates stay the same, but the field and text column belonging to them are looked
      // up again.
      note_position(c.row, c.column);
      return 0;
    default:
      // The cursor moved; the core gives no position with it.
      c.flags |= PI_CS_MOVED;
      if (!data) {
        c.flags |= PI_CS_PLACE;
        return 0;
      }
      {
        auto *rc = static_cast<int32_t *>(data);
        note_position(rc[0], rc[1]);
      }
      return 0;
  }
}

int pi_caret_place(scr_record *s, int f) {
  if (!s) return 0;
  pi_caret_state &st = caret();
  const int row = s->cursor_row, column = s->cursor_col;
  fld_element *e = f > 0 ? pi_screen_element(s, f) : nullptr;
  // The first element's record decides whether one widget shows all occurrences. If so, the
  // request names that record plus an occurrence; otherwise it names the element's own record with
  // occurrence 0.
  fld_element *e1 = e && e->field ? &e->field->elems[0] : nullptr;
  auto *r1 = static_cast<pi_field_rec *>(pi_field_record(e1));
  if (r1) {
    pi_caret_request q{};
    const bool all = pi_widget_shows_all_occurrences(r1) != 0;
    if (all) {
      q.flags |= 0x01 | 0x02;
      q.record = r1;
      q.occurrence = pi_element_occurrence(e);
      if (word_wrapped(e)) q.wrap_offset = pi_wrap_cursor_offset(e);
    } else {
      q.record = static_cast<pi_field_rec *>(pi_field_record(e));
      q.occurrence = 0;
    }
    q.column = pi_cursor_column(e);
    if (sm_inquire(I_INSMODE) && pi_element_right_justified(e)) ++q.column;
    if (pi_mouse_button_held()) q.flags |= 0x04;
    const uint32_t sf = sync().flags;
    // Flags come in pairs: 0x08 and 0x20 say that visibility or insert mode changed, 0x10 and 0x40
    // give the state now in force. The flush settles both states before placing, so the request
    // carries the new ones.
    if (sf & PI_CS_VIS_CHANGED) q.flags |= 0x08;
    if (st.state & PI_CARET_SHOWN) q.flags |= 0x10;
    if (sf & PI_CS_INS_CHANGED) q.flags |= 0x20;
    if (st.state & PI_CARET_INSERT) q.flags |= 0x40;
    drv(PI_OP_CARET_PLACE, r1->widget_kind, &q);
  }
  // The place is remembered even when no widget record was found and nothing was sent, so the
  // flush does not see the same position as a move again.
  st.field = f;
  st.row = row;
  st.column = column;
  return 0;
}

int pi_caret_flush(void) {
  pi_caret_state &st = caret();
  pi_caret_sync &c = sync();
  scr_record *s = pi_current_screen();
  if (c.flags & PI_CS_PLACE) background_lists(s);
  if (c.flags & PI_CS_VIS_CHANGED) {
    // The value is compared with the masked state and also merged into it, so PI_CARET_SHOWN has
    // to be bit 0x1. The state changes only when the driver returns 0.
    const uint32_t want = (c.flags & PI_CS_VISIBLE) ? 1 : 0;
    if (want != (st.state & PI_CARET_SHOWN) && drv(PI_OP_CARET_VISIBILITY, static_cast<int>(want), nullptr) == 0)
      st.state = (st.state & ~PI_CARET_SHOWN) | want;
  }
  if (c.flags & PI_CS_INS_CHANGED) {
    const uint32_t want = (c.flags & PI_CS_INSERT) ? PI_CARET_INSERT : 0;
    if (want != (st.state & PI_CARET_INSERT) && drv(PI_OP_CARET_INSERT_MODE, want ? 1 : 0, nullptr) == 0)
      st.state = (st.state & ~PI_CARET_INSERT) | want;
  }
  if (s) {
    // A placement needs a direct request, a window change after a screen opened or closed, or a
    // noted move that really differs from the last place sent.
    const bool place = (c.flags & PI_CS_PLACE) || ((c.flags & PI_CS_FORMS) && pi_window_id(s) != st.active_window) ||
                       ((c.flags & PI_CS_MOVED) && (c.field != st.field || c.row != st.row || c.column != st.column));
    if (place) {
      // In design mode the field stays 0, so pi_caret_place records the position without asking
      // the driver.
      int f = 0;
      if (!pi_screen_design_mode(s)) {
        f = s->cur_elem ? s->cur_elem->number : pi_screen_current_field(s);
        // A field still in its select-on-entry state shows its whole text
        // selected.
        if (f > 0 && s->cur_elem && edit_select_on_entry(s->cur_elem)) pi_edit_select_all(f, nullptr);
      }
      pi_caret_place(s, f);
    }
  }
  st.active_window = s ? pi_window_id(s) : 0;
  // The visible and insert bits survive because they hold the wanted state; only the reasons and
  // change marks are used up.
  c.flags &= ~(PI_CS_PLACE | PI_CS_MOVED | PI_CS_FORMS | PI_CS_VIS_CHANGED | PI_CS_INS_CHANGED);
  drv(PI_OP_GRID_SET_CELL, 0, s);
  return 0;
}

// A setting of -1 only asks. Setting 2 shows the same cursor as 1 but is remembered as 2, which
// lets pi_wait_cursor_cancel remove it while a plain 1 stays. The returned previous setting
// reports 2 as 1.
int pi_wait_cursor(int setting) {
  pi_caret_state &st = caret();
  const int previous = static_cast<int>((st.state & PI_CARET_WAIT_MASK) >> PI_CARET_WAIT_SHIFT);
  if (setting != -1) {
    drv(PI_OP_WAIT_CURSOR, setting == 2 ? 1 : setting, nullptr);
    st.state = (st.state & ~PI_CARET_WAIT_MASK) | ((static_cast<uint32_t>(setting) & 3) << PI_CARET_WAIT_SHIFT);
  }
  return previous == 2 ? 1 : previous;
}

void pi_wait_cursor_cancel(void) {
  pi_caret_state &st = caret();
  if (((st.state & PI_CARET_WAIT_MASK) >> PI_CARET_WAIT_SHIFT) != 2) return;
  drv(PI_OP_WAIT_CURSOR, 0, nullptr);
  st.state &= ~PI_CARET_WAIT_MASK;
}

void pi_busy_cursor_off(void) { pi_wait_cursor_cancel(); }

void pi_caret_set_selection_bit(int on) {
  if (on) caret().state |= PI_CARET_SELECTION;
  else caret().state &= ~PI_CARET_SELECTION;
}
int pi_caret_selection_bit(void) { return (caret().state & PI_CARET_SELECTION) ? 1 : 0; }

void pi_caret_after_key(void) {
  // With the bit cleared, selection_shown no longer holds back a placement.
  pi_caret_set_selection_bit(0);
  pi_caret_note(PI_N_KEY, nullptr);
}

}
