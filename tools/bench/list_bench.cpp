// list_bench [ITEMS]: a list box filled with ITEMS occurrences (10,000 by
// default) through the driver's line op under one redraw hold, then
// scrolled while held (far jumps, each repainted at the release only),
// against a plain LB_ADDSTRING loop and LB_SETTOPINDEX scrolls with
// WM_SETREDRAW off. Prints the best time of five runs of each, the paints
// each caused and the ratio. Windows only (run under Wine).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mswin/mw_driver.h"
#include "mswin/mw_widgets.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr int kRuns = 5;
// Both runners loop i from 1 to this count, as i = 0 would ask for top 0, where a new list already
// stands.
constexpr int kScrolls = 200;

// The list box's own window procedure, saved by make_list() so that counting_proc can pass
// messages on. One variable is enough because each run destroys its list before the next is made.
WNDPROC g_list_proc = nullptr;
// Counted by counting_proc. The runners zero it after a first pump(), so the paints of showing an
// empty list are left out.
int g_paints = 0;
LRESULT CALLBACK counting_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) ++g_paints;
  return CallWindowProcA(g_list_proc, w, m, wp, lp);
}

HWND g_parent = nullptr;

// Makes a visible list under g_parent, which must exist by then, and subclasses it to count its
// paints. Returns null when the window cannot be made, which the runners turn into a Result that
// is not ok.
HWND make_list() {
  HWND w = CreateWindowExA(0, "listbox", nullptr,
                           WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_MULTIPLESEL, 0,
                           0, 300, 400, g_parent, reinterpret_cast<HMENU>(1), GetModuleHandleA(nullptr), nullptr);
  if (!w) return nullptr;
  g_list_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_proc)));
  return w;
}

// Handles what is queued and returns once nothing is left. Windows delivers WM_PAINT only when no
// other message waits, so pending repaints are done by the return.
void pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

double seconds_since(const LARGE_INTEGER &start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The far tops the scrolls go to, the same for both.
int scroll_top(int i, int items) { return static_cast<int>((static_cast<long long>(i) * 997) % (items > 1 ? items : 1)); }

struct Result {
  double seconds;
  int paints;
  bool ok;
};

// Through the driver: a driver record around the list, the line op per
// occurrence and the scroll op, all under one hold op.
Result run_driver(int items, const std::vector<std::string> &texts) {
  HWND w = make_list();
  if (!w) return {0, 0, false};
  // The three records live on the stack and point at one another, so they must outlast the driver
  // calls below. The driver gets only `record` and reaches the window through driver_data.
  pi_field_rec record{};
  mw_field_rec field{};
  mw_list_extra extra{};
  record.widget_kind = PI_WK_LIST_BOX;
  record.driver_data = &field;
  field.record = &record;
  field.extra = &extra;
  field.window = w;
  RECT item{}, client{};
  // A row can only be measured while the list holds an item, so one is added, measured and cleared
  // again before the clock starts.
  SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  SendMessageA(w, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&item));
  SendMessageA(w, LB_RESETCONTENT, 0, 0);
  GetClientRect(w, &client);
  extra.row_width = item.right - item.left;
  extra.row_height = item.bottom - item.top;
  // Whole rows only: a client height of 390 with rows of 16 gives 24. The test keeps a failed
  // measurement from dividing by zero.
  extra.visible = extra.row_height > 0 ? client.bottom / extra.row_height : 0;
  extra.held_caret = -1;
  pump();
  g_paints = 0;
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  // From here the first op that fails clears `ok`, which skips the ops after it, the release
  // included.
  bool ok = mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 1, &record) == 0;
  for (int i = 0; i < items && ok; ++i) {
    // Occurrences count from 1 while `texts` counts from 0.
    pi_lines_request q{&record, i + 1, texts[static_cast<size_t>(i)].c_str()};
    ok = mw_driver_entry(PI_OP_WIDGET_LINES, 1, &q) == 0;
  }
  // With 10,000 items the tops run 997, 1994 and so on, wrap to 967 at i = 11 and end at 9400 for
  // i = 200.
  for (int i = 1; i <= kScrolls && ok; ++i) ok = mw_driver_entry(PI_OP_WIDGET_SCROLL, scroll_top(i, items), &record) == 0;
  ok = ok && mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 0, &record) == 0;
  // Pumped before the clock is read, so the repaint at the release is part of the time.
  pump();
  const double took = seconds_since(start);
  // The last top is limited to the last full page: with 30 items and 24 visible rows, scroll_top()
  // gives 20 but the list can only stand at 6. Both the control's count and the driver's own must
  // match.
  ok = ok && SendMessageA(w, LB_GETCOUNT, 0, 0) == items && extra.count == items &&
       SendMessageA(w, LB_GETTOPINDEX, 0, 0) == std::min(scroll_top(kScrolls, items), std::max(0, items - extra.visible));
  const int paints = g_paints;
  DestroyWindow(w);
  return {took, paints, ok};
}

