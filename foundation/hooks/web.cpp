// The web-deployment hook slot.
#include "foundation/hooks/web.h"

web_hook_fn web_hook = nullptr;
