// The native caller: argument counts, kinds and result kinds, as the
// installed-function registry hands them over.
#include "fw_test_paths.h"
#include "script/registry_internal.h"
#include "script/tests/registry_fixture.h"

namespace fw::script::testing {
namespace {

// Calls functions of a loaded test library through reg_call_native, passing arguments as tagged
// words and reading the result from the field that fits the row flags. The library is loaded
// before each test and unloaded before the base fixture is taken down, since the function pointers
// point into it.
class NativeCall : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    ASSERT_EQ(sm_slib_load(FW_TEST_SLIB), 0) << FW_TEST_SLIB;
  }
  void TearDown() override {
    rt_slib_unload_all();
    RegistryTest::TearDown();
  }
  static reg_func proc(const char *name) { return reinterpret_cast<reg_func>(sm_slib_proc(name)); }
  static NativeArg i(int v) { return NativeArg{ArgType::Int, v}; }
  static NativeArg s(const char *v) { return NativeArg{ArgType::Ptr, reinterpret_cast<intptr_t>(v)}; }
};

TEST_F(NativeCall, EveryArgumentReachesItsSlot) {
  NativeResult r;
  ASSERT_TRUE(reg_call_native(proc("slib_none"), 0, nullptr, 0, &r));
  EXPECT_EQ(r.i, 42);
  // The texts are 2, 4 and 6 characters long, matching their positions, so the expected 12345678
  // shows each argument in its place.
  NativeArg args[] = {i(1), s("ab"), i(3), s("abcd"), i(5), s("abcdef"), i(7), i(8)};
  ASSERT_TRUE(reg_call_native(proc("slib_mix8"), 0, args, 8, &r));
  EXPECT_EQ(r.i, 12345678);
  NativeArg neg[] = {i(-5), i(2)};
  ASSERT_TRUE(reg_call_native(proc("slib_negative"), 0, neg, 2, &r));
  EXPECT_EQ(r.i, -3);
}

TEST_F(NativeCall, ResultKindsAndRefusals) {
  NativeResult r;
  NativeArg join[] = {s("x"), i(-2), s("y")};
  ASSERT_TRUE(reg_call_native(proc("slib_join"), REG_F_STRING, join, 3, &r));
  EXPECT_STREQ(r.s, "x--2-y");
  NativeArg half[] = {i(7)};
  ASSERT_TRUE(reg_call_native(proc("slib_half"), REG_F_DOUBLE, half, 1, &r));
  EXPECT_DOUBLE_EQ(r.d, 3.5);
  NativeArg add[] = {i(1), i(2), i(3)};
  // The call succeeds, but its result is replaced by 0.
  ASSERT_TRUE(reg_call_native(proc("slib_add3"), REG_F_DISCARD, add, 3, &r));
  EXPECT_EQ(r.i, 0);
  // Eight arguments are the most accepted above; nine, a negative count or a null function are
  // refused with false.
  NativeArg nine[9] = {};
  EXPECT_FALSE(reg_call_native(proc("slib_add3"), 0, nine, 9, &r));
  EXPECT_FALSE(reg_call_native(nullptr, 0, add, 3, &r));
  EXPECT_FALSE(reg_call_native(proc("slib_add3"), 0, add, -1, &r));
}

}  // namespace
}  // namespace fw::script::testing
