// Report layout: line buffers, the widget collection of an open format and
// its areas, on the layout_* screens of report/tests/screens/.
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "foundation/library.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "report/engine/component_props.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_linebuf.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_props.h"
#include "report/engine/rw_widgets.h"
#include "report/report.h"
#include "report/tests/device_support.h"
#include "report/tests/instance_double.h"
#include "report/tests/report_fixture.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"

namespace {

TEST(StackTest, PushPeekReverseAndPopIntoASmallBuffer) {
  rw_stack_node *top = nullptr;
  for (int v : {1, 2, 3}) top = rw_stack_push(top, &v, sizeof v);
  // Null data adds no entry and hands back the unchanged top, so the stack still holds three
  // values.
  EXPECT_EQ(rw_stack_push(top, nullptr, 4), top);
  // Pushing leaves 3 on top; after the reversal 1 is on top, and the walk below sees 1, 2, 3.
  top = rw_stack_reverse(top);
  std::vector<int> seen;
  for (const rw_stack_node *n = top; n;) {
    int v = 0;
    // Peeking copies the value out and returns the following node without removing anything, which
    // is why the pops further down still find all three values.
    n = rw_stack_peek(n, &v, sizeof v);
    seen.push_back(v);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  char small[2] = {'a', 'b'};
  top = rw_stack_pop(top, small, sizeof small);  // too small: freed, not copied
  EXPECT_EQ(std::string(small, 2), "ab");
  int v = 0;
  // The pop into the small buffer removed 1 although it could not deliver it, so 2 is the next
  // value out.
  top = rw_stack_pop(top, &v, sizeof v);
  EXPECT_EQ(v, 2);
  top = rw_stack_pop(top, &v, sizeof v);
  EXPECT_EQ(v, 3);
  // Popping the last entry returns null, so nothing of the stack is left to free.
  EXPECT_EQ(top, nullptr);
}

// Fixture that keeps the formats a case opens until it ends. Widget sets and areas are reached
// through the format and not freed by the cases, so the format has to stay open while they are
// read.
class LayoutTest : public fwreport::FormatScreensTest {
 protected:
  void SetUp() override {
    FormatScreensTest::SetUp();
    // A fatal assertion inside a helper only returns from that helper; the wrapper makes SetUp()
    // stop here as well.
    ASSERT_NO_FATAL_FAILURE(open_screens());
  }
  void TearDown() override {
    // Formats go first, while the surroundings that the base class set up for them still exist.
    for (rw_handle h : formats_) rw_format_close(h);
    FormatScreensTest::TearDown();
  }
  rw_handle open(const char *name) {
    rw_handle h = rw_format_open(name, 0, 0);
    // Only a nonzero handle is kept for TearDown(); on failure the caller gets 0 and has to check
    // it.
    if (h) formats_.push_back(h);
    return h;
  }
  // {kind, x, y, width, height, continuation} of every record.
  static std::vector<std::vector<int>> records(const rw_widget_set *set) {
    std::vector<std::vector<int>> v;
    for (int i = 0; i < rw_widgets_count(set); ++i) {
      const rw_widget &w = set->widgets[i];
      // The mark is stored as masked, not turned into a bool. The expected rows can hold a plain 1
      // because the continuation flag is the lowest bit.
      v.push_back({w.kind, w.x, w.y, w.width, w.height, w.marks & RW_WM_CONTINUATION});
    }
    return v;
  }
  // {name, space before, space after, height, {line, width}...} of each area.
  static std::vector<std::vector<std::string>> areas(rw_area *list) {
    std::vector<std::vector<std::string>> v;
    for (rw_area *a = list; a; a = a->next) {
      // Numbers become strings so that the name and the figures fit in one row. An area without
      // lines gives just these four entries.
      std::vector<std::string> row{a->name, std::to_string(a->space_before), std::to_string(a->space_after),
                                   std::to_string(a->height)};
      for (rw_area_line *l = a->lines; l; l = l->next)
        row.push_back(std::to_string(l->line) + ":" + std::to_string(l->width));
      v.push_back(row);
    }
    return v;
  }
  std::vector<rw_handle> formats_;
};

TEST_F(LayoutTest, PresentationRecordsAreClippedContinuedAndIndexed) {
  rw_handle h = open("layout_pres");
  ASSERT_NE(h, 0);
  const rw_widget_set *set = rw_format_widgets(h);
  ASSERT_NE(set, nullptr);
  // Top; the multi-line text and its two continuations; "Cut" ending at
  // body's separator; "Below" moved off body's line.
  const std::vector<std::vector<int>> expected = {
      {RW_WK_TEXT, 0, 0, 300, 100, 0},   {RW_WK_FIELD, 0, 100, 1000, 300, 0}, {RW_WK_FIELD, 0, 200, 1000, 200, 1},
      {RW_WK_FIELD, 0, 300, 1000, 100, 1}, {RW_WK_TEXT, 0, 525, 300, 75, 0},  {RW_WK_TEXT, 500, 700, 500, 25, 0}};
  // The field at y 100 is 300 high and gives three records, at 100, 200 and 300. Their heights
  // 300, 200 and 100 are what remains of the field from that line down.
  EXPECT_EQ(records(set), expected);
  EXPECT_EQ(rw_widgets_line_count(set), 8);
  EXPECT_EQ(rw_widgets_line_first(set, 4), -1);
  EXPECT_EQ(rw_widgets_line_first(set, 5), 4);
  EXPECT_EQ(rw_widgets_line_last(set, 7), 5);
  EXPECT_EQ(rw_widgets_next(set, 1), -1);
  // A line number past the end of the index answers -1 as well, so callers need no range check of
  // their own.
  EXPECT_EQ(rw_widgets_line_first(set, 99), -1);
  // Only the first record of a multi-line field carries the full extent and the field number; its
  // continuations answer 0 to both, so the field is not counted again.
  EXPECT_EQ(rw_widget_attr(set, 1, RW_WA_EXTENT, nullptr), 300);
  EXPECT_EQ(rw_widget_attr(set, 2, RW_WA_EXTENT, nullptr), 0);
  EXPECT_EQ(rw_widget_attr(set, 2, RW_WA_FIELD_NUMBER, nullptr), 0);
  EXPECT_EQ(rw_widget_attr(set, 1, RW_WA_FIELD_NUMBER, nullptr), 1);
  // A continuation prints as a hidden placeholder of one cell.
  rwd_output_object *o = rw_widget_output(set, 2, 255);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->flags & RWD_OBJ_HIDDEN);
  EXPECT_EQ(o->count, 1);
  EXPECT_TRUE(static_cast<rwd_text_data *>(o->class_data)->attributes & RWD_ATTR_HIDDEN);
  // This releases what the object holds, not the object itself, so the rw_free() after it is
  // needed too.
  rwd_object_free(o);
  rw_free(o);
}

TEST_F(LayoutTest, WithoutSeparatorsAMultiLineTextIsOneRecordAndModeOneSnapsRows) {
  rw_handle h = open("layout_snap");
  ASSERT_NE(h, 0);
  auto lines = [&] {
    std::vector<std::pair<int, int>> v;  // {line, continuation}
    // Fetched on each call, because the relayout between the two comparisons builds the collection
    // anew.
    const rw_widget_set *set = rw_format_widgets(h);
    for (int i = 0; i < rw_widgets_count(set); ++i) v.push_back({set->widgets[i].y, set->widgets[i].marks & 1});
    return v;
  };
  EXPECT_EQ(lines(), (std::vector<std::pair<int, int>>{{150, 0}, {200, 0}, {220, 0}, {500, 0}}));
  // Mode 1 moves the records to full lines: 150 becomes 100, while 220 goes to 300 and so does not
  // share a line with the record at 200.
  ASSERT_EQ(rw_format_relayout(h, 1), 0);
  EXPECT_EQ(lines(), (std::vector<std::pair<int, int>>{{100, 0}, {200, 0}, {300, 0}, {500, 0}}));
}

TEST_F(LayoutTest, HorizontalLineIsCutAtCellEdges) {
  rw_handle h = open("layout_mark");
  ASSERT_NE(h, 0);
  const rw_widget_set *set = rw_format_widgets(h);
  std::vector<std::vector<int>> pieces;
  for (int i = rw_widgets_line_first(set, 2); i >= 0; i = rw_widgets_next(set, i)) {
    const rw_widget &w = set->widgets[i];
    pieces.push_back({w.kind, w.x, w.width, w.y, w.height});
  }
  // The line runs from x 250 to 750. Cuts at the cell edges 300 and 700 leave two half cells of 50
  // and a middle of 400 that covers whole cells.
  const std::vector<std::vector<int>> expected = {
      {RW_WK_HLINE, 250, 50, 250, 0}, {RW_WK_HLINE, 300, 400, 250, 0}, {RW_WK_HLINE, 700, 50, 250, 0}};
  EXPECT_EQ(pieces, expected);
  rwd_output_object *o = rw_widget_output(set, rw_widgets_line_first(set, 2), 255);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->flags & RWD_CLASS_MASK, static_cast<uint32_t>(RWD_CLASS_LINE));
  EXPECT_EQ(static_cast<rwd_line_data *>(o->class_data)->kind, RWD_LINE_HORIZONTAL);
  // The first piece is only half a cell wide but still takes one cell in the output.
  EXPECT_EQ(o->count, 1);
  rwd_object_free(o);
  rw_free(o);
}

