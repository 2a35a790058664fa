// List boxes on a screen under Wine's null display driver: lists in a
// single-selection group, a multiple-selection group and none, a long
// scrolling list. Clicks go through the widget procedure and
// the presentation layer's list-select packet to the core's groups; the item
// ops and held redrawing act on the native "listbox".
// Also the drop source of the text drag.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/executive.h"
#include "executive/input_loop.h"
#include "foundation/keys_video.h"
#include "foundation/memory.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_mouse.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "script/registry.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

constexpr int kLongOccurrences = 100;

// The last selection the layer asked the driver for (op 0x423, flag 0),
// copied before the layer frees it.
struct SavedSelection {
  std::vector<int> items;
  intptr_t anchor = 0;
};
std::vector<SavedSelection> g_saved;

int driver(int op, int arg, void *data) {
  if (mwtest::measure_in_cells(op, data)) return 0;
  const int r = mw_driver_entry(op, arg, data);
  if (op == PI_OP_LIST_SEL_SAVE && arg == 0) {
    auto *q = static_cast<pi_list_selection *>(data);
    g_saved.push_back({std::vector<int>(q->occurrences, q->occurrences + q->count), q->value});
  }
  return r;
}

void group_over(scr_record *s, fld_record *f, const char *name, uint8_t flags) {
  grp_record *g = fwtest::add_group(s, name, flags);
  fwtest::join_group(f, g);
  g->n_occurs = f->n_elems;
}

// Lists of five rows: "single" in the single-selection group "sgrp",
// "multi" in the multiple-selection group "mgrp", "free" in none; "long"
// scrolls over up to 2,000 occurrences.
scr_record *lists_screen() {
  scr_record *s = fwtest::new_screen(24, 70);
  group_over(s, fwtest::add_field(s, 1, 1, 10, 5, "single", WT_LIST), "sgrp", GF_SINGLE);
  group_over(s, fwtest::add_field(s, 1, 14, 10, 5, "multi", WT_LIST), "mgrp", 0);
  fwtest::add_field(s, 1, 27, 10, 5, "free", WT_LIST);
  fld_record *longer = fwtest::add_field(s, 8, 1, 10, 5, "long", WT_LIST);
  fld_make_scrolling(longer, 2000, 0, 1);
  return s;
}

struct MessageCounter {
  WNDPROC old = nullptr;
  int paints = 0, deletes = 0, resets = 0;
};
MessageCounter g_count;
LRESULT CALLBACK counting_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) ++g_count.paints;
  if (m == LB_DELETESTRING) ++g_count.deletes;
  if (m == LB_RESETCONTENT) ++g_count.resets;
  return CallWindowProcA(g_count.old, w, m, wp, lp);
}

