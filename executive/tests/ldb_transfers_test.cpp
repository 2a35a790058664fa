// Transfers between local data blocks and screen fields: converted values,
// the only-unchanged rule, word-wrapped texts, and the single-field calls.
#include <gtest/gtest.h>

#include <string>

#include "exe_fixture.h"
#include "executive/entry_exit.h"
#include "executive/field_arrays.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/input_loop.h"
#include "executive/screen_upkeep.h"
#include "executive/local_data_blocks.h"
#include "executive/word_wrap.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

using namespace fwtest;

// The block keeps its dates in this layout, while the screen's "born" and "raw" use the next one.
// 1815-12-10 on the block must therefore read 12/10/1815 on the screen, which a plain copy of the
// text would not give.
constexpr char kYmd[] = "n%4y-%0m-%0d";
constexpr char kMdy[] = "n%m/%d/%4y";

fld_record *dated(scr_record *s, int row, const char *name, const char *format) {
  fld_record *f = add_field(s, row, 1, 10, 1, name);
  if (format) ext_edit_set_str(&f->ext, ED_UDATETIME, format);
  return f;
}

// The wrap flag is kept per element, so it is set on each line of the array and not once on the
// field.
void wrap(fld_record *f) {
  for (int i = 0; i < f->n_elems; ++i) f->elems[i].eflags[1] |= EF1_WORD_WRAP;
}

// The block: dates in one format, a NUMERIC day number, a null value, a
// three-line word-wrapped note and a three-element array.
scr_record *block_screen() {
  scr_record *s = new_screen();
  dated(s, 1, "born", kYmd);
  dated(s, 2, "raw", kYmd);
  fld_record *day = add_field(s, 3, 1, 6, 1, "day");
  // This makes the block hold a day number where the screen's "day" field shows a date, so a
  // transfer has to convert between the two.
  day->elems[0].eflags[0] |= PV_NUMERIC;
  add_field(s, 4, 1, 4, 1, "zeros");
  wrap(add_field(s, 5, 1, 10, 3, "note"));
  add_field(s, 8, 1, 6, 3, "line");
  return s;
}

// Every test starts with "main" as the open form and "blk" loaded as an active block holding
// namesakes of its fields, except "mine". The library maps names to builder functions, so a test
// can register another builder and open that name to get a different screen.
class LdbTransferTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    library()["blk"] = block_screen;
    library()["main"] = [] {
      scr_record *s = new_screen();
      dated(s, 1, "born", kMdy);
      dated(s, 2, "raw", kMdy);
      dated(s, 3, "day", kYmd);
      fld_record *z = add_field(s, 4, 1, 4, 1, "zeros");
      ext_edit_set_str(&z->ext, ED_NULLFLD, "y0");
      wrap(add_field(s, 5, 1, 10, 3, "note"));
      add_field(s, 8, 1, 6, 3, "line");
      add_field(s, 11, 1, 6, 1, "mine");
      return s;
    };
    ASSERT_EQ(sm_jform("main"), 0);
    handle = sm_ldb_load("blk");
    ASSERT_GT(handle, 0);
    // A block is inactive after loading, and sm_allget and sm_lstore pass over inactive blocks, so
    // without this step nothing would be transferred.
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 1), 0);
    screen = exe_current_screen();
    block = ldb_find_by_handle(handle);
    wrap_screen_setup_on(screen);
    wrap_screen_setup_on(block);
  }
  // wrap_screen_setup takes no screen and works on the current one. The given screen is made
  // current for the call and the previous one is put back.
  static void wrap_screen_setup_on(scr_record *s) {
    scr_record *prev = scr_make_current(s);
    wrap_screen_setup();
    scr_make_current(prev);
  }
  static grp_record *screen_group() { return exe_current_screen()->group_table[1]; }
  static std::string get(const char *name, int occ = 1) {
    char buf[300];
    return sm_i_getfield(buf, name, occ) < 0 ? "<none>" : buf;
  }
  std::string in_block(const char *name, int occ = 1) {
    char buf[300];
    return sm_i_ldb_h_getfield(buf, name, occ, handle) < 0 ? "<none>" : buf;
  }
  int handle = 0;
  scr_record *screen = nullptr, *block = nullptr;
};

