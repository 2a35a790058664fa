// Field widgets: their records and driver ops, the kinds chosen for fields
// and elements, the texts handed to the driver, option menus and list
// selections of selection groups.
#include <algorithm>
#include <map>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/option_menus.h"
#include "executive/edit_masks.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/scroll_arrays.h"
#include "executive/word_wrap.h"
#include "foundation/inquire.h"
#include "screen/create.h"
#include "pi/access/window_stack.h"
#include "pi/pi_display.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "pi/tests/pi_fixture.h"
#include "screen/edits.h"

namespace {

using namespace pitest;

class FieldWidgetTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    spy().actions[PI_OP_FORM_CELL_SIZE] = [](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = 8;
      q->y = 16;
      return 0;
    };
    spy().actions[PI_OP_WIDGET_MEASURE] = [](int, void *data) {
      auto *q = static_cast<pi_size_request *>(data);
      q->width_or_rows = static_cast<int16_t>(q->width_or_rows * 16);
      q->height_or_cols = static_cast<int16_t>(q->height_or_cols * 8);
      return 0;
    };
    fwtest::define_screen("base", {}, 10, 40);
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    pi_sync_flush();
  }
  // Opens a window built by `build` and flushes; the ops since the open.
  scr_record *open(void (*build)(scr_record *)) {
    fwtest::library()["w"] = [build]() {
      scr_record *s = fwtest::new_screen(10, 40);
      build(s);
      return s;
    };
    EXPECT_EQ(sm_r_window("w", 0, 0), 0);
    spy().calls.clear();
    pi_sync_flush();
    return pi_current_screen();
  }
  static pi_field_rec *record(fld_record *f, int element = 1) {
    return static_cast<pi_field_rec *>(pi_field_record(&f->elems[element - 1]));
  }
  static fld_record *field(scr_record *s, int n) { return s->elem_table[n - 1]->field; }
};

// Text (1), list box of three (2-4), check box (5), a hidden field (6).
void four_fields(scr_record *s) {
  fwtest::add_field(s, 1, 1, 10, 1, "name", WT_TEXT);
  fwtest::add_field(s, 2, 1, 10, 3, "list", WT_LIST);
  fwtest::add_field(s, 6, 1, 5, 1, "check", WT_CHECK);
  fld_record *hidden = fwtest::add_field(s, 7, 1, 5, 1, "hidden", WT_CHECK);
  hidden->tag_bits |= FLD_HIDDEN_MASK;  // hidden state 2
}

TEST_F(FieldWidgetTest, EachFieldGetsItsArrayRecordThenOneWidgetPerElementThatNeedsOne) {
  scr_record *s = open(four_fields);
  std::vector<int> got;
  std::vector<void *> data;
  for (const OpCall &c : spy().calls)
    if (c.op == PI_OP_ARRAY_ATTACH || c.op == PI_OP_FIELD_ATTACH || c.op == PI_OP_WIDGET_CREATE) {
      got.push_back(c.op);
      data.push_back(c.data);
    }
  const std::vector<int> expected = {0x404, 0x402, 0x400, 0x404, 0x402, 0x400, 0x404, 0x402, 0x400};
  EXPECT_EQ(got, expected);
  // The list box: one native widget (element 1); the other elements kind 11
  // without a driver record.
  fld_record *list = field(s, 2);
  EXPECT_EQ(data[4], record(list, 1));
  EXPECT_EQ(pi_field_widget_kind(record(list, 1)), PI_WK_LIST_BOX);
  for (int i = 2; i <= 3; ++i) {
    ASSERT_NE(record(list, i), nullptr);
    EXPECT_EQ(record(list, i)->element, &list->elems[i - 1]);
    EXPECT_EQ(pi_field_widget_kind(record(list, i)), PI_WK_NONE);
    EXPECT_EQ(record(list, i)->driver_data, nullptr);
  }
  // Placed by their cells, each shown.
  auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, list));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->x, 8 * list->elems[0].col);
  EXPECT_EQ(node->y, 16 * list->elems[0].row);
  EXPECT_EQ(pi_node_shown(node), 1);
  EXPECT_FLOAT_EQ(node->horiz_anchor, 0.0f);
  EXPECT_FLOAT_EQ(node->vert_anchor, 0.5f);
  // The hidden check box (kind 11): no array op now, none when it goes.
  fld_record *hidden = field(s, 6);
  auto *hidden_node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, hidden));
  ASSERT_NE(hidden_node, nullptr);
  EXPECT_EQ(hidden_node->widget_kind, static_cast<uint32_t>(PI_WK_NONE));
  for (const OpCall &c : spy().calls) EXPECT_NE(c.data, hidden_node) << std::hex << c.op;
  const void *hidden_slot = record(hidden);
  spy().calls.clear();
  ASSERT_EQ(sm_close_window(), 0);
  pi_sync_flush();
  for (const OpCall &c : spy().calls) {
    if (c.op == PI_OP_ARRAY_DETACH || c.op == PI_OP_WIDGET_DESTROY) {
      EXPECT_NE(c.data, hidden_slot) << std::hex << c.op;
    }
  }
  EXPECT_EQ(calls_of(PI_OP_ARRAY_DETACH).size(), 3u);
  EXPECT_EQ(calls_of(PI_OP_WIDGET_DESTROY).size(), 3u);
  for (const OpCall &c : calls_of(PI_OP_WIDGET_DESTROY)) EXPECT_EQ(c.arg, 1) << "the whole form closes";
}

TEST_F(FieldWidgetTest, WidgetsAreMadeBeforeTheWindowShows) {
  open(four_fields);
  std::vector<int> order;
  for (const OpCall &c : spy().calls)
    if (c.op == PI_OP_FORM_CREATE || c.op == PI_OP_WIDGET_CREATE || c.op == PI_OP_FORM_SHOW) order.push_back(c.op);
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ(order.front(), PI_OP_FORM_CREATE);
  EXPECT_EQ(order.back(), PI_OP_FORM_SHOW);
}

TEST_F(FieldWidgetTest, TheDriverMeasuresCellsWhenNoSizeIsGiven) {
  scr_record *s = open(four_fields);
  int width = 0, height = 0;
  ASSERT_EQ(pi_field_widget_size(record(field(s, 1)), &width, &height), 0);
  EXPECT_EQ(width, 10 * 8);
  EXPECT_EQ(height, 16);
  ASSERT_EQ(pi_field_widget_size(record(field(s, 2)), &width, &height), 0);
  EXPECT_EQ(height, 3 * 16) << "a list box measures all its rows";
  spy().answers[PI_OP_WIDGET_MEASURE] = -5;
  spy().actions.erase(PI_OP_WIDGET_MEASURE);
  EXPECT_EQ(pi_field_widget_size(record(field(s, 1)), &width, &height), -5);
}

