// Scrolling arrays: the occurrence-store methods, stores across a ring,
// moving the window by call and by key, shifting, and the screen-file
// records of scrolling arrays.
#include <climits>
#include <cstdio>
#include <functional>
#include <set>
#include <string>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/field_arrays.h"
#include "executive/input_loop.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "screen/screen_state.h"
#include "screen/sync_tview.h"

using namespace fwtest;

namespace {

using Method = int (*)(edit_scroll_request *, int);

struct MethodStore {
  Method method;
  edit_scroll_request q{};
  char text[256];
  explicit MethodStore(Method m, int length = 6) : method(m) {
    q.length = length;
    q.max = 1000;
    EXPECT_EQ(method(&q, SCRL_CREATE), 0);
  }
  ~MethodStore() { method(&q, SCRL_FREE); }
  void blank() {
    std::memset(text, ' ', sizeof text);
    q.text = text;
    q.attr = 0;
    q.flags = 0;
  }
  int hold(int n) {
    blank();
    q.count = n;
    const int r = method(&q, SCRL_HOLD);
    q.held = r;
    return r;
  }
  void put(int occ, const char *t, int attr = 0, int flags = 0) {
    blank();
    std::memcpy(text, t, std::strlen(t));
    q.occurrence = occ;
    q.attr = attr;
    q.flags = flags;
    ASSERT_EQ(method(&q, SCRL_PUT), 0) << occ;
  }
  std::string get(int occ) {
    std::memset(text, '?', sizeof text);
    q.text = text;
    q.occurrence = occ;
    if (method(&q, SCRL_GET) != 0) return "<none>";
    std::string s(text, size_t(q.length));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
};

// The two built-in methods answer the same ops alike.
class BothMethods : public ::testing::TestWithParam<Method> {};

TEST_P(BothMethods, InsertIsCutToTheFreeOccurrencesAndHoldingAgainGivesBlanks) {
  MethodStore st(GetParam());
  ASSERT_EQ(st.hold(8), 8);
  for (int i = 1; i <= 5; ++i) st.put(i, std::string(1, char('a' + i - 1)).c_str());
  // Eight held, five in use: inserting five at 2 inserts three.
  st.blank();
  st.q.occurrence = 2;
  st.q.count = 5;
  st.q.in_use = 5;
  EXPECT_EQ(st.method(&st.q, SCRL_INSERT), 3);
  std::vector<std::string> got;
  for (int i = 1; i <= 8; ++i) got.push_back(st.get(i));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "", "", "", "b", "c", "d", "e"}));
  // Deleting two at 3 moves the rest down; the tail takes the blank.
  st.blank();
  st.q.occurrence = 3;
  st.q.count = 2;
  st.q.in_use = 8;
  EXPECT_EQ(st.method(&st.q, SCRL_DELETE), 2);
  EXPECT_EQ(st.get(4), "c");
  EXPECT_EQ(st.get(8), "");
  // Holding fewer and then more brings blanks back, never the old data.
  EXPECT_EQ(st.hold(3), 3);
  EXPECT_EQ(st.hold(8), 8);
  EXPECT_EQ(st.get(6), "");
  EXPECT_EQ(st.get(3), "b");
  EXPECT_EQ(st.method(&st.q, 77), 1) << "an unknown op";
}

INSTANTIATE_TEST_SUITE_P(Methods, BothMethods, ::testing::Values(&sm_mbscroll, &edit_vector_scroll));

TEST(VectorScroll, ABlankPutFreesTheOccurrenceAndReadsBackBlank) {
  MethodStore st(&edit_vector_scroll);
  st.hold(4);
  st.put(2, "value", 0x21, 0x40);
  EXPECT_EQ(st.get(2), "value");
  EXPECT_EQ(st.q.attr, 0x21);
  EXPECT_EQ(st.q.flags, 0x40);
  // A longer text replaces the record; a shorter one reuses it blank-filled.
  st.put(2, "a longer");
  st.put(2, "ab");
  EXPECT_EQ(st.get(2), "ab");
  st.put(2, "");
  EXPECT_EQ(st.get(2), "");
  EXPECT_EQ(st.q.attr, 0);
  EXPECT_EQ(st.q.flags, 0);
  // Beyond what is held the vector grows instead of failing.
  EXPECT_EQ(st.get(40), "");
}

TEST(MemoryScroll, ChunksHoldSixtyThreeOccurrencesOfThirteen) {
  // 1008 / (13 + 3) = 63 per chunk: occurrence 63 and 64 lie in two chunks,
  // both read back after a walk from either end.
  MethodStore st(&sm_mbscroll, 13);
  ASSERT_EQ(st.hold(130), 130);
  for (int occ : {1, 63, 64, 126, 127, 130}) st.put(occ, ("o" + std::to_string(occ)).c_str());
  for (int occ : {130, 1, 64, 63, 127, 126}) EXPECT_EQ(st.get(occ), "o" + std::to_string(occ));
  EXPECT_EQ(st.get(131), "<none>");
}

class ScrollTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen(20, 40);
    roll = add_field(s, 2, 0, 6, 4, "roll");   // fields 1-4
    side = add_field(s, 2, 20, 6, 3, "side");  // fields 5-7
    ASSERT_NE(fld_make_scrolling(roll, 30, 0, 3), nullptr);
    ASSERT_NE(fld_make_scrolling(side, 30, 0, 3), nullptr);
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
  }
  void fill(fld_record *f, int n) {
    for (int i = 1; i <= n; ++i)
      ASSERT_EQ(sm_o_putfield(f->elems[0].number, i, ("v" + std::to_string(i)).c_str()), 0);
  }
  std::string get(fld_record *f, int occ) {
    char buf[64] = "";
    sm_o_getfield(buf, f->elems[0].number, occ);
    return buf;
  }
  // Joins both arrays into a ring of synchronised arrays.
  void ring() {
    grp_sync *g = grp_sync_new(s, "pair");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(grp_sync_attach(g, roll), 0);
    ASSERT_EQ(grp_sync_attach(g, side), 0);
  }
  scr_record *s = nullptr;
  fld_record *roll = nullptr, *side = nullptr;
};

TEST_F(ScrollTest, AMemoryStoreOfNoLengthCannotBeCreated) {
  edit_scroll_request q{};
  q.max = 10;
  messages().clear();
  EXPECT_EQ(sm_mbscroll(&q, SCRL_CREATE), -1);
  EXPECT_EQ(q.handle, nullptr);
  ASSERT_FALSE(messages().empty());
  EXPECT_EQ(messages().back(), "Memory based scrolling method cannot be initialized");
}

TEST_F(ScrollTest, DeletingMovesTheInUseBoundExactlyOrLeavesItInexact) {
  fill(roll, 20);
  EXPECT_EQ(scrl_count_used_of(roll->scroll), 20);
  EXPECT_EQ(scrl_store_delete(roll->scroll, 10, 4), 4);
  EXPECT_EQ(roll->scroll->store[SCRL_W_USED], 16);
  EXPECT_EQ(get(roll, 10), "v14");
  // At 18 of the 16 left + 4 blanks held: three go, the bound drops to 17,
  // no longer exact, and counting walks down to the last value.
  fill(roll, 20);
  scrl_count_used_of(roll->scroll);
  EXPECT_EQ(scrl_store_delete(roll->scroll, 18, 4), 3);
  EXPECT_EQ(roll->scroll->store[SCRL_W_USED], 17);
  EXPECT_FALSE(roll->scroll->store[SCRL_W_FLAGS] & SCRL_EXACT);
  EXPECT_EQ(scrl_count_used_of(roll->scroll), 17);
  EXPECT_EQ(get(roll, 17), "v17");
  EXPECT_EQ(get(roll, 18), "");
}

TEST_F(ScrollTest, MovingARingTakesTheCursorAlongAsFarAsTheWindowAllows) {
  ring();
  fill(roll, 12);
  fill(side, 12);
  ASSERT_EQ(sm_gofield(roll->elems[1].number), 0);  // second of four rows
  const int row = s->cursor_row;
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 4, -1), 0);
  EXPECT_EQ(side->scroll->top_occ, 4) << "the ring moves together";
  EXPECT_EQ(s->cur_elem, &roll->elems[0]) << "up one row only";
  EXPECT_EQ(s->cursor_row, row - 1);
  EXPECT_STREQ(roll->elems[0].text, "v4    ");
  EXPECT_STREQ(side->elems[2].text, "v6    ");
  // Back again: the first row's occurrence 4 is now on the fourth row.
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 1, -1), 0);
  EXPECT_EQ(s->cur_elem, &roll->elems[3]);
  EXPECT_EQ(get(roll, 4), "v4");
}

// Walked occurrence by occurrence, a ring goes row by row: from its last
// array on to the next occurrence of its first array, and back.
TEST_F(ScrollTest, TheOccurrenceWalkCrossesARingRowByRow) {
  ring();
  fill(roll, 12);
  fill(side, 12);
  auto shown_occ = [](fld_record *f, const fld_element *e, int occ) {
    return occ ? occ : f->scroll->top_occ + static_cast<int>(e - f->elems);
  };
  const fld_element *last = &side->elems[side->n_elems - 1];
  const int a = shown_occ(side, last, 0);
  int occ = 0;
  int idx = nav_next_field(last->number - 1, &occ, VF_OFFSCREEN | NAV_NO_EDITS, 2);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(s->elem_table[idx]->field, roll);
  EXPECT_EQ(shown_occ(roll, s->elem_table[idx], occ), a + 1);
  // Off screen the walk stays on the row: roll's occurrence goes on to side's.
  const int off = roll->scroll->top_occ + roll->n_elems + 1;
  occ = off;
  idx = nav_next_field(roll->elems[roll->n_elems - 1].number - 1, &occ, VF_OFFSCREEN | NAV_NO_EDITS, 2);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(s->elem_table[idx]->field, side);
  EXPECT_EQ(occ, off);
  // Backward from the first array's first row: the last array's row before.
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 4, -1), 0);
  occ = 0;
  idx = nav_next_field(roll->elems[0].number - 1, &occ, VF_OFFSCREEN | NAV_NO_EDITS, -2);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(s->elem_table[idx]->field, side);
  EXPECT_EQ(shown_occ(side, s->elem_table[idx], occ), 3);
}

