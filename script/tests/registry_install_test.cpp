// Installing function lists and hooks.
#include <cstring>

#include "script/tests/registry_fixture.h"

namespace fw::script::testing {
namespace {

// The registry calls a store driver once when it is installed and reads the result: 1 accepts, 0
// refuses.
int always_one(void *, int) { return 1; }
int always_zero(void *, int) { return 0; }
// The tests tell these two apart by their addresses.
int hook_a() { return 1; }
int hook_b() { return 2; }

struct MaskCase {
  const char *name;
  int mask;
};

// For n arguments the mask is 2 to the power n, plus bit k for each text argument at place k,
// counted from 0. So f(s,i,s) is 8 + 1 + 4 = 13, and six texts give 64 + 63 = 127. "c" counts as
// text and blanks are ignored. More than six arguments, an unknown type or a missing bracket give
// 255, and a name without brackets gives 0.
TEST(RegistryMask, FromPrototype) {
  const MaskCase cases[] = {
      {"f()", 1},          {"f(i)", 2},           {"f(s)", 3},
      {"f(s,i)", 5},       {"f(s,i,s)", 13},      {"f( c , i )", 5},
      {"f(i,i,i,i,i,i)", 64}, {"f(s,s,s,s,s,s)", 127},
      {"f(i,i,i,i,i,i,i)", 255}, {"f(d)", 255},    {"f(i", 255},
      {"f", 0},            {nullptr, 0},
  };
  for (const MaskCase &c : cases) EXPECT_EQ(reg_arg_mask(c.name), c.mask) << (c.name ? c.name : "null");
}

TEST_F(RegistryTest, ListRowsAppendGetMasksAndQuery) {
  EXPECT_EQ(install(PROTO_FUNC, {row("b(s,i)"), row("a()")}), 2);
  // The second install adds to the list, and the count that comes back is the new total, not the
  // number of rows added.
  EXPECT_EQ(install(PROTO_FUNC, {row("c")}), 3);
  // A count of -1 asks for the list without changing it.
  int count = -1;
  auto *rows = static_cast<reg_func_entry *>(sm_install(PROTO_FUNC, nullptr, &count));
  ASSERT_EQ(count, 3);
  // The rows are still in the order of installing, "b" before "a".
  EXPECT_STREQ(rows[0].name, "b(s,i)");
  EXPECT_EQ(rows[0].mask, 5);
  EXPECT_EQ(rows[1].mask, 1);
  EXPECT_EQ(rows[2].mask, 0);
  // The array has a slot beyond its counted rows, so reading rows[3] with a count of 3 is valid.
  EXPECT_EQ(rows[3].flags, 1) << "unsorted mark after the last row";
}

TEST_F(RegistryTest, TimerRowsKeepTheirMaskByte) {
  // The prototype would give a mask of 2. For timer rows the caller's byte is kept instead.
  reg_func_entry r = row("s1(i)");
  r.mask = 77;
  r.spare = 5;
  install(TIMER_FUNC, {r});
  int count = -1;
  auto *rows = static_cast<reg_func_entry *>(sm_install(TIMER_FUNC, nullptr, &count));
  EXPECT_EQ(rows[0].mask, 77);
  EXPECT_EQ(rows[0].spare, 5);
}

TEST_F(RegistryTest, PruneKeepsRowsWithFlags) {
  reg_install_builtins();
  int builtins = -1;
  sm_install(PROTO_FUNC, nullptr, &builtins);
  install(PROTO_FUNC, {row("x()"), row("y()", nullptr, REG_F_CONTROL), row("z()")});
  // Installing no rows prunes those whose flags are 0. The built-ins carry flags and stay, as does
  // "y", while "x" and "z" go, which leaves one more than the built-ins.
  EXPECT_EQ(install(PROTO_FUNC, {}), builtins + 1);
  // A pruned name can still be looked up, but the answer is a script entry and no longer the
  // native row.
  EXPECT_EQ(reg_lookup(PROTO_FUNC, "x")->implementation, REG_IMPL_SCRIPT);
  EXPECT_EQ(reg_lookup(PROTO_FUNC, "y")->implementation, REG_IMPL_NATIVE);
}

TEST_F(RegistryTest, PruneToNothingEmptiesTheList) {
  install(FIELD_FUNC, {row("x")});
  int count = 0;
  // Null with a count of 0 means an empty list. A failure also returns null but sets the count to
  // -1.
  EXPECT_EQ(sm_install(FIELD_FUNC, nullptr, &count), nullptr);
  EXPECT_EQ(count, 0);
}

// Running out of memory while a list grows leaves the list as it was.
TEST_F(RegistryTest, OutOfMemoryKeepsTheList) {
  // "one" has a flag and "two" has none, so the prune further down would leave a single row if it
  // went through.
  install(CONTROL_FUNC, {row("one", reinterpret_cast<reg_func>(&hook_a), REG_F_CONTROL), row("two")});
  fw::mem::fail_next_allocations(1);
  reg_func_entry extra = row("three");
  int count = 1;
  EXPECT_EQ(sm_install(CONTROL_FUNC, &extra, &count), nullptr);
  // The list held rows, so null here is the failure, and -1 in the count confirms it.
  EXPECT_EQ(count, -1);
  count = -1;
  sm_install(CONTROL_FUNC, nullptr, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(reg_lookup(CONTROL_FUNC, "one")->function, reinterpret_cast<reg_func>(&hook_a));
  // The same for a prune that needs a new array.
  fw::mem::fail_next_allocations(1);
  count = 0;
  EXPECT_EQ(sm_install(CONTROL_FUNC, nullptr, &count), nullptr);
  count = -1;
  sm_install(CONTROL_FUNC, nullptr, &count);
  // Still 2: the failed prune did not drop "two".
  EXPECT_EQ(count, 2);
}

TEST_F(RegistryTest, KindsWithoutStorageAreRefused) {
  reg_func_entry r = row("f", reinterpret_cast<reg_func>(&hook_a));
  // These numbers have neither a list nor a hook slot, so nothing is stored and a later query
  // finds nothing.
  for (int kind : {0, 10, 11, 31, 99, 107}) {
    int count = 1;
    EXPECT_EQ(sm_install(kind, &r, &count), nullptr) << kind;
    EXPECT_EQ(reg_hook(kind), nullptr) << kind;
  }
}

TEST_F(RegistryTest, HookInstallQueryReplaceRemove) {
  reg_func_entry a = row("first", reinterpret_cast<reg_func>(&hook_a));
  int count = 1;
  // For a hook the return value and the count describe the previous entry. The slot was empty, so
  // they are null and 0.
  EXPECT_EQ(sm_install(STAT_FUNC, &a, &count), nullptr);
  EXPECT_EQ(count, 0);
  ASSERT_NE(reg_hook(STAT_FUNC), nullptr);
  EXPECT_NE(reg_hook(STAT_FUNC), &a) << "the slot holds its own copy";

  count = -1;
  auto *prev = static_cast<reg_func_entry *>(sm_install(STAT_FUNC, nullptr, &count));
  ASSERT_NE(prev, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(prev->name, "first");
  EXPECT_STREQ(reg_hook(STAT_FUNC)->name, "first") << "a query changes nothing";

  reg_func_entry b = row("second", reinterpret_cast<reg_func>(&hook_b));
  // The count pointer may be null when a row is given, and the replaced entry is still returned.
  prev = static_cast<reg_func_entry *>(sm_install(STAT_FUNC, &b, nullptr));
  ASSERT_NE(prev, nullptr);
  EXPECT_STREQ(prev->name, "first");
  EXPECT_STREQ(reg_hook(STAT_FUNC)->name, "second");

  // An entry of zeros empties the slot. The returned row and the count of 1 again describe the
  // hook that was there before.
  reg_func_entry empty{};
  count = 1;
  prev = static_cast<reg_func_entry *>(sm_install(STAT_FUNC, &empty, &count));
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(prev->name, "second");
  EXPECT_EQ(reg_hook(STAT_FUNC), nullptr);
}

TEST_F(RegistryTest, HookSlotsOfHighKinds) {
  EXPECT_EQ(reg_install_single(DFLT_FIELD_FUNC, reinterpret_cast<reg_func>(&hook_a)), 0);
  // -1 here does not mean that the install failed: the slot already held a hook, and the checks
  // below find the new one in it.
  EXPECT_EQ(reg_install_single(DFLT_FIELD_FUNC, reinterpret_cast<reg_func>(&hook_b)), -1);
  ASSERT_NE(reg_hook(DFLT_FIELD_FUNC), nullptr);
  // reg_install_single is given a function alone, so the entry has no name.
  EXPECT_EQ(reg_hook(DFLT_FIELD_FUNC)->name, nullptr);
  EXPECT_EQ(reg_hook(DFLT_FIELD_FUNC)->function, reinterpret_cast<reg_func>(&hook_b));
  EXPECT_EQ(reg_hook(DFLT_SCREEN_FUNC), nullptr);
  // Null with a count of 0 removes the hook, unlike -1, which would only query it.
  int count = 0;
  sm_install(DFLT_FIELD_FUNC, nullptr, &count);
  EXPECT_EQ(reg_hook(DFLT_FIELD_FUNC), nullptr);
}

TEST_F(RegistryTest, HookCopyFailureChangesNothing) {
  // The slot keeps its own copy of the row, which needs an allocation. When that fails the slot
  // stays empty.
  fw::mem::fail_next_allocations(1);
  reg_func_entry a = row("a", reinterpret_cast<reg_func>(&hook_a));
  int count = 1;
  EXPECT_EQ(sm_install(KEYCHG_FUNC, &a, &count), nullptr);
  EXPECT_EQ(count, -1);
  EXPECT_EQ(reg_hook(KEYCHG_FUNC), nullptr);
}

TEST_F(RegistryTest, DefaultStoreDriverThatRefusesLosesItsFunction) {
  reg_func_entry bad = row("bad_driver", reinterpret_cast<reg_func>(&always_zero));
  // The driver is called once during the install and returns 0. Its entry stays in the slot with
  // the function cleared, so callers must check the function and not just the entry.
  sm_install(DFLT_SCROLL_FUNC, &bad, nullptr);
  ASSERT_NE(reg_hook(DFLT_SCROLL_FUNC), nullptr);
  EXPECT_EQ(reg_hook(DFLT_SCROLL_FUNC)->function, nullptr);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("bad_driver"), std::string::npos);

  reg_func_entry good = row("good_driver", reinterpret_cast<reg_func>(&always_one));
  sm_install(DFLT_LDBSCRL_FUNC, &good, nullptr);
  EXPECT_EQ(reg_hook(DFLT_LDBSCRL_FUNC)->function, reinterpret_cast<reg_func>(&always_one));
  // Still the one message from the refused driver: accepting a driver prints nothing.
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(RegistryTest, StoreDriverListRowsAreTestCalled) {
  // Rows are judged one by one, so a refusing driver does not keep its neighbour from being
  // installed. The refusing row stays in the list without its function.
  install(SCROLL_FUNC, {row("ok", reinterpret_cast<reg_func>(&always_one)),
                        row("refuses", reinterpret_cast<reg_func>(&always_zero))});
  EXPECT_EQ(reg_lookup(SCROLL_FUNC, "ok")->function, reinterpret_cast<reg_func>(&always_one));
  EXPECT_EQ(reg_lookup(SCROLL_FUNC, "refuses")->function, nullptr);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find("refuses"), std::string::npos);
}

TEST_F(RegistryTest, BuiltinsInstallOnce) {
  reg_install_builtins();
  int first = -1;
  sm_install(PROTO_FUNC, nullptr, &first);
  EXPECT_GT(first, 0);
  // The second call must find the built-ins already there. Without that the append rule would
  // double every row.
  reg_install_builtins();
  int second = -1;
  sm_install(PROTO_FUNC, nullptr, &second);
  EXPECT_EQ(first, second);
  const reg_func_entry *r = reg_lookup(PROTO_FUNC, "sm_slib_install");
  EXPECT_EQ(r->implementation, REG_IMPL_NATIVE);
  // 9 is 8 + 1: three arguments, the first of them text.
  EXPECT_EQ(r->mask, 9);
  EXPECT_EQ(r->flags, REG_F_EXPR);
}

// The library functions a script may give arguments to are built-ins,
// called through their prototypes.
TEST_F(RegistryTest, LibraryFunctionsAreBuiltins) {
  reg_install_builtins();
  for (const char *name : {"sm_l_open", "sm_l_open_write", "sm_l_open_syslib", "sm_l_close", "sm_l_window",
                           "sm_l_at_cur", "sm_l_form"}) {
    const reg_func_entry *r = reg_lookup(PROTO_FUNC, name);
    ASSERT_NE(r, nullptr) << name;
    EXPECT_EQ(r->implementation, REG_IMPL_NATIVE) << name;
  }
  const char *close_text = "sm_l_close(4711)";
  // The lookup takes the whole call text, not just the name, and the same text goes to reg_invoke,
  // which takes the arguments from it.
  reg_func_entry *r = reg_lookup(CONTROL_FUNC, close_text);
  ASSERT_NE(r, nullptr);
  // -2 is the library function's own answer for a library number that is not open, so it shows
  // that the call got through.
  EXPECT_EQ(reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>(close_text)), -2);  // no such library
  const char *window_text = "sm_l_window(4711, 'main', 1, 1)";
  r = reg_lookup(CONTROL_FUNC, window_text);
  ASSERT_NE(r, nullptr);
  // Four arguments of mixed kinds, numbers and a quoted text, go through the same path.
  EXPECT_EQ(reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>(window_text)), -2);
}

// The property and object-id functions are built-ins too; double setters and
// the list forms are not.
TEST_F(RegistryTest, PropertyFunctionsAreBuiltins) {
  reg_install_builtins();
  // The flags describe the result, not the arguments: a string or double getter adds its type to
  // REG_F_EXPR, while sm_prop_set_str takes a text but has REG_F_EXPR alone.
  struct Row {
    const char *name;
    uint8_t flags;
  } rows[] = {{"sm_prop_get_int", REG_F_EXPR},          {"sm_prop_get_str", REG_F_EXPR | REG_F_STRING},
              {"sm_prop_get_dbl", REG_F_EXPR | REG_F_DOUBLE}, {"sm_prop_get_x_int", REG_F_EXPR},
              {"sm_prop_get_x_str", REG_F_EXPR | REG_F_STRING}, {"sm_prop_get_x_dbl", REG_F_EXPR | REG_F_DOUBLE},
              {"sm_prop_get_m_int", REG_F_EXPR},        {"sm_prop_get_m_str", REG_F_EXPR | REG_F_STRING},
              {"sm_prop_get_m_dbl", REG_F_EXPR | REG_F_DOUBLE}, {"sm_prop_set_int", REG_F_EXPR},
              {"sm_prop_set_str", REG_F_EXPR},          {"sm_prop_set_x_int", REG_F_EXPR},
              {"sm_prop_set_x_str", REG_F_EXPR},        {"sm_prop_set_m_int", REG_F_EXPR},
              {"sm_prop_set_m_str", REG_F_EXPR},        {"sm_prop_name_to_id", REG_F_EXPR},
              {"sm_prop_error", REG_F_EXPR},            {"sm_prop_id", REG_F_EXPR},
              {"sm_prop_id_app", REG_F_EXPR},           {"sm_prop_id_screen", REG_F_EXPR},
              {"sm_prop_id_screen_num", REG_F_EXPR},    {"sm_prop_id_widget", REG_F_EXPR},
              {"sm_prop_id_widget_num", REG_F_EXPR},    {"sm_prop_id_element", REG_F_EXPR},
              {"sm_prop_id_element_num", REG_F_EXPR}};
  for (const Row &row : rows) {
    const reg_func_entry *r = reg_lookup(PROTO_FUNC, row.name);
    ASSERT_NE(r, nullptr) << row.name;
    EXPECT_EQ(r->implementation, REG_IMPL_NATIVE) << row.name;
    EXPECT_EQ(r->flags, row.flags) << row.name;
  }
  for (const char *c_only : {"sm_prop_set_dbl", "sm_prop_get_id", "sm_prop_set"}) {
    const reg_func_entry *r = reg_lookup(PROTO_FUNC, c_only);
    // A name without a native row may give null or a script entry, so both are accepted.
    EXPECT_TRUE(r == nullptr || r->implementation != REG_IMPL_NATIVE) << c_only;
  }
  const char *app_text = "sm_prop_id_app()";
  reg_func_entry *r = reg_lookup(CONTROL_FUNC, app_text);
  ASSERT_NE(r, nullptr);
  // This is the largest signed 32 bit value, so the result has to come back from the call at full
  // width.
  EXPECT_EQ(reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>(app_text)), 2147483647);
}

}  // namespace
}  // namespace fw::script::testing

