// Report format screens opened as formats: the handle's main paths and
// errors, the second half of a report screen's start and the XML nodes.
#include <cstring>
#include <string>
#include <vector>

#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/presentation.h"
#include "foundation/library.h"
#include "foundation/setup.h"
#include "report/engine/format.h"
#include "report/engine/screen_tree.h"
#include "report/report.h"
#include "report/tests/report_fixture.h"
#include "screen/edits.h"
#include "screen/properties/property_ids.h"

namespace {

// Each test starts with the test screens opened, and a fatal failure there stops the set-up. The
// helpers read a screen's edits and tree directly, so the tests can check what opening a format
// changed.
class FormatTest : public fwreport::FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(open_screens());
  }
  void TearDown() override {
    // Some tests install a hook that the fixture does not know of, so it is removed before the
    // base class takes the rest down.
    exe_event_hook = nullptr;
    FormatScreensTest::TearDown();
  }
  // An absent attribute comes back as "(none)", so a table of expected texts can also say that an
  // attribute must be missing.
  static std::string pi(void *object, int attribute) {
    const char *t = reinterpret_cast<const char *>(ext_pi_get(obj_ext_of(object), attribute, nullptr));
    return t ? t : "(none)";
  }
  // Each edit record starts with its own full length, then its type, and a length of 0 ends the
  // chain. The length byte therefore serves both as the step to the next record and as the value
  // collected.
  static std::vector<int> stream_record_lengths(scr_record *s) {
    std::vector<int> lens;
    for (const uint8_t *p = ext_edits_of(&s->ext); p && *p; p += *p)
      if (p[1] == ED_RW_STREAM) lens.push_back(*p);
    return lens;
  }
  // Counts on the enter event only, so that a component is not counted again at another event of
  // the walk. The callback captures nothing, so the counter is handed in through the data pointer.
  static int xml_nodes(rw_component *tree) {
    int n = 0;
    rw_tree_walk(&tree, [](rw_component **l, int event, void *d) {
      if (event == RWW_ENTER && rw_xml_node_of(*l)) ++*static_cast<int *>(d);
      return 0;
    }, &n);
    return n;
  }
};

struct Event {
  int cls, subtype;
  void *object;
};
// The list outlives a single test, so a test that records must clear it first.
std::vector<Event> &events() {
  static std::vector<Event> e;
  return e;
}
int record_event(int cls, int subtype, void *object, int) {
  if (cls == EXE_EV_REPORT) events().push_back({cls, subtype, object});
  return 0;
}

