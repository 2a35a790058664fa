// Type-ahead: the matcher's folding modes and first significant
// characters, fields by mnemonic in tab order, list items with wrap-around.
#include <string>

#include "executive/input_loop.h"
#include "executive/key_names.h"
#include "executive/key_typeahead.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/runtime_options.h"
#include "screen/create.h"
#include "screen/edits.h"

using namespace fwtest;

namespace {

class TypeAhead : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fold_ = sm_option(OPT_IN_MNUFOLD, RT_OPTION_QUERY);
  }
  void TearDown() override {
    sm_option(OPT_IN_MNUFOLD, fold_);
    ExecTest::TearDown();
  }
  int fold_ = 6;
};

const char *const kItems[] = {"apple", "Banana", "aCorn", "..9 lives", "7-up", "banjo"};
const key_item_list kList{6, kItems};

// The item found from `from` for a character, or -1.
int find(int character, int from) {
  int item = from;
  return key_typeahead_list(character, &item, &kList) == 0 ? item : -(100 + item);
}

TEST_F(TypeAhead, ListItemsByFoldingMode) {
  struct Case {
    int mode, character, from, item;
  } cases[] = {
      {6, 'b', 0, 2},     {6, 'B', 2, 6},      // both cases, the next after the given item
      {0, 'b', 0, 6},     {0, 'B', 0, 2},      // exact
      {0, 'x', 3, -104},  // no match: the item where the search started
      // Mode 2: lower-case candidate letters are skipped, "aCorn" shows 'C'.
      {2, 'c', 0, 3},     {2, 'C', 0, 3},
      // Mode 4: upper-case candidate letters are skipped, "Banana" shows 'a'.
      {4, 'A', 1, 2},
      // A digit passes punctuation and blanks; a letter passes digits.
      {6, '9', 0, 4},     {6, 'u', 0, 5},
      // From the last item the search starts at item 1.
      {6, 'a', 6, 1},     {6, 'b', 6, 2},
  };
  for (const Case &c : cases) {
    sm_option(OPT_IN_MNUFOLD, c.mode);
    EXPECT_EQ(find(c.character, c.from), c.item) << "mode " << c.mode << " '" << char(c.character) << "' from " << c.from;
  }
}

TEST_F(TypeAhead, MatcherReportsManyMatchesAndTheFirst) {
  struct Walk {
    static const char *cand(int pos, int, int *index, void *) {
      *index = 0;
      return kItems[pos - 1];
    }
    static void next(int *pos, int *, void *) { *pos = *pos >= 6 ? 1 : *pos + 1; }
  };
  sm_option(OPT_IN_MNUFOLD, 6);
  int pos = 3, occ = 0;
  EXPECT_EQ(key_typeahead_match('b', &pos, &occ, Walk::cand, Walk::next, nullptr), TA_MANY);
  EXPECT_EQ(pos, 6);  // banjo comes first from item 3
  pos = 1;
  EXPECT_EQ(key_typeahead_match('7', &pos, &occ, Walk::cand, Walk::next, nullptr), TA_UNIQUE);
  EXPECT_EQ(pos, 5);
  pos = 2;
  // Index 0 compares the first character itself: ".." never matches '9'.
  EXPECT_EQ(key_typeahead_match('9', &pos, &occ, Walk::cand, Walk::next, nullptr), TA_NONE);
  EXPECT_EQ(pos, 2);
}

// A data field, then buttons "Ok", "Cancel", "Open" with their first
// letters as mnemonics, and a button without a mnemonic.
void define_buttons() {
  library()["buttons"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 8, 1, "name");
    const char *labels[] = {"ok", "cancel", "open", "help"};
    for (int i = 0; i < 4; ++i) {
      fld_record *b = add_field(s, 3, 1 + 10 * i, 8, 1, labels[i], WT_PUSH);
      if (i < 3) {
        const unsigned char at = 0;
        ext_edit_set(&b->ext, ED_MNEMONIC, &at, 1);
      }
    }
    return s;
  };
}

