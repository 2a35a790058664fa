// The input loop on screens built in memory, driven by played-back keys:
// entry, typing, validation, XMIT, auto-tab, default and cancel buttons,
// the screen-changed check and double clicks.
#include <string>
#include <vector>

#include "executive/input_loop.h"
#include "executive/input_loop_state.h"
#include "executive/inquire_screen.h"
#include "executive/key_names.h"
#include "executive/mouse.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/inquire.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "screen/occurrence_props.h"
#include "screen/properties/property_ids.h"
#include "screen/texts_boxes.h"

using namespace fwtest;

namespace {

// The sum is 0x6101. Tests that store this key in a button split it into the bytes 0x61 and 0x01,
// high byte first.
constexpr int PF1 = 0x6001 + 256;

// The text is copied through a 256-byte buffer, so this suits only short fields like those built
// here, the widest of which holds six characters.
std::string value(int n) {
  char buf[256];
  sm_getfield(buf, n);
  return buf;
}

// Element numbers start at 1, one above the index in elem_table, so 0 can stand for both no open
// screen and a screen with no current element.
int current_element() {
  scr_record *s = exe_current_screen();
  return s && s->cur_elem ? s->cur_elem->number : 0;
}

// Field entries and exits the default field function saw: +n entry, -n exit.
std::vector<int> &calls() {
  static std::vector<int> v;
  return v;
}
// Entry is tested first, so a call carrying both flags would count as an entry. Calls with neither
// flag leave no mark, and the zero answer lets the loop go on.
int record_calls(int field, char *, int, int flags) {
  if (flags & K_ENTRY) calls().push_back(field);
  else if (flags & K_EXIT) calls().push_back(-field);
  return 0;
}
// Entry and exit calls are accepted, so the nonzero answer falls only on the remaining calls,
// which is where validation is refused.
int refuse(int, char *, int, int flags) { return (flags & (K_ENTRY | K_EXIT)) ? 0 : 5; }

// Installs a one-row table under a name, so that a field can refer to the function by that name,
// as the cancel button does through ED_CPROG.
void install_field_func(const char *name, int (*fn)(int, char *, int, int)) {
  reg_func_entry row{name, fw::script::reg_fn(fn), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(FIELD_FUNC, &row, &count);
}

// Three data fields: a (5), b (5, required), c (3).
void define_entry_form(uint8_t b_flags0 = EF0_REQUIRED, uint8_t c_flags1 = 0) {
  // The flags are captured by value because the stored builder runs after this function has
  // returned. Storing again under "entry" replaces the builder, which is how tests with several
  // cases change the flags between rounds.
  library()["entry"] = [=]() {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 5, 1, "a");
    fld_record *b = add_field(s, 2, 1, 5, 1, "b");
    b->elems[0].eflags[0] |= b_flags0;
    fld_record *c = add_field(s, 3, 1, 3, 1, "c");
    c->elems[0].eflags[1] |= c_flags1;
    // A field after c gives the cursor somewhere to go when c fills up; the auto-tab test expects
    // it on element 4.
    add_field(s, 4, 1, 5, 1, "d");
    return s;
  };
}

}  // namespace

class InputLoopTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    // The list is a function-local static that lives as long as the program, so calls from an
    // earlier test would otherwise show up in this one.
    calls().clear();
  }
};

TEST_F(InputLoopTest, PlaybackDrivesEntryTypingValidationFailureAndXmit) {
  define_entry_form();
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  reg_install_single(DFLT_FIELD_FUNC, fw::script::reg_fn(&record_calls));
  // "hi" goes into a and TAB moves to b. The first XMIT is held back there, 'x' fills in the
  // missing value, and the second XMIT is the one sm_input returns.
  play({'h', 'i', KEY_TAB, KEY_XMIT, 'x', KEY_XMIT});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_XMIT);
  EXPECT_EQ(value(1), "hi");
  EXPECT_EQ(value(2), "x");
  // The first XMIT found b empty: one message naming it, the cursor kept on b.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "<8-22>: b");
  EXPECT_EQ(current_element(), 2);
  // There is no -2: the failed XMIT keeps the cursor on b, and the successful one ends the loop
  // without an exit call for it.
  EXPECT_EQ(calls(), (std::vector<int>{1, -1, 2}));
  // Both fields are now marked validated.
  EXPECT_TRUE(exe_current_screen()->elem_table[0]->eflags[0] & EF0_VALIDED);
  EXPECT_TRUE(exe_current_screen()->elem_table[1]->eflags[0] & EF0_VALIDED);
}

