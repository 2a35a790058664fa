// Word wrap of the multitext control with a fixed-width measure: every
// character one pixel wide, so the text rectangle's width is its width in
// characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "mswin/widgets/mw_multitext.h"

namespace {

struct Wrapped : mt_state {
  std::string text;
  std::vector<std::pair<int, int>> invalidated;
  int reads = 0;
};

const char *read_text(mt_state *s, int offset, int *length) {
  auto *w = static_cast<Wrapped *>(s);
  ++w->reads;
  const int size = static_cast<int>(w->text.size());
  if (offset < 0 || offset >= size) {
    *length = 0;
    return nullptr;
  }
  *length = std::min(*length, size - offset);
  return w->text.data() + offset;
}
int fixed_width(mt_state *, const char *, int count) { return count; }
void invalidate_rows(mt_state *s, int first, int last) {
  static_cast<Wrapped *>(s)->invalidated.emplace_back(first, last);
}
const mt_host kHost{read_text, fixed_width, invalidate_rows};

void setup(Wrapped &w, const std::string &text, int columns, int line_width, int visible = 4) {
  static_cast<mt_state &>(w) = mt_state{};
  w.text = text;
  w.host = &kHost;
  w.flags = MT_F_WRAP;
  w.text_left = 0;
  w.text_right = columns;
  w.line_width = line_width;
  w.visible_lines = visible;
  w.buffer.assign(static_cast<size_t>(visible + 1) * line_width + 1, '\0');
  mt_wrap_all(&w);
}

std::vector<std::string> lines_of(const Wrapped &w) {
  std::vector<std::string> out;
  for (int i = 0; i <= w.last_line; ++i) {
    const int a = mt_line_start(&w, i), b = mt_line_start(&w, i + 1);
    out.push_back(w.text.substr(a, b - a));
  }
  return out;
}

struct WrapCase {
  const char *text;
  int columns, line_width;
  std::vector<std::string> lines;
};

void PrintTo(const WrapCase &c, std::ostream *os) {
  *os << '"';
  for (const char *p = c.text; *p; ++p) *os << (*p == '\n' ? "\\n" : std::string(1, *p));
  *os << "\" in " << c.columns;
}

class MtWrapRule : public testing::TestWithParam<WrapCase> {};

TEST_P(MtWrapRule, BreaksLikeThis) {
  const WrapCase &c = GetParam();
  Wrapped w;
  setup(w, c.text, c.columns, c.line_width);
  EXPECT_EQ(lines_of(w), c.lines);
  EXPECT_EQ(mt_text_end(&w), static_cast<int>(std::string(c.text).size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MtWrapRule,
    testing::Values(
        // A word wider than the control is cut inside, one character a line at least.
        WrapCase{"abcdefg", 3, 3, {"abc", "def", "g"}},
        WrapCase{"abcd", 1, 1, {"a", "b", "c", "d"}},
        // Letter, blank, letter: the blank stays at the end of the first line.
        WrapCase{"a b", 2, 2, {"a ", "b"}},
        // Letter, three blanks, word: the third blank begins the second line.
        WrapCase{"a   word", 3, 3, {"a  ", " wo", "rd"}},
        // Two letters, three blanks: all three blanks stay when the line holds five.
        WrapCase{"ab   word", 4, 5, {"ab   ", "word"}},
        WrapCase{"ab   word", 4, 4, {"ab  ", " wor", "d"}},
        // Blanks hang past the margin when the line width allows them.
        WrapCase{"hello world foo", 11, 13, {"hello world ", "foo"}},
        WrapCase{"the cat sat on", 8, 10, {"the cat ", "sat on"}},
        // A new-line ends a line; a final one gives an empty last line.
        WrapCase{"ab\ncd", 5, 5, {"ab\n", "cd"}},
        WrapCase{"one two\n", 10, 10, {"one two\n", ""}},
        WrapCase{"x\n\n", 10, 10, {"x\n", "\n", ""}},
        WrapCase{"", 10, 10, {""}}));

TEST(MtWrap, CopyLineDropsTheNewLineAndPads) {
  Wrapped w;
  setup(w, "ab\ncdefgh", 4, 4);
  char row[6];
  EXPECT_EQ(mt_copy_line(&w, 0, row, 5), 2);
  EXPECT_EQ(std::string(row, 5), "ab   ");
  EXPECT_EQ(mt_copy_line(&w, 1, row, 3), 3);
  EXPECT_EQ(std::string(row, 3), "cde");
  EXPECT_EQ(mt_copy_line(&w, 3, row, 5), 0);
  EXPECT_EQ(std::string(row, 5), "     ");
  // Every visible row was filled by the wrap.
  EXPECT_EQ(std::string(mt_row(&w, 1), 4), "cdef");
  EXPECT_EQ(std::string(mt_row(&w, 2), 4), "gh  ");
}

TEST(MtWrap, LineFromOffsetAndBounds) {
  Wrapped w;
  setup(w, "one two three four\n", 9, 9);
  ASSERT_EQ(lines_of(w), (std::vector<std::string>{"one two ", "three ", "four\n", ""}));
  EXPECT_EQ(mt_line_from_offset(&w, 0), 0);
  EXPECT_EQ(mt_line_from_offset(&w, 7), 0);
  EXPECT_EQ(mt_line_from_offset(&w, 8), 1);
  EXPECT_EQ(mt_line_from_offset(&w, 19), 3);
  EXPECT_EQ(mt_line_from_offset(&w, 500), 3);
  int32_t a, b;
  mt_line_bounds(&w, 10, 0, &a, &b);
  EXPECT_EQ(a, 8);
  EXPECT_EQ(b, 14);
  mt_line_bounds(&w, 10, 1, &a, &b);  // back over the one blank
  EXPECT_EQ(b, 13);
  mt_line_bounds(&w, 15, 1, &a, &b);  // a new-line is a blank too
  EXPECT_EQ(a, 14);
  EXPECT_EQ(b, 18);
}

TEST(MtWrap, LineMoveKeepsTheColumnAndStopsAtTheEnds) {
  Wrapped w;
  setup(w, "abcdef ghij klmnopq", 7, 7);
  ASSERT_EQ(lines_of(w), (std::vector<std::string>{"abcdef ", "ghij ", "klmnopq"}));
  EXPECT_EQ(mt_line_move(&w, 0, 1, 2), 9);     // column 2 of line 1
  EXPECT_EQ(mt_line_move(&w, 0, 1, 6), 7 + 4);  // line 1 is shorter: its length - 1
  EXPECT_EQ(mt_line_move(&w, 0, 9, 3), 12 + 3);  // past the last line: the last line
  EXPECT_EQ(mt_line_move(&w, 0, -9, 14), 2);     // before the first: the first
  w.first_line = 1;
  EXPECT_EQ(mt_line_move(&w, 1, 1, 0), 12);  // from the top line, column 0
}

// Applies one edit to the text and to the control the way EM_REPLACESEL
// does in word-wrap mode: anchor and caret at the old positions, the text
// changed, then the re-wrap.
void edit(Wrapped &w, int start, int removed, const std::string &inserted) {
  mt_offset_to_position(&w, start, &w.anchor_line, &w.anchor_column);
  mt_offset_to_position(&w, start + removed, &w.caret_line, &w.caret_column);
  w.text.replace(start, removed, inserted);
  mt_wrap_after_edit(&w, static_cast<int>(inserted.size()));
}

std::string random_text(std::mt19937 &rng, size_t size) {
  std::string t;
  std::uniform_int_distribution<int> word(1, 12), pick(0, 99);
  while (t.size() < size) {
    for (int n = word(rng); n > 0; --n) t.push_back(static_cast<char>('a' + pick(rng) % 26));
    const int p = pick(rng);
    t.push_back(p < 4 ? '\n' : p < 6 ? '\t' : ' ');
    if (p < 3) t.push_back(' ');
  }
  return t;
}

TEST(MtWrap, ReWrapAfterEditsEqualsWrapAll) {
  std::mt19937 rng(83);
  Wrapped w;
  setup(w, random_text(rng, 50 * 1024), 40, 44, 12);
  const char alphabet[] = "abcdefghij \n\t";
  std::uniform_int_distribution<int> count(0, 3), letter(0, sizeof alphabet - 2);
  for (int round = 0; round < 10000; ++round) {
    const int size = static_cast<int>(w.text.size());
    const int start = std::uniform_int_distribution<int>(0, size)(rng);
    const int removed = std::min(count(rng), size - start);
    std::string ins;
    for (int n = count(rng); n > 0; --n) ins.push_back(alphabet[letter(rng)]);
    const std::vector<int32_t> old_table = w.table;
    const int old_last_text = w.last_line > 0 && old_table[w.last_line] == old_table[w.last_line + 1]
                                  ? w.last_line - 1 : w.last_line;
    w.measured = 0;
    edit(w, start, removed, ins);

    Wrapped fresh;
    setup(fresh, w.text, 40, 44, 12);
    ASSERT_EQ(w.table, fresh.table) << "round " << round;
    ASSERT_EQ(w.last_line, fresh.last_line) << "round " << round;

    // Only the lines up to where the breaks meet the old ones were measured.
    const int delta = static_cast<int>(ins.size()) - removed;
    const int r = std::max(0, w.anchor_line - 1);
    int catch_up = -1;
    for (int k = r + 1; k <= fresh.last_line && catch_up < 0; ++k) {
      const int at = fresh.table[k];
      if (at < start + static_cast<int>(ins.size()) || at >= mt_text_end(&fresh)) continue;
      const auto old_end = old_table.begin() + old_last_text + 1;
      if (std::binary_search(old_table.begin() + 1, old_end, at - delta)) catch_up = k;
    }
    if (catch_up >= 0) {
      ASSERT_LE(w.measured, catch_up - r) << "round " << round;
    }
  }
}

// The line rule written out plainly, with every character one pixel wide:
// the candidate ends at the first new-line (kept) or after the characters
// read; a candidate that fits is the line; else the runs of blanks are
// tried from the last back, the text before a run fitting giving the line
// with the run on it, and a run reaching back to the second character
// ending the search; without a break the line is the longest prefix that
// fits, one character at least. Lines are cut to the line width.
int naive_line(const std::string &text, size_t at, int room, int line_width) {
  const std::string read = text.substr(at, static_cast<size_t>(line_width) + 1);
  if (read.empty()) return 0;
  std::string candidate = read.substr(0, read.find('\n') == std::string::npos ? read.size() : read.find('\n') + 1);
  const int length = static_cast<int>(candidate.size());
  auto cut = [line_width](int k) { return std::max(1, std::min(k, line_width)); };
  if (length <= room) return cut(length);
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  std::vector<std::pair<int, int>> runs;  // [start, end) of each run of blanks
  for (int i = 0; i < length;) {
    if (!blank(candidate[i])) {
      ++i;
      continue;
    }
    int j = i;
    while (j < length && blank(candidate[j])) ++j;
    runs.emplace_back(i, j);
    i = j;
  }
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (run->first <= 1) break;
    if (run->first <= room) return cut(run->second);
  }
  return std::max(1, std::min({length, line_width, room}));
}

std::vector<std::string> naive_lines(const std::string &text, int room, int line_width) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const int n = naive_line(text, at, room, line_width);
    lines.push_back(text.substr(at, static_cast<size_t>(n)));
    at += static_cast<size_t>(n);
  }
  if (text.empty() || text.back() == '\n') lines.emplace_back();
  return lines;
}

