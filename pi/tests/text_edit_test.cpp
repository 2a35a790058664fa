// Text editing in field widgets: the driver's selection turned into keys and
// goto packets for the core, the selection keys, paste and the clipboard.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/screen_open.h"
#include "executive/edit_masks.h"
#include "executive/word_wrap.h"
#include "pi/access/window_stack.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_registry.h"
#include "pi/pi_updates.h"
#include "pi/tests/pi_fixture.h"
#include "screen/create.h"
#include "screen/edits.h"

namespace {

using namespace pitest;

enum { kLARR = 280, kRARR = 281, kDARR = 282, kUARR = 283, kEXTL = 313, kEXTR = 314, kEXTLB = 317, kEXTLE = 318, kEXTFB = 321, kEXTFE = 322, kSLWRD = 323, kDELE = 270, kFERA = 273, kWNL = 300 };

// The selection the spy's widgets hold, and what the layer set.
struct Selection {
  bool present = false;
  int start_line = 0, start_column = 0, end_line = 0, end_column = 0;
};

class TextEditTest : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    spy().actions[PI_OP_FORM_CELL_SIZE] = [](int, void *data) {
      auto *q = static_cast<pi_geometry_request *>(data);
      q->x = 8;
      q->y = 16;
      return 0;
    };
    spy().actions[PI_OP_FIELD_ATTACH] = [](int, void *data) {
      pi_field_set_driver_data(static_cast<pi_field_rec *>(data), data);
      return 0;
    };
    spy().actions[PI_OP_SEL_GET] = [this](int, void *data) {
      auto *s = static_cast<pi_text_selection *>(data);
      if (!selection_.present) return 0;
      s->start_line = selection_.start_line;
      s->start_column = selection_.start_column;
      s->end_line = selection_.end_line;
      s->end_column = selection_.end_column;
      return 1;
    };
    spy().actions[PI_OP_SEL_SET] = [this](int, void *data) {
      auto *s = static_cast<pi_text_selection *>(data);
      set_.push_back({true, s->start_line, s->start_column, s->end_line, s->end_column});
      return 0;
    };
    spy().actions[PI_OP_SEL_CLEAR] = [this](int, void *) {
      selection_.present = false;
      return 0;
    };
    spy().actions[PI_OP_CLIP_GET_TEXT] = [this](int, void *data) {
      auto *s = static_cast<pi_text_selection *>(data);
      s->text = clipboard_.data();
      s->separators[0] = '\n';
      return 0;
    };
    fwtest::define_screen("base", {}, 10, 40);
    install_hooks();
    ASSERT_EQ(sm_jform("base"), 0);
    pi_sync_flush();
  }
  scr_record *open(void (*build)(scr_record *)) {
    fwtest::library()["w"] = [build]() {
      scr_record *s = fwtest::new_screen(12, 60);
      build(s);
      return s;
    };
    EXPECT_EQ(sm_r_window("w", 0, 0), 0);
    pi_sync_flush();
    spy().calls.clear();
    pi_queue_clear();
    return pi_current_screen();
  }
  static fld_element *element(scr_record *s, int n) { return s->elem_table[n - 1]; }
  static std::vector<int> queued() {
    std::vector<int> out;
    while (pi_queue_count() > 0) out.push_back(pi_queue_pop());
    return out;
  }
  Selection selection_;
  std::vector<Selection> set_;
  std::string clipboard_;
};

void one_text(scr_record *s) { fwtest::add_field(s, 1, 1, 10, 1, "name", WT_TEXT); }
void three_texts(scr_record *s) { fwtest::add_field(s, 1, 1, 10, 3, "rows", WT_TEXT); }
void a_list(scr_record *s) { fwtest::add_field(s, 1, 1, 10, 3, "list", WT_LIST); }
void masked(scr_record *s) {
  fld_record *m = fwtest::add_field(s, 1, 1, 6, 1, "masked", WT_TEXT);
  m->elems[0].eflags[0] = static_cast<uint8_t>((m->elems[0].eflags[0] & ~EF0_FILTER) | PV_EDIT_MASK);
  char compiled[32];
  const int n = edit_mask_compile(compiled, "\\9-\\9\\9");
  ext_edit_set(&m->ext, ED_EDITMASK, compiled, n + 1);
}

