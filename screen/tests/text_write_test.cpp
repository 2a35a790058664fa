// Writing text over a screen's fields, display texts and free space.
#include <string>

#include "screen_fixture.h"

using namespace fwtest;

namespace {

class TextWriteTest : public ScreenTest {};

std::string text_of(const obj_display_text *t) { return std::string(t->text, t->length); }

TEST_F(TextWriteTest, OverATextAndOnIntoFreeSpace) {
  scr_display_text_new(s, 1, 0, 2, 0, "Hi");
  ASSERT_EQ(scr_text_write(1, 1, 5, 7, "xyzuv"), 0);
  obj_display_text *first = scr_text_at(s, 1, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(text_of(first), "Hx");
  obj_display_text *rest = scr_text_at(s, 1, 2);
  ASSERT_NE(rest, nullptr);
  EXPECT_NE(rest, first);
  EXPECT_EQ(rest->col, 2);
  EXPECT_EQ(text_of(rest), "yzuv");
  EXPECT_EQ(rest->attr, 7u);
}

TEST_F(TextWriteTest, AcrossAField) {
  fld_record *f = add_field(s, 2, 5, 4, 1);
  scr_display_text_new(s, 2, 12, 3, 0, "TTT");
  ASSERT_EQ(scr_text_write(2, 3, 8, 0, "abcdefg"), 0);  // one blank at the end
  obj_display_text *before = scr_text_at(s, 2, 3);
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(text_of(before), "ab");  // ends before the field
  EXPECT_EQ(std::string(f->elems[0].text, 4), "cdef");
  obj_display_text *after = scr_text_at(s, 2, 9);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(text_of(after), "g ");  // ends before the next display text
  EXPECT_EQ(text_of(scr_text_at(s, 2, 12)), "TTT");
}

TEST_F(TextWriteTest, IntoAShiftedFieldPart) {
  fld_record *f = add_field(s, 0, 0, 4, 1);
  std::memcpy(f->elems[0].text, "wxyz", 4);
  ASSERT_EQ(scr_text_write(0, 2, 1, 0, "Q"), 0);
  EXPECT_EQ(std::string(f->elems[0].text, 4), "wxQz");
}

TEST_F(TextWriteTest, WithoutTextAnElementIsCovered) {
  fld_record *f = add_field(s, 3, 0, 3, 1);
  std::memcpy(f->elems[0].text, "abc", 3);
  scr_display_text_new(s, 3, 10, 2, 0, "KK");
  ASSERT_EQ(scr_text_write(3, 0, 12, 0, nullptr), 0);
  // The text laid over the element is hidden: lookups pass it over.
  EXPECT_EQ(scr_text_at(s, 3, 1), nullptr);
  obj_display_text *over = s->texts;
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(over->col, 0);
  EXPECT_EQ(over->hidden, 3);
  EXPECT_EQ(text_of(over), "abc");
  EXPECT_TRUE(f->elems[0].eflags[3] & EF3_COVERED);
  EXPECT_EQ(text_of(scr_text_at(s, 3, 10)), "KK");  // a text stays as it is
  obj_display_text *blank = scr_text_at(s, 3, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(text_of(blank), std::string(7, ' '));  // columns 3 to 9
}

TEST_F(TextWriteTest, EdgesAndMemoryShortage) {
  EXPECT_EQ(scr_text_write(0, 0, 0, 0, "x"), 0);
  EXPECT_EQ(s->texts, nullptr);
  ASSERT_EQ(scr_text_write(0, 0, 3, 0, "a"), 0);  // fewer characters: blanks
  EXPECT_EQ(text_of(s->texts), "a  ");
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(scr_text_write(5, 0, 3, 0, "abc"), -5);
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(scr_text_at(s, 5, 0), nullptr);
  exe_set_current_screen(nullptr);
  EXPECT_EQ(scr_text_write(0, 0, 3, 0, "abc"), 0);  // no screen: nothing to do
  exe_set_current_screen(s);
}

}  // namespace
