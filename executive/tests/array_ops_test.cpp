// Whole-array operations: clearing a field array, the bounds of inserting
// and deleting occurrences, the transaction manager's move events, and the
// occurrence an element shows.
#include <cstring>
#include <string>
#include <vector>

#include "executive/event_hooks.h"
#include "executive/field_arrays.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/scroll_store.h"
#include "executive/tests/exe_fixture.h"
#include "screen/object_ids.h"

using namespace fwtest;

namespace {

struct TmCall {
  int op, count, flags, occ;
  const void *element;
};
std::vector<TmCall> &tm_calls() {
  static std::vector<TmCall> calls;
  return calls;
}
int record_tm(int op, int count, int flags, int occ, const char *name) {
  tm_calls().push_back({op, count, flags, occ, name});
  return 0;
}

class ArrayOpsTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    tm_calls().clear();
    s = new_screen(20, 40);
    five = add_field(s, 0, 0, 4, 5, "five");     // fields 1-5
    one = add_field(s, 6, 0, 4, 1, "one");       // field 6
    roll = add_field(s, 7, 0, 5, 7, "roll");     // fields 7-13, scrolls to 15
    ASSERT_NE(fld_make_scrolling(roll, 15, 0, 0), nullptr);
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
  }
  void TearDown() override {
    tm_screen_event_hook = nullptr;
    ExecTest::TearDown();
  }
  void fill(const char *name, std::vector<std::string> values) {
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(sm_i_putfield(name, int(i + 1), values[i].c_str()), 0);
  }
  std::vector<std::string> all(const char *name, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
      char buf[256] = "";
      sm_i_getfield(buf, name, i);
      out.push_back(buf);
    }
    return out;
  }
  scr_record *s = nullptr;
  fld_record *five = nullptr, *one = nullptr, *roll = nullptr;
};

TEST_F(ArrayOpsTest, InsertAndDeleteBounds) {
  fill("five", {"a", "b", "c", "d", "e"});
  // Deleting ten at occurrence 3 of five deletes occurrences 3 to 5.
  EXPECT_EQ(sm_i_doccur("five", 3, 10), 3);
  EXPECT_EQ(all("five", 5), (std::vector<std::string>{"a", "b", "", "", ""}));
  // Past the occurrences in use nothing moves, not even a selection.
  ASSERT_EQ(sm_i_bitop("five", 4, BIT_SET, N_SELECTED), 0);
  EXPECT_EQ(sm_i_ioccur("five", 3, 1), 0);
  EXPECT_EQ(sm_i_doccur("five", 3, 1), 0);
  EXPECT_EQ(sm_i_bitop("five", 4, BIT_TST, N_SELECTED), 1);
  ASSERT_EQ(sm_i_bitop("five", 4, BIT_CLR, N_SELECTED), 1);
  EXPECT_EQ(sm_i_doccur("five", 6, 1), -1);  // beyond the maximum
  EXPECT_EQ(sm_i_ioccur("five", 0, 1), -1);
  // Insertion is cut to the free slots (five minus the two in use).
  EXPECT_EQ(sm_i_ioccur("five", 1, 9), 3);
  EXPECT_EQ(all("five", 5), (std::vector<std::string>{"", "", "", "a", "b"}));
  // A single occurrence takes no insertion.
  ASSERT_EQ(sm_n_putfield("one", "x"), 0);
  EXPECT_EQ(sm_i_ioccur("one", 1, 1), 0);
  EXPECT_EQ(all("one", 1), (std::vector<std::string>{"x"}));
  // A scrolling array inserts at most up to its maximum.
  fill("roll", {"1", "2", "3"});
  EXPECT_EQ(sm_i_ioccur("roll", 14, 5), 1);
}

TEST_F(ArrayOpsTest, MovesTellTheTransactionManagerAndCarryTheSelection) {
  fill("five", {"a", "b", "c"});
  ASSERT_EQ(sm_i_bitop("five", 2, BIT_SET, N_SELECTED), 0);
  tm_screen_event_hook = &record_tm;
  EXPECT_EQ(sm_i_ioccur("five", 2, 1), 1);
  ASSERT_EQ(tm_calls().size(), 2u);
  EXPECT_EQ(tm_calls()[0].op, TM_OCC_MOVE);
  EXPECT_EQ(tm_calls()[0].count, 1);
  EXPECT_EQ(tm_calls()[0].occ, 2);
  EXPECT_EQ(tm_calls()[0].element, &five->elems[1]);
  EXPECT_EQ(tm_calls()[1].count, 0);
  EXPECT_EQ(tm_calls()[1].occ, 0);
  EXPECT_EQ(all("five", 4), (std::vector<std::string>{"a", "", "b", "c"}));
  // The selection went with "b"; the opened occurrence is not selected.
  EXPECT_EQ(sm_i_bitop("five", 2, BIT_TST, N_SELECTED), 0);
  EXPECT_EQ(sm_i_bitop("five", 3, BIT_TST, N_SELECTED), 1);
  EXPECT_EQ(sm_i_doccur("five", 1, 2), 2);
  EXPECT_EQ(sm_i_bitop("five", 1, BIT_TST, N_SELECTED), 1);
  EXPECT_EQ(all("five", 3), (std::vector<std::string>{"b", "c", ""}));
}