TEST(MtWrap, WrappingFollowsThePlainRuleOnRandomTexts) {
  std::mt19937 rng(1114);
  const char alphabet[] = "abcdefgh  \t\n";
  std::uniform_int_distribution<int> size(0, 60), letter(0, sizeof alphabet - 2), room(1, 16), extra(0, 5);
  for (int run = 0; run < 5000; ++run) {
    std::string text;
    for (int n = size(rng); n > 0; --n) text.push_back(alphabet[letter(rng)]);
    const int columns = room(rng), line_width = columns + extra(rng);
    Wrapped w;
    setup(w, text, columns, line_width);
    ASSERT_EQ(lines_of(w), naive_lines(text, columns, line_width))
        << "run " << run << " in " << columns << "/" << line_width << ": \"" << text << "\"";
  }
}

// A line up or down against the plain rule, every character one pixel wide:
// the column kept (the first visible line's column 0 with the flag), the
// line clamped to the text, and a column at or past the line's length put on
// its last character (0 on a line shorter than 2).
TEST(MtWrap, LineMovesFollowThePlainRuleOnRandomTexts) {
  std::mt19937 rng(1117);
  const char alphabet[] = "abcdef  \n";
  std::uniform_int_distribution<int> size(0, 80), letter(0, sizeof alphabet - 2), room(1, 12), delta(-6, 6);
  for (int run = 0; run < 3000; ++run) {
    std::string text;
    for (int n = size(rng); n > 0; --n) text.push_back(alphabet[letter(rng)]);
    const int columns = room(rng);
    Wrapped w;
    setup(w, text, columns, columns + 2);
    const std::vector<std::string> lines = naive_lines(text, columns, columns + 2);
    std::vector<int> starts{0};
    for (const std::string &l : lines) starts.push_back(starts.back() + static_cast<int>(l.size()));
    const int last = static_cast<int>(lines.size()) - 1;
    const int flag = run % 5 == 0 ? 1 : 0;
    const int offset = std::uniform_int_distribution<int>(0, static_cast<int>(text.size()))(rng);
    int line = 0, column = 0;
    if (flag) {
      w.first_line = std::uniform_int_distribution<int>(0, last)(rng);
      line = w.first_line;
    } else {
      while (line < last && starts[line + 1] <= offset) ++line;
      column = offset - starts[line];
    }
    const int d = delta(rng);
    const int to = std::clamp(line + d, 0, last);
    const int length = static_cast<int>(lines[to].size());
    const int col = column >= length ? (length < 2 ? 0 : length - 1) : column;
    ASSERT_EQ(mt_line_move(&w, flag, d, offset), starts[to] + col)
        << "run " << run << " from " << offset << " by " << d << " in " << columns << ": \"" << text << "\"";
  }
}

