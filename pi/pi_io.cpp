// The terminal hook of the presentation layer: waits, sleeps, keys with
// their packets, and the packet-framing keys.
#include "pi/pi_io.h"

#include "foundation/hooks/presentation.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_queue.h"
#include "pi/pi_state.h"

namespace {

// Serves the core's terminal requests from the driver's events. The hook sends each code to a
// wait, a key read or a driver call; waits step the driver until it has put a key in the input
// queue or the time is up. Framing keys at the head of the queue are taken out on the way and
// start or end a packet run in the shared packet state. A key that is handed out has its packet
// loaded in the shared slot first.
constexpr int kBellCode = TC_BELL;
constexpr int kKeyNl = 266;

pi_packet_state &packet() { return *fw::pi::state().packet_state; }

// A run starts; the mode the run switches to, if any (1 insert, 2 overwrite).
void start_run(int mode) {
  // A run that was not closed gives back its insert mode here, before this one changes it.
  pi_packet_reset();
  pi_packet_state &p = packet();
  p.flags = PI_PKT_RUN;
  // A result of 2 means overwrite was on, so the reset must bring it back. If insert was on
  // already, nothing is noted.
  if (mode == 1 && pi_set_insert_mode(1) == 2) p.flags |= PI_PKT_RESTORE_OVERWRITE;
  if (mode == 2 && pi_set_insert_mode(2) == 1) p.flags |= PI_PKT_RESTORE_INSERT;
}

// Milliseconds to timer ticks: rounded, at least 1 for a wait that is not 0.
int sleep_ticks(int ms) {
  if (ms <= 0) return 0;
  // A tick is 100 ms: 149 gives 1 and 150 gives 2, while 20 rounds to 0 and is raised to 1.
  const int ticks = (ms + 50) / 100;
  return ticks < 1 ? 1 : ticks;
}

void sleep_ms(int ms) {
  const int ticks = sleep_ticks(ms);
  if (ticks == 0) return;
  int timer = 0;
  // Without a timer the sleep ends at once.
  if (pi_driver_call(PI_OP_TIMER_START, ticks, &timer) != 0) return;
  while (pi_driver_call(PI_OP_TIMER_TEST, 0, &timer) != 0) pi_driver_call(PI_OP_EVENT_STEP, 1, nullptr);
}

}  // namespace

extern "C" {

void pi_packet_reset(void) {
  pi_packet_state &p = packet();
  // The flags must be read before the state is zeroed below.
  if (p.flags & PI_PKT_RESTORE_OVERWRITE) pi_set_insert_mode(2);
  else if (p.flags & PI_PKT_RESTORE_INSERT) pi_set_insert_mode(1);
  p = pi_packet_state{};
}

int pi_in_packet(void) { return packet().flags & PI_PKT_RUN ? 1 : 0; }

int pi_input_ready(void) {
  while (pi_queue_count() > 0) {
    // The key is looked at before it is taken, so an ordinary one stays queued for pi_get_key.
    switch (pi_queue_peek()) {
      case PI_KEY_BEG_PACKET: pi_queue_pop(); start_run(0); break;
      case PI_KEY_INS_PACKET: pi_queue_pop(); start_run(1); break;
      case PI_KEY_OVERWRITE_PACKET: pi_queue_pop(); start_run(2); break;
      case PI_KEY_END_PACKET: pi_queue_pop(); pi_packet_reset(); break;
      case PI_KEY_MENU_HELP_START:
      case PI_KEY_MENU_HELP_END: pi_menu_help_key(pi_queue_pop()); break;
      default: return 1;
    }
  }
  return 0;
}

int pi_wait_input(int ticks) {
  if (pi_input_ready()) return 1;
  int timer = 0;
  bool timed = false;
  if (ticks > 0) {
    if (pi_driver_call(PI_OP_TIMER_START, ticks, &timer) == 0) timed = true;
    else ticks = 0;  // no timer: a poll
  }
  int ready = 0;
  for (;;) {
    if (pi_input_ready()) {
      ready = 1;
      break;
    }
    pi_sync_flush();
    const int first = pi_driver_call(PI_OP_EVENT_STEP, 0, nullptr);
    pi_busy_cursor_off();
    const int second = pi_driver_call(PI_OP_EVENT_STEP, 0, nullptr);
    // The blocking step is taken when both polls found no work and the caller did not ask for a
    // mere poll.
    if (!first && !second && ticks != 0) pi_driver_call(PI_OP_EVENT_STEP, 1, nullptr);
    if (ticks < 0) continue;
    if (ticks == 0) break;
    if (pi_driver_call(PI_OP_TIMER_TEST, 0, &timer) == 0) break;
  }
  if (timed) pi_driver_call(PI_OP_TIMER_START, 0, &timer);
  return ready;
}

int pi_get_key(int raw) {
  for (;;) {
    pi_wait_input(-1);
    int key = pi_queue_pop();
    if (key == PI_KEY_NEXT_OCC && pi_in_packet() && !raw) key = kKeyNl;
    // A key whose packet does not load is dropped and the wait starts again.
    if (pi_packet_slot_load(key) == 0) return key;
  }
}

// The words sit in the one shared slot, so a caller must copy them before reading another key.
intptr_t *pi_packet_data(int key) {
  pi_packet_slot &s = *fw::pi::state().packet_slot;
  return s.key == key ? s.words : nullptr;
}

int pi_pump_events(void) {
  do {
    pi_sync_flush();
  } while (pi_driver_call(PI_OP_EVENT_STEP, 0, nullptr) != 0);
  return 0;
}

int pi_event_drain(void) {
  pi_sync_flush();
  pi_driver_call(PI_OP_TOP_FORM, 0, pi_record_of(10, pi_window_stack_top()));
  while (pi_driver_call(PI_OP_EVENT_STEP, 0, nullptr) != 0) pi_sync_flush();
  return 0;
}

int pi_io_hook(int code, int arg, void *data) {
  switch (code) {
    case PI_IO_START:
    case PI_IO_END:
    case 2:
    case PI_IO_AFTER_END:
    case PI_IO_BEFORE_START: {
      pi_terminal_ctl control{arg, data};
      pi_driver_call(PI_OP_TERMINAL_CTL, code, &control);
      return 0;
    }
    case PI_IO_GETKEY: return pi_get_key(0);
    case PI_IO_GETKEY_RAW: return pi_get_key(1);
    case PI_IO_WAIT_INPUT: return pi_wait_input(arg);
    case PI_IO_CONTROL:
      if (arg == kBellCode) pi_driver_call(PI_OP_BEEP, 0, nullptr);
      else pi_driver_call(PI_OP_SOUND, arg, data);
      return 0;
    case PI_IO_CLEAR_INPUT: pi_queue_clear(); return 0;
    case PI_IO_SPAWN:
      pi_sync_flush();
      return pi_driver_call(PI_OP_SPAWN, arg, data);
    case PI_IO_SLEEP:
      // The time comes through data in milliseconds, not in arg as the wait's ticks do; null means
      // no sleep.
      sleep_ms(data ? *static_cast<int *>(data) : 0);
      return 0;
    default: return 0;
  }
}

}
