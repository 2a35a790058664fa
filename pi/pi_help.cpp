// Help mode: while it runs, the driver's help hook sits in the core's help
// slot, with the driver's help book and directory.
#include "display/display.h"
#include "foundation/memory.h"
#include "pi/pi.h"
#include "pi/pi_state.h"
#include "script/registry.h"

namespace {

constexpr const char *kQuitTag = "SM_RESERVED_QUIT_TAG";
constexpr const char *kDefaultBook = "zuvl5";
constexpr int kTemporaryWait = 4;

pi_help_state &help() { return *fw::pi::state().help_state; }

void call_hook(const reg_func_entry &record) {
  if (record.function) reinterpret_cast<int (*)(const char *)>(record.function)(kQuitTag);
}

void replace(char *&slot, char *value) {
  sm_ffree(slot);
  slot = value;
}

void help_on() {
  pi_help_state &h = help();
  h.saved_busy = sm_delay_cursor(kTemporaryWait);
  reg_func_entry record{};
  const reg_func_entry *previous = nullptr;
  if (pi_driver_call(PI_OP_HELP_HOOK_REC, 0, &record)) {
    replace(h.saved_book, h.book ? sm_strdup(h.book) : nullptr);
    replace(h.saved_directory, h.directory ? sm_strdup(h.directory) : nullptr);
    const char *directory = fw::pi::state().driver_options->help_path;
    replace(h.directory, directory ? sm_strdup(directory) : nullptr);
    replace(h.book, sm_strdup(kDefaultBook));
    h.record = record;
    previous = static_cast<const reg_func_entry *>(sm_install(EXTERNAL_HELP_FUNC, &h.record, nullptr));
    if (previous) {
      h.previous = *previous;
      h.had_previous = 1;
    }
    call_hook(h.record);
  } else {
    int query = -1;
    previous = static_cast<const reg_func_entry *>(sm_install(EXTERNAL_HELP_FUNC, nullptr, &query));
    if (previous) {
      h.previous = *previous;
      h.had_previous = 1;
    }
  }
  pi_driver_call(PI_OP_HELP_QUIT, 1, nullptr);
}

void help_off() {
  pi_help_state &h = help();
  pi_driver_call(PI_OP_HELP_QUIT, 0, nullptr);
  if (h.record.function) {
    replace(h.directory, h.saved_directory);
    replace(h.book, h.saved_book);
    h.saved_directory = h.saved_book = nullptr;
    call_hook(h.record);
  }
  if (h.had_previous) {
    sm_install(EXTERNAL_HELP_FUNC, &h.previous, nullptr);
  } else {
    int none = 0;
    sm_install(EXTERNAL_HELP_FUNC, nullptr, &none);
  }
  h.record = reg_func_entry{};
  h.previous = reg_func_entry{};
  h.had_previous = 0;
  sm_delay_cursor(h.saved_busy);
}

}  // namespace

extern "C" int pi_help_quit_setup(int on) {
  if (on) help_on();
  else help_off();
  return 0;
}
