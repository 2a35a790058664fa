// Font properties, change marks, containers, report-writer fonts, older
// font settings and device-class font names.
#include <string>
#include <vector>

#include "colour_file_fixture.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "display/menus.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen_fixture.h"

using namespace fwtest;

namespace {

// One call made to the presentation hook. The hook's third argument is dropped, so tests can check
// what was announced but not the data that went with it.
struct Note {
  int code, arg;
};
// The hook is a plain function pointer and can carry no state of its own, so the calls gather
// here. SetUp empties the list, and a test clears it again before a step whose notifications it
// wants to count alone.
std::vector<Note> g_notes;
int record_note(int code, int arg, void *) {
  g_notes.push_back({code, arg});
  return 0;
}
// A note counts when both numbers match; the comparison adds 1 or 0 to the sum.
int count_notes(int code, int arg) {
  int n = 0;
  for (const Note &x : g_notes) n += x.code == code && x.arg == arg;
  return n;
}

// The hooks and the property registry are global, so TearDown puts them back before the base class
// takes the screen down. Nothing that runs there can then reach record_note or rw_cache_hook.
class FontPropTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    g_notes.clear();
  }
  void TearDown() override {
    pi_notify_hook = nullptr;
    rw_hook = nullptr;
    fw::props::registry_reset();  // tests that register the properties leave none behind
    ScreenTest::TearDown();
  }
  // With number_form 0 an unset value reads as "Default"; with 1 the same value reads as "9999". A
  // failing read is reported but does not stop the test, and the buffer starts empty so that there
  // is still a string to return.
  std::string get(obj_ref ref, int prop, int number_form = 0) {
    char out[FONT_PROP_TEXT_MAX] = "";
    EXPECT_EQ(obj_font_prop_get(ref, prop, number_form, out), 0);
    return out;
  }
  // Item 4 holds the font as text for the presentation. It is the item the older settings are read
  // from and the one a flush fills, and an object without it gives an empty string here.
  std::string pi_font(void *object) {
    const uint8_t *d = ext_pi_get(obj_ext_of(object), 4, nullptr);
    return d ? reinterpret_cast<const char *>(d) : "";
  }
};

