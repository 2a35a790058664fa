// The statement executor: control flow, errors with their lines and
// positions, the statements that write into items, and runaway recursion.
#include <cstring>
#include <string>
#include <vector>

#include "script/tests/vorl_fixture.h"
#include "foundation/hooks/events.h"
#include "foundation/registers.h"
#include "script/vorl_exec.h"
#include "script/vorl_messages.h"

namespace {

using namespace fw::script::testing;

class ExecTest : public VorlTest {
 protected:
  // Runs the body as a string procedure that returns its variable out;
  // "error: <shown message>" when a script error was shown.
  std::string run(const std::string &body) {
    fw::script::vorl_reset();
    messages().clear();
    std::string source = "string proc t\nvars out, x\n" + body + "\nreturn out\n";
    if (sm_d_vorlpublic(source.c_str(), 0, "m") != 0) return "load failed: " + shown();
    const char *r = sm_svorlcall("t");
    if (!messages().empty()) return "error: " + messages().front();
    return r ? r : "<null>";
  }
};

TEST_F(ExecTest, ControlFlow) {
  struct Case {
    const char *body;
    const char *want;
  } cases[] = {
      // A for loop without step runs three times and leaves i at 4.
      {"vars i\nfor i = 1 while i <= 3\n  out = out ## i\nout = out ## \"/\" ## i", "123/4"},
      {"vars i\nfor i = 10 while i > 0 step -4\n  out = out ## i ## \",\"", "10,6,2,"},
      // A while loop with a brace block runs every statement of it.
      {"vars i\ni = 0\nwhile i < 3\n{\n  i = i + 1\n  out = out ## i\n}", "123"},
      // break 2 leaves both loops; break leaves one.
      {"vars i, j\nfor i = 1 while i < 5\n  for j = 1 while j < 5\n  {\n    if j == 3\n      break 2\n"
       "    out = out ## i ## j ## \",\"\n  }\nout = out ## \"end\"",
       "11,12,end"},
      {"vars i, j\nfor i = 1 while i < 3\n  for j = 1 while j < 5\n  {\n    if j == 2\n      break\n"
       "    out = out ## i ## j ## \",\"\n  }",
       "11,21,"},
      // next continues the innermost loop, a for loop with its step.
      {"vars i\nfor i = 1 while i <= 4\n{\n  if i == 2\n    next\n  out = out ## i\n}", "134"},
      // The step goes to the loop variable the name reaches now: one the
      // body declared anew.
      {"vars i\nx = 0\nfor i = 1 while i <= 3\n{\n  out = out ## i\n  x = x + 1\n  if x > 5\n    break\n"
       "  if x < 3\n  {\n    vars i\n    i = x\n  }\n}",
       "123"},
      // if false, else if true, else: only the else-if body runs.
      {"if 0\n  out = \"a\"\nelse if 1\n  out = \"b\"\nelse\n  out = \"c\"", "b"},
      {"if 0\n  out = \"a\"\nelse if 0\n  out = \"b\"\nelse\n  out = \"c\"", "c"},
      {"if 1\n{\n  out = \"a\"\n  out = out ## \"b\"\n}\nelse\n  out = \"c\"\nout = out ## \"!\"", "ab!"},
      // A second else after a taken branch is skipped.
      {"if 1\n  out = \"a\"\nelse\n  out = \"b\"\nelse\n  out = \"c\"", "a"},
      // switch: only the first matching case runs; default when none matched.
      {"switch 2\ncase 1, 2\n  out = \"first\"\ncase 2\n  out = \"second\"\ndefault\n  out = \"none\"", "first"},
      {"switch \"z\"\ncase \"a\"\n  out = \"a\"\ndefault\n  out = \"none\"", "none"},
      {"switch 5\ncase 5\n  out = \"five\"\ndefault\n  out = \"none\"\nout = out ## \".\"", "five."},
      // cat: words joined; a substring target writes into the text.
      {"cat out a b", "ab"},
      {"cat out hello\ncat out(2,2) a b", "hablo"},
      {"cat out 'a b' \"c\"", "a bc"},
      {"x = \"hello\"\ncat out :x world", "helloworld"},
      // return without text ends the procedure.
      {"out = \"kept\"\nreturn\nout = \"lost\"", ""},
      {"length x one two\nout = x", "6"},
      {"{}\nout = \"ok\"", "ok"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.body), c.want) << c.body;
}

// From their second run on, conditions, loops, declarations, assignments
// and returns run the short way; an if pushes a block only where an else
// part can read it.
TEST_F(ExecTest, StatementsRunTheShortWayAsTheirFirstRun) {
  struct Case {
    const char *body;
    const char *want;
  } cases[] = {
      // The else belongs to the inner if, taken or not.
      {"vars i\nfor i = 1 while i <= 3\n{\n  if i > 1\n    if i == 2\n      out = out ## \"b\"\n    else\n"
       "      out = out ## \"c\"\n  out = out ## i\n}",
       "1b2c3"},
      // A taken if without else inside a loop's body ends with its body.
      {"vars i\ni = 0\nwhile i < 4\n{\n  i = i + 1\n  if i > 2\n    out = out ## \"+\"\n  out = out ## i\n}",
       "12+3+4"},
      // Without braces the loop's body is the if and its body.
      {"vars i\nfor i = 1 while i <= 4\n  if i != 3\n    out = out ## i", "124"},
      // An if taken inside a matched case: the next case is still skipped.
      {"vars i\nfor i = 1 while i <= 3\n{\n  switch i\n  case 2\n    if 1\n      out = out ## \"t\"\n  case 3\n"
       "    out = out ## \"three\"\n  default\n    out = out ## \"d\"\n}",
       "dtthree"},
      // An if taken with an else after a brace body, every pass.
      {"vars i\nfor i = 1 while i <= 3\n{\n  if i == 2\n  {\n    out = out ## \"x\"\n  }\n  else\n"
       "    out = out ## i\n}",
       "1x3"},
      // A cat's target found again when a declaration replaced its variable.
      {"vars i\nx = \"a\"\nfor i = 1 while i <= 3\n{\n  cat x b\n  if i == 2\n    vars x\n}\nout = x", "b"},
      // Words are the text as written, cut to the substring they replace.
      {"vars i\nout = \"abcd\"\nfor i = 1 while i <= 3\n  cat out(2, 2) \"x y\" i", "ax d"},
      // A text orders before a longer one it begins, on every pass.
      {"vars i, a, b\na = \"ab\"\nb = \"abc\"\nfor i = 1 while i <= 3\n{\n  if a < b\n    out = out ## \"<\"\n"
       "  if a == b\n    out = out ## \"=\"\n}",
       "<<<"},
      // A division by zero on a later pass fails as on the first.
      {"vars i, z, r\nfor i = 1 while i <= 3\n{\n  z = 3 - i\n  r = 6 / z\n  out = out ## r\n}",
       "error: <8-95> at line 7 of m: r =  <<here>> 6 / z"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.body), c.want) << c.body;
  // A call that fails in a return value or an assignment shows the same
  // error on every run, and a later run that succeeds returns its value.
  module("proc first\n  return 0\nproc r(n)\n  if n > 2\n    return n\n  return r(n + 1) + nosuch(n)\n"
         "proc a(n)\n  vars x\n  x = nosuch(n) + 1\n  return 7\n",
         "fails");
  for (const char *call : {"r(1)", "a(1)"}) {
    std::string first;
    for (int round = 0; round < 3; ++round) {
      messages().clear();
      EXPECT_EQ(sm_vorlcall(call), -1) << call;
      if (round == 0) first = shown();
      EXPECT_EQ(shown(), first) << call << " " << round;
    }
    EXPECT_NE(first, "") << call;
  }
  messages().clear();
  EXPECT_EQ(sm_vorlcall("r(5)"), 5);
  EXPECT_EQ(shown(), "");
}

TEST_F(ExecTest, ErrorsShowLineModuleAndPosition) {
  struct Case {
    const char *body;
    const char *want;
  } cases[] = {
      // A second else after an else whose body ran.
      {"if 0\n  out = \"a\"\nelse\n  out = \"b\"\nelse\n  out = \"c\"",
       "error: ELSE without IF at line 7 of m: else "},
      {"break", "error: BREAK outside a loop at line 3 of m: break "},
      {"next", "error: NEXT outside a loop at line 3 of m: next "},
      {"x = 1 1", "error: Too many arguments at line 3 of m: x = 1  <<here>> 1"},
      {"x = 1 + ", "error: Operand expected at line 3 of m: x = 1 +"},
      {"x = 1 + / 2", "error: Operand expected at line 3 of m: x = 1 +  <<here>> / 2"},
      {"tpi something", "error: Transaction manager not installed at line 3 of m: tpi something"},
      {"sql select 1", "error: Database interface not installed at line 3 of m: sql select 1"},
      {"rwrun report1", "error: Report writer not installed at line 3 of m: rwrun report1"},
      {"call nowhere_at_all 1", "error: File not found at line 3 of m: call nowhere_at_all 1"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.body), c.want) << c.body;
  // Blocks left open when the procedure ends; the error names the procedure.
  module("proc first\n  return 0\nproc sw\n  switch 1\n", "open");
  messages().clear();
  EXPECT_EQ(sm_vorlcall("sw"), -1);
  EXPECT_EQ(shown(), "Unexpected end of text in open (proc sw) \n");
}

TEST_F(ExecTest, ProceduresAndReturnKinds) {
  module(
      "proc add(a, b)\n"
      "  return a + b\n"
      "string proc words\n"
      "  parms a, b, c\n"
      "  return a ## \"|\" ## b ## \"|\" ## c\n"
      "string proc s\n"
      "  return \"text\"\n"
      "double proc d\n"
      "  return 1.5\n"
      "string proc last\n"
      "  parms many[30]\n"
      "  return many[20] ## \"|\" ## many[21]\n"
      "proc r\n"
      "  return\n");
  EXPECT_EQ(sm_vorlcall("add(1+2, 4)"), 7);
  EXPECT_EQ(sm_vorlcall("add 1 2"), -1) << "without parentheses the texts are still expressions";
  EXPECT_STREQ(sm_svorlcall("words 'a b' c"), "a b|c|");
  EXPECT_STREQ(sm_svorlcall("words a,,b"), "a||b");
  EXPECT_STREQ(sm_svorlcall("s"), "text");
  EXPECT_DOUBLE_EQ(sm_dvorlcall("d"), 1.5);
  EXPECT_EQ(sm_vorlcall("nosuch"), -1);
  // A string procedure does not give an integer; an integer procedure's
  // value starts as 0.
  EXPECT_EQ(sm_vorlcall("s"), -1);
  EXPECT_EQ(sm_vorlcall("r"), 0);
  // 21 words pass the first 20.
  std::string call = "last";
  for (int i = 1; i <= 21; ++i) call += " w" + std::to_string(i);
  EXPECT_STREQ(sm_svorlcall(call.c_str()), "w20|");
  // 21 evaluated arguments: with parentheses the ")" is missing, without
  // them the rest is too much.
  std::string args;
  for (int i = 1; i <= 21; ++i) args += (i > 1 ? ", " : "") + std::to_string(i);
  EXPECT_EQ(sm_vorlcall(("add(" + args + ")").c_str()), -1);
  EXPECT_EQ(sm_vorlcall(("add " + args).c_str()), -1);
}

// A text that reads as a number keeps its characters when it is copied:
// through variables, as an argument and as a return value. Only a format,
// or a target that wants a number, makes a number of it.
TEST_F(ExecTest, TextsThatReadAsNumbersKeepTheirZerosWhenCopied) {
  module(
      "string proc same(a)\n"
      "  vars b\n"
      "  b = a\n"
      "  return b\n"
      "string proc zip\n"
      "  vars z\n"
      "  z = \"02134\"\n"
      "  return z\n"
      "string proc copies\n"
      "  vars x, y, w, out\n"
      "  x = \"007\"\n"
      "  y = x\n"
      "  w = same(y)\n"
      "  out = y ## \"|\" ## w ## \"|\" ## zip()\n"
      "  %.2 x = y\n"
      "  out = out ## \"|\" ## x\n"
      "  x = y + 1\n"
      "  return out ## \"|\" ## x\n");
  EXPECT_STREQ(sm_svorlcall("copies"), "007|007|02134|7.00|8");
  EXPECT_STREQ(sm_svorlcall("same('02134')"), "02134");
}

TEST_F(ExecTest, CallWithValuesTakesEvaluatedArguments) {
  module("string proc join(a, b)\n  return a ## \"|\" ## b\n");
  auto str = [](const char *t) {
    vorl_value v{};
    v.kind = VV_STRING;
    v.payload.s = static_cast<char *>(sm_fmalloc(std::strlen(t) + 1));
    std::strcpy(v.payload.s, t);
    return v;
  };
  std::vector<vorl_value> values{str("1 + 2"), str("x")};
  vorl_value r{};
  r.kind = VV_STRING;
  ASSERT_EQ(vorl_call_with_values("join", values.data(), 2, &r, 0), 0);
  ASSERT_TRUE(r.kind & (VV_TEXT | VV_STRING));
  EXPECT_STREQ(r.payload.s, "1 + 2|x") << "values are passed as they are, not evaluated again";
  calc_value_free(&r);
  // A failed call gives -1 with the message number in the result; bit 0
  // keeps a missing module quiet.
  messages().clear();
  values = {str("a")};
  EXPECT_EQ(vorl_call_with_values("no_such_module_here", values.data(), 1, &r, 1), -1);
  EXPECT_EQ(r.kind, VV_INT);
  EXPECT_EQ(r.payload.i, SM_NOFILE);
  EXPECT_EQ(shown(), "");
  values = {str("a")};
  EXPECT_EQ(vorl_call_with_values("no_such_module_here", values.data(), 1, &r, 0), -1);
  EXPECT_EQ(r.payload.i, SM_NOFILE);
  EXPECT_NE(shown(), "");
}

TEST_F(ExecTest, ArgumentBufferOverflow) {
  module("proc p\n  parms a\n  return 1\n");
  std::string call = "p " + std::string(2100, 'x');
  EXPECT_EQ(sm_vorlcall(call.c_str()), -1);
  EXPECT_EQ(sm_vorlcall("p 'unclosed"), -1);
}

// A number argument takes the room of its digits in the argument buffer,
// whether they are written or not: the same call with the digits as a
// string fits, or fails, alike.
TEST_F(ExecTest, NumberArgumentsTakeTheRoomOfTheirDigits) {
  const std::string s(255, 's'), t(240, 't');
  const std::string vars = "  vars s = \"" + s + "\", t = \"" + t + "\"\n";
  module("string proc p(a, b, c, d, e, f, g, h, i)\n  return i ## \"/\" ## a(1, 2)\n"
         "string proc fits\n" + vars + "  return p(s, s, s, s, s, s, s, t, 1000000 * 1000000)\n"
         "string proc fits_text\n" + vars + "  return p(s, s, s, s, s, s, s, t, \"1000000000000\")\n"
         "string proc over\n" + vars + "  return p(s, s, s, s, s, s, s, t, 10000000 * 1000000)\n"
         "string proc over_text\n" + vars + "  return p(s, s, s, s, s, s, s, t, \"10000000000000\")\n");
  auto call = [this](const char *name) {
    messages().clear();
    const char *r = sm_svorlcall(name);
    return r ? std::string(r) : "error: " + shown();
  };
  EXPECT_EQ(call("fits"), "1000000000000/ss");
  EXPECT_EQ(call("fits_text"), "1000000000000/ss");
  const std::string over = call("over");
  EXPECT_EQ(over.rfind("error: ", 0), 0u) << over;
  std::string over_text = call("over_text");
  EXPECT_EQ(over_text.rfind("error: ", 0), 0u) << over_text;
  // The same message, marking the same place, but in its own procedure
  // (three lines further down).
  const size_t line = over_text.find("line 14 ");
  ASSERT_NE(line, std::string::npos) << over_text;
  over_text.replace(line, 8, "line 11 ");
  const size_t at = over_text.find("over_text");
  ASSERT_NE(at, std::string::npos) << over_text;
  over_text.replace(at, 9, "over");
  const size_t digits = over_text.find("\"10000000000000\"");
  ASSERT_NE(digits, std::string::npos) << over_text;
  over_text.replace(digits, 16, "10000000 * 1000000");
  EXPECT_EQ(over, over_text);
}

// Numbers before the texts of a call: the texts fit as they would after
// the numbers' own digits (here two characters each), also where the room
// of the widest digits would not leave enough; one character more fails.
TEST_F(ExecTest, NumbersBeforeLongTextsLeaveTheRoomOfTheirDigits) {
  const std::string s(255, 's');
  std::string procs = "string proc p(n1, n2, n3, n4, n5, n6, n7, n8, s1, s2, s3, s4, s5, s6, s7, t)\n"
                      "  return n1 ## n8 ## \"/\" ## s7(1, 2) ## \"/\" ## t\n";
  for (const int length : {230, 231}) {
    procs += "string proc call" + std::to_string(length) + "\n  vars s = \"" + s + "\", t = \"" +
             std::string(size_t(length), 't') + "\"\n" +
             "  return p(10, 11, 12, 13, 14, 15, 16, 17, s, s, s, s, s, s, s, t)\n";
  }
  module(procs);
  messages().clear();
  const char *r = sm_svorlcall("call230");
  EXPECT_EQ(r ? std::string(r) : "error: " + shown(), "1017/ss/" + std::string(230, 't'));
  messages().clear();
  r = sm_svorlcall("call231");
  EXPECT_EQ(r, nullptr);
  EXPECT_NE(shown().find("Unexpected end of line"), std::string::npos) << shown();
}

// A procedure called in its caller's module goes by the caller's module
// name: an error three calls deep names the module, also when the frames
// come back from the pool, and after a call of another module between.
TEST_F(ExecTest, CallsInTheSameModuleNameItInErrors) {
  module("proc other\n  return 1\n", "elsewhere_with_a_longer_name");
  module("proc c(n)\n  x = 1 +\nproc b(n)\n  return c(n + 1)\n"
         "proc a(n)\n  vars k = other()\n  return b(n + k)\n",
         "deep");
  for (int run = 0; run < 2; ++run) {
    messages().clear();
    EXPECT_EQ(sm_vorlcall("a 1"), -1);
    EXPECT_EQ(shown(), "Operand expected at line 2 of deep: x = 1 +\n");
  }
}

TEST_F(ExecTest, RunawayRecursionIsAScriptError) {
  module("proc down(n)\n  return down(n + 1)\n");
  messages().clear();
  EXPECT_EQ(sm_vorlcall("down(1)"), -1);
  EXPECT_NE(shown().find("Procedures call each other too deeply"), std::string::npos) << shown();
  EXPECT_EQ(vorl_current_frame(), nullptr) << "every frame ended";
}

TEST_F(ExecTest, RecursionWorks) {
  module(
      "proc fib(n)\n"
      "  if n < 2\n"
      "    return n\n"
      "  return fib(n - 1) + fib(n - 2)\n");
  EXPECT_EQ(sm_vorlcall("fib(15)"), 610);
}

// A return of a plain name reads the variable the name reaches at that run,
// whatever it keeps (an integer, a text, a fraction, nothing) and whichever
// variable it is (a local that took the name from a module variable), into
// an integer or a double result.
TEST_F(ExecTest, AReturnedNameIsReadAgainOnEveryRun) {
  module(
      "vars g\n"
      "proc pick(n)\n"
      "  vars v\n"
      "  if n == 1\n"
      "    v = 7\n"
      "  if n == 2\n"
      "    v = \"012\"\n"
      "  if n == 3\n"
      "    v = -5\n"
      "  if n == 4\n"
      "    v = 1.5\n"
      "  return v\n"
      "proc outer(n)\n"
      "  g = 40 + n\n"
      "  if n > 1\n"
      "  {\n"
      "    vars g\n"
      "    g = n\n"
      "  }\n"
      "  return g\n"
      "double proc triple(n)\n"
      "  vars v\n"
      "  v = n * 3\n"
      "  return v\n");
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(sm_vorlcall("pick(1)"), 7) << round;
    EXPECT_EQ(sm_vorlcall("pick(2)"), 12) << round;
    EXPECT_EQ(sm_vorlcall("pick(3)"), -5) << round;
    // A number that is no integer, and an empty text, are no integer value.
    for (const char *call : {"pick(4)", "pick(5)"}) {
      messages().clear();
      EXPECT_EQ(sm_vorlcall(call), -1) << call << " " << round;
      EXPECT_EQ(shown(), "Type mismatch at line 12 of t (proc pick(n)) : return  <<here>> v\n") << call;
    }
    messages().clear();
    EXPECT_EQ(sm_vorlcall("outer(1)"), 41) << round;
    EXPECT_EQ(sm_vorlcall("outer(2)"), 2) << round;
    EXPECT_EQ(sm_vorlcall("outer(1)"), 41) << round;
    EXPECT_DOUBLE_EQ(sm_dvorlcall("triple(4)"), 12.0) << round;
    EXPECT_DOUBLE_EQ(sm_dvorlcall("triple(-2)"), -6.0) << round;
  }
  EXPECT_EQ(shown(), "");
}

