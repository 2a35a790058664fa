// Texts of the code set in use to UTF-8 and back.
#include <gtest/gtest.h>

#include <string>

#include "foundation/memory.h"
#include "screen/properties/code_set_text.h"
#include "screen/properties/props_app.h"
#include "screen/tests/props_family_fixture.h"

namespace {

class CodeSetText : public fwtest::FamilyPropsTest {
 protected:
  void TearDown() override {
    fw::props::app_reset();
    FamilyPropsTest::TearDown();
  }
  void use(int codeset) { ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_CODESET, codeset), 0); }
  // cs_utf8_to_text as a string ("<null>" for null), its block freed.
  std::string back(const char *utf8) {
    char *t = cs_utf8_to_text(utf8);
    if (!t) return "<null>";
    std::string s = t;
    sm_ffree(t);
    return s;
  }
  std::string to(const char *text) {
    const char *u = cs_text_to_utf8(text);
    return u ? u : "<null>";
  }
};

TEST_F(CodeSetText, BytesAboveAsciiFollowTheCodeSetInUse) {
  struct Case {
    int codeset;
    const char *text, *utf8;
  } cases[] = {
      {2252, "caf\xE9 \x80 \x9F", "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"},
      {2252, "\x81\x8D", "\xC2\x81\xC2\x8D"},  // undefined bytes keep their number
      {4, "\xA4\xE9\x80", "\xC2\xA4\xC3\xA9\xC2\x80"},
      {111, "\xA4\xBD\xE9", "\xE2\x82\xAC\xC5\x93\xC3\xA9"},
      {2252, "", ""},
  };
  for (const Case &c : cases) {
    use(c.codeset);
    EXPECT_EQ(to(c.text), c.utf8) << c.codeset << " " << c.text;
    EXPECT_EQ(back(c.utf8), c.text) << c.codeset << " " << c.text;
  }
}

TEST_F(CodeSetText, CharactersTheCodeSetLacksBecomeTheFillCharacter) {
  use(2252);
  // A Cyrillic letter, a stray continuation byte, a broken pair and an
  // overlong slash take the fill character; a character beyond 16 bits is
  // left out.
  const char *utf8 = "a\xD0\x96" "b\x80" "c\xC3" "d\xE0\x80\xAF" "e\xF0\x9F\x98\x80" "f";
  EXPECT_EQ(back(utf8), "a b c d ef");
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_FILL_CHARACTER, '?'), 0);
  EXPECT_EQ(back("x\xD0\x96y"), "x?y");
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_FILL_CHARACTER, 0), 0);
  EXPECT_EQ(back("x\xD0\x96y"), "xy");
  // The same character exists in ISO 8859-15 but not in ISO 8859-1.
  use(111);
  EXPECT_EQ(back("\xE2\x82\xAC"), "\xA4");
  use(4);
  EXPECT_EQ(back("\xE2\x82\xAC"), "");
}

TEST_F(CodeSetText, NullWithoutATableOrText) {
  use(106);  // UTF-8 itself has no table
  EXPECT_EQ(to("abc"), "<null>");
  EXPECT_EQ(back("abc"), "<null>");
  use(2252);
  EXPECT_EQ(to(nullptr), "<null>");
  EXPECT_EQ(back(nullptr), "<null>");
}

}  // namespace
