// zuvmfc32.dll as the window driver uses it: its exports, the windows it
// answers for, the toolbars, the bars' share of the frame, the splitters and
// forms in their panes.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <tuple>

#include "display/splitters.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "pi/pi_form.h"
#include "pi/pi_splitters.h"
#include "platform/zuvmfc32/services_slots.h"
#include "platform/zuvmfc32/zuvmfc32.h"

namespace {

// The test's own engine services: a splitter-install counter, pictures that
// are plain colours by name, and size edits kept in a map.
int g_installs = 0;
// Goes into the splitter-install slot. sm_PiMwRegisterSplitter calls it after its classes are
// registered, so the count tells whether the handler was installed.
void count_install() { ++g_installs; }

struct Picture {
  COLORREF colour;
};
// A map's elements stay where they are, so picture_load can hand out the address of an entry as
// the picture handle.
std::map<std::string, Picture> g_pictures = {
    {"red", {RGB(255, 0, 0)}}, {"green", {RGB(0, 255, 0)}}, {"blue", {RGB(0, 0, 255)}}, {"grey", {RGB(90, 90, 90)}}};
int g_releases = 0;
// A null name is replaced before the lookup, since a std::string cannot be built from a null
// pointer. An unknown name gives null, meaning no picture.
void *picture_load(const char *name, int) {
  auto it = g_pictures.find(name ? name : "");
  return it == g_pictures.end() ? nullptr : &it->second;
}
// Nothing is freed here, because the pictures belong to g_pictures. The count alone lets a test
// check that each picture taken is given back.
void picture_release(void *, void *) { ++g_releases; }
// Width and height differ on purpose of the check: 20 by 18 would show up as 18 by 20 in the image
// list if the two were exchanged.
int picture_size(void *, int *w, int *h) {
  *w = 20;
  *h = 18;
  return 0;
}
// The rectangle comes as left, top, right, bottom, in the order of a RECT. The brush is made and
// deleted within the call, so repeated drawing holds no GDI objects.
void picture_draw(void *dc, void *, const int *rect, void *picture) {
  RECT r{rect[0], rect[1], rect[2], rect[3]};
  HBRUSH b = CreateSolidBrush(static_cast<Picture *>(picture)->colour);
  FillRect(static_cast<HDC>(dc), &r, b);
  DeleteObject(b);
}

// Keyed by the address of the extension list's head pointer, the edit type (117 row heights, 118
// column widths) and the row or column number. A lookup succeeds only with the address of the same
// ext member that the library passes.
std::map<std::tuple<const void *, int, int>, std::string> g_edits;
// The length includes the terminating zero, which read_sizes cuts off with strnlen. A missing
// entry gives null, which the splitter takes as size 0: a share of what is left. The pointer
// returned is good until that entry is changed or erased.
const uint8_t *edit_data(ext_node *const *list, int type, int key, int *len) {
  auto it = g_edits.find({list, type, key});
  if (it == g_edits.end()) return nullptr;
  *len = static_cast<int>(it->second.size()) + 1;
  return reinterpret_cast<const uint8_t *>(it->second.c_str());
}
// The data is read as a zero-terminated string and copied. Returning 0 matters, because
// write_sizes stops at the first negative answer.
int edit_set(ext_node **list, int type, int key, const void *data, int) {
  g_edits[{list, type, key}] = static_cast<const char *>(data);
  return 0;
}

// The services table as the driver would hand it over; slots not set here stay null. The globals
// slot points into the object itself, so a copied Table would still refer to the globals of the
// one it was copied from.
struct Table {
  void *slots[MW_SVC_COUNT] = {};
  mw_globals globals{};
  Table() {
    slots[MW_SVC_SPLITTER_INSTALL] = reinterpret_cast<void *>(count_install);
    slots[MW_SVC_IMG_LOAD] = reinterpret_cast<void *>(picture_load);
    slots[MW_SVC_IMG_RELEASE] = reinterpret_cast<void *>(picture_release);
    slots[MW_SVC_IMG_GET_SIZE] = reinterpret_cast<void *>(picture_size);
    slots[MW_SVC_IMG_DRAW] = reinterpret_cast<void *>(picture_draw);
    slots[MW_SVC_EXT_EDIT_DATA] = reinterpret_cast<void *>(edit_data);
    slots[MW_SVC_EXT_EDIT_SET] = reinterpret_cast<void *>(edit_set);
    slots[MW_SVC_GLOBALS] = &globals;
    // sm_PiMwSplitterCreateFIP looks up the class "zuvform" under this instance, so it has to be
    // the module with which register_test_classes registers it.
    globals.instance = GetModuleHandleA(nullptr);
  }
};

// The frame: it notes the commands and size messages it gets.
struct FrameLog {
  int commands = 0;
  WPARAM command = 0;
  LPARAM command_from = 0;
  int sizes = 0;
} g_frame_log;

// A command is counted and answered here, while a size message is counted and still gets its
// default handling. The Splitters tests use this class for their form window too, so the log is
// not tied to one window.
LRESULT CALLBACK frame_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) {
    ++g_frame_log.commands;
    g_frame_log.command = wp;
    g_frame_log.command_from = lp;
    return 0;
  }
  if (m == WM_SIZE) ++g_frame_log.sizes;
  return DefWindowProcA(w, m, wp, lp);
}

// The driver's form class: it keeps its creation record in the user word.
LRESULT CALLBACK form_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // lp is a CREATESTRUCTA in the creation messages and something else in others, so the record has
  // to be taken here. A test later reads it back from the user word.
  if (m == WM_NCCREATE)
    SetWindowLongPtrA(w, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA *>(lp)->lpCreateParams));
  return DefWindowProcA(w, m, wp, lp);
}

