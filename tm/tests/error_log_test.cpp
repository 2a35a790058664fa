// The TM error log: records written, kept, suppressed and read back by
// number, across commands; and the reporting helpers around it.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dbms/dbms.h"
#include "foundation/os/os.h"
#include "foundation/tests/support/test_support.h"
#include "tm/tests/tm_fixture.h"

namespace fw::tm::test {
namespace {

// Drives the TM error log against a real file in a temporary directory and checks the places a
// report can reach: the log file, the hook's traced list and the user's shown list. Tests name the
// file with set_file, write records with sm_tm_error and read them back by number through the
// small text helpers. The open file and the status of a failed call are looked up in state().log,
// which the calls of a test share, so their order matters.
class ErrorLogTest : public TmTest {
 protected:
  void SetUp() override {
    TmTest::SetUp();
    file_ = dir_ / "tm.log";
  }
  // A failed ASSERT leaves only this function, not the calling test, which then runs on without
  // its log file.
  void set_file(int close_after_write = 0) {
    ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, close_after_write, file_.c_str()), 0);
  }
  std::string contents() {
    // Binary mode keeps the bytes as stored, so a platform's carriage returns show up here. A file
    // that does not exist gives an empty string.
    std::ifstream in(file_, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // A failed lookup returns a null pointer, from which a std::string must not be built. Mapping it
  // to "(null)" also keeps it apart from a record whose caller is empty, as record 2 of the first
  // test is.
  static std::string caller(int n) {
    const char *t = sm_tm_error_caller(n);
    return t ? t : "(null)";
  }
  static std::string text(int n) {
    const char *t = sm_tm_error_text(n);
    return t ? t : "(null)";
  }
  static std::string user(int n) {
    const char *t = sm_tm_error_user_use(n);
    return t ? t : "(null)";
  }
  fw::test::TempDir dir_{"tmlog"};
  std::string file_;
};

TEST_F(ErrorLogTest, RecordsAreWrittenInTheirFormatAndReadBackByNumber) {
  set_file();
  // This is the number the next record will get, not the last one used: 1 before any record, 6
  // after five.
  EXPECT_EQ(sm_tm_error_next(), 1);
  sm_tm_error("m: one", "first text", "u1", TM_ERROR);
  sm_tm_error(nullptr, "second", nullptr, TM_WARNING);
  sm_tm_error("m: three", std::string(300, 'x').c_str(), "", TM_ERROR);
  sm_tm_error("m: four", "", "user four", TM_WARNING);
  sm_tm_error("m: five", "fifth", "u5", TM_EMSG);
  EXPECT_EQ(sm_tm_error_next(), 6);
  // The file is read while the log still has it open for appending; it is
  // a text file (line ends as the platform writes them).
  std::string file = contents();
  file.erase(std::remove(file.begin(), file.end(), '\r'), file.end());
  // A header holds the number, the severity and the lengths of caller, text and user: "1 300 6 10
  // 2" stands for "m: one", "first text" and "u1". Three lines of text and an empty line follow.
  // Null strings are written with length 0 but keep their line, so record 2 is "2 200 0 6 0". The
  // two records take 35 and 22 characters, hence 57.
  EXPECT_EQ(file.substr(0, 57), "1 300 6 10 2\nm: one\nfirst text\nu1\n\n2 200 0 6 0\n\nsecond\n\n\n");

  EXPECT_EQ(sm_tm_error_severity(5), TM_EMSG);
  EXPECT_EQ(caller(5), "m: five");
  // Record 2 after record 5: the file is read again from its start.
  EXPECT_EQ(sm_tm_error_severity(2), TM_WARNING);
  EXPECT_EQ(caller(2), "");
  EXPECT_EQ(text(2), "second");
  EXPECT_EQ(user(2), "");
  EXPECT_EQ(text(3), std::string(300, 'x'));
  EXPECT_EQ(user(4), "user four");
  EXPECT_EQ(text(1), "first text");
  EXPECT_EQ(user(1), "u1");
  // Writing after reading appends to the same file and reads on.
  sm_tm_error("m: six", "sixth", nullptr, TM_ERROR);
  EXPECT_EQ(text(6), "sixth");
  EXPECT_EQ(text(1), "first text");
  // Five of the six records are warnings or errors, which go to the log without a message; TM_EMSG
  // alone reaches the user here.
  EXPECT_EQ(s().shown, std::vector<std::string>{"M:fifth"});
}

TEST_F(ErrorLogTest, NumbersOutsideTheLogFailWithStatusTwoAndNoFileShowsNothing) {
  // With no file named, a lookup fails quietly; once a file is set, the same failure is also shown
  // to the user.
  EXPECT_EQ(sm_tm_error_severity(1), -1);
  EXPECT_EQ(sm_tm_error_text(1), nullptr);
  EXPECT_TRUE(s().shown.empty());
  set_file();
  sm_tm_error("c", "t", "u", TM_ERROR);
  // One record exists, so 1 is the sole valid number: 0 and -1 lie below it and 2 is just past the
  // end.
  for (int n : {0, 2, -1}) {
    s().shown.clear();
    EXPECT_EQ(sm_tm_error_severity(n), -1) << n;
    EXPECT_EQ(state().log.status, 2) << n;
    EXPECT_EQ(s().shown, std::vector<std::string>{"E:sm_tm_error_position 2"}) << n;
  }
  // Failed lookups do not spoil the log for a later valid one.
  EXPECT_EQ(sm_tm_error_severity(1), TM_ERROR);
}

TEST_F(ErrorLogTest, SuppressLevelKeepsLowRecordsOutButNotFromTheHookOrTheUser) {
  set_file();
  // The level itself is suppressed too: at 300 both the warning (200) and the error (300) stay out
  // of the file, and only the TM_EMSG record is written.
  ASSERT_EQ(sm_tm_errorlog(TM_ERR_SUPPRESS, 300, nullptr), 0);
  sm_tm_error("c", "warned", nullptr, TM_WARNING);
  sm_tm_error("c", "erred", nullptr, TM_ERROR);
  sm_tm_error("c", "shown", nullptr, TM_EMSG);
  // Suppressed records use up no number, so "shown" becomes record 1 and the next is 2.
  EXPECT_EQ(sm_tm_error_next(), 2);
  EXPECT_EQ(text(1), "shown");
  ASSERT_EQ(s().traced.size(), 3u);
  // The traced text is caller, text, user and severity joined by blanks; the missing user leaves
  // two blanks before 200. The hook gets 4 for a warning and 2 for the higher severities.
  EXPECT_EQ(s().traced[0], (std::pair<int, std::string>{4, "c warned  200"}));
  EXPECT_EQ(s().traced[1], (std::pair<int, std::string>{2, "c erred  300"}));
  EXPECT_EQ(s().traced[2].first, 2);
  EXPECT_EQ(s().shown, std::vector<std::string>{"M:shown"});
}

TEST_F(ErrorLogTest, CloseAfterWriteClosesTheFileAfterEveryRecord) {
  set_file(1);
  sm_tm_error("c", "one", nullptr, TM_ERROR);
  EXPECT_EQ(state().log.fp, nullptr);
  sm_tm_error("c", "two", nullptr, TM_ERROR);
  EXPECT_EQ(state().log.fp, nullptr);
  EXPECT_EQ(text(2), "two");
  // Without the flag the file stays open for appending.
  set_file(0);
  sm_tm_error("c", "three", nullptr, TM_ERROR);
  EXPECT_NE(state().log.fp, nullptr);
  EXPECT_EQ(state().log.open_for, 1);
}

TEST_F(ErrorLogTest, ANewCommandDeletesTheLogAndItsRecordsReadBackByTheirOwnNumbers) {
  set_file();
  for (const char *t : {"a", "b", "c"}) sm_tm_error("c", t, nullptr, TM_ERROR);
  EXPECT_EQ(text(2), "b");
  ASSERT_EQ(sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr), 0);
  // The file is gone as soon as the command starts, before anything new is written.
  EXPECT_FALSE(std::ifstream(file_).good());
  sm_tm_error("c", "d", nullptr, TM_ERROR);
  sm_tm_error("c", "e", nullptr, TM_ERROR);
  // Numbering runs on across commands: a, b, c took 1 to 3, so d and e are 4 and 5 although they
  // are the first two records in the new file. A reader cannot take a record's place in the file
  // for its number.
  EXPECT_EQ(sm_tm_error_next(), 6);
  EXPECT_EQ(text(5), "e");
  EXPECT_EQ(text(4), "d");
  // The first command's records went with its file.
  EXPECT_EQ(sm_tm_error_text(2), nullptr);
  EXPECT_EQ(state().log.status, 2);
  EXPECT_EQ(text(4), "d");
  // Kept, the log survives the next command.
  ASSERT_EQ(sm_tm_errorlog(TM_ERR_KEEP, 1, nullptr), 0);
  ASSERT_EQ(sm_tm_errorlog(TM_ERR_NEW_COMMAND, 0, nullptr), 0);
  sm_tm_error("c", "f", nullptr, TM_ERROR);
  EXPECT_EQ(text(4), "d");
  EXPECT_EQ(text(6), "f");
  // An unknown option is refused with -1.
  EXPECT_EQ(sm_tm_errorlog(99, 0, nullptr), -1);
}

TEST_F(ErrorLogTest, ADamagedLogIsReportedNotRead) {
  // Closing after each write leaves no open handle on the file while the test rewrites it below.
  set_file(1);
  sm_tm_error("caller", "text", "user", TM_ERROR);
  sm_tm_error("caller", "text", "user", TM_ERROR);
  // The second record's header loses its number order.
  std::string c = contents();
  c.replace(c.find("2 300"), 1, "7");
  {
    // The inner block closes the stream, which flushes the damaged text before the log reads it.
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << c;
  }
  EXPECT_EQ(text(1), "text");
  EXPECT_EQ(sm_tm_error_severity(2), -1);
  EXPECT_EQ(state().log.status, 6);
  EXPECT_EQ(s().shown.back(), "E:sm_tm_error_position 6");
  // A cut record.
  {
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    // The header promises 40 characters of text but only "short" follows, so the read hits the end
    // of the file and gives status 12, unlike the 6 for a wrong number.
    out << "1 300 6 40 4\ncaller\nshort";
  }
  EXPECT_EQ(sm_tm_error_text(1), nullptr);
  EXPECT_EQ(state().log.status, 12);
}

TEST_F(ErrorLogTest, AFileThatCannotBeOpenedIsReportedAndTheReportGoesOn) {
  std::string bad = dir_ / "missing/tm.log";
  // Naming the file succeeds even though its directory is missing; the failure comes with the
  // first record, after the user's message has been shown.
  ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, bad.c_str()), 0);
  sm_tm_error("c", "t", nullptr, TM_EMSG);
  EXPECT_EQ(state().log.status, 7);
  EXPECT_EQ(s().shown, (std::vector<std::string>{"M:t", "E:sm_tm_error 7"}));
  // An empty name stops logging.
  ASSERT_EQ(sm_tm_errorlog(TM_ERR_FILE, 0, ""), 0);
  s().shown.clear();
  sm_tm_error("c", "t", nullptr, TM_ERROR);
  EXPECT_TRUE(s().shown.empty());
}