TEST_F(FormatTest, OpeningTrimsTheLayoutAndClosingUndoesIt) {
  // Sets an extension that opening a format has to put back; the check follows the open.
  sm_soption(SO_FEXTENSION, "scr");
  events().clear();
  exe_event_hook = record_event;
  const int windows = sm_wcount();
  rw_handle h = rw_format_open("rpttrim", 0, 0);
  ASSERT_NE(h, 0);
  // The top byte of a handle tells its kind.
  EXPECT_EQ(h >> 24, RW_H_FORMAT);
  EXPECT_STREQ(cfg_option_value(SO_FEXTENSION), "scr") << "option string 0 is put back";
  scr_record *s = rw_format_screen(h);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s, exe_current_screen());
  EXPECT_STREQ(rw_format_name(h), "rpttrim");
  rw_component *tree = rw_format_tree(h);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree, rw_screen_tree(s));
  EXPECT_STREQ(tree->name, "r");
  // A field in row 0 keeps the rows; nothing sits in column 0, so every
  // object moves one column left.
  EXPECT_EQ(s->elem_table[0]->row, 0);
  // Rows and columns are trimmed apart: the field in row 0 holds the rows where they are, while
  // the columns still move.
  EXPECT_EQ(s->elem_table[0]->col, 2);
  EXPECT_EQ(s->texts->row, 2);
  EXPECT_EQ(s->texts->col, 0);
  EXPECT_EQ(s->boxes->top, 3);
  EXPECT_EQ(s->boxes->left, 1);
  EXPECT_EQ(s->boxes->right, 9);
  for (int type : {ED_BG_COLOR, ED_BORDER_FG}) {
    int len = 0;
    const uint8_t *d = ext_edit_data(&s->ext, type, &len);
    ASSERT_NE(d, nullptr) << type;
    EXPECT_EQ(len, 1);
    EXPECT_EQ(d[0], 2);
  }
  int w = 0, ht = 0;
  ASSERT_EQ(rw_format_cell_size(h, &w, &ht), 0);
  EXPECT_EQ(w, -1) << "a character-mode screen takes the device's cells";
  EXPECT_EQ(ht, -1);
  // Only the value 2 is refused here, not the handle, which is still open. Below, the closed
  // handle is refused with an otherwise untested 0.
  EXPECT_EQ(rw_format_relayout(h, 1), 0);
  EXPECT_EQ(rw_format_relayout(h, 2), -1);

  rw_format_close(h);
  EXPECT_EQ(sm_wcount(), windows);
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(events()[0].cls, EXE_EV_REPORT);
  EXPECT_EQ(events()[0].subtype, 2);
  // The tree is compared by address only, since the format is closed by now.
  EXPECT_EQ(events()[0].object, tree);
  EXPECT_EQ(events()[1].subtype, 3);
  // The handle is gone: a second close and the accessors find nothing.
  rw_format_close(h);
  EXPECT_EQ(rw_format_screen(h), nullptr);
  EXPECT_EQ(rw_format_tree(h), nullptr);
  EXPECT_EQ(rw_format_cell_size(h, &w, &ht), -1);
  EXPECT_EQ(rw_format_relayout(h, 0), -1);
}

TEST_F(FormatTest, OldCompatibleScreensMoveTheirPresentationPositions) {
  rw_handle h = rw_format_open("rptcompat", 0, 0);
  ASSERT_NE(h, 0);
  scr_record *s = rw_format_screen(h);
  EXPECT_EQ(rw_format_is_compat(h), 1);
  EXPECT_STREQ(rw_format_screen_prop(h, PR_TITLE), "Compatible layout");
  obj_display_text *t = s->texts;
  EXPECT_EQ(t->row, 0);
  EXPECT_EQ(t->col, 0);
  obj_box *b = s->boxes;
  EXPECT_EQ(b->top, 1);
  EXPECT_EQ(b->left, 0);
  EXPECT_EQ(b->bottom, 3);
  EXPECT_EQ(b->right, 5);
  // Positions by a cell (8 wide, 16 high), start and end cells by one; an
  // attribute that is absent stays absent.
  struct {
    void *object;
    int attribute;
    const char *now;
  } moved[] = {{t, 41, "0"},    {t, 42, "0"},    {t, 15, "0.00"}, {t, 16, "0.00"},     {b, 46, "48"},
               {b, 47, "40"},   {b, 37, "3.00"}, {b, 38, "5.00"}, {b, 41, "(none)"}};
  // The box's numbers agree with each other: it ends at row 3 and column 5, and 3 x 16 = 48 and 5
  // x 8 = 40 are its moved positions.
  for (const auto &m : moved) EXPECT_EQ(pi(m.object, m.attribute), m.now) << m.attribute;
  rw_format_close(h);
  EXPECT_EQ(rw_format_is_compat(h), 0);
}

