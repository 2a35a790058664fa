// Prototyped calls: arguments from call texts and from evaluated values.
#include <cstring>

#include "script/tests/registry_fixture.h"

namespace fw::script::testing {
namespace {

// Installs prototyped functions and checks how their arguments are built, either from the text of
// a call or from values already evaluated. The functions record what they receive in one global,
// which must be emptied between calls because the texts are appended. A call text is looked up
// first, which leaves it in the row, and the dispatcher then splits it by the prototype and
// converts each part. Other tests cover result kinds, failed allocations and expressions that do
// not evaluate.
struct Seen {
  int calls = 0;
  std::vector<long> ints;
  std::vector<std::string> texts;
};
Seen g_seen;

void note(const char *s) { g_seen.texts.push_back(s ? s : "(null)"); }

int p_ii(int a, int b) { ++g_seen.calls; g_seen.ints = {a, b}; return a + b; }
int p_sis(const char *a, int n, const char *b) {
  ++g_seen.calls; note(a); note(b); g_seen.ints = {n}; return n;
}
int p_iss(int n, const char *a, const char *b) {
  ++g_seen.calls; g_seen.ints = {n}; note(a); note(b); return n;
}
int p_ss(const char *a, const char *b) { ++g_seen.calls; note(a); note(b); return 1; }
int p_whole(const char *text) { ++g_seen.calls; note(text); return 5; }
// The result lives in a static buffer, so it stays valid after the return but is overwritten by
// the next call.
const char *p_upper(const char *s) {
  static std::string out;
  ++g_seen.calls;
  out = s;
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out.c_str();
}
// The cast keeps the fraction: 7 and 2 give 3.5, where integer division would give 3.
double p_ratio(int a, int b) { ++g_seen.calls; return static_cast<double>(a) / b; }
int p_six(int a, const char *b, int c, const char *d, int e, int f) {
  ++g_seen.calls; g_seen.ints = {a, c, e, f}; note(b); note(d); return a + c + e + f;
}

class ProtoTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    g_seen = Seen{};
    // The p_ and w_ rows of one function differ only in REG_F_EXPR, which permits expressions in
    // parentheses. The row without a prototype takes the whole text, and the one with a "d"
    // argument is there to be refused.
    install(PROTO_FUNC, {row("p_ii(i,i)", reg_fn(&p_ii), REG_F_EXPR),
                         row("w_ii(i,i)", reg_fn(&p_ii)),
                         row("p_sis(s,i,s)", reg_fn(&p_sis), REG_F_EXPR),
                         row("w_sis(s,i,s)", reg_fn(&p_sis)),
                         row("p_ss(s,s)", reg_fn(&p_ss), REG_F_EXPR),
                         row("p_whole", reg_fn(&p_whole)),
                         row("p_upper(s)", reg_fn(&p_upper), REG_F_EXPR | REG_F_STRING),
                         row("p_ratio(i,i)", reg_fn(&p_ratio), REG_F_EXPR | REG_F_DOUBLE),
                         row("p_six(i,s,i,s,i,i)", reg_fn(&p_six), REG_F_EXPR),
                         row("p_left(i,s,s)", reg_fn(&p_iss), REG_F_EXPR | REG_F_LEFTRIGHT),
                         row("p_bad(i,d)", reg_fn(&p_ii), REG_F_EXPR)});
  }
  // Looks the text up as a control function and calls it.
  int call(const char *text) {
    // The fixture installs nothing for the control kind, so the row is found through the fallback
    // to the prototyped list.
    reg_func_entry *r = reg_lookup(CONTROL_FUNC, text);
    return reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>(text));
  }
};

struct TextCase {
  const char *text;
  int result;
  std::vector<long> ints;
  std::vector<std::string> texts;
};

