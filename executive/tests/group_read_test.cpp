// Groups read from a compiled screen's group record, the single-selection
// fix, and the element table sorted into display order.
#include <gtest/gtest.h>

#include <vector>

#include "executive/field_values.h"
#include "executive/screen_upkeep.h"
#include "exe_fixture.h"
#include "foundation/runtime_options.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "screen/edits.h"

namespace {

using namespace fwtest;

// One group entry: flags, member element numbers, packed edits.
std::vector<uint8_t> entry(uint8_t flags, std::vector<int> members, std::vector<uint8_t> edits = {}) {
  // Room for the length and the member count, two bytes each, which are filled in at the end when
  // the size is known.
  std::vector<uint8_t> e(4, 0);
  e.push_back(flags);
  for (int m : members) {
    // Numbers are stored with the high byte first.
    e.push_back(static_cast<uint8_t>(m >> 8));
    e.push_back(static_cast<uint8_t>(m));
  }
  e.insert(e.end(), edits.begin(), edits.end());
  const size_t n = e.size();
  // The length covers the whole entry with its own four bytes. One member and no edits make 4 + 1
  // + 2 = 7.
  e[0] = static_cast<uint8_t>(n >> 8);
  e[1] = static_cast<uint8_t>(n);
  e[2] = static_cast<uint8_t>(members.size() >> 8);
  e[3] = static_cast<uint8_t>(members.size());
  return e;
}

class GroupReadTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen();
    a = add_field(s, 1, 1, 1, 3, "a", WT_RADIO);  // elements 1-3
    b = add_field(s, 5, 1, 1, 2, "b", WT_CHECK);  // elements 4-5
    c = add_field(s, 8, 1, 1, 1, "c", WT_CHECK);  // element 6
    // edit_groups_read is given no screen, so the one to receive the groups has to be the current
    // window.
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  }
  // Joins the entries into one memory stream and reads them as the body of a single record, whose
  // header is made up here and not put in the stream.
  int read(std::vector<std::vector<uint8_t>> entries) {
    std::vector<uint8_t> data;
    for (auto &e : entries) data.insert(data.end(), e.begin(), e.end());
    cf_record_header h{};
    h.short_form = 1;
    h.type = 16;
    // The record length counts the header as well as the data.
    h.length = static_cast<long>(data.size()) + fw::records::header_size(h);
    h.count = static_cast<uint16_t>(entries.size());
    cfile *st = cf_open_memory_data(data.data(), static_cast<int>(data.size()));
    const int rc = edit_groups_read(st, &h);
    cf_close(st, 0);
    return rc;
  }
  // Returns null for a field that has no group link.
  static grp_record *group_of(fld_record *f) {
    auto *l = reinterpret_cast<fld_group_link *>(ext_find(&f->ext, EXT_GROUP_LINK));
    return l ? l->group : nullptr;
  }
  scr_record *s = nullptr;
  fld_record *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(GroupReadTest, GroupsAndTheirMembersComeFromTheRecord) {
  ASSERT_EQ(read({entry(GF_SINGLE, {1}), entry(0, {4, 6, 5})}), 0);
  // Slot 0 of the table is counted too, so two groups give 3.
  ASSERT_EQ(s->n_groups, 3u);
  grp_record *g1 = s->group_table[1], *g2 = s->group_table[2];
  EXPECT_EQ(g1->index, 1);
  EXPECT_EQ(g1->gflags, GF_SINGLE);
  // first_elem and last_elem are table indexes from 0: elements 1 to 3 become 0 to 2.
  EXPECT_EQ(g1->first_elem, 0);
  EXPECT_EQ(g1->last_elem, 2);
  EXPECT_EQ(g1->n_occurs, 3);
  EXPECT_EQ(group_of(a), g1);
  // Element 5 is no field's first element: it adds nothing.
  EXPECT_EQ(g2->first_elem, 3);
  EXPECT_EQ(g2->last_elem, 5);
  EXPECT_EQ(group_of(b), g2);
  EXPECT_EQ(group_of(c), g2);
  EXPECT_EQ(g2->n_occurs, 3);
}

