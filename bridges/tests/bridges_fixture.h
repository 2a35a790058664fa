// Fixture of the bridges' exchange tests: the test screens' library open,
// the property modules registered, code set Windows-1252, and the exported
// files kept in FW_TEST_OUTPUT when it names a folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bridges/exchange_state.h"
#include "bridges/objects/web_props.h"
#include "bridges/xml/xml_export.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "foundation/tests/support/test_support.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"

namespace fwbridges {

inline std::string read_file(const std::string &path, bool binary = true) {
  std::ifstream in(path, binary ? std::ios::binary : std::ios::in);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Keeps a copy of a file under FW_TEST_OUTPUT (when set) for a person to look at.
inline void keep_output(const std::string &path, const std::string &name) {
  const char *dir = std::getenv("FW_TEST_OUTPUT");
  if (!dir || !*dir) return;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::filesystem::copy_file(path, std::filesystem::path(dir) / name,
                             std::filesystem::copy_options::overwrite_existing, ec);
}

class ExchangeTest : public fwtest::ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::props::registry_reset();
    fw::props::app_reset();
    fw::bridges::exchange_reset();
    ASSERT_EQ(register_core_props(), 0);
    ASSERT_EQ(web_register_props(), 0);
    lib6_register();
    lib8_register();
    ASSERT_GT(sm_l_open(FW_BRIDGES_SCREENS), 0);
    use_codeset(2252);
  }
  void TearDown() override {
    while (exe_current_screen()) exe_close_top(1);
    sm_l_close_all();
    fw::bridges::exchange_reset();
    fw::props::registry_reset();
    fw::props::app_reset();
    ExecTest::TearDown();
  }
  void use_codeset(int codeset) { ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_CODESET, codeset), 0); }
  void open(const char *screen) { ASSERT_EQ(sm_jform(screen), 0) << screen; }
  // The text of an occurrence, trailing blanks cut.
  static std::string value(const char *field, int occurrence = 1) {
    const char *t = sm_i_fptr(field, occurrence);
    std::string s = t ? t : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  fw::test::TempDir dir_{"fwxml"};
};

}  // namespace fwbridges
