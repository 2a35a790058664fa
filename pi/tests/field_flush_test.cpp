// What the flush sends for each kind of pending field update, the
// occurrence-count notices, word-wrap edits merged before they are sent, and
// the caret's reasons and insert mode.
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/field_values.h"
#include "executive/scroll_arrays.h"
#include "executive/word_wrap.h"
#include "foundation/hooks/presentation.h"
#include "pi/pi_grid.h"
#include "pi/tests/field_update_fixture.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"

namespace {

using namespace pitest;

// An op as the flush sent it: op, arg, and the occurrence for those that
// name one (texts, lines, states), else 0.
struct Sent {
  // Only these three numbers are compared, so a test can write the expected traffic as a plain
  // list and match it whole, order included.
  int op, arg, occurrence;
  bool operator==(const Sent &o) const { return op == o.op && arg == o.arg && occurrence == o.occurrence; }
};
// Lets a failed comparison print its ops readably. The op is shown in hex, and the stream goes
// back to decimal before the argument and occurrence.
std::ostream &operator<<(std::ostream &out, const Sent &s) {
  return out << std::hex << "{0x" << s.op << std::dec << " " << s.arg << " @" << s.occurrence << "}";
}

// The field-widget ops as the driver received them, with what they named
// read while their records lived.
std::vector<Sent> &sent_log() {
  // One log serves the whole program, so it outlives each test. Whoever wants a clean list has to
  // clear it first, as around() does.
  static std::vector<Sent> log;
  return log;
}
void *&last_grid() {
  static void *grid = nullptr;
  return grid;
}

// Stands between the layer and the spy: it notes the ops of interest, then passes every op on, so
// the spy's actions, answers and call list keep working. The occurrence is read before forwarding,
// while the request still holds what the layer put there.
int recording_driver(int op, int arg, void *data) {
  // Ops missing from this list still reach the spy but are not logged. That keeps things like
  // caret placement out of the expected sequences; adding an op here may lengthen them.
  static const std::vector<int> wanted = {
      PI_OP_WIDGET_LINES,       PI_OP_WIDGET_GET_SIZE,    PI_OP_WIDGET_TOP_LINE,   PI_OP_WIDGET_SET_TEXT,
      PI_OP_WIDGET_SET_STATE,   PI_OP_LIST_REDRAW_HOLD,   PI_OP_WIDGET_SCROLL,     PI_OP_WIDGET_SET_ATTR,
      PI_OP_WIDGET_PLACE,       PI_OP_WIDGET_REFRESH,     PI_OP_WIDGET_VSCROLL_BAR, PI_OP_WIDGET_HSCROLL_BAR,
      PI_OP_WIDGET_SHOW,        PI_OP_SCROLL_BAR_QUERY,   PI_OP_WIDGET_SET_LABEL,  PI_OP_WIDGET_RESTYLE,
      PI_OP_WIDGET_REFRESH2,    PI_OP_LIST_REDRAW_HOLD2,  PI_OP_GRID_CELL_REFRESH, PI_OP_TEXT_REPLACE,
      PI_OP_BUTTON_DEFAULT,     PI_OP_WIDGET_ENABLE,      PI_OP_GRID_SYNC_ROWS,    PI_OP_GRID_SCROLL};
  if (std::find(wanted.begin(), wanted.end(), op) != wanted.end()) {
    int occurrence = 0;
    // A text op with argument -1 is the text reset. Its data is not read as a text request, so it
    // is logged with occurrence 0.
    if (op == PI_OP_WIDGET_SET_TEXT && arg != -1) occurrence = static_cast<pi_text_request *>(data)->occurrence;
    if (op == PI_OP_WIDGET_LINES) occurrence = static_cast<pi_lines_request *>(data)->occurrence;
    if (op == PI_OP_WIDGET_SET_STATE) occurrence = static_cast<pi_state_request *>(data)->occurrence;
    if (op == PI_OP_GRID_SYNC_ROWS) {
      occurrence = static_cast<pi_grid_rows_request *>(data)->occurrence;
      // The grid is kept apart from the log entry because only one test compares it.
      last_grid() = static_cast<pi_grid_rows_request *>(data)->grid;
    }
    sent_log().push_back({op, arg, occurrence});
  }
  return spy_driver(op, arg, data);
}

// The field-widget ops sent since the log was last cleared.
std::vector<Sent> field_ops() { return sent_log(); }

// A text, a per-element text array of 3, a list of 3 rows over 20, a push
// button with a mnemonic on its second letter.
void fields(scr_record *s) {
  fwtest::add_field(s, 1, 1, 10, 1, "name", WT_TEXT);
  fwtest::add_field(s, 3, 1, 6, 3, "rows", WT_TEXT);
  fld_record *list = fwtest::add_field(s, 7, 1, 10, 3, "list", WT_LIST);
  // Turns the three-row list into a window over 20 occurrences, which gives the scrolling cases
  // room to ask for a top outside the visible rows.
  fld_make_scrolling(list, 20, 0, 0);
  fld_record *ok = fwtest::add_field(s, 11, 1, 8, 1, "ok", WT_PUSH);
  ext_edit_set_str(&ok->ext, ED_MNEMONIC, "\x01");
}

// Fixture for tests that compare exactly what a flush sends. Its actions play a driver whose
// widget size and visible rows the test controls through the members at the end, and around()
// isolates the ops caused by a single action.
class FlushTest : public FieldUpdateTest {
 protected:
  void SetUp() override {
    FieldUpdateTest::SetUp();
    // The driver's widget has the size the layer asks for, unless stale.
    spy().actions[PI_OP_WIDGET_GET_SIZE] = [this](int, void *data) {
      auto *q = static_cast<pi_size_request *>(data);
      int width = 0, height = 0;
      pi_field_widget_size(static_cast<pi_field_rec *>(q->record), &width, &height);
      // Eight extra pixels are enough to make the driver's width disagree with the wanted one,
      // which is what makes the flush place the widget again.
      q->width_or_rows = static_cast<int16_t>(stale_size_ ? width + 8 : width);
      q->height_or_cols = static_cast<int16_t>(height);
      return 0;
    };
    // The rows a list shows: from shown_top_, shown_count_ of them.
    spy().actions[PI_OP_WIDGET_TOP_LINE] = [this](int, void *data) {
      auto *q = static_cast<pi_top_request *>(data);
      // The layer asks this before scrolling: a wanted top inside the reported rows needs no
      // scroll op.
      q->top = shown_top_;
      q->visible = shown_count_;
      return 0;
    };
    screen_ = open(fields);
    // The button needs its text before the case table is built, because the expected mnemonic
    // position is looked up in the text it displays.
    ASSERT_GE(sm_n_putfield("ok", "Save"), 0);
    flush();
    // Installed only after the opening updates were flushed, so the log does not start with the
    // traffic of creating the fields.
    pi_set_driver_entry(recording_driver);
  }

