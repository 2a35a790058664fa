// The presentation layer's terminal hook and key execution: the codes, the
// waits and sleeps on the driver's timer, packet runs and what cuts them
// short, merged scroll packets, and the keys carried out for the core.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "executive/ctrl_strings.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "pi/pi_updates.h"
#include "pi/tests/pi_fixture.h"
#include "screen/create.h"

using namespace pitest;
using namespace fwtest;

namespace {

constexpr int PF1 = 0x6001 + 256;
constexpr int NL = 266;

std::string value(int n) {
  char buf[256] = "";
  sm_getfield(buf, n);
  return buf;
}

// The notifications the core sent, counted by code, on their way to the
// layer's dispatcher.
std::map<int, int> &notes() {
  static std::map<int, int> n;
  return n;
}
int counting_dispatch(int code, int arg, void *data) {
  if (!(code == PI_N_SCROLL_BATCH && arg == 0)) ++notes()[code];
  return pi_notify_dispatch(code, arg, data);
}

}  // namespace

class IoHookTest : public PiTest {};

TEST_F(IoHookTest, CodesGoToTheirOps) {
  struct Case {
    int code, arg, op, op_arg;
  } cases[] = {
      {PI_IO_START, 5, PI_OP_TERMINAL_CTL, PI_IO_START}, {PI_IO_END, 5, PI_OP_TERMINAL_CTL, PI_IO_END},
      {2, 5, PI_OP_TERMINAL_CTL, 2},                     {PI_IO_AFTER_END, 5, PI_OP_TERMINAL_CTL, PI_IO_AFTER_END},
      {PI_IO_BEFORE_START, 5, PI_OP_TERMINAL_CTL, PI_IO_BEFORE_START},
      {PI_IO_CONTROL, TC_BELL, PI_OP_BEEP, 0},           {PI_IO_CONTROL, TC_CURSOR_AT, PI_OP_SOUND, TC_CURSOR_AT},
      {PI_IO_SPAWN, 1, PI_OP_SPAWN, 1},
  };
  int marker = 0;
  spy().answers[PI_OP_SPAWN] = 7;
  // The terminal-control record lives for the call: read it then.
  static pi_terminal_ctl seen;
  spy().actions[PI_OP_TERMINAL_CTL] = [](int, void *d) {
    seen = *static_cast<pi_terminal_ctl *>(d);
    return 0;
  };
  for (const Case &c : cases) {
    spy().calls.clear();
    seen = pi_terminal_ctl{};
    const int r = pi_io_hook(c.code, c.arg, &marker);
    ASSERT_EQ(ops({PI_OP_TOOLBAR_SYNC, PI_OP_GRID_SET_CELL}), std::vector<int>{c.op}) << c.code;
    const OpCall call = calls_of(c.op)[0];
    EXPECT_EQ(call.arg, c.op_arg) << c.code;
    if (c.op == PI_OP_TERMINAL_CTL) {
      EXPECT_EQ(seen.arg, 5) << "the hook's arg";
      EXPECT_EQ(seen.data, &marker);
    }
    if (c.op == PI_OP_SOUND || c.op == PI_OP_SPAWN) { EXPECT_EQ(call.data, &marker); }
    if (c.op == PI_OP_BEEP) { EXPECT_EQ(call.data, nullptr); }
    EXPECT_EQ(r, c.op == PI_OP_SPAWN ? 7 : 0) << c.code;
  }
  spy().calls.clear();
  pi_queue_push_key('a');
  EXPECT_EQ(pi_io_hook(PI_IO_CLEAR_INPUT, 0, nullptr), 0);
  EXPECT_EQ(pi_queue_count(), 0);
  EXPECT_EQ(pi_io_hook(12, 0, &marker), 0);
  EXPECT_TRUE(spy().calls.empty()) << "codes above 11 do nothing";
}

