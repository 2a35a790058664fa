// In-field editing: character validation by character edit and mask class,
// deletion and room making, and the line and word keys, through the field
// handler the input loop calls.
#include <gtest/gtest.h>

#include <string>

#include "executive/edit_masks.h"
#include "executive/field_editing.h"
#include "executive/field_fset.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/patterns.h"
#include "executive/scroll_arrays.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"

using namespace fwtest;

namespace {

std::string value(int n, int occ = 0) {
  char buf[64];
  sm_o_getfield(buf, n, occ);
  return buf;
}

// A presentation driver reporting a selection of `length` from `start`.
int sel_start = 0, sel_length = 0;
int selection_driver(int code, int, void *data) {
  if (code == PI_N_SEL_LENGTH) {
    if (data) *static_cast<int *>(data) = sel_start;
    return sel_length;
  }
  return 0;
}

class FieldEditing : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    sm_option(OPT_CHAR_VAL_OPT, 1);
    // Elements: 1 "digits" (5, DIGIT), 2 "num" (6, NUMERIC), 3 "masked" (6,
    // mask 9-99), 4 "yn" (1, yes/no), 5 "word" (6, upper case), 6-8 "lines"
    // (three elements of 6, scrolling to 5).
    library()["e"] = [] {
      scr_record *s = new_screen(12, 40);
      add_field(s, 1, 1, 5, 1, "digits")->elems[0].eflags[0] |= PV_DIGITS_ONLY;
      add_field(s, 2, 1, 6, 1, "num")->elems[0].eflags[0] |= PV_NUMERIC;
      fld_record *m = add_field(s, 3, 1, 6, 1, "masked");
      m->elems[0].eflags[0] |= PV_EDIT_MASK;
      char compiled[16];
      const int n = edit_mask_compile(compiled, "\\9-\\9\\9");
      ext_edit_set(&m->ext, ED_EDITMASK, compiled, n + 1);
      add_field(s, 4, 1, 1, 1, "yn")->elems[0].eflags[0] |= PV_YES_NO;
      add_field(s, 5, 1, 6, 1, "word")->elems[0].eflags[1] |= 0x02;  // UPPER
      fld_record *lines = add_field(s, 6, 1, 6, 3, "lines");
      fld_make_scrolling(lines, 5, 0, 1);
      // 9 "code" (6): a keystroke pattern.
      fld_record *code = add_field(s, 10, 1, 6, 1, "code");
      code->elems[0].eflags[0] |= PV_REGULAR_EXP;
      uint8_t form[RX_MAX_FORM + 1];
      int length = 0, where = 0;
      rx_compile("[A-Z][0-9]*", form, &length, &where);
      ext_edit_set(&code->ext, ED_CCMASK, form, length);
      // 10 "shifted" (5 wide, 12 long, DIGIT).
      add_field(s, 11, 1, 5, 1, "shifted")->elems[0].eflags[0] |= PV_DIGITS_ONLY;
      return s;
    };
    ASSERT_EQ(sm_r_window("e", 0, 0), 0);
    ASSERT_EQ(sm_fset(10, FD_SHLENG, 12), 0);
  }
  void TearDown() override {
    sm_option(OPT_CHAR_VAL_OPT, 0);
    ExecTest::TearDown();
  }
  fld_element *element(int n) { return exe_current_screen()->elem_table[n - 1]; }
  int cursor() {
    scr_record *s = exe_current_screen();
    return s->cursor_col - s->cur_elem->col;
  }
  // Puts the cursor on field n at offset pos (insert mode as asked).
  void at(int n, int pos, bool insert = false) {
    if (key_insert_mode() != insert) key_toggle_insert();
    sm_off_gofield(n, pos);
  }
  std::string said() { return messages().empty() ? "" : messages().back(); }
  bool said(int message) { return said().find(sm_msg_get(message)) != std::string::npos; }
};