TEST_F(ErrorLogTest, MessageHelpersIgnoreNothingMessagesAndCodesWithoutTextGoToTheUser) {
  set_file();
  EXPECT_EQ(sm_tm_msg_error("c", 0), 0);
  EXPECT_EQ(sm_tm_msg_error("c", DM_TM_ALREADY), 0);
  EXPECT_EQ(sm_tm_msg_count_error("c", DM_TM_ALREADY, 3), 0);
  // The three calls above took no number and did not reach the hook either.
  EXPECT_EQ(sm_tm_error_next(), 1);
  EXPECT_TRUE(s().traced.empty());

  sm_tm_msg_count_error("c", DM_TM_NO_TRANSACTION, 3);
  EXPECT_EQ(text(1), std::string(sm_msg_get(DM_TM_NO_TRANSACTION)) + " 3");
  // -27 has no message: the bad-arguments text names it and the caller.
  sm_tm_command_errset("m: f", DM_TM_ERR_OUTER_JOIN_TYPE);
  EXPECT_EQ(sm_tm_error_severity(2), TM_EMSG);
  // The record's caller is the helper itself; the name passed in, "m: f", ends up at the end of
  // the text.
  EXPECT_EQ(caller(2), "tmsubs: sm_tm_command_msgset");
  EXPECT_EQ(text(2), std::string(sm_msg_get(DM_BAD_ARGS)) + " -27 m: f");
  ASSERT_FALSE(s().shown.empty());
  EXPECT_EQ(s().shown.back(), "M:" + text(2));
  EXPECT_EQ(tm_error_message(-27), nullptr);
}

