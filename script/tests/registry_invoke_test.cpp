// The dispatcher: call shapes by kind, script rows, missing functions, flags.
#include <cstdint>
#include <cstring>

#include "script/tests/registry_fixture.h"
#include "script/vorl_modules.h"
#include "script/vorl_vars.h"

namespace fw::script::testing {
namespace {

// What the last recorded call received.
struct Seen {
  // Tests that expect no call check that this stays 0; the others expect exactly one call per
  // reset.
  int calls = 0;
  // Assigned as a whole by a recorder, so it holds the integers of the latest call only. Recorders
  // without integer parameters leave it untouched.
  std::vector<long> ints;
  // Appended to, not replaced: without a reset between two calls the texts of both pile up here.
  std::vector<std::string> texts;
};
// Global because the recorders are installed as plain function pointers and have no other way to
// hand their findings to a test.
Seen g_seen;

// A null pointer is recorded as "(null)", since a std::string must not be built from null and the
// test can then tell null from an empty text.
void note_text(const char *s) { g_seen.texts.push_back(s ? s : "(null)"); }

// Each recorder with a fixed result returns its own number, 11 to 20, so the result alone shows
// which one ran.
int rec_none() { ++g_seen.calls; return 11; }
int rec_p(const char *p) { ++g_seen.calls; note_text(p); return 12; }
int rec_ip(int a, const char *p) { ++g_seen.calls; g_seen.ints = {a}; note_text(p); return 13; }
int rec_pi(const char *p, int a) { ++g_seen.calls; g_seen.ints = {a}; note_text(p); return 14; }
// Returns a value that depends on the argument: code 5 gives 10, so a wrong argument shows up in
// the result as well.
int rec_i(int a) { ++g_seen.calls; g_seen.ints = {a}; return a * 2; }
// The integers are noted in parameter order with the text left out, so ints {7, 3, 9, 4} stand for
// the call (7, text, 3, 9, 4).
int rec_ckdigit(int f, const char *t, int o, int m, int d) {
  ++g_seen.calls; g_seen.ints = {f, o, m, d}; note_text(t); return 15;
}
int rec_msg(int a, const char *t, int b) { ++g_seen.calls; g_seen.ints = {a, b}; note_text(t); return 16; }
int rec_field(int f, const char *t, int o, int fl) {
  ++g_seen.calls; g_seen.ints = {f, o, fl}; note_text(t); return 17;
}
int rec_iii(int a, int b, int c) { ++g_seen.calls; g_seen.ints = {a, b, c}; return 18; }
int rec_ii(int a, int b) { ++g_seen.calls; g_seen.ints = {a, b}; return 19; }
int rec_ppp(const char *a, const char *b, const char *c) {
  ++g_seen.calls; note_text(a); note_text(b); note_text(c); return 20;
}
// The result is a string literal, so the pointer is still valid when the test compares it after
// the call.
const char *rec_text(const char *p) { ++g_seen.calls; note_text(p); return "from text fn"; }

class InvokeTest : public RegistryTest {
 protected:
  // The record outlives each test, so it is emptied here; the base fixture is set up first.
  void SetUp() override {
    RegistryTest::SetUp();
    g_seen = Seen{};
  }
};

// Takes a function of any signature and passes it through reg_fn, so recorders of different shapes
// fit the same row type.
template <typename F>
reg_func_entry fn_row(const char *name, F *f, uint8_t flags = 0) {
  return row(name, reg_fn(f), flags);
}

// The same code, 5, goes to every kind. What differs is whether the function receives that code,
// the data pointer itself, or words read out of a block that the data points to.
TEST_F(InvokeTest, EachKindHasItsShape) {
  char text[] = "hello";
  // The numbers differ so that each word can be followed to its parameter. The check digit kind
  // passes all five words in order and the field kinds the first four. The grid kind skips the
  // text in word 1 and passes 7, 3, 9; the card kind passes word 4 before word 3, giving 4, 9.
  intptr_t block[5] = {7, reinterpret_cast<intptr_t>(text), 3, 9, 4};
  char words[][3] = {"w0", "w1", "w2"};
  // Three words that each hold a text pointer; the add-in function receives them as its three text
  // parameters.
  intptr_t addin[3] = {reinterpret_cast<intptr_t>(words[0]), reinterpret_cast<intptr_t>(words[1]),
                       reinterpret_cast<intptr_t>(words[2])};
  struct Case {
    int kind;
    reg_func_entry r;
    void *data;
    int result;
    std::vector<long> ints;
    std::vector<std::string> texts;
  };
  // Kinds that take a code and a text differ in their order: the VPROC and CFGMGT rows use (5,
  // text), the screen and group rows (text, 5). A recorder with the wrong order would be called
  // through a mismatched signature, so the recorder in a row must fit its kind.
  const Case cases[] = {
      {UINIT_FUNC, fn_row("h", &rec_p), text, 12, {}, {"hello"}},
      {URESET_FUNC, fn_row("h", &rec_none), nullptr, 11, {}, {}},
      {PLAY_FUNC, fn_row("h", &rec_none), nullptr, 11, {}, {}},
      {ASYNC_FUNC, fn_row("h", &rec_none), nullptr, 11, {}, {}},
      {STAT_FUNC, fn_row("h", &rec_none), nullptr, 11, {}, {}},
      {VPROC_FUNC, fn_row("h", &rec_ip), text, 13, {5}, {"hello"}},
      {CFGMGT_FUNC, fn_row("h", &rec_ip), text, 13, {5}, {"hello"}},
      {CKDIGIT_FUNC, fn_row("h", &rec_ckdigit), block, 15, {7, 3, 9, 4}, {"hello"}},
      {KEYCHG_FUNC, fn_row("h", &rec_i), nullptr, 10, {5}, {}},
      {INSCRSR_FUNC, fn_row("h", &rec_i), nullptr, 10, {5}, {}},
      {RECORD_FUNC, fn_row("h", &rec_i), nullptr, 10, {5}, {}},
      {AVAIL_FUNC, fn_row("h", &rec_i), nullptr, 10, {5}, {}},
      {TIMEOUT_FUNC, fn_row("h", &rec_i), nullptr, 10, {5}, {}},
      {TIMER_FUNC, fn_row("h", &rec_i), nullptr, 10, {5}, {}},
      {FIELD_FUNC, fn_row("h", &rec_field), block, 17, {7, 3, 9}, {"hello"}},
      {DFLT_FIELD_FUNC, fn_row("h", &rec_field), block, 17, {7, 3, 9}, {"hello"}},
      {SCREEN_FUNC, fn_row("h", &rec_pi), text, 14, {5}, {"hello"}},
      {GROUP_FUNC, fn_row("h", &rec_pi), text, 14, {5}, {"hello"}},
      {DFLT_SCREEN_FUNC, fn_row("h", &rec_pi), text, 14, {5}, {"hello"}},
      {ADDIN_FUNC, fn_row("h", &rec_ppp), addin, 20, {}, {"w0", "w1", "w2"}},
      {GRID_FUNC, fn_row("h", &rec_iii), block, 18, {7, 3, 9}, {}},
      {CARD_FUNC, fn_row("h", &rec_ii), block, 19, {4, 9}, {}},
  };
  for (const Case &c : cases) {
    // Needed for each case because the texts are appended and the calls are counted.
    g_seen = Seen{};
    // The table is const while reg_invoke takes a pointer to a modifiable row, so each case works
    // on a copy.
    reg_func_entry r = c.r;
    EXPECT_EQ(reg_invoke(c.kind, &r, 5, c.data), c.result) << "kind " << c.kind;
    EXPECT_EQ(g_seen.calls, 1) << "kind " << c.kind;
    EXPECT_EQ(g_seen.ints, c.ints) << "kind " << c.kind;
    EXPECT_EQ(g_seen.texts, c.texts) << "kind " << c.kind;
  }
}

// The block starts with the text and the number follows it, while the function gets the code
// first: code 3 with block {text, 42} becomes the call (3, text, 42).
TEST_F(InvokeTest, ErrorHookGetsTextWord) {
  char text[] = "message text";
  intptr_t block[2] = {reinterpret_cast<intptr_t>(text), 42};
  reg_func_entry r = fn_row("h", &rec_msg);
  EXPECT_EQ(reg_invoke(ERROR_FUNC, &r, 3, block), 16);
  EXPECT_EQ(g_seen.ints, (std::vector<long>{3, 42}));
  EXPECT_EQ(g_seen.texts, std::vector<std::string>{"message text"});
}

TEST_F(InvokeTest, KindsThatAreNotCalled) {
  // The explicit element type lets bare numbers and named constants share one list whatever type
  // the constants have.
  for (int kind : std::initializer_list<int>{10, 11, SCROLL_FUNC, PROTO_FUNC, MUSDRVR_FUNC, MONITOR_FUNC, TP_INITDATA_FUNC,
                   TP_INITPOST_FUNC}) {
    reg_func_entry r = fn_row("h", &rec_none);
    EXPECT_EQ(reg_invoke(kind, &r, 0, nullptr), 0) << kind;
  }
  reg_func_entry r = fn_row("h", &rec_field);
  // A field function takes its arguments from the block, so without one there is nothing to pass
  // and the result is 0.
  EXPECT_EQ(reg_invoke(FIELD_FUNC, &r, 0, nullptr), 0) << "no data block: not called";
  // Covers the loop above too, as the record is not reset in between.
  EXPECT_EQ(g_seen.calls, 0);
}

// The lookup matches only the name "do_it", yet the function receives the full text, name
// included.
TEST_F(InvokeTest, ControlFunctionGetsTheCallText) {
  install(CONTROL_FUNC, {fn_row("do_it", &rec_p)});
  const char *text = "do_it with words";
  reg_func_entry *r = reg_lookup(CONTROL_FUNC, text);
  // The data parameter is a plain void pointer, hence the cast that drops const.
  EXPECT_EQ(reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>(text)), 12);
  EXPECT_EQ(g_seen.texts, std::vector<std::string>{"do_it with words"});
}

// A single function is put into the slot of its kind without any name, so the dispatcher must not
// need one: code 8 comes back doubled as 16.
TEST_F(InvokeTest, HookRowWithoutNameIsCalled) {
  reg_install_single(KEYCHG_FUNC, reg_fn(&rec_i));
  EXPECT_EQ(reg_invoke(KEYCHG_FUNC, reg_hook(KEYCHG_FUNC), 8, nullptr), 16);
  // This test installs nothing for the INSCRSR kind, so its slot has no function and the result is
  // 0.
  EXPECT_EQ(reg_invoke(KEYCHG_FUNC, reg_hook(INSCRSR_FUNC), 8, nullptr), 0) << "empty slot";
}

// The name alone decides: the row has a real function that would return 11, but it is never
// entered. A prototype after the name, as in "nop(i)", makes no difference.
TEST_F(InvokeTest, NopDoesNothing) {
  reg_func_entry r = fn_row("nop", &rec_none);
  EXPECT_EQ(reg_invoke(STAT_FUNC, &r, 0, nullptr), 0);
  r.name = "nop(i)";
  EXPECT_EQ(reg_invoke(PROTO_FUNC, &r, 0, nullptr), 0);
  EXPECT_EQ(g_seen.calls, 0);
}

// Script rows reach real procedures of a public module; what they were
// given comes back as their value or in a global.
const char *const kScriptRows =
    "proc my_proc\n"
    "  parms a, b\n"
    "  return a * 10 + b\n"
    "proc other_proc(w)\n"
    "  if w == \"x\"\n"
    "    return 5\n"
    "  return 6\n"
    "proc screen_proc\n"
    "  parms name, flags\n"
    "  global seen\n"
    "  cat seen :name\n"
    "  return flags\n";

// Nothing is installed for the control kind here, so the lookup answers with a script row and the
// call goes to the procedure: 1 * 10 + 2 gives 12.
TEST_F(InvokeTest, ScriptRowsGoToTheScriptLayer) {
  // The module must be public before the calls, because a script row carries only the call text
  // and the procedure is found by name.
  ASSERT_EQ(sm_d_vorlpublic(kScriptRows, 0, "rows"), 0);
  const char *text = "my_proc 1 2";
  reg_func_entry *r = reg_lookup(CONTROL_FUNC, text);
  EXPECT_EQ(reg_invoke(CONTROL_FUNC, r, 4, const_cast<char *>(text)), 12);
  EXPECT_TRUE(messages().empty());

  reg_func_entry vorl = fn_row("vorl other_proc 'x'", &rec_none);
  const char *vtext = "vorl other_proc 'x'";
  // The result 5 needs the argument to arrive as x without its quotes. Any other argument would
  // give 6, and the native function 11.
  EXPECT_EQ(reg_invoke(CONTROL_FUNC, &vorl, 0, const_cast<char *>(vtext)), 5);
  EXPECT_EQ(g_seen.calls, 0) << "the native function of a vorl row is not called";
}

// The procedure returns its flags and copies its name argument into a global, so both arguments
// can be checked after it has ended.
TEST_F(InvokeTest, ScreenScriptGetsTheFileNameOnly) {
  ASSERT_EQ(sm_d_vorlpublic(kScriptRows, 0, "rows"), 0);
  reg_func_entry *r = reg_lookup(SCREEN_FUNC, "screen_proc");
  char screen[] = "forms/sub/orders.scr";
  EXPECT_EQ(reg_invoke(SCREEN_FUNC, r, 1, screen), 1);
  edit_item_ref seen;
  ASSERT_NE(vorl_var_find(&seen, "seen", 1, VORL_SCOPE_GLOBAL), nullptr);
  EXPECT_STREQ(seen.data, "orders.scr");
  EXPECT_STREQ(screen, "forms/sub/orders.scr") << "the caller's text is untouched";

  // The file name is handed over as a copy. With that allocation failing the procedure does not
  // run; otherwise the result would be 3.
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(reg_invoke(SCREEN_FUNC, r, 3, screen), 0) << "no copy, no call";
}

// The lookup still gives a script row for an unknown name, so the failure appears only at the
// call, as -1 and not as the 0 of a skipped row.
TEST_F(InvokeTest, UnknownProcedureFails) {
  reg_func_entry *r = reg_lookup(CONTROL_FUNC, "nowhere");
  EXPECT_EQ(reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>("nowhere")), -1);
}

