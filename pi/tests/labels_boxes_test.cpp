// Labels and box graphics in form windows: which texts become labels, their
// geometry and re-creation, box kinds and geometry, update bits and charts.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "display/object_rect.h"
#include "display/tab_decks.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi_boxes.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_registry.h"
#include "pi/tests/pi_fixture.h"
#include "screen/edits.h"
#include "screen/fonts.h"

namespace {

using namespace pitest;

constexpr int kKeyed = 3;  // a text laid over an element, found by key

class LabelsBoxesTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    spy().actions[PI_OP_FORM_CELL_SIZE] = [](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = 8;
      q->y = 16;
      return 0;
    };
    fwtest::define_screen("base", {}, 10, 40);
    fwtest::library()["shapes"] = [this]() {
      scr_record *s = fwtest::new_screen(12, 60);
      fwtest::add_field(s, 1, 1, 10, 1, "f");
      plain_ = scr_display_text_new(s, 2, 3, 4, 7, "Name");
      keyed_ = scr_display_text_new(s, 4, 3, 4, 7, "Over");
      keyed_->hidden = kKeyed;
      for (auto &[kind, cells] : boxes_wanted_) {
        obj_box *b = scr_box_new(s, cells[0], cells[1], cells[2], cells[3], 7);
        b->bflags = (b->bflags & ~BF_KIND_BITS) | kind;
        boxes_.push_back(b);
      }
      if (more_) more_(s);
      return s;
    };
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
  }
  void TearDown() override {
    fw::display::chart_reset();
    PiTest::TearDown();
  }
  // Opens "shapes" over the base form and makes its window.
  pi_form_rec *show_shapes() {
    EXPECT_EQ(sm_r_window("shapes", 0, 0), 0);
    pi_sync_flush();
    pi_form_rec *f = pi_form_of(pi_current_screen());
    EXPECT_TRUE(f && (f->state & PI_FS_WINDOW));
    return f;
  }
  static int count(int op, int arg = -99) {
    int n = 0;
    for (const OpCall &c : spy().calls)
      if (c.op == op && (arg == -99 || c.arg == arg)) ++n;
    return n;
  }

  obj_display_text *plain_ = nullptr, *keyed_ = nullptr;
  std::vector<std::pair<uint32_t, std::vector<int>>> boxes_wanted_;
  std::vector<obj_box *> boxes_;
  std::function<void(scr_record *)> more_;  // further objects of "shapes"
};

TEST_F(LabelsBoxesTest, OnlyTextsWithoutKeyBecomeLabelsAtTheirCells) {
  std::vector<void *> created;
  spy().actions[PI_OP_LABEL_CREATE] = [&created](int, void *data) {
    created.push_back(static_cast<pi_label_request *>(data)->label);
    return 0;
  };
  show_shapes();
  pi_label_rec *l = pi_label_record(plain_);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->x, 3 * 8);
  EXPECT_EQ(l->y, 2 * 16);
  EXPECT_EQ(l->width, 0);
  EXPECT_EQ(l->stored_x, l->x);
  EXPECT_EQ(created, std::vector<void *>{l});
  // A keyed text gets no label, whatever the core says of it.
  EXPECT_EQ(pi_label_record(keyed_), nullptr);
  spy().calls.clear();
  for (int code : {PI_N_LABEL_NEW, PI_N_LABEL_TEXT, PI_N_LABEL_RESIZE, PI_N_LABEL_REFRESH})
    EXPECT_EQ(pi_notify_dispatch(code, 0, keyed_), 0) << std::hex << code;
  pi_sync_flush();
  EXPECT_EQ(pi_label_record(keyed_), nullptr);
  EXPECT_EQ(count(PI_OP_LABEL_ATTACH) + count(PI_OP_LABEL_SET_TEXT), 0);
}