TEST_F(FieldWidgetTest, FittingOccurrences) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 1, "combo", WT_COMBO);
    fwtest::add_field(s, 2, 1, 10, 3, "list", WT_LIST);
    fwtest::add_field(s, 6, 1, 10, 1, "text", WT_TEXT);
  });
  EXPECT_EQ(pi_field_fit_count(7, field(s, 1)), 0) << "a combo box fits none";
  spy().answers[PI_OP_WIDGET_LINE_HEIGHT] = 32;
  EXPECT_EQ(pi_field_fit_count(6, field(s, 2)), 3) << "6 rows of 16 hold 3 lines of 32";
  spy().answers[PI_OP_WIDGET_LINE_HEIGHT] = 0;
  EXPECT_EQ(pi_field_fit_count(6, field(s, 2)), 6);
  spy().actions[PI_OP_WIDGET_GET_SIZE] = [](int, void *data) {
    static_cast<pi_size_request *>(data)->height_or_cols = 8;
    return 0;
  };
  EXPECT_EQ(pi_field_fit_count(4, field(s, 5)), 4) << "never more than asked";
  spy().answers[PI_OP_WIDGET_GET_SIZE] = -2;
  spy().actions.erase(PI_OP_WIDGET_GET_SIZE);
  EXPECT_EQ(pi_field_fit_count(4, field(s, 5)), 4);
}

// Fitting a width: as many of the asked columns as the form's cells hold
// characters of the field's own font, never more than asked; a field
// without node or widget, or a font the driver cannot measure, keeps them.
TEST_F(FieldWidgetTest, FittingAWidthCountsTheFieldsCharactersInTheFormsCells) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 1, "text", WT_TEXT);
    fld_record *hidden = fwtest::add_field(s, 2, 1, 10, 1, "hidden", WT_TEXT);
    hidden->tag_bits |= FLD_HIDDEN_MASK;
  });
  struct Case {
    int character;  // one character of the field's font; 0: not measured
    int asked, fits;
  } cases[] = {{10, 10, 8}, {10, 5, 4}, {16, 9, 4}, {8, 10, 10}, {4, 10, 10}, {9, 9, 8}, {0, 7, 7}};
  for (const Case &c : cases) {
    spy().actions[PI_OP_UNITS_TO_PIXELS] = [c](int vertical, void *data) {
      auto *q = static_cast<pi_unit_request *>(data);
      if (!c.character || vertical || q->item.unit != PI_UNIT_C) return -1;
      q->result = static_cast<int32_t>(q->item.value * static_cast<float>(c.character));
      return 0;
    };
    EXPECT_EQ(pi_notify_dispatch(PI_N_FIELD_SIZE_UNITS, c.asked, field(s, 1)), c.fits)
        << c.character << " " << c.asked;
    EXPECT_EQ(pi_field_fit_units(c.asked, field(s, 2)), c.asked) << "no widget";
  }
  fld_record *loose = fwtest::add_field(s, 5, 1, 4, 1, "loose", WT_TEXT);
  EXPECT_EQ(pi_field_fit_units(6, loose), 6) << "no node yet";
}

TEST_F(FieldWidgetTest, AFieldAddedLaterIsMadeAndShownAtTheNextFlush) {
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 1, 1, 10, 1, "a", WT_TEXT); });
  fld_record *f = field(s, 1);
  ASSERT_EQ(pi_field_removed(f), 0);
  EXPECT_EQ(pi_node_of(OBJ_FIELD, f), nullptr);
  spy().calls.clear();
  ASSERT_EQ(pi_field_added(f), 0);
  ASSERT_EQ(pi_field_added(f), 0) << "listed once";
  EXPECT_TRUE(calls_of(PI_OP_WIDGET_CREATE).empty()) << "nothing before the flush";
  pi_sync_flush();
  ASSERT_EQ(calls_of(PI_OP_WIDGET_CREATE).size(), 1u);
  ASSERT_EQ(calls_of(PI_OP_WIDGET_VISIBILITY).size(), 1u);
  EXPECT_EQ(calls_of(PI_OP_WIDGET_VISIBILITY)[0].data, record(f));
  EXPECT_EQ(pi_node_shown(static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f))), 1);
  EXPECT_EQ(pi_form_of(s)->added_fields, nullptr);
}

TEST_F(FieldWidgetTest, ARefusedArrayAttachLeavesNothingOnTheField) {
  spy().answers[PI_OP_ARRAY_ATTACH] = -9;
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 1, 1, 10, 1, "a", WT_TEXT); });
  EXPECT_EQ(pi_node_of(OBJ_FIELD, field(s, 1)), nullptr);
  EXPECT_TRUE(calls_of(PI_OP_WIDGET_CREATE).empty());
}

TEST_F(FieldWidgetTest, PropertyChangesReachTheFieldsNode) {
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 2, 3, 10, 1, "a", WT_TEXT); });
  fld_record *f = field(s, 1);
  auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->x, 3 * 8);
  EXPECT_FALSE(node->flags & PI_NF_STORED_FROM_START) << "x came from the cells";
  // A start column given: the stored x follows it until attribute 41 is set.
  ASSERT_EQ(ext_pi_set(&f->ext, 15, 1, "5"), 0);
  pi_field_node_refresh_geometry(node);
  EXPECT_EQ(node->x, 5 * 8);
  EXPECT_TRUE(node->flags & PI_NF_STORED_FROM_START);
  // Its change reported: the node's x is written as attribute 41.
  ASSERT_EQ(pi_object_prop_changed(3072 + 15, OBJ_FIELD, f), 0);
  const auto *x = reinterpret_cast<const char *>(ext_pi_get(&f->ext, 41, nullptr));
  ASSERT_NE(x, nullptr);
  EXPECT_STREQ(x, "40");
  EXPECT_FALSE(node->flags & PI_NF_STORED_FROM_START) << "stored x from attribute 41";
  // Another attribute: the core removes the field and it is made again.
  ASSERT_EQ(pi_object_prop_changed(3072 + 20, OBJ_FIELD, f), 0);
  EXPECT_EQ(pi_node_of(OBJ_FIELD, f), nullptr);
  spy().calls.clear();
  pi_sync_flush();
  ASSERT_EQ(calls_of(PI_OP_WIDGET_CREATE).size(), 1u);
  EXPECT_NE(pi_node_of(OBJ_FIELD, f), nullptr);
}