class MwLists : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_saved.clear();
    ASSERT_TRUE(start(driver));
    fwtest::library()["lists"] = lists_screen;
    ASSERT_TRUE(open_base(true));
    ASSERT_TRUE(open_screen("lists"));
    for (const char *name : {"single", "multi", "free", "long"})
      for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(sm_i_putfield(name, i, (std::string(name) + " " + std::to_string(i)).c_str()), 0);
    pi_sync_flush();
    SetForegroundWindow(frame());
    // The form window large enough for the lists to paint.
    ASSERT_NE(window("single"), nullptr);
    SetWindowPos(GetParent(window("single")), nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pump();
  }
  void TearDown() override {
    unhook();
    ScreenTest::TearDown();
  }
  pi_field_rec *slot(const char *name) const {
    fld_record *f = fld_by_name(name, screen_);
    auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
    return n && n->slots ? &n->slots[0] : nullptr;
  }
  mw_field_rec *field(const char *name) const { return mw_field_of(slot(name)); }
  HWND window(const char *name) const {
    mw_field_rec *f = field(name);
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  mw_list_extra *extra(const char *name) const {
    mw_field_rec *f = field(name);
    return f ? static_cast<mw_list_extra *>(f->extra) : nullptr;
  }
  static std::string item(HWND w, int i) {
    char t[256] = {};
    if (SendMessageA(w, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof t)) return "<long>";
    SendMessageA(w, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
    return t;
  }
  static LRESULT count(HWND w) { return SendMessageA(w, LB_GETCOUNT, 0, 0); }
  static LRESULT top(HWND w) { return SendMessageA(w, LB_GETTOPINDEX, 0, 0); }
  static void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  // A click on item i of the list: the press and the release through the
  // window's own procedure, as the mouse gives them.
  static void click(HWND w, int i, WPARAM keys = 0) {
    RECT rc{};
    ASSERT_NE(SendMessageA(w, LB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&rc)), LB_ERR);
    const LPARAM at = MAKELPARAM(rc.left + 3, (rc.top + rc.bottom) / 2);
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    SendMessageA(w, WM_LBUTTONUP, keys, at);
  }
  // The core reads the packets waiting in the queue, then PF2 queued last.
  static int run_input() {
    int codes[3];
    const int n = mw_vk_codes(VK_F2, 0, codes);
    if (n <= 0 || pi_queue_push_keys(codes, n) != 0) return -1;
    return sm_input(IN_AUTO);
  }
  static std::string selected(const char *group) {
    std::string out;
    for (int i = 1; i <= 5; ++i) out += sm_isselected(group, i) == 1 ? '1' : '0';
    return out;
  }
  void hook(HWND w) {
    g_count = MessageCounter{};
    g_count.old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_proc)));
    hooked_ = w;
  }
  void unhook() {
    if (hooked_ && IsWindow(hooked_)) SetWindowLongPtrA(hooked_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_count.old));
    hooked_ = nullptr;
  }
  // Occurrences 1..n of "long" hold "row N".
  void fill_long(int n) {
    for (int i = 1; i <= n; ++i) ASSERT_EQ(sm_i_putfield("long", i, ("row " + std::to_string(i)).c_str()), 0);
    pi_sync_flush();
  }

  HWND hooked_ = nullptr;
};

constexpr int pf(int n) { return 0x6001 + n * 256; }

TEST_F(MwLists, TheSelectionGroupDecidesTheStyleAndTheItemsAreTheOccurrences) {
  struct Case {
    const char *name;
    LONG_PTR selection;
  } cases[] = {{"single", 0}, {"multi", LBS_EXTENDEDSEL}, {"free", LBS_MULTIPLESEL}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HWND w = window(c.name);
    ASSERT_NE(w, nullptr);
    char name[32] = {};
    GetClassNameA(w, name, sizeof name);
    EXPECT_STREQ(name, "ListBox");
    EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL), c.selection);
    ASSERT_EQ(count(w), 5);
    EXPECT_EQ(item(w, 0), std::string(c.name) + " 1");
    EXPECT_EQ(item(w, 4), std::string(c.name) + " 5");
    ASSERT_NE(extra(c.name), nullptr);
    EXPECT_EQ(extra(c.name)->count, 5);
    EXPECT_GT(extra(c.name)->row_height, 0);
    EXPECT_EQ(extra(c.name)->iDisable, 0);
  }
  // The line ops answer the list's geometry.
  pi_top_request q{slot("free"), -1, -1};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_TOP_LINE, 0, &q), 0);
  EXPECT_EQ(q.top, 0);
  EXPECT_EQ(q.visible, extra("free")->visible);
  EXPECT_EQ(mw_driver_entry(PI_OP_WIDGET_LINE_HEIGHT, PI_WK_LIST_BOX, slot("free")), extra("free")->row_height);
}