// A use of a local remembers where it found it; a call of the same
// procedure that declared other locals first, a namesake declared again, a
// local declared halfway through a loop and recursion all reach the
// variable the name stands for at that moment, by the quick path and by
// the name search alike (colon expansion). A caller keeps its names across
// calls whose callee declares namesakes, and still sees a local it declares
// after them.
TEST_F(ExecTest, LocalsFollowTheirNamesAcrossCallsAndDeclarations) {
  module(
      "vars m = \"mod\"\n"
      "string proc pick(k)\n"
      "  if k == 1\n"
      "    vars a = \"A\"\n"
      "  vars b\n"
      "  b = \"b\" ## k\n"
      "  return b ## m\n"
      "string proc nest(n)\n"
      "  if n > 0\n"
      "    vars pad\n"
      "  vars v, w\n"
      "  v = \"v\" ## n\n"
      "  w = :v\n"
      "  if n > 0\n"
      "    return nest(n - 1) ## w\n"
      "  return w\n"
      "string proc shadow\n"
      "  vars out, i\n"
      "  out = \"\"\n"
      "  for i = 1 while i <= 3\n"
      "  {\n"
      "    out = out ## m ## \",\"\n"
      "    if i == 2\n"
      "      vars m = \"loc\"\n"
      "  }\n"
      "  return out\n"
      "string proc again\n"
      "  vars out, i, y = \"y\"\n"
      "  for i = 1 while i <= 3\n"
      "  {\n"
      "    vars x = i * 10\n"
      "    out = out ## x ## y\n"
      "  }\n"
      "  return out\n"
      "string proc inner(n)\n"
      "  vars m, k\n"
      "  m = \"in\" ## n\n"
      "  k = \"ik\"\n"
      "  return m ## k\n"
      "string proc outer\n"
      "  vars out, i, k = \"ok\"\n"
      "  out = \"\"\n"
      "  for i = 1 while i <= 4\n"
      "  {\n"
      "    out = out ## m ## k ## inner(i) ## \",\"\n"
      "    if i == 2\n"
      "      vars m = \"loc\"\n"
      "  }\n"
      "  return out\n");
  const struct {
    const char *call;
    const char *want;
  } cases[] = {
      {"pick(1)", "b1mod"}, {"pick(2)", "b2mod"}, {"pick(1)", "b1mod"},
      {"nest(3)", "v0v1v2v3"}, {"nest(0)", "v0"},
      {"shadow", "mod,mod,loc,"}, {"shadow", "mod,mod,loc,"},
      {"again", "10y20y30y"},
      {"outer", "modokin1ik,modokin2ik,locokin3ik,locokin4ik,"},
      {"outer", "modokin1ik,modokin2ik,locokin3ik,locokin4ik,"},
  };
  for (const auto &c : cases) {
    messages().clear();
    const char *r = sm_svorlcall(c.call);
    EXPECT_TRUE(messages().empty()) << c.call << ": " << shown();
    EXPECT_EQ(r ? std::string(r) : "<null>", c.want) << c.call;
  }
}

