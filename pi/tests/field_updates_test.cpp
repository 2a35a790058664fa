// Field updates: what the core changes in fields reaches the driver at the
// next flush as the fewest ops; scrolling rings, the caret and grids.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/tab_decks.h"
#include "executive/field_arrays.h"
#include "executive/groups_selection.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/screen_open.h"
#include "foundation/inquire.h"
#include "display/display.h"
#include "display/scales.h"
#include "display/zoom.h"
#include "foundation/runtime_options.h"
#include "executive/field_props.h"
#include "pi/pi_colors.h"
#include "pi/pi_form_window.h"
#include "executive/scroll_arrays.h"
#include "executive/word_wrap.h"
#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_grid.h"
#include "pi/pi_registry.h"
#include "pi/pi_updates.h"
#include "pi/tests/field_update_fixture.h"
#include "pi/tests/pi_fixture.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"
#include "executive/mouse.h"
#include "pi/pi_mouse.h"
#include "pi/pi_queue.h"
#include "script/registry.h"

namespace {

using namespace pitest;

void one_text(scr_record *s) { fwtest::add_field(s, 1, 1, 10, 1, "name", WT_TEXT); }
void scrolled_list(scr_record *s) {
  fld_record *list = fwtest::add_field(s, 1, 1, 10, 3, "list", WT_LIST);
  fld_make_scrolling(list, 20, 0, 0);
}

TEST_F(FieldUpdateTest, ChangesBeforeAFlushSendOnlyTheColumnsThatDiffer) {
  open(one_text);
  ASSERT_GE(sm_n_putfield("name", "abcdefghij"), 0);
  flush();
  ASSERT_EQ(texts_.size(), 1u);
  // Columns 2-3, then 7, then 5 (from 1): one op from the first to the last.
  for (const char *t : {"aXXdefghij", "aXXdefYhij", "aXXdZfYhij"}) ASSERT_GE(sm_n_putfield("name", t), 0);
  flush();
  EXPECT_EQ(texts_, (std::vector<TextOp>{{1, 6, 0, "XXdZfY"}}));
  // Written back as it stands: nothing to send.
  ASSERT_GE(sm_n_putfield("name", "aXXdZfYhij"), 0);
  ASSERT_GE(sm_n_putfield("name", "bXXdZfYhij"), 0);
  ASSERT_GE(sm_n_putfield("name", "aXXdZfYhij"), 0);
  flush();
  EXPECT_TRUE(texts_.empty());
}

TEST_F(FieldUpdateTest, InsertedLinesAbsorbALaterDeletionAndTheChangesInside) {
  scr_record *s = open(scrolled_list);
  pi_field_rec *w = record(field(s, 1));
  pi_form_rec *form = pi_form_of(s);
  ASSERT_EQ(pi_update_enqueue(form, w, update(PI_UPD_LINES, 4, 3)), 0);
  for (int o = 4; o <= 6; ++o) ASSERT_EQ(pi_update_enqueue(form, w, update(PI_UPD_STATE, o, 0)), 0);
  ASSERT_EQ(pi_update_enqueue(form, w, update(PI_UPD_LINES, 5, -2)), 0);
  std::vector<std::vector<int>> lines;
  spy().actions[PI_OP_WIDGET_LINES] = [&lines](int arg, void *data) {
    lines.push_back({arg, static_cast<pi_lines_request *>(data)->occurrence});
    return 0;
  };
  flush();
  EXPECT_EQ(lines, (std::vector<std::vector<int>>{{1, 4}}));
  EXPECT_TRUE(calls_of(PI_OP_WIDGET_SET_STATE).empty());
  // A later deletion at the insertion's start takes from it first.
  ASSERT_EQ(pi_update_enqueue(form, w, update(PI_UPD_LINES, 2, 2)), 0);
  ASSERT_EQ(pi_update_enqueue(form, w, update(PI_UPD_LINES, 9, 1)), 0);
  ASSERT_EQ(pi_update_enqueue(form, w, update(PI_UPD_LINES, 2, -3)), 0);
  lines.clear();
  flush();
  // The old line 2 goes; the line inserted at 9 is now at 6.
  EXPECT_EQ(lines, (std::vector<std::vector<int>>{{-1, 2}, {1, 6}}));
}

TEST_F(FieldUpdateTest, AListBoxChangeIsBracketedAndOffScreenOnesWaitForTheScroll) {
  scr_record *s = open(scrolled_list);
  pi_field_rec *w = record(field(s, 1));
  // The driver says which rows it shows: 0-2.
  spy().actions[PI_OP_WIDGET_SET_TOP] = [](int, void *data) {
    pi_node_set_pending_top(static_cast<pi_field_rec *>(data), 0, 3);
    return 0;
  };
  struct Case {
    bool batch;
    int occurrence;
    bool sent;
  } cases[] = {{false, 2, true}, {true, 2, false}, {false, 10, false}, {true, 10, false}};
  // While a ring scrolls (batch bit 0) the scroll rewrites what is shown.
  int n = 0;
  for (const Case &c : cases) {
    pi_n_scroll_batch(0, c.batch ? 1 : 0);
    ASSERT_GE(sm_o_putfield(1, c.occurrence, ("new" + std::to_string(++n)).c_str()), 0);
    pi_n_scroll_batch(0, 0);
    flush();
    const std::vector<int> sent = ops({PI_OP_REDRAW_HOLD, PI_OP_TOOLBAR_SYNC, PI_OP_GRID_SET_CELL,
                                       PI_OP_CARET_PLACE});
    if (c.sent) {
      EXPECT_EQ(sent, (std::vector<int>{PI_OP_LIST_REDRAW_HOLD, PI_OP_WIDGET_SET_TEXT, PI_OP_LIST_REDRAW_HOLD}))
          << c.occurrence;
      ASSERT_EQ(calls_of(PI_OP_LIST_REDRAW_HOLD).size(), 2u);
      EXPECT_EQ(calls_of(PI_OP_LIST_REDRAW_HOLD)[0].arg, 1);
      EXPECT_EQ(calls_of(PI_OP_LIST_REDRAW_HOLD)[1].arg, 0);
      ASSERT_EQ(texts_.size(), 1u);
      EXPECT_EQ(texts_[0].occurrence, c.occurrence);
    } else {
      EXPECT_TRUE(texts_.empty()) << c.occurrence << " batch " << c.batch;
    }
  }
  EXPECT_EQ(w->node->flags & PI_NF_VISIBLE_ASKED, PI_NF_VISIBLE_ASKED);
}

// A new number of occurrences reaches only a widget the driver keeps a
// record for; without one the change is refused, unless there is no widget.
TEST_F(FieldUpdateTest, ANewOccurrenceCountNeedsTheDriversWidget) {
  scr_record *s = open(scrolled_list);
  fld_record *f = field(s, 1);
  pi_field_rec *w = record(f);
  void *const kept = w->driver_data;
  const int kind = w->widget_kind;
  ASSERT_NE(kept, nullptr);
  struct Case {
    bool driver_record;
    int kind;
    int result;
    bool sent;
  } cases[] = {{false, kind, -17, false}, {false, PI_WK_NONE, 0, false}, {true, kind, 0, true}};
  for (const Case &c : cases) {
    w->driver_data = c.driver_record ? kept : nullptr;
    w->widget_kind = c.kind;
    EXPECT_EQ(pi_notify_dispatch(PI_N_OCC_COUNT, 3, &f->elems[0]), c.result) << c.driver_record << " " << c.kind;
    w->driver_data = kept;
    w->widget_kind = kind;
    flush();
    EXPECT_EQ(!calls_of(PI_OP_WIDGET_LINES).empty(), c.sent) << c.driver_record << " " << c.kind;
  }
}

TEST_F(FieldUpdateTest, TypingIntoAWrappedFieldIsOneReplacement) {
  scr_record *s = open([](scr_record *s) {
    fld_record *w = fwtest::add_field(s, 1, 1, 10, 3, "w", WT_TEXT);
    for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
  });
  fld_record *f = field(s, 1);
  wrap_screen_setup();
  ASSERT_GE(sm_n_pwrap("w", "ab cd"), 0);
  pi_field_rec *w = record(f);
  w->widget_kind = PI_WK_MULTI_TEXT;  // shown as one text widget
  if (!w->driver_data) w->driver_data = w;
  flush();
  struct Note {
    fld_element *element;
    int32_t start, end, count;
  };
  // "a" at 0, then "b" at 1, as typing sends them.
  Note first{&f->elems[0], 0, 0, 1}, second{&f->elems[0], 1, 1, 1};
  ASSERT_EQ(pi_notify_dispatch(PI_N_WRAP_TEXT, 0, &first), 0);
  ASSERT_EQ(pi_notify_dispatch(PI_N_WRAP_TEXT, 0, &second), 0);
  std::vector<std::string> replaced;
  spy().actions[PI_OP_TEXT_REPLACE] = [&replaced](int, void *data) {
    auto *q = static_cast<pi_replace_request *>(data);
    replaced.push_back(std::to_string(q->start) + "-" + std::to_string(q->end) + "+" + std::to_string(q->count) +
                       ":" + q->text);
    return 0;
  };
  flush();
  EXPECT_EQ(replaced, (std::vector<std::string>{"0-0+2:ab"}));
}

// A reset with a window still open takes its fields' records with the form:
// no record is left on any element, so the screen's later close (its word-wrap store released, which notifies the
// field) reaches no freed form.
TEST_F(FieldUpdateTest, AResetWithTheWindowOpenLeavesNoRecordOnItsFields) {
  scr_record *s = open([](scr_record *s) {
    fld_record *w = fwtest::add_field(s, 1, 1, 10, 3, "w", WT_TEXT);
    for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
    fwtest::add_field(s, 5, 1, 8, 1, "plain", WT_TEXT);
  });
  wrap_screen_setup();
  ASSERT_GE(sm_n_pwrap("w", "ab cd"), 0);
  flush();
  std::vector<fld_element *> elements;
  for (fld_record *f : {named(s, "w"), named(s, "plain")}) {
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < f->n_elems; ++i) {
      ASSERT_NE(pi_field_record(&f->elems[i]), nullptr) << pi_field_name(f) << " " << i;
      elements.push_back(&f->elems[i]);
    }
  }
  fw::pi::reset();
  for (fld_element *e : elements) EXPECT_EQ(pi_field_record(e), nullptr) << pi_field_name(e->field);
  EXPECT_EQ(pi_form_of(s), nullptr);
}

