// Presentation property module: attributes, anchors, shrinking, window
// settings, ActiveX data and the requests a recording driver receives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/object_rect.h"
#include "foundation/hooks/presentation.h"
#include "foundation/messages.h"
#include "screen/properties/property_api.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"
#include "screen/properties/props_pi.h"
#include "screen/tests/screen_fixture.h"

namespace {

// Checks the presentation properties of fields, boxes, texts, screens and the application, with
// and without a display driver. Without a hook the tests see stored values, defaults and error
// codes. With recording_driver as pi_notify_hook, the requests collect in g_requests, sent looks
// them up, and some answers flow back into the properties. These variables and the hook are shared
// by the tests, so SetUp clears the list and the countdown, and TearDown takes the hook away.
struct Request {
  int code, arg;
};
std::vector<Request> g_requests;
int g_array_answers = 0;  // answers to 3087 still to give
// SetUp does not reset this value; it is used only while g_array_answers is above zero, so a test
// sets the two together.
int g_answer = 0;

int recording_driver(int code, int arg, void *data) {
  // Recording comes before the early returns, so that answered requests are listed as well.
  g_requests.push_back({code, arg});
  if (code == 3087 && g_array_answers > 0) {
    --g_array_answers;
    return g_answer;
  }
  // This request is answered through data, which must point to an int; the return value stays 0.
  if (code == 1294 && data) *static_cast<int *>(data) = 7;
  if (code == 793) return 2;
  return 0;
}

// Looks for the pair anywhere in the list, so neither order nor repetition is checked.
bool sent(int code, int arg) {
  for (const Request &r : g_requests)
    if (r.code == code && r.arg == arg) return true;
  return false;
}

class PiPropsTest : public fwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The registries outlive a test, so they are emptied before the core and presentation rows are
    // registered again.
    fw::props::registry_reset();
    fw::props::app_reset();
    fw::props::pi_reset();
    ASSERT_EQ(register_core_props(), 0);
    ASSERT_EQ(register_pi_props(), 0);
    g_requests.clear();
    g_array_answers = 0;
  }
  void TearDown() override {
    // The hook goes first, so that the base class's cleanup no longer reaches a test's driver.
    pi_notify_hook = nullptr;
    fw::props::registry_reset();
    fw::props::app_reset();
    ScreenTest::TearDown();
  }
  int id_of(int kind, void *object) { return obj_id_get(PROP_SPACE_API, kind, object); }
};

TEST_F(PiPropsTest, NamesAreSortedAndResolve) {
  const prop_name_entry *n = fw::props::pi_names();
  int rows = 0;
  // The loop looks one row ahead and stops at the last named one, so rows ends as an index and the
  // count is rows + 1. The strict comparison also rules out duplicate names.
  for (; n[rows + 1].name; ++rows) EXPECT_LT(std::strcmp(n[rows].name, n[rows + 1].name), 0);
  EXPECT_EQ(rows + 1, 61);
  EXPECT_EQ(sm_prop_name_to_id("horiz_anchor"), PR_PI_HORIZ_ANCHOR);
  EXPECT_EQ(sm_prop_name_to_id("popup_menu"), PR_POPUP_MENU);
  EXPECT_EQ(fw::props::module_slot(0)->id_base, 3072);
}