// The rows run in order on one field, so a refused value must read back as what the row before it
// left. Point size "0" is refused with -8 and reads "Default" because that was set just before;
// bold "5" leaves the "0" of the previous row.
TEST_F(FontPropTest, ValuesReadAndWritten) {
  fld_record *f = add_field(s, 1, 1, 4, 1, "f");
  obj_ref ref{OBJ_FIELD, f};
  // Sizes are kept to a tenth of a point: "9.96" rounds to 10.0 and reads back as "10". Both ""
  // and "9999" stand for an unset value, and a font name set to "9999" reads as "Default".
  struct {
    int prop;
    const char *value;
    int result;
    const char *text_form;
  } cases[] = {
      {PR_POINT_SIZE, "12.5", 0, "12.5"}, {PR_POINT_SIZE, "12", 0, "12"},
      {PR_POINT_SIZE, "9.96", 0, "10"},   {PR_POINT_SIZE, "Default", 0, "Default"},
      {PR_POINT_SIZE, "0", -8, "Default"}, {PR_POINT_SIZE, "-3", -8, "Default"},
      {PR_POINT_SIZE, "12pt", -8, "Default"}, {PR_POINT_SIZE, "5000", -8, "Default"},
      {PR_BOLD, "1", 0, "1"},             {PR_BOLD, "0", 0, "0"},
      {PR_BOLD, "5", -8, "0"},            {PR_BOLD, "9999", 0, "9999"},
      {PR_ITALIC, "1", 0, "1"},           {PR_UNDERLINED, "", 0, "9999"},
      {PR_FONT_NAME, "Courier", 0, "Courier"}, {PR_FONT_NAME, "9999", 0, "Default"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(obj_font_prop_set(ref, c.prop, c.value), c.result) << c.prop << " " << c.value;
    EXPECT_EQ(get(ref, c.prop), c.text_form) << c.prop << " " << c.value;
  }
  EXPECT_EQ(get(ref, PR_FONT_NAME, 1), "9999");
  EXPECT_EQ(get(ref, PR_POINT_SIZE, 1), "9999");
  // The italic setting left its edit; clearing it removes the style edit.
  EXPECT_NE(ext_edit_find(&f->ext, ED_FONT_STYLE), nullptr);
  // The table left bold and underlined at 9999, so italic is the last style still set. That is why
  // clearing it takes the whole style edit away.
  EXPECT_EQ(obj_font_prop_set(ref, PR_ITALIC, "Default"), 0);
  EXPECT_EQ(ext_edit_find(&f->ext, ED_FONT_STYLE), nullptr);
  // A long name reads back whole.
  const std::string long_name = "Very Long Font Family Name Condensed Bold Oblique";
  EXPECT_EQ(obj_font_prop_set(ref, PR_FONT_NAME, long_name.c_str()), 0);
  EXPECT_EQ(get(ref, PR_FONT_NAME), long_name);
  // The sm_prop calls need the registered properties, while the obj_font_prop calls above worked
  // without them. TearDown empties the registry again, because registering twice is refused.
  ASSERT_EQ(register_core_props(), 0);
  EXPECT_EQ(sm_prop_get_str(obj_id_of(PROP_SPACE_API, f), PR_FONT_NAME), long_name);
  char out[FONT_PROP_TEXT_MAX];
  EXPECT_EQ(obj_font_prop_get(ref, 100, 0, out), PR_E_PROP);
  // A table view has no font properties, so even a valid property number is refused for it, with
  // the same code as the unknown property 100.
  EXPECT_EQ(obj_font_prop_set(obj_ref{OBJ_TVIEW, nullptr}, PR_BOLD, "1"), PR_E_PROP);
}

// A field's underline attribute follows its effective font, except while a
// character menu is being run.
TEST_F(FontPropTest, TheUnderlineAttributeFollowsTheFont) {
  ASSERT_EQ(register_core_props(), 0);
  fld_record *f = add_field(s, 1, 1, 4, 1, "f");
  obj_ref ref{OBJ_FIELD, f};
  // The font is changed through the object reference, but the attribute is read through the
  // object's id, so the two property routes are checked against each other.
  const int id = obj_id_of(PROP_SPACE_API, f);
  EXPECT_EQ(sm_prop_get_int(id, PR_UNDERLINE), 0);
  ASSERT_EQ(obj_font_prop_set(ref, PR_UNDERLINED, "1"), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_UNDERLINE), 1);
  ASSERT_EQ(obj_font_prop_set(ref, PR_UNDERLINED, "0"), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_UNDERLINE), 0);
  // The swap returns the mode it replaces, and that mode is put back at the end. The attribute
  // stands at 0 from the step before, so if it followed the font here it would read 1.
  const int mode = menu_driver_mode_swap(0);
  ASSERT_EQ(obj_font_prop_set(ref, PR_UNDERLINED, "1"), 0);
  EXPECT_EQ(sm_prop_get_int(id, PR_UNDERLINE), 0) << "left alone while a menu runs";
  menu_driver_mode_swap(mode);
}

// The application is named by its kind with a null object. Neither the field nor its screen sets a
// font here, so the effective font of the field has to come from the application.
TEST_F(FontPropTest, ApplicationFontIsTheDefaultAboveScreens) {
  pi_notify_hook = record_note;
  obj_ref app{OBJ_APPLICATION, nullptr};
  EXPECT_EQ(get(app, PR_FONT_NAME), "Default");
  ASSERT_EQ(obj_font_prop_set(app, PR_FONT_NAME, "Helv"), 0);
  EXPECT_EQ(count_notes(PI_N_FRAME_PROP, 1), 1);
  EXPECT_EQ(get(app, PR_FONT_NAME), "Helv");
  fld_record *f = add_field(s, 1, 1, 4, 1);
  // The caller owns the handle that obj_font_effective returns. The name is read through that
  // handle, so it is compared before the handle is freed.
  int eff = obj_font_effective(obj_ref{OBJ_FIELD, f}, 0, 1);
  const char *name = nullptr;
  obj_font_get_attr(eff, FONT_A_NAME, nullptr, &name);
  EXPECT_STREQ(name, "Helv");
  obj_font_free_any(eff);
}