TEST_F(FieldUpdateTest, AChangeTheFlushWillNotSendLeavesTheCaretAlone) {
  scr_record *s = open(scrolled_list);
  fld_record *f = field(s, 1);
  spy().actions[PI_OP_WIDGET_SET_TOP] = [](int, void *data) {
    pi_node_set_pending_top(static_cast<pi_field_rec *>(data), 0, 3);
    return 0;
  };
  uint32_t &flags = fw::pi::state().pres_state->caret_sync.flags;
  struct Case {
    bool batch;
    int occurrence;
    bool placed;
  } cases[] = {{true, 2, false}, {false, 12, false}, {false, 2, true}};
  for (const Case &c : cases) {
    flush();
    s->cursor_row = f->elems[0].row;
    s->cursor_col = f->elems[0].col;
    ASSERT_EQ(flags & PI_CS_PLACE, 0u);
    pi_n_scroll_batch(0, c.batch ? 1 : 0);
    EXPECT_EQ(pi_n_field_data(c.occurrence, &f->elems[0]), 0);
    pi_n_scroll_batch(0, 0);
    EXPECT_EQ((flags & PI_CS_PLACE) != 0, c.placed) << c.occurrence << " batch " << c.batch;
  }
}

TEST_F(FieldUpdateTest, AColourChangeReachesTheWidgetOnlyWhenItsColoursChange) {
  scr_record *s = open(one_text);
  fld_record *f = field(s, 1);
  pi_field_rec *r = record(f);
  pi_globals &g = fw::pi::state();
  for (int i = 0; i < 16; ++i) g.palette[i] = sm_strdup(("pal" + std::to_string(i)).c_str());
  g.color_update = pi_color_update_default;
  ASSERT_GE(pi_object_colors_of(&r->colors, OBJ_FIELD, &f->elems[0], nullptr, nullptr, nullptr, nullptr), 0);
  struct Case {
    uint32_t attribute;
    bool sent;
  } cases[] = {{4, true}, {4 | DA_UNDERLN, false}, {4 | DA_HILIGHT, true}, {4 | DA_HILIGHT | DA_BLINK, false}};
  for (const Case &c : cases) {
    ASSERT_GE(sm_n_chg_attr("name", static_cast<int>(c.attribute)), 0);
    flush();
    EXPECT_EQ(calls_of(PI_OP_WIDGET_SET_ATTR).size(), c.sent ? 1u : 0u) << std::hex << c.attribute;
  }
  // Without a colour record the driver paints from the attribute itself.
  pi_color_free(r->colors);
  r->colors = nullptr;
  ASSERT_GE(sm_n_chg_attr("name", 2), 0);
  flush();
  EXPECT_TRUE(calls_of(PI_OP_WIDGET_SET_ATTR).empty());
}

// A list box shows an occurrence selected when the core marks it so or
// paints it reversed; other widgets know only the mark. A check box or
// radio button painted blank is hidden, a text is not; design mode hides
// nothing.
TEST_F(FieldUpdateTest, SelectedAndHiddenWidgetsFollowTheirAttributes) {
  scr_record *s = open([](scr_record *s) {
    fld_record *list = fwtest::add_field(s, 1, 1, 10, 3, "lst", WT_LIST);
    fld_make_scrolling(list, 10, 0, 0);
    fwtest::add_field(s, 5, 1, 4, 1, "box", WT_CHECK);
    fwtest::add_field(s, 6, 1, 4, 1, "dot", WT_RADIO);
    fwtest::add_field(s, 7, 1, 8, 1, "txt", WT_TEXT);
  });
  fld_record *list = named(s, "lst");
  ASSERT_GE(sm_i_putfield("lst", 2, "b"), 0);
  ASSERT_GE(sm_i_chg_attr("lst", 2, DA_REVERSE | 0x7), 0);
  EXPECT_EQ(pi_occurrence_state(&list->elems[0], 2, PI_WK_LIST_BOX), 1) << "a reversed line of a list";
  EXPECT_EQ(pi_occurrence_state(&list->elems[0], 2, PI_WK_CHECK_BOX), 0) << "reverse selects only in a list";
  EXPECT_EQ(pi_occurrence_state(&list->elems[0], 1, PI_WK_LIST_BOX), 0);
  struct Case {
    const char *field;
    bool hidden;
  } cases[] = {{"box", true}, {"dot", true}, {"txt", false}};
  for (const Case &c : cases) {
    ASSERT_GE(sm_n_chg_attr(c.field, DA_BLANK | 0x7), 0) << c.field;
    pi_field_rec *r = record(named(s, c.field));
    EXPECT_EQ(pi_field_widget_hidden(r), c.hidden ? 1 : 0) << c.field;
    s->sflags |= SF_NOT_SHOWN;
    EXPECT_EQ(pi_field_widget_hidden(r), 0) << c.field << " in design mode";
    s->sflags &= ~SF_NOT_SHOWN;
  }
}

