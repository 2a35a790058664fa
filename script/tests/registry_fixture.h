// Shared fixture of the registry tests: a clean registry and captured messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/executive.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "script/registry.h"
#include "script/registry_services.h"
#include "script/vorl_call.h"
#include "script/vorl_state.h"

namespace fw::script::testing {

// As a static inside an inline function, this is one list for all source files that include the
// header, and the capturing hook, a plain function, can reach it.
inline std::vector<std::string> &shown_messages() {
  static std::vector<std::string> messages;
  return messages;
}

// Null and empty texts are not stored, so tests can count messages by the list's size.
inline int capture_print(const char *text, int line_end) {
  if (text && *text) shown_messages().push_back(text);
  return 0;
}

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry_reset();
    shown_messages().clear();
    old_print_ = rt_set_err_print_hook(&capture_print);
    sm_iset(I_INXFORM, 0);
    exe_event_hook = nullptr;
    vorl_reset();
  }
  void TearDown() override {
    // Comes first, so that a failure still armed by a test cannot hit an allocation made while the
    // registry is being reset.
    fw::mem::fail_next_allocations(0);
    rt_set_err_print_hook(old_print_);
    exe_event_hook = nullptr;
    vorl_reset();
    sm_iset(I_INXFORM, 0);
    registry_reset();
  }
  // Installs rows into a list and returns the new count.
  int install(int kind, std::vector<reg_func_entry> rows) {
    int count = static_cast<int>(rows.size());
    // The count goes both ways: rows passed in, the list's total out. No rows means 0, which
    // prunes the list.
    sm_install(kind, rows.data(), &count);
    return count;
  }
  std::vector<std::string> &messages() { return shown_messages(); }

 private:
  rt_err_print_hook old_print_ = nullptr;
};

inline reg_func_entry row(const char *name, reg_func fn = nullptr, uint8_t flags = 0) {
  return reg_func_entry{name, fn, REG_IMPL_NATIVE, flags, 0, 0};
}

}  // namespace fw::script::testing
