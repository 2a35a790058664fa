// Engine errors and warnings by slot, and the text of the error box.
#include <cstring>

#include "dbms/tests/dbms_fixture.h"

namespace fw::dbms::test {
namespace {

// Scripts the problems an engine reports. Tests fill lists of these, the COMMIT handler in Errors
// copies each one into the engine record and calls dbm_record_error, and the tests then read the
// slots, the fields bound by ERROR or WARN, or the text of the error box. A code2 of -1 stands for
// no second number, and warnings do not use it. The state must have five characters and a null,
// because exactly six bytes are copied.
struct Problem {
  int code;
  int code2;
  const char *text;
  const char *state;
};

// An engine whose COMMIT records the problems it is given, then fails.
class Errors : public DbmsTest {
 protected:
  // The handlers capture this and read the members when they run. Slot counts are read in op 0, so
  // a test must set them before install(); the lists and the result may change up to each COMMIT.
  // That is why SetUp does not install the engine itself.
  void SetUp() override {
    DbmsTest::SetUp();
    trn.on(DBM_OP_INIT, [this](dbm_engine &e) {
      e.max_cursors = 0x7fff;
      e.err_slots = err_slots;
      e.msg_slots = msg_slots;
      return 0;
    });
    trn.on(DBM_OP_COMMIT, [this](dbm_engine &e) {
      for (const Problem &p : errors) {
        e.err_code = p.code;
        e.err_code2 = p.code2;
        e.err_text = p.text;
        std::memcpy(e.err_state, p.state, 6);
        // The argument picks the side: 4 files the err_ fields as an error, 1 files the warn_
        // fields as a warning. Each call takes what the record holds at that moment, so the fields
        // must be filled first.
        dbm_record_error(4);
      }
      for (const Problem &p : warnings) {
        e.warn_code = p.code;
        e.warn_text = p.text;
        std::memcpy(e.warn_state, p.state, 6);
        dbm_record_error(1);
      }
      return result;
    });
    sm_msg_set(DM_COMMIT, "Commit failed");
  }
  void install() {
    ASSERT_EQ(trn.install(), 0);
    trn.connect("tc");
  }
  TestEngine trn{"trn"};
  int err_slots = 10, msg_slots = 10;
  int result = DM_COMMIT;
  std::vector<Problem> errors, warnings;
};

// Four errors go into three slots. The fourth wraps to slot 1 and replaces code 11, so the slots
// read 14, 12, 13.
TEST_F(Errors, ErrorSlotsWrapAround) {
  err_slots = 3;
  install();
  variable("@ec", 20, 3);
  variable("@em", 30, 3);
  ASSERT_EQ(dm_dbms("ERROR @ec @em"), 0);
  errors = {{11, -1, "one", "00000"}, {12, 7, "two", "00000"}, {13, -1, "three", "00000"}, {14, -1, "four", "00000"}};
  EXPECT_EQ(dm_dbms("COMMIT"), -1);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ENGERRCODE, 1), 14);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ENGERRCODE, 2), 12);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ENGERRCODE, 3), 13);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ENGERRDESC, 2), 7);
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ENGERRMSG, 1), "four");
  EXPECT_EQ(value("@ec", 1), "14");
  // Each number is padded to six digits and the pair is joined by a colon; an error with code2 -1
  // shows its code alone, like the 14 above.
  EXPECT_EQ(value("@ec", 2), "000012:000007");  // with a second number
  EXPECT_EQ(value("@em", 3), "three");
  // The next statement starts from empty slots.
  result = 0;
  errors.clear();
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ENGERRCODE, 1), 0);
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ENGERRMSG, 2), "");
  // A cleared number shows as 0 in the bound field, not as blank.
  EXPECT_EQ(value("@ec", 2), "0");
}