TEST_F(FieldUpdateTest, AScaleAnswersItsRangeAsNumbers) {
  scr_record *s = open([](scr_record *s) { fwtest::add_field(s, 2, 1, 12, 1, "level", WT_HSCALE); });
  fld_record *f = field(s, 1);
  struct Case {
    const char *low, *high;
    int decimals;
    double min, max;
  } cases[] = {{nullptr, nullptr, 0, 0, 100}, {"1.5", "9.25", 2, 1.5, 9.25}, {"-3", "12", 1, -3, 12}};
  for (const Case &c : cases) {
    if (c.low) {
      ASSERT_EQ(ext_edit_set_str(&f->ext, 2, c.low), 0);
    }
    if (c.high) {
      ASSERT_EQ(ext_edit_set_str(&f->ext, 3, c.high), 0);
    }
    ASSERT_EQ(scale_set_decimals(f, c.decimals), 0);
    EXPECT_DOUBLE_EQ(pi_scale_min(record(f)), c.min) << c.high;
    EXPECT_DOUBLE_EQ(pi_scale_max(record(f)), c.max) << c.high;
    EXPECT_EQ(pi_scale_decimals(record(f)), c.decimals) << c.high;
  }
  EXPECT_EQ(pi_scale_min(nullptr), 0);
  EXPECT_EQ(pi_scale_max(nullptr), 0);
  EXPECT_EQ(pi_scale_decimals(nullptr), 0);
}

TEST_F(FieldUpdateTest, AnOccurrenceAZoomWindowMirrorsIsSentWhole) {
  scr_record *s = open([](scr_record *s) {
    fld_record *roll = fwtest::add_field(s, 2, 1, 8, 4, "roll", WT_TEXT);
    fld_make_scrolling(roll, 10, 0, 4);
  });
  fld_record *roll = field(s, 1);
  for (int o = 1; o <= 10; ++o) ASSERT_GE(sm_i_putfield("roll", o, ("item" + std::to_string(o)).c_str()), 0);
  flush();
  // Told of a change that left the text as it was: nothing to send.
  ASSERT_EQ(pi_n_field_data(0, &roll->elems[0]), 0);
  flush();
  EXPECT_TRUE(texts_.empty());
  sm_option(OPT_ZM_SC_OPTIONS, ZM_SCROLL);
  ASSERT_EQ(zoom_start(roll->elems[0].number, 2), 1);
  ASSERT_NE(zoom_top(), nullptr);
  fld_record *copy = zoom_underlying_to_element(&roll->elems[0]);
  ASSERT_NE(copy, nullptr);
  flush();
  // While the zoom window mirrors it the whole text goes, as it may have
  // been written back unchanged.
  ASSERT_EQ(pi_n_field_data(0, &roll->elems[0]), 0);
  flush();
  EXPECT_EQ(texts_, (std::vector<TextOp>{{0, 7, 0, "item1   "}}));
  EXPECT_EQ(zoom_close_all(), 1);
}

// Three fields in one ring: a list box and two per-element arrays of 4
// elements, 10 occurrences; the second is a check-box array.
void ring_of_three(scr_record *s) {
  fld_record *list = fwtest::add_field(s, 1, 1, 10, 4, "list", WT_LIST);
  fld_record *a = fwtest::add_field(s, 1, 20, 5, 4, "a", WT_TEXT);
  fld_record *b = fwtest::add_field(s, 1, 30, 3, 4, "b", WT_CHECK);
  for (fld_record *f : {list, a, b}) fld_make_scrolling(f, 10, 0, 0);
  list->scroll->ring_next = a->scroll;
  a->scroll->ring_next = b->scroll;
  b->scroll->ring_next = list->scroll;
}

TEST_F(FieldUpdateTest, AScrollInTheListRewritesTheRingsOtherMembers) {
  scr_record *s = open(ring_of_three);
  for (int o = 1; o <= 10; ++o) ASSERT_GE(sm_i_putfield("a", o, ("r" + std::to_string(o)).c_str()), 0);
  ASSERT_GE(sm_i_bitop("b", 8, BIT_SET, N_SELECTED), 0);
  flush();
  std::vector<int> states;
  spy().actions[PI_OP_WIDGET_SET_STATE] = [&states](int arg, void *data) {
    states.push_back(static_cast<pi_state_request *>(data)->occurrence * 10 + arg);
    return 0;
  };
  spy().calls.clear();
  texts_.clear();
  // Scrolled to index 8: 4 elements of 10 occurrences show 7-10.
  ASSERT_EQ(pi_array_scroll_to(record(named(s, "list")), 8), 0);
  EXPECT_TRUE(calls_of(PI_OP_WIDGET_SCROLL).empty()) << "the list itself scrolled already";
  std::vector<std::string> a_texts;
  for (const TextOp &t : texts_)
    if (t.last == 4) a_texts.push_back(t.text);
  EXPECT_EQ(a_texts, (std::vector<std::string>{"r7   ", "r8   ", "r9   ", "r10  "}));
  EXPECT_EQ(texts_.size(), 8u) << "both arrays' elements";
  EXPECT_EQ(states, (std::vector<int>{70, 81, 90, 100}));
}

TEST_F(FieldUpdateTest, AShrunkArrayStillStartsAtItsFirstOccurrence) {
  scr_record *s = open(ring_of_three);
  named(s, "a")->scroll->max_occurs = 2;  // fewer occurrences than its 4 elements
  ASSERT_GE(sm_i_putfield("a", 1, "one"), 0);
  flush();
  texts_.clear();
  ASSERT_EQ(pi_array_scroll_to(record(named(s, "list")), 3), 0);
  ASSERT_GE(texts_.size(), 4u);
  EXPECT_EQ(texts_[0].text, "one  ");
}

TEST_F(FieldUpdateTest, TheCaretIsPlacedOncePerFlush) {
  open(one_text);
  flush();
  for (int i = 0; i < 10; ++i) {
    pi_caret_after_key();
    pi_notify_dispatch(PI_N_CURSOR_MOVED, 1, nullptr);
  }
  flush();
  EXPECT_EQ(calls_of(PI_OP_CARET_PLACE).size(), 1u);
  // Off and on again before the flush: nothing for the driver's visibility.
  pi_notify_dispatch(PI_N_CURSOR_VISIBLE, 1, nullptr);
  flush();
  ASSERT_EQ(calls_of(PI_OP_CARET_VISIBILITY).size(), 1u);
  pi_notify_dispatch(PI_N_CURSOR_VISIBLE, 0, nullptr);
  pi_notify_dispatch(PI_N_CURSOR_VISIBLE, 1, nullptr);
  flush();
  EXPECT_TRUE(calls_of(PI_OP_CARET_VISIBILITY).empty());
  EXPECT_EQ(calls_of(PI_OP_CARET_PLACE).size(), 1u);
}