 public:
  // Read and set by the cases of a table.
  fld_record *f(const char *name) { return named(screen_, name); }
  // Runs an action between two flushes; the field ops it and the flush sent.
  std::vector<Sent> around(const std::function<void()> &action) {
    // Sends whatever was pending beforehand, so that the result belongs to this action alone. The
    // spy's calls and the log are cleared after that flush and before the action; swapping the
    // steps would mix in older ops.
    flush();
    spy().calls.clear();
    sent_log().clear();
    action();
    // The action has only queued updates up to here, apart from queries made at once; the flush
    // sends the rest into the same log.
    pi_sync_flush();
    return field_ops();
  }
  bool stale_size_ = false;
  int shown_top_ = 0, shown_count_ = 3;
  scr_record *screen_ = nullptr;
};

int dispatch(int code, int arg, void *data) { return pi_notify_dispatch(code, arg, data); }

TEST_F(FlushTest, EachKindOfUpdateSendsItsOps) {
  const int text = PI_WK_TEXT, list = PI_WK_LIST_BOX;
  // Actions receive the test object because the table is built before any of them runs. The
  // expected lists are exact: a missing, extra or reordered op fails the case.
  struct Case {
    const char *what;
    std::function<void(FlushTest &)> action;
    std::vector<Sent> sent;
  } cases[] = {
      {"a new length with the driver's size stale: placed again, each element",
       [](FlushTest &t) {
         // The array has one widget for each of its three elements, so the size query and the
         // placement come three times, in pairs.
         t.stale_size_ = true;
         dispatch(PI_N_FIELD_LENGTH, 0, t.f("rows"));
       },
       {{PI_OP_WIDGET_GET_SIZE, text, 0}, {PI_OP_WIDGET_PLACE, text, 0}, {PI_OP_WIDGET_GET_SIZE, text, 0},
        {PI_OP_WIDGET_PLACE, text, 0}, {PI_OP_WIDGET_GET_SIZE, text, 0}, {PI_OP_WIDGET_PLACE, text, 0}}},
      {"a new length of a list: its one widget",
       [](FlushTest &t) {
         // A list is a single widget however many rows it shows, hence one pair instead of three.
         t.stale_size_ = true;
         dispatch(PI_N_FIELD_LENGTH, 0, t.f("list"));
       },
       {{PI_OP_WIDGET_GET_SIZE, list, 0}, {PI_OP_WIDGET_PLACE, list, 0}}},
      {"a new length the driver's size already has",
       [](FlushTest &t) { dispatch(PI_N_FIELD_LENGTH, 0, t.f("name")); },
       {{PI_OP_WIDGET_GET_SIZE, text, 0}}},
      {"a new display length drops the pending text and refreshes",
       [](FlushTest &t) {
         // The text change is queued first and must not be sent by itself: the refresh covers it.
         // The notice says 4, which differs from the field's length of 10, and the op carries the
         // 10.
         ASSERT_GE(sm_n_putfield("name", "changed"), 0);
         dispatch(PI_N_FIELD_DISPLAY_LENGTH, 4, t.f("name"));
       },
       {{PI_OP_WIDGET_REFRESH, 10, 0}}},
      {"a display length as it stands", [](FlushTest &t) { dispatch(PI_N_FIELD_DISPLAY_LENGTH, 10, t.f("name")); }, {}},
      {"a button's state, still active",
       [](FlushTest &t) { dispatch(PI_N_FIELD_STATE, 0, &t.f("ok")->elems[0]); },
       {{PI_OP_BUTTON_DEFAULT, 0, 0}}},
      {"a scroll bar the driver can drop",
       [](FlushTest &t) {
         // The answer 1 means that the driver can take the bar away in place, so the setting
         // follows as an op and the widget is not remade.
         spy().answers[PI_OP_SCROLL_BAR_QUERY] = 1;
         dispatch(PI_N_FIELD_VSCROLL_BAR, 0, t.f("list"));
       },
       {{PI_OP_SCROLL_BAR_QUERY, list, 0}, {PI_OP_WIDGET_VSCROLL_BAR, 0, 0}}},
      {"a pending scroll bar takes the newer setting",
       [](FlushTest &t) {
         spy().answers[PI_OP_SCROLL_BAR_QUERY] = 1;
         dispatch(PI_N_FIELD_HSCROLL_BAR, 0, t.f("list"));
         // The first notice queues an update after its query. This one finds it pending and only
         // replaces the value, so a single query and a single op with the newer 1 are expected.
         dispatch(PI_N_FIELD_HSCROLL_BAR, 1, t.f("list"));
       },
       {{PI_OP_SCROLL_BAR_QUERY, list, 0}, {PI_OP_WIDGET_HSCROLL_BAR, 1, 0}}},
      {"a field hidden since: each element hides",
       [](FlushTest &t) {
         dispatch(PI_N_FIELD_HIDDEN, 0, t.f("rows"));
         // The notice carried 0 while the field was visible, and the bit is set only afterwards.
         // The flush compares the two, so without this line it would send nothing, as the
         // unchanged case below shows.
         t.f("rows")->tag_bits |= FLD_HIDDEN;
       },
       {{PI_OP_WIDGET_SHOW, 1, 0}, {PI_OP_WIDGET_ENABLE, 1, 0}, {PI_OP_WIDGET_SHOW, 1, 0},
        {PI_OP_WIDGET_ENABLE, 1, 0}, {PI_OP_WIDGET_SHOW, 1, 0}, {PI_OP_WIDGET_ENABLE, 1, 0}}},
      {"a hidden state that did not change", [](FlushTest &t) { dispatch(PI_N_FIELD_HIDDEN, 0, t.f("rows")); }, {}},
      {"a label's mnemonic: its second letter, where the button shows it",
       [](FlushTest &t) { dispatch(PI_N_FIELD_LABEL, 0, &t.f("ok")->elems[0]); },
       {{PI_OP_WIDGET_SET_LABEL, static_cast<int>(std::string(pi_field_text(&f("ok")->elems[0], 0)).find('a')), 0}}},
      {"a key filter, the later value, each element",
       [](FlushTest &t) {
         dispatch(PI_N_FIELD_KEY_FILTER, 5, t.f("rows"));
         // Replaces the queued 5, so each of the three elements is told only 7.
         dispatch(PI_N_FIELD_KEY_FILTER, 7, t.f("rows"));
       },
       {{PI_OP_WIDGET_RESTYLE, 7, 0}, {PI_OP_WIDGET_RESTYLE, 7, 0}, {PI_OP_WIDGET_RESTYLE, 7, 0}}},
      {"a widget refresh, asked twice", [](FlushTest &t) {
         dispatch(PI_N_FIELD_UPDATE15, 0, t.f("name"));
         // Asking again while the refresh is pending must not queue a second one.
         dispatch(PI_N_FIELD_UPDATE15, 0, t.f("name"));
       },
       {{PI_OP_WIDGET_REFRESH2, 1, 0}}},
      {"a column header", [](FlushTest &t) { dispatch(PI_N_GRID_HEADER, 0, t.f("name")); },
       {{PI_OP_GRID_CELL_REFRESH, 0, 0}}},
      {"a change told for no occurrence (as a scale tells it): the element's own text",
       [](FlushTest &t) {
         dispatch(PI_N_FIELD_DATA, -1, &t.f("name")->elems[0]);
         pi_notify_fn hook = pi_notify_hook;
         // The hook is taken away so that the new text produces no notice of its own. The one text
         // op can then only come from the notice sent above.
         pi_notify_hook = nullptr;
         ASSERT_GE(sm_n_putfield("name", "quiet"), 0);
         pi_notify_hook = hook;
       },
       {{PI_OP_WIDGET_SET_TEXT, text, 0}}},
      {"a text reset", [](FlushTest &t) { ASSERT_NE(pi_update_get(record(t.f("name")), PI_UPD_TEXT_RESET), nullptr); },
       {{PI_OP_WIDGET_SET_TEXT, -1, 0}}},
      {"a new top out of the driver's view scrolls it",
       [](FlushTest &t) {
         // The top counts from 1 in the notice and from 0 in the scroll op: 8 becomes 7. The
         // driver shows rows 0 to 2, so 7 is out of view. The value is a local that is gone by the
         // time of the flush, so the dispatch has to take the number at once.
         pi_elem_value v{&t.f("list")->elems[0], 8};
         dispatch(PI_N_FIELD_TOP, 0, &v);
       },
       {{PI_OP_WIDGET_TOP_LINE, list, 0}, {PI_OP_WIDGET_SCROLL, 7, 0}}},
      {"a new top the driver's view already holds",
       [](FlushTest &t) {
         // The view now covers rows 7 to 11, so the wanted row 7 is already on screen and only the
         // query is sent.
         t.shown_top_ = 7;
         t.shown_count_ = 5;
         pi_elem_value v{&t.f("list")->elems[0], 8};
         dispatch(PI_N_FIELD_TOP, 0, &v);
       },
       {{PI_OP_WIDGET_TOP_LINE, list, 0}}},
      {"a new top waits for the widget's other updates and keeps the last value",
       [](FlushTest &t) {
         pi_elem_value first{&t.f("list")->elems[0], 5}, last{&t.f("list")->elems[0], 9};
         dispatch(PI_N_FIELD_TOP, 0, &first);
         ASSERT_GE(sm_i_putfield("list", 1, "one"), 0);
         // The pending top of 5 is overwritten with 9 and still goes after the text queued in
         // between, so the list first gets its line and then scrolls to 9 - 1 = 8.
         dispatch(PI_N_FIELD_TOP, 0, &last);
       },
       {{PI_OP_LIST_REDRAW_HOLD, 1, 0}, {PI_OP_WIDGET_SET_TEXT, list, 1}, {PI_OP_LIST_REDRAW_HOLD, 0, 0},
        {PI_OP_WIDGET_TOP_LINE, list, 0}, {PI_OP_WIDGET_SCROLL, 8, 0}}},
  };
  for (Case &c : cases) {
    // Cases change these settings as they need, so each one begins from the defaults: a true size,
    // rows 0 to 2 in view and no prepared scroll bar answer.
    stale_size_ = false;
    shown_top_ = 0;
    shown_count_ = 3;
    spy().answers.erase(PI_OP_SCROLL_BAR_QUERY);
    EXPECT_EQ(around([&] { c.action(*this); }), c.sent) << c.what;
    // Undoes the hidden case and flushes, so that neither the bit nor a leftover update reaches
    // the next case.
    f("rows")->tag_bits &= ~FLD_HIDDEN;
    flush();
  }
}

TEST_F(FlushTest, APlacedWidgetGetsTheLengthAndTheSizeNotedWithTheChange) {
  // A placement is sent only when the driver's size disagrees, so the stale size is what makes
  // this test see one.
  stale_size_ = true;
  std::vector<pi_place_request> placed;
  // The request is copied because it belongs to the caller and need not outlive the call.
  spy().actions[PI_OP_WIDGET_PLACE] = [&placed](int, void *data) {
    placed.push_back(*static_cast<pi_place_request *>(data));
    return 0;
  };
  pi_field_node *n = record(f("name"))->node;
  // Remembered before the node is altered; these are the numbers that the placement has to carry.
  const int16_t width = static_cast<int16_t>(n->width), height = static_cast<int16_t>(n->height);
  around([&] {
    dispatch(PI_N_FIELD_LENGTH, 0, f("name"));
    // Runs after the notice and before the flush. A placement that read the node while flushing
    // would show a width 40 too large.
    n->width = static_cast<int16_t>(width + 40);  // a later change of the node is not what was noted
  });
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].length, 10);
  EXPECT_EQ(placed[0].width, width);
  EXPECT_EQ(placed[0].height, height);
}

