// Reports over SQLite through its ODBC driver, through fwreport: the same
// texts as on the built-in engine. The driver and data-source lists are the
// test's own files.
#include <fstream>

#include "tools/tests/fwreport_data.h"

namespace fwreport_data {
namespace {

// The driver library the system's list names for a section, or "".
std::string system_driver(const char *section) {
  std::ifstream in("/etc/odbcinst.ini");
  std::string line, wanted = std::string("[") + section + "]";
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') inside = line == wanted;
    else if (inside && line.rfind("Driver=", 0) == 0) return line.substr(7);
  }
  return "";
}

TEST_F(FwreportData, SqliteThroughOdbcPrintsTheSame) {
  const std::string driver = system_driver("SQLite3");
  if (driver.empty()) GTEST_SKIP() << "SQLite's ODBC driver is not installed";
  std::ofstream(path("odbcinst.ini")) << "[FwDriver]\nDriver=" << driver << "\n";
  std::ofstream list(path("odbc.ini"));
  for (int n = 0; n < kEngineRuns; ++n)
    list << "[fwtest" << n << "]\nDriver=FwDriver\nDatabase=" << path("p" + std::to_string(n) + ".db") << "\n";
  list.close();
  check_engine(
      [](int n) {
        return std::vector<std::string>{"WITH ENGINE odbc",
                                        "DECLARE CONNECTION c1 WITH DATASOURCE=fwtest" + std::to_string(n)};
      },
      {"ODBCSYSINI=" + tmp_.path(), "ODBCINI=" + path("odbc.ini")});
}

}  // namespace
}  // namespace fwreport_data