TEST_F(LayoutTest, SeparatorsOnlyGiveNoCollection) {
  rw_handle h = open("layout_only_sep");
  ASSERT_NE(h, 0);
  // With nothing but separators there is no set at all, not an empty one, so callers must be ready
  // for null. The area still exists, with height 0 and no lines.
  EXPECT_EQ(rw_format_widgets(h), nullptr);
  EXPECT_EQ(areas(rw_format_areas(h)), (std::vector<std::vector<std::string>>{{"only", "0", "0", "0"}}));
}

TEST_F(LayoutTest, SeparatorsMakeAreasWithSpaces) {
  rw_handle h = open("layout_sep");
  ASSERT_NE(h, 0);
  const std::vector<std::vector<std::string>> expected = {
      {"body", "200", "0", "300", "6:255"},
      {"gap", "100", "0", "100"},
      {"head", "0", "0", "300", "0:255", "1:255", "2:255"}};
  EXPECT_EQ(areas(rw_format_areas(h)), expected);
  // Area names are matched with regard to case, so "Head" does not find "head".
  EXPECT_EQ(rw_area_find(rw_format_areas(h), "Head"), nullptr);
}

TEST_F(LayoutTest, MarkersNameAreasAndLimitTheirWidth) {
  rw_handle h = open("layout_mark");
  ASSERT_NE(h, 0);
  // The number after the colon is the width the line may use. For sum it is 11, exactly the length
  // of "Total line.", and for body it is 6, the length of "  Item" with its two leading blanks.
  // Lines outside the named areas form an area with an empty name.
  const std::vector<std::vector<std::string>> expected = {
      {"", "0", "0", "200", "2:2", "3:9"}, {"body", "0", "0", "100", "1:6"}, {"sum", "0", "0", "100", "0:11"}};
  EXPECT_EQ(areas(rw_format_areas(h)), expected);
}