TEST_F(InputLoopTest, FailedMustFillKeepsTheCursorAndShowsTheMessage) {
  define_entry_form(EF0_REQUIRED);
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  exe_current_screen()->elem_table[0]->eflags[1] |= EF1_MUST_FILL;
  // One character in a five-wide must-fill field makes TAB fail. PF1 is still returned with the
  // field incomplete, so it serves to end the loop without a second message.
  play({'h', KEY_TAB, PF1});
  EXPECT_EQ(sm_input(IN_AUTO), PF1);
  EXPECT_EQ(current_element(), 1);
  EXPECT_EQ(messages(), std::vector<std::string>{"<8-23>: a"});
  EXPECT_FALSE(exe_current_screen()->elem_table[0]->eflags[0] & EF0_VALIDED);
}

TEST_F(InputLoopTest, FullFieldAutoTabsUnlessItHasNoAutoTab) {
  struct Case {
    uint8_t flags;
    int element_after;
  } cases[] = {{0, 4}, {EF1_NO_AUTOTAB, 3}};
  for (const Case &c : cases) {
    define_entry_form(0, c.flags);
    ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
    sm_gofield(3);
    // Three characters fill c exactly. The third one moves the cursor to element 4, or leaves it
    // on 3 when EF1_NO_AUTOTAB is set; PF1 then ends the loop without moving it.
    play({'a', 'b', 'c', PF1});
    EXPECT_EQ(sm_input(IN_AUTO), PF1);
    EXPECT_EQ(value(3), "abc");
    EXPECT_EQ(current_element(), c.element_after) << int(c.flags);
    // The next round must build the screen again, since the flags are applied only while the
    // builder runs.
    sm_close_window();
  }
}

TEST_F(InputLoopTest, FirstCharacterReplacesTheTextOfAFieldEnteredWithSelectOnEntry) {
  define_entry_form(0);
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  scr_record *s = exe_current_screen();
  sm_putfield(2, "old");
  // The flag has to be set before TAB enters the field. Typing 'n' then replaces all of "old"
  // instead of overwriting one letter, which would give "nld".
  s->elem_table[1]->eflags[0] |= EF0_SELECT_ON_ENTRY;
  play({KEY_TAB, 'n', PF1});
  EXPECT_EQ(sm_input(IN_AUTO), PF1);
  EXPECT_EQ(value(2), "n");
}

TEST_F(InputLoopTest, NlOnTheLastFieldTransmitsWithXmitLast) {
  define_entry_form(0);
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  sm_option(OPT_XMIT_LAST, XMIT_NL);
  sm_last();
  play({KEY_NL});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_XMIT);
  sm_option(OPT_XMIT_LAST, XMIT_DISABLE);
}

TEST_F(InputLoopTest, DefaultButtonGivesItsReturnKeyOnNlFromAnotherField) {
  library()["buttons"] = []() {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 5, 1, "a");
    fld_record *ok = add_field(s, 3, 1, 4, 1, "ok", WT_PUSH);
    const uint8_t pf1[2] = {0x61, 0x01};
    // Extension 39 holds the key a button returns as two bytes, high byte first; these two make up
    // PF1.
    ext_edit_set(&ok->ext, 39, pf1, 2);
    scr_default_button_set(s, ok->elems[0].number, 1);
    return s;
  };
  ASSERT_EQ(sm_r_window("buttons", 0, 0), 0);
  // 'z' is typed into field 1, then NL returns the key stored in the button although the cursor
  // never moves there.
  play({'z', KEY_NL});
  EXPECT_EQ(sm_input(IN_AUTO), PF1);
  // The cursor stayed on the data field.
  EXPECT_EQ(current_element(), 1);
  // On the button itself NL is no default-button key: the button's own
  // handler activates it.
  sm_gofield(2);
  play({KEY_NL});
  EXPECT_EQ(sm_input(IN_AUTO), PF1);
  EXPECT_EQ(current_element(), 2);
}

