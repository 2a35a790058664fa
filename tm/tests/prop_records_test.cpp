// TM property records in an object's edit list: reading, placement of
// appended and stored records, deletion, and the records of other types.
#include <cstring>
#include <string>
#include <vector>

#include "screen/edits.h"
#include "tm/tests/tm_fixture.h"

namespace fw::tm::test {
namespace {

class PropRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name record, a TM record of property 7, another edit.
    const uint8_t start[] = {5, 1, 'a', 'b', 'c', 6, '<', 7, 'x', '1', 0, 3, 26, 'z', 0};
    ASSERT_EQ(ext_edits_replace(&list_, start, sizeof start), 0);
  }
  void TearDown() override { ext_free_chain(list_); }
  // The list as text: one entry per record, "type:number:text" for TM
  // records, "type" for others.
  std::string shape() {
    std::string out;
    for (const uint8_t *p = ext_edits_of(&list_); p[0] >= 2; p += p[0]) {
      if (!out.empty()) out += ' ';
      if (p[1] == '<') out += "<" + std::to_string(p[2]) + ":" + reinterpret_cast<const char *>(p + 3);
      else out += std::to_string(p[1]);
    }
    return out;
  }
  ext_node *list_ = nullptr;
};

TEST_F(PropRecords, AppendsGoAfterTheirNumberElseAfterTheTmRecordsElseAtTheEnd) {
  EXPECT_EQ(tm_prop_append(&list_, 9, "n9"), 0);
  EXPECT_EQ(shape(), "1 <7:x1 <9:n9 26");
  EXPECT_EQ(tm_prop_append(&list_, 7, "x2"), 1);
  EXPECT_EQ(shape(), "1 <7:x1 <7:x2 <9:n9 26");
  EXPECT_EQ(tm_prop_append(&list_, 7, ""), -1);
  EXPECT_STREQ(tm_prop_text(&list_, 7, 1), "x2");
  EXPECT_EQ(tm_prop_text(&list_, 7, 2), nullptr);
  EXPECT_EQ(tm_prop_count(&list_, 7), 2);
  EXPECT_EQ(tm_prop_count(&list_, 8), 0);
  // Without any TM record the first goes at the end.
  ext_node *bare = nullptr;
  const uint8_t only_name[] = {3, 1, 'q', 0};
  ASSERT_EQ(ext_edits_replace(&bare, only_name, sizeof only_name), 0);
  EXPECT_EQ(tm_prop_append(&bare, 3, "t"), 0);
  const uint8_t *p = ext_edits_of(&bare);
  EXPECT_EQ(p[3], 5);
  EXPECT_EQ(p[4], '<');
  ext_free_chain(bare);
}

TEST_F(PropRecords, PutReplacesDeletesOrAppendsTheNextOccurrenceOnly) {
  ASSERT_EQ(tm_prop_append(&list_, 7, "x2"), 1);
  // The next occurrence is appended; one past it is refused.
  EXPECT_EQ(tm_prop_put(&list_, 7, "x3", 2), 0);
  EXPECT_EQ(tm_prop_put(&list_, 7, "x5", 4), -1);
  EXPECT_EQ(shape(), "1 <7:x1 <7:x2 <7:x3 26");
  // The same text changes nothing; another replaces in place.
  EXPECT_EQ(tm_prop_put(&list_, 7, "x2", 1), 0);
  EXPECT_EQ(tm_prop_put(&list_, 7, "longer text", 1), 0);
  EXPECT_EQ(shape(), "1 <7:x1 <7:longer text <7:x3 26");
  // An empty text deletes, and the later occurrences move down.
  EXPECT_EQ(tm_prop_put(&list_, 7, "", 0), 0);
  EXPECT_EQ(shape(), "1 <7:longer text <7:x3 26");
  EXPECT_STREQ(tm_prop_text(&list_, 7, 0), "longer text");
  EXPECT_EQ(tm_prop_put(&list_, 7, nullptr, 5), -1);
  EXPECT_EQ(tm_prop_put(&list_, 7, nullptr, 2), 0);  // nothing to delete
  EXPECT_EQ(shape(), "1 <7:longer text <7:x3 26");
  // A text the length byte cannot hold is refused.
  EXPECT_EQ(tm_prop_put(&list_, 7, std::string(252, 'l').c_str(), 0), -1);
  EXPECT_EQ(tm_prop_put(&list_, 7, std::string(251, 'l').c_str(), 0), 0);
  EXPECT_EQ(std::strlen(tm_prop_text(&list_, 7, 0)), 251u);
}

TEST_F(PropRecords, NoListReadsAsNothing) {
  EXPECT_EQ(tm_prop_text(nullptr, 7, 0), nullptr);
  EXPECT_EQ(tm_prop_count(nullptr, 7), 0);
  EXPECT_EQ(tm_prop_put(nullptr, 7, "a", 0), -1);
  EXPECT_EQ(tm_prop_text(&list_, 7, -1), nullptr);
}

}  // namespace
}  // namespace fw::tm::test

namespace fw::tm::test {
namespace {

// Yes/no texts are read on their first character only.
TEST(TmYesNo, TheFirstCharacterDecides) {
  for (const char *yes : {"y", "Y", "yes", "Yes please"}) EXPECT_EQ(tm_is_yes(yes), 1) << yes;
  for (const char *no : {"", "n", "no", " y", "x"}) EXPECT_EQ(tm_is_yes(no), 0) << no;
  EXPECT_EQ(tm_is_yes(nullptr), 0);
}

}  // namespace
}  // namespace fw::tm::test