// SetUp runs for each test, but a window class stays registered in the process and a second
// registration under the same name fails, hence the flag. The name "zuvform" must match the class
// sm_PiMwSplitterCreateFIP asks for.
void register_test_classes() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = frame_proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "zuvtestframe";
  RegisterClassA(&wc);
  wc.lpfnWndProc = form_proc;
  wc.lpszClassName = "zuvform";
  RegisterClassA(&wc);
}

// A frame with a status bar child, both the test's windows.
class SupportLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters and edits are globals shared by the tests, so each test has to start them
    // afresh.
    g_installs = 0;
    g_releases = 0;
    g_frame_log = {};
    g_edits.clear();
    register_test_classes();
    // A popup without a border has a client area as large as its window, so the 600 by 400 given
    // here are the numbers the area checks start from.
    frame = CreateWindowA("zuvtestframe", "frame", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 600, 400, nullptr, nullptr,
                          nullptr, nullptr);
    // The bar fills the bottom of the frame: 378 + 22 = 400.
    bar = CreateWindowA("STATIC", "bar", WS_CHILD | WS_VISIBLE, 0, 378, 600, 22, frame, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame && bar);
    // The library gets to know the frame through the globals, so it is entered before the first
    // call into the library.
    table.globals.frame = frame;
    sm_PiMfcInitToolBar(table.slots);
    ShowWindow(frame, SW_SHOWNOACTIVATE);  // a bar counts only while it can be seen
  }
  // The library lets go of its windows while the frame still exists. Some tests have already
  // called the clean-up themselves, so it must bear being run twice.
  void TearDown() override {
    sm_PiMfcCleanUp(table.slots);
    if (IsWindow(frame)) DestroyWindow(frame);
  }
  // The library cuts the rectangle down in place: it goes in as the whole frame and comes back as
  // what the bars leave.
  RECT area() {
    RECT r{0, 0, 600, 400};
    EXPECT_EQ(sm_PiMfcGetClientRect(&r, table.slots), 1);
    return r;
  }
  int area_height() {
    RECT r = area();
    return r.bottom - r.top;
  }
  Table table;
  HWND frame = nullptr, bar = nullptr;
};

TEST(SupportLibraryExports, EveryNameTheDriverCalls) {
  // GetModuleHandleA finds a module that is already loaded and loads nothing itself, so null here
  // means the program was linked without the import.
  HMODULE dll = GetModuleHandleA("zuvmfc32.dll");
  ASSERT_NE(dll, nullptr) << "the test program does not import zuvmfc32.dll";
  for (const char *name :
       {"sm_PiMfcInitToolBar", "sm_PiMfcCleanUp", "sm_PiMfcPreTranslateMessage", "sm_PiMfcToolBarProcessOnIdle",
        "sm_PiMfcNotify", "sm_PiMfcSysColorChange", "sm_PiMfcCreateToolBar", "sm_PiMfcDestroyToolBar",
        "sm_PiMfcDisplayToolBar", "sm_PiMfcHideToolBar", "sm_PiMfcCreateTBSeparator", "sm_PiMfcCreateTBbutton",
        "sm_PiMfcCreateTBToggle", "sm_PiMfcDeleteTool", "sm_PiMfcSetButtonChecked", "sm_PiMfcSetButtonActive",
        "sm_PiMfcChangeButtonImage", "sm_PiMfcChangeButtonTips", "sm_PiMfcChangeButtonLabel",
        "sm_PiMfcSyncToolBar", "sm_PiMfcToolBarGetInfo", "sm_PiMfcToolBarSetInfo", "sm_PiMwGetToolBarToolTip",
        "sm_PiMwRegisterSplitter", "sm_PiMwSplitterCreate", "sm_PiMwSplitterDestroy", "sm_PiMwSplitterCreateExt",
        "sm_PiMwSplitterDestroyExt", "sm_PiMwSplitterCreateFIP", "sm_PiMwSplitterDestroyFIP",
        "sm_PiMwSplitterGetPane", "sm_PiMwSplitterRecalcLayout", "sm_PiMwSplitterGetSizes",
        "sm_PiMwSplitterSetSizes", "sm_PiMfcAddStatusBar", "sm_PiMfcStatusBarWndProc", "sm_PiMfcGetClientRect",
        "sm_PiMwFloatToolBar", "sm_PiMwShowToolBar"})
    EXPECT_NE(GetProcAddress(dll, name), nullptr) << name;
}

// No toolbar exists and no status bar has been added, so each entry point must answer 0, or null
// for the tooltip, and leave the message to the caller. The bar is a real window but unknown to
// the library until sm_PiMfcAddStatusBar.
TEST_F(SupportLibrary, MessagesOfOtherWindowsAreNotTaken) {
  MSG msg{frame, WM_KEYDOWN, VK_F1, 0, 0, {0, 0}};
  EXPECT_EQ(sm_PiMfcPreTranslateMessage(&msg, table.slots), 0);
  NMHDR header{frame, 7, TTN_GETDISPINFOA};
  EXPECT_EQ(sm_PiMfcNotify(frame, 7, reinterpret_cast<LPARAM>(&header), table.slots), 0);
  EXPECT_EQ(sm_PiMfcStatusBarWndProc(frame, WM_SIZE, 0, 0), 0);
  EXPECT_EQ(sm_PiMfcStatusBarWndProc(bar, WM_SIZE, 0, 0), 0) << "not registered yet";
  EXPECT_EQ(sm_PiMwGetToolBarToolTip(table.slots), nullptr);
}

