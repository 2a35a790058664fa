// Occurrence stores and the array operations of the field value API.
#include "executive/field_arrays.h"
#include "executive/scroll_store.h"
#include "executive/tests/exe_fixture.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_core.h"

using namespace fwtest;

namespace {

// These tests write, read, count, insert, delete, copy and clear the occurrences of field arrays,
// both those shown on screen and those scrolled out of sight. Each fixture test starts from a
// fresh active screen with one plain and two scrolling arrays. Values go in through fill and come
// back through all, so a test compares a whole run of occurrences after an operation. The
// MemoryScroll test uses no screen and drives the storage method directly, reusing one request
// record from call to call.
class ArrayTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen(20, 40);
    plain = add_field(s, 0, 0, 4, 3, "plain");   // fields 1-3
    roll = add_field(s, 4, 0, 5, 3, "roll");     // fields 4-6, scrolls to 10
    ASSERT_NE(fld_make_scrolling(roll, 10, 0, 0), nullptr);
    other = add_field(s, 8, 0, 5, 2, "other");   // fields 7-8, scrolls to 6
    ASSERT_NE(fld_make_scrolling(other, 6, 0, 0), nullptr);
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
  }
  std::string get(const char *name, int occ) {
    char buf[256] = "";
    // ASSERT macros need a void function, so a failed read is only recorded here and the test goes
    // on with whatever buf holds, which starts out empty.
    EXPECT_GE(sm_i_getfield(buf, name, occ), 0) << name << "[" << occ << "]";
    return buf;
  }
  void fill(const char *name, std::vector<std::string> values) {
    // Occurrences count from 1, so values[0] goes to occurrence 1. Occurrences past the end of
    // values keep their old contents, which matters when a test fills an array twice.
    for (size_t i = 0; i < values.size(); ++i)
      ASSERT_EQ(sm_i_putfield(name, int(i + 1), values[i].c_str()), 0);
  }
  std::vector<std::string> all(const char *name, int n) {
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) out.push_back(get(name, i));
    return out;
  }
  scr_record *s = nullptr;
  fld_record *plain = nullptr, *roll = nullptr, *other = nullptr;
};

TEST_F(ArrayTest, OffscreenOccurrencesLiveInTheStore) {
  ASSERT_EQ(sm_i_putfield("roll", 2, "two"), 0);
  ASSERT_EQ(sm_i_putfield("roll", 8, "eight"), 0);
  // Element text is blank-padded to the field width, so the comparison takes exactly 5 characters,
  // while sm_i_getfield returns the value without the padding.
  EXPECT_EQ(std::string(roll->elems[1].text, 5), "two  ");
  EXPECT_EQ(get("roll", 8), "eight");
  EXPECT_EQ(get("roll", 9), "");
  edit_item_ref r;
  ASSERT_NE(edit_ref_resolve(&r, "roll", 0, 0, 8, REF_READ), nullptr);
  EXPECT_EQ(r.kind & REF_KIND_MASK, REF_STORED_OCC);
  // An offscreen occurrence has no screen element to point at, so its reference carries data of
  // its own, and edit_ref_free has to run before r is used again. A shown occurrence points
  // straight into the element's text instead.
  EXPECT_TRUE(r.flags & REF_OWNS_DATA);
  edit_ref_free(&r, 0);
  ASSERT_NE(edit_ref_resolve(&r, "roll", 0, 0, 2, REF_READ), nullptr);
  EXPECT_EQ(r.kind & REF_KIND_MASK, REF_SHOWN_OCC);
  EXPECT_EQ(r.data, roll->elems[1].text);
  edit_ref_free(&r, 0);
  // Beyond the maximum nothing resolves.
  EXPECT_EQ(sm_i_putfield("roll", 11, "x"), -1);
  // The count is the highest occurrence holding data, not the number of filled ones: only 2 and 8
  // were written, yet the result is 8.
  EXPECT_EQ(sm_num_occurs(4), 8);
}

TEST_F(ArrayTest, SizesAndCounts) {
  struct Case { const char *name; int size, max; };
  for (const Case &c : {Case{"plain", 3, 3}, Case{"roll", 3, 10}, Case{"other", 2, 6}}) {
    EXPECT_EQ(sm_n_size_of_array(c.name), c.size) << c.name;
    EXPECT_EQ(sm_n_max_occur(c.name), c.max) << c.name;
    EXPECT_EQ(sm_n_num_occurs(c.name), 0) << c.name;
  }
  // Field 5 is the middle element of roll; an element's number stands for its whole array.
  EXPECT_EQ(sm_size_of_array(5), 3);
  // An unknown field has a maximum of 0 but a count of -1, because a count of 0 already means an
  // existing, empty array.
  EXPECT_EQ(sm_max_occur(99), 0);
  EXPECT_EQ(sm_num_occurs(99), -1);
  EXPECT_EQ(sm_n_num_occurs("nosuch"), -1);
  fill("plain", {"a", "", "c"});
  EXPECT_EQ(sm_n_num_occurs("plain"), 3);
  ASSERT_EQ(sm_i_putfield("plain", 3, ""), 0);
  // With "a", "", "c" the count was 3. Blanking occurrence 3 drops it to 1, since the blank at 2
  // no longer has data after it.
  EXPECT_EQ(sm_n_num_occurs("plain"), 1);
}

