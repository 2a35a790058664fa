// Carrying out the presentation keys the core hands back (PI_N_KEY), and
// keeping a packet run (a paste, a put-field) in the field it started in:
// once the cursor leaves that field the rest of the run is discarded.
#include "display/grid_cells.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/keys.h"
#include "executive/key_names.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/screen_open.h"
#include "foundation/hooks/presentation.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_io.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_queue.h"
#include "pi/pi_state.h"
#include "screen/objects.h"

namespace {

// Carries out presentation keys from the packet words in the shared slot and returns the key the
// core should go on with, or 0 when the key is used up. Other keys that arrive inside a packet run
// pass through track, which ties the run to the window, field and occurrence of its first key.
// Next-occurrence keys move that place along, and a cursor found elsewhere makes the rest of the
// run be thrown away. The core asks pi_key_pending whether the run goes on, which reads the same
// state and queue.
constexpr int kKeyNl = 266, kKeyJctl = 0x1005;
// The screen's entry and exit processing for the application's focus.
constexpr int kFocusGained = 4480, kFocusLost = 4368;
constexpr int kWrapBit = 18;  // N_WRAP: a word-wrapped array's lines are its occurrences

pi_packet_state &packet() { return *fw::pi::state().packet_state; }

// Field numbers start at 1 and the table at 0. A number outside the screen's range gives null.
fld_element *element_of(scr_record *s, int field) {
  if (!s || field < 1 || field > static_cast<int>(s->n_elems)) return nullptr;
  return s->elem_table[field - 1];
}

int current_occurrence(scr_record *s) {
  return s && s->cur_elem ? edit_elem_occurrence(s->cur_elem) : 0;
}

scr_record *slot_screen(const intptr_t *w) {
  return pi_find_screen(PI_FIND_BY_WINDOW, static_cast<int32_t>(w[0]));
}

// ---- packet runs ----

void discard_run() {
  // Keys queued behind the end key survive. If the queue runs dry first, the run is ended all the
  // same.
  while (pi_queue_count() > 0)
    if (pi_queue_pop() == PI_KEY_END_PACKET) break;
  pi_packet_reset();
}

void advance_occurrence() {
  pi_packet_state &p = packet();
  scr_record *s = pi_current_screen();
  if (s && s->serial == p.window_id) {
    ++p.occurrence;
    // The next occurrence must exist: in an array of at most 5, a run at 5 counts on to 6 and is
    // discarded.
    if (sm_max_occur(p.field) >= p.occurrence) {
      sm_o_gofield(p.field, p.occurrence);
      // The field number is read back because the cursor may now be on another element of the
      // array.
      p.field = sm_getcurno();
      return;
    }
  }
  discard_run();
}

// A key inside a run goes on while the cursor stays where the run started
// (or in the same word-wrapped array).
int track(int key) {
  pi_packet_state &p = packet();
  scr_record *s = pi_current_screen();
  // The first key of a run sets the place that later keys are compared with.
  if (!(p.flags & PI_PKT_TRACKING)) {
    p.window_id = pi_window_id(s);
    p.field = sm_getcurno();
    p.occurrence = current_occurrence(s);
    p.flags |= PI_PKT_TRACKING;
  }
  if (s && s->serial == p.window_id) {
    const int field = sm_getcurno();
    const bool same = field == p.field && current_occurrence(s) == p.occurrence;
    // Typed text may wrap onto the next line, which is another occurrence, so any line of the same
    // wrapped array still counts as the run's place.
    const bool same_wrap = sm_bitop(field, BIT_TST, kWrapBit) == 1 && sm_base_fldno(field) == sm_base_fldno(p.field);
    if (same || same_wrap) {
      if (key != PI_KEY_NEXT_OCC) return key;
      advance_occurrence();
      return 0;
    }
  }
  // The key in hand is dropped along with the queued ones.
  discard_run();
  return 0;
}

// ---- scrolling ----

void scroll_one(const intptr_t *w) {
  scr_record *s = slot_screen(w);
  fld_element *e = element_of(s, static_cast<int>(w[1]));
  if (!e) return;
  fld_record *f = e->field;
  const int field = static_cast<int>(w[1]);
  const int occurrence = static_cast<int>(w[2]), flag = static_cast<int>(w[3]);
  scr_record *current = pi_current_screen();
  // A window that is neither current nor below the current one is not scrolled; its widgets are
  // set to the field's top instead, unless the packet gave no occurrence.
  if (s != current && !pi_window_is_below(s, current)) {
    if (occurrence != -1) pi_field_widgets_to_top(f);
    return;
  }
  // An occurrence of -1 stands for the one now at the top, which keeps the position and skips the
  // refit below.
  const int target = occurrence == -1 ? edit_elem_occurrence(&f->elems[0]) : occurrence;
  const int remembered = occurrence == -1 ? -1 : current_occurrence(s);
  scrl_form_set_top(s, field, target, flag);
  // The rest is for a scroll that moved the cursor to another occurrence on the current screen.
  if (remembered < 0 || s != current || current_occurrence(s) == remembered) return;
  const int top = edit_elem_occurrence(&f->elems[0]);
  // The direction comes from where the cursor was: from occurrence 3 to a target of 10 it is 1.
  nav_scroll_refit(remembered < target ? 1 : 0);
  const int top_now = edit_elem_occurrence(&f->elems[0]);
  if (top_now == top) return;
  pi_field_widgets_to_top(f);
  // The driver is given the top counted from 0, so occurrence 6 is sent as 5.
  if (void *node = pi_node_of(OBJ_FIELD, f)) pi_driver_call(PI_OP_WIDGET_SCROLL, top_now - 1, node);
}

// Scroll packets for one field that follow each other are merged: only the
// last is carried out. One for another field read while looking is carried
// out after the first.
void scroll_field() {
  intptr_t w[4];
  // Copied because reading the next key loads the shared slot anew.
  for (int i = 0; i < 4; ++i) w[i] = fw::pi::state().packet_slot->words[i];
  for (;;) {
    if (!slot_screen(w) || pi_queue_peek() != PI_KEY_SCROLL_FIELD) break;
    const int key = pi_io_call(PI_IO_GETKEY_RAW, 0, nullptr);
    const intptr_t *later = pi_packet_data(PI_KEY_SCROLL_FIELD);
    if (key != PI_KEY_SCROLL_FIELD || !later) {
      // A bad packet was dropped and another key read: it goes back.
      if (key > 0) sm_ungetkey(key);
      break;
    }
    // The first two words, window and field, decide. Packets for occurrences 4, 5 and 9 of one
    // field end in a single scroll to 9.
    const bool same = later[0] == w[0] && later[1] == w[1];
    if (!same) scroll_one(w);
    for (int i = 0; i < 4; ++i) w[i] = later[i];
  }
  scroll_one(w);
}

// ---- the other packets ----

int goto_form(const intptr_t *w) {
  scr_record *current = pi_current_screen();
  if (!current || !w[0] || static_cast<int32_t>(w[0]) == current->serial) return 0;
  scr_record *s = slot_screen(w);
  if (!s) return 0;
  if (pi_window_is_below(s, current)) {
    pi_packet_state &p = packet();
    // The flag's earlier value is kept so that a call made while it is already set does not clear
    // it. Other flags changed during the selection are left alone.
    const int32_t before = p.flags & PI_PKT_NO_GOTO_FORM;
    p.flags |= PI_PKT_NO_GOTO_FORM;
    pi_select_screen(s);
    packet().flags = (packet().flags & ~PI_PKT_NO_GOTO_FORM) | before;
  }
  // A screen in design mode gives -1 even if it was not selected above.
  return pi_screen_design_mode(s) ? -1 : 0;
}

int close_optmenu(const intptr_t *w) {
  fld_element *e = element_of(slot_screen(w), static_cast<int>(w[1]));
  return e ? pi_optmenu_exit_key(static_cast<pi_field_rec *>(pi_field_record(e))) : 0;
}

void list_select(const intptr_t *w) {
  fld_element *e = element_of(slot_screen(w), static_cast<int>(w[1]));
  auto *record = static_cast<pi_field_rec *>(e ? pi_field_record(e) : nullptr);
  if (!record) return;
  pi_list_selection request{record, 0, nullptr, 0};
  // The driver gets the same request twice: with 0 before the group takes the selection and with 1
  // after.
  pi_driver_call(PI_OP_LIST_SEL_SAVE, 0, &request);
  pi_group_apply_list_selection(slot_screen(w), record, &request);
  pi_driver_call(PI_OP_LIST_SEL_SAVE, 1, &request);
}

void grid_column_click(const intptr_t *w) {
  scr_record *s = slot_screen(w);
  scr_record *current = pi_current_screen();
  if (!s) return;
  if (s != current) {
    if (!pi_window_is_below(s, current)) return;
    // The sort call is given a field number and no screen, so the clicked screen must be current
    // by then.
    pi_select_screen(s);
  }
  grid_auto_sort_column(static_cast<int>(w[1]));
}

// The editing keys after which the caret follows the cursor.
bool editing_key(int key) {
  int split = key_split_modifiers(key);
  // The modifier bits are dropped in pairs: 32 goes only together with 128, and 512 only together
  // with 2048. Alone, they stay in the key that is compared.
  if (split & 0x4000) {
    if (split & 128) split &= ~(128 | 32);
  } else if (split & 2048) {
    split &= ~(2048 | 512);
  }
  const int k = key_join_modifiers(split);
  if ((k >= 1 && k <= 6) || (k >= 8 && k <= 255)) return true;
  switch (k) {
    case 264: case 265: case 266: case 267: case 268: case 270: case 273: case 274:
    case 280: case 281: case 282: case 283: case 284: case 285:
    case 287: case 288: case 289: case 290: case 299: case 300: case 302: case 303: return true;
    default: return false;
  }
}

}  // namespace

