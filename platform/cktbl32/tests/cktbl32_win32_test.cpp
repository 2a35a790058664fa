// cktbl32.dll as its owner uses it: the exports, the window of class
// "CKTBL32" made from a creation block, painting through the callback,
// scrolling, cell mouse reports, column resize and drag, and cell editing.
// The owner here is the test: a callback over 50 rows of three columns and
// a subclass of the grid window that records the control's messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/cktbl32/cktbl32.h"

namespace {

// With ten rows to a page the largest top row is 50 + 1 - 10 = 41. Several tests write 41, 38, 45
// or rows 46 to 50 as plain numbers, so changing this count means changing those too.
constexpr int kRows = 50;
constexpr COLORREF kSelectedFill = RGB(0, 0, 128);

// The owner's data and what the control asked of it.
struct Owner {
  // Counted on entry for each callback call, whatever the answer. Reading a code that was never
  // asked yields 0, because operator[] adds the missing entry.
  std::map<UINT, int> calls;           // callback codes
  // Kept as a list rather than a set, so a cell that is asked twice in one paint shows up as a
  // duplicate.
  std::vector<std::pair<int, int>> painted;  // cells asked with 0x540
  // The callback hands out a pointer into this string, so it has to outlive the call. The pointer
  // holds until the next text answer overwrites it.
  std::string text;                    // the last text answered
  // One look shared by the answers and returned by address; look_of resets it each time, so a
  // caller must finish with one look before asking for the next.
  cktbl_cell_look look{};
  int selected_row = 3;                // painted in kSelectedFill
  int right_column = 2;                // right-aligned texts
  // Kept after the control has taken the brush, so that a test can ask whether the handle still
  // names a GDI object. The owner itself never deletes it.
  HBRUSH last_created = nullptr;       // the last brush made for a look
  LRESULT move_resize = 1;             // answer to 0x538
  LRESULT design = 0;                  // answer to 0x534
  HWND editor = nullptr;
  cktbl_editor_request editor_request{};
  int monitor_runs = 0;                // paint functions run for 0x52E
  // The subclass: messages seen and answers given.
  std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> messages;
  // Maps a message to the result the subclass returns for it. A message listed here is still
  // recorded, but the control's own handling of it does not run.
  std::map<UINT, LRESULT> refuse;      // answered here, not passed on
  // The window procedure the grid had before the subclass; whatever is not refused goes on to it.
  WNDPROC previous = nullptr;
};

// The subclass procedure receives no owner pointer, so it finds the running test's owner here. It
// is dereferenced without a check and must therefore stay set as long as a subclassed grid exists.
Owner *g_owner = nullptr;

// The text depends on the numbers alone, so a test can tell which cell it came from: row 4, column
// 2 gives "r4c2", the title of column 2 is "Col2", and the corner cell is empty.
std::string cell_text(int row, int column) {
  if (row == 0) return column == 0 ? "" : "Col" + std::to_string(column);
  if (column == 0) return std::to_string(row) + "   ";  // trailing blanks on row titles
  return "r" + std::to_string(row) + "c" + std::to_string(column);
}

// Fills the owner's shared look and returns its address. Data cells of the selected row get a
// newly created brush on each call; other cells, including that row's header, leave fill_brush
// null and give just a colour.
const cktbl_cell_look *look_of(Owner *o, int row, int column) {
  o->look = {};
  o->look.font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (row == o->selected_row && column > 0) {
    o->look.fill_color = kSelectedFill;
    o->look.text_color = RGB(255, 255, 255);
    o->look.fill_brush = CreateSolidBrush(kSelectedFill);
    // Marks the brush as made for this one look, which leaves deleting it to the control. The
    // paint test checks afterwards that the handle is dead.
    o->look.brush_created = 1;
    o->last_created = o->look.fill_brush;
  } else {
    o->look.fill_color = RGB(255, 255, 255);
    o->look.text_color = RGB(0, 0, 0);
  }
  return &o->look;
}

// Answers the control for the Owner passed as node. Text and look requests pack the cell into
// value, while the combined request and the editor request pass a pointer to a structure there.
// Codes without a case are counted and answered with 0.
LRESULT CALLBACK owner_callback(void *node, UINT code, void *arg, LPARAM value) {
  Owner *o = static_cast<Owner *>(node);
  ++o->calls[code];
  // The row sits above the low byte and the column in it: 0x402 is row 4, column 2. The split is
  // computed for every code but used just by the text and look cases; elsewhere value may be a
  // pointer and these numbers mean nothing.
  const int row = static_cast<int>(value) >> 8, column = static_cast<int>(value) & 0xFF;
  switch (code) {
    case CKTBL_CB_TEXT:
      o->text = cell_text(row, column);
      return reinterpret_cast<LRESULT>(o->text.c_str());
    case CKTBL_CB_LOOK:
      return reinterpret_cast<LRESULT>(look_of(o, row, column));
    case CKTBL_CB_TEXT_AND_LOOK: {
      // The combined request has two results: the text goes back through the structure, the look
      // through the return value. Both point into the Owner, so they outlive this call.
      auto *req = reinterpret_cast<cktbl_text_look_request *>(value);
      o->painted.emplace_back(req->row, req->column);
      o->text = cell_text(req->row, req->column);
      req->text = o->text.c_str();
      return reinterpret_cast<LRESULT>(look_of(o, req->row, req->column));
    }
    case CKTBL_CB_PAINT_MONITORS: {
      auto *block = static_cast<cktbl_paint_block *>(arg);
      // The control leaves running its paint function to the owner here; without this call that
      // paint would draw no cells. Block and value are passed on unchanged.
      block->paint(block, value);
      ++o->monitor_runs;
      return 0;
    }
    case CKTBL_CB_MOVE_RESIZE_ALLOWED:
      return o->move_resize;
    case CKTBL_CB_DESIGN_MODE:
      return o->design;
    case CKTBL_CB_ARROW_HIDDEN:
      return 1;
    case CKTBL_CB_CREATE_EDITOR: {
      // Copied, because the tests compare the request's fields after the callback has returned.
      o->editor_request = *reinterpret_cast<cktbl_editor_request *>(value);
      const auto &r = o->editor_request;
      // The editor becomes a child of the window given in arg and is created without WS_VISIBLE,
      // so it stays hidden until it is shown. The tests on visibility depend on that.
      o->editor = CreateWindowExA(0, "EDIT", cell_text(r.row, r.column).c_str(), WS_CHILD | WS_BORDER, r.x, r.y,
                                  r.width, r.height, static_cast<HWND>(arg), nullptr, nullptr, nullptr);
      return reinterpret_cast<LRESULT>(o->editor);
    }
    default:
      return 0;
  }
}

// Decides what the subclass notices. A message outside these three ranges goes straight to the
// control: Seen would not list it, and an entry for it in refuse would have no effect.
bool recorded(UINT m) { return (m >= 0x464 && m <= 0x466) || (m >= 0x48C && m <= 0x4C0) || (m >= 0x533 && m <= 0x539); }

// Records first and then looks for a refusal, so tests can count a message even when the control
// never receives it. A message that is passed on gets the control's default action, such as moving
// the column after a title drag.
LRESULT CALLBACK owner_subclass(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Owner *o = g_owner;
  if (recorded(message)) {
    o->messages.push_back({message, {wparam, lparam}});
    auto it = o->refuse.find(message);
    if (it != o->refuse.end()) return it->second;
  }
  return CallWindowProcA(o->previous, window, message, wparam, lparam);
}

// The owner's answers with a large font in every look.
HFONT g_big_font = nullptr;
// Lets owner_callback answer and then swaps the font in the look it returned, which is the owner's
// shared one. Just the single look code is changed; a look from the combined code keeps the
// default font.
LRESULT CALLBACK big_font_callback(void *node, UINT code, void *arg, LPARAM value) {
  LRESULT r = owner_callback(node, code, arg, value);
  if (code == CKTBL_CB_LOOK) reinterpret_cast<cktbl_cell_look *>(r)->font = g_big_font;
  return r;
}

// Gives each test a fresh parent, a grid of known geometry and an Owner that sees both the
// callbacks and the messages. The columns start at x = 0, 40, 100 and 180 and end at 280; data row
// n starts at y = 22 + 20 x (n - 1) while the top row is 1. Most pixel numbers in the tests follow
// from this.
class TableControl : public ::testing::Test {
 protected:
  void SetUp() override {
    g_owner = &owner;
    parent = CreateWindowExA(0, "STATIC", "grid test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 500, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    grid = make_grid(3, kRows);
    ASSERT_NE(grid, nullptr);
    ShowWindow(grid, SW_SHOWNORMAL);
    // The subclass goes in after creation, so messages sent while the window is being made are not
    // recorded. The call returns the procedure it replaces, which the subclass needs for passing
    // messages on.
    owner.previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(owner_subclass)));
    // Row header 40, columns 60, 80, 100; title 22 and rows 20: ten rows show.
    CKTBLSetColumnWidth(grid, 0, 40);
    CKTBLSetColumnWidth(grid, 1, 60);
    CKTBLSetColumnWidth(grid, 2, 80);
    CKTBLSetColumnWidth(grid, 3, 100);
    CKTBLSetRowHeight(grid, 0, 22);
    // Row -1 stands for every data row that exists now. Rows added later take the default height
    // set next, which the insertion test relies on when it expects 20 for row 48.
    CKTBLSetRowHeight(grid, -1, 20);
    CKTBLSetDefaultRowHeight(grid, 20);
    cktbl_attr_block attr{};
    // 0x8082 is right-aligned (0x2), single line (0x80) and centred vertically (0x8000).
    attr.style = 0x8082;
    attr.max_length = 10;
    // A RECT is used here as a block of cells, not pixels: column 2 from the title row down to the
    // last row, both ends included.
    RECT column{2, 0, 2, CKTBLGetRows(grid)};
    // Mask 0x401 picks the style (0x1) and the length (0x400); mode 3 replaces the style word
    // instead of setting or clearing bits.
    CKTBLModifyRectAttr(grid, &column, &attr, 0x401, 3);
    // 222 is the title's 22 plus ten rows of 20, so no row is cut. 240 cuts column 3, which runs
    // from 180 to 280, and so leaves something to scroll sideways.
    ResizeClient(240, 222);
    // The setup calls above produce callbacks and possibly messages of their own; clearing both
    // records lets the tests count from zero.
    owner.messages.clear();
    owner.calls.clear();
  }
  // Destroying the parent destroys the grid too, and the grid's last messages still pass through
  // the subclass. That is why g_owner is reset afterwards and not before.
  void TearDown() override {
    DestroyWindow(parent);
    g_owner = nullptr;
  }

