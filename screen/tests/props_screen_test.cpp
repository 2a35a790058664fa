// Screen properties: style flags, size and viewport, counts, control
// strings, menus, hidden and three-dimensional state, members and buttons.
#include <cstring>
#include <vector>

#include "executive/ctrl_strings.h"
#include "screen/properties/props_screen.h"
#include "screen/tests/props_family_fixture.h"

namespace {

using fwtest::PropCase;

// Records display notices in static vectors, because the hook is a plain function with no fixture
// pointer. They outlive a test and so are cleared in SetUp.
class ScreenPropsTest : public fwtest::FamilyPropsTest {
 protected:
  void SetUp() override {
    FamilyPropsTest::SetUp();
    // Gives the viewport 10 rows and 40 columns, the values that PR_VNLINES and PR_VNCOLMS are
    // expected to read back.
    exe_viewport_set(s, 0, 0, 10, 40, 0, 0);
    sid = id_of(OBJ_SCREEN, s);
    codes.clear();
    data.clear();
    pi_notify_hook = nullptr;
  }
  void TearDown() override {
    // The hooks are global and would stay in force for later tests. They are cleared before the
    // base TearDown, so its work is not recorded either.
    pi_notify_hook = nullptr;
    screen_service_hook = nullptr;
    FamilyPropsTest::TearDown();
  }
  static int record(int code, int arg, void *d) {
    // Packs code and argument into one number so that a whole sequence can be compared at once:
    // code 3081 with argument 139 becomes 3081139. This stays unambiguous while arguments are
    // below 1000.
    codes.push_back(code * 1000 + arg);
    data.push_back(d);
    return 0;
  }
  int sid = 0;
  static std::vector<int> codes;
  static std::vector<void *> data;
};
std::vector<int> ScreenPropsTest::codes;
std::vector<void *> ScreenPropsTest::data;

TEST_F(ScreenPropsTest, PropertiesReadAndSetWithTheirRanges) {
  const PropCase cases[] = {
      {PR_DIALOG, nullptr, 0, "0"},
      {PR_DIALOG, "1", 0, "1"},
      {PR_TITLE_BAR, nullptr, 0, "1"},
      {PR_TITLE_BAR, "0", 0, "0"},
      {PR_RESIZEABLE, nullptr, 0, "1"},
      {PR_SIBLING, "1", 0, "1"},
      {PR_SYSTEM_MENU, "1", 0, "1"},
      {PR_NUMFLDS, nullptr, 0, "6"},
      {PR_NUMGRPS, nullptr, 0, "1"},
      {PR_FLDNUM, nullptr, PR_E_PROP, nullptr},
      {PR_NAME, "renamed", 0, "renamed"},
      {PR_NAME, "", PR_E_PROP_VAL, "renamed"},
      {PR_TITLE, "Orders", 0, "Orders"},
      {PR_STATUS_LINE_TEXT, "Enter an order", 0, "Enter an order"},
      {PR_VNLINES, nullptr, 0, "10"},
      {PR_VNCOLMS, nullptr, 0, "40"},
      {PR_VSTLINE, "3", 0, "3"},
      {PR_VOFLINE, "2", 0, "2"},
      {PR_HEIGHT, nullptr, 0, "24"},
      {PR_HEIGHT, "1", PR_E_RANGE, "24"},  // below the rows its contents need
      {PR_HEIGHT, "255", PR_E_RANGE, "24"},
      {PR_HEIGHT, "30", 0, "30"},
      {PR_WIDTH, "100", 0, "100"},
      {PR_HIDDEN, "1", 0, "1"},
      {PR_THREE_D, nullptr, 0, "106"},
      {PR_THREE_D, "0", 0, "0"},
      {PR_THREE_D, "1", 0, "1"},
      {PR_THREE_D, "5", PR_E_PROP_VAL, "1"},
      {PR_THREE_D, "106", 0, "106"},
      {PR_SCREEN_TYPE, nullptr, PR_E_PROP, nullptr},  // no service or splitter component
      {PR_NUMFLDS, "3", PR_E_NO_SET, "6"},
  };
  // One element plus five make the 6 expected for PR_NUMFLDS. Two fields were added but PR_NUMGRPS
  // is 1, so the field with a single element is not counted as a group.
  fwtest::add_field(s, 2, 2, 10, 1, "one");
  fwtest::add_field(s, 4, 2, 10, 5, "five");
  // The cases run in order on the same screen, so each starts from what the earlier ones left. A
  // refused value must leave the old one: height stays 24 after "1" and "255", and only "30"
  // changes it.
  for (const PropCase &c : cases) fwtest::run_prop_case(sid, c);
  // The title flag is stored inverted: setting PR_TITLE_BAR to 0 turns SF_NO_TITLE on.
  EXPECT_EQ(s->sflags & (SF_DIALOG | SF_NO_TITLE | SF_SIBLING), SF_DIALOG | SF_NO_TITLE | SF_SIBLING);
  EXPECT_TRUE(s->sflags & SF_CHANGED_WHOLE);
  EXPECT_EQ(s->sflags2 & 0x10, 0x10);
  EXPECT_EQ(s->attr & 0x08, 0x08u);
  EXPECT_EQ(s->sflags & 0x800, 0x800u);
  EXPECT_STREQ(s->name, "renamed");
  EXPECT_EQ(s->rows, 30);
  EXPECT_EQ(s->cols, 100);
}

TEST_F(ScreenPropsTest, StyleChangesTellTheDisplay) {
  pi_notify_hook = record;
  ASSERT_EQ(sm_prop_set_int(sid, PR_TITLE_BAR, 0), 0);
  // One style change sends two notices in this order: code 785 with argument 0, then code 3081
  // with argument 139.
  EXPECT_EQ(codes, (std::vector<int>{785000, 3081139}));
  // The screen's own notices carry the screen itself.
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(data[0], s);
  codes.clear();
  data.clear();
  ASSERT_EQ(sm_prop_set_int(sid, PR_HIDDEN, 1), 0);
  ASSERT_EQ(sm_prop_set_int(sid, PR_HIDDEN, 0), 0);
  // Hiding sends 779 and showing sends 780, each once and with the screen as data.
  EXPECT_EQ(codes, (std::vector<int>{779000, 780000}));
  EXPECT_EQ(data, (std::vector<void *>{s, s}));
  EXPECT_EQ(s->attr & 0x08, 0u);
}

TEST_F(ScreenPropsTest, NotResizeableDropsTheResizeFunction) {
  ASSERT_EQ(sm_prop_set_str(sid, PR_RESIZE_FUNCTION, "on_resize"), 0);
  // Fixing the size also erases the stored function name. Making the screen resizeable again does
  // not bring it back, so a caller has to set it anew.
  ASSERT_EQ(sm_prop_set_int(sid, PR_RESIZEABLE, 0), 0);
  EXPECT_TRUE(s->sflags & SF_FIXED_SIZE);
  EXPECT_STREQ(sm_prop_get_str(sid, PR_RESIZE_FUNCTION), "");
  ASSERT_EQ(sm_prop_set_int(sid, PR_RESIZEABLE, 1), 0);
  EXPECT_STREQ(sm_prop_get_str(sid, PR_RESIZE_FUNCTION), "");
}

TEST_F(ScreenPropsTest, ControlStringsAreBoundByKey) {
  // The item number is the key the string is bound to, and 0 is not accepted as a key.
  EXPECT_EQ(sm_prop_set_m_str(sid, PR_CONTROL_STRING, 0, "^quit"), PR_E_PROP_ITEM);
  ASSERT_EQ(sm_prop_set_m_str(sid, PR_CONTROL_STRING, 261, "&help"), 0);
  EXPECT_STREQ(sm_prop_get_m_str(sid, PR_CONTROL_STRING, 261), "&help");
  EXPECT_STREQ(exe_screen_ctrl(s, 261), "&help");
  // An empty string removes the binding, so the lookup returns null and not an empty string.
  ASSERT_EQ(sm_prop_set_m_str(sid, PR_CONTROL_STRING, 261, ""), 0);
  EXPECT_EQ(exe_screen_ctrl(s, 261), nullptr);
}

TEST_F(ScreenPropsTest, MenuScriptThatCannotLoadKeepsTheOldName) {
  // Stores the name directly in the screen's ext data, since the property's setter accepts a name
  // only if the script loads.
  ASSERT_EQ(ext_edit_set_str(&s->ext, 18, "old.mnu"), 0);
  // The two setters differ in what a failure leaves behind. This one keeps the old name, while
  // PR_MENU_NAME below reports the same error but has already stored the new one.
  EXPECT_EQ(sm_prop_set_str(sid, PR_MENU_SCRIPT_FILE, "missing.mnu"), PR_E_PROP_VAL);
  EXPECT_STREQ(sm_prop_get_str(sid, PR_MENU_SCRIPT_FILE), "old.mnu");
  // No menu manager: the install fails but the new name stays stored.
  EXPECT_EQ(sm_prop_set_str(sid, PR_MENU_NAME, "main"), PR_E_PROP_VAL);
  EXPECT_STREQ(sm_prop_get_str(sid, PR_MENU_NAME), "main");
  // An empty name succeeds even though installing "main" has just failed.
  EXPECT_EQ(sm_prop_set_str(sid, PR_MENU_NAME, ""), 0);
}

TEST_F(ScreenPropsTest, MembersCountObjectsInWalkOrder) {
  fld_record *a = fwtest::add_field(s, 2, 2, 10, 1, "a");
  obj_box *box = scr_box_new(s, 8, 1, 12, 30, 0);
  ASSERT_NE(box, nullptr);
  // Members are numbered from 1, so with one field and one box the valid items are 1 and 2, and
  // both 0 and 3 are refused.
  EXPECT_EQ(sm_prop_get_m_int(sid, PR_MEMBER, 1), id_of(OBJ_FIELD, a));
  EXPECT_EQ(sm_prop_get_m_int(sid, PR_MEMBER, 2), id_of(OBJ_BOX, box));
  EXPECT_EQ(sm_prop_get_m_int(sid, PR_MEMBER, 3), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_get_m_int(sid, PR_MEMBER, 0), PR_E_PROP_ITEM);
}

TEST_F(ScreenPropsTest, DefaultAndCancelButtonsMustBePushButtons) {
  fwtest::add_field(s, 2, 2, 10, 1, "data");
  fld_record *ok = fwtest::add_field(s, 4, 2, 6, 1, "ok", WT_PUSH);
  fld_record *toggle = fwtest::add_field(s, 6, 2, 6, 1, "tg", WT_TOGGLE);
  // Zero stands for no button, both when read here and when set at the end to clear it.
  EXPECT_EQ(sm_prop_get_int(sid, PR_DEFAULT_BUTTON), 0);
  EXPECT_EQ(sm_prop_set_int(sid, PR_DEFAULT_BUTTON, id_of(OBJ_FIELD, toggle)), PR_E_OBJ_TYPE);
  ASSERT_EQ(sm_prop_set_int(sid, PR_DEFAULT_BUTTON, id_of(OBJ_FIELD, ok)), 0);
  EXPECT_EQ(sm_prop_get_int(sid, PR_DEFAULT_BUTTON), id_of(OBJ_FIELD, ok));
  // The property takes and returns object ids, but the screen stores the number of the field's
  // first element.
  EXPECT_EQ(s->default_button_no, ok->elems[0].number);
  // One button may be default and cancel at the same time.
  ASSERT_EQ(sm_prop_set_int(sid, PR_CANCEL_BUTTON, id_of(OBJ_FIELD, ok)), 0);
  EXPECT_EQ(s->cancel_button_no, ok->elems[0].number);
  ASSERT_EQ(sm_prop_set_int(sid, PR_DEFAULT_BUTTON, 0), 0);
  EXPECT_EQ(s->default_button_no, 0);
}

TEST_F(ScreenPropsTest, ScreenTypeAsksTheServiceHook) {
  // Static so that the lambda can write to it without a capture; a lambda with captures would not
  // convert to a plain function pointer.
  static int asked = -1;
  screen_service_hook = [](int op, int arg, void *) {
    asked = op * 10 + arg;
    return 0;
  };
  EXPECT_EQ(sm_prop_get_int(sid, PR_SCREEN_TYPE), PV_SCREEN);
  // Read-only outside interactive editing.
  EXPECT_EQ(sm_prop_set_int(sid, PR_SCREEN_TYPE, 108), PR_E_NO_SET);
  prop_access cur{}, v{};
  // Dispatch comes first, because it fills cur with the row and the current value that
  // prop_apply_set needs to carry out the set.
  ASSERT_GE(prop_dispatch(PROP_F_SET | PROP_F_INTERACTIVE, sid, 0, PR_SCREEN_TYPE, 0, &cur), 0);
  v.type = PROP_T_INT;
  v.ival = 108;
  v.sval = "";
  EXPECT_EQ(prop_apply_set(0, &cur, &v), 0);
  // The hook keeps only its latest call, packed as op * 10 + arg, so 141 stands for op 14 with
  // argument 1.
  EXPECT_EQ(asked, 141);
}


TEST_F(ScreenPropsTest, TitleAndDialogTalkToTheDisplay) {
  pi_notify_hook = record;
  ASSERT_EQ(sm_prop_set_str(sid, PR_TITLE, "Orders"), 0);
  EXPECT_EQ(codes, (std::vector<int>{781000}));
  // An open native window cannot change between dialog and normal.
  pi_notify_hook = [](int code, int, void *) { return code == 791 ? 1 : 0; };
  // The refusal has to come before the flag is touched, which the next two checks confirm both in
  // sflags and through the property.
  EXPECT_EQ(sm_prop_set_int(sid, PR_DIALOG, 1), PR_E_NO_SET);
  EXPECT_FALSE(s->sflags & SF_DIALOG);
  EXPECT_EQ(sm_prop_get_int(sid, PR_DIALOG), 0);
}

TEST_F(ScreenPropsTest, MemberPastTheLastIsZeroForScripts) {
  fwtest::add_field(s, 2, 2, 10, 1, "a");
  // The screen has one member, so item 2 is just past the end. The same request gives an error in
  // the API space, but 0 with no error set in the script space, so a script can walk the members
  // until it reads 0.
  EXPECT_EQ(prop_fetch_int(PROP_SPACE_API, sid, 0, PR_MEMBER, 2), PR_E_PROP_ITEM);
  int script_id = obj_id_get(PROP_SPACE_SCRIPT, OBJ_SCREEN, s);
  EXPECT_EQ(prop_fetch_int(PROP_SPACE_SCRIPT, script_id, 0, PR_MEMBER, 2), 0);
  EXPECT_EQ(sm_prop_error(), 0);
}

}  // namespace

