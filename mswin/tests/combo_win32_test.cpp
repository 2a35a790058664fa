// Option menus and combo boxes under Wine's null display driver: the test
// screen "mwcombos" opens through the presentation layer; its item lists,
// the field's value shown (the foreign item), the edit part's replacement,
// the drop-down notifications and ops 0x41A and 0x41B are checked on the
// native windows.
// The engine's test fixtures first: the core's key names clash with
// windows.h macros.
#include "pi/tests/pi_fixture.h"
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "foundation/library.h"
#include "foundation/tests/support/test_support.h"
#include "mswin/mswin.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_widget_proc.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_combo.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_queue.h"
#include "pi/pi_records.h"
#include "screen/objects.h"

namespace {

constexpr int kOptdn = 306, kActivate = 4106;

// EM_REPLACESEL texts an edit child received.
std::vector<std::string> g_replaced;
WNDPROC g_edit_proc = nullptr;
LRESULT CALLBACK recording_edit_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == EM_REPLACESEL && lp) g_replaced.emplace_back(reinterpret_cast<const char *>(lp));
  return CallWindowProcA(g_edit_proc, w, m, wp, lp);
}

class MwCombos : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::refusing_driver));
    ASSERT_TRUE(open_library(FW_MSWIN_SCREENS));
    install_hooks();
    ASSERT_TRUE(open_screen("mwcombos"));
    pi_queue_clear();
  }
  void TearDown() override {
    for (const char *name : {"colour", "combo", "empty", "many"})
      if (HWND w = window(name)) SendMessageA(w, CB_SHOWDROPDOWN, FALSE, 0);
    ScreenTest::TearDown();
  }
  HWND form_window() const { return static_cast<HWND>(mw_form_hwnd(pi_form_of(screen_))); }
  pi_field_rec *slot(const char *name) const {
    fld_record *f = fld_by_name(name, screen_);
    auto *n = f ? static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f)) : nullptr;
    return n && n->slots ? &n->slots[0] : nullptr;
  }
  mw_field_rec *field(const char *name) const { return mw_field_of(slot(name)); }
  wc_combo_extra *extra(const char *name) const {
    mw_field_rec *f = field(name);
    return f ? static_cast<wc_combo_extra *>(f->extra) : nullptr;
  }
  HWND window(const char *name) const {
    mw_field_rec *f = field(name);
    return f ? static_cast<HWND>(f->window) : nullptr;
  }
  static std::vector<std::string> items(HWND w) {
    std::vector<std::string> out;
    const int n = static_cast<int>(SendMessageA(w, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char t[256] = {};
      SendMessageA(w, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
      out.emplace_back(t);
    }
    return out;
  }
  static int selected(HWND w) { return static_cast<int>(SendMessageA(w, CB_GETCURSEL, 0, 0)); }
  static std::string text_of(HWND w) {
    char t[256] = {};
    GetWindowTextA(w, t, sizeof t);
    return t;
  }
  // A new value put into a field, as a script puts it, shown by the driver.
  void put(const char *name, const char *text) {
    ASSERT_EQ(sm_n_putfield(name, text), 0);
    pi_sync_flush();
  }
  static void pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  static std::vector<int> drain_queue() {
    std::vector<int> out;
    while (pi_queue_count() > 0) out.push_back(pi_queue_pop());
    return out;
  }
  // The text of the first put-field packet of a queue, or "(none)".
  static std::string put_text(const std::vector<int> &q) {
    for (size_t i = 0; i < q.size(); ++i) {
      if (q[i] != PI_KEY_PUT_FIELD || i + 5 >= q.size()) continue;
      const int n = q[i + 5];
      std::string t;
      for (int k = 0; k < n && i + 6 + k < q.size(); ++k) t += static_cast<char>(q[i + 6 + k]);
      return t;
    }
    return "(none)";
  }
  static bool has(const std::vector<int> &q, int key) {
    for (int k : q)
      if (k == key) return true;
    return false;
  }
  // A list of stored items is built when it first drops down.
  void open_and_close(const char *name) {
    HWND w = window(name);
    SendMessageA(w, CB_SHOWDROPDOWN, TRUE, 0);
    pump();
    SendMessageA(w, CB_SHOWDROPDOWN, FALSE, 0);
    pump();
    drain_queue();
  }
  void command(const char *name, int code) {
    HWND w = window(name);
    SendMessageA(form_window(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(w), code), reinterpret_cast<LPARAM>(w));
  }
};

TEST_F(MwCombos, AnOptionMenuListsItsItemsAndSelectsTheValue) {
  HWND w = window("colour");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetWindowLongPtrA(w, GWL_STYLE) & 3, CBS_DROPDOWNLIST);
  // Until its stored items are first wanted, the value is the only item.
  EXPECT_EQ(items(w), (std::vector<std::string>{"Green"}));
  EXPECT_EQ(selected(w), 0);
  EXPECT_EQ(extra("colour")->flags, static_cast<uint32_t>(WC_COMBO_FOREIGN));
  // Dropped down, the list is filled and the value selected in it.
  SendMessageA(w, CB_SHOWDROPDOWN, TRUE, 0);
  pump();
  EXPECT_EQ(items(w), (std::vector<std::string>{"Red", "red", "Green"}));
  EXPECT_EQ(selected(w), 2);
  SendMessageA(w, CB_SHOWDROPDOWN, FALSE, 0);
  pump();
  EXPECT_EQ(items(w), (std::vector<std::string>{"Red", "red", "Green"}));
  EXPECT_EQ(selected(w), 2);
  ASSERT_NE(extra("colour"), nullptr);
  EXPECT_EQ(extra("colour")->count, 3);
  EXPECT_EQ(extra("colour")->flags, 0u);
  EXPECT_EQ(extra("colour")->edit, nullptr);
}

