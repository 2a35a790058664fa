// The application function list's process-wide state.
#pragma once

namespace fw::app {

struct State {
  bool installed = false;        // app_install_functions has run
  int current_key = 0;           // the last key the keystroke hook saw
  char ascii[2] = {0, 0};        // int_to_ascii's result, valid until its next call
};

State &state();
// Forgets the installation mark and the current key (tests).
void reset();

}  // namespace fw::app
