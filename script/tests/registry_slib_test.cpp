// Procedures of a loaded shared library installed by name and called.
#include "fw_test_paths.h"
#include "script/tests/registry_fixture.h"

namespace fw::script::testing {
namespace {

class SlibTest : public RegistryTest {
 protected:
  // The base fixture is set up first, then the library is loaded. A failed ASSERT here ends SetUp,
  // and gtest then skips the test body, so no test runs without the library.
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_EQ(svc::slib_load(FW_TEST_SLIB), 0) << FW_TEST_SLIB;
  }
  // Finds the entry by the whole call text and passes the same text on, since the arguments are
  // read from it. The cast is only there because reg_invoke takes a non-const pointer.
  int call(const char *text) {
    reg_func_entry *r = reg_lookup(CONTROL_FUNC, text);
    return reg_invoke(CONTROL_FUNC, r, 0, const_cast<char *>(text));
  }
};

// Convention 1 gives the flag REG_F_EXPR alone, convention 0 adds REG_F_LEFTRIGHT. Arguments may
// stand in parentheses or follow the name separated by blanks: 10 + 20 - 5 is 25.
TEST_F(SlibTest, InstalledProcedureIsCalledWithItsPrototype) {
  ASSERT_EQ(sm_slib_install("slib_add3(i,i,i)", 1, 0), 0);
  const reg_func_entry *r = reg_lookup(PROTO_FUNC, "slib_add3");
  EXPECT_EQ(r->flags, REG_F_EXPR);
  EXPECT_EQ(r->mask, 8);
  EXPECT_EQ(call("slib_add3(1, 2, 3)"), 6);
  EXPECT_EQ(call("slib_add3 10 20 -5"), 25);

  // Blanks around the name and inside the parentheses are dropped, so the entry is found under the
  // bare name. The result is the length of 'four' plus 10.
  ASSERT_EQ(sm_slib_install(" slib_len_plus ( s , i )", 0, 0), 0);
  r = reg_lookup(PROTO_FUNC, "slib_len_plus");
  EXPECT_EQ(r->flags, REG_F_EXPR | REG_F_LEFTRIGHT);
  EXPECT_EQ(call("slib_len_plus('four', 10)"), 14);
}

// The third install argument picks the result kind, and the caller has to use the matching invoke:
// 1 goes with reg_invoke_string, 2 with reg_invoke_double.
TEST_F(SlibTest, TextAndDoubleResults) {
  ASSERT_EQ(sm_slib_install("slib_join(s,i,s)", 1, 1), 0);
  ASSERT_EQ(sm_slib_install("slib_half(i)", 1, 2), 0);
  reg_func_entry *r = reg_lookup(CONTROL_FUNC, "slib_join('a', 7, \"b c\")");
  EXPECT_STREQ(reg_invoke_string(CONTROL_FUNC, r, 0, const_cast<char *>(r->name)), "a-7-b c");
  r = reg_lookup(CONTROL_FUNC, "slib_half 5");
  EXPECT_DOUBLE_EQ(reg_invoke_double(CONTROL_FUNC, r, 0, const_cast<char *>(r->name)), 2.5);

  ASSERT_EQ(sm_slib_install("slib_add3(i,i,i)", 1, 3), 0);
  EXPECT_EQ(call("slib_add3(1, 2, 3)"), 0) << "result kind 3 throws the result away";
}

// The first 0 is the return value of sm_slib_install itself, called as a script function. Only the
// second call reaches the library.
TEST_F(SlibTest, InstallThroughTheBuiltinList) {
  reg_install_builtins();
  EXPECT_EQ(call("sm_slib_install('slib_add3(i,i,i)', 1, 0)"), 0);
  EXPECT_EQ(call("slib_add3(4, 5, 6)"), 15);
}

// Bad arguments give -2 and a name not found in the library gives -1. The row "f(i)" with
// convention 2 has both faults and gives -2, so the arguments are judged before the name is looked
// up.
TEST_F(SlibTest, Refusals) {
  struct Case {
    const char *prototype;
    int convention, result, want;
  } cases[] = {
      {nullptr, 1, 0, -2},           {"slib_add3", 1, 0, -2},
      {"slib_add3(i,i,i)", 2, 0, -2}, {"slib_add3(i,i,i)", -1, 0, -2},
      {"slib_add3(i,i,i)", 1, 4, -2}, {"f(i)", 2, 0, -2},
      {"no_such_proc(i)", 1, 0, -1},  {"(i)", 1, 0, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sm_slib_install(c.prototype, c.convention, c.result), c.want)
        << (c.prototype ? c.prototype : "null");
  // Starts at -1 so that the 0 expected below must have been written by sm_install.
  int count = -1;
  sm_install(PROTO_FUNC, nullptr, &count);
  EXPECT_EQ(count, 0) << "nothing was installed";

  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(sm_slib_install("slib_add3(i,i,i)", 1, 0), -2) << "no copy of the prototype";
}

}  // namespace
}  // namespace fw::script::testing
