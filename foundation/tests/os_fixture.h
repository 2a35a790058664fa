// The fixture of the OS layer's tests: a clean layer and a fresh directory.
// The setup state is cleared too: it keeps the $DAROZA base once resolved,
// and the tests set their own.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "foundation/tests/support/test_support.h"

namespace fw::test {

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

class OsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::os::reset();
    fw::setup::reset();
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
  }
  void TearDown() override {
    fw::os::reset();
    fw::setup::reset();
  }
  std::string path(const char *leaf) const { return dir_ + "/" + leaf; }
  TempDir tmp_{"fwos-test"};
  std::string dir_;
};

}  // namespace fw::test
