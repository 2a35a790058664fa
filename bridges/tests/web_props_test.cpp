// Web-deployment properties: the HTML names of fields and groups, values of
// each kind kept as keyed edits, where each property applies, the counts the
// property layer asks of the module, and pixel attributes following the
// character geometry.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "bridges/bridges.h"
#include "bridges/exchange_state.h"
#include "bridges/objects/web_props.h"
#include "display/splitters.h"
#include "foundation/hooks/web.h"
#include "screen/properties/property_objects.h"
#include "screen/properties/props_pi.h"
#include "screen/tests/props_family_fixture.h"

namespace {

using fwtest::add_field;
using fwtest::add_group;
using fwtest::join_group;

// Fixture for the web property tests. The base class supplies the screen `s`; this class adds a
// clean exchange state and the registered property tables, and its two helpers let a test compare
// what the property layer answers with what is really kept on the object.
class WebProps : public fwtest::FamilyPropsTest {
 protected:
  void SetUp() override {
    FamilyPropsTest::SetUp();
    fw::bridges::exchange_reset();
    // A fatal assertion here ends SetUp and makes gtest skip the test body, so no test runs
    // against half-registered properties. TearDown still runs in that case.
    ASSERT_EQ(register_pi_props(), 0);
    ASSERT_EQ(web_register_props(), 0);
    ASSERT_EQ(web_hook_prop_callback(), 0);
  }
  void TearDown() override {
    // These pointers outlive the fixture object, so they are cleared before the base class tears
    // down; otherwise a later test could call into the web module without having registered it.
    prop_web_count_hook = nullptr;
    prop_web_change_hook = nullptr;
    web_hook = nullptr;
    fw::bridges::exchange_reset();
    FamilyPropsTest::TearDown();
  }
  // Asks for the HTML name and turns a null answer into "error N", so one string comparison covers
  // both names and failures. The kind is read through the object's leading obj_header, so only
  // objects that begin with one may be passed. Non-zero flags go through prop_fetch_str, because
  // sm_prop_get_x_str has no argument for them.
  std::string name(void *object, int item = 0, int flags = 0) {
    const int kind = static_cast<obj_header *>(object)->kind;
    const int id = obj_id_get(flags, kind, object);
    const char *t = flags ? prop_fetch_str(flags, id, item, PR_HTML_NAME, 0) : sm_prop_get_x_str(id, item, PR_HTML_NAME);
    return t ? t : "error " + std::to_string(sm_prop_error());
  }
  // Reads the keyed edit straight from the object's extension, bypassing the property layer, so a
  // test can tell a value that is stored from one that is only a default. The bytes are read as a
  // NUL-terminated string; the length is not used.
  static std::string stored(void *object, int key) {
    int len = 0;
    const uint8_t *d = ext_edit_data_keyed(obj_ext_of(object), ED_WEB, key, &len);
    return d ? std::string(reinterpret_cast<const char *>(d)) : "<none>";
  }
};

TEST_F(WebProps, HtmlNamesOfFields) {
  // Eleven one-element fillers make the next field start at element 12, the number that stands in
  // for its missing name in "o_3_12".
  for (int i = 0; i < 11; ++i) add_field(s, i + 1, 1, 4, 1);
  fld_record *unnamed = add_field(s, 12, 1, 6, 3, nullptr, WT_TEXT);  // elements 12-14
  fld_record *cust = add_field(s, 16, 1, 6, 3, "cust", WT_TEXT);
  fld_record *notes = add_field(s, 20, 1, 20, 3, "notes", WT_MULTILINE);
  fld_record *ok = add_field(s, 1, 30, 6, 1, "ok", WT_PUSH);
  fld_record *colour = add_field(s, 2, 30, 6, 1, "colour", WT_OPTION);
  fld_record *pick = add_field(s, 3, 30, 6, 2, "pick", WT_LIST);
  fld_record *volume = add_field(s, 6, 30, 6, 1, "volume", WT_HSCALE);
  fld_record *label = add_field(s, 7, 30, 6, 1, "title", WT_LABEL);
  // Each row pairs a field and item with the expected name or error text. Item 0 gives the same
  // index as the first occurrence, as in "o_1_12", while the multiline, option and list names
  // carry no index at all.
  struct Case {
    fld_record *field;
    int item;
    const char *name;
  } cases[] = {
      {unnamed, 3, "o_3_12"}, {unnamed, 0, "o_1_12"}, {cust, 3, "i_3_cust"}, {notes, 2, "mn_notes"},
      {notes, 0, "mn_notes"}, {ok, 0, "spi_1_ok"}, {colour, 0, "son_colour"}, {pick, 2, "sln_pick"},
      {volume, 0, "i_1_volume"},
      {cust, 4, "error -5"},     // outside the elements shown
      {label, 0, "error -10"},  // a label is posted only when exported
  };
  for (const Case &c : cases) EXPECT_EQ(name(c.field, c.item), c.name) << obj_name(c.field) << " " << c.item;
  // Element forms count elements.
  EXPECT_EQ(name(cust, 2, PROP_F_ELEMENT), "i_2_cust");
  // A label exported to HTML, and a hidden field, have no prefix.
  EXPECT_EQ(sm_prop_set_int(obj_id_get(0, OBJ_FIELD, label), PR_EXPORT_TO_HTML, 1), 0);
  EXPECT_EQ(name(label), "i_1_title");
  // Hiding the field takes away the name it had a moment ago; the export property set below brings
  // back the same "i_3_cust".
  cust->tag_bits |= FLD_HIDDEN;
  EXPECT_EQ(name(cust, 3), "error -10");
  EXPECT_EQ(sm_prop_set_int(obj_id_get(0, OBJ_FIELD, cust), PR_EXPORT_TO_HTML, 1), 0);
  EXPECT_EQ(name(cust, 3), "i_3_cust");
  // Setting it is refused.
  EXPECT_EQ(sm_prop_set_str(obj_id_get(0, OBJ_FIELD, ok), PR_HTML_NAME, "x"), PR_E_NO_SET);
}

TEST_F(WebProps, HtmlNamesOfToggleGroups) {
  grp_record *colours = add_group(s, "colour", GF_SINGLE);
  fld_record *red = add_field(s, 1, 1, 4, 1, "red", WT_RADIO);
  join_group(red, colours);
  grp_record *unnamed = add_group(s, nullptr);
  fld_record *bold = add_field(s, 2, 1, 4, 1, "bold", WT_CHECK);
  join_group(bold, unnamed);
  // These two belong to no group, so the widget type alone selects the default radio or checkbox
  // name.
  fld_record *lone_radio = add_field(s, 3, 1, 4, 1, "r", WT_RADIO);
  fld_record *lone_check = add_field(s, 4, 1, 4, 1, "c", WT_CHECK);
  EXPECT_EQ(name(red), "sgn_colour");
  EXPECT_EQ(name(colours), "sgn_colour");
  EXPECT_EQ(name(lone_radio), "sgn__default_radio__");
  EXPECT_EQ(name(lone_check), "sgn__default_checkbox__");
  const int unnamed_id = obj_id_get(0, OBJ_GROUP, unnamed);
  // Allowing one selection makes the unnamed group use the radio default. Its member `bold` is a
  // check box yet gets the same name, so for grouped fields the group's selection rule decides,
  // not the widget type.
  ASSERT_EQ(sm_prop_set_int(unnamed_id, PR_NUM_OF_SELECTIONS, 1), 0);
  EXPECT_EQ(name(unnamed), "sgn__default_radio__");
  EXPECT_EQ(name(bold), "sgn__default_radio__");
}

TEST_F(WebProps, ValuesOfEachKind) {
  obj_box *grid = scr_box_new(s, 2, 2, 8, 30, 7);
  grid->bflags = BF_GRID;
  const int sid = id_of(OBJ_SCREEN, s), gid = id_of(OBJ_BOX, grid);
  // Texts are keyed edits of type 66; an empty text removes one.
  EXPECT_EQ(sm_prop_set_str(sid, PR_HTML_TEMPLATE, "page.html"), 0);
  EXPECT_STREQ(sm_prop_get_str(sid, PR_HTML_TEMPLATE), "page.html");
  EXPECT_EQ(stored(s, 33), "page.html");
  // The longest text accepted is 251 characters: 252 is refused with a range error, and 251 passes
  // on the next line.
  EXPECT_EQ(sm_prop_set_str(sid, PR_HTML_TEMPLATE, std::string(252, 'x').c_str()), PR_E_RANGE);
  EXPECT_EQ(sm_prop_set_str(sid, PR_HTML_TEMPLATE, std::string(251, 'x').c_str()), 0);
  EXPECT_EQ(sm_prop_set_str(sid, PR_HTML_TEMPLATE, ""), 0);
  EXPECT_EQ(stored(s, 33), "<none>");
  // Booleans: "1" or nothing; inverted ones store "1" for false.
  EXPECT_EQ(sm_prop_set_int(sid, PR_SECURE_POST, 1), 0);
  EXPECT_EQ(stored(s, 50), "1");
  EXPECT_EQ(sm_prop_get_int(sid, PR_SECURE_POST), 1);
  EXPECT_EQ(sm_prop_set_int(sid, PR_SECURE_POST, 0), 0);
  EXPECT_EQ(stored(s, 50), "<none>");
  // Nothing has been stored yet, so this inverted property reads as 1. Setting it to 0 is what
  // creates the "1" under key 58.
  EXPECT_EQ(sm_prop_get_int(gid, PR_SCROLL_BUTTONS), 1);
  EXPECT_EQ(sm_prop_set_int(gid, PR_SCROLL_BUTTONS, 0), 0);
  EXPECT_EQ(stored(grid, 58), "1");
  EXPECT_EQ(sm_prop_get_int(gid, PR_SCROLL_BUTTONS), 0);
  // Application values.
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_HTML_MAX_LOOP), 1000);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_HTML_MAX_NEST), 20);
  EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_HTML_MAX_NEST, 5), 0);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_HTML_MAX_NEST), 5);
  // An unset text reads as an empty string; null is kept for errors.
  EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, PR_WEBID), "");
  EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, PR_PREVIOUS_FORM, "x"), PR_E_NO_SET);
  // Names reach the module's ids.
  EXPECT_EQ(sm_prop_name_to_id("default_link"), PR_DEFAULT_LINK);
  EXPECT_EQ(sm_prop_name_to_id("link"), PR_DEFAULT_LINK);
  EXPECT_EQ(sm_prop_name_to_id("frame_spacing"), PR_FRAME_SPACING);
}

