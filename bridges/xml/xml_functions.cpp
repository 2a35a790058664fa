// The XML export and import as installed functions for scripts, with the
// prototypes of the engine's built-in list.
#include "bridges/xml/xml_export.h"
#include "script/registry.h"

namespace {

using fw::script::reg_fn;

constexpr uint8_t kInt = REG_F_EXPR;

reg_func_entry g_xml_functions[] = {
    {"sm_xml_export_file(s)", reg_fn(&sm_xml_export_file), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_xml_export_file(s,s)", reg_fn(&sm_n_xml_export_file), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_xml_export_file(s,i)", reg_fn(&sm_obj_xml_export_file), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_xml_import(s)", reg_fn(&sm_xml_import), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_xml_import(s,s)", reg_fn(&sm_n_xml_import), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_xml_import(i,s)", reg_fn(&sm_obj_xml_import), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_xml_import_file(s)", reg_fn(&sm_xml_import_file), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_n_xml_import_file(s,s)", reg_fn(&sm_n_xml_import_file), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_obj_xml_import_file(i,s)", reg_fn(&sm_obj_xml_import_file), REG_IMPL_NATIVE, kInt, 0, 0},
};

}  // namespace

extern "C" int xml_install_functions(void) {
  // Once: a second start of the screen manager finds them there.
  reg_func_entry *known = reg_lookup(PROTO_FUNC, "sm_xml_import");
  if (known && known->implementation == REG_IMPL_NATIVE && known->function == reg_fn(&sm_xml_import)) return 0;
  int count = static_cast<int>(sizeof g_xml_functions / sizeof g_xml_functions[0]);
  return sm_install(PROTO_FUNC, g_xml_functions, &count) ? 0 : -1;
}
