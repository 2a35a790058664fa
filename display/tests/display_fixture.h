// A recording terminal hook, xterm-like video strings and small screens for
// the character display tests.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/drawing.h"
#include "display/message_line.h"
#include "display/option_menus.h"
#include "display/video.h"
#include "foundation/inquire.h"
#include "executive/executive.h"
#include "executive/key_input.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "foundation/startup/startup.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace fwdisp {

// Video strings of an xterm-like terminal: 24 x 80, colours, ASCII lines.
inline const char *const *xterm_video() {
  // Both statics live as long as the process, so the returned pointer stays valid after it is
  // installed. Entries that are not assigned below stay null; a test that needs one more string
  // copies the table and fills in its copy.
  static const char *table[VS_COUNT] = {};
  static bool built = false;
  if (!built) {
    // The two sizes are single bytes holding 24 and 80, not digit text, each closed by a zero
    // byte. The cast on 0xF0 is needed where char is signed, because a braced list does not accept
    // the narrowing.
    static const char lines[] = {24, 0}, cols[] = {80, 0}, amask[] = {0x1F, static_cast<char>(0xF0), 0};
    table[VS_LINES] = lines;
    table[VS_COLUMNS] = cols;
    table[VS_CURSOR_POS] = "\033[%i%d;%dH";
    table[VS_CLEAR_SCREEN] = "\033[H\033[2J";
    table[VS_CLEAR_EOL] = "\033[K";
    table[VS_CURSOR_ON] = "\033[?25h";
    table[VS_CURSOR_OFF] = "\033[?25l";
    table[VS_BELL] = "\007";
    table[VS_ATTR_RESET] = "\033[0m";
    table[VS_ENTER] = "\033[?1049h";
    table[VS_LEAVE] = "\033[?1049l";
    table[VS_CLEAR_AREA] = "1";
    table[VS_AMASK] = amask;
    table[VS_FG_COLOR] = "\033[3%dm";
    table[VS_BG_COLOR] = "\033[4%dm";
    table[VS_SLOT_FIRST + 0] = "\033[7m";
    table[VS_SLOT_FIRST + 1] = "\033[4m";
    table[VS_SLOT_FIRST + 2] = "\033[7m";
    table[VS_SLOT_FIRST + 3] = "\033[5m";
    table[VS_SLOT_FIRST + 4] = "\033[2m";
    table[VS_SLOT_FIRST + 5] = "\033[1m";
    table[VS_SLOT_FIRST + 6] = "\033[8m";
    table[VS_COLOR_CODES] = "04261537";
    table[VS_BORDER_SETS] = "+-+||+-+";
    table[VS_INDICATORS] = " <>- ^v";
    built = true;
  }
  return table;
}

// One call the display made on the terminal hook.
struct Call {
  int op, arg;
  std::vector<int> ints;  // the data words of controls that carry them
  std::string cells;      // control 38: the characters written
};

// Shared by the hook, the helpers and the tests through rec(). Tests clear calls just before the
// step they examine, so that earlier drawing is not counted.
struct Recorder {
  std::vector<Call> calls;
  std::deque<int> keys;  // keys handed out by op 4; -1 when none are left
};
// The static sits inside an inline function, so every source file that includes this header gets
// the same recorder.
inline Recorder &rec() {
  static Recorder r;
  return r;
}