// A single-selection list box on a screen below the current one, its
// screen's current element, keeps its item selected while the cursor is
// not in it; while the cursor is in it nothing is done for it.
TEST_F(FieldUpdateTest, ABackgroundSingleSelectionListKeepsItsItemSelected) {
  scr_record *below = open([](scr_record *s) {
    fld_record *pick = fwtest::add_field(s, 1, 1, 10, 3, "pick", WT_LIST);
    auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
    ext_edit_set_str(&g->ext, ED_NAMED, "g");
    g->gflags = GF_SINGLE;
    g->n_members = 1;
    g->n_occurs = 3;
    ASSERT_EQ(scr_append_group(s, g), 0);
    ASSERT_EQ(fld_group_attach(pick, g), 0);
  });
  fld_record *pick = named(below, "pick");
  fwtest::library()["top"] = []() {
    scr_record *s = fwtest::new_screen(5, 20);
    fwtest::add_field(s, 1, 1, 8, 1, "t", WT_TEXT);
    return s;
  };
  ASSERT_EQ(sm_r_window("top", 2, 2), 0);
  ASSERT_NE(pi_current_screen(), below);
  const int number = pick->elems[1].number;
  // Asked of the screen below, made current for the question.
  auto selected = [&]() {
    EXPECT_GE(pi_fake_wselect(0, below), 0);
    const int r = edit_is_item_selected(number, pi_element_occurrence(&pick->elems[1]));
    pi_fake_wselect(0, nullptr);
    return r;
  };
  for (int in_it : {1, 0}) {
    below->cur_elem = &pick->elems[1];
    below->cur_elem_no = in_it ? number : 0;
    ASSERT_EQ(selected(), 0);
    pi_caret_after_key();
    flush();
    const int placed_below = static_cast<int>(calls_of(PI_OP_CARET_PLACE).size()) - 1;
    EXPECT_EQ(selected(), in_it ? 0 : 1) << in_it;
    EXPECT_EQ(placed_below, in_it ? 0 : 1) << in_it;
  }
}

TEST_F(FieldUpdateTest, AWaitCursorUntilTheNextPopupEndsBeforeIt) {
  EXPECT_EQ(pi_notify_dispatch(PI_N_WAIT_CURSOR, 2, nullptr), 0);
  EXPECT_EQ(calls_of(PI_OP_WAIT_CURSOR)[0].arg, 1);
  EXPECT_EQ(pi_notify_dispatch(PI_N_WAIT_CURSOR, -1, nullptr), 1);
  spy().calls.clear();
  fw::pi::pending_calls().clear();
  pi_notify_dispatch(PI_N_MENU_POPUP, 0, nullptr);
  ASSERT_EQ(calls_of(PI_OP_WAIT_CURSOR).size(), 1u);
  EXPECT_EQ(calls_of(PI_OP_WAIT_CURSOR)[0].arg, 0);
  // No popup menu is installed: the handler that follows sends nothing.
  EXPECT_TRUE(calls_of(PI_OP_MENU_POPUP).empty());
  EXPECT_EQ(pi_notify_dispatch(PI_N_WAIT_CURSOR, -1, nullptr), 0);
  // A wait cursor that is simply on outlasts popups and keys.
  EXPECT_EQ(pi_notify_dispatch(PI_N_WAIT_CURSOR, 1, nullptr), 0);
  spy().calls.clear();
  pi_wait_cursor_cancel();
  pi_notify_dispatch(PI_N_MENU_POPUP, 0, nullptr);
  EXPECT_TRUE(calls_of(PI_OP_WAIT_CURSOR).empty());
  EXPECT_EQ(pi_notify_dispatch(PI_N_WAIT_CURSOR, -1, nullptr), 1);
}

// ---- grids ----

// Four columns of 10 in a grid; the first two frozen, moving allowed.
void four_columns(scr_record *s) {
  obj_box *b = scr_box_new(s, 1, 1, 8, 50, 7);
  b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
  ASSERT_EQ(grid_descriptor_create(b), 0);
  for (int i = 0; i < 4; ++i) {
    fld_record *f = fwtest::add_field(s, 3, 2 + 11 * i, 10, 1, ("c" + std::to_string(i)).c_str(), WT_TEXT);
    ASSERT_EQ(grid_add_member(b, f, -1), 0);
  }
  grid_descriptor *g = grid_descriptor_get(b);
  g->frozen_columns = 2;
  g->column_move_resize = 1;
}

TEST_F(FieldUpdateTest, ColumnsMoveAndResizeOutsideTheFrozenOnes) {
  scr_record *s = open(four_columns);
  auto node = [s](int column) {
    fld_record *f = pi_grid_column(pi_grid_of_field(field(s, 1)), column);
    return static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  };
  ASSERT_NE(node(0), nullptr);
  fld_record *moved = node(1)->field;
  EXPECT_EQ(pi_grid_move_column(node(0), 3), 0) << "a frozen column stays";
  EXPECT_EQ(pi_grid_move_column(node(1), 3), 0) << "so does the second";
  // Column 2 dragged onto 3 lands at 2: it leaves its place first.
  fld_record *third = node(2)->field;
  EXPECT_EQ(pi_grid_move_column(node(2), 3), 1);
  EXPECT_EQ(pi_grid_member_index(third), 2);
  // Column 3 dragged onto 0 stops after the frozen ones.
  fld_record *last = node(3)->field;
  EXPECT_EQ(pi_grid_move_column(node(3), 0), 1);
  EXPECT_EQ(pi_grid_member_index(last), 2);
  EXPECT_EQ(pi_grid_member_index(moved), 1);
  // Widths: the shown width, cut to what the field holds; its text stays
  // whole. Refused on a frozen column.
  pi_field_node *n = node(3);
  const std::string name = pi_field_name(n->field);
  ASSERT_GE(sm_n_putfield(name.c_str(), "abcdefghij"), 0);
  struct Width {
    int asked, shown;
  } widths[] = {{50, 10}, {6, 6}, {8, 8}, {40, 10}};
  for (const Width &w : widths) {
    EXPECT_EQ(pi_grid_set_column_width(n, w.asked), 1) << w.asked;
    EXPECT_EQ(n->field->length, w.shown) << w.asked;
    EXPECT_EQ(pi_element_display_length(&n->field->elems[0]), 10) << w.asked;
    char text[64] = {};
    ASSERT_GE(sm_n_getfield(text, name.c_str()), 0);
    EXPECT_STREQ(text, "abcdefghij") << w.asked;
  }
  EXPECT_EQ(pi_grid_set_column_width(node(0), 4), 0);
  EXPECT_EQ(node(0)->field->length, 10);
  // In design mode the width is the field's length itself, frozen or not.
  s->sflags |= SF_NOT_SHOWN;
  EXPECT_EQ(pi_grid_set_column_width(node(0), 4), 1);
  EXPECT_EQ(node(0)->field->length, 4);
  EXPECT_EQ(pi_element_display_length(&node(0)->field->elems[0]), 4);
  s->sflags &= ~SF_NOT_SHOWN;
  // Without the move setting nothing moves.
  grid_descriptor_get(pi_grid_of_field(field(s, 1)))->column_move_resize = 0;
  EXPECT_EQ(pi_grid_move_column(node(3), 2), 0);
}