// A local is found by the number its procedure gave its name, in every
// frame of the procedure: each frame of a recursion has its own, a
// redeclared namesake replaces it, a declaration skipped on one run leaves
// the module variable or the global of the name seen, a callee never sees
// its caller's locals, names past the numbered ones are searched, and a
// procedure loaded again numbers its locals afresh.
TEST_F(ExecTest, NumberedLocalsKeepTheLanguagesScopes) {
  std::string many = "string proc many(k)\n  vars ";
  for (int i = 1; i <= 16; ++i) many += (i > 1 ? ", a" : "a") + std::to_string(i);
  many += "\n  a16 = 1\n  vars b1 = k, b2 = k * 2\n  return b1 + b2 + a16\n";
  module(
      "global gname = \"G\"\n"
      "vars mv = \"M\"\n"
      "string proc rec(n)\n"
      "  vars mine\n"
      "  mine = \"r\" ## n\n"
      "  if n > 0\n"
      "    vars after = rec(n - 1)\n"
      "  else\n"
      "    vars after = \".\"\n"
      "  return mine ## after\n"
      "string proc redecl\n"
      "  vars a(3) = \"abcdef\"\n"
      "  vars s1 = a\n"
      "  vars a = \"xyz12345\"\n"
      "  return s1 ## a\n"
      "string proc skip(k)\n"
      "  if k == 1\n"
      "    vars gname = \"L\", mv = \"LM\"\n"
      "  return gname ## mv\n"
      "string proc callee\n"
      "  return mv ## gname\n"
      "string proc caller\n"
      "  vars mv = \"CL\", gname = \"CG\"\n"
      "  return callee() ## mv ## gname ## skip(2) ## mv\n" +
      many);
  const struct {
    const char *call;
    const char *want;
  } cases[] = {
      {"rec(3)", "r3r2r1r0."}, {"rec(0)", "r0."}, {"redecl", "abcxyz12345"}, {"redecl", "abcxyz12345"},
      {"skip(1)", "LLM"}, {"skip(2)", "GM"}, {"skip(1)", "LLM"}, {"skip(2)", "GM"},
      {"caller", "MGCLCGGMCL"}, {"caller", "MGCLCGGMCL"},
      {"many(3)", "10"}, {"many(4)", "13"},
  };
  for (const auto &c : cases) {
    messages().clear();
    const char *r = sm_svorlcall(c.call);
    EXPECT_TRUE(messages().empty()) << c.call << ": " << shown();
    EXPECT_EQ(r ? std::string(r) : "<null>", c.want) << c.call;
  }
  // The same procedure loaded again with its locals declared in another
  // order, and one of them gone: each run reads what its own text declared.
  const char *versions[][2] = {
      {"vars mv = \"1\"\nstring proc order\n  vars p = \"P\", q = \"Q\"\n  return p ## q ## mv\n", "PQ1"},
      {"vars mv = \"2\"\nstring proc order\n  vars q = \"Q2\", p = \"P2\"\n  return p ## q ## mv\n", "P2Q22"},
      {"string proc order\n  vars mv = \"L\", q = \"Q3\"\n  return q ## mv\n", "Q3L"},
  };
  for (const auto &v : versions) {
    ASSERT_EQ(sm_d_vorlpublic(v[0], 0, "ord"), 0) << shown();
    for (int run = 0; run < 2; ++run) {
      messages().clear();
      const char *r = sm_svorlcall("order");
      EXPECT_TRUE(messages().empty()) << shown();
      EXPECT_EQ(r ? std::string(r) : "<null>", v[1]) << v[0];
    }
    ASSERT_EQ(sm_vorlunload("ord"), 0);
  }
}

