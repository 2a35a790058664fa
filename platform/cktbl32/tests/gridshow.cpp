// A small window program with one table control, for the desktop-session
// test: 50 rows of three columns (row 3 selected), an owner that edits a cell
// after a press in it and stores the editor's text on Tab, and a log of what
// the control told its owner in a static control (id 200) that wintree
// lists. Usage: gridshow.exe TITLE
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/cktbl32/cktbl32.h"
#include "tools/common/tool_usage.h"

namespace {

// Data rows and columns count from 1. Index 0 stands for the titles, so g_cells has one extra
// entry each way, which stays empty because cell_text makes the titles itself.
constexpr int kRows = 50, kColumns = 3;
// Posted to the table's window and handled in grid_proc, so editing starts and ends from the
// message loop.
constexpr UINT kStartEdit = WM_APP + 1, kEndEdit = WM_APP + 2;

std::string g_cells[kRows + 1][kColumns + 1];
// g_text and g_look hold the owner's latest answer. The callback returns pointers to them, so they
// must outlive the call, and the next request overwrites them.
std::string g_text;
std::string g_log;
cktbl_cell_look g_look;
HWND g_grid = nullptr, g_status = nullptr, g_editor = nullptr;
// The procedures in place before grid_proc and editor_proc took over; messages those two don't
// finish themselves are passed on to these.
WNDPROC g_grid_proc = nullptr, g_editor_proc = nullptr;
int g_edit_row = 0, g_edit_column = 0;

// Appends the event after a bar and keeps the last 900 characters, so a long log loses its oldest
// text and may begin in the middle of an entry: 895 characters plus 10 new ones make 905, and the
// first 5 go.
void note(const std::string &event) {
  g_log += (g_log.empty() ? "" : "|") + event;
  if (g_log.size() > 900) g_log.erase(0, g_log.size() - 900);
  SetWindowTextA(g_status, g_log.c_str());
}

std::string cell_text(int row, int column) {
  if (row == 0) return column ? "Col" + std::to_string(column) : "";
  if (column == 0) return std::to_string(row);
  return g_cells[row][column];
}

const cktbl_cell_look *look_of(int row) {
  g_look = {};
  const bool selected = row == 3;
  g_look.fill_color = selected ? RGB(0, 0, 128) : RGB(255, 255, 255);
  g_look.text_color = selected ? RGB(255, 255, 255) : RGB(0, 0, 0);
  return &g_look;
}

LRESULT CALLBACK owner(void *, UINT code, void *arg, LPARAM value) {
  switch (code) {
    case CKTBL_CB_TEXT:
      // The cell comes packed in one value, the column in the low 8 bits and the row above them:
      // 0x302 is row 3, column 2.
      g_text = cell_text(static_cast<int>(value) >> 8, static_cast<int>(value) & 0xFF);
      return reinterpret_cast<LRESULT>(g_text.c_str());
    case CKTBL_CB_LOOK:
      return reinterpret_cast<LRESULT>(look_of(static_cast<int>(value) >> 8));
    // Here the cell comes in a structure: the text goes back through its field, the look as the
    // result.
    case CKTBL_CB_TEXT_AND_LOOK: {
      auto *req = reinterpret_cast<cktbl_text_look_request *>(value);
      g_text = cell_text(req->row, req->column);
      req->text = g_text.c_str();
      return reinterpret_cast<LRESULT>(look_of(req->row));
    }
    case CKTBL_CB_MOVE_RESIZE_ALLOWED:
      return 1;
    // The editor becomes a child of the window passed in arg and starts with the cell's stored
    // text. Without WS_VISIBLE it is created hidden.
    case CKTBL_CB_CREATE_EDITOR: {
      const auto *r = reinterpret_cast<const cktbl_editor_request *>(value);
      return reinterpret_cast<LRESULT>(CreateWindowExA(0, "EDIT", g_cells[r->row][r->column].c_str(),
                                                       WS_CHILD | ES_AUTOHSCROLL, r->x, r->y, r->width, r->height,
                                                       static_cast<HWND>(arg), nullptr, nullptr, nullptr));
    }
    default:
      return 0;
  }
}

// The editor: Tab stores its text in the cell and ends editing.
LRESULT CALLBACK editor_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
  // TranslateMessage also makes a WM_CHAR from the Tab key; it is dropped so that the edit control
  // never receives the tab character.
  if (message == WM_CHAR && wparam == '\t') return 0;
  if (message == WM_KEYDOWN && wparam == VK_TAB) {
    char buf[256] = {};
    GetWindowTextA(window, buf, sizeof buf);
    g_cells[g_edit_row][g_edit_column] = buf;
    note("stored " + std::to_string(g_edit_row) + " " + std::to_string(g_edit_column) + " " + buf);
    // Posted rather than sent, so this key press is finished before the editing that owns this
    // window is ended.
    PostMessageA(g_grid, kEndEdit, 0, 0);
    return 0;
  }
  return CallWindowProcA(g_editor_proc, window, message, wparam, lparam);
}

