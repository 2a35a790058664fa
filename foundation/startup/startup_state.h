// Start-up's process-wide state: one object, its parts each commented.
// fw::startup::reset() puts it back (tests). The services table is kept
// apart: tests replace its entries with doubles (reset_services()).
#pragma once

#include <string>

#include <cstddef>

namespace fw::startup {

// The main routine (startup.cpp).
struct MainState {
  char *initial_screen_copy = nullptr;  // heap copy of option 7
  const char *initial_screen = nullptr;
  char unknown[2][32] = {};             // "<set-index>" texts of numbers without a message
  int unknown_next = 0;                 // the one to write next
  std::string start_failure;            // why the first screen did not open
};

// The screen manager (screen_manager.cpp).
struct ScreenManagerState {
  bool loaded_once = false;  // setup, messages, video and keys are loaded
  char *start_path = nullptr;
};

// Fatal errors (fatal.cpp).
struct FatalState {
  char text[512] = {};  // the last fatal text built
};

struct State {
  MainState main;                     // the main routine: the initial screen
  ScreenManagerState screen_manager;  // the screen manager's start
  FatalState fatal;                   // the last fatal text
};

State &state();

}  // namespace fw::startup
