// The table control (cktbl32.dll) paging through a 10,000-row grid of six
// columns: each page is scrolled to and painted into a bitmap, as the window
// would be; the callback counts what it is asked. Prints the cells asked per
// page against the cells shown, and the time per page.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/cktbl32/cktbl32.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 6;

struct Counts {
  long texts = 0;  // 0x540 answers
  long other = 0;  // every other code
  std::string text;
  cktbl_cell_look look{};
};

LRESULT CALLBACK callback(void *node, UINT code, void *arg, LPARAM value) {
  auto *n = static_cast<Counts *>(node);
  if (code == CKTBL_CB_TEXT_AND_LOOK) {
    ++n->texts;
    auto *req = reinterpret_cast<cktbl_text_look_request *>(value);
    n->text = "row " + std::to_string(req->row) + " col " + std::to_string(req->column);
    req->text = n->text.c_str();
    n->look = {};
    n->look.fill_color = RGB(255, 255, 255);
    n->look.text_color = RGB(0, 0, 0);
    return reinterpret_cast<LRESULT>(&n->look);
  }
  if (code == CKTBL_CB_PAINT_MONITORS) {
    auto *block = static_cast<cktbl_paint_block *>(arg);
    block->paint(block, value);
  }
  ++n->other;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const char *usage = "usage: grid_bench\n  pages the table control through 10,000 rows; cells asked and time a page\n";
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(usage);
  if (argc > 1) return fw::tools::wrong_use(usage);
  Counts counts;
  HWND parent = CreateWindowExA(0, "STATIC", "grid bench", WS_OVERLAPPEDWINDOW, 0, 0, 900, 700, nullptr, nullptr,
                                nullptr, nullptr);
  cktbl_create_block block{};
  block.callback = callback;
  block.node = &counts;
  block.style = CKTBL_STYLE_BASE | CKTBL_STYLE_ROW_TITLES | CKTBL_STYLE_TITLES | CKTBL_STYLE_VSCROLL;
  block.extra = CKTBL_EXTRA_ROW_LINES | CKTBL_EXTRA_COLUMN_LINES;
  block.rows = kRows;
  block.columns = kColumns;
  HWND grid = CreateWindowExA(0, "CKTBL32", nullptr, 0x44B00001, 0, 0, 800, 600, parent, nullptr, nullptr, &block);
  if (!grid) {
    std::fprintf(stderr, "grid_bench: no CKTBL32 window\n");
    return 1;
  }
  for (int c = 1; c <= kColumns; ++c) CKTBLSetColumnWidth(grid, c, 110);
  RECT rc;
  GetClientRect(grid, &rc);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);

  const int visible = CKTBLGetVisibleRows(grid);
  long pages = 0;
  long shown_cells = 0;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const int top = CKTBLGetTopRow(grid);
    SendMessageA(grid, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    ++pages;
    // Title row and the rows on the page, each with the row header and the
    // columns that start inside the window.
    int columns = 0;
    for (int c = 0; c <= kColumns; ++c) {
      RECT cell;
      CKTBLGetCellRect(grid, 0, c, &cell);
      if (cell.left < rc.right) ++columns;
    }
    int rows = 1;
    for (int r = top; r <= kRows; ++r) {
      RECT cell;
      CKTBLGetCellRect(grid, r, 1, &cell);
      if (cell.top >= rc.bottom) break;
      ++rows;
    }
    shown_cells += static_cast<long>(rows) * columns;
    SendMessageA(grid, WM_VSCROLL, SB_PAGEDOWN, 0);
    if (CKTBLGetTopRow(grid) == top) break;
  }
  GdiFlush();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("grid_bench: %d rows, %d full rows a page, %ld pages\n", kRows, visible, pages);
  std::printf("  cells asked per page %.1f (cells shown %.1f), other callback calls per page %.1f\n",
              static_cast<double>(counts.texts) / pages, static_cast<double>(shown_cells) / pages,
              static_cast<double>(counts.other) / pages);
  std::printf("  %.3f ms a page (scroll and paint), %.1f ms in all\n", ms / pages, ms);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  DestroyWindow(parent);
  return 0;
}
