// The modal-input word, the modal-window flag and the global option word.
#include "executive/modal_state.h"

#include "executive/executive_state.h"

namespace {
// Accessors over four words kept in the shared executive state; each setter hands back the
// previous value so a caller can restore it.
fw::exe::ModalWords &words() { return fw::exe::state().modal; }
}  // namespace

extern "C" {

int exe_modal_input_word(void) { return words().input; }

// Replaces the whole word; ModalInput ORs its bits in first, so nested scopes must end in reverse
// order.
int exe_modal_input_set(int word) {
  const int old = words().input;
  words().input = word;
  return old;
}

int exe_modal_window_flag(void) { return words().window; }

// Any nonzero argument is stored as 1, so 4 reads back as 1.
int exe_modal_window_set(int on) {
  const int old = words().window;
  words().window = on ? 1 : 0;
  return old;
}

int exe_option_word(void) { return words().options; }

int exe_option_word_set(int word) {
  const int old = words().options;
  words().options = word;
  return old;
}

int exe_input_state_word(void) { return words().input_state; }

// Overwrites every bit, so merge with the current word to change just one.
int exe_input_state_set(int word) {
  const int old = words().input_state;
  words().input_state = word;
  return old;
}

}  // extern "C"
