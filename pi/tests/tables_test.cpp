// Index tables (records named by small integers, in blocks) and alias
// tables (names to values from the driver's lists).
#include <string>
#include <utility>
#include <vector>

#include "pi/pi_tables.h"
#include "pi/tests/pi_fixture.h"

using namespace pitest;

class TablesTest : public PiTest {};

TEST_F(TablesTest, IndexTablesGrowByBlocksAndReuseTheLastFreed) {
  // With 25 entries to a block, indexes 0 to 24 fill the first and 25 opens the second, so 50 is
  // the first index beyond both.
  pi_index_table *t = pi_index_new(25, 16);
  ASSERT_NE(t, nullptr);
  std::vector<void *> data;
  for (int i = 0; i < 26; ++i) {
    int index = -1;
    data.push_back(pi_index_alloc(t, nullptr, &index));
    ASSERT_NE(data.back(), nullptr);
    EXPECT_EQ(index, i);
  }
  EXPECT_EQ(t->block_count, 2) << "the 26th entry opened a second block";
  EXPECT_EQ(pi_index_get(t, 25), data[25]);
  EXPECT_EQ(pi_index_get(t, 50), nullptr) << "beyond the blocks";
  // The first block's data did not move when the second came.
  EXPECT_EQ(pi_index_get(t, 0), data[0]);
  pi_index_release(t, 3);
  EXPECT_EQ(pi_index_get(t, 3), nullptr);
  int index = -1;
  // The freed entry comes back with the same data pointer as well as the same index.
  EXPECT_EQ(pi_index_alloc(t, nullptr, &index), data[3]);
  EXPECT_EQ(index, 3) << "last freed, first given";
  EXPECT_EQ(pi_index_alloc(t, nullptr, nullptr), nullptr) << "no out pointer";
  // Indexes outside the table are ignored; the test only has to get past them.
  for (int bad : {-1, 3000}) pi_index_release(t, bad);
  pi_index_free(t);
}

TEST_F(TablesTest, IndexWalkVisitsEntriesInUseInIndexOrder) {
  pi_index_table *t = pi_index_new(25, 8);
  for (int i = 0; i < 31; ++i) {
    int index;
    pi_index_alloc(t, nullptr, &index);
  }
  // The three kept entries cover the very first, one behind a gap and one in the second block, so
  // the walk has to skip free entries and cross blocks.
  for (int i = 0; i < 31; ++i)
    if (i != 0 && i != 4 && i != 30) pi_index_release(t, i);
  std::vector<int> seen;
  // The index is both input and output: -1 starts the walk, and each call goes on from the last
  // index given. At the end it is 25 x 2 = 50.
  int index = -1;
  while (pi_index_next(t, &index)) seen.push_back(index);
  EXPECT_EQ(seen, (std::vector<int>{0, 4, 30}));
  EXPECT_EQ(index, 50) << "n x block count at the end";
  pi_index_free(t);
}

TEST_F(TablesTest, IndexEntriesChainBehindTheirPredecessor) {
  pi_index_table *t = pi_index_new(4, 8);
  int a, b, c;
  void *da = pi_index_alloc(t, nullptr, &a);
  // The second argument is the predecessor, and a new entry goes directly behind it: a, c becomes
  // a, b, c once b is also put behind a.
  void *dc = pi_index_alloc(t, da, &c);
  pi_index_alloc(t, da, &b);  // between a and c
  // Three entries fit in the first block of four, so block 0 holds them all and the index is the
  // place within it.
  pi_index_node *na = &t->blocks[0][a];
  ASSERT_NE(na->next, nullptr);
  EXPECT_EQ(na->next->index, b);
  EXPECT_EQ(na->next->next->index, c);
  pi_index_release(t, b);
  EXPECT_EQ(na->next->index, c) << "a released entry leaves its chain";
  EXPECT_EQ(t->blocks[0][c].previous, na);
  (void)dc;
  pi_index_free(t);
}

// The pairs come in falling order, name121 to name101, so a table that merely kept the driver's
// order would fail. The static variables are reset here because they outlive the test, and the
// lambdas reach them without captures.
TEST_F(TablesTest, AliasTablesAreReadPairByPairSortedAndGivenBack) {
  static std::vector<std::pair<std::string, std::string>> pairs;
  pairs.clear();
  for (int i = 21; i >= 1; --i) pairs.push_back({"name" + std::to_string(100 + i), "value" + std::to_string(i)});
  static size_t next;
  next = 0;
  static int freed;
  freed = 0;
  spy().answers.erase(PI_OP_ALIAS_OPEN);
  // Each call hands over one pair of fresh copies, and -1 ends the list. The copies end up in the
  // table's rows and are freed by the PI_OP_ALIAS_FREE action, one row per call.
  spy().actions[PI_OP_ALIAS_NEXT] = [](int, void *d) {
    if (next == pairs.size()) return -1;
    auto *p = static_cast<pi_alias_pair *>(d);
    p->name = sm_strdup(pairs[next].first.c_str());
    p->value = sm_strdup(pairs[next].second.c_str());
    ++next;
    return 0;
  };
  spy().actions[PI_OP_ALIAS_FREE] = [](int, void *d) {
    auto *row = static_cast<pi_alias_row *>(d);
    sm_ffree(row->name);
    sm_ffree(row->value);
    ++freed;
    return 0;
  };
  struct pi_alias_table *t = pi_alias_table(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->count, 21);
  // The numbers all have three digits, so string order equals number order.
  for (int i = 1; i < t->count; ++i) EXPECT_LT(std::string(t->rows[i - 1].name), std::string(t->rows[i].name));
  // Every name is found, the first and the last of the order too.
  for (int i = 1; i <= 21; ++i)
    EXPECT_STREQ(pi_alias_lookup(("name" + std::to_string(100 + i)).c_str(), t), ("value" + std::to_string(i)).c_str());
  // The misses fall on different sides of the sorted rows: "a" and "name" before the first,
  // "name999" after the last, "name1015" between name101 and name102.
  for (const char *missing : {"name999", "name", "a", "name1015"})
    EXPECT_STREQ(pi_alias_lookup(missing, t), missing) << "no alias: the name itself";
  EXPECT_EQ(pi_alias_lookup(nullptr, t), nullptr);
  EXPECT_STREQ(pi_alias_lookup("name107", nullptr), "name107");
  // The driver's list is already closed while the table is still in use.
  EXPECT_EQ(calls_of(PI_OP_ALIAS_CLOSE).size(), 1u);
  pi_alias_free(t);
  EXPECT_EQ(freed, 21);
}

TEST_F(TablesTest, NoListOrAnEmptyOneGivesNoTable) {
  // A list that could not be opened must not be closed, while one that opened and proved empty is
  // closed once.
  EXPECT_EQ(pi_alias_table(2), nullptr) << "the driver has no list";
  EXPECT_TRUE(calls_of(PI_OP_ALIAS_CLOSE).empty());
  spy().answers[PI_OP_ALIAS_OPEN] = 0;
  spy().answers[PI_OP_ALIAS_NEXT] = -1;
  EXPECT_EQ(pi_alias_table(2), nullptr) << "an empty list";
  EXPECT_EQ(calls_of(PI_OP_ALIAS_CLOSE).size(), 1u);
}

