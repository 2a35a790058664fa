// Customers and their orders through TM commands on SQLite through ODBC,
// where the data source itself refuses a duplicate key.
#include "dbms/tests/master_detail.h"
#include "dbms/tests/odbc_fixture.h"

#include <string>

#include "dbms/dbm_state.h"

namespace fw::dbms::test {
namespace {

class SqliteSource : public OdbcTest {
 protected:
  OdbcSource source() override { return {system_driver("SQLite3"), "Database=" + dir_ + "/test.db\n", "", ""}; }
  std::string binary_type() override { return "BLOB"; }
};

class MasterDetailOdbc : public MasterDetail<SqliteSource> {
 protected:
  void SetUp() override {
    SqliteSource::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    open_screen("dm_odb1(i)", &dm_odb1);
  }
};

TEST_F(MasterDetailOdbc, SelectEditAddSaveDeleteAndFinish) { edit_save_delete_finish(); }

TEST_F(MasterDetailOdbc, ContinueBringsTheRowsPastTheArrays) { continue_past_the_arrays(); }

// The data source's refusal fails the insert step; the database manager
// shows the engine's message.
TEST_F(MasterDetailOdbc, ADuplicateKeyIsRefusedByTheDataSource) {
  duplicate_key_refused("TM_INSERT_EXEC");
  std::string errors;
  for (const std::string &e : seen().errors) errors += e + "\n";
  EXPECT_NE(errors.find("UNIQUE"), std::string::npos) << errors;
}

}  // namespace
}  // namespace fw::dbms::test
