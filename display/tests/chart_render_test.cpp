// Chart rendering through the recording engine: the calls a chart makes, in
// order, with their arguments; the engine's start, stop and hook; the output
// entries' checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "display/chart_render.h"
#include "display/display.h"
#include "display/video.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/web.h"
#include "display/tests/chart_fixture.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/os/os.h"

namespace {

using namespace fwchart;
using fw::chart::recorded_calls;

// Renders against a recording engine that keeps each call as text, ordinal first and then the
// arguments. Each test begins with the chart state reset and the engine started, and TearDown
// undoes both along with the hook and the design mode a test may have set.
class ChartRenderTest : public fwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    chart_desc_check();
    fw::display::chart_reset();
    fw::chart::recording_reset();
    // The engine has to be installed before chart_engine_control(1) starts it. The recording is
    // reset first, so answers prepared by an earlier test don't carry over.
    chart_engine_install(chart_recording_engine());
    rt_putenv("IPT=.");
    ASSERT_EQ(chart_engine_control(1), 1);
  }
  void TearDown() override {
    // One test switches this on to get sample data. Left on, charts without sources in later tests
    // would draw the sample too.
    sm_iset(I_INXFORM, 0);
    chart_engine_install(nullptr);
    fw::display::chart_reset();
    rt_putenv("IPT=");
    // A failed ASSERT leaves a test before its own cleanup, so the hook is cleared here as well.
    pi_notify_hook = nullptr;
    ScreenTest::TearDown();
  }
  // The calls of one rendering.
  std::vector<std::string> render(const Bytes &data) {
    obj_box *b = chart_box(s, data);
    // Reset after the box is built, so the list holds the calls of the rendering and nothing from
    // the setup.
    fw::chart::recording_reset();
    EXPECT_EQ(chart_render(b), 0);
    return recorded_calls();
  }
  static std::vector<int> ordinals(const std::vector<std::string> &calls) {
    std::vector<int> out;
    // std::stoi stops at the first character that isn't a digit, so "12(1,\"7 8\")" gives 12. An
    // entry that didn't start with a number would throw.
    for (const std::string &c : calls) out.push_back(std::stoi(c));
    return out;
  }
  static bool has(const std::vector<std::string> &calls, const std::string &call) {
    // The whole text must match, so a call with the right ordinal but one different argument
    // counts as absent.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  static std::vector<int> repeat(std::vector<int> part, int times) {
    std::vector<int> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), part.begin(), part.end());
    return out;
  }
  static std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  }
};

// New, colours, text, data, type, titles, legend: the same for every chart.
std::vector<int> head_calls() {
  std::vector<int> v{99};
  // One call for each of the 16 palette slots. The pair of 143 calls that follows sets the
  // foreground and then the background.
  v.insert(v.end(), 16, 141);
  v.insert(v.end(), {143, 143, 10, 85, 41, 45, 85});
  return v;
}

TEST_F(ChartRenderTest, BarChartCallsComeInTheirOrder) {
  auto calls = render(blob({{6, num(2)}, {2, texts({"=1 2 3", "=|4|5|6"})}, {10, with_nul("T")}}));
  // Seven calls for each axis, made for three axes, so 21 in all.
  std::vector<int> axes = repeat({5, 7, 6, 4, 46, 150, 154}, 3);
  // The title adds the pair 43, 45, which the untitled charts below don't have. Ordinals 13 and 17
  // appear once for each of the two data sets.
  EXPECT_EQ(ordinals(calls), join({head_calls(), {12, 11, 172, 86, 42, 45, 43, 45, 42, 45, 29, 45},
                                   {13, 13, 45, 27, 45, 17, 17}, axes}));
  // The order is settled above; these check the arguments. The Data call starts with the number of
  // lists, and "=|4|5|6" arrives with blanks in place of its bars.
  for (const char *call : {"12(2,\"1 2 3\",\"4 5 6\")", "11(1,1,1,0)", "43(1,\"T\",500,900)",
                           "13(1,1,1,8,0,0,1,0,0)", "13(2,1,1,4,0,0,1,0,0)", "27(2,\"\",\"\")",
                           "4(0,1,20,1)", "4(1,0,20,1)", "10(21,21,0,0,0,1000,1000)", "154(0,0,1)"})
    EXPECT_TRUE(has(calls, call)) << call;
}