TEST_F(InputLoopTest, CancelButtonReturnsItsKeyOrDropsExitWhenItsValidationFails) {
  struct Case {
    const char *function;
    // With no return key stored, the button answers with the first letter of its text, the 'C' of
    // "Cancel". When its function refuses, EXIT is dropped and the loop reads on to PF1.
    int expected;
  } cases[] = {{nullptr, 'C'}, {"refuse", PF1}};
  install_field_func("refuse", refuse);
  for (const Case &c : cases) {
    library()["cancel"] = [c]() {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 5, 1, "a");
      fld_record *b = add_field(s, 3, 1, 6, 1, "cancel", WT_PUSH);
      // Exactly six characters are copied, without a terminating zero, to match the field width of
      // six.
      std::memcpy(b->elems[0].text, "Cancel", 6);
      if (c.function) ext_edit_set_str(&b->ext, ED_CPROG, c.function);
      scr_cancel_button_set(s, b->elems[0].number, 1);
      return s;
    };
    ASSERT_EQ(sm_r_window("cancel", 0, 0), 0);
    play({KEY_EXIT, PF1});
    EXPECT_EQ(sm_input(IN_AUTO), c.expected);
    sm_close_window();
  }
}

namespace {
int g_close_on_entry = 0;
int close_on_entry(int, char *, int, int flags) {
  if ((flags & K_ENTRY) && g_close_on_entry) {
    // The flag is cleared before the close, so an entry call for the window underneath cannot
    // close that one as well.
    g_close_on_entry = 0;
    sm_close_window();
  }
  return 0;
}
}  // namespace

TEST_F(InputLoopTest, ScreenClosedByAnEntryHookEndsTheLoopWithFormGone) {
  define_screen("base");
  define_entry_form(0);
  ASSERT_EQ(sm_r_window("base", 0, 0), 0);
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  // The serial is taken while the screen is open, because the hook will close it. Comparing
  // serials tells whether the same screen is still current without touching the closed record.
  const int32_t serial = exe_current_screen()->serial;
  reg_install_single(DFLT_FIELD_FUNC, fw::script::reg_fn(&close_on_entry));
  g_close_on_entry = 1;
  EXPECT_EQ(inp_sync_position(serial, IN_FORM_CHANGE), -1);
  EXPECT_EQ(std::string(exe_current_screen()->name ? exe_current_screen()->name : ""), "base");

  // Through sm_input: the key read is kept for the next reader.
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  g_close_on_entry = 1;
  play({'q'});
  EXPECT_EQ(sm_input(IN_FORM_CHANGE), KEY_FORM_GONE);
  // Without the flags the loop goes on with the screen now current.
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  g_close_on_entry = 1;
  play({PF1});
  EXPECT_EQ(sm_input(IN_AUTO), PF1);
}

// A handler answer the loop does not know ends the chain like any other
// nonzero answer: the defaults are not asked and the routing decides (TAB is
// routed EXECUTE only, so it is simply done with).
int odd_handler(int *key) { return *key == KEY_TAB ? 7 : 0; }
int put_odd_handler(int key) {
  // This runs as the key-change hook, so the handler is put in place while sm_input is already
  // working on a key. The key itself is passed on unchanged.
  fw::exe::input_state().handler = &odd_handler;
  return key;
}

