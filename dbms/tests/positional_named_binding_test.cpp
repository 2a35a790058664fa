// A named USING list on an engine that binds by position: the variables are
// found by the designators the statement wrote.
#include <string>
#include <vector>

#include "dbms/tests/binding_fixture.h"

namespace fw::dbms::test {
namespace {

// Declares a cursor with two named parameters on an engine set to bind by position, and records
// each bind call as "index=value", so a test can see which marker got which variable.
class PositionalNamedBinding : public BindingTest {
 protected:
  void SetUp() override {
    BindingTest::SetUp();
    field("x", 20);
    field("y", 20);
    open();
    // Marker and style are set before DECLARE, so the statement is handled under them from the
    // start.
    engine()->marker_char = '?';
    engine()->bind_style = 0;
    eng.on(DBM_OP_BIND, [this](dbm_engine &e) {
      auto *v = static_cast<dbm_bind_var *>(e.io_arg);
      values.push_back(std::to_string(e.io_index) + "=" + static_cast<const char *>(v->value));
      return 0;
    });
    put("x", "a");
    put("y", "b");
    ASSERT_EQ(dm_dbms("DECLARE c1 CURSOR FOR select * from t where p = ::w_x and q = ::w_y"), 0);
  }
  std::vector<std::string> values;
};

TEST_F(PositionalNamedBinding, NamesInAnyOrderBindTheirOwnMarkers) {
  // The list starts with w_y, yet marker 1 stands for w_x and gets "a".
  ASSERT_EQ(dm_dbms("EXECUTE c1 USING w_y = y, w_x = x"), 0);
  EXPECT_EQ(values, (std::vector<std::string>{"1=a", "2=b"}));
}

TEST_F(PositionalNamedBinding, UnknownOrRepeatedNamesAreStillRefused) {
  // An unknown name, a name given twice, and a named entry mixed with an unnamed one.
  for (const char *using_list : {"EXECUTE c1 USING w_z = x, w_y = y", "EXECUTE c1 USING w_x = x, w_x = y",
                                 "EXECUTE c1 USING w_x = x, y"}) {
    EXPECT_EQ(dm_dbms(using_list), -1) << using_list;
    EXPECT_EQ(retcode(), DM_BIND_VAR) << using_list;
  }
}

}  // namespace
}  // namespace fw::dbms::test
