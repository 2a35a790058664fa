// Window selection: bringing a lower window with its siblings to the top and
// putting the order back, through a ring of 21 saved changes.
#include "display/zoom.h"
#include "display/menus.h"
#include "executive/window_select.h"

#include "display/display.h"
#include "executive/entry_exit.h"
#include "executive/event_hooks.h"
#include "executive/exe_internal.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"

using fw::exe::kRingSlots;
using fw::exe::RingSlot;

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

using namespace fw::exe;

namespace {

constexpr int kExpose = K_EXPOSE + K_OTHER;         // 261
constexpr int kExposeEntry = K_EXPOSE + K_ENTRY;    // 384

// The ring holds serials, not pointers, so a window closed since its select gives null here
// instead of a dangling pointer.
scr_record *by_serial(int32_t serial) {
  for (scr_record *w = exe_top_screen(); w; w = w->next)
    if (w->serial == serial) return w;
  return nullptr;
}

// Moves the chain from `low` up to `high` (inclusive) directly above `below`
// (null: to the bottom).
void move_chain(scr_record *low, scr_record *high, scr_record *below) {
  // Detach low..high.
  scr_record *under = low->next, *over = high->above;
  // The closing up of the gap has to come before the neighbours at the new place are read, since
  // `below` may itself adjoin the chain. `below` must lie outside low..high, or the links would
  // form a loop.
  if (under) under->above = over;
  else if (WindowStack &ws = windows(); ws.base == low) ws.base = over;
  if (over) over->next = under;
  else windows().top = under;
  low->next = nullptr;
  high->above = nullptr;
  // Insert above `below`.
  scr_record *next_over = below ? below->above : windows().base;
  low->next = below;
  if (below) below->above = low;
  else windows().base = low;
  high->above = next_over;
  if (next_over) next_over->next = high;
  else windows().top = high;
}

// Does the exit half of a change of current window and reports in exit_ran whether the screen
// function was called, so that enter_current can make the matching entry call. With EXE_I_NOWSEL
// set nothing runs and exit_ran stays false.
void leave_current(bool &exit_ran) {
  exit_ran = false;
  scr_record *cur = exe_current_screen();
  if (!cur || inq(EXE_I_NOWSEL)) return;
  if (zoom_top()) zoom_close_all();
  grp_exit_toward(kExpose, 1, nullptr);
  sm_lstore();
  exe_tell_screen_event(K_EXPOSE + K_EXIT, cur->name);
  if (windows().screen_func_mode != 1) return;
  exe_screen_func(K_EXPOSE + K_EXIT);
  exit_ran = true;
}

// The menu bar and the status line follow the new current screen; the
// windows from the lowest moved one upward are repainted whole.
void show_new_order(scr_record *lowest_moved) {
  // Windows under the lowest moved one keep their place and are not marked; null marks the whole
  // stack from the base.
  for (scr_record *x = lowest_moved ? lowest_moved : windows().base; x; x = x->above)
    x->sflags |= SF_CHANGED_WHOLE;
  menu_sync_screen_bar();
  mline_update_status();
}

void enter_current(bool exit_ran) {
  scr_record *cur = exe_current_screen();
  if (!cur) return;
  if (exit_ran) exe_screen_func(kExposeEntry);
  else exe_tell_screen_event(kExposeEntry, cur->name);
  grp_enter(kExpose);
  val_field_enter(kExpose);
  if (pi_notify_hook) pi_notify_hook(PI_N_ACTIVE_FORM_RESET, 0, cur);
}

// Works in the ring slot its caller has just stepped to. SF_SIBLING ties a window to the one below
// it, so a group is a run of flagged windows over one unflagged bottom. The group goes to the top
// first, then the window within it.
int select_window(int n, bool rotation) {
  RingSlot &slot = exe_st().window_ring.slots[exe_st().window_ring.position];
  // Cleared before any early return, so a select that changes nothing leaves anchor 0, which
  // sm_wdeselect refuses.
  slot.selected = slot.anchor = slot.above_group = slot.old_top = 0;
  slot.rotation = rotation;
  if (n < 0 || !exe_current_screen()) return -1;
  scr_record *w = windows().base;
  int number = 0;
  while (w->above && number < n) {
    w = w->above;
    ++number;
  }
  if (!w->above) return number;  // the top: nothing changes
  bool exit_ran;
  leave_current(exit_ran);
  slot.selected = w->serial;
  // q becomes the top of the group and p its bottom, both found from the sibling flags before
  // anything moves.
  scr_record *q = w;
  while (q->above && (q->above->sflags & SF_SIBLING)) q = q->above;
  scr_record *p = w;
  while ((p->sflags & SF_SIBLING) && p->next) p = p->next;
  // The anchor is the window that marks the old place inside the group: the old bottom for a
  // rotation, else the window just above the selected one, 0 if it already topped its group and
  // the stack has nothing over it.
  if (rotation) slot.anchor = p->serial;
  else slot.anchor = w->above ? w->above->serial : 0;
  slot.above_group = q->above ? q->above->serial : 0;
  scr_record *old_current = exe_current_screen();
  slot.old_top = exe_top_screen()->serial;
  // The lowest position a window moves from is the group's when the group
  // moves up, else the selected window's (its group's bottom in rotation):
  // the window standing there afterwards is the first to repaint.
  scr_record *lowest = nullptr;
  if (q != exe_top_screen()) {
    lowest = q->above;
    move_chain(p, q, exe_top_screen());
  }
  if (w->above) {
    if (!lowest) lowest = w->above;
    if (!rotation) {
      // When the group's bottom leaves, the window above it becomes the new bottom and must lose
      // the flag. With A, B, C, D from the base and C a sibling of B, selecting 1 first gives A,
      // D, B, C, then A, D, C, B with B flagged.
      if (!(w->sflags & SF_SIBLING)) {
        w->above->sflags &= ~SF_SIBLING;
        w->sflags |= SF_SIBLING;
      }
      move_chain(w, w, exe_top_screen());
    } else {
      // Rotation keeps the cyclic order: in a group B, C, D, selecting C lifts B and C together
      // over D, giving D, B, C with D as the unflagged bottom.
      p->sflags |= SF_SIBLING;
      w->above->sflags &= ~SF_SIBLING;
      move_chain(p, w, exe_top_screen());
    }
  }
  scr_record *now = exe_top_screen();
  exe_set_current_screen(now);
  disp_emphasis_switch(old_current, now);
  now->sflags |= SF_ENTRY_PENDING;
  iset(EXE_I_TOUCH, 1);
  // The new order and current screen stand, but repainting and entry processing are skipped.
  if (inq(EXE_I_NOWSEL)) return n;
  show_new_order(lowest);
  enter_current(exit_ran);
  // Runs only if the entry processing left this window current and its entry still pending.
  if (exe_current_screen() == now && (now->sflags & SF_ENTRY_PENDING)) sm_allget(0);
  return n;
}

}  // namespace