TEST_F(MwLists, AListInNoGroupTakesSeveralClicks) {
  HWND w = window("free");
  click(w, 1);
  click(w, 3);
  EXPECT_EQ(SendMessageA(w, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_GT(SendMessageA(w, LB_GETSEL, 1, 0), 0);
  EXPECT_GT(SendMessageA(w, LB_GETSEL, 3, 0), 0);
  // No group: the layer is not asked for a selection.
  EXPECT_EQ(run_input(), pf(2));
  EXPECT_TRUE(g_saved.empty());
}

TEST_F(MwLists, TheSelectionRecordListsItemsFromOneAndTakesTheAnchor) {
  HWND w = window("multi");
  click(w, 1);  // a plain press: item 2 is the anchor
  EXPECT_EQ(extra("multi")->anchor, 2);
  click(w, 3, MK_SHIFT);  // extends to item 4, the anchor stays
  EXPECT_EQ(extra("multi")->anchor, 2);
  EXPECT_EQ(SendMessageA(w, LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(run_input(), pf(2));
  // One packet per release; the first takes the anchor, the second finds none.
  ASSERT_EQ(g_saved.size(), 2u);
  for (const SavedSelection &q : g_saved) EXPECT_EQ(q.items, (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(g_saved[0].anchor, 2);
  EXPECT_EQ(g_saved[1].anchor, 0);
  // Moved into the record: the list's anchor is taken.
  EXPECT_EQ(extra("multi")->anchor, 0);
  EXPECT_EQ(selected("mgrp"), "01110");
}

TEST_F(MwLists, ASingleSelectionListSelectsOneItemAndClearingItsStateKeepsIt) {
  HWND w = window("single");
  click(w, 2);
  EXPECT_EQ(SendMessageA(w, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(run_input(), pf(2));
  ASSERT_EQ(g_saved.size(), 1u);
  EXPECT_EQ(g_saved[0].items, std::vector<int>{3});
  EXPECT_EQ(selected("sgrp"), "00100");
  click(w, 3);
  EXPECT_EQ(run_input(), pf(2));
  EXPECT_EQ(selected("sgrp"), "00010");
  EXPECT_EQ(SendMessageA(w, LB_GETCURSEL, 0, 0), 3);
  // The state op clearing the item leaves it selected in the control.
  pi_state_request off{slot("single"), 4, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_STATE, PI_WK_LIST_BOX, &off), 0);
  EXPECT_EQ(SendMessageA(w, LB_GETCURSEL, 0, 0), 3);
  // The core's own selection reaches the control.
  ASSERT_EQ(sm_select("sgrp", 1), 0);
  pi_sync_flush();
  EXPECT_EQ(SendMessageA(w, LB_GETCURSEL, 0, 0), 0);
}

// A click on any item of any list ends in the key that follows it, never
// EXIT: the press, the list's selection and the release are all read, and
// the item clicked is the one selected.
TEST_F(MwLists, AClickOnEveryItemOfEachListAnswersTheNextKeyAndSelectsIt) {
  struct Case {
    const char *name, *group;  // no group: the control's own selection
  } cases[] = {{"single", "sgrp"}, {"multi", "mgrp"}, {"free", nullptr}};
  ASSERT_NO_FATAL_FAILURE(mwtest::start_core_mouse());
  for (const Case &c : cases) {
    HWND w = window(c.name);
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 5; ++i) {
      SCOPED_TRACE(std::string(c.name) + " item " + std::to_string(i + 1));
      click(w, i);
      EXPECT_EQ(run_input(), pf(2));
      EXPECT_EQ(pi_queue_count(), 0);
      if (c.group) {
        std::string want(5, '0');
        want[i] = '1';
        EXPECT_EQ(selected(c.group), want);
      }
      EXPECT_GT(SendMessageA(w, LB_GETSEL, i, 0), 0);
    }
  }
}

// With the core's mouse support started the driver's selection stands: a
// Shift-click extends the range from the anchor, a Ctrl-click adds an item,
// and the core's own change of an item the clicks selected still reaches
// the control.
TEST_F(MwLists, WithTheCoreMouseTheDriversSelectionStands) {
  ASSERT_NO_FATAL_FAILURE(mwtest::start_core_mouse());
  HWND multi = window("multi");
  click(multi, 1);
  EXPECT_EQ(run_input(), pf(2));
  EXPECT_EQ(selected("mgrp"), "01000");
  click(multi, 3, MK_SHIFT);
  EXPECT_EQ(run_input(), pf(2));
  EXPECT_EQ(selected("mgrp"), "01110");
  EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 3);
  click(multi, 0, MK_CONTROL);
  EXPECT_EQ(run_input(), pf(2));
  EXPECT_EQ(selected("mgrp"), "11110");
  EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 4);
  EXPECT_EQ(pi_queue_count(), 0);
  ASSERT_EQ(sm_deselect("mgrp", 3), 1);  // it was selected
  pi_sync_flush();
  EXPECT_EQ(SendMessageA(multi, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 3);
  // A single-selection list takes the clicked item.
  HWND single = window("single");
  click(single, 2);
  EXPECT_EQ(run_input(), pf(2));
  EXPECT_EQ(selected("sgrp"), "00100");
  EXPECT_EQ(SendMessageA(single, LB_GETCURSEL, 0, 0), 2);
}

TEST_F(MwLists, InsertingThreeLinesAtTwoPutsTheSameTextThreeTimesAtIndexOne) {
  HWND w = window("free");
  for (int i = 0; i < 3; ++i) {
    pi_lines_request q{slot("free"), 2, "new   "};
    ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_LINES, 1, &q), 0);
  }
  ASSERT_EQ(count(w), 8);
  EXPECT_EQ(item(w, 0), "free 1");
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(item(w, i), "new") << i;
  EXPECT_EQ(item(w, 4), "free 2");
  EXPECT_EQ(extra("free")->count, 8);
  EXPECT_EQ(extra("free")->iDisable, 0);
  EXPECT_EQ(extra("free")->held_region, nullptr);
}

TEST_F(MwLists, DeletingTheLastOccurrencesRebuildsWithEmptyItems) {
  HWND w = window("long");
  ASSERT_EQ(count(w), 5);
  hook(w);
  // The core empties the field, then the driver hears of the deletion.
  ASSERT_EQ(sm_i_doccur("long", 1, 5), 5);
  pi_sync_flush();
  EXPECT_EQ(edit_fld_num_occurrences(fld_by_name("long", screen_)), 0);
  EXPECT_EQ(g_count.deletes, 0) << "not one deletion after another";
  EXPECT_GE(g_count.resets, 1);
  for (int i = 0; i < count(w); ++i) EXPECT_EQ(item(w, i), "") << i;
  EXPECT_EQ(extra("long")->count, count(w));
  EXPECT_EQ(extra("long")->iDisable, 0);
  // A deletion that leaves occurrences deletes items: no rebuild.
  unhook();
  fill_long(5);
  ASSERT_EQ(count(w), 5);
  hook(w);
  ASSERT_EQ(sm_i_doccur("long", 2, 2), 2);
  pi_sync_flush();
  EXPECT_EQ(g_count.resets, 0);
  ASSERT_GE(count(w), 3);
  EXPECT_EQ(item(w, 0), "row 1");
  EXPECT_EQ(item(w, 1), "row 4");
  EXPECT_EQ(item(w, 2), "row 5");
  for (int i = 3; i < count(w); ++i) EXPECT_EQ(item(w, i), "") << i;
}

TEST_F(MwLists, WhileHeldAFarJumpWaitsForTheReleaseAndANearOneMovesAtOnce) {
  fill_long(kLongOccurrences);
  HWND w = window("long");
  ASSERT_EQ(count(w), kLongOccurrences);
  const int visible = extra("long")->visible;
  ASSERT_GT(visible, 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 1, slot("long")), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SCROLL, 50, slot("long")), 0);
  EXPECT_EQ(top(w), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 0, slot("long")), 0);
  EXPECT_EQ(top(w), 50);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 1, slot("long")), 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SCROLL, 50 + visible, slot("long")), 0);
  EXPECT_EQ(top(w), 50 + visible);
  EXPECT_EQ(extra("long")->iDisable, 1);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 0, slot("long")), 0);
  EXPECT_EQ(top(w), 50 + visible);
  EXPECT_EQ(extra("long")->iDisable, 0);
  EXPECT_EQ(extra("long")->held_region, nullptr);
  // Not held: at once; the second hold op is the same hold.
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SCROLL, 3, slot("long")), 0);
  EXPECT_EQ(top(w), 3);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD2, 1, slot("long")), 0);
  EXPECT_EQ(extra("long")->iDisable, 1);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD2, 0, slot("long")), 0);
  EXPECT_EQ(extra("long")->iDisable, 0);
}

