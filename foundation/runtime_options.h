// Run-time options of the screen manager, and the application's
// compatibility flag word: settings that setup files, applications and
// properties set and that every layer reads.
#pragma once

#include <cstdint>

enum { RT_OPTION_QUERY = 0xFFFF, RT_OPTION_COUNT = 92 };

// Option numbers read outside the executive.
enum {
  F_EXTREC = 0,          // extension length kept / replaced
  F_EXTOPT = 1,          // extension before (nonzero) or after the name
  F_EXTSEP = 2,          // name-extension separator, 0 none
  FCASE = 26,            // nonzero: file names compare exactly
  DA_CENTBREAK = 45,     // century break of two-digit years
  KOV5_COMPATIBLE = 81,  // 1: screens are looked for with their extension first
  OCTAL_SUPPORT = 88,    // 1: a leading 0 means octal
};

// Bits of the compatibility flag word read outside the property layer.
#define APP_NO_TIME_00_00_00 0x2000000u      // midnight shown as 24:00 of the day before
#define APP_ZOR450_DATE_VALIDATION 0x10000000u  // trailing text after a date is ignored

extern "C" {
// Returns the old value of option 0-91 and stores the new one (RT_OPTION_QUERY
// only asks); -1 for an option out of range. Options 84 and 85 are also sent
// to the presentation layer when they change.
int sm_option(int option, int value);
// The table sm_option reads and writes (RT_OPTION_COUNT values), for engine
// libraries that read options directly.
int *rt_option_table(void);

// One bit per application compatibility property; 0 until set. The
// application property handlers set and test it.
extern uint32_t app_compat_flags;
}

#include <array>

namespace fw::options {
// The options' values when the program starts, in option order.
const std::array<int, RT_OPTION_COUNT> &start_values();
// Puts every option back to its default (tests).
void reset_runtime_options();
}