TEST_F(FieldEditing, CharacterValidation) {
  struct Case {
    int field;
    const char *text;
    int pos, key, result, message;
    bool insert = false;
  } cases[] = {
      {1, "12", 3, '3', 0, SM_POSN_ERR},  // a blank before the position
      {1, "12", 2, '3', '3', 0},
      {1, "12", 2, 'x', 0, SM_DIG_ERR},
      {2, "-5", 0, '-', 0, SM_POSN_ERR, true},  // a second minus sign
      {2, "-5", 2, 'a', 0, SM_NUM_ERR},
      {2, "-5", 2, '.', '.', 0},
      {2, "5", 1, '5', '5', 0},
      {3, "", 1, '4', 0, SM_POSN_ERR},  // the mask's literal
      {3, "", 0, ' ', 0, SM_DIG_ERR},
      {3, "", 2, '7', '7', 0},
      {4, "", 0, ' ', 'n', 0},  // a blank is the no letter
      {4, "", 0, 'Y', 'Y', 0},
      {4, "", 0, 'q', 0, SM_YN_ERR},
      {5, "", 0, 'q', 'Q', 0},  // UPPER converts first
  };
  for (const Case &c : cases) {
    sm_putfield(c.field, c.text);
    at(c.field, c.pos, c.insert);
    messages().clear();
    EXPECT_EQ(edit_char_validate(c.key, 0), c.result) << c.field << " " << c.text << " " << char(c.key);
    if (c.message) EXPECT_TRUE(said(c.message)) << c.field << " " << c.text << " said " << said();
    else EXPECT_TRUE(messages().empty()) << said();
  }
  // Without CHAR_VAL_OPT a refusal is silent.
  sm_option(OPT_CHAR_VAL_OPT, 0);
  sm_putfield(1, "12");
  at(1, 3);
  messages().clear();
  EXPECT_EQ(edit_char_validate('3', 0), 0);
  EXPECT_TRUE(messages().empty());
  // Clearing first: the typed character starts an empty field.
  EXPECT_EQ(edit_char_validate('3', 1), 0);  // still a blank before it
  at(1, 0);
  EXPECT_EQ(edit_char_validate('3', 1), '3');
}