// A row that cannot be called gives 0 and one message, which shows the bare name in parentheses
// without the prototype.
TEST_F(InvokeTest, MissingFunctionIsReported) {
  reg_func_entry r = row("absent_fn(i)");
  EXPECT_EQ(reg_invoke(PROTO_FUNC, &r, 0, nullptr), 0);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("(absent_fn)"), std::string::npos) << messages()[0];
  EXPECT_STREQ(r.name, "absent_fn(i)") << "the row keeps its own name";

  reg_func_entry foreign = fn_row("foreign", &rec_none);
  // The function pointer is set, but with this implementation value it is not called and is
  // reported like an absent one.
  foreign.implementation = 3;
  EXPECT_EQ(reg_invoke(STAT_FUNC, &foreign, 0, nullptr), 0);
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_EQ(messages().size(), 2u);

  // The setting silences only the message: the call is still refused with 0, and the count stays
  // at 2.
  sm_iset(I_INXFORM, 1);
  EXPECT_EQ(reg_invoke(STAT_FUNC, &foreign, 0, nullptr), 0);
  EXPECT_EQ(messages().size(), 2u) << "not reported while the engine runs its own screens";
}

// The flag and the mode have to meet for a row to be skipped. With the mode still on, clearing the
// flag is enough to have the function called again.
TEST_F(InvokeTest, NoXformRowsSkippedInXformMode) {
  sm_iset(I_INXFORM, 1);
  reg_func_entry r = fn_row("h", &rec_none, REG_F_NOXFORM);
  EXPECT_EQ(reg_invoke(STAT_FUNC, &r, 0, nullptr), 0);
  EXPECT_EQ(g_seen.calls, 0);
  EXPECT_EQ(reg_invoke(ASYNC_FUNC, &r, 0, nullptr), 11) << "the asynchronous hook still runs";
  r.flags = 0;
  EXPECT_EQ(reg_invoke(STAT_FUNC, &r, 0, nullptr), 11);
}

