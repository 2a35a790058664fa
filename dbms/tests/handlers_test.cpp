// Event handlers, the error box decisions, the transaction trace box and
// the event hook.
#include <cstring>

#include "dbms/tests/dbms_fixture.h"

namespace fw::dbms::test {
namespace {

// Gives each test an installed engine "trn" with an open connection, and texts for the two
// messages the error box tests compare. Tests script the engine with answer() for a fixed result
// of an op or on() for a function that fills the engine record.
class Handlers : public DbmsTest {
 protected:
  void SetUp() override {
    DbmsTest::SetUp();
    ASSERT_EQ(trn.install(), 0);
    trn.connect("tc");
    sm_msg_set(DM_BAD_CMD, "Bad command");
    sm_msg_set(DM_ERROR, "DBMS ERROR:");
  }
  TestEngine trn{"trn"};
};

// The procedure gets the statement whole, as its first argument.
TEST_F(Handlers, ACallTextEscapesColonsBackquotesAndBackslashes) {
  // FOO is no verb, so it fails and the handler runs. Its answer 5 replaces the statement's own -1
  // and keeps the error box away. The last part of the recorded call tells the occasion: 2 here
  // for an error, 1 for ONEXIT and 0 for ONENTRY in the tests below.
  ASSERT_EQ(dm_dbms("ONERROR VORL on_err"), 0);
  shown().script_answer = 5;
  EXPECT_EQ(dm_dbms_noexp("FOO a:b `c` d\\e"), 5);  // the handler's result
  ASSERT_EQ(shown().script_calls.size(), 1u);
  EXPECT_EQ(shown().script_calls[0], "on_err|FOO a:b `c` d\\e|trn|2");
  EXPECT_TRUE(shown().errors.empty());
  int result = 0;
  EXPECT_EQ(dbm_last_handler_result(&result), 2);
  EXPECT_EQ(result, 5);
}

// The statement part of a call text holds at most 255 characters, counted after escaping, and an
// escape pair is never split. 254 letters and a colon would need 256, so the colon is dropped
// whole; 253 letters and a backslash come to exactly 255, and the x after them is cut.
TEST_F(Handlers, TheStatementInACallTextIsCutBeforeAnEscape) {
  const struct {
    std::string statement;
    size_t kept;  // characters of the statement part of the call text
  } cases[] = {
      {std::string(254, 'a') + ":", 254},       // "::" would make 256
      {std::string(253, 'a') + "\\x", 255},     // "\\\\" fits exactly
      {std::string(254, 'a') + "`", 254},
      {std::string(300, 'a'), 255},
  };
  for (const auto &c : cases) {
    // handler_call_text takes no statement argument: it works from the current statement and the
    // handler's text, so both are set first, and the statement is cleared again before the next
    // case.
    set_statement(c.statement.c_str());
    state().handlers[CTX_ONERROR].text = "h";
    std::string call = handler_call_text(CTX_ONERROR);
    // The statement sits between the first and the last backquote of the call text, so their
    // distance less one is its escaped length.
    size_t open = call.find('`');
    size_t close = call.rfind('`');
    EXPECT_EQ(close - open - 1, c.kept) << c.statement.size();
    clear_statement();
  }
}

int g_control_calls = 0;
std::string g_control_text;
// A control function is called through a plain pointer and cannot capture anything, so it leaves
// its count and text in globals for the test to read.
int control_handler(const char *text) {
  ++g_control_calls;
  g_control_text = text ? text : "";
  return 9;
}

TEST_F(Handlers, CallRunsTheInstalledControlFunction) {
  reg_func_entry rows[] = {{"dm_on_exit", fw::script::reg_fn(control_handler), REG_IMPL_NATIVE, 0, 0, 0}};
  int count = 1;
  ASSERT_NE(sm_install(CONTROL_FUNC, rows, &count), nullptr);
  EXPECT_EQ(dm_dbms("ONEXIT CALL dm_on_exit"), 9);  // it ends its own statement already
  // The ONEXIT statement has already run the handler once at its own end, so the count starts
  // again from zero for the statement under test.
  g_control_calls = 0;
  EXPECT_EQ(dm_dbms_noexp("FOO x:y"), 9);  // ONEXIT's result; no box
  EXPECT_EQ(g_control_calls, 1);
  // The call text is colon-expanded: the doubled colon is one again.
  EXPECT_EQ(g_control_text, "dm_on_exit `FOO x:y` \"trn\" 1");
  EXPECT_TRUE(shown().errors.empty());
  // ONEXIT without arguments removes the handler and does not run it any more: both this statement
  // and the COMMIT after it return 0, and the count stays at 1.
  EXPECT_EQ(dm_dbms("ONEXIT"), 0);
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(g_control_calls, 1);
}

TEST_F(Handlers, OnEntryRunsBeforeEachVerbAndItsResultIsNotUsed) {
  ASSERT_EQ(dm_dbms("ONENTRY VORL trace_it"), 0);
  shown().script_answer = 77;
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  ASSERT_EQ(shown().script_calls.size(), 1u);
  EXPECT_EQ(shown().script_calls[0], "trace_it|COMMIT|trn|0");
  EXPECT_EQ(dbm_last_handler_result(nullptr), -1);  // nor seen by a caller afterwards
  EXPECT_EQ(dm_dbms("ONENTRY FOO"), -1);
  EXPECT_EQ(retcode(), DM_BAD_ARGS);
  EXPECT_EQ(dm_dbms("ONENTRY STOP"), 0);
  // Calls recorded up to here are dropped, so the empty list below speaks for the COMMIT after
  // ONENTRY STOP alone.
  shown().script_calls.clear();
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_TRUE(shown().script_calls.empty());
}

// Runs through the settings that decide between a box and a quiet result. The number of boxes
// shown is never reset, so each check builds on the one before: 1, 2, then 2 twice where no box
// may appear, and 3 at the end.
TEST_F(Handlers, WhenTheErrorBoxShows) {
  variable("@rc", 11);
  variable("@msg", 60);
  // No handler, no RETVAR: the box, and -1.
  EXPECT_EQ(dm_dbms("FOO"), -1);
  ASSERT_EQ(shown().errors.size(), 1u);
  EXPECT_EQ(shown().error_prefixes[0], "DBMS ERROR:");
  EXPECT_EQ(mline_error_prefix_override(), nullptr);  // put back
  // ONERROR CONTINUE: the box, and success.
  ASSERT_EQ(dm_dbms("ONERROR CONTINUE"), 0);
  EXPECT_EQ(dm_dbms("FOO"), 0);
  EXPECT_EQ(shown().errors.size(), 2u);
  // RETVAR fields: no box, -1, the code and message in the fields.
  ASSERT_EQ(dm_dbms("ONERROR STOP"), 0);
  ASSERT_EQ(dm_dbms("RETVAR @rc @msg"), 0);
  EXPECT_EQ(dm_dbms("FOO"), -1);
  EXPECT_EQ(shown().errors.size(), 2u);
  EXPECT_EQ(value("@rc"), "53255");
  EXPECT_EQ(value("@msg"), "Bad command");
  // No more rows is an outcome: no box, success, the code kept.
  ASSERT_EQ(dm_dbms("RETVAR"), 0);
  trn.answer(DBM_OP_COMMIT, DM_NO_MORE_ROWS);
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(retcode(), DM_NO_MORE_ROWS);
  EXPECT_EQ(shown().errors.size(), 2u);
  // ERROR_CONTINUE is ONERROR CONTINUE.
  ASSERT_EQ(dm_dbms("ERROR_CONTINUE"), 0);
  EXPECT_EQ(dm_dbms("FOO"), 0);
  EXPECT_EQ(shown().errors.size(), 3u);
}

// The COMMIT fails with -1 both times. While dialogs are running only the box is held back, and it
// appears once the flag is off again.
TEST_F(Handlers, DialogsShowNoBoxForNativeRefusals) {
  trn.answer(DBM_OP_COMMIT, DM_NATIVE_CANCEL);
  dbm_set_dialogs_running(1);
  EXPECT_EQ(dm_dbms("COMMIT"), -1);
  EXPECT_TRUE(shown().errors.empty());
  dbm_set_dialogs_running(0);
  EXPECT_EQ(dm_dbms("COMMIT"), -1);
  EXPECT_EQ(shown().errors.size(), 1u);
}

TEST_F(Handlers, NoMoreRowsAsksTheEngineForItsOwnWords) {
  variable("@ec", 20);
  variable("@em", 40);
  ASSERT_EQ(dm_dbms("ERROR @ec @em"), 0);
  sm_msg_set(DM_NO_MORE_ROWS, "No more rows");
  // The engine answers by pointing io_arg at its own buffer, which is read after the function has
  // returned, so the two texts must outlive it.
  static char code[] = "+100";
  static char text[] = "no data found";
  trn.answer(DBM_OP_COMMIT, DM_NO_MORE_ROWS);
  trn.on(DBM_OP_NO_ROWS_CODE, [](dbm_engine &e) {
    e.io_arg = code;
    return 0;
  });
  trn.on(DBM_OP_NO_ROWS_MESSAGE, [](dbm_engine &e) {
    e.io_arg = text;
    return 0;
  });
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(value("@ec"), "+100");
  EXPECT_EQ(value("@em"), "no data found");
  // The engine is handed the manager's own code and message and may replace them. The fields show
  // the replacements, "+100" and "no data found".
  EXPECT_EQ(trn.calls_of(DBM_OP_NO_ROWS_CODE)[0].arg, "100");
  EXPECT_EQ(trn.calls_of(DBM_OP_NO_ROWS_MESSAGE)[0].arg, "No more rows");
}

TEST_F(Handlers, EngineReturnValueWhenACursorIsCurrent) {
  variable("@ret", 11);
  ASSERT_EQ(dm_dbms("RETURN @ret"), 0);
  trn.on(DBM_OP_ENGINE_RETURN, [](dbm_engine &e) {
    e.eng_return = 12;
    e.io_len = 1;
    return 0;
  });
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(value("@ret"), "12");
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ENGRETURN, 1), "12");
  // The op now succeeds without supplying a value. The field and the variable must turn empty, so
  // the 12 of the previous COMMIT does not linger.
  trn.answer(DBM_OP_ENGINE_RETURN, 0);
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(value("@ret"), "");
  EXPECT_STREQ(dbm_var_text(DBM_VAR_ENGRETURN, 1), "");
}