// Each case gives the text, the result and the arguments that must arrive. Arguments left out
// become 0 or an empty text.
TEST_F(ProtoTest, ArgumentsFromCallTexts) {
  // In word mode "1+2" is read only as far as its leading number, so "w_ii 1+2 4" passes 1 and 4
  // and gives 5. In expression mode "2 * 3 + 1" is evaluated to 7. A row with the flag still uses
  // word mode when no parenthesis follows the name, as in "p_ii 3 4".
  const TextCase cases[] = {
      // word mode: words read as ints with their prefix, quotes removed from texts
      {"w_ii 3 4", 7, {3, 4}, {}},
      {"p_ii 3 4", 7, {3, 4}, {}},
      {"w_ii 1+2 4", 5, {1, 4}, {}},
      {"w_ii 0x10, 0b11", 19, {16, 3}, {}},
      {"w_ii '12' \"5\"", 17, {12, 5}, {}},
      {"w_ii 9", 9, {9, 0}, {}},
      {"w_sis 'a b' 2 `c,d`", 2, {2}, {"a b", "c,d"}},
      {"w_sis plain,7,x)", 7, {7}, {"plain", "x"}},
      {"w_sis", 0, {0}, {"", ""}},
      // expression mode: a "(" after the name on a row with flag 0x08
      {"p_ii(3, 4)", 7, {3, 4}, {}},
      {"p_ii (10,-2)", 8, {10, -2}, {}},
      {"p_ii(5)", 5, {5, 0}, {}},
      {"p_ii(,6)", 6, {0, 6}, {}},
      {"p_ii('12', 1)", 13, {12, 1}, {}},
      {"p_sis('x y', 3, \"z\")", 3, {3}, {"x y", "z"}},
      {"p_sis(42, 1, 2.5)", 1, {1}, {"42", "2.5"}},
      {"p_sis(@NULL, 0, 'x')", 0, {0}, {"(null)", "x"}},
      {"p_ii(2 * 3 + 1, 0x10)", 23, {7, 16}, {}},
      {"p_six(1, 'b', 3, 'd', 5, 6)", 15, {1, 3, 5, 6}, {"b", "d"}},
  };
  for (const TextCase &c : cases) {
    g_seen = Seen{};
    EXPECT_EQ(call(c.text), c.result) << c.text;
    EXPECT_EQ(g_seen.calls, 1) << c.text;
    EXPECT_EQ(g_seen.ints, c.ints) << c.text;
    EXPECT_EQ(g_seen.texts, c.texts) << c.text;
  }
}

// Nothing is split or unquoted: the function sees the name, the quotes and the parentheses as
// written.
TEST_F(ProtoTest, WholeTextRowGetsTheCallText) {
  EXPECT_EQ(call("p_whole any 'thing' (1,2)"), 5);
  EXPECT_EQ(g_seen.texts, std::vector<std::string>{"p_whole any 'thing' (1,2)"});
}

TEST_F(ProtoTest, StringAndDoubleResults) {
  reg_func_entry *r = reg_lookup(PROTO_FUNC, "p_upper('abc')");
  // The data is null here; the arguments come from the call text that the lookup stored in the
  // row.
  EXPECT_STREQ(reg_invoke_string(PROTO_FUNC, r, 0, nullptr), "ABC");
  r = reg_lookup(PROTO_FUNC, "p_upper 'abc'");
  // The integer result of a function that returns text is 0; the text itself is read with
  // reg_invoke_string.
  EXPECT_EQ(reg_invoke(PROTO_FUNC, r, 0, nullptr), 0) << "text results go to the slot";
  r = reg_lookup(PROTO_FUNC, "p_ratio(7, 2)");
  EXPECT_DOUBLE_EQ(reg_invoke_double(PROTO_FUNC, r, 0, nullptr), 3.5);
  r = reg_lookup(PROTO_FUNC, "p_ratio 1 4");
  EXPECT_DOUBLE_EQ(reg_invoke_double(PROTO_FUNC, r, 0, nullptr), 0.25);
}

TEST_F(ProtoTest, LeftToRightRowIsCalledInPrototypeOrder) {
  EXPECT_EQ(call("p_left(4, 'first', 'last')"), 4);
  EXPECT_EQ(g_seen.texts, (std::vector<std::string>{"first", "last"}));
}