TEST_F(IoHookTest, SleepsRoundToTicksOfTheDriversTimer) {
  struct Case {
    int ms, ticks;
  } cases[] = {{40, 1}, {149, 1}, {150, 2}, {0, 0}};
  for (const Case &c : cases) {
    spy().calls.clear();
    int ms = c.ms;
    pi_io_hook(PI_IO_SLEEP, 0, &ms);
    const auto starts = calls_of(PI_OP_TIMER_START);
    if (c.ticks == 0) {
      EXPECT_TRUE(spy().calls.empty()) << c.ms;
      continue;
    }
    ASSERT_EQ(starts.size(), 1u) << c.ms;
    EXPECT_EQ(starts[0].arg, c.ticks) << c.ms;
  }
  // While the timer runs the sleep blocks in the driver; keys stay queued.
  spy().calls.clear();
  int test_answers = 2;
  spy().actions[PI_OP_TIMER_TEST] = [&test_answers](int, void *) { return test_answers-- > 0 ? -1 : 0; };
  spy().on_blocking_step = {[] { pi_queue_push_key('k'); }, [] {}};
  int ms = 300;
  pi_io_hook(PI_IO_SLEEP, 0, &ms);
  EXPECT_EQ(calls_of(PI_OP_EVENT_STEP).size(), 2u);
  EXPECT_EQ(pi_queue_count(), 1);
}

TEST_F(IoHookTest, ARefusedTimerMakesATimedWaitAPoll) {
  spy().answers[PI_OP_TIMER_START] = -7;
  EXPECT_EQ(pi_io_hook(PI_IO_WAIT_INPUT, 5, nullptr), 0);
  EXPECT_EQ(ops({PI_OP_TOOLBAR_SYNC, PI_OP_GRID_SET_CELL}), (std::vector<int>{PI_OP_TIMER_START, PI_OP_EVENT_STEP, PI_OP_EVENT_STEP}));
  for (const OpCall &c : calls_of(PI_OP_EVENT_STEP)) EXPECT_EQ(c.arg, 0) << "no step may block";
}

TEST_F(IoHookTest, ATimedWaitBlocksUntilTheTimerRunsOutAndStopsIt) {
  spy().answers[PI_OP_TIMER_TEST] = 0;
  spy().on_blocking_step = {[] {}};
  EXPECT_EQ(pi_wait_input(3), 0);
  EXPECT_EQ(ops({PI_OP_TOOLBAR_SYNC, PI_OP_GRID_SET_CELL}), (std::vector<int>{PI_OP_TIMER_START, PI_OP_EVENT_STEP, PI_OP_EVENT_STEP, PI_OP_EVENT_STEP,
                                     PI_OP_TIMER_TEST, PI_OP_TIMER_START}));
  EXPECT_EQ(calls_of(PI_OP_TIMER_START)[0].arg, 3);
  EXPECT_EQ(calls_of(PI_OP_TIMER_START)[1].arg, 0);
  EXPECT_EQ(calls_of(PI_OP_EVENT_STEP)[2].arg, 1);
  // A key the driver queues ends the wait.
  spy().calls.clear();
  spy().on_blocking_step = {[] { pi_queue_push_key('q'); }};
  spy().answers[PI_OP_TIMER_TEST] = -1;
  EXPECT_EQ(pi_wait_input(-1), 1);
  EXPECT_EQ(pi_get_key(0), 'q');
}

TEST_F(IoHookTest, NextOccurrenceReadsAsNlInsideARunUnlessRaw) {
  for (int raw : {0, 1}) {
    pi_queue_clear();
    pi_queue_push_keys(std::vector<int>{PI_KEY_BEG_PACKET, PI_KEY_NEXT_OCC, PI_KEY_END_PACKET}.data(), 3);
    EXPECT_EQ(pi_io_hook(raw ? PI_IO_GETKEY_RAW : PI_IO_GETKEY, 0, nullptr), raw ? PI_KEY_NEXT_OCC : NL);
    EXPECT_TRUE(pi_in_packet());
  }
  pi_queue_clear();
  pi_queue_push_key(PI_KEY_NEXT_OCC);
  EXPECT_EQ(pi_get_key(0), PI_KEY_NEXT_OCC) << "outside a run it stays";
}

