// Word-wrapped arrays: layout and reflow, typing and the editing keys, the
// array as an occurrence store, and the field value API's text calls.
#include "executive/bundles.h"
#include "executive/field_arrays.h"
#include "executive/colon_expansion.h"
#include "executive/field_props.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/navigation.h"
#include "executive/tests/exe_fixture.h"
#include "executive/word_wrap.h"
#include "foundation/runtime_options.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/property_registry.h"
#include "screen/properties/props_core.h"
#include "screen/sync_tview.h"

using namespace fwtest;

namespace {

class WrapTest : public ExecTest {
 protected:
  // A word-wrapped array "w" of `rows` elements of `width`; with `max` it
  // scrolls to that many lines, else it keeps as many lines as it shows.
  void make(int width, int rows, int max = 0) {
    s = new_screen(20, 40);
    w = add_field(s, 1, 1, width, rows, "w");
    for (int i = 0; i < rows; ++i) w->elems[i].eflags[1] |= EF1_WORD_WRAP;
    add_field(s, 12, 1, 8, 2, "arr");  // a plain array beside it
    ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
    edit_name_index_build(s);
    if (max) ASSERT_NE(fld_make_scrolling(w, max, 0, 0), nullptr);
    else wrap_screen_setup();
    ctx = wrap_context_of(w);
    ASSERT_NE(ctx, nullptr);
    exe_screen_start(1);
    sm_gofield(w->elems[0].number);
  }
  std::string text() {
    char buf[1024];
    EXPECT_GE(sm_n_ww_read("w", buf, sizeof buf, -1), 0);
    return buf;
  }
  std::string shown(int i) { return std::string(w->elems[i].text, w->length); }
  void type(const std::string &t) {
    for (char c : t) ASSERT_EQ(wrap_type_char(c, 0), 1) << "typing " << c;
  }
  int key(int k) { return wrap_key(&k, 0); }
  void set_text(const char *t) { ASSERT_GE(sm_n_pwrap("w", t), 0); }
  scr_record *s = nullptr;
  fld_record *w = nullptr;
  wrap_context *ctx = nullptr;
};

TEST_F(WrapTest, AFullLinePushesItsLastWordDown) {
  make(10, 3);
  EXPECT_EQ(w->scroll->max_occurs, 3);
  type("hello big world");
  EXPECT_EQ(text(), "hello big world");
  EXPECT_EQ(shown(0), "hello big ");
  EXPECT_EQ(shown(1), "world     ");
  EXPECT_EQ(shown(2), "          ");
  EXPECT_EQ(s->cur_elem, &w->elems[1]);
  EXPECT_EQ(w->cursor_offset, 5);
  // The field's cursor offset counts in the whole text.
  ASSERT_EQ(register_core_props(), 0);
  EXPECT_EQ(sm_prop_get_int(sm_prop_id("w"), PR_CURSOR_OFFSET), 15);
  fw::props::registry_reset();
  EXPECT_EQ(sm_num_occurs(w->elems[0].number), 2);
  EXPECT_TRUE(w->elems[0].eflags[0] & EF0_MDT);
  // An insertion early in the text pushes the words on again.
  ASSERT_EQ(wrap_goto_offset(ctx, 0, 0), 0);
  key_toggle_insert();
  type("a ");
  EXPECT_EQ(shown(0), "a hello   ");
  EXPECT_EQ(shown(1), "big world ");
  EXPECT_EQ(wrap_cursor_offset(s->cur_elem), 2);
}

TEST_F(WrapTest, AWordReachingTheLineEndMovesDownWhole) {
  make(9, 3);
  struct Case { const char *text, *line1, *line2, *line3; };
  for (Case c : {Case{"abcd efgh ij", "abcd     ", "efgh ij  ", "         "},
                 Case{"abcd efgh\nij", "abcd     ", "efgh     ", "ij       "},
                 Case{"abcdefghi jk", "abcdefghi", " jk      ", "         "}}) {  // no blank to break at
    ASSERT_EQ(sm_n_clear_array("w"), 0);
    set_text(c.text);
    EXPECT_EQ(text(), c.text);
    EXPECT_EQ(shown(0), c.line1) << c.text;
    EXPECT_EQ(shown(1), c.line2) << c.text;
    EXPECT_EQ(shown(2), c.line3) << c.text;
  }
}

TEST_F(WrapTest, TypingPastTheLastAllowedLineIsRefusedAndUndone) {
  make(5, 2);
  key_toggle_insert();
  type("abcdefghi");
  ASSERT_EQ(wrap_goto_offset(ctx, 0, 0), 0);
  type("x");
  EXPECT_EQ(text(), "xabcdefghi");
  EXPECT_EQ(wrap_type_char('y', 0), -1);
  EXPECT_EQ(text(), "xabcdefghi");
  EXPECT_EQ(shown(0), "xabcd");
  EXPECT_EQ(shown(1), "efghi");
  // Overwriting keeps the length and is taken.
  key_toggle_insert();
  EXPECT_EQ(wrap_type_char('y', 0), 1);
  EXPECT_EQ(text(), "xybcdefghi");
}

TEST_F(WrapTest, EditingKeys) {
  make(10, 4);
  set_text("one two\nthree\nfour");
  ASSERT_EQ(shown(0), "one two   ");
  ASSERT_EQ(shown(1), "three     ");
  struct Case { int offset, key, result; const char *text; };
  for (Case c : {Case{0, KEY_BKSP, -1, "one two\nthree\nfour"},         // nothing before the start
                 Case{18, KEY_DELE, 1, "one two\nthree\nfour"},         // nothing at the end
                 Case{1, KEY_DELE, 1, "oe two\nthree\nfour"},
                 Case{2, KEY_BKSP, 1, "o two\nthree\nfour"},
                 Case{1, KEY_FERA, 1, "othree\nfour"}}) {              // joins the next line
    ASSERT_EQ(wrap_goto_offset(ctx, c.offset, 0), 0);
    EXPECT_EQ(key(c.key), c.result) << c.key << " at " << c.offset;
    EXPECT_EQ(text(), c.text) << c.key << " at " << c.offset;
  }
  EXPECT_EQ(shown(0), "othree    ");
  EXPECT_EQ(shown(1), "four      ");
  EXPECT_EQ(shown(2), "          ");
  // Protection refuses the deleting keys; the new-line key types a line end.
  int k = KEY_DELE;
  EXPECT_EQ(wrap_key(&k, EDIT_EPROTECT), -1);
  k = KEY_WNL;
  EXPECT_EQ(wrap_key(&k, 0), 0);
  EXPECT_EQ(k, '\n');
  EXPECT_EQ(key(KEY_CLR), 0);
}

TEST_F(WrapTest, BackTabGoesToTheTextsStartAsTheKeyIsRouted) {
  make(10, 3);
  set_text("one\ntwo");
  const int old = sm_keyoption(KEY_BACK, KEY_GROUP, 0);
  struct Case { int routing, offset, result, offset_after; };
  for (Case c : {Case{0, 5, 1, 0},                   // inside a line: to the start of the text
                 Case{0, 4, 0, 4},                   // at a line's start: left to the ordinary back-tab
                 Case{VF_WWRAP_1FIELD, 4, 1, 0}}) {  // unless the array counts as one field
    sm_keyoption(KEY_BACK, KEY_GROUP, c.routing);
    ASSERT_EQ(wrap_goto_offset(ctx, c.offset, 0), 0);
    EXPECT_EQ(key(KEY_BACK), c.result) << c.routing << " at " << c.offset;
    EXPECT_EQ(wrap_cursor_offset(s->cur_elem), c.offset_after) << c.routing << " at " << c.offset;
  }
  sm_keyoption(KEY_BACK, KEY_GROUP, old);
}

TEST_F(WrapTest, MarkersShowLineEndsAndTabsAndKeepTheCursor) {
  const int tabs = sm_option(71, 4);
  make(10, 3);
  set_text("a\tb\nc");
  EXPECT_EQ(shown(0), "a   b     ");
  ASSERT_EQ(wrap_goto_offset(ctx, 2, 0), 0);  // right after the tab
  EXPECT_EQ(w->cursor_offset, 2);
  ASSERT_EQ(wrap_goto_offset(ctx, 2, 1), 0);  // on the b
  ASSERT_EQ(w->cursor_offset, 4);
  EXPECT_EQ(key(KEY_WMODE), 1);
  EXPECT_EQ(shown(0), "a>  b<    ");
  EXPECT_EQ(shown(1), "c         ");
  EXPECT_EQ(w->cursor_offset, 4);
  EXPECT_EQ(wrap_cursor_offset(s->cur_elem), 2);
  EXPECT_EQ(key(KEY_WMODE), 1);
  EXPECT_EQ(shown(0), "a   b     ");
  // Backspace from the b takes the tab.
  EXPECT_EQ(key(KEY_BKSP), 1);
  EXPECT_EQ(text(), "ab\nc");
  EXPECT_EQ(w->cursor_offset, 1);
  // Positions and offsets agree; filler after a line end has no text.
  EXPECT_EQ(wrap_pos_to_offset(1, 1, ctx), 1);
  EXPECT_EQ(wrap_pos_to_offset(1, 7, ctx), -1);
  EXPECT_EQ(wrap_pos_to_offset(2, 1, ctx), 4);  // the end of the text
  int line = 0;
  EXPECT_EQ(wrap_offset_to_line(ctx, 3, &line), 0);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(wrap_line_exists(&w->elems[1], 0, 0), 1);
  EXPECT_EQ(wrap_line_exists(&w->elems[2], 0, 0), 0);
  sm_option(71, tabs);
}

TEST_F(WrapTest, LinesAreTheArraysOccurrences) {
  make(6, 3, 10);
  set_text("l1\nl2\nl3\nl4\nl5");
  EXPECT_EQ(sm_num_occurs(w->elems[0].number), 5);
  char buf[32];
  ASSERT_EQ(sm_i_getfield(buf, "w", 4), 2);
  EXPECT_STREQ(buf, "l4");
  ASSERT_GE(sm_i_getfield(buf, "w", 9), 0);
  EXPECT_STREQ(buf, "");
  // Deleting lines 2 and 3 moves the later lines up.
  EXPECT_EQ(sm_o_doccur(w->elems[0].number, 2, 2), 2);
  EXPECT_EQ(text(), "l1\nl4\nl5");
  EXPECT_EQ(shown(1), "l4    ");
  EXPECT_EQ(sm_num_occurs(w->elems[0].number), 3);
  // Inserting opens empty lines.
  EXPECT_EQ(sm_o_ioccur(w->elems[0].number, 2, 1), 1);
  EXPECT_EQ(text(), "l1\n\nl4\nl5");
  // A line stored as a whole takes the line's place.
  ASSERT_EQ(sm_i_putfield("w", 2, "new"), 0);
  EXPECT_EQ(shown(1), "new   ");
  EXPECT_EQ(shown(2), "l4    ");
  // A line stored past the text's end comes after lines of their own.
  set_text("ab");
  ASSERT_EQ(sm_i_putfield("w", 3, "cd"), 0);
  EXPECT_EQ(shown(0), "ab    ");
  EXPECT_EQ(shown(1), "      ");
  EXPECT_EQ(shown(2), "cd    ");
  EXPECT_EQ(text().substr(0, 6), "ab\n\ncd");
}

TEST_F(WrapTest, GoingToALineOutOfViewScrollsTheWholeRing) {
  make(6, 2, 10);
  fld_record *arr = s->elem_table[2]->field;  // the plain array beside it
  ASSERT_NE(fld_make_scrolling(arr, 10, 0, 1), nullptr);
  grp_sync *g = grp_sync_new(s, "pair");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(grp_sync_attach(g, w), 0);
  ASSERT_EQ(grp_sync_attach(g, arr), 0);
  set_text("l1\nl2\nl3\nl4\nl5");
  ASSERT_EQ(wrap_goto_offset(ctx, wrap_line_offset(ctx, 4) + 1, 0), 0);
  EXPECT_EQ(w->scroll->top_occ, 3);
  EXPECT_EQ(arr->scroll->top_occ, 3) << "the synchronised array follows";
  EXPECT_EQ(shown(0), "l3    ");
  EXPECT_EQ(s->cur_elem, &w->elems[1]);
  EXPECT_EQ(w->cursor_offset, 1);
}

TEST_F(WrapTest, TheValueApiReadsAndWritesTheWholeText) {
  make(8, 2);
  EXPECT_EQ(sm_n_ww_length("w"), 0);
  EXPECT_EQ(sm_n_pwrap("w", "to be or not to be"), 13);  // only two lines fit
  EXPECT_EQ(text(), "to be or not ");
  EXPECT_EQ(shown(0), "to be   ");
  EXPECT_EQ(shown(1), "or not  ");
  char buf[8];
  EXPECT_EQ(sm_n_ww_read("w", buf, sizeof buf, 3), 7);
  EXPECT_STREQ(buf, "be or n");
  EXPECT_EQ(sm_n_gwrap(buf, "w", sizeof buf), 7);
  EXPECT_EQ(sm_n_clear_array("w"), 0);
  EXPECT_EQ(sm_n_ww_length("w"), 0);
  EXPECT_EQ(shown(0), "        ");
  EXPECT_EQ(sm_ww_length(99), -1);
}

TEST_F(WrapTest, TheCursorStaysOnLinesThatExist) {
  make(8, 3);
  set_text("ab cd efg hi");
  ASSERT_EQ(shown(1), "efg hi  ");
  // Past the text's end the cursor stands at its end; a line the text does
  // not reach cannot be entered.
  EXPECT_EQ(sm_off_gofield(w->elems[1].number, 7), 0);
  EXPECT_EQ(w->cursor_offset, 6);
  EXPECT_EQ(sm_off_gofield(w->elems[2].number, 0), -1);
  EXPECT_EQ(s->cur_elem, &w->elems[1]);
  // The side arrows go through the text and on over line ends.
  ASSERT_EQ(wrap_goto_offset(ctx, 5, 1), 0);  // the end of the first line
  EXPECT_EQ(nav_horiz_arrow(KEY_RARR, 0), 0);
  EXPECT_EQ(s->cur_elem, &w->elems[1]);
  EXPECT_EQ(w->cursor_offset, 0);
  EXPECT_EQ(nav_horiz_arrow(KEY_LARR, 0), 0);
  EXPECT_EQ(s->cur_elem, &w->elems[0]);
  EXPECT_EQ(w->cursor_offset, 5);
  // Where the arrows do not move through the text (in menu mode), they go
  // to the adjacent line: RARR to its start, LARR to its end.
  ASSERT_EQ(wrap_goto_offset(ctx, 2, 1), 0);
  ASSERT_EQ(s->cur_elem, &w->elems[0]);
  s->sflags |= SF_MENU;
  EXPECT_EQ(nav_horiz_arrow(KEY_RARR, 0), 0);
  EXPECT_EQ(s->cur_elem, &w->elems[1]);
  EXPECT_EQ(w->cursor_offset, 0);
  EXPECT_EQ(nav_horiz_arrow(KEY_LARR, 0), 0);
  EXPECT_EQ(s->cur_elem, &w->elems[0]);
  EXPECT_EQ(w->cursor_offset, 5);
  s->sflags &= ~SF_MENU;
  // A colon expansion gives the whole text.
  char *out = nullptr;
  ASSERT_EQ(edit_colon_expand(&out, "[:w]", 0, 0, -1, 0), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out, "[ab cd efg hi]");
  sm_ffree(out);
}

TEST_F(WrapTest, BundlesCarryTheTextAsOneOccurrence) {
  make(8, 3);
  set_text("ab cd efg hi");
  ASSERT_EQ(sm_send("data w"), 0);
  EXPECT_EQ(sm_get_bundle_occur_count("", 1), 1);
  ASSERT_EQ(sm_receive("DATA arr"), 0);
  char buf[16];
  ASSERT_GE(sm_i_getfield(buf, "arr", 1), 0);
  EXPECT_STREQ(buf, "ab cd ef");  // the text cut to the field
  // Occurrences sent to a word-wrapped array become its lines.
  ASSERT_EQ(sm_i_putfield("arr", 1, "one"), 0);
  ASSERT_EQ(sm_i_putfield("arr", 2, "two"), 0);
  ASSERT_EQ(sm_send("data arr"), 0);
  ASSERT_EQ(sm_receive("DATA w"), 0);
  EXPECT_EQ(text(), "one\ntwo");
  EXPECT_EQ(shown(1), "two     ");
}

}  // namespace