// Every record the driver attached is handed back when its widget goes:
// the widget destroyed, then its record detached, then the field's array
// record; elements without a widget hand back nothing.
TEST_F(FieldWidgetTest, EveryRecordTheDriverAttachedIsHandedBackWhenItsWidgetGoes) {
  spy().actions[PI_OP_FIELD_ATTACH] = [](int, void *data) {
    pi_field_set_driver_data(static_cast<pi_field_rec *>(data), data);
    return 0;
  };
  scr_record *s = open(four_fields);
  ASSERT_EQ(calls_of(PI_OP_FIELD_ATTACH).size(), 3u);
  // What went, in order, named by the element record (the array record by
  // its first slot, read while the driver still has it).
  std::vector<std::pair<int, void *>> gone;
  spy().actions[PI_OP_WIDGET_DESTROY] = [&gone](int, void *data) {
    gone.push_back({PI_OP_WIDGET_DESTROY, data});
    return 0;
  };
  spy().actions[PI_OP_FIELD_DETACH] = [&gone](int, void *data) {
    gone.push_back({PI_OP_FIELD_DETACH, data});
    return 0;
  };
  spy().actions[PI_OP_ARRAY_DETACH] = [&gone](int, void *data) {
    gone.push_back({PI_OP_ARRAY_DETACH, &static_cast<pi_field_node *>(data)->slots[0]});
    return 0;
  };
  std::vector<std::pair<int, void *>> expected;
  for (int n : {1, 2, 5})
    for (int op : {PI_OP_WIDGET_DESTROY, PI_OP_FIELD_DETACH, PI_OP_ARRAY_DETACH})
      expected.push_back({op, record(field(s, n))});
  ASSERT_EQ(sm_close_window(), 0);
  pi_sync_flush();
  EXPECT_EQ(gone, expected);
}

// A field framed by its own area (presentation flag bit 19): the area is
// handed to the driver before the element widgets, inside a redraw hold, and
// keeps the driver's record through every rebuild of the node's geometry
// (the layout's array pre-pass rebuilds it on each layout) until it goes.
TEST_F(FieldWidgetTest, AFieldsAreaGoesToTheDriverAroundItsWidgetsAndKeepsTheDriversRecord) {
  static int driver_area;  // what the driver hangs on the area
  static void *word_at_detach;
  word_at_detach = nullptr;
  spy().actions[PI_OP_AREA_ATTACH] = [](int, void *data) {
    *static_cast<void **>(data) = &driver_area;
    return 0;
  };
  spy().actions[PI_OP_AREA_DETACH] = [](int, void *data) {
    word_at_detach = *static_cast<void **>(data);
    return 0;
  };
  scr_record *s = open([](scr_record *s) {
    fld_record *f = fwtest::add_field(s, 1, 1, 10, 1, "framed", WT_TEXT);
    const uint8_t flags[3] = {0, 0, 0x08};  // bit 19
    ext_edit_set_keyed(&f->ext, ED_PI, 1, flags, 3);
    ext_pi_set(&f->ext, 21, 1, "red");
    ext_pi_set(&f->ext, 22, 1, "3p");
  });
  fld_record *f = field(s, 1);
  auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  ASSERT_NE(node, nullptr);
  ASSERT_NE(node->area, nullptr);
  std::vector<std::vector<int>> got;
  for (const OpCall &c : spy().calls)
    if (c.op == PI_OP_ARRAY_ATTACH || c.op == PI_OP_AREA_ATTACH || c.op == PI_OP_REDRAW_HOLD ||
        c.op == PI_OP_FIELD_ATTACH || c.op == PI_OP_WIDGET_CREATE)
      got.push_back({c.op, c.arg});
  // From the field's array record (the form holds its own redraw around it).
  while (!got.empty() && got.front()[0] != PI_OP_ARRAY_ATTACH) got.erase(got.begin());
  if (got.size() > 6) got.resize(6);
  const std::vector<std::vector<int>> expected = {{PI_OP_ARRAY_ATTACH, 0}, {PI_OP_AREA_ATTACH, 0},
                                                  {PI_OP_REDRAW_HOLD, 1},  {PI_OP_FIELD_ATTACH, 0},
                                                  {PI_OP_WIDGET_CREATE, PI_WK_TEXT}, {PI_OP_REDRAW_HOLD, 0}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(node->area->driver_data, &driver_area);
  EXPECT_STREQ(node->area->background, "red");
  EXPECT_EQ(node->area->offset_x, 3);
  EXPECT_EQ(node->area->offset_y, 3);
  // Rebuilt twice with a new background: the same area, the driver's record
  // kept, the settings read again.
  pi_area_rec *area = node->area;
  ASSERT_EQ(ext_pi_set(&f->ext, 21, 1, "blue"), 0);
  ASSERT_EQ(ext_pi_set(&f->ext, 22, 1, "5p"), 0);
  for (int round = 1; round <= 2; ++round) {
    pi_field_node_refresh_geometry(node);
    ASSERT_EQ(node->area, area) << round;
    EXPECT_EQ(area->driver_data, &driver_area) << round;
    EXPECT_EQ(area->node, node) << round;
    EXPECT_STREQ(area->background, "blue") << round;
    EXPECT_EQ(area->offset_x, 5) << round;
  }
  // The area goes with the field, handed back with the driver's record.
  ASSERT_EQ(pi_field_removed(f), 0);
  ASSERT_EQ(calls_of(PI_OP_AREA_DETACH).size(), 1u);
  EXPECT_EQ(word_at_detach, &driver_area);
}

// The driver refusing the area: its error comes back, the node stays on the
// field attached to the driver, without an area and without element widgets.
TEST_F(FieldWidgetTest, ARefusedAreaLeavesTheNodeWithoutAreaOrWidgets) {
  scr_record *s = open([](scr_record *s) {
    fld_record *f = fwtest::add_field(s, 1, 1, 10, 1, "framed", WT_TEXT);
    const uint8_t flags[3] = {0, 0, 0x08};  // bit 19
    ext_edit_set_keyed(&f->ext, ED_PI, 1, flags, 3);
  });
  fld_record *f = field(s, 1);
  pi_field_node_destroy(f, 0);
  spy().answers[PI_OP_AREA_ATTACH] = -3;
  spy().calls.clear();
  EXPECT_EQ(pi_field_node_create(pi_form_of(s), 1, 1), -3);
  auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->area, nullptr);
  EXPECT_EQ(calls_of(PI_OP_ARRAY_ATTACH).size(), 1u);
  EXPECT_TRUE(calls_of(PI_OP_WIDGET_CREATE).empty());
  EXPECT_TRUE(calls_of(PI_OP_REDRAW_HOLD).empty());
}

// ---- measuring and sizing ----

// The spy's element windows: each where the layer last put it, its size
// from a table (default one cell high, ten wide).
struct Windows {
  std::map<void *, std::pair<int, int>> at;
  std::map<void *, std::pair<int, int>> size;
  void install() {
    spy().actions[PI_OP_WIDGET_GET_POS] = [this](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      auto it = at.find(q->object);
      if (it == at.end()) return -1;
      q->x = static_cast<int16_t>(it->second.first);
      q->y = static_cast<int16_t>(it->second.second);
      return 0;
    };
    spy().actions[PI_OP_WIDGET_SET_POS] = [this](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      at[q->object] = {q->x, q->y};
      return 0;
    };
    spy().actions[PI_OP_WIDGET_GET_SIZE] = [this](int, void *data) {
      auto *q = static_cast<pi_size_request *>(data);
      auto it = size.find(q->record);
      q->width_or_rows = static_cast<int16_t>(it == size.end() ? 80 : it->second.first);
      q->height_or_cols = static_cast<int16_t>(it == size.end() ? 16 : it->second.second);
      return 0;
    };
  }
};