TEST_F(IoHookTest, ARunInInsertModeGivesTheModeBackWhenItEnds) {
  struct Case {
    int frame, mode_before, mode_in_run;
  } cases[] = {{PI_KEY_INS_PACKET, 0, 1}, {PI_KEY_OVERWRITE_PACKET, 1, 0}, {PI_KEY_INS_PACKET, 1, 1}};
  for (const Case &c : cases) {
    key_set_insert_mode(c.mode_before);
    pi_queue_push_keys(std::vector<int>{c.frame, 'x', PI_KEY_END_PACKET}.data(), 3);
    EXPECT_EQ(pi_get_key(0), 'x');
    EXPECT_EQ(key_insert_mode(), c.mode_in_run);
    EXPECT_EQ(pi_input_ready(), 0) << "the end key is taken";
    EXPECT_EQ(key_insert_mode(), c.mode_before);
    EXPECT_FALSE(pi_in_packet());
  }
}

TEST_F(IoHookTest, APasteStopsOnceTheCursorLeavesItsField) {
  library()["paste"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 3, 1, "a");
    add_field(s, 2, 1, 5, 1, "b");
    return s;
  };
  install_hooks();
  ASSERT_EQ(sm_r_window("paste", 0, 0), 0);
  // Filled, the first field tabs on: the rest of the paste must not land in b.
  std::vector<int> keys = {PI_KEY_BEG_PACKET, 'a', 'b', 'c', 'd', 'e', PI_KEY_END_PACKET, PF1};
  pi_queue_push_keys(keys.data(), static_cast<int>(keys.size()));
  EXPECT_EQ(sm_input(IN_AUTO), PF1);
  EXPECT_EQ(value(1), "abc");
  EXPECT_EQ(value(2), "");
  EXPECT_EQ(pi_queue_count(), 0);
  EXPECT_FALSE(pi_in_packet());
}

TEST_F(IoHookTest, ScrollPacketsForOneFieldFollowingEachOtherScrollOnce) {
  library()["rows"] = [] {
    scr_record *s = new_screen(20, 40);
    fld_record *rows = add_field(s, 1, 1, 5, 3, "rows");
    fld_make_scrolling(rows, 20, 0, 0);
    return s;
  };
  install_hooks();
  ASSERT_EQ(sm_r_window("rows", 0, 0), 0);
  scr_record *s = exe_current_screen();
  fld_record *rows = s->elem_table[0]->field;
  notes().clear();
  pi_install_notify_hook(counting_dispatch);
  ASSERT_EQ(pi_queue_scroll_field(s, 1, 5, 0), 0);
  ASSERT_EQ(pi_queue_scroll_field(s, 1, 9, 0), 0);
  pi_queue_push_key('z');
  const int key = pi_get_key(0);
  ASSERT_EQ(key, PI_KEY_SCROLL_FIELD);
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), 0);
  EXPECT_EQ(edit_elem_occurrence(&rows->elems[0]), 9);
  EXPECT_EQ(notes()[PI_N_SCROLL_BATCH], 1) << "one scroll";
  EXPECT_EQ(pi_get_key(0), 'z') << "the key after them stays";
}