// Codes 101 to 109 fill slots 1 to 9 and the tenth wraps to slot 1, which then reads 110. Slot 10
// stays 0 even though msg_slots is 10, unlike errors, which use their last slot.
TEST_F(Errors, CountedWarningsUseSlotsOneToNine) {
  install();
  for (int k = 1; k <= 10; ++k) warnings.push_back({100 + k, -1, "w", "01000"});
  result = 0;
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ENGWARNCODE, 1), 110);
  for (int slot = 2; slot <= 9; ++slot) EXPECT_EQ(dbm_var_int(DBM_VAR_ENGWARNCODE, slot), 100 + slot);
  EXPECT_EQ(dbm_var_int(DBM_VAR_ENGWARNCODE, 10), 0);
}

TEST_F(Errors, WarningBitsShowAsW) {
  // Has to be set before install(), which runs op 0; with this capability the warning code is read
  // as bits, not as a number.
  trn.on(DBM_OP_INIT, [](dbm_engine &e) {
    e.caps = DBM_CAP_WARNING_BITS;
    return 0;
  });
  install();
  variable("@wc", 2, 8);
  ASSERT_EQ(dm_dbms("WARN @wc"), 0);
  // 0x05 has the first and third bits set, counted from the lowest, so slots 1 and 3 show W and
  // slot 2 stays empty.
  warnings = {{0x05, -1, nullptr, "01000"}};
  result = 0;
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ENGWARNCODE, 1), "W");
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ENGWARNCODE, 2), "");
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ENGWARNCODE, 3), "W");
  EXPECT_EQ(value("@wc", 1), "W");
  EXPECT_EQ(value("@wc", 2), "");
  EXPECT_STREQ(dbm_var_text(DBM_VAR_WARNSQLSTATE, 1), "01000");
  EXPECT_EQ(trn.record()->msg_slots, 8);  // WARN sized the slots by its field
}

// The manager refuses FOO itself, so the box names the database interface as the source and takes
// its message from the message table instead of an engine's text.
TEST_F(Errors, BoxTextForAManagerError) {
  install();
  sm_msg_set(DM_BAD_CMD, "Bad command");
  EXPECT_EQ(dm_dbms("FOO bar"), -1);
  ASSERT_EQ(shown().errors.size(), 1u);
  EXPECT_EQ(shown().errors[0],
            "Error executing statement%N%NFOO bar"
            "%N%NReported by database interface, engine trn"
            "%N%NError Number:         53255"
            "%N%NError Message: Bad command");
}

// Both errors share one box. Numbers are right-aligned and messages wrap between words: "line"
// would bring the first row from 46 to 51 characters, so it moves down, indented by 18 blanks to
// stay under the message column.
TEST_F(Errors, BoxTextForEngineErrors) {
  install();
  errors = {{-204, -1, "table not found", "00000"},
            {1002, -1, "a rather long message that will not fit on one line of the box", "00000"}};
  EXPECT_EQ(dm_dbms("COMMIT"), -1);
  ASSERT_EQ(shown().errors.size(), 1u);
  EXPECT_EQ(shown().errors[0],
            "Error executing statement%N%NCOMMIT"
            "%N%NReported by engine trn"
            "%N%NError Number:   Error Message:%N"
            "        -204      table not found%N"
            "        1002      a rather long message that will not fit on one%N"
            "                  line of the box%N");
}

// The Sqlstate column appears here because the state is not 00000, as it was in the test before.
// It moves the message start from 18 to 27 blanks, so the text wraps earlier, after 33 characters.
TEST_F(Errors, BoxTextWithSqlstates) {
  install();
  errors = {{42, -1, "no such table as was named in the statement", "42S02"}};
  EXPECT_EQ(dm_dbms("COMMIT"), -1);
  ASSERT_EQ(shown().errors.size(), 1u);
  EXPECT_EQ(shown().errors[0],
            "Error executing statement%N%NCOMMIT"
            "%N%NReported by engine trn"
            "%N%NError Number:   Sqlstate:   Error Message:%N"
            "          42      42S02    no such table as was named in the%N"
            "                           statement%N");
}

}  // namespace
}  // namespace fw::dbms::test