// The prototype is judged before anything is called, so the result is 0 and not the 3 that p_ii
// would return, and no message appears.
TEST_F(ProtoTest, InvalidPrototypeIsNeverCalled) {
  EXPECT_EQ(call("p_bad(1, 2)"), 0);
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_TRUE(messages().empty());
}

// Text arguments are copied out of the call text. When such a copy fails the function is not
// called with part of its arguments; one message names it and the result is 0.
TEST_F(ProtoTest, OutOfMemoryForATextArgumentSkipsTheCall) {
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(call("w_sis abc 1 def"), 0);
  EXPECT_EQ(g_seen.calls, 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("(w_sis)"), std::string::npos) << messages()[0];
}

// The arguments come ready as typed values, and the result's kind follows the row's flags:
// integer, text or double.
TEST_F(ProtoTest, CallValuesWithEvaluatedArguments) {
  char a[] = "left", b[] = "right";
  vorl_value args[3] = {};
  // Both string kinds are accepted for a text argument.
  args[0].kind = VV_STRING; args[0].payload.s = a;
  args[1].kind = VV_INT; args[1].payload.i = 9;
  args[2].kind = VV_TEXT; args[2].payload.s = b;
  vorl_value result{};
  reg_func_entry *r = reg_lookup(PROTO_FUNC, "p_sis");
  EXPECT_EQ(reg_call_values(r, &result, args, 3), 0);
  EXPECT_EQ(result.kind, static_cast<uint32_t>(VV_INT));
  EXPECT_EQ(result.payload.i, 9);
  EXPECT_EQ(g_seen.texts, (std::vector<std::string>{"left", "right"}));

  args[0].payload.s = a;
  r = reg_lookup(PROTO_FUNC, "p_upper");
  EXPECT_EQ(reg_call_values(r, &result, args, 1), 0);
  EXPECT_EQ(result.kind, static_cast<uint32_t>(VV_TEXT));
  EXPECT_STREQ(result.payload.s, "LEFT");

  vorl_value nums[2] = {};
  nums[0].kind = VV_INT; nums[0].payload.i = 3;
  nums[1].kind = VV_INT; nums[1].payload.i = 4;
  r = reg_lookup(PROTO_FUNC, "p_ratio");
  EXPECT_EQ(reg_call_values(r, &result, nums, 2), 0);
  EXPECT_EQ(result.kind, static_cast<uint32_t>(VV_DOUBLE));
  EXPECT_DOUBLE_EQ(result.payload.d, 0.75);

  // No values are passed. A whole-text row takes its argument from the text stored in the row by
  // the lookup.
  r = reg_lookup(PROTO_FUNC, "p_whole the whole text");
  EXPECT_EQ(reg_call_values(r, &result, nullptr, 0), 0);
  EXPECT_EQ(result.payload.i, 5);
  // The record was not reset in this test, so only the last entry belongs to this call.
  EXPECT_EQ(g_seen.texts.back(), "p_whole the whole text");
  calc_value_free(&result);
}

// An argument expression that fails to evaluate stops the call: the
// evaluator's message is shown with the function's name and the result is 0.
TEST_F(ProtoTest, FailedArgumentExpressionIsNotCalled) {
  // An unknown name, an incomplete expression, a division by zero, and a name that merely starts
  // like @NULL.
  const char *texts[] = {"p_sis(unknown_name, 2, 'ok')", "p_sis('a', 1 +, 'b')", "p_ii(7 / 0, 1)",
                         "p_sis(@NULLX, 1, 'b')"};
  for (const char *text : texts) {
    g_seen = Seen{};
    // Cleared for each text, so that the count of one message below belongs to this call alone.
    messages().clear();
    EXPECT_EQ(call(text), 0) << text;
    EXPECT_EQ(g_seen.calls, 0) << text;
    ASSERT_EQ(messages().size(), 1u) << text;
    // The part before the parenthesis, such as "p_sis", is what the message must show in
    // parentheses.
    const std::string name = std::string(text).substr(0, std::string(text).find('('));
    EXPECT_NE(messages()[0].find("(" + name + ")"), std::string::npos) << messages()[0];
  }
}