TEST_F(IoHookTest, PresentationKeysAreCarriedOutForTheCore) {
  define_screen("one");
  install_hooks();
  ASSERT_EQ(sm_r_window("one", 0, 0), 0);
  scr_record *s = exe_current_screen();
  // A control string becomes the JCTL key's string.
  pi_queue_ctrl_string("^go");
  int key = pi_get_key(0);
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), KEY_JCTL);
  EXPECT_STREQ(sm_getjctrl(KEY_JCTL, 1), "^go");
  // Text put into a field of the current window.
  pi_queue_put_field(s, 1, 1, "hello");
  key = pi_get_key(0);
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), 0);
  EXPECT_EQ(value(1), "hello");
  // Plain keys pass; the null key is eaten.
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, 'x', nullptr), 'x');
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, PI_KEY_NULL, nullptr), 0);
  // A put-field packet for another window does nothing.
  s->serial += 100;
  pi_queue_put_field(s, 1, 1, "other");
  s->serial -= 100;
  key = pi_get_key(0);
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), 0);
  EXPECT_EQ(value(1), "hello");
}

TEST_F(IoHookTest, KeyPendingFollowsTheRunToItsNextOccurrenceOrItsEnd) {
  EXPECT_EQ(pi_key_pending(), 0) << "no run";
  pi_queue_push_keys(std::vector<int>{PI_KEY_BEG_PACKET, 'a', 'b', PI_KEY_END_PACKET, 'c'}.data(), 5);
  EXPECT_EQ(pi_get_key(0), 'a');
  fw::pi::state().packet_state->flags |= PI_PKT_TRACKING;
  EXPECT_EQ(pi_key_pending(), 1);
  EXPECT_FALSE(pi_in_packet());
  EXPECT_EQ(pi_get_key(0), 'c') << "the run's keys are gone";
}

namespace {

// The bit that keeps goto-form packets away, as each notification found it.
std::vector<bool> &goto_form_bits() {
  static std::vector<bool> bits;
  return bits;
}
int bit_noting_dispatch(int code, int arg, void *data) {
  goto_form_bits().push_back((fw::pi::state().packet_state->flags & PI_PKT_NO_GOTO_FORM) != 0);
  return pi_notify_dispatch(code, arg, data);
}

}  // namespace

// Lines pasted into an array as one run: each line goes to the next
// occurrence; a line longer than the occurrence is cut where the field
// tabs on, and lines beyond the array's last occurrence are dropped with
// the rest of the run.
TEST_F(IoHookTest, APastedRunFillsOneOccurrenceALine) {
  constexpr int kNext = PI_KEY_NEXT_OCC;
  struct Case {
    int occurrences;
    std::vector<std::string> lines;
    std::vector<std::string> shown;
  } cases[] = {
      {3, {"ab", "cdefg", "hij"}, {"ab", "cde", "hij"}},
      {3, {"abc", "d"}, {"abc", "d", ""}},
      {2, {"ab", "cd", "ef"}, {"ab", "cd"}},
      {3, {"", "xy", ""}, {"", "xy", ""}},
  };
  for (const Case &c : cases) {
    const int n = c.occurrences;
    library()["lines"] = [n] {
      scr_record *s = new_screen();
      add_field(s, 1, 1, 3, n, "lines");
      add_field(s, 6, 1, 5, 1, "after");
      return s;
    };
    install_hooks();
    ASSERT_EQ(sm_r_window("lines", 0, 0), 0);
    std::vector<int> keys = {PI_KEY_BEG_PACKET};
    for (size_t i = 0; i < c.lines.size(); ++i) {
      if (i > 0) keys.push_back(kNext);
      for (char ch : c.lines[i]) keys.push_back(static_cast<unsigned char>(ch));
    }
    keys.push_back(PI_KEY_END_PACKET);
    keys.push_back(PF1);
    pi_queue_push_keys(keys.data(), static_cast<int>(keys.size()));
    EXPECT_EQ(sm_input(IN_AUTO), PF1) << c.lines[0];
    for (int i = 0; i < n; ++i) EXPECT_EQ(value(i + 1), c.shown[static_cast<size_t>(i)]) << c.lines[0] << " occurrence " << i + 1;
    EXPECT_EQ(value(n + 1), "") << "nothing reaches the field after the array";
    EXPECT_EQ(pi_queue_count(), 0);
    EXPECT_FALSE(pi_in_packet());
    sm_close_window();
  }
}

