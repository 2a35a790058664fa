// Application properties: the engine-wide flag words they set.
#pragma once

#include <cstdint>

// Bits of the compatibility flag word read outside the property layer.
#define APP_NO_TIME_00_00_00 0x2000000u      // midnight shown as 24:00 of the day before
#define APP_ZOR450_DATE_VALIDATION 0x10000000u  // trailing text after a date is ignored

extern "C" {
// One bit per application compatibility property; 0 until set.
extern uint32_t app_compat_flags;
}
