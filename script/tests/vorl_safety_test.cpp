// Field values that colon expansion puts into code stay values: quotes,
// operators, ";" and calls in them add nothing to the statement, the call
// or the shell command they land in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "executive/tests/exe_fixture.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

using namespace fwtest;

namespace {

std::vector<std::string> g_commands;
std::string g_value;  // the command's first value, in the environment as it runs

int recording_terminal(int code, int arg, void *data) {
  if (code == PI_IO_SPAWN) {
    g_commands.push_back(static_cast<const char *>(data));
    const char *value = std::getenv("FW_SHELL_VALUE_1");
    g_value = value ? value : "<none>";
    return 0;
  }
  return fake_terminal(code, arg, data);
}

const char *const kModule =
    "proc sneaky\n"
    "  global hit\n"
    "  hit = \"yes\"\n"
    "  return 1\n"
    "proc record\n"
    "  parms a, b\n"
    "  global arg1, arg2, count\n"
    "  arg1 = a\n"
    "  arg2 = b\n"
    "  return 0\n"
    "string proc take(w)\n"
    "  return w\n"
    "proc run_math\n"
    "  res = :evil\n"
    "  return 0\n"
    "proc run_call\n"
    "  call record :evil\n"
    "  return 0\n"
    "proc run_deref\n"
    "  res = take(:evil)\n"
    "  return 0\n"
    "proc run_quoted\n"
    "  res = \"<:evil>\"\n"
    "  return 0\n"
    "proc run_system\n"
    "  system echo :evil\n"
    "  return 0\n";

class SafetyTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::script::vorl_reset();
    library()["s"] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 60, 1, "evil");
      add_field(s, 2, 1, 60, 1, "res");
      return s;
    };
    ASSERT_EQ(sm_jform("s"), 0);
    reg_install_builtins();
    ASSERT_EQ(sm_d_vorlpublic(kModule, 0, "safety"), 0);
    term_driver_hook = &recording_terminal;
    g_commands.clear();
  }
  void TearDown() override {
    fw::script::vorl_reset();
    ExecTest::TearDown();
  }
  static std::string global(const char *name) {
    edit_item_ref ref;
    if (!vorl_var_find(&ref, name, 1, VORL_SCOPE_GLOBAL)) return "<none>";
    size_t n = 0;
    while (n < ref.length && ref.data[n]) ++n;
    return std::string(ref.data, n);
  }
  static std::string field(const char *name) {
    char buf[256] = "";
    sm_n_getfield(buf, name);
    return buf;
  }
};

const char *const kValues[] = {
    "sneaky()",
    "1; hit = 5",
    "x\" ## sneaky() ## \"",
    "it's 'quoted' and \"double\"",
    "a \\\" b \\\\",
    "1) + sneaky(",
    "$(touch x); `ls` | rm -rf .",
    "",
    "42",
    "-7.5",
};

TEST_F(SafetyTest, ValuesStayValues) {
  for (const char *value : kValues) {
    SCOPED_TRACE(value);
    ASSERT_EQ(sm_n_putfield("evil", value), 0);
    const std::string stored = field("evil");  // as the field keeps it (trailing blanks cut)

    sm_n_putfield("res", "");
    EXPECT_EQ(sm_vorlcall("run_math"), 0);
    EXPECT_EQ(field("res"), stored);

    EXPECT_EQ(sm_vorlcall("run_call"), 0);
    EXPECT_EQ(global("arg1"), stored);
    EXPECT_EQ(global("arg2"), "") << "one value, one argument";

    sm_n_putfield("res", "");
    EXPECT_EQ(sm_vorlcall("run_deref"), 0);
    EXPECT_EQ(field("res"), stored);

    sm_n_putfield("res", "");
    EXPECT_EQ(sm_vorlcall("run_quoted"), 0);
    EXPECT_EQ(field("res"), "<" + stored + ">");

    // A control string calls a procedure, and a prototyped function in
    // word mode.
    exe_run_ctrl_string("^record :evil");
    EXPECT_EQ(global("arg1"), stored);
    EXPECT_EQ(global("arg2"), "");

    sm_n_putfield("res", "x");
    exe_run_ctrl_string("^sm_n_putfield res :evil");
    EXPECT_EQ(field("res"), stored);
    sm_n_putfield("res", "x");
    exe_run_ctrl_string("^sm_n_putfield('res', :evil)");
    EXPECT_EQ(field("res"), stored);

    EXPECT_EQ(global("hit"), "<none>") << "no call made by a value";
  }
}

// A single word is a string where the text is code, never the name of
// what it spells: a field holding "secret" does not read the variable secret
// (nor the field "res" its value).
TEST_F(SafetyTest, AWordIsAStringNotAName) {
  ASSERT_EQ(sm_d_vorlpublic("proc run_secret\n  global secret\n  secret = \"hidden\"\n  res = :evil\n"
                            "  return 0\n",
                            0, "secret"),
            0);
  for (const char *word : {"secret", "res", "evil"}) {
    SCOPED_TRACE(word);
    ASSERT_EQ(sm_n_putfield("evil", word), 0);
    sm_n_putfield("res", "x");
    EXPECT_EQ(sm_vorlcall("run_secret"), 0);
    EXPECT_EQ(field("res"), word);
    EXPECT_EQ(sm_vorlcall("run_call"), 0);
    EXPECT_EQ(global("arg1"), word);
  }
}

// A system statement's command never holds a value: the value is in the
// environment while the command runs, and the command names it.
TEST_F(SafetyTest, ShellCommandsNameTheirValues) {
  ASSERT_EQ(sm_n_putfield("evil", "a; rm -rf . 'q'"), 0);
  EXPECT_EQ(sm_vorlcall("run_system"), 0);
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], "echo \"${FW_SHELL_VALUE_1}\"");
  EXPECT_EQ(g_value, "a; rm -rf . 'q'");
  EXPECT_EQ(std::getenv("FW_SHELL_VALUE_1"), nullptr);
}

}  // namespace
