// The foundation's slots that the script layer fills at start-up.
#include "script/layer_hooks.h"

#include "foundation/library/cfgmgt.h"
#include "foundation/setup.h"
#include "script/vorl_modules.h"
#include "script/registry.h"

extern "C" void reg_fill_layer_hooks(void) {
  cm_registry.lookup = [](const char *name) { return reg_lookup(CFGMGT_FUNC, name); };
  cm_registry.invoke = [](reg_func_entry *row, int op, cm_request *request) {
    return reg_invoke(CFGMGT_FUNC, row, op, request);
  };
  cfg_hooks.load_module = sm_vorlpublic;
}
