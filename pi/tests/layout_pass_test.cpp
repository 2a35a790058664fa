// The layout pass under the model driver: objects laid out in driver units
// from their cells, moved apart when a widget measures wider, stored as
// attributes and laid out again from them; measuring, sorting by position
// and resizing with the window.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "executive/field_values.h"
#include "executive/screen_open.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "display/tab_decks.h"
#include "pi/layout/layout_items.h"
#include "pi/layout/pi_layout.h"
#include "pi/model/model_driver.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_labels.h"
#include "pi/pi_updates.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"
#include "pi/tests/pi_fixture.h"

using namespace pitest;

namespace {

constexpr int kCw = 8, kCh = 16;  // the model driver's cell

using pitest::setting;
using pitest::settings;

// The main form: a box around a label and two text fields, a second field on
// the first one's line to its right, and a list below the box.
scr_record *main_form() {
  scr_record *s = fwtest::new_screen(16, 70);
  scr_display_text_new(s, 2, 3, 8, 0, "Customer");
  fwtest::add_field(s, 2, 12, 10, 1, "customer", WT_TEXT);
  fwtest::add_field(s, 4, 12, 6, 1, "city", WT_TEXT);
  scr_box_new(s, 1, 2, 6, 40, 0);
  fwtest::add_field(s, 2, 50, 8, 1, "code", WT_TEXT);
  fwtest::add_field(s, 3, 50, 8, 1, "zip", WT_TEXT);
  fwtest::add_field(s, 8, 3, 12, 3, "list", WT_LIST);
  fwtest::add_field(s, 8, 20, 6, 1, "note", WT_TEXT);
  return s;
}

int rw_says_report(int op, int, void *) { return op == RW_OP_IS_REPORT ? 1 : 0; }

}  // namespace

class LayoutPassTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    settings().clear();
    old_getenv_ = cfg_set_getenv_hook(setting);
    pi_set_driver_entry(pi_model_driver);
    pi_startup_rec startup{nullptr, nullptr};
    ASSERT_EQ(pi_model_driver(PI_OP_INIT, 0, &startup), 0);
    fwtest::define_screen("base", {}, 10, 40);
    fwtest::library()["main"] = main_form;
  }
  void TearDown() override {
    rw_hook = old_rw_;
    fw::pi::model::reset();
    cfg_set_getenv_hook(old_getenv_);
    PiTest::TearDown();
  }
  void open(const char *name = "main") {
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    ASSERT_EQ(sm_r_window(name, 0, 0), 0);
    screen_ = pi_current_screen();
    form_ = pi_form_of(screen_);
    ASSERT_NE(form_, nullptr);
    pi_sync_flush();
  }
  fld_record *field(const char *name) {
    for (uint32_t i = 0; i < screen_->n_elems; ++i)
      if (std::string(pi_field_name(screen_->elem_table[i]->field)) == name) return screen_->elem_table[i]->field;
    ADD_FAILURE() << "no field " << name;
    return nullptr;
  }
  pi_field_node *node(const char *name) { return static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, field(name))); }
  // The widget's window as the driver has it.
  void window_of(const char *name, int *x, int *y, int *w, int *h) {
    pi_field_node *n = node(name);
    ASSERT_NE(n, nullptr);
    pi_geometry_request pos{&n->slots[0], 0, 0};
    pi_size_request size{&n->slots[0], 0, 0};
    ASSERT_EQ(pi_driver_call(PI_OP_WIDGET_GET_POS, 0, &pos), 0);
    ASSERT_EQ(pi_driver_call(PI_OP_WIDGET_GET_SIZE, n->slots[0].widget_kind, &size), 0);
    *x = pos.x, *y = pos.y, *w = size.width_or_rows, *h = size.height_or_cols;
  }
  pi_label_rec *label() { return pi_label_record(screen_->texts); }
  pi_box_rec *box() {
    for (obj_box *b = screen_->boxes; b; b = b->next)
      if (pi_graphic_kind(b) == PI_GK_RECT) return pi_graphic_record(b);
    return nullptr;
  }
  std::string attr(void *object, int attribute) {
    int flag = 0;
    const uint8_t *v = ext_pi_get(obj_ext_of(object), attribute, &flag);
    return v ? reinterpret_cast<const char *>(v) : "";
  }
  void relayout() {
    form_->pending |= PI_FP_POSITIONS;
    ASSERT_EQ(pi_update_registry(form_, PI_REG_REFRESH), 0);
    pi_sync_flush();
  }
  scr_record *screen_ = nullptr;
  pi_form_rec *form_ = nullptr;
  cfg_getenv_hook old_getenv_ = nullptr;
  rw_hook_fn old_rw_ = rw_hook;
};

