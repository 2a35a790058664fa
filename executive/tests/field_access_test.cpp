// Reference fills and value access by element, by id and on a given screen.
#include "executive/field_arrays.h"
#include "foundation/library/file_search.h"
#include "executive/tests/exe_fixture.h"
#include "screen/object_ids.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"

using namespace fwtest;

namespace {

class AccessTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen(10, 40);
    a = add_field(s, 0, 0, 6, 1, "a");      // field 1
    arr = add_field(s, 1, 0, 4, 3, "arr");  // fields 2, 3, 4
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
  }
  std::string text(fld_record *f, int element = 1) {
    return std::string(f->elems[element - 1].text, f->length);
  }
  scr_record *s = nullptr;
  fld_record *a = nullptr, *arr = nullptr;
};

TEST_F(AccessTest, ElementAndFieldOccurrenceStoresAndReads) {
  EXPECT_EQ(edit_put_element(&arr->elems[1], "xy"), 0);
  EXPECT_EQ(text(arr, 2), "xy  ");
  EXPECT_EQ(edit_put_field_occ(arr, 3, "z"), 0);
  EXPECT_EQ(text(arr, 3), "z   ");
  EXPECT_EQ(edit_put_field_occ(arr, 4, "z"), -1) << "beyond the array";
  EXPECT_EQ(edit_put_field_occ(arr, 0, "z"), -1);
  char buf[16];
  EXPECT_EQ(edit_field_read(buf, &arr->elems[1]), 2);
  EXPECT_STREQ(buf, "xy");
  EXPECT_EQ(edit_field_read(buf, nullptr), -1);
}

TEST_F(AccessTest, ReadsAndWritesOnAScreenThatIsNotCurrent) {
  scr_record *other = new_screen(10, 40);
  fld_record *b = add_field(other, 0, 0, 5, 2, "b");
  edit_name_index_build(other);
  EXPECT_EQ(edit_put_named_on(other, "b", 2, "two"), 0);
  EXPECT_EQ(edit_put_field_on(other, 1, 0, "one"), 0);
  EXPECT_EQ(text(b, 1), "one  ");
  EXPECT_EQ(text(b, 2), "two  ");
  char buf[16];
  EXPECT_EQ(edit_getfield_on(other, "b", 0, 2, buf), 3);
  EXPECT_STREQ(buf, "two");
  EXPECT_EQ(edit_getfield_on(other, nullptr, 1, 0, buf), 3);
  EXPECT_STREQ(buf, "one");
  EXPECT_EQ(exe_current_screen(), s) << "the current screen is put back";
  EXPECT_EQ(edit_getfield_on(other, "a", 0, 0, buf), -1) << "a lies on the current screen only";
  free_screen(other);
}

// Pointer reads come from ten rotating buffers: a result stays valid for
// the next nine.
TEST_F(AccessTest, PointerResultsStayValidForNineMoreReads) {
  std::vector<const char *> got;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(sm_n_putfield("a", std::to_string(i).c_str()), 0);
    got.push_back(sm_n_fptr("a"));
  }
  for (int i = 0; i < 10; ++i) EXPECT_STREQ(got[size_t(i)], std::to_string(i).c_str());
}

// Clearing a field with a date-time default stores the current year, marked
// modified and validated.
TEST_F(AccessTest, ClearingADateFieldTakesTheCurrentDate) {
  ASSERT_GE(ext_edit_set_str(&a->ext, ED_SDATETIME, "n%4y"), 0);
  a->elems[0].eflags[0] &= static_cast<uint8_t>(~0x60);
  EXPECT_EQ(sm_n_putfield("a", ""), 0);
  char buf[16];
  ASSERT_EQ(sm_n_getfield(buf, "a"), 4);
  EXPECT_GE(std::atoi(buf), 2024);
  EXPECT_TRUE(a->elems[0].eflags[0] & 0x40) << "MDT";
  EXPECT_TRUE(a->elems[0].eflags[0] & 0x20) << "VALIDED";
}

TEST_F(AccessTest, ValuesByObjectId) {
  const int id = sm_prop_id("arr");
  ASSERT_GT(id, 0);
  EXPECT_EQ(val_put_by_id(PROP_SPACE_API, id, 2, "id"), 0);
  EXPECT_EQ(text(arr, 2), "id  ");
  EXPECT_EQ(val_put_int_by_id(PROP_SPACE_API, id, 3, -42), 0);
  EXPECT_EQ(text(arr, 3), "-42 ");
  char buf[16];
  EXPECT_EQ(edit_obj_read_text(PROP_SPACE_API, id, 3, buf), 3);
  EXPECT_STREQ(buf, "-42");
  const char *p = edit_objid_text(PROP_SPACE_API, id, 2);
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "id");
  EXPECT_EQ(edit_objid_text(PROP_SPACE_API, 999999, 1), nullptr);
  EXPECT_EQ(val_put_by_id(PROP_SPACE_API, id, 4, "x"), -1) << "beyond the array";
}

TEST_F(AccessTest, ClearToEndClearsFromTheCursor) {
  ASSERT_EQ(sm_n_putfield("a", "abcdef"), 0);
  s->cur_elem = &a->elems[0];
  s->cursor_row = a->elems[0].row;
  s->cursor_col = static_cast<uint8_t>(a->elems[0].col + 2);
  a->cursor_offset = 2;  // the cursor's offset in the field, which the clearing reads
  EXPECT_EQ(edit_clear_to_end(1), 0);
  EXPECT_EQ(text(a), "ab    ");
  // Clearing the whole current field puts its cursor back to the start.
  s->cursor_col = static_cast<uint8_t>(a->elems[0].col + 4);
  EXPECT_EQ(sm_n_putfield("a", ""), 0);
  EXPECT_EQ(s->cursor_col, a->elems[0].col);
  s->cur_elem = nullptr;
  EXPECT_EQ(edit_clear_to_end(0), -1);
}