TEST_F(ProtoTest, CallValuesDiscardAndOutOfMemory) {
  reg_func_entry r = row("p_upper(s)", reg_fn(&p_upper), REG_F_EXPR | REG_F_STRING | REG_F_DISCARD);
  // The row is made by hand and never goes through a lookup, so its argument mask has to be filled
  // in here.
  r.mask = reg_arg_mask(r.name);
  char a[] = "abc";
  vorl_value arg{};
  arg.kind = VV_STRING;
  arg.payload.s = a;
  vorl_value result{};
  EXPECT_EQ(reg_call_values(&r, &result, &arg, 1), 0);
  EXPECT_STREQ(result.payload.s, "");

  r.flags = REG_F_EXPR | REG_F_STRING;
  // The earlier result is released before the pools are reset, and the failure is armed last, so
  // that it hits the allocation for the new text result.
  calc_value_free(&result);
  fw::script::value_pools_reset();  // no pooled buffer to fall back on
  fw::mem::fail_next_allocations(1);
  // Failure is reported twice: -1 as the return value, and an integer result that holds the error
  // code in place of the text.
  EXPECT_EQ(reg_call_values(&r, &result, &arg, 1), -1);
  EXPECT_EQ(result.kind, static_cast<uint32_t>(VV_INT));
  EXPECT_EQ(result.payload.i, SM_MALLOC);

  reg_func_entry ratio = row("p_ratio(i,i)", reg_fn(&p_ratio), REG_F_DOUBLE | REG_F_DISCARD);
  ratio.mask = reg_arg_mask(ratio.name);
  vorl_value nums[2] = {};
  nums[0].kind = VV_INT; nums[0].payload.i = 1;
  nums[1].kind = VV_INT; nums[1].payload.i = 2;
  EXPECT_EQ(reg_call_values(&ratio, &result, nums, 2), 0);
  // The function returns 0.5 for 1 and 2; the discard flag makes it 0.0 while the kind of the call
  // stays double.
  EXPECT_DOUBLE_EQ(result.payload.d, 0.0);
  calc_value_free(&result);
}

// "010" reads as 10 by default and as 8 with the option on, while the prefix in "0x10" gives 16
// both times.
TEST_F(ProtoTest, LeadingZeroIsOctalOnlyWithTheOption) {
  g_seen = Seen{};
  call("w_ii 010 0x10");
  EXPECT_EQ(g_seen.ints, (std::vector<long>{10, 16}));
  sm_option(88, 1);  // OCTAL_SUPPORT
  g_seen = Seen{};
  call("w_ii 010 0x10");
  // The option is switched off again before the check, so it does not carry over into later tests.
  sm_option(88, 0);
  EXPECT_EQ(g_seen.ints, (std::vector<long>{8, 16}));
}

// Needs no registry, hence no fixture. The length counts the quotes, as 13 does for 'quoted word'.
// Surrounding quotes are dropped, an escaped quote loses its backslash, and a missing closing
// quote takes nothing from the text.
TEST(RegistryArgCopy, CopiesAndUnquotes) {
  struct Case {
    const char *text;
    int length;
    const char *want;
  } cases[] = {
      {"plain rest", 5, "plain"},
      {"'quoted word' rest", 13, "quoted word"},
      {"\"say \\\"hi\\\"\" x", 12, "say \"hi\""},
      {"`back`", 6, "back"},
      {"'open", 5, "open"},
      {"", 0, ""},
  };
  for (const Case &c : cases) {
    char buf[64];
    // With every byte set to X, a copy that lacked its terminating zero would show trailing X
    // characters.
    std::memset(buf, 'X', sizeof buf);
    reg_arg_copy(buf, c.text, c.length);
    EXPECT_STREQ(buf, c.want) << c.text;
  }
}

}  // namespace
}  // namespace fw::script::testing
