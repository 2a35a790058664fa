// Character display: the edge toward the terminal driver. Attributes, the
// bell, flushing, the cursor, clearing the screen and clearing windows fast.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/menus.h"
#include "display/video.h"
#include "display/window_geometry.h"
#include "display/work_buffers.h"
#include "executive/executive.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"

namespace fd = fw::display;

namespace {

// Attribute bit, slot it sets.
struct SlotBit {
  uint32_t bit;
  int slot;
};
// Slots 9 and 10 are missing here because disp_attr_slots fills them with the colours; slot 7 has
// no entry and stays zero.
constexpr SlotBit kSlots[] = {{DA_UNDERLN, 1}, {DA_REVERSE, 2}, {DA_BLINK, 3},  {DA_DIM, 4},
                              {DA_HILIGHT, 5}, {DA_BLANK, 6},   {DA_EXTRA, 8},  {DA_STANDOUT, 0},
                              {DA_B_HILIGHT, 11}};

// Attributes are masked with these bits, so a difference in a bit the terminal does not count
// causes no output.
uint32_t counted_bits() {
  const disp_term &t = fd::term();
  return t.amask | t.tracked;
}

// A terminal that shows background colours shows reverse video as colours.
uint32_t reverse_as_colours(uint32_t a) {
  // Without colours the reverse bit stays set and reaches the terminal as slot 2.
  if (!(a & DA_REVERSE) || !fd::term().colours) return a;
  uint32_t fg = a & 7;
  // The old foreground becomes the background and the old background is dropped. Foreground 1 in
  // reverse gives 7 on 1. Foreground 7 gives 0 on 7 with DA_HILIGHT flipped, so text that was
  // already highlighted loses it.
  uint32_t out = (a & ~(DA_REVERSE | 7u | DA_B_COLOR)) | (fg << 8);
  if (fg == 3 || fg == 6 || fg == 7) out ^= DA_HILIGHT;  // black on a light colour
  else out |= 7;                                        // white on a dark one
  return out;
}

bool plain_background(uint32_t a) { return ((a & counted_bits() & ~7u) & DA_B_BACKATT) == 0; }

}  // namespace

