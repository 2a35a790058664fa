// Plain half of the multitext control: the word-wrap line table, line
// copies, the selection's order and the scrolling limits.
#include <algorithm>
#include <cstring>

#include "mswin/widgets/mw_multitext.h"

namespace {

// Computes where the lines of a word-wrapped text begin and answers questions about positions from
// that table. The table holds the start offset of each line and, as its last entry, the end of the
// text, so it has last_line + 2 entries; a text ending in a new-line gets one more, empty line.
// mt_wrap_from builds or repairs it, mt_wrap_all and mt_wrap_after_edit then refill the visible
// rows, and the other functions only read. Text and pixel widths come through the host's
// callbacks. Without the wrap flag positions follow from the fixed line width alone.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int text_width(mt_state *s, const char *text, int count) {
  return count <= 0 ? 0 : s->host->text_width(s, text, count);
}

int rect_width(const mt_state *s) { return s->text_right - s->text_left; }

// The length goes in as the wish and comes out as what was read. It is set to 0 whenever there is
// no text, so callers test the length and not the pointer.
const char *read_at(mt_state *s, int offset, int *length) {
  if (!s->host || !s->host->read_text || *length <= 0) {
    *length = 0;
    return nullptr;
  }
  const char *t = s->host->read_text(s, offset, length);
  if (!t) *length = 0;
  return t;
}

// Longest prefix of at most `limit` characters that fits, at least one.
int longest_fitting(mt_state *s, const char *text, int limit) {
  // Binary search that relies on widths growing with the count. The middle is rounded up, else low
  // 3 and high 4 would repeat for ever. The result is 1 even when no character fits, which keeps
  // the wrapping moving forward.
  int low = 1, high = std::max(1, limit);
  const int room = rect_width(s);
  while (low < high) {
    const int mid = (low + high + 1) / 2;
    if (text_width(s, text, mid) <= room) low = mid;
    else high = mid - 1;
  }
  return low;
}

// The last line that holds characters (the empty line after a final new-line
// is not one of them).
int last_text_line(const mt_state *s) {
  const int last = s->last_line;
  if (last > 0 && mt_line_start(s, last) == mt_line_start(s, last + 1)) return last - 1;
  return last;
}

bool ends_with_newline(mt_state *s, int end) {
  if (end <= 0) return false;
  int one = 1;
  const char *t = read_at(s, end - 1, &one);
  return one == 1 && t[0] == '\n';
}

}  // namespace