// Stands in for the terminal: it notes the call and then answers it. A key request takes the next
// queued key or gives -1, a wait reports 1 or 0 without taking a key, and other operations give 0.
inline int recording_hook(int op, int arg, void *data) {
  Call c{op, arg, {}, {}};
  if (op == PI_IO_CONTROL && data) {
    // The number of ints behind data depends on the control. For controls not named here nothing
    // is read, so their ints stay empty and must not be indexed.
    int n = arg == TC_ATTRIBUTE ? 12 : arg == TC_CLEAR_AREA ? 6 : arg == TC_WRITE_CELLS ? 3 :
            arg == TC_CURSOR_AT ? 2 : 0;
    const int *w = static_cast<const int *>(data);
    c.ints.assign(w, w + n);
    // Word 1 is the start index in the composed characters and word 2 the count. The cells are
    // copied at once because composing another row reuses the buffer.
    if (arg == TC_WRITE_CELLS) c.cells.assign(fw::display::comp_chars() + w[1], w[2]);
  }
  rec().calls.push_back(c);
  if (op == PI_IO_GETKEY || op == PI_IO_GETKEY_RAW) {
    if (rec().keys.empty()) return -1;
    int k = rec().keys.front();
    rec().keys.pop_front();
    return k;
  }
  if (op == PI_IO_WAIT_INPUT) return rec().keys.empty() ? 0 : 1;
  return 0;
}

// The control-38 writes of the recorded calls.
inline std::vector<Call> writes() {
  std::vector<Call> out;
  for (const Call &c : rec().calls)
    if (c.op == PI_IO_CONTROL && c.arg == TC_WRITE_CELLS) out.push_back(c);
  return out;
}
// Counts one control code over the whole record since it was last cleared. The comparison yields 0
// or 1, which is what gets added.
inline int count_control(int sub) {
  int n = 0;
  for (const Call &c : rec().calls) n += c.op == PI_IO_CONTROL && c.arg == sub;
  return n;
}