// A scroll bar the driver cannot drop makes the core build the field's
// widgets again.
TEST_F(FlushTest, AScrollBarTheDriverCannotDropRemakesTheWidgets) {
  std::vector<std::pair<int, int>> told;
  // The hook below has no captures, so it reaches the test's vector through this static pointer.
  static std::vector<std::pair<int, int>> *seen = nullptr;
  seen = &told;
  pi_install_notify_hook([](int code, int arg, void *data) {
    // Only removals are recorded, but every notice is passed on, since the layer must keep up with
    // the fields it is told about.
    if (code == PI_N_FIELD_REMOVED) seen->push_back({code, arg});
    return pi_notify_dispatch(code, arg, data);
  });
  // Dropping a bar is queued when the driver answers 1 and remakes the widgets when it answers 0.
  // Turning a bar on remakes them even with the answer 1.
  struct Case {
    int on, query;
    bool remade;
  } cases[] = {{0, 1, false}, {0, 0, true}, {1, 1, true}};
  for (const Case &c : cases) {
    told.clear();
    spy().answers[PI_OP_SCROLL_BAR_QUERY] = c.query;
    EXPECT_EQ(pi_n_field_vscroll_bar(c.on, f("list")), 0);
    EXPECT_EQ(told.size(), c.remade ? 1u : 0u) << c.on << " " << c.query;
    // The size check above does not stop the test, so the first element is read only where a
    // removal was expected.
    if (c.remade) { EXPECT_EQ(told[0].second, 1); }
    flush();
  }
  // The usual hook goes back before the pointer is cleared; in the opposite order a notice could
  // still reach the recording hook with a null pointer.
  install_hooks();
  seen = nullptr;
}

