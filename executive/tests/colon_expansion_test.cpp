// Colon expansion: every reference form, escapes, arrays, errors, and the
// database rendering of :+ and := through the default literal renderer.
#include <gtest/gtest.h>

#include <string>

#include "executive/colon_expansion.h"
#include "exe_fixture.h"

namespace {

using namespace fwtest;

class ColonTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    library()["s"] = [] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 20, 1, "name");
      add_field(s, 2, 1, 20, 1, "quote");
      add_field(s, 3, 1, 5, 4, "arr");
      add_field(s, 8, 1, 20, 1, "deep");
      add_field(s, 9, 1, 20, 1, "empty");
      return s;
    };
    ASSERT_EQ(sm_jform("s"), 0);
    sm_n_putfield("name", "Ann");
    sm_n_putfield("quote", "O'Brien'); drop");
    sm_i_putfield("arr", 1, "a");
    sm_i_putfield("arr", 3, "c");
    sm_n_putfield("deep", "is :name");
  }
  void TearDown() override {
    edit_set_colon_hook(nullptr);
    ExecTest::TearDown();
  }
  // The expansion, "<same>" when the text needs no change, or "<error N>".
  static std::string expand(const char *text) {
    char *out = nullptr;
    int rc = edit_colon_expand(&out, text, 0, 0, -1, 0);
    if (rc) return "<error " + std::to_string(rc) + ">";
    if (!out) return "<same>";
    std::string r(out);
    sm_ffree(out);
    return r;
  }
};

TEST_F(ColonTest, ExpandsEachForm) {
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"hello :name!", "hello Ann!"},
      {":name and :deep", "Ann and is :name"},  // values are not scanned again
      {":*deep", "is Ann"},                      // unless written with *
      {"where n = :+name", "where n = 'Ann'"},
      {"where n :=name", "where n = 'Ann'"},
      {"x :*+deep", "x 'is Ann'"},
      {"v=:+quote", "v='O''Brien''); drop'"},
      {"v:=quote", "v= 'O''Brien''); drop'"},
      {"a :(name ) b", "a Ann b"},
      {"a :(arr [3]) b", "a c b"},  // within parentheses a reference may hold blanks
      {"a :( arr[3] ) b", "a c b"},
      {"[:arr]", "[a c]"},
      {"[:empty]", "[]"},
      {"[:+empty]", "['']"},
      {"12::30 and a\\:b", "12:30 and a:b"},
      {"no colons", "<same>"},
      {"a: b :'x' :\"y\" :{z}", "<same>"},
      {"", "<same>"},
      {"ends:", "<error 32776>"},
      {":+=name", "<error 32776>"},
      {":nosuch", "<error 32776>"},
      {":(name", "<error 32890>"},
  };
  for (const Case &c : cases) EXPECT_EQ(expand(c.text), c.want) << c.text;
}

TEST_F(ColonTest, ErrorPositionPointsAtTheName) {
  const char *text = "a :+nosuch b";
  char *out = reinterpret_cast<char *>(1);
  const char *pos = nullptr;
  EXPECT_EQ(edit_colon_expand_at(&out, text, 0, 0, -1, 0, &pos), SM_FNUM);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(pos, text + 4);
}

TEST_F(ColonTest, CountAndStartLimitTheScan) {
  char *out = nullptr;
  // One colon, scanned from position 0: the later reference stays.
  const char *text = ":name :name";
  ASSERT_EQ(edit_colon_expand(&out, text, 0, 0, 1, 0), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out, "Ann :name");
  sm_ffree(out);
}

