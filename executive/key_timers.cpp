// Timers that run while the key reader waits: idle timers (TIMEOUT_FUNC),
// periodic timers (TIMER_FUNC), the asynchronous function and field timers.
//
// Idle timers and the asynchronous function count the wait slices; periodic
// timers count wall-clock time, so they keep their rhythm across key waits.
#include <algorithm>
#include <cstring>

#include "executive/field_values.h"
#include "executive/key_state.h"
#include "executive/modal_state.h"
#include "executive/keys.h"
#include "executive/window_stack.h"
#include "foundation/os/os.h"
#include "screen/objects.h"
#include "script/registry.h"

namespace fw::exe {
namespace {

// The first letter of the row's name scales its spare value to tenths of a second: 'm' by 600, 's'
// by 10, any other or no name by 1. A spare of 2 under a name starting with 'm' gives 1200 tenths.
int interval_of(const reg_func_entry &e) {
  int unit = e.name && e.name[0] == 'm' ? 600 : e.name && e.name[0] == 's' ? 10 : 1;
  return e.spare * unit;
}

bool same_row(const reg_func_entry &a, const reg_func_entry &b) {
  return a.function == b.function && a.flags == b.flags && a.spare == b.spare &&
         ((a.name == b.name) || (a.name && b.name && std::strcmp(a.name, b.name) == 0));
}

// State 1 keeps the timer from being started again while its own function runs, for instance when
// that function waits for a key. It returns to 0 only if nothing else changed it meanwhile.
int call_timer(TimerNode &t, int arg) {
  reg_func_entry row = t.copy;  // the dispatcher may rewrite what it is given
  t.state = 1;
  int r = reg_invoke(t.kind, &row, arg, nullptr);
  if (t.state == 1) t.state = 0;
  return r;
}

void field_timers_run(int slice) {
  KeyState &k = keys();
  for (FieldTimer &ft : k.field_timers) {
    ft.remaining -= slice;
    if (ft.remaining > 0) continue;
    // A full period starts again, even when the slice overshot or the screen is not on the stack.
    ft.remaining = ft.period;
    scr_record *on = nullptr;
    for (scr_record *w = exe_top_screen(); w; w = w->next)
      if (w->serial == ft.serial) on = w;
    if (!on) continue;
    scr_record *was = exe_current_screen();
    // sm_putfield works on the current screen, so the timer's screen is made current for the call
    // and the former one put back.
    exe_set_current_screen(on);
    sm_putfield(ft.field, "");
    exe_set_current_screen(was);
  }
}

}  // namespace

void timers_free() { keys().timers.clear(); }

// While the engine runs a loop of its own (a menu, the file box) every
// timer rests for the wait.
void timers_arm() {
  KeyState &k = keys();
  const bool modal = exe_modal_input_word() != 0;
  for (TimerNode &t : k.timers) {
    // A running timer keeps state 1 so that a nested wait cannot restart it; one disabled by a
    // result of -1 becomes idle again at the next non-modal wait.
    if (modal) t.state = t.state == 1 ? 1 : -1;
    else if (t.state != 1) t.state = 0;
    // Idle time is counted afresh in each wait, while periodic timers keep what they had left.
    if (t.kind == TIMEOUT_FUNC) t.remaining = t.interval;
    t.fired = false;
  }
  reg_func_entry *async = reg_hook(ASYNC_FUNC);
  if (!async) {
    k.async_countdown = -1;
  } else if (!k.async_running) {
    k.async_countdown = async->spare;
    k.async_off = false;
  }
}

// Returns the shortest time until something is due, at least 1 tenth. With no limit and timers due
// in 30 and 12 it gives 12; -1 means no limit and nothing to wake for.
int timers_slice(int remaining) {
  KeyState &k = keys();
  int slice = remaining > 0 ? remaining : -1;
  auto take = [&slice](int v) {
    if (v < 1) v = 1;
    if (slice < 0 || v < slice) slice = v;
  };
  if (k.async_countdown >= 0 && !k.async_off) take(k.async_countdown);
  for (TimerNode &t : k.timers)
    if (t.state == 0) take(t.remaining);
  for (FieldTimer &ft : k.field_timers) take(ft.remaining);
  return slice;
}

void periodic_run() {
  KeyState &k = keys();
  uint32_t now = rt_tick_count();
  int elapsed = 0;
  if (k.tick_read) elapsed = static_cast<int>((now - k.last_tick) / 100);
  if (!k.tick_read || elapsed > 0) {
    // Only whole tenths are consumed, so the rest counts next time: after 250 ms, 2 tenths are
    // taken and 50 ms stay. The first call merely sets the starting point.
    k.last_tick = k.tick_read ? k.last_tick + static_cast<uint32_t>(elapsed) * 100 : now;
    k.tick_read = true;
  }
  if (elapsed <= 0) return;
  for (TimerNode &t : k.timers) {
    if (t.kind != TIMER_FUNC) continue;
    t.remaining -= elapsed;
    int arg = 0;
    // Missed periods are caught up one call each, with argument 1 after the first. Interval 10, 10
    // remaining and 25 elapsed give -15, so two calls leave 5.
    while (t.remaining < 1 && t.state == 0) {
      int r = call_timer(t, arg);
      t.remaining += t.interval;
      if (r != 0) {
        while (t.remaining < 1) t.remaining += t.interval;  // periods already due are skipped
        break;
      }
      arg = 1;
    }
  }
}

bool timers_after_slice(int slice, bool key_arrived) {
  KeyState &k = keys();
  if (key_arrived) {
    // Idle timers that fired during this wait are told, with argument 1, that it has ended; their
    // result is ignored.
    for (TimerNode &t : k.timers)
      if (t.kind == TIMEOUT_FUNC && t.fired && t.state == 0) call_timer(t, 1);
    return false;
  }
  // A negative slice was an unlimited wait, which has no length to subtract.
  if (slice < 0) slice = 0;
  if (k.async_countdown >= 0 && !k.async_off && !k.async_running) {
    k.async_countdown -= slice;
    if (k.async_countdown <= 0) {
      reg_func_entry *row = reg_hook(ASYNC_FUNC);
      int r = 0;
      if (row) {
        k.async_running = true;
        r = reg_invoke(ASYNC_FUNC, row, 0, nullptr);
        k.async_running = false;
        k.async_countdown = row->spare;
      }
      if (r == -1) {
        // Stays off until timers_arm starts the next wait.
        k.async_off = true;
      } else if (r != 0) {
        k.unget.push_back(r);
        return true;
      }
    }
  }
  for (TimerNode &t : k.timers) {
    if (t.kind != TIMEOUT_FUNC || t.state != 0) continue;
    t.remaining -= slice;
    if (t.remaining > 0) continue;
    int r = call_timer(t, 0);
    t.fired = true;
    t.remaining = t.interval;
    if (r == -1) {
      t.state = -1;
    } else if (r != 0) {
      k.unget.push_back(r);
      return true;
    }
  }
  periodic_run();
  field_timers_run(slice);
  return false;
}

}  // namespace fw::exe