TEST_F(FlushTest, OccurrenceNoticesKeepAListsLinesInStep) {
  for (int o = 1; o <= 5; ++o) ASSERT_GE(sm_i_putfield("list", o, ("l" + std::to_string(o)).c_str()), 0);
  // Gets the five texts out of the way, so that the driver's list and the core agree before the
  // notices start.
  flush();
  fld_record *list = f("list");
  const int lines = PI_OP_WIDGET_LINES, hold2 = PI_OP_LIST_REDRAW_HOLD2, hold = PI_OP_LIST_REDRAW_HOLD;
  // Inserting lines is followed by a pass over the selections. With nothing selected it shows up
  // as an empty redraw hold.
  const std::vector<Sent> selections = {{hold, 1, 0}, {hold, 0, 0}};
  auto inserted = [&](int from, int n) {
    std::vector<Sent> out = {{hold2, 1, 0}};
    for (int i = from; i < from + n; ++i) out.push_back({lines, 1, i});
    out.push_back({hold2, 0, 0});
    out.insert(out.end(), selections.begin(), selections.end());
    return out;
  };
  // Puts two expected runs one after the other, in the order they must be sent.
  auto join = [](std::vector<Sent> a, const std::vector<Sent> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Five occurrences in use.
  struct Case {
    // A negative line count removes that many from the given occurrence on: going from five in use
    // to three sends -2 at 4. Inserting two at 3 leaves seven lines for five occurrences, so -2 at
    // 6 follows. Deleting five at 4 finds only 4 and 5 and is cut to -2.
    const char *what;
    int code, count, occurrence;
    std::vector<Sent> sent;
  } cases[] = {
      {"fewer in use: the lines past them go", PI_N_OCC_COUNT, 3, 0, {{lines, -2, 4}}},
      {"more in use: the new lines come with their texts", PI_N_OCC_COUNT, 7, 0, inserted(6, 2)},
      {"as many as before", PI_N_OCC_COUNT, 5, 0, {}},
      {"two inserted at 3: the two past the end go", PI_N_OCC_INSERT_DELETE, 2, 3, join(inserted(3, 2), {{lines, -2, 6}})},
      {"two deleted at 2: two come back at the end", PI_N_OCC_INSERT_DELETE, -2, 2, join({{lines, -2, 2}}, inserted(4, 2))},
      {"a deletion past the end is cut to what exists", PI_N_OCC_INSERT_DELETE, -5, 4,
       join({{lines, -2, 4}}, inserted(4, 2))},
  };
  // Only the notice is sent and the core's own data stays as it is, so every case is measured
  // against the same five occurrences.
  for (const Case &c : cases) {
    std::vector<Sent> got = around([&] {
      if (c.code == PI_N_OCC_COUNT) {
        // The count notice passes the element itself, whereas the insert and delete notice needs a
        // reference that also names the occurrence.
        EXPECT_EQ(dispatch(c.code, c.count, &list->elems[0]), 0);
        return;
      }
      edit_item_ref ref;
      // Initialised first because only two of its members are filled in here.
      edit_ref_init(&ref);
      ref.object = &list->elems[0];
      ref.occurrence = c.occurrence;
      EXPECT_EQ(dispatch(c.code, c.count, &ref), 0);
    });
    EXPECT_EQ(got, c.sent) << c.what;
  }
  // Per-element arrays follow the core's own texts: nothing to send.
  fld_record *rows = f("rows");
  // The array has no single widget with lines to add or remove, so even a count of 1 for its three
  // elements sends no op.
  EXPECT_TRUE(around([&] { EXPECT_EQ(dispatch(PI_N_OCC_COUNT, 1, &rows->elems[0]), 0); }).empty());
}

// A list's text changes are sent inside a redraw hold that ends before
// lines are inserted; a forced selection goes even when the state came back
// to what it was first noted as.
TEST_F(FlushTest, AListsHoldEndsBeforeItsLinesAndAForcedStateGoes) {
  for (int o = 1; o <= 5; ++o) ASSERT_GE(sm_i_putfield("list", o, ("l" + std::to_string(o)).c_str()), 0);
  fld_record *list = f("list");
  const std::vector<Sent> got = around([&] {
    // Queues a text, which opens a redraw hold in the flush. The insertion queued next must not
    // land inside that hold.
    ASSERT_GE(sm_i_putfield("list", 1, "new"), 0);
    edit_item_ref ref;
    edit_ref_init(&ref);
    ref.object = &list->elems[0];
    ref.occurrence = 4;
    EXPECT_EQ(dispatch(PI_N_OCC_INSERT_DELETE, 1, &ref), 0);
  });
  // Gives the position of an op's first occurrence, or the size of the log when it is absent, so
  // an op that is missing fails the "less than" checks.
  const auto at = [&got](const Sent &s) { return std::find(got.begin(), got.end(), s) - got.begin(); };
  const auto first_lines = std::find_if(got.begin(), got.end(), [](const Sent &s) { return s.op == PI_OP_WIDGET_LINES; });
  ASSERT_NE(first_lines, got.end());
  const long text = at({PI_OP_WIDGET_SET_TEXT, PI_WK_LIST_BOX, 1});
  // Proves that the text op was really sent; otherwise the comparison of the hold with it would
  // pass on the log's size.
  ASSERT_LT(text, static_cast<long>(got.size()));
  EXPECT_LT(at({PI_OP_LIST_REDRAW_HOLD, 1, 0}), text);
  EXPECT_LT(at({PI_OP_LIST_REDRAW_HOLD, 0, 0}), first_lines - got.begin()) << "released before the lines";
  // Forced while unselected (noted as selected), then selected before the flush.
  const std::vector<Sent> forced = around([&] {
    ASSERT_EQ(pi_force_state_update(record(list), 2), 0);
    // Selecting the line brings its state back to the one noted, so a plain comparison would see
    // no change and send nothing. The forced update has to go anyway, with 1 for selected and
    // occurrence 2.
    ASSERT_GE(sm_i_bitop("list", 2, BIT_SET, N_SELECTED), 0);
  });
  EXPECT_NE(std::find(forced.begin(), forced.end(), Sent{PI_OP_WIDGET_SET_STATE, 1, 2}), forced.end());
}

// A grid of two columns of four rows.
void two_columns(scr_record *s) {
  obj_box *b = scr_box_new(s, 1, 1, 8, 30, 7);
  // Replaces the box's kind while keeping its other flags; the descriptor and the members are
  // added once it is a grid.
  b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
  ASSERT_EQ(grid_descriptor_create(b), 0);
  for (int i = 0; i < 2; ++i) {
    // The columns start at 2 and 13. Each is 10 wide, which leaves one free column between them.
    fld_record *f = fwtest::add_field(s, 3, 2 + 11 * i, 10, 4, ("c" + std::to_string(i)).c_str(), WT_TEXT);
    ASSERT_EQ(grid_add_member(b, f, -1), 0);
  }
}

TEST_F(FieldUpdateTest, RowsInsertedInAGridAreSyncedOnceAndTheShownOnesFilled) {
  scr_record *s = open(two_columns);
  for (int o = 1; o <= 4; ++o) ASSERT_GE(sm_i_putfield("c0", o, ("a" + std::to_string(o)).c_str()), 0);
  // The second column has text only in row 4, so the two columns differ in which of the inserted
  // rows have something to send.
  ASSERT_GE(sm_i_putfield("c1", 4, "x4"), 0);
  flush();
  spy().actions[PI_OP_WIDGET_TOP_LINE] = [](int, void *data) {
    auto *q = static_cast<pi_top_request *>(data);
    // All four rows are in view, so the inserted rows 3 and 4 both count as shown and may need
    // their texts.
    q->top = 0;
    q->visible = 4;
    return 0;
  };
  pi_set_driver_entry(recording_driver);
  pi_form_rec *form = pi_form_of(s);
  const int kind = PI_WK_GRID_CELL, hold = PI_OP_LIST_REDRAW_HOLD, top = PI_OP_WIDGET_TOP_LINE;
  // The answer tells who fills the new rows. With 0 the layer sends the texts itself: rows 3 and 4
  // for the first column, only row 4 for the second, whose row 3 was never filled. With 1 the sync
  // op stands alone, as it does for a deletion.
  struct Case {
    const char *what;
    int count, answer;
    std::vector<Sent> sent;
  } cases[] = {
      {"inserted, the driver leaves the texts to the layer", 2, 0,
       {{PI_OP_GRID_SYNC_ROWS, 2, 3}, {hold, 1, 0}, {top, kind, 0}, {PI_OP_WIDGET_SET_TEXT, kind, 3},
        {PI_OP_WIDGET_SET_TEXT, kind, 4}, {hold, 0, 0}, {hold, 1, 0}, {top, kind, 0}, {PI_OP_WIDGET_SET_TEXT, kind, 4},
        {hold, 0, 0}}},
      {"inserted, the driver filled them", 2, 1, {{PI_OP_GRID_SYNC_ROWS, 2, 3}}},
      {"deleted", -2, 0, {{PI_OP_GRID_SYNC_ROWS, -2, 3}}},
  };
  for (const Case &c : cases) {
    spy().answers[PI_OP_GRID_SYNC_ROWS] = c.answer;
    // The log is emptied for each case because this test does not use around().
    sent_log().clear();
    // The core tells every column; only the first speaks for the grid.
    for (const char *name : {"c0", "c1"}) ASSERT_EQ(pi_update_enqueue(form, record(named(s, name)), update(PI_UPD_LINES, 3, c.count)), 0);
    pi_sync_flush();
    EXPECT_EQ(field_ops(), c.sent) << c.what;
    // Whichever column speaks for the grid, the request must name the grid's record and not the
    // column's.
    EXPECT_EQ(last_grid(), pi_grid_record_of_field(record(named(s, "c0"))->node)) << c.what;
  }
}

// ---- word-wrap edits ----

// One edit as the core reports it: characters start .. end replaced by text.
struct Edit {
  // Positions refer to the text as the edits before have left it. An equal start and end is a pure
  // insertion, and an empty text is a pure deletion.
  int start, end;
  const char *text;
};

// Fixture that keeps the driver's copy of a wrapped text as a string. Edits go into the field and
// are reported, the flush sends merged replacements, the action applies them to the copy, and the
// tests compare the copy with the field and count the replacements.
class WrapEditTest : public FieldUpdateTest {
 protected:
  void SetUp() override {
    FieldUpdateTest::SetUp();
    screen_ = open([](scr_record *s) {
      fld_record *w = fwtest::add_field(s, 1, 1, 12, 3, "w", WT_TEXT);
      // Every row of the field carries the flag, since the three rows hold one continuous text of
      // up to 36 characters.
      for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
    });
    wrap_screen_setup();
    field_ = named(screen_, "w");
    pi_field_rec *w = record(field_);
    w->widget_kind = PI_WK_MULTI_TEXT;  // shown as one text widget
    // The layer needs the record to look as if a driver widget exists. Any non-null pointer will
    // do, and the record's own address is at hand.
    if (!w->driver_data) w->driver_data = w;
    // The driver's copy of the text, edited as it is told.
    spy().actions[PI_OP_TEXT_REPLACE] = [this](int, void *data) {
      auto *q = static_cast<pi_replace_request *>(data);
      // Counted before the tracking check, so start() has to reset the number after putting its
      // text in place.
      ++replaced_;
      if (!tracking_) return 0;  // a new text being put in place
      // A driver replaces only text it holds.
      EXPECT_LE(0, q->start);
      EXPECT_LE(q->start, q->end);
      EXPECT_LE(static_cast<size_t>(q->end), shown_.size()) << "replacement runs past the driver's text";
      // The expectations above record a failure but let the code run on, and std::string::replace
      // throws when the start lies past the end. A bad request is therefore refused here with -1.
      if (q->start < 0 || q->end < q->start || static_cast<size_t>(q->end) > shown_.size()) return -1;
      // The inserted text is taken by its count, so it need not end in a NUL.
      shown_.replace(static_cast<size_t>(q->start), static_cast<size_t>(q->end - q->start), q->text,
                     static_cast<size_t>(q->count));
      return 0;
    };
  }
  // Starts from a text the driver shows.
  void start(const std::string &text) {
    // While the new text is written and flushed, replacements are not applied to the copy. The
    // copy is set by hand afterwards, so each run begins with driver and field equal.
    tracking_ = false;
    ASSERT_GE(sm_n_pwrap("w", text.c_str()), 0);
    flush();
    tracking_ = true;
    shown_ = text;
    replaced_ = 0;
  }
  // An edit made in the text and told, as the core does.
  void edit(const Edit &e) {
    wrap_context *ctx = wrap_context_of(field_);
    ASSERT_NE(ctx, nullptr);
    const int n = static_cast<int>(std::string(e.text).size());
    // The old characters go first and the new ones are inserted at the same start, which makes one
    // edit a replacement. Both calls must report the full count, or the notice below would
    // describe an edit that did not happen.
    if (e.end > e.start) { ASSERT_EQ(wrap_text_delete(ctx, e.end - e.start, e.start), e.end - e.start); }
    if (n > 0) { ASSERT_EQ(wrap_text_insert(ctx, e.text, n, e.start), n); }
    // The notice holds only the element, the range and the count of new characters, not the
    // characters themselves. It is sent after the field has changed, so the layer can read them
    // from there.
    struct {
      fld_element *element;
      int32_t start, end, count;
    } note{&field_->elems[0], e.start, e.end, n};
    ASSERT_EQ(pi_notify_dispatch(PI_N_WRAP_TEXT, 0, &note), 0);
  }
  std::string text_now() {
    wrap_context *ctx = wrap_context_of(field_);
    // The string is sized to the text's length first, and the read then fills it in place.
    std::string t(static_cast<size_t>(wrap_text_length(ctx)), ' ');
    wrap_text_read(ctx, t.data(), static_cast<int>(t.size()), 0);
    return t;
  }
  scr_record *screen_ = nullptr;
  fld_record *field_ = nullptr;
  std::string shown_;
  bool tracking_ = false;
  int replaced_ = 0;
};

TEST_F(WrapEditTest, EditsBetweenTwoFlushesLeaveTheDriversTextAsTheFields) {
  struct Case {
    const char *what;
    // Later edits use shifted positions. In the last case "abcdefghij" loses f to h, then a to d,
    // leaving "eij"; "HQL" is added at 3 and the first four characters go, which leaves "QL". All
    // ten original characters are gone, so one replacement carries it.
    std::vector<Edit> edits;
    // Compared for equality, so merging too little fails the test even when the final text is
    // right. Cutting the head off an insertion needs two: "abcdefghij" with XYZ at 2, then 1 to 3
    // deleted, gives "aYZcdefghij".
    int ops;  // the fewest replacements that carry them
  } cases[] = {
      {"typing three characters", {{3, 3, "x"}, {4, 4, "y"}, {5, 5, "z"}}, 1},
      {"typing, then rubbing out the last two", {{3, 3, "x"}, {4, 4, "y"}, {5, 5, "z"}, {5, 6, ""}, {4, 5, ""}}, 1},
      {"two deletions forward", {{2, 3, ""}, {2, 3, ""}}, 1},
      {"two deletions backward", {{4, 5, ""}, {3, 4, ""}}, 1},
      {"overwriting two characters", {{0, 1, "X"}, {1, 2, "Y"}}, 1},
      {"an insertion deleted with what surrounds it", {{2, 2, "XYZ"}, {1, 6, ""}}, 1},
      {"a deletion over an insertion's head", {{2, 2, "XYZ"}, {1, 3, ""}}, 2},
      {"a deletion over an insertion's tail", {{2, 2, "XYZ"}, {4, 7, ""}}, 1},
      {"a deletion across an earlier one", {{3, 4, ""}, {2, 5, ""}}, 1},
      {"an insertion before an earlier one", {{6, 6, "X"}, {1, 1, "Y"}}, 2},
      {"a deletion before an insertion", {{6, 6, "Q"}, {0, 2, ""}}, 2},
      {"a deletion swallowing an insertion before a later edit", {{2, 2, "XY"}, {8, 9, ""}, {1, 5, ""}}, 1},
      {"everything replaced", {{0, 10, "new"}}, 1},
      {"a deletion eating part of an insertion before a later one", {{10, 10, "Q"}, {2, 2, "XY"}, {3, 6, ""}}, 1},
      {"a deletion over an insertion's head before a later one", {{8, 8, "Q"}, {2, 2, "XYZ"}, {1, 3, ""}}, 3},
      {"a swallowed insertion before two later edits", {{9, 9, "Q"}, {6, 6, "R"}, {2, 2, "XY"}, {1, 5, ""}}, 1},
      {"a deletion joining an earlier one across later edits", {{5, 8, ""}, {0, 4, ""}, {3, 3, "HQL"}, {0, 4, ""}}, 1},
  };
  for (const Case &c : cases) {
    // Resets the field, the driver's copy and the counter, so a case cannot profit from the edits
    // of the one before.
    start("abcdefghij");
    for (const Edit &e : c.edits) edit(e);
    flush();
    EXPECT_EQ(shown_, text_now()) << c.what;
    EXPECT_EQ(replaced_, c.ops) << c.what;
  }
}

// Random runs of edits between two flushes against the plain rule: the
// driver, told only what the flush sends, ends with the field's text.
TEST_F(WrapEditTest, RandomEditsLeaveTheDriversTextAsTheFields) {
  // The seed is fixed, so a failing run comes back with the same edits every time.
  std::mt19937 random(113);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int run = 0; run < 3000; ++run) {
    start("abcdefghij");
    std::string model = "abcdefghij";
    std::vector<std::string> told;  // kept alive for the edits' texts
    // Collects the edits in the table's notation, so a failure message can be copied into a case
    // of the test above.
    std::string what;
    const int n = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < n; ++i) {
      const int len = static_cast<int>(model.size());
      // The start may equal the length, which makes insertions at the very end possible.
      const int s = static_cast<int>(random() % static_cast<unsigned>(len + 1));
      // An edit deletes at most four characters and never reaches past the text. With at most five
      // edits of three letters the text grows to 10 + 15 = 25 at most, well within the field's 36.
      const int e = s + static_cast<int>(random() % static_cast<unsigned>(std::min(4, len - s) + 1));
      std::string text;
      for (int k = static_cast<int>(random() % 4); k > 0; --k) text += letters[random() % letters.size()];
      // An edit that deletes and inserts nothing is passed over, so a run may have fewer edits
      // than were drawn, or none.
      if (s == e && text.empty()) continue;
      told.push_back(text);
      edit({s, e, told.back().c_str()});
      model.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), text);
      what += "{" + std::to_string(s) + "," + std::to_string(e) + ",\"" + text + "\"} ";
    }
    // Checks the field itself against the model before flushing. If this holds and the next
    // comparison fails, the fault lies in what the flush sent.
    ASSERT_EQ(text_now(), model) << what;
    flush();
    ASSERT_EQ(shown_, model) << what;
  }
}