  // The creation block travels as the window's creation parameter. It may live on the stack
  // because CreateWindowExA sends the creation messages before it returns. The style word lacks
  // WS_VISIBLE, so SetUp shows the grid itself, and for a child window the menu argument carries
  // the control id, here -3.
  HWND make_grid(int columns, int rows) {
    cktbl_create_block block{};
    block.callback = owner_callback;
    block.node = &owner;
    block.style = CKTBL_STYLE_BASE | CKTBL_STYLE_SEPARATORS | CKTBL_STYLE_ROW_TITLES | CKTBL_STYLE_TITLES;
    block.extra = CKTBL_EXTRA_ROW_LINES | CKTBL_EXTRA_COLUMN_LINES;
    block.rows = rows;
    block.columns = columns;
    return CreateWindowExA(0, "CKTBL32", nullptr, 0x44B00001, 10, 10, 300, 240, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(-3)), GetModuleHandleA(nullptr), &block);
  }

  // Sizes the grid so that its client area is w x h (no scroll bars shown).
  void ResizeClient(int w, int h) {
    // Scroll bars would take their space out of the client area, so their flags are cleared before
    // the frame is measured.
    CKTBLSetFlags(grid, CKTBLGetFlags(grid) & ~(CKTBL_STYLE_HSCROLL | CKTBL_STYLE_VSCROLL));
    RECT wr, cr;
    GetWindowRect(grid, &wr);
    GetClientRect(grid, &cr);
    // The window size is the wanted client size plus the frame, taken as outer size minus client
    // size. If the window is 300 wide with a client of 298, a client of 240 needs 242.
    SetWindowPos(grid, nullptr, 0, 0, w + (wr.right - wr.left) - cr.right, h + (wr.bottom - wr.top) - cr.bottom,
                 SWP_NOMOVE | SWP_NOZORDER);
  }

  // SendMessageA returns after the window procedure has finished, so a test can check the effects
  // on its next line. MAKELPARAM keeps 16 bits of each coordinate, which still carries -1 for the
  // cancelling release.
  LRESULT Send(UINT m, WPARAM w, int x, int y) { return SendMessageA(grid, m, w, MAKELPARAM(x, y)); }

  // Returns the wparam and lparam pairs of one message in the order they arrived. The result is a
  // copy that does not grow, so tests call this again after sending more input.
  std::vector<std::pair<WPARAM, LPARAM>> Seen(UINT m) const {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto &e : owner.messages)
      if (e.first == m) out.push_back(e.second);
    return out;
  }

  // The centre of a cell in client coordinates.
  POINT Centre(int row, int column) {
    RECT rc;
    EXPECT_TRUE(CKTBLGetCellRect(grid, row, column, &rc));
    // For row 4, column 2 in the fixture's layout the rectangle is 100 to 180 by 82 to 102, which
    // gives the point (140, 92).
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }

  Owner owner;
  HWND parent = nullptr;
  HWND grid = nullptr;
};

