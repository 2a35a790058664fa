// zuvmfc32.dll splitters: one splitter window per frameset of a shown form,
// a pane window per cell and draggable bars between them. A form whose
// screen a pane shows is made as a child of the pane. Row heights and column
// widths are exchanged with the frameset's size edits (pixels, "%d"; empty:
// an equal share of what the set ones leave) through the services table.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/splitters.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "pi/pi_form.h"
#include "pi/pi_splitters.h"
#include "platform/zuvmfc32/zuvmfc32_internal.h"

namespace {

using edit_data_fn = const uint8_t *(ext_node *const *, int, int, int *);
using edit_set_fn = int(ext_node **, int, int, const void *, int);

constexpr const char *kSplitterClass = "zuvsplitter";
constexpr const char *kPaneClass = "zuvsplitpane";
constexpr const char *kFormClass = "zuvform";
constexpr int kRowHeightEdit = 117, kColWidthEdit = 118;
constexpr int kBar = 5;  // the width of a bar between panes

struct Splitter {
  pi_splitter_rec *record = nullptr;
  HWND window = nullptr;
  int rows = 1, cols = 1;
  std::vector<int> heights, widths;            // wanted; 0: a share of the rest
  std::vector<int> shown_heights, shown_widths;  // as laid out
  std::vector<HWND> panes;                     // row after row
  std::vector<HWND> forms;                     // the form shown in each pane, or null
  int drag = -1;                               // the bar being dragged: rows first, then columns
  int drag_from = 0;                           // the pointer where the drag started
};

struct State {
  std::vector<std::unique_ptr<Splitter>> splitters;
  HINSTANCE class_instance = nullptr;  // where the classes are registered
};

State &st() {
  static State s;
  return s;
}

Splitter *by_record(void *record) {
  for (auto &s : st().splitters)
    if (s->record == record) return s.get();
  return nullptr;
}

Splitter *by_window(HWND w) {
  for (auto &s : st().splitters)
    if (s->window == w) return s.get();
  return nullptr;
}

Splitter *by_frameset(const split_splitter *f) {
  for (auto &s : st().splitters)
    if (s->record && s->record->frameset == f) return s.get();
  return nullptr;
}

// Sizes for n parts in total pixels less the bars: set ones as asked, the
// others sharing what is left; the last part takes the rounding.
std::vector<int> share(const std::vector<int> &wanted, int total) {
  const int n = static_cast<int>(wanted.size());
  std::vector<int> out(n, 0);
  if (n == 0) return out;
  const int room = std::max(0, total - kBar * (n - 1));
  int open = 0;
  for (int w : wanted)
    if (w <= 0) ++open;
  int left = room;
  for (int i = 0; i < n; ++i) {
    if (wanted[i] > 0) out[i] = std::min(wanted[i], left);
    left -= out[i];
  }
  int last = n - 1;
  if (open > 0) {
    const int each = left / open;
    for (int i = 0; i < n; ++i)
      if (wanted[i] <= 0) {
        out[i] = each;
        last = i;
      }
    out[last] += left - each * open;
  } else {
    out[last] += left;  // the set sizes fill the room exactly
  }
  return out;
}

// Panes placed by the current sizes; each pane fits its children itself.
void layout(Splitter *s) {
  if (!s->window) return;
  RECT client{};
  GetClientRect(s->window, &client);
  s->shown_heights = share(s->heights, client.bottom);
  s->shown_widths = share(s->widths, client.right);
  int y = 0;
  for (int r = 0; r < s->rows; ++r) {
    int x = 0;
    for (int c = 0; c < s->cols; ++c) {
      HWND pane = s->panes[static_cast<size_t>(r * s->cols + c)];
      MoveWindow(pane, x, y, s->shown_widths[c], s->shown_heights[r], TRUE);
      x += s->shown_widths[c] + kBar;
    }
    y += s->shown_heights[r] + kBar;
  }
  InvalidateRect(s->window, nullptr, TRUE);
}

void fill_parent(HWND child) {
  RECT r{};
  GetClientRect(GetParent(child), &r);
  MoveWindow(child, 0, 0, r.right, r.bottom, TRUE);
}

// The bar under a point: rows' bars 0 .. rows-2, then columns' bars.
int bar_at(const Splitter *s, int x, int y) {
  int pos = 0;
  for (int r = 0; r + 1 < s->rows && r < static_cast<int>(s->shown_heights.size()); ++r) {
    pos += s->shown_heights[r];
    if (y >= pos && y < pos + kBar) return r;
    pos += kBar;
  }
  pos = 0;
  for (int c = 0; c + 1 < s->cols && c < static_cast<int>(s->shown_widths.size()); ++c) {
    pos += s->shown_widths[c];
    if (x >= pos && x < pos + kBar) return s->rows - 1 + c;
    pos += kBar;
  }
  return -1;
}

// A bar dragged by delta pixels: the two parts beside it change, the others
// keep their size.
void move_bar(Splitter *s, int bar, int delta) {
  const bool row = bar < s->rows - 1;
  const int i = row ? bar : bar - (s->rows - 1);
  std::vector<int> &shown = row ? s->shown_heights : s->shown_widths;
  std::vector<int> &wanted = row ? s->heights : s->widths;
  if (i + 1 >= static_cast<int>(shown.size())) return;
  const int both = shown[i] + shown[i + 1];
  const int first = std::clamp(shown[i] + delta, 0, both);
  wanted = shown;
  wanted[i] = first;
  wanted[i + 1] = both - first;
  layout(s);
}

LRESULT CALLBACK splitter_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Splitter *s = by_window(w);
  if (!s) return DefWindowProcA(w, m, wp, lp);
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  switch (m) {
    case WM_SIZE: layout(s); return 0;
    case WM_SETCURSOR: {
      POINT p{};
      GetCursorPos(&p);
      ScreenToClient(w, &p);
      const int bar = s->drag >= 0 ? s->drag : bar_at(s, p.x, p.y);
      if (bar < 0) break;
      SetCursor(LoadCursor(nullptr, bar < s->rows - 1 ? IDC_SIZENS : IDC_SIZEWE));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      s->drag = bar_at(s, x, y);
      if (s->drag >= 0) {
        s->drag_from = s->drag < s->rows - 1 ? y : x;
        SetCapture(w);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (s->drag >= 0 && (wp & MK_LBUTTON)) {
        const int at = s->drag < s->rows - 1 ? y : x;
        move_bar(s, s->drag, at - s->drag_from);
        s->drag_from = at;
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (s->drag >= 0) {
        s->drag = -1;
        if (m == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

// A pane keeps its children (a form, a nested splitter) filling it.
LRESULT CALLBACK pane_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_SIZE)
    for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) fill_parent(child);
  return DefWindowProcA(w, m, wp, lp);
}

bool register_classes(HINSTANCE instance) {
  State &state = st();
  if (state.class_instance) return true;
  if (!instance) instance = zuv::module_instance();
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = splitter_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kSplitterClass;
  if (!RegisterClassA(&wc)) return false;
  wc.style = 0;
  wc.lpfnWndProc = pane_proc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kPaneClass;
  if (!RegisterClassA(&wc)) {
    UnregisterClassA(kSplitterClass, instance);
    return false;
  }
  state.class_instance = instance;
  return true;
}

// The window a frameset's splitter goes in: the pane of the outer splitter
// for a nested one, else the form's drawing window.
HWND parent_of(const pi_splitter_rec *rec) {
  const split_splitter *f = rec->frameset;
  if (f->nested_in) {
    const split_splitter *outer_f = f->nested_in->splitter;
    Splitter *outer = outer_f ? by_frameset(outer_f) : nullptr;
    if (!outer || !outer->window || !outer_f->cells) return nullptr;
    const long i = f->nested_in - outer_f->cells;
    return i >= 0 && i < static_cast<long>(outer->panes.size()) ? outer->panes[static_cast<size_t>(i)] : nullptr;
  }
  const auto *form = rec->form ? static_cast<const mw_form_rec *>(rec->form->head.driver_data) : nullptr;
  if (!form) return nullptr;
  return static_cast<HWND>(form->drawing_window ? form->drawing_window : form->window);
}

void destroy_windows(Splitter *s) {
  if (s->window && IsWindow(s->window)) DestroyWindow(s->window);
  s->window = nullptr;
  s->panes.clear();
  std::fill(s->forms.begin(), s->forms.end(), nullptr);
}

void forget(Splitter *s) {
  destroy_windows(s);
  auto &list = st().splitters;
  list.erase(std::remove_if(list.begin(), list.end(), [&](auto &p) { return p.get() == s; }), list.end());
}

// The pane that shows a screen: the splitter and the cell index.
Splitter *pane_of_screen(const scr_record *screen, size_t *cell) {
  if (!screen) return nullptr;
  for (auto &s : st().splitters) {
    const split_splitter *f = s->record ? s->record->frameset : nullptr;
    if (!s->window || !f || !f->cells) continue;
    for (size_t i = 0; i < s->panes.size(); ++i)
      if (f->cells[i].shows == reinterpret_cast<const obj_header *>(screen)) {
        *cell = i;
        return s.get();
      }
  }
  return nullptr;
}

std::vector<int> read_sizes(ext_node *const *ext, int type, int n) {
  std::vector<int> sizes(static_cast<size_t>(n), 0);
  auto data = zuv::service<edit_data_fn>(MW_SVC_EXT_EDIT_DATA);
  for (int i = 0; data && i < n; ++i) {
    int len = 0;
    const uint8_t *d = data(ext, type, i, &len);
    if (!d || len <= 0) continue;
    const std::string text(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), len));
    const long v = std::strtol(text.c_str(), nullptr, 10);
    sizes[static_cast<size_t>(i)] = v > 0 && v < 0x8000 ? static_cast<int>(v) : 0;
  }
  return sizes;
}

int write_sizes(ext_node **ext, int type, const std::vector<int> &sizes) {
  auto set = zuv::service<edit_set_fn>(MW_SVC_EXT_EDIT_SET);
  if (!set) return -1;
  for (size_t i = 0; i < sizes.size(); ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", sizes[i]);
    if (set(ext, type, static_cast<int>(i), text, 0) < 0) return -1;
  }
  return 0;
}

}  // namespace

namespace zuv {

void splitters_clean_up() {
  State &state = st();
  while (!state.splitters.empty()) forget(state.splitters.back().get());
  if (state.class_instance) {
    UnregisterClassA(kSplitterClass, state.class_instance);
    UnregisterClassA(kPaneClass, state.class_instance);
    state.class_instance = nullptr;
  }
}

}  // namespace zuv

extern "C" {

int sm_PiMwRegisterSplitter(HINSTANCE instance, zuv_services services) {
  if (!register_classes(instance)) return -1;
  // The presentation layer's splitter handler goes in front of the core's
  // object hook.
  if (auto install = zuv::service<void()>(MW_SVC_SPLITTER_INSTALL, services)) install();
  return 0;
}

// The library's record of a frameset; refused (-1) without one.
int sm_PiMwSplitterCreateExt(void *request, zuv_services services) {
  (void)services;
  auto *rec = static_cast<pi_splitter_rec *>(request);
  if (!rec || !rec->frameset) return -1;
  const split_splitter *f = rec->frameset;
  if (f->rows < 1 || f->cols < 1 || f->rows > SPLIT_MAX || f->cols > SPLIT_MAX) return -1;
  if (by_record(rec)) return 0;
  auto s = std::make_unique<Splitter>();
  s->record = rec;
  s->rows = f->rows;
  s->cols = f->cols;
  s->heights.assign(static_cast<size_t>(f->rows), 0);
  s->widths.assign(static_cast<size_t>(f->cols), 0);
  st().splitters.push_back(std::move(s));
  return 0;
}

// The splitter window with its panes: 0, -1 without the library's record or
// when a window cannot be made, -2 when there is no window to put it in.
int sm_PiMwSplitterCreate(void *request) {
  Splitter *s = by_record(request);
  if (!s) return -1;
  if (s->window) return 0;
  HWND parent = parent_of(s->record);
  if (!parent || !IsWindow(parent)) return -2;
  if (!register_classes(nullptr)) return -1;
  const HINSTANCE instance = st().class_instance;
  s->window = CreateWindowExA(0, kSplitterClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0, 0, parent,
                              nullptr, instance, nullptr);
  if (!s->window) return -1;
  s->heights = read_sizes(&s->record->frameset->ext, kRowHeightEdit, s->rows);
  s->widths = read_sizes(&s->record->frameset->ext, kColWidthEdit, s->cols);
  s->forms.assign(static_cast<size_t>(s->rows * s->cols), nullptr);
  for (int i = 0; i < s->rows * s->cols; ++i) {
    HWND pane = CreateWindowExA(0, kPaneClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0,
                                0, s->window, reinterpret_cast<HMENU>(static_cast<intptr_t>(i + 1)), instance, nullptr);
    if (!pane) {
      destroy_windows(s);
      return -1;
    }
    s->panes.push_back(pane);
  }
  fill_parent(s->window);
  layout(s);
  return 0;
}

int sm_PiMwSplitterDestroy(void *splitter, int how) {
  Splitter *s = by_record(splitter);
  if (!s) return 0;
  if (how) forget(s);
  else destroy_windows(s);
  return 0;
}

int sm_PiMwSplitterDestroyExt(void *request) {
  if (Splitter *s = by_record(request)) forget(s);
  return 0;
}

HWND sm_PiMwSplitterCreateFIP(void *form_record, HWND *drawing_window, zuv_services services) {
  if (drawing_window) *drawing_window = nullptr;
  auto *r = static_cast<mw_form_rec *>(form_record);
  if (!r || !r->form) return nullptr;
  size_t cell = 0;
  Splitter *s = pane_of_screen(r->form->screen, &cell);
  if (!s) return nullptr;
  zuv_services table = services ? services : zuv::kept_services();
  const auto *globals = static_cast<const mw_globals *>(table ? table[MW_SVC_GLOBALS] : nullptr);
  const auto instance = static_cast<HINSTANCE>(globals ? globals->instance : nullptr);
  WNDCLASSA wc{};
  if (!GetClassInfoA(instance, kFormClass, &wc)) return nullptr;
  HWND pane = s->panes[cell];
  RECT area{};
  GetClientRect(pane, &area);
  HWND w = CreateWindowExA(0, kFormClass, "", WS_CHILD | WS_HSCROLL | WS_VSCROLL | WS_CLIPSIBLINGS, 0, 0, area.right,
                           area.bottom, pane, nullptr, instance, r);
  if (!w) return nullptr;
  s->forms[cell] = w;
  if (drawing_window) *drawing_window = w;
  return w;
}

int sm_PiMwSplitterDestroyFIP(HWND window) {
  if (!window) return 0;
  for (auto &s : st().splitters)
    for (HWND &form : s->forms)
      if (form == window) {
        form = nullptr;
        DestroyWindow(window);
        return 1;
      }
  return 0;
}

// The innermost shown pane under the request's point: its index, or -1.
int sm_PiMwSplitterGetPane(void *request, zuv_services services) {
  (void)services;
  auto *q = static_cast<split_pane_request *>(request);
  if (!q) return -1;
  q->frameset = nullptr;
  q->pane = nullptr;
  q->row = q->col = -1;
  const POINT at{q->x, q->y};
  Splitter *found = nullptr;
  size_t cell = 0;
  for (auto &s : st().splitters) {
    const split_splitter *f = s->record ? s->record->frameset : nullptr;
    if (!s->window || !f || !f->cells || !IsWindowVisible(s->window)) continue;
    for (size_t i = 0; i < s->panes.size(); ++i) {
      RECT r{};
      if (!GetWindowRect(s->panes[i], &r) || !PtInRect(&r, at)) continue;
      // A nested splitter lies inside its outer pane: the inner pane wins.
      if (!found || IsChild(found->panes[cell], s->panes[i])) {
        found = s.get();
        cell = i;
      }
    }
  }
  if (!found) return -1;
  split_splitter *f = found->record->frameset;
  q->frameset = f;
  q->pane = &f->cells[cell];
  q->row = static_cast<int32_t>(cell) / found->cols;
  q->col = static_cast<int32_t>(cell) % found->cols;
  return static_cast<int>(cell);
}

// The form's splitters fit its window again (nested ones follow their panes).
int sm_PiMwSplitterRecalcLayout(void *splitter, zuv_services services) {
  (void)services;
  auto *form = static_cast<pi_form_rec *>(splitter);
  for (auto &s : st().splitters)
    if (s->window && s->record && s->record->form == form && !s->record->frameset->nested_in) fill_parent(s->window);
  return 0;
}

// The sizes shown are written to the frameset's size edits.
int sm_PiMwSplitterGetSizes(void *request) {
  Splitter *s = by_record(request);
  if (!s || !s->window) return -1;
  ext_node **ext = &s->record->frameset->ext;
  if (write_sizes(ext, kRowHeightEdit, s->shown_heights) < 0) return -1;
  return write_sizes(ext, kColWidthEdit, s->shown_widths);
}

// The frameset's size edits are read and the panes laid out by them.
int sm_PiMwSplitterSetSizes(void *request) {
  Splitter *s = by_record(request);
  if (!s || !s->window) return -1;
  s->heights = read_sizes(&s->record->frameset->ext, kRowHeightEdit, s->rows);
  s->widths = read_sizes(&s->record->frameset->ext, kColWidthEdit, s->cols);
  layout(s);
  return 0;
}

}  // extern "C"