extern "C" {

uint32_t attr_map_display(uint32_t attribute) { return reverse_as_colours(attribute); }

void disp_attr_slots(uint32_t attribute, int slots[12]) {
  const disp_term &t = fd::term();
  // Masking comes before the conversion, so a reverse bit the terminal does not count cannot swap
  // the colours.
  uint32_t a = reverse_as_colours(attribute & (counted_bits() | 7u | DA_B_COLOR));
  for (int i = 0; i < 12; ++i) slots[i] = 0;
  // The counted bits are tested again because the conversion may have switched on DA_HILIGHT after
  // the mask was applied.
  for (const SlotBit &s : kSlots)
    if (a & s.bit & counted_bits()) slots[s.slot] = 1;
  if (t.colours) {
    // The codes are digit characters, so subtracting '0' gives the number: '4' becomes 4. The
    // background index comes from bits 8 to 10.
    slots[9] = t.colour_code[a & 7] - '0';
    slots[10] = t.colour_code[(a >> 8) & 7] - '0';
  } else {
    slots[9] = slots[10] = -1;
  }
}

int disp_set_attribute(int attribute) {
  fd::DisplayState &st = fd::state();
  uint32_t masked = static_cast<uint32_t>(attribute) & (counted_bits() | 7u | DA_B_COLOR);
  // The comparison uses the masked value, and attr_known guards against trusting last_attr before
  // an attribute has been set.
  if (st.attr_known && masked == st.last_attr) return 0;
  st.attr_known = true;
  st.last_attr = masked;
  if (fd::output_off()) return 0;
  int slots[12];
  disp_attr_slots(masked, slots);
  fd::term_control(TC_ATTRIBUTE, slots);
  return 0;
}

void sm_bel(void) {
  if (!fd::term().bell || fd::output_off()) return;
  fd::term_control(TC_BELL);
}

void disp_flush_output(void) {
  if (fd::output_off()) return;
  if (exe_output_filter) exe_output_filter(EXE_OUT_FLUSH, nullptr);
  fd::term_call(TERM_OP_FLUSH, 0, nullptr);
}

// The cache holds the display's own row numbers; disp_logical_row translates a row just before it
// is sent. A cached row of -1 matches no real position and so forces the next move out.
void disp_put_cursor(int row, int col) {
  fd::DisplayState &st = fd::state();
  if (st.phys_row == row && st.phys_col == col) return;
  st.phys_row = row;
  st.phys_col = col;
  if (fd::output_off()) return;
  int at[2] = {disp_logical_row(row), col};
  fd::term_control(TC_CURSOR_AT, at);
}

void sm_c_on(void) {
  // The switch is noted in the state and as bit 0x800 of the top window, where a set bit hides the
  // cursor. The terminal hears of it at the next disp_cursor_update.
  fd::state().cursor_wanted = true;
  if (scr_record *s = fd::top_window()) s->sflags &= ~0x800u;
}

void sm_c_off(void) {
  fd::state().cursor_wanted = false;
  if (scr_record *s = fd::top_window()) s->sflags |= 0x800u;
}

void disp_cursor_update(void) {
  fd::DisplayState &st = fd::state();
  const disp_term &t = fd::term();
  scr_record *cur = fd::top_window();
  bool want = cur && !(cur->sflags & 0x800u);
  if (cur && want) {
    disp_win_geom g = fd::window_geom(cur);
    // A cursor row of 255 places the cursor on the status line. It keeps its present column, or
    // takes 0 while the column is unknown.
    if (cur->cursor_row == 255) disp_put_cursor(t.status_row, st.phys_col < 0 ? 0 : st.phys_col);
    else disp_put_cursor(g.org_row + cur->cursor_row, g.org_col + cur->cursor_col);
  }
  int style = st.input_cursor_style;
  if (want == st.cursor_shown && style == st.cursor_style) return;
  // Leaving before the shown state is recorded keeps the difference alive, so a later call with
  // output on still sends it.
  if (fd::output_off()) return;
  bool sent = false;
  // With cursor_style, shape and visibility are separate requests, and either can change alone.
  // Without it, one request both shows the cursor and picks its shape.
  if (t.cursor_style) {
    if (style != st.cursor_style) {
      fd::term_control(style ? TC_CURSOR_STYLE_ALT : TC_CURSOR_STYLE_NORMAL);
      if (fd::gui()) pi_notify_hook(PI_N_INSERT_STATE, style, nullptr);
      sent = true;
    }
    if (want != st.cursor_shown) {
      fd::term_control(want ? TC_CURSOR_ON : TC_CURSOR_OFF);
      sent = true;
    }
  } else if (want) {
    fd::term_control(style && t.alt_cursor ? TC_CURSOR_STYLE_ALT : TC_CURSOR_ON);
    sent = true;
  } else if (st.cursor_shown) {
    fd::term_control(TC_CURSOR_OFF);
    sent = true;
  }
  st.cursor_shown = want;
  st.cursor_style = style;
  if (sent && fd::gui()) {
    pi_notify_hook(PI_N_CURSOR_VISIBLE, want ? 1 : 0, nullptr);
    pi_notify_hook(PI_N_INSERT_STATE, style, nullptr);
  }
}

int disp_clear_screen(void) {
  fd::DisplayState &st = fd::state();
  // Forgetting the row makes the disp_put_cursor(0, 0) below send its request even if the cursor
  // was already there.
  st.phys_row = -1;
  // The normal attribute goes out before the clear, since many terminals fill erased cells with
  // the current background.
  disp_set_attribute(DA_NORMAL);
  if (exe_record_hook) exe_record_hook(EXE_REC_CLEAR, 0, nullptr);
  if (!fd::output_off()) fd::term_control(TC_CLEAR_SCREEN);
  disp_put_cursor(0, 0);
  if (fd::term().own_status_line && !fd::output_off()) {
    fd::term_control(TC_STATUS_RESTORE1);
    fd::term_control(TC_STATUS_RESTORE2);
  }
  return 0;
}

int disp_reset_buffers(void) {
  disp_clear_screen();
  for (int r = 0; r < 256; ++r) disp_row_clean(r);
  std::memset(fd::status_chars(), ' ', 256);
  mem_fill_words(fd::status_attrs(), DA_NORMAL, 256);
  return 0;
}

void disp_defer_window_clear(scr_record *window) {
  if (!window || fd::hidden(window)) return;
  disp_win_geom g = fd::window_geom(window);
  fd::comp_chars();
  unsigned char *lo = disp_buffers()->dirty_lo, *hi = disp_buffers()->dirty_hi;
  // Worked example for a window on columns 10 to 20: a dirty range 12-30 becomes 21-30, 5-15
  // becomes 5-9, and 12-18 becomes 21-9, which is empty because lo exceeds hi. A range 5-30
  // reaches past both sides and stays whole.
  int left = fd::screen_left(g), right = fd::screen_right(g);
  for (int r = std::max(fd::screen_top(g), 0); r <= fd::screen_bottom(g) && r < 256; ++r) {
    // The clear itself repaints these cells; pull the row's range off them.
    if (lo[r] >= left && lo[r] <= right) lo[r] = static_cast<unsigned char>(std::min(right + 1, 255));
    if (hi[r] >= left && hi[r] <= right) hi[r] = static_cast<unsigned char>(std::max(left - 1, 0));
  }
  // Bit 0x400 marks a window whose clear is still owed; clear_pending lets the flush return at
  // once when none is.
  window->sflags |= 0x400u;
  fd::state().clear_pending = true;
}

}  // extern "C"