namespace {

// Font rows of every kind go through one handler pair; the application's
// rows act on the default font every screen inherits.
TEST_F(ScreenPropsTest, FontRowsOfScreensTextsAndTheApplication) {
  obj_display_text *t = scr_display_text_new(s, 1, 1, 5, 0, "Label");
  ASSERT_NE(t, nullptr);
  int tid = id_of(OBJ_TEXT, t);
  const struct {
    int id;
    PropCase c;
  } cases[] = {
      {sid, {PR_FONT_NAME, nullptr, 0, "Default"}},
      {sid, {PR_FONT_NAME, "Courier", 0, "Courier"}},
      {sid, {PR_POINT_SIZE, "12.5", 0, "12.5"}},
      {sid, {PR_POINT_SIZE, "abc", PR_E_PROP_VAL, "12.5"}},
      {tid, {PR_BOLD, nullptr, 0, "9999"}},
      {tid, {PR_BOLD, "1", 0, "1"}},
      {tid, {PR_BOLD, "5", PR_E_PROP_VAL, "1"}},
      {tid, {PR_BOLD, "9999", 0, "9999"}},
      {PR_APPLICATION, {PR_ITALIC, "1", 0, "1"}},
      {PR_APPLICATION, {PR_FONT_NAME, "Arial", 0, "Arial"}},
  };
  // The object id differs from row to row, but changes still carry over: "abc" is refused and the
  // screen's point size stays at 12.5 from the row before.
  for (const auto &c : cases) fwtest::run_prop_case(c.id, c.c);
  const char *name = nullptr;
  // Reads the default font object itself, which shows that the application row changed that font
  // and not a copy kept for the property.
  obj_font_get_attr(fw::screen::font_app_default(), FONT_A_NAME, nullptr, &name);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "Arial");
}

}  // namespace