// A font set on the screen does not reach its objects at once. It marks them with bit 1 of
// FONT_A_EXTRA, and scr_font_flush later writes the effective font into item 4 of the marked
// objects, announces it and clears the marks.
TEST_F(FontPropTest, ScreenChangesAreMarkedAndFlushed) {
  fld_record *f = add_field(s, 1, 1, 4, 1, "f");
  obj_display_text *t = scr_display_text_new(s, 3, 0, 2, 0, "ab");
  ext_edit_set_str(&t->ext, ED_NAMED, "t");
  pi_notify_hook = record_note;
  ASSERT_EQ(obj_font_prop_set(obj_ref{OBJ_SCREEN, s}, PR_FONT_NAME, "Mono"), 0);
  EXPECT_EQ(count_notes(PI_N_PROP_CHANGED, 140), 1);  // the screen's first mark only
  int extra = 0;
  // The font built from the field's own edits shows the mark, since the mark is kept in the style
  // edit. The handle is temporary and is freed after the look.
  int h = obj_font_from_edits(&f->ext);
  obj_font_get_attr(h, FONT_A_EXTRA, &extra, nullptr);
  EXPECT_EQ(extra & 1, 1);
  obj_font_free_any(h);
  g_notes.clear();
  scr_font_flush(s);
  EXPECT_EQ(pi_font(f), "Mono");
  EXPECT_EQ(pi_font(t), "Mono");
  // At least two, one for the field and one for the text; the count leaves room for other objects
  // to announce the same item.
  EXPECT_GE(count_notes(PI_N_PROP_CHANGED, 4), 2);
  h = obj_font_from_edits(&f->ext);
  obj_font_get_attr(h, FONT_A_EXTRA, &extra, nullptr);
  EXPECT_EQ(extra & 1, 0);
  obj_font_free_any(h);
  EXPECT_EQ(ext_edit_find(&f->ext, ED_FONT_STYLE), nullptr);  // mark cleared, nothing left
  g_notes.clear();
  scr_font_flush(s);  // nothing marked any more
  EXPECT_TRUE(g_notes.empty());
}

// A layout area takes in the fields above it, down to its own row. With the area on row 5, the
// field on row 2 takes its font from the area and the one on row 7 from the screen. The area
// itself belongs to the screen, and the screen to nothing.
TEST_F(FontPropTest, LayoutAreasAreContainers) {
  ext_edit_set_str(&s->ext, ED_FONT_NAME, "Screen");
  obj_box *area = scr_box_new(s, 5, 0, 5, 79, 0);
  area->bflags |= BF_LAYOUT;
  ext_edit_set_str(&area->ext, ED_FONT_NAME, "Area");
  fld_record *above = add_field(s, 2, 1, 4, 1);
  fld_record *below = add_field(s, 7, 1, 4, 1);
  obj_ref a{OBJ_FIELD, above}, b{OBJ_FIELD, below};
  EXPECT_EQ(fw::screen::font_container(a).object, area);
  EXPECT_EQ(fw::screen::font_container(b).object, s);
  EXPECT_EQ(fw::screen::font_container(obj_ref{OBJ_BOX, area}).object, s);
  EXPECT_EQ(fw::screen::font_container(obj_ref{OBJ_SCREEN, s}).object, nullptr);
  const char *name = nullptr;
  int h = obj_font_effective(a, 0, 1);
  obj_font_get_attr(h, FONT_A_NAME, nullptr, &name);
  EXPECT_STREQ(name, "Area");
  int g = obj_font_effective(b, 0, 1);
  obj_font_get_attr(g, FONT_A_NAME, nullptr, &name);
  EXPECT_STREQ(name, "Screen");
  obj_font_free_any(h);
  obj_font_free_any(g);
}

// What the report-writer hook answers to operation 23, which decides whether report fonts are
// cached. Any other operation gets 0.
int g_cache_answer = 0;
int rw_cache_hook(int op, int, void *) { return op == 23 ? g_cache_answer : 0; }

