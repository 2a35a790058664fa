// Reports over the built-in engine through fwreport.
#include "tools/tests/fwreport_data.h"

namespace fwreport_data {
namespace {

TEST_F(FwreportData, TheBuiltInEngineGroupsAndBindsValues) {
  check_engine([this](int n) {
    const std::string db = path("people" + std::to_string(n) + ".db");
    return std::vector<std::string>{
        "WITH ENGINE trn",
        "WITH ENGINE trn DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'",
        "RUN CREATE DATABASE '" + db + "'",
        "CLOSE CONNECTION sys",
        "WITH ENGINE trn DECLARE CONNECTION c1 WITH DATABASE='" + db + "'",
    };
  });
}

}  // namespace
}  // namespace fwreport_data
