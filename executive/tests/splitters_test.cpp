// Splitters: panes opening their screens as sibling windows, nested
// splitters found by name, freeing a nested splitter, and the records a
// screen file keeps them in.
#include <string>

#include "display/splitters.h"
#include "executive/screen_open.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "executive/tests/exe_fixture.h"
#include "foundation/hooks/splitter.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include "screen/edits.h"
#include "screen/form_format.h"

using namespace fwtest;

namespace {

// Stores the name as a content edit keyed by kind: in this fixture key 0 names a screen and key 17
// a nested splitter. Reading it back needs the same key.
void name_content(split_pane *p, int kind, const char *name) {
  // ASSERT_GE returns from this helper alone, which is why it must be void; after a failure the
  // caller carries on with the test already marked as failed.
  ASSERT_GE(ext_edit_set_keyed(&p->ext, SPLIT_EDIT_CONTENT, kind, name, 0), 0);
}

class SplitterTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    split_component_start();
    define_screen("left");
    define_screen("right");
  }
  void TearDown() override {
    while (exe_top_screen()) exe_close_window_now(0);
    // Stopped after the loop above has closed the windows and before the base fixture goes, the
    // reverse of SetUp.
    split_component_stop();
    ExecTest::TearDown();
  }
  // A frameset of one row and two panes; `inner` names a nested splitter
  // for the second pane instead of a screen.
  void define_frame(const char *inner = nullptr, bool make_inner = true) {
    // The lambda keeps the pointer, not the text, so `inner` must outlive the opening of the
    // screen; the tests pass literals.
    library()["frame"] = [inner, make_inner]() {
      scr_record *s = new_screen(20, 60);
      split_splitter *top = split_new(s, 1, 2);
      name_content(&top->cells[0], 0, "left");
      if (!inner) {
        name_content(&top->cells[1], 0, "right");
      } else {
        name_content(&top->cells[1], 17, inner);
        if (make_inner) {
          // Nothing here ties the splitter to its pane except the name: the content of cells[1]
          // and the ED_NAMED edit hold the same text. The second sub-pane gets no content.
          split_splitter *sub = split_new(s, 2, 1);
          ext_edit_set_str(&sub->ext, ED_NAMED, inner);
          name_content(&sub->cells[0], 0, "right");
        }
      }
      return s;
    };
  }
  // Gives the head of the splitter list kept in the screen's extension data, or null when the
  // screen has no list.
  static split_splitter *first(scr_record *s) {
    auto *n = reinterpret_cast<split_node *>(ext_find(&s->ext, SPLIT_LIST_TAG));
    return n ? n->first : nullptr;
  }
};

TEST_F(SplitterTest, PanesOpenTheirScreensAsSiblingWindows) {
  define_frame();
  ASSERT_EQ(sm_r_form("frame"), 0);
  scr_record *frame = exe_base_screen();
  split_splitter *sp = first(frame);
  ASSERT_NE(sp, nullptr);
  for (int i = 0; i < 2; ++i) {
    // `shows` is a generic object header, so the cast is a guess until the kind is checked below.
    auto *shown = reinterpret_cast<scr_record *>(sp->cells[i].shows);
    ASSERT_NE(shown, nullptr) << i;
    EXPECT_EQ(shown->kind, OBJ_SCREEN);
    EXPECT_STREQ(shown->name, i == 0 ? "left" : "right");
    EXPECT_TRUE(shown->sflags & SF_SIBLING);
    EXPECT_EQ(split_pane_of_screen(shown), &sp->cells[i]);
    EXPECT_EQ(split_inside(frame, shown), 1);
  }
  // The frame itself is not counted: two filled panes give 2, and the test with one empty pane
  // expects 1.
  EXPECT_EQ(sm_wcount(), 2);
  void *found = nullptr;
  split_find(frame, obj_name(&sp->cells[1]), &found);
  EXPECT_EQ(found, &sp->cells[1]);
}

TEST_F(SplitterTest, AMissingNestedSplitterLeavesItsPaneEmpty) {
  define_frame("sub", false);
  ASSERT_EQ(sm_r_form("frame"), 0);
  split_splitter *sp = first(exe_base_screen());
  ASSERT_NE(sp, nullptr);
  EXPECT_NE(sp->cells[0].shows, nullptr);
  EXPECT_EQ(sp->cells[1].shows, nullptr);
  EXPECT_EQ(sm_wcount(), 1);
}

