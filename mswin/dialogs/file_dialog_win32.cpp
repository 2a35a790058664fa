// The common dialogs: the engine's file box as the system's open and save
// dialogs (filters, default extension, two optional check boxes) and its
// folder selection as the folder browser, each in the application-modal
// state.
// The core's key names first: windows.h defines some of them as macros.
#include "executive/key_input.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <new>
#include <string>

#include "display/display.h"
#include "display/file_box.h"
#include "foundation/memory.h"
#include "mswin/agent/mw_agent.h"
#include "mswin/dialogs/mw_dialogs.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "pi/pi.h"

namespace {

namespace fm = fw::mswin;

constexpr int kCancelled = -16;
constexpr int kReadOnlyBox = 1040;  // chx1
constexpr int kTypeCombo = 1136;    // cmb1
constexpr int kFirstBox = 16, kSecondBox = 32;
constexpr int kFileChars = 256;

// The check boxes of the one file dialog that is up.
struct CheckRun {
  int *word = nullptr;      // the caller's state word
  bool exclusive = false;
  HWND dialog = nullptr;    // the subclassed dialog window
  WNDPROC previous = nullptr;
};
// Filled by add_boxes and reset by mw_file_dialog after the dialog closes. Its dialog field is set
// only for the explorer style, which is how check_hook knows whose clicks it has to handle.
CheckRun g_check;

// Returns a reference into the driver's globals, so callers both read a handle and assign or clear
// it.
void *&box_window(int index) { return mw_globals_get()->file_dialog[index]; }

// The ticks are read back from the controls themselves; a box that was not created counts as
// unticked.
fm::CheckStates states() {
  fm::CheckStates s{false, false, g_check.word ? *g_check.word : 0};
  for (int i = 0; i < 2; ++i) {
    HWND b = static_cast<HWND>(box_window(i));
    const bool on = b && SendMessageA(b, BM_GETCHECK, 0, 0) == BST_CHECKED;
    (i == 0 ? s.first : s.second) = on;
  }
  return s;
}

// The boxes are BS_CHECKBOX, which do not toggle by themselves. The new state is worked out from
// the current ticks, written to both controls and then to the caller's word.
void click(int id) {
  const fm::CheckStates s = fm::check_click(states(), id, g_check.exclusive);
  for (int i = 0; i < 2; ++i)
    if (HWND b = static_cast<HWND>(box_window(i)))
      SendMessageA(b, BM_SETCHECK, (i == 0 ? s.first : s.second) ? BST_CHECKED : BST_UNCHECKED, 0);
  if (g_check.word) *g_check.word = s.word;
}

LRESULT CALLBACK dialog_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // Taken before WM_NCDESTROY clears the field, so that this last message still reaches the
  // original procedure.
  WNDPROC previous = g_check.previous;
  if (m == WM_COMMAND && HIWORD(wp) == BN_CLICKED && (LOWORD(wp) == kFirstBox || LOWORD(wp) == kSecondBox)) {
    click(LOWORD(wp));
    return 0;
  }
  if (m == WM_NCDESTROY && previous) {
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    g_check.previous = nullptr;
    g_check.dialog = nullptr;
  }
  return previous ? CallWindowProcA(previous, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// Gives the control's place in the dialog's client coordinates. The RECT is mapped as two points;
// a control that does not exist gives an empty rectangle.
RECT child_rect(HWND dialog, int id) {
  RECT r{};
  if (HWND c = GetDlgItem(dialog, id)) {
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
  }
  return r;
}

HWND make_box(HWND parent, int id, const std::string &caption, bool has_caption, const RECT &r, HFONT font) {
  HWND b = CreateWindowExA(0, "button", has_caption ? caption.c_str() : nullptr,
                           WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_CHECKBOX, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           static_cast<HINSTANCE>(mw_globals_get()->instance), nullptr);
  if (b && font) SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  if (b) qap_window_notify(id == kFirstBox ? QAP_WINDOW_FILE_BOX_FIRST : QAP_WINDOW_FILE_BOX_SECOND, b);
  return b;
}

// A system of the Windows 3.x look has no explorer dialogs.
bool old_style() { return LOBYTE(LOWORD(GetVersion())) == 3; }

void add_boxes(HWND hook_dialog, const OPENFILENAMEA *ofn) {
  // The pointer is the address of the checks variable in mw_file_dialog, which stays alive because
  // the dialog call blocks until it is closed.
  g_check.word = reinterpret_cast<int *>(ofn->lCustData);
  const int wanted = g_check.word ? *g_check.word : 0;
  // The word changes its meaning here: on entry it says which boxes to show, afterwards which are
  // ticked. The request must be saved in wanted first; with no click the result stays 0.
  if (g_check.word) *g_check.word = 0;
  int exclusive = 0;
  fbx_check_exclusive(&exclusive);
  g_check.exclusive = exclusive != 0;
  const char *labels[2] = {nullptr, nullptr};
  fbx_check_labels(&labels[0], &labels[1]);
  const int ids[2] = {kFirstBox, kSecondBox};

  if (!(ofn->Flags & OFN_EXPLORER)) {
    // The old dialog is the hook's own window: the boxes go at fixed dialog
    // units of its font (its messages reach the hook).
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(hook_dialog, WM_GETFONT, 0, 0));
    TEXTMETRICA tm{};
    HDC dc = GetDC(hook_dialog);
    HGDIOBJ was = font ? SelectObject(dc, font) : nullptr;
    GetTextMetricsA(dc, &tm);
    if (was) SelectObject(dc, was);
    ReleaseDC(hook_dialog, dc);
    const int ax = tm.tmAveCharWidth, cy = tm.tmHeight;
    // A dialog unit is a quarter of the average character width across and an eighth of the font
    // height down. With a font 8 wide and 16 high the boxes start at x 416, y 132 and 156, and
    // measure 100 by 24 pixels.
    const int ys[2] = {66 * cy / 8, 78 * cy / 8};
    for (int i = 0; i < 2; ++i) {
      if (!(wanted & ids[i])) continue;
      const RECT r{208 * ax / 4, ys[i], 208 * ax / 4 + 50 * ax / 4, ys[i] + 12 * cy / 8};
      box_window(i) = make_box(hook_dialog, ids[i], fm::check_caption(labels[i]), labels[i] != nullptr, r, font);
    }
    return;
  }

  // The explorer dialog: the boxes go on the hidden read-only box's row of
  // the dialog itself, which grows by that row.
  HWND dialog = GetParent(hook_dialog);
  // For an explorer dialog the hook gets a child window; the dialog with the standard controls is
  // its parent.
  if (!dialog) return;
  HFONT font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  // Both rectangles are taken before the dialog is enlarged, so the layout below works from the
  // original positions.
  const RECT ro = child_rect(dialog, kReadOnlyBox), combo = child_rect(dialog, kTypeCombo);
  const int row = ro.bottom - ro.top, third = (combo.right - combo.left) / 3;
  RECT outer{};
  GetWindowRect(dialog, &outer);
  SetWindowPos(dialog, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + row,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  g_check.dialog = dialog;
  // The parent's WM_COMMAND messages do not come to the hook, so clicks on the new boxes are
  // caught by replacing the window procedure. The old one is kept for all other messages and put
  // back on WM_NCDESTROY.
  g_check.previous =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(dialog, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(dialog_proc)));
  // The first box starts at the read-only box, the second two thirds along the type list. With a
  // list at 100 that is 300 wide, the second starts at 300 and each box is 100 wide.
  const int xs[2] = {static_cast<int>(ro.left), static_cast<int>(combo.left + 2 * (combo.right - combo.left) / 3)};
  for (int i = 0; i < 2; ++i) {
    if (!(wanted & ids[i])) continue;
    const RECT r{xs[i], ro.top, xs[i] + third, ro.top + row};
    box_window(i) = make_box(dialog, ids[i], fm::check_caption(labels[i]), labels[i] != nullptr, r, font);
  }
}

UINT_PTR CALLBACK check_hook(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_INITDIALOG) add_boxes(w, reinterpret_cast<const OPENFILENAMEA *>(lp));
  // The old dialog's clicks come through the hook (the explorer dialog's
  // through its subclassed window).
  if (m == WM_COMMAND && !g_check.dialog && HIWORD(wp) == BN_CLICKED &&
      (LOWORD(wp) == kFirstBox || LOWORD(wp) == kSecondBox)) {
    click(LOWORD(wp));
    // A nonzero answer tells the old dialog that the message is dealt with; 0 leaves it to the
    // dialog's own handling.
    return 1;
  }
  return 0;
}

}  // namespace

