// The table control's geometry (see grid_layout.h).
#include "platform/cktbl32/grid_layout.h"

#include <algorithm>
#include <cstdlib>

namespace cktbl {

// Turns column widths, row heights, a scroll position and a page size into pixel rectangles, and
// turns pixels back into cells. Index 0 lies outside the row and column counts, so a table of n
// columns holds n + 1 widths. The leading fixed columns, column 0 being the first of them, stay in
// place while the others scroll from left_. Most changes to structure or size end in
// clamp_position(), which brings the scroll position back into range. Attributes are kept per
// column with sparse per-cell overrides, and structural edits renumber those overrides in step.
grid_layout::grid_layout(int columns, int rows, int column_width, int row_height)
    : default_height_(row_height < 1 ? 1 : row_height), default_width_(column_width < 1 ? 1 : column_width) {
  columns = std::max(columns, 0);
  rows = std::max(rows, 0);
  widths_.assign(static_cast<size_t>(columns) + 1, default_width_);
  heights_.assign(static_cast<size_t>(rows) + 1, default_height_);
  column_attr_.assign(widths_.size(), cell_attr{});
}

// Structure ---------------------------------------------------------------

namespace {

// Rebuilds an override map with one coordinate renumbered; `map_key`
// answers the new value or -1 to drop the entry.
template <class F>
void renumber(std::map<std::pair<int, int>, cell_attr> &cells, bool by_row, F map_key) {
  // A second map is needed because renumbering in place could overwrite an entry that has not been
  // moved yet.
  std::map<std::pair<int, int>, cell_attr> out;
  for (const auto &[key, value] : cells) {
    int k = map_key(by_row ? key.first : key.second);
    if (k < 0) continue;
    out[by_row ? std::make_pair(k, key.second) : std::make_pair(key.first, k)] = value;
  }
  cells.swap(out);
}

}  // namespace

// Widths, column attributes and cell overrides must shift together, or a column would take on its
// neighbour's look. With after = 2 and count = 3, old column 3 becomes column 6; after = 0 inserts
// directly behind column 0.
void grid_layout::insert_columns_after(int after, int count) {
  if (count <= 0) return;
  after = std::clamp(after, 0, columns());
  widths_.insert(widths_.begin() + after + 1, static_cast<size_t>(count), default_width_);
  column_attr_.insert(column_attr_.begin() + after + 1, static_cast<size_t>(count), cell_attr{});
  renumber(cell_attr_, false, [&](int c) { return c > after ? c + count : c; });
  clamp_position();
}

// Column 0 cannot be removed, since first is raised to 1. Removing 2 to 3 drops the overrides of
// those columns and turns column 4 into column 2.
void grid_layout::remove_columns(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, columns());
  if (first > last) return;
  widths_.erase(widths_.begin() + first, widths_.begin() + last + 1);
  column_attr_.erase(column_attr_.begin() + first, column_attr_.begin() + last + 1);
  const int n = last - first + 1;
  renumber(cell_attr_, false, [&](int c) { return c < first ? c : c > last ? c - n : -1; });
  if (current_.column > columns()) current_.column = columns();
  clamp_position();
}

void grid_layout::insert_rows_after(int after, int count) {
  if (count <= 0) return;
  after = std::clamp(after, 0, rows());
  heights_.insert(heights_.begin() + after + 1, static_cast<size_t>(count), default_height_);
  renumber(cell_attr_, true, [&](int r) { return r > after ? r + count : r; });
}

void grid_layout::remove_rows(int first, int last) {
  first = std::max(first, 1);
  last = std::min(last, rows());
  if (first > last) return;
  heights_.erase(heights_.begin() + first, heights_.begin() + last + 1);
  const int n = last - first + 1;
  renumber(cell_attr_, true, [&](int r) { return r < first ? r : r > last ? r - n : -1; });
  if (current_.row > rows()) current_.row = rows();
  clamp_position();
}

// When the count is unchanged, remove_rows() gets first = rows() + 1 and last = rows(), an empty
// range that it ignores.
void grid_layout::set_rows(int count) {
  count = std::max(count, 0);
  if (count > rows())
    insert_rows_after(rows(), count - rows());
  else
    remove_rows(count + 1, rows());
}

