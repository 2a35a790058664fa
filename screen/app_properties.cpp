// Application properties.
#include "screen/app_properties.h"

// The property handlers that set and test these bits are the application
// property module's; the word itself lives here from the start.
extern "C" {
uint32_t app_compat_flags = 0;
}
