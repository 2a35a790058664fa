// Data bundles: the bundle list, the sm_ functions and send and receive
// between two screens.
#include <gtest/gtest.h>

#include <string>

#include "executive/bundle_limits.h"
#include "executive/bundles.h"
#include "exe_fixture.h"

namespace {

using namespace fwtest;

// Builds bundles by name, reads them back, and moves field values through them with send and
// receive commands, whole or in chunks. A bundle is a list of items and an item a list of
// occurrences, both numbered from 1. Bundles do not belong to a screen, which lets one screen fill
// a bundle and another empty it; for the same reason the fixture clears the list before and after
// each test. Tests that move fields register their screens in library() and open one before they
// send or receive.
class BundleTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    fw::bundles::reset();
  }
  void TearDown() override {
    fw::bundles::reset();
    ExecTest::TearDown();
  }
  static std::string get(const char *name, int occ) {
    char buf[300];
    return sm_i_getfield(buf, name, occ) < 0 ? "<none>" : buf;
  }
};

TEST_F(BundleTest, BuildsAndReadsItemsAndOccurrences) {
  ASSERT_EQ(sm_create_bundle("ARGS"), 0);
  EXPECT_EQ(sm_append_bundle_data("ARGS", 1, "x"), -1);  // no item yet
  ASSERT_EQ(sm_append_bundle_item("ARGS"), 0);
  ASSERT_EQ(sm_append_bundle_data("ARGS", 1, "/bin/app"), 0);
  // A null text still adds an occurrence: the count becomes 2 and the second one reads as an empty
  // string.
  ASSERT_EQ(sm_append_bundle_data("ARGS", 1, nullptr), 0);
  ASSERT_EQ(sm_append_bundle_item("ARGS"), 0);
  EXPECT_EQ(sm_get_bundle_item_count("ARGS"), 2);
  EXPECT_EQ(sm_get_bundle_occur_count("ARGS", 1), 2);
  // An item without occurrences counts 0, while an item that does not exist counts -1.
  EXPECT_EQ(sm_get_bundle_occur_count("ARGS", 2), 0);
  EXPECT_EQ(sm_get_bundle_occur_count("ARGS", 3), -1);
  EXPECT_STREQ(sm_get_bundle_data("ARGS", 1, 1), "/bin/app");
  EXPECT_STREQ(sm_get_bundle_data("ARGS", 1, 2), "");
  // Occurrences outside 1 to 2 give a null pointer, which keeps them distinct from the empty text
  // of occurrence 2.
  EXPECT_EQ(sm_get_bundle_data("ARGS", 1, 0), nullptr);
  EXPECT_EQ(sm_get_bundle_data("ARGS", 1, 3), nullptr);
  EXPECT_EQ(sm_append_bundle_done("ARGS"), 0);
  EXPECT_EQ(sm_append_bundle_done("args"), -1);  // names are case-sensitive
  EXPECT_EQ(sm_append_bundle_item("nope"), -1);
  EXPECT_EQ(sm_get_bundle_item_count("nope"), -1);
}

// A null name and an empty one mean the same unnamed bundle, so the calls here mix them. Value i
// is stored as occurrence i + 1, which is why occurrence 377 holds "376".
TEST_F(BundleTest, ManyOccurrencesGrowTheItem) {
  sm_create_bundle(nullptr);
  sm_append_bundle_item(nullptr);
  for (int i = 0; i < 500; ++i) ASSERT_EQ(sm_append_bundle_data("", 1, std::to_string(i).c_str()), 0);
  EXPECT_EQ(sm_get_bundle_occur_count(nullptr, 1), 500);
  EXPECT_STREQ(sm_get_bundle_data(nullptr, 1, 377), "376");
}