namespace {

bool covers_screen(const disp_win_geom &g) {
  const disp_term &t = fd::term();
  // The status line need not be covered: with status_row 23 and 80 columns, rows 0-22 and columns
  // 0-79 are enough.
  return fd::screen_top(g) <= 0 && fd::screen_left(g) <= 0 && fd::screen_bottom(g) >= t.status_row - 1 &&
         fd::screen_right(g) >= t.columns - 1;
}

bool covers(scr_record *a, const disp_win_geom &g) {
  // A hidden window covers nothing, whatever its size. Equal edges count as covered.
  if (fd::hidden(a)) return false;
  disp_win_geom ag = fd::window_geom(a);
  return fd::screen_top(ag) <= fd::screen_top(g) && fd::screen_left(ag) <= fd::screen_left(g) &&
         fd::screen_bottom(ag) >= fd::screen_bottom(g) && fd::screen_right(ag) >= fd::screen_right(g);
}

bool covered_above(scr_record *w, const disp_win_geom &g) {
  for (scr_record *a = w->above; a; a = a->above)
    if (covers(a, g)) return true;
  return false;
}

// Clears a rectangle of the display in a background; false when the terminal
// cannot, and the caller repaints instead.
bool clear_area(int r1, int c1, int r2, int c2, uint32_t attr) {
  const disp_term &t = fd::term();
  bool reverse = (attr & DA_REVERSE) != 0;
  // A clear_area value of 2 means the area request may be used for reverse attributes too; other
  // nonzero values limit it to areas without reverse.
  if (t.clear_area && (!reverse || t.clear_area == 2)) {
    if (exe_record_hook) exe_record_hook(EXE_REC_CLEAR, 0, nullptr);
    disp_set_attribute(static_cast<int>(attr));
    int bg = t.colours ? t.colour_code[(attr >> 8) & 7] - '0' : 0;
    auto send = [&](int a, int b) {
      if (a > b) return;
      // The request holds first row, first column, height, width, background and highlight. Rows
      // 2-5 and columns 10-19 give a height of 4 and a width of 10.
      int req[6] = {disp_logical_row(a), c1, b - a + 1, c2 - c1 + 1, bg, (attr & DA_B_HILIGHT) ? 1 : 0};
      fd::term_control(TC_CLEAR_AREA, req);
    };
    // Rows are sent as the terminal numbers them; when the status line
    // stands inside the area (it is not the last row), the area goes in two
    // parts around it.
    const int status_phys = disp_logical_row(t.status_row);
    if (status_phys > disp_logical_row(r1) && status_phys < disp_logical_row(r2)) {
      // If the terminal shows the status line at its row 10, an area over display rows 5-15
      // occupies terminal rows 5-9 and 11-16. It is sent as display rows 5-9 and 10-15.
      const int below = disp_physical_row(status_phys + 1);  // the first row shown under it
      send(r1, below - 1);
      send(below, r2);
    } else {
      send(r1, r2);
    }
    return true;
  }
  bool plain = (attr & (fd::term().amask | fd::term().tracked | DA_B_COLOR | 7u)) == DA_NORMAL ||
               (attr & (fd::term().amask | fd::term().tracked | DA_B_COLOR)) == 0;
  // Clearing to the end of the line erases everything to the right, so the area must reach the
  // last column.
  if (plain && c2 - c1 + 1 >= 4 && c2 >= t.columns - 1 && t.clear_eol) {
    if (exe_record_hook) exe_record_hook(EXE_REC_CLEAR, 0, nullptr);
    disp_set_attribute(DA_NORMAL);
    for (int r = r1; r <= r2; ++r) {
      disp_put_cursor(r, c1);
      fd::term_control(TC_CLEAR_EOL);
    }
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

void disp_drop_window_clears(void) {
  for (scr_record *w = fd::top_window(); w; w = w->next) w->sflags &= ~0x400u;
  fd::state().clear_pending = false;
}

void disp_flush_window_clears(void) {
  fd::DisplayState &st = fd::state();
  if (!st.clear_pending) return;
  scr_record *top = fd::top_window();
  // The menu bar kept aside from the stack lies below every window: its clear
  // is done (or dropped) with the others, never left to a later flush, where
  // it would blank a bar drawn meanwhile.
  scr_record *aside = menu_bar_window();
  // One clear of the whole screen when a plain window that covers it goes.
  for (scr_record *w = top; w; w = w->next) {
    if (!(w->sflags & 0x400u)) continue;
    disp_win_geom g = fd::window_geom(w);
    if (plain_background(w->attr) && covers_screen(g)) {
      if (!fd::output_off()) disp_clear_screen();
      // A terminal without its own status line loses that row in the clear, so it is marked for
      // repainting.
      if (!fd::term().own_status_line) disp_dirty_span(fd::term().status_row, 0, fd::term().columns);
      // Windows under the covering one need no clear of their own any more. Those above it keep
      // theirs, and the loop below continues with them if there are any.
      for (scr_record *b = w; b; b = b->next) b->sflags &= ~0x400u;
      if (aside) aside->sflags &= ~0x400u;
      bool left = false;
      for (scr_record *a = top; a && a != w; a = a->next) left |= (a->sflags & 0x400u) != 0;
      st.clear_pending = left;
      if (!left) return;
      break;
    }
  }
  std::vector<scr_record *> stack;
  for (scr_record *w = top; w; w = w->next) stack.push_back(w);
  if (aside && std::find(stack.begin(), stack.end(), aside) == stack.end()) stack.push_back(aside);
  else aside = nullptr;
  // Clears run from the bottom window to the top, so a higher window's background lands over a
  // lower one's.
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    scr_record *w = *it;
    if (!(w->sflags & 0x400u)) continue;
    w->sflags &= ~0x400u;
    disp_win_geom g = fd::window_geom(w);
    // The bar kept aside was pushed last and may not be on the above chain, so it is tested
    // against the other windows directly.
    if (w == aside ? std::any_of(stack.begin(), stack.end() - 1, [&](scr_record *a) { return covers(a, g); })
                   : covered_above(w, g))
      continue;
    bool done = !fd::output_off() && clear_area(std::max(fd::screen_top(g), 0), std::max(fd::screen_left(g), 0),
                                               fd::screen_bottom(g), fd::screen_right(g), w->attr);
    // With output off, or on a terminal that cannot clear the area, the window is repainted whole
    // instead.
    if (!done) w->sflags |= SF_CHANGED_WHOLE;
  }
  st.clear_pending = false;
}

}  // extern "C"
