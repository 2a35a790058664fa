// Per-occurrence property storage: values, trimming, inserts and deletes,
// maximums and the form-file section reader.
#include <string>

#include "foundation/streams/record_file.h"
#include "executive/field_arrays.h"
#include "executive/scroll_store.h"
#include "screen/occurrence_props.h"
#include "screen/tests/screen_fixture.h"

using namespace fwtest;

namespace {

// Tests the nodes that hold one property's values for the occurrences of a field. A node is made
// for a field and a property number, can be found again by the same pair, and is read back through
// get() to follow its values as inserts and deletes shift them. Two numbers on the node decide
// most results: count is how far reads succeed, and max is how far writes may go. The last test
// fills nodes from form-file sections written to a memory stream.
class OccProps : public ScreenTest {
 protected:
  std::string get(prop_occ_node *n, int occ) {
    char buf[PROP_OCC_VALUE_MAX + 1];
    return prop_occ_get(n, occ, buf) == 0 ? std::string(buf) : std::string("<none>");
  }
};

TEST_F(OccProps, ValuesAreKeptPerOccurrenceAndTrimmed) {
  fld_record *f = add_field(s, 1, 1, 10, 5, "btn", WT_PUSH);
  prop_occ_node *n = prop_occ_new(f, PROP_CONTROL_STRING);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(prop_occ_find(f, PROP_CONTROL_STRING), n);
  EXPECT_EQ(prop_occ_find(f, 99), nullptr);
  EXPECT_EQ(n->count, 1);
  // Writing occurrence 3 raises the count from 1 to 3, and the two trailing blanks are dropped.
  ASSERT_EQ(prop_occ_set(n, 3, "^go  "), 0);
  EXPECT_EQ(n->count, 3);
  EXPECT_EQ(get(n, 3), "^go");
  EXPECT_EQ(get(n, 2), "");        // within the count, never written
  EXPECT_EQ(get(n, 4), "<none>");  // beyond the count
  EXPECT_EQ(prop_occ_set(n, 6, "x"), -1);  // beyond the maximum of 5
  for (int len : {15, 16, 31, 33, 63, 65, 249}) {
    std::string v(len, 'a');
    // The differing last character makes a value that loses its end show up in the comparison.
    v.back() = 'z';
    ASSERT_EQ(prop_occ_set(n, 1, v.c_str()), 0);
    EXPECT_EQ(get(n, 1), v) << len;
  }
  std::string longer(300, 'q');
  ASSERT_EQ(prop_occ_set(n, 1, longer.c_str()), 0);
  // An overlong value is cut to 250 characters and the call still succeeds. The section reader
  // treats the same case differently and fails.
  EXPECT_EQ(get(n, 1), std::string(250, 'q'));
  EXPECT_EQ(prop_occ_last_used(n), 3);
  EXPECT_EQ(prop_occ_get(nullptr, 1, nullptr), -1);
}

TEST_F(OccProps, InsertAndDeleteMoveValues) {
  fld_record *f = add_field(s, 1, 1, 10, 8, "btn", WT_PUSH);
  prop_occ_node *n = prop_occ_new(f, 7);
  ASSERT_NE(n, nullptr);
  prop_occ_set(n, 1, "one");
  prop_occ_set(n, 3, "three");
  // Two empty occurrences open at 1, so "one" moves from 1 to 3 and "three" from 3 to 5, and the
  // count grows from 3 to 5.
  ASSERT_EQ(prop_occ_insert_all(f, 1, 2), 0);
  EXPECT_EQ(get(n, 1), "");
  EXPECT_EQ(get(n, 3), "one");
  EXPECT_EQ(get(n, 5), "three");
  EXPECT_EQ(n->count, 5);
  // Inserting after the last value only trims the count.
  ASSERT_EQ(prop_occ_insert_all(f, 7, 1), 0);
  EXPECT_EQ(n->count, 5);
  // The maximum caps an insert so that no value falls off the end.
  ASSERT_EQ(prop_occ_insert_all(f, 2, 6), 0);
  // Occurrence 5 was the last in use and the maximum is 8, so only 8 - 5 = 3 of the 6 asked for
  // are inserted. "one" moves from 3 to 6 and "three" from 5 to 8.
  EXPECT_EQ(n->count, 8);
  EXPECT_EQ(get(n, 6), "one");
  EXPECT_EQ(get(n, 8), "three");
  // Occurrences 2 to 4 go and the later values close up by 3, from 6 to 3 and from 8 to 5.
  ASSERT_EQ(prop_occ_delete_all(f, 2, 3), 0);
  EXPECT_EQ(get(n, 3), "one");
  EXPECT_EQ(get(n, 5), "three");
  EXPECT_EQ(n->count, 5);
  ASSERT_EQ(prop_occ_delete_all(f, 1, 2), 0);
  EXPECT_EQ(get(n, 1), "one");
  EXPECT_EQ(get(n, 3), "three");
  EXPECT_EQ(n->count, 3);
  // Deleting past the last value only shrinks the count.
  ASSERT_EQ(prop_occ_delete_all(f, 3, 4), 0);
  EXPECT_EQ(n->count, 2);
}

// The field's own inserts and deletes and changes of its maximum reach
// every node of the field.
TEST_F(OccProps, ArrayOperationsAndMaximumsOfTheFieldReachTheNodes) {
  fld_record *f = add_field(s, 1, 1, 10, 5, "btn", WT_PUSH);
  prop_occ_node *n = prop_occ_new(f, PROP_CONTROL_STRING);
  ASSERT_NE(n, nullptr);
  prop_occ_set(n, 1, "^one");
  prop_occ_set(n, 3, "^three");
  const int number = f->elems[0].number;
  // Three labels in use leave two free slots to open.
  for (int i = 0; i < 3; ++i) f->elems[i].text[0] = 'a';
  // The result is the number of occurrences really inserted. The node's values move by the same 2,
  // from 1 to 3 and from 3 to 5.
  ASSERT_EQ(sm_o_ioccur(number, 1, 2), 2);
  EXPECT_EQ(get(n, 1), "");
  EXPECT_EQ(get(n, 3), "^one");
  EXPECT_EQ(get(n, 5), "^three");
  ASSERT_EQ(sm_o_doccur(number, 2, 1), 1);
  EXPECT_EQ(get(n, 2), "^one");
  EXPECT_EQ(get(n, 4), "^three");
  // The node already exists here, so the new maximum has to be passed on to it; a write to
  // occurrence 12 would fail under the old limit of 5.
  ASSERT_NE(fld_make_scrolling(f, 20, 0, 0), nullptr);
  EXPECT_EQ(n->max, 20);
  EXPECT_EQ(prop_occ_set(n, 12, "^twelve"), 0);
  fld_drop_scrolling(f);
  EXPECT_EQ(n->max, 5);
}

// A scrolling field lends its own scrolling method to the nodes; a
// wrapped one does not.
TEST_F(OccProps, ScrollingFieldsKeepValuesInAStoreOfTheirOwnMethod) {
  fld_record *f = add_field(s, 1, 1, 10, 3, "list", WT_PUSH);
  // The field is made scrolling before the node is created, so that the node starts out with the
  // field's method.
  ASSERT_NE(fld_make_scrolling(f, 20, 0, 0), nullptr);
  prop_occ_node *n = prop_occ_new(f, PROP_CONTROL_STRING);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(prop_occ_scroll_method(n), &sm_mbscroll);
  EXPECT_EQ(n->count, 1);
  ASSERT_EQ(prop_occ_set(n, 1, "^one"), 0);
  ASSERT_EQ(prop_occ_set(n, 3, "^three"), 0);
  ASSERT_EQ(prop_occ_set(n, 12, std::string(300, 'x').c_str()), 0);
  EXPECT_EQ(n->count, 12);
  EXPECT_EQ(get(n, 2), "");
  EXPECT_EQ(get(n, 12), std::string(250, 'x'));
  EXPECT_EQ(get(n, 13), "<none>");
  ASSERT_EQ(prop_occ_insert_all(f, 1, 2), 0);
  EXPECT_EQ(get(n, 3), "^one");
  EXPECT_EQ(get(n, 5), "^three");
  // The value written to 12 moves to 14 with the insert, and the delete of the same two
  // occurrences brings the count back to 12.
  EXPECT_EQ(get(n, 14), std::string(250, 'x'));
  ASSERT_EQ(prop_occ_delete_all(f, 1, 2), 0);
  EXPECT_EQ(get(n, 1), "^one");
  EXPECT_EQ(get(n, 3), "^three");
  EXPECT_EQ(n->count, 12);
  EXPECT_EQ(prop_occ_last_used(n), 12);
  EXPECT_EQ(prop_occ_set(n, 21, "beyond"), -1);

  fld_record *w = add_field(s, 8, 1, 10, 2, "wrapped", WT_MULTILINE);
  // The bit is set on every element before the field is made scrolling. The node made afterwards
  // uses edit_vector_scroll, not the sm_mbscroll seen above.
  for (int i = 0; i < w->n_elems; ++i) w->elems[i].eflags[1] |= 0x40;
  ASSERT_NE(fld_make_scrolling(w, 10, 0, 0), nullptr);
  prop_occ_node *v = prop_occ_new(w, 391);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(prop_occ_scroll_method(v), &edit_vector_scroll);
}

TEST_F(OccProps, NewMaximumLimitsLaterWritesAndReplacingFreesTheOldNode) {
  fld_record *f = add_field(s, 1, 1, 10, 6, "btn", WT_PUSH);
  prop_occ_node *n = prop_occ_new(f, 7);
  prop_occ_set(n, 5, "five");
  prop_occ_set_max_all(f, 3);
  // Lowering the maximum does not cut what is stored: occurrence 5 can still be read while a write
  // to 4 is refused. The value goes only with the resize below.
  EXPECT_EQ(get(n, 5), "five");
  EXPECT_EQ(prop_occ_set(n, 4, "x"), -1);
  EXPECT_EQ(prop_occ_resize(n, 10), 0);  // held to the maximum of 3
  EXPECT_EQ(n->count, 3);
  EXPECT_EQ(get(n, 5), "<none>");
  // A second node for the same property takes the first one's place and starts empty. n must not
  // be used from here on.
  prop_occ_node *again = prop_occ_new(f, 7);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(prop_occ_find(f, 7), again);
  EXPECT_EQ(get(again, 1), "");
}

TEST_F(OccProps, SectionReaderFillsTheCurrentScreen) {
  fld_record *f = add_field(s, 1, 1, 10, 3, "btn", WT_PUSH);
  add_field(s, 5, 1, 10, 1, "other");
  cfile *m = cf_open_memory();
  auto item = [&](int field, int occ, const std::string &v) {
    // The size counts itself, the field number, the occurrence and the closing NUL: 3 * 2 + 1 = 7
    // on top of the text, so "^two" gives 11.
    cf_write_u16(m, static_cast<unsigned>(v.size() + 7));
    cf_write_u16(m, static_cast<unsigned>(field));
    cf_write_u16(m, static_cast<unsigned>(occ));
    cf_write(m, v.c_str(), static_cast<int>(v.size() + 1));
  };
  cf_record_header h{};
  h.short_form = 1;
  h.type = 28;
  cf_begin_record(m, &h);
  // A type 28 section names its property once, ahead of the items. The type 26 section below has
  // no such number, and its values go to PROP_CONTROL_STRING.
  cf_write_u16(m, 300);
  item(1, 2, "^two");
  cf_count_item(m, &h);
  // This item is passed over without ending the section, as the one after it is still stored.
  item(4, 1, "ignored");  // no such element
  cf_count_item(m, &h);
  item(1, 3, std::string(250, 'v'));
  cf_count_item(m, &h);
  cf_end_record(m, &h);
  cf_record_header old{};
  old.short_form = 1;
  old.type = 26;
  cf_begin_record(m, &old);
  item(1, 1, "^ctl");
  cf_count_item(m, &old);
  cf_end_record(m, &old);
  cf_record_header bad{};
  bad.short_form = 1;
  bad.type = 28;
  cf_begin_record(m, &bad);
  cf_write_u16(m, 301);
  item(1, 1, std::string(251, 'w'));
  cf_count_item(m, &bad);
  cf_end_record(m, &bad);

  cf_seek(m, 0, SEEK_SET);
  cf_record_header r{};
  ASSERT_EQ(cf_read_header(m, &r), 0);
  EXPECT_EQ(prop_occ_read_section(m, &r), 0);
  // No node was made by the test, so the reader creates it for the field it finds on the current
  // screen.
  prop_occ_node *n = prop_occ_find(f, 300);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(get(n, 2), "^two");
  EXPECT_EQ(get(n, 3), std::string(250, 'v'));
  // The next header is read straight from the stream, so the section reader has to stop exactly at
  // the end of its record.
  ASSERT_EQ(cf_read_header(m, &r), 0);
  EXPECT_EQ(prop_occ_read_section(m, &r), 0);
  EXPECT_EQ(get(prop_occ_find(f, PROP_CONTROL_STRING), 1), "^ctl");
  ASSERT_EQ(cf_read_header(m, &r), 0);
  EXPECT_EQ(prop_occ_read_section(m, &r), -1);  // 251 characters
  cf_close(m, 0);
}

}  // namespace