TEST_F(LabelsBoxesTest, ATextAddedToAShownFormIsMadeAtTheNextFlush) {
  pi_form_rec *f = show_shapes();
  spy().calls.clear();
  obj_display_text *t = scr_display_text_new(f->screen, 6, 10, 5, 7, "Later");
  EXPECT_EQ(pi_label_record(t), nullptr) << "nothing before the flush";
  pi_sync_flush();
  ASSERT_NE(pi_label_record(t), nullptr);
  EXPECT_EQ(pi_label_record(t)->x, 80);
  EXPECT_EQ(count(PI_OP_LABEL_CREATE), 1);
}

TEST_F(LabelsBoxesTest, AGuiWidthOfZeroMakesTheLabelAnew) {
  show_shapes();
  // A width given: kept as attribute 39 and sent as a label update.
  ext_pi_set(&plain_->ext, 14, 1, "40p");
  spy().calls.clear();
  pi_object_prop_changed(3072 + 14, OBJ_TEXT, plain_);
  EXPECT_STREQ(reinterpret_cast<const char *>(ext_pi_get(&plain_->ext, 39, nullptr)), "40");
  pi_sync_flush();
  EXPECT_EQ(pi_label_record(plain_)->width, 40);
  EXPECT_EQ(count(PI_OP_LABEL_SET_TEXT), 1);
  EXPECT_EQ(count(PI_OP_LABEL_DESTROY), 0);
  // Width 0: attribute 39 goes and the label is made anew.
  ext_pi_set(&plain_->ext, 14, 0, nullptr);
  spy().calls.clear();
  pi_object_prop_changed(3072 + 14, OBJ_TEXT, plain_);
  EXPECT_EQ(ext_pi_get(&plain_->ext, 39, nullptr), nullptr);
  EXPECT_EQ(count(PI_OP_LABEL_DESTROY), 1);
  EXPECT_EQ(count(PI_OP_LABEL_DETACH), 1);
  pi_sync_flush();
  ASSERT_NE(pi_label_record(plain_), nullptr);
  EXPECT_EQ(pi_label_record(plain_)->width, 0);
  EXPECT_EQ(count(PI_OP_LABEL_ATTACH), 1);
  EXPECT_EQ(count(PI_OP_LABEL_CREATE), 1);
}

// A label's place given in its start column or row is kept, in driver
// units, as its stored place; anchors only move it; other settings make it
// anew.
TEST_F(LabelsBoxesTest, ALabelsSettingsKeepItsPlaceOrMakeItAnew) {
  show_shapes();
  struct Case {
    int attribute;
    const char *value;
    int stored_attribute;  // 0: none written
    const char *stored;
    bool made_anew;
  } cases[] = {
      {15, "5g", 41, "40", false},  // 5 cells of 8
      {16, "2g", 42, "32", false},  // 2 cells of 16
      {18, "0.5", 0, nullptr, false},
      {21, "x", 0, nullptr, true},
  };
  for (const Case &c : cases) {
    ext_pi_set(&plain_->ext, c.attribute, 1, c.value);
    spy().calls.clear();
    pi_object_prop_changed(3072 + c.attribute, OBJ_TEXT, plain_);
    if (c.stored_attribute) {
      const uint8_t *v = ext_pi_get(&plain_->ext, c.stored_attribute, nullptr);
      ASSERT_NE(v, nullptr) << c.attribute;
      EXPECT_STREQ(reinterpret_cast<const char *>(v), c.stored) << c.attribute;
    }
    EXPECT_EQ(count(PI_OP_LABEL_DESTROY), c.made_anew ? 1 : 0) << c.attribute;
    pi_sync_flush();
    ASSERT_NE(pi_label_record(plain_), nullptr) << c.attribute;
  }
  pi_label_rec *l = pi_label_record(plain_);
  EXPECT_EQ(l->stored_x, 40);
  EXPECT_EQ(l->stored_y, 32);
}

