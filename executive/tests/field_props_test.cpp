// Field property calls: data type, lengths, null, yes and no, amount
// stripping, protection, attributes and group items.
#include <cstring>
#include <string>
#include <vector>

#include "executive/amounts.h"
#include "executive/field_props.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "screen/colours.h"
#include "screen/properties/props_core.h"

using namespace fwtest;

namespace {

// d0 to d2 depend on the code: element number, occurrence and state for a protection notice;
// element number, attribute and override flag for an attribute notice.
struct Notice {
  int code, arg, d0, d1, d2;
};
std::vector<Notice> &notices() {
  static std::vector<Notice> n;
  return n;
}
// The data pointer has no type, so the code decides how it is read; the local structures must
// match the layout the sender uses for 1795 and 1800. The values are copied out during the call,
// and other codes are ignored.
int record(int code, int arg, void *data) {
  if (code == 1795) {
    struct Protect {
      fld_element *element;
      int occurrence;
      int old;
    };
    const auto *d = static_cast<const Protect *>(data);
    notices().push_back({code, arg, d->element->number, d->occurrence, d->old});
  } else if (code == 1800) {
    struct Rec {
      fld_element *element;
      uint32_t attr;
      int override_flag;
    };
    const auto *r = static_cast<const Rec *>(data);
    notices().push_back({code, arg, r->element->number, static_cast<int>(r->attr), r->override_flag});
  }
  return 0;
}

// The screen has one field for each property under test. "r" is joined to group "g", while "loose"
// is made of radio buttons that belong to no group, for the lookup of an unknown group name.
class PropsTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    notices().clear();
    library()["p"] = [] {
      scr_record *s = new_screen(20, 60);
      add_field(s, 0, 0, 10, 1, "num");               // 1
      add_field(s, 1, 0, 3, 1, "z");                  // 2
      add_field(s, 2, 0, 10, 1, "radio", WT_RADIO);   // 3
      add_field(s, 3, 0, 12, 1, "amt");               // 4
      add_field(s, 4, 0, 5, 3, "wrap");               // 5-7
      grp_record *g = add_group(s, "g", GF_SINGLE);
      fld_record *r = add_field(s, 8, 0, 1, 4, "r", WT_RADIO);  // 8-11
      join_group(r, g);
      // A zero-based index: the last button is element 11, so 10 is stored.
      g->last_elem = r->elems[3].number - 1;
      g->n_occurs = 4;
      add_field(s, 13, 0, 1, 2, "loose", WT_RADIO);  // 12-13, in no group
      return s;
    };
    ASSERT_EQ(sm_jform("p"), 0);
    s_ = exe_current_screen();
  }
  fld_record *field(int n) { return s_->elem_table[n - 1]->field; }
  scr_record *s_ = nullptr;
};

// The type comes from several edits in order of precedence. A numeric character filter alone gives
// 8, and the required bit together with a null edit adds 0x20 and 0x40. On the digit field the
// omit mark adds 0x100 to the 4 the filter gives, while 0x28 overrides the filter with type 8 and
// precision 2.
TEST_F(PropsTest, TypeTableFollowsTheDecidingEdit) {
  fld_record *num = field(1);
  num->elems[0].eflags[0] = N_NUMERIC;
  int precision = -1;
  EXPECT_EQ(sm_ftype(1, &precision), 8);
  EXPECT_EQ(precision, 257) << "no fixed precision while DECIMAL_PLACES is unset";
  num->elems[0].eflags[0] |= 0x10;  // REQD
  const uint8_t null_edit[] = {'n', 0};
  ASSERT_EQ(ext_edit_set(&num->ext, ED_NULLFLD, null_edit, 2), 0);
  EXPECT_EQ(sm_n_ftype("num", nullptr), 8 | 0x40 | 0x20);

  fld_record *z = field(2);
  z->elems[0].eflags[0] = N_DIGIT;
  const uint8_t omit = 0x01;
  ASSERT_EQ(ext_edit_set(&z->ext, ED_CTYPE, &omit, 1), 0);
  EXPECT_EQ(sm_ftype(2, nullptr), 0x100 | 4) << "omit adds its flag to the type the other rules find";
  const uint8_t dbl2 = 0x28;
  ASSERT_EQ(ext_edit_set(&z->ext, ED_CTYPE, &dbl2, 1), 0);
  EXPECT_EQ(sm_ftype(2, &precision), 8);
  EXPECT_EQ(precision, 2);
  z->elems[0].eflags[0] = N_YES_NO;
  ASSERT_EQ(ext_edit_set(&z->ext, ED_CTYPE, nullptr, 0), 0);
  EXPECT_EQ(sm_ftype(2, nullptr), 19);
  // An unknown field gives type 0 and also sets the precision, so the caller is not left with the
  // 2 from the earlier call.
  EXPECT_EQ(sm_ftype(99, &precision), 0);
  EXPECT_EQ(precision, 0);
}