TEST_F(ScrollTest, CallsScrollShowAndMapOccurrences) {
  fill(roll, 12);
  EXPECT_EQ(sm_t_scroll(roll->elems[0].number), 1);
  EXPECT_EQ(sm_t_scroll(99), 0);
  // The third of four elements showing occurrence 2 needs no scrolling and
  // cannot show it: the top stays 1 and the element shows 3.
  EXPECT_EQ(sm_ascroll(roll->elems[2].number, 2), 3);
  EXPECT_EQ(roll->scroll->top_occ, 1);
  EXPECT_EQ(sm_ascroll(roll->elems[2].number, 9), 9);
  EXPECT_EQ(roll->scroll->top_occ, 7);
  EXPECT_EQ(edit_occ_to_elem(9, &roll->elems[0]), 3);
  EXPECT_EQ(edit_occ_to_elem(2, &roll->elems[0]), 0);
  EXPECT_EQ(edit_occ_to_elem(31, &roll->elems[0]), -1);
  EXPECT_EQ(sm_ascroll(roll->elems[0].number, 31), -1);
  EXPECT_EQ(sm_n_ascroll("roll", 30), 27) << "the last page";
  EXPECT_EQ(sm_rscroll(roll->elems[0].number, -100), -26);
  EXPECT_EQ(roll->scroll->top_occ, 1);
  EXPECT_EQ(sm_rscroll(roll->elems[0].number, 5), 5);
  // Below the occurrences held the maximum is the held count.
  const int held = roll->scroll->store[SCRL_W_HELD];
  EXPECT_EQ(sm_sc_max(roll->elems[0].number, 2), held);
  EXPECT_EQ(sm_n_sc_max("roll", 50), 50);
  EXPECT_EQ(roll->scroll->max_occurs, 50);
  EXPECT_EQ(sm_sc_max(99, 5), 0);
}

TEST_F(ScrollTest, NextSyncTakesTheSameRowOrTheFirstOfAShorterArray) {
  // A ring linked by hand: a group would give both arrays the same rows.
  roll->scroll->ring_next = side->scroll;
  side->scroll->ring_next = roll->scroll;
  EXPECT_EQ(sm_next_sync(roll->elems[1].number), side->elems[1].number);
  EXPECT_EQ(sm_next_sync(roll->elems[3].number), side->elems[0].number);
  EXPECT_EQ(sm_next_sync(side->elems[2].number), roll->elems[2].number);
  fld_record *plain = add_field(s, 10, 0, 4, 2, "plain");
  EXPECT_EQ(sm_next_sync(plain->elems[0].number), plain->elems[0].number);
}

TEST_F(ScrollTest, PageAndArrowKeysScrollWithinTheHeldOccurrences) {
  fill(roll, 12);
  ASSERT_EQ(sm_gofield(roll->elems[0].number), 0);
  messages().clear();
  // At top 1 there is nothing before: -2 and the message.
  EXPECT_EQ(scrl_key_scroll(KEY_SPGD), -2);
  EXPECT_EQ(messages().size(), 1u);
  EXPECT_EQ(scrl_key_scroll(KEY_SPGU), 0);
  EXPECT_EQ(roll->scroll->top_occ, 4);
  EXPECT_EQ(scrl_key_scroll(KEY_SPGU), 0);
  EXPECT_EQ(scrl_key_scroll(KEY_SPGU), 0);
  EXPECT_EQ(roll->scroll->top_occ, 9) << "the last page of the twelve held";
  // DARR scrolls only from the last row, and at the end ends quietly.
  EXPECT_EQ(scrl_key_scroll(KEY_DARR), -1);
  ASSERT_EQ(sm_gofield(roll->elems[3].number), 0);
  messages().clear();
  EXPECT_EQ(scrl_key_scroll(KEY_DARR), -2);
  EXPECT_TRUE(messages().empty());
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 5, -1), 0);
  ASSERT_EQ(sm_gofield(roll->elems[3].number), 0);
  EXPECT_EQ(scrl_key_scroll(KEY_DARR), 0);
  EXPECT_EQ(roll->scroll->top_occ, 6);
  EXPECT_EQ(edit_elem_occurrence(s->cur_elem), 9);
}