// Moves a column so that it stands in front of `before`, counted in the old numbering; columns() +
// 1 moves it to the end. Both from itself and from + 1 leave the order as it is, which counts as
// success.
bool grid_layout::move_column(int from, int before) {
  if (from < 1 || from > columns() || before < 1 || before > columns() + 1) return false;
  if (before == from || before == from + 1) return true;
  // Renumber: the column leaves its place, then takes the one before `before`.
  const int to = before > from ? before - 1 : before;
  // Maps each old column number to its new one. With from = 2 and before = 5, to is 4: column 2
  // becomes 4, 3 becomes 2, 4 becomes 3, and the rest keep their numbers.
  auto place = [&](int c) {
    if (c == from) return to;
    if (from < to && c > from && c <= to) return c - 1;
    if (to < from && c >= to && c < from) return c + 1;
    return c;
  };
  // Filled from the untouched originals, because writing into the same vector would lose widths
  // still to be copied.
  std::vector<int> widths(widths_.size());
  std::vector<cell_attr> attrs(column_attr_.size());
  for (int c = 0; c <= columns(); ++c) {
    widths[place(c)] = widths_[c];
    attrs[place(c)] = column_attr_[c];
  }
  widths_.swap(widths);
  column_attr_.swap(attrs);
  renumber(cell_attr_, false, place);
  // The current cell follows its column to the new place.
  if (current_.column >= 1) current_.column = place(current_.column);
  return true;
}

// Sizes -------------------------------------------------------------------

int grid_layout::column_width(int column) const {
  if (column < 0 || column > columns()) return 0;
  return widths_[column];
}

bool grid_layout::set_column_width(int column, int width) {
  if (column < 0 || column > columns()) return false;
  widths_[column] = std::max(width, 1);
  clamp_position();
  return true;
}

// Rows past the end answer the default height, which lets visible_rows() go on counting below a
// short table.
int grid_layout::row_height(int row) const {
  if (row < 0) return 0;
  return row > rows() ? default_height_ : heights_[row];
}

bool grid_layout::set_row_height(int row, int height) {
  height = std::max(height, 1);
  // Row -1 stands for every row but row 0. The default height stays as it was, so rows inserted
  // later do not take this height.
  if (row == -1) {
    std::fill(heights_.begin() + 1, heights_.end(), height);
  } else if (row >= 0 && row <= rows()) {
    heights_[row] = height;
  } else {
    return false;
  }
  clamp_position();
  return true;
}

void grid_layout::set_fixed_columns(int count) {
  fixed_ = std::max(count, 0);
  clamp_position();
}

void grid_layout::set_page_size(int width, int height) {
  page_w_ = std::max(width, 0);
  page_h_ = std::max(height, 0);
  clamp_position();
}

// Vertical position --------------------------------------------------------

int grid_layout::visible_rows() const {
  const int room = page_h_ - heights_[0];
  int count = 0, used = 0;
  for (int r = top_;; ++r) {
    const int h = row_height(r);
    if (used + h > room) break;
    used += h;
    ++count;
  }
  return std::max(count, 1);
}

// Walks up from the last row while the rows still fit, giving the highest top that shows the end
// of the table. With room for 100 pixels and ten rows of 30, rows 10, 9 and 8 use 90, so the
// answer is 8. A last row too tall for the room is itself the answer.
int grid_layout::max_top_row() const {
  const int n = rows();
  if (n <= 1) return 1;
  const int room = page_h_ - heights_[0];
  int r = n, used = heights_[n];
  while (r > 1 && used + heights_[r - 1] <= room) used += heights_[--r];
  return r;
}

bool grid_layout::scroll_to_row(int row) {
  const int top = std::clamp(row, 1, max_top_row());
  if (top == top_) return false;
  top_ = top;
  return true;
}

// Horizontal position ------------------------------------------------------

namespace {

// Column 0 never scrolls, even with no fixed columns. If every column is fixed the result is
// columns() + 1, meaning that nothing is left to scroll.
int first_scrolling(int fixed, int columns) { return std::min(std::max(fixed, 1), columns + 1); }

}  // namespace