// Measuring steps the elements of an array from its first, one window and
// the spacing apart, when the spacing is 0 or more; with a negative spacing
// only the first element is placed and the others stay where they are. (A
// negative spacing given as a property converts to 0; the node's own value
// is set here.)
TEST_F(FieldWidgetTest, MeasuringStepsAnArrayUnlessItsSpacingIsNegative) {
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 1, 2, 10, 3, "rows", WT_TEXT); });
  fld_record *f = field(s, 1);
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  ASSERT_NE(n, nullptr);
  spy().answers[PI_OP_FORM_HAS_WINDOW] = 1;
  for (const int spacing : {0, 4, -4}) {
    Windows w;
    for (int i = 1; i <= 3; ++i) w.at[record(f, i)] = {300, 300};
    w.install();
    n->spacing = spacing;
    ASSERT_EQ(pi_measure_form(pi_form_of(s)), 0) << spacing;
    EXPECT_EQ(w.at[record(f, 1)], std::make_pair(int(n->x), int(n->y))) << spacing;
    for (int i = 2; i <= 3; ++i) {
      const std::pair<int, int> want =
          spacing < 0 ? std::make_pair(300, 300) : std::make_pair(int(n->x), int(n->y) + (i - 1) * (16 + spacing));
      EXPECT_EQ(w.at[record(f, i)], want) << spacing << ", element " << i;
    }
    spy().actions.erase(PI_OP_WIDGET_GET_POS);
    spy().actions.erase(PI_OP_WIDGET_SET_POS);
    spy().actions.erase(PI_OP_WIDGET_GET_SIZE);
  }
}

// Elements are ordered by the middle of their windows, not their tops: a
// short widget whose middle is higher comes first though its top is lower.
TEST_F(FieldWidgetTest, ElementsSortByTheMiddleOfTheirWindows) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 1, "tall", WT_TEXT);
    fwtest::add_field(s, 1, 20, 10, 1, "short", WT_TEXT);
  });
  fld_record *tall = field(s, 1), *flat = field(s, 2);
  auto *nt = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, tall));
  auto *ns = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, flat));
  Windows w;
  w.size[record(tall)] = {80, 40};  // middle 20
  w.size[record(flat)] = {80, 10};  // middle 17
  w.install();
  nt->y = 0;
  ns->y = 12;
  ASSERT_EQ(pi_sort_elements(s), 1);
  EXPECT_EQ(s->elem_table[0], &flat->elems[0]);
  EXPECT_EQ(s->elem_table[1], &tall->elems[0]);
  // Tops ordered the same way as the middles keep the order by position.
  ns->y = 30;
  ASSERT_EQ(pi_sort_elements(s), 1);
  EXPECT_EQ(s->elem_table[0], &tall->elems[0]);
}

// Shrinking fits the form to its windows: a framed field counts its frame's
// margin on both sides (its two offsets and the driver's origin), and the
// area and the window are each set when the driver's size differs on either
// axis.
TEST_F(FieldWidgetTest, ShrinkingFitsTheFormToItsWindowsAndTheirFrames) {
  scr_record *s = open([](scr_record *s) {
    fld_record *f = fwtest::add_field(s, 1, 1, 10, 1, "framed", WT_TEXT);
    const uint8_t flags[3] = {0, 0, 0x08};  // bit 19
    ext_edit_set_keyed(&f->ext, ED_PI, 1, flags, 3);
    ext_pi_set(&f->ext, 22, 1, "3p");
    ext_pi_set(&f->ext, 23, 1, "2p");
  });
  fld_record *f = field(s, 1);
  Windows w;
  w.at[record(f)] = {10, 20};
  w.size[record(f)] = {80, 16};
  w.install();
  spy().actions[PI_OP_AREA_ORIGIN] = [](int, void *data) {
    static_cast<pi_geometry_request *>(data)->x = 1;
    return 0;
  };
  const int margin = 3 + 2 + 1, right = 10 + 80 + 2 * margin, bottom = 20 + 16 + 2 * margin;
  struct Case {
    const char *name;
    int client_width, client_height;
    size_t resized;
  } cases[] = {{"the window differs", 0, 0, 1}, {"only its height", right, 0, 1}, {"the window fits", right, bottom, 0}};
  std::vector<std::vector<int>> area;  // each area size the driver was given
  for (const Case &c : cases) {
    spy().actions[PI_OP_FORM_GET_CSIZE] = [c](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = static_cast<int16_t>(c.client_width);
      q->y = static_cast<int16_t>(c.client_height);
      return 0;
    };
    area.clear();
    spy().actions[PI_OP_FORM_SET_SIZE] = [&area](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      area.push_back({q->x, q->y});
      return 0;
    };
    spy().calls.clear();
    ASSERT_EQ(pi_form_shrink(pi_form_of(s)), 0);
    EXPECT_EQ(area, (std::vector<std::vector<int>>{{right, bottom}})) << c.name;
    EXPECT_EQ(pi_form_of(s)->requested_width, right) << c.name;
    EXPECT_EQ(pi_form_of(s)->requested_height, bottom) << c.name;
    EXPECT_EQ(calls_of(PI_OP_FORM_RESIZE).size(), c.resized) << c.name;
  }
}

// ---- kinds ----

TEST_F(FieldWidgetTest, AMultiLineTextIsOneWidgetOverItsElements) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 3, "notes", WT_MULTILINE);
  });
  fld_record *w = field(s, 1);
  EXPECT_EQ(pi_field_widget_kind(record(w, 1)), PI_WK_MULTI_TEXT);
  for (int i = 2; i <= 3; ++i) {
    ASSERT_NE(record(w, i), nullptr);
    EXPECT_EQ(pi_field_widget_kind(record(w, i)), PI_WK_NONE);
    EXPECT_EQ(record(w, i)->driver_data, nullptr);
  }
  EXPECT_EQ(calls_of(PI_OP_WIDGET_CREATE).size(), 1u);
}