// A 32-bit DIB section of the grid's client size, painted by WM_PRINTCLIENT.
struct Shot {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  // Memory owned by the bitmap; it is valid until the destructor deletes that.
  DWORD *bits = nullptr;
  int width = 0, height = 0;
  explicit Shot(HWND grid) {
    RECT rc;
    GetClientRect(grid, &rc);
    width = rc.right;
    height = rc.bottom;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so the first row in memory is the top row and At
    // can index with y * width + x.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, which both At and Save count on.
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void **>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
    // The control paints straight into the memory DC before this returns, so the picture does not
    // depend on other windows covering the grid. This does not go through WM_PAINT, which has a
    // test of its own.
    SendMessageA(grid, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GDI may batch drawing calls. The flush completes them before the pixels are read directly
    // through bits.
    GdiFlush();
  }
  ~Shot() {
    // A bitmap cannot be deleted while it is selected into a DC, so the old object goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The point must lie inside the client area, as nothing checks it. A DIB pixel holds red in the
  // high colour byte and COLORREF in the low one, so the bytes are rearranged: pixel 0x000080
  // becomes RGB(0, 0, 128).
  COLORREF At(POINT p) const {
    const DWORD v = bits[p.y * width + p.x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // Kept as a BMP file for a person to look at.
  void Save(const char *name) const {
    // This fails without harm when the directory exists. The path is relative to the working
    // directory, and if the file cannot be opened Save just returns, so no check depends on it.
    CreateDirectoryA("artifacts", nullptr);
    CreateDirectoryA("artifacts\\cktbl32", nullptr);
    const std::string path = std::string("artifacts\\cktbl32\\") + name;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    ih.biSize = sizeof ih;
    ih.biWidth = width;
    ih.biHeight = -height;
    ih.biPlanes = 1;
    ih.biBitCount = 32;
    const DWORD size = static_cast<DWORD>(width) * height * 4;
    // The letters "BM" in little-endian order, the signature of a BMP file.
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    // For a client of 240 x 222 the pixels take 213120 bytes; with headers of 14 and 40 bytes the
    // file is 213174 bytes long.
    fh.bfSize = fh.bfOffBits + size;
    std::fwrite(&fh, sizeof fh, 1, f);
    std::fwrite(&ih, sizeof ih, 1, f);
    std::fwrite(bits, size, 1, f);
    std::fclose(f);
  }
};

}  // namespace

TEST(TableControlLibrary, ExportsEveryFunctionByName) {
  HMODULE dll = LoadLibraryA("cktbl32.dll");
  ASSERT_NE(dll, nullptr);
  const char *names[] = {
      "CKTBLAddKovColumnPointer", "CKTBLChangeSelection", "CKTBLDelSelection", "CKTBLEndEdit",
      "CKTBLGetCellRect", "CKTBLGetCellUnderPoint", "CKTBLGetColumnWidth", "CKTBLGetColumns",
      "CKTBLGetCurrentColumn", "CKTBLGetCurrentRow", "CKTBLGetDefaultRowHeight", "CKTBLGetEditHandle",
      "CKTBLGetFlags", "CKTBLGetFullTopRow", "CKTBLGetKovColumnPointer", "CKTBLGetLabelRows",
      "CKTBLGetPageRect", "CKTBLGetRowHeight", "CKTBLGetRows", "CKTBLGetSelection",
      "CKTBLGetSelectionSize", "CKTBLGetTopRow", "CKTBLGetVisibleRows", "CKTBLInEdit",
      "CKTBLInsertColumnsAfter", "CKTBLInsertRowsAfter", "CKTBLInvalidateAndEraseCell",
      "CKTBLInvalidateAndEraseColumn", "CKTBLIsMoveResizing", "CKTBLModifyAttr", "CKTBLModifyRectAttr",
      "CKTBLRemoveColumns", "CKTBLRemoveKovColumnPointer", "CKTBLRemoveRows", "CKTBLScrollToRow",
      "CKTBLSetColumnWidth", "CKTBLSetCurrentCell", "CKTBLSetDefaultRowHeight", "CKTBLSetFixedColumns",
      "CKTBLSetFlags", "CKTBLSetGridColor", "CKTBLSetOutsideColor", "CKTBLSetRowHeight", "CKTBLSetRows",
      "CKTBLShowCell", "CKTBLStartEditRequest", "CKTBLTestColumnFullyVisible", "CKTBLUpdateRowHeight",
  };
  // GetProcAddress needs the exact spelling, so an export under a decorated name would fail here.
  // Each miss is reported by name and the loop goes on to the rest.
  for (const char *name : names) EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
  FreeLibrary(dll);
}

TEST(TableControlLibrary, CallsOnOtherWindowsAnswerNothing) {
  HWND other = CreateWindowExA(0, "STATIC", "x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  RECT rc{};
  int col = 7, row = 7;
  // Both a null handle and a window of another class must give the zero answer, not a crash.
  for (HWND w : {static_cast<HWND>(nullptr), other}) {
    EXPECT_EQ(CKTBLGetColumns(w), 0);
    EXPECT_EQ(CKTBLGetKovColumnPointer(w, 1), nullptr);
    EXPECT_EQ(CKTBLSetRows(w, 5), 0);
    EXPECT_EQ(CKTBLGetCellRect(w, 1, 1, &rc), 0);
    EXPECT_EQ(CKTBLGetCellUnderPoint(w, 1, 1, &col, &row), 0);
    EXPECT_EQ(CKTBLStartEditRequest(w, 1, 1, "x"), 0);
    EXPECT_EQ(CKTBLGetEditHandle(w), nullptr);
  }
  // A failed query leaves the caller's variables as they were.
  EXPECT_EQ(col, 7);
  DestroyWindow(other);
}

TEST_F(TableControl, WindowFromTheCreationBlock) {
  char cls[32] = {};
  GetClassNameA(grid, cls, sizeof cls);
  EXPECT_STREQ(cls, "CKTBL32");
  EXPECT_EQ(GetDlgCtrlID(grid), -3);
  EXPECT_EQ(CKTBLGetColumns(grid), 3);
  EXPECT_EQ(CKTBLGetRows(grid), kRows);
  EXPECT_EQ(CKTBLGetLabelRows(grid), 1);
  EXPECT_EQ(CKTBLGetFlags(grid) & CKTBL_STYLE_ROW_TITLES, CKTBL_STYLE_ROW_TITLES);
  // Column pointers: stored, replaced, forgotten; they stay with their number.
  int a = 0, b = 0;
  EXPECT_TRUE(CKTBLAddKovColumnPointer(grid, 1, &a));
  EXPECT_TRUE(CKTBLAddKovColumnPointer(grid, 1, &b));
  // The second call for the same column replaced the first pointer.
  EXPECT_EQ(CKTBLGetKovColumnPointer(grid, 1), &b);
  EXPECT_EQ(CKTBLGetKovColumnPointer(grid, 2), nullptr);
  CKTBLAddKovColumnPointer(grid, 3, &a);
  CKTBLRemoveColumns(grid, 2, 2);
  // Just two columns are left, yet the pointer is still found under 3: the pointers are kept by
  // number and do not move when columns are removed.
  EXPECT_EQ(CKTBLGetKovColumnPointer(grid, 3), &a);
  EXPECT_TRUE(CKTBLRemoveKovColumnPointer(grid, 3));
  EXPECT_EQ(CKTBLGetKovColumnPointer(grid, 3), nullptr);
  EXPECT_EQ(CKTBLGetColumns(grid), 2);
  EXPECT_TRUE(CKTBLInsertColumnsAfter(grid, 0, 2));
  EXPECT_EQ(CKTBLGetColumns(grid), 4);
  // Removing column 2 left widths 60 and 100. Two new columns in front make those columns 3 and 4.
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 3), 60);  // the old column 1 moved right
}

TEST_F(TableControl, PaintsOnlyVisibleCellsThroughTheCallback) {
  owner.painted.clear();
  Shot shot(grid);
  shot.Save("grid.bmp");
  // Ten full rows and none partly below (222 = 22 + 10 x 20); row header and
  // the columns that start inside 240 pixels: 0, 1, 2, 3.
  std::map<std::pair<int, int>, int> seen;
  for (const auto &cell : owner.painted) ++seen[cell];
  for (const auto &[cell, n] : seen) {
    EXPECT_EQ(n, 1) << cell.first << "," << cell.second;
    EXPECT_LE(cell.first, 10);
  }
  // The title row and ten data rows times four columns are 44 cells. Together with the checks in
  // the loop, this rules out both missing cells and cells painted twice.
  EXPECT_EQ(seen.size(), 11u * 4u);
  // The selected row in its fill colour; a created brush is deleted after use.
  const POINT p = Centre(owner.selected_row, 1);
  // The probe is 20 pixels right of the centre, at (90, 72), clear of the short left-aligned text
  // and of the column's edge at 100, so it hits plain fill.
  EXPECT_EQ(shot.At({p.x + 20, p.y}), kSelectedFill);
  // GetObjectType answers 0 for a handle that no longer names an object.
  EXPECT_EQ(GetObjectType(owner.last_created), 0u);
  // The area right of the last column in the outside colour.
  CKTBLSetOutsideColor(grid, RGB(0, 128, 0));
  // The columns now end at 40 + 60 + 80 + 20 = 200, so x = 230 lies outside them.
  CKTBLSetColumnWidth(grid, 3, 20);
  Shot narrow(grid);
  EXPECT_EQ(narrow.At({230, 100}), RGB(0, 128, 0));
  // After scrolling, the rows asked are those shown.
  owner.painted.clear();
  CKTBLScrollToRow(grid, 30);
  Shot scrolled(grid);
  for (const auto &cell : owner.painted) EXPECT_TRUE(cell.first == 0 || (cell.first >= 30 && cell.first <= 39));
}

TEST_F(TableControl, WindowPaintGoesThroughThePerMonitorCallback) {
  // RDW_UPDATENOW has WM_PAINT handled before the call returns, so the counts can be read at once.
  // They are lower bounds, since the paint function may run more than once for one update.
  RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_GE(owner.monitor_runs, 1);
  EXPECT_GE(owner.calls[CKTBL_CB_TEXT_AND_LOOK], 1);
}

TEST_F(TableControl, ScrollingStopsAtTheLastPageAndTellsTheOwnerOnce) {
  EXPECT_EQ(CKTBLGetVisibleRows(grid), 10);
  // The top row goes 1, 11, 21, 31, 41. The remaining four page steps are sent on purpose, to show
  // that they change nothing and report nothing.
  for (int i = 0; i < 8; ++i) SendMessageA(grid, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(CKTBLGetTopRow(grid), kRows + 1 - 10);
  EXPECT_EQ(CKTBLGetFullTopRow(grid), kRows + 1 - 10);
  EXPECT_EQ(Seen(CKTBL_MSG_SCROLLED).size(), 4u);  // 11, 21, 31, 41; then nothing moves
  owner.messages.clear();
  // A positive delta of 120 is one notch up. The check below expects three lines for it, from 41
  // to 38.
  SendMessageA(grid, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(50, 50));
  EXPECT_EQ(CKTBLGetTopRow(grid), 38);
  EXPECT_EQ(Seen(CKTBL_MSG_SCROLLED).size(), 1u);
  // The owner's own scrolling is not reported back.
  owner.messages.clear();
  CKTBLScrollToRow(grid, 5);
  EXPECT_EQ(CKTBLGetTopRow(grid), 5);
  EXPECT_TRUE(Seen(CKTBL_MSG_SCROLLED).empty());
  // A row beyond the end is clamped to the last full page instead of being refused.
  CKTBLScrollToRow(grid, 99);
  EXPECT_EQ(CKTBLGetTopRow(grid), 41);
}

TEST_F(TableControl, RemovingRowsAtTheEndKeepsThePageFull) {
  CKTBLScrollToRow(grid, 41);
  EXPECT_TRUE(CKTBLRemoveRows(grid, 46, 50));
  EXPECT_EQ(CKTBLGetRows(grid), 45);
  // With 45 rows the largest top row is 45 + 1 - 10 = 36, so the grid has to move up from 41 for
  // row 45 to stand at the bottom.
  EXPECT_EQ(CKTBLGetTopRow(grid) + CKTBLGetVisibleRows(grid) - 1, 45);
  EXPECT_TRUE(CKTBLInsertRowsAfter(grid, 45, 3));
  // Rows 46 to 48 are new and take the default height set in SetUp.
  EXPECT_EQ(CKTBLGetRowHeight(grid, 48), 20);
  EXPECT_TRUE(CKTBLSetRows(grid, 5));
  // Five rows fit on one page, which leaves 1 as the sole possible top row.
  EXPECT_EQ(CKTBLGetTopRow(grid), 1);
}

TEST_F(TableControl, CellPressesAreReportedWithTheMouseLayout) {
  const POINT p = Centre(4, 2);
  ASSERT_EQ(Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, p.x, p.y), 0);
  auto press = Seen(CKTBL_MSG_PRESS);
  ASSERT_EQ(press.size(), 1u);
  // The low byte of wparam holds the button and the modifier keys. The column is in the top byte
  // and the character offset in the byte below it; lparam holds the row.
  EXPECT_EQ(press[0].first & 0xFF, 1u | 4u);          // left button, Shift
  EXPECT_EQ((press[0].first >> 24) & 0xFF, 2u);       // column
  EXPECT_EQ(press[0].second, 4);                      // row
  // The press was passed on to the control, which made the pressed cell current. The test with a
  // refused press shows the opposite.
  EXPECT_EQ(CKTBLGetCurrentRow(grid), 4);
  EXPECT_EQ(CKTBLGetCurrentColumn(grid), 2);
  Send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, p.x, p.y + 20);
  auto move = Seen(CKTBL_MSG_MOVE);
  ASSERT_EQ(move.size(), 1u);
  EXPECT_EQ(move[0].first & 0xFF, 1u | 8u);
  EXPECT_EQ(move[0].second, 5);
  Send(WM_LBUTTONUP, 0, p.x, p.y + 20);
  auto release = Seen(CKTBL_MSG_RELEASE);
  ASSERT_EQ(release.size(), 1u);
  // WM_LBUTTONUP was sent with no key flags, yet the report names the left button: the button
  // follows from the message, not from its wparam.
  EXPECT_EQ(release[0].first & 3, 1u);
  EXPECT_EQ(release[0].second, 5);
  // Released outside the cells: reported for the nearest cell.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
  // x = 500 is beyond the client area, so the report falls on the last column while y still picks
  // row 4.
  Send(WM_LBUTTONUP, 0, 500, p.y);
  release = Seen(CKTBL_MSG_RELEASE);
  ASSERT_EQ(release.size(), 2u);
  EXPECT_EQ((release[1].first >> 24) & 0xFF, 3u);
  EXPECT_EQ(release[1].second, 4);
  // Without a button held a move is not reported.
  Send(WM_MOUSEMOVE, 0, p.x, p.y);
  EXPECT_EQ(Seen(CKTBL_MSG_MOVE).size(), 1u);
  Send(WM_LBUTTONDBLCLK, MK_LBUTTON, p.x, p.y);
  EXPECT_EQ(Seen(CKTBL_MSG_DOUBLE_CLICK).size(), 1u);
  EXPECT_EQ(Seen(CKTBL_MSG_DOUBLE_CLICK)[0].first & 3, 1u);
  Send(WM_LBUTTONUP, 0, p.x, p.y);
}

TEST_F(TableControl, CharacterOffsetFollowsTheAlignment) {
  RECT rc;
  CKTBLGetCellRect(grid, 1, 1, &rc);  // "r1c1", left-aligned
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.left + 2, rc.top + 5);
  Send(WM_LBUTTONUP, 0, rc.left + 2, rc.top + 5);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.right - 3, rc.top + 5);
  Send(WM_LBUTTONUP, 0, rc.right - 3, rc.top + 5);
  CKTBLGetCellRect(grid, 1, 2, &rc);  // "r1c2", right-aligned
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.right - 4, rc.top + 5);
  Send(WM_LBUTTONUP, 0, rc.right - 4, rc.top + 5);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.left + 3, rc.top + 5);
  Send(WM_LBUTTONUP, 0, rc.left + 3, rc.top + 5);
  auto press = Seen(CKTBL_MSG_PRESS);
  ASSERT_EQ(press.size(), 4u);
  // Bits 16 to 23 count characters from the start of the text. Both texts have four: on the
  // left-aligned one a press near the left edge gives 0 and one far right of the text gives 4; on
  // the right-aligned one the right edge gives 4 and the space to its left gives 0.
  const unsigned offsets[] = {0, 4, 4, 0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ((press[i].first >> 16) & 0xFF, offsets[i]) << i;
}