// The same plain rule over texts of other lengths (none at all too), edits
// that reach to the text's end and long insertions: what the driver is told
// stays within the text it holds and leaves it as the field's.
TEST_F(WrapEditTest, RandomEditsOfAnyReachLeaveTheDriversTextAsTheFields) {
  // Each shape bends the random runs towards one kind of trouble: starting from no text at all,
  // cutting up to a whole text of 24, or making many small edits that have to merge.
  struct Shape {
    int longest_start;  // characters the text may start with
    int longest_cut;    // characters one edit may delete
    int longest_typed;  // characters one edit may insert
    int most_edits;
    unsigned seed;
  } shapes[] = {{0, 3, 6, 5, 1}, {4, 4, 2, 5, 2}, {24, 24, 8, 5, 3}, {16, 2, 1, 8, 4}, {30, 8, 3, 3, 5}};
  for (const Shape &shape : shapes) {
    std::mt19937 random(shape.seed);
    // Draws from 0 to the given number inclusive, so the bounds passed in must not be negative.
    const auto upto = [&random](int most) { return static_cast<int>(random() % static_cast<unsigned>(most + 1)); };
    for (int run = 0; run < 1000; ++run) {
      std::string model;
      // The starting text is lower case and typed text is upper case, so a failure message shows
      // which characters came from an edit.
      for (int k = upto(shape.longest_start); k > 0; --k) model += static_cast<char>('a' + random() % 26);
      start(model);
      std::vector<std::string> told;  // kept alive for the edits' texts
      std::string what = "\"" + model + "\": ";
      for (int n = 1 + static_cast<int>(random() % static_cast<unsigned>(shape.most_edits)); n > 0; --n) {
        const int len = static_cast<int>(model.size());
        const int s = upto(len);
        // The cut is limited both by the shape and by what is left after the start, so the end
        // never passes the text's length.
        const int e = s + upto(std::min(shape.longest_cut, len - s));
        std::string text;
        // The field holds 36 characters at most.
        const int room = 36 - (len - (e - s));
        // The room is what the 36 places leave after the cut: with 34 characters and 2 deleted it
        // is 36 - 32 = 4, so a shape that allows 8 typed characters gets at most 4. This keeps the
        // model within the field, and the next room from going negative.
        for (int k = upto(std::min(shape.longest_typed, room)); k > 0; --k) text += static_cast<char>('A' + random() % 26);
        if (s == e && text.empty()) continue;
        told.push_back(text);
        edit({s, e, told.back().c_str()});
        model.replace(static_cast<size_t>(s), static_cast<size_t>(e - s), text);
        what += "{" + std::to_string(s) + "," + std::to_string(e) + ",\"" + text + "\"} ";
      }
      ASSERT_EQ(text_now(), model) << what;
      flush();
      ASSERT_EQ(shown_, model) << what;
    }
  }
}