// Plain: redrawing off, LB_ADDSTRING per item, LB_SETTOPINDEX per scroll,
// redrawing on and the whole list repainted.
Result run_plain(int items, const std::vector<std::string> &texts) {
  HWND w = make_list();
  if (!w) return {0, 0, false};
  pump();
  g_paints = 0;
  LARGE_INTEGER start;
  QueryPerformanceCounter(&start);
  SendMessageA(w, WM_SETREDRAW, FALSE, 0);
  for (int i = 0; i < items; ++i)
    SendMessageA(w, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[static_cast<size_t>(i)].c_str()));
  for (int i = 1; i <= kScrolls; ++i) SendMessageA(w, LB_SETTOPINDEX, scroll_top(i, items), 0);
  SendMessageA(w, WM_SETREDRAW, TRUE, 0);
  // Turning redraw back on does not repaint what changed meanwhile, so the whole list is
  // invalidated for pump() to paint.
  InvalidateRect(w, nullptr, TRUE);
  pump();
  const double took = seconds_since(start);
  const bool ok = SendMessageA(w, LB_GETCOUNT, 0, 0) == items;
  const int paints = g_paints;
  DestroyWindow(w);
  return {took, paints, ok};
}

}  // namespace

int main(int argc, char **argv) {
  const char *usage =
      "usage: list_bench [ITEMS]\n"
      "  fills a list box with ITEMS occurrences (10000) through the driver's line op\n"
      "  under one redraw hold and scrolls it held, against LB_ADDSTRING with\n"
      "  WM_SETREDRAW off; prints times, paints and their ratio\n";
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(usage);
  if (argc > 2) return fw::tools::wrong_use(usage);
  const int items = argc > 1 ? std::atoi(argv[1]) : 10000;
  // Text that is no number becomes 0 in atoi and is turned down here too.
  if (items <= 0 || items > 1000000) return fw::tools::wrong_use(usage);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ListBenchParent";
  RegisterClassA(&wc);
  g_parent = CreateWindowExA(0, wc.lpszClassName, "list_bench", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400,
                             500, nullptr, nullptr, wc.hInstance, nullptr);
  if (!g_parent) {
    std::fprintf(stderr, "list_bench: no window\n");
    return 1;
  }
  // The lists are children of this window and get no WM_PAINT while it is hidden.
  ShowWindow(g_parent, SW_SHOWNORMAL);
  std::vector<std::string> texts;
  texts.reserve(static_cast<size_t>(items));
  // Built once, outside the timed parts, so both runners insert the same strings.
  for (int i = 1; i <= items; ++i) texts.push_back("occurrence " + std::to_string(i) + "      ");

  // The huge start time lets the first run replace it.
  Result driver{1e30, 0, true}, plain{1e30, 0, true};
  for (int run = 0; run < kRuns; ++run) {
    const Result d = run_driver(items, texts);
    const Result p = run_plain(items, texts);
    if (!d.ok || !p.ok) {
      std::fprintf(stderr, "list_bench: run %d went wrong (driver %d, plain %d)\n", run + 1, d.ok, p.ok);
      return 1;
    }
    // The whole Result is taken over, so the paints reported are those of the fastest run.
    if (d.seconds < driver.seconds) driver = d;
    if (p.seconds < plain.seconds) plain = p;
  }
  std::printf("items %d, scrolls %d, best of %d\n", items, kScrolls, kRuns);
  std::printf("driver ops under one hold: %.3f s, %d paint(s)\n", driver.seconds, driver.paints);
  std::printf("LB_ADDSTRING, redraw off:  %.3f s, %d paint(s)\n", plain.seconds, plain.paints);
  const double ratio = plain.seconds > 0 ? driver.seconds / plain.seconds : 0;
  std::printf("ratio %.2f (goal at most 1.5)\n", ratio);
  DestroyWindow(g_parent);
  // Status 3 means the runs worked but missed the goal, by time or by more than one paint; 1 is
  // kept for a failure.
  return ratio <= 1.5 && driver.paints <= 1 ? 0 : 3;
}