TEST_F(TableControl, RightPressConsumedByTheOwnerLeavesTheCurrentCell) {
  // Answered by the subclass, so the control never gets the press message and its default step of
  // making the cell current is left out.
  owner.refuse[CKTBL_MSG_PRESS] = 0;
  CKTBLSetCurrentCell(grid, 1, 1);
  const POINT p = Centre(6, 3);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y);
  auto press = Seen(CKTBL_MSG_PRESS);
  ASSERT_EQ(press.size(), 1u);
  EXPECT_EQ(press[0].first & 3, 2u);
  EXPECT_EQ(press[0].second, 6);
  EXPECT_EQ(CKTBLGetCurrentRow(grid), 1);
  // Outside the cells the owner's popup menu is asked for.
  ResizeClient(400, 300);
  // The columns end at 280 and the client is now 400 wide, so this point is right of the cells.
  Send(WM_RBUTTONDOWN, MK_RBUTTON, 390, 290);
  EXPECT_EQ(owner.calls[CKTBL_CB_POPUP], 1);
}

TEST_F(TableControl, ColumnEdgeResizeAskedAtTheRelease) {
  RECT rc;
  CKTBLGetCellRect(grid, 0, 1, &rc);
  // The edge is at x = 100 and y = 5 lies in the title row. One pixel beside the edge is still
  // within reach of it.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.right - 1, 5);
  EXPECT_TRUE(CKTBLIsMoveResizing(grid));
  Send(WM_MOUSEMOVE, MK_LBUTTON, rc.right + 19, 5);
  // The width follows the distance moved since the press: from 99 to 119 is 20 pixels, so 60
  // becomes 80. It changes during the drag, while the owner is asked at the release.
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 1), 80);
  Send(WM_LBUTTONUP, 0, rc.right + 19, 5);
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  auto resized = Seen(CKTBL_MSG_RESIZED);
  ASSERT_EQ(resized.size(), 1u);
  EXPECT_EQ(resized[0].first, 1u);
  EXPECT_EQ(resized[0].second, 80);
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 1), 80);
  EXPECT_TRUE(Seen(CKTBL_MSG_PRESS).empty());  // an edge press is no cell press
  // Refused by the owner: the old width comes back.
  owner.refuse[CKTBL_MSG_RESIZED] = 0;
  // The first resize moved the edge to 120, so the later drags have to start 20 pixels further
  // right.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.right + 20, 5);
  Send(WM_MOUSEMOVE, MK_LBUTTON, rc.right + 40, 5);
  Send(WM_LBUTTONUP, 0, rc.right + 40, 5);
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 1), 80);
  // Cancelled by a release at (-1, -1): the same.
  owner.refuse.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.right + 20, 5);
  Send(WM_MOUSEMOVE, MK_LBUTTON, rc.right + 50, 5);
  Send(WM_LBUTTONUP, 0, -1, -1);
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 1), 80);
  // The accepted and the refused resize each sent one message; the cancelled one sent none.
  EXPECT_EQ(Seen(CKTBL_MSG_RESIZED).size(), 2u);
  // Not allowed by the owner: an edge press is a title press.
  owner.move_resize = 0;
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.right + 20, 5);
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  Send(WM_LBUTTONUP, 0, rc.right + 20, 5);
}