TEST_F(TextEditTest, PastingTwoLinesIntoAnArrayTypesThemInOnePacket) {
  scr_record *s = open(three_texts);
  ASSERT_EQ(sm_o_gofield(1, 1), 0);
  clipboard_ = "a\nb";
  EXPECT_EQ(pi_edit_paste(1, 1), 0);
  EXPECT_EQ(queued(), (std::vector<int>{PI_KEY_BEG_PACKET, 'a', PI_KEY_NEXT_OCC, 'b', PI_KEY_END_PACKET}));
  EXPECT_EQ(calls_of(PI_OP_CLIP_FREE_TEXT).size(), 1u);
  // No text on the clipboard: nothing is typed.
  spy().actions[PI_OP_CLIP_GET_TEXT] = [](int, void *) { return 0; };
  EXPECT_EQ(pi_edit_paste(1, 1), -10);
  EXPECT_TRUE(queued().empty());
  (void)s;
}

TEST_F(TextEditTest, ArrowKeysCollapseASelectionToItsStart) {
  struct Case {
    int key, result;
  };
  for (const Case c : {Case{kLARR, 1}, Case{kUARR, 0}}) {
    scr_record *s = open(one_text);
    ASSERT_EQ(sm_putfield(1, "abcde"), 0);
    ASSERT_EQ(sm_o_off_gofield(1, 0, 4), 0);
    selection_ = {true, 0, 2, 0, 4};  // the third and fourth characters
    spy().calls.clear();
    EXPECT_EQ(pi_edit_key(c.key, element(s, 1)), c.result) << c.key;
    EXPECT_EQ(pi_cursor_column(element(s, 1)), 2) << c.key;
    EXPECT_FALSE(selection_.present) << c.key;
    EXPECT_EQ(calls_of(PI_OP_SEL_CLEAR).size(), 1u) << c.key;
    EXPECT_TRUE(calls_of(PI_OP_SEL_SET).empty()) << c.key;
    sm_jclose();
  }
}

TEST_F(TextEditTest, ExtendingPastTheLastLineOfAListDoesNothing) {
  scr_record *s = open(a_list);
  for (int o = 1; o <= 3; ++o) ASSERT_EQ(sm_o_putfield(1, o, std::string(size_t(o), 'x').c_str()), 0);
  ASSERT_EQ(sm_o_off_gofield(1, 3, 3), 0);
  EXPECT_EQ(pi_edit_key(kEXTR, element(s, 3)), 1);
  EXPECT_TRUE(set_.empty());
  // At the end of the line above, the selection reaches the last line.
  ASSERT_EQ(sm_o_off_gofield(1, 2, 2), 0);
  EXPECT_EQ(pi_edit_key(kEXTR, element(s, 2)), 1);
  ASSERT_EQ(set_.size(), 1u);
  EXPECT_EQ(set_[0].start_line, 1);
  EXPECT_EQ(set_[0].start_column, 2);
  EXPECT_EQ(set_[0].end_line, 2);
  EXPECT_EQ(set_[0].end_column, 0);
}

TEST_F(TextEditTest, SelectWordTakesTheWordUnderTheCaret) {
  scr_record *s = open(one_text);
  ASSERT_EQ(sm_putfield(1, "one two"), 0);
  ASSERT_EQ(sm_o_off_gofield(1, 0, 4), 0);
  EXPECT_EQ(pi_edit_key(kSLWRD, element(s, 1)), 1);
  ASSERT_EQ(set_.size(), 1u);
  EXPECT_EQ(set_[0].start_column, 4);
  EXPECT_EQ(set_[0].end_column, 7);
  EXPECT_EQ(pi_cursor_column(element(s, 1)), 7);
}

TEST_F(TextEditTest, DeletingSkipsTheMaskLiterals) {
  struct Case {
    int start, end, deletes;
  };
  // The mask is digit, "-", digit, digit.
  for (const Case c : {Case{1, 2, 0}, Case{0, 3, 2}, Case{0, 2, 1}}) {
    scr_record *s = open(masked);
    selection_ = {true, 0, c.start, 0, c.end};
    EXPECT_EQ(pi_edit_delete_selection(1, 0), 1);
    int deletes = 0;
    for (int k : queued()) deletes += k == kDELE;
    EXPECT_EQ(deletes, c.deletes) << c.start << "-" << c.end;
    EXPECT_EQ(calls_of(PI_OP_SEL_CLEAR).size(), 1u);
    sm_jclose();
    (void)s;
  }
}