// A button press moves to its field and gives the core NL; for a field
// the screen lacks, or another window, nothing happens and nothing comes
// back. A goto-form packet selects a window lying below in a run of
// siblings, with its own packets kept away while it does.
TEST_F(IoHookTest, ButtonPressesAndGotoFormPackets) {
  library()["two"] = [] {
    scr_record *s = new_screen();
    add_field(s, 1, 1, 5, 1, "a");
    add_field(s, 2, 1, 5, 1, "b");
    return s;
  };
  define_screen("one");
  install_hooks();
  ASSERT_EQ(sm_r_window("one", 0, 0), 0);
  scr_record *one = exe_current_screen();
  ASSERT_EQ(sm_r_window("two", 0, 0), 0);
  scr_record *two = exe_current_screen();
  struct Press {
    scr_record *screen;
    int field, result, current_after;
  } presses[] = {{two, 2, NL, 2}, {two, 9, 0, 2}, {one, 1, 0, 2}, {two, 1, NL, 1}};
  for (const Press &p : presses) {
    ASSERT_EQ(pi_queue_button_press(p.screen, p.field, 1), 0);
    const int key = pi_get_key(0);
    ASSERT_EQ(key, PI_KEY_BUTTON_PRESS);
    EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), p.result) << p.field;
    EXPECT_EQ(sm_getcurno(), p.current_after) << p.field;
  }
  // Not in a sibling run: the lower window stays where it is.
  ASSERT_EQ(pi_queue_goto_form(one), 0);
  int key = pi_get_key(0);
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), 0);
  EXPECT_EQ(exe_current_screen(), two);
  // In one: it is selected.
  two->sflags |= SF_SIBLING;
  goto_form_bits().clear();
  pi_install_notify_hook(bit_noting_dispatch);
  fw::pi::state().packet_state->flags = PI_PKT_RUN;
  ASSERT_EQ(pi_queue_goto_form(one), 0);
  key = pi_get_key(0);
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), 0);
  EXPECT_EQ(exe_current_screen(), one);
  EXPECT_EQ(fw::pi::state().packet_state->flags, static_cast<int32_t>(PI_PKT_RUN)) << "the bit as it was";
  ASSERT_GT(goto_form_bits().size(), 1u);
  for (size_t i = 1; i < goto_form_bits().size(); ++i) EXPECT_TRUE(goto_form_bits()[i]) << "notification " << i;
  // A packet for the current window does nothing; one for a screen in
  // design mode answers -1.
  ASSERT_EQ(pi_queue_goto_form(one), 0);
  key = pi_get_key(0);
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), 0);
  two->sflags |= SF_NOT_SHOWN;
  one->sflags |= SF_SIBLING;
  ASSERT_EQ(pi_queue_goto_form(two), 0);
  key = pi_get_key(0);
  EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), -1);
  two->sflags &= ~SF_NOT_SHOWN;
  pi_install_notify_hook(pi_notify_dispatch);
}

// After an editing key the caret follows the cursor: the selection mark
// of the caret state goes; after any other key it stays.
TEST_F(IoHookTest, OnlyEditingKeysMoveTheCaretOn) {
  std::vector<int> editing = {1, 6, 8, 9, 'a', 127, 200, 255, 264, 265, 266, 267, 268, 270, 273, 274,
                              280, 281, 282, 283, 284, 285, 287, 288, 289, 290, 299, 300, 302, 303};
  std::vector<int> others = {0, 7, 256, 259, 263, 269, 271, 272, 275, 279, 286, 291, 298, 301, 304, PF1, PI_KEY_NULL};
  for (bool edits : {true, false}) {
    for (int key : edits ? editing : others) {
      pi_caret_set_selection_bit(1);
      pi_notify_dispatch(PI_N_KEY, key, nullptr);
      EXPECT_EQ(pi_caret_selection_bit(), edits ? 0 : 1) << "key " << key;
    }
  }
}