// Widgets that measure their cells stay where the cells put them: labels and
// fields as many cells apart, times the cell, as in the screen, within the
// box and outside it. (The box itself trades its cell of border for the
// driver's border, and what lies beside or below it closes up.)
TEST_F(LayoutPassTest, ObjectsKeepTheirRelativePlaces) {
  open();
  ASSERT_TRUE(pi_screen_laid_out(screen_));
  constexpr int kRight = 1000;  // only to the right: the snapping may close up across
  struct Case {
    const char *name, *from;
    int rows, cols;  // from `from`, in cells
  } cases[] = {{"city", "customer", 2, 0}, {"zip", "code", 1, 0}, {"note", "list", 0, kRight}};
  for (const Case &c : cases) {
    int x = 0, y = 0, w = 0, h = 0, x0 = 0, y0 = 0;
    window_of(c.from, &x0, &y0, &w, &h);
    window_of(c.name, &x, &y, &w, &h);
    if (c.cols == kRight) EXPECT_GT(x, x0 + w) << c.name;
    else EXPECT_EQ(x - x0, c.cols * kCw) << c.name;
    EXPECT_EQ(y - y0, c.rows * kCh) << c.name;
    EXPECT_EQ(attr(field(c.name), 41), std::to_string(x)) << c.name;
    EXPECT_EQ(attr(field(c.name), 42), std::to_string(y)) << c.name;
  }
  int cx = 0, cy = 0, cw = 0, ch = 0, lx = 0, ly = 0;
  window_of("customer", &cx, &cy, &cw, &ch);
  EXPECT_EQ(cw, 10 * kCw);
  ASSERT_NE(label(), nullptr);
  EXPECT_EQ(label()->x - cx, (3 - 12) * kCw);
  EXPECT_EQ(label()->y, cy);
  window_of("list", &lx, &ly, &cw, &ch);
  ASSERT_NE(box(), nullptr);
  EXPECT_LT(box()->x, label()->x);
  EXPECT_GT(ly, box()->end_y);
  EXPECT_LT(box()->y, cy);
  EXPECT_GT(box()->end_x, cx + 10 * kCw);
}

// A text widget 20 cells wider than its cells: its neighbour on the line
// moves right by the growth, the box around it grows to hold it.
TEST_F(LayoutPassTest, AWiderWidgetPushesItsNeighbourAndGrowsItsBox) {
  settings()["FW_PI_MODEL_SIZES"] = "9:+20";
  open();
  int cx = 0, cy = 0, cw = 0, ch = 0, kx = 0, ky = 0, kw = 0, kh = 0, tx = 0, ty = 0, tw = 0, th = 0;
  window_of("customer", &cx, &cy, &cw, &ch);
  window_of("code", &kx, &ky, &kw, &kh);
  window_of("city", &tx, &ty, &tw, &th);
  EXPECT_EQ(cw, 30 * kCw);
  EXPECT_EQ(tw, 26 * kCw);
  EXPECT_GE(kx, cx + cw) << "the neighbour overlaps the grown field";
  ASSERT_NE(box(), nullptr);
  EXPECT_GT(box()->end_x, cx + cw - 1) << "the box does not hold the field";
  EXPECT_GT(box()->end_x, tx + tw - 1);
  EXPECT_LT(box()->x, cx);
}

// A second layout starts from the stored attributes and gives the same
// positions; so does a layout after the form was measured again.
TEST_F(LayoutPassTest, ASecondLayoutReproducesThePositions) {
  settings()["FW_PI_MODEL_SIZES"] = "9:+4";
  open();
  std::vector<std::string> before;
  for (const char *n : {"customer", "city", "code", "list"})
    before.push_back(attr(field(n), 41) + "," + attr(field(n), 42));
  const int bx = box()->x, bex = box()->end_x, lx = label()->x;
  relayout();
  std::vector<std::string> after;
  for (const char *n : {"customer", "city", "code", "list"})
    after.push_back(attr(field(n), 41) + "," + attr(field(n), 42));
  EXPECT_EQ(after, before);
  EXPECT_EQ(box()->x, bx);
  EXPECT_EQ(box()->end_x, bex);
  EXPECT_EQ(label()->x, lx);
}