TEST_F(TextEditTest, ClipboardHandlersAnswerWithoutASelection) {
  open(one_text);
  EXPECT_EQ(pi_edit_copy(1), -8);
  EXPECT_EQ(pi_edit_clear_selection(1), -8);
  EXPECT_EQ(pi_edit_blank_selection(1), -8);
  EXPECT_EQ(pi_edit_copy(7), -9);
  selection_ = {true, 0, 0, 0, 2};
  spy().answers[PI_OP_CLIP_COPY] = 1;
  EXPECT_EQ(pi_edit_copy(1), -10);
  EXPECT_EQ(pi_edit_cut(1), -1);
  EXPECT_TRUE(queued().empty());
  spy().answers[PI_OP_CLIP_COPY] = 0;
  EXPECT_EQ(pi_edit_cut(1), 0);
  const std::vector<int> keys = queued();  // the goto packet and two DELE keys
  ASSERT_EQ(keys.size(), 8u);
  EXPECT_EQ(keys[0], PI_KEY_GOTO_FIELD);
  EXPECT_EQ(std::vector<int>(keys.begin() + 6, keys.end()), (std::vector<int>{kDELE, kDELE}));
}

// The Edit notifications act on the current field and answer as their
// handlers do.
TEST_F(TextEditTest, EditNotificationsAnswerForTheCurrentField) {
  open(one_text);
  ASSERT_EQ(sm_gofield(1), 0);
  struct Case {
    int code;
    bool selected;
    int clip_copy;  // the driver's answer to CLIP_COPY
    int answer;
  } cases[] = {
      {PI_N_CLIP_COPY, false, 0, -8}, {PI_N_CLIP_COPY, true, 1, -10}, {PI_N_CLIP_COPY, true, 0, 0},
      {PI_N_CLIP_CUT, true, 1, -1},   {PI_N_CLIP_CUT, true, 0, 0},    {PI_N_CLIP_CLEAR, false, 0, 0},
      {PI_N_CLIP_CLEAR, true, 0, 1},  {PI_N_SEL_BLANK, false, 0, -8}, {PI_N_SEL_BLANK, true, 0, 0},
  };
  for (const Case &c : cases) {
    selection_ = {c.selected, 0, 0, 0, 2};
    spy().answers[PI_OP_CLIP_COPY] = c.clip_copy;
    EXPECT_EQ(pi_notify_dispatch(c.code, 0, nullptr), c.answer) << std::hex << c.code << " " << c.selected;
    pi_queue_clear();
  }
}

TEST_F(TextEditTest, SelectAllSelectsTheTextAndGoesToItsEnd) {
  scr_record *s = open(one_text);
  ASSERT_EQ(sm_putfield(1, "Rome"), 0);
  EXPECT_EQ(pi_edit_select_all_goto(1), 0);
  ASSERT_EQ(set_.size(), 1u);
  EXPECT_EQ(set_[0].start_column, 0);
  EXPECT_EQ(set_[0].end_column, 4);
  const std::vector<int> keys = queued();
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[0], PI_KEY_GOTO_FIELD);
  EXPECT_EQ(keys[5], 4);
  // An empty field has nothing to select.
  ASSERT_EQ(sm_putfield(1, ""), 0);
  set_.clear();
  EXPECT_EQ(pi_edit_select_all_goto(1), 0);
  EXPECT_TRUE(set_.empty());
  (void)s;
}

// What the layer queued for the core, in words: "goto field occurrence
// column", the packet framing keys, and every other key by its code.
std::vector<std::string> described(std::vector<int> keys) {
  std::vector<std::string> out;
  for (size_t i = 0; i < keys.size(); ++i) {
    const int k = keys[i];
    if (k == PI_KEY_GOTO_FIELD && i + 5 < keys.size()) {
      out.push_back("goto " + std::to_string(keys[i + 3]) + " " + std::to_string(keys[i + 4]) + " " +
                    std::to_string(keys[i + 5]));
      i += 5;
    } else if (k == PI_KEY_BEG_PACKET) {
      out.push_back("beg");
    } else if (k == PI_KEY_END_PACKET) {
      out.push_back("end");
    } else if (k == PI_KEY_OVERWRITE_PACKET) {
      out.push_back("overwrite");
    } else if (k == PI_KEY_NEXT_OCC) {
      out.push_back("next");
    } else if (k == kDELE) {
      out.push_back("DELE");
    } else if (k == kFERA) {
      out.push_back("FERA");
    } else if (k == kWNL) {
      out.push_back("WNL");
    } else if (k > 0 && k < 256) {
      out.push_back(std::string(1, static_cast<char>(k)));
    } else {
      out.push_back(std::to_string(k));
    }
  }
  return out;
}