// The bar is 22 high, so 400 - 22 = 378. Adding it twice must not take the height twice, which
// would leave 356.
TEST_F(SupportLibrary, StatusBarTakesItsHeightOffTheFrameWhileShown) {
  EXPECT_EQ(area_height(), 400);
  EXPECT_EQ(sm_PiMfcAddStatusBar(bar, table.slots), 0);
  EXPECT_EQ(sm_PiMfcAddStatusBar(bar, table.slots), 0);  // once only
  EXPECT_EQ(area_height(), 378);
  ShowWindow(bar, SW_HIDE);
  EXPECT_EQ(area_height(), 400);
  ShowWindow(bar, SW_SHOW);
  EXPECT_EQ(area_height(), 378);
  // A destroyed bar is forgotten (also by the idle work), and so is one
  // after the clean-up.
  DestroyWindow(bar);
  sm_PiMfcToolBarProcessOnIdle(table.slots);
  EXPECT_EQ(area_height(), 400);
  EXPECT_EQ(sm_PiMfcAddStatusBar(bar, table.slots), -1) << "no window";
}

// The bar is still there and visible after the clean-up, so the full 400 can come only from the
// library having dropped it from its list.
TEST_F(SupportLibrary, CleanUpLetsGoOfTheBarWithoutDestroyingIt) {
  sm_PiMfcAddStatusBar(bar, table.slots);
  sm_PiMfcCleanUp(table.slots);
  EXPECT_TRUE(IsWindow(bar));
  EXPECT_EQ(area_height(), 400);
}

TEST_F(SupportLibrary, ColourChangeRepaintsTheBar) {
  sm_PiMfcAddStatusBar(bar, table.slots);
  UpdateWindow(frame);
  // The bar's update region is emptied and checked first; otherwise a paint still pending from its
  // creation would pass for the repaint the colour change should cause.
  ValidateRect(bar, nullptr);
  RECT dirty{};
  ASSERT_FALSE(GetUpdateRect(bar, &dirty, FALSE));
  sm_PiMfcSysColorChange();
  EXPECT_TRUE(GetUpdateRect(bar, &dirty, FALSE));
}

// The clean-up has to remove the class as well as forget that it was registered, or the second
// registration below would do nothing and the class would stay missing.
TEST_F(SupportLibrary, SplitterRegistrationInstallsTheHandlerAndTheClass) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  EXPECT_EQ(sm_PiMwRegisterSplitter(instance, table.slots), 0);
  WNDCLASSA wc{};
  EXPECT_TRUE(GetClassInfoA(instance, "zuvsplitter", &wc));
  EXPECT_EQ(g_installs, 1);
  sm_PiMfcCleanUp(table.slots);
  EXPECT_FALSE(GetClassInfoA(instance, "zuvsplitter", &wc));
  // A table without the service registers the class alone.
  Table empty;
  // With a null slot sm_PiMwRegisterSplitter skips the install step and still returns 0, so the
  // count stays at 1 from the first registration.
  empty.slots[MW_SVC_SPLITTER_INSTALL] = nullptr;
  EXPECT_EQ(sm_PiMwRegisterSplitter(instance, empty.slots), 0);
  EXPECT_EQ(g_installs, 1);
}

TEST_F(SupportLibrary, NoFormIsPutInASplitterPane) {
  // Starts as a real window so that the null afterwards proves the refused call cleared the
  // output.
  HWND drawing = frame;
  scr_record screen{};
  pi_form_rec form{};
  form.screen = &screen;
  mw_form_rec record{};
  record.form = &form;
  EXPECT_EQ(sm_PiMwSplitterCreateFIP(&record, &drawing, table.slots), nullptr);
  EXPECT_EQ(drawing, nullptr);
  EXPECT_EQ(sm_PiMwSplitterDestroyFIP(frame), 0);
  EXPECT_TRUE(IsWindow(frame)) << "a window that is no pane is the driver's to destroy";
}

}  // namespace

namespace {

// The colour of a toolbar image list's picture i, drawn into a bitmap.
COLORREF image_colour(HIMAGELIST list, int i) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context: a bitmap compatible with a fresh memory context would be
  // monochrome and lose the colours.
  HBITMAP b = CreateCompatibleBitmap(screen, 32, 32);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, b);
  ImageList_Draw(list, i, dc, 0, 0, ILD_NORMAL);
  // The point (5, 5) lies well inside a 20 by 18 picture, clear of its edges.
  const COLORREF c = GetPixel(dc, 5, 5);
  // The bitmap has to be out of the context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(b);
  DeleteDC(dc);
  return c;
}

// Turns a position into the command id the toolbar control uses. Messages such as
// TB_ISBUTTONENABLED take that id, whereas TB_GETBUTTON and TB_GETITEMRECT take the position.
int button_id(HWND toolbar, int index) {
  TBBUTTON b{};
  SendMessageA(toolbar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&b));
  return b.idCommand;
}