TEST_F(ScrollTest, AdvancingFromTheOnlyFieldScrollsItsArrayOnBeforeWrapping) {
  // A window whose one field is a one-row scrolling array: the tab order
  // finds no other field.
  scr_record *w = new_screen(6, 20);
  fld_record *one = add_field(w, 1, 1, 6, 1, "one");
  ASSERT_NE(fld_make_scrolling(one, 10, 0, 1), nullptr);
  ASSERT_EQ(exe_window_push(w, w, 0, 0, 1), 0);
  edit_name_index_build(w);
  exe_screen_start(1);
  fill(one, 3);
  ASSERT_EQ(sm_gofield(one->elems[0].number), 0);
  int key = 'x';  // a full field tabs on by itself
  EXPECT_EQ(inp_key_advance(&key, 0), INP_HANDLED);
  EXPECT_EQ(one->scroll->top_occ, 2);
  EXPECT_EQ(edit_elem_occurrence(w->cur_elem), 2);
  EXPECT_EQ(get(one, 2), "v2");
}

TEST_F(ScrollTest, ACircularArrayHoldingAllWrapsAroundAtEitherEnd) {
  ASSERT_EQ(sm_sc_max(roll->elems[0].number, 12), 12);
  roll->scroll->scflags |= SC_CIRCULAR;
  fill(roll, 12);
  ASSERT_EQ(sm_gofield(roll->elems[0].number), 0);
  EXPECT_EQ(scrl_key_scroll(KEY_SPGD), 0);
  EXPECT_EQ(roll->scroll->top_occ, 9);
  EXPECT_EQ(edit_elem_occurrence(s->cur_elem), 12);
  EXPECT_EQ(scrl_key_scroll(KEY_SPGU), 0);
  EXPECT_EQ(roll->scroll->top_occ, 1);
  EXPECT_EQ(edit_elem_occurrence(s->cur_elem), 1);
  // Beyond the maximum a circular array that holds everything wraps.
  EXPECT_EQ(scrl_set_top_wrapped(roll->scroll, 13), roll->elems[0].number);
  EXPECT_EQ(roll->scroll->top_occ, 1);
  EXPECT_EQ(scrl_set_top_wrapped(roll->scroll, 0), roll->elems[3].number);
  EXPECT_EQ(roll->scroll->top_occ, 9);
}

// A scrolling method that cannot hold more than a few occurrences.
int g_cap = 0;
int capped(edit_scroll_request *q, int op) {
  if (op == SCRL_HOLD && q->count > g_cap) {
    q->count = g_cap;
    return sm_mbscroll(q, op);
  }
  return sm_mbscroll(q, op);
}

// Rings "roll" with an array whose store holds at most 8 occurrences.
class CappedRingTest : public ScrollTest {
 protected:
  void SetUp() override {
    ScrollTest::SetUp();
    small = add_field(s, 10, 0, 6, 4, "small");
    g_cap = 8;
    ASSERT_EQ(reg_install_single(DFLT_SCROLL_FUNC, reinterpret_cast<reg_func>(&capped)), 0);
    ASSERT_NE(fld_make_scrolling(small, 30, 0, 3), nullptr);
    reg_install_single(DFLT_SCROLL_FUNC, nullptr);
    grp_sync *g = grp_sync_new(s, "pair");
    ASSERT_EQ(grp_sync_attach(g, roll), 0);
    ASSERT_EQ(grp_sync_attach(g, small), 0);
  }
  fld_record *small = nullptr;
};

TEST_F(CappedRingTest, ARingThatCannotGrowKeepsItsSmallestCountAndItsView) {
  EXPECT_EQ(scrl_ring_alloc(roll->scroll, 20), -1);
  EXPECT_EQ(roll->scroll->store[SCRL_W_HELD], 8);
  EXPECT_EQ(small->scroll->store[SCRL_W_HELD], 8);
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 3, -1), 0);
  EXPECT_EQ(scrl_set_top(roll->elems[0].number, 10, -1), -1);
  EXPECT_EQ(roll->scroll->top_occ, 3);
  EXPECT_EQ(small->scroll->top_occ, 3);
  // Neither does a write beyond it grow one array of the ring alone.
  sm_o_putfield(roll->elems[0].number, 12, "far");
  EXPECT_EQ(get(roll, 12), "");
  EXPECT_EQ(roll->scroll->store[SCRL_W_HELD], 8);
  EXPECT_EQ(small->scroll->store[SCRL_W_HELD], 8);
}