TEST_F(LdbTransferTest, ValuesAreConvertedForTheReceivingField) {
  ASSERT_EQ(sm_n_ldb_h_putfield("born", handle, "1815-12-10"), 0);
  // Text that cannot be read as a date must arrive as it stands, neither blanked nor refused.
  ASSERT_EQ(sm_n_ldb_h_putfield("raw", handle, "not a date"), 0);
  // Day 0 is 1753-01-01, so 2 becomes 1753-01-03 on the screen and must return as 2 from the
  // store.
  ASSERT_EQ(sm_n_ldb_h_putfield("day", handle, "2"), 0);
  EXPECT_EQ(sm_allget(0), 0);
  EXPECT_EQ(get("born"), "12/10/1815");
  EXPECT_EQ(get("raw"), "not a date");
  EXPECT_EQ(get("day"), "1753-01-03");  // day number 2
  // The block's null value fills the screen's null field with its text.
  EXPECT_EQ(get("zeros"), "0000");
  // And back: the date in the block's format, the day field as a number.
  ASSERT_EQ(sm_n_putfield("born", "1/2/2024"), 0);
  EXPECT_EQ(sm_lstore(), 0);
  EXPECT_EQ(in_block("born"), "2024-01-02");
  EXPECT_EQ(in_block("day"), "2");
}

TEST_F(LdbTransferTest, OnlyUnchangedLeavesModifiedAndFilledOccurrences) {
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_i_ldb_h_putfield("line", i, handle, "blk"), 0);
  ASSERT_EQ(sm_i_putfield("line", 3, "filled"), 0);
  // The put marks the occurrence as modified. With the mark cleared, its text is the only thing
  // left to protect it from the copy.
  sm_i_bitop("line", 3, BIT_CLR, N_MDT);
  ASSERT_EQ(sm_i_bitop("line", 2, BIT_SET, N_MDT), 0);  // modified, though empty
  // Argument 1 asks for the only-unchanged rule. Occurrence 1 is empty and unmarked, so it alone
  // takes the block's value.
  EXPECT_EQ(sm_allget(1), 0);
  EXPECT_EQ(get("line", 1), "blk");
  EXPECT_EQ(get("line", 2), "");
  EXPECT_EQ(get("line", 3), "filled");
}

TEST_F(LdbTransferTest, AScrollingArrayHoldsWhatTheCopyNeeds) {
  library()["rolling"] = [] {
    scr_record *s = new_screen();
    fld_record *f = add_field(s, 1, 1, 6, 3, "line");
    EXPECT_NE(fld_make_scrolling(f, 10, 0, 0), nullptr);
    return s;
  };
  ASSERT_EQ(sm_jform("rolling"), 0);
  fld_record *line = fld_by_name("line", exe_current_screen());
  ASSERT_EQ(sm_i_putfield("line", 8, "eight"), 0);
  ASSERT_EQ(line->scroll->store[SCRL_W_HELD], 8);
  // Only occurrence 2 of the block's three has text. After the copy the scrolling array holds 3
  // occurrences instead of 8, yet counts 2, because the empty third is not counted.
  ASSERT_EQ(sm_i_ldb_h_putfield("line", 2, handle, "two"), 0);
  for (int merge : {0, 1}) {
    SCOPED_TRACE(merge);
    sm_prop_set_int(PR_APPLICATION, PR_KOV70_SCROLLING_MERGE, merge);
    // The array is filled up to occurrence 8 again, so both settings start from the same state and
    // must give the same result.
    ASSERT_EQ(sm_i_putfield("line", 8, "eight"), 0);
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(line->scroll->store[SCRL_W_HELD], 3);
    EXPECT_EQ(get("line", 2), "two");
    EXPECT_EQ(sm_n_num_occurs("line"), 2);
  }
  sm_prop_set_int(PR_APPLICATION, PR_KOV70_SCROLLING_MERGE, 0);
}

TEST_F(LdbTransferTest, WordWrappedTextsTravelWhole) {
  ASSERT_GE(sm_n_pwrap("note", "a short note"), 0);
  // A store between two word-wrapped arrays reports the entry it found.
  EXPECT_EQ(sm_h_ldb_n_fld_store(handle, "note"), 0);
  char buf[64];
  // The sm_n_ww calls name no block, so the block is made current to reach its own "note".
  scr_record *prev = scr_make_current(block);
  EXPECT_EQ(sm_n_ww_read("note", buf, sizeof buf, -1), 12);
  EXPECT_STREQ(buf, "a short note");
  ASSERT_GE(sm_n_pwrap("note", "a much longer text in the block"), 0);
  scr_make_current(prev);
  EXPECT_EQ(sm_h_ldb_n_fld_get(0, handle, "note"), 0);
  // The block keeps the three lines that fit.
  EXPECT_EQ(sm_n_ww_read("note", buf, sizeof buf, -1), 22);
  EXPECT_STREQ(buf, "a much longer text in ");
  EXPECT_EQ(std::string(fld_by_name("note", screen)->elems[1].text, 10), "longer    ");
  // Without any buffer for the copy, nothing changes and the store says so.
  ASSERT_GE(sm_n_pwrap("note", "mine"), 0);
  fw::mem::fail_next_allocations(20);
  EXPECT_EQ(sm_h_ldb_n_fld_store(handle, "note"), -3);
  // The forced failures end here, before the block is read to show that it still has its 22
  // characters.
  fw::mem::fail_next_allocations(0);
  prev = scr_make_current(block);
  EXPECT_EQ(sm_n_ww_length("note"), 22);
  scr_make_current(prev);
}