// The grid-unit attributes are rewritten only when their value changed; the
// driver-unit ones always.
TEST_F(LayoutPassTest, MeasuringAgainLeavesEqualGridUnits) {
  open();
  fld_record *f = field("city");
  const std::string x = attr(f, 41);
  ASSERT_FALSE(x.empty());
  const std::string grid = attr(f, 15);
  ASSERT_FALSE(grid.empty());
  // The same place written another way, and a driver-unit value gone stale.
  const std::string same = grid + "0";
  ext_pi_set(&f->ext, 15, 1, same.c_str());
  ext_pi_set(&f->ext, 41, 1, "9999");
  ASSERT_EQ(pi_measure_form(form_), 0);
  EXPECT_EQ(attr(f, 15), same);
  EXPECT_EQ(attr(f, 41), x);
  // A grid-unit value that is wrong is rewritten.
  ext_pi_set(&f->ext, 15, 1, "99.00");
  ASSERT_EQ(pi_measure_form(form_), 0);
  EXPECT_EQ(attr(f, 15), grid);
}

// A report screen is never laid out: a wider widget does not push its
// neighbour, the objects are only measured.
TEST_F(LayoutPassTest, AReportScreenIsOnlyMeasured) {
  settings()["FW_PI_MODEL_SIZES"] = "9:+20";
  rw_hook = rw_says_report;
  open();
  int cx = 0, cy = 0, cw = 0, ch = 0, kx = 0, ky = 0, kw = 0, kh = 0;
  window_of("customer", &cx, &cy, &cw, &ch);
  window_of("code", &kx, &ky, &kw, &kh);
  EXPECT_EQ(kx - cx, (50 - 12) * kCw);
  EXPECT_EQ(attr(field("customer"), 39), std::to_string(cw));
}

// sm_adjust_area discards the stored positions: the next layout starts from
// the cells again.
TEST_F(LayoutPassTest, AdjustingTheAreaLaysOutFromTheCells) {
  open();
  int x0 = 0, y0 = 0, w = 0, h = 0, x = 0, y = 0;
  window_of("city", &x0, &y0, &w, &h);
  // The core moves the field; a later layout keeps its stored place.
  ASSERT_GE(edit_fld_fset(field("city"), FD_COLM, 20), 0);
  relayout();
  window_of("city", &x, &y, &w, &h);
  EXPECT_EQ(x, x0);
  ASSERT_EQ(sm_adjust_area(), 0);
  pi_sync_flush();
  window_of("city", &x, &y, &w, &h);
  EXPECT_EQ(x - x0, (20 - 12) * kCw);
}

// Elements are re-ordered row by row: an element in the right column whose
// middle is higher comes before a lower one in the left column.
TEST_F(LayoutPassTest, ElementsSortRowByRow) {
  open();
  node("code")->y = static_cast<int16_t>(node("city")->y - 2 * kCh);  // above city, right of it
  node("customer")->y = static_cast<int16_t>(node("city")->y + kCh);  // below city
  ASSERT_EQ(pi_sort_elements(screen_), 1);
  std::vector<std::string> order;
  for (uint32_t i = 0; i < screen_->n_elems; ++i) {
    fld_record *f = screen_->elem_table[i]->field;
    if (&f->elems[0] == screen_->elem_table[i]) order.push_back(pi_field_name(f));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"code", "zip", "city", "customer", "list", "note"}));
  // Refused while a report runs.
  rw_report_running = 1;
  EXPECT_EQ(pi_sort_elements(screen_), 0);
  rw_report_running = 0;
}