TEST_F(LabelsBoxesTest, BoxKindsComeFromTheTypeBits) {
  const struct {
    uint32_t bits;
    int kind;
  } cases[] = {{0, PI_GK_HLINE},          {BF_VLINE, PI_GK_VLINE}, {BF_BOX, PI_GK_RECT},
               {BF_LAYOUT, PI_GK_AREA},   {BF_GRID, PI_GK_GRID},   {BF_GRAPH, PI_GK_CHART},
               {BF_DECK, PI_GK_DECK},     {BF_BOX | BF_LAYOUT, PI_GK_HLINE}};
  for (const auto &c : cases) {
    obj_box b{};
    b.bflags = c.bits;
    EXPECT_EQ(pi_graphic_kind(&b), c.kind) << std::hex << c.bits;
  }
  // A box with type bit 0 gets no record.
  boxes_wanted_ = {{BF_BOX, {3, 2, 6, 20}}, {BF_BOX | BF_NO_WALK, {7, 2, 8, 20}}};
  show_shapes();
  EXPECT_NE(pi_graphic_record(boxes_[0]), nullptr);
  EXPECT_EQ(pi_graphic_record(boxes_[1]), nullptr);
  EXPECT_EQ(count(PI_OP_BOX_ATTACH), 1);
}

TEST_F(LabelsBoxesTest, BoxGeometryInDriverUnits) {
  // Lines take the pen width of the driver's variant: a 3-D line is 2 units.
  spy().answers[PI_OP_BOX_KIND] = 2;
  boxes_wanted_ = {{0, {3, 2, 3, 10}}, {BF_VLINE, {1, 30, 8, 30}}, {BF_BOX, {2, 1, 5, 9}}, {BF_GRID, {2, 1, 9, 20}}};
  show_shapes();
  const pi_box_rec *h = pi_graphic_record(boxes_[0]), *v = pi_graphic_record(boxes_[1]);
  const pi_box_rec *r = pi_graphic_record(boxes_[2]), *g = pi_graphic_record(boxes_[3]);
  ASSERT_TRUE(h && v && r && g);
  EXPECT_EQ(h->y, 48);
  EXPECT_EQ(h->end_y, 49);
  EXPECT_EQ(h->end_x, 11 * 8 - 1);
  EXPECT_EQ(v->x, 240);
  EXPECT_EQ(v->end_x, 241);
  EXPECT_EQ(r->x, 8);
  EXPECT_EQ(r->end_x, 10 * 8 - 1);
  EXPECT_EQ(r->end_y, 6 * 16 - 1);
  EXPECT_EQ(g->end_x, -1) << "a grid takes its size from the driver";
  EXPECT_TRUE(g->flags & PI_BF_NO_CONTAINER);
  EXPECT_EQ(r->border_style, 11);
  // Rectangles get their windows first.
  const std::vector<OpCall> windows = calls_of(PI_OP_BOX_CREATE_WINDOW);
  ASSERT_EQ(windows.size(), 4u);
  EXPECT_EQ(windows[0].arg, PI_GK_RECT);
}

TEST_F(LabelsBoxesTest, UpdateBitsAreQueuedForTheFlush) {
  boxes_wanted_ = {{BF_GRID, {2, 1, 9, 20}}, {BF_BOX, {2, 30, 5, 40}}};
  show_shapes();
  pi_box_rec *grid = pi_graphic_record(boxes_[0]), *rect = pi_graphic_record(boxes_[1]);
  spy().calls.clear();
  EXPECT_EQ(pi_graphic_schedule_update(boxes_[0], PI_BU_4), -2);
  EXPECT_EQ(grid->pending, 0u);
  uint32_t seen = 0;
  spy().actions[PI_OP_BOX_LAYOUT] = [&seen](int, void *data) {
    seen |= static_cast<pi_box_rec *>(data)->pending;
    return 0;
  };
  EXPECT_EQ(pi_notify_dispatch(PI_N_BOX_BIT4, 0, boxes_[1]), 0);
  EXPECT_EQ(pi_notify_dispatch(PI_N_BOX_HIDDEN, 0, boxes_[1]), 0);
  EXPECT_EQ(count(PI_OP_BOX_LAYOUT), 0) << "nothing before the flush";
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_BOX_LAYOUT), 1);
  EXPECT_EQ(seen, PI_BU_4 | PI_BU_HIDDEN);
  EXPECT_EQ(rect->pending, 0u);
  // The box-drawing setting is the grids' default row margin.
  EXPECT_EQ(pi_notify_dispatch(PI_N_BOX_SETTING, -1, nullptr), 0);
  EXPECT_EQ(pi_notify_dispatch(PI_N_BOX_SETTING, 9999, nullptr), 9999);
  pi_box_refresh_geometry(grid);
  EXPECT_EQ(grid->row_margin, 0xFFFF);
}

