// The option menu's character-mode drop-down: its size, and the selection
// run on the system library's popup screen.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "fw_test_paths.h"
#include "display/display.h"
#include "display/option_menus.h"
#include "display/video.h"
#include "display/tests/display_fixture.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/navigation.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/library.h"
#include "foundation/library/library.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "script/registry.h"

namespace {

using fwdisp::DisplayTest;
using fwdisp::rec;

class OptionMenuPopupTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    lib6_register();
    lib8_register();
    ASSERT_GT(sm_l_open_syslib((std::string(FW_SHARE_DIR) + "/zuvrun5.lib").c_str()), 0);
    ASSERT_GT(sm_l_open(FW_DISPLAY_SCREENS), 0);
    s_ = push_screen(0, 0, 24, 80);
    // The hand-made screen must not share its serial with the first window read.
    s_->serial = -1;
  }
  void TearDown() override {
    int none = 0;
    sm_install(DFLT_SCREEN_FUNC, nullptr, &none);
    pi_notify_hook = nullptr;
    disp_out_charmap = nullptr;
    while (exe_current_screen() && exe_current_screen() != s_) sm_close_window();
    sm_l_close_all();
    DisplayTest::TearDown();
  }
  fld_record *menu(int rows, int items, int length = 6) { return add_option_menu(s_, rows, items, length); }
  // The field of a real window ("hlpentry") made an option menu with the
  // given item source (edit 87 bytes), so that windows opened and closed
  // over it give it back as the current screen.
  fld_record *window_menu(const std::string &source) {
    EXPECT_EQ(sm_r_window("hlpentry", 0, 0), 0);
    scr_record *s = exe_current_screen();
    fld_record *f = s->elem_table[0]->field;
    f->widget_type = WT_OPTION;
    EXPECT_EQ(ext_edit_set(&f->ext, 87, source.data(), static_cast<int>(source.size())), 0);
    s->cur_elem = &f->elems[0];
    return f;
  }
  fld_record *screen_menu(int kind, const char *screen) {
    std::string src;
    src += static_cast<char>(kind);
    src += '\0';
    src += screen;
    src += '\0';
    return window_menu(src);
  }
  fld_record *stored_menu(int items) {
    fld_record *f = window_menu(std::string(1, static_cast<char>(OPTMNU_SRC_STORED)) + '\0');
    for (int i = 1; i <= items; ++i) {
      std::string t = "it" + std::to_string(i);
      EXPECT_EQ(ext_edit_set_keyed(&f->ext, 26, i, t.c_str(), 0), 0);
    }
    return f;
  }
  static bool popup_open() {
    scr_record *top = exe_current_screen();
    return top && top->name && std::string(top->name) == "kmoptmnu";
  }
  scr_record *s_ = nullptr;
};

TEST_F(OptionMenuPopupTest, TheDropDownIsSizedToTheListAndTheDisplay) {
  struct Case {
    int rows, items, row, display_rows, col, display_cols, want_rows, want_width;
  } cases[] = {
      {0, 3, 4, 24, 2, 80, 3, 6},     // as many as the items; the field's length
      {5, 12, 4, 24, 2, 80, 5, 6},    // the rows setting
      {8, 3, 4, 24, 2, 80, 3, 6},     // fewer items than rows
      {0, 30, 2, 24, 2, 80, 20, 6},   // what fits below
      {0, 30, 20, 24, 2, 80, 5, 6},   // never below five rows
      {0, 30, 2, 6, 2, 80, 4, 6},     // a tiny display: all but two rows
      {0, 3, 4, 24, 76, 80, 3, 2},    // cut at the display's right edge
  };
  for (const Case &c : cases) {
    fld_record *f = menu(c.rows, c.items);
    menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
    ASSERT_NE(l, nullptr);
    int rows = 0, width = 0;
    menu_optmnu_popup_size(&f->elems[0], l, c.row, c.col, c.display_rows, c.display_cols, &rows, &width);
    EXPECT_EQ(rows, c.want_rows) << c.rows << "/" << c.items << " at row " << c.row;
    EXPECT_EQ(width, c.want_width) << c.rows << "/" << c.items << " at col " << c.col;
  }
}