TEST_F(ArrayTest, ClearArrayEmptiesShownAndStoredOccurrences) {
  // Six values fill the three shown elements and three stored occurrences, so the clear has to
  // reach both places.
  fill("roll", {"1", "2", "3", "4", "5", "6"});
  ASSERT_EQ(sm_n_num_occurs("roll"), 6);
  EXPECT_EQ(sm_n_clear_array("roll"), 0);
  EXPECT_EQ(all("roll", 6), std::vector<std::string>(6, ""));
  EXPECT_EQ(sm_n_num_occurs("roll"), 0);
  EXPECT_EQ(sm_clear_array(99), -1);
}

TEST_F(ArrayTest, InsertAndDeleteInAScrollingArray) {
  fill("roll", {"a", "b", "c", "d", "e"});
  // The result is the number of occurrences inserted. The blanks go in at 2 and 3, so "b" moves
  // from 2 to 4 and crosses from the shown elements into the store.
  EXPECT_EQ(sm_i_ioccur("roll", 2, 2), 2);
  EXPECT_EQ(all("roll", 7), (std::vector<std::string>{"a", "", "", "b", "c", "d", "e"}));
  EXPECT_EQ(sm_n_num_occurs("roll"), 7);
  // This removes "a" and the two blanks, and the stored values move back up into view: 7 in use
  // less 3 leaves 4.
  EXPECT_EQ(sm_i_doccur("roll", 1, 3), 3);
  EXPECT_EQ(all("roll", 5), (std::vector<std::string>{"b", "c", "d", "e", ""}));
  EXPECT_EQ(sm_n_num_occurs("roll"), 4);
  // Inserting more than fits below the maximum keeps only what fits.
  EXPECT_EQ(sm_o_ioccur(4, 9, 5), 1);
  // Occurrences outside 1 to 10 are an error, -1, as distinct from 0, which means a valid request
  // that moved nothing.
  EXPECT_EQ(sm_i_ioccur("roll", 0, 1), -1);
  EXPECT_EQ(sm_i_ioccur("roll", 11, 1), -1);
}

TEST_F(ArrayTest, InsertAndDeleteInAPlainArray) {
  fill("plain", {"x", "y", "z"});
  // A full array has no free slot: nothing moves.
  EXPECT_EQ(sm_i_ioccur("plain", 1, 1), 0);
  EXPECT_EQ(all("plain", 3), (std::vector<std::string>{"x", "y", "z"}));
  fill("plain", {"x", "y", ""});
  // Nothing happens beyond the occurrences in use.
  EXPECT_EQ(sm_i_ioccur("plain", 3, 1), 0);
  // The blank third occurrence is the one free slot, so "x" and "y" can each move down by one
  // without loss.
  EXPECT_EQ(sm_i_ioccur("plain", 1, 1), 1);
  EXPECT_EQ(all("plain", 3), (std::vector<std::string>{"", "x", "y"}));
  EXPECT_EQ(sm_o_doccur(1, 1, 1), 1);
  EXPECT_EQ(all("plain", 3), (std::vector<std::string>{"x", "y", ""}));
  // Deleting past the end is clamped to what lies after the occurrence.
  EXPECT_EQ(sm_i_doccur("plain", 2, 9), 2);
  // From occurrence 2 of 3 only two remain, so the request for 9 becomes 2 and "x" stays.
  EXPECT_EQ(all("plain", 3), (std::vector<std::string>{"x", "", ""}));
}

TEST_F(ArrayTest, CopyArrayClearsExtraTargetOccurrencesAndStopsAtTheTargetMaximum) {
  fill("other", {"o1", "o2", "o3", "o4", "o5"});
  fill("roll", {"r1", "r2"});
  // The target comes first and the source second. The five source values overwrite "r1" and "r2"
  // and run on into roll's store.
  EXPECT_EQ(sm_n_copyarray("roll", "other"), 0);
  EXPECT_EQ(all("roll", 6), (std::vector<std::string>{"o1", "o2", "o3", "o4", "o5", ""}));
  // A shorter target takes only what it can hold.
  EXPECT_EQ(sm_n_copyarray("plain", "roll"), 0);
  EXPECT_EQ(all("plain", 3), (std::vector<std::string>{"o1", "o2", "o3"}));
  // A longer source into a target with more in use clears the rest.
  fill("other", {"n1"});
  // fill wrote only occurrence 1, so "o2" to "o5" are blanked by hand to leave other with one
  // occurrence in use while roll still holds five.
  for (int i = 2; i <= 5; ++i) ASSERT_EQ(sm_i_putfield("other", i, ""), 0);
  EXPECT_EQ(sm_copyarray(4, 7), 0);
  EXPECT_EQ(all("roll", 5), (std::vector<std::string>{"n1", "", "", "", ""}));
  EXPECT_EQ(sm_n_num_occurs("roll"), 1);
  EXPECT_EQ(sm_n_copyarray("roll", "nosuch"), -1);
}