// Plain declarations and parameters make fresh locals in every frame: a
// namesake declared again in a loop replaces the last one, a recursion's
// frames each hold their own, and two names whose hashes are the same stand
// in one list with another name between them (each found by its own name,
// by number and by the name search, after either was declared first).
TEST_F(ExecTest, PlainLocalsAreFreshInEveryFrame) {
  // Two names of one hash (the list keeps them in one run).
  std::string first = "h0", second;
  const int hash = vorl_name_hash(first.c_str(), static_cast<int>(first.size()));
  for (int i = 1; i < 100000 && second.empty(); ++i) {
    const std::string name = "h" + std::to_string(i);
    if (vorl_name_hash(name.c_str(), static_cast<int>(name.size())) == hash) second = name;
  }
  ASSERT_FALSE(second.empty());
  module(
      "string proc again(k)\n"
      "  vars out, i\n"
      "  for i = 1 while i <= 3\n"
      "  {\n"
      "    vars x\n"
      "    out = out ## x ## \"/\"\n"
      "    x = i * k\n"
      "  }\n"
      "  return out ## x\n"
      "string proc deep(n, s)\n"
      "  vars " + first + ", mine, " + second + ", w1, w2\n"
      "  mine = s ## n\n"
      "  " + first + " = \"a\" ## n\n"
      "  " + second + " = \"b\" ## n\n"
      "  if n > 0\n"
      "    mine = mine ## \"(\" ## deep(n - 1, s ## \"+\") ## \")\"\n"
      "  w1 = :" + first + "\n"
      "  w2 = :" + second + "\n"
      "  return mine ## w1 ## w2\n"
      "string proc swapped(n)\n"
      "  vars " + second + ", " + first + "\n"
      "  " + first + " = \"A\" ## n\n"
      "  " + second + " = \"B\" ## n\n"
      "  return deep(n, \"s\") ## " + second + " ## " + first + "\n");
  const struct {
    const char *call;
    const char *want;
  } cases[] = {
      {"again(2)", "///6"}, {"again(5)", "///15"},
      {"deep(0, \"s\")", "s0a0b0"},
      {"deep(2, \"s\")", "s2(s+1(s++0a0b0)a1b1)a2b2"},
      {"swapped(1)", "s1(s+0a0b0)a1b1B1A1"},
      {"deep(1, \"t\")", "t1(t+0a0b0)a1b1"},
  };
  for (const auto &c : cases) {
    messages().clear();
    const char *r = sm_svorlcall(c.call);
    EXPECT_TRUE(messages().empty()) << c.call << ": " << shown();
    EXPECT_EQ(r ? std::string(r) : "<null>", c.want) << c.call;
  }
}