// A separator of a shifting digit field beyond its visible width is fixed
// like one inside it: the cursor does not stand on it, typing there is
// refused and the arrows pass it.
TEST_F(FieldEditing, SeparatorsOfAShiftedFieldStayFixed) {
  sm_putfield(10, "12-34-567-89");
  sm_oshift(10, 5);  // the window shows the data from 5 to 9
  fld_element *e = element(10);
  EXPECT_EQ(edit_pos_is_fixed(e, 9), -1);
  EXPECT_EQ(edit_pos_is_fixed(e, 10), 0);
  at(10, 9);
  EXPECT_EQ(sm_sh_off(), 8);
  e->field->cursor_offset = 4;  // on the separator at 9 all the same
  messages().clear();
  EXPECT_EQ(edit_char_validate('1', 0), 0);
  EXPECT_TRUE(said(SM_POSN_ERR)) << said();
  at(10, 8);
  play({KEY_RARR, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(sm_sh_off(), 10);
  play({KEY_LARR, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(sm_sh_off(), 8);
  EXPECT_EQ(value(10), "12-34-567-89");
}

// UPPER converts lower case up, LOWER upper case down; with both set only
// UPPER acts.
TEST(EditCharCase, UpperWinsOverLower) {
  struct Case {
    uint8_t flags;
    int in, out;
  } cases[] = {
      {0x02, 'q', 'Q'}, {0x02, 'Q', 'Q'}, {0x04, 'Q', 'q'}, {0x04, '1', '1'},
      {0x06, 'Q', 'Q'}, {0x06, 'q', 'Q'}, {0x00, 'q', 'q'},
  };
  for (const Case &c : cases) {
    const uint8_t bits[4] = {0, c.flags, 0, 0};
    EXPECT_EQ(edit_char_case(c.in, bits), c.out) << int(c.flags) << " " << char(c.in);
  }
}

// A keystroke pattern takes what can still grow into a match.
TEST_F(FieldEditing, TypingThroughAPattern) {
  at(9, 0);
  messages().clear();
  play({'1', 'A', '1', '2', KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(9), "A12");
  EXPECT_TRUE(said(SM_REXP_ERR));  // the leading digit was refused
  // The arrow may not pass the end of what matches.
  EXPECT_EQ(cursor(), 3);
  play({KEY_RARR, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(cursor(), 3);
  at(9, 1);
  play({KEY_RARR, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(cursor(), 2);
}

TEST_F(FieldEditing, TypingThroughTheMask) {
  at(3, 0);
  play({'1', '2', '3', KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(std::string(element(3)->text, 6), "1-23  ");
  EXPECT_EQ(value(3), "123");
  // The arrow passes over the literal.
  at(3, 0);
  play({KEY_RARR, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(cursor(), 2);
}

TEST_F(FieldEditing, DeleteRoomAndClear) {
  // Deleting at the 2 of 12-34: the hyphen stays in its place.
  sm_putfield(1, "12-34");
  at(1, 1);
  edit_delete_at_cursor();
  EXPECT_EQ(std::string(element(1)->text, 5), "13-4 ");
  // A full field has no room and stays as it is.
  sm_putfield(5, "ABCDEF");
  at(5, 2);
  EXPECT_EQ(edit_make_room(1), -1);
  EXPECT_EQ(value(5), "ABCDEF");
  sm_putfield(5, "ABC");
  EXPECT_EQ(edit_make_room(1), 0);
  EXPECT_EQ(value(5), "AB C");
  // FERA keeps the punctuation of a digit field.
  sm_putfield(1, "12-34");
  at(1, 1);
  play({KEY_FERA, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(1), "1 -");
  // BKSP at the first input position of a masked field changes nothing.
  sm_putfield(3, "123");
  at(3, 0);
  play({KEY_BKSP, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(3), "123");
  // BKSP over the literal deletes the digit before it.
  at(3, 2);
  play({KEY_BKSP, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(value(3), "23");
}

// A selection in a masked field removes the data characters between the
// data positions of its ends.
TEST_F(FieldEditing, SelectionInAMaskedField) {
  sm_putfield(3, "123");
  at(3, 0);
  sel_start = 2;
  sel_length = 2;
  pi_notify_hook = &selection_driver;
  EXPECT_EQ(inp_gui_delete_selection(element(3)), 2);
  pi_notify_hook = nullptr;
  EXPECT_EQ(value(3), "1");
  EXPECT_EQ(std::string(element(3)->text, 6), "1-    ");
}

TEST_F(FieldEditing, LineAndWordKeys) {
  sm_putfield(5, "ABC");
  at(5, 0);
  key_line_begin_end(KEY_EOLN);
  EXPECT_EQ(cursor(), 3);
  key_line_begin_end(KEY_BOLN);
  EXPECT_EQ(cursor(), 0);
  sm_putfield(5, "ABCDEF");
  key_line_begin_end(KEY_EOLN);
  EXPECT_EQ(cursor(), 5);
  sm_putfield(5, "AB CD");
  at(5, 0);
  key_word_move(KEY_RWRD);
  EXPECT_EQ(cursor(), 3);
  key_word_move(KEY_LWRD);
  EXPECT_EQ(cursor(), 0);

  // RWRD at the last word of an element goes on to the next occurrence's
  // first word; LWRD back to the last word of the one before.
  const char *lines[] = {"one", "  two", "three", "four"};
  for (int i = 0; i < 4; ++i) sm_o_putfield(6, i + 1, lines[i]);
  sm_o_off_gofield(6, 1, 0);
  play({KEY_RWRD, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  scr_record *s = exe_current_screen();
  EXPECT_EQ(sm_occur_no(), 2);
  EXPECT_EQ(cursor(), 2);
  play({KEY_LWRD, KEY_LWRD, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(sm_occur_no(), 1);
  EXPECT_EQ(cursor(), 0);
  // An element that cannot take the cursor is passed over, and one without
  // a word takes the cursor at its line end.
  const char *more[] = {"a b", "c", "", ""};
  for (int i = 0; i < 4; ++i) sm_o_putfield(6, i + 1, more[i]);
  ASSERT_EQ(sm_o_bitop(6, 2, BIT_SET, N_TPROTECT), 0);
  sm_o_off_gofield(6, 1, 2);
  play({KEY_RWRD, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(sm_occur_no(), 3);
  EXPECT_EQ(cursor(), 0);
  sm_o_bitop(6, 2, BIT_CLR, N_TPROTECT);
  for (int i = 0; i < 4; ++i) sm_o_putfield(6, i + 1, lines[i]);
  sm_o_off_gofield(6, 3, 0);
  // BOFD goes back to the first occurrence.
  play({KEY_BOFD, KEY_EXIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_EXIT);
  EXPECT_EQ(sm_occur_no(), 1);
  EXPECT_EQ(s->cur_elem, element(6));
}

}  // namespace