// The radio field is 10 columns wide, of which 6 are left for data. The data length leaves out
// trailing blanks, so "abc" in 10 columns counts 3. An unknown field gives length 0 but data
// length -1.
TEST_F(PropsTest, LengthsCountNoDecorationAndTrimTheText) {
  EXPECT_EQ(sm_length(3), 6) << "a radio button's 4 columns of decoration";
  EXPECT_EQ(sm_n_length("num"), 10);
  EXPECT_EQ(sm_length(0), 0);
  ASSERT_EQ(sm_n_putfield("num", "abc"), 0);
  EXPECT_EQ(sm_n_dlength("num"), 3);
  EXPECT_EQ(sm_dlength(1), 3);
  EXPECT_EQ(sm_dlength(99), -1);
  EXPECT_EQ(sm_n_dlength("nosuch"), -1);
}

TEST_F(PropsTest, NullTests) {
  fld_record *z = field(2);
  // The leading 'y' makes the 0 repeat over the whole field: "000" is null in three columns, "001"
  // is not. With 'n', as below, a single 0 is the null text.
  const uint8_t pattern[] = {'y', '0', 0};
  ASSERT_EQ(ext_edit_set(&z->ext, ED_NULLFLD, pattern, 3), 0);
  ASSERT_EQ(sm_putfield(2, "000"), 0);
  EXPECT_EQ(sm_null(2), 1);
  ASSERT_EQ(sm_putfield(2, "001"), 0);
  EXPECT_EQ(sm_n_null("z"), 0);
  const uint8_t once[] = {'n', '0', 0};
  ASSERT_EQ(ext_edit_set(&z->ext, ED_NULLFLD, once, 3), 0);
  ASSERT_EQ(sm_putfield(2, "0"), 0);
  EXPECT_EQ(std::string(z->elems[0].text, 3), "0  ");
  EXPECT_EQ(sm_null(2), 1) << "a left-justified 0 with two blanks";
  EXPECT_EQ(sm_null(1), 0) << "no null edit";
  EXPECT_EQ(sm_null(99), -1);

  fld_record *w = field(5);
  ASSERT_EQ(ext_edit_set(&w->ext, ED_NULLFLD, once, 3), 0);
  for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= 0x40;
  // Occurrence 2 has had nothing stored in it, so the answer comes from its position in the
  // wrapped text.
  EXPECT_EQ(sm_o_null(5, 2), 0) << "only the first line of a word-wrapped array can be null";
}