TEST_F(MwLists, AThousandInsertionsUnderOneHoldPaintOnce) {
  HWND w = window("long");
  pump();
  hook(w);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 1, slot("long")), 0);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(sm_i_ioccur("long", 3, 1), 1) << i;
    pi_sync_flush();
    pump();
  }
  EXPECT_EQ(g_count.paints, 0);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 0, slot("long")), 0);
  pump();
  EXPECT_EQ(g_count.paints, 1);
  EXPECT_EQ(count(w), 1005);
  EXPECT_EQ(item(w, 1), "long 2");
  EXPECT_EQ(item(w, 2), "");
  EXPECT_EQ(item(w, 1003), "long 4");
}

TEST_F(MwLists, TheCaretPlacedWhileHeldStaysAfterTheRelease) {
  fill_long(20);
  HWND w = window("long");
  SetFocus(w);
  ASSERT_EQ(GetFocus(), w);
  SendMessageA(w, LB_SETCARETINDEX, 1, FALSE);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 1, slot("long")), 0);
  EXPECT_EQ(extra("long")->held_caret, 1);
  pi_caret_request q{0x18, slot("long"), 7, 0, 0};
  ASSERT_EQ(mw_driver_entry(PI_OP_CARET_PLACE, PI_WK_LIST_BOX, &q), 0);
  EXPECT_EQ(extra("long")->held_caret, 6);
  ASSERT_EQ(mw_driver_entry(PI_OP_LIST_REDRAW_HOLD, 0, slot("long")), 0);
  EXPECT_EQ(SendMessageA(w, LB_GETCARETINDEX, 0, 0), 6);
}