// The list resizes with its window: its share of a growth, its cells and
// its attributes follow; a window below the minimum leaves it at its
// minimum size.
TEST_F(LayoutPassTest, AResizableListGrowsWithItsWindow) {
  open();
  pi_field_node *n = node("list");
  n->attr_flag29 = n->attr_flag30 = 1;
  ASSERT_EQ(pi_screen_has_resizables(screen_), 1);
  pi_resize_entry *entries = nullptr;
  ASSERT_EQ(pi_resize_collect(screen_, &entries, 1), 1);
  EXPECT_EQ(entries[0].object, field("list"));
  EXPECT_EQ(entries[1].object, nullptr);
  const int width = entries[0].width, height = entries[0].height;
  std::free(entries);
  int min_w = 0, min_h = 0;
  ASSERT_EQ(pi_form_min_size(form_, &min_w, &min_h), 0);
  const int ww = form_->requested_width, wh = form_->requested_height;
  EXPECT_LT(min_w, ww + 1);
  ASSERT_EQ(pi_resize_objects(form_, wh, ww, wh + kCh, ww + 5 * kCw), 1);
  EXPECT_TRUE(form_->state & PI_FS_AUTO_RESIZE);
  // A list given more lines than it has occurrences is replaced: a new node,
  // made when the updates are flushed.
  pi_sync_flush();
  n = node("list");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->width, width + 5 * kCw);
  EXPECT_EQ(n->height, height + kCh);
  // Cells follow within what the field can show: its length stays within
  // its display length.
  EXPECT_EQ(field("list")->length, 12);
  EXPECT_EQ(attr(field("list"), 14), "17.00");
  // Nothing to share: a change of 0 resizes nothing.
  form_->state &= ~PI_FS_AUTO_RESIZE;
  EXPECT_EQ(pi_resize_objects(form_, wh, ww, wh, ww), 0);
  EXPECT_FALSE(form_->state & PI_FS_AUTO_RESIZE);
}

// The input lines "move" and "resize": the user moves and sizes the window;
// the resize reaches the resizable list.
TEST_F(LayoutPassTest, ResizeInputLinesChangeTheWindow) {
  open();
  node("list")->attr_flag29 = 1;
  const int ww = form_->window_width;
  ASSERT_GT(ww, 0);
  fw::pi::model::Window *w = nullptr;
  for (const auto &p : fw::pi::model::state().windows)
    if (p->form == form_) w = p.get();
  ASSERT_NE(w, nullptr);
  const std::string name = w->name;
  const std::string path = std::string(fw::os::temp_dir()) + "/layout_in.txt";
  {
    std::FILE *in = std::fopen(path.c_str(), "w");
    ASSERT_NE(in, nullptr);
    std::fprintf(in, "move %s 30 40\nresize %s %d %d\nkey EXIT\n", name.c_str(), name.c_str(), ww + 8 * kCw,
                 form_->window_height);
    std::fclose(in);
  }
  settings()["FW_PI_INPUT"] = path;
  EXPECT_EQ(pi_model_driver(PI_OP_EVENT_STEP, 1, nullptr), 1);
  EXPECT_EQ(w->x, 30);
  EXPECT_EQ(w->y, 40);
  EXPECT_EQ(w->width, ww + 8 * kCw);
  EXPECT_EQ(node("list")->width, 12 * kCw + 8 * kCw);
  EXPECT_EQ(attr(field("list"), 14), "20.00");
  sm_file_remove(path.c_str());
}

// In design mode a layout that moved objects writes them back into the cells:
// a field that keeps its image size and grew wider than its cells pushes its
// neighbour by whole cells, never past column 254.
TEST_F(LayoutPassTest, DesignModeWritesTheLayoutBackIntoCells) {
  settings()["FW_PI_MODEL_SIZES"] = "9:+20";
  open();
  fld_record *code = field("code");
  ext_pi_set(&field("customer")->ext, 159, 1, nullptr);  // keeps its image size
  screen_->sflags |= SF_NOT_SHOWN;  // the screen is being designed
  ASSERT_GE(pi_layout_form(form_), 0);
  // The customer field is 30 cells wide now: its neighbour starts after it.
  const int customer = field("customer")->elems[0].col;
  EXPECT_GE(code->elems[0].col, customer + 30);
  EXPECT_EQ(attr(field("customer"), 69), "30");
  EXPECT_EQ(attr(field("customer"), 68), "1");
  for (uint32_t i = 0; i < screen_->n_elems; ++i) {
    fld_record *f = screen_->elem_table[i]->field;
    EXPECT_LE(f->elems[0].col + f->length, 254) << pi_field_name(f);
  }
  screen_->sflags &= ~SF_NOT_SHOWN;
}

