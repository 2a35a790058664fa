// Procedures of loaded shared libraries installed as prototyped functions,
// and named int callbacks.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "script/registry.h"
#include "script/registry_internal.h"
#include "script/registry_services.h"

namespace fw::script {

// The prototype copies installed rows use as their names live as long as the
// lists, which are never freed before the program ends (or a test's reset).
void reg_free_owned_names() {
  for (char *name : reg_state().owned_names) sm_ffree(name);
  reg_state().owned_names.clear();
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

int sm_slib_install(const char *prototype, int convention, int result_kind) {
  static const uint8_t kResultFlags[] = {REG_F_EXPR, REG_F_EXPR | REG_F_STRING,
                                         REG_F_EXPR | REG_F_DOUBLE, REG_F_EXPR | REG_F_DISCARD};
  if (!prototype || !std::strchr(prototype, '(')) return -2;
  if (convention != 0 && convention != 1) return -2;
  if (result_kind < 0 || result_kind > 3) return -2;
  // Leading blanks would end the row's name before it starts.
  const char *start = prototype;
  while (std::isspace(static_cast<unsigned char>(*start))) ++start;
  char *copy = sm_strdup(start);
  if (!copy) return -2;
  const char *end = std::strchr(start, '(');
  while (end > start && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  std::string name(start, static_cast<size_t>(end - start));
  reg_func fn = svc::slib_proc(name.c_str());
  if (!fn) {
    sm_ffree(copy);
    return -1;
  }
  reg_func_entry row{};
  row.name = copy;
  row.function = fn;
  row.implementation = REG_IMPL_NATIVE;
  row.flags = kResultFlags[result_kind] | (convention == 0 ? REG_F_LEFTRIGHT : 0);
  int count = 1;
  if (!sm_install(PROTO_FUNC, &row, &count) || count < 1) {
    sm_ffree(copy);
    return -3;
  }
  try {
    reg_state().owned_names.push_back(copy);
  } catch (...) {
    // The row keeps its name; only the reset for tests would miss freeing it.
  }
  return 0;
}

reg_func reg_find_int_proc(const char *name) {
  const reg_func_entry *row = reg_lookup(PROTO_FUNC, name);
  if (!row || row->implementation != REG_IMPL_NATIVE || !row->function) return nullptr;
  if (row->flags & (REG_F_STRING | REG_F_DOUBLE)) return nullptr;
  return row->mask == 2 ? row->function : nullptr;
}

}  // extern "C"