// Checks a pie of 14 values. Segment 14 lies next to segment 1, which has colour 1, so the last
// segment takes colour 2 to keep the two apart.
TEST_F(ChartRenderTest, PieChartDrawsItsSegmentsWithoutRepeatingTheFirstColour) {
  auto calls = render(blob({{6, num(1)}, {2, with_nul("=1 2 3 4 5 6 7 8 9 10 11 12 13 14")},
                            {20, with_nul("=Explode")}}));
  std::vector<int> want = join({head_calls(), {12, 11, 172, 86, 42, 45, 42, 45, 29, 45, 160, 162, 32}});
  // One call for each of the 14 values. They end the list, since a pie has no axis calls.
  want.insert(want.end(), 14, 34);
  EXPECT_EQ(ordinals(calls), want);
  // The last argument of 34 is 1 for segment 1, which has the one Explode entry given, and 0 for
  // the others checked.
  for (const char *call : {"34(1,1,0,0,1)", "34(2,15,0,0,0)", "34(13,10,0,0,0)", "34(14,2,0,0,0)",
                           "32(500,500,150,0,2,1,1)", "11(2,0,1,0)"})
    EXPECT_TRUE(has(calls, call)) << call;
}

TEST_F(ChartRenderTest, DataListsFromLiteralsAndXyDefaults) {
  struct Case {
    const char *what;
    Bytes data;
    const char *want;  // the Data call; null: none is made
  };
  // Missing x values are counted up from 1, so three y values get "1 2 3"; a single y value still
  // gets two x values, "1 2". A set with an empty x source reuses the list before it, here "0 5".
  const Case cases[] = {
      {"bars between vertical bars", blob({{6, num(2)}, {2, with_nul("=|10|20|30")}}), "12(1,\"10 20 30\")"},
      {"a digit after = : blanks separate", blob({{6, num(2)}, {2, with_nul("=10 20 30")}}), "12(1,\"10 20 30\")"},
      {"commas", blob({{6, num(2)}, {2, with_nul("=,7,8")}}), "12(1,\"7 8\")"},
      {"x-axis maximum leaves literals alone", blob({{6, num(2)}, {2, with_nul("=1 2 3")}, {30, with_nul("2")}}),
       "12(1,\"1 2 3\")"},
      {"XY without x values", blob({{6, num(3)}, {2, with_nul("=5 6 7")}}), "12(2,\"1 2 3\",\"5 6 7\")"},
      {"XY with one y value", blob({{6, num(3)}, {2, with_nul("=9")}}), "12(2,\"1 2\",\"9\")"},
      {"XY: a later set takes the x list before it",
       blob({{6, num(3)}, {2, texts({"=1 2", "=3 4"})}, {1, texts({"=0 5", ""})}}),
       "12(4,\"0 5\",\"1 2\",\"0 5\",\"3 4\")"},
      {"all sources empty", blob({{6, num(2)}}), nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto calls = render(c.data);
    // Searching backwards from position 0 can match only at the start, so this finds the call
    // whose text begins with "12(".
    auto data = std::find_if(calls.begin(), calls.end(), [](const std::string &x) { return x.rfind("12(", 0) == 0; });
    if (c.want) {
      ASSERT_NE(data, calls.end());
      EXPECT_EQ(*data, c.want);
    } else {
      EXPECT_EQ(data, calls.end());
    }
  }
  sm_iset(I_INXFORM, 8);  // sample data while designing
  // The same blob made no Data call in the last case above; in design mode it gets the sample
  // list.
  EXPECT_TRUE(has(render(blob({{6, num(2)}})), "12(1,\"10 20 40 50 80\")"));
}

// Each XY set sends an x list and a y list, so two sets make four lists.
TEST_F(ChartRenderTest, XyPlotPassesInterleavedLegendsAndNoDataValues) {
  auto calls = render(blob({{6, num(3)}, {2, texts({"=1 2", "=3 4"})}, {12, texts({"a", "b"})}}));
  std::vector<int> axes = repeat({5, 7, 6, 4, 46, 150, 154}, 3);
  // Unlike the bar chart, no 17 calls stand between the legend texts and the axes.
  EXPECT_EQ(ordinals(calls), join({head_calls(), {12, 11, 172, 86, 42, 45, 42, 45, 29, 45},
                                   {13, 13, 45, 27, 45}, axes}));
  // The legend texts leave a blank for the x list between two sets, so two sets give 2 * 2 - 1 = 3
  // texts: "a", "" and "b".
  for (const char *call : {"12(4,\"1 2\",\"1 2\",\"1 2\",\"3 4\")", "11(3,0,1,0)", "27(3,\"a\",\"\",\"b\")",
                           "13(1,1,2,8,0,1,1,0,0)"})
    EXPECT_TRUE(has(calls, call)) << call;
}

// Says yes to the question whether a report is running and no to anything else, whatever the other
// arguments are.
int report_screen(int op, int, void *) { return op == RW_OP_IS_REPORT; }
// Its answer is 0 to any request. Having it installed is enough in the third case to keep the
// screen colours, although the report hook still says yes.
int web_present(int, void *) { return 0; }
unsigned char g_upper_map[256];

TEST_F(ChartRenderTest, PrintColoursTitlesAndTheOutputMap) {
  struct Case {
    const char *what;
    rw_hook_fn rw;
    web_hook_fn web;
    const char *colour;  // the data-set colour of index 1 (slot 4)
  };
  const Case cases[] = {
      {"screen colours", nullptr, nullptr, "141(4,0,0,168,0)"},
      {"a report draws in greys", report_screen, nullptr, "141(4,32,32,32,0)"},
      {"not while deployed on the web", report_screen, web_present, "141(4,0,0,168,0)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    rw_hook = c.rw;
    web_hook = c.web;
    auto calls = render(blob({{6, num(2)}, {2, with_nul("=1")}}));
    // Both hooks are global, so they are removed right after the rendering and before the next
    // case sets its own.
    rw_hook = nullptr;
    web_hook = nullptr;
    EXPECT_TRUE(has(calls, c.colour));
  }
  // The map needs an entry for each byte value, because text is translated byte by byte: 'a' (97)
  // becomes 'A' (65).
  for (int i = 0; i < 256; ++i) g_upper_map[i] = static_cast<unsigned char>(std::toupper(i));
  disp_out_charmap = g_upper_map;
  auto calls = render(blob({{6, num(2)}, {10, with_nul("Sales")}, {11, with_nul("by month")}}));
  disp_out_charmap = nullptr;
  // Title and subtitle both pass through the map on their way to the engine.
  EXPECT_TRUE(has(calls, "43(1,\"SALES\",500,900)"));
  EXPECT_TRUE(has(calls, "43(2,\"BY MONTH\",500,840)"));
}

// Returned for the box colour request; anything but 0 refuses it.
int g_box_colours_answer = 0;
int g_palette_asked = 0;
int gui_driver(int code, int, void *data) {
  if (code == PI_N_DRV_COLOR_TEXT) {
    ++g_palette_asked;
    auto *rgb = static_cast<uint16_t *>(data);
    // Three 16-bit values per colour, so index 1 starts at element 3. The engine gets the high
    // byte: 0x1200 becomes 18, 0x3400 becomes 52 and 0x5600 becomes 86, the numbers expected
    // below.
    rgb[3] = 0x1200, rgb[4] = 0x3400, rgb[5] = 0x5600;  // colour index 1
    return 0;
  }
  if (code == PI_N_DRV_BOX_COLORS) {
    auto *c = static_cast<chart_box_colours *>(data);
    c->fg[0] = 1, c->fg[1] = 2, c->fg[2] = 3;
    c->bg[0] = 4, c->bg[1] = 5, c->bg[2] = 6;
    // The colours are filled in even when the answer is a refusal, so the refused case also shows
    // that they are then ignored.
    return g_box_colours_answer;
  }
  return 0;
}

TEST_F(ChartRenderTest, GuiDriverGivesThePaletteOnceAndTheBoxColours) {
  struct Case {
    int answer;
    const char *fg, *bg;  // the two colour-index requests
  };
  const Case cases[] = {
      {0, "143(1,2,3,0)", "143(4,5,6,0)"},
      {1, "143(0,0,0,0)", "143(255,255,255,0)"},  // refused: palette entries 0 and 15
  };
  g_palette_asked = 0;
  pi_notify_hook = gui_driver;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answer);
    g_box_colours_answer = c.answer;
    auto calls = render(blob({{6, num(2)}, {2, with_nul("=1")}}));
    EXPECT_TRUE(has(calls, "141(4,18,52,86,0)"));  // index 1 in the driver's colour
    // Finds the foreground request and then checks that the background is the very next call,
    // since the two share one ordinal and only their order tells them apart.
    auto fg = std::find(calls.begin(), calls.end(), c.fg);
    ASSERT_NE(fg, calls.end());
    EXPECT_EQ(*(fg + 1), c.bg);
  }
  pi_notify_hook = nullptr;
  // Two renderings but one question: the palette is kept after the first.
  EXPECT_EQ(g_palette_asked, 1);
  // In character mode the box's colours are the display's own, whatever
  // palette the data sets were given: a blue on white box asks for the
  // display's blue and white.
  obj_box *b = chart_box(s, blob({{6, num(2)}, {2, with_nul("=1")}}), 1, 0x0701);
  // This box needs its own colour attribute, so it can't go through render() and the recording is
  // reset by hand. With the hook removed, no driver answers the colour request.
  fw::chart::recording_reset();
  ASSERT_EQ(chart_render(b), 0);
  auto calls = recorded_calls();
  auto fg = std::find(calls.begin(), calls.end(), "143(0,0,168,0)");
  ASSERT_NE(fg, calls.end());
  EXPECT_EQ(*(fg + 1), "143(168,168,168,0)");
}

