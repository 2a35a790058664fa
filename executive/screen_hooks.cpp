// The slots of the screen editor's and the bridges' screen hooks.
#include "executive/screen_hooks.h"

exe_editor_fn exe_editor_hook = nullptr;
bridge_screen_fn bridge_screen_hook = nullptr;
