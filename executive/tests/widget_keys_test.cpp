// The field handler's work with a presentation driver and the transaction
// manager: deleting the driver's selection, typing over it, the typing
// hook, and inserting and deleting occurrences with INSL and DELL.
#include <string>
#include <vector>

#include "executive/event_hooks.h"
#include "executive/field_arrays.h"
#include "executive/input_loop.h"
#include "executive/tests/exe_fixture.h"

using namespace fwtest;

namespace {

// A driver that reports a selection and records what it is told.
struct Driver {
  int start = 0, length = 0;
  int edit_answer = 0;  // answer to PI_N_EDIT_DELETE
  int cleared = 0;
};
Driver &driver() {
  static Driver d;
  return d;
}
int fake_driver(int code, int arg, void *data) {
  Driver &d = driver();
  switch (code) {
    case PI_N_KEY: return arg;  // keys pass as they came
    case PI_N_SEL_LENGTH:
      if (data) *static_cast<int *>(data) = d.start;
      return d.length;
    case PI_N_SEL_CLEAR:
      ++d.cleared;
      d.length = 0;
      return 0;
    case PI_N_EDIT_DELETE: return d.edit_answer;
    default: return 0;
  }
}

std::vector<std::string> &typed() {
  static std::vector<std::string> v;
  return v;
}
int tm_answer = 0;
int tm_hook(int op, int, int, int, const char *text) {
  if (op == TM_FIELD_TYPED) typed().push_back(text ? text : "");
  return op == TM_FIELD_INSDEL ? tm_answer : 0;
}

std::string value(int n, int occ = 0) {
  char buf[64];
  sm_o_getfield(buf, n, occ);
  return buf;
}

}  // namespace

class WidgetKeys : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    driver() = Driver{};
    typed().clear();
    tm_answer = 0;
    // Elements: 1 "plain" (10), 2 "digits" (10, digits only), 3 "right"
    // (10, right-justified), 4-7 the array "list" of four.
    library()["w"] = [] {
      scr_record *s = new_screen(12, 40);
      add_field(s, 1, 1, 10, 1, "plain");
      fld_record *d = add_field(s, 2, 1, 10, 1, "digits");
      d->elems[0].eflags[0] |= PV_DIGITS_ONLY;
      fld_record *r = add_field(s, 3, 1, 10, 1, "right");
      r->elems[0].eflags[2] |= EF2_RIGHT;
      add_field(s, 5, 1, 4, 4, "list");
      return s;
    };
    ASSERT_EQ(sm_r_window("w", 0, 0), 0);
  }
  void TearDown() override {
    pi_notify_hook = nullptr;
    tm_field_hook = nullptr;
    ExecTest::TearDown();
  }
  fld_element *element(int n) { return exe_current_screen()->elem_table[n - 1]; }
};

TEST_F(WidgetKeys, DeletingTheDriversSelection) {
  EXPECT_EQ(inp_gui_delete_selection(element(1)), -1);  // no driver
  pi_notify_hook = &fake_driver;
  struct Case {
    int field;
    const char *text;
    int start, length;
    int removed;
    const char *after;
    int cursor;
  } cases[] = {
      {1, "abcdef", 1, 2, 2, "adef", 1},
      {2, "12-34-56", 1, 3, 2, "14-56-", 1},       // separators keep their places
      {2, "12-34", 2, 1, 0, "12-34", -1},          // only a separator: nothing goes
      {3, "abcdef", 6, 2, 2, "abef", -1},          // right-justified: the front closes up
      {1, "abc", 2, 50, 8, "ab", 2},               // clipped to the data
  };
  for (const Case &c : cases) {
    sm_putfield(c.field, c.text);
    sm_gofield(c.field);
    driver().start = c.start;
    driver().length = c.length;
    driver().cleared = 0;
    EXPECT_EQ(inp_gui_delete_selection(element(c.field)), c.removed) << c.text;
    EXPECT_EQ(value(c.field), c.after) << c.text;
    EXPECT_EQ(driver().cleared, 1) << c.text;
    scr_record *s = exe_current_screen();
    if (c.cursor >= 0) { EXPECT_EQ(s->cursor_col - element(c.field)->col, c.cursor) << c.text; }
  }
  driver().length = 0;
  EXPECT_EQ(inp_gui_delete_selection(element(1)), -1);  // no selection
}