TEST_F(ArrayTest, WordWrapCallsOnArraysThatAreNotWrapped) {
  // The junk shows that the call empties the buffer itself when there is no text to return.
  char buf[32] = "junk";
  EXPECT_EQ(sm_n_gwrap(buf, "plain", sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(sm_n_gwrap(buf, "plain", 0), -1);
  EXPECT_EQ(sm_n_ww_length("plain"), -1);
  EXPECT_EQ(sm_pwrap(1, ""), -1);
  EXPECT_EQ(sm_n_pwrap("plain", ""), 0);
}

// The memory method itself.
TEST(MemoryScroll, ChunksHoldInsertDeleteAndRefuseALengthOfZero) {
  edit_scroll_request q{};
  q.length = 0;
  EXPECT_EQ(sm_mbscroll(&q, SCRL_CREATE), -1);
  q = {};
  q.length = 255;
  q.max = 100;
  ASSERT_EQ(sm_mbscroll(&q, SCRL_CREATE), 0);
  char blank[256];
  // The same blank text serves the hold and insert requests below, as the contents of occurrences
  // that come into being.
  std::memset(blank, ' ', sizeof blank);
  q.text = blank;
  q.count = 10;  // three occurrences per chunk at this length
  EXPECT_EQ(sm_mbscroll(&q, SCRL_HOLD), 10);
  // The caller keeps held up to date: after each successful hold the test stores the new number
  // before the next request.
  q.held = 10;
  char text[256];
  for (int i = 1; i <= 4; ++i) {
    std::memset(text, 'a' + i - 1, sizeof text);
    q.text = text;
    q.occurrence = i;
    q.attr = i;
    ASSERT_EQ(sm_mbscroll(&q, SCRL_PUT), 0);
  }
  q.text = blank;
  q.attr = 0;
  q.occurrence = 2;
  q.count = 5;
  q.in_use = 4;
  // Inserting 5 before occurrence 2 with 4 in use moves b, c and d to 7, 8 and 9. The 9 then in
  // use fit in the 10 held, and the move crosses chunk borders.
  EXPECT_EQ(sm_mbscroll(&q, SCRL_INSERT), 5);
  char out[256];
  q.text = out;
  const char expect[] = "a     bcd";
  for (int i = 1; i <= 9; ++i) {
    q.occurrence = i;
    ASSERT_EQ(sm_mbscroll(&q, SCRL_GET), 0);
    EXPECT_EQ(out[0], expect[i - 1]) << i;
  }
  // Holding fewer and then more gives blanks back, never the old data.
  q.text = blank;
  q.count = 2;
  EXPECT_EQ(sm_mbscroll(&q, SCRL_HOLD), 2);
  q.held = 2;
  q.count = 9;
  EXPECT_EQ(sm_mbscroll(&q, SCRL_HOLD), 9);
  q.held = 9;
  q.text = out;
  // Occurrence 8 held "c" before the shrink to 2, so stale data would show up here.
  q.occurrence = 8;
  ASSERT_EQ(sm_mbscroll(&q, SCRL_GET), 0);
  EXPECT_EQ(out[0], ' ');
  // 50 is below the maximum of 100 but above the 9 held, and it is the held number that limits a
  // read.
  q.occurrence = 50;
  EXPECT_EQ(sm_mbscroll(&q, SCRL_GET), -1);
  // An unknown operation gives 1, which keeps it apart from the -1 of a failed one.
  EXPECT_EQ(sm_mbscroll(&q, 77), 1);
  EXPECT_EQ(sm_mbscroll(&q, SCRL_FREE), 0);
}

}  // namespace

namespace {

TEST_F(ArrayTest, ReferenceTextsWithSubscriptsObjectsAndProperties) {
  // The property registry outlives a single test, so it is emptied here before the core properties
  // are registered and again at the end.
  fw::props::registry_reset();
  ASSERT_EQ(register_core_props(), 0);
  ASSERT_EQ(sm_n_putfield("plain[2]", "p2"), 0);
  EXPECT_EQ(get("plain", 2), "p2");
  ASSERT_EQ(sm_n_putfield("roll[7]", "r7"), 0);
  EXPECT_EQ(get("roll", 7), "r7");
  char buf[256] = "";
  // "#2" names a field by number; field 2 is the second element of plain, so it reads the value
  // put in by subscript above. The result is the text's length.
  EXPECT_EQ(sm_n_getfield(buf, "#2"), 2);
  EXPECT_STREQ(buf, "p2");
  EXPECT_EQ(sm_n_getfield(buf, "plain[[2]]"), 2);
  EXPECT_EQ(sm_i_getfield(buf, "plain[2]", 1), -1);  // a subscript twice
  // A property item of a field, named through its object.
  EXPECT_GT(sm_n_getfield(buf, "roll->max_occurrences"), 0);
  EXPECT_STREQ(buf, "10");
  EXPECT_EQ(sm_n_getfield(buf, "nosuch->max_occurrences"), -1);
  EXPECT_EQ(sm_n_getfield(buf, "roll->no_such_property"), -1);
  fw::props::registry_reset();
}

}  // namespace
