// Chart properties: the blob, defaults, the property table's getter and
// setter with their rules, and validation messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/chart_props.h"
#include "display/tests/chart_fixture.h"
#include "foundation/hooks/messages.h"
#include "foundation/hooks/presentation.h"
#include "screen/properties/property_api.h"
#include "screen/tests/props_family_fixture.h"

namespace {

using namespace fwchart;

// The hook is a plain function with no access to the fixture, so captured messages go into this
// one list. It outlives a test, which is why SetUp and each validation case clear it.
std::vector<std::string> &shown() {
  static std::vector<std::string> v;
  return v;
}
// A message without text is stored as its number, so a null text with number 32790 becomes
// "#32790". One list can then hold both kinds.
int capture_show(const char *text, int, int number) {
  shown().push_back(text ? text : "#" + std::to_string(number));
  return 0;
}

// Runs each test with the message display replaced by capture_show, so refusals can be read back
// through shown(). Boxes are built on the base fixture's screen and reached through the public
// property calls by id.
class ChartPropsTest : public fwtest::FamilyPropsTest {
 protected:
  void SetUp() override {
    FamilyPropsTest::SetUp();
    chart_desc_check();
    // The whole hook table is copied before its show entry is replaced. Copied later, TearDown
    // would put capture_show back instead of the original.
    saved_ = msg_hooks;
    msg_hooks.show = capture_show;
    shown().clear();
  }
  void TearDown() override {
    msg_hooks = saved_;
    FamilyPropsTest::TearDown();
  }
  // With fill at 1 the defaults are filled in after the blob is read. Tests that must tell a
  // stored value from a default pass 0.
  obj_box *chart(const Bytes &data, int fill = 1) { return chart_box(s, data, fill); }
  int id(obj_box *b) { return id_of(OBJ_BOX, b); }
  // Folds the value and the error into one string: a null result becomes the error code in angle
  // brackets, such as "<-7>". An empty value stays "", so it can't be mistaken for a refusal.
  std::string get(obj_box *b, int property, int index = 0) {
    const char *v = sm_prop_get_m_str(id(b), property, index);
    return v ? v : "<" + std::to_string(sm_prop_error()) + ">";
  }
  msg_show_hooks saved_{};
};

TEST_F(ChartPropsTest, BlobOfLengthTwoLeavesAllUnsetUnlessDefaultsAreFilled) {
  // The first two bytes hold the total length and count themselves, so a total of 2 means that no
  // records follow.
  obj_box *bare = chart(Bytes{0, 2}, 0);
  chart_props *r = chart_props_of(bare);
  ASSERT_NE(r, nullptr);
  for (int row = 0; row < CHART_ROWS; ++row) {
    SCOPED_TRACE(chprop_table[row].name);
    EXPECT_EQ(r->v[row].text, nullptr);
    // The low four bits of the flags hold one kind code, so they are compared as a whole and not
    // tested bit by bit.
    if ((chprop_table[row].flags & 0xF) == F_NUM) {
      EXPECT_EQ(r->v[row].number, CHART_UNSET);
    }
    if (chprop_table[row].flags & F_VEC) {
      // Adding both counts covers text and number vectors without asking which of the two this row
      // uses.
      EXPECT_EQ(chart_text_vector_count(r->v[row].texts) + chart_number_vector_count(r->v[row].numbers), 0);
    }
  }
  chart_props *f = chart_props_of(chart(Bytes{0, 2}, 1));
  struct Want {
    int row, entry;
    // Null makes the loop compare the number instead. An empty string is still a text to compare,
    // as for entry 2 of CR_AXIS_MINIMUM.
    const char *text;
    int number;
  };
  const Want wants[] = {
      {CR_CHART_TYPE, 0, nullptr, CC_PIE},  {CR_TEXT_SIZE, 0, "2", 0},
      {CR_TITLE_TEXT_SIZE, 0, "5", 0},      {CR_VERT_ROTATION, 0, "30", 0},  // a pie's own default
      {CR_PIE_DIAMETER, 0, "30", 0},
      {CR_LEGEND_PLACEMENT, 0, nullptr, CC_LEGEND_DEFAULT},
      {CR_AXIS_LOCATION, 0, nullptr, CC_AXIS_ZERO},  {CR_AXIS_LOCATION, 2, nullptr, 75},
      {CR_TICK_WIDTH, 1, "1", 0},           {CR_AXIS_MINIMUM, 2, "", 0},
  };
  for (const Want &w : wants) {
    SCOPED_TRACE(std::string(chprop_table[w.row].name) + " entry " + std::to_string(w.entry));
    if (w.text)
      EXPECT_STREQ(chart_text_at(f, w.row, w.entry), w.text);
    else
      EXPECT_EQ(chart_number_at(f, w.row, w.entry), w.number);
  }
}

// Each damaged blob is read without defaults, because a filled default would hide whether a record
// was read or dropped.
TEST_F(ChartPropsTest, DamagedBlobsKeepWhatWasReadBeforeTheDamage) {
  struct Case {
    const char *what;
    Bytes data;
    int chart_type;     // stored afterwards
    const char *title;  // stored afterwards
  };
  // A good chart type record comes first, so the test can see that 3 survives the bad record
  // appended after it.
  Bytes short_record = blob({{6, num(3)}});
  short_record.insert(short_record.end(), {0, 2, 10});  // a record below 3 bytes
  // The stored total must grow with the added bytes. Otherwise the walk would end at the old total
  // and never meet the bad record. One byte is enough while the total stays below 256.
  short_record[1] = static_cast<uint8_t>(short_record.size());
  Bytes past_end = blob({{6, num(4)}, {10, with_nul("cut")}});
  // Only the stored total shrinks; the title's bytes are still there. The title record now ends
  // two bytes past the total and is dropped whole, not shortened, while type 4 before it is kept.
  past_end[1] = static_cast<uint8_t>(past_end[1] - 2);  // the title runs past the total
  // The first case differs from the two after it: when the total itself exceeds the data nothing
  // is read, so even the intact type record leaves CHART_UNSET.
  const Case cases[] = {
      {"truncated: stored length beyond the data", blob({{6, num(2)}}, 10), CHART_UNSET, nullptr},
      {"a record below three bytes ends the walk", short_record, 3, nullptr},
      {"a record past the total ends the walk", past_end, 4, nullptr},
      {"unknown and high codes are skipped", blob({{3, num(9)}, {200, num(1)}, {10, with_nul("T")}}), CHART_UNSET, "T"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    chart_props *r = chart_props_of(chart(c.data, 0));
    EXPECT_EQ(r->v[CR_CHART_TYPE].number, c.chart_type);
    if (c.title)
      EXPECT_STREQ(r->v[CR_TITLE].text, c.title);
    else
      EXPECT_EQ(r->v[CR_TITLE].text, nullptr);
  }
}

TEST_F(ChartPropsTest, BlobRoundTripKeepsAnEmptyVectorEntryBetweenTwoOthers) {
  // The legend bytes x, 0, 0, z, 0 are three terminated entries, "x", "" and "z". The two zeros in
  // a row are the empty middle entry, which a writer that skips empty texts would lose.
  obj_box *a = chart(blob({{6, num(2)}, {2, with_nul("=1 2")}, {12, Bytes{'x', 0, 0, 'z', 0}}, {59, num(4)}}), 0);
  long n = 0;
  uint8_t *data = chart_props_build_blob(a, &n);
  ASSERT_NE(data, nullptr);
  obj_box *b = chart(Bytes(data, data + n), 0);
  // The built blob belongs to the caller. Bytes has already copied it, so it can be released
  // before the second box is examined.
  sm_ffree(data);
  chart_props *r = chart_props_of(b);
  ASSERT_EQ(chart_text_vector_count(r->v[CR_LEGEND].texts), 3);
  EXPECT_STREQ(chart_text_at(r, CR_LEGEND, 0), "x");
  EXPECT_STREQ(chart_text_at(r, CR_LEGEND, 1), "");
  EXPECT_STREQ(chart_text_at(r, CR_LEGEND, 2), "z");
  EXPECT_EQ(r->v[CR_CHART_TYPE].number, CC_BAR);
  EXPECT_EQ(chart_number_at(r, CR_DATA_BASIC_COLOR, 0), 4);
  EXPECT_STREQ(chart_text_at(r, CR_VALUE_SOURCE, 0), "=1 2");
}

// Changes the source after the copy and then reads the copy: a shared title would show "Changed"
// there.
TEST_F(ChartPropsTest, CopiedBoxOwnsItsOwnValues) {
  obj_box *a = chart(blob({{6, num(2)}, {10, with_nul("Sales")}, {2, with_nul("=1")}}));
  obj_box *b = scr_box_new(s, 12, 2, 20, 40, 7);
  // The new box has no chart record yet. The copy has to create one for it.
  b->bflags = BF_GRAPH;
  ASSERT_EQ(chart_props_copy(a, b), 0);
  chart_props *rb = chart_props_of(b);
  // The record points back to its box. A plain member copy would leave it pointing at the source
  // box.
  EXPECT_EQ(rb->box, b);
  EXPECT_EQ(sm_prop_set_m_str(id(a), 30, 0, "Changed"), 0);
  EXPECT_STREQ(chart_text_at(rb, CR_TITLE, 0), "Sales");
  EXPECT_STREQ(chart_text_at(rb, CR_VALUE_SOURCE, 0), "=1");
}

TEST_F(ChartPropsTest, DataSetsFollowTheirSources) {
  // These are property numbers, a third numbering beside the blob's record codes and the CR_ rows.
  // Property indexes for data sets start at 1, while vector entries start at 0.
  enum { VALUE_SOURCE = 172, DATA_BASIC_COLOR = 229, BAR_STYLE = 184, LEGEND = 182 };
  obj_box *bar = chart(blob({{6, num(2)}, {2, Bytes{'=', '1', 0, '=', '2', 0}}}));
  // Index 3 is one past the two existing sets, so this store adds a set, and its other per-set
  // values are filled with defaults.
  EXPECT_EQ(sm_prop_set_m_str(id(bar), VALUE_SOURCE, 3, "=3"), 0);
  EXPECT_EQ(get(bar, DATA_BASIC_COLOR, 3), "2");  // Green, the third set's colour
  EXPECT_EQ(get(bar, BAR_STYLE, 3), "11");        // Bar, as a property value
  EXPECT_EQ(get(bar, VALUE_SOURCE, 4), "");       // the next set is addressable
  // With three sets, index 4 is the free place for a new source and 5 is out of range. The colour
  // has no such free place, so it already refuses index 4.
  EXPECT_EQ(get(bar, VALUE_SOURCE, 5), "<-7>");
  EXPECT_EQ(get(bar, DATA_BASIC_COLOR, 4), "<-7>");
  // Removing the middle set moves the later ones down.
  EXPECT_EQ(sm_prop_set_m_str(id(bar), VALUE_SOURCE, 2, ""), 0);
  // The old third set now answers at index 2 with its own colour 2. Source and colour must move
  // together, or the sets would swap colours.
  EXPECT_EQ(get(bar, VALUE_SOURCE, 2), "=3");
  EXPECT_EQ(get(bar, DATA_BASIC_COLOR, 2), "2");

  obj_box *pie = chart(blob({{6, num(1)}, {2, with_nul("=1 2 3")}, {12, Bytes{'a', 0}}}));
  EXPECT_EQ(get(pie, VALUE_SOURCE, 2), "<-7>");  // a pie has one set
  // A per-set property needs a set the chart can hold.
  EXPECT_EQ(sm_prop_set_m_str(id(bar), VALUE_SOURCE, 0, "=9"), -7);
  // Index 0 lies below the first set and 13 above what a chart can hold. Both are refused with -7
  // and no set is added.
  EXPECT_EQ(sm_prop_set_m_str(id(bar), VALUE_SOURCE, 13, "=9"), -7);
  EXPECT_EQ(sm_prop_set_m_str(id(pie), VALUE_SOURCE, 2, "=9"), -7);
  EXPECT_EQ(get(pie, VALUE_SOURCE, 1), "=1 2 3");
  EXPECT_EQ(chart_dataset_count(chart_props_of(pie)), 1);
  EXPECT_EQ(sm_prop_set_m_str(id(pie), VALUE_SOURCE, 1, ""), 0);
  chart_props *r = chart_props_of(pie);
  // Clearing a pie's one source removes the set, so each row marked F_DS must end up empty. An
  // entry left behind would attach itself to the next set added.
  for (int row = 0; row < CHART_ROWS; ++row) {
    if (!(chprop_table[row].flags & F_DS)) continue;
    SCOPED_TRACE(chprop_table[row].name);
    EXPECT_EQ(chart_text_vector_count(r->v[row].texts) + chart_number_vector_count(r->v[row].numbers), 0);
  }
}

struct Heard {
  // The item starts at -1 because the expected value is 0, so a hook that never ran can't pass.
  int code = 0, arg = 0, kind = 0, item = -1;
  void *object = nullptr;
};
Heard g_heard;
int hear(int code, int arg, void *data) {
  // Must match the layout of the record sent with the notification, since the data pointer is cast
  // straight to it.
  struct Change {
    int32_t kind, item;
    void *object;
  };
  auto *c = static_cast<Change *>(data);
  g_heard = Heard{code, arg, c->kind, c->item, c->object};
  return 0;
}

TEST_F(ChartPropsTest, StoringTellsThePresentationLayer) {
  obj_box *bar = chart(blob({{6, num(2)}, {2, with_nul("=1")}}));
  chart_props *r = chart_props_of(bar);
  g_heard = Heard{};
  pi_notify_hook = hear;
  int rc = chart_prop_store(r, CR_TITLE, -1, 0, "Sales");
  // The hook comes off before the checks, with the result kept in rc, so nothing later in the test
  // can overwrite g_heard.
  pi_notify_hook = nullptr;
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(g_heard.code, PI_N_PROP_CHANGED);
  EXPECT_EQ(g_heard.arg, 58);
  EXPECT_EQ(g_heard.kind, OBJ_BOX);
  EXPECT_EQ(g_heard.item, 0);
  EXPECT_EQ(g_heard.object, bar);
}

TEST_F(ChartPropsTest, PropertiesApplyByChartTypeStyleAndAxis) {
  enum { CHART_TYPE = 176, LINE_STYLE = 185, X_MIN = 199, Y_MIN = 270, Y2_MIN = 282, Y2_MAX = 283,
         DEPTH = 223, LEGEND_X_POSITION = 217, TITLE_TEXT_SIZE = 226 };
  // Record 29 holds three minimums, "0", "5" and "7", for the X, Y and Y2 axes in that order. Each
  // axis has its own property number, but they share one row, so Y2_MAX below lands in entry 2 of
  // CR_AXIS_MAXIMUM.
  obj_box *bar = chart(blob({{6, num(2)}, {2, with_nul("=1")}, {29, Bytes{'0', 0, '5', 0, '7', 0}}}));
  EXPECT_EQ(get(bar, LINE_STYLE, 1), "<-6>");  // a Bar set has no line style
  EXPECT_EQ(get(bar, Y_MIN), "5");
  EXPECT_EQ(get(bar, Y2_MIN), "7");
  EXPECT_EQ(get(bar, X_MIN), "0");
  EXPECT_EQ(sm_prop_set_m_str(id(bar), Y2_MAX, 0, "90"), 0);
  EXPECT_STREQ(chart_text_at(chart_props_of(bar), CR_AXIS_MAXIMUM, 2), "90");
  EXPECT_EQ(get(bar, DEPTH), "<-6>");              // not 3-D
  EXPECT_EQ(get(bar, LEGEND_X_POSITION), "<-6>");  // default placement
  EXPECT_EQ(get(bar, TITLE_TEXT_SIZE), "<-6>");    // no title
  // The property's value for a chart type differs from the stored one: 12 is stored as CC_XY and
  // turned back into 12 on reading.
  EXPECT_EQ(sm_prop_set_m_int(id(bar), CHART_TYPE, 0, 12), 0);
  EXPECT_EQ(chart_props_of(bar)->v[CR_CHART_TYPE].number, CC_XY);
  EXPECT_EQ(sm_prop_get_m_int(id(bar), CHART_TYPE, 0), 12);
  // An unknown type is refused before anything is stored, so the chart stays CC_XY.
  EXPECT_EQ(sm_prop_set_m_int(id(bar), CHART_TYPE, 0, 99), -8);
  EXPECT_EQ(chart_props_of(bar)->v[CR_CHART_TYPE].number, CC_XY);

  obj_box *plain = scr_box_new(s, 12, 2, 20, 40, 7);
  plain->bflags = BF_GRAPH;
  EXPECT_EQ(get(plain, CHART_TYPE), "<-10>");  // a graph without a chart record
}

TEST_F(ChartPropsTest, ValidationWordsItsRefusals) {
  chart_props *r = chart_props_of(chart(blob({{6, num(2)}, {2, with_nul("=1")}})));
  struct Case {
    int row;
    const char *value;
    int rc;
    const char *message;  // null: none shown
  };
  // A mark straight after "=" becomes the separator, so "=|1|2" passes; "=1|2" starts with a
  // digit, blanks separate, and the bar is an invalid character. Limits apply to the full value:
  // 200.5 cut to 200 would wrongly pass for the pie diameter.
  const Case cases[] = {
      {CR_VALUE_SOURCE, "=|1|2", 0, nullptr},
      {CR_VALUE_SOURCE, "=1|2", -1, "Invalid char '|'"},
      {CR_VALUE_SOURCE, "1 +", -1, "Invalid entry"},
      {CR_LINE_WIDTH, "101", -1, "Entry must be between 1 and 100"},
      {CR_LINE_WIDTH, "5x", -1, "Invalid entry"},
      {CR_PIE_START_ANGLE, "359", 0, nullptr},
      {CR_VERT_ROTATION, "91", -1, "Entry must be between 0 and 90"},
      {CR_PIE_DIAMETER, "200.5", -1, "Entry must be between 0 and 200"},
      {CR_TEXT_SIZE, "2.5", 0, nullptr},
      {CR_TICK_MAJOR_INCREMENT, "0", -1, "Entry must be > 0"},
      {CR_AXIS_MINIMUM, "-12.5", 0, nullptr},
      {CR_PIE_DIAMETER, "", -1, "#32790"},  // required
      {CR_TITLE, "", 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(chprop_table[c.row].name) + " '" + c.value + "'");
    // Cleared for each case, so the size check counts the messages of this value alone.
    shown().clear();
    EXPECT_EQ(chart_prop_validate(r, c.row, 0, 0, c.value, 1), c.rc);
    if (c.message) {
      ASSERT_EQ(shown().size(), 1u);
      EXPECT_EQ(shown()[0], c.message);
    } else {
      EXPECT_TRUE(shown().empty());
    }
  }
  // Number rows take the value in the number argument with a null text. 87 is a known placement,
  // 120 is not.
  EXPECT_EQ(chart_prop_validate(r, CR_LEGEND_PLACEMENT, -1, 87, nullptr, 0), 0);
  EXPECT_EQ(chart_prop_validate(r, CR_LEGEND_PLACEMENT, -1, 120, nullptr, 0), -1);
  // Codes without a label list take any number.
  EXPECT_EQ(chart_prop_validate(r, CR_DATA_VALUE_LOCATION, 0, 5, nullptr, 0), 0);
}

}  // namespace