// A cached font is owned by the screen's serial number, here 77, and an uncached one has owner 0.
// The owner decides which call releases it: obj_font_free leaves an owned font in place, and
// obj_font_free_owned drops the fonts of that owner.
TEST_F(FontPropTest, ReportFontsAreCachedPerScreen) {
  s->serial = 77;
  ext_edit_set_str(&s->ext, ED_FONT_NAME, "Times");
  fld_record *f = add_field(s, 1, 1, 4, 1);
  obj_ref ref{OBJ_FIELD, f};
  rw_hook = rw_cache_hook;
  g_cache_answer = 1;
  int h = obj_font_of(0, ref);
  ASSERT_NE(h, 0);
  EXPECT_EQ(obj_font_of(0, ref), h);
  EXPECT_EQ(fw::screen::font_lookup(h)->owner, 77);
  obj_font_free(h);  // owned: stays
  EXPECT_NE(fw::screen::font_lookup(h), nullptr);
  obj_font_free_owned(77);
  EXPECT_EQ(fw::screen::font_lookup(h), nullptr);
  int again = obj_font_of(0, ref);  // a freed cache entry is built anew
  // The freed entry must not be handed out again, and the new font gets a handle of its own, so an
  // old handle cannot be mistaken for it.
  EXPECT_NE(again, h);
  EXPECT_NE(fw::screen::font_lookup(again), nullptr);
  // The compatibility flag kov70_disable_rw_font_cache turns the cache off.
  fw::props::registry_reset();
  ASSERT_EQ(register_core_props(), 0);
  // While the flag is set the cache is passed over but not emptied. Once the flag is reset below,
  // the lookup returns the earlier handle again.
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_KOV70_DISABLE_RW_FONT_CACHE, 1), 0);
  int uncached = obj_font_of(0, ref);
  EXPECT_NE(uncached, again);
  EXPECT_EQ(fw::screen::font_lookup(uncached)->owner, 0);
  obj_font_free_any(uncached);
  fw::props::app_reset();
  fw::props::registry_reset();
  EXPECT_EQ(obj_font_of(0, ref), again);  // cached again
  g_cache_answer = 0;
  int plain = obj_font_of(0, ref);
  EXPECT_NE(plain, again);
  EXPECT_EQ(fw::screen::font_lookup(plain)->owner, 0);
  const char *name = nullptr;
  obj_font_get_attr(plain, FONT_A_NAME, nullptr, &name);
  EXPECT_STREQ(name, "Times");
  obj_font_free(plain);
  EXPECT_EQ(fw::screen::font_lookup(plain), nullptr);
}

// The settings are hyphenated text, and the size is stored in tenths, so "8.5" becomes 85. A
// hyphen may belong to the face, as in MS-Serif-12. Arial-Bold contains no number and stays whole
// as the face, and the hyphen at the end of "Mono-" is dropped.
TEST_F(FontPropTest, OlderFontSettingsBecomeEdits) {
  struct {
    const char *spec;
    const char *face;
    int size, bold, italic, underline;
  } cases[] = {
      {"Courier New-10-bold", "Courier New", 100, 1, 0, 0},
      {"Arial-8.5", "Arial", 85, 0, 0, 0},
      {"MS-Serif-12", "MS-Serif", 120, 0, 0, 0},
      {"Arial-Bold", "Arial-Bold", 0, 0, 0, 0},
      {"Arial-bold-10-underline-italic", "Arial", 100, 1, 1, 1},
      {"Mono-", "Mono", 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    // A fresh field for each setting, deleted at the end of the pass, so no edit of one row can
    // show up in the next.
    fld_record *f = add_field(s, 1, 1, 4, 1);
    ext_pi_set(&f->ext, 4, 0, c.spec);
    EXPECT_EQ(obj_font_from_pi(OBJ_FIELD, f, nullptr), 0);
    int h = obj_font_from_edits(&f->ext);
    const char *name = nullptr;
    int size = 0, bold = 0, italic = 0, under = 0;
    obj_font_get_attr(h, FONT_A_NAME, nullptr, &name);
    obj_font_get_attr(h, FONT_A_SIZE, &size, nullptr);
    obj_font_get_attr(h, FONT_A_BOLD, &bold, nullptr);
    obj_font_get_attr(h, FONT_A_ITALIC, &italic, nullptr);
    obj_font_get_attr(h, FONT_A_UNDERLINE, &under, nullptr);
    EXPECT_STREQ(name, c.face) << c.spec;
    EXPECT_EQ(size, c.size) << c.spec;
    EXPECT_EQ(bold, c.bold) << c.spec;
    EXPECT_EQ(italic, c.italic) << c.spec;
    EXPECT_EQ(under, c.underline) << c.spec;
    obj_font_free_any(h);
    fld_delete(f);
  }
  // The walk over a screen converts every object; groups are passed over.
  add_group(s, "g");
  fld_record *f = add_field(s, 2, 1, 4, 1);
  ext_pi_set(&f->ext, 4, 0, "Sym-9");
  // obj_font_from_pi has the signature of a walk callback, so the same function converts a single
  // object above and the whole screen here.
  scr_walk(s, obj_font_from_pi, nullptr);
  int len = 0;
  const uint8_t *name = ext_edit_data(&f->ext, ED_FONT_NAME, &len);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(name), "Sym");
}