// Each box notification schedules its bit; the bits of rectangles and
// layout areas are refused for other kinds, and a chart's two drawing bits
// go together into one flush that draws it once, rebuilt.
TEST_F(LabelsBoxesTest, BoxNotificationsScheduleTheirBitsForTheKindsThatTakeThem) {
  boxes_wanted_ = {{BF_BOX, {2, 1, 5, 9}}, {BF_GRID, {2, 12, 9, 20}}, {BF_GRAPH, {2, 30, 9, 40}},
                   {BF_LAYOUT, {10, 1, 10, 50}}};
  show_shapes();
  fw::display::chart_state() = {};
  fw::display::chart_state().running = 1;
  struct Case {
    const char *name;
    int box;
    std::vector<int> codes;
    uint32_t bits;  // seen by the driver at the flush; 0: no layout op
    int draws;
  } cases[] = {
      {"restyle", 0, {PI_N_BOX_RESTYLE}, PI_BU_STYLE, 0},
      {"bit 4", 0, {PI_N_BOX_BIT4}, PI_BU_4, 0},
      {"bit 8", 3, {PI_N_BOX_BIT8}, PI_BU_8, 0},
      {"bit 32", 0, {PI_N_BOX_BIT32}, PI_BU_32, 0},
      {"hidden", 1, {PI_N_BOX_HIDDEN}, PI_BU_HIDDEN, 0},
      {"bit 4 on a grid", 1, {PI_N_BOX_BIT4}, 0, 0},
      {"bit 8 on a chart", 2, {PI_N_BOX_BIT8}, 0, 0},
      {"bit 32 on a grid", 1, {PI_N_BOX_BIT32}, 0, 0},
      {"chart rebuilt and drawn", 2, {PI_N_CHART_UPDATE, PI_N_CHART_REDRAW, PI_N_CHART_REDRAW},
       PI_BU_CHART_DRAW | PI_BU_CHART_REBUILD, 1},
      {"chart drawn", 2, {PI_N_CHART_UPDATE, PI_N_CHART_UPDATE}, PI_BU_CHART_DRAW, 1},
  };
  for (const Case &c : cases) {
    uint32_t seen = 0;
    spy().actions[PI_OP_BOX_LAYOUT] = [&seen](int, void *data) {
      seen |= static_cast<pi_box_rec *>(data)->pending;
      return 0;
    };
    spy().calls.clear();
    for (int code : c.codes) pi_notify_dispatch(code, 0, boxes_[size_t(c.box)]);
    pi_sync_flush();
    EXPECT_EQ(seen, c.bits) << c.name;
    EXPECT_EQ(count(PI_OP_BOX_LAYOUT), c.bits ? 1 : 0) << c.name;
    EXPECT_EQ(count(PI_OP_CHART_DRAW), c.draws) << c.name;
    if (c.draws) {
      EXPECT_EQ(calls_of(PI_OP_CHART_DRAW)[0].arg, (c.bits & PI_BU_CHART_REBUILD) ? 1 : 0) << c.name;
    }
    EXPECT_EQ(pi_graphic_record(boxes_[size_t(c.box)])->pending, 0u) << c.name;
  }
  EXPECT_EQ(pi_graphic_schedule_update(boxes_[1], PI_BU_4), -2);
  EXPECT_EQ(pi_graphic_schedule_update(boxes_[3], PI_BU_4), 0) << "a layout area takes bit 4";
}