// The application losing the focus runs the current screen's exit
// processing, gaining it again its entry processing.
TEST_F(IoHookTest, TheApplicationsFocusRunsTheScreensExitAndEntry) {
  define_screen("one");
  install_hooks();
  ASSERT_EQ(sm_r_window("one", 0, 0), 0);
  scr_record *s = exe_current_screen();
  ASSERT_TRUE(s->sflags & SF_ENTERED);
  for (int gained : {0, 1, 1, 0}) {
    ASSERT_EQ(pi_queue_app_focus(gained), 0);
    const int key = pi_get_key(0);
    ASSERT_EQ(key, PI_KEY_APP_FOCUS);
    EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), 0);
    EXPECT_EQ((s->sflags & SF_ENTERED) != 0, gained == 1) << gained;
  }
}

// Random runs of scroll packets for two arrays, each run read as one key:
// every array ends at the top its last packet named, and each stretch of
// packets for one array scrolls it at most once.
TEST_F(IoHookTest, RandomScrollPacketsScrollEachArrayToItsLastTop) {
  library()["two arrays"] = [] {
    scr_record *s = new_screen(20, 40);
    fld_make_scrolling(add_field(s, 1, 1, 5, 3, "rows"), 20, 0, 0);
    fld_make_scrolling(add_field(s, 1, 10, 5, 3, "cols"), 20, 0, 0);
    add_field(s, 8, 1, 5, 1, "other");
    return s;
  };
  install_hooks();
  ASSERT_EQ(sm_r_window("two arrays", 0, 0), 0);
  scr_record *s = exe_current_screen();
  ASSERT_EQ(sm_gofield(7), 0);
  fld_record *arrays[2] = {s->elem_table[0]->field, s->elem_table[3]->field};
  const int first_element[2] = {1, 4};
  pi_install_notify_hook(counting_dispatch);
  std::mt19937 random(113);
  for (int run = 0; run < 500; ++run) {
    const int n = 1 + static_cast<int>(random() % 6);
    int expected_top[2] = {edit_elem_occurrence(&arrays[0]->elems[0]), edit_elem_occurrence(&arrays[1]->elems[0])};
    // The model: a stretch's last packet is carried out, and scrolls when
    // it names another top than its array shows.
    std::vector<std::pair<int, int>> queued;
    std::string packets;
    for (int i = 0; i < n; ++i) {
      const int which = static_cast<int>(random() % 2), top = 1 + static_cast<int>(random() % 16);
      ASSERT_EQ(pi_queue_scroll_field(s, first_element[which], top, 0), 0);
      queued.push_back({which, top});
      packets += " " + std::to_string(which) + ":" + std::to_string(top);
    }
    int stretches = 0;
    for (size_t i = 0; i < queued.size(); ++i) {
      if (i + 1 < queued.size() && queued[i + 1].first == queued[i].first) continue;
      const auto [which, top] = queued[i];
      if (expected_top[which] != top) ++stretches;
      expected_top[which] = top;
    }
    pi_queue_push_key('z');
    notes().clear();
    const int key = pi_get_key(0);
    ASSERT_EQ(key, PI_KEY_SCROLL_FIELD);
    EXPECT_EQ(pi_notify_hook(PI_N_KEY, key, nullptr), 0);
    for (int which : {0, 1})
      ASSERT_EQ(edit_elem_occurrence(&arrays[which]->elems[0]), expected_top[which]) << "run " << run << packets;
    ASSERT_EQ(notes()[PI_N_SCROLL_BATCH], stretches) << "run " << run << packets;
    ASSERT_EQ(pi_get_key(0), 'z') << "run " << run << packets;
  }
  pi_install_notify_hook(pi_notify_dispatch);
}
