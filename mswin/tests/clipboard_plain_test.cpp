// The clipboard's field functions on screens built in memory, with the
// clipboard as a string: tables copied and pasted, the field list's
// names and limits, the text rules.
#include "pi/tests/pi_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/word_wrap.h"
#include "mswin/clipboard/mw_clipboard.h"
#include "mswin/mw_globals.h"
#include "screen/properties/property_errors.h"

namespace {

// The clipboard as the port sees it: raw text (CR LF) and the link.
std::string g_clipboard;
fld_element *g_link = nullptr;
bool g_refuse = false;

int publish(const char *text, size_t n, fld_element *link) {
  if (g_refuse) return 1;
  g_clipboard.assign(text, n);
  g_link = link;
  return 0;
}
int read(std::string *out) {
  *out = clip_text_from_clipboard(g_clipboard.data(), g_clipboard.size());
  return 0;
}
const clip_port kPort{publish, read};

std::string field(const char *name, int occurrence) {
  char buffer[256] = {};
  EXPECT_GE(sm_i_getfield(buffer, name, occurrence), 0) << name << "[" << occurrence << "]";
  return buffer;
}

void put(const char *name, std::vector<const char *> values) {
  for (size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(sm_i_putfield(name, static_cast<int>(i) + 1, values[i]), 0) << name;
}

class ClipFields : public pitest::PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    g_clipboard.clear();
    g_link = nullptr;
    g_refuse = false;
    fwtest::library()["clip"] = [] {
      scr_record *s = fwtest::new_screen(20, 70);
      fwtest::add_field(s, 1, 1, 10, 6, "name", WT_TEXT);
      fwtest::add_field(s, 1, 14, 8, 6, "qty", WT_DATA);
      fwtest::add_field(s, 1, 25, 8, 6, "note", WT_LIST);
      fwtest::add_field(s, 8, 1, 8, 1, "go", WT_PUSH);
      fld_record *wrapped = fwtest::add_field(s, 10, 1, 12, 3, "memo", WT_MULTILINE);
      for (int i = 0; i < wrapped->n_elems; ++i) wrapped->elems[i].eflags[1] |= EF1_WORD_WRAP;
      return s;
    };
    ASSERT_EQ(sm_jform("clip"), 0);
  }
};

TEST_F(ClipFields, TwoFieldsOfThreeAndFiveOccurrencesCopyAsFiveRows) {
  put("name", {"Ada", "Bob", "Cy"});
  put("qty", {"1", "2", "3", "4", "5"});
  ASSERT_EQ(clip_copy_fields("name, qty", 1, 0, &kPort), 0);
  EXPECT_EQ(g_clipboard, "Ada\t1\r\nBob\t2\r\nCy\t3\r\n\t4\r\n\t5\r\n");
  EXPECT_EQ(g_link, nullptr);  // two fields: no paste link
  // A range, quoted names and a closing parenthesis end names.
  ASSERT_EQ(clip_copy_fields("\"name\" `qty`)", 2, 3, &kPort), 0);
  EXPECT_EQ(g_clipboard, "Bob\t2\r\nCy\t3\r\n");
}

TEST_F(ClipFields, AFirstRowBeyondTheLastInUseCopiesThatLastRow) {
  put("qty", {"1", "2", "3"});
  ASSERT_EQ(clip_copy_fields("qty", 5, 0, &kPort), 0);
  EXPECT_EQ(g_clipboard, "3\r\n");
  // One field: the link names it.
  ASSERT_NE(g_link, nullptr);
  EXPECT_EQ(g_link, &fld_by_name("qty", exe_current_screen())->elems[0]);
}

TEST_F(ClipFields, ThePasteLinkNamesApplicationScreenFileAndField) {
  scr_record *s = exe_current_screen();
  char *saved = s->name;
  std::string path = "C:\\apps\\clip";
  s->name = path.data();
  mw_globals_get()->app_name = const_cast<char *>("Orders");
  fld_record *qty = fld_by_name("qty", s);
  EXPECT_EQ(clip_link_block(&qty->elems[0]), std::string("Orders\0clip\0qty\0\0", 17));
  // A field without a name offers no link.
  scr_record *other = fwtest::new_screen(4, 20);
  fld_record *unnamed = fwtest::add_field(other, 1, 1, 5, 1);
  EXPECT_EQ(clip_link_block(&unnamed->elems[0]), "");
  fwtest::free_screen(other);
  mw_globals_get()->app_name = nullptr;
  s->name = saved;
}

