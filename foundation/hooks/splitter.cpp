// The splitter component's hook pointer.
#include "foundation/hooks/splitter.h"

splitter_hook_fn splitter_hook = nullptr;