// Four sources make four sets, so 13 and 17 appear four times each.
TEST_F(ChartRenderTest, HighLowChartKeepsItsBarTypeAndDataValues) {
  auto calls = render(blob({{6, num(4)}, {2, texts({"=9", "=1", "=5", "=4"})}, {7, num(12)}}));
  std::vector<int> axes = repeat({5, 7, 6, 4, 46, 150, 154}, 3);
  EXPECT_EQ(ordinals(calls), join({head_calls(), {12, 11, 172, 86, 42, 45, 42, 45, 29, 45},
                                   {13, 13, 13, 13, 45, 27, 45, 17, 17, 17, 17}, axes}));
  EXPECT_TRUE(has(calls, "11(4,2,1,0)"));
  EXPECT_TRUE(has(calls, "17(4,0)"));
}

// Record 58 sets the legend text size. Zero drops the legend altogether: neither the label call 29
// nor the text call 27 is made.
TEST_F(ChartRenderTest, LegendTextSizeDecidesTheLegend) {
  auto none = render(blob({{6, num(2)}, {2, with_nul("=1")}, {58, with_nul("0")}}));
  EXPECT_FALSE(has(none, "29(\"\",\"\")"));
  EXPECT_EQ(std::count_if(none.begin(), none.end(), [](const std::string &c) { return c.rfind("27(", 0) == 0; }), 0);
  auto small = render(blob({{6, num(2)}, {2, with_nul("=1")}, {58, with_nul("0.25")}}));
  // The engine gets ten times the size. The legend goes to the step 0.3 and sends 3, while the
  // data appearance keeps 0.25 and sends 2.5.
  auto legend_size = std::find(small.begin(), small.end(), "45(3)");
  auto labels = std::find(small.begin(), small.end(), "29(\"\",\"\")");
  ASSERT_NE(legend_size, small.end());
  // The size has to come directly before the labels, because a 45 call elsewhere would set the
  // size of some other text.
  EXPECT_EQ(legend_size + 1, labels);  // the legend step at 0.3
  auto texts_at = std::find(small.begin(), small.end(), "27(1,\"\")");
  ASSERT_NE(texts_at, small.end());
  EXPECT_EQ(*(texts_at - 1), "45(2.5)");  // the data appearance at 0.25
}

