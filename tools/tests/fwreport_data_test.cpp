// Reports over the built-in engine through fwreport.
#include <sstream>
#include <string>
#include <vector>

#include "tools/tests/fwreport_data.h"

namespace fwreport_data {
namespace {

std::vector<std::string> trn_database(const std::string &db) {
  return {
      "WITH ENGINE trn",
      "WITH ENGINE trn DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'",
      "RUN CREATE DATABASE '" + db + "'",
      "CLOSE CONNECTION sys",
      "WITH ENGINE trn DECLARE CONNECTION c1 WITH DATABASE='" + db + "'",
  };
}

TEST_F(FwreportData, TheBuiltInEngineGroupsAndBindsValues) {
  check_engine([this](int n) { return trn_database(path("people" + std::to_string(n) + ".db")); });
}

// A report running itself inside its TM Detail: a hundred transactions
// nest, the next is refused with "Transaction Manager error." and the run
// fails cleanly; what printed (the pages filled before the failure) is the
// first customer only.
TEST_F(FwreportData, TheHundredAndFirstNestedTransactionIsRefused) {
  const std::string out = path("deep.txt");
  const fw::test::RunResult r = report(trn_database(path("deep.db")), "people!deep", out);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Transaction Manager error."), std::string::npos) << r.output;
  // The full pages went out before the failure.
  std::istringstream printed(slurp(out));
  std::string line;
  bool any = false;
  while (std::getline(printed, line)) {
    if (line.find_first_not_of(" \f") == std::string::npos) continue;
    // A page's first line follows the page feed.
    if (line[0] == '\f') line.erase(0, 1);
    EXPECT_EQ(line, "1    Ada Lovelace         London");
    any = true;
  }
  EXPECT_TRUE(any);
}

}  // namespace
}  // namespace fwreport_data
