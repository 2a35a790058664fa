// The splitter component's hook pointer.
#include "display/splitter_hook.h"

splitter_hook_fn splitter_hook = nullptr;
