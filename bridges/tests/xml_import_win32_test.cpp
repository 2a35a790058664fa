// No libxml2.dll comes with the Windows program's tests: the import cannot
// load its library and fails as a whole, the screen untouched.
#include <gtest/gtest.h>

#include <string>

#include "bridges/tests/bridges_fixture.h"

namespace {

using fwbridges::ExchangeTest;

TEST_F(ExchangeTest, WithoutLibxml2TheImportFails) {
  open("xmlorder");
  const std::string before = sm_xml_export();
  EXPECT_EQ(sm_xml_import("<order><customer>Bob</customer></order>"), -1);
  EXPECT_EQ(sm_xml_import_file("order.xml"), -1);
  EXPECT_EQ(std::string(sm_xml_export()), before);
  EXPECT_EQ(value("customer"), "Caf\xE9");
}

}  // namespace