TEST_F(LayoutTest, PrintingAreasIntoTheOutput) {
  rw_handle h = open("layout_mark");
  ASSERT_NE(h, 0);
  fw::test::TempDir dir("layout");
  const std::string path = dir / "areas.txt";
  const rw_handle output = fwreport::test_output("output=" + path);
  ASSERT_NE(output, 0);
  fwreport::FakeInstance *f = nullptr;
  const rw_handle instance = fwreport::fake_instance(h, output, &f);
  // The instance has to be on the output before the first area is printed through it.
  ASSERT_EQ(rw_output_push_instance(output, instance), 0);
  ASSERT_EQ(rw_area_print(instance, nullptr, "sum"), 0);
  ASSERT_EQ(rw_area_print(instance, nullptr, "sum"), 0);  // areas are never used up
  ASSERT_EQ(rw_area_print(instance, nullptr, "body"), 0);
  // Three prints of areas one line high, at 240 for each line, use 720.
  EXPECT_EQ(fwreport::used_height(f), 3 * 240);
  // The empty name is accepted without an error and prints nothing, even though the format has an
  // area with that name.
  EXPECT_EQ(rw_area_print(instance, nullptr, ""), 0);
  EXPECT_EQ(rw_error_level(), 0);
  // An unknown name also returns 0. The failure shows only in the error level and the message, so
  // a caller cannot rely on the return value.
  EXPECT_EQ(rw_area_print(instance, nullptr, "nowhere"), 0);
  EXPECT_EQ(rw_error_level(), RW_SEV_ERROR);
  ASSERT_FALSE(fwreport::shown().empty());
  EXPECT_NE(fwreport::shown().back().text.find("Area not found in report-format screen."), std::string::npos);
  EXPECT_EQ(fwreport::used_height(f), 3 * 240);
  // The instance is taken off the output before the output is closed and the instance freed, so
  // the output is not left with a dead handle. Closing also comes before the file is read.
  rw_output_push_instance(output, 0);
  rw_output_close(output);
  rw_handle_free(instance);
  // Exactly three lines: neither the empty name nor the unknown one left anything in the file.
  EXPECT_EQ(fwreport::slurp(path), "Total line.\nTotal line.\n  Item\n");
}

