// Splitter and pane properties, answered through the splitter component.
#include <string>

#include "display/splitters.h"
#include "screen/tests/props_family_fixture.h"

namespace {

using fwtest::PropCase;

// The base fixture supplies the screen `s`. This class adds the running splitter component and a
// record of each splitter made, so that a test can end early without leaking one.
class SplitterPropsTest : public fwtest::FamilyPropsTest {
 protected:
  void SetUp() override {
    fwtest::FamilyPropsTest::SetUp();
    split_component_start();
  }
  void TearDown() override {
    for (auto it = made.rbegin(); it != made.rend(); ++it) split_free(*it, 1);  // nested ones first
    split_component_stop();
    fwtest::FamilyPropsTest::TearDown();
  }
  // The splitter goes on `made` and is freed by TearDown, so a test must not free it itself.
  split_splitter *make(int rows, int cols) {
    split_splitter *sp = split_new(s, rows, cols);
    EXPECT_NE(sp, nullptr);
    made.push_back(sp);
    return sp;
  }
  // Rows and columns change only under interactive editing.
  static int set_interactive(int id, int property, int value) {
    // The interactive flag is what lets this store through: the table in the first test sets the
    // rows without it and gets PR_E_NO_SET.
    return prop_store_int(PROP_F_INTERACTIVE, id, 0, property, 0, value);
  }
  // Kept in order of creation and freed backwards, so a test that nests splitters must make the
  // outer one first.
  std::vector<split_splitter *> made;
};

TEST_F(SplitterPropsTest, SplitterSettingsAndPanePositions) {
  split_splitter *sp = make(3, 4);
  int id = id_of(OBJ_FRAMESET, sp);
  // Each entry holds a property, the text to store (null only reads), the expected result and the
  // value read afterwards. A refused store leaves the old value.
  const PropCase cases[] = {
      {PR_SPLITTER_ROWS, nullptr, 0, "3"},
      {PR_SPLITTER_COLS, nullptr, 0, "4"},
      {PR_SPLITTER_ROWS, "2", PR_E_NO_SET, "3"},  // not from a script
      {PR_WIDGET_TYPE, nullptr, 0, "110"},
      {PR_NAME, "main_split", 0, "main_split"},
      {PR_SPLITTER, nullptr, PR_E_PROP, nullptr},  // not nested
      {PR_PANE, nullptr, PR_E_PROP, nullptr},
  };
  for (const PropCase &c : cases) fwtest::run_prop_case(id, c);
  EXPECT_EQ(sm_prop_get_int(id, PR_FRAMESET), id_of(OBJ_SCREEN, s));
  // Items count from 1. With three rows, 1 to 3 are valid: an unset item reads as an empty string,
  // while 0 and 4 give null and set the error code.
  EXPECT_EQ(sm_prop_set_m_str(id, PR_SPLITTER_ROW_HEIGHT, 2, "40%"), 0);
  EXPECT_STREQ(sm_prop_get_m_str(id, PR_SPLITTER_ROW_HEIGHT, 2), "40%");
  EXPECT_STREQ(sm_prop_get_m_str(id, PR_SPLITTER_ROW_HEIGHT, 1), "");
  EXPECT_EQ(sm_prop_get_m_str(id, PR_SPLITTER_ROW_HEIGHT, 0), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_get_m_str(id, PR_SPLITTER_ROW_HEIGHT, 4), nullptr);
  EXPECT_EQ(sm_prop_error(), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_set_m_str(id, PR_SPLITTER_COL_WIDTH, 4, "120"), 0);
  EXPECT_STREQ(sm_prop_get_m_str(id, PR_SPLITTER_COL_WIDTH, 4), "120");

  // Panes are numbered row by row from 1, so in a 3 x 4 splitter the pane at row 3, column 4 is (3
  // - 1) * 4 + 4 = 12, stored in cells[11].
  int last = sm_prop_get_m_int(id, PR_MEMBER, 12);
  EXPECT_EQ(last, id_of(OBJ_PANE, &sp->cells[11]));
  // The integer getters return the error code itself in place of a value.
  EXPECT_EQ(sm_prop_get_m_int(id, PR_MEMBER, 13), PR_E_PROP_ITEM);
  EXPECT_EQ(sm_prop_get_int(last, PR_PANE_INDEX), 12);
  EXPECT_EQ(sm_prop_get_int(last, PR_PANE_ROW), 3);
  EXPECT_EQ(sm_prop_get_int(last, PR_PANE_COL), 4);
  EXPECT_EQ(sm_prop_get_int(last, PR_WIDGET_TYPE), 111);
  EXPECT_EQ(sm_prop_get_int(last, PR_SPLITTER), id);
  EXPECT_EQ(sm_prop_set_int(last, PR_PANE_INDEX, 1), PR_E_NO_SET);
  EXPECT_STREQ(sm_prop_get_str(last, PR_NAME), "pane12");
}

TEST_F(SplitterPropsTest, RowsAndColumnsRebuildTheCells) {
  split_splitter *wide = make(1, 2);
  split_splitter *sq = make(2, 2);
  int wid = id_of(OBJ_FRAMESET, wide), sid = id_of(OBJ_FRAMESET, sq);
  EXPECT_EQ(set_interactive(wid, PR_SPLITTER_COLS, 1), PR_E_RANGE_ERR);  // at least two panes
  EXPECT_EQ(wide->cols, 2);
  EXPECT_EQ(set_interactive(sid, PR_SPLITTER_COLS, 17), PR_E_RANGE_ERR);
  // Copied as strings because the rebuild replaces the cells whose names are read here.
  std::string names[4];
  for (int i = 0; i < 4; ++i) names[i] = obj_name(&sq->cells[i]);
  int pane_id = sm_prop_get_m_int(sid, PR_MEMBER, 4);
  EXPECT_EQ(sm_prop_set_str(pane_id, PR_PANE_SCREEN, "orders"), 0);
  EXPECT_EQ(set_interactive(sid, PR_SPLITTER_ROWS, 3), 0);
  // The checks below read cells[4] and cells[5], which exist only once the third row is there.
  ASSERT_EQ(sq->rows, 3);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(obj_name(&sq->cells[i]), names[i]);
  // The pane is looked up again by its place: item 4 is row 2, column 2 both before and after the
  // row is added.
  EXPECT_STREQ(sm_prop_get_str(sm_prop_get_m_int(sid, PR_MEMBER, 4), PR_PANE_SCREEN), "orders");
  std::string fresh5 = obj_name(&sq->cells[4]), fresh6 = obj_name(&sq->cells[5]);
  EXPECT_EQ(fresh5.rfind("pane", 0), 0u);
  EXPECT_NE(fresh5, fresh6);
  for (const std::string &n : names) {
    EXPECT_NE(n, fresh5);
    EXPECT_NE(n, fresh6);
  }
  EXPECT_EQ(set_interactive(sid, PR_SPLITTER_COLS, 1), 0);  // 3 x 1 keeps three panes
  EXPECT_EQ(sq->cols, 1);
  // With two columns this pane had index 1 * 2 + 0 = 2; with one column it has 1 * 1 + 0 = 1.
  EXPECT_EQ(obj_name(&sq->cells[1]), names[2]);  // row 2, column 1 stays
}

TEST_F(SplitterPropsTest, PaneShowingAnObjectRefusesANewScreen) {
  split_splitter *outer = make(1, 2);
  split_splitter *inner = make(2, 1);
  // Nesting is linked from both sides, and the test sets each by hand: the pane points to what it
  // shows, the inner splitter to its pane.
  outer->cells[1].shows = reinterpret_cast<obj_header *>(inner);
  inner->nested_in = &outer->cells[1];
  int pane = id_of(OBJ_PANE, &outer->cells[1]);
  EXPECT_EQ(sm_prop_set_str(pane, PR_PANE_SCREEN, "other"), PR_E_NO_SET);
  EXPECT_EQ(sm_prop_get_int(pane, PR_MEMBER), id_of(OBJ_FRAMESET, inner));
  int iid = id_of(OBJ_FRAMESET, inner);
  EXPECT_EQ(sm_prop_get_int(iid, PR_PANE), pane);
  EXPECT_EQ(sm_prop_get_int(iid, PR_SPLITTER), id_of(OBJ_FRAMESET, outer));
  EXPECT_EQ(sm_prop_get_int(id_of(OBJ_SCREEN, s), PR_PANE), PR_E_PROP);  // not shown in a pane
}

// A screen shown in a pane carries a link to it; the link follows the pane
// when the cell table is rebuilt and is cleared when the pane goes.
TEST_F(SplitterPropsTest, AScreenInAPaneFollowsItThroughARebuild) {
  // The node comes first because the pointer to the extension record is cast straight to this
  // struct.
  struct pane_link {
    ext_node node;
    split_pane *pane;
  };
  split_splitter *sp = make(2, 2);
  scr_record *shown = fwtest::new_screen("shown");
  ASSERT_NE(shown, nullptr);
  auto *link = reinterpret_cast<pane_link *>(ext_get_or_add(shown, 31, sizeof(pane_link)));
  ASSERT_NE(link, nullptr);
  link->pane = &sp->cells[3];
  sp->cells[3].shows = reinterpret_cast<obj_header *>(shown);
  int spid = id_of(OBJ_FRAMESET, sp), scid = id_of(OBJ_SCREEN, shown);
  EXPECT_EQ(sm_prop_get_int(scid, PR_FRAMESET), id_of(OBJ_SCREEN, s));
  EXPECT_EQ(sm_prop_get_int(scid, PR_SPLITTER), spid);
  EXPECT_EQ(prop_store_int(PROP_F_INTERACTIVE, spid, 0, PR_SPLITTER_ROWS, 0, 3), 0);
  // The right side reads `sp->cells` anew, so this holds only if the link was moved to the rebuilt
  // table.
  EXPECT_EQ(link->pane, &sp->cells[3]);
  EXPECT_EQ(sm_prop_get_int(scid, PR_PANE), id_of(OBJ_PANE, &sp->cells[3]));
  EXPECT_EQ(sm_prop_get_int(id_of(OBJ_PANE, &sp->cells[3]), PR_PANE_INDEX), 4);
  EXPECT_EQ(prop_store_int(PROP_F_INTERACTIVE, spid, 0, PR_SPLITTER_COLS, 0, 1), 0);
  EXPECT_EQ(link->pane, nullptr);
  EXPECT_EQ(sm_prop_get_int(scid, PR_PANE), PR_E_PROP);
  // This screen is not in `made` and is not the fixture's own, so the test frees it.
  fwtest::free_screen(shown);
}

}  // namespace