// ---- the mouse ----

class MouseTest : public FieldUpdateTest {
 protected:
  void SetUp() override {
    FieldUpdateTest::SetUp();
    ASSERT_EQ(pi_mouse_driver(MS_START, nullptr), 0);
  }
  // The packets queued since the last call: key, then the eight words.
  static std::vector<std::vector<int>> packets() {
    std::vector<std::vector<int>> out;
    while (pi_queue_count() > 0) {
      std::vector<int> p{pi_queue_pop()};
      for (int i = 0; i < 8 && pi_queue_count() > 0; ++i) p.push_back(pi_queue_pop());
      out.push_back(p);
    }
    return out;
  }
  static pi_mouse_event_rec event(scr_record *s, fld_record *f, int b1, int b2 = 0, bool dbl = false) {
    pi_mouse_event_rec e{};
    e.form = pi_form_of(s);
    e.field = f ? record(f) : nullptr;
    e.occurrence = 1;
    e.line = 0;
    e.column = 3;
    e.button[0] = b1;
    e.button[1] = b2;
    e.double_click = dbl;
    return e;
  }
  // Presses (held: with the second button too), checks the last packet names
  // the occurrence LINE, hands its words to the core's reader and answers the
  // state the driver reads back; the press is released after.
  static ms_state_block click_and_read(pi_mouse_event_rec e, bool held, int line) {
    ms_state_block state{};
    pi_mouse_event(&e);
    if (held) {
      pi_mouse_event_rec second = e;
      second.button[1] = 1;
      pi_mouse_event(&second);
    }
    std::vector<std::vector<int>> got = packets();
    EXPECT_EQ(got.size(), held ? 2u : 1u);
    if (got.empty()) return state;
    const std::vector<int> &p = got.back();
    EXPECT_EQ((p[5] << 16) | p[6], line) << "the packet names the line's occurrence";
    for (size_t i = 1; i < p.size(); ++i) pi_queue_push_key(p[i]);
    EXPECT_EQ(pi_mouse_driver(MS_READ_STATE, &state), 0);
    pi_mouse_event_rec up = e;
    up.button[0] = up.button[1] = 0;
    pi_mouse_event(&up);
    packets();
    return state;
  }
};

void push_and_text(scr_record *s) {
  fwtest::add_field(s, 1, 1, 10, 1, "name", WT_TEXT);
  fwtest::add_field(s, 3, 1, 8, 1, "ok", WT_CHECK);
}

TEST_F(MouseTest, PressesAreCountedAndADoubleClickIsItsOwnKey) {
  scr_record *s = open(push_and_text);
  fld_record *text = field(s, 1);
  pi_mouse_event_rec down = event(s, text, 1), both = event(s, text, 1, 1), up = event(s, text, 0);
  pi_mouse_event(&down);
  pi_mouse_event(&both);
  pi_mouse_event(&up);
  pi_mouse_event_rec dbl = event(s, text, 1, 0, true);
  pi_mouse_event(&dbl);
  const auto got = packets();
  ASSERT_EQ(got.size(), 4u);
  // New press: click 0; the second button while the first is held: the counter.
  EXPECT_EQ(got[0][0], PI_MOUSE_KEY);
  EXPECT_EQ(got[0][8], 0);
  EXPECT_EQ(got[1][8], 1);
  EXPECT_EQ(got[1][7], 0x2 | 0x4);
  EXPECT_EQ(got[2][8], 0);
  EXPECT_EQ(got[3][0], PI_MOUSE_DOUBLE_KEY);
  EXPECT_EQ(got[3][7] & 0x1, 0x1);
  EXPECT_EQ(got[0][3], text->elems[0].number);
  EXPECT_EQ(got[0][4], 3) << "line 0, column 3";
  // The constant answers.
  EXPECT_EQ(pi_mouse_driver(MS_CAPS, nullptr), 13);
  EXPECT_EQ(pi_mouse_driver(MS_WAIT, nullptr), -1);
  EXPECT_EQ(pi_mouse_driver(MS_READ_KEY, nullptr), -1);
}

TEST_F(MouseTest, AReleaseOverACheckBoxResendsItsStateOverTextItOnlyForgetsTheForm) {
  scr_record *s = open(push_and_text);
  pi_sync_flush();
  pi_mouse_event_rec up = event(s, field(s, 2), 0);
  pi_mouse_event(&up);
  flush();
  EXPECT_EQ(calls_of(PI_OP_WIDGET_SET_STATE).size(), 1u);
  EXPECT_NE(fw::pi::state().caret_state->active_window, 0);
  pi_mouse_event_rec text_up = event(s, field(s, 1), 0);
  text_up.column = 4;
  pi_mouse_event(&text_up);
  EXPECT_EQ(fw::pi::state().caret_state->active_window, 0);
  flush();
  EXPECT_TRUE(calls_of(PI_OP_WIDGET_SET_STATE).empty());
  packets();
}

TEST_F(MouseTest, APacketIsReadBackIntoTheCoresMouseState) {
  scr_record *s = open(push_and_text);
  const int32_t window = pi_window_id(s);
  // Line 200 column 5 of the screen's own cells, as a driver may pack it.
  const int keys[8] = {(window >> 16) & 0xFFFF, window & 0xFFFF, 0, (200 << 8) | 5, 0, 1, 0x2 | 0x20, 0};
  for (int k : keys) pi_queue_push_key(k);
  ms_state_block state{};
  ASSERT_EQ(pi_mouse_driver(MS_READ_STATE, &state), 0);
  EXPECT_EQ(state.y, 200);
  EXPECT_EQ(state.x, 5);
  EXPECT_EQ(state.screen, s);
  EXPECT_EQ(state.button[0], 1);
  EXPECT_EQ(state.state[1], 1);
  // Incomplete, and for a window that is gone.
  EXPECT_EQ(pi_mouse_driver(MS_READ_STATE, &state), -2);
  const int gone[8] = {0x7FFF, 0x7FFF, 0, 0, 0, 1, 0, 0};
  for (int k : gone) pi_queue_push_key(k);
  EXPECT_EQ(pi_mouse_driver(MS_READ_STATE, &state), -6);
}