TEST_F(InputLoopTest, UnknownHandlerAnswerEndsTheChainBeforeTheDefaults) {
  define_entry_form(0);
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  reg_func_entry row{"odd", fw::script::reg_fn(&put_odd_handler), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(KEYCHG_FUNC, &row, &count);
  // TAB gets the answer 7 and goes no further. PF1 gets 0 from the same handler, so it takes the
  // normal path and is returned.
  play({KEY_TAB, PF1});
  EXPECT_EQ(sm_input(IN_AUTO), PF1);
  EXPECT_EQ(current_element(), 1);  // the defaults would have moved to field 2
}

// An Alt key leaves the field first, validating it only with IN_VALID;
// Alt with space is taken at once. Neither is returned.
TEST_F(InputLoopTest, AltKeysLeaveTheFieldValidatingWithInValid) {
  const int alt_a = JK_ALT_1 | 'a', alt_space = JK_ALT_1 | ' ';
  for (int valid : {0, 1}) {
    define_entry_form();  // b is required and empty
    ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
    sm_gofield(2);
    messages().clear();
    sm_option(OPT_IN_VALID, valid);
    // The cursor starts on b, which is required and empty. The one message expected with IN_VALID
    // comes from alt_a; alt_space and PF1 add none, and without the option the count stays at
    // zero.
    play({alt_space, alt_a, PF1});
    EXPECT_EQ(sm_input(IN_AUTO), PF1) << valid;
    EXPECT_EQ(messages().size(), valid ? 1u : 0u) << "required b checked only with IN_VALID";
    sm_option(OPT_IN_VALID, 0);
    sm_close_window();
  }
}

TEST_F(InputLoopTest, MenuModeToggleRefusesBadModes) {
  define_entry_form(0);
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  // A mode out of range gives -1. The good calls answer the mode in force before them: 0 leaves it
  // at 2, 1 sets it to 1, and 3 switches 1 back to 2, which the last call confirms.
  EXPECT_EQ(sm_mnutogl(4), -1);
  EXPECT_EQ(sm_mnutogl(0), 2);
  EXPECT_EQ(sm_mnutogl(1), 2);
  EXPECT_EQ(sm_mnutogl(3), 1);
  EXPECT_EQ(sm_mnutogl(0), 2);
  EXPECT_EQ(sm_input(7), -1);
}

TEST_F(InputLoopTest, IntegerValuesAndDigitCounts) {
  define_entry_form(0);
  ASSERT_EQ(sm_r_window("entry", 0, 0), 0);
  struct Case {
    const char *text;
    int value;
  } cases[] = {{"12", 12}, {"1-2-3", -123}, {"ab", 0}, {"", 0}, {"-7", -7}};
  // Digits are gathered across other characters and a minus sign anywhere makes the result
  // negative, so "1-2-3" gives -123. Text without digits, including empty text, gives 0.
  for (const Case &c : cases) {
    sm_putfield(1, c.text);
    EXPECT_EQ(sm_intval(1), c.value) << c.text;
  }
  EXPECT_EQ(edit_num_digits(100), 3);
  // Zero still takes one digit to write, so the count never drops to 0 here.
  EXPECT_EQ(edit_num_digits(0), 1);
  EXPECT_EQ(edit_num_digits(9), 1);
}

// ---- mouse support ----

namespace {

std::deque<ms_state_block> &mouse_events() {
  static std::deque<ms_state_block> q;
  return q;
}
std::vector<int> &driver_ops() {
  static std::vector<int> v;
  return v;
}

// Each state read takes one event off the front of the queue, so a test lists its events in the
// order they are to be read. With the queue empty the caller's block is left as it was and the
// answer is still 0.
int fake_driver(int op, void *data) {
  driver_ops().push_back(op);
  if (op == MS_READ_STATE && !mouse_events().empty()) {
    *static_cast<ms_state_block *>(data) = mouse_events().front();
    mouse_events().pop_front();
  }
  // The negative answer means the driver has no key of its own to offer, so keys come from the
  // play-back or the terminal bytes.
  if (op == MS_READ_KEY) return -1;
  return 0;
}

// Positions are given in cells and scaled by 16 and 8, which the mouse support divides out again:
// cell (2, 3) becomes y 32 and x 24. Buttons and states not set here are zero, meaning up.
ms_state_block event(int row, int col, bool down, int time) {
  ms_state_block b{};
  b.y = row * 16;
  b.x = col * 8;
  b.button[0] = down;
  b.time = time;
  return b;
}

// The callback rewrites the key in place. The result is the same key, another one such as
// KEY_MDBL, or 0 when the key is swallowed.
int filter(int key) {
  inp_mouse_callback(MS_CB_FILTER, &key);
  return key;
}

}  // namespace

class MouseTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    mouse_events().clear();
    // The log is emptied before sm_mouse_init, so that it begins with the start-up calls that one
    // test checks by index.
    driver_ops().clear();
    reg_func_entry row{"", fw::script::reg_fn(&fake_driver), REG_IMPL_NATIVE, 0, 0, 0};
    int count = 1;
    sm_install(MUSDRVR_FUNC, &row, &count);
    ASSERT_EQ(sm_mouse_init(), 0);
    // Double clicks are decided on windows: a bare window under the clicks.
    library()["pad"] = [] { return new_screen(20, 60); };
    ASSERT_EQ(sm_r_window("pad", 0, 0), 0);
  }
};

