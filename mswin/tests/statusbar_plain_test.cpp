// Status bar and tooltip rules that need no window system: pane edges, the
// colour runs of a status text and the "%N" tip text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mw_statusbar.h"
#include "mswin/widgets/mw_tooltips.h"
#include "pi/pi_status.h"

namespace {

using fw::mswin::StatusRuns;

TEST(StatusBarLayout, TheMessagePaneTakesWhatTheIndicatorsLeaveBeforeTheGrip) {
  // Client 0..400, border 2, gap 4, a 16-pixel scroll bar width.
  const mw_sb_pane panes[] = {{0, 50}, {6, 30}, {7, 30}};
  int edges[3] = {};
  mw_statusbar_edges(panes, 3, 0, 400, 2, 4, 1, 16, edges);
  // The indicators sit at the right end before the grip, the message pane
  // runs from the left border up to them.
  EXPECT_EQ(edges[2], 400 - 2 - 16);
  EXPECT_EQ(edges[1], edges[2] - 30 - 4);
  EXPECT_EQ(edges[0], edges[1] - 30 - 4);
  // Without the grip the span reaches the border.
  mw_statusbar_edges(panes, 3, 0, 400, 2, 4, 0, 16, edges);
  EXPECT_EQ(edges[2], 398);
}

TEST(StatusBarLayout, ALastSectionOfKindOneTakesTheGripIntoItsWidth) {
  const mw_sb_pane panes[] = {{0, 50}, {1, 50}};
  int edges[2] = {};
  mw_statusbar_edges(panes, 2, 0, 400, 2, 4, 1, 16, edges);
  EXPECT_EQ(edges[1], 398);              // the span keeps the grip's width
  EXPECT_EQ(edges[0], 398 - 50 - 16 - 4);  // the last pane is wider by it
}

TEST(StatusBarLayout, SectionsBeforeTheMessageGoFromTheLeft) {
  const mw_sb_pane panes[] = {{3, 40}, {0, 10}, {5, 20}};
  int edges[3] = {};
  mw_statusbar_edges(panes, 3, 0, 300, 2, 4, 0, 16, edges);
  EXPECT_EQ(edges[0], 2 + 40 - 1);
  EXPECT_EQ(edges[2], 298);
  EXPECT_EQ(edges[1], 298 - 20 - 4);
  // A span too narrow keeps the left panes inside it.
  mw_statusbar_edges(panes, 3, 0, 30, 2, 4, 0, 16, edges);
  EXPECT_EQ(edges[0], 28);
}

TEST(StatusBarLayout, PaneWidthsAndIndicatorTexts) {
  EXPECT_EQ(mw_statusbar_pane_width(6, 10, 21, 7, 9), 27);
  EXPECT_EQ(mw_statusbar_pane_width(1, 10, 21, 7, 9), 10 * 8 + 6);
  const struct {
    int kind;
    const char *text;
  } cases[] = {{5, "OVR"}, {6, "CAP"}, {7, "NUM"}, {8, "SCR"}};
  for (const auto &c : cases) EXPECT_STREQ(mw_statusbar_indicator(c.kind), c.text);
  EXPECT_EQ(mw_statusbar_indicator(0), nullptr);
  EXPECT_EQ(mw_statusbar_indicator(9), nullptr);
}

mw_sb_run run(int start, uint32_t text) {
  mw_sb_run r{};
  r.start = static_cast<int16_t>(start);
  r.mode = MW_SB_OPAQUE;
  r.text_color = text;
  return r;
}

std::vector<int> starts(const StatusRuns &runs) {
  std::vector<int> out;
  for (const mw_sb_run &r : runs.runs) out.push_back(r.start);
  return out;
}

TEST(StatusBarRuns, InsertedInColumnOrderDeletedFromAColumnAndReset) {
  StatusRuns runs;
  runs.reset(0);
  ASSERT_EQ(runs.runs.size(), 1u);
  EXPECT_EQ(runs.runs[0].flags, MW_SB_RUN_BTNTEXT);
  EXPECT_EQ(runs.insert(run(20, 0xFF)), 0);
  EXPECT_EQ(runs.insert(run(10, 0xFF00)), 0);
  EXPECT_EQ(starts(runs), (std::vector<int>{0, 10, 20}));
  // The same column is replaced, not doubled.
  EXPECT_EQ(runs.insert(run(10, 0xFF0000)), 0);
  EXPECT_EQ(starts(runs), (std::vector<int>{0, 10, 20}));
  EXPECT_EQ(runs.runs[1].text_color, 0xFF0000u);
  EXPECT_EQ(runs.run_at(15), 1);
  EXPECT_EQ(runs.run_at(25), 2);
  runs.delete_from(15);
  EXPECT_EQ(starts(runs), (std::vector<int>{0, 10}));
  runs.reset(5);
  EXPECT_EQ(starts(runs), (std::vector<int>{0, 5}));
  EXPECT_EQ(runs.runs[1].mode, MW_SB_TRANSPARENT);
}

// Attributes 0x0004 and 0x4104 have r/g/b colours here, 0x0204 none.
bool colors(uint32_t attribute, uint32_t *text, uint32_t *back, void *) {
  if (attribute != 0x0004 && attribute != 0x4104) return false;
  *text = 0x0000FF;
  *back = 0xFFFFFF;
  return true;
}

TEST(StatusBarRuns, AStatusTextInsertsItsRunsAndAttributeSevenResets) {
  StatusRuns runs;
  runs.reset(0);
  // "abc" normal, "defg" coloured, "hi" normal again, "jk" coloured opaque.
  const pi_status_seg segs[] = {{0, 3, 7}, {3, 4, 0x0004}, {7, 2, 7}, {9, 2, 0x4104}};
  for (const auto &c : fw::mswin::status_run_changes(segs, 4, 0, 11, colors, nullptr))
    fw::mswin::status_apply_change(runs, c);
  ASSERT_EQ(starts(runs), (std::vector<int>{0, 3, 7, 9}));
  EXPECT_EQ(runs.runs[1].mode, MW_SB_TRANSPARENT);
  EXPECT_EQ(runs.runs[1].text_color, 0x0000FFu);
  EXPECT_EQ(runs.runs[2].flags, MW_SB_RUN_BTNTEXT);  // attribute 7: the default again
  EXPECT_EQ(runs.runs[3].mode, MW_SB_OPAQUE);        // a background colour
  // The text shrinks to "abcdef", all normal from column 5: the coloured
  // run keeps only its start, nothing after the text's end stays.
  const pi_status_seg shorter[] = {{0, 3, 7}, {3, 2, 0x0004}, {5, 1, 7}};
  for (const auto &c : fw::mswin::status_run_changes(shorter, 3, 5, 6, colors, nullptr))
    fw::mswin::status_apply_change(runs, c);
  EXPECT_EQ(starts(runs), (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(runs.runs[2].flags, MW_SB_RUN_BTNTEXT);
  // Colours that are no r/g/b texts reset like attribute 7; a boundary the
  // new text no longer has leaves nothing behind.
  const pi_status_seg one[] = {{0, 6, 0x0204}};
  for (const auto &c : fw::mswin::status_run_changes(one, 1, 0, 6, colors, nullptr))
    fw::mswin::status_apply_change(runs, c);
  ASSERT_EQ(starts(runs), (std::vector<int>{0}));
  EXPECT_EQ(runs.runs[0].flags, MW_SB_RUN_BTNTEXT);
}

// Every attribute, the normal one too, has r/g/b colours here.
bool colors_for_all(uint32_t attribute, uint32_t *text, uint32_t *back, void *) {
  *text = 0x000100 * (attribute & 0xFF);
  *back = 0x010000;
  return true;
}

TEST(StatusBarRuns, AttributeSevenResetsEvenWhenItHasColours) {
  StatusRuns runs;
  runs.reset(0);
  const pi_status_seg segs[] = {{0, 2, 0x0004}, {2, 3, 7}, {5, 2, 0x4104}, {7, 1, 7}};
  for (const auto &c : fw::mswin::status_run_changes(segs, 4, 0, 8, colors_for_all, nullptr))
    fw::mswin::status_apply_change(runs, c);
  ASSERT_EQ(starts(runs), (std::vector<int>{0, 2, 5, 7}));
  const mw_sb_run normal = fw::mswin::status_default_run(0);
  for (int i : {1, 3}) {
    EXPECT_EQ(runs.runs[i].flags, MW_SB_RUN_BTNTEXT) << "run " << i;
    EXPECT_EQ(runs.runs[i].mode, normal.mode) << "run " << i;
    EXPECT_EQ(runs.runs[i].text_color, normal.text_color) << "run " << i;
  }
  for (int i : {0, 2}) EXPECT_EQ(runs.runs[i].flags, 0) << "run " << i;
}

TEST(TooltipText, PercentNBreaksLinesAndALongTextIsNotCut) {
  bool breaks = false;
  std::vector<std::string> lines;
  EXPECT_EQ(fw::mswin::tooltip_text_lines("Short%NA longer line", &breaks, &lines), "Short\r\nA longer line");
  EXPECT_TRUE(breaks);
  EXPECT_EQ(lines, (std::vector<std::string>{"Short", "A longer line"}));
  EXPECT_EQ(fw::mswin::tooltip_text_lines("no break 100%", &breaks, nullptr), "no break 100%");
  EXPECT_FALSE(breaks);
  // Far beyond 256 characters: every line kept whole.
  const std::string a(300, 'a'), b(200, 'b');
  lines.clear();
  const std::string out = fw::mswin::tooltip_text_lines(a + "%N" + b + "%N", &breaks, &lines);
  EXPECT_EQ(out, a + "\r\n" + b + "\r\n");
  EXPECT_EQ(lines, (std::vector<std::string>{a, b, ""}));
}

}  // namespace