// Works like max_top_row(), with the width of the fixed columns taken off the page first. The
// result is never below first_scrolling(), which the clamps on left_ rely on, since std::clamp
// needs its bounds in order.
int grid_layout::max_left_column() const {
  const int fixed = std::min(fixed_, columns() + 1);
  const int first = first_scrolling(fixed_, columns());
  if (first > columns()) return first;
  int fixed_w = 0;
  for (int c = 0; c < fixed; ++c) fixed_w += widths_[c];
  const int room = page_w_ - fixed_w;
  int c = columns(), used = widths_[c];
  while (c > first && used + widths_[c - 1] <= room) used += widths_[--c];
  return c;
}

bool grid_layout::scroll_to_column(int column) {
  const int left = std::clamp(column, first_scrolling(fixed_, columns()), max_left_column());
  if (left == left_) return false;
  left_ = left;
  return true;
}

// Has to run after a change that can shrink the scroll range, because the lookups start at top_
// and left_ without checking them. The current cell is only limited from above.
void grid_layout::clamp_position() {
  top_ = std::clamp(top_, 1, max_top_row());
  left_ = std::clamp(left_, first_scrolling(fixed_, columns()), max_left_column());
  current_.row = std::min(current_.row, rows());
  current_.column = std::min(current_.column, columns());
}

// Scrolled-out columns get positions left of the scrolling area. With widths of 50, one fixed
// column and left_ = 4, column 6 starts at 50 + 100 = 150 and column 2 at 50 - 100 = -50. Passing
// columns() + 1 gives the right edge of the last column.
int grid_layout::column_left(int column) const {
  // column_width() answers 0 beyond the columns, so any column is safe here.
  const int fixed = std::min(fixed_, columns() + 1);
  column = std::clamp(column, 0, columns() + 1);
  int x = 0;
  if (column < fixed) {
    for (int c = 0; c < column; ++c) x += column_width(c);
    return x;
  }
  for (int c = 0; c < fixed; ++c) x += column_width(c);
  if (column >= left_) {
    for (int c = left_; c < column; ++c) x += column_width(c);
  } else {
    for (int c = column; c < left_; ++c) x -= column_width(c);
  }
  return x;
}

// Row 0 stays at the top whatever the scroll position. Rows above top_ come out higher than the
// bottom of row 0, possibly negative.
int grid_layout::row_top(int row) const {
  if (row <= 0) return 0;
  row = std::min(row, rows() + 1);
  int y = heights_[0];
  if (row >= top_) {
    for (int r = top_; r < row; ++r) y += row_height(r);
  } else {
    for (int r = row; r < top_; ++r) y -= row_height(r);
  }
  return y;
}

pixel_rect grid_layout::cell_rect(int row, int column) const {
  pixel_rect rc;
  rc.left = column_left(column);
  rc.right = rc.left + column_width(column);
  rc.top = row_top(row);
  rc.bottom = rc.top + row_height(row);
  return rc;
}

bool grid_layout::column_fully_visible(int column) const {
  if (column < 0 || column > columns()) return false;
  const int fixed = std::min(fixed_, columns() + 1);
  int fixed_w = 0;
  for (int c = 0; c < fixed; ++c) fixed_w += widths_[c];
  const pixel_rect rc = cell_rect(0, column);
  // A scrolling column must also clear the fixed ones, which would otherwise cover its left part.
  const int min_left = column < fixed ? 0 : fixed_w;
  return rc.left >= min_left && rc.right <= page_w_;
}

// Scrolls as little as possible and answers whether anything moved. Row 0 and the fixed columns
// ask for no scrolling, since they do not move.
bool grid_layout::show_cell(int row, int column) {
  bool moved = false;
  if (row >= 1 && row <= rows()) {
    int top = top_;
    if (row < top_) {
      top = row;
    } else if (row > last_visible_row()) {
      // The smallest top that still shows the row in full.
      const int room = page_h_ - heights_[0];
      top = row;
      int used = heights_[row];
      while (top > 1 && used + heights_[top - 1] <= room) used += heights_[--top];
    }
    moved |= scroll_to_row(top);
  }
  const int first = first_scrolling(fixed_, columns());
  if (column >= first && column <= columns() && !column_fully_visible(column)) {
    int left = left_;
    if (column < left_) {
      left = column;
    } else {
      const int fixed = std::min(fixed_, columns() + 1);
      int fixed_w = 0;
      for (int c = 0; c < fixed; ++c) fixed_w += widths_[c];
      const int room = page_w_ - fixed_w;
      // Puts the column at the right end of the page, then takes in columns to its left while they
      // fit. A column wider than the room becomes the leftmost one.
      left = column;
      int used = widths_[column];
      while (left > first && used + widths_[left - 1] <= room) used += widths_[--left];
    }
    moved |= scroll_to_column(left);
  }
  return moved;
}

