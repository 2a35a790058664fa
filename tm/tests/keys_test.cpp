// TM keys: where values live, who may read or set them, and the limits of
// the text accessors.
#include <cstring>
#include <string>

#include "tm/tests/tm_fixture.h"

namespace fw::tm::test {
namespace {

using Keys = TmTest;

TEST_F(Keys, WithoutATransactionEveryKeyReadsAsNothing) {
  for (int key : {int(TM_STATUS), int(TM_OCC), 0, 99, -4}) EXPECT_EQ(sm_tm_inquire(key), 0) << key;
  EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "");
  char buf[8] = "x";
  int n = 5;
  EXPECT_EQ(sm_tm_curinfo_get(TM_BUFFER, buf, sizeof buf, &n), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(sm_tm_curinfo_store(TM_STATUS, nullptr, 3), 0);
  EXPECT_EQ(sm_tm_pcopy(TM_TRAN_NAME, buf, 7), -6);
  // The setters tell the user.
  EXPECT_EQ(sm_tm_iset(TM_VALUE, 1), -2);
  EXPECT_EQ(sm_tm_pset(TM_BUFFER, "x"), -2);
  EXPECT_EQ(s().shown.size(), 2u);
}

TEST_F(Keys, ProposedValuesTakeOnlyWhileUnset) {
  tm_transaction *t = transaction();
  EXPECT_EQ(sm_tm_iset(TM_STATUS, 5), 0);
  EXPECT_EQ(sm_tm_iset(TM_PROPOSE_STATUS, -1), 0);
  EXPECT_EQ(sm_tm_inquire(TM_STATUS), 5);
  t->status = 0;
  EXPECT_EQ(sm_tm_iset(TM_PROPOSE_STATUS, -1), 0);
  EXPECT_EQ(sm_tm_inquire(TM_STATUS), -1);
  EXPECT_EQ(sm_tm_iset(TM_PROPOSE_MSG, 7), 0);
  EXPECT_EQ(sm_tm_iset(TM_PROPOSE_MSG, 8), 0);
  EXPECT_EQ(sm_tm_inquire(TM_MSG), 7);
  EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "first"), 0);
  EXPECT_EQ(sm_tm_pset(TM_PROPOSE_MSG_TEXT, "second"), 0);
  EXPECT_STREQ(sm_tm_pinquire(TM_MSG_TEXT), "first");
  // Flag keys read back as 0 or 1.
  EXPECT_EQ(sm_tm_iset(TM_EMSG_USED, 1), 0);
  EXPECT_EQ(sm_tm_inquire(TM_EMSG_USED), 1);
  EXPECT_EQ(sm_tm_inquire(TM_FULL), 1);
}

TEST_F(Keys, TheApplicationReadsAndSetsOnlyItsKeys) {
  transaction();
  // Read-only or text keys refused by the integer setter, and the reverse.
  EXPECT_EQ(sm_tm_iset(TM_CURRENT_MODE, 2), -1);
  EXPECT_EQ(sm_tm_iset(TM_BUFFER, 2), -1);
  EXPECT_EQ(sm_tm_inquire(TM_BUFFER), -1);
  EXPECT_EQ(sm_tm_pset(TM_TRAN_NAME, "other"), -1);
  EXPECT_STREQ(sm_tm_pinquire(TM_TRAN_NAME), "t1");
  EXPECT_EQ(sm_tm_pset(TM_BUFFER, "abc"), 0);
  EXPECT_STREQ(sm_tm_pinquire(TM_BUFFER), "abc");
  EXPECT_EQ(sm_tm_pset(TM_BUFFER, nullptr), -1);
  // The raw accessors refuse unknown keys and names the engine owns.
  int n = 0;
  EXPECT_EQ(sm_tm_curinfo_get(99, nullptr, 0, &n), -19);
  EXPECT_EQ(sm_tm_curinfo_store(99, nullptr, 0), -19);
  EXPECT_EQ(sm_tm_curinfo_store(TM_ROOT_NAME, "x", 0), -1);
  EXPECT_EQ(sm_tm_curinfo_store(TM_CURRENT_MODE, nullptr, 3), -1);
  EXPECT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_MODE_UNSET);
}