void wrapped_text(scr_record *s) {
  fld_record *w = fwtest::add_field(s, 1, 1, 10, 3, "w", WT_TEXT);
  for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
}

// With a selection, an extend key moves the end the caret stands on; with
// the caret inside, the key's side chooses. The caret follows the moving end.
TEST_F(TextEditTest, ExtendKeysMoveTheSelectionsEndThatTheCaretChooses) {
  struct Case {
    const char *name;
    int caret, key, start, end;
  } cases[] = {
      {"at the end, right", 4, kEXTR, 2, 5},  {"at the end, left", 4, kEXTL, 2, 3},
      {"at the start, left", 2, kEXTL, 1, 4}, {"at the start, right", 2, kEXTR, 3, 4},
      {"inside, left", 3, kEXTL, 1, 4},       {"inside, right", 3, kEXTR, 2, 5},
      {"past the end, left", 5, kEXTL, 2, 3},
  };
  for (const Case &c : cases) {
    scr_record *s = open(one_text);
    ASSERT_EQ(sm_putfield(1, "abcdef"), 0);
    ASSERT_EQ(sm_o_off_gofield(1, 0, c.caret), 0);
    selection_ = {true, 0, 2, 0, 4};
    set_.clear();
    EXPECT_EQ(pi_edit_key(c.key, element(s, 1)), 1) << c.name;
    ASSERT_EQ(set_.size(), 1u) << c.name;
    EXPECT_EQ(set_[0].start_column, c.start) << c.name;
    EXPECT_EQ(set_[0].end_column, c.end) << c.name;
    const int moved = c.start != 2 ? c.start : c.end;
    EXPECT_EQ(pi_cursor_column(element(s, 1)), moved) << c.name;
    sm_jclose();
  }
}

// A pasted text is typed piece by piece: an array steps to its next
// occurrence between lines, a word-wrapped text breaks the line; only the
// word-wrapped text keeps a final separator.
TEST_F(TextEditTest, PastedTextsAreTypedLineByLine) {
  struct Case {
    const char *name;
    bool wrapped;
    const char *text, *separators;
    std::vector<std::string> keys;
  } cases[] = {
      {"two lines", false, "a\nb", "\n", {"beg", "a", "next", "b", "end"}},
      {"a final line feed", false, "a\nb\n", "\n", {"beg", "a", "next", "b", "end"}},
      {"carriage return and line feed", false, "ab\r\nc", "\r\n", {"beg", "a", "b", "next", "c", "end"}},
      {"wrapped", true, "a\nb", "\n", {"beg", "a", "WNL", "b", "end"}},
      {"wrapped, a final line feed", true, "a\n", "\n", {"beg", "a", "WNL", "end"}},
      {"wrapped, a final tab", true, "a\t", "\n\t", {"beg", "a", " ", "end"}},
      {"empty", false, "", "\n", {"beg", "end"}},
  };
  for (const Case &c : cases) {
    scr_record *s = open(c.wrapped ? wrapped_text : three_texts);
    if (c.wrapped) wrap_screen_setup();
    ASSERT_EQ(sm_o_gofield(1, 1), 0);
    clipboard_ = c.text;
    const std::string separators = c.separators;
    spy().actions[PI_OP_CLIP_GET_TEXT] = [this, separators](int, void *data) {
      auto *sel = static_cast<pi_text_selection *>(data);
      sel->text = clipboard_.data();
      std::memcpy(sel->separators, separators.data(), separators.size());
      return 0;
    };
    EXPECT_EQ(pi_edit_paste(1, 1), 0) << c.name;
    EXPECT_EQ(described(queued()), c.keys) << c.name;
    EXPECT_EQ(calls_of(PI_OP_CLIP_FREE_TEXT).size(), 1u) << c.name;
    sm_jclose();
    (void)s;
  }
}