// Names a procedure holds no local of (module variables, globals, the names
// of procedures) are kept between its frames and between a caller's calls,
// yet a local that shadows one on a later run, in a deeper frame of a
// recursion or past the numbered names is seen at once; so is a name that
// becomes a variable between two runs of a call (a substring then), a
// module variable that a callee changes, and a module loaded again.
TEST_F(ExecTest, KeptNamesOutsideTheLocalsKeepTheLanguagesScopes) {
  std::string many = "string proc many(k)\n  vars ";
  for (int i = 1; i <= 16; ++i) many += (i > 1 ? ", a" : "a") + std::to_string(i);
  many += "\n  vars r = tab\n  if k == 1\n    vars tab = \"L\"\n  return r ## tab\n";
  module(
      "global g = 3\n"
      "vars tab = \"M\", x = 5\n"
      "string proc un(k)\n"
      "  vars r\n"
      "  r = tab\n"
      "  if k == 1\n"
      "    vars tab = \"L\"\n"
      "  return r ## tab\n"
      "string proc deep(n)\n"
      "  vars r\n"
      "  if n == 1\n"
      "    vars tab = \"D\"\n"
      "  r = tab\n"
      "  if n > 0\n"
      "    return r ## deep(n - 1) ## tab\n"
      "  return r\n"
      "proc twice(v)\n"
      "  return v * 2\n"
      "string proc f(a)\n"
      "  return \"F\" ## a\n"
      "string proc bump\n"
      "  x = x + 1\n"
      "  return \"\"\n"
      "string proc loopy\n"
      "  vars out, i\n"
      "  for i = 1 while i <= 4\n"
      "  {\n"
      "    out = out ## twice(x) ## twice(g) ## f(2) ## \",\"\n"
      "    if i == 2\n"
      "      vars x = 7, g = 4, f = \"xyz\"\n"
      "  }\n"
      "  return out\n"
      "string proc bumps\n"
      "  vars out, i\n"
      "  for i = 1 while i <= 3\n"
      "    out = out ## twice(x) ## bump() ## \",\"\n"
      "  return out\n" +
      many);
  const struct {
    const char *call;
    const char *want;
  } cases[] = {
      {"un(2)", "MM"}, {"un(2)", "MM"}, {"un(1)", "ML"}, {"un(2)", "MM"}, {"un(1)", "ML"},
      {"deep(2)", "MDMDM"}, {"deep(2)", "MDMDM"}, {"deep(0)", "M"},
      {"many(2)", "MM"}, {"many(1)", "ML"}, {"many(2)", "MM"},
      {"loopy", "106F2,106F2,148yz,148yz,"}, {"loopy", "106F2,106F2,148yz,148yz,"},
      {"bumps", "10,12,14,"}, {"bumps", "16,18,20,"},
  };
  for (const auto &c : cases) {
    messages().clear();
    const char *r = sm_svorlcall(c.call);
    EXPECT_TRUE(messages().empty()) << c.call << ": " << shown();
    EXPECT_EQ(r ? std::string(r) : "<null>", c.want) << c.call;
  }
  // Loaded again, a module variable read by a procedure becomes its local
  // and then a module variable again.
  const char *versions[][2] = {
      {"vars tab = \"1\"\nstring proc ord\n  vars p = \"P\"\n  return tab ## p\n", "1P"},
      {"string proc ord\n  vars p = \"P2\", tab = \"L\"\n  return tab ## p\n", "LP2"},
      {"vars tab = \"3\"\nstring proc ord\n  vars p = \"P3\"\n  return tab ## p\n", "3P3"},
  };
  for (const auto &v : versions) {
    ASSERT_EQ(sm_d_vorlpublic(v[0], 0, "ord"), 0) << shown();
    for (int run = 0; run < 2; ++run) {
      messages().clear();
      const char *r = sm_svorlcall("ord");
      EXPECT_TRUE(messages().empty()) << shown();
      EXPECT_EQ(r ? std::string(r) : "<null>", v[1]) << v[0];
    }
    ASSERT_EQ(sm_vorlunload("ord"), 0);
  }
}