// The core asks, with no occurrence, whether a click still lies on the
// field it noted: the occurrence is the one the element shows.
TEST_F(MouseTest, TheNotedFieldIsMatchedByTheOccurrenceItsElementShows) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 3, "rows", WT_TEXT);  // one widget per element
    fwtest::add_field(s, 5, 1, 10, 3, "list", WT_LIST);  // one widget for all
  });
  fld_record *rows = named(s, "rows"), *list = named(s, "list");
  ASSERT_FALSE(pi_widget_shows_all_occurrences(record(rows)));
  ASSERT_TRUE(pi_widget_shows_all_occurrences(record(list)));
  auto same = [](fld_element *e) { return pi_notify_dispatch(PI_N_MOUSE_SAME_FIELD, 0, e); };
  ms_state_block at{};
  at.screen = s;
  at.element = &rows->elems[1];
  ASSERT_EQ(pi_notify_dispatch(PI_N_MOUSE_FIELD, 0, &at), 0);
  EXPECT_EQ(same(&rows->elems[1]), 1);
  EXPECT_EQ(same(&rows->elems[2]), 0) << "another occurrence of a per-element widget";
  EXPECT_EQ(same(&list->elems[1]), 0) << "another field";
  EXPECT_EQ(pi_mouse_same_field(2, &rows->elems[0]), 1) << "an occurrence given is used as it is";
  at.element = &list->elems[0];
  ASSERT_EQ(pi_notify_dispatch(PI_N_MOUSE_FIELD, 0, &at), 0);
  EXPECT_EQ(same(&list->elems[2]), 1) << "a widget showing all occurrences";
  ASSERT_EQ(pi_notify_dispatch(PI_N_MOUSE_FIELD, 0, nullptr), 0);
  EXPECT_EQ(same(&list->elems[0]), 0) << "forgotten";
}

// A click on a tab (no field record under it, only its card) travels with
// the card's element and comes back as that element, so the core raises it.
TEST_F(MouseTest, AClickOnATabComesBackAsTheCardsElement) {
  scr_record *s = open([](scr_record *s) {
    fwtest::add_field(s, 1, 1, 10, 1, "name", WT_TEXT);
    fwtest::add_field(s, 3, 4, 6, 1, "tab", WT_TAB_CARD);
  });
  fld_record *card = named(s, "tab");
  tab_card *node = tab_card_get(card);
  ASSERT_NE(node, nullptr);
  pi_mouse_event_rec press = event(s, nullptr, 1);
  press.tab_card = node;
  press.line = 0;
  press.column = 2;
  pi_mouse_event(&press);
  const auto got = packets();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0][3], card->elems[0].number);
  for (size_t i = 1; i < got[0].size(); ++i) pi_queue_push_key(got[0][i]);
  ms_state_block state{};
  ASSERT_EQ(pi_mouse_driver(MS_READ_STATE, &state), 0);
  EXPECT_EQ(state.screen, s);
  EXPECT_EQ(state.element, &card->elems[0]);
  EXPECT_EQ(state.y, card->elems[0].row + s->win_row);
  EXPECT_EQ(state.button[0], 1);
  // Without a card nor a field the click names no element.
  pi_mouse_event_rec bare = event(s, nullptr, 0);
  pi_mouse_event(&bare);
  const auto none = packets();
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0][3], 0);
}

// A list of 3 rows over 20 occurrences, a text of 5 cells over 20
// characters, a check box.
void list_text_check(scr_record *s) {
  fld_record *list = fwtest::add_field(s, 1, 1, 10, 3, "list", WT_LIST);
  fld_make_scrolling(list, 20, 0, 0);
  fld_record *text = fwtest::add_field(s, 6, 4, 5, 1, "text", WT_TEXT);
  ASSERT_EQ(edit_fld_add_shift(text, 20, 1), 0);
  fwtest::add_field(s, 8, 1, 8, 1, "ok", WT_CHECK);
}

TEST_F(MouseTest, AClickOutOfSightBringsItsOccurrenceOrColumnIntoView) {
  scr_record *s = open(list_text_check);
  fld_record *list = named(s, "list");
  const int32_t window = pi_window_id(s);
  ms_state_block state{};
  // Line and column inside the widget, as the driver packs them.
  auto read = [&](fld_record *f, int occurrence, int line, int column) {
    const int keys[8] = {(window >> 16) & 0xFFFF, window & 0xFFFF, f->elems[0].number, (line << 8) | column,
                         0, occurrence, 0x2, 0};
    for (int k : keys) pi_queue_push_key(k);
    return pi_mouse_driver(MS_READ_STATE, &state);
  };
  struct Case {
    const char *field;
    int occurrence, line, column;
    int top, row, shift, x_in_field;  // after the click
  } cases[] = {
      {"list", 10, 0, 0, 8, 2, 0, 0},   // below the last shown row: it becomes the last
      {"list", 9, 0, 0, 8, 1, 0, 0},    // shown: its own row
      {"list", 2, 0, 0, 2, 0, 0, 0},    // above the first: it becomes the first
      {"text", 1, 0, 3, 1, 0, 0, 2},    // inside the visible cells
      {"text", 1, 0, 9, 1, 0, 4, 4},    // right of them: shifted to be the last
      {"text", 1, 0, 2, 1, 0, 1, 0},    // left of the shift: shifted to be the first
      {"ok", 1, 0, 3, 1, 0, 0, 3},      // other kinds: as the driver gave it
  };
  for (const Case &c : cases) {
    fld_record *f = named(s, c.field);
    ASSERT_EQ(read(f, c.occurrence, c.line, c.column), 0) << c.field << " " << c.occurrence;
    EXPECT_EQ(pi_element_occurrence(&f->elems[0]), c.top) << c.field << " " << c.occurrence;
    EXPECT_EQ(pi_field_shift_offset(&f->elems[0]), c.shift) << c.field << " " << c.column;
    ASSERT_EQ(state.element, &f->elems[c.row]) << c.field << " " << c.occurrence;
    EXPECT_EQ(state.y, f->elems[c.row].row) << c.field;
    EXPECT_EQ(state.x, f->elems[c.row].col + c.x_in_field) << c.field << " " << c.column;
  }
  // A screen that is not the current one is not scrolled.
  ASSERT_EQ(sm_r_window("base", 0, 0), 0);
  ASSERT_EQ(read(list, 20, 0, 0), 0);
  EXPECT_EQ(pi_element_occurrence(&list->elems[0]), 2);
  EXPECT_EQ(state.element, &list->elems[2]);
}

TEST_F(MouseTest, AClickInAListOfASelectionGroupTakesTheCursorThere) {
  scr_record *s = open([](scr_record *s) {
    fld_record *pick = fwtest::add_field(s, 1, 1, 10, 3, "pick", WT_LIST);
    fld_make_scrolling(pick, 10, 0, 0);
    auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
    ext_edit_set_str(&g->ext, ED_NAMED, "g");
    g->gflags = GF_SINGLE;
    g->n_members = 1;
    g->n_occurs = 10;
    ASSERT_EQ(scr_append_group(s, g), 0);
    ASSERT_EQ(fld_group_attach(pick, g), 0);
  });
  fld_record *pick = named(s, "pick");
  const int32_t window = pi_window_id(s);
  const int keys[8] = {(window >> 16) & 0xFFFF, window & 0xFFFF, pick->elems[0].number, 4, 0, 8, 0x2, 0};
  for (int k : keys) pi_queue_push_key(k);
  ms_state_block state{};
  ASSERT_EQ(pi_mouse_driver(MS_READ_STATE, &state), 0);
  EXPECT_EQ(state.element, &pick->elems[2]) << "the last row shows it";
  EXPECT_EQ(state.x, pick->elems[2].col + 4) << "no column rule in a group's list";
  ASSERT_NE(s->cur_elem, nullptr);
  EXPECT_EQ(s->cur_elem->field, pick);
  EXPECT_EQ(pi_element_occurrence(s->cur_elem), 8);
}

