// What the short ways of calls, returns, loops and declarations must keep
// as the evaluator's way had it: argument texts and numbers as the callee
// reads them, a returned variable's value, a loop variable's steps, and
// locals made fresh.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "executive/number_fields.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/runtime_options.h"
#include "script/vorl_modules.h"
#include "script/tests/vorl_fixture.h"

namespace {

using namespace fw::script::testing;

// The text the long cases build: 24 times "abcdefghij".
const std::string kLong = [] {
  // Ten letters appended 24 times give 240 characters. The scripts build the same text themselves,
  // so the two loops must stay in step.
  std::string s;
  for (int i = 0; i < 24; ++i) s += "abcdefghij";
  return s;
}();

// Holds borrowed pointers only, so the texts behind both must outlive the run; the tests keep
// their bodies in static string arrays for this.
struct Case {
  const char *body;  // the body of t(k), a string procedure
  const char *want;  // its value on each of three runs, or <null> and the messages
};

// Turns a script call's result and the messages it raised into one string, so a single comparison
// checks both. A case that expects no message therefore fails as soon as one is raised.
class QuickPaths2Test : public VorlTest {
 protected:
  // Scripts here change both options through sm_option, and the settings outlast the call that
  // made them. They go back to free decimals and no octal so that later tests do not start under
  // them.
  void TearDown() override {
    sm_option(DECIMAL_PLACES, EDIT_DECIMALS_FREE);
    sm_option(OCTAL_SUPPORT, 0);
    VorlTest::TearDown();
  }
  // Clears the message list first, so that only this call's messages are appended, each after " |
  // ". A null result becomes "<null>", which keeps it apart from a procedure that returns empty
  // text.
  std::string text_of(const char *call) {
    messages().clear();
    const char *r = sm_svorlcall(call);
    std::string out = r ? r : "<null>";
    for (const std::string &m : messages()) out += " | " + m;
    return out;
  }
  // A failed call shows up as -1 followed by its message, while a procedure that really returns -1
  // would give "-1" alone.
  std::string int_of(const char *call) {
    messages().clear();
    std::string out = std::to_string(sm_vorlcall(call));
    for (const std::string &m : messages()) out += " | " + m;
    return out;
  }
  // "%.17g" writes enough digits to tell any two doubles apart, yet prints whole values plainly,
  // so 10 reads "10". The text does not depend on the script's decimal setting.
  std::string double_of(const char *call) {
    messages().clear();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", sm_dvorlcall(call));
    std::string out = buf;
    for (const std::string &m : messages()) out += " | " + m;
    return out;
  }
  // Each case's body as t(k) beside the helpers; t(2) run three times
  // (the first run records, the later ones take the short ways).
  void run_cases(const std::string &helpers, const Case *cases, size_t count) {
    // Script state and both options are put back once for each case, not between its three runs. A
    // body that changes an option or a module variable must therefore set it again at its start or
    // restore it at its end, or the second run would give another text than the first.
    for (size_t i = 0; i < count; ++i) {
      const Case &c = cases[i];
      fw::script::vorl_reset();
      sm_option(DECIMAL_PLACES, EDIT_DECIMALS_FREE);
      sm_option(OCTAL_SUPPORT, 0);
      module(helpers + "string proc t(k)\n  vars s, w(3), n, i, out\n  n = 0\n" + c.body + "\n", "m");
      // "{s}" in a value stands for the 240 characters the long cases build.
      std::string want = c.want;
      // Replaces one marker per pass until none is left. This ends because the inserted text holds
      // no "{s}" itself.
      for (size_t at; (at = want.find("{s}")) != std::string::npos;) want.replace(at, 3, kLong);
      // EXPECT rather than ASSERT lets the other runs and cases go on after a mismatch, and the
      // run number tells whether the first run or only a later one differs.
      for (int run = 0; run < 3; ++run) EXPECT_EQ(text_of("t(2)"), want) << c.body << "\nrun " << run;
    }
  }
};

// Several helpers exist for their side effects: setg changes g but returns its argument, while oct
// and dec change an option and return empty text, so they can stand inside a concatenation without
// adding to it. ns has no return statement, and its value reads as empty text. down ends its
// recursion in bad, which fails on a + "x", so the error arises several calls deep.
const char *const kCallHelpers =
    "vars g, n\n"
    "string proc idx(a)\n  return \"[\" ## a ## \"]\"\n"
    "string proc two(a, b)\n  return a ## \"|\" ## b\n"
    "string proc setg(a)\n  g = \"zz\"\n  return a\n"
    "proc num(a)\n  return a\n"
    "string proc ns(a)\n  n = a\n"
    "string proc s007(a)\n  return \"007\"\n"
    "string proc rec(k)\n  if k <= 0\n    return \".\"\n  return idx(k) ## rec(k - 1) ## idx(k)\n"
    "proc fib(k)\n  if k < 2\n    return k\n  return fib(k - 1) + fib(k - 2)\n"
    "string proc down(k)\n  if k <= 0\n    return bad(k)\n  return idx(k) ## down(k - 1)\n"
    "proc bad(a)\n  return a + \"x\"\n"
    "string proc oct(o)\n  n = sm_option(88, o)\n  return \"\"\n"
    "string proc dec(d)\n  n = sm_option(78, d)\n  return \"\"\n"
    "proc len9(a, b, c, d, e, f, h, i, j)\n  return 9\n"
    "string proc many(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20)\n"
    "  return a8 ## \"|\" ## a9 ## \"|\" ## a20\n";

// Arguments handed to a call in an expression: texts byte for byte as
// the argument's item reads, numbers as the number settings write them.
TEST_F(QuickPaths2Test, CallArgumentsAsTheCalleeReadsThem) {
  const char *long_s = "s = \"\"\nfor i = 1 while i <= 24\n  s = s ## \"abcdefghij\"\n";
  const std::string fill = long_s;
  // Texts must arrive as they are stored: "007" keeps its zeros, " 7  " loses its trailing blanks,
  // and "abcdef" put in w arrives as "abc". Computed numbers follow the decimal setting: k * 1.5
  // gives "3" when free and "3.00" after dec(2), while plain k stays "2" and k == 2 stays "1".
  // Bodies that switch an option halfway check that arguments before and after the switch are
  // written differently, and they end by switching it back for the next run.
  static std::string bodies[] = {
      "s = \"007\"\nreturn idx(s)",
      "s = \" 7  \"\nreturn idx(s)",
      "w = \"abcdef\"\nreturn idx(w)",
      "return idx(k * 1.5)",
      "n = dec(2)\nreturn idx(k * 1.5)",
      "return idx(k * 1.5) ## dec(2) ## idx(k * 1.5) ## dec(257)",
      "n = dec(2)\nreturn idx(k)",
      "n = dec(2)\nreturn idx(k == 2)",
      "return idx(k == 2) ## idx(k > 5)",
      "return idx(k * -0.5 * 0)",
      "n = dec(2)\nreturn idx(k * -0.5 * 0)",
      "return idx(k * 500000000000000)",
      "return idx(k * 50000000000000)",
      "return idx(2147483647 + k)",
      "return idx(k / 3)",
      "s = \"007\"\nreturn idx(s + 0)",
      "s = \"12\"\nreturn idx(s + 0) ## idx(s)",
      "g = \"orig\"\nreturn idx(g) ## setg(g) ## idx(g)",
      "g = \"orig\"\nreturn setg(g) ## g",
      "s = \"x\"\nreturn two(s, k) ## two(k, s)",
      "s = \"\"\nreturn two(s, s) ## idx(s)",
      fill + "return \"\" ## len9(s, s, s, s, s, s, s, s, s)",
      fill + "return \"\" ## len9(s, s, s, s, s, s, s, s, k)",
      fill + "return many(s, s, s, s, s, s, s, k, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, k + 100)",
      fill + "w = \"abc\"\nreturn many(s, s, s, s, s, s, s, w, k, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, k * 1.5)",
      fill + "return s ## s ## s ## s ## s ## s ## s ## s ## s ## idx(k)",
      fill + "return idx(k) ## s ## s ## s ## s ## s ## s ## s ## s ## s ## idx(k)",
      "return idx(k) + 1",
      "return idx(k) ## idx(k) + 1",
      "g = \"orig\"\nreturn (g) ## setg(1)",
      "g = \"orig\"\nreturn g ## setg(1)",
      "g = \"5\"\nreturn (g) + num(1) ## setg(1) ## g",
      "n = dec(2)\nreturn num(k) + 1",
      "n = dec(2)\nreturn (num(k) + 1) ## \"x\"",
      "n = dec(2)\nreturn (num(k) * 3) ## \"|\" ## (num(k) - 2) ## \"|\" ## (1 + num(k))",
      "return (num(k) + 1) ## \"x\" ## (num(k) * 2000000000) ## \"x\" ## (num(k) - 2147483647 - 5)",
      "s = \"2\"\nreturn (num(k) == s) ## (num(k) == \"2.0\") ## (s == num(k))",
      "n = dec(2)\nreturn (-num(k)) ## \"|\" ## (0 - num(k)) ## \"|\" ## (num(k) * -0.5 * 0)",
      "return \"<\" ## ns(1) ## \">\"",
      "return ns(1)",
      "return ns(1) + 1",
      "return (ns(1) == \"\") ## (ns(1) == 0)",
      "return s007(1) + 1",
      "return (s007(1) == 7) ## (s007(1) == \"007\") ## s007(1)",
      "return rec(k + 1)",
      "return \"\" ## fib(k + 10)",
      "return idx(k) ## down(k)",
      "return idx(k) ## +5 ## \"|\" ## -0 ## \"|\" ## (+k) ## \"|\" ## 007 ## \"|\" ## 1.50 ## \"|\" ## 0x1F "
      "## \"|\" ## (-k)",
      "return +5 ## \"|\" ## -0 ## \"|\" ## (+k) ## \"|\" ## 007 ## \"|\" ## 1.50 ## \"|\" ## 0x1F ## \"|\" "
      "## (-k) ## idx(k)",
      "return idx(k) ## (007) ## (+5) ## \"|\" ## (1.50 + 0) ## (k * 1.0)",
      "n = oct(1)\nreturn idx(k) ## 010 ## \"|\" ## (010 + 0) ## \"|\" ## idx(010)",
      "s = \"010\"\nreturn idx(k) ## (s + 0) ## oct(1) ## (s + 0) ## idx(s + 0) ## oct(0)",
      "s = \" 12 \"\nw = \"-0\"\n"
      "return idx(k) ## (s + 0) ## \"|\" ## (w + 0) ## \"|\" ## (s == 12) ## (w == 0) ## idx(s) ## idx(w)",
      "s = \"007\"\nreturn (s == 7) ## (s == \"7\") ## idx(k) ## (s == 7) ## (s == \"7\") ## (s == \"007\")",
      "return idx(k) ## nosuch(1)",
      "return idx(k) ## bad(k)",
      "return idx(k) ## idx(1 + \"a\")",
      "return oct(1) ## (010 + 0) ## idx(010) ## oct(0)",
      "return dec(2) ## (1.5 + 0) ## idx(3 / 2)",
  };
  // The argument texts of one call have a total limit, which two cases bracket: nine texts of 240
  // characters (2160) fail, eight and a "2" (1921) pass. Plain variables in a concatenation are
  // read after the calls beside them have run: with g = "orig", g ## setg(1) gives "zz1". An
  // argument is taken before its call changes the variable, so setg(g) ## g gives "origzz". A
  // string procedure used as a number is a type mismatch even when its text is "007".
  static const char *const wants[] = {
      "[007]",
      "[ 7]",
      "[abc]",
      "[3]",
      "[3.00]",
      "[3][3.00]",
      "[2]",
      "[1]",
      "[1][0]",
      "[0]",
      "[0.00]",
      "[1000000000000000]",
      "[100000000000000]",
      "[2147483649]",
      "[0.666666666666667]",
      "[7]",
      "[12][12]",
      "[orig]orig[zz]",
      "origzz",
      "x|22|x",
      "|[]",
      "<null> | Unexpected end of line at line 45 of m (proc t(k)) : return \"\" ##  <<here>> len"
          "9(s, s, s, s, s, s, s, s, s)",
      "9",
      "2|1|102",
      "abc|2|3",
      "{s}{s}{s}{s}{s}{s}{s}{s}{s}[2]",
      "[2]{s}{s}{s}{s}{s}{s}{s}{s}{s}[2]",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return  <<here>> idx(k) + 1",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return  <<here>> idx(k) ## idx(k) + 1",
      "zz1",
      "zz1",
      "<null> | Type mismatch at line 43 of m (proc t(k)) : return ( <<here>> g) + num(1) ## setg"
          "(1) ## g",
      "3.00",
      "3.00x",
      "6.00|0.00|3.00",
      "3x4000000000x-2147483650",
      "<null> | Type mismatch at line 43 of m (proc t(k)) : return (num(k) == s) ## ( <<here>> nu"
          "m(k) == \"2.0\") ## (s == num(k))",
      "-2.00|-2.00|0.00",
      "<>",
      "",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return  <<here>> ns(1) + 1",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return (ns(1) == \"\") ## ( <<here>> "
          "ns(1) == 0)",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return  <<here>> s007(1) + 1",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return ( <<here>> s007(1) == 7) ## (s"
          "007(1) == \"007\") ## s007(1)",
      "[3][2][1].[1][2][3]",
      "144",
      "[2][2][1]-1 | Type mismatch at line 28 of m (proc bad(a)) : return a +  <<here>> \"x\"",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return idx(k) ## +5 ## \"|\" ## - <<h"
          "ere>> 0 ## \"|\" ## (+k) ## \"|\" ## 007 ## \"|\" ## 1.50 ## \"|\" ## 0x1F ## \"|\" ## (-k"
          ")",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return +5 ## \"|\" ## - <<here>> 0 ##"
          " \"|\" ## (+k) ## \"|\" ## 007 ## \"|\" ## 1.50 ## \"|\" ## 0x1F ## \"|\" ## (-k) ## idx(k"
          ")",
      "[2]75|1.52",
      "[2]8|8|[8]",
      "[2]108[8]",
      "[2]12|0|11[ 12][-0]",
      "10[2]101",
      "<null> | File not found (nosuch)  | File not found at line 42 of m (proc t(k)) : return id"
          "x(k) ##  <<here>> nosuch(1)",
      "[2]-1 | Type mismatch at line 28 of m (proc bad(a)) : return a +  <<here>> \"x\"",
      "<null> | Type mismatch at line 42 of m (proc t(k)) : return idx(k) ## idx(1 +  <<here>> \""
          "a\")",
      "8[8]",
      "1.50[1.50]",
  };
  // Bodies and wants are paired by index alone. This catches a missing entry at compile time but
  // not two entries in the wrong order, so insert new cases at the same place in both.
  static_assert(std::size(bodies) == std::size(wants));
  std::vector<Case> cases;
  // c_str() points into the static array, which is not changed afterwards, so the pointers stay
  // valid while the cases run.
  for (size_t i = 0; i < std::size(bodies); ++i) cases.push_back({bodies[i].c_str(), wants[i]});
  run_cases(kCallHelpers, cases.data(), cases.size());
}

// A return of a plain variable from a number procedure.
TEST_F(QuickPaths2Test, ReturnedVariablesAsTheyRead) {
  // The same body is compiled as an int procedure r and a double procedure d, because the return
  // type decides what fits. With x = 2147483647 + 2, d returns 2147483649 but r fails with -1 and
  // a type mismatch. Returning a fresh or redeclared variable fails in both, since an empty value
  // is no number. With option 78 at 2, the string caller writes r's result as "2" and d's as
  // "2.00".
  const struct {
    const char *proc;  // r(k)'s body
    const char *want;  // r(2) as an int, as a double, and through a string caller
  } cases[] = {
      {"vars x\nx = k * 5\nreturn x", "10 / 10 / <10>10"},
      {"vars x\nx = 0 - k\nreturn x", "-2 / -2 / <-2>-2"},
      {"vars x\nx = 999999999 + k\nreturn x", "1000000001 / 1000000001 / <1000000001>1000000001"},
      {"vars x\nx = 2147483647 + k\n"
          "return x", "-1 | Type mismatch at line 5 of m (proc r(k)) : return  <<here>> x / 2147483649 / <-1>2147"
          "483649 | Type mismatch at line 5 of m (proc r(k)) : return  <<here>> x"},
      {"vars x\nx = \"007\"\nreturn x", "7 / 7 / <7>7"},
      {"vars x\nx = \"010\"\nn = sm_option(88, 1)\nreturn x", "8 / 8 / <8>8"},
      {"vars x(2)\nx = 123\nreturn x", "12 / 12 / <12>12"},
      {"vars x[3]\nx[2] = 9\nx = 4\nreturn x", "4 / 4 / <4>4"},
      {"vars x[3]\nx[2] = 9\n"
          "return x", "-1 | Type mismatch at line 5 of m (proc r(k)) : return  <<here>> x / -1 | Type mismatch at"
          " line 9 of m (proc d(k)) : return  <<here>> x / <-1>-1 | Type mismatch at line 5 of m (pro"
          "c r(k)) : return  <<here>> x | Type mismatch at line 9 of m (proc d(k)) : return  <<here>>"
          " x"},
      {"n = sm_option(78, 2)\nreturn k", "2 / 2 / <2>2.00"},
      {"vars x\nx = k * 1.0\nreturn x", "2 / 2 / <2>2"},
      {"vars x\nx = k\nx = x ## \"\"\nreturn x", "2 / 2 / <2>2"},
      {"vars x\nx = 7\nvars x\n"
          "return x", "-1 | Type mismatch at line 6 of m (proc r(k)) : return  <<here>> x / -1 | Type mismatch at"
          " line 11 of m (proc d(k)) : return  <<here>> x / <-1>-1 | Type mismatch at line 6 of m (pr"
          "oc r(k)) : return  <<here>> x | Type mismatch at line 11 of m (proc d(k)) : return  <<here"
          ">> x"},
      {"vars x\nx = 7\nif k > 1\n  return x\nreturn 0", "7 / 7 / <7>7"},
  };
  for (const auto &c : cases) {
    fw::script::vorl_reset();
    sm_option(DECIMAL_PLACES, EDIT_DECIMALS_FREE);
    sm_option(OCTAL_SUPPORT, 0);
    module(std::string("vars n\nproc r(k)\n") + c.proc + "\ndouble proc d(k)\n" + c.proc +
               "\nstring proc c(k)\n  return \"<\" ## r(k) ## \">\" ## d(k)\n",
           "m");
    for (int run = 0; run < 3; ++run) {
      std::string got = int_of("r(2)") + " / " + double_of("d(2)") + " / " + text_of("c(2)");
      // Some bodies leave option 78 or 88 changed; putting both back here lets the next run begin
      // from the same settings as the first.
      sm_option(DECIMAL_PLACES, EDIT_DECIMALS_FREE);
      sm_option(OCTAL_SUPPORT, 0);
      EXPECT_EQ(got, c.want) << c.proc << "\nrun " << run;
    }
  }
}

// A for loop's variable: its step goes where the name leads at each pass.
TEST_F(QuickPaths2Test, LoopVariablesStepWhereTheirNamesLead) {
  // A step must go to the element or variable the name stands for at that moment. In the body that
  // loops over a[2], a[1] must stay empty. When "vars x" runs inside the loop at n == 2, the next
  // step starts from an empty value and gives 1, so the passes read 1, 2, 1, 2, 3. With gl the
  // same declaration makes a local that hides the global, and the steps move over to it.
  static std::string bodies[] = {
      "vars a[200]\nfor a[150] = 1 while a[150] <= 3\n  out = out ## a[150]\nreturn out ## \"/\" ## a[150]",
      "vars a[3]\nfor a[2] = 1 while a[2] <= 3\n  out = out ## a[2] ## a[1]\nreturn out ## \"/\" ## a[2]",
      "vars j(1)\nfor j = 7 while j < 12\n{\n  out = out ## j ## \",\"\n  n = n + 1\n  if n > 6\n    break\n}\n"
      "return out",
      "vars x\nn = sm_option(78, 2)\nfor x = 0 while x < 2 step 0.5\n  out = out ## x ## \",\"\nreturn out ## x",
      "vars x\nfor x = \"007\" while x < 10\n  out = out ## x ## \",\"\nreturn out ## x",
      "vars x\nfor x = 1 while x <= 3\n{\n  out = out ## x\n  n = n + 1\n  if n == 2\n    vars x\n  if n > 6\n"
      "    break\n}\nreturn out ## \"/\" ## x ## \"/\" ## gl",
      "for gl = 1 while gl <= 3\n{\n  out = out ## gl\n  n = n + 1\n  if n == 2\n    vars gl\n  if n > 6\n"
      "    break\n}\nreturn out ## \"/\" ## gl",
      "vars x\nfor x = 2147483646 while x > 0\n{\n  out = out ## x ## \",\"\n  n = n + 1\n  if n > 3\n    break\n"
      "}\nreturn out",
      "vars x\nfor x = 999999998 while x < 1000000001\n  out = out ## x ## \",\"\nreturn out",
  };
  // The one-character j shows that a step continues from the stored text: 9 + 1 is cut to "1", and
  // the loop goes on with 2, 3, 4 until n passes 6. Steps go past 2147483647 without wrapping, and
  // a step of 0.5 reads "0.5" even with option 78 at 2. A quoted "007" is refused as a start
  // value.
  static const char *const wants[] = {
      "123/4",
      "123/4",
      "7,8,9,1,2,3,4,",
      "0,0.5,1,1.5,2",
      "<null> | Type mismatch at line 6 of m (proc t(k)) : for x =  <<here>> \"007\"",
      "12123/4/",
      "12123/4",
      "2147483646,2147483647,2147483648,2147483649,",
      "999999998,999999999,1000000000,",
  };
  static_assert(std::size(bodies) == std::size(wants));
  std::vector<Case> cases;
  for (size_t i = 0; i < std::size(bodies); ++i) cases.push_back({bodies[i].c_str(), wants[i]});
  run_cases("global gl\n", cases.data(), cases.size());
}

// Declarations of plain names: long names cut as always, locals made
// fresh whatever their pooled variable held.
TEST_F(QuickPaths2Test, DeclaredNamesAndFreshLocals) {
  // Names that agree in their first 31 characters are one variable: the names ending in _1 and _2
  // share a value, so the later "two" wins, and lp's parameter is found under a name with another
  // ending. The calls to big leave long text in its locals just before fresh, fresh2 and fresh3
  // declare their own.
  static std::string bodies[] = {
      "vars abcdefghijabcdefghijabcdefghij_1\nvars abcdefghijabcdefghijabcdefghij_2\n"
      "abcdefghijabcdefghijabcdefghij_1 = \"one\"\nabcdefghijabcdefghijabcdefghij_2 = \"two\"\n"
      "return abcdefghijabcdefghijabcdefghij_1",
      "return lp(\"v\") ## \"/\" ## lp(\"w\")",
      "n = big(k)\nreturn fresh(k)",
      "n = big(k)\nreturn fresh2(k)",
      "n = big(k)\nreturn fresh3(k)",
      "vars y\ny = 5\nvars y\nreturn y ## \"|\"",
      "ga = \"G\"\nreturn r2(3) ## \"/\" ## ga ## \"/\" ## r2(4) ## \"/\" ## ga",
      "ga = \"G\"\nreturn r3(3) ## \"/\" ## ga ## \"/\" ## r3(2) ## \"/\" ## ga",
  };
  // big fills z with 250 characters, so leftovers would be visible in the y(100, 5) that fresh
  // reads. fresh2 writes at position 100 of an empty y, where the gap before it must be filled
  // with blanks and not old text. r2 declares ga only at k == 1 and k == 3, so the same statements
  // reach a local at one depth and the global at another. r3 declares ga at each depth, but in a
  // different order and number.
  const char *helpers =
      "global ga\n"
      "string proc r2(k)\n  if k == 1\n    vars ga\n  if k == 3\n    vars ga\n  ga = \"<\" ## k ## \">\"\n"
      "  if k > 0\n    return ga ## r2(k - 1) ## ga\n  return ga\n"
      "string proc r3(k)\n  if k == 2\n  {\n    vars q, ga\n  }\n  else\n  {\n    vars ga, q\n  }\n"
      "  if k == 1\n    vars q2, q3, q\n  ga = \"<\" ## k ## \">\"\n  q = k\n"
      "  if k > 0\n    return ga ## q ## r3(k - 1) ## ga ## q\n  return ga ## q\n"
      "string proc lp(abcdefghijabcdefghijabcdefghijXYZ)\n  return abcdefghijabcdefghijabcdefghijXQQ\n"
      "proc big(k)\n  vars z, z2\n  z = \"\"\n  for z2 = 1 while z2 <= 25\n    z = z ## \"0123456789\"\n"
      "  return 0\n"
      "string proc fresh(k)\n  vars y\n  return y ## \"|\" ## y(100, 5) ## \"|\"\n"
      "string proc fresh2(k)\n  vars y\n  cat y(100, 3) \"ab\"\n  return y ## \"|\" ## y(99, 5) ## \"|\"\n"
      "string proc fresh3(k)\n  vars y[2]\n  return y[1] ## \"|\" ## y[2] ## \"|\"\n";
  // In r2(3), depths 3 and 1 have their own ga, while depths 2 and 0 share the global. Depth 0
  // writes "<0>" last, and depth 2 reads ga only after its inner call, so it shows "<0>" on both
  // sides and not "<2>". In r3 each depth keeps its own value, and the global is still "G" at the
  // end.
  static const char *const wants[] = {
      "two",
      "v/w",
      "||",
      "                                                                                          "
          "         ab| ab|",
      "||",
      "|",
      "<3><0><1><0><1><0><3>/<0>/<0><3><0><1><0><1><0><3><0>/<0>",
      "<3>3<2>2<1>1<0>0<1>1<2>2<3>3/G/<2>2<1>1<0>0<1>1<2>2/G",
  };
  static_assert(std::size(bodies) == std::size(wants));
  std::vector<Case> cases;
  for (size_t i = 0; i < std::size(bodies); ++i) cases.push_back({bodies[i].c_str(), wants[i]});
  run_cases(helpers, cases.data(), cases.size());
}

// Calls after a call that loaded or unloaded modules or made a global of
// a called name: each name decided again.
TEST_F(QuickPaths2Test, CallsAfterACallThatChangedNames) {
  // ld unloads lib, writes a new two-line source for f into src with the version number in it, and
  // loads it again, so f's text tells which version ran. mk creates a global with the name of the
  // procedure gf, after which gf(2) means a substring of that global and no longer a call.
  const char *helpers =
      "global src[3], out2, made\n"
      "string proc ld(v)\n  vars r\n  r = sm_vorlunload(\"lib\")\n"
      "  src[1] = \"string proc f(a)\"\n  src[2] = \"  return \\\"v\" ## v ## \"\\\" ## a\"\n"
      "  r = sm_n_vorlpublic(\"src\", \"lib\")\n  return \"/\"\n"
      "string proc un(name)\n  vars r\n  r = sm_vorlunload(name)\n  return \"/\" ## r ## \"/\"\n"
      "string proc mk(a)\n  global gf\n  gf = \"abcdef\"\n  return \"\"\n"
      "string proc gf(a)\n  return \"call\" ## a\n"
      "string proc idx(a)\n  return \"[\" ## a ## \"]\"\n";
  // The first two bodies begin with ld(1) because the run before left lib at version 3 or
  // unloaded.
  static std::string bodies[] = {
      "n = ld(1)\nreturn f(1) ## ld(k) ## f(2) ## ld(3) ## f(3)",
      "n = ld(1)\nreturn f(1) ## un(\"lib\") ## f(2)",
      "return mk(1) ## gf(2) ## idx(k)",
  };
  // v11, v22 and v33 show that each call of f reached the module loaded just before it, within a
  // single expression. "bcdef" is "abcdef" from its second character; a call of gf would have
  // given "call2".
  static const char *const wants[] = {
      "v11/v22/v33",
      "<null> | File not found (f)  | File not found at line 25 of m (proc t(k)) : return f(1) ##"
          " un(\"lib\") ##  <<here>> f(2)",
      "bcdef[2]",
  };
  static_assert(std::size(bodies) == std::size(wants));
  std::vector<Case> cases;
  for (size_t i = 0; i < std::size(bodies); ++i) cases.push_back({bodies[i].c_str(), wants[i]});
  run_cases(helpers, cases.data(), cases.size());
}

// With a screen open, names that are fields: a loop's variable, a returned
// name, a name before "(" (a substring), each against a local of the name
// made in some runs and not in others.
class QuickPathsScreenTest : public fwtest::ExecTest {
 protected:
  // The message texts are set here because the script errors that text_of collects are built from
  // them; the base set-up must come first.
  void SetUp() override {
    fwtest::ExecTest::SetUp();
    fw::script::vorl_reset();
    reg_install_builtins();
    sm_msg_set(32880, "%s at line %d of %s: %s");
    sm_msg_set(32850, "File not found");
    sm_msg_set(32882, "%s at line %d of %s: %s <<here>> %s");
    sm_msg_set(32894, "Type mismatch");
  }
  // Clears the same four messages that SetUp sets, so a number added there belongs in this list
  // too.
  void TearDown() override {
    fw::script::vorl_reset();
    for (int n : {32880, 32850, 32882, 32894}) sm_msg_set(n, nullptr);
    fwtest::ExecTest::TearDown();
  }
  // Does the same as the helper of that name in QuickPaths2Test, repeated because this class
  // builds on ExecTest and reads its message list.
  std::string text_of(const char *call) {
    fwtest::messages().clear();
    const char *r = sm_svorlcall(call);
    std::string out = r ? r : "<null>";
    for (const std::string &m : fwtest::messages()) out += " | " + m;
    return out;
  }
};

TEST_F(QuickPathsScreenTest, FieldsAndLocalsOfTheirNames) {
  // Registers a function that builds the screen under the name sm_jform opens below. Field w is
  // only three characters wide, which the narrow case relies on, and idx shares its name with a
  // script procedure.
  fwtest::library()["names"] = [] {
    scr_record *s = fwtest::new_screen();
    fwtest::add_field(s, 1, 1, 10, 1, "f");
    fwtest::add_field(s, 2, 1, 3, 1, "w");
    fwtest::add_field(s, 3, 1, 10, 1, "idx");
    return s;
  };
  ASSERT_EQ(sm_jform("names"), 0);
  // flag decides whether a local of the field's name is declared, so the same statement writes the
  // field in one call and the local in the next. In sub, idx names a procedure as well, yet idx(k)
  // must give the substring from k on, whether idx is the field or the local.
  const char *procs =
      "string proc idx(a)\n  return \"[\" ## a ## \"]\"\n"
      "proc r(flag, k)\n  if flag\n    vars f\n  f = k * 5\n  return f\n"
      "string proc sr(flag, k)\n  return \"<\" ## r(flag, k) ## \">\"\n"
      "string proc loop(flag)\n  vars out, n\n  n = 0\n  for f = 1 while f <= 3\n  {\n    out = out ## f\n"
      "    n = n + 1\n    if n == 2 && flag\n      vars f\n    if n > 6\n      break\n  }\n  return out ## \"/\" ## f\n"
      "string proc narrow(k)\n  vars out, n\n  n = 0\n  for w = 998 while w < 1002\n  {\n"
      "    out = out ## w ## \",\"\n    n = n + 1\n    if n > 5\n      break\n  }\n  return out\n"
      "string proc sub(flag, k)\n  if flag\n    vars idx\n  idx = \"abcdef\"\n  return idx(k) ## \"|\" ## idx(k + 1)\n";
  ASSERT_EQ(sm_d_vorlpublic(procs, 0, "names"), 0);
  // Calls with flag 0 and 1 alternate, so a choice of field or local kept from the call before
  // would show. In loop(1) the field stops at 2, and the new local runs through 1, 2, 3 and ends
  // at 4. In narrow, 1000 is cut to "100" by the field's width, so the loop goes on from 101 until
  // its counter stops it.
  const struct {
    const char *call;
    const char *want;
  } cases[] = {
      {"sr(0, 2)", "<10> | f=10/"},
      {"sr(1, 3)", "<15> | f=/"},
      {"sr(0, 4)", "<20> | f=20/"},
      {"loop(0)", "123/4 | f=4/"},
      {"loop(1)", "12123/4 | f=2/"},
      {"loop(0)", "123/4 | f=4/"},
      {"narrow(1)", "998,999,100,101,102,103, | f=/"},
      {"sub(0, 2)", "bcdef|cdef | f=/abcdef"},
      {"sub(1, 3)", "cdef|def | f=/"},
      {"sub(0, 4)", "def|ef | f=/abcdef"},
  };
  // Repeating the whole list also lets the first call follow the last one, with all procedures
  // already run.
  for (int round = 0; round < 3; ++round)
    for (const auto &c : cases) {
      char value[64] = "";
      // Both fields are emptied before each call, so an empty value afterwards means that the
      // script wrote to its local and left the field alone.
      ASSERT_EQ(sm_n_putfield("f", ""), 0);
      ASSERT_EQ(sm_n_putfield("idx", ""), 0);
      const std::string got = text_of(c.call);
      // The fields are read back after the call, because the returned text alone cannot show
      // whether the field or a local was written: sr(1, 3) returns "<15>" while f stays empty.
      sm_n_getfield(value, "f");
      std::string fields = std::string(value) + "/";
      sm_n_getfield(value, "idx");
      fields += value;
      EXPECT_EQ(got + " | f=" + fields, c.want) << c.call << " round " << round;
    }
  sm_close_screen();
}

}  // namespace