TEST_F(LayoutTest, AnAreaOfOneEmptyLinePrintsItsSpaceOnly) {
  rw_handle h = open("layout_sep");
  ASSERT_NE(h, 0);
  fw::test::TempDir dir("layout");
  const std::string path = dir / "gap.txt";
  const rw_handle output = fwreport::test_output("output=" + path);
  ASSERT_NE(output, 0);
  fwreport::FakeInstance *f = nullptr;
  const rw_handle instance = fwreport::fake_instance(h, output, &f);
  ASSERT_EQ(rw_output_push_instance(output, instance), 0);
  ASSERT_EQ(rw_area_print(instance, nullptr, "gap"), 0);
  // The area has 100 hundredths of space and no lines, which makes 100 * 240 / 100 = 240.
  EXPECT_EQ(fwreport::used_height(f), 240);
  ASSERT_EQ(rw_area_print(instance, nullptr, "head"), 0);
  rw_output_push_instance(output, 0);
  rw_output_close(output);
  rw_handle_free(instance);
  // The space of gap comes out as one empty line ahead of the three lines of head.
  EXPECT_EQ(fwreport::slurp(path), "\nHead one\nHead two\nHead three\n");
}

TEST_F(LayoutTest, LinesPastTheContentHeightAdvanceByNothing) {
  rw_handle h = open("layout_pres");
  ASSERT_NE(h, 0);
  // A device that is no character device (and asks for the character
  // layout, which rebuilds the areas when the report starts on it).
  rwd_driver_register("recording", fwreport::recording_driver);
  const rw_handle output = fwreport::test_output("driver=recording");
  ASSERT_NE(output, 0);
  fwreport::FakeInstance *f = nullptr;
  const rw_handle instance = fwreport::fake_instance(h, output, &f);
  ASSERT_EQ(rw_output_push_instance(output, instance), 0);
  // Looked up only after the instance is on the output. A pointer taken earlier would belong to
  // the areas that the rebuild replaces.
  rw_area *body = rw_area_find(rw_format_areas(h), "body");
  ASSERT_NE(body, nullptr);
  ASSERT_NE(body->lines, nullptr);
  // Spaces that leave the lines no height of their own (a separator at a
  // fraction of a line below blank lines).
  body->space_before = body->height - 20;
  // For an area 100 high the spaces are now 80 and 60, together 140, which is more than the area
  // itself.
  body->space_after = 60;
  ASSERT_EQ(rw_area_print(instance, nullptr, "body"), 0);
  // Only the two spaces count, for example 140 * 240 / 100 = 336. The lines add nothing, where a
  // plain subtraction would give them a negative height.
  EXPECT_EQ(fwreport::used_height(f), (body->space_before + body->space_after) * 240 / 100);
  rw_output_push_instance(output, 0);
  rw_output_close(output);
  rw_handle_free(instance);
}

