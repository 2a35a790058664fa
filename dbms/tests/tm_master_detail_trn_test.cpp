// Customers and their orders through TM commands on the built-in engine,
// whose model finds duplicate keys by counting rows after the writes.
#include "dbms/tests/master_detail.h"
#include "dbms/tests/trn_fixture.h"

namespace fw::dbms::test {
namespace {

class MasterDetailTrn : public MasterDetail<TrnTest> {
 protected:
  void SetUp() override {
    TrnTest::SetUp();
    open_screen("dm_trn1(i)", &dm_trn1);
  }
};

TEST_F(MasterDetailTrn, SelectEditAddSaveDeleteAndFinish) { edit_save_delete_finish(); }

TEST_F(MasterDetailTrn, ContinueBringsTheRowsPastTheArrays) { continue_past_the_arrays(); }

TEST_F(MasterDetailTrn, ADuplicateKeyFailsTheSaveAndRollsItBack) {
  duplicate_key_refused("Duplicate Key Found in Table View ord When Inserting or Updating Occurrence 3");
}

}  // namespace
}  // namespace fw::dbms::test