// Line ends trimmed as attribute 67 asks, along the line, on a first layout:
// by the cell less the pen (8 - 1 across, 16 - 1 down) at the leading end
// ("1"), both ends ("B"), the trailing end (anything else), or not ("N").
TEST_F(LayoutPassTest, LineEndsAreTrimmedAsTheLineAsks) {
  struct Case {
    const char *trim;      // attribute 67, null for none
    bool vertical;
    int shift, shortened;  // of the start and of the extent, driver units
  } cases[] = {{nullptr, false, 0, 0}, {"1", false, 3, 3}, {"B", false, 3, 7}, {"N", false, 0, 0}, {"E", false, 0, 3},
               {nullptr, true, 0, 0},  {"1", true, 7, 7},   {"B", true, 7, 15},  {"N", true, 0, 0},  {"2", true, 0, 7}};
  install_hooks();
  ASSERT_EQ(sm_jform("base"), 0);
  int base_start[2] = {0, 0}, base_end[2] = {0, 0};
  for (const Case &c : cases) {
    // Fields above, below and to the right hold the form's margins.
    fwtest::library()["lines"] = [c] {
      scr_record *s = fwtest::new_screen(12, 60);
      fwtest::add_field(s, 1, 2, 10, 1, "top", WT_TEXT);
      fwtest::add_field(s, 10, 45, 10, 1, "bottom", WT_TEXT);
      obj_box *line = c.vertical ? scr_box_new(s, 3, 35, 8, 35, 0) : scr_box_new(s, 4, 10, 4, 29, 0);
      if (c.trim) ext_pi_set(&line->ext, 67, 1, c.trim);
      return s;
    };
    ASSERT_EQ(sm_r_window("lines", 0, 0), 0);
    pi_sync_flush();
    scr_record *s = pi_current_screen();
    ASSERT_NE(s->boxes, nullptr);
    ASSERT_EQ(pi_graphic_kind(s->boxes), c.vertical ? PI_GK_VLINE : PI_GK_HLINE);
    const pi_box_rec *r = pi_graphic_record(s->boxes);
    ASSERT_NE(r, nullptr);
    const int start = c.vertical ? r->y : r->x, end = c.vertical ? r->end_y : r->end_x;
    if (!c.trim) {
      base_start[c.vertical] = start, base_end[c.vertical] = end;
      EXPECT_EQ(end - start + 1, (c.vertical ? 6 : 20) * (c.vertical ? kCh : kCw));
    } else {
      EXPECT_EQ(start, base_start[c.vertical] + c.shift) << c.trim << (c.vertical ? " down" : " across");
      EXPECT_EQ(end, base_end[c.vertical] + c.shift - c.shortened) << c.trim << (c.vertical ? " down" : " across");
    }
    ASSERT_EQ(sm_close_window(), 0);
  }
}