TEST_F(TableControl, TitleDragAfterTheOwnersBeginMessage) {
  const POINT t1 = Centre(0, 1), t3 = Centre(0, 3);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, t1.x, t1.y);
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  // A press on a title alone starts no drag. This message does, after the control has asked for
  // permission with the column number in wparam.
  SendMessageA(grid, CKTBL_MSG_BEGIN, 4, 0);
  EXPECT_TRUE(CKTBLIsMoveResizing(grid));
  auto may = Seen(CKTBL_MSG_MAY_DRAG);
  ASSERT_EQ(may.size(), 1u);
  EXPECT_EQ(may[0].first, 1u);
  // Ten pixels right of the centre of column 3, so the column is dropped behind it and not in
  // front.
  Send(WM_MOUSEMOVE, MK_LBUTTON, t3.x + 10, t3.y);
  Send(WM_LBUTTONUP, 0, t3.x + 10, t3.y);
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  auto moved = Seen(CKTBL_MSG_MOVED);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(LOWORD(moved[0].second), 1);
  EXPECT_EQ(HIWORD(moved[0].second), 3);  // before column 4, less one
  // Passed on: the control moved the column's width.
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 3), 60);
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 1), 80);
}

TEST_F(TableControl, TitleDragRefusedOrCancelledMovesNothing) {
  const POINT t1 = Centre(0, 1), t3 = Centre(0, 3);
  owner.refuse[CKTBL_MSG_MAY_DRAG] = 0;
  Send(WM_LBUTTONDOWN, MK_LBUTTON, t1.x, t1.y);
  Send(WM_MOUSEMOVE, MK_LBUTTON, t1.x + 10, t1.y);  // beyond 3 pixels: asks to drag
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  // The refused drag must not start again at the release, although the pointer is now over another
  // title.
  Send(WM_LBUTTONUP, 0, t3.x, t3.y);
  EXPECT_TRUE(Seen(CKTBL_MSG_MOVED).empty());
  owner.refuse.clear();
  Send(WM_LBUTTONDOWN, MK_LBUTTON, t1.x, t1.y);
  Send(WM_MOUSEMOVE, MK_LBUTTON, t1.x + 2, t1.y);  // within 3 pixels: no drag yet
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  Send(WM_MOUSEMOVE, MK_LBUTTON, t3.x, t3.y);
  EXPECT_TRUE(CKTBLIsMoveResizing(grid));
  Send(WM_LBUTTONUP, 0, -1, -1);  // Escape's cancel
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  EXPECT_TRUE(Seen(CKTBL_MSG_MOVED).empty());
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 1), 60);
}