// Hit tests ----------------------------------------------------------------

pixel_rect grid_layout::page_rect() const {
  const pixel_rect last = cell_rect(rows(), columns());
  pixel_rect rc;
  rc.right = std::min(std::max(last.right, column_left(std::min(fixed_, columns() + 1))), page_w_);
  rc.bottom = std::min(std::max(last.bottom, heights_[0]), page_h_);
  return rc;
}

// A point outside the page, or in the blank space past the last row or column, gives a default
// cell_ref.
cell_ref grid_layout::cell_at(int x, int y) const {
  if (x < 0 || y < 0 || x >= page_w_ || y >= page_h_) return {};
  int row = -1;
  if (y < heights_[0]) {
    row = 0;
  } else {
    int y0 = heights_[0];
    for (int r = top_; r <= rows() && y0 <= y; ++r) {
      if (y < y0 + heights_[r]) {
        row = r;
        break;
      }
      y0 += heights_[r];
    }
  }
  if (row < 0) return {};
  const int fixed = std::min(fixed_, columns() + 1);
  int x0 = 0;
  for (int c = 0; c < fixed; ++c) {
    if (x < x0 + widths_[c]) return {row, c};
    x0 += widths_[c];
  }
  // x0 carries on from the end of the fixed columns, so the scrolling ones are measured from
  // there.
  for (int c = left_; c <= columns() && x0 <= x; ++c) {
    if (x < x0 + widths_[c]) return {row, c};
    x0 += widths_[c];
  }
  return {};
}

cell_ref grid_layout::nearest_cell(int x, int y, int min_row) const {
  const pixel_rect area = page_rect();
  if (area.right <= 0 || area.bottom <= 0) return {};
  x = std::clamp(x, 0, area.right - 1);
  // With min_row above 0, a point over row 0 is pulled down to the first visible row. The inner
  // std::min keeps the clamp bounds in order when the area ends within row 0.
  y = std::clamp(y, min_row > 0 ? std::min(heights_[0], area.bottom - 1) : 0, area.bottom - 1);
  return cell_at(x, y);
}

int grid_layout::column_edge_at(int x, int y, int slop) const {
  if (y < 0 || y >= heights_[0]) return 0;
  int best = 0, best_d = slop + 1;
  const int fixed = std::min(fixed_, columns() + 1);
  for (int c = 1; c <= columns(); ++c) {
    // Columns scrolled out of view have no edge to grab.
    if (c >= fixed && c < left_) continue;
    const int right = column_left(c) + widths_[c];
    if (right > page_w_ + slop) break;
    const int d = std::abs(x - right);
    // On a tie the later column wins: with edges at 100 and 104, a slop of 3 and x = 102, the
    // second is chosen. An answer of 0 means no edge is near.
    if (d <= slop && d <= best_d) {
      best = c;
      best_d = d;
    }
  }
  return best;
}

// Answers in the form move_column() takes as `before`. The left half of a column means in front of
// it, the right half in front of the next visible one.
int grid_layout::drop_position(int x) const {
  const int fixed = std::min(fixed_, columns() + 1);
  for (int c = 1; c <= columns(); ++c) {
    if (c >= fixed && c < left_) continue;
    const pixel_rect rc = cell_rect(0, c);
    if (x < (rc.left + rc.right) / 2) return c;
  }
  return columns() + 1;
}

// Positions count from 0, so with ten rows and top_ = 4, max is 9 and pos is 3.
scroll_range grid_layout::vertical_range() const {
  scroll_range s;
  s.max = std::max(rows() - 1, 0);
  s.page = visible_rows();
  s.pos = top_ - 1;
  return s;
}

scroll_range grid_layout::horizontal_range() const {
  const int first = first_scrolling(fixed_, columns());
  scroll_range s;
  const int count = columns() - first + 1;
  if (count <= 0) return s;
  s.max = count - 1;
  int fixed_w = 0;
  for (int c = 0; c < std::min(fixed_, columns() + 1); ++c) fixed_w += widths_[c];
  int used = 0, page = 0;
  // Counts only columns that fit in full beside the fixed ones.
  for (int c = left_; c <= columns() && used + widths_[c] <= page_w_ - fixed_w; ++c) {
    used += widths_[c];
    ++page;
  }
  s.page = std::max(page, 1);
  s.pos = left_ - first;
  return s;
}

