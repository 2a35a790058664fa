// A configuration-management tool for the foundation's own tests: the
// registry's two slots answered from one row, as the installed-function
// registry answers them for a tool of list 26.
#pragma once

#include <cstring>
#include <string>

#include "foundation/library/cfgmgt.h"

namespace fw::test {

class CmToolDouble {
 public:
  using Tool = int (*)(int op, cm_request *request);
  CmToolDouble() : saved_(cm_registry) {
    cm_registry.lookup = lookup;
    cm_registry.invoke = invoke;
    remove();
  }
  ~CmToolDouble() {
    remove();
    cm_registry = saved_;
  }
  CmToolDouble(const CmToolDouble &) = delete;
  CmToolDouble &operator=(const CmToolDouble &) = delete;

  static void install(const char *name, Tool tool) {
    name_() = name;
    tool_() = tool;
  }
  static void remove() {
    name_().clear();
    tool_() = nullptr;
  }

 private:
  static std::string &name_() {
    static std::string n;
    return n;
  }
  static Tool &tool_() {
    static Tool t = nullptr;
    return t;
  }
  static reg_func_entry *lookup(const char *name) {
    static reg_func_entry row;
    if (!tool_() || !name || name_() != name) return nullptr;
    row = reg_func_entry{name_().c_str(), reinterpret_cast<reg_func>(tool_()), REG_IMPL_NATIVE, 0, 0, 0};
    return &row;
  }
  static int invoke(reg_func_entry *row, int op, cm_request *request) {
    return reinterpret_cast<Tool>(row->function)(op, request);
  }
  cm_registry_hooks saved_;
};

}  // namespace fw::test
