// Date fields checked against their format.
#include <gtest/gtest.h>

#include <string>

#include "executive/entry_exit.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/datetime.h"
#include "foundation/runtime_options.h"

namespace {

class DateField : public fwtest::ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::date::reset();
    app_compat_flags = 0;
    sm_option(DA_CENTBREAK, 50);
    s = fwtest::new_screen(10, 40);
    fwtest::add_field(s, 0, 0, 10, 1, "when");
    fwtest::add_field(s, 1, 0, 10, 1, "other");
    stamp = fwtest::add_field(s, 2, 0, 10, 1, "stamp");  // a system date-time field
    ext_edit_set_str(&stamp->ext, ED_SDATETIME, "n%0m/%0d/%4y");
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
  }
  void TearDown() override {
    app_compat_flags = 0;
    ExecTest::TearDown();
  }
  std::string shown() {
    std::string all;
    for (const auto &m : fwtest::messages()) all += m;
    fwtest::messages().clear();
    return all;
  }
  scr_record *s = nullptr;
  fld_record *stamp = nullptr;
};

// A good date is written back in the format; a text that does not fit the
// format and an impossible date each show their message with the cursor put
// on the field; a system date-time field has messages of its own.
TEST_F(DateField, FieldCheckWritesBackOrShowsTheMessage) {
  struct Case {
    const char *text;
    int field;
    int result;
    const char *stored;  // null: the field is left as it was
    const char *message;
  } cases[] = {
      {"2/9/2024", 1, 0, "02/09/2024", ""},
      {"2/30/2024", 1, -2, nullptr, "<8-42>"},  // SM_DATINV
      {"2/x", 1, -1, nullptr, "<8-40>"},        // SM_DATFRM
      {"2/30/2024", 3, -2, nullptr, "<8-41>"},  // SM_DATCLR
      {"2/x", 3, -1, nullptr, "<8-39>"},        // SM_SYSDATE
      {"12/31/99", 3, 0, "12/31/1999", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in field " + std::to_string(c.field));
    ASSERT_EQ(sm_putfield(c.field, "old"), 0);
    ASSERT_EQ(sm_gofield(2), 0);
    shown();
    EXPECT_EQ(rt_date_field_check(c.text, c.field, 1, "n%0m/%0d/%4y"), c.result);
    char buf[16] = {};
    sm_o_getfield(buf, c.field, 1);
    EXPECT_STREQ(buf, c.stored ? c.stored : "old");
    EXPECT_EQ(shown(), c.message);
    if (c.result != 0) { EXPECT_EQ(sm_getcurno(), c.field); }  // the cursor went to the field
  }
}

}  // namespace
