// Field references in every addressing variant and the store path.
#include "display/display.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"

using namespace fwtest;

namespace {

// Checks how references by number, name, element and occurrence find one element, and what a store
// does to it. SetUp builds one small screen, pushes it as a window, indexes its names and starts
// it, so element numbers 1 to 7 are fixed and the tests can count on them. Tests write through the
// putfield family and read back through the getfield and fptr calls, or look at the padded element
// text directly. Two hooks log their calls through a shared pointer to show the order of a store.
// The closing tests need no screen and check when a text counts as empty.
class FieldTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    s = new_screen(10, 40);
    a = add_field(s, 0, 0, 6, 1, "a");        // field 1
    // Occurrence k of arr is element number k + 1, which the expected numbers in the tests are
    // built on.
    arr = add_field(s, 1, 0, 4, 3, "arr");    // fields 2, 3, 4
    btn = add_field(s, 5, 0, 7, 1, "btn", WT_PUSH);  // field 5
    // Two fields share one name so that a lookup by name has to choose between them.
    dup1 = add_field(s, 6, 0, 3, 1, "dup");   // field 6
    dup2 = add_field(s, 7, 0, 3, 1, "dup");   // field 7
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    exe_screen_start(1);
  }
  scr_record *s = nullptr;
  fld_record *a = nullptr, *arr = nullptr, *btn = nullptr, *dup1 = nullptr, *dup2 = nullptr;
};

struct Hooked {
  std::vector<std::string> events;
};
// The hooks are plain functions and reach the log through this pointer. It must point at a live
// Hooked before either hook runs, because neither checks it.
Hooked *g_hooked = nullptr;

int change_hook(int op, int length, int field, int occurrence, void *) {
  g_hooked->events.push_back("change " + std::to_string(field) + "/" + std::to_string(occurrence));
  return 0;
}
int notify_hook(int code, int arg, void *data) {
  // Only for this code is data read as an element; other notifications are ignored, so the cast is
  // not applied to them.
  if (code == 0x0700) {
    auto *e = static_cast<fld_element *>(data);
    g_hooked->events.push_back("notify " + std::to_string(e->number) + " [" +
                               std::string(e->text, e->field->length) + "]");
  }
  return 0;
}

}  // namespace