TEST_F(MouseTest, SecondClickWithinTheClickTimeIsADoubleClick) {
  struct Case {
    int gap;
    int second;
  } cases[] = {{200, KEY_MDBL}, {300, KEY_MOUS}};
  // The click time starts at 250. Presses at 1000 and 1200 are within it and make a double click,
  // while presses at 1000 and 1300 are two single ones.
  for (const Case &c : cases) {
    // Forgets the clicks of the previous round, which could otherwise pair with the first press of
    // this one.
    inp_mouse_callback(MS_RESET, nullptr);
    mouse_events() = {event(2, 3, true, 1000), event(2, 3, false, 1050), event(2, 3, true, 1000 + c.gap),
                      event(2, 3, false, 1000 + c.gap + 50)};
    EXPECT_EQ(filter(KEY_MOUS), KEY_MOUS);
    EXPECT_EQ(filter(KEY_MOUS), KEY_MOUS);
    EXPECT_EQ(filter(KEY_MOUS), c.second) << c.gap;
    // The release that ends a double click is swallowed.
    EXPECT_EQ(filter(KEY_MOUS), c.second == KEY_MDBL ? 0 : KEY_MOUS) << c.gap;
  }
}

TEST_F(MouseTest, ClickOnAnotherCellIsNoDoubleClick) {
  // The second press comes 40 ticks after the first, well inside the click time, so only the
  // change from column 3 to column 9 prevents the double click.
  mouse_events() = {event(2, 3, true, 1000), event(2, 3, false, 1020), event(2, 9, true, 1040)};
  filter(KEY_MOUS);
  filter(KEY_MOUS);
  EXPECT_EQ(filter(KEY_MOUS), KEY_MOUS);
}

TEST_F(MouseTest, StartAndDivisors) {
  EXPECT_EQ(driver_ops()[0], MS_START);
  EXPECT_EQ(driver_ops()[1], MS_CAPS);
  EXPECT_EQ(exe_mouse_hook, &inp_mouse_callback);
  // A divisor of zero or below is refused, whichever of the two it is.
  EXPECT_EQ(sm_mouse_divisors(0, 8), -1);
  EXPECT_EQ(sm_mouse_divisors(16, -1), -1);
  EXPECT_EQ(sm_mouse_divisors(8, 4), 0);
}

TEST_F(MouseTest, ClickMovesTheCursorToTheFieldAndDoubleClickRunsItsControlString) {
  library()["clicks"] = []() {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 5, 1, "a");
    fld_record *b = add_field(s, 3, 4, 6, 1, "b", WT_TEXT);  // text widgets take double clicks
    ext_edit_set_str(&b->ext, 101, "^opened");
    return s;
  };
  ASSERT_EQ(sm_r_window("clicks", 0, 0), 0);
  sm_putfield(2, "abcd");  // the click lands inside the text: the cursor stays there
  scr_record *s = exe_current_screen();
  // Mouse events use terminal cells, so the window's offset is added to the field's position.
  // Column 6 lies in the field that starts at column 4, under the third letter of "abcd".
  const int r = 3 + s->win_row, c = 6 + s->win_col;
  mouse_events() = {event(r, c, true, 1000), event(r, c, false, 1010), event(r, c, true, 1100)};
  play({KEY_MOUS, KEY_MOUS, KEY_MOUS});
  EXPECT_EQ(sm_input(IN_AUTO), KEY_JCTL);
  EXPECT_EQ(current_element(), 2);
  EXPECT_EQ(s->cursor_col, 6);
  EXPECT_STREQ(exe_find_ctrl(KEY_JCTL), "^opened");
}

