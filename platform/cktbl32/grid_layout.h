// The table control's geometry: columns and rows with their sizes, fixed
// columns, the scroll position, the current cell and the selection blocks,
// with the hit tests and scroll ranges the window code asks for. Plain C++,
// no window system, so it is tested on every platform.
//
// Numbering is the control's own: column 0 is the row-header column and
// columns 1..columns() hold data; row 0 is the title row and rows 1..rows()
// hold data. Pixel positions are client coordinates of the control.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace cktbl {

// Cell attributes kept per column, with per-cell overrides. The style word's
// bits are given below; max_length is the longest text the cell takes.
struct cell_attr {
  uint32_t style = 0;
  uint16_t max_length = 0;
};

enum : uint32_t {
  CELL_CENTER = 0x1,        // text centred
  CELL_RIGHT = 0x2,         // text right-aligned
  CELL_SINGLE_LINE = 0x80,  // no word wrap
  CELL_VCENTER = 0x8000,    // text centred vertically
};

// Masks and modes of an attribute change (CKTBLModifyAttr and
// CKTBLModifyRectAttr): the mask picks the members, the mode says how the
// style word changes.
enum : int {
  ATTR_MASK_STYLE = 0x1,
  ATTR_MASK_LENGTH = 0x400,
  ATTR_MODE_SET_BITS = 1,
  ATTR_MODE_CLEAR_BITS = 2,
  ATTR_MODE_REPLACE = 3,
};

// A block of cells, inclusive: left and right columns, top and bottom rows.
struct cell_block {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct cell_ref {
  int row = -1, column = -1;
  bool valid() const { return row >= 0 && column >= 0; }
};

struct pixel_rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Where the vertical or horizontal scroll bar stands: range 0..max, page
// size and position, as a scroll bar takes them.
struct scroll_range {
  int max = 0, page = 0, pos = 0;
};

class grid_layout {
 public:
  grid_layout(int columns = 1, int rows = 1, int column_width = 64, int row_height = 20);

  int columns() const { return static_cast<int>(widths_.size()) - 1; }
  int rows() const { return static_cast<int>(heights_.size()) - 1; }

  // Structure. Inserting after 0 puts the new columns or rows first; a range
  // is clamped to what exists (column 0 and row 0 are never removed).
  void insert_columns_after(int after, int count);
  void remove_columns(int first, int last);
  void insert_rows_after(int after, int count);
  void remove_rows(int first, int last);
  void set_rows(int count);
  // Moves column `from` to stand before column `before` (1..columns()+1),
  // with its width and attributes.
  bool move_column(int from, int before);

  // Sizes. Width and height are at least 1 pixel; row -1 sets every data row.
  int column_width(int column) const;
  bool set_column_width(int column, int width);
  int row_height(int row) const;
  bool set_row_height(int row, int height);
  int default_row_height() const { return default_height_; }
  void set_default_row_height(int height) { default_height_ = height < 1 ? 1 : height; }
  int default_column_width() const { return default_width_; }

  // Columns 0..fixed_columns()-1 do not scroll (the row-header column counts).
  int fixed_columns() const { return fixed_; }
  void set_fixed_columns(int count);

  // The client area that shows the grid.
  void set_page_size(int width, int height);
  int page_width() const { return page_w_; }
  int page_height() const { return page_h_; }

  // Vertical position: the first data row shown below the title row.
  int top_row() const { return top_; }
  // Full data rows that fit below the title row from the top row on (rows
  // beyond the last count with the default height); at least 1.
  int visible_rows() const;
  // The largest top row: the one that shows the last row at the bottom.
  int max_top_row() const;
  // Clamps to 1..max_top_row(); true when the top row changed.
  bool scroll_to_row(int row);
  int last_visible_row() const { return top_ + visible_rows() - 1; }

  // Horizontal position: the first scrolling column shown after the fixed ones.
  int left_column() const { return left_; }
  int max_left_column() const;
  bool scroll_to_column(int column);
  bool column_fully_visible(int column) const;
  // Scrolls so that the cell shows; true when the position changed.
  bool show_cell(int row, int column);

  // Pixel positions; cells scrolled away lie outside the client area.
  int column_left(int column) const;
  int row_top(int row) const;
  pixel_rect cell_rect(int row, int column) const;
  // The area the cells cover, clipped to the page.
  pixel_rect page_rect() const;
  // The cell under a point, or an invalid reference.
  cell_ref cell_at(int x, int y) const;
  // The cell nearest to a point: the point is first brought inside the
  // cells shown, and below the title row when min_row is 1. Invalid only
  // when no cell shows.
  cell_ref nearest_cell(int x, int y, int min_row) const;
  // The column whose right edge lies within `slop` pixels of x in the title
  // row, 0 when none (the row-header column's edge does not count).
  int column_edge_at(int x, int y, int slop = 3) const;
  // Where a dragged column would go for x: the column it would stand
  // before, 1..columns()+1, never among the fixed columns.
  int drop_position(int x) const;

  scroll_range vertical_range() const;
  scroll_range horizontal_range() const;

  // The current cell (row 0 or column 0 when none).
  cell_ref current() const { return current_; }
  void set_current(int row, int column) { current_ = {row, column}; }

  // Selection blocks, numbered from 1.
  int selection_count() const { return static_cast<int>(selection_.size()); }
  bool selection(int index, cell_block *out) const;
  // Index selection_count()+1 adds a block.
  bool change_selection(int index, const cell_block &block);
  bool delete_selection(int index);
  void clear_selection() { selection_.clear(); }
  // True when the cell lies in a block.
  bool selected(int row, int column) const;

  // Attributes.
  cell_attr attr(int row, int column) const;
  void modify_attr(int row, int column, const cell_attr &value, int mask, int mode);
  void modify_block_attr(const cell_block &block, const cell_attr &value, int mask, int mode);

 private:
  void clamp_position();
  static void apply(cell_attr &target, const cell_attr &value, int mask, int mode);

  std::vector<int> widths_;   // [0] row-header column, then data columns
  std::vector<int> heights_;  // [0] title row, then data rows
  std::vector<cell_attr> column_attr_;
  std::map<std::pair<int, int>, cell_attr> cell_attr_;  // (row, column) overrides
  std::vector<cell_block> selection_;
  cell_ref current_{0, 0};
  int default_height_;
  int default_width_;
  int fixed_ = 1;
  int page_w_ = 0, page_h_ = 0;
  int top_ = 1;
  int left_ = 1;
};

// The character offset for a press x pixels into a cell's text, given the
// text's prefix extents (extents[i] = width of the first i+1 characters):
// the boundary nearest to x, 0..extents.size().
int char_offset_at(int x, const std::vector<int> &extents);

// Lines to scroll for an accumulated wheel delta (120 a notch); the delta
// keeps what is left over.
int wheel_lines(int *delta, int lines_per_notch);

}  // namespace cktbl