// Every item of the drop-down shows in the menu's own attribute, not only
// the first.
TEST_F(OptionMenuPopupTest, EveryItemOfTheDropDownTakesTheMenusAttribute) {
  fld_record *f = menu(0, 4);
  f->elems[0].attr = 0x87;
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(menu_optmnu_open_popup(&f->elems[0], l), 0);
  ASSERT_NE(exe_current_screen(), s_);
  fld_record *items = exe_current_screen()->elem_table[0]->field;
  ASSERT_EQ(items->n_elems, 4);
  for (int i = 0; i < items->n_elems; ++i) EXPECT_EQ(items->elems[i].attr, 0x87u) << i;
  sm_close_window();
  menu_optmnu_drop_items(f, 0);
}

// The drop-down shows the item it stands on in reverse, the others plain,
// wherever the cursor goes.
TEST_F(OptionMenuPopupTest, TheDropDownMarksOnlyItsCurrentItem) {
  fld_record *f = menu(0, 4);
  f->elems[0].attr = 0x87;
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(menu_optmnu_open_popup(&f->elems[0], l), 0);
  scr_record *popup = exe_current_screen();
  ASSERT_NE(popup, s_);
  fld_record *items = popup->elem_table[0]->field;
  ASSERT_EQ(items->n_elems, 4);
  for (int current : {2, 4, 1}) {
    ASSERT_EQ(sm_o_gofield(items->elems[0].number, current), 0);
    for (int i = 0; i < items->n_elems; ++i) {
      fld_element *e = &items->elems[i];
      disp_mark_element(e);
      const uint32_t a = disp_element_attribute(e);
      EXPECT_EQ((a & DA_REVERSE) != 0, i + 1 == current) << "item " << i + 1 << " with " << current << " current";
      EXPECT_EQ(a & 0x7u, 0x7u) << "item " << i + 1;
    }
  }
  sm_close_window();
  menu_optmnu_drop_items(f, 0);
}

TEST_F(OptionMenuPopupTest, AcceptingAnItemWritesItAndMovesOn) {
  fld_record *f = menu(0, 4);
  rec().keys = {KEY_DARR, KEY_DARR, KEY_NL};
  int key = KEY_OPTDN;
  EXPECT_EQ(menu_optmnu_key(&key), 0) << "the input loop goes on with the key";
  EXPECT_EQ(key, KEY_TAB);
  EXPECT_EQ(std::string(f->elems[0].text, 3), "it3");
  EXPECT_FALSE(popup_open()) << "the drop-down closed";
  EXPECT_EQ(menu_optmnu_popup_state()->owner, nullptr);
}

TEST_F(OptionMenuPopupTest, LeavingTheDropDownKeepsTheValueAndTheKeys) {
  fld_record *f = menu(0, 4);
  ASSERT_EQ(sm_putfield(f->elems[0].number, "it2"), 0);
  const int tab = sm_keyoption(KEY_TAB, KEY_ROUTING, 0);
  sm_keyoption(KEY_TAB, KEY_ROUTING, tab);
  rec().keys = {KEY_EXIT};
  int key = KEY_OPTDN;
  EXPECT_EQ(menu_optmnu_key(&key), -2) << "EXIT only closes the drop-down";
  EXPECT_EQ(std::string(f->elems[0].text, 3), "it2");
  EXPECT_FALSE(popup_open());
  EXPECT_EQ(sm_keyoption(KEY_TAB, KEY_ROUTING, tab), tab) << "TAB's routing is given back";
}

// Items moved to in the drop-down and then left with EXIT: the value the
// menu had comes back.
TEST_F(OptionMenuPopupTest, LeavingTheDropDownAfterMovingPutsTheValueBack) {
  fld_record *f = menu(0, 4);
  ASSERT_EQ(sm_putfield(f->elems[0].number, "it2"), 0);
  rec().keys = {KEY_DARR, KEY_DARR, KEY_EXIT};
  int key = KEY_OPTDN;
  EXPECT_EQ(menu_optmnu_key(&key), -2);
  EXPECT_EQ(std::string(f->elems[0].text, 3), "it2");
  EXPECT_FALSE(popup_open());
}