TEST_F(Handlers, TransactionTraceBox) {
  dbm_set_tran_trace(1);
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(shown().boxes, (std::vector<std::string>{"Transaction Trace|COMMIT"}));
  // With this answer the ROLLBACK still shows its box, then sm_tm_trace is called with 0. The
  // COMMIT after it adds no third box.
  shown().box_answer = 10;  // OK to all
  EXPECT_EQ(dm_dbms("ROLLBACK"), 0);
  EXPECT_EQ(shown().script_calls, (std::vector<std::string>{"sm_tm_trace|0"}));
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(shown().boxes.size(), 2u);  // the trace is off
}

// What the hook received last, copied into strings so that the checks do not depend on how long
// its arguments live. ms starts at -1, so a value of 0 or more proves that the hook got a time,
// and cursor_null keeps a null cursor text apart from an empty one.
struct EventArgs {
  std::string verb, statement, cursor_text;
  bool cursor_null = true;
  int ms = -1;
  int calls = 0;
};
EventArgs g_event;
int event_hook(const char *verb, const char *statement, const char *cursor_text, int ms) {
  g_event.calls++;
  g_event.verb = verb ? verb : "(null)";
  g_event.statement = statement ? statement : "(null)";
  g_event.cursor_null = cursor_text == nullptr;
  g_event.cursor_text = cursor_text ? cursor_text : "";
  g_event.ms = ms;
  return 0;
}