LRESULT CALLBACK grid_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Meaningful for press and release only: both carry the column in bits 24 to 31 of wparam and
  // the row in lparam.
  const int column = static_cast<int>((wparam >> 24) & 0xFF);
  switch (message) {
    case CKTBL_MSG_PRESS:
      note("press " + std::to_string(lparam) + " " + std::to_string(column) + " " +
           std::to_string((wparam >> 16) & 0xFF) + " " + std::to_string(wparam & 0xF));
      // A press on a title (row or column 0) opens no editor. Posting lets the control handle the
      // press first, through the call at the end, before editing starts.
      if (lparam > 0 && column > 0 && (wparam & 1)) PostMessageA(window, kStartEdit, lparam, column);
      break;
    case CKTBL_MSG_RELEASE:
      note("release " + std::to_string(lparam) + " " + std::to_string(column));
      break;
    case kStartEdit:
      CKTBLStartEditRequest(window, static_cast<int>(wparam), static_cast<int>(lparam),
                            g_cells[wparam][lparam].c_str());
      return 0;
    case kEndEdit:
      CKTBLEndEdit(window, 0);
      return 0;
    case CKTBL_MSG_EDITOR_CREATED: {
      // The control handles the message first. Its current cell is read afterwards and kept,
      // because editor_proc needs it when Tab arrives.
      LRESULT r = CallWindowProcA(g_grid_proc, window, message, wparam, lparam);
      g_editor = reinterpret_cast<HWND>(lparam);
      g_edit_row = CKTBLGetCurrentRow(window);
      g_edit_column = CKTBLGetCurrentColumn(window);
      g_editor_proc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(g_editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(editor_proc)));
      // Focus moves only once g_editor_proc is set: SetFocus sends WM_SETFOCUS to editor_proc at
      // once, and that forwards it through the pointer.
      SetFocus(g_editor);
      note("editing " + std::to_string(g_edit_row) + " " + std::to_string(g_edit_column));
      return r;
    }
    // Either message gives the editor its own procedure back. The control's previous procedure is
    // not called for them.
    case CKTBL_MSG_EDIT_ENDED:
    case CKTBL_MSG_EDIT_ENDED_CALL:
      SetWindowLongPtrA(g_editor, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editor_proc));
      g_editor = nullptr;
      note("ended");
      return 0;
    case CKTBL_MSG_MOVED:
      note("moved " + std::to_string(LOWORD(lparam)) + " " + std::to_string(HIWORD(lparam)));
      break;
    case CKTBL_MSG_RESIZED:
      note("resized " + std::to_string(wparam) + " " + std::to_string(lparam));
      break;
    case CKTBL_MSG_SCROLLED:
      note("top " + std::to_string(CKTBLGetTopRow(window)));
      break;
    default:
      break;
  }
  return CallWindowProcA(g_grid_proc, window, message, wparam, lparam);
}

LRESULT CALLBACK frame_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (fw::tools::asks_for_help(__argc, __argv)) {
    fw::tools::show_usage("usage: gridshow [TITLE]\n  a window with one table control of 50 rows, for desktop tests\n");
    std::fflush(stdout);
    return 0;
  }
  const char *title = __argc > 1 ? __argv[1] : "Grid Show";
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) g_cells[r][c] = "r" + std::to_string(r) + "c" + std::to_string(c);
  WNDCLASSA wc{};
  wc.lpfnWndProc = frame_proc;
  wc.hInstance = instance;
  // A class background may be a system colour index plus one, which keeps index 0 apart from a
  // null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = "fwgridshow";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "fwgridshow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 520, 420,
                               nullptr, nullptr, instance, nullptr);
  g_status = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 330, 480, 20, frame,
                             reinterpret_cast<HMENU>(200), instance, nullptr);
  cktbl_create_block block{};
  block.callback = owner;
  block.style = CKTBL_STYLE_BASE | CKTBL_STYLE_SEPARATORS | CKTBL_STYLE_ROW_TITLES | CKTBL_STYLE_TITLES |
                CKTBL_STYLE_VSCROLL;
  block.extra = CKTBL_EXTRA_ROW_LINES | CKTBL_EXTRA_COLUMN_LINES;
  block.rows = kRows;
  block.columns = kColumns;
  // The block travels as the creation parameter, which is how the control gets the owner callback
  // and the table's size.
  g_grid = CreateWindowExA(0, "CKTBL32", nullptr, 0x44B00001 | WS_VISIBLE, 10, 10, 320, 300, frame,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(-3)), instance, &block);
  if (!g_grid) return 2;
  CKTBLSetColumnWidth(g_grid, 0, 40);
  CKTBLSetColumnWidth(g_grid, 1, 60);
  CKTBLSetColumnWidth(g_grid, 2, 80);
  CKTBLSetColumnWidth(g_grid, 3, 100);
  CKTBLSetRowHeight(g_grid, 0, 22);
  CKTBLSetRowHeight(g_grid, -1, 20);
  CKTBLSetGridColor(g_grid, RGB(192, 192, 192), RGB(192, 192, 192));
  CKTBLSetOutsideColor(g_grid, RGB(0, 128, 128));
  // Taken over after the setup, so messages caused by the calls above are not logged and "ready"
  // is the first entry.
  g_grid_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(g_grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(grid_proc)));
  note("ready");
  MSG msg;
  // GetMessageA gives 0 for WM_QUIT and -1 for an error; the comparison ends the loop on both.
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
