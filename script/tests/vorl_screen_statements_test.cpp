// Statements that need a screen: the yes/no question, field functions called
// with atch, and texts written into fields.
#include <gtest/gtest.h>

#include <string>

#include "executive/tests/exe_fixture.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

using namespace fwtest;

namespace {

// Runs small script procedures against a screen with the fields answer and name, then checks
// return values, field texts and what a native field function was given. SetUp resets the script
// state, opens the screen, installs record_fn and loads the procedures as one module, which the
// tests then enter through sm_vorlcall. field_fn leaves its four arguments in g_atch as one string
// joined by bars, so a single comparison covers them.
std::string g_atch;
int field_fn(int field, char *text, int occurrence, int flags) {
  g_atch = std::to_string(field) + "|" + (text ? text : "") + "|" + std::to_string(occurrence) + "|" +
           std::to_string(flags);
  return 0;
}

class ScreenStatementsTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::script::vorl_reset();
    library()["s"] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 10, 1, "answer");
      add_field(s, 2, 1, 10, 1, "name");
      return s;
    };
    ASSERT_EQ(sm_jform("s"), 0);
    reg_install_builtins();
    reg_func_entry row{"record_fn", fw::script::reg_fn(&field_fn), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(FIELD_FUNC, &row, &count);
    ASSERT_EQ(sm_d_vorlpublic("proc ask\n"
                              "  msg query 'Go on?' answer\n"
                              "  return 1\n"
                              "proc ask_or_stop\n"
                              "  msg query 'Go on?'\n"
                              "  return 2\n"
                              "proc ask_not\n"
                              "  msg query 'Go on?' ! answer\n"
                              "  return 1\n"
                              "proc ask_not_or_stop\n"
                              "  msg query 'Go on?' !\n"
                              "  return 3\n"
                              "proc attach\n"
                              "  atch record_fn some text\n"
                              "  return 0\n"
                              "proc words\n"
                              "  cat name(3) x y\n"
                              "  return 0\n",
                              0, "st"),
              0);
  }
  void TearDown() override {
    fw::script::vorl_reset();
    ExecTest::TearDown();
  }
  static std::string get(const char *name) {
    char buf[64] = "";
    sm_n_getfield(buf, name);
    return buf;
  }
};

TEST_F(ScreenStatementsTest, QueryWritesTheAnswerOrEndsTheProcedure) {
  // The key is supplied before the call because the question is answered while sm_vorlcall is
  // still running.
  play({'y'});
  EXPECT_EQ(sm_vorlcall("ask"), 1);
  EXPECT_EQ(get("answer"), "y");
  play({'n'});
  EXPECT_EQ(sm_vorlcall("ask"), 1);
  EXPECT_EQ(get("answer"), "n");
  // Without a place for the answer, no ends the procedure.
  play({'n'});
  // The 0 shows that the statement after the question did not run, since reaching it would have
  // returned 2.
  EXPECT_EQ(sm_vorlcall("ask_or_stop"), 0);
  play({'y'});
  EXPECT_EQ(sm_vorlcall("ask_or_stop"), 2);
  // "!" after the question turns the answer round.
  play({'y'});
  EXPECT_EQ(sm_vorlcall("ask_not"), 1);
  EXPECT_EQ(get("answer"), "n");
  play({'n'});
  EXPECT_EQ(sm_vorlcall("ask_not"), 1);
  EXPECT_EQ(get("answer"), "y");
  play({'y'});
  // The turned answer also decides whether to go on: y becomes no and ends the procedure with 0,
  // while n lets it reach return 3.
  EXPECT_EQ(sm_vorlcall("ask_not_or_stop"), 0);
  play({'n'});
  EXPECT_EQ(sm_vorlcall("ask_not_or_stop"), 3);
}

TEST_F(ScreenStatementsTest, AtchCallsTheFieldFunction) {
  EXPECT_EQ(sm_vorlcall("attach"), 0);
  // The text begins after the blank that follows the function's name and keeps its inner blank.
  // Field and occurrence are both 0.
  EXPECT_EQ(g_atch, "0|some text|0|4");
}

TEST_F(ScreenStatementsTest, CatIntoAFieldsSubstring) {
  sm_n_putfield("name", "abcdef");
  EXPECT_EQ(sm_vorlcall("words"), 0);
  // Writing starts at position 3, so "ab" stays, x and y are joined without a blank, and the old
  // "cdef" is gone.
  EXPECT_EQ(get("name"), "abxy");
}

}  // namespace