TEST_F(LayoutTest, MeasuringShrinksWhenTheActionAsks) {
  rw_handle h = open("layout_pres");
  ASSERT_NE(h, 0);
  // Measuring needs an instance but no output, so the output handle is 0.
  const rw_handle target = fwreport::fake_instance(h, 0, nullptr);
  ASSERT_NE(target, 0);
  rw_component *action = rw_component_alloc(RWC_ACTION);
  ASSERT_NE(action, nullptr);
  rw_prop_set_str(action, RWP_ACTION_STRING, "body");
  // Started at -1 so that the zeros expected below prove that the call wrote them.
  int before = -1, after = -1;
  // Without a name argument the area comes from the action's string, here "body". A name that is
  // passed wins over that string, as the call for "head" below shows.
  EXPECT_EQ(rw_area_measure(target, action, nullptr, &before, &after), 100);
  EXPECT_EQ(std::make_pair(before, after), std::make_pair(0, 0));
  rw_prop_set_int(action, RWP_ACTION_SHRINK, 1);
  EXPECT_EQ(rw_area_measure(target, action, nullptr, &before, &after), 75);  // "Cut" starts 25 down
  // The empty multi-line text draws nothing: its first line goes; the
  // lines its placeholders hold stay.
  EXPECT_EQ(rw_area_measure(target, action, "head", &before, &after), 300);
  // An unknown area measures 0.
  EXPECT_EQ(rw_area_measure(target, action, "none", &before, &after), 0);
  rw_handle_free(target);
  int visited = 0;
  // The comma expression counts the visit and then returns 0. The action still names "body", which
  // holds a single widget.
  rw_area_each_widget(h, action, [](const rw_widget_set *, int, void *d) { return ++*static_cast<int *>(d), 0; },
                      &visited);
  EXPECT_EQ(visited, 1);
  // Takes the address of the pointer; the component was allocated by this case and belongs to no
  // format.
  rw_tree_free(&action);
}

// The application as a web application: an extension row answering in_web.
int in_web_yes(prop_access *a) { return prop_result_bool(a, 1); }
// No row count is passed along with these tables, so the zeroed last row marks their end. It must
// stay last when rows are added.
const prop_row_fn kInWebRows[] = {{PR_IN_WEB, 0, in_web_yes, nullptr}, {0, 0, nullptr, nullptr}};
const prop_kind_desc kInWebDescs[] = {{OBJ_APPLICATION, kInWebRows, PROP_ROW_FN, prop_row_get, nullptr},
                                      {0, nullptr, 0, nullptr, nullptr}};

TEST_F(LayoutTest, InWebModeAHorizontalLineIsOnePiece) {
  // Merged before the format is opened, because the line is cut or left whole when the widgets are
  // built.
  ASSERT_EQ(prop_merge_tables(1, kInWebDescs), 0);
  // Makes sure the extension row really answers; otherwise the comparison below would test the
  // ordinary layout.
  ASSERT_EQ(sm_prop_get_int(PR_APPLICATION, PR_IN_WEB), 1);
  rw_handle h = open("layout_mark");
  ASSERT_NE(h, 0);
  const rw_widget_set *set = rw_format_widgets(h);
  std::vector<std::vector<int>> pieces;
  for (int i = rw_widgets_line_first(set, 2); i >= 0; i = rw_widgets_next(set, i)) {
    const rw_widget &w = set->widgets[i];
    pieces.push_back({w.kind, w.x, w.width, w.y, w.height});
  }
  // The same line as in the cell edge case, x 250 to 750, now as one record 500 wide instead of
  // 50, 400 and 50.
  EXPECT_EQ(pieces, (std::vector<std::vector<int>>{{RW_WK_HLINE, 250, 500, 250, 0}}));
}