int current() {
  scr_record *s = exe_current_screen();
  return s && s->cur_elem ? s->cur_elem->number : 0;
}

TEST_F(TypeAhead, FieldsByMnemonicInTabOrder) {
  define_buttons();
  ASSERT_EQ(sm_r_window("buttons", 0, 0), 0);
  const char *texts[] = {"Ok", "Cancel", "Open", "Help"};
  for (int i = 0; i < 4; ++i) sm_putfield(2 + i, texts[i]);
  sm_option(OPT_IN_MNUFOLD, 6);
  sm_gofield(1);
  // Two buttons with the mnemonic O: the first after the current field, then the second.
  EXPECT_EQ(key_typeahead_field('o'), -1);
  EXPECT_EQ(current(), 2);
  EXPECT_EQ(key_typeahead_field('o'), -1);
  EXPECT_EQ(current(), 4);
  // A unique mnemonic; a lower-case key finds the capital under mode 6.
  EXPECT_EQ(key_typeahead_field('c'), 1);
  EXPECT_EQ(current(), 3);
  // Alt with the letter searches too.
  EXPECT_EQ(key_typeahead_field(key_split_modifiers(sm_key_integer("ALTC"))), 1);
  EXPECT_EQ(current(), 3);
  // A button without a mnemonic is no candidate; exact case under mode 0.
  EXPECT_EQ(key_typeahead_field('h'), 0);
  sm_option(OPT_IN_MNUFOLD, 0);
  EXPECT_EQ(key_typeahead_field('c'), 0);
  EXPECT_EQ(current(), 3);
}

// With IN_SEARCH the search walks an array's occurrences, scrolled-out
// ones included; a match on an occurrence is never unique.
TEST_F(TypeAhead, TheSearchWalksOccurrencesWithInSearch) {
  library()["rows"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 8, 1, "name");
    fld_make_scrolling(add_field(s, 3, 1, 8, 3, "words"), 6, 0, 1);
    return s;
  };
  ASSERT_EQ(sm_r_window("rows", 0, 0), 0);
  const char *words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot"};
  for (int i = 0; i < 6; ++i) sm_o_putfield(2, i + 1, words[i]);
  sm_option(OPT_IN_MNUFOLD, 6);
  const int old = sm_option(OPT_IN_SEARCH, 0);
  sm_gofield(1);
  EXPECT_EQ(key_typeahead_field('e'), 0) << "only the rows shown are searched";
  EXPECT_EQ(current(), 1);
  sm_option(OPT_IN_SEARCH, 1);
  EXPECT_EQ(key_typeahead_field('e'), -1) << "an occurrence out of view";
  EXPECT_EQ(sm_occur_no(), 5);
  // Shown now, the same match on its element is unique.
  sm_gofield(1);
  EXPECT_EQ(key_typeahead_field('e'), 1);
  EXPECT_EQ(sm_occur_no(), 5);
  sm_option(OPT_IN_SEARCH, old);
}

TEST_F(TypeAhead, NoScreenNoMatch) { EXPECT_EQ(key_typeahead_field('a'), 0); }

}  // namespace

namespace {

TEST_F(TypeAhead, InputLoopMovesByAltKeyAndActivates) {
  define_buttons();
  ASSERT_EQ(sm_r_window("buttons", 0, 0), 0);
  const char *texts[] = {"Ok", "Cancel", "Open", "Help"};
  for (int i = 0; i < 4; ++i) sm_putfield(2 + i, texts[i]);
  play({sm_key_integer("ALTO"), 'h', sm_key_integer("ALTC"), KEY_EXIT});
  // ALTO finds two buttons and only moves; ALTC finds one and activates it,
  // which returns the button's first character.
  EXPECT_EQ(sm_input(IN_AUTO), 'C');
  EXPECT_EQ(current(), 3);
}

}  // namespace