struct SourceRead {
  std::string screen;
  int asking = 0;
};
std::vector<SourceRead> g_reads;
int g_popups = 0;
int record_source_read(char *name, int flags) {
  const std::string n = name ? name : "";
  if (n.find("kmoptmnu") != std::string::npos) ++g_popups;
  if ((flags & 0x80) && n.find("optsrc") != std::string::npos) g_reads.push_back({n, sm_optmnu_id()});
  return 0;
}

TEST_F(OptionMenuPopupTest, ASourceScreenIsReadOnceOrForEveryOpening) {
  reg_install_single(DFLT_SCREEN_FUNC, reinterpret_cast<reg_func>(&record_source_read));
  for (int kind : {OPTMNU_SRC_SCREEN_ONCE, OPTMNU_SRC_SCREEN}) {
    g_reads.clear();
    g_popups = 0;
    fld_record *f = screen_menu(kind, "optsrc");
    menu_optmnu_prebuild(exe_current_screen());
    rec().keys = {KEY_DARR, KEY_NL};
    int key = KEY_OPTDN;
    EXPECT_EQ(menu_optmnu_key(&key), 0);
    EXPECT_EQ(std::string(f->elems[0].text, 5), "green") << "the occurrences in tab order";
    rec().keys = {KEY_DARR, KEY_NL};
    key = KEY_OPTDN;
    EXPECT_EQ(menu_optmnu_key(&key), 0);
    EXPECT_EQ(std::string(f->elems[0].text, 4), "blue");
    menu_optmnu_items *l = menu_optmnu_list(f);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->count, 3);
    ASSERT_EQ(g_reads.size(), kind == OPTMNU_SRC_SCREEN ? 2u : 1u) << "kind " << kind;
    EXPECT_EQ(g_popups, 0) << "the drop-down is one of the engine's own windows";
    EXPECT_EQ(g_reads[0].asking, obj_id_of(0, f)) << "the source screen knows which widget asks";
    EXPECT_EQ(sm_optmnu_id(), 0) << "and forgets it afterwards";
  }
}

TEST_F(OptionMenuPopupTest, ASourceScreenWithoutFieldsGivesOneEmptyItem) {
  fld_record *f = screen_menu(OPTMNU_SRC_SCREEN, "hlpdeep");
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->count, 1);
  EXPECT_STREQ(menu_optmnu_item(l, 1), "");
  // A source that cannot be opened gives no list, marked to be built again.
  fld_record *g = screen_menu(OPTMNU_SRC_SCREEN, "nosuchscreen");
  EXPECT_EQ(menu_optmnu_build_items(g, 0), nullptr);
  ASSERT_NE(menu_optmnu_list(g), nullptr);
  EXPECT_EQ(menu_optmnu_list(g)->rebuild, 1);
  EXPECT_EQ(exe_current_screen(), g->screen) << "nothing is left open";
}

TEST_F(OptionMenuPopupTest, HowTheDropDownEndsIsWhatTheInputLoopGets) {
  struct Case {
    int flags1;
    std::vector<int> keys;
    int want_rc, want_key;
    const char *want_text;
  } cases[] = {
      {0, {KEY_DARR, KEY_NL}, 0, KEY_TAB, "it2"},               // accepted: the cursor moves on
      {EF1_NO_AUTOTAB, {KEY_DARR, KEY_NL}, 1, 0, "it2"},        // no auto-tab: it stays
      {EF1_NO_AUTOTAB, {KEY_DARR, KEY_XMIT}, 1, 0, "it2"},
      {0, {KEY_BACK}, 0, KEY_BACK, "it1"},                      // BACK leaves the list and the widget
      {0, {KEY_CLAPP}, 2, KEY_CLAPP, "it1"},                    // the application's close goes back
  };
  for (const Case &c : cases) {
    fld_record *f = stored_menu(4);
    ASSERT_EQ(sm_putfield(f->elems[0].number, "it1"), 0);
    f->elems[0].eflags[1] = static_cast<uint8_t>(c.flags1);
    rec().keys.assign(c.keys.begin(), c.keys.end());
    int key = KEY_OPTDN;
    EXPECT_EQ(menu_optmnu_key(&key), c.want_rc) << c.keys.back();
    EXPECT_EQ(key, c.want_key) << c.keys.back();
    EXPECT_EQ(std::string(f->elems[0].text, 3), c.want_text) << c.keys.back();
    EXPECT_FALSE(popup_open());
  }
}