TEST_F(LayoutTest, EveryLineOfAMultiLineTextOrListPrintsOnACharacterScreen) {
  rw_handle h = open("layout_lines");
  ASSERT_NE(h, 0);
  scr_record *screen = rw_format_screen(h);
  const char *lines[] = {"first", "second", "third", "apple", "pear"};
  // Indexes 0 to 2 fill occurrences 1 to 3 of memo; 3 and 4 become occurrences 1 and 2 of pick, as
  // 3 - 2 = 1 and 4 - 2 = 2.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(sm_i_putfield(i < 3 ? "memo" : "pick", i < 3 ? i + 1 : i - 2, lines[i]), 0);
  ASSERT_NE(screen, nullptr);
  const rw_widget_set *set = rw_format_widgets(h);
  std::vector<std::vector<int>> fields;
  std::vector<std::string> texts;
  for (int i = 0; i < rw_widgets_count(set); ++i) {
    const rw_widget &w = set->widgets[i];
    if (w.kind != RW_WK_FIELD) continue;
    fields.push_back({w.x, w.y, w.width, w.height});
    rwd_output_object *o = rw_widget_output(set, i, 255);
    ASSERT_NE(o, nullptr);
    // Copied into a std::string, since the text goes away with the object two lines further down.
    texts.push_back(static_cast<rwd_text_data *>(o->class_data)->text);
    rwd_object_free(o);
    rw_free(o);
  }
  // Each occurrence is a record of its own with a height of 100, unlike the shrinking continuation
  // records of the presentation layout.
  EXPECT_EQ(fields, (std::vector<std::vector<int>>{{200, 100, 1000, 100}, {200, 200, 1000, 100}, {200, 300, 1000, 100},
                                                   {200, 500, 800, 100}, {200, 600, 800, 100}}));
  EXPECT_EQ(texts, (std::vector<std::string>{"first", "second", "third", "apple", "pear"}));
}

TEST_F(LayoutTest, BoxesAndVerticalLinesAreCutIntoCornersEdgesAndSides) {
  rw_handle h = open("layout_box");
  ASSERT_NE(h, 0);
  const rw_widget_set *set = rw_format_widgets(h);
  ASSERT_NE(set, nullptr);
  // The box runs from the middle of cell (2, 1) to the middle of (7, 4):
  // x 250 to 750, y 150 to 450; the line from (10.5, 1.5) to (10.5, 4.5).
  const std::vector<std::vector<int>> expected = {
      {RW_WK_TOP_LEFT, 250, 150, 50, 50},     {RW_WK_HLINE, 300, 150, 400, 0},
      {RW_WK_TOP_RIGHT, 700, 150, 50, 50},    {RW_WK_VLINE_TOP, 1050, 150, 0, 50},
      {RW_WK_SIDE, 250, 200, 0, 100},         {RW_WK_SIDE, 750, 200, 0, 100},
      {RW_WK_SIDE, 1050, 200, 0, 100},        {RW_WK_SIDE, 250, 300, 0, 100},
      {RW_WK_SIDE, 750, 300, 0, 100},         {RW_WK_SIDE, 1050, 300, 0, 100},
      {RW_WK_BOTTOM_LEFT, 250, 400, 50, 50},  {RW_WK_HLINE, 300, 400, 400, 50},
      {RW_WK_BOTTOM_RIGHT, 700, 400, 50, 50}, {RW_WK_VLINE_BOTTOM, 1050, 400, 0, 50}};
  std::vector<std::vector<int>> got;
  for (int i = 0; i < rw_widgets_count(set); ++i) {
    const rw_widget &w = set->widgets[i];
    // The texts on the screen are left out, so the list holds only the pieces of the box and of
    // the vertical line.
    if (w.kind != RW_WK_TEXT) got.push_back({w.kind, w.x, w.y, w.width, w.height});
  }
  EXPECT_EQ(got, expected);
  // Each piece prints as a line object of its kind, at least one cell wide.
  for (int i = 0; i < rw_widgets_count(set); ++i) {
    if (set->widgets[i].kind == RW_WK_TEXT) continue;
    rwd_output_object *o = rw_widget_output(set, i, 255);
    ASSERT_NE(o, nullptr) << i;
    EXPECT_EQ(o->flags & RWD_CLASS_MASK, static_cast<uint32_t>(RWD_CLASS_LINE)) << i;
    // The two kinds are compared directly, so the line kinds of the widgets and those of the
    // output objects must keep the same numbers.
    EXPECT_EQ(static_cast<rwd_line_data *>(o->class_data)->kind, set->widgets[i].kind) << i;
    EXPECT_GE(o->count, 1) << i;
    rwd_object_free(o);
    rw_free(o);
  }
}