TEST_F(MouseTest, ClickOnTheEnteredYesNoFieldGivesTheOtherOfTheEnginesLetters) {
  library()["yn"] = []() {
    scr_record *s = new_screen();
    fld_record *f = add_field(s, 1, 1, 1, 1, "yn");
    // Only the filter bits are replaced; the other bits of the flag byte keep their values.
    f->elems[0].eflags[0] = (f->elems[0].eflags[0] & ~EF0_FILTER) | PV_YES_NO;
    return s;
  };
  ASSERT_EQ(sm_r_window("yn", 0, 0), 0);
  scr_record *s = exe_current_screen();
  fld_element *e = s->elem_table[0];
  // The field has been entered.
  s->cur_elem = e;
  s->cur_elem_no = e->number;
  const int r = 1 + s->win_row, c = 1 + s->win_col;
  struct Case {
    const char *yes, *no;
    char shown;
    int key;
  } cases[] = {{"yY", "nN", 'y', 'n'}, {"yY", "nN", 'N', 'y'}, {"jJ", "nN", 'J', 'n'},
               {"jJ", "nN", 'Y', 'j'}, {"jJ", "nN", ' ', 'j'}};
  // A shown letter from the yes set gives the first letter of the no set, and anything else gives
  // the first letter of the yes set. With "jJ" as yes, 'J' gives 'n', while 'Y' and a blank both
  // give 'j'.
  for (const Case &k : cases) {
    sm_pset(P_YES, k.yes);
    sm_pset(P_NO, k.no);
    e->text[0] = k.shown;
    inp_mouse_callback(MS_RESET, nullptr);
    // The first event has the button up and sets the starting state, so that the second counts as
    // a new press.
    mouse_events() = {event(r, c, false, 900), event(r, c, true, 1000)};
    filter(KEY_MOUS);
    ASSERT_EQ(filter(KEY_MOUS), KEY_MOUS);
    int key = KEY_MOUS;
    EXPECT_EQ(inp_mouse_callback(MS_CB_ACT, &key), 2) << k.shown;
    EXPECT_EQ(key, k.key) << k.yes << " " << k.shown;
  }
  // The yes and no letters set with sm_pset are global, so the messages are put back for the tests
  // that follow.
  fw::messages::reset();
}

TEST_F(MouseTest, HelpModeEndsOnAnyOtherKeyWhichIsDropped) {
  sm_set_help();
  EXPECT_EQ(inp_help_mode(), 1);
  EXPECT_EQ(filter('a'), 0);
  EXPECT_EQ(inp_help_mode(), 0);
  EXPECT_EQ(filter('a'), 'a');
}

TEST_F(MouseTest, KeyReaderPassesPlayedAndTypedKeysThroughTheMouseSupport) {
  // Two presses on one cell 100 ticks apart: the reader itself gives MDBL.
  mouse_events() = {event(2, 3, true, 1000), event(2, 3, false, 1010), event(2, 3, true, 1100)};
  // Each played KEY_MOUS makes the reader fetch one queued event, so the three keys stand for
  // press, release and second press.
  play({KEY_MOUS, KEY_MOUS, KEY_MOUS});
  EXPECT_EQ(sm_getkey(), KEY_MOUS);
  EXPECT_EQ(sm_getkey(), KEY_MOUS);
  EXPECT_EQ(sm_getkey(), KEY_MDBL);
  // A typed key while help mode is on ends it and is dropped.
  sm_set_help();
  // 'a' is used up ending help mode, so the first key the caller sees is 'b'.
  terminal_bytes().assign({'a', 'b'});
  EXPECT_EQ(sm_getkey(), 'b');
  EXPECT_EQ(inp_help_mode(), 0);
  // A mouse event that changes nothing is dropped by the reader.
  mouse_events() = {event(2, 3, false, 1200)};
  mouse_events().push_back(event(2, 3, false, 1300));
  play({KEY_MOUS, KEY_MOUS, 'z'});
  EXPECT_EQ(sm_getkey(), 'z');
}