// A changed geometry attribute is written back in driver units into the
// attribute the next layout reads; other attributes schedule their bits, and
// an unknown one makes the box anew.
TEST_F(LabelsBoxesTest, ABoxsChangedAttributeIsWrittenWhereTheLayoutReadsIt) {
  boxes_wanted_ = {{BF_BOX, {2, 3, 5, 9}}, {BF_GRID, {2, 12, 9, 20}}};
  show_shapes();
  obj_box *rect = boxes_[0], *grid = boxes_[1];
  auto attribute = [](obj_box *b, int n) {
    const auto *t = reinterpret_cast<const char *>(ext_pi_get(&b->ext, n, nullptr));
    return std::string(t ? t : "");
  };
  struct Case {
    int changed;
    const char *value;
    int written;
    const char *expected;
  } cases[] = {
      {15, "5", 41, "40"},   // start column 5 of 8 units
      {16, "2", 42, "32"},   // start row 2 of 16 units
      {37, "4", 46, "63"},   // end row 4: the last unit before it
      {38, "12", 47, "95"},  // end column 12
  };
  for (const Case &c : cases) {
    ASSERT_EQ(ext_pi_set(&rect->ext, c.changed, 1, c.value), 0);
    ASSERT_EQ(pi_box_prop_changed(pi_graphic_record(rect), c.changed), 0) << c.changed;
    EXPECT_EQ(attribute(rect, c.written), c.expected) << c.changed;
  }
  // A grid's size: written, and its geometry marked changed.
  ASSERT_EQ(ext_pi_set(&grid->ext, 13, 1, "40p"), 0);
  ASSERT_EQ(ext_pi_set(&grid->ext, 14, 1, "90p"), 0);
  ASSERT_EQ(pi_box_prop_changed(pi_graphic_record(grid), 13), 0);
  ASSERT_EQ(pi_box_prop_changed(pi_graphic_record(grid), 14), 0);
  EXPECT_EQ(attribute(grid, 40), "40");
  EXPECT_EQ(attribute(grid, 39), "90");
  EXPECT_TRUE(pi_graphic_update_pending(pi_graphic_record(grid), PI_BU_GRID));
  EXPECT_FALSE(pi_graphic_update_pending(pi_graphic_record(rect), PI_BU_GRID));
  ASSERT_EQ(pi_box_prop_changed(pi_graphic_record(rect), 54), 0);
  ASSERT_EQ(pi_box_prop_changed(pi_graphic_record(rect), 55), 0);
  EXPECT_EQ(pi_graphic_record(rect)->pending, uint32_t(PI_BU_ATTR54 | PI_BU_ATTR55));
  pi_sync_flush();
  // Another attribute: the box goes and is made again.
  spy().calls.clear();
  ASSERT_EQ(pi_box_prop_changed(pi_graphic_record(rect), 20), 0);
  EXPECT_EQ(count(PI_OP_BOX_DETACH), 1);
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_BOX_ATTACH), 1);
  EXPECT_NE(pi_graphic_record(rect), nullptr);
}