TEST_F(FieldWidgetTest, KindsOfFieldsAndElements) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 1, "plain");
    fwtest::add_field(s, 2, 1, 10, 1, "menu");
    fld_record *check = fwtest::add_field(s, 3, 1, 5, 1, "check", WT_CHECK);
    check->tag_bits |= FLD_HIDDEN_MASK;
    grp_record *radio = fwtest::add_group(s, "radios", GF_SINGLE);
    ext_edit_set(&radio->ext, ED_MARK_CHAR, "x", 1);
    fld_record *r = fwtest::add_field(s, 4, 1, 5, 2, "r");
    fwtest::join_group(r, radio);
    grp_record *toggles = fwtest::add_group(s, "toggles", 0);
    fld_record *t = fwtest::add_field(s, 6, 1, 5, 1, "t");
    fwtest::join_group(t, toggles);
    std::memcpy(r->elems[0].text, "one  ", 5);
    std::memcpy(t->elems[0].text, "two  ", 5);
  });
  EXPECT_EQ(pi_widget_kind_of_field(field(s, 1)), PI_WK_PER_ELEMENT);
  EXPECT_EQ(pi_field_widget_kind(record(field(s, 1))), PI_WK_TEXT);
  EXPECT_EQ(pi_widget_kind_of_field(field(s, 3)), PI_WK_NONE) << "hidden state 2 outside design mode";
  fld_record *r = field(s, 4);
  EXPECT_EQ(pi_field_widget_kind(record(r, 1)), PI_WK_RADIO_BUTTON) << "a CKBOX group with GP_SINGLE";
  EXPECT_EQ(pi_field_widget_kind(record(r, 2)), PI_WK_NONE) << "an empty value has no widget";
  EXPECT_EQ(pi_field_widget_kind(record(field(s, 6))), PI_WK_TOGGLE_BUTTON) << "a group without CKBOX";
  // A menu field that can take the cursor is a push button.
  fld_record *menu = field(s, 2);
  ASSERT_GE(sm_o_bitop(2, 1, BIT_SET, N_MENU), 0);
  edit_item_ref *ref = pi_field_ref_new(s, nullptr, 2, 0, 0, 0);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(pi_widget_kind_of_element(ref), PI_WK_PUSH_BUTTON);
  // One the cursor cannot take (a blanked menu item) has no widget outside
  // design mode.
  menu->elems[0].attr |= DA_BLANK;
  EXPECT_EQ(pi_widget_kind_of_element(ref), PI_WK_NONE);
  pi_field_ref_free(ref);
}

// Each core widget type has its widget kind; a customer-drawn label, push
// or toggle button is drawn by the application.
TEST_F(FieldWidgetTest, EachCoreWidgetTypeHasItsKind) {
  struct Case {
    int type;
    bool drawn;
    int kind;
  } cases[] = {
      {WT_DATA, false, PI_WK_PER_ELEMENT},   {WT_LABEL, false, PI_WK_LABEL},
      {WT_LABEL, true, PI_WK_DRAWN_LABEL},   {WT_TEXT, false, PI_WK_TEXT},
      {WT_MULTILINE, false, PI_WK_MULTI_TEXT}, {WT_PUSH, false, PI_WK_PUSH_BUTTON},
      {WT_PUSH, true, PI_WK_DRAWN_BUTTON},   {WT_TOGGLE, false, PI_WK_TOGGLE_BUTTON},
      {WT_TOGGLE, true, PI_WK_DRAWN_BUTTON}, {WT_RADIO, false, PI_WK_RADIO_BUTTON},
      {WT_RADIO, true, PI_WK_RADIO_BUTTON},  {WT_CHECK, false, PI_WK_CHECK_BOX},
      {WT_OPTION, false, PI_WK_OPTION_MENU}, {WT_LIST, false, PI_WK_LIST_BOX},
      {WT_HSCALE, false, PI_WK_SCALE},       {WT_VSCALE, false, PI_WK_SCALE},
      {WT_COMBO, false, PI_WK_COMBO_BOX},    {WT_BLOB, false, PI_WK_PER_ELEMENT},
      {WT_TAB_CARD, false, PI_WK_NONE},      {WT_ACTIVEX, false, PI_WK_ACTIVEX},
      {WT_LINK, false, PI_WK_NONE},
  };
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 1, 1, 10, 1, "any"); });
  fld_record *f = field(s, 1);
  const uint8_t type = f->widget_type;
  for (const Case &c : cases) {
    f->widget_type = static_cast<uint8_t>(c.type);
    ext_pi_set(&f->ext, 152, c.drawn ? 1 : 0, c.drawn ? "" : nullptr);
    ASSERT_EQ(pi_field_customer_drawn(f), c.drawn ? 1 : 0) << c.type;
    EXPECT_EQ(pi_widget_kind_of_field(f), c.kind) << c.type << (c.drawn ? " drawn" : "");
  }
  // A link shows as a label in design mode only.
  f->widget_type = WT_LINK;
  s->sflags |= SF_NOT_SHOWN;
  EXPECT_EQ(pi_widget_kind_of_field(f), PI_WK_LABEL);
  s->sflags &= ~SF_NOT_SHOWN;
  f->widget_type = type;
}

// ---- texts ----

TEST_F(FieldWidgetTest, TextsAreMaskedAsTheyAreShown) {
  struct Case {
    const char *text;
    const char *substitute;  // null: none
    bool right;
    const char *shown;
    bool keeps_blank;
  } cases[] = {
      {"ab  ", "*", false, "**  ", false},
      {"ab  ", nullptr, false, "    ", true},
      {"  12", "*", true, "  **", false},
      {"a b ", "#", false, "### ", false},
  };
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 1, 1, 4, 1, "secret", WT_TEXT); });
  fld_record *f = field(s, 1);
  fld_element *e = &f->elems[0];
  for (const Case &c : cases) {
    std::memcpy(e->text, c.text, 4);
    e->attr = DA_BLANK;
    e->eflags[2] = c.right ? EF2_RIGHT : 0;
    if (c.substitute) ext_edit_set(&f->ext, ED_MASK_CHAR, c.substitute, 1);
    else ext_edit_set(&f->ext, ED_MASK_CHAR, nullptr, 0);
    uint32_t attribute = 0;
    const char *shown = pi_occurrence_data(&attribute, PI_OD_ELEMENT, e, 0);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(std::string(shown), c.shown) << c.text;
    EXPECT_EQ((attribute & DA_BLANK) != 0, c.keeps_blank) << c.text;
    EXPECT_STREQ(e->text, c.text) << "the value itself is untouched";
  }
  // Without BLANK the text comes as it is.
  std::memcpy(e->text, "ab  ", 4);
  e->attr = 0;
  uint32_t attribute = 0;
  EXPECT_STREQ(pi_occurrence_data(&attribute, PI_OD_ELEMENT, e, 0), "ab  ");
}

TEST_F(FieldWidgetTest, WhereATextEnds) {
  struct Case {
    const char *text;
    bool right;
    int end;
  } cases[] = {{"  12", true, 2}, {"ab  ", false, 2}, {"    ", true, 4}, {"    ", false, 0}, {"abcd", false, 4}};
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 1, 1, 4, 1, "n", WT_TEXT); });
  fld_element *e = &field(s, 1)->elems[0];
  for (const Case &c : cases) {
    std::memcpy(e->text, c.text, 4);
    e->eflags[2] = c.right ? EF2_RIGHT : 0;
    EXPECT_EQ(pi_field_text_end(e, 4), c.end) << c.text << c.right;
  }
}

TEST_F(FieldWidgetTest, AccessorsTakeNull) {
  EXPECT_EQ(pi_field_record(nullptr), nullptr);
  EXPECT_EQ(pi_node_of(OBJ_FIELD, nullptr), nullptr);
  EXPECT_EQ(pi_widget_shows_all_occurrences(nullptr), 0);
  EXPECT_EQ(pi_element_field_number(nullptr), 0);
  EXPECT_EQ(pi_element_field(nullptr), nullptr);
  EXPECT_EQ(pi_field_number(nullptr), 0);
  EXPECT_EQ(pi_occurrence_data(nullptr, PI_OD_ELEMENT, nullptr, 0), nullptr);
  EXPECT_EQ(pi_field_fit_count(5, nullptr), 5);
  EXPECT_EQ(pi_field_added(nullptr), -2);
}