namespace fw::exe {
void reset_wselect() { exe_st().window_ring = {}; }
}  // namespace fw::exe

extern "C" {

int exe_wselect_ring_step(int direction) {
  // Adding kRingSlots - 1 steps back without a negative remainder, so position 0 wraps to the last
  // slot. Selects beyond the ring's size overwrite the oldest ones.
  if (direction > 0) exe_st().window_ring.position = (exe_st().window_ring.position + 1) % kRingSlots;
  else if (direction < 0) exe_st().window_ring.position = (exe_st().window_ring.position + kRingSlots - 1) % kRingSlots;
  return exe_st().window_ring.position;
}

int sm_wselect(int n) {
  exe_wselect_ring_step(1);
  return select_window(n, false);
}

int exe_wselect_rotating(int n) {
  exe_wselect_ring_step(1);
  return select_window(n, true);
}

int sm_n_wselect(const char *name) {
  scr_record *s = nullptr;
  if (exe_find_window(name, 0, &s) < 0) return -1;
  return sm_wselect(exe_window_number(s));
}

int exe_wselect_screen(scr_record *screen) {
  int n = exe_window_number(screen);
  // A failed lookup stops here, before sm_wselect would step the ring and clear a slot.
  return n < 0 ? -1 : sm_wselect(n);
}

// Undoes select_window in reverse: first the order inside the top group, then the group's place in
// the stack. Each success steps the ring back, so repeated calls undo successive selects.
int sm_wdeselect(void) {
  RingSlot &slot = exe_st().window_ring.slots[exe_st().window_ring.position];
  scr_record *cur = exe_current_screen();
  if (!cur || !slot.anchor) return -1;
  bool exit_ran;
  leave_current(exit_ran);
  scr_record *above_group = nullptr;
  if (slot.above_group) {
    above_group = by_serial(slot.above_group);
    if (!above_group) return -1;
  }
  scr_record *top = exe_top_screen();
  scr_record *p = top;
  while ((p->sflags & SF_SIBLING) && p->next) p = p->next;
  scr_record *anchor = nullptr;
  if (top->serial == slot.selected) {
    for (scr_record *x = top; x; x = x->next) {
      // A group of one window has no inner order to restore, so its only member is not taken as
      // anchor.
      if (x->serial == slot.anchor && (x != p || x != top)) anchor = x;
      if (x == p) break;
    }
  }
  // With no usable anchor only the group's move can be undone, which needs the former top to exist
  // still and not be on top now.
  if (!anchor) {
    scr_record *old = by_serial(slot.old_top);
    if (!old || old == top) return -1;
    anchor = top;
  }
  const bool rotation = slot.rotation;
  const int32_t selected = slot.selected;
  // Emptied once its values are copied, so the same change cannot be undone twice.
  slot = RingSlot{};
  iset(EXE_I_TOUCH, 1);
  if (!rotation) {
    if (top->serial == selected && top != anchor) {
      // The anchor was the group's bottom, so the flags swap as the selected window goes back
      // under it: A, D, C, B becomes A, D, B, C.
      if (!(anchor->sflags & SF_SIBLING)) {
        top->sflags &= ~SF_SIBLING;
        anchor->sflags |= SF_SIBLING;
      }
      move_chain(top, top, anchor->next);
    }
  } else if (anchor != p) {
    move_chain(anchor, exe_top_screen(), p->next);
    anchor->sflags &= ~SF_SIBLING;
    p->sflags |= SF_SIBLING;
  }
  if (above_group) {
    scr_record *gtop = exe_top_screen();
    scr_record *gbottom = gtop;
    while ((gbottom->sflags & SF_SIBLING) && gbottom->next) gbottom = gbottom->next;
    // Puts the group back directly under the window that stood above it: with D recorded, A, D, B,
    // C becomes A, B, C, D.
    if (gbottom != above_group && gtop != above_group) move_chain(gbottom, gtop, above_group->next);
  }
  scr_record *now = exe_top_screen();
  exe_set_current_screen(now);
  disp_emphasis_switch(cur, now);
  exe_wselect_ring_step(-1);
  if (inq(EXE_I_NOWSEL)) return 0;
  show_new_order(nullptr);
  now->sflags |= SF_ENTRY_PENDING;
  const bool was_just_opened = cur->sflags & SF_JUST_OPENED;
  enter_current(exit_ran);
  if (exe_current_screen() == now) {
    if (now->sflags & SF_ENTRY_PENDING) sm_allget(0);
    if (!was_just_opened) now->sflags |= SF_JUST_OPENED;
  }
  if (pi_notify_hook) pi_notify_hook(PI_N_ACTIVE_FORM_RESET, 0, now);
  return 0;
}

int sm_wrotate(int n) {
  scr_record *top = exe_top_screen();
  if (!top) return -1;
  int i = 1;
  for (scr_record *x = top; (x->sflags & SF_SIBLING) && x->next; x = x->next) ++i;
  while (n < 0) n += i;
  n %= i;
  if (n == 0) return i - 1;
  exe_wselect_ring_step(1);
  exe_st().window_ring.slots[exe_st().window_ring.position].rotation = true;
  int top_no = exe_window_number(top);
  select_window(top_no - n, true);
  exe_st().window_ring.slots[exe_st().window_ring.position].rotation = false;
  // Stepping back leaves the ring where it was, so a later sm_wdeselect acts on the select before
  // the rotation.
  exe_wselect_ring_step(-1);
  return i - 1;
}

}  // extern "C"

extern "C" int exe_screen_func_mode(void) { return windows().screen_func_mode; }