TEST_F(MwLists, TheAttributeOpRepaintsTheVisibleRows) {
  HWND w = window("free");
  pump();
  ValidateRect(w, nullptr);
  ASSERT_EQ(mw_driver_entry(PI_OP_WIDGET_SET_ATTR, 0, slot("free")), 0);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_EQ(update.top, 0);
  RECT client{};
  GetClientRect(w, &client);
  // The band of every visible row, the partly shown one included, within the client.
  EXPECT_EQ(update.bottom, std::min<LONG>(client.bottom, (extra("free")->visible + 1) * extra("free")->row_height));
  EXPECT_EQ(update.right, std::min<LONG>(client.right, extra("free")->row_width));
}

// ---- the drop source ----

TEST(MwListDropSource, AnswersItsInterfacesAndCounts) {
  auto *source = static_cast<IDropSource *>(mw_list_drop_source_new());
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->AddRef(), 1u);
  void *out = nullptr;
  EXPECT_EQ(source->QueryInterface(IID_IDropSource, &out), S_OK);
  EXPECT_EQ(out, source);
  EXPECT_EQ(source->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, source);
  EXPECT_EQ(source->Release(), 2u);
  EXPECT_EQ(source->Release(), 1u);
  out = source;
  EXPECT_EQ(source->QueryInterface(IID_IDropTarget, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(source->QueryInterface(IID_IDropSource, nullptr), E_POINTER);
  struct Case {
    BOOL escape;
    DWORD keys;
    HRESULT result;
  } cases[] = {
      {TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
      {TRUE, 0, DRAGDROP_S_CANCEL},
      {FALSE, 0, DRAGDROP_S_DROP},
      {FALSE, MK_SHIFT, DRAGDROP_S_DROP},
      {FALSE, MK_LBUTTON, S_OK},
      {FALSE, MK_LBUTTON | MK_CONTROL, S_OK},
  };
  for (const Case &c : cases) EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.result) << c.keys;
  for (DWORD effect : {DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_MOVE})
    EXPECT_EQ(source->GiveFeedback(effect), DRAGDROP_S_USEDEFAULTCURSORS);
  EXPECT_EQ(source->Release(), 0u);
}

// A data object with one CF_TEXT text, for a drag.
class TextData final : public IDataObject {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override {
    if (IsEqualIID(iid, IID_IDataObject) || IsEqualIID(iid, IID_IUnknown)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC *, STGMEDIUM *) override { return DV_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC *, STGMEDIUM *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC *f) override { return f->cfFormat == CF_TEXT ? S_OK : S_FALSE; }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC *, FORMATETC *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC *, STGMEDIUM *, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC **) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC *, DWORD, IAdviseSink *, DWORD *) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA **) override { return E_NOTIMPL; }
  ULONG refs = 1;
};

// With no button down the system's drag loop ends at its first question;
// the source's reference comes back and the last release frees it.
TEST(MwListDropSource, ADragWithoutTheButtonEndsAtOnce) {
  ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  auto *source = static_cast<IDropSource *>(mw_list_drop_source_new());
  ASSERT_NE(source, nullptr);
  source->AddRef();
  TextData data;
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = DoDragDrop(&data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
  EXPECT_TRUE(hr == DRAGDROP_S_DROP || hr == DRAGDROP_S_CANCEL) << std::hex << hr;
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(data.refs, 1u);
  EXPECT_EQ(source->Release(), 0u);
  OleUninitialize();
}

}  // namespace