TEST(MtWrap, OneCharacterInTheMiddleMeasuresFewLines) {
  std::mt19937 rng(7);
  Wrapped w;
  setup(w, random_text(rng, 20000), 60, 64, 10);
  const int lines = w.last_line;
  ASSERT_GT(lines, 300);
  const int middle = mt_line_start(&w, lines / 2) + 3;
  w.first_line = lines / 2 - 2;
  for (int row = 0; row < 10; ++row) mt_fill_row(&w, row);
  w.measured = 0;
  edit(w, middle, 0, "x");
  EXPECT_LT(w.measured, 10);
  Wrapped fresh;
  setup(fresh, w.text, 60, 64, 10);
  EXPECT_EQ(w.table, fresh.table);
  // The visible rows were refilled from the new text.
  char expect[64];
  for (int row = 0; row < 10; ++row) {
    mt_copy_line(&fresh, w.first_line + row, expect, 64);
    EXPECT_EQ(std::string(mt_row(&w, row), 64), std::string(expect, 64)) << row;
  }
}

TEST(MtWrap, RepaintRangeCoversChangedAndLostLines) {
  Wrapped w;
  setup(w, "aaa bbb ccc ddd eee fff", 4, 4, 8);
  ASSERT_EQ(w.last_line, 5);
  // One letter more in the first word pushes every later word a line down.
  w.invalidated.clear();
  edit(w, 1, 0, "a");
  EXPECT_EQ(lines_of(w)[0], "aaaa");
  ASSERT_FALSE(w.invalidated.empty());
  EXPECT_EQ(w.invalidated.back().second, w.last_line);
  // Deleting all but the first word: the lines that disappeared repaint too.
  w.invalidated.clear();
  const int old_last = w.last_line;
  edit(w, 4, static_cast<int>(w.text.size()) - 4, "");
  EXPECT_EQ(w.last_line, 0);
  ASSERT_FALSE(w.invalidated.empty());
  EXPECT_EQ(w.invalidated.back().second, old_last);
  // A letter replaced inside a line that keeps its breaks changes that line only.
  setup(w, "aaa bbb ccc ddd", 4, 4, 8);
  const mt_edit one{1};
  mt_offset_to_position(&w, 5, &w.anchor_line, &w.anchor_column);
  mt_offset_to_position(&w, 6, &w.caret_line, &w.caret_column);
  w.text[5] = 'X';
  EXPECT_EQ(mt_wrap_from(&w, w.anchor_line, &one), 2);
}