TEST_F(CappedRingTest, AWriteBeyondWhatTheRingCanHoldFailsAndWritesNothing) {
  const int n = roll->elems[0].number;
  const struct {
    const char *writer;
    std::function<int(int occ)> put;
  } writers[] = {
      {"sm_o_putfield", [&](int occ) { return sm_o_putfield(n, occ, "far"); }},
      {"sm_i_putfield", [&](int occ) { return sm_i_putfield("roll", occ, "far"); }},
      {"sm_o_itofield", [&](int occ) { return sm_o_itofield(n, occ, 42); }},
  };
  for (const auto &w : writers) {
    SCOPED_TRACE(w.writer);
    EXPECT_EQ(w.put(12), -1);
    EXPECT_EQ(get(roll, 12), "");
    EXPECT_EQ(roll->scroll->store[SCRL_W_HELD], 8);
    EXPECT_EQ(sm_num_occurs(n), 0);
    // Within what the ring holds, an occurrence out of view is written.
    EXPECT_EQ(w.put(8), 0);
    EXPECT_NE(get(roll, 8), "");
    ASSERT_EQ(sm_o_putfield(n, 8, ""), 0);
  }
}

TEST_F(ScrollTest, ClearingARingKeepsProtectedOccurrences) {
  fill(roll, 10);
  // Occurrence 7 is protected against clearing.
  ASSERT_GE(sm_o_bitop(roll->elems[0].number, 7, BIT_SET, N_CPROTECT), 0);
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 5, -1), 0);
  EXPECT_EQ(scrl_ring_clear(roll->scroll, SCRL_CLEAR_SELF), 0);
  EXPECT_EQ(roll->scroll->top_occ, 1);
  EXPECT_EQ(get(roll, 6), "");
  EXPECT_EQ(get(roll, 7), "v7");
  EXPECT_EQ(get(roll, 8), "");
  EXPECT_EQ(get(roll, 2), "v2") << "the shown occurrences are not the ring's to clear";
  EXPECT_EQ(scrl_ring_insdel(roll->scroll, 2, 2), 2);
  EXPECT_EQ(get(roll, 4), "v2");
  EXPECT_EQ(get(roll, 9), "v7");
}

TEST_F(ScrollTest, NewOccurrencesTakeTheLiteralsOfOccurrenceOne) {
  roll->scroll->elem_flags[0] = static_cast<uint8_t>((roll->scroll->elem_flags[0] & ~0x0F) | 1);  // digits only
  ASSERT_EQ(sm_o_putfield(roll->elems[0].number, 1, "12-34"), 0);
  ASSERT_EQ(sm_o_putfield(roll->elems[0].number, 5, "56/78"), 0);
  // Scrolled on, the first element shows occurrence 5, not 1.
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 5, -1), 0);
  edit_item_ref ref;
  ASSERT_NE(scrl_blank_ref(&ref, roll->scroll), nullptr);
  EXPECT_EQ(std::string(ref.data, 6), "  -   ");
  edit_ref_free(&ref, 0);
}

TEST_F(ScrollTest, ClearingAGroupedArrayForgetsSelectionsBeyondWhatIsLeft) {
  grp_record *g = add_group(s, "g");
  join_group(roll, g);
  auto *link = reinterpret_cast<fld_group_link *>(ext_find(&roll->ext, EXT_GROUP_LINK));
  ASSERT_NE(link, nullptr);
  fill(roll, 10);
  struct Case {
    int first, last, want_first, want_last;
  } cases[] = {{2, 9, 2, 4}, {6, 9, 0, 0}, {1, 3, 1, 3}};
  for (const Case &c : cases) {
    link->sel_first = c.first;
    link->sel_last = c.last;
    ASSERT_EQ(scrl_ring_clear(roll->scroll, SCRL_CLEAR_SELF), 0);
    EXPECT_EQ(link->sel_first, c.want_first) << c.first << ".." << c.last;
    EXPECT_EQ(link->sel_last, c.want_last) << c.first << ".." << c.last;
  }
}

TEST_F(ScrollTest, IndicatorsAreStillMarkedWhileMarkersAreDown) {
  fill(roll, 10);
  s->sflags |= SF_MARKS_DOWN;
  roll->state_flags = 0;
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 3, -1), 0);
  EXPECT_TRUE(roll->state_flags & 0x20) << "marked for recomputing";
  edit_scroll_ind_update(roll);
  EXPECT_TRUE(roll->state_flags & 0x02) << "then only drawn";
  // A shift scale follows its offset all the same.
  fld_record *wide = add_field(s, 12, 5, 10, 1, "wide");
  ASSERT_EQ(edit_fld_add_shift(wide, 30, 4), 0);
  edit_shift_rec(wide)->flags |= 0x01;
  edit_name_index_build(s);
  EXPECT_EQ(sm_oshift(wide->elems[0].number, 20), 20);
  EXPECT_EQ(edit_shift_rec(wide)->scale_pos, (7 * 20 + 10) / 20);
  s->sflags &= ~SF_MARKS_DOWN;
}

// Clearing an array that shows its first occurrences has its marks of more
// occurrences worked out again (what it still holds decides them).
TEST_F(ScrollTest, ClearingAnArrayAtItsTopMarksItsIndicatorsForRecomputing) {
  fill(roll, 10);
  edit_scroll_ind_update(roll);
  ASSERT_FALSE(roll->state_flags & 0x20);
  ASSERT_EQ(sm_1clear_array(roll->elems[0].number), 0);
  EXPECT_TRUE(roll->state_flags & 0x20) << "marked for recomputing";
  EXPECT_EQ(get(roll, 7), "");
}

