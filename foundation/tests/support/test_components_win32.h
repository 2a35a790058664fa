// The test COM components (fwtestcom.dll beside the test program),
// registered when the program starts and removed when it ends.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace fwtest {

class TestComponents : public ::testing::Environment {
 public:
  void SetUp() override {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir(path);
    dir.erase(dir.find_last_of("\\/") + 1);
    module_ = LoadLibraryA((dir + "fwtestcom.dll").c_str());
    ASSERT_NE(module_, nullptr) << dir;
    auto reg = reinterpret_cast<HRESULT(WINAPI *)()>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  // The loaded library, null before the program's start registered it.
  static HMODULE module() { return module_; }
  void TearDown() override {
    if (!module_) return;
    auto unreg = reinterpret_cast<HRESULT(WINAPI *)()>(GetProcAddress(module_, "DllUnregisterServer"));
    if (unreg) unreg();
  }

 private:
  static inline HMODULE module_ = nullptr;
};

}  // namespace fwtest