TEST(MtScroll, Limits) {
  mt_state s{};
  s.visible_lines = 10;
  s.last_line = 99;
  s.first_line = 50;
  EXPECT_EQ(mt_wheel_target(&s, 120), 47);
  EXPECT_EQ(mt_wheel_target(&s, -240), 56);
  EXPECT_EQ(mt_wheel_target(&s, 119), 50);  // less than a notch
  EXPECT_EQ(mt_wheel_target(&s, -120 * 40), 90);
  EXPECT_EQ(mt_wheel_lines(10), 3);
  EXPECT_EQ(mt_wheel_lines(3), 2);
  EXPECT_EQ(mt_wheel_lines(2), 1);
  s.last_line = 4;  // fewer lines than the view: line 0 stays first
  EXPECT_EQ(mt_wheel_target(&s, -1200), 0);
  EXPECT_EQ(mt_scroll_ratio(199999), 4);
  EXPECT_EQ(mt_scroll_ratio(65535), 1);
  EXPECT_EQ(mt_scroll_ratio(-1), 1);
  s.last_line = 2;
  s.line_width = 10;
  EXPECT_EQ(mt_text_length(&s), 36);
}

TEST(MtSelection, NormaliseOrdersAndClamps) {
  mt_state s{};
  s.visible_lines = 5;
  s.line_width = 10;
  s.first_line = 10;
  s.anchor_line = 13;
  s.anchor_column = 4;
  s.caret_line = 11;
  s.caret_column = 2;
  mt_range r;
  EXPECT_EQ(mt_normalise(&s, &r, 1), 1);
  EXPECT_EQ(r.start_line, 1);
  EXPECT_EQ(r.start_column, 2);
  EXPECT_EQ(r.end_line, 3);
  EXPECT_EQ(r.end_column, 4);
  s.anchor_line = 8;
  s.caret_line = 20;
  EXPECT_EQ(mt_normalise(&s, &r, 1), 1);
  EXPECT_EQ(r.start_line, 0);
  EXPECT_EQ(r.start_column, 0);
  EXPECT_EQ(r.end_line, 4);
  EXPECT_EQ(r.end_column, 10);
  EXPECT_EQ(mt_normalise(&s, &r, 0), 1);
  EXPECT_EQ(r.start_line, -2);
  EXPECT_EQ(r.end_line, 10);
  s.anchor_line = s.caret_line = 2;
  EXPECT_EQ(mt_normalise(&s, &r, 1), -1);
  s.anchor_line = s.caret_line = 12;
  s.anchor_column = s.caret_column = 3;
  EXPECT_EQ(mt_normalise(&s, &r, 1), 0);
}

}  // namespace