// Random notifications on boxes of every kind, flushed now and then, against
// a plain set of bits per box: each flush hands each box its bits once, the
// bits a kind refuses never arrive, and a chart is drawn once per flush that
// carried a drawing bit, rendered anew when asked to or when it was made.
TEST_F(LabelsBoxesTest, RandomBoxNotificationsReachTheDriverAsAPlainSetOfBitsPerFlush) {
  boxes_wanted_ = {{BF_BOX, {2, 1, 5, 9}},       {BF_GRID, {2, 12, 9, 20}}, {BF_GRAPH, {2, 30, 9, 40}},
                   {BF_LAYOUT, {10, 1, 10, 50}}, {0, {11, 1, 11, 20}},     {BF_VLINE, {1, 55, 8, 55}}};
  show_shapes();
  fw::display::chart_state() = {};
  fw::display::chart_state().running = 1;
  struct Note {
    int code;
    uint32_t bit;
  } notes[] = {{PI_N_BOX_RESTYLE, PI_BU_STYLE}, {PI_N_BOX_BIT4, PI_BU_4},          {PI_N_BOX_BIT8, PI_BU_8},
               {PI_N_BOX_BIT32, PI_BU_32},      {PI_N_BOX_HIDDEN, PI_BU_HIDDEN},   {PI_N_CHART_REDRAW, PI_BU_CHART_REBUILD},
               {PI_N_CHART_UPDATE, PI_BU_CHART_DRAW}};
  std::map<pi_box_rec *, uint32_t> seen;
  std::map<pi_box_rec *, int> layouts;
  std::vector<int> draws;
  spy().actions[PI_OP_BOX_LAYOUT] = [&](int, void *data) {
    auto *r = static_cast<pi_box_rec *>(data);
    seen[r] |= r->pending;
    ++layouts[r];
    return 0;
  };
  // (Other boxes pass their drawing bits on to the driver, which draws
  // nothing for them.)
  pi_box_rec *chart = pi_graphic_record(boxes_[2]);
  spy().actions[PI_OP_CHART_DRAW] = [&](int arg, void *data) {
    if (data == chart) draws.push_back(arg);
    return 0;
  };
  bool chart_fresh = true;  // made, never drawn: its first drawing renders it
  std::mt19937 random(130);
  for (int run = 0; run < 2000; ++run) {
    std::map<pi_box_rec *, uint32_t> model;
    seen.clear();
    layouts.clear();
    draws.clear();
    for (int i = 0, n = static_cast<int>(random() % 6); i < n; ++i) {
      obj_box *b = boxes_[random() % boxes_.size()];
      const Note &note = notes[random() % (sizeof notes / sizeof notes[0])];
      pi_box_rec *r = pi_graphic_record(b);
      const bool refused = (note.bit & (PI_BU_4 | PI_BU_8 | PI_BU_32)) && r->kind != PI_GK_RECT && r->kind != PI_GK_AREA;
      const int answer = pi_notify_dispatch(note.code, 0, b);
      EXPECT_EQ(answer, 0) << run;
      if (!refused) model[r] |= note.bit;
    }
    pi_sync_flush();
    std::map<pi_box_rec *, uint32_t> expected_seen;
    for (auto &[r, bits] : model)
      if (bits) expected_seen[r] = bits;
    ASSERT_EQ(seen, expected_seen) << run;
    for (auto &[r, count] : layouts) EXPECT_EQ(count, 1) << run;
    const uint32_t chart_bits = model.count(chart) ? model[chart] : 0;
    if (chart_bits & (PI_BU_CHART_REBUILD | PI_BU_CHART_DRAW)) {
      const int rebuilt = (chart_bits & PI_BU_CHART_REBUILD) || chart_fresh ? 1 : 0;
      ASSERT_EQ(draws, std::vector<int>{rebuilt}) << run;
      chart_fresh = false;
    } else {
      ASSERT_TRUE(draws.empty()) << run;
    }
  }
}

