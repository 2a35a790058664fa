// What the trace writes of script events: modules found, procedures with
// their arguments, statements with their line and the call kind of their
// frame, and a field module's hook call with its field.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "executive/layer_hooks.h"
#include "foundation/hooks/events.h"
#include "foundation/tests/support/test_support.h"
#include "foundation/trace.h"
#include "script/registry.h"
#include "script/tests/vorl_fixture.h"

namespace fw::script::testing {
namespace {

class TraceTest : public VorlTest {
 protected:
  void SetUp() override {
    VorlTest::SetUp();
    saved_ = fw::trace::services();
    fw::trace::reset();
    exe_fill_layer_hooks();
  }
  void TearDown() override {
    fw::trace::reset();
    fw::trace::services() = saved_;
    exe_event_hook = nullptr;
    VorlTest::TearDown();
  }
  // The trace file's event lines without their time (the first ten columns).
  std::vector<std::string> lines() {
    EXPECT_EQ(sm_trace("tracefile="), 0);  // closes the file
    std::ifstream in(file_);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
      if (line.size() > 10 && line.compare(0, 8, "sm_trace") != 0) out.push_back(line.substr(10));
    return out;
  }
  void start() { ASSERT_EQ(sm_trace(("vorl function parms tracefile=" + file_).c_str()), 0); }

  fw::test::TempDir dir_{"vorltrace"};
  std::string file_ = dir_ / "script.trc";
  fw::trace::Services saved_{};
};

TEST_F(TraceTest, ProceduresStatementsAndArguments) {
  module("proc p(a)\n  return   a + 1\n", "ev");
  start();
  EXPECT_EQ(sm_vorlcall("p(41)"), 42);
  const std::vector<std::string> want = {
      "VORL proc name     p(41)",
      "file VORL info     ev",
      "file VORL info     ev",
      "VORL proc start    p(a)",
      "  parms            (\"41\")",
      "VORL               line 1  a",
      // Runs of blanks in the statement read as one.
      "VORL               line 2  a + 1",
      "VORL proc end      p(a)",
  };
  EXPECT_EQ(lines(), want);
}

// Numbers a call in an expression passes show as their digits.
TEST_F(TraceTest, NumberArgumentsShowAsTheirDigits) {
  module("proc q(a, b, c)\n  return a + c\nproc p\n  return q(-12, 3 * 4000000, 0) + q(7, \"x\", 1)\n", "ev");
  start();
  EXPECT_EQ(sm_vorlcall("p"), -4);
  const std::vector<std::string> got = lines();
  std::vector<std::string> parms;
  for (const std::string &l : got)
    if (l.rfind("  parms", 0) == 0) parms.push_back(l);
  const std::vector<std::string> want = {
      "  parms            (\"-12\", \"12000000\", \"0\")",
      "  parms            (\"7\", \"x\", \"1\")",
  };
  EXPECT_EQ(parms, want);
}

TEST_F(TraceTest, HookCallsNameTheirKindAndField) {
  module("proc check\n  parms f, t, o, fl\n  return f\n", "hooks");
  // The field module of field 7: its own source lines (edits of type 40),
  // top-level code run with the four standard arguments.
  std::vector<uint8_t> edits;
  for (std::string line : {"parms f, t, o, fl", "return o + 2"}) {
    edits.push_back(static_cast<uint8_t>(line.size() + 3));
    edits.push_back(40);
    edits.insert(edits.end(), line.begin(), line.end());
    edits.push_back(0);
  }
  edits.push_back(0);
  start();
  reg_func_entry row{"check", nullptr, REG_IMPL_SCRIPT, 0, 0, 0};
  intptr_t block[4] = {5, reinterpret_cast<intptr_t>("x"), 2, 0};
  EXPECT_EQ(vorl_call_kind(FIELD_FUNC, &row, 0, block), 5);
  EXPECT_EQ(vorl_call_hook_func(edits.data(), 7, "abc", 1, 0), 3);
  const std::vector<std::string> got = lines();
  auto has = [&](const std::string &want) {
    for (const std::string &l : got)
      if (l == want) return true;
    return false;
  };
  EXPECT_TRUE(has("  parms            (\"5\", \"x\", \"2\", \"0\")"));
  // The statement names the frame's call kind.
  EXPECT_TRUE(has("VORL               line 3  FIELD_FUNC f"));
  // The field module's own line, its arguments, its statements' kind.
  EXPECT_TRUE(has("field VORL"));
  EXPECT_TRUE(has("  parms            (\"7\", \"abc\", \"1\", \"0\")"));
  EXPECT_TRUE(has("VORL               line 2  FIELD_FUNC o + 2"));
}

}  // namespace
}  // namespace fw::script::testing