// A box's layout takes only what lies on its own tab card; a tab deck's
// takes what lies on its cards. What lies inside their rectangles on
// another card, or on none, stays with the enclosing layout.
TEST_F(LayoutPassTest, ContainersTakeWhatLiesOnTheirTabCard) {
  fwtest::library()["deck"] = [] {
    scr_record *s = fwtest::new_screen(14, 60);
    fwtest::add_field(s, 1, 3, 6, 1, "tab1", WT_TAB_CARD);
    fwtest::add_field(s, 3, 4, 8, 1, "carded", WT_TEXT);   // on the card
    fwtest::add_field(s, 4, 4, 8, 1, "loose", WT_TEXT);    // inside the deck, on no card
    fwtest::add_field(s, 7, 6, 8, 1, "inner", WT_TEXT);    // in the box, on the card
    fwtest::add_field(s, 8, 6, 8, 1, "stray", WT_TEXT);    // in the box, on no card
    obj_box *deck = scr_box_new(s, 1, 2, 11, 40, 0);
    deck->bflags = (deck->bflags & ~BF_KIND_BITS) | BF_DECK;
    scr_box_new(s, 6, 5, 9, 30, 0);
    return s;
  };
  open("deck");
  obj_box *deck = screen_->boxes, *box = deck ? deck->next : nullptr;
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(pi_graphic_kind(deck), PI_GK_DECK);
  fld_record *card = field("tab1");
  ASSERT_EQ(tab_insert_card(deck, card, -1), 0);
  for (void *on : {static_cast<void *>(field("carded")), static_cast<void *>(field("inner")), static_cast<void *>(box)})
    ASSERT_EQ(tab_attach_to_card(deck, card, tab_card_node(card), on), 0);
  pi_sync_flush();
  const std::map<void *, void *> owners = fw::pi::layout::context_owners(form_);
  struct Case {
    const char *what;
    void *object, *owner;
  } cases[] = {{"deck", deck, nullptr},           {"box on the card", box, deck},
               {"field on the card", field("carded"), deck}, {"field on no card", field("loose"), nullptr},
               {"field in the box", field("inner"), box},    {"field in the box on no card", field("stray"), nullptr}};
  for (const Case &c : cases) {
    auto it = owners.find(c.object);
    ASSERT_NE(it, owners.end()) << c.what;
    EXPECT_EQ(it->second, c.owner) << c.what;
  }
}

// The design write-back sets an array's element distance in whole cells
// from its spacing: the line step of a vertical array, the gap of a
// horizontal one; a list box keeps its lines.
TEST_F(LayoutPassTest, DesignWriteBackSetsTheArrayDistance) {
  struct Case {
    const char *name;
    int widget;
    bool across;
    const char *spacing;  // display property 17
    int distance;         // line step, or gap between occurrences, in cells
  } cases[] = {{"down", WT_TEXT, false, "2c", 3}, {"across", WT_TEXT, true, "3c", 3}, {"list", WT_LIST, false, "2c", 1}};
  settings()["FW_PI_MODEL_SIZES"] = "9:+20";
  install_hooks();
  ASSERT_EQ(sm_jform("base"), 0);
  for (const Case &c : cases) {
    fwtest::library()["arrays"] = [c] {
      scr_record *s = fwtest::new_screen(20, 80);
      fwtest::add_field(s, 1, 2, 10, 1, "wide", WT_TEXT);
      fwtest::add_field(s, 1, 30, 6, 1, "next", WT_TEXT);
      fld_record *a = fwtest::add_field(s, 5, 4, 6, 3, c.name, c.widget);
      if (c.across)
        for (int i = 0; i < 3; ++i) a->elems[i].row = 5, a->elems[i].col = static_cast<uint8_t>(4 + i * 7);
      ext_pi_set(&a->ext, 17, 1, c.spacing);
      return s;
    };
    ASSERT_EQ(sm_r_window("arrays", 0, 0), 0);
    pi_sync_flush();
    screen_ = pi_current_screen();
    form_ = pi_form_of(screen_);
    ASSERT_NE(form_, nullptr);
    screen_->sflags |= SF_NOT_SHOWN;  // the screen is being designed
    ASSERT_GE(pi_layout_form(form_), 0);
    screen_->sflags &= ~SF_NOT_SHOWN;
    const fld_record *a = field(c.name);
    ASSERT_NE(a, nullptr);
    if (c.across) {
      EXPECT_EQ(a->elems[1].row, a->elems[0].row) << c.name;
      EXPECT_EQ(a->elems[1].col - a->elems[0].col - a->length, c.distance) << c.name;
    } else {
      EXPECT_EQ(a->elems[1].col, a->elems[0].col) << c.name;
      EXPECT_EQ(a->elems[1].row - a->elems[0].row, c.distance) << c.name;
      EXPECT_EQ(a->elems[2].row - a->elems[1].row, c.distance) << c.name;
    }
    ASSERT_EQ(sm_close_window(), 0);
  }
}