TEST_F(MwCombos, AComboBoxSubclassesItsEditPartAndShowsTheValue) {
  HWND w = window("combo");
  ASSERT_NE(w, nullptr);
  wc_combo_extra *x = extra("combo");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(x->edit, nullptr);
  EXPECT_EQ(GetParent(static_cast<HWND>(x->edit)), w);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(static_cast<HWND>(x->edit), GWLP_WNDPROC)),
            mw_widget_child_proc);
  EXPECT_NE(x->edit_proc, nullptr);
  EXPECT_EQ(text_of(w), "Blue");
  open_and_close("combo");
  EXPECT_EQ(items(w), (std::vector<std::string>{"Red", "Green", "Blue"}));
  EXPECT_EQ(text_of(w), "Blue");
}

TEST_F(MwCombos, ExactSelectionTellsItemsApartByCase) {
  HWND w = window("colour");
  open_and_close("colour");
  put("colour", "red");
  EXPECT_EQ(selected(w), 1);
  put("colour", "Red");
  EXPECT_EQ(selected(w), 0);
  EXPECT_EQ(extra("colour")->flags, 0u);
}

TEST_F(MwCombos, AValueThatIsNoItemIsTheSelectedFirstItemAndTheNextOneReplacesIt) {
  HWND w = window("colour");
  open_and_close("colour");
  put("colour", "Purple");
  EXPECT_EQ(items(w), (std::vector<std::string>{"Purple", "Red", "red", "Green"}));
  EXPECT_EQ(selected(w), 0);
  EXPECT_EQ(text_of(w), "Purple");
  EXPECT_EQ(extra("colour")->flags & WC_COMBO_FOREIGN, static_cast<uint32_t>(WC_COMBO_FOREIGN));
  put("colour", "Orange");
  EXPECT_EQ(items(w), (std::vector<std::string>{"Orange", "Red", "red", "Green"}));
  EXPECT_EQ(selected(w), 0);
  // An item again: the refilled list has no foreign item.
  put("colour", "Green");
  EXPECT_EQ(items(w), (std::vector<std::string>{"Red", "red", "Green"}));
  EXPECT_EQ(text_of(w), "Green");
  EXPECT_EQ(selected(w), 2);
  EXPECT_EQ(extra("colour")->flags, 0u);
}

TEST_F(MwCombos, AValueOfOneBlankShowsEmpty) {
  HWND w = window("colour");
  put("colour", " ");
  EXPECT_EQ(text_of(w), "");
  EXPECT_GE(selected(w), 0);
}

TEST_F(MwCombos, AnEmptyListClosesItsDropDownAtOnceAndQueuesAGotoField) {
  HWND w = window("empty");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(extra("empty")->count, 0);
  SendMessageA(w, CB_SHOWDROPDOWN, TRUE, 0);
  pump();
  EXPECT_EQ(SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0), 0);
  const std::vector<int> q = drain_queue();
  ASSERT_TRUE(has(q, PI_KEY_GOTO_FIELD));
  EXPECT_FALSE(has(q, kOptdn));
  // The packet names the empty option menu.
  for (size_t i = 0; i + 3 < q.size(); ++i)
    if (q[i] == PI_KEY_GOTO_FIELD) { EXPECT_EQ(q[i + 3], pi_field_number(slot("empty"))); }
}

TEST_F(MwCombos, ADropDownOpensTheMenuAndAnAcceptedChoiceGoesToTheField) {
  HWND w = window("colour");
  SendMessageA(w, CB_SHOWDROPDOWN, TRUE, 0);
  pump();
  EXPECT_NE(SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0), 0);
  std::vector<int> q = drain_queue();
  EXPECT_TRUE(has(q, PI_KEY_GOTO_FIELD));
  EXPECT_TRUE(has(q, kOptdn));
  // The list is never rebuilt while it is open.
  put("colour", "Purple");
  EXPECT_EQ(items(w), (std::vector<std::string>{"Red", "red", "Green"}));
  drain_queue();
  SendMessageA(w, CB_SETCURSEL, 0, 0);
  command("colour", CBN_SELENDOK);
  q = drain_queue();
  EXPECT_EQ(put_text(q), "Red");
  EXPECT_TRUE(has(q, kActivate));
  // Another close of the same choice asks for no second activation.
  command("colour", CBN_SELENDOK);
  EXPECT_FALSE(has(drain_queue(), kActivate));
  command("colour", CBN_CLOSEUP);
  EXPECT_TRUE(has(drain_queue(), PI_KEY_CLOSE_OPTMNU));
}

