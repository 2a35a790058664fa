// Run-time options of the screen manager.
#pragma once

enum { RT_OPTION_QUERY = 0xFFFF, RT_OPTION_COUNT = 92 };

// Option numbers read outside the executive.
enum {
  F_EXTREC = 0,          // extension length kept / replaced
  F_EXTOPT = 1,          // extension before (nonzero) or after the name
  F_EXTSEP = 2,          // name-extension separator, 0 none
  FCASE = 26,            // nonzero: file names compare exactly
  KOV5_COMPATIBLE = 81,  // 1: screens are looked for with their extension first
};

extern "C" {
// Returns the old value of option 0-91 and stores the new one (RT_OPTION_QUERY
// only asks); -1 for an option out of range. Options 84 and 85 are also sent
// to the presentation layer when they change.
int sm_option(int option, int value);
}

namespace fw::exe {
// Puts every option back to its default (tests).
void reset_runtime_options();
}