TEST_F(FormatTest, CellSizesFromTheGridAndThePixelsPerTwip) {
  struct {
    const char *screen;
    int width, height;
  } cases[] = {{"rptcompat", 144, 288}, {"rptxml", 144, 239}, {"rpt253", 144, 240}};
  for (const auto &c : cases) {
    rw_handle h = rw_format_open(c.screen, 0, 0);
    ASSERT_NE(h, 0) << c.screen;
    int w = 0, ht = 0;
    ASSERT_EQ(rw_format_cell_size(h, &w, &ht), 0);
    EXPECT_EQ(w, c.width) << c.screen;
    EXPECT_EQ(ht, c.height) << c.screen;
    rw_format_close(h);
  }
  // In presentation units the GUI services' pixels per twip divide the
  // default cell, once a presentation driver is there (control code 40).
  rw_handle h = rw_format_open("rpt253", 0, 0);
  ASSERT_NE(h, 0);
  // Answers only the two scale requests. The default cell is 144 by 240, and dividing by 96/1440
  // multiplies by 15, giving 2160; dividing by 120/1440 multiplies by 12, giving 2880.
  fw::report::state().drivers.windows_services = [](int request, int, void *data) {
    if (request == RW_WS_PX_PER_TWIP_X) *static_cast<double *>(data) = 96.0 / 1440;
    if (request == RW_WS_PX_PER_TWIP_Y) *static_cast<double *>(data) = 120.0 / 1440;
    return 0;
  };
  EXPECT_EQ(rw_control_callback(RW_OP_TAKE_PI_ATTRS, 0, rw_format_screen(h)), 0);
  int w = 0, ht = 0;
  rw_format_cell_size(h, &w, &ht);
  EXPECT_EQ(w, 144) << "without a presentation driver the factors stay unasked";
  // Any hook here counts as a presentation driver. It is needed only while the control code runs:
  // the factors are taken then, so the sizes read after its removal already use them.
  pi_notify_hook = [](int, int, void *) { return 0; };
  rw_control_callback(RW_OP_TAKE_PI_ATTRS, 0, rw_format_screen(h));
  pi_notify_hook = nullptr;
  rw_format_cell_size(h, &w, &ht);
  EXPECT_EQ(w, 2160);
  EXPECT_EQ(ht, 2880);
  rw_format_close(h);
}

// A record's length is a single byte, so 255 is the most it can say, and 3 of those bytes are not
// stream data. A stream of 252 bytes fills one record; one of 253 needs a second, of 3 + 1 = 4
// bytes.
TEST_F(FormatTest, StreamsAreCutAt252BytesAnEdit) {
  struct {
    const char *screen;
    std::vector<int> lengths;
  } cases[] = {{"rpt252", {255}}, {"rpt253", {255, 4}}};
  for (const auto &c : cases) {
    rw_handle h = rw_format_open(c.screen, 0, 0);
    ASSERT_NE(h, 0) << c.screen;
    EXPECT_EQ(stream_record_lengths(rw_format_screen(h)), c.lengths) << c.screen;
    ASSERT_NE(rw_format_tree(h), nullptr);
    // The stream's size follows from the Report's name: 10 bytes, the name and its terminator. The
    // two screens differ by one character there, which puts them on either side of the limit.
    size_t stream = 10 + std::strlen(rw_format_tree(h)->name) + 1;
    EXPECT_EQ(stream, c.lengths.size() == 1 ? 252u : 253u);
    rw_format_close(h);
  }
}

TEST_F(FormatTest, SelectedXmlFormatLeavesTheWindowAndNoXmlNodes) {
  // The format's window is opened first and covered by another, so selecting it has to change the
  // window order.
  ASSERT_EQ(sm_r_window("rptxml", 0, 0), 0);
  scr_record *fmt = exe_current_screen();
  ASSERT_EQ(sm_r_window("rptplain", 0, 0), 0);
  scr_record *top = exe_current_screen();
  const int windows = sm_wcount();
  // A window opened from a library is known by its library path and name.
  rw_handle h = rw_format_open(fmt->name, RW_FMT_SELECT | RW_FMT_XML, 0);
  ASSERT_NE(h, 0);
  EXPECT_EQ(rw_format_screen(h), fmt);
  EXPECT_EQ(exe_current_screen(), fmt);
  rw_component *tree = rw_format_tree(h);
  // The Report and the Detail carry XML texts; the Format and Action none.
  EXPECT_EQ(xml_nodes(tree), 2);
  rw_xml_node *report = rw_xml_node_of(tree);
  ASSERT_NE(report, nullptr);
  // The links go both ways: the component points to its node and the node back to its owner.
  EXPECT_EQ(tree->xml_node, report);
  EXPECT_EQ(report->owner, tree);
  EXPECT_STREQ(report->tag, "doc");
  EXPECT_EQ(report->prefix, nullptr);
  rw_component *detail = tree->lists[RWL_FORMATS]->lists[RWL_DETAILS];
  ASSERT_NE(rw_xml_node_of(detail), nullptr);
  EXPECT_STREQ(rw_xml_node_of(detail)->tag, "row");
  EXPECT_STREQ(rw_xml_node_of(detail)->prefix, "<");
  EXPECT_EQ(rw_xml_node_of(tree->lists[RWL_FORMATS]), nullptr);

  rw_format_close(h);
  EXPECT_EQ(sm_wcount(), windows);
  EXPECT_EQ(exe_current_screen(), top) << "the window order is restored";
  // The window is still open, so its tree is still there to be walked; only the XML nodes were
  // taken off.
  EXPECT_EQ(xml_nodes(rw_screen_tree(fmt)), 0);
  EXPECT_EQ(tree->xml_node, nullptr);
}

