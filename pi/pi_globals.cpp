// The presentation layer's global record and its small services: the
// driver entry and context, the core's two hook slots, insert mode, text
// translation, control strings for the executive.
#include <cstring>

#include "executive/executive.h"
#include "executive/keys.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "pi/layout/pi_layout.h"
#include "pi/access/window_stack.h"
#include "pi/driver_trace.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
#include "pi/pi_state.h"
#include "pi/pi_status.h"
#include "pi/pi_menus.h"
#include "pi/pi_splitters.h"
#include "pi/pi_tables.h"

namespace {

// The static blocks the record points at, zero at start.
struct Blocks {
  pi_input_queue queue;
  struct pi_alias_table *alias_table;
  pi_packet_state packet;
  pi_driver_options options;
  pi_packet_slot slot;
  pi_caret_state caret;
  pi_menu_tables menu_tables;
  pi_help_state help;
  pi_pres_state pres;
};

Blocks &blocks() {
  static Blocks b{};
  return b;
}

void wire(pi_globals &g) {
  Blocks &b = blocks();
  g.record_size = static_cast<int32_t>(sizeof(pi_globals));
  g.input_queue = &b.queue;
  g.alias_slot = &b.alias_table;
  g.packet_state = &b.packet;
  g.driver_options = &b.options;
  g.packet_slot = &b.slot;
  g.caret_state = &b.caret;
  g.menu_tables = &b.menu_tables;
  g.help_state = &b.help;
  g.pres_state = &b.pres;
}

pi_globals &globals() {
  static pi_globals g = [] {
    pi_globals fresh{};
    wire(fresh);
    return fresh;
  }();
  return g;
}

}  // namespace

namespace fw::pi {

pi_globals &state() { return globals(); }

void reset() {
  // The forms of windows still open go with the rest of the state, and the
  // records their fields, labels and boxes hold of them first: a field kept
  // by the screen would otherwise reach its freed form (a word-wrapped
  // field's store released at the screen's close notifies it). The driver
  // is reset on its own and may have dropped its widgets already, so it is
  // not called here.
  globals().driver = nullptr;
  for (scr_record *s = pi_window_stack_top(); s; s = pi_window_below(s)) {
    if (pi_form_rec *f = pi_form_of(s)) {
      pi_form_destroy_objects(f);
      pi_form_detach(s);
      pi_form_free(f);
    }
  }
  pi_trace_stop();
  fw::pi::model::reset();
  fw::pi::registry_reset();
  *pi_follow() = pi_follow_state{};
  fw::pi::status_reset();
  fw::pi::menus_reset();
  pi_splitter_uninstall();
  pi_globals &g = globals();
  Blocks &b = blocks();
  pi_queue_clear();
  sm_ffree(b.queue.items);
  pi_packet_slot_clear();
  pi_alias_free(b.alias_table);
  pi_index_free(b.menu_tables.menus);
  pi_index_free(b.menu_tables.items);
  pi_index_free(b.menu_tables.tool_items);
  for (char *p : {b.help.book, b.help.directory, b.help.saved_book, b.help.saved_directory}) sm_ffree(p);
  for (char *&c : g.palette) sm_ffree(c);
  sm_ffree(g.translate_buffer);
  b = Blocks{};
  g = pi_globals{};
  wire(g);
}

}  // namespace fw::pi

extern "C" {

void pi_set_driver_entry(pi_driver_entry entry) { globals().driver = entry; }
pi_driver_entry pi_get_driver_entry(void) { return globals().driver; }
void pi_set_driver_context(void *context) { globals().driver_context = context; }
void *pi_get_driver_context(void) { return globals().driver_context; }

int pi_driver_call(int op, int arg, void *data) {
  pi_driver_entry d = globals().driver;
  return d ? d(op, arg, data) : 0;
}

pi_notify_fn pi_install_notify_hook(pi_notify_fn hook) {
  pi_notify_fn before = pi_notify_hook;
  pi_notify_hook = hook;
  return before;
}
pi_notify_fn pi_get_notify_hook(void) { return pi_notify_hook; }

term_driver_fn pi_install_io_hook(term_driver_fn hook) {
  term_driver_fn before = term_driver_hook;
  term_driver_hook = hook;
  return before;
}

int pi_set_insert_mode(int mode) {
  const int before = key_insert_mode() ? 1 : 2;
  if (mode == 1) key_set_insert_mode(1);
  else if (mode == 2) key_set_insert_mode(0);
  return before;
}

const char *pi_translate_text(int direction, const char *text) {
  if (!text || (direction != 0 && direction != 1)) return text;
  // The core's slots: 1 keys coming in, 0 text going out.
  const unsigned char *table = rt_xlate_current(direction == 0 ? 1 : 0);
  if (!table) return text;
  const size_t n = std::strlen(text);
  char *out = nullptr;
  if (n <= 254) {
    out = rt_scratch_buffer();
  } else {
    pi_globals &g = globals();
    if (g.translate_size < static_cast<int32_t>(n + 1)) {
      char *grown = static_cast<char *>(sm_fmalloc(n + 1));
      if (!grown) return text;
      sm_ffree(g.translate_buffer);
      g.translate_buffer = grown;
      g.translate_size = static_cast<int32_t>(n + 1);
    }
    out = g.translate_buffer;
  }
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
  out[n] = '\0';
  return out;
}

int pi_exec_ctrl_string(const char *text) {
  exe_open_hook_fn executive = exe_open_hook(EXE_HOOK_EXECUTIVE);
  if (!executive) return 0;
  return executive(EXE_OP_JCTL, const_cast<char *>(text));
}

// Read without sm_soption, which would set the option as it answers.
const char *pi_screen_extension(void) {
  const char *extension = cfg_option_value(0);
  return extension ? extension : "";
}

int pi_next_form_hidden(void *screen) {
  globals().next_form_hidden = screen ? 0 : 1;
  return 0;
}

int pi_next_form_flag2(void) {
  globals().next_form_flag2 = 1;
  return 0;
}

}