TEST_F(ScrollTest, ShiftingIsClampedAndStepsByKey) {
  fld_record *wide = add_field(s, 12, 5, 10, 1, "wide");
  ASSERT_EQ(edit_fld_add_shift(wide, 30, 4), 0);
  edit_name_index_build(s);
  const int n = wide->elems[0].number;
  EXPECT_EQ(sm_t_shift(n), 1);
  EXPECT_EQ(sm_t_shift(roll->elems[0].number), 0);
  EXPECT_EQ(sm_oshift(n, 100), 20);
  EXPECT_EQ(sm_oshift(n, 100), 0);
  EXPECT_EQ(sm_n_oshift("wide", -255), -20);
  ASSERT_EQ(sm_gofield(n), 0);
  EXPECT_EQ(edit_shift_step(KEY_LSHF), 1);
  EXPECT_EQ(sm_sh_off() - sm_disp_off(), 4);
  wide->cursor_offset = 9;
  EXPECT_EQ(edit_shift_step(KEY_RARR), 1);
  EXPECT_EQ(sm_sh_off(), 8 + 9 + 1 - 4) << "the cursor moves one data position right";
  EXPECT_EQ(edit_shift_step(KEY_RSHF), 1);
  EXPECT_EQ(edit_shift_step(KEY_RSHF), 1);
  EXPECT_EQ(edit_shift_step(KEY_RSHF), 0) << "already at the start";
}

TEST_F(ScrollTest, RingValidationRunsRowByRowFromTheRightArray) {
  for (int i = 0; i < 4; ++i) roll->elems[i].eflags[0] |= EF0_REQUIRED;
  roll->scroll->elem_flags[0] |= EF0_REQUIRED;
  fill(roll, 5);
  scrl_store_hold(roll->scroll, 8);
  EXPECT_EQ(scrl_ring_validate(roll->scroll, 1, 5), 0);
  EXPECT_EQ(scrl_ring_validate(roll->scroll, 5, 8), -1) << "occurrence 6 is required and empty";
  // Another array's rows are validated from the ring's first (from 1) or
  // last (later rows) array only.
  roll->scroll->ring_next = side->scroll;
  side->scroll->ring_next = roll->scroll;
  EXPECT_EQ(scrl_ring_validate(roll->scroll, 5, 8), 0) << "not the ring's last array";
  EXPECT_EQ(scrl_ring_validate(side->scroll, 5, 8), -1);
  // A template protected from validation excuses the stored rows.
  roll->scroll->elem_flags[2] |= PROT_VALID;
  EXPECT_EQ(scrl_ring_validate(side->scroll, 5, 8), 0);
}

TEST_F(ScrollTest, IndicatorBytesFollowTheTopThePlacementAndTheScale) {
  const int saved_options = sm_option(29, 15);  // IND_BOTH
  const int saved = sm_option(30, 768);         // IND_FLDCENTER: column (6 - 1) / 2
  edit_scroll_ind_init(roll);
  fill(roll, 10);
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 3, -1), 0);
  edit_scroll_ind_update(roll);
  // Column 0 has no free cell to its left (the screen's edge).
  EXPECT_EQ(roll->scroll->ind[0], 0);
  for (int col = 1; col < 6; ++col) {
    const int want = col == 2 ? (IND_CELL_BEFORE | IND_CELL_AFTER | IND_MORE_BEFORE | IND_MORE_AFTER)
                              : (IND_CELL_BEFORE | IND_CELL_AFTER);
    EXPECT_EQ(roll->scroll->ind[col], want) << col;
  }
  sm_option(30, saved);
  sm_option(29, saved_options);
  // A scale: four rows holding 26 at the last top 23 stand at
  // ((4 - 3) * 22 + 22 / 2) / 22 = 1; three rows show no position.
  roll->scroll->scflags |= SC_SCALE;
  edit_scroll_ind_init(roll);
  scrl_store_hold(roll->scroll, 26);
  ASSERT_EQ(scrl_set_top(roll->elems[0].number, 23, -1), 0);
  edit_scroll_ind_update(roll);
  EXPECT_EQ(roll->scroll->scale_pos, 1);
  side->scroll->scflags |= SC_SCALE;
  edit_scroll_ind_init(side);
  edit_scroll_ind_update(side);
  EXPECT_EQ(side->scroll->scale_pos, IND_SCALE_NONE);
  // Elements side by side cannot show a scale: the flag goes.
  fld_record *across = add_field(s, 14, 0, 3, 2, "across");
  across->elems[1].row = 14;
  across->elems[1].col = 10;
  ASSERT_NE(fld_make_scrolling(across, 9, SC_SCALE, 1), nullptr);
  edit_scroll_ind_init(across);
  EXPECT_FALSE(across->scroll->scflags & SC_SCALE);
}