// The limit starts at 10, so the eleventh bundle, b10, pushes out the oldest, b0. Walking by name
// runs from the newest to the oldest: a null name gives b10, b10 gives b9, and b1, the last, gives
// null, as an unknown name does.
TEST_F(BundleTest, ListKeepsTheNewestUpToTheMaximum) {
  for (int i = 0; i < 11; ++i) sm_create_bundle(("b" + std::to_string(i)).c_str());
  EXPECT_EQ(sm_is_bundle("b0"), 0);
  EXPECT_EQ(sm_is_bundle("b1"), 1);
  EXPECT_STREQ(sm_get_next_bundle_name(nullptr), "b10");
  EXPECT_STREQ(sm_get_next_bundle_name("b10"), "b9");
  EXPECT_EQ(sm_get_next_bundle_name("b1"), nullptr);
  EXPECT_EQ(sm_get_next_bundle_name("unknown"), nullptr);
  // Setting the limit returns the old one, 10, and trims the list at once: b10, b9 and b8 stay, b7
  // and older go.
  EXPECT_EQ(bnd_max_bundles(3), 10);
  EXPECT_EQ(sm_is_bundle("b7"), 0);
  EXPECT_EQ(sm_is_bundle("b8"), 1);
  EXPECT_EQ(bnd_limit(0), 3);
  // A bundle made again under its name moves to the head.
  sm_create_bundle("b8");
  EXPECT_STREQ(sm_get_next_bundle_name(""), "b8");
  EXPECT_EQ(sm_free_bundle("b8"), 0);
  EXPECT_EQ(sm_free_bundle("b8"), -1);
}

TEST_F(BundleTest, SendAndReceiveCarryAFieldBetweenTwoScreens) {
  library()["first"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "x");
    add_field(s, 2, 1, 10, 3, "arr");
    return s;
  };
  library()["second"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "y");
    add_field(s, 2, 1, 10, 5, "list");
    return s;
  };
  ASSERT_EQ(sm_jform("first"), 0);
  sm_n_putfield("x", "hello");
  sm_i_putfield("arr", 1, "a");
  sm_i_putfield("arr", 2, "b");
  // Each entry after the keyword becomes one item: x is item 1, arr item 2 and the literal item 3.
  ASSERT_EQ(sm_send("data x, arr, 'lit'"), 0);
  ASSERT_EQ(sm_get_bundle_item_count(""), 3);
  EXPECT_EQ(sm_get_bundle_occur_count("", 2), 3);  // an array sends every element

  ASSERT_EQ(sm_r_window("second", 0, 0), 0);
  // The targets are filled first, so that an occurrence that receive clears can be told from one
  // it never touched. The array item brings "a", "b" and an empty third value; occurrences 4 and 5
  // get nothing from it and must be emptied.
  for (int i = 1; i <= 5; ++i) sm_i_putfield("list", i, "old");
  ASSERT_EQ(sm_receive("KEEP DATA y, list"), 0);
  EXPECT_EQ(get("y", 1), "hello");
  EXPECT_EQ(get("list", 1), "a");
  EXPECT_EQ(get("list", 2), "b");
  // The occurrences the target held beyond the item are cleared.
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(get("list", i), "") << i;
  EXPECT_EQ(sm_is_bundle(""), 1);  // KEEP

  // ITEM 3 starts the delivery at the third item, so y takes the literal. KEEP is absent, so the
  // bundle is gone afterwards.
  ASSERT_EQ(sm_receive("ITEM 3 DATA y"), 0);
  EXPECT_EQ(get("y", 1), "lit");
  EXPECT_EQ(sm_is_bundle(""), 0);
}