// ---- option menus ----

TEST_F(FieldWidgetTest, AnOpenOptionMenuOpenedAgainQueuesNothing) {
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 1, 1, 10, 1, "o", WT_OPTION); });
  pi_field_rec *r = record(field(s, 1));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(pi_field_widget_kind(r), PI_WK_OPTION_MENU);
  const int before = pi_queue_count();
  ASSERT_EQ(pi_optmenu_request(r, 1), 0);
  EXPECT_GT(pi_queue_count(), before) << "a goto-field packet and OPTDN";
  pi_queue_clear();
  // The driver answers the drop with 1: the list is open.
  spy().answers[PI_OP_OPTMENU_DROP] = 1;
  EXPECT_EQ(pi_notify_dispatch(PI_N_OPTMENU_OPEN, 1, &field(s, 1)->elems[0]), 1);
  EXPECT_TRUE(r->node->flags & PI_NF_OPTMENU_OPEN);
  ASSERT_EQ(pi_optmenu_request(r, 1), 0);
  EXPECT_EQ(pi_queue_count(), 0);
  // Closing the list from the driver: EXIT unless a selection closed it.
  EXPECT_EQ(pi_optmenu_exit_key(r), 259);
  ASSERT_EQ(pi_post_activate(r), 0);
  EXPECT_EQ(pi_queue_pop(), 4106);
  EXPECT_EQ(pi_post_activate(r), 0);
  EXPECT_EQ(pi_queue_count(), 0) << "ACTIVATE once";
  EXPECT_EQ(pi_optmenu_exit_key(r), 0);
  // A driver that cannot open it leaves the flag clear.
  spy().answers[PI_OP_OPTMENU_DROP] = 0;
  pi_notify_dispatch(PI_N_OPTMENU_OPEN, 1, &field(s, 1)->elems[0]);
  EXPECT_FALSE(r->node->flags & PI_NF_OPTMENU_OPEN);
}

TEST_F(FieldWidgetTest, UpdSelectReadsAScreenListAgain) {
  static std::vector<std::string> items;
  items = {"Express", "Standard"};
  fwtest::library()["items"] = [] {
    scr_record *s = fwtest::new_screen(5, 20);
    for (size_t i = 0; i < items.size(); ++i) {
      fld_record *f = fwtest::add_field(s, static_cast<int>(i) + 1, 1, 10, 1, ("i" + std::to_string(i)).c_str());
      std::memcpy(f->elems[0].text, items[i].data(), items[i].size());
    }
    return s;
  };
  scr_record *s = open([](scr_record *s) {
    fld_record *o = fwtest::add_field(s, 1, 1, 10, 1, "ship", WT_OPTION);
    const std::string source = std::string(1, static_cast<char>(OPTMNU_SRC_SCREEN_ONCE)) + '\0' + "items" + '\0';
    ext_edit_set(&o->ext, 87, source.data(), static_cast<int>(source.size()));
    fwtest::add_field(s, 3, 1, 10, 1, "plain", WT_TEXT);
  });
  fld_record *ship = field(s, 1);
  auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, ship));
  ASSERT_NE(node, nullptr);
  auto items_given = [node] {
    std::vector<std::string> out;
    pi_optmenu_iterator *it = pi_optmenu_items_begin(node, 1);
    while (const char *t = pi_optmenu_items_next(it)) out.push_back(t);
    return out;
  };
  EXPECT_EQ(items_given(), (std::vector<std::string>{"Express", "Standard"}));
  EXPECT_TRUE(items_given().empty()) << "a list read once is handed over once";
  items = {"Pickup", "Freight", "Express"};
  char name[] = "ship";
  ASSERT_EQ(sm_n_upd_select(name), 0);
  EXPECT_FALSE(node->flags & PI_NF_ITEMS_GIVEN);
  EXPECT_EQ(items_given(), (std::vector<std::string>{"Pickup", "Freight", "Express"}));
  EXPECT_EQ(sm_upd_select(2), -1) << "not an option menu";
  EXPECT_EQ(sm_upd_select(9), -1);
  // Stored items are not read from a screen.
  menu_optmnu_drop_items(ship, 1);
  const std::string stored = std::string(1, static_cast<char>(OPTMNU_SRC_STORED)) + '\0';
  ext_edit_set(&ship->ext, 87, stored.data(), static_cast<int>(stored.size()));
  EXPECT_EQ(sm_upd_select(1), -2);
}

// ---- list selections ----

TEST_F(FieldWidgetTest, ARefusedSingleSelectionIsShownAgain) {
  scr_record *s = open([](scr_record *s) {
    grp_record *g = fwtest::add_group(s, "g", GF_SINGLE);
    fld_record *f = fwtest::add_field(s, 1, 1, 10, 3, "list", WT_LIST);
    f->state_flags |= 0x80;  // takes selections
    fwtest::join_group(f, g);
  });
  fld_record *f = field(s, 1);
  ASSERT_GE(sm_o_bitop(1, 1, BIT_SET, N_SELECTED), 0);
  pi_field_rec *r = record(f);
  // The state requests live only for the call: note what they said.
  std::vector<std::vector<int>> states;
  spy().actions[PI_OP_WIDGET_SET_STATE] = [&states](int arg, void *data) {
    auto *q = static_cast<pi_state_request *>(data);
    states.push_back({arg, q->occurrence});
    return 0;
  };
  int32_t two[] = {2, 3};
  pi_list_selection refused{r, 2, two, 7};
  ASSERT_EQ(pi_group_apply_list_selection(s, r, &refused), 0);
  const std::vector<std::vector<int>> shown_again = {{0, 2}, {1, 1}};
  EXPECT_EQ(states, shown_again);
  EXPECT_EQ(edit_bitop_in_screen(f, 1, BIT_TST, N_SELECTED), 1) << "the old selection stands";
  // One occurrence is taken, and the value kept.
  spy().calls.clear();
  int32_t three[] = {3};
  pi_list_selection accepted{r, 1, three, 7};
  states.clear();
  ASSERT_EQ(pi_group_apply_list_selection(s, r, &accepted), 0);
  EXPECT_TRUE(states.empty());
  EXPECT_EQ(edit_bitop_in_screen(f, 3, BIT_TST, N_SELECTED), 1);
  EXPECT_EQ(edit_bitop_in_screen(f, 1, BIT_TST, N_SELECTED), 0);
  EXPECT_EQ(f->editor_word, 7);
}

// ---- scrolled lists ----