// The tip the toolbar gives its tooltip for a button, as the tooltip asks.
std::string tip_of(HWND toolbar, int index) {
  // Plays the tooltip's part: the request names the toolbar's own tooltip window as sender and the
  // button's command id as the tool, and goes to the toolbar as WM_NOTIFY.
  NMTTDISPINFOW info{};
  info.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageA(toolbar, TB_GETTOOLTIPS, 0, 0));
  info.hdr.idFrom = static_cast<UINT_PTR>(button_id(toolbar, index));
  info.hdr.code = TTN_GETDISPINFOW;
  info.lpszText = info.szText;  // as the tooltip hands it
  SendMessageW(toolbar, WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  // The answer may come as a pointer put in lpszText or as text copied to szText. A value that is
  // a resource number is no pointer and must not be read as one.
  const wchar_t *text = info.lpszText && !IS_INTRESOURCE(info.lpszText) ? info.lpszText : info.szText;
  char out[128] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// The item's rectangle is in the toolbar's client coordinates, as mouse messages want it. Both
// messages are sent, not posted, so the frame's log can be read as soon as this returns.
void click(HWND toolbar, int index) {
  RECT r{};
  SendMessageA(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
  const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  SendMessageA(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(toolbar, WM_LBUTTONUP, 0, at);
}

class Toolbars : public SupportLibrary {
 protected:
  void SetUp() override {
    // The base part comes first: it makes the frame and starts the library, both of which the
    // toolbar calls need.
    SupportLibrary::SetUp();
    tb = sm_PiMfcCreateToolBar(nullptr, table.slots);
    ASSERT_NE(tb, nullptr);
    // A button, a separator and a checked toggle.
    ASSERT_EQ(sm_PiMfcCreateTBbutton(tb, "main", 0, 1, 0, kOpen, "red", "blue", "green", "grey", "Open a file",
                                     "", table.slots),
              0);
    // The separator takes a position and a command word of its own, so the toggle after it is at
    // position 2.
    ASSERT_EQ(sm_PiMfcCreateTBSeparator(tb, "main", 1, 1001u << 16, table.slots), 0);
    // The 1, 1 after the position make the toggle active and checked. It has an active picture
    // alone, which the picture test uses to check what stands in for the missing ones.
    ASSERT_EQ(sm_PiMfcCreateTBToggle(tb, "main", 2, 1, 1, kBold, "blue", nullptr, nullptr, nullptr, "Bold", "B",
                                     table.slots),
              0);
    window = FindWindowExA(frame, nullptr, TOOLBARCLASSNAMEA, nullptr);
    ASSERT_NE(window, nullptr);
  }
  // Builds a request for this toolbar with its value at 0. The position has no meaning for codes
  // about the whole toolbar, such as the count.
  zuv_toolbar_info info(int code, int position = 0) {
    zuv_toolbar_info i{};
    i.code = code;
    i.toolbar = tb;
    i.position = position;
    return i;
  }
  // 0x03E80000 and 0x03EA0000. The low 16 bits of both are zero, so a command cut to its low word
  // would arrive as 0 and fail the click test.
  static constexpr unsigned kOpen = (1000u << 16) | 0, kBold = (1002u << 16) | 0;
  void *tb = nullptr;
  HWND window = nullptr;
};

TEST_F(Toolbars, ButtonsStatesPicturesAndTips) {
  EXPECT_EQ(SendMessageA(window, TB_BUTTONCOUNT, 0, 0), 3);
  TBBUTTON sep{};
  SendMessageA(window, TB_GETBUTTON, 1, reinterpret_cast<LPARAM>(&sep));
  EXPECT_TRUE(sep.fsStyle & BTNS_SEP);
  // Read once up front, since the state messages below address buttons by id and not by position.
  const int open = button_id(window, 0), bold = button_id(window, 2);
  EXPECT_TRUE(SendMessageA(window, TB_ISBUTTONENABLED, open, 0));
  EXPECT_FALSE(SendMessageA(window, TB_ISBUTTONCHECKED, open, 0));
  EXPECT_TRUE(SendMessageA(window, TB_ISBUTTONCHECKED, bold, 0)) << "the toggle's indicator";
  // Checked and active states change.
  EXPECT_EQ(sm_PiMfcSetButtonChecked(tb, 2, 0), 0);
  EXPECT_FALSE(SendMessageA(window, TB_ISBUTTONCHECKED, bold, 0));
  EXPECT_EQ(sm_PiMfcSetButtonActive(tb, 0, 0), 0);
  EXPECT_FALSE(SendMessageA(window, TB_ISBUTTONENABLED, open, 0));
  // The tools are at positions 0 to 2; a position without a tool answers -2.
  EXPECT_EQ(sm_PiMfcSetButtonActive(tb, 7, 0), -2);
  // Each state's picture, in the pictures' own size.
  auto list = [&](UINT m) { return reinterpret_cast<HIMAGELIST>(SendMessageA(window, m, 0, 0)); };
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list(TB_GETIMAGELIST), &cx, &cy));
  EXPECT_EQ(cx, 20);
  EXPECT_EQ(cy, 18);
  // SetUp named red, blue, green and grey for this button: the normal list holds the first, the
  // hot list the third and the disabled list the fourth.
  EXPECT_EQ(image_colour(list(TB_GETIMAGELIST), 0), RGB(255, 0, 0));
  EXPECT_EQ(image_colour(list(TB_GETHOTIMAGELIST), 0), RGB(0, 255, 0));
  EXPECT_EQ(image_colour(list(TB_GETDISABLEDIMAGELIST), 0), RGB(90, 90, 90));
  // The toggle's image number equals its position, 2, although the separator before it has no
  // picture.
  EXPECT_EQ(image_colour(list(TB_GETIMAGELIST), 2), RGB(0, 0, 255));
  EXPECT_EQ(image_colour(list(TB_GETHOTIMAGELIST), 2), RGB(0, 0, 255)) << "no hot picture: the active one";
  // A new active picture replaces the old one, which goes back to the cache.
  EXPECT_EQ(sm_PiMfcChangeButtonImage(tb, 0, "green", nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(image_colour(list(TB_GETIMAGELIST), 0), RGB(0, 255, 0));
  // Red alone was given back. The three null names leave the button's other pictures as they were,
  // which the count after deletion confirms.
  EXPECT_EQ(g_releases, 1);
  // Tips and labels.
  EXPECT_EQ(tip_of(window, 0), "Open a file");
  EXPECT_EQ(sm_PiMfcChangeButtonTips(tb, 0, "Open a customer"), 0);
  EXPECT_EQ(tip_of(window, 0), "Open a customer");
  char text[32] = {};
  SendMessageA(window, TB_GETBUTTONTEXTA, bold, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "B");
  EXPECT_EQ(sm_PiMfcChangeButtonLabel(tb, 2, "Bold"), 0);
  SendMessageA(window, TB_GETBUTTONTEXTA, bold, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Bold");
  // The toolbar's tooltip window is the one the driver asks for.
  HWND tips = sm_PiMwGetToolBarToolTip(table.slots);
  EXPECT_NE(tips, nullptr);
  EXPECT_EQ(tips, reinterpret_cast<HWND>(SendMessageA(window, TB_GETTOOLTIPS, 0, 0)));
  // Deleting a tool gives back its pictures; the toolbar's going, the rest.
  EXPECT_EQ(sm_PiMfcDeleteTool(tb, 0), 0);
  EXPECT_EQ(SendMessageA(window, TB_BUTTONCOUNT, 0, 0), 2);
  // One release was red's. The deleted button then held four pictures: the new green active one,
  // and the blue, green and grey from SetUp.
  EXPECT_EQ(g_releases, 1 + 4);
  EXPECT_EQ(sm_PiMfcDeleteTool(tb, 5), -2);
  EXPECT_EQ(sm_PiMfcDestroyToolBar(tb), 0);
  EXPECT_FALSE(IsWindow(window));
  // The last release is the toggle's single picture, which makes six in all; the separator had
  // none.
  EXPECT_EQ(g_releases, 1 + 4 + 1);
  // tb still holds the old address, which the library must no longer recognise: -2, as for a tool
  // that is not there.
  EXPECT_EQ(sm_PiMfcDestroyToolBar(tb), -2);
}

TEST_F(Toolbars, AClickSendsTheFrameTheCommandWord) {
  ASSERT_EQ(sm_PiMfcDisplayToolBar(tb, table.slots), 0);
  click(window, 0);
  EXPECT_EQ(g_frame_log.commands, 1);
  EXPECT_EQ(g_frame_log.command, static_cast<WPARAM>(kOpen));
  // The toolbar's window comes along in lParam, which marks the command as coming from a control.
  EXPECT_EQ(g_frame_log.command_from, reinterpret_cast<LPARAM>(window));
  click(window, 2);
  EXPECT_EQ(g_frame_log.commands, 2);
  EXPECT_EQ(g_frame_log.command, static_cast<WPARAM>(kBold));
  // An inactive button sends nothing.
  sm_PiMfcSetButtonActive(tb, 0, 0);
  click(window, 0);
  // The total stays at 2 after the click on the inactive button.
  EXPECT_EQ(g_frame_log.commands, 2);
}

TEST_F(Toolbars, TheFrameAreaIsLessTheToolbarAndTheStatusBar) {
  ASSERT_EQ(sm_PiMfcAddStatusBar(bar, table.slots), 0);
  EXPECT_EQ(area_height(), 378) << "a toolbar not shown takes nothing";
  // Creating and showing the frame may already have been counted, so the check below compares with
  // this number and not with zero.
  const int sizes = g_frame_log.sizes;
  ASSERT_EQ(sm_PiMfcDisplayToolBar(tb, table.slots), 0);
  EXPECT_GT(g_frame_log.sizes, sizes) << "the frame lays itself out again";
  EXPECT_TRUE(IsWindowVisible(window));
  const RECT r = area();
  RECT t{};
  GetWindowRect(window, &t);
  // A RECT is passed as two points, which turns the screen rectangle into the frame's coordinates
  // in one call.
  MapWindowPoints(nullptr, frame, reinterpret_cast<POINT *>(&t), 2);
  EXPECT_EQ(t.top, 0);
  EXPECT_EQ(t.right - t.left, 600);
  EXPECT_GT(t.bottom, 18) << "at least a button high";
  // The area left begins right where the toolbar ends and runs to the status bar's top at 378,
  // with no gap between.
  EXPECT_EQ(r.top, t.bottom);
  EXPECT_EQ(r.bottom, 378);
  zuv_toolbar_info i = info(ZUV_TBI_RECT);
  i.toolbar = nullptr;  // the one shown
  EXPECT_EQ(sm_PiMfcToolBarGetInfo(&i), 0);
  EXPECT_EQ(i.rect.bottom, t.bottom);
  // Hidden, it takes nothing again.
  EXPECT_EQ(sm_PiMfcHideToolBar(table.slots), 0);
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_EQ(area().top, 0);
  EXPECT_EQ(area_height(), 378);
}

TEST_F(Toolbars, InformationReadAndSet) {
  struct Case {
    int code, position, value;
  } reads[] = {{ZUV_TBI_SHOWN, 0, 0},          {ZUV_TBI_COUNT, 0, 3},   {ZUV_TBI_CHECKED, 2, 1},
               {ZUV_TBI_ACTIVE, 0, 1},         {ZUV_TBI_COMMAND, 2, static_cast<int>(kBold)}};
  for (const Case &c : reads) {
    zuv_toolbar_info i = info(c.code, c.position);
    EXPECT_EQ(sm_PiMfcToolBarGetInfo(&i), 0) << c.code;
    EXPECT_EQ(i.value, c.value) << c.code;
  }
  zuv_toolbar_info set = info(ZUV_TBI_CHECKED, 2);
  set.value = 0;
  EXPECT_EQ(sm_PiMfcToolBarSetInfo(&set), 0);
  // Setting the shown state has to display the toolbar just as sm_PiMfcDisplayToolBar does.
  set = info(ZUV_TBI_SHOWN);
  set.value = 1;
  EXPECT_EQ(sm_PiMfcToolBarSetInfo(&set), 0);
  EXPECT_TRUE(IsWindowVisible(window));
  zuv_toolbar_info get = info(ZUV_TBI_CHECKED, 2);
  sm_PiMfcToolBarGetInfo(&get);
  EXPECT_EQ(get.value, 0);
  EXPECT_EQ(sm_PiMfcSyncToolBar(nullptr), 0);
  // Errors: an unknown code, a tool or toolbar that is not there.
  zuv_toolbar_info bad = info(99);
  EXPECT_EQ(sm_PiMfcToolBarGetInfo(&bad), -1);
  // One past the last tool, which is at position 2.
  bad = info(ZUV_TBI_COMMAND, 3);
  EXPECT_EQ(sm_PiMfcToolBarGetInfo(&bad), -2);
  int other = 0;
  bad = info(ZUV_TBI_COUNT);
  // The address of an unrelated int: a toolbar the library does not know gives -2, while an
  // unknown code or a null request gives -1.
  bad.toolbar = &other;
  EXPECT_EQ(sm_PiMfcToolBarGetInfo(&bad), -2);
  EXPECT_EQ(sm_PiMfcToolBarGetInfo(nullptr), -1);
}

// The presentation layer syncs on every flush, before it looks for events:
// a toolbar already in line must cost the frame no layout and queue nothing,
// while one whose tools grew has the frame laid out again.
TEST_F(Toolbars, SyncLaysOutTheFrameOnlyWhenTheToolbarNoLongerFits) {
  ASSERT_EQ(sm_PiMfcDisplayToolBar(tb, table.slots), 0);
  // This test's frame procedure does not ask for the client area itself, so the call is made by
  // hand to bring the toolbar in line before counting.
  area();  // the driver's frame does this on WM_SIZE
  auto drain = [] {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  };
  // Showing the toolbar may have left messages behind; they are dispatched first so that anything
  // found later was queued by the sync calls.
  drain();
  const int sizes = g_frame_log.sizes;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sm_PiMfcSyncToolBar(nullptr), 0);
  EXPECT_EQ(g_frame_log.sizes, sizes) << "nothing changed: no layout";
  MSG m;
  // The message is looked at and left in the queue. m is filled only if one was found, which is
  // just when the failure text prints it.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) << "nothing changed: nothing queued, message " << m.message;

  RECT before{};
  GetWindowRect(window, &before);
  // Width goes in the low word, height in the high one. Twice the toolbar's present height makes
  // sure the buttons no longer fit.
  SendMessageA(window, TB_SETBUTTONSIZE, 0, MAKELPARAM(40, 2 * (before.bottom - before.top)));
  EXPECT_EQ(sm_PiMfcSyncToolBar(nullptr), 0);
  EXPECT_GT(g_frame_log.sizes, sizes) << "taller tools: the frame is laid out again";
  // Again in place of the driver's frame: asking for the area lets the library give the toolbar
  // its new height before it is measured.
  area();
  RECT after{};
  GetWindowRect(window, &after);
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
  EXPECT_EQ(area().top, after.bottom - after.top);
}

// A frameset of one row and two columns on a form window; the form of the
// second pane's screen is made in that pane.
class Splitters : public SupportLibrary {
 protected:
  void SetUp() override {
    SupportLibrary::SetUp();
    // The width is chosen for two equal columns: 200 + 5 for the bar + 200 = 405. The window must
    // be visible, since sm_PiMwSplitterGetPane skips splitters that are not.
    form_window = CreateWindowA("zuvtestframe", "form", WS_POPUP | WS_VISIBLE, 0, 0, 405, 300, nullptr, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(form_window, nullptr);
    // No separate drawing window is set, so parent_of falls back to this one for the splitter.
    driver_form.window = form_window;
    form.head.driver_data = &driver_form;
    cells[0].kind = cells[1].kind = 18;
    cells[0].splitter = cells[1].splitter = &frameset;
    frameset.kind = 17;
    frameset.rows = 1;
    frameset.cols = 2;
    frameset.cells = cells;
    record.frameset = &frameset;
    record.form = &form;
  }
  void TearDown() override {
    // The library keeps the address of record, a member of this fixture, so its clean-up comes
    // first, while the record and the form window still exist.
    SupportLibrary::TearDown();
    if (IsWindow(form_window)) DestroyWindow(form_window);
  }
  // The splitter window and its panes.
  HWND splitter() { return FindWindowExA(form_window, nullptr, "zuvsplitter", nullptr); }
  // Panes carry the control id index + 1, so pane 0 is id 1. The result is in the splitter's
  // coordinates, the same in which layout places the panes.
  RECT pane(int i) {
    HWND p = GetDlgItem(splitter(), i + 1);
    RECT r{};
    GetWindowRect(p, &r);
    MapWindowPoints(nullptr, splitter(), reinterpret_cast<POINT *>(&r), 2);
    return r;
  }
  // Looks the edit up under the address of frameset.ext, which is what the library passes to
  // edit_set.
  std::string edit(int type, int key) {
    auto it = g_edits.find({&frameset.ext, type, key});
    return it == g_edits.end() ? "" : it->second;
  }
  HWND form_window = nullptr;
  mw_form_rec driver_form{};
  pi_form_rec form{};
  split_pane cells[2]{};
  split_splitter frameset{};
  pi_splitter_rec record{};
};

TEST_F(Splitters, TwoPanesWhoseSizesAreReadAndSet) {
  // This makes the library's record with its row and column counts; without it
  // sm_PiMwSplitterCreate answers -1. It makes no window yet.
  ASSERT_EQ(sm_PiMwSplitterCreateExt(&record, table.slots), 0);
  ASSERT_EQ(sm_PiMwSplitterCreate(&record), 0);
  ASSERT_NE(splitter(), nullptr);
  // Equal shares either side of the bar, the whole height.
  EXPECT_EQ(pane(0).right - pane(0).left, 200);
  EXPECT_EQ(pane(1).left, 205);
  EXPECT_EQ(pane(1).right, 405);
  EXPECT_EQ(pane(0).bottom, 300);
  ASSERT_EQ(sm_PiMwSplitterGetSizes(&record), 0);
  EXPECT_EQ(edit(118, 0), "200");
  EXPECT_EQ(edit(118, 1), "200");
  // A single row has no bar, so it gets the full 300.
  EXPECT_EQ(edit(117, 0), "300");
  // A width set: the other column takes the rest.
  g_edits[{&frameset.ext, 118, 0}] = "100";
  // sm_PiMwSplitterGetSizes has just written "200" here. Without the entry the column counts as
  // open and share gives it 405 - 5 - 100 = 300.
  g_edits.erase({&frameset.ext, 118, 1});
  ASSERT_EQ(sm_PiMwSplitterSetSizes(&record), 0);
  EXPECT_EQ(pane(0).right, 100);
  EXPECT_EQ(pane(1).left, 105);
  EXPECT_EQ(pane(1).right, 405);
  // The bar dragged 50 pixels to the right.
  HWND s = splitter();
  // The bar covers x 100 to 104, so 102 takes hold of it. For a bar between columns the y value
  // plays no part.
  SendMessageA(s, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(102, 40));
  // Moves without the button flag are ignored. The step is 152 - 102 = 50, so of the 400 pixels
  // both columns share, the first gets 150 and the second 250.
  SendMessageA(s, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(152, 40));
  SendMessageA(s, WM_LBUTTONUP, 0, MAKELPARAM(152, 40));
  EXPECT_EQ(pane(0).right, 150);
  sm_PiMwSplitterGetSizes(&record);
  EXPECT_EQ(edit(118, 0), "150");
  EXPECT_EQ(edit(118, 1), "250");
  // The form's window grows: the layout follows it.
  MoveWindow(form_window, 0, 0, 505, 300, TRUE);
  // The form window's procedure does not pass its new size on. This call resizes the splitter
  // window, whose WM_SIZE then lays out the panes: 150 and 250 are set, and the 100 left of 500 go
  // to the last column.
  EXPECT_EQ(sm_PiMwSplitterRecalcLayout(&form, table.slots), 0);
  EXPECT_EQ(pane(1).right, 505);
  // Without a record there are no sizes; the window goes and comes back.
  int none = 0;
  EXPECT_EQ(sm_PiMwSplitterGetSizes(&none), -1);
  // With 0 the windows go but the library's record stays, so sizes are refused while
  // sm_PiMwSplitterCreate can build the windows again.
  EXPECT_EQ(sm_PiMwSplitterDestroy(&record, 0), 0);
  EXPECT_EQ(splitter(), nullptr);
  EXPECT_EQ(sm_PiMwSplitterGetSizes(&record), -1);
  EXPECT_EQ(sm_PiMwSplitterCreate(&record), 0);
  EXPECT_NE(splitter(), nullptr);
  EXPECT_EQ(sm_PiMwSplitterDestroyExt(&record), 0);
  EXPECT_EQ(splitter(), nullptr);
  // -1 says the record is gone; a missing parent window would give -2.
  EXPECT_EQ(sm_PiMwSplitterCreate(&record), -1) << "no record of the library";
}

TEST_F(Splitters, AFormOfAPaneScreenIsMadeInThePane) {
  ASSERT_EQ(sm_PiMwSplitterCreateExt(&record, table.slots), 0);
  ASSERT_EQ(sm_PiMwSplitterCreate(&record), 0);
  scr_record screen{};
  // This link picks the pane: the library compares the form's screen with what each cell shows, by
  // address.
  cells[1].shows = reinterpret_cast<obj_header *>(&screen);
  pi_form_rec pane_form{};
  pane_form.screen = &screen;
  mw_form_rec pane_driver_form{};
  pane_driver_form.form = &pane_form;
  HWND drawing = nullptr;
  HWND w = sm_PiMwSplitterCreateFIP(&pane_driver_form, &drawing, table.slots);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(drawing, w);
  // Cell 1 is the pane with id 2.
  EXPECT_EQ(GetParent(w), GetDlgItem(splitter(), 2));
  EXPECT_EQ(GetWindowLongPtrA(w, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&pane_driver_form))
      << "made with the driver's record";
  RECT r{};
  GetClientRect(GetParent(w), &r);
  RECT f{};
  GetWindowRect(w, &f);
  // The form has scroll bars, which its client area leaves out, so its whole window is measured
  // against the pane's client width.
  EXPECT_EQ(f.right - f.left, r.right);
  EXPECT_EQ(sm_PiMwSplitterDestroyFIP(w), 1);
  EXPECT_FALSE(IsWindow(w));
  // The first call cleared the pane's note of the form, so the same handle now counts as a window
  // that is not the library's.
  EXPECT_EQ(sm_PiMwSplitterDestroyFIP(w), 0);
  // A screen in no pane gets no pane window.
  scr_record other{};
  pane_form.screen = &other;
  EXPECT_EQ(sm_PiMwSplitterCreateFIP(&pane_driver_form, &drawing, table.slots), nullptr);
  EXPECT_EQ(drawing, nullptr);
}

TEST_F(Splitters, RefusalsAndNesting) {
  // A copy, so the column count of 0 is the one thing wrong with it. Rows and columns must each be
  // from 1 to SPLIT_MAX.
  split_splitter bad = frameset;
  bad.cols = 0;
  pi_splitter_rec bad_record = record;
  bad_record.frameset = &bad;
  EXPECT_EQ(sm_PiMwSplitterCreateExt(&bad_record, table.slots), -1);
  EXPECT_EQ(sm_PiMwSplitterCreateExt(nullptr, table.slots), -1);
  // A form without a window has nowhere to put the splitter.
  driver_form.window = nullptr;
  ASSERT_EQ(sm_PiMwSplitterCreateExt(&record, table.slots), 0);
  // The record survives this refusal, so the same call succeeds below once the form has a window.
  EXPECT_EQ(sm_PiMwSplitterCreate(&record), -2);
  driver_form.window = form_window;
  ASSERT_EQ(sm_PiMwSplitterCreate(&record), 0);
  // A frameset nested in the second pane goes in that pane.
  split_pane inner_cells[2]{};
  split_splitter inner{};
  inner.kind = 17;
  inner.rows = 2;
  inner.cols = 1;
  inner.cells = inner_cells;
  // The outer pane is found by subtracting pointers: &cells[1] - cells is 1, hence the second
  // pane. It must point into the outer frameset's own array, and the outer windows must already
  // exist.
  inner.nested_in = &cells[1];
  cells[1].shows = reinterpret_cast<obj_header *>(&inner);
  pi_splitter_rec inner_record{};
  inner_record.frameset = &inner;
  inner_record.form = &form;
  // The library keeps the address of inner_record, a local, so the record has to be destroyed with
  // 1 before this test returns.
  ASSERT_EQ(sm_PiMwSplitterCreateExt(&inner_record, table.slots), 0);
  ASSERT_EQ(sm_PiMwSplitterCreate(&inner_record), 0);
  HWND pane = GetDlgItem(splitter(), 2);
  HWND inner_window = FindWindowExA(pane, nullptr, "zuvsplitter", nullptr);
  ASSERT_NE(inner_window, nullptr);
  RECT p{}, i{};
  GetClientRect(pane, &p);
  GetWindowRect(inner_window, &i);
  EXPECT_EQ(i.bottom - i.top, p.bottom);
  ASSERT_EQ(sm_PiMwSplitterGetSizes(&inner_record), 0);
  auto it = g_edits.find({&inner.ext, 117, 0});
  ASSERT_NE(it, g_edits.end());
  // Neither row has a size set, so each gets half of what the bar leaves, rounded down: for 300
  // that is 147. The odd pixel goes to the last row, which is why row 0 is the one checked.
  EXPECT_EQ(std::stoi(it->second), (p.bottom - 5) / 2);
  // The frameset going takes its window and record at once.
  EXPECT_EQ(sm_PiMwSplitterDestroy(&inner_record, 1), 0);
  EXPECT_FALSE(IsWindow(inner_window));
  EXPECT_EQ(sm_PiMwSplitterGetSizes(&inner_record), -1);
}

TEST_F(Splitters, ThePaneUnderAPointInnermostFirst) {
  ASSERT_EQ(sm_PiMwSplitterCreateExt(&record, table.slots), 0);
  ASSERT_EQ(sm_PiMwSplitterCreate(&record), 0);
  RECT left{}, right{};
  GetWindowRect(GetDlgItem(splitter(), 1), &left);
  GetWindowRect(GetDlgItem(splitter(), 2), &right);
  split_pane_request q{};
  // The request takes screen coordinates, as GetWindowRect gives them.
  q.x = right.left + 10;
  q.y = right.top + 10;
  EXPECT_EQ(sm_PiMwSplitterGetPane(&q, table.slots), 1);
  EXPECT_EQ(q.frameset, &frameset);
  EXPECT_EQ(q.pane, &cells[1]);
  // With two columns, cell 1 is row 1 / 2 = 0 and column 1 % 2 = 1.
  EXPECT_EQ(q.row, 0);
  EXPECT_EQ(q.col, 1);
  // On the bar between the panes, or beside the form: no pane.
  for (POINT p : {POINT{left.right + 2, left.top + 10}, POINT{right.right + 40, right.top + 10}}) {
    q.x = p.x;
    q.y = p.y;
    // The request still holds the earlier answer, so the checks below also show that a miss resets
    // its fields.
    EXPECT_EQ(sm_PiMwSplitterGetPane(&q, table.slots), -1) << p.x;
    EXPECT_EQ(q.pane, nullptr);
    EXPECT_EQ(q.frameset, nullptr);
    EXPECT_EQ(q.row, -1);
  }
  // Two rows nested in the second pane: the lower inner pane, not the outer one.
  split_pane inner_cells[2]{};
  split_splitter inner{};
  inner.kind = 17;
  inner.rows = 2;
  inner.cols = 1;
  inner.cells = inner_cells;
  inner.nested_in = &cells[1];
  cells[1].shows = reinterpret_cast<obj_header *>(&inner);
  pi_splitter_rec inner_record{};
  inner_record.frameset = &inner;
  inner_record.form = &form;
  ASSERT_EQ(sm_PiMwSplitterCreateExt(&inner_record, table.slots), 0);
  ASSERT_EQ(sm_PiMwSplitterCreate(&inner_record), 0);
  q.x = right.left + 10;
  // In a pane 300 high the inner rows cover 0 to 146 and 152 to 299, so 10 above the bottom lies
  // in the lower one.
  q.y = right.bottom - 10;
  // The outer and the inner pane under this point both have index 1, so the index alone proves
  // nothing; the frameset and pane tell them apart.
  EXPECT_EQ(sm_PiMwSplitterGetPane(&q, table.slots), 1);
  EXPECT_EQ(q.frameset, &inner);
  EXPECT_EQ(q.pane, &inner_cells[1]);
  EXPECT_EQ(q.row, 1);
  EXPECT_EQ(q.col, 0);
  // Back in the left pane, which has nothing nested in it, the outer frameset answers.
  q.x = left.left + 10;
  EXPECT_EQ(sm_PiMwSplitterGetPane(&q, table.slots), 0);
  EXPECT_EQ(q.pane, &cells[0]);
  // Without its windows a splitter holds no point; no request, no pane.
  EXPECT_EQ(sm_PiMwSplitterDestroy(&inner_record, 1), 0);
  EXPECT_EQ(sm_PiMwSplitterDestroy(&record, 0), 0);
  // The inner record is gone and the outer one has no window, so the search finds no pane to test.
  EXPECT_EQ(sm_PiMwSplitterGetPane(&q, table.slots), -1);
  EXPECT_EQ(sm_PiMwSplitterGetPane(nullptr, table.slots), -1);
}

}  // namespace