// ---- the caret ----

class CaretTest : public FlushTest {
 protected:
  // Adds a record of every caret placement on top of the flush fixture. The requests are copied,
  // so that tests can look at their members after the flush.
  void SetUp() override {
    FlushTest::SetUp();
    spy().actions[PI_OP_CARET_PLACE] = [this](int, void *data) {
      placed_.push_back(*static_cast<pi_caret_request *>(data));
      return 0;
    };
  }
  // Makes a field current by writing the screen directly, without any notice. A placement seen
  // afterwards therefore comes from what the test reports and not from entering the field.
  void enter(const char *name) {
    fld_element *e = &f(name)->elems[0];
    screen_->cur_elem = e;
    screen_->cur_elem_no = e->number;
    // The cursor is put on the element's first position, so the current element and the cursor
    // agree.
    screen_->cursor_row = e->row;
    screen_->cursor_col = e->col;
  }
  std::vector<pi_caret_request> placed_;
};

TEST_F(CaretTest, ACaretOrTopUpdateMovesTheCaretOnlyInTheCurrentFieldOfTheActiveForm) {
  struct Case {
    int code;
    const char *current;
    bool active;
    bool placed;
  } cases[] = {
      {PI_N_FIELD_CARET, "list", true, true},   {PI_N_FIELD_CARET, "name", true, false},
      {PI_N_FIELD_CARET, "list", false, false}, {PI_N_FIELD_TOP, "list", true, true},
      {PI_N_FIELD_TOP, "name", true, false},    {PI_N_FIELD_TOP, "list", false, false},
  };
  for (const Case &c : cases) {
    enter(c.current);
    flush();
    // An id other than this screen's own makes its form inactive, so even an update of the current
    // field must leave the caret alone.
    if (!c.active) fw::pi::state().caret_state->active_window = pi_window_id(screen_) + 1;
    placed_.clear();
    // The value always concerns the list, so a case with "name" as the current field checks that
    // updates of another field do not move the caret.
    pi_elem_value v{&f("list")->elems[0], 4};
    ASSERT_EQ(dispatch(c.code, 0, &v), 0);
    pi_sync_flush();
    EXPECT_EQ(placed_.size(), c.placed ? 1u : 0u) << std::hex << c.code << " " << c.current << " " << c.active;
  }
}