// Integers reach parameters as their values; what the parameters hold reads
// as the same digits would, cut to their size alike.
TEST_F(ExecTest, NumberArgumentsReadAsTheirDigits) {
  struct Case {
    const char *body;
    const char *want;
  } cases[] = {
      {"out = p(12345, 7, 8)", "12|7,8"},
      {"out = p(\"12345\", \"7\", \"8\")", "12|7,8"},
      {"out = p(-98, 0, -1)", "-9|0,-1"},
      {"out = p(3 * 4, 2 - 5, 1 < 2)", "12|-3,1"},
      {"x = 6\nout = p(x, x + 1, x ## \"0\")", "6|7,60"},
      {"out = p(99, 2147483647, -2147483647 - 1)", "99|2147483647,-2147483648"},
      {"out = p(7 / 2, 0.5 * 3, 1000000 * 3000000)", "3.|1.5,3000000000000"},
      // Variables holding numbers go as the texts they read as.
      {"x = 12345\nvars y\ny = 0 - 98\nout = p(x, y, x)", "12|-98,12345"},
      {"x = 1000000 * 3000000\nout = p(x, x, 0)", "30|3000000000000,0"},
      {"x = \"007\"\nout = p(x, x, x + 0)", "00|007,7"},
      {"vars w[2]\nw[2] = 41 + 1\nout = p(w[2], w[1], w[2])", "42|,42"},
      {"x = 12345\nout = p(x(2, 3), x, 2)", "23|12345,2"},
  };
  for (const Case &c : cases) {
    fw::script::vorl_reset();
    messages().clear();
    const std::string source =
        "string proc p(a(2), b[2])\n"
        "  return a ## \"|\" ## b[1] ## \",\" ## b[2]\n"
        "string proc t\nvars out, x\n" + std::string(c.body) + "\nreturn out\n";
    ASSERT_EQ(sm_d_vorlpublic(source.c_str(), 0, "m"), 0) << shown();
    const char *r = sm_svorlcall("t");
    EXPECT_TRUE(messages().empty()) << c.body << ": " << shown();
    EXPECT_EQ(r ? std::string(r) : "<null>", c.want) << c.body;
  }
}