TEST_F(InvokeTest, DiscardAndResultSlots) {
  // The function does run and returns 42 for code 21, but the flag turns the result into 0; the
  // recorded argument proves the call.
  reg_func_entry r = fn_row("h", &rec_i, REG_F_DISCARD);
  EXPECT_EQ(reg_invoke(KEYCHG_FUNC, &r, 21, nullptr), 0);
  EXPECT_EQ(g_seen.ints, std::vector<long>{21});

  install(CONTROL_FUNC, {fn_row("texty", &rec_text, REG_F_STRING)});
  reg_func_entry *t = reg_lookup(CONTROL_FUNC, "texty");
  EXPECT_STREQ(reg_invoke_string(CONTROL_FUNC, t, 0, const_cast<char *>("texty")), "from text fn");
  // The row pointer from the lookup is used again, so the changed flag applies at once. A
  // discarded text is an empty string, unlike the null of a row that was not called.
  t->flags |= REG_F_DISCARD;
  EXPECT_STREQ(reg_invoke_string(CONTROL_FUNC, t, 0, const_cast<char *>("texty")), "");
  // A row that is not called leaves no earlier text behind.
  reg_func_entry absent = row("gone");
  absent.flags = REG_F_STRING;
  EXPECT_EQ(reg_invoke_string(CONTROL_FUNC, &absent, 0, const_cast<char *>("gone")), nullptr);
}