// Get and set through the attribute rows of each kind, with range errors.
TEST_F(PiPropsTest, AttributesByKind) {
  fld_record *f = fwtest::add_field(s, 2, 4, 10, 1, "f", WT_TEXT);
  fld_record *ax = fwtest::add_field(s, 4, 4, 10, 1, "ax", WT_ACTIVEX);
  obj_box *box = scr_box_new(s, 10, 10, 14, 30, 0);
  // Equal start and end rows make this a horizontal line, which has trim ends; the box above does
  // not.
  obj_box *line = scr_box_new(s, 16, 10, 16, 30, 0);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(line, nullptr);
  box->bflags = BF_BOX;
  int sid = id_of(OBJ_SCREEN, s), fid = id_of(OBJ_FIELD, f), aid = id_of(OBJ_FIELD, ax);
  int bid = id_of(OBJ_BOX, box), lid = id_of(OBJ_BOX, line);
  // With a null set the row only reads, and rc is the expected result of that read. Otherwise rc
  // belongs to the set, and want is the value read afterwards, even when the set was refused.
  struct Case {
    int id, property;
    const char *set;
    int rc;
    const char *want;
  };
  // Rows for the same object build on each other. The box takes anchor "2" while its position
  // region is 1; once the region is set to 0, reading the same anchor fails with PR_E_ERROR. The
  // licence text keeps its escape as written, but the unknown escape \q is refused and the earlier
  // text stays.
  const Case cases[] = {
      {fid, PR_PI_HORIZ_ANCHOR, nullptr, 0, "0"},
      {fid, PR_PI_VERTICAL_ANCHOR, nullptr, 0, "1"},
      {fid, PR_PI_HORIZ_ANCHOR, "1", 0, "1"},
      {fid, PR_PI_HORIZ_ANCHOR, "3", PR_E_PROP_VAL, "1"},
      {fid, PR_PI_VERTICAL_ANCHOR, "2", 0, "2"},
      {fid, PR_PI_GUI_WIDTH, "120", 0, "120"},
      {fid, PR_PI_HORIZ_MIN_SIZE, "5", 0, "5"},
      {fid, PR_PI_VERT_MIN_SIZE, nullptr, PR_E_PROP, nullptr},  // not for single-line text
      {fid, PR_PI_CONTROL_NAME, nullptr, PR_E_PROP, nullptr},
      {aid, PR_PI_RUNTIME_LICENSE, "key\\x41B", 0, "key\\x41B"},
      {aid, PR_PI_RUNTIME_LICENSE, "key\\q", PR_E_PROP_VAL, "key\\x41B"},
      {aid, PR_PI_CONTROL_NAME, "Ctl", PR_E_NO_SET, ""},
      {sid, PR_PI_MAX_MIN, nullptr, 0, "1"},
      {sid, PR_PI_MAX_MIN, "2", 0, "2"},
      {sid, PR_PI_MAX_MIN, "0", 0, "0"},
      {sid, PR_PI_STARTUP, "2", 0, "2"},
      {sid, PR_PI_WALLPAPER_STYLE, nullptr, 0, "1"},
      {sid, PR_PI_WALLPAPER_STYLE, "10", 0, "10"},
      {sid, PR_PI_CLOSE_ITEM, nullptr, 0, "1"},
      {sid, PR_PI_CLOSE_ITEM, "0", 0, "0"},
      {sid, PR_PI_KEEP_IN_FRAME, "0", PR_E_NO_SET, "1"},
      {sid, PR_PI_HORIZ_SHRINKING, "1", 0, "1"},
      {sid, PR_PI_HORIZ_SHRINKING, "3", PR_E_PROP_VAL, "1"},
      {sid, PR_PI_GUI_START_ROW, nullptr, PR_E_PROP, nullptr},  // no driver
      {sid, PR_HEIGHT, nullptr, 0, "24"},  // not window kind 3: the core answers with the rows
      {bid, PR_PI_POSITION_REGION, nullptr, 0, "1"},
      {bid, PR_PI_HORIZ_ANCHOR, "2", 0, "2"},
      {bid, PR_PI_POSITION_REGION, "0", 0, "0"},
      {bid, PR_PI_HORIZ_ANCHOR, nullptr, PR_E_ERROR, nullptr},  // a box without a region
      {bid, PR_PI_TRIM_ENDS, nullptr, PR_E_PROP, nullptr},
      {lid, PR_PI_TRIM_ENDS, nullptr, 0, "133"},
      {lid, PR_PI_TRIM_ENDS, "132", 0, "132"},
      {lid, PR_PI_TRIM_ENDS, "5", PR_E_PROP_VAL, "132"},
      {lid, PR_PI_HORIZ_SHRINKING, "2", 0, "2"},
      {PR_APPLICATION, PR_PI_MESSAGE_BOX_WIDTH, nullptr, 0, "240"},
      {PR_APPLICATION, PR_PI_MESSAGE_BOX_WIDTH, "69", PR_E_RANGE, "240"},
      {PR_APPLICATION, PR_PI_MESSAGE_BOX_WIDTH, "400", 0, "400"},
      {PR_APPLICATION, PR_PI_DEFAULT_ROW_MARGIN, nullptr, 0, "9999"},
      {PR_APPLICATION, PR_PI_TOOLBAR_ALLOWED_SITES, nullptr, PR_E_PROP, nullptr},
  };
  for (const Case &c : cases) {
    // All rows share the same check lines, so the trace tells which property failed.
    SCOPED_TRACE("property " + std::to_string(c.property) + (c.set ? std::string(" set ") + c.set : ""));
    if (c.set) {
      EXPECT_EQ(sm_prop_set_str(c.id, c.property, c.set), c.rc);
    }
    const char *got = sm_prop_get_str(c.id, c.property);
    // A failed read gives null and leaves its reason in sm_prop_error; a refused set falls to the
    // branch below, which checks that the old value survived.
    if (!c.set && c.rc < 0) {
      EXPECT_EQ(got, nullptr);
      EXPECT_EQ(sm_prop_error(), c.rc);
    } else if (c.want) {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.want);
    }
  }
  // max_min 2: maximizing disabled (134), minimizing (136) allowed.
  ASSERT_EQ(sm_prop_set_int(sid, PR_PI_MAX_MIN, 2), 0);
  EXPECT_EQ(obj_pi_flag(s, 134), 1);
  EXPECT_EQ(obj_pi_flag(s, 136), 0);
  // A stored anchor of eight tenths reads 2.
  ASSERT_EQ(ext_pi_set(&f->ext, 18, 0, ".8"), 0);
  // The table left this anchor at 1, so a 2 can only come from the text just stored.
  EXPECT_EQ(sm_prop_get_int(fid, PR_PI_HORIZ_ANCHOR), 2);
}