// Selection ----------------------------------------------------------------

bool grid_layout::selection(int index, cell_block *out) const {
  if (index < 1 || index > selection_count() || !out) return false;
  *out = selection_[index - 1];
  return true;
}

bool grid_layout::change_selection(int index, const cell_block &block) {
  // The index one past the last block appends, so on an empty selection index 1 adds the first
  // block.
  if (index == selection_count() + 1) {
    selection_.push_back(block);
    return true;
  }
  if (index < 1 || index > selection_count()) return false;
  selection_[index - 1] = block;
  return true;
}

bool grid_layout::delete_selection(int index) {
  if (index < 1 || index > selection_count()) return false;
  selection_.erase(selection_.begin() + index - 1);
  return true;
}

bool grid_layout::selected(int row, int column) const {
  return std::any_of(selection_.begin(), selection_.end(), [&](const cell_block &b) {
    // Blocks may be stored with their corners in either order, hence the min and max.
    return column >= std::min(b.left, b.right) && column <= std::max(b.left, b.right) &&
           row >= std::min(b.top, b.bottom) && row <= std::max(b.top, b.bottom);
  });
}

// Attributes ---------------------------------------------------------------

cell_attr grid_layout::attr(int row, int column) const {
  if (column < 0 || column > columns()) return {};
  auto it = cell_attr_.find({row, column});
  return it != cell_attr_.end() ? it->second : column_attr_[column];
}

// The mode affects the style only; a length is simply replaced.
void grid_layout::apply(cell_attr &target, const cell_attr &value, int mask, int mode) {
  if (mask & ATTR_MASK_STYLE) {
    if (mode == ATTR_MODE_SET_BITS)
      target.style |= value.style;
    else if (mode == ATTR_MODE_CLEAR_BITS)
      target.style &= ~value.style;
    else
      target.style = value.style;
  }
  if (mask & ATTR_MASK_LENGTH) target.max_length = value.max_length;
}

void grid_layout::modify_attr(int row, int column, const cell_attr &value, int mask, int mode) {
  if (column < 0 || column > columns() || row < 0 || row > rows()) return;
  // Starts from what the cell shows now, so that parts outside the mask survive in the new
  // override. A column style of 4 with bit 1 set gives the cell an override style of 5.
  cell_attr a = attr(row, column);
  apply(a, value, mask, mode);
  cell_attr_[{row, column}] = a;
}

void grid_layout::modify_block_attr(const cell_block &block, const cell_attr &value, int mask, int mode) {
  const int left = std::max(std::min(block.left, block.right), 0);
  const int right = std::min(std::max(block.left, block.right), columns());
  const int top = std::max(std::min(block.top, block.bottom), 0);
  const int bottom = std::max(block.top, block.bottom);
  for (int c = left; c <= right; ++c) {
    // Changing only the column would leave existing overrides hiding the new value. The block must
    // begin at row 0 to count as a whole column; from row 1 it is written cell by cell.
    if (top == 0 && bottom >= rows()) {
      // The whole column: its own attributes and every override in it.
      apply(column_attr_[c], value, mask, mode);
      for (auto &[key, a] : cell_attr_)
        if (key.second == c) apply(a, value, mask, mode);
      continue;
    }
    for (int r = top; r <= std::min(bottom, rows()); ++r) modify_attr(r, c, value, mask, mode);
  }
}

// Helpers ------------------------------------------------------------------

int char_offset_at(int x, const std::vector<int> &extents) {
  int prev = 0;
  for (size_t i = 0; i < extents.size(); ++i) {
    if (x < (prev + extents[i] + 1) / 2) return static_cast<int>(i);
    prev = extents[i];
  }
  return static_cast<int>(extents.size());
}

// Leaves the part below a full 120 in *delta, so that small movements can add up across calls.
// With 300 and 3 lines per notch the answer is 6 and 60 remains; -150 gives -3 and leaves -30.
int wheel_lines(int *delta, int lines_per_notch) {
  const int notches = *delta / 120;
  *delta -= notches * 120;
  return notches * lines_per_notch;
}

}  // namespace cktbl