TEST_F(ClipFields, PastedLinesFillOccurrencesFromTheFirstAndClearMissingCells) {
  put("name", {"a1", "a2", "a3", "a4", "a5"});
  put("qty", {"b1", "b2", "b3", "b4", "b5"});
  g_clipboard = "x\ty\r\nz";
  ASSERT_EQ(clip_paste_fields("name qty", 3, 0, &kPort), 0);
  EXPECT_EQ(field("name", 3), "x");
  EXPECT_EQ(field("qty", 3), "y");
  EXPECT_EQ(field("name", 4), "z");
  EXPECT_EQ(field("qty", 4), "");
  // Untouched around it.
  EXPECT_EQ(field("name", 2), "a2");
  EXPECT_EQ(field("qty", 5), "b5");
}

TEST_F(ClipFields, ACopiedTablePastedBackChangesNothingAfterItsLastRow) {
  put("name", {"Ada", "Bob"});
  put("qty", {"1", "2", "3"});
  ASSERT_EQ(clip_copy_fields("name qty", 1, 0, &kPort), 0);
  // Past the table's three rows the fields hold more.
  put("name", {"Ada", "Bob", "", "keep"});
  put("qty", {"1", "2", "3", "9"});
  ASSERT_EQ(clip_paste_fields("name qty", 1, 0, &kPort), 0);
  // The text's final line break adds no fourth, empty row.
  EXPECT_EQ(field("name", 4), "keep");
  EXPECT_EQ(field("qty", 4), "9");
  EXPECT_EQ(field("name", 2), "Bob");
  EXPECT_EQ(field("qty", 3), "3");
}

TEST_F(ClipFields, ALastOccurrenceStopsThePasteAndSurplusCellsAreIgnored) {
  g_clipboard = "1\t2\t3\r\n4\r\n5\r\n";
  ASSERT_EQ(clip_paste_fields("name, qty", 2, 3, &kPort), 0);
  EXPECT_EQ(field("name", 2), "1");
  EXPECT_EQ(field("qty", 2), "2");
  EXPECT_EQ(field("name", 3), "4");
  EXPECT_EQ(field("name", 4), "");
  // Lines beyond the field's occurrences are dropped, not stored.
  g_clipboard = "a\nb\nc\nd\ne\nf\ng\nh\n";
  ASSERT_EQ(clip_paste_fields("note", 1, 0, &kPort), 0);
  EXPECT_EQ(field("note", 6), "f");
}

TEST_F(ClipFields, AWordWrappedFieldCopiesAndPastesCharacters) {
  wrap_screen_setup();
  ASSERT_GE(sm_n_pwrap("memo", "one\ntwo three"), 0);
  // Characters 3 to 6: "e", the line end, "tw".
  ASSERT_EQ(clip_copy_fields("memo", 3, 6, &kPort), 0);
  EXPECT_EQ(g_clipboard, "e\r\ntw");
  // Pasted over characters 5 to 7 ("two"), and without a last inserted.
  g_clipboard = "2\r\n2";
  ASSERT_EQ(clip_paste_fields("memo", 5, 7, &kPort), 0);
  char text[64] = {};
  ASSERT_GE(sm_n_ww_read("memo", text, sizeof text, -1), 0);
  EXPECT_STREQ(text, "one\n2\n2 three");
  g_clipboard = "X";
  ASSERT_EQ(clip_paste_fields("memo", 100, 0, &kPort), 0);
  std::memset(text, 0, sizeof text);
  sm_n_ww_read("memo", text, sizeof text, -1);
  EXPECT_STREQ(text, "one\n2\n2 threeX");
}