// A variable keeping a number without its text yet reads as its digits
// wherever it is joined to a text, and its slot reads the same afterwards.
TEST_F(ExecTest, KeptNumbersJoinAsTheirDigits) {
  struct Case {
    const char *body;
    const char *want;
  } cases[] = {
      {"vars i\ni = 41 + 1\nout = \"n\" ## i ## i", "n4242"},
      {"vars i(2)\ni = 100 + 23\nout = \"n\" ## i", "n12"},
      {"vars i\ni = 0 - 7\nout = i ## \"|\" ## i", "-7|-7"},
      {"vars a[3]\na[2] = 5 * 5\nout = \"x\" ## a[2] ## a[1]", "x25"},
      {"vars i\ni = 987 + 0\nout = \"n\" ## i\nout = out ## i(2, 2)", "n98787"},
      {"vars i\ni = 3000000 * 3000000\nout = \"n\" ## i", "n9000000000000"},
      {"vars i\ni = 4294967296 + 1\nout = i ## \"\"", "4294967297"},
      {"vars i\nfor i = 1 while i <= 3\n  out = out ## i\nout = out ## \"/\" ## i", "123/4"},
  };
  for (const Case &c : cases) EXPECT_EQ(run(c.body), c.want) << c.body;
}

TEST_F(ExecTest, DeclarationsAndInitialisers) {
  EXPECT_EQ(run("vars a[3](5) = {\"one\", \"two\"}\nout = a[1] ## a[2] ## a[3]"), "onetwo");
  EXPECT_EQ(run("vars a(3) = \"abcdef\"\nout = a"), "abc");
  EXPECT_EQ(run("vars a(256)"), "error: Syntax error at line 3 of m: vars a <<here>> (256)");
  EXPECT_EQ(run("vars a(0)"), "error: Syntax error at line 3 of m: vars a <<here>> (0)");
  EXPECT_EQ(run("vars a[2][3]"), "error: Syntax error at line 3 of m: vars a[2] <<here>> [3]");
  EXPECT_EQ(run("vars n = 2 + 3\nvars a[n](n)\nout = n"), "5");
  EXPECT_EQ(run("global g = 7\nout = g"), "7");
  EXPECT_EQ(global("g"), "7");
}