using namespace fw::exe;

extern "C" {

void key_timer_setup(reg_func_entry *list, int count, int kind) {
  if (kind != TIMEOUT_FUNC && kind != TIMER_FUNC) return;
  KeyState &k = keys();
  // Time already elapsed is charged to the old timers first, or the new ones would lose it from
  // their first period.
  if (kind == TIMER_FUNC) periodic_run();
  std::vector<TimerNode> kept;
  for (TimerNode &t : k.timers)
    if (t.kind != kind) kept.push_back(t);
  for (int i = 0; list && i < count; ++i) {
    const reg_func_entry &row = list[i];
    int interval = interval_of(row);
    // A zero interval would keep the catch-up loops in periodic_run from ending.
    if (interval <= 0) continue;
    auto old = std::find_if(k.timers.begin(), k.timers.end(),
                            [&](const TimerNode &t) { return t.kind == kind && same_row(t.copy, row); });
    // An unchanged row keeps its remaining time and state, so installing the same list again does
    // not restart its timers.
    if (old != k.timers.end()) {
      TimerNode t = *old;
      t.entry = &list[i];
      kept.push_back(t);
    } else {
      kept.push_back(TimerNode{&list[i], row, interval, interval, false, 0, kind});
    }
  }
  k.timers = std::move(kept);
}

int key_field_timer_set(int serial, int field, int seconds) {
  scr_record *on = nullptr;
  for (scr_record *w = exe_top_screen(); w; w = w->next)
    if (w->serial == serial) on = w;
  if (!on || field < 1 || field > static_cast<int>(on->n_elems) || seconds <= 0) return -1;
  KeyState &k = keys();
  for (FieldTimer &ft : k.field_timers)
    if (ft.serial == serial && ft.field == field) {
      // A second request for the same field replaces the period and starts it over.
      ft.period = ft.remaining = seconds * 10;
      return 0;
    }
  k.field_timers.push_back(FieldTimer{serial, field, seconds * 10, seconds * 10});
  return 0;
}

// Field 0 clears all timers of the screen; the result is 0 even when none matched.
int key_field_timer_clear(int serial, int field) {
  auto &v = keys().field_timers;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const FieldTimer &ft) { return ft.serial == serial && (field == 0 || ft.field == field); }),
          v.end());
  return 0;
}

}  // extern "C"