TEST_F(TableControl, CellEditingAsksForTheEditorAndEndsWithAMessage) {
  CKTBLScrollToRow(grid, 2);
  ASSERT_TRUE(CKTBLStartEditRequest(grid, 4, 2, "r4c2"));
  RECT rc;
  CKTBLGetCellRect(grid, 4, 2, &rc);
  // The top row is 2, so row 4 starts at 22 + 2 x 20 = 62. The request has to follow the scroll
  // position, not the row number alone.
  EXPECT_EQ(owner.editor_request.x, rc.left);
  EXPECT_EQ(owner.editor_request.y, rc.top);
  EXPECT_EQ(owner.editor_request.width, rc.right - rc.left);
  EXPECT_EQ(owner.editor_request.height, rc.bottom - rc.top);
  EXPECT_EQ(owner.editor_request.row, 4);
  EXPECT_EQ(owner.editor_request.column, 2);
  EXPECT_EQ(CKTBLGetEditHandle(grid), owner.editor);
  EXPECT_TRUE(CKTBLInEdit(grid));
  auto created = Seen(CKTBL_MSG_EDITOR_CREATED);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(reinterpret_cast<HWND>(created[0].second), owner.editor);
  EXPECT_EQ(CKTBLGetCurrentRow(grid), 4);
  EXPECT_EQ(CKTBLGetCurrentColumn(grid), 2);
  // The editor follows its cell when the rows scroll.
  RECT before, after;
  GetWindowRect(owner.editor, &before);
  SendMessageA(grid, WM_VSCROLL, SB_LINEDOWN, 0);
  GetWindowRect(owner.editor, &after);
  // One line down moves the rows up by one row height. Both rectangles are in screen coordinates,
  // so their difference is the movement itself.
  EXPECT_EQ(after.top, before.top - 20);
  EXPECT_TRUE(IsWindowVisible(owner.editor));
  // Scrolled out of view it hides.
  CKTBLScrollToRow(grid, 20);
  EXPECT_FALSE(IsWindowVisible(owner.editor));
  HWND editor = owner.editor;
  // Editing goes on while the editor is hidden, so it can still be ended here.
  ASSERT_TRUE(CKTBLEndEdit(grid, 0));
  EXPECT_EQ(Seen(CKTBL_MSG_EDIT_ENDED_CALL).size(), 1u);
  EXPECT_EQ(CKTBLGetEditHandle(grid), nullptr);
  EXPECT_FALSE(CKTBLInEdit(grid));
  EXPECT_FALSE(IsWindow(editor));
  // With no editor open there is nothing to end, and the call says so.
  EXPECT_FALSE(CKTBLEndEdit(grid, 0));
}

TEST_F(TableControl, PressInAnotherCellEndsEditing) {
  ASSERT_TRUE(CKTBLStartEditRequest(grid, 2, 1, "r2c1"));
  const POINT p = Centre(5, 3);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, p.x, p.y);
  Send(WM_LBUTTONUP, 0, p.x, p.y);
  // Ending through the mouse sends a different message from the one CKTBLEndEdit sends.
  EXPECT_EQ(Seen(CKTBL_MSG_EDIT_ENDED).size(), 1u);
  EXPECT_EQ(CKTBLGetEditHandle(grid), nullptr);
  // A request outside the data starts nothing.
  EXPECT_FALSE(CKTBLStartEditRequest(grid, 0, 1, "x"));
  EXPECT_FALSE(CKTBLStartEditRequest(grid, kRows + 1, 1, "x"));
}

TEST_F(TableControl, GeometryQueries) {
  RECT rc;
  ASSERT_TRUE(CKTBLGetCellRect(grid, 2, 1, &rc));
  EXPECT_EQ(rc.left, 40);
  EXPECT_EQ(rc.top, 42);
  EXPECT_EQ(rc.right, 100);
  EXPECT_EQ(rc.bottom, 62);
  int column = 0, row = 0;
  // x = 45 lies in column 1 (40 to 100) and y = 50 in row 2 (42 to 62).
  ASSERT_TRUE(CKTBLGetCellUnderPoint(grid, 45, 50, &column, &row));
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 2);
  EXPECT_FALSE(CKTBLGetCellUnderPoint(grid, 500, 50, &column, &row));
  EXPECT_TRUE(CKTBLTestColumnFullyVisible(grid, 2));
  EXPECT_FALSE(CKTBLTestColumnFullyVisible(grid, 3));  // 180 + 100 > 240
  // One column scrolls away: column 2 then covers 40 to 120 and column 3 covers 120 to 220, which
  // fits into 240.
  EXPECT_TRUE(CKTBLShowCell(grid, 0, 3));
  EXPECT_TRUE(CKTBLTestColumnFullyVisible(grid, 3));
  ASSERT_TRUE(CKTBLGetPageRect(grid, &rc));
  EXPECT_EQ(rc.right, 220);  // the columns end there
  EXPECT_EQ(rc.bottom, 222);
  // Fixed columns: the first data column stays when the others scroll.
  CKTBLSetFixedColumns(grid, 2);
  CKTBLShowCell(grid, 0, 3);
  CKTBLGetCellRect(grid, 0, 1, &rc);
  EXPECT_EQ(rc.left, 40);
}