TEST_F(MouseTest, InquiryAnswersFromTheLastMouseEvent) {
  EXPECT_EQ(sm_ms_inquire(MOUSE_FIELD), -1) << "no element under the mouse yet";
  EXPECT_EQ(sm_ms_inquire(MOUSE_FORM_LINE), -1);
  library()["mscreen"] = []() {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 5, 1, "a");
    add_field(s, 3, 4, 6, 1, "b");
    return s;
  };
  ASSERT_EQ(sm_r_window("mscreen", 2, 5), 0);
  scr_record *s = exe_current_screen();
  ASSERT_NE(s->name, nullptr);
  ms_state_block b = event(3 + s->win_row, 6 + s->win_col, true, 4242);
  b.button[2] = 1;
  // The second state entry is reported as bit 1, which is why MOUSE_SHIFT is expected to be 2.
  b.state[1] = 1;
  mouse_events() = {b};
  ASSERT_EQ(filter(KEY_MOUS), KEY_MOUS);
  // Each button takes three bits in MOUSE_BUTTONS: 1 for down, 2 for newly pressed, 4 for just
  // released. Buttons 1 and 3 give 3 plus 3 shifted by 6, which is 195. Window offsets count in
  // the line and column, but not in the form line and form column.
  struct Case {
    int code, want;
  } cases[] = {
      {MOUSE_LINE, 3 + s->win_row},
      {MOUSE_COLM, 6 + s->win_col},
      {MOUSE_SHIFT, 2},
      {MOUSE_BUTTONS, 1 | 2 | (1 | 2) << 6},  // buttons 1 and 3 down and newly pressed
      {MOUSE_FIELD, 2},
      {MOUSE_FORM_LINE, 3},
      {MOUSE_FORM_COLM, 6},
      {MOUSE_INFO, -1},
      {MOUSE_FIELD_POS, -1},
  };
  for (const Case &c : cases) EXPECT_EQ(sm_ms_inquire(c.code), c.want) << c.code;
  EXPECT_STREQ(sm_mus_form(), s->name);
  EXPECT_EQ(sm_mus_time(), 4242.0);
  // The release: just-released bits, nothing down.
  mouse_events() = {event(3 + s->win_row, 6 + s->win_col, false, 4300)};
  filter(KEY_MOUS);
  // event() leaves button 3 up as well, so both buttons count as released: 4 plus 4 shifted by 6
  // is 260.
  EXPECT_EQ(sm_ms_inquire(MOUSE_BUTTONS), 4 | 4 << 6);
}

// A driver that announces its events by bytes: the sequence it names is
// matched after the key file's tables and read as MOUS.
int announcing_driver(int op, void *data) {
  if (op == MS_CAPS) return MS_CAP_SEQUENCE;
  // Four bytes are the three characters of the sequence and the terminating zero. The call then
  // still goes through fake_driver, so it is logged there and events come from the same queue.
  if (op == MS_SEQUENCE) std::memcpy(data, "\x1b[M", 4);
  return fake_driver(op, data);
}