TEST_F(ChartRenderTest, LegendPlacementPicksItsCalls) {
  struct Case {
    int placement;
    const char *x, *y;
    const char *style;   // the LegendStyle call, null: none
    bool appear;
  };
  // Placement 88 takes its position from the x and y texts, ten times over: 10 and 20 become 100
  // and 200. If y is empty it is sent as 0 and the appearance call 28 is left out.
  const Case cases[] = {
      {89, "", "", nullptr, false},
      {87, "", "", "30(1,3,2,0,0)", true},
      {88, "10", "20", "30(3,2,2,100,200)", true},
      {88, "10", "", "30(0,2,2,100,0)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.placement);
    auto calls = render(blob({{6, num(2)}, {2, with_nul("=1")}, {43, num(c.placement)}, {47, with_nul(c.x)},
                              {48, with_nul(c.y)}, {42, with_nul("2")}}));
    auto style = std::find_if(calls.begin(), calls.end(), [](const std::string &x) { return x.rfind("30(", 0) == 0; });
    if (c.style) {
      ASSERT_NE(style, calls.end());
      EXPECT_EQ(*style, c.style);
    } else {
      EXPECT_EQ(style, calls.end());
    }
    // The lambda after << runs only when the check fails, and then lists the calls that were made.
    EXPECT_EQ(has(calls, "28(0,20,2)"), c.appear) << [&] { std::string o; for (auto &x : calls) o += x + " "; return o; }();
  }
}

// Keeps the code and the data pointer of each notification. The pointer isn't copied from, so the
// object behind it must still exist when a test reads it.
std::vector<std::pair<int, void *>> &notes() {
  static std::vector<std::pair<int, void *>> v;
  return v;
}
int note(int code, int, void *data) {
  notes().push_back({code, data});
  return 0;
}

TEST_F(ChartRenderTest, FieldOccurrencesFeedTheDataAndAskForRedraws) {
  fld_record *f = fwtest::add_field(s, 3, 10, 6, 4, "sales");
  const char *values[] = {"10", "", "30", "40"};
  // Copies the characters without a terminator, and nothing at all for the empty value, so the
  // rest of each element stays as add_field left it.
  for (int i = 0; i < 4; ++i) std::memcpy(f->elems[i].text, values[i], std::strlen(values[i]));
  s->name_index_count = -1;  // the field names are indexed on first use
  // Balanced by the pop at the end of the test.
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  auto got = render(blob({{6, num(2)}, {2, with_nul("sales")}}));
  EXPECT_TRUE(has(got, "12(1,\"10 .000012312 30 40\")")) << [&] { std::string o; for (auto &x : got) o += x + " "; return o; }();
  // Record 30, the axis maximum, cuts a field's list to its first two occurrences, unlike the
  // literal list in the test above.
  EXPECT_TRUE(has(render(blob({{6, num(2)}, {2, with_nul("sales")}, {30, with_nul("2")}})), "12(1,\"10 .000012312\")"));
  // A changed field redraws the charts it feeds, not those of literal lists.
  chart_box(s, blob({{6, num(2)}, {2, with_nul("=1 2")}}));
  pi_notify_hook = note;
  // Cleared after the boxes are built and rendered, so what follows comes from the field change.
  notes().clear();
  chart_field_changed(f, 0);
  pi_notify_hook = nullptr;
  int fed_boxes = 0;
  for (const auto &n : notes()) {
    EXPECT_EQ(n.first, PI_N_CHART_REDRAW);
    auto *b = static_cast<obj_box *>(n.second);
    // Fails if the chart with the literal list is notified, since its source is "=1 2".
    EXPECT_STREQ(chart_text_at(chart_props_of(b), CR_VALUE_SOURCE, 0), "sales");
    ++fed_boxes;
  }
  EXPECT_EQ(fed_boxes, 2);  // the two charts rendered above
  exe_window_pop();
}

TEST_F(ChartRenderTest, EngineStartStopAndHook) {
  // A start the engine refuses disables charts for the run.
  fw::display::chart_reset();
  // SetUp has already started the engine, so the state was reset above to make the next start
  // reach it. The prepared answer serves one call: the start after the second reset succeeds.
  fw::chart::record_answer(CHO_BEGIN, -1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(chart_engine_control(1), 0);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("sm_ChartWarning: chart <Begin> failed: -1"), std::string::npos) << err;
  EXPECT_NE(err.find("sm_ChartWarning: probably due to missing graph files in $PATH (gdsp)"), std::string::npos);
  // The refusal is remembered, so asking again still gives 0, and rendering below returns -7.
  EXPECT_EQ(chart_engine_control(1), 0);
  obj_box *b = chart_box(s, blob({{6, num(2)}}));
  EXPECT_EQ(chart_render(b), -7);

  fw::display::chart_reset();
  ASSERT_EQ(chart_engine_control(1), 1);
  ASSERT_NE(chart_hook, nullptr);
  // Starts at neither possible answer, so a hook that wrote nothing would be noticed.
  int running = -1;
  chart_hook(CHART_OP_RUNNING, 0, &running);
  EXPECT_EQ(running, 1);
  recorded_calls().clear();
  chart_hook(CHART_OP_STOP, 0, nullptr);
  EXPECT_EQ(recorded_calls(), std::vector<std::string>{"21()"});
  chart_hook(CHART_OP_RUNNING, 0, &running);
  EXPECT_EQ(running, 0);
  // A stop through the hook can be undone by a start, in contrast to chart_engine_control(2)
  // below.
  EXPECT_EQ(chart_hook(CHART_OP_START, 0, nullptr), 1);
  EXPECT_EQ(chart_engine_control(2), 0);  // stopped for good
  EXPECT_EQ(chart_engine_control(1), 0);
}

TEST_F(ChartRenderTest, OutputEntriesCheckTheirArguments) {
  // A box without BF_GRAPH is no chart, so both entries that take a box refuse it with -2.
  obj_box *plain = scr_box_new(s, 12, 2, 20, 40, 7);
  plain->bflags = BF_BOX;
  obj_box *b = chart_box(s, blob({{6, num(2)}, {2, with_nul("=1 2")}}));
  EXPECT_EQ(chart_draw_widget(plain, "x.gif", "gif87a"), -2);
  EXPECT_EQ(chart_attach_file(plain, "c.chart", CHART_FILE_DEVICE), -2);
  // Only the chart file device can be attached or read back; another format name gives -14 even
  // for a proper chart.
  EXPECT_EQ(chart_attach_file(b, "c.chart", "gif87a"), -14);
  EXPECT_EQ(chart_draw_file("c.chart", "gif87a", "", "gif87a"), -14);

  recorded_calls().clear();
  EXPECT_EQ(chart_draw_widget(b, "out.gif", "gif87a"), 0);
  // The size is checked first because size() - 2 is unsigned and would wrap to a huge index on a
  // shorter list.
  ASSERT_GE(recorded_calls().size(), 2u);
  EXPECT_EQ(recorded_calls()[recorded_calls().size() - 2], "18(\"gif87a\",\"out.gif\")");
  EXPECT_EQ(recorded_calls().back(), "20(1)");
  recorded_calls().clear();
  EXPECT_EQ(chart_draw_widget(b, "out.chart", CHART_FILE_DEVICE), 0);
  // A chart file is written by one closing call, 36, in place of the pair 18 and 20 used for an
  // image.
  EXPECT_EQ(recorded_calls().back(), "36(\"out.chart\")");
  fw::chart::record_answer(CHO_DRAW, -6);
  // The engine's own code -6 doesn't reach the caller; a failed draw is reported as -3.
  EXPECT_EQ(chart_draw_widget(b, "out.gif", "gif87a"), -3);

  pi_notify_hook = note;
  notes().clear();
  // Attaching draws nothing itself. It asks for a redraw of this one box, and the next rendering
  // picks the file up.
  EXPECT_EQ(chart_attach_file(b, "c.chart", CHART_FILE_DEVICE), 0);
  ASSERT_EQ(notes().size(), 1u);
  EXPECT_EQ(notes()[0].first, PI_N_CHART_REDRAW);
  EXPECT_EQ(notes()[0].second, b);
  pi_notify_hook = nullptr;
  recorded_calls().clear();
  EXPECT_EQ(chart_render(b), 0);  // drawn from the attached file
  // With a file attached, the new chart is loaded from it: none of the colour, data or legend
  // calls are made, though the box still has its own values.
  EXPECT_EQ(recorded_calls(), (std::vector<std::string>{"99()", "31(\"c.chart\",0)"}));

  struct Metafile {
    int driver;  // the driver's answer
    int want;
  };
  // Pairs the driver's answer with the result of the call: 0 gives 14, -18 gives 0 and -3 gives 3.
  for (const Metafile m : {Metafile{0, 14}, Metafile{-18, 0}, Metafile{-3, 3}}) {
    // Static because the hook is a plain function pointer: a lambda that captured a local couldn't
    // be assigned to it.
    static int answer;
    answer = m.driver;
    pi_notify_hook = [](int code, int, void *) { return code == PI_N_DRV_CHART_METAFILE ? answer : 0; };
    EXPECT_EQ(chart_draw_file("c.chart", CHART_FILE_DEVICE, "target", "wmf"), m.want) << m.driver;
  }
  pi_notify_hook = nullptr;
  // With no hook installed there is no driver to make the metafile, so the format is refused with
  // -14.
  EXPECT_EQ(chart_draw_file("c.chart", CHART_FILE_DEVICE, "target", "wmf"), -14);

  recorded_calls().clear();
  EXPECT_EQ(chart_file_to_gif("c.chart", "o.gif", 200, 100, 1), 0);
  // The file is loaded first, then the size 200 by 100 is set, and the image is written after
  // that.
  EXPECT_EQ(recorded_calls(), (std::vector<std::string>{"31(\"c.chart\",0)", "179(200,100)", "62(&,&,&)", "180(5)",
                                                        "18(\"gif87a\",\"o.gif\")", "20(1)"}));
}

}  // namespace