TEST_F(LayoutTest, TextsAreCutTranslatedAndTakeTheirFont) {
  // Registered first, since the case sets the placement property of the report writer on a field
  // further down.
  ASSERT_EQ(rw_register_props(), 0);
  rw_handle h = open("layout_text");
  ASSERT_NE(h, 0);
  const rw_widget_set *set = rw_format_widgets(h);
  ASSERT_EQ(rw_widgets_count(set), 2);
  // Field numbers start at 1, hence the "- 1" wherever they index elem_table.
  const int fixed = sm_n_fldno("fixed"), floating = sm_n_fldno("float");
  const int floating_id = obj_id_get(0, OBJ_FIELD, exe_current_screen()->elem_table[floating - 1]->field);
  ASSERT_EQ(sm_prop_set_int(floating_id, PR_RW_PLACEMENT, PV_RW_LEFT_FLOAT), 0);
  ASSERT_EQ(sm_prop_set_str(floating_id, PR_FONT_NAME, "Courier"), 0);
  ASSERT_EQ(sm_prop_set_int(floating_id, PR_POINT_SIZE, 12), 0);
  ASSERT_EQ(sm_prop_set_int(floating_id, PR_BOLD, 1), 0);
  ASSERT_EQ(sm_prop_set_int(floating_id, PR_UNDERLINED, 1), 0);
  // The contents change after the widget set was fetched and no relayout follows: the output takes
  // the field's text at the moment it is made.
  sm_putfield(fixed, "  ab  ");
  sm_putfield(floating, "  ab  ");
  // One output request and its result: the record's index, the width the line may use, and whether
  // the output table is active. Then come the expected text, the cells it moves right for blanks
  // it lost, and its length in cells.
  struct Case {
    int index, width_used;
    bool translated;
    const char *text;
    int shift, count;
  } cases[] = {
      {0, 255, false, "  ab", 0, 4},  // trailing blanks cut
      {1, 255, false, "ab", 2, 2},    // a floating text loses its leading blanks too
      {0, 3, false, "  a", 0, 3},     // clipped to the width used
      {0, 2, false, "", 0, 0},        // nothing left but blanks
      {0, 255, true, "  xb", 0, 4},   // every byte through the output table
  };
  unsigned char table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
  // The table maps each byte to itself except this one, so "  ab" has to come out as "  xb".
  table['a'] = 'x';
  for (const Case &c : cases) {
    // The call returns the table it replaces. That one is put back right after the object is made,
    // before an assertion can leave the case and its local table behind.
    unsigned char *previous = c.translated ? sm_xlate_table(0, table) : nullptr;
    rwd_output_object *o = rw_widget_output(set, c.index, c.width_used);
    if (c.translated) sm_xlate_table(0, previous);
    ASSERT_NE(o, nullptr) << c.text;
    auto *t = static_cast<rwd_text_data *>(o->class_data);
    EXPECT_STREQ(t->text, c.text);
    EXPECT_EQ(o->shift, c.shift) << c.text;
    EXPECT_EQ(o->count, c.count) << c.text;
    rwd_object_free(o);
    rw_free(o);
  }
  // Width 0 gives no object at all, while width 2 in the table above gives an object with an empty
  // text.
  EXPECT_EQ(rw_widget_output(set, 0, 0), nullptr) << "no width left";
  rwd_output_object *o = rw_widget_output(set, 1, 255);
  ASSERT_NE(o, nullptr);
  auto *t = static_cast<rwd_text_data *>(o->class_data);
  EXPECT_EQ(o->placement, PV_RW_LEFT_FLOAT);
  ASSERT_NE(t->font_name, nullptr);
  EXPECT_STREQ(t->font_name, "Courier");
  // The size is set in points and stored in twentieths of a point: 12 * 20 = 240.
  EXPECT_EQ(t->font_size, 12 * 20) << "twips";
  // Italic is part of the mask to show that it stays off.
  EXPECT_EQ(t->attributes & (RWD_ATTR_BOLD | RWD_ATTR_ITALIC | RWD_ATTR_UNDERLINE), 0x11u) << "bold and underline on";
  // Points at the field's own first element, not at a copy of it.
  EXPECT_EQ(t->source_field, &exe_current_screen()->elem_table[floating - 1]->field->elems[0]);
  rwd_object_free(o);
  rw_free(o);
}