// A reference without a subscript in an array context moves to the context
// occurrence only when its field has more than one.
TEST_F(AccessTest, ContextOccurrenceOnlyForArrays) {
  struct Case {
    const char *text;
    int context;
    int expect_occurrence;
  } cases[] = {{"a", 3, 1}, {"arr", 3, 3}, {"arr", 0, 1}, {"arr[2]", 3, 2}};
  for (const auto &c : cases) {
    calc_ref parsed;
    const char *cursor = c.text;
    const char *error = nullptr;
    ASSERT_EQ(calc_parse_ref(&parsed, &cursor, 0, 0, 0, &error), 0) << c.text;
    edit_item_ref ref;
    ASSERT_NE(edit_ref_from_parse(&parsed, &ref, c.context, REF_READ), nullptr) << c.text;
    EXPECT_EQ(ref.occurrence, c.expect_occurrence) << c.text;
    edit_ref_free(&ref, 0);
  }
}

TEST_F(AccessTest, DetachedCopyStaysDetachedAcrossOccurrences) {
  ASSERT_EQ(sm_o_putfield(2, 2, "two"), 0);
  edit_item_ref ref;
  ASSERT_NE(edit_ref_resolve(&ref, "arr", 0, 0, 1, REF_READ), nullptr);
  ref.kind |= REF_DETACHED;
  ASSERT_NE(edit_ref_occur(&ref, 2, REF_READ), nullptr);
  EXPECT_TRUE(ref.kind & REF_DETACHED);
  EXPECT_TRUE(ref.flags & REF_OWNS_DATA);
  EXPECT_NE(ref.data, arr->elems[1].text) << "its own buffer, not the element's";
  char buf[16];
  EXPECT_EQ(edit_ref_read(buf, &ref), 3);
  EXPECT_STREQ(buf, "two");
  // A store into the copy leaves the screen alone.
  EXPECT_EQ(edit_ref_store(&ref, "new"), 0);
  EXPECT_EQ(text(arr, 2), "two ");
  edit_ref_free(&ref, 0);
}

// A property index beyond the property's items is an item out of range: a
// read gives an empty occurrence, a write a reference with an empty value.
TEST_F(AccessTest, PropertyIndexBeyondItsItems) {
  const int id = sm_prop_id("a");
  ASSERT_GT(id, 0);
  calc_ref parsed;
  std::memset(&parsed, 0, sizeof parsed);
  parsed.obj_id = obj_id_translate(PROP_SPACE_SCRIPT, PROP_SPACE_API, id);
  parsed.prop_id = PR_LENGTH;  // one item only
  parsed.prop_item = 2;
  edit_item_ref ref;
  ASSERT_NE(edit_ref_from_parse(&parsed, &ref, 0, REF_READ), nullptr);
  EXPECT_TRUE(ref.flags & REF_NO_DATA);
  EXPECT_EQ(edit_ref_read(nullptr, &ref), 0);
  edit_ref_free(&ref, 0);
  ASSERT_NE(edit_ref_from_parse(&parsed, &ref, 0, REF_WRITE), nullptr);
  EXPECT_FALSE(ref.flags & REF_NO_DATA);
  edit_ref_free(&ref, 0);
}

}  // namespace

namespace {

// Names scoped to a window by name or number, or to every open window.
class ScopeTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    library()["base"] = [] {
      scr_record *s = new_screen();
      add_field(s, 0, 0, 6, 1, "f");
      add_field(s, 1, 0, 6, 1, "low");
      return s;
    };
    library()["win"] = [] {
      scr_record *s = new_screen(5, 20);
      add_field(s, 0, 0, 6, 1, "f");
      return s;
    };
    ASSERT_EQ(sm_jform("base"), 0);
    ASSERT_EQ(sm_n_putfield("f", "base"), 0);
    ASSERT_EQ(sm_r_window("win", 1, 1), 0);
    ASSERT_EQ(sm_n_putfield("f", "win"), 0);
  }
  static std::string get(const char *name) {
    char buf[64];
    return sm_n_getfield(buf, name) < 0 ? "<none>" : buf;
  }
};

TEST_F(ScopeTest, ScopesPickTheirWindow) {
  struct Case {
    const char *name;
    const char *want;
  } cases[] = {{"f", "win"},        {"f@base", "base"}, {"f@win", "win"},     {"f@#0", "base"},
               {"f@#1", "win"},     {"f@#-1", "base"},  {"f@*", "win"},       {"low@*", ""},
               {"low@win", "<none>"}, {"f@#5", "<none>"}, {"f@nowhere", "<none>"}, {"@SM_SHORT_MAX@*", "<none>"}};
  for (const auto &c : cases) EXPECT_EQ(get(c.name), c.want) << c.name;
}

TEST_F(ScopeTest, AStoreToEveryWindowReachesEachHolder) {
  EXPECT_EQ(sm_n_putfield("f@*", "all"), 0);
  EXPECT_EQ(get("f@#0"), "all");
  EXPECT_EQ(get("f@#1"), "all");
  // A window is also found by its name with the screen extension added.
  char full[300];
  ASSERT_EQ(rt_expand_file_name("win", full), 0);
  ASSERT_STRNE(full, "win");
  scr_record *found = nullptr;
  EXPECT_EQ(exe_find_window(full, 0, &found), 1);
  EXPECT_EQ(found, exe_top_screen());
  EXPECT_EQ(exe_find_window("nowhere", 0, &found), -1);
  // A subscript in the text and one given as an argument do not go together.
  EXPECT_EQ(sm_i_putfield("f[1]", 1, "x"), -1);
}

}  // namespace