extern "C" {

int pi_key_execute(int key) {
  intptr_t *w = fw::pi::state().packet_slot->words;
  // The words belong to this key only if the slot was loaded for it. Without its packet, a
  // presentation key is used up with its main action left out.
  const bool slot_holds = fw::pi::state().packet_slot->key == key;
  int result = key;
  switch (key) {
    case PI_KEY_SCROLL_FIELD:
      if (slot_holds) scroll_field();
      result = 0;
      break;
    case PI_KEY_NULL: result = 0; break;
    case PI_KEY_GOTO_FIELD:
      if (slot_holds) pi_goto_field(static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]), static_cast<int>(w[3]));
      pi_follow_arm();
      result = 0;
      break;
    case PI_KEY_GOTO_FORM: result = slot_holds ? goto_form(w) : 0; break;
    case PI_KEY_PUT_FIELD: {
      scr_record *current = pi_current_screen();
      // Text for a window that is no longer current is dropped.
      if (slot_holds && current && current->serial == static_cast<int32_t>(w[0]))
        sm_o_putfield(static_cast<int>(w[1]), static_cast<int>(w[2]), reinterpret_cast<const char *>(w[3]));
      pi_follow_arm();
      result = 0;
      break;
    }
    case PI_KEY_BUTTON_PRESS: {
      // The press becomes an NL for the core only if the cursor reached the field; otherwise
      // nothing is left to do.
      const int moved = slot_holds && pi_goto_field(static_cast<int>(w[0]), static_cast<int>(w[1]), static_cast<int>(w[2]), 0);
      pi_follow_arm();
      result = moved ? kKeyNl : 0;
      break;
    }
    case PI_KEY_CTRL_STRING: {
      const char *text = slot_holds ? reinterpret_cast<const char *>(w[0]) : nullptr;
      result = 0;
      if (text && *text) {
        pi_exec_ctrl_string(text);
        result = kKeyJctl;
      }
      pi_follow_arm();
      break;
    }
    case PI_KEY_CLOSE_OPTMNU: result = slot_holds ? close_optmenu(w) : 0; break;
    case PI_KEY_LIST_SELECT:
      if (slot_holds) list_select(w);
      result = 0;
      break;
    case PI_KEY_GRID_COL_CLICK:
      if (slot_holds) grid_column_click(w);
      result = 0;
      break;
    case PI_KEY_APP_FOCUS:
      if (slot_holds) exe_screen_func(w[0] ? kFocusGained : kFocusLost);
      result = 0;
      break;
    default:
      // Presentation keys handled above do not reach track, so they do not end a run by
      // themselves.
      if (pi_in_packet()) result = track(key);
      break;
  }
  // Tests the key that came in, not the result, so the caret follows even when track dropped the
  // key.
  if (editing_key(key)) {
    pi_follow_arm();
    pi_caret_after_key();
  }
  return result;
}

int pi_key_pending(void) {
  pi_packet_state &p = packet();
  // A run that track has not yet given a place cannot continue, so it is closed here.
  if (!(p.flags & PI_PKT_RUN) || !(p.flags & PI_PKT_TRACKING)) {
    pi_packet_reset();
    return 0;
  }
  while (pi_queue_count() > 0) {
    // Ordinary keys before the next occurrence or the end key are thrown away.
    const int key = pi_queue_pop();
    if (key == PI_KEY_NEXT_OCC) {
      advance_occurrence();
      return 1;
    }
    // The end key still answers 1; the next call finds the flags cleared and answers 0.
    if (key == PI_KEY_END_PACKET) {
      pi_packet_reset();
      return 1;
    }
  }
  pi_packet_reset();
  return 0;
}

}