TEST_F(ArrayOpsTest, ClearingSkipsClearProtectedElementsAndScrollsBack) {
  fill("five", {"a", "b", "c"});
  ASSERT_EQ(sm_i_bitop("five", 1, BIT_SET, N_SELECTED), 0);
  five->elems[1].eflags[2] |= 4;  // CPROTECT on the second element
  EXPECT_EQ(edit_clear_field_array(five, 1), 0);
  EXPECT_EQ(all("five", 3), (std::vector<std::string>{"", "b", ""}));
  EXPECT_EQ(sm_i_bitop("five", 1, BIT_TST, N_SELECTED), 0);

  fill("roll", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"});
  roll->scroll->top_occ = 4;
  EXPECT_EQ(sm_n_clear_array("roll"), 0);
  EXPECT_EQ(roll->scroll->top_occ, 1);
  EXPECT_EQ(sm_n_num_occurs("roll"), 0);
  EXPECT_EQ(all("roll", 12), std::vector<std::string>(12, ""));
}

TEST_F(ArrayOpsTest, OccurrenceAnElementShows) {
  EXPECT_EQ(edit_elem_occurrence(nullptr), 0);
  EXPECT_EQ(edit_elem_occurrence(&five->elems[3]), 4);
  roll->scroll->top_occ = 11;  // scrolled by ten
  EXPECT_EQ(edit_elem_occurrence(&roll->elems[1]), 12);
  roll->scroll->scflags |= SC_CIRCULAR;
  EXPECT_EQ(edit_elem_occurrence(&roll->elems[6]), 2);  // row 7 of 15 after ten
}

TEST_F(ArrayOpsTest, ObjectIdFormsReachTheSameArrays) {
  fill("five", {"a", "b"});
  const int id = obj_id_of(PROP_SPACE_API, five);
  ASSERT_GT(id, 0);
  EXPECT_EQ(edit_obj_max_occurrences(PROP_SPACE_API, id), 5);
  EXPECT_EQ(edit_obj_num_occurrences(PROP_SPACE_API, id), 2);
  EXPECT_EQ(edit_obj_insert_delete(PROP_SPACE_API, id, 1, 1), 1);
  EXPECT_EQ(all("five", 3), (std::vector<std::string>{"", "a", "b"}));
  EXPECT_EQ(edit_obj_clear_array(PROP_SPACE_API, id, 0), 0);
  EXPECT_EQ(edit_obj_num_occurrences(PROP_SPACE_API, id), 0);
  EXPECT_EQ(edit_obj_max_occurrences(PROP_SPACE_API, id + 1000), 0);
  EXPECT_EQ(edit_obj_clear_array(PROP_SPACE_API, id + 1000, 0), -1);
}

TEST_F(ArrayOpsTest, CountsByItemKind) {
  fill("five", {"a", "", "c"});
  EXPECT_EQ(sm_n_num_occurs("five"), 3);
  EXPECT_EQ(sm_n_max_occur("five"), 5);
  EXPECT_EQ(edit_fld_num_occurrences(five), 3);
  fill("roll", {"1", "", "", "", "", "", "", "", "9"});
  EXPECT_EQ(edit_fld_num_occurrences(roll), 9);
  EXPECT_EQ(sm_n_max_occur("roll"), 15);
  EXPECT_EQ(edit_fld_num_occurrences(nullptr), -1);
  EXPECT_EQ(edit_clear_array(nullptr, 0), -1);
  EXPECT_EQ(edit_max_occurrences(nullptr), 0);
}

// A script variable counts its slots as the script language does: up to the
// last one that does not start with a zero byte, blanks included.
TEST_F(ArrayOpsTest, AVariableCountsItsSlotsAsTheScriptLanguageDoes) {
  char data[4 * 5] = {};
  edit_var_slot var{0, 4, 5, data};
  edit_item_ref r;
  edit_ref_init(&r);
  r.kind = REF_VARIABLE;
  r.object = &var;
  EXPECT_EQ(edit_max_occurrences(&r), 4);
  EXPECT_EQ(edit_num_occurrences(&r), 0);
  std::memcpy(data + 5, "ab", 2);
  std::memcpy(data + 10, "   ", 3);
  EXPECT_EQ(edit_num_occurrences(&r), 3);
  EXPECT_EQ(edit_clear_array(&r, 0), 0);
  EXPECT_EQ(edit_num_occurrences(&r), 0);
}

}  // namespace