TEST_F(TableControl, RowHeightsMeasuredFromTheCellFonts) {
  // A negative height asks for a character height of 30 pixels, so a row measured with this font
  // must be at least that high.
  HFONT big = CreateFontA(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  g_big_font = big;
  cktbl_create_block block{};
  block.callback = big_font_callback;
  block.node = &owner;
  block.style = CKTBL_STYLE_BASE;
  block.rows = 5;
  block.columns = 2;
  HWND g = CreateWindowExA(0, "CKTBL32", nullptr, WS_CHILD, 0, 0, 200, 200, parent, nullptr, nullptr, &block);
  ASSERT_NE(g, nullptr);
  const int h = CKTBLUpdateRowHeight(g, 1);
  EXPECT_GE(h, 30);
  EXPECT_EQ(CKTBLGetRowHeight(g, 1), h);
  EXPECT_TRUE(CKTBLSetRowHeight(g, -1, h));
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(CKTBLGetRowHeight(g, r), h);
  // A row that does not exist has height 0.
  EXPECT_EQ(CKTBLGetRowHeight(g, 9), 0);
  // The grid goes before the font, because its looks still refer to it.
  DestroyWindow(g);
  DeleteObject(big);
}

TEST_F(TableControl, SelectionBlocksAndAttributes) {
  RECT block{2, 1, 2, 20};
  // Index 1 is one more than the current count of 0, so this adds a block. The same index used
  // again below changes that block, which is why one deletion leaves none.
  EXPECT_TRUE(CKTBLChangeSelection(grid, &block, 1));
  EXPECT_EQ(CKTBLGetSelectionSize(grid), 1);
  RECT back{};
  ASSERT_TRUE(CKTBLGetSelection(grid, &back, 1));
  back.bottom = CKTBLGetRows(grid);
  EXPECT_TRUE(CKTBLChangeSelection(grid, &back, 1));
  ASSERT_TRUE(CKTBLGetSelection(grid, &back, 1));
  EXPECT_EQ(back.bottom, kRows);
  EXPECT_TRUE(CKTBLDelSelection(grid, 1));
  EXPECT_EQ(CKTBLGetSelectionSize(grid), 0);
  EXPECT_FALSE(CKTBLGetSelection(grid, &back, 1));
  // A lone style word with mask 1 is read as such.
  DWORD right = 2;
  // The pointer leads to a single DWORD, not an attribute block. With just the style bit in the
  // mask, the control must not expect a length behind it.
  EXPECT_TRUE(CKTBLModifyAttr(grid, 3, 1, &right, 1, 3));
  EXPECT_FALSE(CKTBLModifyAttr(grid, 3, 1, nullptr, 1, 3));
}

TEST_F(TableControl, LinesInTheGridColours) {
  CKTBLSetGridColor(grid, RGB(255, 0, 0), RGB(0, 0, 255));
  Shot shot(grid);
  RECT rc;
  CKTBLGetCellRect(grid, 5, 1, &rc);
  // Cell (5, 1) covers 40 to 100 by 102 to 122. The row line is its last pixel row, in the first
  // colour, and the column line its last pixel column, in the second.
  EXPECT_EQ(shot.At({rc.left + 30, rc.bottom - 1}), RGB(255, 0, 0));
  EXPECT_EQ(shot.At({rc.right - 1, rc.top + 8}), RGB(0, 0, 255));
  // A point inside the cell, away from both lines and from the text, shows the plain fill.
  EXPECT_EQ(shot.At({rc.left + 40, rc.top + 3}), RGB(255, 255, 255));
}

TEST_F(TableControl, CollapsedTitleRowAndRowHeaderAreNotAsked) {
  // A size is at least 1 pixel, so 1 serves as the collapsed state.
  CKTBLSetRowHeight(grid, 0, 1);
  CKTBLSetColumnWidth(grid, 0, 1);
  owner.painted.clear();
  Shot shot(grid);
  // Without this check the loop below would also pass if nothing had been painted.
  ASSERT_FALSE(owner.painted.empty());
  for (const auto &cell : owner.painted) {
    EXPECT_GT(cell.first, 0);
    EXPECT_GT(cell.second, 0);
  }
}

TEST_F(TableControl, CaptureTakenAwayCancelsThroughTheOwner) {
  RECT rc;
  CKTBLGetCellRect(grid, 0, 1, &rc);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.right - 1, 5);
  Send(WM_MOUSEMOVE, MK_LBUTTON, rc.right + 30, 5);
  ASSERT_TRUE(CKTBLIsMoveResizing(grid));
  // Taking the capture makes Windows notify the grid at once, as when another window interrupts a
  // drag. The resize under way must then be undone, back to a width of 60.
  SetCapture(parent);
  EXPECT_EQ(Seen(CKTBL_MSG_CANCEL_MOUSE).size(), 1u);
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 1), 60);
  // The parent holds the capture now; releasing it keeps it from affecting what follows.
  ReleaseCapture();
}

TEST_F(TableControl, DesignModeAllowsResizingWithoutTheSetting) {
  owner.move_resize = 0;
  owner.design = 1;
  RECT rc;
  CKTBLGetCellRect(grid, 0, 2, &rc);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, rc.right, 5);
  EXPECT_TRUE(CKTBLIsMoveResizing(grid));
  // No move comes before the release, so the release itself has to apply the last 10 pixels: 80
  // becomes 90.
  Send(WM_LBUTTONUP, 0, rc.right + 10, 5);
  EXPECT_EQ(CKTBLGetColumnWidth(grid, 2), 90);
}

TEST_F(TableControl, TitleAndRowHeaderPressesSelect) {
  const POINT t2 = Centre(0, 2), h4 = Centre(4, 0), t3 = Centre(0, 3);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, t2.x, t2.y);
  Send(WM_LBUTTONUP, 0, t2.x, t2.y);
  ASSERT_EQ(CKTBLGetSelectionSize(grid), 1);
  RECT b;
  CKTBLGetSelection(grid, &b, 1);
  EXPECT_EQ(b.left, 2);
  EXPECT_EQ(b.right, 2);
  // A title press selects the data rows of its column, from 1 to the last, without the title row
  // itself. A row-header press likewise covers the data columns from 1 on.
  EXPECT_EQ(b.top, 1);
  EXPECT_EQ(b.bottom, kRows);
  Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, h4.x, h4.y);  // Control adds a block
  Send(WM_LBUTTONUP, 0, h4.x, h4.y);
  ASSERT_EQ(CKTBLGetSelectionSize(grid), 2);
  CKTBLGetSelection(grid, &b, 2);
  EXPECT_EQ(b.left, 1);
  EXPECT_EQ(b.right, 3);
  EXPECT_EQ(b.top, 4);
  EXPECT_EQ(b.bottom, 4);
  // With the column-select flag cleared a title press selects nothing.
  CKTBLSetFlags(grid, CKTBLGetFlags(grid) & ~CKTBL_STYLE_COLUMN_SELECT);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, t3.x, t3.y);
  Send(WM_LBUTTONUP, 0, t3.x, t3.y);
  EXPECT_EQ(CKTBLGetSelectionSize(grid), 2);
  // A plain press in a data cell clears the blocks.
  const POINT d = Centre(2, 1);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, d.x, d.y);
  Send(WM_LBUTTONUP, 0, d.x, d.y);
  EXPECT_EQ(CKTBLGetSelectionSize(grid), 0);
}

TEST_F(TableControl, HorizontalScrollingKeepsTheFixedColumns) {
  CKTBLSetFixedColumns(grid, 2);
  SendMessageA(grid, WM_HSCROLL, SB_LINERIGHT, 0);
  RECT one, three;
  CKTBLGetCellRect(grid, 0, 1, &one);
  CKTBLGetCellRect(grid, 0, 3, &three);
  EXPECT_EQ(one.left, 40);
  EXPECT_EQ(three.left, 100);  // column 2 scrolled under the fixed ones
  // The fixed columns end at 100, so column 3 covers 100 to 200 and fits into 240. The next step
  // right therefore changes nothing.
  EXPECT_TRUE(CKTBLTestColumnFullyVisible(grid, 3));
  EXPECT_FALSE(CKTBLTestColumnFullyVisible(grid, 2));
  SendMessageA(grid, WM_HSCROLL, SB_LINERIGHT, 0);  // nothing further to show
  CKTBLGetCellRect(grid, 0, 3, &three);
  EXPECT_EQ(three.left, 100);
  SendMessageA(grid, WM_HSCROLL, SB_LEFT, 0);
  CKTBLGetCellRect(grid, 0, 3, &three);
  EXPECT_EQ(three.left, 180);
}

TEST_F(TableControl, RowCountsBeyondTheCellValueAreRefused) {
  // A cell is passed as row << 8 | column in a signed 32-bit number, which makes 0x7FFFFF the
  // highest row.
  EXPECT_FALSE(CKTBLSetRows(grid, 0x800000));
  // The count alone would fit, but the existing 50 rows take the sum over the limit.
  EXPECT_FALSE(CKTBLInsertRowsAfter(grid, 1, 0x7FFFFF));
  EXPECT_FALSE(CKTBLInsertRowsAfter(grid, 1, -4));
  EXPECT_FALSE(CKTBLSetRows(grid, -1));
  EXPECT_EQ(CKTBLGetRows(grid), kRows);
  EXPECT_FALSE(CKTBLInsertColumnsAfter(grid, 3, 253));  // 255 columns at most
  // 3 + 252 = 255, the largest column number that fits into the low byte of a cell value.
  EXPECT_TRUE(CKTBLInsertColumnsAfter(grid, 3, 252));
  EXPECT_FALSE(CKTBLAddKovColumnPointer(grid, 256, &owner));
}