TEST_F(LabelsBoxesTest, ChartsAreDrawnOnceAndNotWhenHidden) {
  boxes_wanted_ = {{BF_GRAPH, {2, 1, 9, 20}}, {BF_DECK, {1, 30, 10, 58}}, {BF_GRAPH, {3, 31, 8, 50}}};
  pi_form_rec *f = show_shapes();
  obj_box *chart = boxes_[0], *deck = boxes_[1], *carded = boxes_[2];
  fld_record *card = fwtest::add_field(f->screen, 1, 31, 6, 1, "tab", WT_TAB_CARD);
  ASSERT_EQ(tab_insert_card(deck, card, -1), 0);
  ASSERT_EQ(tab_attach_to_card(deck, card, tab_card_node(card), carded), 0);
  fw::display::chart_state() = {};
  fw::display::chart_state().running = 1;  // as if the chart engine had started
  spy().calls.clear();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pi_notify_dispatch(PI_N_CHART_REDRAW, 0, chart), 0);
  pi_sync_flush();
  const std::vector<OpCall> draws = calls_of(PI_OP_CHART_DRAW);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].arg, 1) << "rendered anew";
  EXPECT_EQ(draws[0].data, pi_graphic_record(chart));
  // A chart on a hidden card is not drawn.
  card->tag_bits |= FLD_HIDDEN;
  spy().calls.clear();
  EXPECT_EQ(pi_notify_dispatch(PI_N_CHART_UPDATE, 0, carded), 0);
  pi_sync_flush();
  EXPECT_EQ(count(PI_OP_BOX_LAYOUT), 1);
  EXPECT_EQ(count(PI_OP_CHART_DRAW), 0);
  EXPECT_EQ(pi_chart_draw(pi_graphic_record(carded)), 1);
}

TEST_F(LabelsBoxesTest, ClosingTheFormFreesLabelsAndBoxes) {
  boxes_wanted_ = {{BF_BOX, {2, 1, 5, 9}}};
  show_shapes();
  spy().calls.clear();
  ASSERT_EQ(sm_close_window(), 0);
  EXPECT_EQ(count(PI_OP_LABEL_DETACH, 1), 1);
  EXPECT_EQ(count(PI_OP_BOX_DETACH, 1), 1);
  EXPECT_EQ(count(PI_OP_BOX_FREED), 1);
}

// Font edits of a text: a face, a size in tenths of a point, underlined or not.
void name_font(obj_display_text *t, const char *face, int tenths, bool underline) {
  const int h = obj_font_new();
  obj_font_set_attr(h, FONT_A_NAME, 0, face);
  obj_font_set_attr(h, FONT_A_SIZE, tenths, nullptr);
  if (underline) obj_font_set_attr(h, FONT_A_UNDERLINE, 1, nullptr);
  obj_font_to_edits(h, &t->ext);
  obj_font_free_any(h);
}

