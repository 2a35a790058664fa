// The expression evaluator: values, errors and their positions, on a small
// screen whose fields the expressions read.
#include <gtest/gtest.h>

#include <string>

#include "executive/amounts.h"
#include "executive/field_values.h"
#include "foundation/runtime_options.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/messages.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_core.h"
#include "script/calc.h"
#include "script/calc_internal.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_modules.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

using namespace fwtest;

namespace {

// The case f(2) expects 2, so an argument left out has to arrive as 0.
int f_add(int a, int b) { return a + b; }
// Tells a null pointer (2) from a text, even an empty one (1). That separates h(@NULL) from h('')
// and h().
int h_null(const char *s) { return s ? 1 : 2; }
std::string g_whole;
// Keeps a copy of the text, as the test compares it long after the call has ended. The 9 is what
// makes w(1, x) + 1 come to 10.
int w_whole(const char *text) {
  g_whole = text;
  return 9;
}

// A script procedure that notes the texts it was given in a global.
const char *const kScriptProc =
    "proc g\n"
    "  parms a, b\n"
    "  global g_args\n"
    "  cat g_args :a \"|\" :b\n"
    "  return 42\n";

// The prefix makes the kind part of the comparison: i:3 and d:3 differ although both numbers print
// as 3. VV_STRING and VV_TEXT share the prefix s, so these tests do not tell them apart, and a
// null text shows as an empty one.
std::string show(const vorl_value &v) {
  char text[340];
  switch (v.kind) {
    case VV_INT: return std::string("i:") + calc_number_text(&v, text);
    case VV_BOOL: return std::string("b:") + calc_number_text(&v, text);
    case VV_DOUBLE: return std::string("d:") + calc_number_text(&v, text);
    case VV_STRING:
    case VV_TEXT: return std::string("s:") + (v.payload.s ? v.payload.s : "");
    default: return "kind " + std::to_string(v.kind);
  }
}

// One screen with ten named fields serves the tests. Field numbers matter, because cases pass them
// as context: the five elements of arr take 2 to 6, so idx, the third field added, is number 7.
class CalcTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen(20, 60);
    add_field(s, 0, 0, 10, 1, "x");     // 1
    arr = add_field(s, 1, 0, 4, 5, "arr");  // 2..6
    add_field(s, 6, 0, 4, 1, "idx");    // 7
    add_field(s, 7, 0, 6, 1, "num");    // 8
    add_field(s, 8, 0, 6, 1, "num2");   // 9
    amt = add_field(s, 9, 0, 12, 1, "amt");   // 10
    date = add_field(s, 10, 0, 10, 1, "d");   // 11
    add_field(s, 11, 0, 4, 1, "yes");   // 12
    add_field(s, 12, 0, 4, 1, "a");     // 13
    add_field(s, 13, 0, 4, 1, "b");     // 14
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
    // Amount format: maximum and minimum decimals 2, separator ",", "." rounding.
    edit_amount_format f{};
    f.fill = ' ';
    f.rounding = '.';
    f.decimal_mark = '.';
    f.min_decimals = f.max_decimals = 2;
    f.separator = ',';
    f.placement = 'l';
    // This format is what lets the field's text 1,234.50 be read as 1234.5. The same characters in
    // a quoted literal have no format and are expected to fail as a number.
    ASSERT_EQ(ext_edit_set(&amt->ext, ED_AMOUNT, &f, EDIT_AMOUNT_SIZE), 0);
    // Day comes first in the field, so 02.01.2003 is the second of January. The literal in
    // @date(1/2/2003) puts the month first, and the two have to compare equal.
    ASSERT_EQ(ext_edit_set_str(&date->ext, ED_UDATETIME, "n%d.%m.%4y"), 0);
    // The substring cases cut this text, counting from 1: x(2,3) gives ell, and x(9,3) starts past
    // the end and gives an empty text.
    put("x", "hello");
    // Elements hold ten times their number, so a result shows which one was read: 30 is arr[3].
    // Their sum is 150, which @sum(arr, 1) raises to 151.
    for (int i = 1; i <= 5; ++i) sm_o_putfield(2, i, std::to_string(i * 10).c_str());
    // Used as a subscript: arr[idx[1]] becomes arr[2] and gives 20.
    put("idx", "2");
    put("num", "5.00");
    put("num2", "5.50");
    put("amt", "1,234.50");
    put("d", "02.01.2003");
    // Read alone the field gives its text, but under ! it counts as true, so !yes is 0.
    put("yes", "yes");
    put("a", "1");
    put("b", "2");
    // The letters in parentheses are the parameter types, i for an integer and s for a text. The
    // row w has none, so its function receives the text of the call instead of separate arguments.
    std::vector<reg_func_entry> rows = {{"f(i,i)", fw::script::reg_fn(&f_add), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
                                        {"h(s)", fw::script::reg_fn(&h_null), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
                                        {"w", fw::script::reg_fn(&w_whole), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0}};
    // Must match the number of rows above, as sm_install gets a bare pointer to them.
    int count = 3;
    sm_install(PROTO_FUNC, rows.data(), &count);
    reg_install_builtins();
    ASSERT_EQ(sm_d_vorlpublic(kScriptProc, 0, "calc_test"), 0);
  }
  void TearDown() override {
    // Script state is reset while the base fixture is still up, the reverse of the order in SetUp.
    fw::script::vorl_reset();
    ExecTest::TearDown();
  }
  // A failed ASSERT in a helper leaves just the helper, so the test itself goes on; the field name
  // in the message shows which text was not stored.
  void put(const char *name, const char *text) { ASSERT_EQ(sm_n_putfield(name, text), 0) << name; }

  scr_record *s = nullptr;
  fld_record *arr = nullptr, *amt = nullptr, *date = nullptr;
};

// Rows give the members in this order, so a case that needs a later one spells out those before
// it. In {"arr[-1]", "i:40", -1, 2, 5} the -1 skips the position check, and field 2 with
// occurrence 5 is the context, so the subscript means element 4.
struct Case {
  const char *text;
  const char *expect;   // value shown as kind:text, or "error N"
  int error_at = -1;    // offset of the fault in the text; -1 not checked
  int field = 0, occurrence = 0, flags = 0;
  uint32_t wanted = 0;  // target kind
  const char *rest = "";  // text left after the expression
};

std::string run(const Case &c, std::string *rest, int *error_at) {
  vorl_value v{};
  // The kind is an input as well as an output: with VV_INT set beforehand 2147483647.0 comes back
  // as an integer, while 5.50 and 2147483648.0 are refused. With 0 the expression decides.
  v.kind = c.wanted;
  const char *cursor = c.text;
  // Stays null when the evaluator reports no position, and *error_at is then -1.
  const char *where = nullptr;
  int rc = calc_eval(&v, c.field, c.occurrence, &cursor, c.flags, &where);
  *rest = cursor;
  *error_at = where ? static_cast<int>(where - c.text) : -1;
  // Codes 0 and 1 both come with a value; other codes are shown as their message number.
  std::string out = rc == 0 || rc == 1 ? show(v) : "error " + std::to_string(rc);
  // Released after show has copied the text, and after a failed evaluation too.
  calc_value_free(&v);
  return out;
}

TEST_F(CalcTest, ExpressionsGiveTheirValuesOrTheirFirstFault) {
  // A named string, because the cases keep the pointer from c_str() and need it valid until the
  // loop is done.
  const std::string dz = "error " + std::to_string(SM_DZERO);
  // Some results show the grouping. 2 ^ 3 ^ 2 works from the right, 2 ^ 9 = 512, where grouping
  // from the left would give 64. In - 2 ^ 2 the power comes before the sign, hence -4. In 1 | 6 &
  // 3 the & goes first: 6 & 3 is 2, and 1 | 2 is 3. Arithmetic gives doubles even for whole
  // numbers, while bit operators give integers, so the kinds differ. Error positions are offsets
  // from the start of the text: in 1 + 8 / (3 - 3) the fault is placed at 4, where the 8 stands.
  const Case cases[] = {
      // precedence and associativity
      {"2 ^ 3 ^ 2", "d:512"},
      {"2 * 3 ^ 2", "d:18"},
      {"- 2 ^ 2", "d:-4"},
      {"1 + 2 * 3", "d:7"},
      {"(1 + 2) * 3", "d:9"},
      {"10 - 4 - 3", "d:3"},
      {"7 > 3 && 2 >= 2", "b:1"},
      {"1 | 6 & 3", "i:3"},
      {"~0", "i:-1"},
      {"!0", "b:1"},
      // literals
      {"007", "i:7"},
      {"0x1F", "i:31"},
      {"0b101", "i:5"},
      {"12345678901", "d:12345678901"},
      {"2.50", "d:2.5"},
      {"'a' ## \"b\" ## `c`", "s:abc"},
      {"\"a\\\"b\"", "s:a\"b"},
      {"'a\\qb'", "s:a\\qb"},
      {"'open", "error 32896", 0},
      // division by zero, in order of evaluation
      {"7 / 0", dz.c_str(), 0},
      {"1 + 8 / (3 - 3)", dz.c_str(), 4},
      // both sides of || and && are evaluated
      {"1 || 7 / 0", dz.c_str(), 5},
      {"0 && 7 / 0", dz.c_str(), 5},
      {"2 ^ -1", "d:0.5"},
      {"0 ^ 0", "error 32864", 2},
      {"(0 - 8) ^ 0.5", "error 32864"},
      {"-8 ^ 0.5", "d:-2.82842712474619"},
      // faults of the parse
      {"1 +", "error 32861", 3},
      {"( 1 ]", "error 32897", 4},
      {"", "error 32870"},
      {"f(1 + )", "error 32865", 6},
      {"1 2", "i:1", -1, 0, 0, 0, 0, "2"},
      {"1 ) + 2", "i:1", -1, 0, 0, 0, 0, ") + 2"},
      {"1 2", "s:12", -1, 0, 0, CALC_F_JUXT_CONCAT},
      {"f(1 2)", "i:3"},
      {":\"3 + 4\"", "d:7"},
      {":\"1 2\"", "error 32799", 0},
      // fields read as numbers: 5.00 is the integer 5, 5.50 a double
      {"num", "i:5"},
      {"num = 5", "b:1"},
      {"num2", "d:5.5"},
      {"num2", "error 32894", -1, 0, 0, 0, VV_INT},
      {"2147483647.0", "i:2147483647", -1, 0, 0, 0, VV_INT},
      {"2147483648.0", "error 32894", -1, 0, 0, 0, VV_INT},
      {"amt + 0", "d:1234.5"},
      {"\"1,234.50\" + 0", "error 32894"},
      {"!yes", "b:0"},
      {"yes", "s:yes"},
      // a concatenation is a string, and a string is no number
      {"a ## b", "s:12"},
      {"a ## b + 1", "error 32894"},
      // subscripts, relative to the context occurrence when signed
      {"arr[3]", "i:30"},
      {"arr[idx[1]]", "i:20"},
      {"arr[-1]", "i:40", -1, 2, 5},
      {"arr[+0]", "i:50", -1, 2, 5},
      {"arr[-1]", "i:20", -1, 2, 3},
      {"arr[-5]", "error 32897", -1, 2, 5},
      {"arr[-1]", "error 32897", -1, 0, 0},
      // name(arguments): a substring of an item, a call of anything else
      {"x(2,3)", "s:ell"},
      {"x(2)", "s:ello"},
      {"x(9,3)", "s:"},
      {"x(0,3)", "error 32897", 0},
      {"x('a')", "error 32897", 0},
      {"x(,2)", "error 32897", 0},
      {"x(2, 'b')", "error 32897", 0},
      {"x(2, nosuch)", "error 32776", 5},
      {"f(2,3)", "i:5"},
      {"f(2)", "i:2"},
      {"g(1, 'a')", "i:42"},
      {"h(@NULL)", "i:2"},
      {"h('')", "i:1"},
      {"h()", "i:1"},
      {"w(1, x) + 1", "d:10"},
      {"sm_n_dblval('num2') * 2", "d:11"},
      {"sm_n_amt_format('amt', 99) ## amt", "s:0       99.00"},
      // @ functions
      {"@length('abc', 12)", "i:5"},
      {"@sum(arr, 1)", "d:151"},
      {"@date(1/2/2003) = @date(d)", "b:1"},
      {"@date(2/30/2003)", "error 32885", 0},
      {"@date(1/2/2003", "error 32890", 14},
      {"@widget(\"nothing\")", "error 33084"},
      {"@nosuch + 1", "error 32776"},
  };
  for (const Case &c : cases) {
    std::string rest;
    int error_at = -1;
    EXPECT_EQ(run(c, &rest, &error_at), c.expect) << c.text;
    // Cases that leave error_at at -1 say nothing about the position.
    if (c.error_at >= 0) {
      EXPECT_EQ(error_at, c.error_at) << c.text;
    }
    // True when the expected text does not begin with "error". After a fault the cursor is not
    // compared, so these cases do not fix where it stops.
    if (std::string(c.expect).rfind("error", 0) != 0) {
      EXPECT_EQ(rest, c.rest) << c.text;
    }
  }
  EXPECT_EQ(g_whole, "w(1, x)");  // a row without prototype gets the call's text
  edit_item_ref seen;
  // Depends on the case g(1, 'a') having run in the loop above: that call fills the global, with
  // the number 1 arriving as text.
  ASSERT_NE(vorl_var_find(&seen, "g_args", 1, VORL_SCOPE_GLOBAL), nullptr);
  EXPECT_STREQ(seen.data, "1|a") << "the procedure got both arguments as texts";
}

// The check works on form and on the types of literals. Division by zero, unknown names and
// subscripts out of range pass, since finding them would take values, whereas 'a' + 1 is refused
// because the literal itself shows the mismatch.
TEST_F(CalcTest, SyntaxCheckReadsNothingAndSkipsValueChecks) {
  struct Check {
    const char *text;
    int rc;
  } cases[] = {
      {"7 / 0", 0}, {"0 ^ -1", 0}, {"nosuch + arr[-9]", 0}, {"anything(1, 2) ## x", 0},
      {"1 +", SM_ORAND}, {"( 1 ]", SM_SYNTAX}, {"'a' + 1", SM_MISMATCH},
  };
  for (const Check &c : cases) {
    const char *cursor = c.text;
    EXPECT_EQ(calc_check_expr(&cursor, 0, 0, nullptr), c.rc) << c.text;
  }
}

TEST_F(CalcTest, ReferencesParseWithTheirSuffixes) {
  calc_ref r{};
  const char *text = "abcdefghijklmnopqrstuvwxyz0123456789ABCD+1";
  const char *cursor = text;
  ASSERT_EQ(calc_parse_ref(&r, &cursor, 0, 0, 0, nullptr), 0);
  // The name has 40 characters, 26 letters, 10 digits and 4 letters more. The first 31 are kept,
  // but the cursor passes them all and stops at the plus sign.
  EXPECT_STREQ(r.name, "abcdefghijklmnopqrstuvwxyz01234");
  EXPECT_EQ(cursor - text, 40);

  // A length of -1 means no substring was given and 0 that its length was left out, as in x(2). A
  // range_end of 0 means no range, and 2.. without an end gives CALC_RANGE_OPEN. A blank before @
  // ends the reference, so x @scr leaves @scr unread.
  struct RefCase {
    const char *text;
    int flags;
    uint8_t qual;
    const char *qual_name;
    uint8_t sub;
    int occurrence, range_end, start, length;
    const char *rest;
  } cases[] = {
      {"x@scr", 0, CALC_QUAL_SCREEN, "scr", 0, 0, 0, 0, -1, ""},
      {"x@*", 0, CALC_QUAL_ALL_SCREENS, "", 0, 0, 0, 0, -1, ""},
      {"x@#2", 0, CALC_QUAL_SCREEN_NO, "", 0, 0, 0, 0, -1, ""},
      {"x@@blk", 0, CALC_QUAL_LDB, "blk", 0, 0, 0, 0, -1, ""},
      {"x @scr", 0, 0, "", 0, 0, 0, 0, -1, "@scr"},
      {"arr[2..4]", CALC_F_RANGES, 0, "", CALC_SUB_GIVEN, 2, 4, 0, -1, ""},
      {"arr[2..]", CALC_F_RANGES, 0, "", CALC_SUB_GIVEN, 2, CALC_RANGE_OPEN, 0, -1, ""},
      {"arr[[3]]", 0, 0, "", CALC_SUB_GIVEN | CALC_SUB_ELEMENT, 3, 0, 0, -1, ""},
      {"arr[]", 0, 0, "", CALC_SUB_EMPTY, 0, 0, 0, -1, ""},
      {"x(2)", 0, 0, "", 0, 0, 0, 2, 0, ""},
      {"x(2,3) = 1", 0, 0, "", 0, 0, 0, 2, 3, "= 1"},
      {"nosuch(2,3)", 0, 0, "", 0, 0, 0, 2, 3, ""},
  };
  for (const RefCase &c : cases) {
    // A new reference for each case, so nothing set by the case before can satisfy a comparison.
    calc_ref ref{};
    const char *p = c.text;
    ASSERT_EQ(calc_parse_ref(&ref, &p, 0, 0, c.flags, nullptr), 0) << c.text;
    EXPECT_EQ(ref.qual_kind, c.qual) << c.text;
    EXPECT_STREQ(ref.qual_name, c.qual_name) << c.text;
    EXPECT_EQ(ref.sub_flags, c.sub) << c.text;
    EXPECT_EQ(ref.occurrence, c.occurrence) << c.text;
    EXPECT_EQ(ref.range_end, c.range_end) << c.text;
    EXPECT_EQ(ref.sub_start, c.start) << c.text;
    EXPECT_EQ(ref.sub_length, c.length) << c.text;
    EXPECT_STREQ(p, c.rest) << c.text;
  }
  // A qualifier's name as long as a screen name may be (260) is kept whole;
  // a longer one is read to its end and kept to that length.
  for (const char *at : {"@", "@@"}) {
    // One below the limit, the limit itself and one above it: 260 and 261 both end up as 260
    // characters.
    for (size_t n : {259, 260, 261}) {
      const std::string name(n, 's');
      const std::string text = "x" + std::string(at) + name;
      calc_ref ref{};
      const char *p = text.c_str();
      ASSERT_EQ(calc_parse_ref(&ref, &p, 0, 0, 0, nullptr), 0) << at << n;
      EXPECT_EQ(ref.qual_name, name.substr(0, 260)) << at << n;
      // Nothing may be left over, so the 261st character must have been read although it is not
      // kept.
      EXPECT_STREQ(p, "") << at << n;
    }
  }
  // x[0] passes the parse; what it addresses is the reader's business.
  cursor = "x[0]";
  EXPECT_EQ(calc_check_ref(&cursor, 0, 0, nullptr), 0);
  cursor = "1 + 2";
  // A number is no reference, so the parse fails at the first character instead of taking part of
  // the text.
  EXPECT_EQ(calc_parse_ref(&r, &cursor, 0, 0, 0, nullptr), SM_FNUM);
  cursor = "x y";
  // Here the whole text must be one expression. calc_eval would stop after x and leave the y to
  // its caller.
  EXPECT_EQ(calc_eval_whole(&cursor, 0, 0, nullptr), SM_EXCESS);
}

TEST_F(CalcTest, PropertiesAndObjectsResolveThroughTheQualifiers) {
  // The property registry is shared state, so it is emptied first and holds a known set whatever
  // ran before.
  fw::props::registry_reset();
  ASSERT_EQ(register_core_props(), 0);
  // The five cases that expect 10 reach the same field, x, which was added first and is 10 wide:
  // by name, through @widget, by number and with the property name given as a string.
  struct ObjCase {
    const char *text;
    const char *expect;
  } cases[] = {
      {"x->length", "i:10"},
      {"@widget(\"x\")->length", "i:10"},
      {"@widget(\"nothing\")->hidden", "error 33084"},
      {"#1->length", "i:10"},
      {"@field_num(1)->length", "i:10"},
      {"x->nosuchproperty", "error 32876"},
      {"x->@property(\"length\")", "i:10"},
  };
  for (const ObjCase &c : cases) {
    std::string rest;
    int at = -1;
    EXPECT_EQ(run(Case{c.text, c.expect}, &rest, &at), c.expect) << c.text;
  }
}

TEST_F(CalcTest, ShortExpressionsAllocateNothingOnceWarm) {
  // Between them the texts use arithmetic, concatenation, comparison, subscripts and a substring.
  // The third joins 20, he and z, which equals 20hez.
  const char *texts[] = {"1 + 2 * 3", "'ab' ## 'cd' = 'abcd'", "arr[2] ## x(1,2) ## 'z' = '20hez'", "arr[3] / 2 + num", "num2 * 2 > 10"};
  fw::script::calc_reset();  // cold pools: the first rounds fill them
  for (int round = 0; round < 2; ++round)
    for (const char *t : texts) {
      // Each evaluation needs a new cursor, because calc_eval moves it to the end of what it read.
      // The null first argument asks for no result.
      const char *cursor = t;
      EXPECT_LE(calc_eval(nullptr, 0, 0, &cursor, 0, nullptr), 1) << t;
    }
  const long before = fw::script::value_pool_allocations();
  // Guards the comparison at the end: a counter that stayed at 0 would pass it without proving
  // anything.
  EXPECT_GT(before, 0);
  for (int round = 0; round < 20; ++round)
    for (const char *t : texts) {
      const char *cursor = t;
      vorl_value v{};
      EXPECT_LE(calc_eval(&v, 0, 0, &cursor, 0, nullptr), 1) << t;
      // Without this release the values would keep their buffers and later rounds would have to
      // allocate new ones.
      calc_value_free(&v);
    }
  EXPECT_EQ(fw::script::value_pool_allocations(), before);
}

// A call whose later argument fails releases the values it already took
// from the earlier ones: a failing expression, again and again, allocates
// nothing once warm either.
TEST_F(CalcTest, AFailedArgumentReleasesTheArgumentsBeforeIt) {
  // The third argument is the one that fails, after a string and a number have been taken. SM_FNUM
  // is the expected code in each round.
  const char *text = "nosuchproc('x', 1, nosuchfield)";
  auto once = [&] {
    const char *cursor = text;
    EXPECT_EQ(calc_eval(nullptr, 0, 0, &cursor, 0, nullptr), SM_FNUM);
  };
  // Two rounds warm the pools before the count is taken; the twenty after it must not add to it.
  once();
  once();
  const long before = fw::script::value_pool_allocations();
  for (int round = 0; round < 20; ++round) once();
  EXPECT_EQ(fw::script::value_pool_allocations(), before);
}

}  // namespace