namespace {

// Every built-in row names a native function with a prototype that parses;
// a few rows checked for their argument masks and result flags.
using fw::script::testing::RegistryTest;

TEST_F(RegistryTest, BuiltinRowsCarryTheirPrototypesAndResults) {
  reg_install_builtins();
  int count = -1;
  reg_func_entry *rows = static_cast<reg_func_entry *>(sm_install(PROTO_FUNC, nullptr, &count));
  ASSERT_NE(rows, nullptr);
  for (int k = 0; k < count; ++k) {
    EXPECT_NE(rows[k].function, nullptr) << rows[k].name;
    // Valid masks end at 127, six text arguments, so this rules out the 255 of a prototype that
    // does not parse.
    EXPECT_LT(rows[k].mask, 128) << rows[k].name;
    // This flag is also what keeps the built-ins in the list when it is pruned.
    EXPECT_TRUE(rows[k].flags & REG_F_EXPR) << rows[k].name;
  }
  // Read by the mask rule, 1 is no argument, 2 one number, 32 five numbers and 3 one text.
  struct Case {
    const char *name;
    int mask;
    int flags;
  } cases[] = {
      {"sm_occur_no", 1, REG_F_EXPR},
      {"sm_c_vis", 2, REG_F_EXPR | REG_F_DISCARD},
      {"sm_bkrect", 32, REG_F_EXPR},
      {"sm_n_fptr", 3, REG_F_EXPR | REG_F_STRING},
  };
  for (const Case &c : cases) {
    const reg_func_entry *r = reg_lookup(PROTO_FUNC, c.name);
    ASSERT_EQ(r->implementation, REG_IMPL_NATIVE) << c.name;
    EXPECT_EQ(r->mask, c.mask) << c.name;
    EXPECT_EQ(r->flags, c.flags) << c.name;
  }
}

}  // namespace