TEST_F(LayoutTest, ModeOneOnACharacterScreenClipsByPresentationPositions) {
  rw_handle h = open("layout_charpi");
  ASSERT_NE(h, 0);
  // Names the fields that have a record, fetched anew on each call because the relayouts below
  // change which ones do.
  auto fields = [&] {
    std::vector<std::string> v;
    const rw_widget_set *set = rw_format_widgets(h);
    for (int i = 0; i < rw_widgets_count(set); ++i)
      if (set->widgets[i].kind == RW_WK_FIELD) v.push_back(obj_name(set->widgets[i].object));
    return v;
  };
  EXPECT_EQ(fields(), (std::vector<std::string>{"top", "low"})) << "built by rows and columns";
  // Presentation positions in cells 20 high: "low" (row 4) lies on the
  // separator's line (row 3) by them.
  scr_record *screen = rw_format_screen(h);
  auto put = [](void *object, int attribute, const char *value) {
    return ext_pi_set(obj_ext_of(object), attribute, 1, value);
  };
  ASSERT_GE(put(screen, 45, "20"), 0);
  ASSERT_GE(put(screen->elem_table[0]->field, 42, "20"), 0);
  ASSERT_GE(put(screen->elem_table[1]->field, 42, "60"), 0);
  for (obj_box *b = screen->boxes; b; b = b->next)
    if (b->bflags & BF_LAYOUT) { ASSERT_GE(put(b, 42, "60"), 0); }
  ASSERT_EQ(rw_format_relayout(h, 0), 0);
  ASSERT_EQ(rw_format_relayout(h, 1), 0);
  EXPECT_EQ(fields(), std::vector<std::string>{"top"}) << "low sits on the separator's presentation line";
}

TEST_F(LayoutTest, OutputObjectsKeepTheirWidgetsXmlNode) {
  rw_handle h = rw_format_open("layout_charpi", RW_FMT_XML, 0);
  ASSERT_NE(h, 0);
  // The format is opened with a flag that open() does not pass, so its handle is added by hand for
  // TearDown() to close.
  formats_.push_back(h);
  const rw_widget_set *set = rw_format_widgets(h);
  int printed = 0;
  for (int i = 0; i < rw_widgets_count(set); ++i) {
    const rw_widget &w = set->widgets[i];
    rwd_output_object *o = rw_widget_output(set, i, 255);
    const char *name = w.kind == RW_WK_FIELD ? obj_name(w.object) : "";
    if (std::string(name) == "low") {
      EXPECT_EQ(o, nullptr) << "a data widget without XML texts prints nothing";
    } else {
      ASSERT_NE(o, nullptr) << name;
      // A field's object points back to the XML node of its widget; any other record has no
      // source.
      EXPECT_EQ(o->source, w.kind == RW_WK_FIELD ? static_cast<const void *>(rw_xml_node_of(w.object)) : nullptr);
      ++printed;
    }
    if (o) {
      rwd_object_free(o);
      rw_free(o);
    }
  }
  EXPECT_EQ(printed, 2);
  ASSERT_NE(rw_xml_node_of(exe_current_screen()->elem_table[0]->field), nullptr);
  // A plain data field carries no XML data: it prints as in any report.
  exe_current_screen()->elem_table[1]->field->widget_type = WT_DATA;
  // The XML mark belongs to the record, so the changed widget type takes effect only when the
  // collection is rebuilt, and the old set pointer must not be used afterwards.
  ASSERT_EQ(rw_format_relayout(h, 0), 0);
  set = rw_format_widgets(h);
  bool low_printed = false;
  for (int i = 0; i < rw_widgets_count(set); ++i) {
    const rw_widget &w = set->widgets[i];
    if (w.kind != RW_WK_FIELD || std::string(obj_name(w.object)) != "low") continue;
    EXPECT_EQ(w.marks & RW_WM_XML, 0);
    rwd_output_object *o = rw_widget_output(set, i, 255);
    // Starts out false, so the case also fails if no record for "low" is found.
    low_printed = o != nullptr;
    if (o) {
      rwd_object_free(o);
      rw_free(o);
    }
  }
  EXPECT_TRUE(low_printed);
}

}  // namespace