// Texts read as code: a value becomes one literal, never more code.
TEST_F(ColonTest, LiteralModeKeepsValuesLiteral) {
  sm_n_putfield("deep", "a\\b\"c; x()");
  sm_n_putfield("empty", "  12.5 ");
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"x = :name", "x = \"Ann\""},                      // a single word is a string, not a name
      {"x = :empty + 1", "x = 12.5 + 1"},                // a number stays a number
      {"x = :quote", "x = \"O'Brien'); drop\""},        // anything else is one string
      {"x = :deep", "x = \"a\\\\b\\\"c; x()\""},
      {"msg emsg \"hi :deep ok\"", "msg emsg \"hi a\\\\b\\\"c; x() ok\""},  // inside quotes: escaped
      {"msg emsg 'it :quote'", "msg emsg 'it O\\'Brien\\'); drop'"},
      {"f :arr", "f \"a c\""},
      {"f :(nosuch)", "<error 32776>"},
      {"v=:+quote", "v='O''Brien''); drop'"},  // the database's rendering stays its own
  };
  for (const Case &c : cases) {
    char *out = nullptr;
    int rc = edit_colon_expand_mode(&out, c.text, 0, 0, -1, 0, nullptr, EDIT_COLON_LITERAL);
    std::string got = rc ? "<error " + std::to_string(rc) + ">" : out ? std::string(out) : "<same>";
    sm_ffree(out);
    EXPECT_EQ(got, c.want) << c.text;
  }
}

// Statements for the database manager, with the default renderer: a value
// inside a literal has that quote doubled; elsewhere it stays as it is.
TEST_F(ColonTest, SqlModeDoublesTheQuoteAroundAValue) {
  sm_n_putfield("deep", "say \"hi\"");
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"where n = ':quote'", "where n = 'O''Brien''); drop'"},
      {"where n = 'a'':quote'", "where n = 'a''O''Brien''); drop'"},  // a doubled quote stays inside
      {"select \":deep\" from t", "select \"say \"\"hi\"\"\" from t"},
      {"select :name from t", "select Ann from t"},
      {"where n = :quote", "where n = O'Brien'); drop"},  // outside quotes: as it is
      {"v=:+quote", "v='O''Brien''); drop'"},
  };
  for (const Case &c : cases) {
    char *out = nullptr;
    int rc = edit_colon_expand_mode(&out, c.text, 0, 0, -1, 0, nullptr, EDIT_COLON_SQL);
    std::string got = rc ? "<error " + std::to_string(rc) + ">" : out ? std::string(out) : "<same>";
    sm_ffree(out);
    EXPECT_EQ(got, c.want) << c.text;
  }
}

// One word of a shell command: a value inside the word's own quotes is
// escaped for them; inside backquotes only plain words go.
TEST_F(ColonTest, ShellModeKeepsAValueOneWordInsideTheAuthorsQuotes) {
  sm_n_putfield("deep", "$(id) `id` \\ \"");
  struct Case {
    const char *text, *want;
  } cases[] = {
      {"\"echo :deep\"", "\"echo \\$(id) \\`id\\` \\\\ \\\"\""},
      {"'echo :quote'", "'echo O'\\''Brien'\\''); drop'"},
      {"'a\\':quote", "'a\\'O'Brien'); drop"},  // a backslash is no escape inside single quotes
      {"--name=:deep", "--name=$(id) `id` \\ \""},  // outside quotes: the whole word is quoted later
      {"`echo :name`", "`echo Ann`"},
      {"`echo :deep`", "<error 33151>"},
  };
  for (const Case &c : cases) {
    char *out = nullptr;
    int rc = edit_colon_expand_mode(&out, c.text, 0, 0, -1, 0, nullptr, EDIT_COLON_SHELL);
    std::string got = rc ? "<error " + std::to_string(rc) + ">" : out ? std::string(out) : "<same>";
    sm_ffree(out);
    EXPECT_EQ(got, c.want) << c.text;
  }
}

int upper_hook(int op, int, void *data) {
  if (op != 2) return 0;
  auto *conv = static_cast<edit_colon_conversion *>(data);
  if (conv->lit_len == 0) return 33000;  // refuses empty values
  for (int i = 0; i < conv->lit_len; ++i) conv->lit_text[i] = static_cast<char>(std::toupper(conv->lit_text[i]));
  return 0;
}

TEST_F(ColonTest, InstalledHookRendersAndMayRefuse) {
  edit_set_colon_hook(upper_hook);
  EXPECT_EQ(expand(":+name"), "ANN");
  EXPECT_EQ(expand(":+empty"), "<error 33000>");
  EXPECT_EQ(expand(":name"), "Ann");
  // Taking the hook away puts the literal renderer back, never none.
  edit_set_colon_hook(nullptr);
  EXPECT_EQ(expand(":+name"), "'Ann'");
}

}  // namespace