TEST_F(ClipFields, ThePasteMovesTheCaretOfTheCurrentWordWrappedField) {
  wrap_screen_setup();
  ASSERT_GE(sm_n_pwrap("memo", "abcdefghijklmno"), 0);
  fld_record *memo = fld_by_name("memo", exe_current_screen());
  ASSERT_EQ(sm_gofield(memo->elems[0].number), 0);
  ASSERT_EQ(wrap_goto_offset(wrap_context_of(memo), 10, 0), 0);
  ASSERT_EQ(wrap_cursor_offset(exe_current_screen()->cur_elem), 10);
  g_clipboard = "WXYZ";
  ASSERT_EQ(clip_paste_fields("memo", 3, 5, &kPort), 0);
  EXPECT_EQ(wrap_cursor_offset(exe_current_screen()->cur_elem), 11);
  char text[64] = {};
  sm_n_ww_read("memo", text, sizeof text, -1);
  EXPECT_STREQ(text, "abWXYZfghijklmno");
}

TEST_F(ClipFields, ListsThatCannotTakePart) {
  struct Case {
    const char *names;
    int first, last, error;
  } cases[] = {
      {"go", 1, 0, PR_E_ARGS},            // a push button
      {"memo name", 1, 0, PR_E_ARGS},     // a word-wrapped field with another
      {"nosuch", 1, 0, PR_E_ARGS},
      {"", 1, 0, PR_E_ARGS},
      {"\"name", 1, 0, PR_E_ARGS},        // an open quote
      {"name", 0, 0, PR_E_ARGS},
      {"name", 3, 2, PR_E_ARGS},
      {"name", 1, -1, PR_E_ARGS},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(clip_copy_fields(c.names, c.first, c.last, &kPort), c.error) << c.names;
    EXPECT_EQ(clip_paste_fields(c.names, c.first, c.last, &kPort), c.error) << c.names;
  }
  EXPECT_EQ(clip_copy_fields(nullptr, 1, 0, &kPort), PR_E_ARGS);
  // 200 fields are the most: the 201st runs out of room.
  std::string names;
  for (int i = 0; i < 200; ++i) names += "name ";
  EXPECT_EQ(clip_copy_fields(names.c_str(), 1, 0, &kPort), 0);
  names += "qty";
  EXPECT_EQ(clip_copy_fields(names.c_str(), 1, 0, &kPort), PR_E_MALLOC);
  // A clipboard that refuses the text.
  g_refuse = true;
  EXPECT_EQ(clip_copy_fields("name", 1, 0, &kPort), PR_E_ERROR);
}

TEST(ClipRules, ClipboardLineEnds) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {std::string("a\r\nb\rc"), "a\nb\rc"},
      {"a\r", "a"},
      {"\r\r\n", "\r\n"},
      {std::string("ab\0cd", 5), "ab"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(clip_text_from_clipboard(c.in.data(), c.in.size()), c.out) << c.in;
  const std::string lf = "a\nb\n";
  EXPECT_EQ(clip_text_to_clipboard(lf.data(), lf.size()), "a\r\nb\r\n");
}

TEST(ClipRules, TableLinesKeepEmptyCellsButNoTrailingEmptyLine) {
  using Lines = std::vector<std::vector<std::string>>;
  EXPECT_EQ(clip_table_lines("a\tb\n\tc\n"), (Lines{{"a", "b"}, {"", "c"}}));
  EXPECT_EQ(clip_table_lines("a\n\nb"), (Lines{{"a"}, {""}, {"b"}}));
  EXPECT_EQ(clip_table_lines(""), (Lines{{""}}));
}

TEST(ClipRules, CaretAfterAWordWrappedPaste) {
  struct Case {
    int caret, start, end, pasted, to;
  } cases[] = {
      {10, 2, 5, 4, 11},  // after the span: moved with the text
      {2, 2, 5, 4, 2},    // at its start: kept
      {4, 2, 5, 4, 2},    // inside: to the start
      {5, 2, 5, 4, 6},    // at its end: after the pasted text
      {7, 7, 7, 3, 7},    // an insertion at the caret
  };
  for (const Case &c : cases) EXPECT_EQ(clip_wrap_caret(c.caret, c.start, c.end, c.pasted), c.to) << c.caret;
}

}  // namespace
