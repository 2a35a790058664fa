// The driver's one global record and the globals kept beside it.
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_globals.h"

#include "foundation/memory.h"
#include "mswin/mw_driver.h"

namespace {

// Holds all the driver's shared state in one static object: the record, the timer and metrics
// blocks it points to, and the C++ state.
struct Blocks {
  mw_globals g;
  mw_timer_block timer;
  mw_metrics metrics;
  fw::mswin::DriverState state;
};

Blocks &blocks() {
  static Blocks b{};
  return b;
}

void wire(Blocks &b) {
  b.g.length = sizeof(mw_globals);
  b.g.timer = &b.timer;
  b.g.metrics = &b.metrics;
}

mw_globals *g_pointer = [] {
  wire(blocks());
  return &blocks().g;
}();

}  // namespace

namespace fw::mswin {

DriverState &state() { return blocks().state; }

char *heap_copy(const char *text) { return text ? sm_strdup(text) : nullptr; }

// Frees before copying, so `value` must not point into the field's own text.
void set_text(char *&field, const char *value) {
  sm_ffree(field);
  field = heap_copy(value);
}

}  // namespace fw::mswin

extern "C" {

mw_globals *mw_globals_get(void) { return g_pointer; }

void mw_globals_reset(void) {
  Blocks &b = blocks();
  // Freed first, as the assignment below overwrites the pointers.
  for (char **text : {&b.g.app_name, &b.g.frame_title, &b.g.ini_path, &b.g.help_file,
                      &b.g.editor_help_path})
    sm_ffree(*text);
  b.g = mw_globals{};
  b.timer = mw_timer_block{};
  b.metrics = mw_metrics{};
  b.state = fw::mswin::DriverState{};
  // That assignment also cleared the length and block pointers; g_pointer itself stays good
  // because the object does not move.
  wire(b);
  mw_fonts_reset();
}

}  // extern "C"