TEST_F(ScrollTest, AGridWithAVerticalBarGivesItsMembersAScale) {
  obj_box *b = scr_box_new(s, 10, 0, 17, 30, 7);  // six rows inside the frame
  b->bflags = static_cast<uint16_t>((b->bflags & ~BF_KIND_BITS) | BF_GRID);
  ASSERT_EQ(grid_descriptor_create(b), 0);
  fld_record *col = add_field(s, 19, 0, 6, 1, "col");
  ASSERT_EQ(grid_add_member(b, col, -1), 0);
  ASSERT_NE(col->scroll, nullptr);
  ASSERT_EQ(col->n_elems, 6);
  grid_descriptor_get(b)->vert_scroll_bar = 1;
  edit_name_index_build(s);
  edit_scroll_ind_init(col);
  scrl_store_hold(col->scroll, 26);
  ASSERT_EQ(scrl_set_top(col->elems[0].number, 11, -1), 0);
  edit_scroll_ind_update(col);
  EXPECT_EQ(col->scroll->scale_pos, 2) << "((6 - 3) * 10 + 20 / 2) / 20";
  // Without the bar the member shows arrows.
  grid_descriptor_get(b)->vert_scroll_bar = 0;
  edit_scroll_ind_init(col);
  edit_scroll_ind_update(col);
  EXPECT_EQ(col->scroll->scale_pos, 0);
}

// Screen-file records of scrolling arrays, read into the current screen.
class ScrollRecordTest : public ScrollTest {
 protected:
  using Bytes = std::vector<uint8_t>;
  static void put16(Bytes &b, int v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
  }
  template <class F>
  int read(const Bytes &b, F reader) {
    cfile *st = cf_open_memory_data(b.data(), static_cast<int>(b.size()));
    if (!st) return -99;
    const int r = reader(st);
    cf_close(st, 0);
    return r;
  }
  int read13(const Bytes &data, int count) {
    cf_record_header h{};
    h.short_form = 1;
    h.type = 13;
    h.length = static_cast<long>(data.size()) + 6;
    h.count = static_cast<uint16_t>(count);
    return read(data, [&](cfile *st) { return scrl_read_scroll_records(st, &h); });
  }
  int read22(const Bytes &data, int count) {
    cf_record_header h{};
    h.type = 22;
    h.count = static_cast<uint16_t>(count);
    return read(data, [&](cfile *st) { return scrl_read_initial_texts(st, &h, static_cast<int>(data.size())); });
  }
};

TEST_F(ScrollRecordTest, ScrollSettingsMakeArraysScrollAndFieldsShift) {
  fld_record *plain = add_field(s, 12, 0, 5, 3, "plain");
  fld_record *wide = add_field(s, 16, 0, 8, 1, "wide");
  Bytes b;
  put16(b, plain->elems[0].number);
  put16(b, 0);  // unlimited
  b.insert(b.end(), {2, 0x21 | 0x04, 5, 0});
  put16(b, wide->elems[0].number);
  put16(b, 0);
  b.insert(b.end(), {0, 0, 20, 3});  // shifts over 20, does not scroll
  ASSERT_EQ(read13(b, 2), 0);
  ASSERT_NE(plain->scroll, nullptr);
  EXPECT_EQ(plain->scroll->max_occurs, INT_MAX);
  EXPECT_EQ(plain->scroll->incr, 2);
  EXPECT_EQ(plain->scroll->scflags, 0x21) << "the in-use bit is cleared on reading";
  EXPECT_EQ(wide->scroll, nullptr);
  fld_shift_info *sh = edit_shift_rec(wide);
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->max_length, 20);
  EXPECT_EQ(sh->incr, 3);
  EXPECT_EQ(std::strlen(wide->elems[0].text), 20u);
  // A shift length below the display is no shift: the element keeps its
  // buffer and the field gets no window to shift.
  fld_record *narrow = add_field(s, 18, 0, 8, 1, "narrow");
  Bytes small;
  put16(small, narrow->elems[0].number);
  put16(small, 0);
  small.insert(small.end(), {0, 0, 3, 1});
  ASSERT_EQ(read13(small, 1), 0);
  EXPECT_EQ(edit_shift_rec(narrow), nullptr);
  // A record shorter than its count says is refused.
  EXPECT_EQ(read13(Bytes(b.begin(), b.begin() + 10), 2), -1);
}