// This uses ExecTest because the MouseTest set-up would already have started the support with the
// plain fake driver.
TEST_F(ExecTest, AnnouncedMouseByteSequenceIsReadAsMous) {
  mouse_events().clear();
  library()["pad"] = [] { return new_screen(20, 60); };
  ASSERT_EQ(sm_r_window("pad", 0, 0), 0);
  reg_func_entry row{"", fw::script::reg_fn(&announcing_driver), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(MUSDRVR_FUNC, &row, &count);
  ASSERT_EQ(sm_mouse_init(), 0);
  ASSERT_NE(fw::exe::key_table_appended(), nullptr);
  mouse_events() = {event(2, 3, true, 1000)};
  // The first three bytes are read together as one mouse key, which takes the queued event; 'x'
  // stays behind as an ordinary typed key.
  terminal_bytes() = {0x1b, '[', 'M', 'x'};
  EXPECT_EQ(sm_getkey(), KEY_MOUS);
  EXPECT_EQ(sm_getkey(), 'x');
  inp_mouse_callback(MS_STOP, nullptr);
  EXPECT_EQ(fw::exe::key_table_appended(), nullptr);  // the stopped driver's sequence goes too
}

TEST_F(MouseTest, SuspendedSupportAnswersNothing) {
  inp_mouse_callback(MS_SUSPEND, nullptr);
  EXPECT_EQ(filter(KEY_MOUS), KEY_MOUS);
  int key = KEY_MOUS;
  // While suspended, the filter passes the key through untouched and the action call answers 3
  // instead of acting on it. After MS_RESUME events are read again.
  EXPECT_EQ(inp_mouse_callback(MS_CB_ACT, &key), 3);
  inp_mouse_callback(MS_RESUME, nullptr);
  mouse_events() = {event(1, 1, true, 5)};
  EXPECT_EQ(filter(KEY_MOUS), KEY_MOUS);
}

TEST_F(ExecTest, ButtonActivationRunsTheControlStringOfItsOccurrence) {
  library()["buttons"] = []() {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 5, 1, "a");
    // The button has two occurrences, which become elements 2 and 3 after field a. Occurrence 1
    // therefore belongs to element 2 and occurrence 2 to element 3.
    fld_record *b = add_field(s, 3, 1, 6, 2, "btn", WT_PUSH);
    prop_occ_node *node = prop_occ_new(b, PR_CONTROL_STRING);
    EXPECT_NE(node, nullptr);
    prop_occ_set(node, 1, "&first");
    prop_occ_set(node, 2, "^second(1=x)");
    return s;
  };
  ASSERT_EQ(sm_r_window("buttons", 0, 0), 0);
  struct Case {
    int element;
    const char *ctrl;
  } cases[] = {{3, "^second(1=x)"}, {2, "&first"}};
  // Element 3 comes first, so a lookup that always took the first stored string would fail at
  // once.
  for (const Case &c : cases) {
    ASSERT_EQ(sm_gofield(c.element), 0);
    play({KEY_ACTIVATE});
    EXPECT_EQ(sm_input(IN_AUTO), KEY_JCTL) << c.element;
    EXPECT_STREQ(exe_find_ctrl(KEY_JCTL), c.ctrl) << "the control string stored for the activated occurrence";
  }
}

TEST_F(ExecTest, RunTimeOptionsStartAtTheirDocumentedValues) {
  struct Case {
    int option, start;
  } cases[] = {{F_EXTSEP, '.'}, {OPT_IN_VARROW, 4}, {OPT_IN_HARROW, 6}, {OPT_AUTO_TOGGLE, 1},
               {OPT_XMIT_LAST, 0}, {OPT_CLICK_TIME, 250}, {OPT_MOUS_CRSR_ATTR, 16}, {78, 257}, {91, 0}};
  // RT_OPTION_QUERY reads a value without changing it, so the order of the cases does not matter.
  for (const Case &c : cases) EXPECT_EQ(sm_option(c.option, RT_OPTION_QUERY), c.start) << c.option;
  // Setting an option answers its previous value, here the starting 250, and the reset then undoes
  // the change to 100.
  EXPECT_EQ(sm_option(OPT_CLICK_TIME, 100), 250);
  fw::options::reset_runtime_options();
  EXPECT_EQ(sm_option(OPT_CLICK_TIME, RT_OPTION_QUERY), 250);
  // Option numbers end one below RT_OPTION_COUNT, so the count itself is the first number to be
  // refused.
  EXPECT_EQ(sm_option(RT_OPTION_COUNT, RT_OPTION_QUERY), -1);
}
