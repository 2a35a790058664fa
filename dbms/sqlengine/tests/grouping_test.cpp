// The group walk over table nodes: trn_group_fetch and trn_group_next on
// sorted temporary tables.
#include <optional>
#include <string>
#include <vector>

#include "dbms/sqlengine/eval.h"
#include "dbms/sqlengine/external_sort.h"
#include "dbms/sqlengine/storage.h"
#include "dbms/sqlengine/tests/sql_fixture.h"

namespace {

using cell = std::optional<int>;

// A table node over a temporary table of one integer column "v", sorted by
// it, holding the given rows.
struct Node {
  int32_t value = 0;
  trn_column_item item{};
  trn_binding binding{};
  trn_from_item from{};

  Node(bool group_by, const std::vector<cell> &rows) {
    std::strcpy(item.name, "v");
    item.type = TRN_INTEGER;
    item.length = 4;
    item.value = &value;
    item.direction = 1;
    trn_item_list list{1, &item};
    from.cursor = trn_table_temp(nullptr, &list);
    EXPECT_NE(from.cursor, nullptr);
    for (const cell &c : rows) {
      value = c.value_or(0);
      item.indicator = c ? 0 : -1;
      EXPECT_EQ(trn_row_insert(from.cursor, &list), 0);
    }
    EXPECT_EQ(trn_cursor_rewind(from.cursor, 0, 0), 0);
    from.output = list;
    binding.item = &item;
    binding.group_by = group_by ? 1 : 0;
    from.bindings.append(&binding);
    from.group_start = trn_pos_save(from.cursor);
  }
  ~Node() { trn_cursor_close(from.cursor); }
  std::string text() const { return item.indicator == -1 ? "NULL" : std::to_string(value); }
};

// `outer` and `inner` as the table nodes of a select, outer first.
void chain(trn_query_spec *q, Node &outer, Node &inner) {
  q->group_node = &outer.from;
  outer.from.next = &inner.from;
  inner.from.prev = &outer.from;
}

class Grouping : public sqltest::Db {};

TEST_F(Grouping, FetchGivesOneGroupAtATimeAndNextMovesToTheFollowingOne) {
  // Sorted: NULL, NULL, 1, 1, 2; two NULLs in a row are one group.
  Node n(true, {2, std::nullopt, 1, std::nullopt, 1});
  trn_query_spec q{};
  q.group_node = &n.from;
  std::vector<std::string> groups;
  for (;;) {
    std::string g;
    int rc;
    while ((rc = trn_group_fetch(&n.from)) == 0) g += n.text() + " ";
    groups.push_back(g);
    EXPECT_EQ(trn_error(), 0);
    if (rc == TRN_E_NOMORE) break;
    ASSERT_EQ(rc, TRN_E_ENDGROUP);
    if (groups.size() == 1) {
      // The row of the next group is read; the finished group's value is
      // kept for HAVING and the select list.
      EXPECT_EQ(n.text(), "1");
      ASSERT_TRUE(n.binding.group_saved);
      EXPECT_EQ(n.binding.group_copy->indicator, -1);
    }
    // A cursor put back on the look-ahead stands at the group's end.
    trn_pos_restore(n.from.look_ahead);
    EXPECT_EQ(trn_group_fetch(&n.from), TRN_E_ENDGROUP);
    ASSERT_EQ(trn_group_next(&q), 0);
    EXPECT_EQ(n.binding.group_saved, 0);
    EXPECT_EQ(n.from.look_ahead, nullptr);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"NULL NULL ", "1 1 ", "2 "}));
  EXPECT_EQ(n.from.end_of_table, 1);
  EXPECT_EQ(trn_group_next(&q), TRN_E_NOMORE);
}

TEST_F(Grouping, NodesInsideTheOneThatMovesStartOverWithNoCurrentRow) {
  Node outer(true, {1, 1, 2});
  Node inner(false, {10, 20});
  trn_query_spec q{};
  chain(&q, outer, inner);
  ASSERT_EQ(trn_group_fetch(&outer.from), 0);
  ASSERT_EQ(trn_group_fetch(&inner.from), 0);
  ASSERT_EQ(trn_group_fetch(&inner.from), 0);
  ASSERT_EQ(trn_group_fetch(&inner.from), TRN_E_NOMORE);
  ASSERT_EQ(trn_group_fetch(&outer.from), 0);
  ASSERT_EQ(trn_group_fetch(&outer.from), TRN_E_ENDGROUP);
  // The inner table has ended: the outer node moves on.
  ASSERT_EQ(trn_group_next(&q), 0);
  EXPECT_EQ(inner.from.end_of_table, 0);
  EXPECT_EQ(inner.from.look_ahead, nullptr);
  ASSERT_NE(inner.from.group_start, nullptr);
  EXPECT_EQ(trn_pos_is_current(inner.from.group_start), 1);
  EXPECT_EQ(inner.binding.not_available, 1);
  ASSERT_EQ(trn_group_fetch(&outer.from), 0);
  EXPECT_EQ(outer.text(), "2");
  EXPECT_EQ(trn_group_fetch(&outer.from), TRN_E_NOMORE);
  ASSERT_EQ(trn_group_fetch(&inner.from), 0);
  EXPECT_EQ(inner.text(), "10");
}

TEST_F(Grouping, NodesOutsideTheOneThatMovesGoBackToTheirGroupsFirstRow) {
  Node outer(false, {10, 20});
  Node inner(true, {1, 1, 2});
  trn_query_spec q{};
  chain(&q, outer, inner);
  ASSERT_EQ(trn_group_fetch(&outer.from), 0);
  ASSERT_EQ(trn_group_fetch(&outer.from), 0);
  EXPECT_EQ(outer.text(), "20");
  ASSERT_EQ(trn_group_fetch(&inner.from), 0);
  ASSERT_EQ(trn_group_fetch(&inner.from), 0);
  ASSERT_EQ(trn_group_fetch(&inner.from), TRN_E_ENDGROUP);
  ASSERT_EQ(trn_group_next(&q), 0);
  EXPECT_EQ(outer.text(), "10");
  ASSERT_EQ(trn_group_fetch(&inner.from), 0);
  EXPECT_EQ(inner.text(), "2");
}

}  // namespace