// Either case of the letter counts. An empty field is neither yes nor no, so one answer cannot be
// worked out by negating the other, and an unknown field answers 0, not -1.
TEST_F(PropsTest, YesAndNo) {
  ASSERT_EQ(sm_putfield(2, "y"), 0);
  EXPECT_EQ(sm_is_yes(2), 1);
  EXPECT_EQ(sm_is_no(2), 0);
  ASSERT_EQ(sm_putfield(2, "N"), 0);
  EXPECT_EQ(sm_n_is_no("z"), 1);
  ASSERT_EQ(sm_putfield(2, ""), 0);
  EXPECT_EQ(sm_is_yes(2), 0);
  EXPECT_EQ(sm_is_no(2), 0);
  EXPECT_EQ(sm_is_yes(99), 0);
}

// Separators are dropped and the field's decimal mark is replaced by the program's own: "1.234,50"
// becomes "1234.50". A text without digits gives an empty string, and "000" shrinks to a single 0.
TEST_F(PropsTest, StripWithACommaDecimalMark) {
  edit_amount_format f{};
  f.decimal_mark = ',';
  f.separator = '.';
  ASSERT_EQ(ext_edit_set(&field(4)->ext, ED_AMOUNT, &f, EDIT_AMOUNT_SIZE), 0);
  // Fixes the decimal point of the output, so the expected texts do not depend on an earlier
  // setting.
  msg_set_decimal_point('.');
  struct Case {
    const char *in, *out;
  } cases[] = {{"1.234,50", "1234.50"}, {"-0,5", "-0.5"}, {"abc", ""}, {"000", "0"}, {"0,50", "0.50"}};
  for (const Case &c : cases) {
    char buf[32];
    std::strcpy(buf, c.in);
    const char *r = sm_n_strip_amt_ptr("amt", buf);
    ASSERT_NE(r, nullptr) << c.in;
    EXPECT_STREQ(r, c.out) << c.in;
  }
  ASSERT_EQ(sm_n_putfield("amt", "12,5"), 0);
  // With no text passed in, the field's own contents are used, and the field number alone picks
  // the amount format.
  const char *own = sm_strip_amt_ptr(4, nullptr);
  ASSERT_NE(own, nullptr);
  EXPECT_STREQ(own, "12.5") << "the item's own text in a scratch buffer";
  EXPECT_EQ(sm_strip_amt_ptr(99, nullptr), nullptr);
}

// Protection is a mask of four bits. sm_protect sets them all, and taking off 2 leaves 1 + 4 + 8 =
// 13. Only a change of bit 2 sends a notice, so the three calls below send two: one with 1 when
// the bit goes on, one with 0 when it goes off.
TEST_F(PropsTest, ProtectionBitsAndTheirNotices) {
  fld_element *e = &field(1)->elems[0];
  ASSERT_EQ(sm_protect(1), 0);
  ASSERT_EQ(sm_1unprotect(1, 2), 0);
  EXPECT_EQ(e->eflags[2] & 15, 1 | 4 | 8);
  EXPECT_EQ(edit_occ_protection_cur(1, 0, 15), 13);
  EXPECT_EQ(sm_1protect(0, 1), -1);
  EXPECT_EQ(sm_1protect(99, 1), -1);

  pi_notify_hook = &record;
  ASSERT_EQ(sm_n_1protect("num", 2), 0);
  ASSERT_EQ(sm_1protect(1, 2), 0) << "already set: no second notice";
  ASSERT_EQ(sm_1unprotect(1, 15), 0);
  ASSERT_EQ(notices().size(), 2u);
  EXPECT_EQ(notices()[0].code, 1795);
  EXPECT_EQ(notices()[0].arg, 21);
  EXPECT_EQ(notices()[0].d0, e->number);
  EXPECT_EQ(notices()[0].d2, 1);
  EXPECT_EQ(notices()[1].d2, 0);

  // The whole array: every element of the field.
  notices().clear();
  // Number 6 is the second element of "wrap", yet the call reaches all three.
  ASSERT_EQ(sm_aprotect(6, 4), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(field(5)->elems[i].eflags[2] & 15, 4);
  EXPECT_TRUE(notices().empty()) << "no TPROTECT in the mask";
  ASSERT_EQ(sm_n_aunprotect("wrap", 4), 0);
  EXPECT_EQ(field(5)->elems[1].eflags[2] & 15, 0);
}

TEST_F(PropsTest, AttributeChangesNotifyOnlyWhenTheyChange) {
  fld_element *e = &field(1)->elems[0];
  pi_notify_hook = &record;
  // The option is read before the changes so that the check below can tell whether sm_chg_attr
  // leaves it as it was.
  const int was_entext = sm_option(37, RT_OPTION_QUERY);
  ASSERT_EQ(sm_chg_attr(1, static_cast<int>(fld_elem_attr(e))), 0);
  EXPECT_TRUE(notices().empty());
  // Only the low 16 bits are compared afterwards, as the attribute word may hold more above them.
  ASSERT_EQ(sm_chg_attr(1, 0x0301), 0);
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].code, 1800);
  EXPECT_EQ(notices()[0].d2, 0);
  EXPECT_EQ(fld_elem_attr(e) & 0xffff, 0x0301u);
  EXPECT_EQ(sm_option(37, RT_OPTION_QUERY), was_entext) << "the option is restored";
  // The element form addresses element 2 of the array holding field 5.
  ASSERT_EQ(sm_o_chg_attr(5, 2, 0x0402), 0);
  EXPECT_EQ(fld_elem_attr(&field(5)->elems[1]) & 0xffff, 0x0402u);
  // The array has three elements, so a ninth is refused.
  EXPECT_EQ(sm_o_chg_attr(5, 9, 0x0402), -1);
  EXPECT_EQ(sm_chg_attr(99, 1), -1);
}