TEST_F(PiPropsTest, DialogScreensKeepNoFrame) {
  // The same screen without this flag reads 1 for keep_in_frame; as a dialog it refuses the
  // property, while keep_on_top can still be read.
  s->sflags |= SF_DIALOG;
  int sid = id_of(OBJ_SCREEN, s);
  EXPECT_EQ(sm_prop_get_int(sid, PR_PI_KEEP_IN_FRAME), PR_E_PROP);
  EXPECT_EQ(sm_prop_get_int(sid, PR_PI_KEEP_ON_TOP), 0);
  EXPECT_EQ(sm_prop_get_int(sid, PR_PI_PARENT_WINDOW), PR_E_PROP);
}

TEST_F(PiPropsTest, RequestsReachTheDriver) {
  pi_notify_hook = recording_driver;
  fld_record *f = fwtest::add_field(s, 2, 4, 10, 1, "f", WT_PUSH);
  int fid = id_of(OBJ_FIELD, f), sid = id_of(OBJ_SCREEN, s);
  ASSERT_EQ(sm_prop_set_str(fid, PR_PI_ACTIVE_PIXMAP, "ok.bmp"), 0);
  // 14 and 13 are the numbers under which width and height are stored, as the later tests show
  // with ext_pi_get and ext_pi_set. The pixmap itself is 28, and the driver is also asked about it
  // with 3087.
  EXPECT_TRUE(sent(PI_N_PROP_CHANGED, 14));  // width and height may change first
  EXPECT_TRUE(sent(PI_N_PROP_CHANGED, 13));
  EXPECT_TRUE(sent(PI_N_PROP_CHANGED, 28));
  EXPECT_TRUE(sent(3087, 28));
  // The value comes from the driver's return value, 2, while the next property gets the 7 written
  // through data.
  EXPECT_EQ(sm_prop_get_int(sid, PR_PI_WINDOW_STATE), 2);
  EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_PI_TOOLBAR_ALLOWED_SITES), 7);
  EXPECT_TRUE(sent(1294, PR_PI_TOOLBAR_ALLOWED_SITES));
  ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, 3234, 1), 0);
  // Application properties are read with 1294 and set with 1295, each with the property id as the
  // argument.
  EXPECT_TRUE(sent(1295, 3234));
  ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, PR_PI_HELPFILE, "app.hlp"), 0);
  EXPECT_TRUE(sent(PI_N_FRAME_PROP, 1));
}