// Blanking types blanks over the selection in one overwrite packet and puts
// the caret back where it was; the mask's literals are not typed over.
TEST_F(TextEditTest, BlankingOverwritesTheSelectionAndReturnsTheCaret) {
  struct Case {
    void (*build)(scr_record *);
    int start, end, caret;
    std::vector<std::string> keys;
  } cases[] = {
      {one_text, 1, 3, 4, {"goto 1 0 1", "overwrite", " ", " ", "end", "goto 1 0 4"}},
      {masked, 0, 3, 0, {"goto 1 0 0", "overwrite", " ", " ", "end", "goto 1 0 0"}},
  };
  for (const Case &c : cases) {
    scr_record *s = open(c.build);
    ASSERT_EQ(sm_o_off_gofield(1, 0, c.caret), 0);
    pi_queue_clear();
    selection_ = {true, 0, c.start, 0, c.end};
    EXPECT_EQ(pi_edit_blank_selection(1), 0);
    EXPECT_EQ(described(queued()), c.keys) << c.start << "-" << c.end;
    EXPECT_EQ(calls_of(PI_OP_SEL_CLEAR).size(), 1u);
    sm_jclose();
    (void)s;
  }
}

// A selection over lines of a list: the first line is cut from the start
// column, the lines between are erased, the last loses its selected head,
// and the caret returns to where the selection began.
TEST_F(TextEditTest, DeletingAcrossLinesOfAListEmptiesTheLinesBetween) {
  open(a_list);
  const char *rows[] = {"abc", "def", "ghi"};
  for (int o = 1; o <= 3; ++o) ASSERT_EQ(sm_o_putfield(1, o, rows[o - 1]), 0);
  pi_queue_clear();
  selection_ = {true, 0, 1, 2, 2};
  EXPECT_EQ(pi_edit_delete_selection(1, kDELE), 2) << "the key is used up";
  const std::vector<std::string> expected = {"goto 1 1 1", "DELE", "DELE", "goto 1 2 0", "FERA", "goto 1 3 0",
                                             "DELE", "DELE", "goto 1 1 1"};
  EXPECT_EQ(described(queued()), expected);
  // Past the occurrences in use the end is cut to the last one's end.
  pi_queue_clear();
  ASSERT_EQ(sm_o_putfield(1, 2, ""), 0);
  ASSERT_EQ(sm_o_putfield(1, 3, ""), 0);
  selection_ = {true, 0, 1, 2, 5};
  EXPECT_EQ(pi_edit_delete_selection(1, 0), 1);
  std::vector<std::string> cut = {"goto 1 1 1", "DELE", "DELE", "goto 1 2 0"};
  cut.insert(cut.end(), 10, "DELE");  // to the end of the line's 10 columns
  cut.push_back("goto 1 1 1");
  EXPECT_EQ(described(queued()), cut);
}

// Select all in a list: from the first line to the last that holds text.
TEST_F(TextEditTest, SelectAllInAListEndsAtItsLastText) {
  scr_record *s = open(a_list);
  ASSERT_EQ(sm_o_putfield(1, 1, "abc"), 0);
  ASSERT_EQ(sm_o_putfield(1, 2, "de"), 0);
  EXPECT_EQ(pi_edit_select_all_goto(1), 0);
  ASSERT_EQ(set_.size(), 1u);
  EXPECT_EQ(set_[0].start_line, 0);
  EXPECT_EQ(set_[0].start_column, 0);
  EXPECT_EQ(set_[0].end_line, 1);
  EXPECT_EQ(set_[0].end_column, 2);
  EXPECT_TRUE(queued().empty()) << "a left-justified list keeps its caret";
  (void)s;
}