// The flag is good for one call: the dispatcher clears it in the row itself, so a later call
// through the same row runs without it.
TEST_F(InvokeTest, OneShotNoColonFlagIsCleared) {
  install(CONTROL_FUNC, {fn_row("once", &rec_p, REG_F_NOCOLON)});
  reg_func_entry *r = reg_lookup(CONTROL_FUNC, "once");
  reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>("once"));
  EXPECT_EQ(r->flags & REG_F_NOCOLON, 0);
}

// Trace hook calls in order: (sub-op, int).
std::vector<std::pair<int, int>> g_trace;
// Argument types in the order of the list, over all traced calls since the last clear.
std::vector<int> g_trace_types;
exe_ev_result g_trace_result{};
int g_trace_kind = 0;
// The sub-operation decides what p points to: an argument list, a result or a call record. Casting
// it for the wrong one would read foreign memory.
int record_trace(int op, int sub, void *p, int n) {
  g_trace.push_back({sub, n});
  if (sub == EXE_EV_FUNCTION_ARGS) {
    // The list comes without a count. Its end is a bit in the type of the last entry, so the type
    // is recorded before the test for that bit.
    for (auto *e = static_cast<exe_ev_arg *>(p);; ++e) {
      g_trace_types.push_back(e->type);
      if (e->type & EXE_EV_ARG_LAST) break;
    }
  }
  // Copied by value so that the test can look at it after the call has returned.
  if (sub == EXE_EV_FUNCTION_RESULT) g_trace_result = *static_cast<exe_ev_result *>(p);
  if (sub == EXE_EV_FUNCTION_CALL) {
    g_trace_kind = static_cast<exe_ev_call *>(p)->kind;
    // Written on purpose, so that the test can check that a hook's change to the row does not
    // last.
    static_cast<exe_ev_call *>(p)->row->name = "changed by the tracer";
  }
  return 0;
}