// The owner's answers without texts for the row-header column.
LRESULT CALLBACK no_row_titles_callback(void *node, UINT code, void *arg, LPARAM value) {
  // The code is compared first because value is a pointer to a request for this code; for others
  // it may be a packed cell. Answering 0 for the row header leaves the control to draw its own row
  // numbers.
  if (code == CKTBL_CB_TEXT_AND_LOOK && reinterpret_cast<cktbl_text_look_request *>(value)->column == 0) return 0;
  return owner_callback(node, code, arg, value);
}

TEST_F(TableControl, RowNumbersAndAHiddenTitleRow) {
  cktbl_create_block block{};
  block.callback = no_row_titles_callback;
  block.node = &owner;
  block.style = CKTBL_STYLE_BASE | CKTBL_STYLE_ROW_TITLES;  // no title row
  block.rows = 5;
  block.columns = 1;
  HWND g = CreateWindowExA(0, "CKTBL32", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, parent, nullptr, nullptr,
                           &block);
  ASSERT_NE(g, nullptr);
  CKTBLSetRowHeight(g, 0, 1);
  SendMessageA(g, CKTBL_MSG_REMEASURE, 1, 0);
  // Without a title row the request to measure again must leave the collapsed row as it is.
  EXPECT_EQ(CKTBLGetRowHeight(g, 0), 1);
  Shot shot(g);
  shot.Save("row_numbers.bmp");
  RECT rc;
  CKTBLGetCellRect(g, 2, 0, &rc);
  int dark = 0;
  for (int y = rc.top + 1; y < rc.bottom - 1; ++y)
    for (int x = rc.left + 1; x < rc.right - 1; ++x)
      if (GetRValue(shot.At({x, y})) < 64) ++dark;
  EXPECT_GT(dark, 5);  // the number "2" is drawn
  // With a title row the request measures it again.
  CKTBLSetFlags(g, CKTBLGetFlags(g) | CKTBL_STYLE_TITLES);
  SendMessageA(g, CKTBL_MSG_REMEASURE, 1, 0);
  EXPECT_GT(CKTBLGetRowHeight(g, 0), 10);
  DestroyWindow(g);
}

TEST_F(TableControl, KeysPageTheRowsAndEscapeCancelsADrag) {
  SendMessageA(grid, WM_KEYDOWN, VK_NEXT, 0);
  // Page down goes from 1 to 11, line down to 12 and page up back to 2. Each step moved the grid
  // and was reported.
  EXPECT_EQ(CKTBLGetTopRow(grid), 11);
  SendMessageA(grid, WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(CKTBLGetTopRow(grid), 12);
  SendMessageA(grid, WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(CKTBLGetTopRow(grid), 2);
  EXPECT_EQ(Seen(CKTBL_MSG_SCROLLED).size(), 3u);
  const POINT t1 = Centre(0, 1);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, t1.x, t1.y);
  Send(WM_MOUSEMOVE, MK_LBUTTON, t1.x + 60, t1.y);
  ASSERT_TRUE(CKTBLIsMoveResizing(grid));
  SendMessageA(grid, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(CKTBLIsMoveResizing(grid));
  // The drag is already cancelled, so this late release must not drop the column.
  Send(WM_LBUTTONUP, 0, t1.x + 60, t1.y);
  EXPECT_TRUE(Seen(CKTBL_MSG_MOVED).empty());
}

TEST_F(TableControl, EditorFollowsRowsInsertedAboveAndColumnsScrolledAway) {
  ASSERT_TRUE(CKTBLStartEditRequest(grid, 3, 1, "r3c1"));
  RECT before, after;
  GetWindowRect(owner.editor, &before);
  CKTBLInsertRowsAfter(grid, 1, 2);
  GetWindowRect(owner.editor, &after);
  // Two rows of 20 pixels went in above, so the edited row 3 is now row 5 and its editor has to
  // stand 40 pixels lower.
  EXPECT_EQ(after.top, before.top + 40);
  EXPECT_TRUE(CKTBLInEdit(grid));
  // Column 1 scrolls away and comes back; the editor hides and shows with it.
  SendMessageA(grid, WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_FALSE(IsWindowVisible(owner.editor));
  SendMessageA(grid, WM_HSCROLL, SB_LEFT, 0);
  EXPECT_TRUE(IsWindowVisible(owner.editor));
  GetWindowRect(owner.editor, &before);
  EXPECT_EQ(before.left, after.left);
  // Removing the edited row ends editing.
  owner.messages.clear();
  // Row 5 is the row being edited, after the insertion above.
  CKTBLRemoveRows(grid, 5, 5);
  EXPECT_EQ(Seen(CKTBL_MSG_EDIT_ENDED_CALL).size(), 1u);
  EXPECT_FALSE(CKTBLInEdit(grid));
}

// The owner's answers without code 0x540: texts and looks one by one.
LRESULT CALLBACK single_codes_callback(void *node, UINT code, void *arg, LPARAM value) {
  // A 0 answer to the combined code makes the control fall back to separate text and look
  // requests.
  if (code == CKTBL_CB_TEXT_AND_LOOK) return 0;
  return owner_callback(node, code, arg, value);
}

TEST_F(TableControl, OwnersWithoutTheCombinedCodeAreAskedOneByOne) {
  cktbl_create_block block{};
  block.callback = single_codes_callback;
  block.node = &owner;
  block.style = CKTBL_STYLE_BASE | CKTBL_STYLE_TITLES;
  block.rows = 4;
  block.columns = 2;
  HWND g = CreateWindowExA(0, "CKTBL32", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, parent, nullptr, nullptr,
                           &block);
  ASSERT_NE(g, nullptr);
  owner.calls.clear();
  Shot shot(g);
  EXPECT_GT(owner.calls[CKTBL_CB_TEXT], 0);
  // Each cell drawn needs one text and one look, so the two counts must match.
  EXPECT_EQ(owner.calls[CKTBL_CB_TEXT], owner.calls[CKTBL_CB_LOOK]);
  RECT rc;
  CKTBLGetCellRect(g, 3, 1, &rc);
  // Three pixels from the right edge lies past both the column line and the short text.
  EXPECT_EQ(shot.At({rc.right - 3, (rc.top + rc.bottom) / 2}), kSelectedFill);  // row 3's look
  int dark = 0;
  // Row 2 is used because the fill of the selected row 3 has no red, and each of its pixels would
  // count as dark.
  CKTBLGetCellRect(g, 2, 1, &rc);
  for (int y = rc.top + 1; y < rc.bottom - 1; ++y)
    for (int x = rc.left + 1; x < rc.right - 1; ++x)
      if (GetRValue(shot.At({x, y})) < 64) ++dark;
  EXPECT_GT(dark, 5);  // "r2c1" is drawn
  DestroyWindow(g);
}
