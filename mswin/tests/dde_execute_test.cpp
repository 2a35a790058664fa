// A peer's execute command through the executive: the listed procedure gets
// the peer's texts as sent, however they are written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/tests/exe_fixture.h"
#include "mswin/dde/dde_rules.h"

namespace {

using namespace fwtest;

// One list shared by the procedure and the tests; it is cleared before each run so that a size of
// 1 means exactly one call.
std::vector<std::string> &calls() {
  static std::vector<std::string> v;
  return v;
}
int note_call(const char *text) {
  calls().push_back(text ? text : "");
  return 0;
}

class DdeExecuteTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    calls().clear();
    library()["book"] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 20, 1, "digits");
      add_field(s, 2, 1, 20, 1, "n");
      return s;
    };
    ASSERT_EQ(sm_jform("book"), 0);
    // A recognisable value: if a colon in a peer's text were expanded to the field, "secret" would
    // show up in the recorded call.
    sm_n_putfield("digits", "secret");
    sm_n_putfield("n", "7");
    reg_func_entry row{"spy", fw::script::reg_fn(&note_call), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(CONTROL_FUNC, &row, &count);
  }
};

TEST_F(DdeExecuteTest, ThePeersTextsReachTheProcedureAsSent) {
  // The colon forms name real fields of the open screen, so an expansion would have something to
  // insert.
  const std::string commands[] = {
      R"(^spy("book", ":digits"))",
      R"(^spy('::digits', ":n:n", ":*digits"))",
      R"(^spy(":+digits", 5, ":=n"))",
      R"(^spy)",
      std::string("^spy(\"a:b\")\r\n"),
  };
  for (const std::string &command : commands) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(fw::dde::execute_allowed(command, "spy"));
    const std::string text = fw::dde::execute_text(command);
    ASSERT_FALSE(text.empty());
    calls().clear();
    exe_run_ctrl_string(text.c_str());
    ASSERT_EQ(calls().size(), 1u);
    // The procedure sees the command without its caret and without the line end a peer may add.
    std::string sent = command.substr(1);
    while (sent.back() == '\n' || sent.back() == '\r') sent.pop_back();
    EXPECT_EQ(calls()[0], sent);
    EXPECT_EQ(calls()[0].find("secret"), std::string::npos);
  }
}

TEST_F(DdeExecuteTest, ACommandThatWouldNotFitAControlStringIsRefused) {
  // Each colon takes two bytes of the control string.
  for (size_t colons : {size_t(100), size_t(122), size_t(123), size_t(124)}) {
    SCOPED_TRACE(colons);
    const std::string command = "^spy(\"" + std::string(colons, ':') + "\")";
    const std::string text = fw::dde::execute_text(command);
    // The command is 8 characters plus the colons, and each colon counts twice: 100 need 208
    // bytes, 122 need 252, 123 need 254 and 124 need 256.
    const size_t need = command.size() + colons;
    if (need > fw::dde::CTRL_STRING_MAX) {
      // A command that is too long gives an empty text, not a shortened one.
      EXPECT_EQ(text, "");
      continue;
    }
    ASSERT_EQ(text.size(), need);
    calls().clear();
    exe_run_ctrl_string(text.c_str());
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0], command.substr(1));
  }
}

}  // namespace