TEST(TmCodes, GeneratorAndStyleResultsBecomeTmCodes) {
  // Pairs of input and expected TM code. Negative codes pass through unchanged except -1, which
  // becomes -2, while -1 as a result comes from 53381. Two inputs, 53425 and 53426, share the
  // result -27.
  const int cases[][2] = {{0, 0},           {32769, -3},   {-3, -3},    {53254, -10}, {53305, -14},
                          {53306, -13},     {53307, -12},  {53379, -7}, {53381, -1},  {53387, -19},
                          {53400, -16},     {53401, -15},  {53409, -17}, {53410, -18}, {53411, -20},
                          {53425, -27},     {53426, -27},  {-4, -4},    {-23, -23},   {-1, -2}};
  for (const auto &c : cases) EXPECT_EQ(sm_tm_sqlgen_check(c[0]), c[1]) << c[0];
  EXPECT_EQ(sm_tm_modalities_check(0), 0);
  EXPECT_EQ(sm_tm_modalities_check(53308), -11);
  EXPECT_EQ(sm_tm_modalities_check(53379), -7);
  EXPECT_EQ(sm_tm_modalities_check(32769), -3);
  // This test has no fixture whose TearDown could clean up, so it resets the TM state itself.
  fw::tm::reset();
}

}  // namespace
}  // namespace fw::tm::test