// The source screen's open error is shown, unless a screen tool drives the
// run (run-mode bits 4 and 8).
TEST_F(OptionMenuPopupTest, AMissingSourceScreenIsReportedUnlessAToolRuns) {
  for (int run_mode : {0, 4, 8}) {
    sm_iset(I_INXFORM, run_mode);
    fld_record *f = screen_menu(OPTMNU_SRC_SCREEN, "nosuchscreen");
    rec().calls.clear();
    rec().keys = {KEY_XMIT, KEY_XMIT};
    EXPECT_EQ(menu_optmnu_build_items(f, 0), nullptr);
    sm_flush();
    bool shown = false;
    for (const fwdisp::Call &c : rec().calls) shown = shown || c.cells.find("nosuchscreen") != std::string::npos;
    EXPECT_EQ(shown, run_mode == 0) << "run mode " << run_mode;
    EXPECT_EQ(msg_suppressed(), 0) << "messages are on again";
  }
  sm_iset(I_INXFORM, 0);
}

// A presentation driver: it hears the list's notifications and may take
// the whole selection over.
std::vector<std::pair<int, int>> g_heard;
int g_open_answer = 1;
int driver(int code, int arg, void *) {
  if (code == PI_N_KEY) return arg;  // keys pass as they came
  if (code >= PI_N_OPTMENU_OPEN && code <= PI_N_OPTMENU_SELECTED) g_heard.emplace_back(code, arg);
  return code == PI_N_OPTMENU_OPEN && arg == 1 ? g_open_answer : 1;
}
unsigned char g_upper[256];

TEST_F(OptionMenuPopupTest, UnderADriverTheListIsTheDriversOwn) {
  fld_record *f = stored_menu(3);
  pi_notify_hook = driver;
  for (int i = 0; i < 256; ++i) g_upper[i] = static_cast<unsigned char>(std::toupper(i));
  disp_out_charmap = g_upper;
  menu_optmnu_items *l = menu_optmnu_build_items(f, 0);
  disp_out_charmap = nullptr;
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(menu_optmnu_item(l, 2), "IT2") << "items pass the output map";

  // The driver runs the selection by itself.
  g_heard.clear();
  g_open_answer = 0;
  int key = KEY_OPTDN;
  EXPECT_EQ(menu_optmnu_key(&key), 1);
  EXPECT_EQ(g_heard, (std::vector<std::pair<int, int>>{{PI_N_OPTMENU_OPEN, 1}}));

  // The core runs it on the driver's list: the present item, each step,
  // the acceptance and the close are told.
  g_heard.clear();
  g_open_answer = 1;
  rec().keys = {KEY_DARR, KEY_NL};
  key = KEY_OPTDN;
  EXPECT_EQ(menu_optmnu_key(&key), 0);
  EXPECT_EQ(key, KEY_TAB);
  pi_notify_hook = nullptr;
  EXPECT_FALSE(popup_open()) << "no character popup";
  EXPECT_EQ(g_heard, (std::vector<std::pair<int, int>>{{PI_N_OPTMENU_OPEN, 1},
                                                      {PI_N_OPTMENU_SET, 1},
                                                      {PI_N_OPTMENU_SET, 2},
                                                      {PI_N_OPTMENU_SELECTED, 0},
                                                      {PI_N_OPTMENU_OPEN, 0}}));
}

}  // namespace