TEST_F(Handlers, EventHookHearsEveryStatement) {
  // The prototype has to match event_hook's parameters, three strings and an int, since the
  // function is called according to it.
  reg_func_entry rows[] = {{"my_event(s,s,s,i)", fw::script::reg_fn(event_hook), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0}};
  int count = 1;
  ASSERT_NE(sm_install(PROTO_FUNC, rows, &count), nullptr);
  EXPECT_EQ(dm_set_onevent("no_such_function"), -1);
  ASSERT_EQ(dm_set_onevent("my_event"), 0);
  g_event = EventArgs{};
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  EXPECT_EQ(g_event.calls, 1);
  EXPECT_EQ(g_event.verb, "COMMIT");
  EXPECT_EQ(g_event.statement, "COMMIT");
  EXPECT_TRUE(g_event.cursor_null);
  EXPECT_GE(g_event.ms, 0);
  ASSERT_EQ(dm_dbms("DECLARE k CURSOR FOR select a from t"), 0);
  // The hook hears the verb itself, not the words as typed: "DECLARE k CURSOR" arrives as DECLARE
  // CURSOR, and below "WITH CURSOR k EXECUTE" arrives as EXECUTE with the text of cursor k.
  EXPECT_EQ(g_event.verb, "DECLARE CURSOR");
  EXPECT_EQ(dm_dbms("WITH CURSOR k EXECUTE"), 0);
  EXPECT_EQ(g_event.verb, "EXECUTE");
  EXPECT_FALSE(g_event.cursor_null);
  EXPECT_EQ(g_event.cursor_text, "select a from t");
  ASSERT_EQ(dm_set_onevent(""), 0);
  EXPECT_EQ(dm_dbms("COMMIT"), 0);
  // The three calls are the first COMMIT, the DECLARE and the EXECUTE; the last COMMIT ran after
  // the hook was taken away.
  EXPECT_EQ(g_event.calls, 3);
}

}  // namespace
}  // namespace fw::dbms::test
