// cktbl32.dll: the table control's window, painting, mouse, scrolling and
// cell editing (see cktbl32.h). The geometry lives in grid_layout.cpp.
#include "platform/cktbl32/cktbl32.h"

#include <windowsx.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cktbl32/grid_layout.h"

// Turns window messages and exported calls into changes of a grid_layout, followed by a repaint.
// Each window has one heap-allocated control: table_proc_inner and the exports find it through
// get(), and changes of size or position go through relayout, which brings scroll bars, editor and
// picture into line. Cell texts and looks are not stored but asked of the owner's callback while
// painting or measuring. Mouse work is a state machine in control::mode, running from a press
// through moves to a release or a cancel. What the owner may refuse is sent as a message to the
// control's own window, so a subclass answers first and table_proc_inner supplies the default.
static_assert(offsetof(cktbl_paint_block, paint) == 64, "the paint function sits at byte 64");
// read_attr reads the caller's memory through this struct, so the layout must hold: 4 bytes of
// style and 9 reserved words of 4 bytes make 40.
static_assert(offsetof(cktbl_attr_block, max_length) == 40, "the longest text sits at byte 40");

namespace {

// get() and paint_from_block compare it before using a stored pointer; WM_NCDESTROY zeroes the
// control's copy.
constexpr DWORD kMagic = 0x4C42544B;  // "KTBL"
constexpr int kMargin = 2;            // text inset in a cell
// It is also the reach handed to column_edge_at by both on_left_down and WM_SETCURSOR, so the
// sizing cursor shows where a single press would start a resize.
constexpr int kDragSlop = 3;          // a title press becomes a drag beyond this

HINSTANCE g_instance = nullptr;
// Zero until the class is registered. get() compares a window's class with it, and DllMain refuses
// to load the library when it stays zero.
ATOM g_atom = 0;

// on_left_down enters resize on a column border, title on a data column's title and cell on the
// other cells. Only begin_drag turns title into drag, and finish_mouse leads back to idle.
enum class mouse_mode { idle, cell, title, resize, drag };

// One control's state, kept in the window's extra bytes.
struct control {
  DWORD magic = kMagic;
  HWND window = nullptr;
  cktbl_callback callback = nullptr;  // the owner's questions go here
  void *node = nullptr;               // passed back to the callback
  DWORD flags = CKTBL_STYLE_BASE;     // CKTBL_STYLE_*
  DWORD extra = 0;                    // CKTBL_EXTRA_*
  WORD setting = 0;
  cktbl::grid_layout layout;
  // Entries are not tied to the layout's column count, and the control does not free what they
  // point to.
  std::map<int, void *> pointers;  // the owner's pointer per column number
  HFONT font = nullptr;            // NULL: the default GUI font
  COLORREF outside = GetSysColor(COLOR_WINDOW);
  COLORREF row_line = GetSysColor(COLOR_BTNFACE);
  COLORREF column_line = GetSysColor(COLOR_BTNFACE);
  bool focused = false;
  // Set while update_scrollbars runs, so that the WM_SIZE it causes does not start another layout
  // pass.
  bool in_scrollbar_update = false;
  // Cell editing.
  HWND editor = nullptr;
  // These must keep naming the same cell while the editor is open: the exports that insert or
  // remove rows shift edit_row or end the edit.
  int edit_row = 0, edit_column = 0;
  cktbl::pixel_rect edit_cell;  // where the cell was when the editor was last placed
  std::string edit_text;        // the text the edit request came with
  // Mouse operations.
  mouse_mode mode = mouse_mode::idle;
  int press_x = 0, press_y = 0;
  int press_row = 0;  // the row of the cell pressed
  int op_column = 0;  // the column pressed, resized or dragged
  // The width before a resize: the base for each step of it, and what a cancel or the owner's
  // refusal puts back.
  int old_width = 0;
  int drop = 0;  // where a dragged column would go
  // Wheel movement carried from one message to the next; wheel_lines gets its address and may
  // change it.
  int wheel_delta = 0;
};

// The class is compared before the extra bytes are read, because another class may have none or
// use them for something else. Subclassing by the owner changes the window procedure, not the
// class atom, so such a window is still recognised. Null, destroyed and foreign windows give null.
control *get(HWND window) {
  if (!window || !g_atom || !IsWindow(window)) return nullptr;
  if (static_cast<ATOM>(GetClassLongPtrA(window, GCW_ATOM)) != g_atom) return nullptr;
  auto *c = reinterpret_cast<control *>(GetWindowLongPtrA(window, 0));
  return c && c->magic == kMagic ? c : nullptr;
}

// Without a callback each question is answered 0, which the callers read as no, no text, no look
// or no editor.
LRESULT ask(control *c, UINT code, void *arg, LPARAM value) {
  return c->callback ? c->callback(c->node, code, arg, value) : 0;
}

// Row 3, column 5 gives 0x305, or 773. The column has only 8 bits, which is why the exports hold
// the column count to 255.
LPARAM cell_value(int row, int column) { return static_cast<LPARAM>((row << 8) | (column & 0xFF)); }

HFONT font_of(control *c) { return c->font ? c->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

RECT to_rect(const cktbl::pixel_rect &r) { return RECT{r.left, r.top, r.right, r.bottom}; }

// Copies the callback's look block and deletes a brush made for it; the
// caller gets a copy whose brush it may still use until it calls done().
struct look_copy {
  bool present = false;
  cktbl_cell_look look{};
  // Clearing `present` makes a second call do nothing, so the destructor may follow an explicit
  // done(). A brush is deleted only when the look says it was made for the control.
  void done() {
    if (present && look.brush_created && look.fill_brush) DeleteObject(look.fill_brush);
    present = false;
  }
  ~look_copy() { done(); }
};

// The earlier look is released first, so one look_copy can serve several questions without leaking
// a brush. The block itself is copied, but its font and brush remain the same handles.
void take_look(look_copy &out, LRESULT answer) {
  out.done();
  if (!answer) return;
  out.look = *reinterpret_cast<const cktbl_cell_look *>(answer);
  out.present = true;
}

int font_height(HDC dc, HFONT font) {
  // The previous font is selected back before returning, so the caller's context does not keep
  // holding this one.
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  return tm.tmHeight;
}

// Scroll bars and page ---------------------------------------------------

void sync_page(control *c) {
  RECT rc{};
  GetClientRect(c->window, &rc);
  c->layout.set_page_size(rc.right - rc.left, rc.bottom - rc.top);
}

// SIF_DISABLENOSCROLL greys a bar with nothing to scroll instead of hiding it. The client area
// therefore keeps its size when the range shrinks, and the flags alone decide whether a bar is
// there.
void set_bar(HWND window, int bar, const cktbl::scroll_range &r) {
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = r.max;
  si.nPage = static_cast<UINT>(r.page);
  si.nPos = r.pos;
  SetScrollInfo(window, bar, &si, TRUE);
}

// The order matters: bars are shown or hidden first, sync_page then reads the client area that is
// left, and the ranges are worked out last because they depend on that page size.
void update_scrollbars(control *c) {
  if (c->in_scrollbar_update) return;
  c->in_scrollbar_update = true;
  // Showing or hiding a bar resizes the client area (WM_SIZE comes back here).
  ShowScrollBar(c->window, SB_VERT, (c->flags & CKTBL_STYLE_VSCROLL) != 0);
  ShowScrollBar(c->window, SB_HORZ, (c->flags & CKTBL_STYLE_HSCROLL) != 0);
  sync_page(c);
  if (c->flags & CKTBL_STYLE_VSCROLL) set_bar(c->window, SB_VERT, c->layout.vertical_range());
  if (c->flags & CKTBL_STYLE_HSCROLL) set_bar(c->window, SB_HORZ, c->layout.horizontal_range());
  c->in_scrollbar_update = false;
}

// The editor follows its cell; it hides while the cell is not in full view.
void place_editor(control *c) {
  if (!c->editor || !IsWindow(c->editor)) return;
  const auto &g = c->layout;
  // The test looks at both directions: the row must lie between the top and the last visible row,
  // and the column must be fixed or in full view.
  const bool shown = c->edit_row >= g.top_row() && c->edit_row <= g.last_visible_row() &&
                     (c->edit_column < g.fixed_columns() || g.column_fully_visible(c->edit_column));
  const cktbl::pixel_rect cell = g.cell_rect(c->edit_row, c->edit_column);
  // edit_cell is left alone while the editor is hidden. When the cell comes back, the distance is
  // still counted from where the editor was last placed.
  if (!shown) {
    ShowWindow(c->editor, SW_HIDE);
    return;
  }
  RECT wr{};
  GetWindowRect(c->editor, &wr);
  MapWindowPoints(nullptr, c->window, reinterpret_cast<POINT *>(&wr), 2);
  // The editor is moved by the distance its cell moved, not set to the cell's corner, so an inset
  // or a size chosen by the owner survives. With the cell's left edge going from 100 to 40, an
  // editor at 102 goes to 42.
  const int dx = cell.left - c->edit_cell.left, dy = cell.top - c->edit_cell.top;
  c->edit_cell = cell;
  SetWindowPos(c->editor, nullptr, wr.left + dx, wr.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// After a change of structure, sizes or position.
void relayout(control *c) {
  // The scroll bars come first because they refresh the layout's page size, on which the editor's
  // visibility depends.
  update_scrollbars(c);
  place_editor(c);
  InvalidateRect(c->window, nullptr, TRUE);
}

void invalidate_cell(control *c, int row, int column) {
  RECT rc = to_rect(c->layout.cell_rect(row, column));
  InvalidateRect(c->window, &rc, TRUE);
}

// The title cell gives the left and right edges; the strip runs from the top of the window to the
// bottom of the page, so title and data cells are repainted together.
void invalidate_column(control *c, int column) {
  const auto head = c->layout.cell_rect(0, column);
  RECT rc{head.left, 0, head.right, c->layout.page_height()};
  InvalidateRect(c->window, &rc, TRUE);
}

// The user moved the rows: the owner hears of it.
void user_scrolled_rows(control *c, int top) {
  // A false answer ends it here, with no repaint and no message. CKTBLScrollToRow does not come
  // through this function, so a scroll made by the owner's call is not reported back as the
  // user's.
  if (!c->layout.scroll_to_row(top)) return;
  relayout(c);
  SendMessageA(c->window, CKTBL_MSG_SCROLLED, 0, 0);
}

// Unlike a movement of the rows, a sideways scroll is not announced to the owner.
void user_scrolled_columns(control *c, int left) {
  if (c->layout.scroll_to_column(left)) relayout(c);
}

// Painting ---------------------------------------------------------------

void fill(HDC dc, const RECT &rc, COLORREF color) {
  // An opaque text output without text fills the rectangle in the background colour and needs no
  // brush. It leaves that colour set in the context; paint_all's SaveDC and RestoreDC undo it.
  SetBkColor(dc, color);
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
}

// Right alignment wins when both bits are set. press_offset uses the same answer, so hit testing
// agrees with painting.
UINT align_of(const cktbl::cell_attr &a) {
  if (a.style & cktbl::CELL_RIGHT) return DT_RIGHT;
  if (a.style & cktbl::CELL_CENTER) return DT_CENTER;
  return DT_LEFT;
}

void paint_sort_arrow(control *c, HDC dc, RECT &rc, int column) {
  if (ask(c, CKTBL_CB_ARROW_HIDDEN, c->window, column)) return;
  // Only the answer 1 points the arrow down; any other value points it up.
  const bool down = ask(c, CKTBL_CB_ARROW_DOWN, c->window, column) == 1;
  // With rc.right at 100 the centre is 92 and the triangle spans 88 to 96. The text area is then
  // cut to end at 86, so a long title does not run under the arrow. Hidden arrows and titles
  // narrower than 20 pixels leave the text area whole.
  const int cx = rc.right - 8, cy = (rc.top + rc.bottom) / 2;
  if (rc.right - rc.left < 20) return;
  POINT pts[3];
  if (down) {
    pts[0] = {cx - 4, cy - 2}, pts[1] = {cx + 4, cy - 2}, pts[2] = {cx, cy + 2};
  } else {
    pts[0] = {cx - 4, cy + 2}, pts[1] = {cx + 4, cy + 2}, pts[2] = {cx, cy - 2};
  }
  HGDIOBJ old_brush = SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, pts, 3);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  rc.right -= 14;
}

// A cell's text and look: both with one question (0x540), or, from an owner
// that answers neither that way, with the two single ones.
std::string ask_cell(control *c, HDC dc, int row, int column, look_copy &look) {
  // `text` starts as null so that an owner which does not know the code can be told from one that
  // stored a text.
  cktbl_text_look_request req{row, column, nullptr};
  take_look(look, ask(c, CKTBL_CB_TEXT_AND_LOOK, dc, reinterpret_cast<LPARAM>(&req)));
  // The text is copied at once, since the pointer belongs to the owner. At most 255 characters are
  // looked at; a longer text is cut there.
  if (req.text) return std::string(req.text, strnlen(req.text, 255));
  // A look without a text means an empty cell, not an owner that ignores the combined question, so
  // the two single ones are not asked.
  if (look.present) return {};
  take_look(look, ask(c, CKTBL_CB_LOOK, dc, cell_value(row, column)));
  const char *text = reinterpret_cast<const char *>(ask(c, CKTBL_CB_TEXT, c->window, cell_value(row, column)));
  return text ? std::string(text, strnlen(text, 255)) : std::string();
}

void paint_header_cell(control *c, HDC dc, int row, int column, const RECT &rc) {
  fill(dc, rc, GetSysColor(COLOR_BTNFACE));
  // A cell this small has no room inside its raised edge, so it gets the background only and the
  // owner is not asked about it.
  if (rc.right - rc.left < 3 || rc.bottom - rc.top < 3) return;
  RECT edge = rc;
  DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT | BF_ADJUST);
  look_copy look;
  std::string label = ask_cell(c, dc, row, column, look);
  // Row titles without texts of the owner's are the row numbers.
  if (label.empty() && column == 0 && row > 0 && (c->flags & CKTBL_STYLE_ROW_TITLES)) label = std::to_string(row);
  RECT text = edge;
  // This comes before the test for an empty label, so a column without a title can still show its
  // arrow. It also narrows `text` before the label is drawn.
  if (row == 0 && column > 0) paint_sort_arrow(c, dc, text, column);
  if (label.empty()) return;
  HGDIOBJ old = SelectObject(dc, look.present && look.look.font ? look.look.font : font_of(c));
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  text.left += kMargin;
  text.right -= kMargin;
  DrawTextA(dc, label.c_str(), -1, &text, (row == 0 ? DT_CENTER : DT_LEFT) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, old);
}

void paint_data_cell(control *c, HDC dc, int row, int column, const RECT &rc) {
  look_copy look;
  const std::string label = ask_cell(c, dc, row, column, look);
  COLORREF text_color = GetSysColor(COLOR_WINDOWTEXT);
  // An owner's look replaces the control's own colouring entirely, selection included; a brush in
  // it goes before its fill colour.
  if (look.present) {
    if (look.look.fill_brush)
      FillRect(dc, &rc, look.look.fill_brush);
    else
      fill(dc, rc, look.look.fill_color);
    text_color = look.look.text_color;
  } else if (c->layout.selected(row, column)) {
    // Without the owner's look the control shows its own selection.
    fill(dc, rc, GetSysColor(COLOR_HIGHLIGHT));
    text_color = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    fill(dc, rc, GetSysColor(COLOR_WINDOW));
  }
  // The text of the cell being edited is left out so that it does not show around the editor. For
  // that reason start_edit and end_edit both invalidate the cell.
  const bool edited = c->editor && row == c->edit_row && column == c->edit_column;
  if (!label.empty() && !edited) {
    const cktbl::cell_attr attr = c->layout.attr(row, column);
    RECT text = rc;
    text.left += kMargin;
    // The extra pixel keeps text off the column line, which paint_lines draws on the last pixel
    // column of the cell.
    text.right -= kMargin + 1;
    HGDIOBJ old = SelectObject(dc, look.present && look.look.font ? look.look.font : font_of(c));
    SetTextColor(dc, text_color);
    DrawTextA(dc, label.c_str(), -1, &text, align_of(attr) | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
  }
  const auto cur = c->layout.current();
  const bool caret = look.present && look.look.caret_cell;
  // With a look, the owner alone decides about the focus rectangle. Without one, the current cell
  // gets it while the control has the focus and no editor is open.
  if (caret || (c->focused && !c->editor && cur.row == row && cur.column == column && !look.present)) {
    RECT focus = rc;
    InflateRect(&focus, -1, -1);
    // DrawFocusRect depends on the context's text and background colours, and the fill and text
    // above may have left others there.
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focus);
  }
}

void paint_lines(control *c, HDC dc, const RECT &cells) {
  const auto &g = c->layout;
  bool rows = (c->extra & CKTBL_EXTRA_ROW_LINES) != 0;
  bool columns = (c->extra & CKTBL_EXTRA_COLUMN_LINES) != 0;
  // The style flag counts only when neither line bit is set in `extra`; a single bit there means
  // lines in that one direction.
  if (!(c->extra & (CKTBL_EXTRA_ROW_LINES | CKTBL_EXTRA_COLUMN_LINES)) && (c->flags & CKTBL_STYLE_SEPARATORS))
    rows = columns = true;
  const int top = g.row_height(0);
  if (rows) {
    HPEN pen = CreatePen(PS_SOLID, 1, c->row_line);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int r = g.top_row(); r <= g.rows(); ++r) {
      // The line lies on the row's own last pixel: a row starting at 40 with height 18 gets it at
      // 57. It starts right of the row headers.
      const int y = g.row_top(r) + g.row_height(r) - 1;
      if (y >= g.page_height()) break;
      MoveToEx(dc, g.column_width(0), y, nullptr);
      LineTo(dc, cells.right, y);
    }
    // The old pen goes back first, because a pen still selected into a context must not be
    // deleted.
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (columns) {
    HPEN pen = CreatePen(PS_SOLID, 1, c->column_line);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int col = 1; col <= g.columns(); ++col) {
      if (col >= g.fixed_columns() && col < g.left_column()) continue;
      const int x = g.column_left(col) + g.column_width(col) - 1;
      if (x >= g.page_width()) break;
      MoveToEx(dc, x, top, nullptr);
      LineTo(dc, x, cells.bottom);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
  }
}

// Paints the cells that meet `area`; only those are asked about.
void paint_all(control *c, HDC dc, const RECT &area) {
  const auto &g = c->layout;
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  // The title row does not scroll, so it is listed apart from the rows that start at the top row.
  std::vector<int> rows{0}, columns;
  for (int r = g.top_row(); r <= g.rows() && g.row_top(r) < g.page_height(); ++r) rows.push_back(r);
  for (int col = 0; col <= g.columns(); ++col) {
    // Columns between the fixed ones and the first scrolled one are out of view. With 2 fixed
    // columns and left column 5, this paints 0, 1, 5, 6 and so on.
    if (col >= g.fixed_columns() && col < g.left_column()) continue;
    if (g.column_left(col) >= g.page_width()) break;
    columns.push_back(col);
  }
  RECT cells{0, 0, 0, 0};
  for (int r : rows) {
    for (int col : columns) {
      const RECT rc = to_rect(g.cell_rect(r, col));
      // The extent is gathered before the test against `area`. Otherwise a small repaint would
      // take the skipped cells for empty space and fill over them in the outside colour.
      cells.right = std::max(cells.right, rc.right);
      cells.bottom = std::max(cells.bottom, rc.bottom);
      RECT meet;
      if (!IntersectRect(&meet, &rc, &area)) continue;
      const int clip = SaveDC(dc);
      // Each cell is clipped to its own rectangle so that a long text cannot run into its
      // neighbour; RestoreDC lifts the clip before the next one.
      IntersectClipRect(dc, rc.left, rc.top, rc.right, rc.bottom);
      if (r == 0 || col == 0)
        paint_header_cell(c, dc, r, col, rc);
      else
        paint_data_cell(c, dc, r, col, rc);
      RestoreDC(dc, clip);
    }
  }
  // Lines follow the cells because each cell's fill covers its full rectangle, the pixels of the
  // lines included.
  paint_lines(c, dc, cells);
  // What lies right of the last column and below the last row.
  const RECT right{cells.right, 0, g.page_width(), g.page_height()};
  const RECT below{0, cells.bottom, cells.right, g.page_height()};
  if (right.right > right.left) fill(dc, right, c->outside);
  if (below.bottom > below.top) fill(dc, below, c->outside);
  if (c->mode == mouse_mode::drag) {
    // The drop place can be one past the last column, which has no left edge of its own; the mark
    // then stands at the right end of the cells.
    const int x = c->drop <= g.columns() ? g.column_left(c->drop) : cells.right;
    RECT mark{x - 1, 0, x + 1, cells.bottom};
    fill(dc, mark, GetSysColor(COLOR_HIGHLIGHT));
  }
  RestoreDC(dc, saved);
}

// The owner calls this during the question asked in on_paint. The context and area are read from
// the block at each call, so the owner can set them for each monitor, and the count tells on_paint
// that painting was taken over.
void CALLBACK paint_from_block(cktbl_paint_block *block, LPARAM) {
  if (!block) return;
  ++block->head.runs;
  auto *c = static_cast<control *>(block->head.control);
  if (c && c->magic == kMagic) paint_all(c, block->head.dc, block->head.area);
}

void on_paint(control *c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(c->window, &ps);
  cktbl_paint_block block{};
  block.head = {c->window, dc, ps.rcPaint, 0, c};
  block.paint = paint_from_block;
  // The owner may paint per display monitor; otherwise the control paints.
  ask(c, CKTBL_CB_PAINT_MONITORS, &block, reinterpret_cast<LPARAM>(dc));
  // No run means that the owner has no callback or did not use the block. Painting in that case as
  // well would draw everything twice.
  if (block.head.runs == 0) paint_all(c, dc, ps.rcPaint);
  EndPaint(c->window, &ps);
}

// Measuring --------------------------------------------------------------

int measure_row(control *c, int row) {
  HDC dc = GetDC(c->window);
  int height = font_height(dc, font_of(c));
  // Columns scrolled out of view are asked too, so the height does not change with the sideways
  // position. Only fonts count, since texts are painted on a single line.
  for (int col = 0; col <= c->layout.columns(); ++col) {
    look_copy look;
    take_look(look, ask(c, CKTBL_CB_LOOK, dc, cell_value(row, col)));
    if (look.present && look.look.font) height = std::max(height, font_height(dc, look.look.font));
  }
  ReleaseDC(c->window, dc);
  // A font 13 pixels high gives 17 for a data row and 19 for the title row, the same sums
  // on_create starts with.
  return height + 4 + (row == 0 ? 2 : 0);
}

// The character offset of a press at x in a cell: the cell's text measured
// in its font, aligned as it is painted.
int press_offset(control *c, int row, int column, int x) {
  const char *text = reinterpret_cast<const char *>(ask(c, CKTBL_CB_TEXT, c->window, cell_value(row, column)));
  if (!text || !*text) return 0;
  // Copied before the look is asked for, as the owner may reuse its text buffer for the next
  // answer.
  const std::string copy(text, strnlen(text, 255));
  HDC dc = GetDC(c->window);
  look_copy look;
  take_look(look, ask(c, CKTBL_CB_LOOK, dc, cell_value(row, column)));
  HGDIOBJ old = SelectObject(dc, look.present && look.look.font ? look.look.font : font_of(c));
  std::vector<int> extents(copy.size());
  SIZE total{};
  GetTextExtentExPointA(dc, copy.c_str(), static_cast<int>(copy.size()), 0, nullptr, extents.data(), &total);
  SelectObject(dc, old);
  ReleaseDC(c->window, dc);
  const auto rc = c->layout.cell_rect(row, column);
  const UINT align = align_of(c->layout.attr(row, column));
  int start = rc.left + kMargin;
  // These starts follow the margins of paint_data_cell. In a cell from 100 to 200, a text 40 wide
  // starts at 102 when left-aligned, 130 when centred and 157 when right-aligned.
  if (align == DT_RIGHT) start = rc.right - kMargin - 1 - total.cx;
  if (align == DT_CENTER) start = (rc.left + rc.right - total.cx) / 2;
  // The offset travels in 8 bits of the mouse message, hence the limit of 255.
  return std::min(cktbl::char_offset_at(x - start, extents), 255);
}

// Editing ----------------------------------------------------------------

int end_edit(control *c, UINT message, bool keep) {
  if (!c->editor) return 0;
  HWND editor = c->editor;
  // Read before the message goes out, because the owner's handler may move the focus.
  const bool had_focus = GetFocus() == editor || IsChild(editor, GetFocus());
  // The editor is still registered during this message, so the owner can ask for its handle and
  // take its text. It is forgotten straight afterwards, which makes a later end_edit return 0.
  SendMessageA(c->window, message, 0, reinterpret_cast<LPARAM>(editor));
  c->editor = nullptr;
  // The owner may have destroyed the editor while handling the message. With `keep` the window
  // stays alive and is the owner's to dispose of.
  if (!keep && IsWindow(editor)) {
    // Moved before the editor is destroyed, so that the keyboard focus lands on the grid and is
    // not lost with the editor.
    if (had_focus) SetFocus(c->window);
    DestroyWindow(editor);
  }
  invalidate_cell(c, c->edit_row, c->edit_column);
  return 1;
}

// An open edit is ended even when the new cell is then refused. Column 0 may be edited but row 0
// may not. The cell becomes current before the owner is asked for an editor, and stays so when
// none is made.
int start_edit(control *c, int row, int column, const char *text) {
  end_edit(c, CKTBL_MSG_EDIT_ENDED_CALL, false);
  auto &g = c->layout;
  if (row < 1 || row > g.rows() || column < 0 || column > g.columns()) return 0;
  const auto old = g.current();
  g.set_current(row, column);
  invalidate_cell(c, old.row, old.column);
  const bool shown = row >= g.top_row() && row <= g.last_visible_row() &&
                     (column < g.fixed_columns() || g.column_fully_visible(column));
  // A keyboard move brings the cell into view; a click or scroll does not.
  if (!shown && !ask(c, CKTBL_CB_LAST_KEY_MOUSE, c->window, 0) && g.show_cell(row, column)) relayout(c);
  // Taken after the possible scroll above, so that the owner gets the place where the cell now is.
  const auto rc = g.cell_rect(row, column);
  cktbl_editor_request req{rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, row, column};
  HWND editor = reinterpret_cast<HWND>(ask(c, CKTBL_CB_CREATE_EDITOR, c->window, reinterpret_cast<LPARAM>(&req)));
  if (!editor || !IsWindow(editor)) return 0;
  // The fields are filled before the message below, because its default handling shows c->editor
  // and the owner may query the edit from there.
  c->editor = editor;
  c->edit_row = row;
  c->edit_column = column;
  c->edit_cell = rc;
  c->edit_text = text ? std::string(text, strnlen(text, 255)) : std::string();
  SendMessageA(c->window, CKTBL_MSG_EDITOR_CREATED, 0, reinterpret_cast<LPARAM>(editor));
  invalidate_cell(c, row, column);
  return 1;
}

// Mouse ------------------------------------------------------------------

WPARAM mouse_wparam(WPARAM keys, int buttons, int offset, int column) {
  // Left button with Shift, offset 3 and column 2 give 0x02030005: 1 for the button, 4 for Shift,
  // 3 in bits 16-23 and 2 in bits 24-31.
  return CKTBL_MOUSE_WPARAM(buttons, keys & MK_SHIFT, keys & MK_CONTROL, offset, column);
}

// Reports a cell event to the window; 0 from the owner consumes it.
LRESULT report(control *c, UINT message, WPARAM keys, int buttons, const cktbl::cell_ref &cell, int x) {
  // Title cells report offset 0, and the owner is not asked for their text.
  const int offset = cell.row > 0 ? press_offset(c, cell.row, cell.column, x) : 0;
  return SendMessageA(c->window, message, mouse_wparam(keys, buttons, offset, cell.column), cell.row);
}

// In design mode columns are always moved and resized.
bool move_resize_allowed(control *c) {
  return ask(c, CKTBL_CB_DESIGN_MODE, c->window, 0) != 0 || ask(c, CKTBL_CB_MOVE_RESIZE_ALLOWED, c->window, 0) != 0;
}

void finish_mouse(control *c) {
  // The mode is reset first: ReleaseCapture sends WM_CAPTURECHANGED at once, and with a mode still
  // active that handler would take it for an interruption and ask for a cancel.
  c->mode = mouse_mode::idle;
  if (GetCapture() == c->window) ReleaseCapture();
}

// A resize changes the layout as it goes, so the old width must be put back. A drag changes
// nothing until the release, so repainting to remove the mark is enough.
void cancel_mouse(control *c) {
  if (c->mode == mouse_mode::resize) {
    c->layout.set_column_width(c->op_column, c->old_width);
    relayout(c);
  } else if (c->mode == mouse_mode::drag) {
    InvalidateRect(c->window, nullptr, TRUE);
  }
  finish_mouse(c);
}

// Reached by moving a pressed title or by CKTBL_MSG_BEGIN. A refusal leaves the mode at title, so
// the next move beyond the slop asks again.
void begin_drag(control *c) {
  if (c->mode != mouse_mode::title || !move_resize_allowed(c)) return;
  if (!SendMessageA(c->window, CKTBL_MSG_MAY_DRAG, static_cast<WPARAM>(c->op_column), 0)) return;
  end_edit(c, CKTBL_MSG_EDIT_ENDED, false);
  c->mode = mouse_mode::drag;
  // Starting at the column's own place means that a release without further movement moves
  // nothing.
  c->drop = c->op_column;
  if (GetCapture() != c->window) SetCapture(c->window);
  InvalidateRect(c->window, nullptr, TRUE);
}

void select_block(control *c, const cktbl::cell_block &block, bool add) {
  if (!SendMessageA(c->window, CKTBL_MSG_MAY_SELECT, 0, 0)) return;
  if (!add) c->layout.clear_selection();
  // The index one past the present count adds the block; after a clear that is 1.
  c->layout.change_selection(c->layout.selection_count() + 1, block);
  InvalidateRect(c->window, nullptr, TRUE);
}

// Borders are tried before cells, and a press that starts a resize is not reported to the owner as
// a cell press. A double click does not start a resize and goes on to the cell beneath.
void on_left_down(control *c, WPARAM keys, int x, int y, bool dbl) {
  if (GetFocus() != c->window) SetFocus(c->window);
  auto &g = c->layout;
  const int edge = g.column_edge_at(x, y, kDragSlop);
  if (edge > 0 && !dbl && move_resize_allowed(c)) {
    end_edit(c, CKTBL_MSG_EDIT_ENDED, false);
    c->mode = mouse_mode::resize;
    c->op_column = edge;
    c->old_width = g.column_width(edge);
    c->press_x = x;
    SetCapture(c->window);
    return;
  }
  const cktbl::cell_ref cell = g.cell_at(x, y);
  if (!cell.valid()) {
    end_edit(c, CKTBL_MSG_EDIT_ENDED, false);
    return;
  }
  // Asked before any state changes: an owner that answers 0 leaves the mode as it was, with no
  // selection, no new current cell and no capture.
  if (!report(c, dbl ? CKTBL_MSG_DOUBLE_CLICK : CKTBL_MSG_PRESS, keys, 1, cell, x)) return;
  c->press_x = x;
  c->press_y = y;
  c->press_row = cell.row;
  c->op_column = cell.column;
  const bool add = (keys & MK_CONTROL) != 0;
  if (cell.row == 0) {
    // The corner cell counts as an ordinary cell, so it cannot become a column drag.
    c->mode = cell.column > 0 ? mouse_mode::title : mouse_mode::cell;
    if (cell.column > 0 && (c->flags & CKTBL_STYLE_COLUMN_SELECT))
      select_block(c, {cell.column, 1, cell.column, g.rows()}, add);
  } else {
    c->mode = mouse_mode::cell;
    // Pressing the cell being edited does not end its edit.
    if (c->editor && (cell.row != c->edit_row || cell.column != c->edit_column))
      end_edit(c, CKTBL_MSG_EDIT_ENDED, false);
    if (cell.column == 0 && (c->flags & CKTBL_STYLE_ROW_SELECT))
      select_block(c, {1, cell.row, g.columns(), cell.row}, add);
    else if (!add && g.selection_count() > 0 && cell.column > 0) {
      g.clear_selection();
      InvalidateRect(c->window, nullptr, TRUE);
    }
    // Asked for data rows only; a press on a title does not move the current cell.
    if (SendMessageA(c->window, CKTBL_MSG_MAY_SET_CURRENT, 0, 0)) {
      const auto old = g.current();
      g.set_current(cell.row, cell.column);
      invalidate_cell(c, old.row, old.column);
      invalidate_cell(c, cell.row, cell.column);
    }
  }
  // The capture keeps moves and the release coming when the pointer leaves the window.
  SetCapture(c->window);
}

void on_mouse_move(control *c, WPARAM keys, int x, int y) {
  auto &g = c->layout;
  switch (c->mode) {
    case mouse_mode::resize:
      // The width is worked out from the press each time, so errors do not add up. A column 80
      // wide, pressed at 200 and now at 170, becomes 50; the least is 1.
      g.set_column_width(c->op_column, std::max(1, c->old_width + x - c->press_x));
      relayout(c);
      return;
    case mouse_mode::title:
      if (std::abs(x - c->press_x) > kDragSlop) begin_drag(c);
      // Still not dragging means a movement within the slop or a refusal; otherwise the same move
      // already sets the drop place below.
      if (c->mode != mouse_mode::drag) return;
      [[fallthrough]];
    case mouse_mode::drag: {
      const int drop = g.drop_position(x);
      if (drop != c->drop) {
        c->drop = drop;
        InvalidateRect(c->window, nullptr, TRUE);
      }
      return;
    }
    case mouse_mode::cell: {
      // MK_LBUTTON and MK_RBUTTON are 1 and 2, the same bits the cell messages use for their
      // buttons.
      const int buttons = static_cast<int>(keys & (MK_LBUTTON | MK_RBUTTON));
      const cktbl::cell_ref cell = g.nearest_cell(x, y, c->press_row > 0 ? 1 : 0);
      if (buttons && cell.valid()) report(c, CKTBL_MSG_MOVE, keys, buttons, cell, x);
      return;
    }
    case mouse_mode::idle:
      return;
  }
}

void on_left_up(control *c, WPARAM keys, int x, int y) {
  auto &g = c->layout;
  // A release at (-1, -1) cancels what the mouse was doing.
  const bool cancel = x == -1 && y == -1;
  // Kept because finish_mouse resets the mode before the switch below needs it. A cancel must come
  // first, since cancel_mouse reads the mode itself.
  const mouse_mode mode = c->mode;
  if (cancel) {
    cancel_mouse(c);
    return;
  }
  finish_mouse(c);
  switch (mode) {
    case mouse_mode::resize: {
      // Set again from the release point, which may differ from the last move handled. The owner
      // is then told the width the layout really holds, and its refusal brings back the old one.
      g.set_column_width(c->op_column, std::max(1, c->old_width + x - c->press_x));
      const int width = g.column_width(c->op_column);
      if (!SendMessageA(c->window, CKTBL_MSG_RESIZED, static_cast<WPARAM>(c->op_column), width))
        g.set_column_width(c->op_column, c->old_width);
      relayout(c);
      return;
    }
    case mouse_mode::drag: {
      const int drop = g.drop_position(x);
      InvalidateRect(c->window, nullptr, TRUE);
      // Column 3 dropped at 3 or at 4 stays where it is, so nothing is sent. Dropped at 6, the
      // message carries 3 and 5, and its handler adds the 1 back.
      if (drop != c->op_column && drop != c->op_column + 1)
        SendMessageA(c->window, CKTBL_MSG_MOVED, 0, MAKELPARAM(c->op_column, drop - 1));
      return;
    }
    case mouse_mode::cell:
    case mouse_mode::title: {
      // Released outside the cells: the nearest one, so that the owner
      // always hears the release of a press it was told of.
      const cktbl::cell_ref cell = g.nearest_cell(x, y, c->press_row > 0 ? 1 : 0);
      if (cell.valid()) report(c, CKTBL_MSG_RELEASE, keys, 1, cell, x);
      return;
    }
    case mouse_mode::idle:
      return;
  }
}

// Right buttons take no capture and change no mode. Outside the cells only the press asks for a
// popup; the release there is ignored.
void on_right(control *c, UINT message, WPARAM keys, int x, int y) {
  const cktbl::cell_ref cell = c->layout.cell_at(x, y);
  if (!cell.valid()) {
    if (message == WM_RBUTTONDOWN) ask(c, CKTBL_CB_POPUP, c->window, MAKELPARAM(x, y));
    return;
  }
  report(c, message == WM_RBUTTONDOWN ? CKTBL_MSG_PRESS : CKTBL_MSG_RELEASE, keys, 2, cell, x);
}

// Scrolling --------------------------------------------------------------

int track_pos(HWND window, int bar) {
  // The position is read from the bar because the scroll message carries only 16 bits of it, too
  // few for long tables.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_TRACKPOS;
  GetScrollInfo(window, bar, &si);
  return si.nTrackPos;
}

void on_vscroll(control *c, int code) {
  const auto &g = c->layout;
  const int top = g.top_row(), page = g.visible_rows();
  switch (code) {
    case SB_LINEUP: user_scrolled_rows(c, top - 1); break;
    case SB_LINEDOWN: user_scrolled_rows(c, top + 1); break;
    case SB_PAGEUP: user_scrolled_rows(c, top - page); break;
    case SB_PAGEDOWN: user_scrolled_rows(c, top + page); break;
    case SB_THUMBTRACK:
    // Bar positions count from 0 and data rows from 1.
    case SB_THUMBPOSITION: user_scrolled_rows(c, track_pos(c->window, SB_VERT) + 1); break;
    case SB_TOP: user_scrolled_rows(c, 1); break;
    case SB_BOTTOM: user_scrolled_rows(c, g.max_top_row()); break;
    default: break;
  }
}

void on_hscroll(control *c, int code) {
  const auto &g = c->layout;
  const int left = g.left_column();
  const int first = std::max(g.fixed_columns(), 1);
  switch (code) {
    case SB_LINELEFT: user_scrolled_columns(c, left - 1); break;
    case SB_LINERIGHT: user_scrolled_columns(c, left + 1); break;
    case SB_PAGELEFT: user_scrolled_columns(c, left - std::max(g.horizontal_range().page, 1)); break;
    case SB_PAGERIGHT: user_scrolled_columns(c, left + std::max(g.horizontal_range().page, 1)); break;
    case SB_THUMBTRACK:
    // Position 0 stands for the first column that scrolls: with 3 fixed columns, position 2 is
    // column 5.
    case SB_THUMBPOSITION: user_scrolled_columns(c, first + track_pos(c->window, SB_HORZ)); break;
    case SB_LEFT: user_scrolled_columns(c, first); break;
    case SB_RIGHT: user_scrolled_columns(c, g.max_left_column()); break;
    default: break;
  }
}

void on_wheel(control *c, int delta) {
  // Used if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  const int per_notch = lines == WHEEL_PAGESCROLL ? c->layout.visible_rows() : static_cast<int>(lines);
  c->wheel_delta += delta;
  const int n = cktbl::wheel_lines(&c->wheel_delta, per_notch);
  // A positive count is a turn away from the user and lowers the top row, which shows earlier
  // rows.
  if (n) user_scrolled_rows(c, c->layout.top_row() - n);
}

// Keys scroll the view and leave the current cell alone. Home and End act only with Control, and
// Escape gives up a running mouse operation.
void on_key(control *c, WPARAM key) {
  const auto &g = c->layout;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_UP: user_scrolled_rows(c, g.top_row() - 1); break;
    case VK_DOWN: user_scrolled_rows(c, g.top_row() + 1); break;
    case VK_PRIOR: user_scrolled_rows(c, g.top_row() - g.visible_rows()); break;
    case VK_NEXT: user_scrolled_rows(c, g.top_row() + g.visible_rows()); break;
    case VK_HOME: if (ctrl) user_scrolled_rows(c, 1); break;
    case VK_END: if (ctrl) user_scrolled_rows(c, g.max_top_row()); break;
    case VK_LEFT: user_scrolled_columns(c, g.left_column() - 1); break;
    case VK_RIGHT: user_scrolled_columns(c, g.left_column() + 1); break;
    case VK_ESCAPE: if (c->mode != mouse_mode::idle) cancel_mouse(c); break;
    default: break;
  }
}

// Window -----------------------------------------------------------------

bool on_create(HWND window, const CREATESTRUCTA *cs) {
  // The pointer owns the state until the window takes it over at the end, so an exception on the
  // way does not leak it.
  auto owned = std::make_unique<control>();
  control *c = owned.get();
  c->window = window;
  const auto *block = cs ? static_cast<const cktbl_create_block *>(cs->lpCreateParams) : nullptr;
  // Without a creation block the table has no rows and one column; with one, negative rows and
  // fewer than one column are raised to the same minimum.
  int rows = 0, columns = 1;
  if (block) {
    c->callback = block->callback;
    c->node = block->node;
    c->flags = block->style;
    c->extra = block->extra;
    c->setting = block->setting;
    rows = std::max(block->rows, 0);
    columns = std::max(block->columns, 1);
  }
  HDC dc = GetDC(window);
  const int h = font_height(dc, font_of(c)) + 4;
  ReleaseDC(window, dc);
  c->layout = cktbl::grid_layout(columns, rows, 64, h);
  c->layout.set_row_height(0, h + 2);
  c->layout.set_column_width(0, (c->flags & CKTBL_STYLE_ROW_TITLES) ? 40 : 24);
  // From here the window's extra bytes own the state, and WM_NCDESTROY deletes it.
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(owned.release()));
  return true;
}

