// The message output service on Windows: collected output shown in a
// message box, or, while the screen manager runs, appended to the output
// window's read-only edit control.
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "foundation/inquire.h"
#include "mswin/dialogs/mw_output.h"
#include "mswin/mw_globals.h"

namespace {

// Formats messages and shows them in a message box or, when sm_inquire(I_BSNESS) is non-zero, in
// an overlapped window filled by a read-only edit control. Window text first enters the pending
// buffer of g_output and moves to the control when that buffer fills or when the posted flush
// message arrives, so several messages can share one flush. Collected text lives in the same
// record but is separate: mw_output_flush hands it to mw_output_show, which picks the way to show
// it.
constexpr const char *kClass = "Output Messages From ";
constexpr UINT kFlushMessage = WM_USER + 1;
constexpr int kMaxDeletions = 5;

mw_output_rec g_output;

HWND output_window() { return static_cast<HWND>(mw_globals_get()->output_window); }

// Leaves the collected text and its sizes alone, so creating or closing the window does not lose
// them.
void clear_window_part(mw_output_rec *rec) {
  rec->edit = nullptr;
  rec->insert_pos = 0;
  rec->overflow = 0;
  rec->pending_count = 0;
  rec->pending[0] = '\0';
  rec->flush_posted = 0;
}

int text_length(HWND edit) { return static_cast<int>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0)); }