TEST_F(BundleTest, ReceiveErrors) {
  library()["s"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "a");
    add_field(s, 2, 1, 10, 1, "b");
    add_field(s, 3, 1, 10, 1, "c");
    return s;
  };
  ASSERT_EQ(sm_jform("s"), 0);
  // A bundle that does not exist: success, nothing changes.
  EXPECT_EQ(sm_receive("DATA a"), 0);

  sm_create_bundle("two");
  for (int i = 1; i <= 2; ++i) {
    sm_append_bundle_item("two");
    // Each item gets one occurrence, "one" in item 1 and "two" in item 2, so a target's value
    // shows which item filled it.
    sm_append_bundle_data("two", i, i == 1 ? "one" : "two");
  }
  const char *pos = nullptr;
  const char *text = "KEEP BUNDLE 'two' ITEM 0 DATA a";
  // Items count from 1, so with two items both 0 and 3 are out of range. KEEP in these calls
  // leaves the bundle for the cases that follow.
  EXPECT_EQ(bnd_receive(text, &pos), SM_RECEIVE_ITEM_NUMBER);
  // The position points at the keyword ITEM, not at the number after it.
  EXPECT_EQ(pos, std::strstr(text, "ITEM"));
  EXPECT_EQ(bnd_receive("KEEP BUNDLE 'two' ITEM 3 DATA a", nullptr), SM_RECEIVE_ITEM_NUMBER);
  EXPECT_EQ(bnd_receive("KEEP KEEP BUNDLE 'two' DATA a", nullptr), SM_RECEIVE_SYNTAX);
  EXPECT_EQ(bnd_receive("KEEP BUNDLE 'two' DATA nosuch", nullptr), SM_FNUM);
  EXPECT_EQ(bnd_last_error(), SM_FNUM);
  // Two items into three targets: the first two are filled, then overflow;
  // without KEEP the bundle is gone all the same.
  EXPECT_EQ(bnd_receive("bundle 'two' data a, b, c", &pos), SM_RECEIVE_OVERFLOW);
  EXPECT_EQ(get("a", 1), "one");
  EXPECT_EQ(get("b", 1), "two");
  EXPECT_EQ(sm_is_bundle("two"), 0);
}

TEST_F(BundleTest, SendErrorsLeaveNoHalfBundle) {
  library()["s"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 1, "a");
    return s;
  };
  ASSERT_EQ(sm_jform("s"), 0);
  sm_n_putfield("a", "v");
  const char *pos = nullptr;
  const char *text = "BUNDLE 'n' DATA a, nosuch";
  // The first entry is good and the second is not; the whole send must fail without leaving a
  // bundle that holds only the value of a.
  EXPECT_EQ(bnd_send(text, &pos), SM_FNUM);
  EXPECT_EQ(pos, std::strstr(text, "nosuch"));
  EXPECT_EQ(sm_is_bundle("n"), 0);
  // APPEND needs a bundle that exists, and the failed send above left none named n.
  EXPECT_EQ(bnd_send("APPEND BUNDLE 'n' DATA a", &pos), SM_SEND_INVALID_BUNDLE);
  // The second DATA is read as a field name, so the error is an unknown field and not a syntax
  // error.
  EXPECT_EQ(bnd_send("DATA DATA", &pos), SM_FNUM);
  // The text begins after the command's own name; a leading SEND is a syntax error, as is a
  // missing comma between two entries.
  EXPECT_EQ(bnd_send("SEND DATA a", nullptr), SM_SEND_SYNTAX);
  EXPECT_EQ(bnd_send("DATA a b", nullptr), SM_SEND_SYNTAX);
  // A failed append leaves the bundle as it was.
  ASSERT_EQ(bnd_send("BUNDLE 'n' DATA a", nullptr), 0);
  EXPECT_EQ(bnd_send("APPEND BUNDLE 'n' DATA a, nosuch", nullptr), SM_FNUM);
  EXPECT_EQ(sm_get_bundle_item_count("n"), 1);
  EXPECT_EQ(bnd_send("APPEND BUNDLE 'n' DATA 'more'", nullptr), 0);
  EXPECT_EQ(sm_get_bundle_item_count("n"), 2);
  // The successful append has reset the error left by the failed one.
  EXPECT_EQ(bnd_last_error(), 0);
  // A receive without DATA discards the bundle.
  EXPECT_EQ(sm_receive("BUNDLE 'n'"), 0);
  EXPECT_EQ(sm_is_bundle("n"), 0);
}

}  // namespace