TEST_F(FormatTest, DetachingTakesTheWindowOffTheStackUntilAttached) {
  rw_handle h = rw_format_open("rpttrim", RW_FMT_IMAGE_FILES, 0);
  ASSERT_NE(h, 0);
  scr_record *s = rw_format_screen(h);
  // The screen's start kept the open flags that ask for images.
  EXPECT_EQ(rw_format_wants_image_files(s), 1);
  EXPECT_EQ(rw_format_wants_image_data(s), 0);
  ASSERT_NE(rw_format_image_cache(s), nullptr);
  // Counted with the format's window on the stack, so detached means one fewer.
  const int windows = sm_wcount();
  rw_format_detach(h);
  EXPECT_NE(exe_current_screen(), s);
  EXPECT_EQ(sm_wcount(), windows - 1);
  rw_format_detach(h);
  EXPECT_EQ(sm_wcount(), windows - 1) << "a second detach does nothing";
  rw_format_attach(h);
  EXPECT_EQ(exe_current_screen(), s);
  EXPECT_EQ(sm_wcount(), windows);
  rw_format_attach(h);
  EXPECT_EQ(sm_wcount(), windows);
  // Closed while detached: put back, then closed.
  rw_format_detach(h);
  rw_format_close(h);
  // The close must not take a second window away: the count is one below that with the format
  // open, the same as while it was detached.
  EXPECT_EQ(sm_wcount(), windows - 1);
}

TEST_F(FormatTest, AFormatWhoseWindowWasClosedClosesQuietly) {
  const int windows = sm_wcount();
  rw_handle h = rw_format_open("rptxml", RW_FMT_XML, 0);
  ASSERT_NE(h, 0);
  // Closes the window behind the handle's back. Closing the handle afterwards must not close
  // whatever window is on top instead, so the count returns to where it began.
  ASSERT_EQ(sm_close_screen(), 0);
  rw_format_close(h);
  EXPECT_EQ(sm_wcount(), windows);
  EXPECT_EQ(rw_format_screen(h), nullptr);
}

TEST_F(FormatTest, ScreensThatAreNoFormatsFailToOpen) {
  const int windows = sm_wcount();
  // Three ways to fail: a damaged report stream, a screen that is no report, and a name that does
  // not exist. Each gives handle 0.
  for (const char *name : {"rptbad", "rptplain", "nosuch"}) {
    EXPECT_EQ(rw_format_open(name, 0, 0), 0) << name;
    EXPECT_EQ(sm_wcount(), windows) << name << ": nothing is left open";
  }
  EXPECT_EQ(rw_format_open(nullptr, 0, 0), 0);
  // The damaged stream leaves the screen without a tree.
  ASSERT_EQ(sm_r_window("rptbad", 0, 0), 0);
  EXPECT_EQ(rw_screen_tree(exe_current_screen()), nullptr);
  EXPECT_EQ(rw_control_callback(RW_OP_IS_REPORT, 0, exe_current_screen()), 0);
}

}  // namespace