// The two lookups mirror each other: sm_i_gtof goes from a group item to a field number and
// occurrence, and sm_o_ftog goes back to the group name and item. Where nothing is found, the
// output is set to 0, and the tests put -1 there first to see it being written.
TEST_F(PropsTest, GroupItemsAndFields) {
  const int r = field(8)->elems[0].number;
  int occ = -1;
  EXPECT_EQ(sm_i_gtof("g", 0, &occ), r);
  EXPECT_EQ(occ, 1) << "item 0 means item 1";
  EXPECT_EQ(sm_i_gtof("g", 4, &occ), r);
  EXPECT_EQ(occ, 4);
  EXPECT_EQ(sm_i_gtof("g", 5, &occ), 0);
  EXPECT_EQ(occ, 0);
  // A name the screen has no group for gives no item, even with ungrouped
  // radio buttons on the screen.
  occ = -1;
  EXPECT_EQ(sm_i_gtof("nosuch", 1, &occ), 0);
  EXPECT_EQ(occ, 0);

  int item = -1;
  const char *name = sm_o_ftog(r, 3, &item);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "g");
  EXPECT_EQ(item, 3);
  item = -1;
  EXPECT_EQ(sm_ftog(1, &item), nullptr);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(sm_ftog(99, &item), nullptr);
  EXPECT_EQ(sm_o_ftog(r, 5, &item), nullptr) << "beyond the maximum occurrences";
}

TEST_F(PropsTest, EmptyOccurrencesForNavigation) {
  ASSERT_EQ(sm_o_putfield(5, 1, "x"), 0);
  EXPECT_EQ(nav_occ_is_empty(5, 2, WT_LIST), 0) << "off without the compatibility option";
  // sm_option returns the previous value, which is put back at the end because the option would
  // otherwise stay on for later tests.
  const int was = sm_option(KOV5_COMPATIBLE, 1);
  EXPECT_EQ(nav_occ_is_empty(5, 2, WT_LIST), 1);
  EXPECT_EQ(nav_occ_is_empty(5, 1, WT_LIST), 0);
  EXPECT_EQ(nav_occ_is_empty(5, 2, WT_TEXT), 0) << "only data fields and list boxes";
  sm_option(KOV5_COMPATIBLE, was);
}

}  // namespace
