// Engine registration and removal, the verb map, the driver-call point and
// the option entries.
#include <cstring>

#include "dbms/tests/dbms_fixture.h"

namespace fw::dbms::test {
namespace {

using Registry = DbmsTest;

// The two engines named odbc have separate entries, which lets the test tell the two duplicate
// rules apart: a name may be registered once, and so may an entry.
TEST_F(Registry, InitRefusesBadArgumentsAndSecondRegistrations) {
  TestEngine odbc("odbc"), other("odbc"), trn("trn");
  EXPECT_EQ(dm_init("od bc", odbc.entry(), 0, nullptr), DM_BAD_ARGS);
  EXPECT_EQ(dm_init("od\tbc", odbc.entry(), 0, nullptr), DM_BAD_ARGS);
  // Flag value 4 is refused, although 0x23 is accepted in the test of op 0 below.
  EXPECT_EQ(dm_init("odbc", odbc.entry(), 4, nullptr), DM_BAD_ARGS);
  EXPECT_EQ(dm_init(nullptr, odbc.entry(), 0, nullptr), DM_BAD_ARGS);
  EXPECT_EQ(dm_init("odbc", nullptr, 0, nullptr), DM_BAD_ARGS);
  // A refused call must leave no half-made record in the list.
  EXPECT_EQ(dbm_engine_list(), nullptr);
  EXPECT_EQ(odbc.install(), 0);
  EXPECT_EQ(other.install(), DM_ALREADY_INIT);                             // same name
  EXPECT_EQ(dm_init("trn", odbc.entry(), 0, nullptr), DM_ALREADY_INIT);  // same entry
  EXPECT_EQ(trn.install(), 0);
}

// Registration puts the new engine at the head of the list but leaves the current engine alone, so
// list order and current engine differ once there are two.
TEST_F(Registry, NewestFirstAndTheFirstStaysCurrent) {
  TestEngine a("odbc"), b("trn");
  ASSERT_EQ(a.install(), 0);
  ASSERT_EQ(b.install(), 0);
  ASSERT_NE(dbm_engine_list(), nullptr);
  EXPECT_STREQ(dbm_engine_list()->name, "trn");
  EXPECT_STREQ(dbm_engine_list()->next->name, "odbc");
  EXPECT_EQ(dbm_current_engine(), a.record());
  EXPECT_EQ(dm_is_engine("trn"), 1);
  EXPECT_EQ(dm_is_engine("TRN"), 0);  // names are case-sensitive
  EXPECT_EQ(dm_is_engine(""), 1);     // is any engine current
}

// dm_init splits the argument string before it calls op 0, and finishes the record afterwards from
// what op 0 wrote into it.
TEST_F(Registry, OpZeroSeesTheInitWordsAndFillsTheRecord) {
  TestEngine e("lib");
  e.on(DBM_OP_INIT, [](dbm_engine &r) {
    r.priv_size = 16;
    r.caps = DBM_CAP_EXEC_IMMEDIATE;
    r.case_mode = DBM_CASE_LOWER;
    return 0;
  });
  // Blanks and commas separate words; single, double and back quotes group and are dropped, so
  // "x,y" keeps its comma. The double comma before last adds no empty word, which leaves five.
  ASSERT_EQ(e.install(0x23, "one,'two words' \"x,y\"  `q`,,last"), 0);
  dbm_engine *r = e.record();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(e.calls_of(DBM_OP_INIT)[0].words,
            (std::vector<std::string>{"one", "two words", "x,y", "q", "last"}));
  EXPECT_EQ(r->init_flags, 0x23);
  EXPECT_EQ(r->case_mode, 3);  // the flags' case mode overrides the engine's
  // Op 0 only asks for 16 bytes through priv_size; the manager allocates them once it returns.
  // Byte 15, the last one, reads 0 because the block comes zeroed.
  ASSERT_NE(r->priv, nullptr);
  EXPECT_EQ(static_cast<char *>(r->priv)[15], 0);
  // Defaults the engine left alone.
  EXPECT_EQ(r->err_slots, 10);
  EXPECT_EQ(r->err_code2, -1);
  EXPECT_STREQ(r->null_text, "NULL");
  EXPECT_STREQ(r->err_state, "00000");
  EXPECT_EQ(r->marker_char, ':');
}

// Of the 25 words w0 to w24 the first twenty are kept; the rest are dropped without an error.
TEST_F(Registry, AtMostTwentyInitWords) {
  TestEngine e("lib");
  std::string args;
  for (int k = 0; k < 25; ++k) args += "w" + std::to_string(k) + " ";
  ASSERT_EQ(e.install(0, args.c_str()), 0);
  EXPECT_EQ(e.calls_of(DBM_OP_INIT)[0].words.size(), 20u);
  // The vector ends with a null after the last word, so twenty words need 21 entries.
  EXPECT_EQ(e.record()->arg_vec[20], nullptr);
}

// The code op 0 returns goes back to the caller unchanged, and the engine is neither listed nor
// current afterwards.
TEST_F(Registry, AFailingOpZeroLeavesNothingRegistered) {
  TestEngine e("lib");
  e.answer(DBM_OP_INIT, DM_INIT_ERROR);
  EXPECT_EQ(e.install(), DM_INIT_ERROR);
  EXPECT_EQ(dbm_engine_list(), nullptr);
  EXPECT_EQ(dbm_current_engine(), nullptr);
  // A missing op 0 is reported as DM_ABORTED, the code that other ops without a message of their
  // own get too.
  TestEngine lib("lib2", -1);  // an engine library without op 0
  EXPECT_EQ(lib.install(), DM_ABORTED);
}

TEST_F(Registry, ResetRemovesOneOrAll) {
  TestEngine a("odbc"), b("trn");
  ASSERT_EQ(a.install(), 0);
  ASSERT_EQ(b.install(), 0);
  a.connect("c1");
  // Empties the call log, so that the ops compared below are those of the reset alone.
  a.clear();
  // An unknown name answers -1 and leaves both engines in the list.
  EXPECT_EQ(dm_reset("nosuch"), -1);
  EXPECT_EQ(dbm_engine_list()->next, a.record());
  EXPECT_EQ(dm_reset("odbc"), 0);
  // A connected connection is disconnected before the engine terminates.
  EXPECT_EQ(a.ops(), (std::vector<int>{DBM_OP_DISCONNECT, DBM_OP_TERMINATE}));
  EXPECT_EQ(dbm_current_engine(), b.record());  // the head takes over
  // A named transaction makes the close refuse; the reset disconnects all
  // the same, never freeing a connected record behind the engine's back.
  b.connect("c2");
  ASSERT_EQ(dm_dbms("WITH ENGINE trn DECLARE TRANSACTION t1"), 0);
  b.clear();
  EXPECT_EQ(dm_reset("trn"), 0);
  EXPECT_EQ(b.ops(), (std::vector<int>{DBM_OP_DISCONNECT, DBM_OP_TERMINATE}));
  // Both engines are gone by now; a null name answers 0 even with nothing left to remove.
  EXPECT_EQ(dm_reset(nullptr), 0);
  EXPECT_EQ(dbm_engine_list(), nullptr);
  EXPECT_EQ(dbm_current_engine(), nullptr);
}

// Verbs count from 1: verb n sits in byte (n - 1) / 8 under the mask 0x80 >> (n - 1) % 8. Turning
// off verbs 1 and 8 clears 0x80 and 0x01 of byte 0, giving 0x7E; verb 9 clears 0x80 of byte 1,
// giving 0x7F.
TEST_F(Registry, VerbMapIsMostSignificantBitFirst) {
  TestEngine e("odbc");
  ASSERT_EQ(e.install(), 0);
  dbm_engine *r = e.record();
  // A new engine starts with every verb enabled, so an engine has to switch off what it lacks.
  for (uint8_t byte : r->verb_map) EXPECT_EQ(byte, 0xFF);
  dbm_verb_enable(1, 0);
  dbm_verb_enable(8, 0);
  dbm_verb_enable(9, 0);
  EXPECT_EQ(r->verb_map[0], 0x7E);
  EXPECT_EQ(r->verb_map[1], 0x7F);
  EXPECT_EQ(dbm_verb_supported(9), 0);
  // A supported verb answers nonzero, not necessarily 1, so test it against 0.
  EXPECT_NE(dbm_verb_supported(10), 0);
  dbm_verb_enable(9, 1);
  EXPECT_EQ(r->verb_map[1], 0xFF);
}

// The second constructor argument makes the engine answer -1, "not implemented", to ops without an
// answer of their own. Op 0 needs a real answer or the install would fail. dbm_call_support turns
// the -1 into the message that fits the op, and into DM_ABORTED where none does, as for 9 and 86.
TEST_F(Registry, OpsAnEngineDoesNotImplementBecomeMessages) {
  TestEngine e("lib", -1);
  e.answer(DBM_OP_INIT, 0);
  ASSERT_EQ(e.install(), 0);
  const struct {
    int op, message;
  } cases[] = {{2, DM_LOGON_DENIED}, {6, DM_INVALID_DATE}, {7, DM_INVALID_DATE}, {8, DM_INVALID_DATE},
               {10, DM_COMMIT},      {15, DM_ROLLBACK},    {24, DM_PARSE_ERROR},  {25, DM_BIND_COUNT},
               {26, DM_BIND_VAR},    {31, DM_DESC_COL},    {34, DM_DESC_COL},     {35, DM_FETCH},
               {9, DM_ABORTED},      {86, DM_ABORTED}};
  for (const auto &c : cases) EXPECT_EQ(dbm_call_support(c.op), c.message) << "op " << c.op;
  e.answer(DBM_OP_FETCH, DM_NO_MORE_ROWS);
  EXPECT_EQ(dbm_call_support(DBM_OP_FETCH), DM_NO_MORE_ROWS);  // other answers pass through
}

TEST_F(Registry, CallSupportTextHandsOverTheArgumentAndTheText) {
  TestEngine e("odbc");
  // Static, so that the handler can name it without a capture and its address stays valid after
  // the call.
  static char answer[] = "result";
  e.on(DBM_OP_SET_KEYWORD, [](dbm_engine &r) {
    r.io_text = answer;
    return 0;
  });
  e.answer(DBM_OP_CANCEL, DM_ABORTED);
  ASSERT_EQ(e.install(), 0);
  char *text = nullptr;
  char arg[] = "KEYWORD";
  EXPECT_EQ(dbm_call_support_text(DBM_OP_SET_KEYWORD, arg, &text), 0);
  // Compares addresses, not characters: the caller gets the engine's own buffer and no copy, so
  // the text lasts only as long as the engine keeps it.
  EXPECT_EQ(text, answer);
  EXPECT_EQ(e.calls().back().arg, "KEYWORD");
  // On failure the text is set to null. The pointer still held the former answer here, so a caller
  // cannot mistake an old text for a new one.
  EXPECT_EQ(dbm_call_support_text(DBM_OP_CANCEL, arg, &text), DM_ABORTED);
  EXPECT_EQ(text, nullptr);
}

// Option calls aim at an engine or connection by name and have to switch to it for the driver
// call. The last line checks that odbc is current again after all of them, the failing ones
// included.
TEST_F(Registry, DriverAndConnectionOptionsPutTheCurrentEngineBack) {
  TestEngine a("odbc"), b("lib", -1);
  b.answer(DBM_OP_INIT, 0);
  b.on(DBM_OP_GET_CONN_OPTION, [](dbm_engine &r) {
    r.io_len = 77;
    return 0;
  });
  a.on(DBM_OP_GET_DRIVER_OPTION, [](dbm_engine &r) {
    r.io_len = 42;
    return 0;
  });
  ASSERT_EQ(a.install(), 0);
  ASSERT_EQ(b.install(), 0);
  b.connect("bc");
  dbm_set_current_engine(a.record());
  EXPECT_EQ(dm_get_driver_option("odbc", "TRACE"), 42);
  EXPECT_EQ(dm_get_driver_option("lib", "TRACE"), DM_ABORTED);  // no op 86
  // An unknown engine gives DM_NODATABASE, while an unknown connection further down gives -1.
  EXPECT_EQ(dm_get_driver_option("nosuch", "TRACE"), DM_NODATABASE);
  EXPECT_EQ(dm_set_driver_option("odbc", "TRACE", 3), 0);
  EXPECT_EQ(a.calls().back().arg, "TRACE");
  // The option's name travels as the text argument and its new value in io_len; the get calls
  // return their answer through io_len as well.
  EXPECT_EQ(a.calls().back().io_len, 3);
  EXPECT_EQ(dm_set_driver_option("nosuch", "TRACE", 3), DM_NODATABASE);
  EXPECT_EQ(dm_get_connection_option("bc", "TIMEOUT"), 77);
  EXPECT_EQ(b.calls().back().connection, "bc");
  EXPECT_EQ(dm_set_connection_option("bc", "TIMEOUT", 5), DM_ABORTED);
  EXPECT_EQ(dm_get_connection_option("nosuch", "TIMEOUT"), -1);
  EXPECT_EQ(dbm_current_engine(), a.record());
}

// The function name is "dm_", the model name and "1", the pattern the library test meets as
// dm_tst1. An unknown engine gives empty strings, not null, so callers can use the result as text.
TEST_F(Registry, ModelNames) {
  TestEngine e("odbc");
  e.on(DBM_OP_INIT, [](dbm_engine &r) {
    r.model_name = "odbc";
    return 0;
  });
  ASSERT_EQ(e.install(), 0);
  EXPECT_STREQ(dbm_model_name("odbc"), "odbc");
  EXPECT_STREQ(dbm_model_func_name("odbc"), "dm_odbc1");
  EXPECT_STREQ(dbm_model_name("nosuch"), "");
  EXPECT_STREQ(dbm_model_func_name("nosuch"), "");
}

// The counts op 0 writes set the highest occurrence of the status variables: with err_slots 3,
// occurrence 3 is found and 4 gives null; with msg_slots 15 the limit lies between 15 and 16.
TEST_F(Registry, StatusVariablesGrowWithTheEnginesSlotCounts) {
  TestEngine e("odbc");
  e.on(DBM_OP_INIT, [](dbm_engine &r) {
    r.err_slots = 3;
    r.msg_slots = 15;
    return 0;
  });
  ASSERT_EQ(e.install(), 0);
  edit_item_ref ref;
  ASSERT_NE(edit_global_lookup(&ref, "@dmengerrcode", 3), nullptr);
  EXPECT_EQ(edit_global_lookup(&ref, "@dmengerrcode", 4), nullptr);
  ASSERT_NE(edit_global_lookup(&ref, "@dmengwarnmsg", 15), nullptr);
  EXPECT_EQ(edit_global_lookup(&ref, "@dmengwarnmsg", 16), nullptr);
  ASSERT_NE(edit_global_lookup(&ref, "@dmretcode", 1), nullptr);
  // Eleven characters are enough for the longest 32-bit number, -2147483648.
  EXPECT_EQ(ref.length, 11);
}

}  // namespace
}  // namespace fw::dbms::test