// One call gives five events in a fixed order. The second carries the code 2 given to reg_invoke,
// the fourth the function's return value 17.
TEST_F(InvokeTest, TraceHookSeesTheCall) {
  g_trace.clear();
  g_trace_types.clear();
  exe_event_hook = &record_trace;
  char text[] = "t";
  intptr_t block[4] = {7, reinterpret_cast<intptr_t>(text), 3, 9};
  reg_func_entry r = fn_row("fieldfn", &rec_field);
  EXPECT_EQ(reg_invoke(FIELD_FUNC, &r, 2, block), 17);
  ASSERT_EQ(g_trace.size(), 5u);
  EXPECT_EQ(g_trace[0].first, 0);
  EXPECT_EQ(g_trace[1], std::make_pair(3, 2));
  EXPECT_EQ(g_trace[2].first, 6);
  EXPECT_EQ(g_trace[3], std::make_pair(5, 17));
  EXPECT_EQ(g_trace[4].first, 4);
  // One entry for each of the four arguments: 0 for the text, 1 for the integers, and 3 for the
  // last integer, which is 1 with the end mark added.
  EXPECT_EQ(g_trace_types, (std::vector<int>{1, 0, 1, 3}));
  EXPECT_EQ(g_trace_kind, FIELD_FUNC);
  EXPECT_EQ(g_trace_result.type, EXE_EV_RESULT_INT);
  EXPECT_EQ(g_trace_result.i, 17);
  EXPECT_STREQ(r.name, "fieldfn") << "the row is restored after the tracer";

  // A text result reaches the hook as the text.
  install(CONTROL_FUNC, {fn_row("texty", &rec_text, REG_F_STRING)});
  reg_func_entry *t = reg_lookup(CONTROL_FUNC, "texty");
  reg_invoke(CONTROL_FUNC, t, 0, const_cast<char *>("texty"));
  EXPECT_EQ(g_trace_result.type, EXE_EV_RESULT_TEXT);
  EXPECT_STREQ(g_trace_result.text, "from text fn");
}

