// Initialisation files read by the profile rules: our reader on POSIX and the
// system's GetPrivateProfileStringA on Windows must give the same values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/setup.h"
#include "foundation/tests/os_fixture.h"

namespace {

// Each line feeds a row or an edge case of the tests below. Keys come before a section, twice,
// without "=", behind a semicolon and with one quote left open. Line ends change to CRLF in the
// second section, so a reader that kept the "\r" would return it with "a;b;c".
constexpr const char *kIni =
    "; a comment before any section\n"
    "top=before any section\n"
    "[Environment]\n"
    "SMJVMOPT = -Xmx64m  \n"
    "  Quoted=\"  with blanks  \"\n"
    "single='x'\n"
    "half=\"open\n"
    "empty=\n"
    "novalue\n"
    ";commented=out\n"
    "inline=value ; kept\n"
    "dup=first\n"
    "dup=second\n"
    "\n"
    "   \n"
    "[Stelmaran Options]\r\n"
    "SMPATH=a;b;c\r\n"
    "eq=a=b\r\n"
    "[environment]\n"
    "late=ignored, the first section of a name wins\n";

class Profile : public fw::test::OsTest {
 protected:
  // The base's SetUp has to come first, since path() belongs to it. Tests that need other text
  // overwrite file_ afterwards.
  void SetUp() override {
    OsTest::SetUp();
    file_ = path("app.ini");
    fw::test::write_file(file_, kIni);
  }
  std::string get(const char *section, const char *key, const char *def, int size = 256) {
    // Filled with 0x7f so that a missing terminator shows: strlen would then run on past the
    // returned count and the comparison below would fail.
    std::string buf(static_cast<size_t>(size), '\x7f');
    int n = cfg_profile_string(section, key, def, buf.data(), size, file_.c_str());
    EXPECT_EQ(n, static_cast<int>(std::strlen(buf.c_str())));
    return buf.substr(0, static_cast<size_t>(n));
  }
  std::string file_;
};

// The wanted text differs from the default "d" wherever the key should be found, so a lookup that
// falls back by mistake cannot pass.
TEST_F(Profile, ValuesDefaultsAndComments) {
  struct Case {
    const char *section, *key, *def, *want;
  } cases[] = {
      {"Environment", "SMJVMOPT", "d", "-Xmx64m"},
      {"ENVIRONMENT", "smjvmopt", "d", "-Xmx64m"},  // names without regard to case
      {"Environment", "Quoted", "d", "  with blanks  "},
      {"Environment", "single", "d", "x"},
      {"Environment", "half", "d", "\"open"},
      {"Environment", "empty", "d", ""},
      {"Environment", "novalue", "d", "d"},
      {"Environment", ";commented", "d", "out"},  // a comment is a key by name
      {"Environment", "commented", "d", "d"},
      {"Environment", "inline", "d", "value ; kept"},
      {"Environment", "dup", "d", "first"},
      {"Environment", "late", "d", "d"},
      {"Environment", "missing", "fallback  ", "fallback"},  // trailing blanks of the default go
      {"Environment", "missing", nullptr, ""},
      {"Stelmaran Options", "SMPATH", "d", "a;b;c"},
      {"Stelmaran Options", "eq", "d", "a=b"},
      {"No Such Section", "SMPATH", "d", "d"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(get(c.section, c.key, c.def), c.want);
  }
}

// The size includes the terminator: 10 bytes hold nine characters of the value, and 4 bytes hold
// "def" of "default".
TEST_F(Profile, LongValuesAreCutToTheBuffer) {
  std::string value(3000, 'v');
  fw::test::write_file(file_, "[S]\nlong=" + value + "\nq=\"quoted\"\n");
  EXPECT_EQ(get("S", "long", "", 4096), value);
  EXPECT_EQ(get("S", "long", "", 10), std::string(9, 'v'));
  EXPECT_EQ(get("S", "missing", "default", 4), "def");
  // With one byte there is room for the NUL alone, so the count is 0 and the 'x' must be
  // overwritten.
  char one[1] = {'x'};
  EXPECT_EQ(cfg_profile_string("S", "long", "", one, 1, file_.c_str()), 0);
  EXPECT_EQ(one[0], '\0');
}

TEST_F(Profile, MissingFileGivesTheDefault) {
  std::string none = path("none.ini");
  char buf[32];
  EXPECT_EQ(cfg_profile_string("S", "k", "dflt", buf, sizeof buf, none.c_str()), 4);
  EXPECT_STREQ(buf, "dflt");
}

// A null key asks for the keys of a section, a null section for the section names. The count takes
// in the NUL after each name but not the closing one: "a", "b" give 4, and n + 1 bytes are
// compared. The commented key and the one without "=" are left out.
TEST_F(Profile, KeyAndSectionLists) {
  fw::test::write_file(file_, "[One]\na=1\n;c=comment\nb=2\nnovalue\n[Two]\nc=3\n");
  char buf[64];
  int n = cfg_profile_string("One", nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n) + 1), std::string("a\0b\0", 5));  // ended by one more NUL
  n = cfg_profile_string(nullptr, nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n) + 1), std::string("One\0Two\0", 9));
  n = cfg_profile_string("None", nullptr, "", buf, sizeof buf, file_.c_str());
  EXPECT_EQ(n, 0);
}

}  // namespace