TEST_F(FieldWidgetTest, AListScrolledToItsFifthOccurrenceIsScrolledRightAfterItsWidget) {
  scr_record *s = open([](scr_record *s) {
    fld_record *list = fwtest::add_field(s, 1, 1, 10, 3, "list", WT_LIST);
    fld_make_scrolling(list, 20, 0, 0);
  });
  fld_record *list = field(s, 1);
  for (int o = 1; o <= 8; ++o) ASSERT_GE(sm_o_putfield(1, o, ("row" + std::to_string(o)).c_str()), 0);
  ASSERT_GE(sm_o_bitop(1, 2, BIT_SET, N_SELECTED), 0);
  ASSERT_GE(sm_o_bitop(1, 6, BIT_SET, N_SELECTED), 0);
  ASSERT_GT(sm_ascroll(1, 5), 0);
  ASSERT_EQ(pi_field_inquire(s, 1, FD_FELT), 5);
  // Made again: its widget comes scrolled, then the selections.
  ASSERT_EQ(pi_field_removed(list), 0);
  ASSERT_EQ(pi_field_added(list), 0);
  std::vector<std::vector<int>> states;
  spy().actions[PI_OP_WIDGET_SET_STATE] = [&states](int arg, void *data) {
    states.push_back({arg, static_cast<pi_state_request *>(data)->occurrence});
    return 0;
  };
  spy().calls.clear();
  pi_sync_flush();
  std::vector<std::vector<int>> got;
  for (const OpCall &c : spy().calls)
    if (c.op >= PI_OP_WIDGET_CREATE && c.op <= PI_OP_WIDGET_SCROLL && c.op != PI_OP_WIDGET_VISIBILITY)
      got.push_back({c.op, c.arg});
  const std::vector<std::vector<int>> expected = {
      {PI_OP_ARRAY_ATTACH, 0},     {PI_OP_FIELD_ATTACH, 0},       {PI_OP_WIDGET_CREATE, PI_WK_LIST_BOX},
      {PI_OP_WIDGET_SCROLL, 4},    {PI_OP_LIST_REDRAW_HOLD, 1},   {PI_OP_WIDGET_SET_STATE, 1},
      {PI_OP_WIDGET_SET_STATE, 1}, {PI_OP_LIST_REDRAW_HOLD, 0}};
  EXPECT_EQ(got, expected);
  const std::vector<std::vector<int>> selected = {{1, 2}, {1, 6}};
  EXPECT_EQ(states, selected);
}

// An occurrence scrolled off screen is read through a temporary reference
// with the field's edit mask applied: it reads as it shows once scrolled in.
TEST_F(FieldWidgetTest, AnOccurrenceOffScreenReadsAsItShowsOnScreen) {
  scr_record *s = open([](scr_record *s) {
    fld_record *f = fwtest::add_field(s, 1, 1, 6, 3, "masked", WT_TEXT);
    for (int i = 0; i < 3; ++i)
      f->elems[i].eflags[0] = static_cast<uint8_t>((f->elems[i].eflags[0] & ~EF0_FILTER) | PV_EDIT_MASK);
    char compiled[32];
    const int n = edit_mask_compile(compiled, "\\9-\\9\\9");
    ext_edit_set(&f->ext, ED_EDITMASK, compiled, n + 1);
    fld_make_scrolling(f, 10, 0, 0);
  });
  fld_element *e = &field(s, 1)->elems[0];
  for (int o = 1; o <= 8; ++o) ASSERT_GE(sm_o_putfield(1, o, std::to_string(100 + 11 * o).c_str()), 0);
  for (int o = 4; o <= 8; ++o) {
    ASSERT_EQ(edit_occ_to_elem(o, e), 0) << o << " is off screen";
    uint32_t attribute = 0;
    const std::string off = pi_occurrence_data(&attribute, PI_OD_ELEMENT_OCC, e, o);
    ASSERT_GT(sm_ascroll(1, o), 0);
    ASSERT_GT(edit_occ_to_elem(o, e), 0) << o << " is on screen";
    EXPECT_EQ(off, pi_occurrence_data(&attribute, PI_OD_ELEMENT_OCC, e, o)) << o;
    EXPECT_NE(off.find('-'), std::string::npos) << o << ": " << off;
    ASSERT_GE(sm_ascroll(1, 1), 0);
  }
}

// The driver moving the cursor leaves the current field first: when that
// field refuses to be left (required and empty), the cursor stays.
TEST_F(FieldWidgetTest, TheDriverCannotMoveTheCursorOutOfAFieldThatRefusesToBeLeft) {
  scr_record *s = open([](scr_record *s) {
    fld_record *a = fwtest::add_field(s, 1, 1, 10, 1, "a", WT_TEXT);
    a->elems[0].eflags[0] |= EF0_REQUIRED;
    fwtest::add_field(s, 2, 1, 10, 1, "b", WT_TEXT);
  });
  fld_element *first = &field(s, 1)->elems[0];
  ASSERT_EQ(s->cur_elem, first);
  ASSERT_EQ(val_field_enter(5), 0);  // entered, as the input loop does
  EXPECT_EQ(pi_goto_field(s->serial, 2, 0, 0), 0);
  EXPECT_EQ(s->cur_elem, first);
  ASSERT_EQ(sm_putfield(1, "x"), 0);
  EXPECT_EQ(pi_goto_field(s->serial, 2, 0, 0), 1);
  EXPECT_EQ(s->cur_elem, &field(s, 2)->elems[0]);
}

// ---- navigation and the caret ----

TEST_F(FieldWidgetTest, TheDriverMovesTheCursorOnlyInTheCurrentWindow) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 1, "a", WT_TEXT);
    fwtest::add_field(s, 2, 1, 10, 1, "b", WT_TEXT);
    fwtest::add_field(s, 3, 1, 10, 1, "c", WT_TEXT);
  });
  ASSERT_GE(sm_o_bitop(2, 0, BIT_SET, N_TPROTECT), 0);
  EXPECT_EQ(pi_field_can_enter(s, 1, 0), 1);
  EXPECT_EQ(pi_field_can_enter(s, 2, 0), 0) << "tab-protected";
  EXPECT_EQ(pi_field_can_enter(s, 9, 0), 0);
  // The screen below is asked as the current one, and left so.
  scr_record *below = pi_window_below(s);
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(pi_field_can_enter(below, 1, 0), 1);
  EXPECT_EQ(pi_current_screen(), s);
  // Another window's id moves nothing.
  fld_element *first = &field(s, 1)->elems[0];
  ASSERT_EQ(s->cur_elem, first);
  EXPECT_EQ(pi_goto_field(below->serial, 3, 0, 0), 0);
  EXPECT_EQ(s->cur_elem, first);
  EXPECT_EQ(pi_goto_field(s->serial, 2, 0, 0), 0) << "a field that refuses the cursor";
  EXPECT_EQ(pi_goto_field(s->serial, 3, 0, 4), 1);
  EXPECT_EQ(s->cur_elem, &field(s, 3)->elems[0]);
  EXPECT_EQ(field(s, 3)->cursor_offset, 4);
}