// Both "::" and a colon after a backslash stand for one plain colon, so "a::b \:c" arrives as "a:b
// :c".
TEST_F(InvokeTest, ControlTextsAreColonExpanded) {
  install(CONTROL_FUNC, {fn_row("said", &rec_p)});
  const char *text = "said a::b \\:c";
  reg_func_entry *r = reg_lookup(CONTROL_FUNC, text);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>(text)), 12);
  ASSERT_EQ(g_seen.texts.size(), 1u);
  EXPECT_EQ(g_seen.texts[0], "said a:b :c");

  g_seen = Seen{};
  const char *bad = "said :(";
  r = reg_lookup(CONTROL_FUNC, bad);
  reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>(bad));
  ASSERT_EQ(g_seen.texts.size(), 1u);
  EXPECT_EQ(g_seen.texts[0], "said :(") << "a text that cannot be expanded is passed as it is";
}

std::vector<std::pair<int, void *>> g_mouse_calls;
int record_mouse(int op, void *data) {
  g_mouse_calls.push_back({op, data});
  return 0;
}

// Installing the list is enough to trigger the hook, once, with operation 0 and no data; the
// driver function itself plays no part.
TEST_F(InvokeTest, MouseDriverIsToldOfANewDriverList) {
  g_mouse_calls.clear();
  exe_mouse_hook_fn old = exe_mouse_hook;
  exe_mouse_hook = &record_mouse;
  install(MUSDRVR_FUNC, {fn_row("mouse_drv", &rec_none)});
  // Put back before the first ASSERT, which leaves the test when it fails and would otherwise
  // leave the recorder installed.
  exe_mouse_hook = old;
  ASSERT_EQ(g_mouse_calls.size(), 1u);
  EXPECT_EQ(g_mouse_calls[0].first, 0);
  EXPECT_EQ(g_mouse_calls[0].second, nullptr);
}

}  // namespace
}  // namespace fw::script::testing
