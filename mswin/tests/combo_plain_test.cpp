// Option-menu and combo-box rules without a window: text preparation, the
// part of an edit text replaced, the exact search and the height cap.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "mswin/widgets/mw_combo.h"

namespace {

TEST(MwComboRules, TextsLoseTrailingBlanksAndASingleBlankIsEmpty) {
  struct Case {
    const char *in, *out;
  } cases[] = {{"Red   ", "Red"}, {" ", ""}, {"   ", ""}, {"", ""}, {"  two words  ", "  two words"}};
  for (const Case &c : cases) {
    char out[32];
    EXPECT_STREQ(wc_combo_trim(c.in, out, sizeof out), c.out) << '"' << c.in << '"';
  }
  char small[4];
  EXPECT_STREQ(wc_combo_trim("abcdef", small, sizeof small), "abc");
  EXPECT_STREQ(wc_combo_trim(nullptr, small, sizeof small), "");
}

TEST(MwComboRules, OnlyThePartThatDiffersIsReplaced) {
  struct Case {
    const char *old_text, *new_text;
    int changed, first, end, count;
  } cases[] = {
      {"abcde", "abXde", 1, 2, 3, 1},     // one middle character
      {"abcde", "abcde", 0, 0, 0, 0},     // equal: nothing
      {"abc", "abc   ", 0, 0, 0, 0},      // growth by trailing blanks only
      {"abc", "abcd  ", 1, 3, 3, 1},      // growth: the blanks after it are not typed
      {"abXcd", "abcd", 1, 2, 5, 2},      // shorter: the rest from the difference
      {"", "Green", 1, 0, 0, 5},          // from empty
      {"Green", "", 1, 0, 5, 0},          // to empty
      {"aXbXc", "aYbYc", 1, 1, 4, 3},     // the span between the outer differences
      {"abc", "xbc", 1, 0, 1, 1},         // first character
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.old_text) + " -> " + c.new_text);
    int first = -1, end = -1, count = -1;
    ASSERT_EQ(wc_combo_replace_range(c.old_text, c.new_text, &first, &end, &count), c.changed);
    if (!c.changed) continue;
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(end, c.end);
    EXPECT_EQ(count, c.count);
    // Applying the replacement gives the new text (less blanks only added).
    std::string applied = std::string(c.old_text);
    applied.replace(first, end - first, std::string(c.new_text).substr(first, count));
    std::string want = c.new_text;
    while (want.size() > applied.size() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(applied, want);
  }
}

// A list searched as the native control does: ignoring case, after an
// index, wrapping around.
struct FakeList {
  std::vector<std::string> items;
  int searches = 0;
};
bool same_ignoring_case(const std::string &a, const char *b) {
  std::string t(b);
  if (a.size() != t.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(t[i]))) return false;
  return true;
}
int fake_find(void *list, int after, const char *text) {
  auto *l = static_cast<FakeList *>(list);
  ++l->searches;
  const int n = static_cast<int>(l->items.size());
  for (int k = 1; k <= n; ++k) {
    const int i = ((after < 0 ? -1 : after) + k) % n;
    if (same_ignoring_case(l->items[static_cast<size_t>(i)], text)) return i;
  }
  return -1;
}
int fake_text(void *list, int index, char *out, int size) {
  const std::string &t = static_cast<FakeList *>(list)->items.at(static_cast<size_t>(index));
  const int n = std::min(static_cast<int>(t.size()), size - 1);
  t.copy(out, static_cast<size_t>(n));
  out[n] = '\0';
  return n;
}

TEST(MwComboRules, ExactSelectionTellsItemsApartByCase) {
  struct Case {
    std::vector<std::string> items;
    const char *text;
    int index;
  } cases[] = {
      {{"Red", "red"}, "red", 1},
      {{"Red", "red"}, "Red", 0},
      {{"Red", "Green"}, "red", -1},   // only a match ignoring case: none
      {{"Blue", "RED", "Red", "red"}, "red", 3},
      {{"Green"}, "Blue", -1},
      {{}, "Blue", -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    FakeList l{c.items};
    EXPECT_EQ(wc_combo_exact_index(fake_find, fake_text, &l, c.text), c.index);
    EXPECT_LE(l.searches, static_cast<int>(c.items.size()) + 1);
  }
}

TEST(MwComboRules, TheDropDownIsAtMostHalfTheMonitorLessOneRow) {
  // 100 items of 16-pixel rows on a 768-pixel monitor: 384 less one row.
  EXPECT_EQ(wc_combo_height_for_rows(100, 16, 1, 8, 768), 384 - 16);
  // A short list: its rows, the selection field, the borders and the margin.
  EXPECT_EQ(wc_combo_height_for_rows(5, 16, 1, 8, 768), 5 * 16 + 2 + 16 + 8);
  EXPECT_EQ(wc_combo_height_for_rows(0, 16, 1, 8, 768), 2 + 16 + 8);
  // A tiny monitor still leaves the selection field.
  EXPECT_EQ(wc_combo_height_for_rows(10, 16, 1, 8, 20), 16 + 2 + 8);
}

}  // namespace