// A first layout drops the form's cell margins: objects move back by a
// cell on each axis; one that lay in the margin's edge cell keeps only the
// region margin (at most the cell) before it. Widgets narrower than their
// cells across the whole form shrink the form's area by what they lost.
TEST_F(LayoutPassTest, AFirstLayoutDropsTheCellMarginsAndShrinksWithItsWidgets) {
  struct Case {
    const char *name, *sizes;
    int row, col, length;
    bool at_margin;  // else placed a cell back
    int area_width;  // in cells, -1 not checked
  } cases[] = {
      {"two cells in", nullptr, 2, 2, 10, false, -1},
      {"three cells in", nullptr, 3, 3, 10, false, -1},
      {"one cell in", nullptr, 1, 1, 10, true, -1},
      {"across the form, 10 cells narrower", "9:-10", 0, 0, 30, false, 20},
  };
  for (const Case &c : cases) {
    settings().clear();
    if (c.sizes) settings()["FW_PI_MODEL_SIZES"] = c.sizes;
    fwtest::library()["one"] = [c] {
      scr_record *s = fwtest::new_screen(5, 30);
      fwtest::add_field(s, c.row, c.col, c.length, 1, "only", WT_TEXT);
      return s;
    };
    open("one");
    int x = 0, y = 0, w = 0, h = 0;
    window_of("only", &x, &y, &w, &h);
    if (c.at_margin) {
      EXPECT_EQ(x, std::min<int>(std::max<int>(form_->region_margin, 0), kCw)) << c.name;
      EXPECT_EQ(y, std::min<int>(std::max<int>(form_->vert_region_margin, 0), kCh)) << c.name;
    } else {
      EXPECT_EQ(x, std::max(c.col - 1, 0) * kCw) << c.name;
      EXPECT_EQ(y, std::max(c.row - 1, 0) * kCh) << c.name;
    }
    if (c.area_width >= 0) {
      EXPECT_EQ(form_->requested_width, c.area_width * kCw) << c.name;
    }
    ASSERT_EQ(sm_close_window(), 0);
    pi_sync_flush();
  }
}

// An array whose elements lie two lines apart with a spacing of 0 given:
// the line distance counts in its pitch, so its elements are spaced by a
// line, stored as attribute 43 and placed so.
TEST_F(LayoutPassTest, AnArraysPitchCountsItsLineDistanceWhenNoSpacingIsGiven) {
  fwtest::library()["spaced"] = [] {
    scr_record *s = fwtest::new_screen(12, 40);
    fld_record *a = fwtest::add_field(s, 2, 4, 6, 3, "rows", WT_TEXT);
    for (int i = 0; i < 3; ++i) a->elems[i].row = static_cast<uint8_t>(2 + 2 * i);
    ext_pi_set(&a->ext, 17, 1, "0");
    return s;
  };
  open("spaced");
  pi_field_node *n = node("rows");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->spacing, kCh);
  EXPECT_EQ(attr(field("rows"), 43), std::to_string(kCh));
  int y[3] = {};
  for (int i = 0; i < 3; ++i) {
    pi_geometry_request pos{&n->slots[i], 0, 0};
    ASSERT_EQ(pi_driver_call(PI_OP_WIDGET_GET_POS, 0, &pos), 0);
    y[i] = pos.y;
  }
  EXPECT_EQ(y[1] - y[0], 2 * kCh);
  EXPECT_EQ(y[2] - y[1], 2 * kCh);
}

// The design write-back keeps a field within column 254: a field ending one
// before or at it keeps its column, one ending past it moves back; laid out
// again, nothing moves.
TEST_F(LayoutPassTest, DesignWriteBackKeepsFieldsWithinColumn254) {
  struct Case {
    int column, written;
  } cases[] = {{2, 2}, {243, 243}, {244, 244}, {245, 244}};
  for (const Case &c : cases) {
    fwtest::library()["wide"] = [c] {
      scr_record *s = fwtest::new_screen(6, 255);
      fwtest::add_field(s, 2, c.column, 10, 1, "f", WT_TEXT);
      return s;
    };
    open("wide");
    fld_record *f = field("f");
    screen_->sflags |= SF_NOT_SHOWN;  // the screen is being designed
    for (int round = 1; round <= 2; ++round) {
      ASSERT_GE(pi_layout_form(form_), 0);
      EXPECT_EQ(f->elems[0].col, c.written) << c.column << ", round " << round;
      EXPECT_EQ(f->elems[0].row, 2) << c.column << ", round " << round;
    }
    screen_->sflags &= ~SF_NOT_SHOWN;
    ASSERT_EQ(sm_close_window(), 0);
    pi_sync_flush();
  }
}
