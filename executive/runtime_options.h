// Run-time options of the screen manager.
#pragma once

enum { RT_OPTION_QUERY = 0xFFFF, RT_OPTION_COUNT = 92 };

extern "C" {
// Returns the old value of option 0-91 and stores the new one (RT_OPTION_QUERY
// only asks); -1 for an option out of range.
int sm_option(int option, int value);
}