TEST_F(ExecTest, ModuleVariablesLiveInTheInstance) {
  module(
      "vars counter = 0\n"
      "proc bump\n"
      "  counter = counter + 1\n"
      "  return counter\n");
  EXPECT_EQ(sm_vorlcall("bump"), 1);
  EXPECT_EQ(sm_vorlcall("bump"), 2);
}

std::vector<std::string> g_db_texts;
int g_db_answer = 0;
int fake_dbi(int op, int, void *text) {
  g_db_texts.push_back(std::to_string(op) + ":" + static_cast<const char *>(text));
  return op == DBI_OP_OFFER ? 0 : g_db_answer;
}

// A procedure that declares a global sees what its earlier calls, or
// another procedure's declaration, left there; a larger array is a new one.
TEST_F(ExecTest, DeclaringAGlobalAgainReachesTheSameVariable) {
  module(
      "proc once\n  global done\n  if done == \"yes\"\n    return 2\n  done = \"yes\"\n  return 1\n"
      "proc peek\n  global done\n  return done == \"yes\"\n"
      "proc grow\n  global done[3]\n  return done[1] == \"\"\n");
  EXPECT_EQ(sm_vorlcall("once"), 1);
  EXPECT_EQ(sm_vorlcall("once"), 2);
  EXPECT_EQ(sm_vorlcall("peek"), 1);
  EXPECT_EQ(global("done"), "yes");
  EXPECT_EQ(sm_vorlcall("grow"), 1);
}

TEST_F(ExecTest, DatabaseStatementsReachTheInterface) {
  cfg_set_db_shutdown_hook(fake_dbi);
  g_db_texts.clear();
  g_db_answer = 0;
  EXPECT_EQ(run("x = \"it's\"\nsql select a from t where b = :x;\nout = \"done\""), "done");
  // Offered first, then run; putting values into SQL is the database's
  // business (no literal quoting here), and the semicolon stays.
  ASSERT_EQ(g_db_texts.size(), 2u);
  EXPECT_EQ(g_db_texts[0], "4:select a from t where b = it's;");
  EXPECT_EQ(g_db_texts[1], "1:select a from t where b = it's;");
  // A nonzero answer ends the procedure with it.
  g_db_answer = 7;
  module("proc q\n  vars r\n  retvar r\n  dbms close all\n  return 99\n", "db");
  EXPECT_EQ(sm_vorlcall("q"), 7);
  fw::registers::reset();  // the hook slot empty again
}

TEST_F(ExecTest, RetvarTakesTheCallsResult) {
  module(
      "proc five\n  return 5\n"
      "string proc greet\n  parms who\n  return \"hi \" ## who\n"
      "proc caller\n  vars r, s\n  retvar r\n  call five\n  retvar s\n  call greet bob\n"
      "  global seen\n  seen = r ## \"/\" ## s\n  return 0\n");
  EXPECT_EQ(sm_vorlcall("caller"), 0);
  EXPECT_EQ(global("seen"), "5/hi bob");
}

}  // namespace

namespace {

// A message text from the message file is a format: whatever it asks for,
// it reads only the arguments given.
TEST(VorlMessages, FormatsReadOnlyTheirArguments) {
  using fw::script::format_text;
  EXPECT_EQ(format_text("%s at line %d of %s: %s", {"Bad", 3, "m", "x = 1"}), "Bad at line 3 of m: x = 1");
  EXPECT_EQ(format_text("%s %s %s %d %x%%", {"a"}), "a   0 %x%");
  EXPECT_EQ(format_text("[%5s|%-3d]", {"ab", 7}), "[   ab|7  ]");
  EXPECT_EQ(format_text("%999999999s", {"a"}), "a") << "no width that long";
  EXPECT_EQ(format_text(nullptr, {"a"}), "");
}

}  // namespace
