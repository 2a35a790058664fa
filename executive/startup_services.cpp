// Executive services that start-up calls before the executive is built.
#include "executive/executive.h"

exe_mouse_hook_fn exe_mouse_hook = nullptr;
