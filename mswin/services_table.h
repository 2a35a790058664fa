// The services table the window driver hands its support library
// (zuvmfc32.dll): 60 words of engine functions, engine state addresses, the
// driver's globals and the toolbar flag word, in a fixed order the library
// relies on. The library reaches the engine through nothing else.
#pragma once

#include "platform/zuvmfc32/services_slots.h"

extern "C" {

// The table itself, filled with the engine's entries at start-up.
extern void *mw_services_table[MW_SVC_COUNT];

}
