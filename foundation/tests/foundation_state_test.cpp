// The foundation's one state object: a single reset puts every module back.
#include <gtest/gtest.h>

#include "foundation/foundation_state.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"

namespace {

TEST(FoundationState, OneResetPutsEveryModuleBack) {
  // Each setting is moved off its starting value first; otherwise the checks after the reset would
  // pass even if it did nothing.
  sm_option(DA_CENTBREAK, 10);
  sm_iset(I_NOMSG, 1);
  cfg_set_ini_name("other.ini");
  rt_started = 1;
  fw::mem::fail_next_allocations(5);

  fw::foundation::reset();

  EXPECT_EQ(sm_option(DA_CENTBREAK, RT_OPTION_QUERY), fw::options::start_values()[DA_CENTBREAK]);
  EXPECT_EQ(sm_inquire(I_NOMSG), 0);
  // This setting starts at 1, so a reset that merely zeroed the state would fail here.
  EXPECT_EQ(sm_inquire(I_UCRSR), 1);
  EXPECT_STREQ(cfg_ini_name(), "zuvl5w32.ini");
  EXPECT_EQ(rt_started, 0);
  void *p = sm_fmalloc(8);
  EXPECT_NE(p, nullptr) << "allocations made to fail are forgotten";
  sm_ffree(p);
}

}  // namespace