namespace {

// A prepared receive delivers a bundle a chunk at a time, each chunk from
// the targets' first occurrence again, as many occurrences as the smallest
// target holds.
TEST_F(BundleTest, ChunkedReceiveDeliversAsMuchAsTheSmallestTargetHolds) {
  // Each item has 5 occurrences and the targets hold 3 and 4, so a chunk is 3 rows. The calls
  // return 3, then 2, then 0 when nothing is left. Each value is written as item and occurrence,
  // so "1.4" in the first row of col1 shows that the second chunk went on at occurrence 4.
  library()["page"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 10, 3, "col1");
    add_field(s, 2, 1, 10, 4, "col2");
    return s;
  };
  ASSERT_EQ(sm_jform("page"), 0);
  ASSERT_EQ(sm_create_bundle("rows"), 0);
  for (int item = 1; item <= 2; ++item) {
    ASSERT_EQ(sm_append_bundle_item("rows"), 0);
    for (int i = 1; i <= 5; ++i)
      ASSERT_EQ(sm_append_bundle_data("rows", item, (std::to_string(item) + "." + std::to_string(i)).c_str()), 0);
  }
  // With 0 as the second argument the call is refused and the error is SM_MALLOC; the same text
  // with 1 is accepted.
  EXPECT_EQ(bnd_receive_prepare("BUNDLE \"rows\" DATA col1, col2", 0), -1);
  EXPECT_EQ(bnd_last_error(), SM_MALLOC);
  ASSERT_EQ(bnd_receive_prepare("BUNDLE \"rows\" DATA col1, col2", 1), 0);
  EXPECT_EQ(get("col1", 1), "") << "nothing copied before the first chunk";
  EXPECT_EQ(bnd_receive_next("rows"), 3);
  EXPECT_EQ(get("col1", 3), "1.3");
  EXPECT_EQ(get("col2", 3), "2.3");
  // Item 2 does have a fourth occurrence, but the chunk stops at 3 rows for both targets, so the
  // columns stay in step.
  EXPECT_EQ(get("col2", 4), "");
  EXPECT_EQ(bnd_receive_next("rows"), 2);
  EXPECT_EQ(get("col1", 1), "1.4");
  EXPECT_EQ(get("col1", 2), "1.5");
  EXPECT_EQ(get("col1", 3), "") << "what the last chunk did not fill is cleared";
  EXPECT_EQ(bnd_receive_next("rows"), 0);
  EXPECT_EQ(sm_is_bundle("rows"), 1) << "the bundle stays after the last chunk";
  // A missing bundle makes prepare fail with the last error at 0, which separates it from a real
  // error such as the unknown field below. bnd_receive_next reports the missing bundle with a code
  // of its own.
  EXPECT_EQ(bnd_receive_prepare("BUNDLE \"none\" DATA col1", 1), -1);
  EXPECT_EQ(bnd_last_error(), 0);
  EXPECT_EQ(bnd_receive_next("none"), SM_SEND_INVALID_BUNDLE);
  EXPECT_EQ(bnd_receive_prepare("BUNDLE \"rows\" DATA nosuch", 1), -1);
  EXPECT_EQ(bnd_last_error(), SM_FNUM);
}

}  // namespace

namespace {

// A scrolling array without a subscript is sent up to the last occurrence
// its store holds, not to its maximum.
TEST_F(BundleTest, AScrollingArrayIsSentAsFarAsItsStoreHolds) {
  library()["sa"] = [] {
    scr_record *s = new_screen();
    fld_record *f = add_field(s, 1, 1, 6, 3, "sa");
    fld_make_scrolling(f, 50, 0, 1);
    return s;
  };
  ASSERT_EQ(sm_jform("sa"), 0);
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(sm_i_putfield("sa", i, std::to_string(i).c_str()), 0);
  ASSERT_EQ(sm_send("BUNDLE \"b\" DATA sa"), 0);
  const int sent = sm_get_bundle_occur_count("b", 1);
  // The count is checked as a range: the five written occurrences must be sent, and the store may
  // hold more than were written, but the maximum of 50 must not be reached.
  EXPECT_GE(sent, 5);
  EXPECT_LT(sent, 50);
  EXPECT_STREQ(sm_get_bundle_data("b", 1, 5), "5");
}

}  // namespace