TEST_F(WebProps, WhereEachPropertyApplies) {
  fld_record *button = add_field(s, 1, 1, 6, 1, "ok", WT_PUSH);
  fld_record *label = add_field(s, 2, 1, 6, 3, "caption", WT_LABEL);
  obj_display_text *text = scr_display_text_new(s, 8, 1, 5, 7, "Hello");
  const int bid = id_of(OBJ_FIELD, button), lid = id_of(OBJ_FIELD, label), tid = id_of(OBJ_TEXT, text);
  EXPECT_EQ(sm_prop_set_str(bid, PR_ON_CLICK, "go()"), 0);
  EXPECT_STREQ(sm_prop_get_str(bid, PR_ON_CLICK), "go()");
  EXPECT_EQ(sm_prop_get_str(bid, PR_ON_BLUR), nullptr);  // not for push buttons
  EXPECT_EQ(sm_prop_error(), PR_E_PROP);
  // A label's and a text's handlers need a link to be read.
  for (int id : {lid, tid}) {
    EXPECT_EQ(sm_prop_set_str(id, PR_ON_CLICK, "f()"), 0);
    EXPECT_EQ(sm_prop_get_str(id, PR_ON_CLICK), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
  }
  // A link on one item is enough: only item 2 of the three-row label has one, and the handler of
  // the whole label becomes readable.
  EXPECT_EQ(sm_prop_set_x_str(lid, 2, PR_ITEM_LINK, "next.html"), 0);
  EXPECT_STREQ(sm_prop_get_x_str(lid, 2, PR_ITEM_LINK), "next.html");
  EXPECT_STREQ(sm_prop_get_str(lid, PR_ON_CLICK), "f()");
  // For a display text an image map serves as the link that makes the handler readable.
  EXPECT_EQ(sm_prop_set_str(tid, PR_IMAGE_MAP, "#m"), 0);
  EXPECT_STREQ(sm_prop_get_str(tid, PR_ON_CLICK), "f()");
  // attributes: a text's need an image.
  EXPECT_EQ(sm_prop_get_str(tid, PR_ATTRIBUTES), nullptr);
  EXPECT_EQ(sm_prop_set_str(tid, PR_PI_ACTIVE_PIXMAP, "logo.gif"), 0);
  EXPECT_STREQ(sm_prop_get_str(tid, PR_ATTRIBUTES), "");
}

TEST_F(WebProps, SplittersAndPanes) {
  // The splitter component has to be started before the first split_new, and it is stopped only
  // after both splitters are freed.
  split_component_start();
  split_splitter *one_row = split_new(s, 1, 2);
  split_splitter *two_rows = split_new(s, 2, 2);
  const int one = id_of(OBJ_FRAMESET, one_row), two = id_of(OBJ_FRAMESET, two_rows);
  // With a single row there is no row height to ask for, so even item 1 is an item error. The
  // two-row splitter accepts items 1 and 2, gives an empty string for the one not set, and null
  // for item 3.
  EXPECT_EQ(sm_prop_get_m_str(one, PR_FRAME_ROW_HEIGHT, 1), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_set_m_str(two, PR_FRAME_ROW_HEIGHT, 2, "30%"), 0);
  EXPECT_STREQ(sm_prop_get_m_str(two, PR_FRAME_ROW_HEIGHT, 2), "30%");
  EXPECT_STREQ(sm_prop_get_m_str(two, PR_FRAME_ROW_HEIGHT, 1), "");
  EXPECT_EQ(sm_prop_get_m_str(two, PR_FRAME_ROW_HEIGHT, 3), nullptr);
  EXPECT_EQ(sm_prop_set_m_str(one, PR_FRAME_COL_WIDTH, 2, "120"), 0);
  const int pane = id_of(OBJ_PANE, &two_rows->cells[0]);
  EXPECT_EQ(sm_prop_get_int(pane, PR_FRAME_SCROLLING), 2);
  for (int v : {0, 1, 2}) {
    EXPECT_EQ(sm_prop_set_int(pane, PR_FRAME_SCROLLING, v), 0);
    EXPECT_EQ(sm_prop_get_int(pane, PR_FRAME_SCROLLING), v);
  }
  // The loop ended on 2, which is also the value read before anything was set, so it is
  // represented by the absence of an edit.
  EXPECT_EQ(stored(&two_rows->cells[0], 72), "<none>");
  EXPECT_EQ(sm_prop_set_int(pane, PR_FRAME_SCROLLING, 3), PR_E_PROP_VAL);
  // The pane tested above is a cell inside this splitter, so neither its address nor its id may be
  // used after this call.
  split_free(two_rows, 1);
  split_free(one_row, 1);
  split_component_stop();
}

TEST_F(WebProps, MarkupValuesAreCountedForThePropertyLayer) {
  const int sid = id_of(OBJ_SCREEN, s);
  EXPECT_EQ(prop_max_items(0, sid, PR_JAVASCRIPT), INT_MAX);
  EXPECT_EQ(prop_max_items(0, sid, PR_HTML_TEMPLATE), 1);
  EXPECT_EQ(sm_prop_set_m_str(sid, PR_JAVASCRIPT, 1, "var a;"), 0);
  EXPECT_EQ(sm_prop_set_m_str(sid, PR_JAVASCRIPT, 2, "var b;"), 0);
  // Item 3 is set successfully but holds only blanks, so the count below stays at 2.
  EXPECT_EQ(sm_prop_set_m_str(sid, PR_JAVASCRIPT, 3, "  "), 0);
  EXPECT_STREQ(sm_prop_get_m_str(sid, PR_JAVASCRIPT, 2), "var b;");
  EXPECT_EQ(prop_num_items(0, sid, 0, PR_JAVASCRIPT), 2);  // up to the last with more than blanks
  EXPECT_EQ(prop_num_items(0, sid, 0, PR_VBSCRIPT), 0);
  // The hook answers -1 when it cannot serve a request, here for a null one and below for one
  // carrying 123456.
  EXPECT_EQ(web_prop_hook(PROP_COUNT_WEB_IN_USE, 0, nullptr), -1);
  prop_count_request unknown{123456, 0, PR_JAVASCRIPT, 0};
  EXPECT_EQ(web_prop_hook(PROP_COUNT_WEB_IN_USE, 0, &unknown), -1);
}

TEST_F(WebProps, PixelAttributesFollowTheGeometry) {
  fld_record *f = add_field(s, 3, 4, 10, 1, "name", WT_TEXT);
  fld_record *bare = add_field(s, 6, 4, 10, 1, "bare", WT_TEXT);
  ASSERT_EQ(ext_pi_set(&s->ext, 44, 0, "8"), 0);   // cell width
  ASSERT_EQ(ext_pi_set(&s->ext, 45, 0, "20"), 0);  // cell height
  // Every attribute starts as "1", which differs from all the results expected below, and it must
  // be present at all because only existing attributes are recalculated.
  for (int attribute : {39, 41, 42, 46, 47, 75}) ASSERT_EQ(ext_pi_set(&f->ext, attribute, 0, "1"), 0);
  const int id = id_of(OBJ_FIELD, f);
  auto attr = [](fld_record *x, int a) {
    const uint8_t *d = ext_pi_get(&x->ext, a, nullptr);
    return d ? std::string(reinterpret_cast<const char *>(d)) : "<none>";
  };
  // Positions count from 1, so row 5 lies four cells down: 4 x 20 = 80. Column 3 likewise gives 2
  // x 8 = 16, whereas a length is not shifted: 6 x 8 = 48.
  EXPECT_EQ(sm_prop_set_int(id, PR_START_ROW, 5), 0);
  EXPECT_EQ(attr(f, 42), "80");
  EXPECT_EQ(sm_prop_set_int(id, PR_START_COLUMN, 3), 0);
  EXPECT_EQ(attr(f, 41), "16");
  EXPECT_EQ(sm_prop_set_int(id, PR_LENGTH, 6), 0);
  EXPECT_EQ(attr(f, 39), "48");
  EXPECT_EQ(attr(f, 75), "<none>");
  // A widget without the attribute gets none.
  EXPECT_EQ(sm_prop_set_int(id_of(OBJ_FIELD, bare), PR_START_ROW, 8), 0);
  EXPECT_EQ(attr(bare, 42), "<none>");
  // Nor does one whose screen has no cell size.
  ASSERT_EQ(ext_pi_set(&s->ext, 45, 0, nullptr), 0);
  // With a cell height row 2 would give 20; without one the earlier "80" is left as it was.
  EXPECT_EQ(sm_prop_set_int(id, PR_START_ROW, 2), 0);
  EXPECT_EQ(attr(f, 42), "80");
}

}  // namespace