void replace(HWND edit, int from, int to, const char *text) {
  SendMessageA(edit, EM_SETSEL, from, to);
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

// Moves the pending text into the edit control; when it runs out of space
// its oldest fifth goes (at most five times), else the text stays pending.
void flush_pending(mw_output_rec *rec) {
  HWND edit = static_cast<HWND>(rec->edit);
  if (rec->pending_count == 0 || !edit) return;
  for (int deletions = 0;; ++deletions) {
    // The edit control reports lack of room by a WM_COMMAND sent to its parent during
    // EM_REPLACESEL, so output_proc has set this flag by the time that call returns. It must be
    // cleared before each try.
    rec->overflow = 0;
    const int before = text_length(edit);
    SendMessageA(edit, EM_SETSEL, rec->insert_pos, rec->insert_pos);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(rec->pending));
    if (!rec->overflow) break;
    // A control that took part of the text before it ran out gives it back,
    // so that the retry does not write it twice.
    if (const int taken = text_length(edit) - before; taken > 0)
      replace(edit, rec->insert_pos, rec->insert_pos + taken, "");
    const int length = text_length(edit);
    // The sixth failed try, or a control that is already empty, ends the loop with the pending
    // text untouched.
    if (deletions == kMaxDeletions || length == 0) return;
    // With 30000 characters shown and 100 pending, 6000 are cut; with 300 shown a fifth is only
    // 60, so 101 are cut to make room for the pending text.
    const int cut = std::min(length, std::max(length / 5, rec->pending_count + 1));
    replace(edit, 0, cut, "");
    // The cut removed text in front of the insert position, which has to move back by the same
    // amount.
    rec->insert_pos = std::max(0, rec->insert_pos - cut);
  }
  rec->insert_pos += rec->pending_count;
  rec->pending_count = 0;
  rec->pending[0] = '\0';
  SendMessageA(edit, EM_SETSEL, rec->insert_pos, rec->insert_pos);
  SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

LRESULT CALLBACK output_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  mw_output_rec *rec = &g_output;
  switch (m) {
    case WM_CREATE: {
      clear_window_part(rec);
      HWND edit = CreateWindowExA(0, "EDIT", "",
                                  WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | ES_READONLY | ES_MULTILINE,
                                  0, 0, 0, 0, w, nullptr, reinterpret_cast<LPCREATESTRUCTA>(lp)->hInstance, nullptr);
      // Returning -1 from WM_CREATE makes CreateWindowExA return null, so create_window reports
      // failure.
      if (!edit) return -1;
      rec->edit = edit;
      return 0;
    }
    case kFlushMessage:
      // Cleared before the flush, so that output added from now on posts a message of its own.
      rec->flush_posted = 0;
      flush_pending(rec);
      ShowWindow(w, IsIconic(w) ? SW_RESTORE : SW_SHOW);
      SetActiveWindow(w);
      return 0;
    case WM_COMMAND:
      // Out of memory, or (a control with a text limit) at the limit.
      if (reinterpret_cast<HWND>(lp) == rec->edit && (HIWORD(wp) == EN_ERRSPACE || HIWORD(wp) == EN_MAXTEXT))
        rec->overflow = 1;
      return 0;
    case WM_SIZE:
      // The control is one pixel larger than the client area on every side, which hides its
      // border: a 400 x 300 client area gives 402 x 302 at -1, -1.
      if (rec->edit) MoveWindow(static_cast<HWND>(rec->edit), -1, -1, LOWORD(lp) + 2, HIWORD(lp) + 2, TRUE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DESTROY:
      if (rec->edit) DestroyWindow(static_cast<HWND>(rec->edit));
      clear_window_part(rec);
      if (mw_globals_get()->output_window == w) mw_globals_get()->output_window = nullptr;
      return 0;
    default:
      return DefWindowProcA(w, m, wp, lp);
  }
}

bool create_window() {
  mw_globals *g = mw_globals_get();
  HINSTANCE instance = g->instance ? static_cast<HINSTANCE>(g->instance) : GetModuleHandleA(nullptr);
  WNDCLASSA wc{};
  wc.lpfnWndProc = output_proc;
  wc.hInstance = instance;
  wc.hIcon = static_cast<HICON>(g->app_icon);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kClass;
  // The class stays registered after the window is closed, so a second opening finds it there and
  // must go on.
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  char title[512];
  std::snprintf(title, sizeof title, "%s%s", kClass, g->app_name ? g->app_name : "");
  HWND w = CreateWindowExA(0, kClass, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
  g->output_window = w;
  return w != nullptr;
}

void append_to_window(const char *text) {
  if (!output_window() && !create_window()) return;
  mw_output_rec *rec = &g_output;
  fw::mswin::output_pend(rec, text, flush_pending);
  // A flush message already on its way will also take the text just added.
  if (rec->flush_posted) return;
  // If the message cannot be queued, it is sent directly and the text is shown before this
  // function returns.
  if (PostMessageA(output_window(), kFlushMessage, 0, 0))
    rec->flush_posted = 1;
  else
    SendMessageA(output_window(), kFlushMessage, 0, 0);
}

}  // namespace

extern "C" {

mw_output_rec *mw_output_record(void) { return &g_output; }

void mw_output_collect(const char *text) {
  mw_output_rec *rec = &g_output;
  if (fw::mswin::output_collect_text(rec, text)) return;
  // Out of memory: what was collected, then this text at once.
  mw_output_flush();
  mw_output_show("%s", text ? text : "");
}

void mw_output_flush(void) {
  mw_output_rec *rec = &g_output;
  if (!rec->collected || rec->length == 0) return;
  char *text = rec->collected;
  // The block is detached before it is shown: a message box runs its own message loop, and output
  // collected meanwhile then starts a new block instead of changing the one on display.
  rec->collected = nullptr;
  rec->capacity = rec->length = 0;
  // Passed through "%s" so that percent signs in the text are not taken as formats.
  mw_output_show("%s", text);
  std::free(text);
}

int mw_output_show(const char *format, ...) {
  // A buffer of 512 bytes, or the multiple of 512 the text needs.
  size_t size = MW_OUTPUT_PENDING_SIZE;
  char *text = nullptr;
  int n = -1;
  for (;;) {
    text = static_cast<char *>(std::malloc(size));
    if (!text) return -1;
    va_list args;
    // vsnprintf uses up the argument list, so each pass starts it again.
    va_start(args, format);
    n = std::vsnprintf(text, size, format ? format : "", args);
    va_end(args);
    if (n < 0) {
      std::free(text);
      return -1;
    }
    if (static_cast<size_t>(n) < size) break;
    std::free(text);
    // 511 characters fit the first 512 bytes; 512 characters need the zero as well and get 1024.
    size = (static_cast<size_t>(n) / MW_OUTPUT_PENDING_SIZE + 1) * MW_OUTPUT_PENDING_SIZE;
  }
  mw_globals *g = mw_globals_get();
  if (sm_inquire(I_BSNESS)) {
    append_to_window(text);
  } else if (!(g->flags & MW_F_ENDING)) {
    HWND intro = static_cast<HWND>(g->intro_window);
    HWND owner = intro && IsWindow(intro) ? intro : static_cast<HWND>(g->frame);
    MessageBoxA(owner, text, g->app_name ? g->app_name : "", MB_OK);
  }
  std::free(text);
  return n;
}

void mw_output_close(void) {
  if (HWND w = output_window(); w && IsWindow(w)) DestroyWindow(w);
  // Destroying a live window already clears this in output_proc; the line matters for a handle
  // that is no longer a window.
  mw_globals_get()->output_window = nullptr;
}

}  // extern "C"
