// The driver registry: names in registration order, replacement, fallbacks.
#include <string>
#include <vector>

#include "report/output/drivers.h"
#include "report/output/pdf_driver.h"
#include "report/report_state.h"
#include "report/tests/report_fixture.h"

namespace fwreport {
namespace {

using DriverRegistryTest = ReportTest;

// The stubs' results, 42 and 43, are never looked at: the tests compare handler addresses only.
int other_driver(int, int, void *) { return 42; }
int windows_driver(int, int, void *) { return 43; }

// Follows the list from its head, so the result keeps the list's order. The names are copied, so a
// later initialisation cannot change it.
std::vector<std::string> names() {
  std::vector<std::string> out;
  for (rwd_driver_entry *e = fw::report::state().drivers.head; e; e = e->next) out.push_back(e->name);
  return out;
}

TEST_F(DriverRegistryTest, InitRegistersTheDriversInOrderWithTextAsDefault) {
  rwd_drivers_init();
  EXPECT_EQ(names(), (std::vector<std::string>{"text", "postscript", "rwmetafile", "html", "pdf", "xml", "default"}));
  EXPECT_EQ(rwd_driver_handler("default"), rwd_text_handler);
  EXPECT_EQ(rwd_driver_handler("pdf"), rwd_pdf_driver);
  // Empty, null and unknown names all get the default handler; none of them is an error.
  EXPECT_EQ(rwd_driver_handler(""), rwd_text_handler);
  EXPECT_EQ(rwd_driver_handler(nullptr), rwd_text_handler);
  EXPECT_EQ(rwd_driver_handler("never-registered"), rwd_text_handler);
  // The text driver answers the two layout queries and nothing else.
  EXPECT_EQ(rwd_text_handler(0, RWD_MSG_Q_ALT_LAYOUT, nullptr), 1);
  EXPECT_EQ(rwd_text_handler(0, RWD_MSG_Q_CHARACTER, nullptr), 1);
  EXPECT_EQ(rwd_text_handler(0, RWD_MSG_Q_IMAGE_FILES, nullptr), 0);
  // Initialising again starts from an empty list.
  rwd_drivers_init();
  EXPECT_EQ(names().size(), 7u);
}

TEST_F(DriverRegistryTest, ASecondRegistrationReplacesTheHandlerAndGivesTheOldOne) {
  rwd_drivers_init();
  // Replacing gives back the handler that was there before and adds no entry, so the count stays
  // at 7.
  EXPECT_EQ(rwd_driver_register("text", other_driver), rwd_text_handler);
  EXPECT_EQ(names().size(), 7u);
  EXPECT_EQ(rwd_driver_handler("text"), other_driver);
  // A name unknown so far is appended and its handler comes back.
  EXPECT_EQ(rwd_driver_register("mine", other_driver), other_driver);
  EXPECT_EQ(names().back(), "mine");
}

TEST_F(DriverRegistryTest, NamesAreCutTo32Characters) {
  const std::string forty(40, 'n');
  ASSERT_EQ(rwd_driver_register(forty.c_str(), other_driver), other_driver);
  std::string longer(32, 'n');
  longer += "different";
  // The 41-character name is cut to its first 32 before comparing, so it finds the entry stored
  // from 40. A name of 31 finds nothing: a mere prefix is no match.
  const rwd_driver_entry *e = rwd_driver_lookup(longer.c_str());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(e->name), std::string(32, 'n'));
  EXPECT_EQ(rwd_driver_lookup(std::string(31, 'n').c_str()), nullptr);
}

TEST_F(DriverRegistryTest, TheWindowsLayerRegistersItsOwnDefault) {
  // The hook must be in place before the drivers are initialised, because that call runs it. Its
  // "default" takes over the fallback, which is why the empty name gives windows_driver below.
  fw::report::state().drivers.windows_services = [](int request, int, void *) {
    EXPECT_EQ(request, RW_WS_REGISTER_DRIVERS);
    rwd_driver_register("windows", windows_driver);
    rwd_driver_register("default", windows_driver);
    return 0;
  };
  rwd_drivers_init();
  EXPECT_EQ(names().back(), "default");
  EXPECT_EQ(rwd_driver_handler(""), windows_driver);
}

}  // namespace
}  // namespace fwreport