TEST_F(LdbTransferTest, SingleFieldCallResults) {
  ASSERT_EQ(sm_n_ldb_h_putfield("line", handle, "x"), 0);
  ASSERT_EQ(sm_n_putfield("born", "3/4/2001"), 0);
  const int born = fld_by_name("born", screen)->elems[0].number;
  struct Case { const char *what; int got, want; };
  // The calls run in this order while the list is built, before the first check. The block thus
  // already holds the stored date when the last entry reads it back.
  for (Case c : {Case{"store by handle and number", sm_h_ldb_fld_store(handle, born), 0},
                 Case{"unknown handle", sm_h_ldb_fld_store(handle + 999, born), -4},
                 Case{"unknown block name", sm_n_ldb_n_fld_get(0, "nosuch", "born"), -4},
                 Case{"field the block lacks", sm_n_ldb_n_fld_store("blk", "mine"), -2},
                 Case{"no such field", sm_h_ldb_n_fld_get(0, handle, "nosuch"), -1},
                 Case{"get by name", sm_n_ldb_n_fld_get(0, "blk", "line"), 0},
                 Case{"get by block name and number", sm_n_ldb_fld_get(0, "blk", born), 0}}) {
    EXPECT_EQ(c.got, c.want) << c.what;
  }
  EXPECT_EQ(in_block("born"), "2001-03-04");
  EXPECT_EQ(get("line"), "x");
  // A read-only block is read but never written.
  ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_READ_ONLY, 1), 0);
  ASSERT_EQ(sm_n_putfield("born", "5/6/2007"), 0);
  // The single-field store reports the read-only block with -2, while the whole-screen store below
  // skips it and returns 0.
  EXPECT_EQ(sm_h_ldb_n_fld_store(handle, "born"), -2);
  EXPECT_EQ(sm_lstore(), 0);
  EXPECT_EQ(in_block("born"), "2001-03-04");
  EXPECT_EQ(sm_h_ldb_n_fld_get(0, handle, "born"), 0);
  EXPECT_EQ(get("born"), "3/4/2001");
}

TEST_F(LdbTransferTest, ASingleSelectionGroupAtItemOneTakesTheBlocksSelection) {
  auto with_group = [] {
    scr_record *s = new_screen();
    fld_record *f = add_field(s, 1, 1, 1, 3, nullptr, WT_RADIO);
    auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
    ext_edit_set_str(&g->ext, ED_NAMED, "size");
    g->gflags = GF_SINGLE;
    EXPECT_EQ(scr_append_group(s, g), 0);
    EXPECT_EQ(fld_group_attach(f, g), 0);
    edit_groups_rebuild(s);
    return s;
  };
  // These forms replace the fixture's, so the checks go through the current screen and not through
  // the saved screen pointer.
  library()["gblk"] = with_group;
  library()["main"] = with_group;
  ASSERT_EQ(sm_jform("main"), 0);
  const int h = sm_ldb_load("gblk");
  ASSERT_EQ(sm_ldb_h_state_set(h, LDB_ACTIVE, 1), 0);
  ASSERT_EQ(sm_n_ldb_h_putfield("size", h, "3"), 0);
  char item[8];
  ASSERT_GE(sm_n_ldb_h_getfield(item, "size", h), 0);
  ASSERT_STREQ(item, "3");
  // The screen's first item selected as it started: the group is unchanged.
  sm_select("size", 1);
  // The bit is cleared after the select in both halves, which leaves the selected item, 1 here and
  // 2 below, as the difference under test.
  screen_group()->gflags &= static_cast<uint8_t>(~0x40);
  EXPECT_EQ(sm_allget(1), 0);
  EXPECT_EQ(sm_isselected("size", 3), 1);
  EXPECT_EQ(sm_isselected("size", 1), 0);
  // A selection beyond the first counts as the user's choice.
  sm_select("size", 2);
  screen_group()->gflags &= static_cast<uint8_t>(~0x40);
  EXPECT_EQ(sm_allget(1), 0);
  EXPECT_EQ(sm_isselected("size", 2), 1);
}

}  // namespace
