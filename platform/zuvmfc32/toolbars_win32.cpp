// zuvmfc32.dll toolbars: comctl32 toolbar windows docked under the frame's
// menu bar. Each toolbar's notifications go to the library's own message
// window, which answers the tips and turns a click into the frame's
// WM_COMMAND with the tool's command word. Pictures come from the driver's
// image cache through the services table (img_load, img_draw).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/zuvmfc32/zuvmfc32_internal.h"

namespace {

using img_load_fn = void *(const char *, int);
using img_release_fn = void(void *, void *);
using img_get_size_fn = int(void *, int *, int *);
using img_draw_fn = void(void *, void *, const int *, void *);

// The same name serves the class lookup, its registration, the window creation and the
// unregistering, so these must keep agreeing.
constexpr const char *kNotifyClass = "zuvtoolnotify";
// Side in pixels of a tool image when no picture reports a usable size.
constexpr int kDefaultImage = 16;
enum Kind { kButton, kToggle, kSeparator };
// The order is relied on elsewhere: set_messages in rebuild_images and the name arrays of the
// exported calls list their entries in this order. kPictures is the count, not a picture.
enum Picture { kActive, kArmed, kHot, kInactive, kPictures };

// One tool of a toolbar. The struct has no destructor that releases the pictures, so code that
// drops a tool must call release_picture on them first; moving a tool just carries the pointers
// along.
struct Tool {
  int id = 0;             // the toolbar button's own id
  unsigned command = 0;   // the driver's command word
  Kind kind = kButton;
  void *pictures[kPictures] = {};  // image-cache entries, or null
  std::string tip, label;
};

// The entry at index i of tools describes the button at index i of the window. Inserting and
// deleting touch both at the same position, and positions from callers are used for either side
// without translation.
struct Toolbar {
  HWND window = nullptr;
  std::string name;
  // Pointers to a tool, such as those from find_tool, hold only until this vector is next inserted
  // into or erased from.
  std::vector<Tool> tools;
  HIMAGELIST lists[kPictures] = {};
  bool shown = false;
};

struct State {
  // Held by pointer so that a Toolbar keeps its address when the vector grows; that address is the
  // handle given to callers.
  std::vector<std::unique_ptr<Toolbar>> toolbars;
  HWND notify = nullptr;  // the message window the toolbars report to
  // One counter serves the tools of all toolbars, which lets find_tool look up an id without
  // knowing the toolbar.
  int next_id = 1;
  // Kept here because the tooltip control reads the text through a pointer after the notification
  // has been answered; a local string would be gone by then.
  std::string tip;        // the text of the last tip asked for
};

State &st() {
  static State s;
  return s;
}

// The handle is only compared with the known addresses, not dereferenced, so null or a pointer
// that is not in the list gives null instead of a crash.
Toolbar *find(void *handle) {
  for (auto &t : st().toolbars)
    if (t.get() == handle) return t.get();
  return nullptr;
}

Toolbar *find_window(HWND w) {
  for (auto &t : st().toolbars)
    if (t->window == w) return t.get();
  return nullptr;
}

Toolbar *find_name(const char *name) {
  if (!name) return nullptr;
  for (auto &t : st().toolbars)
    if (t->name == name) return t.get();
  return nullptr;
}

// Searches separators too, since they also get ids; command turns them away itself. The owner is
// written only on a hit.
const Tool *find_tool(int id, Toolbar **owner = nullptr) {
  for (auto &t : st().toolbars)
    for (const Tool &tool : t->tools)
      if (tool.id == id) {
        if (owner) *owner = t.get();
        return &tool;
      }
  return nullptr;
}

// Accepts a null toolbar, so the exported calls can pass the result of find straight in and answer
// both mistakes with one -2.
bool valid_position(const Toolbar *t, int position) {
  return t && position >= 0 && position < static_cast<int>(t->tools.size());
}

// Null comes back for a missing name, an empty name or an absent load service, and callers store
// that as "no picture for this state".
void *load_picture(const char *name) {
  if (!name || !*name) return nullptr;
  auto load = zuv::service<img_load_fn>(MW_SVC_IMG_LOAD);
  return load ? load(name, 0) : nullptr;
}

// Takes the pointer by reference and clears it, so that a second call on the same slot does
// nothing.
void release_picture(void *&picture) {
  if (!picture) return;
  if (auto release = zuv::service<img_release_fn>(MW_SVC_IMG_RELEASE)) release(picture, nullptr);
  picture = nullptr;
}

// The picture drawn on the button face colour into a bitmap of the size.
HBITMAP render(void *picture, int width, int height) {
  // The bitmap is made compatible with the screen, not with the new memory DC: a fresh memory DC
  // holds a monochrome bitmap, and one compatible with it would lose the colours.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  // The image lists are made without a mask, so the background has to be part of the picture; it
  // matches the colour the toolbar is erased with in notify. A null picture leaves just this blank
  // face, as used for separators.
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
  if (picture)
    if (auto draw = zuv::service<img_draw_fn>(MW_SVC_IMG_DRAW)) {
      const int rect[4] = {0, 0, width, height};
      draw(dc, nullptr, rect, picture);
    }
  // The bitmap must be out of the DC before ImageList_Add can use it. The caller owns the returned
  // bitmap and deletes it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

// The picture shown in a state: its own, else the active one.
void *picture_for(const Tool &tool, int state) {
  return tool.pictures[state] ? tool.pictures[state] : tool.pictures[kActive];
}

// The image lists made again from the tools' pictures: image i is tool i's.
// The inactive list is set only when some tool has an inactive picture, so
// that the others are greyed by the toolbar itself; the pressed one only
// when some tool has an armed picture.
void rebuild_images(Toolbar *t) {
  int width = 0, height = 0;
  bool any = false, any_inactive = false, any_armed = false;
  auto size_of = zuv::service<img_get_size_fn>(MW_SVC_IMG_GET_SIZE);
  for (const Tool &tool : t->tools)
    for (int p = 0; p < kPictures; ++p) {
      if (!tool.pictures[p]) continue;
      any = true;
      if (p == kInactive) any_inactive = true;
      if (p == kArmed) any_armed = true;
      int w = 0, h = 0;
      // One size serves the whole toolbar: the largest width and the largest height, taken
      // separately. Pictures of 16x24 and 20x18 give 20x24. A picture whose size cannot be read
      // does not count.
      if (size_of && size_of(tool.pictures[p], &w, &h) >= 0) {
        width = std::max(width, w);
        height = std::max(height, h);
      }
    }
  if (width <= 0) width = kDefaultImage;
  if (height <= 0) height = kDefaultImage;
  // The old lists stay alive until the toolbar has been given the new ones, because a toolbar does
  // not own its image lists and would otherwise draw from destroyed handles.
  HIMAGELIST old[kPictures];
  std::copy(std::begin(t->lists), std::end(t->lists), old);
  static const UINT set_messages[kPictures] = {TB_SETIMAGELIST, TB_SETPRESSEDIMAGELIST, TB_SETHOTIMAGELIST,
                                               TB_SETDISABLEDIMAGELIST};
  SendMessageA(t->window, TB_SETBITMAPSIZE, 0, MAKELPARAM(width, height));
  for (int p = 0; p < kPictures; ++p) {
    t->lists[p] = nullptr;
    // With no picture at all, no list is made and text-only buttons get no room for an image. The
    // hot list is made whenever there is any picture, with picture_for filling the gaps from the
    // active ones.
    if (any && (p != kInactive || any_inactive) && (p != kArmed || any_armed)) {
      t->lists[p] = ImageList_Create(width, height, ILC_COLOR24, static_cast<int>(t->tools.size()), 4);
      for (const Tool &tool : t->tools) {
        // A separator gets a blank image so that the image index stays equal to the tool index.
        // With button, separator, button, the second button uses image 2; skipping the separator
        // would shift it to 1.
        HBITMAP b = render(tool.kind == kSeparator ? nullptr : picture_for(tool, p), width, height);
        ImageList_Add(t->lists[p], b, nullptr);
        if (b) DeleteObject(b);
      }
    }
    // Pressed pictures need a toolbar that knows them; the message is sent
    // only when there are some.
    if (p != kArmed || t->lists[p] || old[p]) SendMessageA(t->window, set_messages[p], 0, reinterpret_cast<LPARAM>(t->lists[p]));
  }
  // Image indices are set anew on each rebuild, since inserting or deleting a tool shifts those
  // behind it. Deleting position 1 of 4 moves tools 2 and 3 to images 1 and 2.
  for (size_t i = 0; i < t->tools.size(); ++i) {
    const Tool &tool = t->tools[i];
    if (tool.kind == kSeparator) continue;
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    // A tool that has neither an active nor an inactive picture is shown without an image, even if
    // it has a hot or armed one.
    info.iImage = tool.pictures[kActive] || tool.pictures[kInactive] ? static_cast<int>(i) : I_IMAGENONE;
    SendMessageA(t->window, TB_SETBUTTONINFOA, tool.id, reinterpret_cast<LPARAM>(&info));
  }
  for (HIMAGELIST l : old)
    if (l) ImageList_Destroy(l);
  InvalidateRect(t->window, nullptr, TRUE);
}

// The height that fits the tools: the larger of the button height and the lowest item edge, plus a
// border above and below. With buttons 22 high, a lowest edge at 24 and a border of 1, it is 26.
// Both toolbars_layout and sm_PiMfcSyncToolBar use it, and they must: if they measured
// differently, every flush would find the toolbar stale.
int toolbar_height(const Toolbar *t) {
  int height = HIWORD(SendMessageA(t->window, TB_GETBUTTONSIZE, 0, 0));
  const int count = static_cast<int>(SendMessageA(t->window, TB_BUTTONCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT r{};
    // The call fails for a hidden button, which then adds nothing to the height.
    if (SendMessageA(t->window, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r))) height = std::max<int>(height, r.bottom);
  }
  return height + 2 * GetSystemMetrics(SM_CYBORDER);
}

void relayout_frame() { zuv::frame_relayout(zuv::frame_window()); }

// A click on a tool: the frame gets WM_COMMAND with the tool's command word.
void command(int id) {
  Toolbar *owner = nullptr;
  const Tool *tool = find_tool(id, &owner);
  HWND frame = zuv::frame_window();
  if (!tool || tool->kind == kSeparator || !frame) return;
  // The send returns only after the frame has handled the command, and the handler may change or
  // destroy toolbars. Tool and owner are therefore not used after it.
  SendMessageA(frame, WM_COMMAND, tool->command, reinterpret_cast<LPARAM>(owner->window));
}

// The tip of a tool, in the text buffer of the notification.
void copy_tip(int id, char *buffer, int size) {
  const Tool *tool = find_tool(id);
  if (!tool || !buffer || size <= 0) return;
  // Cuts a long tip to size - 1 characters and ends it with a zero.
  lstrcpynA(buffer, tool->tip.c_str(), size);
}

// Answers toolbar and tooltip notifications. An id that find_tool does not know leaves the
// notification's text untouched.
LRESULT notify(LPARAM lparam) {
  auto *header = reinterpret_cast<NMHDR *>(lparam);
  switch (header->code) {
    case TBN_GETINFOTIPA: {
      auto *info = reinterpret_cast<NMTBGETINFOTIPA *>(lparam);
      copy_tip(info->iItem, info->pszText, info->cchTextMax);
      return 0;
    }
    case TBN_GETINFOTIPW: {
      auto *info = reinterpret_cast<NMTBGETINFOTIPW *>(lparam);
      const Tool *tool = find_tool(info->iItem);
      if (tool && info->pszText && info->cchTextMax > 0) {
        MultiByteToWideChar(CP_ACP, 0, tool->tip.c_str(), -1, info->pszText, info->cchTextMax);
        // MultiByteToWideChar writes no terminator when the text fills the buffer, so the last
        // character is forced to zero.
        info->pszText[info->cchTextMax - 1] = 0;
      }
      return 0;
    }
    case TTN_GETDISPINFOA: {
      auto *info = reinterpret_cast<NMTTDISPINFOA *>(lparam);
      const Tool *tool = find_tool(static_cast<int>(header->idFrom));
      if (!tool) return 0;
      st().tip = tool->tip;
      info->hinst = nullptr;
      info->lpszText = const_cast<char *>(st().tip.c_str());
      return 0;
    }
    case NM_CUSTOMDRAW: {
      // The toolbar's own background in the button face colour, whatever
      // the frame's is.
      auto *draw = reinterpret_cast<NMCUSTOMDRAW *>(lparam);
      // Only the erase stage of a known toolbar is taken over; other drawing stages go back to the
      // control. The stage is reported because the toolbar is created with TBSTYLE_CUSTOMERASE.
      if (draw->dwDrawStage != CDDS_PREERASE || !find_window(header->hwndFrom)) return CDRF_DODEFAULT;
      RECT r{};
      GetClientRect(header->hwndFrom, &r);
      FillRect(draw->hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
      // Tells the toolbar that the erasing is done, so it does not paint its own background over
      // the fill.
      return CDRF_SKIPDEFAULT;
    }
    default: return 0;
  }
}

LRESULT CALLBACK notify_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      // For a control's WM_COMMAND, lparam is the control's window and the low word of wparam the
      // button id. Messages that do not come from one of the toolbars are dropped.
      if (find_window(reinterpret_cast<HWND>(lparam))) command(LOWORD(wparam));
      return 0;
    case WM_NOTIFY: return notify(lparam);
    // Asks the controls for the ANSI forms of their notifications, which matches the char strings
    // kept for the tips.
    case WM_NOTIFYFORMAT: return NFR_ANSI;
    default: return DefWindowProcA(window, message, wparam, lparam);
  }
}

// Creates the message window on first use and again if it has been destroyed since. Null means
// that the class or the window could not be made.
HWND notify_window() {
  State &s = st();
  if (s.notify && IsWindow(s.notify)) return s.notify;
  WNDCLASSA wc{};
  // The class can still be registered when only the window is gone, and registering it twice would
  // fail.
  if (!GetClassInfoA(zuv::module_instance(), kNotifyClass, &wc)) {
    wc.lpfnWndProc = notify_proc;
    wc.hInstance = zuv::module_instance();
    wc.lpszClassName = kNotifyClass;
    if (!RegisterClassA(&wc)) return nullptr;
  }
  s.notify = CreateWindowExA(0, kNotifyClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, zuv::module_instance(),
                             nullptr);
  return s.notify;
}

// Frees what the Toolbar holds but not the Toolbar itself; the caller removes it from the list
// afterwards. The window goes before the image lists it draws from.
void free_toolbar(Toolbar *t) {
  for (Tool &tool : t->tools)
    for (void *&p : tool.pictures) release_picture(p);
  // The window is a child of the frame and is destroyed along with it, so the handle may already
  // be dead.
  if (t->window && IsWindow(t->window)) DestroyWindow(t->window);
  for (HIMAGELIST l : t->lists)
    if (l) ImageList_Destroy(l);
}

// Shared work of the three create calls. Returns 0, -2 for an unknown toolbar, or -1 when the
// control refuses the button. The position is bent to fit rather than refused: with 3 tools, both
// -1 and 7 append at 3.
int add_tool(void *toolbar, const char *toolbar_name, int position, Kind kind, int active, int indicator,
             unsigned command_word, const char *const pictures[kPictures], const char *tip, const char *label) {
  Toolbar *t = find(toolbar);
  if (!t || !t->window) return -2;
  // The toolbar takes its name from the first tool that brings one, and later names are ignored.
  // find_name works only from then on.
  if (t->name.empty() && toolbar_name) t->name = toolbar_name;
  const int count = static_cast<int>(t->tools.size());
  if (position < 0 || position > count) position = count;
  Tool tool;
  tool.id = st().next_id++;
  // Ids run from 1 to 0x7FFF and then start over, because the id of a click arrives in the 16-bit
  // low word of WM_COMMAND.
  if (st().next_id > 0x7FFF) st().next_id = 1;
  tool.command = command_word;
  tool.kind = kind;
  if (kind != kSeparator) {
    for (int p = 0; p < kPictures; ++p) tool.pictures[p] = load_picture(pictures ? pictures[p] : nullptr);
    tool.tip = tip ? tip : "";
    tool.label = label ? label : "";
  }
  TBBUTTON button{};
  button.idCommand = tool.id;
  // A button starts without an image because no list holds its picture yet; rebuild_images assigns
  // the index once the tool is in the vector.
  button.iBitmap = kind == kSeparator ? 0 : I_IMAGENONE;
  button.fsStyle = kind == kSeparator ? BTNS_SEP : kind == kToggle ? BTNS_CHECK : BTNS_BUTTON;
  // A separator is enabled and unchecked whatever the arguments say. For the other kinds, active
  // and indicator set the two bits independently.
  button.fsState = static_cast<BYTE>((kind == kSeparator || active ? TBSTATE_ENABLED : 0) |
                                     (kind != kSeparator && indicator ? TBSTATE_CHECKED : 0));
  button.iString = -1;
  if (!SendMessageA(t->window, TB_INSERTBUTTONA, position, reinterpret_cast<LPARAM>(&button))) {
    // The tool is not in the vector yet, so nothing else would release the pictures loaded for it.
    for (void *&p : tool.pictures) release_picture(p);
    return -1;
  }
  if (!tool.label.empty()) {
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<char *>(tool.label.c_str());
    SendMessageA(t->window, TB_SETBUTTONINFOA, tool.id, reinterpret_cast<LPARAM>(&info));
  }
  // Must come after the label has been sent, as the move empties tool, and before rebuild_images,
  // which reads the tools from the vector.
  t->tools.insert(t->tools.begin() + position, std::move(tool));
  rebuild_images(t);
  SendMessageA(t->window, TB_AUTOSIZE, 0, 0);
  if (t->shown) relayout_frame();
  return 0;
}

// Sends a check or enable message for the tool at a position. A separator counts as success with
// nothing sent; -1 means the control refused, -2 a bad toolbar or position.
int button_state(Toolbar *t, int position, UINT message, int on) {
  if (!valid_position(t, position)) return -2;
  const Tool &tool = t->tools[position];
  if (tool.kind == kSeparator) return 0;
  return SendMessageA(t->window, message, tool.id, MAKELPARAM(on ? TRUE : FALSE, 0)) ? 0 : -1;
}

// Changes the flag and the visibility only. Callers lay out the frame themselves, so that hiding
// several toolbars costs one layout. The toolbar does not take the focus when shown.
void show(Toolbar *t, bool on) {
  t->shown = on;
  if (t->window) ShowWindow(t->window, on ? SW_SHOWNOACTIVATE : SW_HIDE);
}

}  // namespace