TEST_F(WidgetKeys, TypingOverASelectionAndTheTypingHook) {
  pi_notify_hook = &fake_driver;
  tm_field_hook = &tm_hook;
  sm_putfield(1, "abcdef");
  sm_off_gofield(1, 1);
  driver().start = 1;
  driver().length = 3;
  play({'x', KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(1), "axef");  // the selection went, the character took its place
  ASSERT_FALSE(typed().empty());
  EXPECT_EQ(typed().back().substr(0, 4), "axef");

  // A driver that does the typing itself leaves the text to it.
  driver().edit_answer = 2;
  play({'y', KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(1), "axef");
}

TEST_F(WidgetKeys, InsertAndDeleteOccurrences) {
  tm_field_hook = &tm_hook;
  const char *values[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) sm_o_putfield(4, i + 1, values[i]);
  sm_o_gofield(4, 2);
  play({KEY_DELL, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(4, 1) + value(4, 2) + value(4, 3) + value(4, 4), "acd");
  EXPECT_EQ(exe_current_screen()->cur_elem->number, 5);

  play({KEY_INSL, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(4, 2), "");
  EXPECT_EQ(value(4, 3), "c");

  // An entry-protected occurrence takes neither, unless the transaction
  // manager allows it.
  sm_o_putfield(4, 2, "p");
  sm_o_bitop(4, 2, BIT_SET, N_EPROTECT);
  play({KEY_DELL, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(4, 2), "p");
  tm_answer = 1;
  play({KEY_DELL, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(4, 2), "c");
}

// A field showing its null value is in its select-on-entry state: the first
// character typed replaces the whole null text.
TEST_F(WidgetKeys, TypingIntoAFieldShowingItsNullValue) {
  const char once[] = "nNA";
  ASSERT_EQ(ext_edit_set(&element(1)->field->ext, ED_NULLFLD, once, 3), 0);
  ASSERT_EQ(sm_putfield(1, ""), 0);
  ASSERT_EQ(std::string(element(1)->text, 2), "NA");
  sm_gofield(1);
  EXPECT_EQ(edit_select_on_entry(element(1)), 1);
  play({'x', KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(1), "x");
  // Text other than the null value is kept unless the field was selected.
  sm_putfield(1, "ab");
  sm_off_gofield(1, 2);
  EXPECT_EQ(edit_select_on_entry(element(1)), 0);
}

// A shifting field's selection is deleted from its whole data, not from the
// characters its window shows.
TEST_F(WidgetKeys, DeletingASelectionInAShiftingField) {
  library()["sh"] = [] {
    scr_record *s = new_screen(10, 40);
    fld_record *f = add_field(s, 1, 1, 5, 1, "long");
    auto *sh = reinterpret_cast<fld_shift_info *>(ext_new(EXT_SHIFT, sizeof(fld_shift_info)));
    sh->max_length = 10;
    sh->incr = 1;
    fld_ext_add(f, &sh->node);
    mem_free(f->elems[0].text);
    f->elems[0].text = static_cast<char *>(mem_zalloc(11));
    std::memcpy(f->elems[0].text, "abcdefgh  ", 10);
    return s;
  };
  ASSERT_EQ(sm_r_window("sh", 0, 0), 0);
  ASSERT_EQ(value(1), "abcdefgh");
  sm_gofield(1);
  pi_notify_hook = &fake_driver;
  driver().start = 1;
  driver().length = 2;
  EXPECT_EQ(inp_gui_delete_selection(element(1)), 2);
  EXPECT_EQ(value(1), "adefgh");
}

// Control characters that no key of the key file named (Ctrl-B, Ctrl-Z,
// DEL) are refused with the bell: nothing raw reaches the field.
int bells = 0;
int count_bells(int code, int arg, void *) {
  if (code == PI_IO_CONTROL && arg == TC_BELL) ++bells;
  return 0;
}

TEST_F(WidgetKeys, ControlCharactersAreRefusedWithTheBell) {
  term_driver_fn saved = term_driver_hook;
  term_driver_hook = &count_bells;
  bells = 0;
  sm_gofield(1);
  play({'a', 0x02, 0x1a, 0x7f, 'b', KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  term_driver_hook = saved;
  EXPECT_EQ(value(1), "ab");
  EXPECT_EQ(bells, 3);
}