TEST_F(CalcTest, ScreenQualifiedNamesAndBlankEndedExpressions) {
  fw::props::registry_reset();
  ASSERT_EQ(register_core_props(), 0);
  // Gives the fixture's screen the name that the main! cases look up.
  s->name = sm_strdup("main");
  vorl_var *gv = nullptr;
  ASSERT_EQ(vorl_var_create(1, "gv", 10, 1, &gv), 0);
  // These strings are declared before the cases because the cases hold pointers into them.
  const std::string object = "error " + std::to_string(SM_PR_OBJECT);
  const std::string objid = "error " + std::to_string(SM_PR_OBJID);
  // Positions show which side failed: in x!main the left side is no screen, so the fault is at 0,
  // and in main!nosuch it is at 5, just behind the mark. With CALC_F_BLANK_ENDS, 1 + 2 rest stops
  // after the 1 and leaves the blank and all that follows. Blanks inside parentheses do not end
  // it, so f(1, 2) 3 still gives 3. The last case repeats (1 + 2) without the flag, and there the
  // trailing blanks are consumed.
  const Case cases[] = {
      // screen!item: the left side names a screen, the right side is looked up on it
      {"main!x->length", "i:10"},
      {"main!@widget(\"x\")->length", "i:10"},
      {"nosuch!x->length", object.c_str(), 0},
      {"x!main", object.c_str(), 0},
      {"main!nosuch->length", "error 32776", 5},
      {"main!'x'", "error 32894", 5},
      {"main->name", "s:main"},
      // a global script variable is never an object
      {"gv->length", objid.c_str(), 0},
      // a blank ends the expression when no operator waits; the cursor goes
      // back to where the blanks began
      {"1 + 2 rest", "i:1", -1, 0, 0, CALC_F_BLANK_ENDS, 0, " + 2 rest"},
      {"f(1, 2) 3", "i:3", -1, 0, 0, CALC_F_BLANK_ENDS, 0, " 3"},
      {"(1 + 2)  ", "d:3", -1, 0, 0, CALC_F_BLANK_ENDS, 0, "  "},
      {"x  ", "s:hello", -1, 0, 0, CALC_F_BLANK_ENDS, 0, "  "},
      {"(1 + 2)  ", "d:3", -1, 0, 0, 0, 0, ""},
  };
  for (const Case &c : cases) {
    std::string rest;
    int error_at = -1;
    EXPECT_EQ(run(c, &rest, &error_at), c.expect) << c.text;
    if (c.error_at >= 0) {
      EXPECT_EQ(error_at, c.error_at) << c.text;
    }
    // The rest is compared for successful cases alone; it is the check that shows whether the
    // blanks were given back.
    if (std::string(c.expect).rfind("error", 0) != 0) {
      EXPECT_EQ(rest, c.rest) << c.text;
    }
  }
}