// Two lists of 10 occurrences in selection groups: "one" single, "many"
// multiple.
void grouped_lists(scr_record *s) {
  const char *names[] = {"one", "many"};
  for (int i = 0; i < 2; ++i) {
    fld_record *list = fwtest::add_field(s, 1, 1 + 20 * i, 10, 3, names[i], WT_LIST);
    fld_make_scrolling(list, 10, 0, 0);
    auto *g = static_cast<grp_record *>(obj_new(OBJ_GROUP, s));
    ext_edit_set_str(&g->ext, ED_NAMED, i == 0 ? "g1" : "g2");
    g->gflags = i == 0 ? GF_SINGLE : 0;
    g->n_members = 1;
    g->n_occurs = 10;
    ASSERT_EQ(scr_append_group(s, g), 0);
    ASSERT_EQ(fld_group_attach(list, g), 0);
  }
}

// A press in a single-selection list shows its selection at once; one in a
// multiple-selection list waits for the core. In a list of a group every
// drag is queued, even while a held click waits to be read.
TEST_F(MouseTest, PressesInGroupedListsFollowTheirKindOfSelection) {
  scr_record *s = open(grouped_lists);
  pi_sync_flush();
  struct Case {
    const char *list;
    bool state;
  } cases[] = {{"one", true}, {"many", false}};
  for (const Case &c : cases) {
    fld_record *list = named(s, c.list);
    pi_mouse_event_rec press = event(s, list, 1), both = event(s, list, 1, 1), drag = event(s, list, 1, 1);
    drag.occurrence = 2;
    pi_mouse_event(&press);
    flush();
    EXPECT_EQ(!calls_of(PI_OP_WIDGET_SET_STATE).empty(), c.state) << c.list;
    pi_mouse_event(&both);
    pi_mouse_event(&drag);
    EXPECT_EQ(packets().size(), 3u) << c.list;
    pi_mouse_event_rec up = event(s, list, 0);
    pi_mouse_event(&up);
    packets();
    flush();
  }
}

}  // namespace

namespace {

// A drag over a check box while a held click waits to be read: nothing more
// is queued, and the box's state is not sent again until the release.
TEST_F(MouseTest, ADragWithAHeldClickPendingQueuesAndRefreshesNothing) {
  scr_record *s = open(push_and_text);
  fld_record *box = field(s, 2);
  pi_mouse_event_rec press = event(s, box, 1), both = event(s, box, 1, 1), drag = event(s, box, 1, 1);
  drag.column = 5;
  struct Step {
    pi_mouse_event_rec *event;
    size_t packets;
    int click;   // of the packet, when one is queued
    bool state;  // the box's state sent at the flush
  } steps[] = {{&press, 1, 0, true}, {&both, 1, 1, true}, {&drag, 0, 0, false}};
  for (const Step &st : steps) {
    pi_mouse_event(st.event);
    const auto got = packets();
    flush();
    ASSERT_EQ(got.size(), st.packets) << st.event->column;
    if (!got.empty()) { EXPECT_EQ(got[0][8], st.click); }
    EXPECT_EQ(!calls_of(PI_OP_WIDGET_SET_STATE).empty(), st.state) << st.event->column;
  }
  pi_mouse_event_rec up = event(s, box, 0);
  pi_mouse_event(&up);
  EXPECT_EQ(packets().size(), 1u);
  flush();
  EXPECT_EQ(calls_of(PI_OP_WIDGET_SET_STATE).size(), 1u);
}

// A word-wrapped text of 3 rows over 8 lines, scrolled to show lines 3-5.
void wrapped_text(scr_record *s) {
  fld_record *w = fwtest::add_field(s, 2, 4, 6, 3, "w", WT_TEXT);
  for (int i = 0; i < 3; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
}

// The driver gives a click in word-wrapped text as a character offset with
// no occurrence: it lands on the line holding the offset.
TEST_F(MouseTest, AClickInWordWrappedTextLandsOnTheLineOfItsOffset) {
  scr_record *s = open(wrapped_text);
  fld_record *w = named(s, "w");
  wrap_screen_setup();
  ASSERT_NE(w->scroll, nullptr);
  w->scroll->max_occurs = 8;
  ASSERT_GE(sm_n_pwrap("w", "one two three four five six seven eight"), 0);
  pi_field_rec *r = record(w);
  r->widget_kind = PI_WK_MULTI_TEXT;
  wrap_context *ctx = wrap_context_of(w);
  ASSERT_NE(ctx, nullptr);
  struct Case {
    int line, column;  // clicked, lines from 1
    bool held;         // read back as the held click
    int top, row;      // after reading it
  } cases[] = {{4, 2, false, 3, 1}, {1, 0, false, 1, 0}, {7, 1, false, 5, 2}, {4, 2, true, 3, 1}};
  for (const Case &c : cases) {
    ASSERT_EQ(scrl_set_top(w->elems[0].number, 3, -1), 0);
    ASSERT_EQ(pi_element_occurrence(&w->elems[0]), 3);
    pi_mouse_event_rec e = event(s, w, 1);
    e.occurrence = 0;
    e.line = e.column = 0;
    e.wrap_offset = wrap_line_offset(ctx, c.line) + c.column;
    ms_state_block state = click_and_read(e, c.held, c.line);
    EXPECT_EQ(pi_element_occurrence(&w->elems[0]), c.top) << c.line;
    EXPECT_EQ(state.element, &w->elems[c.row]) << c.line;
    EXPECT_EQ(state.x, w->elems[c.row].col + c.column) << c.line;
  }
}

// A multi-line text without word wrap reports its line from 1, one
// occurrence a line: the line names the occurrence, read back as the
// element that shows it (one out of sight brought into view).
TEST_F(MouseTest, AMultiLineTextsLineNamesTheOccurrence) {
  scr_record *s = open([](scr_record *s) {
    fld_make_scrolling(fwtest::add_field(s, 2, 4, 6, 3, "m", WT_TEXT), 10, 0, 0);
  });
  fld_record *m = named(s, "m");
  record(m)->widget_kind = PI_WK_MULTI_TEXT;
  struct Case {
    int line;   // as the driver reports it
    bool held;  // read back as the held click
    int top, row;
  } cases[] = {{2, false, 1, 1}, {3, true, 1, 2}, {5, false, 3, 2}, {1, true, 1, 0}, {7, true, 5, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.line) + (c.held ? " held" : ""));
    ASSERT_EQ(scrl_set_top(m->elems[0].number, 1, -1), 0);
    pi_mouse_event_rec e = event(s, m, 1);
    e.line = c.line;
    ms_state_block state = click_and_read(e, c.held, c.line);
    EXPECT_EQ(pi_element_occurrence(&m->elems[0]), c.top);
    ASSERT_EQ(state.element, &m->elems[c.row]);
    EXPECT_EQ(state.y, m->elems[c.row].row + s->win_row);
  }
}

// The core reads a press through the "PI" driver and tells the layer of the
// field under it, which it then asks about again.
TEST_F(MouseTest, APressTheCoreReadsIsRememberedAsTheFieldUnderTheMouse) {
  scr_record *s = open(push_and_text);
  reg_func_entry row{"", fw::script::reg_fn(pi_mouse_driver), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(MUSDRVR_FUNC, &row, &count);
  ASSERT_EQ(sm_mouse_init(), 0);
  fld_record *name = field(s, 1), *box = field(s, 2);
  pi_mouse_event_rec press = event(s, name, 1);
  pi_mouse_event(&press);
  ASSERT_EQ(pi_queue_pop(), PI_MOUSE_KEY);
  pi_mouse_note_field(nullptr);  // nothing remembered before the core reads it
  ASSERT_EQ(pi_mouse_same_field(0, &name->elems[0]), 0);
  int key = PI_MOUSE_KEY;
  inp_mouse_callback(MS_CB_FILTER, &key);
  EXPECT_EQ(pi_mouse_same_field(0, &name->elems[0]), 1);
  EXPECT_EQ(pi_mouse_same_field(0, &box->elems[0]), 0);
  pi_mouse_event_rec up = event(s, name, 0);
  pi_mouse_event(&up);
  packets();
}

// Four columns, none frozen, moving allowed; the first a row-title column
// when the grid asks for one.
void four_free_columns(scr_record *s) {
  four_columns(s);
  grid_descriptor_get(pi_grid_of_field(s->elem_table[0]->field))->frozen_columns = 0;
}

TEST_F(FieldUpdateTest, ADraggedColumnLeavesItsPlaceFirst) {
  scr_record *s = open(four_free_columns);
  obj_box *grid = pi_grid_of_field(field(s, 1));
  auto node = [grid](int column) { return static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, pi_grid_column(grid, column))); };
  struct Case {
    int from, onto, lands;
  } cases[] = {{1, 3, 2}, {3, 0, 0}, {0, 1, 0}, {2, 2, 2}};
  for (const Case &c : cases) {
    fld_record *moved = pi_grid_column(grid, c.from);
    EXPECT_EQ(pi_grid_move_column(node(c.from), c.onto), 1) << c.from << " onto " << c.onto;
    EXPECT_EQ(pi_grid_member_index(moved), c.lands) << c.from << " onto " << c.onto;
  }
}

