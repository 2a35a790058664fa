// Fixture of the object-kind property tests: a screen with the core module
// (and with it every kind's handler tables) registered.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "screen/properties/property_api.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/tests/screen_fixture.h"

namespace fwtest {

class FamilyPropsTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    fw::props::registry_reset();
    fw::props::app_reset();
    ASSERT_EQ(register_core_props(), 0);
  }
  void TearDown() override {
    fw::props::registry_reset();
    ScreenTest::TearDown();
  }
  static int id_of(int kind, void *object) { return obj_id_get(PROP_SPACE_API, kind, object); }
};

// One row of a property table test: set (unless null) and read back.
struct PropCase {
  int property;
  const char *set;   // null: read only
  int rc;            // of the set, or of the read when there is no set
  const char *want;  // the value read afterwards (null: not compared)
};

inline void run_prop_case(int id, const PropCase &c, int index = 0) {
  SCOPED_TRACE("property " + std::to_string(c.property) +
               (c.set ? std::string(" set '") + c.set + "'" : std::string(" read")));
  if (c.set) EXPECT_EQ(sm_prop_set_m_str(id, c.property, index, c.set), c.rc);
  const char *got = sm_prop_get_m_str(id, c.property, index);
  if (!c.set && c.rc < 0) {
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(sm_prop_error(), c.rc);
  } else if (c.want) {
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, c.want);
  }
}

}  // namespace fwtest