namespace zuv {

// Places the shown toolbars at the top of rect, one below the other, and moves rect->top down past
// them, so the caller is left with the remaining area. A toolbar 28 high turns a rect from 0 to
// 600 into 28 to 600.
void toolbars_layout(RECT *rect) {
  for (auto &t : st().toolbars) {
    if (!t->shown || !t->window || !IsWindow(t->window)) continue;
    const int height = toolbar_height(t.get());
    SetWindowPos(t->window, nullptr, rect->left, rect->top, rect->right - rect->left, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Clamped so that a very low frame leaves an empty area, not one with its top below its
    // bottom.
    rect->top = std::min<LONG>(rect->top + height, rect->bottom);
  }
}

// The order matters: toolbars first, since they report to the message window, then that window,
// then the class, which cannot be unregistered while a window of it exists.
void toolbars_clean_up() {
  State &s = st();
  for (auto &t : s.toolbars) free_toolbar(t.get());
  s.toolbars.clear();
  if (s.notify && IsWindow(s.notify)) DestroyWindow(s.notify);
  s.notify = nullptr;
  UnregisterClassA(kNotifyClass, module_instance());
}

}  // namespace zuv

extern "C" {

// Creates an empty, hidden toolbar and returns its handle, or null on failure. The list keeps
// ownership; the handle ends with sm_PiMfcDestroyToolBar or toolbars_clean_up.
void *sm_PiMfcCreateToolBar(void *request, zuv_services services) {
  (void)request;
  HWND frame = zuv::frame_window(services);
  HWND notify = notify_window();
  if (!frame || !notify) return nullptr;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  // Registers the toolbar window class, without which the creation below fails.
  InitCommonControlsEx(&icc);
  HWND w = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                           WS_CHILD | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | TBSTYLE_CUSTOMERASE | CCS_NORESIZE |
                               CCS_NOPARENTALIGN | CCS_NODIVIDER,
                           0, 0, 0, 0, frame, nullptr, zuv::module_instance(), nullptr);
  if (!w) return nullptr;
  // The control needs the structure size before the first button is inserted.
  SendMessageA(w, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  // Redirects the notifications only; the window remains a child of the frame.
  SendMessageA(w, TB_SETPARENT, reinterpret_cast<WPARAM>(notify), 0);
  auto t = std::make_unique<Toolbar>();
  t->window = w;
  st().toolbars.push_back(std::move(t));
  return st().toolbars.back().get();
}

int sm_PiMfcDestroyToolBar(void *toolbar) {
  auto &list = st().toolbars;
  auto it = std::find_if(list.begin(), list.end(), [&](auto &t) { return t.get() == toolbar; });
  if (it == list.end()) return -2;
  // Read before the erase, which deletes the Toolbar.
  const bool was_shown = (*it)->shown;
  free_toolbar(it->get());
  list.erase(it);
  if (was_shown) relayout_frame();
  return 0;
}

// One docked toolbar at a time: the one shown replaces the others.
int sm_PiMfcDisplayToolBar(void *toolbar, zuv_services services) {
  Toolbar *t = find(toolbar);
  if (!t) return -2;
  // The others are hidden first, and the single layout at the end sees just the new one.
  for (auto &other : st().toolbars)
    if (other.get() != t && other->shown) show(other.get(), false);
  show(t, true);
  zuv::frame_relayout(zuv::frame_window(services));
  return 0;
}

int sm_PiMfcHideToolBar(zuv_services services) {
  bool any = false;
  for (auto &t : st().toolbars)
    if (t->shown) {
      show(t.get(), false);
      any = true;
    }
  // No layout when nothing was shown, so a repeated call costs nothing.
  if (any) zuv::frame_relayout(zuv::frame_window(services));
  return 0;
}

int sm_PiMfcCreateTBSeparator(void *toolbar, const char *toolbar_name, int position, unsigned command,
                              zuv_services services) {
  (void)services;
  // Passed as active, though add_tool enables separators in any case. The command word is stored
  // but never sent, since command ignores separators.
  return add_tool(toolbar, toolbar_name, position, kSeparator, 1, 0, command, nullptr, nullptr, nullptr);
}

int sm_PiMfcCreateTBbutton(void *toolbar, const char *toolbar_name, int position, int active, int indicator,
                           unsigned command, const char *active_pixmap, const char *armed_pixmap,
                           const char *hot_pixmap, const char *inactive_pixmap, const char *tool_tip,
                           const char *label, zuv_services services) {
  (void)services;
  const char *pictures[kPictures] = {active_pixmap, armed_pixmap, hot_pixmap, inactive_pixmap};
  return add_tool(toolbar, toolbar_name, position, kButton, active, indicator, command, pictures, tool_tip, label);
}

int sm_PiMfcCreateTBToggle(void *toolbar, const char *toolbar_name, int position, int active, int indicator,
                           unsigned command, const char *active_pixmap, const char *armed_pixmap,
                           const char *hot_pixmap, const char *inactive_pixmap, const char *tool_tip,
                           const char *label, zuv_services services) {
  (void)services;
  const char *pictures[kPictures] = {active_pixmap, armed_pixmap, hot_pixmap, inactive_pixmap};
  return add_tool(toolbar, toolbar_name, position, kToggle, active, indicator, command, pictures, tool_tip, label);
}

int sm_PiMfcDeleteTool(void *toolbar, int position) {
  Toolbar *t = find(toolbar);
  if (!valid_position(t, position)) return -2;
  // The control's button and the vector entry go together; if only one were removed, later
  // positions would address the wrong tool.
  SendMessageA(t->window, TB_DELETEBUTTON, position, 0);
  for (void *&p : t->tools[position].pictures) release_picture(p);
  t->tools.erase(t->tools.begin() + position);
  rebuild_images(t);
  SendMessageA(t->window, TB_AUTOSIZE, 0, 0);
  if (t->shown) relayout_frame();
  return 0;
}

int sm_PiMfcSetButtonChecked(void *toolbar, int position, int checked) {
  return button_state(find(toolbar), position, TB_CHECKBUTTON, checked);
}

int sm_PiMfcSetButtonActive(void *toolbar, int position, int active) {
  return button_state(find(toolbar), position, TB_ENABLEBUTTON, active);
}

// Each picture given replaces the tool's picture of that state; a null
// name leaves it.
int sm_PiMfcChangeButtonImage(void *toolbar, int position, const char *active_pixmap, const char *armed_pixmap,
                              const char *hot_pixmap, const char *inactive_pixmap) {
  Toolbar *t = find(toolbar);
  if (!valid_position(t, position)) return -2;
  Tool &tool = t->tools[position];
  if (tool.kind == kSeparator) return 0;
  const char *names[kPictures] = {active_pixmap, armed_pixmap, hot_pixmap, inactive_pixmap};
  for (int p = 0; p < kPictures; ++p) {
    // Null and an empty name differ: null keeps the picture, while an empty name, or one that
    // fails to load, leaves the state without its own and picture_for falls back to the active
    // one.
    if (!names[p]) continue;
    release_picture(tool.pictures[p]);
    tool.pictures[p] = load_picture(names[p]);
  }
  rebuild_images(t);
  return 0;
}

int sm_PiMfcChangeButtonTips(void *toolbar, int position, const char *text) {
  Toolbar *t = find(toolbar);
  if (!valid_position(t, position)) return -2;
  // Only the record changes. The control asks for the tip each time it is needed, so it does not
  // have to be told.
  t->tools[position].tip = text ? text : "";
  return 0;
}

int sm_PiMfcChangeButtonLabel(void *toolbar, int position, const char *text) {
  Toolbar *t = find(toolbar);
  if (!valid_position(t, position)) return -2;
  Tool &tool = t->tools[position];
  if (tool.kind == kSeparator) return 0;
  tool.label = text ? text : "";
  TBBUTTONINFOA info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_TEXT;
  info.pszText = const_cast<char *>(tool.label.c_str());
  SendMessageA(t->window, TB_SETBUTTONINFOA, tool.id, reinterpret_cast<LPARAM>(&info));
  // A new text can change the button size, so the control is measured again and a shown toolbar
  // makes the frame lay out anew.
  SendMessageA(t->window, TB_AUTOSIZE, 0, 0);
  if (t->shown) relayout_frame();
  return 0;
}

// The frame laid out again when a shown toolbar's height no longer fits its
// tools. The presentation layer calls this on every flush, before it looks
// for events: when all is in line it must send and queue nothing, or each
// flush makes the events of the next one and the event loop never runs dry.
int sm_PiMfcSyncToolBar(void *request) {
  (void)request;
  bool stale = false;
  for (auto &t : st().toolbars) {
    if (!t->shown || !t->window || !IsWindow(t->window)) continue;
    RECT r{};
    GetWindowRect(t->window, &r);
    // Layout gives the window exactly this height, so after one relayout the two agree and later
    // flushes pass here without sending anything that changes the window.
    if (r.bottom - r.top == toolbar_height(t.get())) continue;
    SendMessageA(t->window, TB_AUTOSIZE, 0, 0);
    stale = true;
  }
  if (stale) relayout_frame();
  return 0;
}

// Answers one query, chosen by code, in value or rect. Without a toolbar in the request the shown
// one is meant; an unknown handle gives -2 and does not fall back to it.
int sm_PiMfcToolBarGetInfo(void *request) {
  auto *info = static_cast<zuv_toolbar_info *>(request);
  if (!info) return -1;
  Toolbar *t = info->toolbar ? find(info->toolbar) : nullptr;
  if (!t && !info->toolbar)
    for (auto &each : st().toolbars)
      if (each->shown) t = each.get();
  if (!t) return -2;
  switch (info->code) {
    case ZUV_TBI_SHOWN: info->value = t->shown ? 1 : 0; return 0;
    case ZUV_TBI_COUNT: info->value = static_cast<int32_t>(t->tools.size()); return 0;
    case ZUV_TBI_RECT: {
      RECT r{};
      GetWindowRect(t->window, &r);
      // GetWindowRect gives screen coordinates; the rectangle is reported relative to the parent's
      // client area.
      MapWindowPoints(nullptr, GetParent(t->window), reinterpret_cast<POINT *>(&r), 2);
      info->rect = r;
      return 0;
    }
    case ZUV_TBI_CHECKED:
    case ZUV_TBI_ACTIVE:
    case ZUV_TBI_COMMAND: {
      if (!valid_position(t, info->position)) return -2;
      const Tool &tool = t->tools[info->position];
      // The command word comes from the record, while checked and enabled are asked from the
      // control, because a click on a toggle changes its state there without passing through this
      // code.
      if (info->code == ZUV_TBI_COMMAND) info->value = static_cast<int32_t>(tool.command);
      else
        info->value = SendMessageA(t->window, info->code == ZUV_TBI_CHECKED ? TB_ISBUTTONCHECKED : TB_ISBUTTONENABLED,
                                   tool.id, 0)
                          ? 1
                          : 0;
      return 0;
    }
    default: return -1;
  }
}

// Unlike the query, this needs an explicit toolbar: a null handle gives -2. Setting ZUV_TBI_SHOWN
// to nonzero also hides the other toolbars, through sm_PiMfcDisplayToolBar.
int sm_PiMfcToolBarSetInfo(void *request) {
  auto *info = static_cast<zuv_toolbar_info *>(request);
  if (!info) return -1;
  Toolbar *t = find(info->toolbar);
  if (!t) return -2;
  switch (info->code) {
    case ZUV_TBI_SHOWN:
      if (info->value) return sm_PiMfcDisplayToolBar(t, nullptr);
      show(t, false);
      relayout_frame();
      return 0;
    case ZUV_TBI_CHECKED: return sm_PiMfcSetButtonChecked(t, info->position, info->value);
    case ZUV_TBI_ACTIVE: return sm_PiMfcSetButtonActive(t, info->position, info->value);
    default: return -1;
  }
}

// Prefers the tooltip window of a shown toolbar and otherwise takes that of the first one whose
// window still exists. Null when there is none.
HWND sm_PiMwGetToolBarToolTip(zuv_services services) {
  (void)services;
  Toolbar *any = nullptr;
  for (auto &t : st().toolbars) {
    if (!t->window || !IsWindow(t->window)) continue;
    if (t->shown) return reinterpret_cast<HWND>(SendMessageA(t->window, TB_GETTOOLTIPS, 0, 0));
    if (!any) any = t.get();
  }
  return any ? reinterpret_cast<HWND>(SendMessageA(any->window, TB_GETTOOLTIPS, 0, 0)) : nullptr;
}

// The report writer's named toolbars stay docked: placing one is showing it.
int sm_PiMwFloatToolBar(const char *name, int x, int y, zuv_services services) {
  (void)x;
  (void)y;
  (void)services;
  // The result tells only whether a toolbar goes by this name.
  return find_name(name) ? 0 : -2;
}

// Works by name, so it finds a toolbar only after a tool has given it one. Showing replaces the
// other toolbars; hiding affects this one alone.
int sm_PiMwShowToolBar(const char *name, int on, zuv_services services) {
  Toolbar *t = find_name(name);
  if (!t) return -2;
  if (on) return sm_PiMfcDisplayToolBar(t, services);
  show(t, false);
  zuv::frame_relayout(zuv::frame_window(services));
  return 0;
}

}  // extern "C"