TEST_F(GroupReadTest, ABadElementNumberStopsTheRead) {
  // The screen has six elements, so 7 is out of range. The second group exists by the time its
  // member is looked up, which is why the count is 3.
  EXPECT_EQ(read({entry(0, {1}), entry(0, {7})}), -1);
  EXPECT_EQ(s->n_groups, 3u) << "groups made so far stay";
  EXPECT_EQ(group_of(a), s->group_table[1]);
  // Element numbers start at 1, so 0 is refused as well.
  EXPECT_EQ(read({entry(0, {0})}), -1);
}

TEST_F(GroupReadTest, ATruncatedRecordIsAnError) {
  std::vector<uint8_t> e = entry(0, {1, 4});
  // Cuts the entry from 9 bytes to 8, in the middle of its last member number, while its length
  // field still says 9.
  e.resize(e.size() - 1);
  EXPECT_LT(read({e}), 0);
}

TEST_F(GroupReadTest, SingleFixKeepsTheFirstSelectionOverMembers) {
  ASSERT_EQ(read({entry(GF_SINGLE, {4, 6})}), 0);
  grp_record *g = s->group_table[1];
  edit_bitop_in_screen(b, 2, BIT_SET, N_SELECTED);
  edit_bitop_in_screen(c, 1, BIT_SET, N_SELECTED);
  // The mark tells the fix that a selection has been seen, so it must be down before the walk
  // starts.
  g->gflags &= ~0x80;
  edit_group_single_fix(g, &b->elems[0]);
  EXPECT_TRUE(g->gflags & 0x80) << "the group is marked as having its selection";
  // The mark is now set from b's occurrence 2, so the selection in c is dropped.
  edit_group_single_fix(g, &c->elems[0]);
  EXPECT_EQ(edit_bitop_in_screen(b, 2, BIT_TST, N_SELECTED), 1);
  EXPECT_EQ(edit_bitop_in_screen(c, 1, BIT_TST, N_SELECTED), 0);
}

int answer_sort = 0;
std::vector<int> sort_notices;
// Logs every code, but gives the chosen answer only to the sort notice.
int record_sort(int code, int, void *) {
  sort_notices.push_back(code);
  return code == PI_N_FIELDS_SORTED ? answer_sort : 0;
}

TEST_F(GroupReadTest, SortIsStableByRowThenColumn) {
  scr_record *t = new_screen();
  fld_record *late = add_field(t, 3, 5, 1, 1, "late");
  fld_record *same1 = add_field(t, 1, 4, 1, 1, "same1");
  fld_record *same2 = add_field(t, 1, 4, 1, 1, "same2");
  fld_record *first = add_field(t, 1, 0, 1, 1, "first");
  // The fields were added out of order. same1 and same2 share row 1, column 4, so they must keep
  // the order they were added in.
  EXPECT_EQ(nav_sort_fields(t), 0);
  const std::vector<fld_record *> want{first, same1, same2, late};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(t->elem_table[i]->field, want[i]) << i;

  // With the driver ordering fields, a nonzero answer leaves the table.
  std::swap(t->elem_table[0], t->elem_table[3]);
  app_compat_flags |= 1u << 16;
  pi_notify_hook = &record_sort;
  answer_sort = 1;
  sort_notices.clear();
  nav_sort_fields(t);
  EXPECT_EQ(sort_notices, std::vector<int>{PI_N_FIELDS_SORTED});
  EXPECT_EQ(t->elem_table[0]->field, late);
  answer_sort = 0;
  // The answer is now 0, so the call sorts the table itself and "first" comes back to the front.
  nav_sort_fields(t);
  EXPECT_EQ(t->elem_table[0]->field, first);
  // The option and the hook are global and would affect later tests if left set.
  app_compat_flags &= ~(1u << 16);
  pi_notify_hook = nullptr;
  free_screen(t);
}

}  // namespace