TEST_F(FieldTest, AddressingVariantsResolveToOneElement) {
  struct Case {
    const char *name;
    // A zero means the part is not given. Field 2 with occurrence 3 gives number 4, and field 2
    // with element 2 gives number 3, as both count from the base element.
    int field, element, occurrence;
    int expect_number;  // 0: does not resolve
  } cases[] = {
      {nullptr, 1, 0, 0, 1},
      {nullptr, 3, 0, 0, 3},     // second element of arr
      {nullptr, 2, 0, 3, 4},     // occurrence 3 of arr
      {nullptr, 2, 0, 4, 0},     // beyond the array
      {nullptr, 2, 2, 0, 3},     // element 2
      {nullptr, 2, 4, 0, 0},     // no element 4
      {nullptr, 0, 0, 0, 0},
      {nullptr, 8, 0, 0, 0},     // beyond the screen
      {"arr", 0, 0, 0, 2},
      {"arr", 0, 2, 0, 3},
      {"arr", 0, 0, 3, 4},
      {"arr", 0, 0, 9, 0},
      {"a", 0, 0, 1, 1},
      {"nosuch", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    edit_item_ref ref;
    edit_item_ref *r = edit_ref_resolve(&ref, c.name, c.field, c.element, c.occurrence, REF_READ);
    if (!c.expect_number) {
      EXPECT_EQ(r, nullptr) << (c.name ? c.name : "#") << c.field << "/" << c.element << "/" << c.occurrence;
      // An unresolved reference has no object to compare, so the row ends here, before the object
      // is read and the reference is released.
      continue;
    }
    ASSERT_NE(r, nullptr) << (c.name ? c.name : "#") << c.field << "/" << c.element << "/" << c.occurrence;
    EXPECT_EQ(static_cast<fld_element *>(ref.object)->number, c.expect_number);
    edit_ref_free(&ref, 0);
  }
}

TEST_F(FieldTest, FieldNumberFamily) {
  EXPECT_EQ(sm_n_fldno("arr"), 2);
  EXPECT_EQ(sm_n_fldno("nosuch"), 0);
  // Element 0 stands for the field itself. Otherwise the number is base + element - 1, so 3 gives
  // 2 + 3 - 1 = 4, and values outside 0 to 3 give 0.
  EXPECT_EQ(sm_e_fldno("arr", 0), 2);
  EXPECT_EQ(sm_e_fldno("arr", 3), 4);
  EXPECT_EQ(sm_e_fldno("arr", -1), 0);
  EXPECT_EQ(sm_e_fldno("arr", 4), 0);
  EXPECT_EQ(sm_i_fldno("arr", 2), 3);
  EXPECT_EQ(sm_base_fldno(4), 2);
  EXPECT_EQ(sm_base_fldno(99), 0);
  // With the index stale, the higher-numbered namesake wins.
  s->name_index_count = -1;
  EXPECT_EQ(sm_n_fldno("dup"), 7);
}

TEST_F(FieldTest, StoreAndReadAcrossVariants) {
  EXPECT_EQ(sm_putfield(1, "one"), 0);
  EXPECT_EQ(sm_o_putfield(2, 2, "two"), 0);
  // Replaces the "one" stored by number above, which shows that number 1 and the name "a" reach
  // the same text.
  EXPECT_EQ(sm_n_putfield("a", "uno"), 0);
  EXPECT_EQ(sm_e_putfield("arr", 3, "tri"), 0);
  EXPECT_EQ(sm_i_putfield("arr", 1, "eins"), 0);
  EXPECT_EQ(sm_i_putfield("arr", 4, "x"), -1);
  EXPECT_EQ(sm_n_putfield("nosuch", "x"), -1);
  char buf[16];
  // The result is the length without the padding, 3 of the 6 cells.
  EXPECT_EQ(sm_getfield(buf, 1), 3);
  EXPECT_STREQ(buf, "uno");
  EXPECT_STREQ(sm_o_fptr(2, 2), "two");
  EXPECT_STREQ(sm_e_fptr("arr", 3), "tri");
  EXPECT_EQ(sm_i_getfield(buf, "arr", 1), 4);
  EXPECT_STREQ(buf, "eins");
  EXPECT_EQ(sm_n_fptr("nosuch"), nullptr);
  EXPECT_EQ(sm_n_getfield(buf, "nosuch"), -1);
  EXPECT_EQ(sm_n_itofield("a", -42), 0);
  EXPECT_STREQ(sm_n_fptr("a"), "-42");
  // A text longer than the field is cut to its six cells, and the store still reports success.
  EXPECT_EQ(sm_n_putfield("a", "much too long"), 0);
  EXPECT_STREQ(sm_n_fptr("a"), "much t");
}

TEST_F(FieldTest, JustificationAndCentring) {
  a->elems[0].eflags[2] |= 0x40;  // right-justified data
  EXPECT_EQ(sm_n_putfield("a", "abc"), 0);
  // The element text holds the leading padding, while sm_n_fptr below returns the data without it.
  EXPECT_EQ(std::string(a->elems[0].text, 6), "   abc");
  EXPECT_STREQ(sm_n_fptr("a"), "abc");
  EXPECT_EQ(sm_n_putfield("btn", " ab "), 0);
  // The two letters leave five spare cells, split two in front and three behind.
  EXPECT_EQ(std::string(btn->elems[0].text, 7), "  ab   ");
  EXPECT_STREQ(sm_n_fptr("btn"), "ab");
}

TEST_F(FieldTest, StorePathTellsTheHookThenThePresentationLayerAndMarksTheField) {
  Hooked h;
  g_hooked = &h;
  edit_change_hook = change_hook;
  pi_notify_hook = notify_hook;
  EXPECT_EQ(sm_o_putfield(2, 2, "new"), 0);
  // Field 2, occurrence 2 is element 3, so the hook sees 3/2. The notification arrives while the
  // element still holds its old blanks, before "new" is written.
  EXPECT_EQ(h.events, (std::vector<std::string>{"change 3/2", "notify 3 [    ]"}));
  EXPECT_TRUE(arr->elems[1].eflags[0] & 0x40) << "MDT";
  EXPECT_FALSE(arr->elems[1].eflags[0] & 0x20) << "VALIDED cleared";
  EXPECT_TRUE(s->sflags & SF_REDISPLAY);
  // Storing the same value again calls no hook.
  h.events.clear();
  EXPECT_EQ(sm_o_putfield(2, 2, "new"), 0);
  EXPECT_TRUE(h.events.empty());
  // An element whose display attribute carries BLANK is written and shown again.
  s->sflags &= ~SF_REDISPLAY;
  // Both marks are taken down first, so finding them set afterwards proves that this store set
  // them.
  arr->elems[1].eflags[3] &= static_cast<uint8_t>(~EF3_REPAINT);
  arr->elems[1].override_attr = DA_BLANK | DA_NORMAL;
  EXPECT_EQ(sm_o_putfield(2, 2, "new"), 0);
  // The text is unchanged, so the change hook stays silent and only the notification is logged.
  EXPECT_EQ(h.events, (std::vector<std::string>{"notify 3 [new ]"}));
  EXPECT_TRUE(arr->elems[1].eflags[3] & EF3_REPAINT);
  EXPECT_TRUE(s->sflags & SF_REDISPLAY);
  g_hooked = nullptr;
}

TEST_F(FieldTest, ClearingTakesTheNullFieldText) {
  // The first character is a flag and the rest is the pattern. With 'y' the pattern repeats over
  // the whole field, with 'n' it is written once and padded with blanks.
  const char null_text[] = "y-";
  ext_edit_set(&a->ext, ED_NULLFLD, null_text, 2);
  sm_n_putfield("a", "abc");
  EXPECT_EQ(sm_n_putfield("a", ""), 0);
  EXPECT_EQ(std::string(a->elems[0].text, 6), "------");
  const char once[] = "nNA";
  ext_edit_set(&a->ext, ED_NULLFLD, once, 3);
  // A null pointer clears the field just as an empty string does.
  EXPECT_EQ(sm_n_putfield("a", nullptr), 0);
  EXPECT_EQ(std::string(a->elems[0].text, 6), "NA    ");
}

TEST_F(FieldTest, ClearingKeepsPunctuationForDigitEdits) {
  // Replaces only the low four bits and keeps the flags in the upper four.
  arr->elems[0].eflags[0] = (arr->elems[0].eflags[0] & 0xF0) | 1;
  sm_o_putfield(2, 1, "1-2/");
  EXPECT_EQ(sm_o_putfield(2, 1, ""), 0);
  // The digits 1 and 2 turn to blanks while "-" and "/" keep their places.
  EXPECT_EQ(std::string(arr->elems[0].text, 4), " - /");
}

TEST_F(FieldTest, GlobalVariables) {
  char buf[32];
  EXPECT_EQ(sm_n_getfield(buf, "@SM_SHORT_MAX"), 5);
  EXPECT_STREQ(buf, "32767");
  EXPECT_EQ(edit_global_create_plain("@g", 4, 2), 0);
  // Creation fails for a name without the leading @, and in the next call for a length of 256.
  EXPECT_EQ(edit_global_create_plain("nope", 4, 2), -1);
  EXPECT_EQ(edit_global_create_plain("@w", 256, 1), -1);
  EXPECT_EQ(sm_i_putfield("@g", 2, "ab"), 0);
  EXPECT_EQ(sm_i_getfield(buf, "@g", 2), 2);
  EXPECT_STREQ(buf, "ab");
  edit_item_ref ref;
  EXPECT_EQ(edit_global_lookup(&ref, "@g", 3), nullptr) << "beyond its occurrences";
  EXPECT_EQ(edit_global_lookup(&ref, "@nosuch", 1), nullptr);
}

TEST_F(FieldTest, CurrentFieldByNumberAndName) {
  EXPECT_EQ(sm_getcurno(), 1) << "the start homes the cursor";
  s->cur_elem = nullptr;
  EXPECT_EQ(sm_getcurno(), 0);
  edit_item_ref ref;
  EXPECT_EQ(edit_ref_resolve(&ref, "@current", 0, 0, 0, REF_READ), nullptr);
  // The table counts from 0 and element numbers from 1, so index 2 holds number 3.
  s->cur_elem = s->elem_table[2];
  EXPECT_EQ(sm_getcurno(), 3);
  ASSERT_NE(edit_ref_resolve(&ref, "@current", 0, 0, 0, REF_READ), nullptr);
  EXPECT_EQ(static_cast<fld_element *>(ref.object)->number, 3);
}

TEST(EmptyText, NullValuesBlanksAndSignificantCharacters) {
  // In these bit sets the first byte carries the character edit and the third the right-justify
  // bit.
  const uint8_t plain[4] = {0, 0, 0, 0};
  const uint8_t digits[4] = {PV_DIGITS_ONLY, 0, 0, 0};
  const uint8_t alnum[4] = {PV_ALPHANUMERIC, 0, 0, 0};
  const uint8_t right[4] = {0, 0, EF2_RIGHT, 0};
  const edit_null_text once{'n', "NONE", {}};
  const edit_null_text repeat{'y', "*-", {}};
  const edit_null_text right_null{'n', "  NIL", {}};
  struct Case {
    const char *text;
    int length;
    const edit_null_text *null;
    const uint8_t *bits;
    int empty;
  } cases[] = {
      {nullptr, 4, nullptr, plain, 1},    // a missing text
      {"    ", 4, nullptr, plain, 1},     // blanks
      {"  x ", 4, nullptr, plain, 0},
      {"NONE  ", 6, &once, plain, 1},     // the null text, blank padded
      {"NONEX ", 6, &once, plain, 0},
      {"*-*-*-", 6, &repeat, plain, 1},   // a repeating null pattern
      {"*-*-**", 6, &repeat, plain, 0},
      {"   NIL", 6, &right_null, right, 1},  // right-justified: leading blanks skipped
      {"  NIL ", 6, &right_null, right, 0},
      {" a-b ", 5, nullptr, digits, 1},   // no digit in a digits-only item
      {" a-7 ", 5, nullptr, digits, 0},
      {" -+- ", 5, nullptr, alnum, 1},
      {" -x- ", 5, nullptr, alnum, 0},
      {"ab\0cd", 5, nullptr, plain, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(edit_text_is_empty(c.null, c.text, c.length, c.bits), c.empty) << (c.text ? c.text : "(null)");
}

TEST(EmptyText, AFieldsNullTextComesFromItsEdit) {
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, nullptr));
  edit_null_text null{};
  EXPECT_EQ(edit_field_null_text(f, &null), 0);
  ext_edit_set_str(&f->ext, ED_NULLFLD, "yab");
  ASSERT_EQ(edit_field_null_text(f, &null), 1);
  EXPECT_EQ(null.flag, 'y');
  EXPECT_STREQ(null.text, "ab");
  // The repeated pattern may break off in the middle: five cells of "ab" are "ababa".
  EXPECT_EQ(edit_text_matches_null("ababa", &null, 5, nullptr), 1);
  ext_edit_set_str(&f->ext, ED_NULLFLD, "n");  // too short: the default null text
  ASSERT_EQ(edit_field_null_text(f, &null), 1);
  EXPECT_NE(null.text, nullptr);
  // The field was made without a screen to own it, so it is freed here.
  fld_free_record(f);
}