TEST_F(Keys, TextLimitsOfTheAccessors) {
  transaction();
  const std::string name31(31, 'n'), name32(32, 'n'), long256(256, 'l'), ok255(255, 'k');
  char buf[300];
  ASSERT_EQ(sm_tm_pset(TM_USER_BUFFER, name31.c_str()), 0);
  EXPECT_EQ(sm_tm_pcopy(TM_USER_BUFFER, buf, 31), 0);
  EXPECT_EQ(buf, name31);
  ASSERT_EQ(sm_tm_pset(TM_USER_BUFFER, name32.c_str()), 0);
  std::strcpy(buf, "kept");
  EXPECT_EQ(sm_tm_pcopy(TM_USER_BUFFER, buf, 31), -1);
  EXPECT_STREQ(buf, "kept");
  EXPECT_EQ(sm_tm_pcopy(TM_USER_BUFFER, nullptr, 31), -10);
  // 255 characters pass the application interface; 256 and more do not.
  ASSERT_EQ(sm_tm_pset(TM_BUFFER, ok255.c_str()), 0);
  EXPECT_EQ(sm_tm_pinquire(TM_BUFFER), ok255);
  ASSERT_EQ(sm_tm_pset(TM_BUFFER, long256.c_str()), 0);
  EXPECT_STREQ(sm_tm_pinquire(TM_BUFFER), "");
  EXPECT_EQ(sm_tm_pcopy(TM_BUFFER, buf, -1), -1);
  EXPECT_EQ(tm_key_text(TM_BUFFER), long256);
}

// The raw reader is told its buffer's size and refuses a text that does not
// fit, giving the text's length instead of writing past the buffer.
TEST_F(Keys, TheRawReaderNeverWritesPastItsBuffer) {
  transaction();
  const std::string text(600, 'q');
  ASSERT_EQ(sm_tm_curinfo_store(TM_COMMAND_PARM, text.c_str(), 0), 0);
  char small[16];
  std::memset(small, 'z', sizeof small);
  int n = 0;
  EXPECT_EQ(sm_tm_curinfo_get(TM_COMMAND_PARM, small, sizeof small, &n), -1);
  EXPECT_EQ(n, 600);
  EXPECT_STREQ(small, "");
  char big[601];
  EXPECT_EQ(sm_tm_curinfo_get(TM_COMMAND_PARM, big, sizeof big, &n), 0);
  EXPECT_EQ(big, text);
  // One byte short of the terminator is refused too.
  char exact[600];
  EXPECT_EQ(sm_tm_curinfo_get(TM_COMMAND_PARM, exact, sizeof exact, &n), -1);
}

TEST_F(Keys, TableViewKeysLiveInEachTableViewsRecord) {
  transaction();
  tm_tv_info *a = table_view("a");
  EXPECT_EQ(sm_tm_iset(TM_OCC, 3), 0);
  table_view("b");
  EXPECT_EQ(sm_tm_iset(TM_OCC, 7), 0);
  ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME, "a", 0), 0);
  EXPECT_EQ(state().current->current_tv, a);
  EXPECT_EQ(sm_tm_inquire(TM_OCC), 3);
  EXPECT_STREQ(sm_tm_pinquire(TM_TV_NAME), "a");
  ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME, "b", 0), 0);
  EXPECT_EQ(sm_tm_inquire(TM_OCC), 7);
  // No current table view: its keys read as 0 and their stores do nothing.
  ASSERT_EQ(sm_tm_curinfo_store(TM_TV_NAME, "none", 0), 0);
  EXPECT_EQ(sm_tm_inquire(TM_OCC), 0);
  EXPECT_EQ(sm_tm_curinfo_store(TM_OCC, nullptr, 9), 0);
  EXPECT_EQ(a->occ, 3);
}

TEST_F(Keys, HookNamesFollowTheLevelInUse) {
  tm_transaction *t = transaction();
  fw::tm::copy_name(t->model_name, "tran_model");
  tm_tv_info *v = table_view("a");
  fw::tm::copy_name(v->hook_name, "a_hook");
  t->in_use = TM_UHOOK_IN_USE | TM_MODEL_PREV_IN_USE;
  EXPECT_EQ(tm_key_text(TM_HOOK), "a_hook");
  EXPECT_STREQ(sm_tm_pinquire(TM_PREVIOUS_HOOK), "tran_model");
  EXPECT_EQ(sm_tm_inquire(TM_HOOK_IN_USE), TM_UHOOK_IN_USE);
  EXPECT_EQ(sm_tm_inquire(TM_PREVIOUS_HOOK_IN_USE), TM_MODEL_PREV_IN_USE);
  fw::tm::copy_name(v->model_name, "tv_model");
  t->in_use = TM_MODEL_IN_USE | TM_COMMON_PREV_IN_USE;
  EXPECT_EQ(tm_key_text(TM_HOOK), "tv_model");
  EXPECT_STREQ(sm_tm_pinquire(TM_HOOK), "");  // the application reads it only raw
  EXPECT_STREQ(sm_tm_pinquire(TM_PREVIOUS_HOOK), "dm_common_model");
  EXPECT_STREQ(sm_tm_pinquire(TM_TRANS_MODEL_NAME), "tv_model");
}

}  // namespace
}  // namespace fw::tm::test