TEST_F(ScrollRecordTest, OldSyncGroupsLeaveOutArraysOfAnotherHeight) {
  fld_record *same = add_field(s, 12, 0, 5, 4, "same");
  Bytes b;
  for (int n : {roll->elems[0].number, side->elems[0].number, same->elems[0].number, roll->elems[0].number})
    put16(b, n);
  put16(b, 0);  // an empty group
  ASSERT_EQ(read(b, [](cfile *st) { return grp_sync_read_old(st, 2); }), 0);
  ASSERT_NE(roll->scroll->sync, nullptr);
  EXPECT_EQ(same->scroll->sync, roll->scroll->sync);
  EXPECT_EQ(side->scroll->sync, nullptr) << "three rows against four";
  // A list that never closes is an error.
  Bytes open;
  put16(open, roll->elems[0].number);
  put16(open, side->elems[0].number);
  EXPECT_EQ(read(open, [](cfile *st) { return grp_sync_read_old(st, 1); }), -1);
  // A count beyond the record's groups is an error at the record's end, not
  // tens of thousands of empty groups (a damaged form took minutes).
  Bytes one;
  put16(one, 0);
  EXPECT_EQ(read(one, [](cfile *st) { return grp_sync_read_old(st, 65535); }), -1);
  EXPECT_EQ(read(Bytes{0}, [](cfile *st) { return grp_sync_read_old(st, 3); }), -1);  // half a number
}

// A form of thousands of unnamed groups names them as one at a time would,
// past names in use, while reading each name of the screen about once: the
// names read grow with the groups, not with their square.
TEST_F(ScrollRecordTest, ManyUnnamedOldSyncGroupsAreNamedInLinearTime) {
  add_field(s, 12, 0, 5, 4, "sync2");
  const int groups = 5000;
  const uint64_t before = fw::screen::state().name_reads;
  ASSERT_EQ(read(Bytes(2 * groups, 0), [](cfile *st) { return grp_sync_read_old(st, groups); }), 0);
  const uint64_t reads = fw::screen::state().name_reads - before;
  EXPECT_LE(reads, 2u * groups) << "names read for " << groups << " groups";
  uint32_t kind = 0;
  ASSERT_NE(obj_find_by_name("sync2", s, &kind), nullptr);
  EXPECT_EQ(kind, OBJ_FIELD);
  std::set<grp_sync *> distinct;
  for (int n : {1, 3, 4, groups + 1}) distinct.insert(grp_sync_by_name(("sync" + std::to_string(n)).c_str(), s));
  EXPECT_EQ(distinct.size(), 4u);
  EXPECT_EQ(distinct.count(nullptr), 0u);
  EXPECT_EQ(obj_find_by_name(("sync" + std::to_string(groups + 2)).c_str(), s, nullptr), nullptr);
  int made = 0;
  for (grp_sync *g = scr_sync_first(s); g; g = g->next) ++made;
  EXPECT_EQ(made, groups);
}

TEST_F(ScrollRecordTest, InitialTextsGoToTheirOccurrences) {
  Bytes b;
  auto entry = [&](int field, int occ, const std::string &text) {
    put16(b, static_cast<int>(text.size()) + 7);
    put16(b, field);
    put16(b, occ);
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
  };
  entry(roll->elems[0].number, 9, "nine");
  entry(side->elems[0].number, 2, "two");
  ASSERT_EQ(read22(b, 2), 0);
  EXPECT_EQ(get(roll, 9), "nine");
  EXPECT_EQ(get(side, 2), "two");
  // Occurrence 0 of a shifting field is laid over what the element holds,
  // from the display length on.
  fld_record *wide = add_field(s, 16, 0, 8, 1, "wide");
  Bytes shift;
  put16(shift, wide->elems[0].number);
  put16(shift, 0);
  shift.insert(shift.end(), {0, 0, 20, 1});
  ASSERT_EQ(read13(shift, 1), 0);
  std::memcpy(wide->elems[0].text, "abc", 3);
  b.clear();
  entry(wide->elems[0].number, 0, "XYZ");
  ASSERT_EQ(read22(b, 1), 0);
  EXPECT_EQ(std::string(wide->elems[0].text).substr(0, 11), "abc     XYZ");
  // The texts of a word-wrapped array become one text: a blank line of the
  // width for occurrence 2 and the rest of the first line between them.
  fld_record *memo = add_field(s, 20, 0, 10, 3, "memo");
  for (int i = 0; i < 3; ++i) memo->elems[i].eflags[1] |= EF1_WORD_WRAP;
  ASSERT_NE(fld_make_scrolling(memo, 20, 0, 1), nullptr);
  b.clear();
  entry(memo->elems[0].number, 1, "abc");
  entry(memo->elems[0].number, 3, "def");
  ASSERT_EQ(read22(b, 2), 0);
  char text[128] = "";
  ASSERT_GE(sm_gwrap(text, memo->elems[0].number, sizeof text), 0);
  EXPECT_EQ(std::string(text), "abc" + std::string(17, ' ') + "def");
  // An entry longer than the record is damage.
  Bytes bad;
  put16(bad, 40);
  put16(bad, 1);
  put16(bad, 1);
  EXPECT_EQ(read22(bad, 1), -1);
}

}  // namespace