// "Arial-10" has no underline word, so the underline in the result can come from nothing but the
// attribute of the field's first element.
TEST_F(FontPropTest, AnUnderlinedObjectGivesAnUnderlinedFont) {
  fw::props::registry_reset();  // registering twice is refused
  ASSERT_EQ(register_core_props(), 0);
  fld_record *f = add_field(s, 1, 1, 4, 1);
  f->elems[0].attr |= 0x20;  // the underline attribute
  ext_pi_set(&f->ext, 4, 0, "Arial-10");
  EXPECT_EQ(obj_font_from_pi(OBJ_FIELD, f, nullptr), 0);
  int h = obj_font_from_edits(&f->ext);
  int under = 0;
  obj_font_get_attr(h, FONT_A_UNDERLINE, &under, nullptr);
  EXPECT_EQ(under, 1);
  obj_font_free_any(h);
}

// Both calls take a list of attribute and value pairs that must end with 0. Strings and numbers
// may be mixed, and the getter takes the address of a variable of the fitting type for each
// attribute.
TEST_F(FontPropTest, SeveralAttributesAtOnce) {
  int h = obj_font_new();
  ASSERT_EQ(obj_font_set(h, FONT_A_NAME, "Serif", FONT_A_SIZE, 115, FONT_A_ITALIC, 1, 0), 0);
  // The device starts as "x" and bold as -1, so the null and the 0 checked below must have been
  // written by the call.
  const char *name = nullptr, *device = "x";
  int size = 0, italic = 0, bold = -1;
  ASSERT_EQ(obj_font_get(h, FONT_A_NAME, &name, FONT_A_SIZE, &size, FONT_A_DEVICE, &device,
                         FONT_A_ITALIC, &italic, FONT_A_BOLD, &bold, 0),
            0);
  EXPECT_STREQ(name, "Serif");
  EXPECT_EQ(size, 115);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(italic, 1);
  EXPECT_EQ(bold, 0);
  // An attribute outside 1-9 stops the list with 1; a handle of no font is 1.
  EXPECT_EQ(obj_font_set(h, FONT_A_SIZE, 90, 12, 1, FONT_A_BOLD, 1, 0), 1);
  // Pairs before the refused attribute 12 have taken effect and those after it have not: the size
  // is now 90 while bold is still 0.
  EXPECT_EQ(obj_font_get(h, FONT_A_SIZE, &size, FONT_A_BOLD, &bold, 0), 0);
  EXPECT_EQ(size, 90);
  EXPECT_EQ(bold, 0);
  EXPECT_EQ(obj_font_get(h + 100, FONT_A_SIZE, &size, 0), 1);
  obj_font_free_any(h);
}

std::vector<std::string> g_names;
// The callback owns the font it is given and must free it; the name is copied into g_names first.
// The index starts at 0 and a nonzero result ends the calls, so this keeps indexes 0 and 1.
int keep_two(int font, int index) {
  const char *name = nullptr;
  obj_font_get_attr(font, FONT_A_NAME, nullptr, &name);
  g_names.push_back(name);
  obj_font_free_any(font);
  return index >= 1;
}

TEST_F(FontPropTest, DeviceClassFontNames) {
  ColourFile file;
  // Appends one font entry. The length bytes count the closing zero, so "h1" is written with
  // length 3.
  auto font = [](Bytes &b, const std::string &name, const std::string &device) {
    b.insert(b.end(), {0, 0, 0});  // flags, no sizes
    b.push_back(static_cast<uint8_t>(name.size() + 1));
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(device.size() + 1));
    b.insert(b.end(), device.begin(), device.end());
    b.push_back(0);
  };
  Bytes table{4, 'p', 'd', 'f', 0, 0, 0, 0, 10, 0, 0, 4};
  font(table, "Helvetica", "h1");
  font(table, "Courier", "c");
  font(table, "Helvetica", "h2");
  font(table, "Times", "t");
  table.push_back(255);
  file.record(13, 0, table);
  file.end();
  ASSERT_EQ(fw::screen::colmap_parse(file.b), 0);
  // Four entries give three names, because Helvetica is listed for two devices and counts once.
  EXPECT_EQ(obj_font_enum_names(4, nullptr), 3);
  g_names.clear();
  EXPECT_EQ(obj_font_enum_names(4, keep_two), 3);
  // Names arrive sorted, not in table order: Courier comes first although Helvetica opens the
  // table. The count above is still 3, although keep_two stopped after the second name.
  EXPECT_EQ(g_names, (std::vector<std::string>{"Courier", "Helvetica"}));
  EXPECT_EQ(obj_font_enum_names(1, nullptr), 0);  // a class without table
}

}  // namespace