// Gives every test a freshly reset display on the recording hook and owns the screens made with
// push_screen. A derived fixture that overrides SetUp or TearDown has to call these versions too.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before the video table is installed, since installing one can change this geometry.
    saved_geometry_ = *inq_display_state();
    disp_video_install(xterm_video());
    fw::display::reset();
    // The recorder outlives a single test, so calls and unused keys of the previous one are
    // dropped here.
    rec() = Recorder{};
    old_hook_ = term_driver_hook;
    term_driver_hook = recording_hook;
    pi_notify_hook = nullptr;
    rt_started = 1;
    sbar_init();
  }
  void TearDown() override {
    // Screens go from the top of the stack down, while the recording hook and the video table are
    // still in place.
    while (!screens_.empty()) {
      free_screen(screens_.back());
      screens_.pop_back();
    }
    exe_set_current_screen(nullptr);
    term_driver_hook = old_hook_;
    pi_notify_hook = nullptr;
    rt_started = 0;
    fw::display::reset();
    disp_video_install(nullptr);
    // A resize or a video file changes the display geometry the executive
    // reads; later tests expect the size the process started with.
    *inq_display_state() = saved_geometry_;
  }
  inq_state saved_geometry_{};

  // A screen pushed on the window stack at (row, col), whole screen visible.
  scr_record *push_screen(int row, int col, int rows, int cols, bool border = false) {
    auto *s = static_cast<scr_record *>(obj_new(OBJ_SCREEN, nullptr));
    s->rows = static_cast<uint8_t>(rows);
    s->cols = static_cast<uint8_t>(cols);
    // Sets all four window_state bytes to 255.
    std::memset(s->window_state, 255, 4);
    s->win_row = static_cast<int16_t>(row);
    s->win_col = static_cast<int16_t>(col);
    s->attr = 7;
    s->border_attr = 7;
    if (border) s->sflags2 = 0x80;
    // Links the new screen in both directions: next leads to the window below, above to the one
    // over it. free_screen relies on both links.
    scr_record *below = exe_current_screen();
    s->next = below;
    if (below) below->above = s;
    // Numbers follow the count of living screens, so a test that frees its only screen and pushes
    // another gets serial 1 again.
    s->serial = static_cast<int>(screens_.size()) + 1;
    exe_set_current_screen(s);
    screens_.push_back(s);
    return s;
  }

  // Builds a field with one element on screen s. Row and column count from the window's corner,
  // border included, and text beyond length is cut: "x" in a field of 5 is stored as an x and four
  // blanks.
  fld_record *add_field(scr_record *s, int row, int col, int length, const char *text = nullptr,
                        int widget = WT_DATA) {
    auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, s));
    f->length = static_cast<uint8_t>(length);
    f->n_elems = 1;
    f->widget_type = static_cast<uint8_t>(widget);
    f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element)));
    fld_element &e = f->elems[0];
    e.row = static_cast<uint8_t>(row);
    e.col = static_cast<uint8_t>(col);
    // The extra zeroed byte ends the string, as the fill and the copy below never reach it.
    e.text = static_cast<char *>(mem_zalloc(length + 1));
    std::memset(e.text, ' ', length);
    if (text) std::memcpy(e.text, text, std::min<size_t>(std::strlen(text), length));
    e.attr = 7;
    e.eflags[3] = EF3_ATTR_CACHED;
    e.field = f;
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used in
    // a function that returns one.
    EXPECT_EQ(scr_append_elements(s, f), 0);
    return f;
  }

  // An option menu of `items` stored texts "it1".."itN" shown `rows` at once,
  // made the current element.
  fld_record *add_option_menu(scr_record *s, int rows, int items, int length = 6) {
    fld_record *f = add_field(s, 3, 3, length, "", WT_OPTION);
    const uint8_t src[2] = {OPTMNU_SRC_STORED, static_cast<uint8_t>(rows)};
    EXPECT_EQ(ext_edit_set(&f->ext, 87, src, 2), 0);
    // The texts are keyed from 1, so the loop starts there and the key matches the number in the
    // text.
    for (int i = 1; i <= items; ++i) {
      std::string t = "it" + std::to_string(i);
      EXPECT_EQ(ext_edit_set_keyed(&f->ext, 26, i, t.c_str(), 0), 0);
    }
    s->cur_elem = &f->elems[0];
    return f;
  }

  // Overwrites the existing buffer in place, so a longer text is cut at the field length. Marking
  // the element afterwards is what gets the new text drawn.
  void set_text(fld_record *f, const char *text) {
    std::memset(f->elems[0].text, ' ', f->length);
    std::memcpy(f->elems[0].text, text, std::min<size_t>(std::strlen(text), f->length));
    disp_mark_element(&f->elems[0]);
  }

  // Unlinks the screen, then frees its contents and the record itself. It touches neither screens_
  // nor the current screen, so a test calling it directly must pop the entry and reset the current
  // screen, or a dangling pointer remains.
  static void free_screen(scr_record *s) {
    if (s->above) s->above->next = s->next;
    if (s->next) s->next->above = s->above;
    while (s->n_elems) fld_delete(s->elem_table[0]->field);
    while (s->n_groups > 1) grp_delete(s->group_table[1]);
    while (s->texts) scr_display_text_free(s->texts);
    while (s->boxes) scr_box_free(s->boxes);
    while (grp_sync *y = scr_sync_first(s)) grp_sync_free(y);
    while (obj_table_view *t = scr_tview_first(s)) tv_free(t);
    obj_teardown(s);
    ext_free_chain(s->ext);
    sm_ffree(s->elem_table);
    sm_ffree(s->group_table);
    sm_ffree(s->name);
    sm_ffree(s);
  }

  // The characters of a screen row as composed by the last refresh of it.
  std::string row_text(int row) {
    // Marking the full width dirty forces a write even if nothing changed, and makes an index in
    // the result equal to the screen column. The record is cleared on the way, so earlier calls
    // must be examined first.
    disp_dirty_span(row, 0, fw::display::term().columns);
    rec().calls.clear();
    disp_refresh_row(row);
    auto w = writes();
    return w.empty() ? std::string() : w.back().cells;
  }

  // In push order with the topmost window last; TearDown frees what is still listed.
  std::vector<scr_record *> screens_;
  term_driver_fn old_hook_ = nullptr;
};

}  // namespace fwdisp