// Random extend keys on one line of text against a plain anchored selection:
// the end away from the caret stays, the caret moves as the key says, and
// the selection runs between the two; a key that cannot move changes nothing
// (but the field's start and end keys set the selection even there).
TEST_F(TextEditTest, RandomExtendKeysKeepTheSelectionAnchoredWhereItBegan) {
  spy().actions[PI_OP_SEL_SET] = [this](int, void *data) {
    auto *sel = static_cast<pi_text_selection *>(data);
    selection_ = {true, sel->start_line, sel->start_column, sel->end_line, sel->end_column};
    return 0;
  };
  scr_record *s = open(one_text);
  fld_element *e = element(s, 1);
  const int keys[] = {kEXTL, kEXTR, kEXTLB, kEXTLE, kEXTFB, kEXTFE};
  std::mt19937 random(119);
  for (int run = 0; run < 2000; ++run) {
    const int length = static_cast<int>(random() % 9);
    const std::string text = std::string("abcdefghi").substr(0, size_t(length));
    ASSERT_EQ(sm_putfield(1, text.c_str()), 0);
    int caret = static_cast<int>(random() % (length + 1));
    ASSERT_EQ(sm_o_off_gofield(1, 0, caret), 0);
    selection_ = {};
    int anchor = caret;
    std::string trail;
    for (int step = 0, steps = 1 + static_cast<int>(random() % 8); step < steps; ++step) {
      const int k = keys[random() % 6];
      trail += " " + std::to_string(k);
      int to = caret;
      switch (k) {
        case kEXTL: to = caret > 0 ? caret - 1 : caret; break;
        case kEXTR: to = caret < length ? caret + 1 : caret; break;
        case kEXTLB: case kEXTFB: to = 0; break;
        case kEXTLE: case kEXTFE: to = length; break;
      }
      // The field's ends are always gone to (an empty selection at the end
      // is set); the other keys do nothing where they cannot move.
      const bool moves = to != caret || k == kEXTFB || k == kEXTFE;
      const Selection before = selection_;
      EXPECT_EQ(pi_edit_key(k, e), 1) << run << ":" << trail;
      if (moves) caret = to;
      ASSERT_EQ(pi_cursor_column(e), caret) << run << ": \"" << text << "\"" << trail;
      if (!moves) {
        EXPECT_EQ(selection_.start_column, before.start_column) << run << ":" << trail;
        EXPECT_EQ(selection_.end_column, before.end_column) << run << ":" << trail;
        continue;
      }
      ASSERT_TRUE(selection_.present) << run << ":" << trail;
      EXPECT_EQ(selection_.start_column, std::min(anchor, caret)) << run << ": \"" << text << "\"" << trail;
      EXPECT_EQ(selection_.end_column, std::max(anchor, caret)) << run << ": \"" << text << "\"" << trail;
    }
  }
}

// The length of a selection inside one line, with its start column written
// only when there is one; a selection over lines of a list has none.
TEST_F(TextEditTest, ASelectionsLengthIsTakenWithinOneLine) {
  struct Case {
    void (*build)(scr_record *);
    Selection selected;
    int length, start;  // start -1: left as it was
  } cases[] = {
      {one_text, {true, 0, 2, 0, 5}, 3, 2},
      {one_text, {false, 0, 2, 0, 5}, 0, -1},
      {one_text, {true, 0, 3, 0, 3}, 0, -1},
      {a_list, {true, 1, 1, 1, 4}, 3, 1},
      {a_list, {true, 0, 1, 1, 4}, 0, -1},
  };
  for (const Case &c : cases) {
    open(c.build);
    selection_ = c.selected;
    int start = -1;
    EXPECT_EQ(pi_edit_selection_length(1, &start), c.length) << c.selected.start_line << "-" << c.selected.end_line;
    EXPECT_EQ(start, c.start) << c.selected.start_line << "-" << c.selected.end_line;
    EXPECT_EQ(pi_field_has_selection(1, pi_current_screen()), c.selected.present ? 1 : 0);
    sm_jclose();
  }
}

// Down with a selection goes to its end, but to its start while the field is
// still selected as it was entered (its whole text, not yet edited).
TEST_F(TextEditTest, DownGoesToTheSelectionsStartWhileTheFieldIsFreshlyEntered) {
  struct Case {
    bool fresh;
    int caret;
  } cases[] = {{true, 0}, {false, 5}};
  for (const Case &c : cases) {
    scr_record *s = open(one_text);
    element(s, 1)->eflags[0] |= EF0_SELECT_ON_ENTRY;
    ASSERT_EQ(sm_putfield(1, "abcde"), 0);
    ASSERT_EQ(sm_o_off_gofield(1, 0, 0), 0);
    if (c.fresh) edit_entry_select_on();
    else edit_entry_select_off();  // already typed into
    ASSERT_EQ(edit_select_on_entry(element(s, 1)) != 0, c.fresh);
    selection_ = {true, 0, 0, 0, 5};
    EXPECT_EQ(pi_edit_key(kDARR, element(s, 1)), 0) << c.fresh << ": the core moves down too";
    EXPECT_EQ(pi_cursor_column(element(s, 1)), c.caret) << c.fresh;
    EXPECT_FALSE(selection_.present) << c.fresh;
    EXPECT_EQ(edit_select_on_entry(element(s, 1)), 0) << c.fresh << ": the entry state ends";
    sm_jclose();
  }
}

}  // namespace
