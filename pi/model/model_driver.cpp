// The model driver's op table. It answers what a headless run needs and 0
// to everything else, as any driver may.
#include "pi/model/model_driver.h"

#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "pi/pi.h"
#include "pi/pi_splitters.h"

namespace fw::pi::model {

namespace {

// Answers driver ops for a run with no display. pi_model_driver offers each op to the form,
// object, widget, edit, message and menu handlers in turn, and handles what they leave, such as
// startup, the timer and event steps, in its own switch. All of them share the single State
// returned by state(), which INIT clears through reset() before setting it up. Blocking event
// steps drive the run, either waiting for the timer or running input lines.
constexpr int kDriverKind = 4;  // 3 is the Windows driver
constexpr int kTickMs = 100;

// The palette, black to bright white.
constexpr const char *kPalette[16] = {
    "128/128/128", "0/0/128",   "0/128/0",   "0/128/128",   "128/0/0",     "128/0/128",   "128/128/0",   "192/192/192",
    "0/0/0",       "0/0/255",   "0/255/0",   "000/255/255", "255/0/0",     "255/0/255",   "255/255/0",   "255/255/255"};

// The main key table: the control characters a text may bring. Sorted in
// place by the layer, so not constant.
pi_key_row key_rows[] = {
    {{0x08}, 264, 0},  // BKSP
    {{0x09}, 265, 0},  // TAB
    {{0x0D}, 266, 0},  // NL
    {{0x1B}, 259, 0},  // EXIT
    {{0x7F}, 270, 0},  // DELE
};

// Negative until the deadline has passed. The signed difference stays right when the tick counter
// wraps: a deadline of 5 seen from 0xFFFFFFFB gives -10.
int32_t since(uint32_t deadline) { return static_cast<int32_t>(rt_tick_count() - deadline); }

int init(pi_startup_rec *startup) {
  reset();
  State &s = state();
  s.initialised = true;
  pi_set_driver_context(&s);
  if (startup && startup->argc && startup->argv && *startup->argv) pi_take_ini_option(startup->argc, *startup->argv);
  // As the support library does on Windows: the layer's splitter hook.
  pi_splitter_install();
  return 0;
}

// Zero stops the timer. A timer still pending is refused with -7, but one that has run out may be
// started again without a test in between.
int timer_start(int ticks) {
  State &s = state();
  if (ticks < 0) return -2;
  if (ticks == 0) {
    s.timer_running = false;
    return 0;
  }
  if (s.timer_running && since(s.timer_deadline) < 0) return -7;
  s.timer_running = true;
  s.timer_deadline = rt_tick_count() + static_cast<uint32_t>(ticks) * kTickMs;
  return 0;
}

int timer_test() {
  State &s = state();
  if (s.timer_running && since(s.timer_deadline) < 0) return -1;
  s.timer_running = false;
  return 0;
}

// While the timer flag is set, no input is read, even after the deadline. The flag stays set here,
// and timer_test or timer_start(0) clears it.
int event_step(int wait) {
  State &s = state();
  if (!wait) return 0;
  ++s.steps;
  if (s.timer_running) {
    const int32_t left = -since(s.timer_deadline);
    if (left > 0) rt_os_sleep_ms(left);
    return 1;
  }
  if (!run_input_lines()) fail("model input: the input ran out while the engine waits (after line " + std::to_string(s.line) + ")");
  return 1;
}

int color_table(int slots, char **palette) {
  if (!palette) return 0;
  // Slots past the sixteenth are left untouched. The old string in each slot is released first, so
  // the slots must hold pointers that sm_ffree accepts.
  for (int i = 0; i < slots && i < 16; ++i) {
    sm_ffree(palette[i]);
    palette[i] = sm_strdup(kPalette[i]);
  }
  return 0;
}

int options(pi_driver_options *o) {
  if (!o) return 0;
  o->flags = 0;
  o->move_threshold = 10;
  o->help_path = nullptr;
  return 0;
}

}  // namespace

State &state() {
  static State s;
  return s;
}

// The files and texts are released before the assignment drops the pointers to them. Assigning in
// place keeps the address the same, so the driver context set by init stays valid.
void reset() {
  State &s = state();
  if (s.input) std::fclose(s.input);
  if (s.dump) std::fclose(s.dump);
  objects_reset();
  messages_reset();
  menus_reset();
  for (char *t : s.texts_out) std::free(t);
  s = State{};
}

}  // namespace fw::pi::model

using namespace fw::pi::model;

// The result of a handler counts only if it sets handled, so the first one to claim an op decides
// the answer.
extern "C" int pi_model_driver(int op, int arg, void *data) {
  bool handled = false;
  int r = forms_op(op, arg, data, &handled);
  if (handled) return r;
  r = objects_op(op, arg, data, &handled);
  if (handled) return r;
  r = widgets_op(op, arg, data, &handled);
  if (handled) return r;
  r = edit_op(op, arg, data, &handled);
  if (handled) return r;
  r = messages_op(op, arg, data, &handled);
  if (handled) return r;
  r = menus_op(op, arg, data, &handled);
  if (handled) return r;
  switch (op) {
    case PI_OP_INIT: return init(static_cast<pi_startup_rec *>(data));
    // Only marks the end; the files stay open until reset().
    case PI_OP_TERM: state().ending = true; return 0;
    case PI_OP_ALIAS_OPEN: return -1;  // no alias lists
    case PI_OP_COLOR_TABLE: return color_table(arg, static_cast<char **>(data));
    case PI_OP_OPTIONS: return options(static_cast<pi_driver_options *>(data));
    case PI_OP_KEY_TABLE:
      // Without data the caller just learns the number of rows.
      if (data) static_cast<pi_key_table_data *>(data)->rows = key_rows;
      return static_cast<int>(sizeof key_rows / sizeof key_rows[0]);
    case PI_OP_EVENT_STEP: return event_step(arg);
    case PI_OP_TIMER_START: return timer_start(arg);
    case PI_OP_TIMER_TEST: return timer_test();
    case PI_OP_SPAWN: return rt_os_run_command(static_cast<const char *>(data));
    case PI_OP_BEEP: ++state().beeps; return 0;
    case PI_OP_DRIVER_KIND: return kDriverKind;
    case PI_OP_GEOMETRY_METRIC: return 1;
    case PI_OP_SPLIT_CREATE: ++state().splitters; return 0;
    case PI_OP_SPLIT_DESTROY: --state().splitters; return 0;
    default: return 0;
  }
}
