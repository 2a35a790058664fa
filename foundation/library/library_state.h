// The library part's process-wide state: the open libraries, the library
// API's settings, the file search and the configuration-management texts,
// in one object. fw::library::reset() closes every library and puts the
// rest back, the registered openers excepted (tests).
#pragma once

#include <string>
#include <vector>

#include "foundation/library/cfgmgt.h"
#include "foundation/library/file_search.h"
#include "foundation/library/library.h"

namespace fw::library {

// The open libraries (library.cpp).
struct LibraryState {
  std::vector<klib *> *list = nullptr;  // open libraries in open order; null holes while iterating
  int counter = 0;                      // last library number given out
  int active_iterations = 0;            // kliters alive
  lib_opener openers[2] = {};           // older, current format
  lib_clock_fn clock = nullptr;         // stamp time source; null: the system clock
};

// The sm_l_ API (library_api.cpp).
struct ApiState {
  bool cm_check = false;  // check the configuration-management tool of every open
};

// The file search (file_search.cpp).
struct SearchState {
  std::string start_path;                  // handed to the screen manager's start-up
  cf_memory_lookup_fn memory_lookup = nullptr;  // the memory form table (a slot: reset keeps it)
};

// The texts a tool writes into; shared by every handle (cfgmgt.cpp).
struct CmState {
  char message[CM_TEXT_SIZE];  // the tool's message
  char title[CM_TEXT_SIZE];    // its title
  char work[CM_TEXT_SIZE];     // filled by the preparing ops, read by check-in and check-out
  char text1[CM_TEXT_SIZE];    // the two work texts of a check-in
  char text2[CM_TEXT_SIZE];
  int style;                   // message box style the tool asked for
};

struct State {
  LibraryState libraries;  // the open libraries and their openers
  ApiState api;            // settings of the sm_l_ API
  SearchState search;      // where files are looked for
  CmState cm;              // the texts a configuration-management tool writes into
};

State &state();

}  // namespace fw::library