extern "C" {

// Returns 0 when a file was chosen, kCancelled when the dialog gave none, and -1 for a missing
// request or failed allocation. On success the path and directory handed out are heap blocks that
// then belong to the caller.
int mw_file_dialog(void *data, int arg) {
  auto *req = static_cast<fbx_gui_request *>(data);
  if (!req) return -1;
  sm_flush();
  const char *pattern = req->pattern ? req->pattern : "";
  std::string filters, ext, initial, title, file;
  try {
    int length = 0;
    // The list contains NULs, so it is copied by length, with one byte more to take its terminator
    // along.
    if (const char *app = fbx_filetypes(&length)) filters.assign(app, static_cast<size_t>(length) + 1);
    else filters = fm::builtin_filters(pattern, pi_screen_extension());
    ext = fm::default_extension(filters, pattern);
    initial = req->initial ? req->initial : "";
    title = req->title && *req->title ? req->title : " ";
    file.assign(kFileChars, '\0');
    // The buffer starts out all zero and at most 255 characters are copied, so the name stays
    // terminated. The dialog shows it as the initial file name and later overwrites it with the
    // full path.
    std::strncpy(file.data(), pattern, kFileChars - 1);
  } catch (const std::bad_alloc &) {
    return -1;
  }
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = static_cast<HWND>(mw_app_modal(1));
  ofn.hInstance = static_cast<HINSTANCE>(mw_globals_get()->instance);
  ofn.lpstrFilter = filters.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = kFileChars;
  ofn.lpstrInitialDir = initial.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXTENSIONDIFFERENT | OFN_PATHMUSTEXIST;
  if (!old_style()) ofn.Flags |= OFN_EXPLORER;
  // The hook is installed only when at least one box is asked for. From then on this variable
  // carries the request in and the ticks out.
  int checks = arg & (kFirstBox | kSecondBox);
  if (checks) {
    ofn.Flags |= OFN_ENABLEHOOK;
    ofn.lpfnHook = check_hook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&checks);
  }
  const int wait = mw_wait_cursor(nullptr, 0);
  BOOL chosen;
  if (arg & 1) {
    chosen = GetSaveFileNameA(&ofn);
  } else {
    ofn.Flags |= OFN_FILEMUSTEXIST;
    chosen = GetOpenFileNameA(&ofn);
    // The hook has written the ticks into checks by now. They are passed on for the open dialog
    // only, and also when the user cancelled.
    if (ofn.Flags & OFN_ENABLEHOOK) req->buttons = checks & (kFirstBox | kSecondBox);
  }
  // The box windows went away with the dialog; the handles and the pointer to the local checks
  // must not outlive this call.
  box_window(0) = box_window(1) = nullptr;
  g_check = CheckRun{};
  mw_app_modal(0);
  mw_wait_cursor(nullptr, wait);
  // Cleared before the cancel test, so a caller that gets kCancelled or a later failure finds null
  // and not an old pointer.
  if (req->path) *req->path = nullptr;
  if (req->directory) *req->directory = nullptr;
  if (!chosen) return kCancelled;
  char *path = fm::heap_copy(file.c_str());
  const char *slash = std::strrchr(file.c_str(), '\\');
  // The directory keeps its trailing backslash: "C:\work\a.txt" gives length 8 and "C:\work\".
  // Without a backslash the directory is an empty string.
  const size_t dir_len = slash ? static_cast<size_t>(slash - file.c_str()) + 1 : 0;
  char *dir = static_cast<char *>(sm_fmalloc(dir_len + 1));
  if (!path || !dir) {
    sm_ffree(path);
    sm_ffree(dir);
    return -1;
  }
  std::memcpy(dir, file.c_str(), dir_len);
  dir[dir_len] = '\0';
  if (req->path) *req->path = path;
  else sm_ffree(path);
  if (req->directory) *req->directory = dir;
  else sm_ffree(dir);
  sm_delay_cursor(2);
  mw_wait_cursor(nullptr, 0);
  mw_wait_cursor(nullptr, 1);
  return 0;
}

// The return value is 1 whether or not a folder was chosen; the caller learns of a choice only
// from the directory pointer, which is written on success alone and then owns a heap block.
int mw_folder_dialog(void *data, int) {
  auto *req = static_cast<fbx_gui_request *>(data);
  BROWSEINFOA info{};
  info.hwndOwner = static_cast<HWND>(mw_app_modal(1));
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  if (req && req->title && *req->title) info.lpszTitle = req->title;
  LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
  mw_app_modal(0);
  if (!chosen) return 1;
  char *path = static_cast<char *>(sm_fmalloc(MAX_PATH + 1));
  if (path) {
    path[0] = '\0';
    if (SHGetPathFromIDListA(chosen, path) && req && req->directory) {
      *req->directory = path;
      // The buffer now belongs to the caller; clearing the local pointer keeps the call below from
      // freeing it.
      path = nullptr;
    }
    sm_ffree(path);
  }
  IMalloc *shell = nullptr;
  // The item list was allocated by the shell, so it has to be freed by the shell's allocator and
  // not by the program's heap.
  if (SUCCEEDED(SHGetMalloc(&shell)) && shell) {
    shell->Free(chosen);
    shell->Release();
  }
  return 1;
}

}  // extern "C"