// The driver's answer to notification 3087 is a number of onscreen elements:
// it reaches the field's array size, not a property named by the inquiry
// code, and an endless run of answers is cut short.
TEST_F(PiPropsTest, DriverAnswerBecomesTheArraySize) {
  pi_notify_hook = recording_driver;
  fld_record *f = fwtest::add_field(s, 2, 4, 10, 2, "arr", WT_DATA);
  int fid = id_of(OBJ_FIELD, f);
  // One answer is enough for the whole exchange: the height change asks 3087 with 13 and gets 4,
  // which sets the array size. That change asks again with PR_ARRAY_SIZE, gets 0 because the
  // countdown has run out, and the exchange ends.
  g_array_answers = 1;
  g_answer = 4;
  ASSERT_EQ(sm_prop_set_str(fid, PR_PI_GUI_HEIGHT, "80"), 0);
  EXPECT_EQ(f->n_elems, 4);
  EXPECT_TRUE(sent(3087, 13));
  EXPECT_TRUE(sent(3087, PR_ARRAY_SIZE));
  // A driver that keeps answering stops after a few rounds.
  g_requests.clear();
  // So many answers never run out in practice, so only the engine's own limit can end the
  // exchange.
  g_array_answers = 1000;
  g_answer = 3;
  ASSERT_EQ(sm_prop_set_str(fid, PR_PI_GUI_HEIGHT, "60"), 0);
  EXPECT_EQ(f->n_elems, 3);
  int asked = 0;
  // The comparison adds 1 for each 3087 request and 0 for the others.
  for (const Request &r : g_requests) asked += r.code == 3087;
  EXPECT_LE(asked, 8);
  // Other objects drop the answer.
  obj_display_text *t = scr_display_text_new(s, 20, 2, 5, 0, "hello");
  ASSERT_NE(t, nullptr);
  g_array_answers = 1;
  g_answer = 9;
  EXPECT_EQ(sm_prop_set_str(id_of(OBJ_TEXT, t), PR_PI_GUI_WIDTH, "50"), 0);
  // A text has no array size, so the 9 is dropped. The set itself succeeds, and the field keeps
  // the 3 from the previous step.
  EXPECT_EQ(f->n_elems, 3);
}

