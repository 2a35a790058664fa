// Filling the slots through which the lower layers call up: the first thing
// start-up does, before any layer can call.
#include "bridges/layer_hooks.h"
#include "display/layer_hooks.h"
#include "executive/layer_hooks.h"
#include "foundation/registers.h"
#include "foundation/startup/startup.h"
#include "screen/layer_hooks.h"
#include "script/layer_hooks.h"
#include "tm/layer_hooks.h"

extern "C" void rt_fill_hooks(void) {
  rt_startup.reset_terminal = sm_jresetcrt;
  rt_startup.shutdown = rt_shutdown;
  scr_fill_layer_hooks();
  reg_fill_layer_hooks();
  exe_fill_layer_hooks();
  disp_fill_layer_hooks();
  tm_fill_layer_hooks();
  bridges_fill_layer_hooks();
}