extern "C" {

// Numbers out of range are drawn to the ends: below 0 gives the first start, past the table the
// end of the text, an empty table 0. Callers can thus ask for line + 1 on the last line.
int mt_line_start(const mt_state *s, int line) {
  if (s->table.empty() || line <= 0) return s->table.empty() ? 0 : s->table[0];
  if (static_cast<size_t>(line) < s->table.size()) return s->table[line];
  return s->table.back();
}

int mt_text_end(const mt_state *s) { return s->table.empty() ? 0 : s->table.back(); }

// Length of the first line of the text, with its closing blanks or new-line included. It is at
// least 1 for a non-empty text and at most the larger of 1 and the line width.
int mt_line_length(mt_state *s, const char *text, int n) {
  if (n <= 0) return 0;
  ++s->measured;
  const int width = std::max(1, s->line_width);
  const auto cut = [width](int k) { return std::max(1, std::min(k, width)); };
  int len = n;
  // The new-line belongs to the line it ends: "ab\ncd" is cut to 3 characters before measuring.
  if (const void *nl = std::memchr(text, '\n', n)) len = static_cast<int>(static_cast<const char *>(nl) - text) + 1;
  const int room = rect_width(s);
  if (text_width(s, text, len) <= room) return cut(len);
  // Back to a run of blanks whose text before it fits; the blanks stay on
  // the line. A first word of one character ends the search untested.
  int i = len - 1;
  for (;;) {
    while (i >= 0 && !is_blank(text[i])) --i;
    if (i < 0) break;
    const int run_end = i + 1;
    while (i >= 0 && is_blank(text[i])) --i;
    const int run_start = i + 1;
    if (run_start <= 1) break;
    // For "the quick" with room for five characters the run of blanks is 3 to 4: "the" fits, so
    // the line is 4 long and the next one starts at "quick".
    if (text_width(s, text, run_start) <= room) return cut(run_end);
  }
  // No blank gives a break that fits, so the word itself is split.
  return longest_fitting(s, text, std::min(len, width));
}

// Rewraps from the line before n, because a change can let a word move up to that line. With an
// edit, the host must already return the new text while the table is still the old one, and anchor
// to caret must be the replaced range in order, with n the anchor's line. Returns the last line
// whose picture may have changed.
int mt_wrap_from(mt_state *s, int n, const mt_edit *edit) {
  const int old_last = s->last_line;
  const int old_text_last = last_text_line(s);
  n = std::clamp(n, 0, old_last + 1);
  const int r = std::min(n > 0 ? n - 1 : 0, old_last);
  const int restart = mt_line_start(s, r);

  int delta = 0, inserted_end = 0;
  if (edit) {
    const int sel_start = mt_line_start(s, n) + s->anchor_column;
    const int sel_end = mt_line_start(s, s->caret_line) + s->caret_column;
    // Replacing 4 characters by 10 gives a delta of 6. Old offsets behind the edit move by that
    // amount, and inserted_end is where the new text stops.
    delta = edit->inserted - (sel_end - sel_start);
    inserted_end = sel_start + edit->inserted;
  }

  // New starts of lines r, r + 1, ...; the last entry is the end offset.
  std::vector<int32_t> fresh{restart};
  int pos = restart;
  int caught = -1;
  int j = r + 1;
  const int want_each = std::max(1, s->line_width) + 1;
  for (;;) {
    int want = want_each;
    const char *t = read_at(s, pos, &want);
    if (want <= 0) break;
    const int next = pos + mt_line_length(s, t, want);
    fresh.push_back(next);
    pos = next;
    // A start inside the inserted text could equal a shifted old one by chance, so matching begins
    // at its end. With a delta of 2 an old start of 20 is met by a new start of 22; from there on
    // the old breaks are reused.
    if (edit && next >= inserted_end) {
      // Past the edit the old breaks hold again once a start meets one.
      while (j <= old_text_last && mt_line_start(s, j) + delta < next) ++j;
      if (j <= old_text_last && mt_line_start(s, j) + delta == next) {
        caught = j;
        break;
      }
    }
  }
  if (fresh.size() == 1 && r > 0) {
    // The text lost what lay before the restart line: wrap it whole.
    s->table.clear();
    s->last_line = 0;
    // Runs once at most: n is 0, so the restart line is 0 and this branch is not taken again.
    return mt_wrap_from(s, 0, nullptr);
  }

  const int caught_line = r + static_cast<int>(fresh.size()) - 1;
  int text_last;
  if (caught >= 0) {
    // The old lines from the catch-up on move by the line shift in place and
    // by the length change in offset; the new starts go in before them.
    auto &table = s->table;
    // Cuts off the extra entry for a final new-line; it is added again below if the new text still
    // ends in one.
    table.resize(old_text_last + 2);
    const int shift = caught_line - caught;
    if (shift > 0) table.insert(table.begin() + caught, shift, 0);
    if (shift < 0) table.erase(table.begin() + caught + shift, table.begin() + caught);
    if (delta != 0)
      for (size_t m = caught_line + 1; m < table.size(); ++m) table[m] += delta;
    // Written after the shift, so the fresh starts land on their final places. The last of them is
    // the start of the caught line, which the delta loop leaves out.
    std::copy(fresh.begin(), fresh.end(), table.begin() + r);
    text_last = static_cast<int>(table.size()) - 2;
  } else {
    text_last = std::max(0, r + static_cast<int>(fresh.size()) - 2);  // an empty text: one empty line
    // An empty text yields the table 0, 0: one line with equal start and end.
    if (fresh.size() == 1) fresh.push_back(fresh.back());
    s->table.resize(r);
    s->table.insert(s->table.end(), fresh.begin(), fresh.end());
  }
  const int end = s->table.back();

  int result = text_last;
  // When the caught line keeps its number, the lines below it look the same and painting can stop
  // there. Otherwise they have moved and the result is the last line.
  if (caught >= 0 && caught_line == caught) result = caught_line;
  int last = text_last;
  if (end > 0 && ends_with_newline(s, end)) {
    s->table.push_back(end);
    if (result == last) ++result;
    ++last;
  }
  // Rows of lines that no longer exist must be cleared, so the result reaches down to the old last
  // line.
  if (result == last && old_last > last) result = old_last;
  s->last_line = last;
  return result;
}

char *mt_row(mt_state *s, int row) {
  const size_t at = static_cast<size_t>(row) * static_cast<size_t>(std::max(0, s->line_width));
  // The buffer must hold at least one byte beyond the row. layout provides it with a spare row and
  // an extra byte.
  if (row < 0 || s->buffer.empty() || at + s->line_width >= s->buffer.size()) return nullptr;
  return s->buffer.data() + at;
}

void mt_fill_row(mt_state *s, int row) {
  char *dst = mt_row(s, row);
  if (!dst) return;
  if (s->flags & MT_F_WRAP) {
    mt_copy_line(s, s->first_line + row, dst, s->line_width);
    return;
  }
  // Blanks first, so whatever the owner's callback does not write stays blank.
  std::memset(dst, ' ', s->line_width);
  if (s->get_line) s->get_line(s->record, s->first_line + row, dst, s->line_width);
}

void mt_wrap_all(mt_state *s) {
  s->table.clear();
  s->last_line = 0;
  // The table is already empty here, so a text area without width leaves a control with one empty
  // line.
  if (rect_width(s) <= 0) return;
  mt_wrap_from(s, 0, nullptr);
  for (int row = 0; row < s->visible_lines; ++row) mt_fill_row(s, row);
}

void mt_wrap_after_edit(mt_state *s, int inserted) {
  const int anchor = s->anchor_line;
  // Read before the wrap replaces the table. If the anchor line starts elsewhere afterwards, text
  // has crossed the break above it and the line before must be refilled too.
  const int old_start = mt_line_start(s, anchor);
  const mt_edit edit{inserted};
  const int last = mt_wrap_from(s, anchor, &edit);
  const int first = mt_line_start(s, anchor) != old_start ? std::max(0, anchor - 1) : anchor;
  const int top = s->first_line, bottom = s->first_line + s->visible_lines - 1;
  const int from = std::max(first, top), to = std::min(last, bottom);
  if (from > to) return;
  // A change within one line is left to the caller: mt_replace_selection invalidates the exact
  // stretch itself.
  if (last > first && s->host && s->host->invalidate_rows) s->host->invalidate_rows(s, from - top, to - top);
  for (int line = from; line <= to; ++line) mt_fill_row(s, line - top);
}

// The buffer is filled with blanks up to the width, even for a line that does not exist. The
// result counts the characters copied, without the closing new-line.
int mt_copy_line(mt_state *s, int line, char *buffer, int width) {
  if (width > 0) std::memset(buffer, ' ', width);
  if (line < 0 || line > s->last_line) return 0;
  const int start = mt_line_start(s, line);
  int n = mt_line_start(s, line + 1) - start;
  const char *t = read_at(s, start, &n);
  while (n > 0 && (t[n - 1] == '\n' || t[n - 1] == '\0')) --n;
  n = std::min(n, width);
  if (n > 0) std::memcpy(buffer, t, n);
  return std::max(n, 0);
}

int mt_line_from_offset(const mt_state *s, int offset) {
  if (s->table.empty() || offset <= 0) return 0;
  const auto begin = s->table.begin(), stop = begin + std::min<size_t>(s->table.size(), s->last_line + 1);
  const auto it = std::upper_bound(begin, stop, offset);
  return std::min(static_cast<int>(it - begin) - 1, static_cast<int>(s->last_line));
}

int mt_line_bounds(mt_state *s, int offset, int flag, int32_t *start, int32_t *end) {
  const int line = mt_line_from_offset(s, offset);
  int b = mt_line_start(s, line), e = mt_line_start(s, line + 1);
  // The flag takes one closing blank or new-line off the end, not a whole run.
  if (flag && e > b) {
    int one = 1;
    const char *t = read_at(s, e - 1, &one);
    if (one == 1 && is_blank(t[0])) --e;
  }
  *start = b;
  *end = e;
  return 0;
}

int mt_chars_nearest(mt_state *s, const char *text, int count, int x) {
  if (x < 1 || count <= 0) return 0;
  int low_n = 0, low_w = 0, high_n = count;
  int high_w = text_width(s, text, count);
  if (x >= high_w) return count;
  // Keeps low_w < x <= high_w until the two counts are neighbours. If 2 characters end at 16 and 3
  // at 24, x = 19 gives 2 and x = 20, the middle, gives 3.
  while (high_n - low_n > 1) {
    const int mid = (low_n + high_n) / 2;
    const int w = text_width(s, text, mid);
    if (w < x) {
      low_n = mid;
      low_w = w;
    } else {
      high_n = mid;
      high_w = w;
    }
  }
  return x - low_w < high_w - x ? low_n : high_n;
}

// Moves by lines and keeps the pixel position rather than the column. With the flag set the offset
// is ignored, and the start is column 0 of the first visible line.
int mt_line_move(mt_state *s, int flag, int delta, int offset) {
  int line, column;
  if (flag) {
    line = s->first_line;
    column = 0;
  } else {
    line = mt_line_from_offset(s, offset);
    column = std::max(0, offset - mt_line_start(s, line));
  }
  int x = 0;
  if (column > 0) {
    int n = column;
    const char *t = read_at(s, mt_line_start(s, line), &n);
    x = text_width(s, t, n);
  }
  line = std::clamp(line + delta, 0, static_cast<int>(s->last_line));
  const int start = mt_line_start(s, line);
  int len = mt_line_start(s, line + 1) - start;
  int n = len;
  const char *t = read_at(s, start, &n);
  int col = mt_chars_nearest(s, t, n, x);
  // The offset behind the last character is the next line's start, so the column is held back: a
  // line of 5 allows 4 at most.
  if (col >= len) col = len < 2 ? 0 : len - 1;
  return start + col;
}

// Puts anchor and caret in order and makes the lines relative to the first visible one; callers
// add first_line to get them back. Gives 1 for a selection, 0 for an empty one, and with clamp -1
// when it lies outside the view.
int mt_normalise(const mt_state *s, mt_range *r, int clamp) {
  int sl = s->anchor_line, sc = s->anchor_column, el = s->caret_line, ec = s->caret_column;
  if (el < sl || (el == sl && ec < sc)) {
    std::swap(sl, el);
    std::swap(sc, ec);
  }
  sl -= s->first_line;
  el -= s->first_line;
  if (clamp) {
    if (el < 0 || sl > s->visible_lines - 1) {
      *r = {-1, -1, -1, -1};
      return -1;
    }
    // A part cut off above starts at column 0 of the top row; one cut off below ends at the full
    // width of the bottom row.
    if (sl < 0) sl = sc = 0;
    if (el > s->visible_lines - 1) {
      el = s->visible_lines - 1;
      ec = s->line_width;
    }
  }
  *r = {sl, sc, el, ec};
  return sl != el || sc != ec ? 1 : 0;
}

// Ten lines with four visible give 6, which puts the last line on the bottom row.
int mt_max_first_line(const mt_state *s) { return std::max(0, s->last_line + 1 - s->visible_lines); }

int mt_wheel_lines(int visible_lines) { return visible_lines >= 4 ? 3 : visible_lines == 3 ? 2 : 1; }

int mt_wheel_target(const mt_state *s, int delta) {
  // Only whole notches of 120 count, and a smaller delta gives 0. Turning by 240 with ten rows
  // visible goes up 6 lines.
  const int target = s->first_line - (delta / 120) * mt_wheel_lines(s->visible_lines);
  return std::clamp(target, 0, mt_max_first_line(s));
}

// Keeps scroll positions within 16 bits: a last line of 70,000 gives a ratio of 2 and a range up
// to 35,000.
int mt_scroll_ratio(int last_line) { return last_line < 0 ? 1 : (last_line >> 16) + 1; }

int mt_position_to_offset(const mt_state *s, int line, int column) {
  if (s->flags & MT_F_WRAP) return mt_line_start(s, line) + column;
  return line * s->line_width + column;
}

void mt_offset_to_position(const mt_state *s, int offset, int32_t *line, int32_t *column) {
  offset = std::max(0, offset);
  if (s->flags & MT_F_WRAP) {
    *line = mt_line_from_offset(s, offset);
    *column = offset - mt_line_start(s, *line);
  } else {
    const int w = std::max(1, s->line_width);
    *line = offset / w;
    *column = offset % w;
  }
}

int mt_text_length(const mt_state *s) {
  if (s->flags & MT_F_WRAP) return mt_text_end(s);
  return (s->line_width + 2) * (s->last_line + 1);
}

}  // extern "C"