LRESULT table_proc_inner(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Handled before get(), since the state does not exist yet. Messages that arrive even earlier
  // find no state and get the default handling.
  if (message == WM_NCCREATE) {
    if (!on_create(window, reinterpret_cast<const CREATESTRUCTA *>(lparam))) return FALSE;
    return DefWindowProcA(window, message, wparam, lparam);
  }
  control *c = get(window);
  if (!c) return DefWindowProcA(window, message, wparam, lparam);
  switch (message) {
    case WM_CREATE:
      update_scrollbars(c);
      return 0;
    case WM_NCDESTROY:
      // The window lets go of the pointer before the state is deleted, so later messages fall
      // through to the default handling.
      SetWindowLongPtrA(window, 0, 0);
      c->magic = 0;
      delete c;
      return DefWindowProcA(window, message, wparam, lparam);
    case WM_SIZE:
      // During a scroll bar update nothing needs doing: update_scrollbars reads the new size
      // itself.
      if (!c->in_scrollbar_update) relayout(c);
      return 0;
    case WM_ERASEBKGND:
      // Says the background is done, because paint_all fills the cells and the space around them;
      // erasing first would only flicker.
      return 1;
    case WM_PAINT:
      on_paint(c);
      return 0;
    case WM_PRINTCLIENT: {
      RECT rc{0, 0, c->layout.page_width(), c->layout.page_height()};
      paint_all(c, reinterpret_cast<HDC>(wparam), rc);
      return 0;
    }
    case WM_SETFONT:
      // The font stays the sender's and is not deleted here. Row heights do not follow by
      // themselves; CKTBLUpdateRowHeight measures a row again.
      c->font = reinterpret_cast<HFONT>(wparam);
      if (lparam) InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(c->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      c->focused = message == WM_SETFOCUS;
      // The focus rectangle of the current cell comes or goes with the focus.
      invalidate_cell(c, c->layout.current().row, c->layout.current().column);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(window, &pt);
        const bool edge = c->mode == mouse_mode::resize ||
                          (c->mode == mouse_mode::idle && c->layout.column_edge_at(pt.x, pt.y, kDragSlop) > 0 &&
                           move_resize_allowed(c));
        SetCursor(LoadCursor(nullptr, edge ? IDC_SIZEWE : IDC_ARROW));
        // Asked after the arrow is set, so the owner can put its own cursor in its place.
        if (!edge) ask(c, CKTBL_CB_SET_CURSOR, window, 0);
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      on_left_down(c, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam), message == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      on_mouse_move(c, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_LBUTTONUP:
      on_left_up(c, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      on_right(c, message, wparam, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam));
      return 0;
    case WM_CANCELMODE:
      if (c->mode != mouse_mode::idle) cancel_mouse(c);
      break;
    case WM_CAPTURECHANGED:
      // Capture taken away mid-operation: the owner may cancel it its way.
      if (c->mode != mouse_mode::idle && reinterpret_cast<HWND>(lparam) != window)
        SendMessageA(window, CKTBL_MSG_CANCEL_MOUSE, 0, 0);
      return 0;
    case WM_VSCROLL:
      on_vscroll(c, LOWORD(wparam));
      return 0;
    case WM_HSCROLL:
      on_hscroll(c, LOWORD(wparam));
      return 0;
    case WM_MOUSEWHEEL:
      on_wheel(c, GET_WHEEL_DELTA_WPARAM(wparam));
      return 0;
    case WM_KEYDOWN:
      on_key(c, wparam);
      return 0;
    // The control's own messages: what it does when the owner passes them on.
    case CKTBL_MSG_EDITOR_CREATED:
      // The editor is shown here, without being activated, only if the owner's subclass passes the
      // message on.
      if (c->editor) ShowWindow(c->editor, SW_SHOWNA);
      return 1;
    case CKTBL_MSG_EDIT_ENDED:
    case CKTBL_MSG_EDIT_ENDED_CALL:
      return 0;
    // The default answer is consent: without an owner that returns 0, these are all allowed.
    case CKTBL_MSG_MAY_DRAG:
    case CKTBL_MSG_RESIZED:
    case CKTBL_MSG_PRESS:
    case CKTBL_MSG_DOUBLE_CLICK:
    case CKTBL_MSG_MOVE:
    case CKTBL_MSG_RELEASE:
    case CKTBL_MSG_MAY_SET_CURRENT:
    case CKTBL_MSG_MAY_SELECT:
      return 1;
    case CKTBL_MSG_MOVED:
      // The column moves here, in the default handling, so an owner that does not pass the message
      // on keeps the order as it was.
      if (!c->layout.move_column(LOWORD(lparam), HIWORD(lparam) + 1)) return 0;
      relayout(c);
      return 1;
    case CKTBL_MSG_BEGIN:
      if (wparam == 4) begin_drag(c);
      return 0;
    case CKTBL_MSG_SCROLLED:
      return 0;
    case CKTBL_MSG_REMEASURE:
      // A hidden title row keeps the height its owner gave it.
      if (c->flags & (CKTBL_STYLE_TITLES | CKTBL_STYLE_TITLES_2)) c->layout.set_row_height(0, measure_row(c, 0));
      invalidate_column(c, static_cast<int>(wparam));
      relayout(c);
      return 0;
    case CKTBL_MSG_CANCEL_MOUSE:
      if (c->mode != mouse_mode::idle) cancel_mouse(c);
      return 0;
    default:
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// No exception leaves a message: out of memory, the message is dropped.
LRESULT CALLBACK table_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  try {
    return table_proc_inner(window, message, wparam, lparam);
  } catch (...) {
    // Exceptions must not run into the system code that called the procedure. FALSE for
    // WM_NCCREATE makes the creation of the window fail.
    return message == WM_NCCREATE ? FALSE : 0;
  }
}

void register_class(HINSTANCE instance) {
  WNDCLASSA wc{};
  // CS_GLOBALCLASS lets other modules of the process create the control by its class name, and
  // without CS_DBLCLKS no double click messages would arrive.
  wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = table_proc;
  // Room for the pointer to the control, which get() reads at offset 0.
  wc.cbWndExtra = sizeof(void *);
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "CKTBL32";
  g_atom = RegisterClassA(&wc);
}

// These rectangles hold cell numbers, and right and bottom name the last cell included: column 3
// of a table with 10 rows is {3, 1, 3, 10}.
RECT block_rect(const cktbl::cell_block &b) { return RECT{b.left, b.top, b.right, b.bottom}; }
cktbl::cell_block rect_block(const RECT &r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_instance = instance;
    DisableThreadLibraryCalls(instance);
    register_class(instance);
    // Without the class no table could be created, so loading the library fails instead.
    return g_atom != 0;
  }
  // The class points at a procedure inside this library and must go before the code is unloaded.
  if (reason == DLL_PROCESS_DETACH && g_atom) UnregisterClassA("CKTBL32", g_instance);
  return TRUE;
}

// Exports ------------------------------------------------------------------

#define CKTBL_GET(result)    \
  control *c = get(grid);    \
  if (!c) return result

namespace {

// Cell values carry the row above 8 bits of a 32-bit value.
constexpr int kMaxRows = 0x7FFFFF;

// No exception leaves the library: running out of memory answers 0.
template <class F>
int guarded(F f) {
  try {
    return f();
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" {

int WINAPI CKTBLAddKovColumnPointer(HWND grid, int column, void *pointer) {
  CKTBL_GET(0);
  return guarded([&] {
    // Any number that fits the 8-bit column is accepted, whether or not the table has that column
    // yet. An existing pointer is replaced.
    if (column < 0 || column > 255) return 0;
    c->pointers[column] = pointer;
    return 1;
  });
}

void *WINAPI CKTBLGetKovColumnPointer(HWND grid, int column) {
  CKTBL_GET(nullptr);
  // Null can also mean that a null pointer was stored.
  auto it = c->pointers.find(column);
  return it == c->pointers.end() ? nullptr : it->second;
}

int WINAPI CKTBLRemoveKovColumnPointer(HWND grid, int column) {
  CKTBL_GET(0);
  return c->pointers.erase(column) ? 1 : 0;
}

int WINAPI CKTBLGetColumns(HWND grid) {
  CKTBL_GET(0);
  return c->layout.columns();
}

int WINAPI CKTBLGetRows(HWND grid) {
  CKTBL_GET(0);
  return c->layout.rows();
}

int WINAPI CKTBLInsertColumnsAfter(HWND grid, int after, int count) {
  CKTBL_GET(0);
  return guarded([&] {
    if (count <= 0 || c->layout.columns() + count > 255) return 0;
    // Inserting columns ends an open edit wherever it is, while inserting rows carries it along.
    end_edit(c, CKTBL_MSG_EDIT_ENDED_CALL, false);
    c->layout.insert_columns_after(after, count);
    relayout(c);
    return 1;
  });
}

int WINAPI CKTBLInsertRowsAfter(HWND grid, int after, int count) {
  CKTBL_GET(0);
  return guarded([&] {
    // Written as a subtraction so that a huge count cannot overflow the sum.
    if (count <= 0 || count > kMaxRows - c->layout.rows()) return 0;
    // The edit follows its cell: editing row 5 and inserting 2 rows after row 3 makes it row 7.
    // This precedes relayout, which places the editor by the new number.
    if (c->editor && c->edit_row > after) c->edit_row += count;
    c->layout.insert_rows_after(after, count);
    relayout(c);
    return 1;
  });
}

int WINAPI CKTBLRemoveColumns(HWND grid, int first, int last) {
  CKTBL_GET(0);
  if (first < 1 || last < first) return 0;
  // An edit right of the removed columns ends too, although its cell remains; one to the left goes
  // on.
  if (c->editor && c->edit_column >= first) end_edit(c, CKTBL_MSG_EDIT_ENDED_CALL, false);
  c->layout.remove_columns(first, last);
  relayout(c);
  return 1;
}

int WINAPI CKTBLRemoveRows(HWND grid, int first, int last) {
  CKTBL_GET(0);
  if (first < 1 || last < first) return 0;
  // An edit inside the removed rows ends, and one below them moves up with its cell: with rows 3
  // to 5 removed, row 8 becomes 5. An edit above them is untouched.
  if (c->editor && c->edit_row >= first) {
    if (c->edit_row <= last)
      end_edit(c, CKTBL_MSG_EDIT_ENDED_CALL, false);
    else
      c->edit_row -= std::min(last, c->layout.rows()) - first + 1;
  }
  c->layout.remove_rows(first, last);
  relayout(c);
  return 1;
}

int WINAPI CKTBLSetRows(HWND grid, int count) {
  CKTBL_GET(0);
  return guarded([&] {
    if (count < 0 || count > kMaxRows) return 0;
    // Ended while the row still exists, so that the owner's handler and the repaint refer to a
    // real cell.
    if (c->editor && c->edit_row > count) end_edit(c, CKTBL_MSG_EDIT_ENDED_CALL, false);
    c->layout.set_rows(count);
    relayout(c);
    return 1;
  });
}

int WINAPI CKTBLSetFixedColumns(HWND grid, int count) {
  CKTBL_GET(0);
  c->layout.set_fixed_columns(count);
  relayout(c);
  return 1;
}

int WINAPI CKTBLGetColumnWidth(HWND grid, int column) {
  CKTBL_GET(0);
  return c->layout.column_width(column);
}

int WINAPI CKTBLSetColumnWidth(HWND grid, int column, int width) {
  CKTBL_GET(0);
  if (!c->layout.set_column_width(column, width)) return 0;
  relayout(c);
  return 1;
}

int WINAPI CKTBLGetRowHeight(HWND grid, int row) {
  CKTBL_GET(0);
  return row >= 0 && row <= c->layout.rows() ? c->layout.row_height(row) : 0;
}

int WINAPI CKTBLSetRowHeight(HWND grid, int row, int height) {
  CKTBL_GET(0);
  if (!c->layout.set_row_height(row, height)) return 0;
  relayout(c);
  return 1;
}

int WINAPI CKTBLGetDefaultRowHeight(HWND grid) {
  CKTBL_GET(0);
  return c->layout.default_row_height();
}

int WINAPI CKTBLSetDefaultRowHeight(HWND grid, int height) {
  CKTBL_GET(0);
  if (height < 1) return 0;
  c->layout.set_default_row_height(height);
  return 1;
}

int WINAPI CKTBLUpdateRowHeight(HWND grid, int row) {
  CKTBL_GET(0);
  if (row < 0 || row > c->layout.rows()) return 0;
  const int h = measure_row(c, row);
  c->layout.set_row_height(row, h);
  relayout(c);
  return h;
}

namespace {

// Reads only the members the mask names: a caller may pass a lone style word.
cktbl::cell_attr read_attr(const void *attr, int mask) {
  cktbl::cell_attr a;
  const auto *block = static_cast<const cktbl_attr_block *>(attr);
  if (mask & cktbl::ATTR_MASK_STYLE) a.style = block->style;
  if (mask & cktbl::ATTR_MASK_LENGTH) a.max_length = block->max_length;
  return a;
}

}  // namespace

int WINAPI CKTBLModifyAttr(HWND grid, int row, int column, const void *attr, int mask, int mode) {
  CKTBL_GET(0);
  return guarded([&] {
    if (!attr) return 0;
    c->layout.modify_attr(row, column, read_attr(attr, mask), mask, mode);
    invalidate_cell(c, row, column);
    return 1;
  });
}

int WINAPI CKTBLModifyRectAttr(HWND grid, const RECT *cells, const void *attr, int mask, int mode) {
  CKTBL_GET(0);
  return guarded([&] {
    if (!cells || !attr) return 0;
    c->layout.modify_block_attr(rect_block(*cells), read_attr(attr, mask), mask, mode);
    InvalidateRect(grid, nullptr, TRUE);
    return 1;
  });
}

int WINAPI CKTBLSetOutsideColor(HWND grid, COLORREF color) {
  CKTBL_GET(0);
  c->outside = color;
  InvalidateRect(grid, nullptr, TRUE);
  return 1;
}

int WINAPI CKTBLSetGridColor(HWND grid, COLORREF rows, COLORREF columns) {
  CKTBL_GET(0);
  c->row_line = rows;
  c->column_line = columns;
  InvalidateRect(grid, nullptr, TRUE);
  return 1;
}

DWORD WINAPI CKTBLGetFlags(HWND grid) {
  CKTBL_GET(0);
  return c->flags;
}

int WINAPI CKTBLSetFlags(HWND grid, DWORD flags) {
  CKTBL_GET(0);
  c->flags = flags;
  // The flags decide which scroll bars exist, so a repaint alone would not be enough.
  relayout(c);
  return 1;
}

int WINAPI CKTBLScrollToRow(HWND grid, int row) {
  CKTBL_GET(0);
  if (c->layout.scroll_to_row(row)) relayout(c);
  return 1;
}

int WINAPI CKTBLGetTopRow(HWND grid) {
  CKTBL_GET(0);
  return c->layout.top_row();
}

// Rows scroll whole, so the top row is always shown in full.
int WINAPI CKTBLGetFullTopRow(HWND grid) {
  CKTBL_GET(0);
  return c->layout.top_row();
}

int WINAPI CKTBLGetVisibleRows(HWND grid) {
  CKTBL_GET(0);
  return c->layout.visible_rows();
}

int WINAPI CKTBLShowCell(HWND grid, int row, int column) {
  CKTBL_GET(0);
  if (c->layout.show_cell(row, column)) relayout(c);
  return 1;
}

int WINAPI CKTBLTestColumnFullyVisible(HWND grid, int column) {
  CKTBL_GET(0);
  return c->layout.column_fully_visible(column) ? 1 : 0;
}

int WINAPI CKTBLGetCellRect(HWND grid, int row, int column, RECT *out) {
  CKTBL_GET(0);
  // Row 0 and column 0 are valid here, as titles and row headers have rectangles too. A cell
  // scrolled out of view is not refused.
  if (!out || row < 0 || row > c->layout.rows() || column < 0 || column > c->layout.columns()) return 0;
  *out = to_rect(c->layout.cell_rect(row, column));
  return 1;
}

int WINAPI CKTBLGetCellUnderPoint(HWND grid, int x, int y, int *column, int *row) {
  CKTBL_GET(0);
  const cktbl::cell_ref cell = c->layout.cell_at(x, y);
  // Outside the cells both outputs keep their old values. Either pointer may be null when only the
  // other number is wanted.
  if (!cell.valid()) return 0;
  if (column) *column = cell.column;
  if (row) *row = cell.row;
  return 1;
}

int WINAPI CKTBLGetLabelRows(HWND grid) {
  CKTBL_GET(0);
  return 1;
}

int WINAPI CKTBLGetCurrentRow(HWND grid) {
  CKTBL_GET(0);
  return c->layout.current().row;
}

int WINAPI CKTBLGetCurrentColumn(HWND grid) {
  CKTBL_GET(0);
  return c->layout.current().column;
}

int WINAPI CKTBLSetCurrentCell(HWND grid, int row, int column) {
  CKTBL_GET(0);
  // Titles and row headers may become current as well. The call neither scrolls to the cell nor
  // asks the owner.
  if (row < 0 || row > c->layout.rows() || column < 0 || column > c->layout.columns()) return 0;
  const auto old = c->layout.current();
  c->layout.set_current(row, column);
  invalidate_cell(c, old.row, old.column);
  invalidate_cell(c, row, column);
  return 1;
}

int WINAPI CKTBLInvalidateAndEraseCell(HWND grid, int row, int column) {
  CKTBL_GET(0);
  invalidate_cell(c, row, column);
  return 1;
}

int WINAPI CKTBLInvalidateAndEraseColumn(HWND grid, int column) {
  CKTBL_GET(0);
  invalidate_column(c, column);
  return 1;
}

int WINAPI CKTBLStartEditRequest(HWND grid, int row, int column, const char *text) {
  CKTBL_GET(0);
  return guarded([&] {
    return start_edit(c, row, column, text);
  });
}

HWND WINAPI CKTBLGetEditHandle(HWND grid) {
  CKTBL_GET(nullptr);
  return c->editor;
}

int WINAPI CKTBLInEdit(HWND grid) {
  CKTBL_GET(0);
  return c->editor ? 1 : 0;
}

int WINAPI CKTBLEndEdit(HWND grid, int keep) {
  CKTBL_GET(0);
  // Answers 0 when no edit was open. A nonzero `keep` leaves the editor window to the owner.
  return end_edit(c, CKTBL_MSG_EDIT_ENDED_CALL, keep != 0);
}

int WINAPI CKTBLIsMoveResizing(HWND grid) {
  CKTBL_GET(0);
  // A pressed title counts only once it has become a drag.
  return c->mode == mouse_mode::resize || c->mode == mouse_mode::drag ? 1 : 0;
}

int WINAPI CKTBLGetSelectionSize(HWND grid) {
  CKTBL_GET(0);
  return c->layout.selection_count();
}

int WINAPI CKTBLGetSelection(HWND grid, RECT *block, int index) {
  CKTBL_GET(0);
  cktbl::cell_block b;
  if (!block || !c->layout.selection(index, &b)) return 0;
  *block = block_rect(b);
  return 1;
}

int WINAPI CKTBLChangeSelection(HWND grid, const RECT *block, int index) {
  CKTBL_GET(0);
  return guarded([&] {
    if (!block || !c->layout.change_selection(index, rect_block(*block))) return 0;
    InvalidateRect(grid, nullptr, TRUE);
    return 1;
  });
}

int WINAPI CKTBLDelSelection(HWND grid, int index) {
  CKTBL_GET(0);
  if (!c->layout.delete_selection(index)) return 0;
  InvalidateRect(grid, nullptr, TRUE);
  return 1;
}

int WINAPI CKTBLGetPageRect(HWND grid, RECT *out) {
  CKTBL_GET(0);
  if (!out) return 0;
  *out = to_rect(c->layout.page_rect());
  return 1;
}

}  // extern "C"