TEST_F(FieldWidgetTest, ButtonsAndMenusAreActiveInHelpMode) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 1, "push", WT_PUSH);
    fwtest::add_field(s, 2, 1, 10, 1, "menu", WT_OPTION);
  });
  ASSERT_GE(sm_o_bitop(1, 0, BIT_SET, N_TPROTECT), 0);
  ASSERT_GE(sm_o_bitop(2, 1, BIT_SET, N_TPROTECT), 0);
  fld_element *push = &field(s, 1)->elems[0], *menu = &field(s, 2)->elems[0];
  EXPECT_EQ(pi_field_widget_active(push), 0);
  EXPECT_EQ(pi_field_widget_active(menu), 0);
  ASSERT_EQ(sm_set_help(), 0);
  ASSERT_EQ(inp_help_mode(), 1);
  EXPECT_EQ(pi_field_widget_active(push), 1);
  EXPECT_EQ(pi_field_widget_active(menu), 1);
}

TEST_F(FieldWidgetTest, CaretColumnsAreFittedToTheElement) {
  struct Case {
    bool right, insert;
    int occurrence_index, column;
    const char *text;
    int want;
  } cases[] = {
      {false, false, -1, 9, "ab   ", 5},  // past the end
      {true, false, -1, 9, "   ab", 5},   // right-justified, insert off: the same fit
      {true, true, -1, 0, "   ab", 3},   // insert on: to the first character
      {true, true, -1, 4, "   ab", 4},   // a character before the column: stays
      {false, false, 7, 9, "ab   ", 9},   // an occurrence no element shows: nothing changes
  };
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 1, 1, 5, 1, "n", WT_TEXT); });
  fld_element *e = &field(s, 1)->elems[0];
  for (const Case &c : cases) {
    std::memcpy(e->text, c.text, 5);
    e->eflags[2] = c.right ? EF2_RIGHT : 0;
    if ((sm_inquire(I_INSMODE) != 0) != c.insert) key_toggle_insert();
    int i = c.occurrence_index, column = c.column;
    ASSERT_EQ(pi_adjust_caret_position(e, &i, &column), 0);
    EXPECT_EQ(column, c.want) << c.text << c.right << c.insert << c.column;
  }
}

// Reading a word-wrapped text into the shared buffer gives each slice as a
// plain substring does, whatever lengths came before: the buffer grows to the
// longest asked for and is read again at one less, the same and one more.
TEST_F(FieldWidgetTest, ReadingAWrappedTextGivesEachSliceWhateverCameBefore) {
  scr_record *s = open([](scr_record *s) {
    fld_record *w = fwtest::add_field(s, 1, 1, 12, 4, "w", WT_TEXT);
    for (int i = 0; i < 4; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
  });
  wrap_screen_setup();
  const std::string text = "the quick brown fox jumps over the lazy dog";
  ASSERT_GE(sm_n_pwrap("w", text.c_str()), 0);
  fld_element *e = &field(s, 1)->elems[0];
  ASSERT_EQ(pi_field_value_length(e), static_cast<int>(text.size()));
  auto check = [&](int offset, int length) {
    const std::string want = offset < static_cast<int>(text.size()) ? text.substr(size_t(offset), size_t(length)) : "";
    int got = length;
    const char *read = pi_field_read_text(e, offset, &got);
    ASSERT_NE(read, nullptr) << offset << "+" << length;
    EXPECT_EQ(std::string(read), want) << offset << "+" << length;
    EXPECT_EQ(got, static_cast<int>(want.size())) << offset << "+" << length;
  };
  // Around the buffer's size after the longest read so far.
  for (int longest : {1, 7, 20, static_cast<int>(text.size())}) {
    check(0, longest);
    for (int d : {-1, 0, 1})
      for (int offset : {0, 5, static_cast<int>(text.size()) - 3}) check(offset, longest + d);
  }
  std::mt19937 random(117);
  for (int i = 0; i < 2000; ++i)
    check(static_cast<int>(random() % (text.size() + 3)), static_cast<int>(random() % (text.size() + 3)));
}

TEST_F(FieldWidgetTest, WrappedTextsArePlacedByTheStoreAndReadMasked) {
  scr_record *s = open([](scr_record *s) {
    fld_record *w = fwtest::add_field(s, 1, 1, 10, 3, "w", WT_TEXT);
    for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
    fwtest::add_field(s, 6, 1, 10, 1, "plain", WT_TEXT);
  });
  fld_record *w = field(s, 1);
  wrap_screen_setup();
  ASSERT_NE(wrap_context_of(w), nullptr);
  ASSERT_GE(sm_n_pwrap("w", "hello wonderful world"), 0);
  fld_element *e = &w->elems[0];
  // "hello " / "wonderful " / "world": the store knows where lines break.
  struct Case {
    int position, line, column;
  } cases[] = {{0, 0, 0}, {7, 1, 1}, {16, 2, 0}, {21, 2, 5}};
  for (const Case &c : cases) {
    int line = -1, column = -1;
    ASSERT_EQ(pi_wrap_position_to_line(e, c.position, &line, &column), 0) << c.position;
    EXPECT_EQ(line, c.line) << c.position;
    EXPECT_EQ(column, c.column) << c.position;
  }
  int line = 0, column = 0;
  EXPECT_EQ(pi_wrap_position_to_line(e, 40, &line, &column), -2) << "past the end";
  EXPECT_EQ(pi_wrap_position_to_line(&field(s, 4)->elems[0], 0, &line, &column), -2) << "not word-wrapped";
  // Line 2 as its occurrence, read from the store.
  uint32_t attribute = 0;
  EXPECT_STREQ(pi_occurrence_data(&attribute, PI_OD_ELEMENT_OCC, e, 2), "wonderful ");
  // A hidden text leaves the store masked.
  int length = 5;
  EXPECT_STREQ(pi_field_read_text(e, 0, &length), "hello");
  for (int i = 0; i < 3; ++i) w->elems[i].attr = DA_BLANK;
  ext_edit_set(&w->ext, ED_MASK_CHAR, "*", 1);
  length = 5;
  EXPECT_STREQ(pi_field_read_text(e, 0, &length), "*****");
  EXPECT_EQ(length, 5);
  ext_edit_set(&w->ext, ED_MASK_CHAR, nullptr, 0);
  length = 5;
  EXPECT_STREQ(pi_field_read_text(e, 6, &length), "     ");
}

}  // namespace

namespace {

// A field's help key is its edit 71, unless the field word-wraps (the edit
// then holds its tabs).
TEST(FieldHelpText, TheHelpKeyUnlessTheFieldWordWraps) {
  scr_record *s = fwtest::new_screen(10, 40);
  fld_record *with = fwtest::add_field(s, 1, 1, 10, 1, "with");
  fld_record *none = fwtest::add_field(s, 2, 1, 10, 1, "none");
  ext_edit_set_str(&with->ext, 71, "orders_help");
  EXPECT_STREQ(pi_field_help_text(&with->elems[0]), "orders_help");
  EXPECT_EQ(pi_field_help_text(&none->elems[0]), nullptr);
  EXPECT_EQ(pi_field_help_text(nullptr), nullptr);
  with->elems[0].eflags[1] |= EF1_WORD_WRAP;
  EXPECT_EQ(pi_field_help_text(&with->elems[0]), nullptr);
  fwtest::free_screen(s);
}

}  // namespace