TEST_F(SplitterTest, AFreedNestedSplitterLeavesItsPaneTheFirstSubPanesEdits) {
  define_frame("sub");
  ASSERT_EQ(sm_r_form("frame"), 0);
  scr_record *frame = exe_base_screen();
  split_splitter *sp = first(frame);
  auto *sub = reinterpret_cast<split_splitter *>(sp->cells[1].shows);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->kind, OBJ_FRAMESET);
  EXPECT_EQ(sub->nested_in, &sp->cells[1]);
  ASSERT_NE(sub->cells[0].shows, nullptr);  // "right" opened in the sub-pane
  // Copied into a string because the sub-pane that owns the name goes away with split_free.
  const std::string sub_pane_name = obj_name(&sub->cells[0]);
  // A name shared by a splitter and a pane finds the splitter.
  ext_edit_set_str(&sp->cells[0].ext, ED_NAMED, "sub");
  void *found = nullptr;
  split_find(frame, "sub", &found);
  EXPECT_EQ(found, sub);

  // `sub` must not be read after this call. The outer pane takes over the first sub-pane's name
  // and content, so its content is now "right" under key 0 where it had "sub" under key 17, yet it
  // shows no window.
  split_free(sub, 1);
  EXPECT_EQ(sp->cells[1].shows, nullptr);
  EXPECT_EQ(obj_name(&sp->cells[1]), sub_pane_name);
  int len = 0;
  const uint8_t *d = ext_edit_data_keyed(&sp->cells[1].ext, SPLIT_EDIT_CONTENT, 0, &len);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(d), "right");
  EXPECT_EQ(first(frame), sp);
  EXPECT_EQ(sp->next, nullptr);
  EXPECT_EQ(sm_wcount(), 1);  // the window of the freed pane closed
}

TEST_F(SplitterTest, RaisingAFramesetBringsAllItsWindowsAboveOtherWindows) {
  scr_record *frame = new_screen(20, 60);
  ASSERT_EQ(exe_window_push(frame, frame, 0, 0, 1), 0);
  split_splitter *sp = split_new(frame, 1, 4);
  ASSERT_NE(sp, nullptr);
  // Windows shown in the panes, each on its own (no siblings), with an
  // unrelated window among them.
  auto push = [](int pane_of, split_splitter *in) {
    scr_record *w = new_screen(5, 10);
    EXPECT_EQ(exe_window_push(w, w, 0, 0, 1), 0);
    if (pane_of >= 0) {
      // Ties window and pane by hand in both directions, as no pane content is opened by name
      // here; a `pane_of` of -1 leaves the window outside the frameset.
      auto *l = reinterpret_cast<split_pane_link *>(ext_get_or_add(w, SPLIT_PANE_TAG, sizeof(split_pane_link)));
      l->pane = &in->cells[pane_of];
      in->cells[pane_of].shows = reinterpret_cast<obj_header *>(w);
    }
    return w;
  };
  // Push order matters: `other` lands above a, b and c but below d, so the raise has to move three
  // windows past it. A higher window number means nearer the top.
  scr_record *a = push(0, sp), *b = push(1, sp), *c = push(2, sp);
  scr_record *other = push(-1, sp);
  scr_record *d = push(3, sp);
  ASSERT_EQ(exe_current_screen(), d);

  EXPECT_EQ(split_raise_frameset(), 1);
  const int below = exe_window_number(other);
  for (scr_record *w : {a, b, c, d}) EXPECT_GT(exe_window_number(w), below) << w->serial;

  exe_wselect_screen(other);  // outside any frameset: nothing to raise
  EXPECT_EQ(split_raise_frameset(), 0);
}

TEST_F(SplitterTest, RecordsRoundTripThroughAScreenFile) {
  scr_record *s = new_screen(20, 60);
  ASSERT_EQ(exe_window_push(s, s, 0, 0, 1), 0);
  split_splitter *sp = split_new(s, 2, 2);
  ASSERT_NE(sp, nullptr);
  ext_edit_set_str(&sp->ext, ED_NAMED, "grid");
  name_content(&sp->cells[3], 0, "right");

  cfile *st = cf_open_memory();
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(split_write(st, s), 0);
  // Drops the splitters from the same screen the records are read back into, so whatever first(s)
  // finds later came from the stream.
  ASSERT_EQ(split_hook(SPLIT_OP_SCREEN_FREED, 0, s), 0);
  EXPECT_EQ(ext_find(&s->ext, SPLIT_LIST_TAG), nullptr);

  cf_seek(st, 0, 0);
  cf_record_header h{};
  int records = 0;
  // Ends at the first failed header read or at a record of another type.
  while (cf_read_header(st, &h) == 0 && h.type == SPLIT_RECORD) {
    ffile_hook_record r{st, &h};
    ASSERT_EQ(split_hook(SPLIT_OP_READ, 0, &r), 0) << h.subtype;
    // Jumps to the record's end by its header, so the next header is read from the right place
    // however much the hook consumed.
    cf_seek(st, h.start + h.length, 0);
    ++records;
  }
  EXPECT_EQ(records, 6);  // the opening record, the splitter, four panes
  split_splitter *back = first(s);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->rows, 2);
  EXPECT_EQ(back->cols, 2);
  EXPECT_STREQ(obj_name(back), "grid");
  int len = 0;
  // The last of the four panes is checked, which also shows that pane content returns to its own
  // index.
  const uint8_t *d = ext_edit_data_keyed(&back->cells[3].ext, SPLIT_EDIT_CONTENT, 0, &len);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char *>(d), "right");
  cf_close(st, 0);
}

}  // namespace
