// The report writer's hook pointer.
#include "report/rw_hook.h"

rw_hook_fn rw_hook = nullptr;