// A text change moves the caret only when the cursor lies within the
// changed element: on its row, from its first column to one past its last.
TEST_F(CaretTest, ATextChangeMovesTheCaretOnlyUnderTheCursor) {
  fld_element *e = &f("name")->elems[0];
  const int len = pi_element_length(e);
  // Offsets are taken from the element's first position. Column len, one past the last character,
  // still counts as inside, since the caret stands there after the final character; len + 1 and -1
  // do not.
  struct Case {
    int row, column;
    bool placed;
  } cases[] = {
      {0, 0, true},   {0, len, true},       {0, len + 1, false},
      {0, -1, false}, {1, 0, false},
  };
  for (const Case &c : cases) {
    enter("name");
    flush();
    placed_.clear();
    screen_->cursor_row = e->row + c.row;
    screen_->cursor_col = e->col + c.column;
    ASSERT_EQ(pi_caret_note(PI_N_FIELD_DATA, e), 0);
    // Reads the pending flag before the flush, so the test sees the decision of the note itself.
    // The flush afterwards clears the way for the next case.
    const bool noted = (fw::pi::state().pres_state->caret_sync.flags & PI_CS_PLACE) != 0;
    EXPECT_EQ(noted, c.placed) << c.row << "," << c.column;
    flush();
  }
}

TEST_F(CaretTest, AnAddedFieldMovesTheCaretOnlyWhenTheCursorsFieldChanged) {
  // The same notice is given twice: once with the cursor where the sync record last saw it, and
  // once after it has gone to another field.
  for (bool moved : {false, true}) {
    enter("name");
    flush();
    int32_t at[2] = {screen_->cursor_row, screen_->cursor_col};
    pi_notify_dispatch(PI_N_CURSOR_MOVED, 0, at);  // the sync record learns where the cursor is
    flush();
    placed_.clear();
    // Comes after the sync record was brought up to date and sends no notice, so the record still
    // names the old field when the added-field note arrives.
    if (moved) enter("rows");
    pi_caret_note(PI_N_FIELD_ADDED, nullptr);
    pi_sync_flush();
    ASSERT_EQ(placed_.size(), moved ? 1u : 0u) << moved;
    if (moved) { EXPECT_EQ(placed_[0].record, record(f("rows"))); }
  }
}

