// Strings between Java and the engine through the code set in use.
#include <cstdlib>

#include "bridges/java/tests/java_fixture.h"
#include "screen/properties/props_app.h"

namespace fwjava {
namespace {

TEST_F(JavaTest, StringsPassThroughTheCodeSet) {
  ASSERT_EQ(jvm_start(), 0);
  ASSERT_EQ(prop_codeset(), fw::props::codeset_from_code_page(1252));
  ASSERT_EQ(prop_fill_character(), ' ');
  struct Case {
    const char16_t *java;
    const char *engine;     // bytes of Windows-1252
    const char16_t *back;   // the Java text the engine's bytes give
  } cases[] = {
      {u"caf\u00e9", "caf\xe9", u"caf\u00e9"},
      {u"\u20ac5", "\x80" "5", u"\u20ac5"},
      {u"a\u0416b", "a b", u"a b"},          // a character the code set lacks: the fill character
      {u"x\U0001F600y", "x y", u"x y"},      // beyond 16 bits, likewise
      {u"", "", u""},
  };
  for (const Case &c : cases) {
    const std::u16string text = c.java;
    jstring js = env()->NewString(reinterpret_cast<const jchar *>(text.data()), jsize(text.size()));
    char *bytes = jvm_string_to_c(env(), js);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes), c.engine);
    jstring back = jvm_string_from_c(env(), bytes);
    ASSERT_NE(back, nullptr);
    const jchar *units = env()->GetStringChars(back, nullptr);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(units), size_t(env()->GetStringLength(back))),
              std::u16string(c.back));
    env()->ReleaseStringChars(back, units);
    jvm_string_release(env(), js, bytes);
    env()->DeleteLocalRef(back);
    env()->DeleteLocalRef(js);
  }
  EXPECT_EQ(jvm_string_to_c(env(), nullptr), nullptr);
  EXPECT_EQ(jvm_string_from_c(env(), nullptr), nullptr);
  // The hook's conversions are the same.
  char *out = nullptr;
  jstring e = env()->NewStringUTF("\xc3\xa9");
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_STR_TO_C, &out, env(), e), 0);
  EXPECT_STREQ(out, "\xe9");
  EXPECT_EQ(jvm_host_hook(JVM_HOOK_STR_FREE, out), 0);
  env()->DeleteLocalRef(e);
}

}  // namespace
}  // namespace fwjava