// Random drags against a plain list of columns: a frozen column stays, the
// dragged column leaves its place before the target counts, and nothing
// lands among the frozen columns.
TEST_F(FieldUpdateTest, RandomDragsReorderTheColumnsAsAPlainList) {
  scr_record *s = open(four_free_columns);
  obj_box *grid = pi_grid_of_field(field(s, 1));
  grid_descriptor *g = grid_descriptor_get(grid);
  std::mt19937 random(113);
  for (int run = 0; run < 300; ++run) {
    g->frozen_columns = static_cast<int>(random() % 4);
    std::vector<fld_record *> model;
    for (int c = 0; c < 4; ++c) model.push_back(pi_grid_column(grid, c));
    for (int step = 0; step < 8; ++step) {
      const int b = static_cast<int>(random() % 4), onto = static_cast<int>(random() % 5);
      fld_record *dragged = model[size_t(b)];
      int t = onto;
      bool moves = b >= g->frozen_columns;
      if (moves) {
        if (b < t) --t;
        if (t < g->frozen_columns) t = g->frozen_columns;
        model.erase(model.begin() + b);
        model.insert(model.begin() + std::min(t, static_cast<int>(model.size())), dragged);
      }
      auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, dragged));
      ASSERT_EQ(pi_grid_move_column(n, onto), moves ? 1 : 0) << run << ": " << b << " onto " << onto;
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(pi_grid_column(grid, c), model[size_t(c)])
            << run << ": " << b << " onto " << onto << ", frozen " << g->frozen_columns << ", column " << c;
    }
  }
}

// Four columns of five rows.
void five_row_grid(scr_record *s) {
  obj_box *b = scr_box_new(s, 1, 1, 10, 50, 7);
  b->bflags = (b->bflags & ~BF_KIND_BITS) | BF_GRID;
  ASSERT_EQ(grid_descriptor_create(b), 0);
  for (int i = 0; i < 4; ++i) {
    fld_record *f = fwtest::add_field(s, 3, 2 + 11 * i, 10, 5, ("r" + std::to_string(i)).c_str(), WT_TEXT);
    ASSERT_EQ(grid_add_member(b, f, -1), 0);
  }
}

// After a layout the grid shows the rows its first column's widget has room
// for, when the driver says that is fewer than it shows; otherwise its rows
// stay.
TEST_F(FieldUpdateTest, AGridShowsTheRowsItsFirstColumnsWidgetHasRoomFor) {
  struct Case {
    int answer, visible;  // visible: from the grid's rows when below 0
  } cases[] = {{0, 3}, {0, -1}, {0, -0x100}, {0, -0x101}, {0, 0}, {-1, 3}};
  for (const Case &c : cases) {
    scr_record *s = open(five_row_grid);
    obj_box *grid = pi_grid_of_field(field(s, 1));
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid_sync_group(grid), nullptr);
    const int rows = pi_field_onscreen_count(pi_grid_column(grid, 0));
    ASSERT_GT(rows, 3);
    // -1: one less than the rows, -0x100: as many, -0x101: one more.
    const int visible = c.visible == -1 ? rows - 1 : c.visible == -0x100 ? rows : c.visible == -0x101 ? rows + 1 : c.visible;
    spy().answers[PI_OP_FORM_HAS_WINDOW] = 1;
    spy().actions[PI_OP_WIDGET_TOP_LINE] = [c, visible](int, void *data) {
      static_cast<pi_top_request *>(data)->visible = visible;
      return c.answer;
    };
    ASSERT_GE(pi_layout_form(pi_form_of(s)), 0);
    const int want = c.answer == 0 && visible > 0 && visible < rows ? visible : rows;
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(pi_field_onscreen_count(pi_grid_column(grid, column)), want) << visible << " of " << rows << ", column " << column;
    spy().actions.erase(PI_OP_WIDGET_TOP_LINE);
    spy().answers.erase(PI_OP_FORM_HAS_WINDOW);
    sm_jclose();
  }
}

TEST_F(FieldUpdateTest, FrozenColumnsMoveOnlyInDesignMode) {
  scr_record *s = open(four_columns);
  obj_box *grid = pi_grid_of_field(field(s, 1));
  fld_record *first = pi_grid_column(grid, 0);
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, first));
  EXPECT_EQ(pi_grid_move_column(n, 3), 0);
  EXPECT_EQ(pi_grid_member_index(first), 0);
  s->sflags |= SF_NOT_SHOWN;
  EXPECT_EQ(pi_grid_move_column(n, 3), 1);
  EXPECT_EQ(pi_grid_member_index(first), 2);
  s->sflags &= ~SF_NOT_SHOWN;
}

TEST_F(FieldUpdateTest, ARowTitleColumnIsColumnMinusOneAndNotCounted) {
  scr_record *s = open(four_free_columns);
  obj_box *grid = pi_grid_of_field(field(s, 1));
  fld_record *title = pi_grid_column(grid, 0);
  EXPECT_EQ(pi_grid_column(grid, -1), nullptr);
  EXPECT_EQ(pi_grid_column_count(grid), 4);
  grid_descriptor_get(grid)->row_titles = 2;
  grid_layout_columns(grid);
  EXPECT_EQ(pi_grid_column(grid, -1), title);
  EXPECT_EQ(pi_grid_column_count(grid), 3);
  EXPECT_NE(pi_grid_column(grid, 0), title);
}

}  // namespace