// Rows of the module that the first audit found missing or different.
TEST_F(PiPropsTest, FrameDecimalsPositionsAndSizes) {
  int sid = id_of(OBJ_SCREEN, s);
  // keep_in_frame is kept inverted both ways.
  EXPECT_EQ(prop_store_int(PROP_F_INTERACTIVE, sid, 0, PR_PI_KEEP_IN_FRAME, 0, 0), 0);
  EXPECT_EQ(sm_prop_get_int(sid, PR_PI_KEEP_IN_FRAME), 0);
  // The plain set call refuses keep_in_frame with PR_E_NO_SET, so the value is stored with
  // PROP_F_INTERACTIVE. Both 0 and 1 are tried, since an inversion missing on one side would swap
  // them.
  EXPECT_EQ(prop_store_int(PROP_F_INTERACTIVE, sid, 0, PR_PI_KEEP_IN_FRAME, 0, 1), 0);
  EXPECT_EQ(sm_prop_get_int(sid, PR_PI_KEEP_IN_FRAME), 1);

  // Geometry texts show the engine's decimal character and are kept with '.'.
  fld_record *f = fwtest::add_field(s, 2, 4, 10, 1, "f", WT_TEXT);
  int fid = id_of(OBJ_FIELD, f);
  // Stored before the decimal character changes, so the read below must translate "12.5" to
  // "12,5"; the set then goes the other way, from "7,5" to "7.5".
  ASSERT_EQ(ext_pi_set(&f->ext, 13, 0, "12.5"), 0);
  ASSERT_EQ(sm_msg_set(SM_DECIMAL, ","), 0);
  EXPECT_STREQ(sm_prop_get_str(fid, PR_PI_GUI_HEIGHT), "12,5");
  ASSERT_EQ(sm_prop_set_str(fid, PR_PI_GUI_WIDTH, "7,5"), 0);
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_pi_get(&f->ext, 14, nullptr)), "7.5");
  // Null brings back the default character, which also keeps the comma from reaching later checks.
  sm_msg_set(SM_DECIMAL, nullptr);
  EXPECT_STREQ(sm_prop_get_str(fid, PR_PI_GUI_HEIGHT), "12.5");

  // Corners a box class does not have, and a card's start.
  obj_box *area = scr_box_new(s, 10, 0, 14, 40, 0);
  obj_box *hline = scr_box_new(s, 16, 10, 16, 30, 0);
  obj_box *vline = scr_box_new(s, 3, 50, 12, 50, 0);
  ASSERT_TRUE(area && hline && vline);
  // The flags tell the box classes apart: a layout area, and a vertical line whose two columns are
  // equal. The horizontal line keeps the flags it was created with.
  area->bflags = BF_LAYOUT;
  vline->bflags = BF_VLINE;
  fld_record *card = fwtest::add_field(s, 18, 2, 8, 1, "card", WT_TAB_CARD);
  // The layout area has no start or end column of its own, the horizontal line no separate end
  // row, the vertical line no separate end column, and a card no start at all.
  const struct {
    void *object;
    int kind, property;
  } refused[] = {
      {area, OBJ_BOX, PR_PI_GUI_START_COLUMN}, {hline, OBJ_BOX, PR_PI_GUI_END_ROW},
      {vline, OBJ_BOX, PR_PI_GUI_END_COLUMN},  {area, OBJ_BOX, PR_PI_GUI_END_COLUMN},
      {card, OBJ_FIELD, PR_PI_GUI_START_ROW},  {card, OBJ_FIELD, PR_PI_GUI_START_COLUMN},
  };
  for (const auto &r : refused) {
    SCOPED_TRACE(r.property);
    EXPECT_EQ(sm_prop_get_int(id_of(r.kind, r.object), r.property), PR_E_ERROR);
  }
  // The ends that do vary, a vertical line's row and a horizontal line's column, can be set.
  EXPECT_EQ(sm_prop_set_str(id_of(OBJ_BOX, vline), PR_PI_GUI_END_ROW, "40"), 0);
  EXPECT_EQ(sm_prop_set_str(id_of(OBJ_BOX, hline), PR_PI_GUI_END_COLUMN, "40"), 0);

  // An emptied width fits a text sized to its contents to its text.
  obj_display_text *t = scr_display_text_new(s, 5, 60, 6, 0, "Hi    ");
  ASSERT_NE(t, nullptr);
  // Must be set before the width is emptied. The text is created with length 6, four of it blanks;
  // width "50" leaves the length alone, and the empty width cuts it to the 2 characters of "Hi".
  ASSERT_EQ(ext_edit_set_str(&t->ext, ED_SIZE_TO_CONTENTS, "1"), 0);
  int tid = id_of(OBJ_TEXT, t);
  ASSERT_EQ(sm_prop_set_str(tid, PR_PI_GUI_WIDTH, "50"), 0);
  EXPECT_EQ(t->length, 6);
  ASSERT_EQ(sm_prop_set_str(tid, PR_PI_GUI_WIDTH, ""), 0);
  EXPECT_EQ(t->length, 2);

  // A screen's height and width in display units give its rows and columns.
  ASSERT_EQ(sm_prop_set_str(sid, PR_PI_GUI_HEIGHT, "19"), 0);
  // The number is not copied as it stands: 19 gives 20 rows, and below 400 gives 254 columns.
  EXPECT_EQ(s->rows, 20);
  ASSERT_EQ(sm_prop_set_str(sid, PR_PI_GUI_WIDTH, "400"), 0);
  EXPECT_EQ(s->cols, 254);
}

