// TM styles: lookup, the styles file, roles and what a style does to a widget.
#include <fstream>
#include <string>
#include <vector>

#include "dbms/db_props.h"
#include "executive/field_props.h"
#include "display/menus.h"
#include "executive/field_values.h"
#include "foundation/library/file_search.h"
#include "foundation/tests/support/test_support.h"
#include "foundation/hooks/events.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_core.h"
#include "screen/texts_boxes.h"
#include "script/registry.h"
#include "tm/styles.h"
#include "tm/tests/bi_fixture.h"

namespace fw::tm::test {
namespace {

// A styles file image: 16-bit big-endian integers and counted texts.
struct File {
  // The image is four magic characters, a zero byte, style records up to an empty name, then
  // classes up to another empty name. The builder methods return the object so that calls can be
  // chained in exactly that order.
  std::vector<unsigned char> b;
  explicit File(const char *magic) {
    b.assign(magic, magic + 4);
    b.push_back(0);
  }
  // The high byte goes first and anything above 16 bits is dropped: 0x0104 becomes 01 04.
  File &i(int v) {
    b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    return *this;
  }
  // The length precedes the characters and no zero follows them. An empty text is just two zero
  // bytes, which is what ends a list.
  File &t(const std::string &s) {
    i(int(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // A style record; the extra fields only in "QVST" files.
  File &style(const char *name, int cmask, int cval, int pmask, int pval, int edit, int state, const char *fn,
              bool extras) {
    // The reader takes fields by position. The two extra numbers and two extra texts sit between
    // the state and the function name, so a reader that did not skip them would take "x1" for the
    // function.
    t(name).i(cmask).i(cval).i(pmask).i(pval).i(edit).i(state);
    if (extras) i(7).i(8).t("x1").t("x2");
    return t(fn);
  }
  // The styles stand for modes 0 to 5 in order. No count is written, so a complete class needs six
  // names.
  File &cls(const char *name, std::vector<const char *> styles) {
    t(name);
    for (const char *s : styles) t(s);
    return *this;
  }
  int read() { return tm_styles_read(b.data(), b.size()); }
};

// Styles, classes and the enabled switch are global, so each test starts from freed tables with
// styles switched on. The usual path is to build fields, save their looks, read a File that names
// styles and classes, then apply a mode and look at attributes or protection bits.
class Styles : public BiTest {
 protected:
  void SetUp() override {
    BiTest::SetUp();
    tm_styles_free();
    dm_enable_styles();
  }
  void TearDown() override {
    tm_styles_free();
    // Also a global switch, which one test turns on; left on, it would change how later tests
    // style single occurrences.
    dm_set_tm_protect_elements(0);
    BiTest::TearDown();
  }
  // Packs the four protections into one number: entry 1, tabbing 2, clearing 4, validation 8. A
  // result of 5 thus means entry and clearing are protected but the field can still be tabbed to.
  static int prot(fld_record *f, int occ) {
    int p = 0;
    const int bits[] = {N_EPROTECT, N_TPROTECT, N_CPROTECT, N_VPROTECT};
    for (int b = 0; b < 4; ++b)
      if (sm_o_bitop(no(f), occ, BIT_TST, bits[b]) == 1) p |= 1 << b;
    return p;
  }
};

// A class holds one style for each mode from 0 to 5, so mode 6 gives null. The empty class is a
// real one, with "all_def" as its style.
TEST_F(Styles, BuiltInClassesGiveTheirStyleForEachMode) {
  struct Case {
    const char *cls;
    int mode;
    const char *style;
  } cases[] = {{"primary_key", 3, "visit"}, {"primary_key", 4, "edit"},   {"non_updatable", 1, "show"},
               {"updatable", 3, "change"},  {"save_button", 0, "inactive"}, {"delete_button", 4, "active"},
               {"", 2, "all_def"}};
  for (const Case &c : cases) {
    tm_style *s = tm_style_lookup(c.cls, c.mode);
    ASSERT_NE(s, nullptr) << c.cls;
    EXPECT_STREQ(s->name, c.style) << c.cls << " " << c.mode;
  }
  EXPECT_EQ(tm_style_lookup("Primary_Key", 0), nullptr);  // built-in names are exact
  EXPECT_EQ(tm_style_lookup("primary_key", 6), nullptr);
}

TEST_F(Styles, QvmdAndQvstFilesReadTheSameStylesWithWidenedMasks) {
  // The same content goes through both formats and has to give the same styles, which shows that
  // the extra fields are skipped correctly.
  for (bool extras : {false, true}) {
    File f(extras ? "QVST" : "QVMD");
    f.style("red", 0x04, 0x04, 0, 0, 0, 0x21, "", extras)
        .style("back", 0x0100, 0x4000 | 0x0100 | 0x05, 3, 1, 5, 0x10, "paint", extras)
        .t("")
        .cls("Mine", {"red", "back", "red", "back", "red", "visit"})
        .t("");
    ASSERT_EQ(f.read(), 0);
    tm_style *red = tm_style_lookup("mine", 0);  // file classes ignore case
    ASSERT_NE(red, nullptr);
    // A mask that touches any foreground colour bit is widened to the whole foreground group, so
    // 0x04 becomes 0x87.
    EXPECT_EQ(red->colour_mask, 0x87);
    // State 0x21 is split by hexadecimal digit: the 2 is the button state and the 1 goes to the
    // spare bits.
    EXPECT_EQ(red->button_state, 2);
    EXPECT_EQ(red->spare_bits, 1);
    tm_style *back = tm_style_lookup("MINE", 1);
    ASSERT_NE(back, nullptr);
    // Likewise the single background bit 0x0100 becomes the whole group 0xC700.
    EXPECT_EQ(back->colour_mask, 0xC700);
    // 0x4000 in the value means the background is inherited, so 0x0100 is removed and 0x4105
    // becomes 0x4005.
    EXPECT_EQ(back->colour_value, 0x4000 | 0x05);  // inherited: background colour bits dropped
    EXPECT_EQ(back->protect_mask, 3);
    EXPECT_EQ(back->char_edit, 5);
    EXPECT_STREQ(back->function, "paint");
    // A built-in style named by a file class is not searched.
    EXPECT_EQ(tm_style_lookup("mine", 5), nullptr);
  }
  File bad("QVXX");
  bad.style("x", 0, 0, 0, 0, 0, 0, "", false);
  // An unknown magic is not treated as an error: the call returns 0 and the earlier tables stay.
  EXPECT_EQ(bad.read(), 0);
  EXPECT_NE(tm_style_lookup("mine", 0), nullptr);  // an unknown file leaves what was read
}

TEST_F(Styles, CutTextsAndRepeatedNamesAreHandled) {
  File f("QVMD");
  f.style("twice", 1, 1, 0, 0, 0, 0, "", false).style("TWICE", 2, 2, 0, 0, 0, 0, "", false).t("");
  // Only one of the six style names follows the class name.
  f.t("c").t("twice");
  // The file ends inside the class: the list ends there.
  ASSERT_EQ(f.read(), 0);
  // The cut class is dropped whole: even mode 0, whose style name was complete, gives nothing. The
  // read still returns 0.
  EXPECT_EQ(tm_style_lookup("c", 0), nullptr);
  File g("QVMD");
  // The two names differ only in case and count as the same style, so the class naming "twice"
  // gets the record read last.
  g.style("twice", 1, 1, 0, 0, 0, 0, "", false).style("TWICE", 2, 2, 0, 0, 0, 0, "", false).t("");
  g.cls("c", {"twice", "twice", "twice", "twice", "twice", "twice"}).t("");
  ASSERT_EQ(g.read(), 0);
  tm_style *s = tm_style_lookup("c", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->colour_mask, 0x87);  // the second record replaced the first in place
  EXPECT_STREQ(s->name, "TWICE");
}

TEST_F(Styles, RolesFollowTheTableViews) {
  obj_table_view *upd = updatable("orders");
  fld_record *id = member(upd, "id", "id");
  fld_record *qty = member(upd, "qty", "qty");
  // A version column is not for the user to change, so it counts as non-updatable even in an
  // updatable table view.
  fld_record *ver = member(upd, "ver", "ver", {{DM_VERCOL, "Y"}});
  obj_table_view *ro = tv("totals", {{DM_TBLNAME, "t"}, {DM_UPDATABLE, "No"}});
  // Its column is called "id" too, but the read-only table view decides the role.
  fld_record *sum = member(ro, "sum", "id");
  // A field that belongs to no table view has no role, which is 0.
  fld_record *loose = fwtest::add_field(s_, 20, 0, 5, 1, "loose");
  EXPECT_EQ(tm_style_role(id), TM_ROLE_KEY);
  EXPECT_EQ(tm_style_role(qty), TM_ROLE_UPDATABLE);
  EXPECT_EQ(tm_style_role(ver), TM_ROLE_NON_UPDATABLE);
  EXPECT_EQ(tm_style_role(sum), TM_ROLE_NON_UPDATABLE);
  EXPECT_EQ(tm_style_role(loose), 0);
}

TEST_F(Styles, ModesProtectByRoleAndClass) {
  obj_table_view *upd = updatable("orders");
  fld_record *id = member(upd, "id", "id");
  fld_record *none = member(upd, "memo", "memo", {{DM_MODALITY, "-NONE-"}});
  obj_table_view *ro = tv("totals", {{DM_TBLNAME, "t"}, {DM_UPDATABLE, "N"}});
  fld_record *sum = member(ro, "sum", "sum");
  // Saving has to come after the fields are made and before the first style is applied, because
  // the saved look is what later styles are laid over and what the empty class goes back to.
  ASSERT_EQ(tm_styles_save_looks(), 0);
  // Non-updatable: entry, tabbing and clearing in new and update mode.
  for (int mode : {TM_NEW_MODE, TM_UPDATE_MODE}) {
    // The last two arguments are the first occurrence and the count; 0 and 0 mean the whole
    // widget.
    ASSERT_EQ(tm_apply_widget_style(mode, sum, 0, 0), 0);
    // 7 is entry, tabbing and clearing together, 1 + 2 + 4.
    EXPECT_EQ(prot(sum, 1), 7) << mode;
  }
  ASSERT_EQ(tm_apply_widget_style(TM_INITIAL_MODE, sum, 0, 0), 0);
  EXPECT_EQ(prot(sum, 1), 0);
  // Keys: fetched occurrences visit (mode 3), new ones edit (mode 4).
  ASSERT_EQ(tm_apply_widget_style(TM_UPDATE_MODE, id, 0, 0), 0);
  // Starts at occurrence 1 and covers three, so occurrence 2 becomes 5 while occurrence 4 keeps
  // the 0 from the call before.
  ASSERT_EQ(tm_apply_widget_style(TM_UPDATE_OLD_OCC_MODE, id, 1, 3), 0);
  EXPECT_EQ(prot(id, 2), 5);
  EXPECT_EQ(prot(id, 4), 0);
  // "-none-" is never restyled.
  sm_o_bitop(no(none), 1, BIT_SET, N_TPROTECT);
  ASSERT_EQ(tm_apply_styles_screen(TM_VIEW_MODE), 0);
  // The tabbing bit set by hand is still the only one, so the screen-wide pass left this field
  // alone.
  EXPECT_EQ(prot(none, 1), 2);
  EXPECT_EQ(prot(id, 1), 5);  // visit in view mode
  EXPECT_EQ(tm_apply_styles_screen(7), DM_TM_BAD_MODE);
  // Disabled styles change nothing.
  dm_disable_styles();
  // With styles disabled the call still succeeds; the 5 below is left over from view mode.
  ASSERT_EQ(tm_apply_styles_screen(TM_INITIAL_MODE), 0);
  EXPECT_EQ(prot(id, 1), 5);
}

TEST_F(Styles, FileClassFallsBackToAllDefAndForegroundStyleKeepsBackground) {
  obj_table_view *upd = updatable("orders");
  fld_record *qty = member(upd, "qty", "qty", {{DM_MODALITY, "mine"}});
  const int own = 0x0200 | 0x03;  // a background and a foreground colour
  for (int i = 0; i < int(qty->n_elems); ++i) qty->elems[i].attr = own;
  // This protection belongs to the field itself and is set before saving, so it must survive every
  // style that does not mask it.
  sm_o_bitop(no(qty), 1, BIT_SET, N_CPROTECT);
  ASSERT_EQ(tm_styles_save_looks(), 0);
  File f("QVMD");
  f.style("fg", 0x07, 0x04, 1, 1, 0, 0, "", false)
      .style("-none-x", 0, 0, 0, 0, 0, 0, "", false)
      .t("")
      .cls("mine", {"fg", "-none-x", "visit", "fg", "fg", "fg"})
      .t("");
  ASSERT_EQ(f.read(), 0);
  ASSERT_EQ(tm_apply_widget_style(0, qty, 0, 0), 0);
  // The style's mask covers only the foreground. From 0x0203 the background 0x0200 stays, and the
  // foreground 3 is replaced by 4.
  EXPECT_EQ(int(qty->elems[0].attr) & 0xC700, 0x0200);  // background as saved
  EXPECT_EQ(int(qty->elems[0].attr) & 0x87, 0x04);
  // The style's protect mask is 1, so it sets entry only; the field's own clearing bit, 4, stays
  // and the sum is 5.
  EXPECT_EQ(prot(qty, 1), 4 | 1);
  // "-none-x" and the undefined "visit" both give the "" class: the own look.
  for (int mode : {1, 2}) {
    // Mode 0 is applied first each time so that there is a changed look to undo. Without it the
    // second pass would find the own look already there.
    ASSERT_EQ(tm_apply_widget_style(0, qty, 0, 0), 0);
    ASSERT_EQ(tm_apply_widget_style(mode, qty, 0, 0), 0);
    EXPECT_EQ(int(qty->elems[0].attr), own) << mode;
    EXPECT_EQ(prot(qty, 1), 4) << mode;
  }
}

TEST_F(Styles, TheSavedColourSettingsComeBackUnlessTheStyleDecidesThem) {
  obj_table_view *upd = updatable("orders");
  fld_record *qty = member(upd, "qty", "qty", {{DM_MODALITY, "mine"}});
  fw::props::registry_reset();
  // Colour type and name are reached through the property interface, which knows these properties
  // only once they are registered.
  ASSERT_EQ(register_core_props(), 0);
  const int id = obj_id_get(0, OBJ_FIELD, qty);
  ASSERT_GT(id, 0);
  ASSERT_EQ(sm_prop_set_int(id, PR_BG_COLOR_TYPE, 1), 0);
  ASSERT_EQ(sm_prop_set_str(id, PR_BG_COLOR_NAME, "sky"), 0);
  // The colour name is set before this call so that it becomes part of the saved look.
  ASSERT_EQ(tm_styles_save_looks(), 0);
  File f("QVMD");
  f.style("fg", 0x07, 0x04, 0, 0, 0, 0, "", false).style("bg", 0x0100, 0x0100, 0, 0, 0, 0, "", false).t("");
  // Modes 0, 1 and 2 alternate foreground, background, foreground, so the named colour is kept,
  // taken away and then brought back.
  f.cls("mine", {"fg", "bg", "fg", "fg", "fg", "fg"}).t("");
  ASSERT_EQ(f.read(), 0);
  // A foreground style keeps the background colour name as saved.
  ASSERT_EQ(tm_apply_widget_style(0, qty, 0, 0), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_BG_COLOR_TYPE), 1);
  EXPECT_STREQ(sm_prop_get_str(id, PR_BG_COLOR_NAME), "sky");
  // A background style takes the named colour away; the next style that
  // leaves the background alone brings it back.
  ASSERT_EQ(tm_apply_widget_style(1, qty, 0, 0), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_BG_COLOR_TYPE), 0);
  ASSERT_EQ(tm_apply_widget_style(2, qty, 0, 0), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_BG_COLOR_TYPE), 1);
  EXPECT_STREQ(sm_prop_get_str(id, PR_BG_COLOR_NAME), "sky");
  fw::props::registry_reset();
}

TEST_F(Styles, TheOwnPlainCharacterEditComesBack) {
  obj_table_view *upd = updatable("orders");
  fld_record *qty = member(upd, "qty", "qty", {{DM_MODALITY, "mine"}});
  // The starting point: the field accepts all characters, which is no restriction but must still
  // be remembered as its own setting.
  ASSERT_EQ(sm_o_bitop(no(qty), 1, BIT_TST, N_ALL), 1);
  ASSERT_EQ(tm_styles_save_looks(), 0);
  File f("QVMD");
  // Every mask is 0, so the character edit is the only thing this style changes.
  f.style("digits", 0, 0, 0, 0, N_DIGIT, 0, "", false).t("");
  f.cls("mine", {"digits", "-none-", "digits", "digits", "digits", "digits"}).t("");
  ASSERT_EQ(f.read(), 0);
  ASSERT_EQ(tm_apply_widget_style(0, qty, 0, 0), 0);
  EXPECT_EQ(sm_o_bitop(no(qty), 1, BIT_TST, N_DIGIT), 1);
  ASSERT_EQ(tm_apply_widget_style(1, qty, 0, 0), 0);  // "" class: the own look
  EXPECT_EQ(sm_o_bitop(no(qty), 1, BIT_TST, N_ALL), 1);
}

TEST_F(Styles, ButtonStateCoversEveryOccurrenceInUse) {
  fld_record *save = fwtest::add_field(s_, 14, 0, 6, 2, "save", WT_PUSH);
  // The field shows two elements but can scroll to ten occurrences. Six are filled, so a state
  // applied only to the visible elements would fail the checks on 3 to 6.
  ASSERT_NE(fld_make_scrolling(save, 10, 0, 1), nullptr);
  for (int occ = 1; occ <= 6; ++occ) put(save, occ, "Save");
  set(&save->ext, {{DM_MODALITY, "save_button"}});
  ASSERT_EQ(tm_styles_save_looks(), 0);
  ASSERT_EQ(tm_apply_widget_style(TM_INITIAL_MODE, save, 0, 0), 0);
  for (int occ = 1; occ <= 6; ++occ) EXPECT_EQ(edit_is_inactive(s_, no(save), occ), 1) << occ;
  ASSERT_EQ(tm_apply_widget_style(TM_NEW_MODE, save, 0, 0), 0);
  for (int occ = 1; occ <= 6; ++occ) EXPECT_EQ(edit_is_inactive(s_, no(save), occ), 0) << occ;
  // First occurrence 5, count 1: only that button goes inactive, and 4 keeps the active state from
  // new mode.
  ASSERT_EQ(tm_apply_widget_style(TM_VIEW_MODE, save, 5, 1), 0);
  EXPECT_EQ(edit_is_inactive(s_, no(save), 5), 1);
  EXPECT_EQ(edit_is_inactive(s_, no(save), 4), 0);
}

std::vector<std::string> g_told;
int g_painted = 0;
int tell(int cls, int subtype, void *object, int) {
  // Events of other classes are ignored; for EXE_EV_TM the object is a text, so the cast holds
  // only after this test.
  if (cls == EXE_EV_TM) g_told.push_back(std::to_string(subtype) + ":" + static_cast<const char *>(object));
  return 0;
}
// Folds its three numbers into one: mode 2, field 1 and occurrence 3 give 2013. This stays
// readable only while the occurrence is below 10 and the field below 100. The result 7 shows that
// the style's name arrived as well.
int paint(const char *style, int mode, int field, int occ) {
  g_painted = mode * 1000 + field * 10 + occ;
  return std::string(style) == "back" ? 7 : 0;
}

TEST_F(Styles, TheStyleFunctionRunsByNameAndTheDebuggerHearsOfIt) {
  // The signature in the text must match paint's parameters, one string and three integers, since
  // calls by name rely on it.
  reg_func_entry row{"paint(s,i,i,i)", fw::script::reg_fn(&paint), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0};
  int count = 1;
  sm_install(PROTO_FUNC, &row, &count);
  obj_table_view *upd = updatable("orders");
  fld_record *qty = member(upd, "qty", "qty", {{DM_MODALITY, "mine"}});
  File f("QVMD");
  f.style("back", 0, 0, 0, 0, 0, 0, "paint", false).t("");
  f.cls("mine", {"back", "back", "back", "back", "back", "back"}).t("");
  ASSERT_EQ(f.read(), 0);
  g_told.clear();
  // The previous hook is kept and put back straight after the call, ahead of the checks, so a
  // failing one cannot leave this hook installed.
  exe_event_fn before = exe_set_event_hook(tell);
  const int rc = tm_apply_widget_style(2, qty, 3, 1);
  exe_set_event_hook(before);
  fw::script::registry_reset();
  EXPECT_EQ(rc, 7);  // the function's result
  EXPECT_EQ(g_painted, 2000 + no(qty) * 10 + 3);
  const std::string text = "paint 'back' 2 " + std::to_string(no(qty)) + " 3";
  // Two events, subtype 1 and then 3, carry the same text: function, quoted style, mode, field
  // number and occurrence.
  EXPECT_EQ(g_told, (std::vector<std::string>{"1:" + text, "3:" + text}));
}

TEST_F(Styles, StartUpReadsTheStylesFileFromTheSearchPath) {
  fw::test::TempDir dir("fwstyles");
  ASSERT_FALSE(dir.path().empty());
  File f("QVMD");
  f.style("loud", 0x07, 0x04, 0, 0, 0, 0, "", false).t("").cls("Shout", {"loud", "", "", "", "", ""}).t("");
  {
    // The inner block closes the stream, which puts the bytes on disk before start-up reads them.
    // Binary mode keeps them from being altered as line ends.
    std::ofstream out(dir / "styles.sty", std::ios::binary);
    out.write(reinterpret_cast<const char *>(f.b.data()), std::streamsize(f.b.size()));
  }
  // Switched off first so that the check below shows it is start-up that enables styles.
  dm_disable_styles();
  cf_set_start_path(dir.path().c_str());
  const int rc = tm_styles_init();
  // The path is global and is taken back before the result is asserted, because a failing ASSERT
  // leaves the test at once.
  cf_set_start_path(nullptr);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(tm_styles_enabled(), 1);
  tm_style *s = tm_style_lookup("shout", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s->name, "loud");
}

TEST_F(Styles, ProtectingElementsStylesTheWholeFieldFromTheFirstOccurrence) {
  obj_table_view *upd = updatable("orders");
  fld_record *id = member(upd, "id", "id");
  ASSERT_EQ(tm_styles_save_looks(), 0);
  // With this switch on, styles go to the whole field instead of single occurrences.
  ASSERT_EQ(dm_set_tm_protect_elements(1), 1);
  ASSERT_EQ(tm_apply_widget_style(TM_UPDATE_MODE, id, 0, 0), 0);
  // Occurrences above the first change nothing; the first protects them all.
  ASSERT_EQ(tm_apply_widget_style(TM_UPDATE_OLD_OCC_MODE, id, 2, 2), 0);
  for (int occ : {1, 2, 4}) EXPECT_EQ(prot(id, occ), 0) << occ;
  // The call names occurrence 1 only, yet occurrences 2 and 4 become 5 as well.
  ASSERT_EQ(tm_apply_widget_style(TM_UPDATE_OLD_OCC_MODE, id, 1, 1), 0);
  for (int occ : {1, 2, 4}) EXPECT_EQ(prot(id, occ), 5) << occ;
  // The whole widget in update mode takes it off again.
  ASSERT_EQ(tm_apply_widget_style(TM_UPDATE_MODE, id, 0, 0), 0);
  EXPECT_EQ(prot(id, 2), 0);
}

TEST_F(Styles, MenuItemsOfTheBarFollowTheirClassThroughSubmenus) {
  fw::display::menu_reset();
  // The menu calls go through this slot, so it is filled before the first menu is made and cleared
  // at the end.
  menu_manager_slot = menu_manager;
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "bar"), 0);
  ASSERT_EQ(sm_menu_create(MNL_APPLIC, "s", "sub"), 0);
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", -1, MI_ACTION_BTTN, "save"), 0);
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "bar", -1, MI_SUBMENU, "more"), 0);
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "sub", -1, MI_ACTION_BTTN, "del"), 0);
  ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "s", "sub", -1, MI_ACTION_BTTN, "plain"), 0);
  // This joins "sub" to the bar; the styling reaches "del" only by following it.
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "more", MNI_SUBMENU, 0, "sub"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "bar", "save", MNI_TM_CLASS, 0, "save_button"), 0);
  ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "s", "sub", "del", MNI_TM_CLASS, 0, "delete_button"), 0);
  // Creating menus does not put them in effect. Styling looks for the installed bar and returns -1
  // when there is none.
  ASSERT_EQ(sm_menu_install(MNS_APPLIC, MNL_APPLIC, "s", "bar"), 0);
  auto active = [](const char *menu, const char *item) {
    return sm_n_mnitem_get_int(MNL_APPLIC, "s", menu, item, MNI_ACTIVE);
  };
  // The menu bar call takes no mode; it uses that of the current transaction.
  t_->mode = TM_INITIAL_MODE;
  state().current = t_;
  ASSERT_EQ(tm_apply_styles_menubar(), 0);
  EXPECT_EQ(active("bar", "save"), 0);
  EXPECT_EQ(active("sub", "del"), 0);
  // An item without a class is left as it was, active.
  EXPECT_EQ(active("sub", "plain"), 1);
  t_->mode = TM_UPDATE_MODE;
  // Styling the screen covers the menu bar too, so no separate call is needed here.
  ASSERT_EQ(tm_apply_styles_screen(TM_UPDATE_MODE), 0);
  EXPECT_EQ(active("bar", "save"), 1);
  EXPECT_EQ(active("sub", "del"), 1);
  // Without a bar in effect there is nothing to style.
  sm_menu_remove(MNS_APPLIC);
  EXPECT_EQ(tm_apply_styles_menubar(), -1);
  fw::display::menu_reset();
  menu_manager_slot = nullptr;
}

}  // namespace
}  // namespace fw::tm::test
