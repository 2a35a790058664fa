// Date fields checked against their format.
#include <gtest/gtest.h>

#include <string>

#include "executive/input_loop.h"
#include "foundation/datetime.h"
#include "foundation/os/os.h"
#include "foundation/runtime_options.h"

namespace {

class DateField : public ::testing::Test {
 protected:
  void SetUp() override {
    fw::date::reset();
    app_compat_flags = 0;
    sm_option(DA_CENTBREAK, 50);
  }
  void TearDown() override { app_compat_flags = 0; }
};

std::string g_shown;
int capture(const char *text, int line_end) {
  g_shown += text;
  return 0;
}

TEST_F(DateField, FieldCheckShowsTheMessage) {
  rt_err_print_hook old = rt_set_err_print_hook(capture);
  struct Case {
    const char *text;
    int result;
    const char *shown;
  } cases[] = {{"2/30/2024", -2, "<8-42>"}, {"2/x", -1, "<8-40>"}, {"2/29/2024", 0, ""}};
  for (const auto &c : cases) {
    g_shown.clear();
    EXPECT_EQ(rt_date_field_check(c.text, 1, 1, "n%m/%d/%4y"), c.result) << c.text;
    EXPECT_EQ(g_shown, c.shown) << c.text;
  }
  rt_set_err_print_hook(old);
}

}  // namespace