TEST_F(MwCombos, ACancelledChoiceOfAnOpenListIsKeptForTheAcceptance) {
  HWND w = window("colour");
  SendMessageA(w, CB_SHOWDROPDOWN, TRUE, 0);
  pump();
  ASSERT_NE(SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0), 0);
  SendMessageA(w, CB_SETCURSEL, 1, 0);
  command("colour", CBN_SELENDCANCEL);
  // The list's selection moves on, the cached choice goes to the field.
  SendMessageA(w, CB_SETCURSEL, 0, 0);
  drain_queue();
  command("colour", CBN_SELENDOK);
  EXPECT_EQ(put_text(drain_queue()), "red");
  // A cancel with the list closed empties the cache.
  SendMessageA(w, CB_SHOWDROPDOWN, FALSE, 0);
  pump();
  command("colour", CBN_SELENDCANCEL);
  SendMessageA(w, CB_SETCURSEL, 2, 0);
  drain_queue();
  command("colour", CBN_SELENDOK);
  EXPECT_EQ(put_text(drain_queue()), "Green");
}

TEST_F(MwCombos, TheEditPartChangesOnlyTheCharactersThatDiffer) {
  wc_combo_extra *x = extra("combo");
  ASSERT_NE(x, nullptr);
  HWND edit = static_cast<HWND>(x->edit);
  ASSERT_NE(edit, nullptr);
  g_replaced.clear();
  g_edit_proc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_edit_proc)));
  SendMessageA(edit, EM_SETSEL, 2, 3);
  put("combo", "Glue");
  EXPECT_EQ(text_of(edit), "Glue");
  EXPECT_EQ(g_replaced, (std::vector<std::string>{"G"}));
  DWORD start = 0, end = 0;
  SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(end, 3u);
  // The same text again replaces nothing.
  g_replaced.clear();
  wc_combo_set_edit_text(field("combo"), "Glue   ");
  EXPECT_TRUE(g_replaced.empty());
  SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_edit_proc));
}

TEST_F(MwCombos, TheSelectAndDropOpsActOnTheList) {
  HWND w = window("colour");
  open_and_close("colour");
  open_and_close("combo");
  EXPECT_EQ(mw_driver_entry(PI_OP_OPTMENU_SET, 1, slot("colour")), 0);
  EXPECT_EQ(selected(w), 1);
  EXPECT_EQ(mw_driver_entry(PI_OP_OPTMENU_DROP, 1, slot("colour")), 1);
  pump();
  EXPECT_NE(SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(mw_driver_entry(PI_OP_OPTMENU_DROP, 0, slot("colour")), 1);
  pump();
  EXPECT_EQ(SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0), 0);
  // A combo box's edit part shows the field's text after the selection.
  HWND c = window("combo");
  EXPECT_EQ(mw_driver_entry(PI_OP_OPTMENU_SET, 0, slot("combo")), 0);
  EXPECT_EQ(selected(c), 0);
  EXPECT_EQ(text_of(c), "Blue");
}

TEST_F(MwCombos, APressClosesTheDroppedListThatHoldsTheFocus) {
  HWND w = window("colour");
  SetFocus(w);
  SendMessageA(w, CB_SHOWDROPDOWN, TRUE, 0);
  pump();
  ASSERT_NE(SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(wc_combo_close_dropdown(form_window()), 1);
  EXPECT_EQ(SendMessageA(w, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_EQ(wc_combo_close_dropdown(form_window()), 0);
}

TEST_F(MwCombos, TheDropDownIsSizedForItsItemsAndHeldByTheMonitor) {
  open_and_close("colour");
  open_and_close("many");
  RECT area{};
  mw_display_area(window("many"), &area);
  const int half = (area.bottom - area.top) / 2;
  RECT few{}, many{};
  SendMessageA(window("colour"), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&few));
  SendMessageA(window("many"), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&many));
  const int few_height = few.bottom - few.top, many_height = many.bottom - many.top;
  // Three items: three rows, the selection field, borders and the margin.
  EXPECT_GT(few_height, 4 * 8);
  EXPECT_LT(few_height, half);
  // Forty items reach the cap: half the monitor less one row.
  EXPECT_LE(many_height, half);
  EXPECT_GT(many_height, few_height);
  EXPECT_GE(many_height, half - 40);
}

}  // namespace