TEST_F(CaretTest, InsertModeReachesTheDriverOnlyWhenItChanges) {
  enter("name");
  flush();
  // The cases run in order and build on each other, because the driver keeps its mode between
  // them. The 0x40 bit follows the mode the driver really has: a refused 0 leaves it set, and the
  // same 0 accepted afterwards removes it.
  struct Case {
    std::vector<int> notes;
    int answer;
    std::vector<int> told;  // INSERT_MODE args sent
    uint32_t flags;         // the caret request's insert-mode bits
  } cases[] = {
      {{1}, 0, {1}, 0x20 | 0x40},
      {{0, 1}, 0, {}, 0x20 | 0x40},  // back where the driver has it
      {{0}, -1, {0}, 0x20 | 0x40},   // refused: the driver still inserts
      {{0}, 0, {0}, 0x20},
  };
  for (const Case &c : cases) {
    spy().answers[PI_OP_CARET_INSERT_MODE] = c.answer;
    // Cleared for each case, so the arguments collected below are only those sent by this case's
    // flush.
    spy().calls.clear();
    placed_.clear();
    for (int n : c.notes) ASSERT_EQ(dispatch(PI_N_INSERT_STATE, n, nullptr), 0);
    pi_sync_flush();
    std::vector<int> told;
    for (const OpCall &call : calls_of(PI_OP_CARET_INSERT_MODE)) told.push_back(call.arg);
    EXPECT_EQ(told, c.told) << c.notes.size() << " " << c.answer;
    // One caret request is expected in every case, even where the two notes cancel out and no
    // insert-mode op is sent.
    ASSERT_EQ(placed_.size(), 1u);
    EXPECT_EQ(placed_[0].flags & 0x60u, c.flags) << c.notes.size() << " " << c.answer;
  }
  // Nothing noted: no caret request at all.
  placed_.clear();
  flush();
  EXPECT_TRUE(placed_.empty());
}

}  // namespace

namespace {

// A text and a word-wrapped text of 3 rows, the cursor in the latter.
void text_and_wrapped(scr_record *s) {
  fwtest::add_field(s, 1, 1, 10, 1, "name", WT_TEXT);
  fld_record *w = fwtest::add_field(s, 3, 1, 12, 3, "w", WT_TEXT);
  // All three rows are marked, so the field is one wrapped text, while "name" remains a plain one
  // for comparison.
  for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
}

// While the editing code shows a selection in a word-wrapped field, a change
// of its text leaves the caret where the selection put it.
TEST_F(FieldUpdateTest, ATextChangeUnderAShownSelectionLeavesTheCaret) {
  scr_record *s = open(text_and_wrapped);
  wrap_screen_setup();
  // Only the wrapped field with a selection keeps its caret. The plain field moves it even with
  // the selection bit set, and the wrapped one moves it when nothing is selected.
  struct Case {
    const char *field;
    bool selection;
    bool placed;
  } cases[] = {{"w", true, false}, {"w", false, true}, {"name", true, true}, {"name", false, true}};
  for (const Case &c : cases) {
    fld_element *e = &named(s, c.field)->elems[0];
    s->cur_elem = e;
    s->cur_elem_no = e->number;
    s->cursor_row = e->row;
    // One column into the element, so the cursor lies within the changed text and a placement
    // would normally follow.
    s->cursor_col = e->col + 1;
    // Sends older updates before the selection bit is set, so that they cannot be counted as
    // placements of this case.
    flush();
    pi_caret_set_selection_bit(c.selection ? 1 : 0);
    // The selection is shown when the driver reports one in the widget too.
    spy().answers[PI_OP_SEL_GET] = c.selection ? 1 : 0;
    spy().calls.clear();
    ASSERT_EQ(pi_caret_note(PI_N_FIELD_DATA, e), 0);
    pi_sync_flush();
    // Zero calls means that the caret stayed where the selection had put it.
    EXPECT_EQ(calls_of(PI_OP_CARET_PLACE).size(), c.placed ? 1u : 0u) << c.field << " " << c.selection;
    EXPECT_EQ(pi_caret_selection_bit(), c.selection ? 1 : 0) << "a flush keeps the bit";
  }
}

}  // namespace