TEST_F(LabelsBoxesTest, ALabelsFontComesFromItsFontEditsAndReachesTheDriver) {
  constexpr int kFont = 4, kPicture = 28;
  struct Case {
    const char *text;
    const char *face;  // font edits; none when null
    int tenths;
    bool underline;
    const char *stored;  // a font description already in the attributes
    const char *expected;  // what the driver gets; the form's font when null
  } cases[] = {
      {"Own", "Courier New", 100, true, nullptr, "Courier New-10-underline"},
      // A description left from before is made again from the font edits.
      {"Stale", "Courier New", 85, false, "Arial-12", "Courier New-8.5"},
      // A description is what the font edits give; alone it is not a font.
      {"Bare", nullptr, 0, false, "Arial-12", nullptr},
      {"None", nullptr, 0, false, nullptr, nullptr},
  };
  std::vector<obj_display_text *> texts;
  more_ = [&](scr_record *s) {
    int row = 6;
    for (const Case &c : cases) {
      obj_display_text *t = scr_display_text_new(s, row++, 20, static_cast<int>(std::strlen(c.text)), 7, c.text);
      if (c.face) name_font(t, c.face, c.tenths, c.underline);
      if (c.stored) ext_pi_set(&t->ext, kFont, 1, c.stored);
      ext_pi_set(&t->ext, kPicture, 1, "pic.bmp");
      texts.push_back(t);
    }
  };
  // The driver's normalising: the face, the size and the style markers.
  spy().actions[PI_OP_FONT_SPEC] = [](int handle, void *) {
    const char *face = nullptr;
    int size = 0, underline = 0;
    obj_font_get(handle, FONT_A_NAME, &face, FONT_A_SIZE, &size, FONT_A_UNDERLINE, &underline, 0);
    if (!face) return 0;
    char spec[96];
    std::snprintf(spec, sizeof spec, size % 10 ? "%s-%.1f%s" : "%s-%.0f%s", face, size / 10.0,
                  underline == 1 ? "-underline" : "");
    obj_font_set_attr(handle, FONT_A_DEVICE, 0, spec);
    return 0;
  };
  std::map<std::string, std::pair<std::string, std::string>> attached;  // text: font, picture
  spy().actions[PI_OP_LABEL_ATTACH] = [&attached](int, void *data) {
    pi_label_rec *l = static_cast<pi_label_request *>(data)->label;
    const char *font = pi_label_display_string(l, PI_DISP_FONT);
    const char *picture = pi_label_display_string(l, PI_DISP_ICON);
    attached[std::string(pi_text_chars(l->text), pi_text_length(l->text))] = {font ? font : "(form's)", picture ? picture : "(none)"};
    return 0;
  };
  show_shapes();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(attached.count(c.text), 1u);
    EXPECT_EQ(attached[c.text].first, c.expected ? c.expected : "(form's)");
    EXPECT_EQ(attached[c.text].second, "pic.bmp");
  }
  // The attribute stays as the font edits made it.
  const auto *own = reinterpret_cast<const char *>(ext_pi_get(&texts[0]->ext, kFont, nullptr));
  EXPECT_STREQ(own, "Courier New-10-underline");
}

}  // namespace

TEST_F(LabelsBoxesTest, MovedObjectsLandOnCellsAndWriteTheirGridPosition) {
  boxes_wanted_ = {{BF_BOX, {2, 10, 5, 19}}};
  pi_form_rec *form = show_shapes();
  ASSERT_NE(form, nullptr);
  auto attribute = [](ext_node *const *ext, int n) {
    const auto *v = reinterpret_cast<const char *>(ext_pi_get(ext, n, nullptr));
    return std::string(v ? v : "(none)");
  };
  // A box dragged 5 units left of the form goes to column 0.
  obj_box *b = boxes_[0];
  disp_rect_request q{};
  q.kind = OBJ_BOX;
  q.object = b;
  q.gui_left = -5;
  q.gui_top = 3 * 16;
  ASSERT_EQ(pi_notify_hook(PI_N_OBJECT_MOVE, 0, &q), 0);
  EXPECT_EQ(b->left, 0);
  EXPECT_EQ(b->right, 9);
  EXPECT_EQ(b->top, 3);
  EXPECT_EQ(attribute(&b->ext, 15), "0.00");
  EXPECT_EQ(attribute(&b->ext, 16), "3.00");
  EXPECT_EQ(attribute(&b->ext, 38), "10.00") << "ten columns of 8 from x = 0";
  EXPECT_EQ(attribute(&b->ext, 37), "7.00") << "four rows of 16 from y = 48";
  // A text half a cell into column 5; one past the screen's end stops at it.
  q = {};
  q.kind = OBJ_TEXT;
  q.object = plain_;
  q.gui_left = 5 * 8 + 4;
  q.gui_top = 6 * 16;
  ASSERT_EQ(pi_notify_hook(PI_N_OBJECT_MOVE, 0, &q), 0);
  EXPECT_EQ(plain_->col, 5);
  EXPECT_EQ(plain_->row, 6);
  EXPECT_EQ(attribute(&plain_->ext, 15), "5.50");
  q.gui_left = 59 * 8;
  q.gui_top = 11 * 16;
  ASSERT_EQ(pi_notify_hook(PI_N_OBJECT_MOVE, 0, &q), 0);
  EXPECT_EQ(plain_->col, 60 - plain_->length);
  EXPECT_EQ(plain_->row, 11);
}
