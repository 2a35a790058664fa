// What the short ways of expressions with calls and of statements must keep
// as their first runs did: a text read before a call, the block of an if
// whose own statement is a closing one, and the C stack a runaway recursion
// needs before its script error.
#include <string>

#if defined(__linux__)
#include <pthread.h>
#include <unistd.h>
#endif

#include "script/tests/vorl_fixture.h"

namespace {

using namespace fw::script::testing;

class QuickPathsTest : public VorlTest {
 protected:
  // A string procedure's value, or <null>, with the messages shown.
  std::string text_of(const char *call) {
    messages().clear();
    const char *r = sm_svorlcall(call);
    std::string out = r ? r : "<null>";
    for (const std::string &m : messages()) out += " | " + m;
    return out;
  }
};

// A module variable read into a text before a call that changes it: the
// text is what was read, on the first run and on every later one (when
// the expression runs on the quick stack with its calls).
TEST_F(QuickPathsTest, ATextReadBeforeACallKeepsWhatItRead) {
  module("vars g, h\n"
         "proc f(k)\n  g = \"changed\"\n  return 5\n"
         "string proc s(k)\n  g = \"ab\"\n  return \"x\"\n"
         "string proc s2(k)\n  g = \"x1\"\n  return \"x\" ## k\n"
         "string proc number_after(k)\n  g = \"orig\"\n  return g ## \"\" ## f(k)\n"
         "string proc text_after(k)\n  g = \"orig\"\n  return g ## \"\" ## s(k)\n"
         "string proc empty_variable(k)\n  g = \"orig\"\n  h = \"\"\n  return g ## h ## f(k)\n"
         "string proc assigned(k)\n  vars r\n  g = \"orig\"\n  r = g ## \"\" ## f(k)\n  return r\n"
         "proc compared(k)\n  g = \"ab\"\n  return (g ## \"\") == s2(k)\n",
         "lib");
  const struct {
    const char *call;
    const char *want;
  } cases[] = {
      {"number_after(1)", "orig5"},
      {"text_after(1)", "origx"},
      {"empty_variable(1)", "orig5"},
      {"assigned(1)", "orig5"},
  };
  for (const auto &c : cases)
    for (int run = 0; run < 3; ++run) EXPECT_EQ(text_of(c.call), c.want) << c.call << " run " << run;
  for (int run = 0; run < 3; ++run) EXPECT_EQ(sm_vorlcall("compared(1)"), 0) << "run " << run;
}

// An if whose next statement closes something (a brace, a case, a
// default) has no statement of its own: taken, it leaves its block open
// as it always did, on every run.
TEST_F(QuickPathsTest, AnIfFollowedByAClosingStatementKeepsItsBlock) {
  const struct {
    const char *body;
    const char *want;
  } cases[] = {
      // The brace ends the if's block, not the loop's body: one pass.
      {"i = 0\nwhile i < 3\n{\n  i = i + 1\n  out = out ## i\n  if 1\n}\nout = out ## \"/\"", "1/"},
      {"switch 1\ncase 1\n  if 1\ncase 2\n  out = \"two\"\nout = out ## \".\"",
       "<null> | ELSE without IF at line 6 of m: case 2"},
      {"switch 1\ncase 1\n  if 1\ndefault\n  out = \"d\"\nout = out ## \".\"",
       "<null> | ELSE without IF at line 6 of m: default "},
  };
  for (const auto &c : cases) {
    fw::script::vorl_reset();
    module("string proc t\nvars out, i\n" + std::string(c.body) + "\nreturn out\n", "m");
    for (int run = 0; run < 3; ++run) EXPECT_EQ(text_of("t"), c.want) << c.body << "\nrun " << run;
  }
}

#if defined(__linux__) && defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
// A runaway recursion ends in its script error at the frame limit long
// before the C stack: 1.5 MB (a Windows program's main thread has 2 MB)
// hold the 200 frames of a call written in a return value.
TEST_F(QuickPathsTest, RunawayRecursionEndsWithinAModestStack) {
  module("proc down(n)\n  return down(n + 1)\n", "deep");
  // The first run keeps the parses; the stack is measured on a later one.
  EXPECT_EQ(sm_vorlcall("down(1)"), -1);
  EXPECT_NE(shown().find("Procedures call each other too deeply"), std::string::npos) << shown();
  EXPECT_EXIT(
      {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 1536 * 1024);
        pthread_t thread;
        static int got = 0;
        pthread_create(
            &thread, &attr,
            [](void *) -> void * {
              got = sm_vorlcall("down(1)");
              return nullptr;
            },
            nullptr);
        pthread_join(thread, nullptr);
        _exit(got == -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