TEST_F(PiPropsTest, UnsetSizesReadThePixelsTheDriverKnows) {
  pi_notify_hook = [](int code, int, void *data) {
    if (code == PI_N_OBJECT_RECT) {
      auto *r = static_cast<disp_rect_request *>(data);
      r->gui_left = static_cast<int16_t>(r->left * 8);
      r->gui_top = static_cast<int16_t>(r->top * 16);
      // The right and bottom cells belong to the object, hence the + 1. The field covers columns 4
      // to 13, so it runs from 4 * 8 = 32 to 14 * 8 = 112, which reads as "80p"; its single row
      // gives 48 - 32 = 16, or "16p".
      r->gui_right = static_cast<int16_t>((r->right + 1) * 8);
      r->gui_bottom = static_cast<int16_t>((r->bottom + 1) * 16);
      r->gui_valid = 1;
    }
    return 0;
  };
  fld_record *f = fwtest::add_field(s, 2, 4, 10, 1, "f", WT_TEXT);
  int fid = id_of(OBJ_FIELD, f);
  EXPECT_STREQ(sm_prop_get_str(fid, PR_PI_GUI_WIDTH), "80p");
  EXPECT_STREQ(sm_prop_get_str(fid, PR_PI_GUI_HEIGHT), "16p");
  ASSERT_EQ(sm_prop_set_str(fid, PR_PI_GUI_HEIGHT, "30"), 0);
  // A stored size wins over the driver's pixels and is shown without the p.
  EXPECT_STREQ(sm_prop_get_str(fid, PR_PI_GUI_HEIGHT), "30");
  pi_notify_hook = nullptr;
  // With neither a stored width nor a driver, the text is empty, not null.
  EXPECT_STREQ(sm_prop_get_str(fid, PR_PI_GUI_WIDTH), "");
}

TEST_F(PiPropsTest, OtherPropsAreAListAndMaxMinTellsEachFlag) {
  pi_notify_hook = recording_driver;
  fld_record *ax = fwtest::add_field(s, 4, 4, 10, 1, "ax", WT_ACTIVEX);
  int aid = id_of(OBJ_FIELD, ax);
  ASSERT_EQ(sm_prop_set_m_str(aid, PR_PI_OTHER_PROPS, 1, "colour=red"), 0);
  ASSERT_EQ(sm_prop_set_m_str(aid, PR_PI_OTHER_PROPS, 2, "size=3"), 0);
  EXPECT_TRUE(sent(PI_N_PROP_CHANGED, 73));
  EXPECT_STREQ(sm_prop_get_m_str(aid, PR_PI_OTHER_PROPS, 2), "size=3");
  EXPECT_EQ(sm_prop_set_m_str(aid, PR_PI_OTHER_PROPS, 3, std::string(252, 'x').c_str()), PR_E_RANGE);
  ASSERT_EQ(sm_prop_set_m_str(aid, PR_PI_OTHER_PROPS, 1, ""), 0);  // removes the first
  // The items behind a removed one move up, so "size=3" is now item 1, and reading past the end
  // gives an empty text.
  EXPECT_STREQ(sm_prop_get_m_str(aid, PR_PI_OTHER_PROPS, 1), "size=3");
  EXPECT_STREQ(sm_prop_get_m_str(aid, PR_PI_OTHER_PROPS, 2), "");

  // Earlier requests are dropped, so that the checks below can only be met by the max_min change.
  g_requests.clear();
  ASSERT_EQ(sm_prop_set_int(id_of(OBJ_SCREEN, s), PR_PI_MAX_MIN, 0), 0);  // both flags change
  EXPECT_TRUE(sent(PI_N_PROP_CHANGED, 134));
  EXPECT_TRUE(sent(PI_N_PROP_CHANGED, 136));
}

}  // namespace
