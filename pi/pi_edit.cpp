// Text editing in field widgets (pi_edit.h). The core edits the text; the
// driver's widgets add a selection. Every handler first makes a selection
// record for the element and asks the driver about it, then turns the work
// into keys and goto packets that the core carries out in order.
#include "pi/pi_edit.h"

#include <cstring>
#include <string>

#include "executive/field_ref.h"
#include "executive/field_props.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/word_wrap.h"
#include "pi/access/window_stack.h"
#include "pi/access/screens.h"
#include "pi/pi.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_queue.h"
#include "pi/pi_registry.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

// The numeric values matter as well as the names: extend_key tests the range 311 to 322, so the
// K_EXT keys must stay contiguous with K_SLWRD and K_SLALL outside it. wrap_key takes 1 to 255 as
// typed characters, so editing keys must lie above that.
enum {
  K_BKSP = 264, K_DELE = 270, K_FERA = 273, K_SPGU = 275, K_SPGD = 276, K_LARR = 280, K_RARR = 281,
  K_DARR = 282, K_UARR = 283, K_LWRD = 284, K_RWRD = 285, K_DELL = 289, K_WNL = 300, K_BOLN = 302,
  K_EOLN = 303, K_BOFD = 307, K_EOFD = 308, K_EXTD = 311, K_EXTU = 312, K_EXTL = 313, K_EXTR = 314,
  K_EXTWL = 315, K_EXTWR = 316, K_EXTLB = 317, K_EXTLE = 318, K_EXTPU = 319, K_EXTPD = 320, K_EXTFB = 321,
  K_EXTFE = 322, K_SLWRD = 323, K_SLALL = 324
};
constexpr int kEntryProtect = 1;

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

// What making a record found: the element and whether there was a record.
struct Made {
  // Null when the screen has no element with the number asked for. `ok` is then false, so a caller
  // has to test `ok` before it uses the element or the selection's record.
  fld_element *element = nullptr;
  scr_record *screen = nullptr;
  bool ok = false;  // a presentation record exists
};

bool all_occ(const pi_text_selection &s) { return s.flags & PI_SEL_ALL_OCCURRENCES; }
bool wrapped(const pi_text_selection &s) { return s.flags & PI_SEL_WRAPPED; }
// The number of the field's first element, which together with an occurrence number addresses a
// line of the whole array, whichever element the caret is in.
int base_number(fld_element *e) { return e->field->elems[0].number; }

// Makes the record for element `field` of `screen` and asks the driver
// whether it holds a selection.
Made make(pi_text_selection &s, int field, bool select_all, scr_record *screen = nullptr, bool query = true,
          bool flush = true) {
  // The record starts zeroed on each call, so every early return below leaves `record` null and
  // PI_SEL_PRESENT clear.
  s = pi_text_selection{};
  if (select_all) s.flags |= PI_SEL_SELECT_ALL;
  Made m;
  m.screen = screen ? screen : pi_current_screen();
  m.element = pi_screen_element(m.screen, field);
  fld_element *e = m.element;
  if (!e || !e->field) return m;
  if (pi_element_word_wrapped(e)) s.flags |= PI_SEL_WRAPPED;
  auto *rec = static_cast<pi_field_rec *>(pi_field_record(e));
  pi_form_rec *form = pi_form_of(m.screen);
  // The element may lack a record because updates are still pending, so they are flushed once and
  // the lookup is repeated. This is skipped while the form is in its working state and for callers
  // that pass `flush` as false.
  if (!rec && form && flush && !(form->state & PI_FS_WORKING)) {
    pi_sync_flush();
    rec = static_cast<pi_field_rec *>(pi_field_record(e));
  }
  if (!rec || !rec->node || !rec->node->slots) return m;
  m.ok = true;
  pi_field_rec *slot0 = &rec->node->slots[0];
  if (pi_widget_shows_all_occurrences(slot0) && !(rec->node->flags & PI_NF_GRID_COLUMN))
    s.flags |= PI_SEL_ALL_OCCURRENCES;
  s.record = rec;
  // In the multi-text case the record stays at the element's own slot for now; select_all moves it
  // to slot 0 once it has taken the line from the element's occurrence. Other all-occurrence
  // widgets go to slot 0 here.
  if (select_all && slot0->widget_kind == PI_WK_MULTI_TEXT && !wrapped(s)) s.flags |= PI_SEL_MULTI_TEXT;
  else if (all_occ(s)) s.record = slot0;
  // Without the query the flags say nothing about a selection: PI_SEL_PRESENT stays clear whatever
  // the widget holds. Paste uses this, as it needs the record and not the range.
  if (!query) return m;
  // Bit 0 of the driver's answer reports the selection; the same call fills in the range in `s`.
  if (drv(PI_OP_SEL_GET, 0, &s) & 1) s.flags |= PI_SEL_PRESENT;
  // Without a selection the widget must show the core's text.
  if (!(s.flags & PI_SEL_PRESENT) && form && flush) pi_field_updates_flush(form);
  // Offsets 0 to 0 leave the flag clear, while an empty range further on, such as 5 to 5, sets it.
  if (s.start_offset != s.end_offset || s.start_offset != 0) s.flags |= PI_SEL_OFFSETS;
  return m;
}

// Counts the fixed characters of a column range; these take no DELE key and no blank, so callers
// subtract them. An empty or reversed range gives 0 without asking.
int fixed_in(fld_element *e, int start, int count) { return count > 0 ? pi_element_fixed_chars(e, start, count) : 0; }

// A count of zero or less queues nothing and succeeds. When a push fails the rest is dropped, but
// the keys already queued stay in the queue.
int queue_keys(int key, int n) {
  for (int i = 0; i < n; ++i)
    if (pi_queue_push_key(key) != 0) return -1;
  return 0;
}

// Occurrence 0 means the element itself, addressed by its own number; a number from 1 addresses
// that line of the array through the field's first element. The move is queued, so it takes effect
// in order with the keys around it.
void goto_at(scr_record *screen, fld_element *e, int occurrence, int column) {
  pi_queue_goto_field_screen(screen, occurrence ? base_number(e) : e->number, occurrence, column);
}

// The text of an occurrence as the core holds it (trailing blanks cut).
std::string occ_text(fld_element *e, int occurrence) {
  const char *t = sm_o_fptr(base_number(e), occurrence);
  std::string s = t ? t : "";
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
int occ_length(fld_element *e, int occurrence) { return sm_o_dlength(base_number(e), occurrence); }

// Joins the lines of a multi-line selection of an all-occurrence widget:
// keys that empty the first line from the start column and every line down
// to the end line, so that what is left of the end line is deleted by the
// caller's DELE keys. The start column becomes 0.
void join_lines(pi_text_selection &s, const Made &m) {
  fld_element *e = m.element;
  // Wrapped text is edited at once through wrap_delete_range and not by queued keys. Both columns
  // are then made equal, so the caller's count comes to 0 and it adds no DELE keys of its own.
  if (wrapped(s)) {
    int l1 = s.start_line, c1 = s.start_column, l2 = s.end_line, c2 = s.end_column;
    if (s.flags & PI_SEL_OFFSETS) {
      pi_wrap_position_to_line(e, static_cast<int>(s.start_offset), &l1, &c1);
      pi_wrap_position_to_line(e, static_cast<int>(s.end_offset), &l2, &c2);
    }
    wrap_delete_range(e, l1 + 1, c1, l2 + 1, c2);
    s.start_column = static_cast<int32_t>(s.start_offset);
    s.end_column = s.start_column;
    pi_caret_note(PI_N_SCREEN_OPEN, nullptr);  // the active form is checked again
    pi_queue_push_key(PI_KEY_NULL);
    return;
  }
  const int L = pi_element_display_length(e);
  const int c = pi_field_occurrences_in_use(e);
  if (c < s.start_line) return;
  if (c < s.end_line) {
    s.end_line = c;
    s.end_column = L;
  }
  const bool right = pi_element_right_justified(e);
  int first_count = -1;
  int caret_column = s.start_column;
  if (right) {
    // A right-justified line is emptied from its right edge: with a display length of 10 and a
    // selection starting at column 4, the caret goes to column 10 and 6 DELE keys follow.
    caret_column = L;
    first_count = caret_column - s.start_column;
  }
  // Saved before the start column is reset, because delete_selection sends the caret back here
  // after its last DELE.
  s.deleted_line = s.start_line;
  s.deleted_column = static_cast<uint32_t>(s.start_column);
  goto_at(m.screen, e, s.start_line + 1, caret_column);
  for (int line = s.start_line; line < s.end_line; ++line) {
    if (line == s.start_line && s.start_column > 0) {
      const int n = first_count >= 0 ? first_count : occ_length(e, line + 1) - s.start_column;
      queue_keys(K_DELE, n);
    } else {
      pi_queue_push_key(K_FERA);
    }
    goto_at(m.screen, e, line + 2, right ? L : 0);
  }
  s.start_column = 0;
}

// Returns 0 when there was no selection, so the caller still has to carry out the key; 1 when one
// was deleted and no key was given; 2 when the key has been dealt with too.
int delete_selection(int field, int key) {
  pi_text_selection s;
  Made m = make(s, field, false);
  if (!m.ok || !(s.flags & PI_SEL_PRESENT)) return 0;
  fld_element *e = m.element;
  bool joined = false;
  int n = 0;
  // join_lines changes the columns in `s`, so the count must be taken after it.
  if (all_occ(s)) {
    join_lines(s, m);
    joined = !wrapped(s);
    n = s.end_column - s.start_column;
  } else {
    n = s.end_column - s.start_column;
    // The caret has to start on a character that can be deleted: the last one that is not fixed
    // for a right-justified element, otherwise the first. If the whole range is fixed, nothing is
    // deleted.
    if (pi_element_right_justified(e)) {
      int d = s.end_column - 1;
      while (d >= s.start_column && fixed_in(e, d, 1)) --d;
      if (d < s.start_column) n = 0;
      else goto_at(m.screen, e, 0, d);
    } else {
      int c = s.start_column;
      while (c < s.end_column && fixed_in(e, c, 1)) ++c;
      if (c >= s.end_column) n = 0;
      else goto_at(m.screen, e, 0, c);
    }
  }
  if (n > 0) {
    // With columns 2 to 8 selected and fixed characters at 2 and 5 in a left-justified element,
    // the caret starts at 3 and 6 - 2 = 4 DELE keys are queued.
    n -= fixed_in(e, s.start_column, s.end_column - s.start_column);
    queue_keys(K_DELE, n);
  }
  if (s.flags & PI_SEL_PRESENT) drv(PI_OP_SEL_CLEAR, 0, &s);
  // Queued behind the DELE keys, which work on the end line; the caret then returns to where the
  // selection began.
  if (joined) goto_at(m.screen, e, s.deleted_line + 1, static_cast<int>(s.deleted_column));
  if (key == 0) return 1;
  // Backspace and delete have done their work by removing the selection. Another key is queued
  // after the deletions, so it acts on the text that is left.
  if (key != K_BKSP && key != K_DELE) pi_queue_push_key(key);
  return 2;
}

// Computes the range from the core's text and hands it to the driver. The result is -9 without a
// record and 0 otherwise, including when there was no text to select, so callers that need a
// selection test PI_SEL_PRESENT as well.
int select_all(int field, pi_text_selection &s, Made &m) {
  m = make(s, field, true);
  if (!m.ok) return -9;
  fld_element *e = m.element;
  const int L = pi_element_display_length(e);
  const bool had = s.flags & PI_SEL_PRESENT;
  const bool right = pi_element_right_justified(e);
  if (!all_occ(s) || (s.flags & PI_SEL_MULTI_TEXT)) {
    const int end = pi_field_text_end(e, L);
    if (right) {
      s.start_column = end;
      s.end_column = pi_field_text_last(e) + 1;
    } else {
      s.start_column = pi_field_text_begin(e);
      s.end_column = end;
    }
    s.start_line = s.end_line = 0;
    // The widget shows several lines, but only the line of the element's own occurrence is
    // selected. The occurrence is read from the element, and the selection then belongs to the
    // widget of slot 0.
    if (s.flags & PI_SEL_MULTI_TEXT) {
      s.start_line = s.end_line = pi_element_occurrence(e) - 1;
      s.record = &s.record->node->slots[0];
    }
  } else if (wrapped(s)) {
    s.start_offset = 0;
    const int total = pi_field_value_length(e);
    s.end_offset = static_cast<uint32_t>(total > 0 ? total : 0);
    s.flags |= PI_SEL_OFFSETS;
    s.start_line = s.end_line = 0;
    s.start_column = s.end_column = 0;
  } else {
    int last = pi_field_occurrences_in_use(e);
    while (last > 1 && occ_text(e, last).empty()) --last;
    s.start_line = 0;
    s.end_line = last > 0 ? last - 1 : 0;
    if (right) {
      // Right-justified text ends at the display length: 3 characters in a length of 10 start at
      // column 7.
      s.start_column = L - static_cast<int>(occ_text(e, 1).size());
      s.end_column = L;
    } else {
      s.start_column = 0;
      s.end_column = static_cast<int>(occ_text(e, s.end_line + 1).size());
    }
  }
  if (had) drv(PI_OP_SEL_CLEAR, 0, &s);
  // Wrapped text is exempt because its range is in the offsets; its lines and columns were all set
  // to 0 above and would look empty.
  if (!wrapped(s) &&
      (s.end_line < s.start_line || (s.end_line == s.start_line && s.start_column >= s.end_column)))
    return 0;
  drv(PI_OP_SEL_SET, 0, &s);
  s.flags |= PI_SEL_PRESENT;
  pi_caret_set_selection_bit(1);
  return 0;
}

// ---- selection keys ----

bool collapse_key(int k) {
  switch (k) {
    case K_LARR: case K_UARR: case K_LWRD: case K_BOLN: case K_BOFD:
    case K_RARR: case K_DARR: case K_RWRD: case K_EOLN: case K_EOFD: return true;
    default: return false;
  }
}
// Keys that work toward the beginning of the text. For a collapse this picks the end where the
// caret lands, and for an extension it settles which end moves when the caret is inside the
// selection.
bool start_side(int k) {
  switch (k) {
    case K_LARR: case K_UARR: case K_LWRD: case K_BOLN: case K_BOFD:
    case K_EXTU: case K_EXTL: case K_EXTLB: case K_EXTPU: case K_EXTFB: case K_EXTWL: return true;
    default: return false;
  }
}
bool extend_key(int k) { return k >= K_EXTD && k <= K_EXTFE; }

// For word-wrapped text the line stays 1 and the column holds the character offset, so one
// ordering and one swap serve both kinds of text.
struct Pos {
  int line = 1;  // from 1
  int column = 0;
};
bool before(const Pos &a, const Pos &b) { return a.line < b.line || (a.line == b.line && a.column < b.column); }

bool separator(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The caret placed at a position of the element's field.
void caret_to(const pi_text_selection &s, const Made &m, const Pos &p) {
  fld_element *e = m.element;
  // The caret is moved at once here, not through the queue. If the offset has no line position,
  // the caret stays where it is.
  if (wrapped(s)) {
    int line = 0, column = 0;
    if (pi_wrap_position_to_line(e, p.column, &line, &column) == 0)
      sm_o_off_gofield(base_number(e), line + 1, column);
    return;
  }
  // A widget that shows one occurrence has no lines to choose from, so the position's line is
  // ignored and the element's own occurrence is used.
  const int occurrence = all_occ(s) ? p.line : pi_element_occurrence(e);
  sm_o_off_gofield(base_number(e), occurrence, p.column);
}

// Falls back from the scroll increment to the number of elements and then to 1. The result is at
// least 1, so a page move has a distance to go.
int scroll_increment(fld_element *e) {
  fld_record *f = e->field;
  const int incr = f->scroll ? f->scroll->incr : 0;
  return incr > 0 ? incr : (f->n_elems > 0 ? f->n_elems : 1);
}

// Word-wrapped text: the bounds of the display line holding an offset.
bool line_bounds(fld_element *e, int offset, int arg, int *start, int *end) {
  // A driver failure leaves the results untouched, so callers can keep using the bounds they had.
  // The same holds for line_move, which copies the offset first and can therefore take one
  // variable as both offset and result.
  pi_text_line_bounds b{e, offset, 0, 0};
  if (drv(PI_OP_TEXT_LINE_BOUNDS, arg, &b) != 0) return false;
  *start = b.start;
  *end = b.end;
  return true;
}
bool line_move(fld_element *e, int delta, int offset, int arg, int *result) {
  pi_text_line_move mv{e, delta, offset, 0};
  if (drv(PI_OP_TEXT_LINE_MOVE, arg, &mv) != 0) return false;
  *result = mv.result;
  return true;
}

// Moves the caret for a key in a word-wrapped text (offset o); false: nothing done.
bool move_wrapped(int k, fld_element *e, const std::string &text, int &o, bool &other_end_back, int &other) {
  const int length = static_cast<int>(text.size());
  int start = 0, end = 0;
  switch (k) {
    case K_EXTD: case K_EXTU: return line_move(e, k == K_EXTD ? 1 : -1, o, 0, &o);
    case K_EXTL: if (o <= 0) return false; --o; return true;
    case K_EXTR: if (o >= length) return false; ++o; return true;
    // Separators before the caret are passed first, then the word itself: in "one two", offset 7
    // goes to 4. The key to the right passes the word first and then the separators, so 0 goes to
    // 4.
    case K_EXTWL:
      while (o > 0 && separator(text[size_t(o - 1)])) --o;
      while (o > 0 && !separator(text[size_t(o - 1)])) --o;
      return true;
    case K_EXTWR:
      while (o < length && !separator(text[size_t(o)])) ++o;
      while (o < length && separator(text[size_t(o)])) ++o;
      return true;
    case K_EXTLB:
      if (!line_bounds(e, o, 1, &start, &end)) return false;
      // Already at the start of a display line, so the line holding the previous character is used
      // and a repeated key climbs line by line. If that line can't be found, `start` keeps the
      // current line's value.
      if (o == start && o > 0 && line_bounds(e, o - 1, 1, &start, &end)) o = start;
      else o = start;
      return true;
    case K_EXTLE:
      if (!line_bounds(e, o, 1, &start, &end)) return false;
      if (o == end && o < length && line_bounds(e, o + 1, 1, &start, &end)) o = end;
      else o = end;
      return true;
    case K_EXTPU: case K_EXTPD:
      return line_move(e, (k == K_EXTPD ? 1 : -1) * scroll_increment(e), o, 0, &o);
    case K_EXTFB: o = 0; return true;
    case K_EXTFE: o = length; return true;
    // At a separator or at the end of the text, the word to the left is taken: in "one two", a
    // caret at offset 3 selects 0 to 3. The start goes to `other` and the caret to the end.
    case K_SLWRD: {
      int s0 = o;
      if (s0 >= length || separator(text[size_t(s0)]))
        while (s0 > 0 && separator(text[size_t(s0 - 1)])) --s0;
      while (s0 > 0 && !separator(text[size_t(s0 - 1)])) --s0;
      int e0 = o;
      while (e0 < length && !separator(text[size_t(e0)])) ++e0;
      other = s0;
      other_end_back = true;
      o = e0;
      return true;
    }
    default: return false;
  }
}

// Moves the caret for a key in lines of text (line from 1, last line
// `last`); false: nothing done.
bool move_lines(int k, fld_element *e, int last, Pos &p, Pos &other, bool &word) {
  auto text = [&](int line) { return occ_text(e, line); };
  auto len = [&](int line) { return static_cast<int>(text(line).size()); };
  switch (k) {
    case K_EXTD: if (p.line >= last) return false; ++p.line; return true;
    case K_EXTU: if (p.line <= 1) return false; --p.line; return true;
    case K_EXTL:
      if (p.column > 0) { --p.column; return true; }
      if (p.line <= 1) return false;
      --p.line;
      // The end of the line above is the end of its text with trailing blanks cut, not the field's
      // display length.
      p.column = len(p.line);
      return true;
    case K_EXTR:
      if (p.column < len(p.line)) { ++p.column; return true; }
      if (p.line >= last) return false;
      ++p.line;
      p.column = 0;
      return true;
    case K_EXTWL: {
      std::string t = text(p.line);
      // The caret may stand beyond the text, since occ_text cuts trailing blanks; without this
      // limit the scan would index past the string.
      int c = p.column > static_cast<int>(t.size()) ? static_cast<int>(t.size()) : p.column;
      // With "one two" above and the caret at column 2 of "  ab", the blanks run out at column 0,
      // the scan goes on from column 7 of the line above, and the word start found is column 4.
      for (;;) {
        while (c > 0 && t[size_t(c - 1)] == ' ') --c;
        if (c > 0 || p.line <= 1) break;
        --p.line;  // crossing to the end of an earlier line, empty ones skipped
        t = text(p.line);
        c = static_cast<int>(t.size());
      }
      while (c > 0 && t[size_t(c - 1)] != ' ') --c;
      p.column = c;
      return true;
    }
    case K_EXTWR: {
      std::string t = text(p.line);
      int c = p.column;
      while (c < static_cast<int>(t.size()) && t[size_t(c)] != ' ') ++c;
      for (;;) {
        while (c < static_cast<int>(t.size()) && t[size_t(c)] == ' ') ++c;
        if (c < static_cast<int>(t.size()) || p.line >= last) break;
        ++p.line;
        t = text(p.line);
        c = 0;
        // A line that begins with a word stops the scan at column 0. A line beginning with a
        // blank, or an empty one, goes round again: from the last word of "one two", a next line "
        // ab" gives column 2.
        if (!t.empty() && t[0] != ' ') break;
      }
      p.column = c;
      return true;
    }
    case K_EXTLB:
      // The first press goes to the start of the line, and a further one to the start of the line
      // above. K_EXTLE mirrors this with line ends.
      if (p.column > 0) { p.column = 0; return true; }
      if (p.line <= 1) return false;
      --p.line;
      return true;
    case K_EXTLE:
      if (p.column < len(p.line)) { p.column = len(p.line); return true; }
      if (p.line >= last) return false;
      ++p.line;
      p.column = len(p.line);
      return true;
    case K_EXTPU: {
      if (p.line <= 1) return false;
      p.line -= scroll_increment(e);
      if (p.line < 1) p.line = 1;
      return true;
    }
    case K_EXTPD: {
      if (p.line >= last) return false;
      p.line += scroll_increment(e);
      if (p.line > last) p.line = last;
      return true;
    }
    case K_EXTFB: p.line = 1; p.column = 0; return true;
    case K_EXTFE: p.line = last; p.column = len(last); return true;
    case K_SLWRD: {
      const std::string t = text(p.line);
      const int n = static_cast<int>(t.size());
      int s0 = p.column > n ? n : p.column;
      while (s0 > 0 && t[size_t(s0 - 1)] != ' ') --s0;
      int e0 = p.column;
      while (e0 < n && t[size_t(e0)] != ' ') ++e0;
      other = Pos{p.line, s0};
      p.column = e0;
      word = true;
      return true;
    }
    default: return false;
  }
}

// Returns 0 when the key is left to the caller, and 1 when it has been dealt with, even if nothing
// moved.
int edit_key(int k, fld_element *element) {
  const bool is_collapse = collapse_key(k);
  if (!is_collapse && !extend_key(k) && k != K_SLWRD && k != K_SLALL) return 0;
  if (!element) return 0;
  if (k == K_SLALL) {
    pi_text_selection s;
    Made m;
    select_all(element->number, s, m);
    edit_entry_select_off();
    return 1;
  }
  pi_text_selection s;
  Made m = make(s, element->number, false);
  if (!m.ok) return 0;
  fld_element *e = element;
  const bool ww = wrapped(s);
  Pos caret;
  if (ww) {
    caret.column = pi_wrap_cursor_offset(e);
  } else {
    caret.line = all_occ(s) ? pi_element_occurrence(e) : 1;
    caret.column = pi_cursor_column(e);
  }
  const bool has = s.flags & PI_SEL_PRESENT;
  Pos start, end;
  bool moving_start = start_side(k);
  // Without a selection the new one grows from the caret. Selecting a word starts from the caret
  // as well and disregards the selection already there.
  if (!has || k == K_SLWRD) {
    // Nothing to collapse, so the arrow or home/end key keeps its ordinary caret movement.
    if (is_collapse) return 0;
    start = end = caret;
    if (ww) {
      s.start_offset = s.end_offset = static_cast<uint32_t>(caret.column);
      s.flags |= PI_SEL_OFFSETS;
    }
    s.flags |= PI_SEL_PRESENT;
  } else if (ww) {
    start = Pos{1, static_cast<int>(s.start_offset)};
    end = Pos{1, static_cast<int>(s.end_offset)};
  } else {
    start = Pos{all_occ(s) ? s.start_line + 1 : 1, s.start_column};
    end = Pos{all_occ(s) ? s.end_line + 1 : 1, s.end_column};
  }
  if (has && is_collapse) {
    bool to_start = start_side(k);
    if (k == K_DARR && !ww && edit_select_on_entry(e)) to_start = true;
    caret_to(s, m, to_start ? start : end);
    drv(PI_OP_SEL_CLEAR, 0, &s);
    edit_entry_select_off();
    // For left and right, landing at the edge of the selection is the whole movement. For the
    // other keys the 0 lets the caller go on with its own handling.
    return k == K_LARR || k == K_RARR ? 1 : 0;
  }
  // With 2 to 6 selected, a caret at 6 moves the end and a caret at 2 moves the start, so
  // extending right from 2 shrinks the selection to 3 to 6. A caret strictly between them leaves
  // the choice to the key's direction.
  if (has && k != K_SLWRD) {
    // The end the caret is nearer to moves.
    moving_start = before(caret, end) && (!before(start, caret) || start_side(k));
  }
  Pos p = moving_start ? start : end;
  if (k == K_SLWRD) p = caret;
  Pos other = moving_start ? end : start;
  bool word = false;
  bool moved;
  if (ww) {
    int length = pi_field_value_length(e);
    if (length < 0) length = 0;
    const char *all = pi_field_read_text(e, 0, &length);
    const std::string text = all ? std::string(all, size_t(length)) : std::string();
    int o = p.column, o_other = other.column;
    bool back = false;
    moved = move_wrapped(k, e, text, o, back, o_other);
    p.column = o;
    other.column = o_other;
    word = back;
  } else {
    const int last = all_occ(s) ? (pi_field_occurrences_in_use(e) > 0 ? pi_field_occurrences_in_use(e) : 1) : 1;
    moved = move_lines(k, e, last, p, other, word);
  }
  // At the edge of the text the key is still used up, and the driver's selection stays as it was.
  if (!moved) {
    edit_entry_select_off();
    return 1;
  }
  if (word) moving_start = false;
  Pos a = moving_start ? p : other, b = moving_start ? other : p;
  // The moving end may have passed the fixed one: with 4 to 5 selected in "hello" and the caret at
  // 5, extending a word to the left gives 0 and 4, which must be sent to the driver in ascending
  // order.
  if (before(b, a)) std::swap(a, b);
  if (ww) {
    s.start_offset = static_cast<uint32_t>(a.column);
    s.end_offset = static_cast<uint32_t>(b.column);
    s.flags |= PI_SEL_OFFSETS;
  } else {
    s.start_line = all_occ(s) ? a.line - 1 : 0;
    s.start_column = a.column;
    s.end_line = all_occ(s) ? b.line - 1 : 0;
    s.end_column = b.column;
  }
  caret_to(s, m, p);
  drv(PI_OP_SEL_SET, 0, &s);
  pi_caret_set_selection_bit(1);
  edit_entry_select_off();
  return 1;
}

// Word-wrap paging: `direction` screens of lines from the top line and the caret.
int wrap_page(fld_element *e, int direction) {
  const int p = direction * scroll_increment(e);
  int top = 0, to = 0;
  if (!line_move(e, p, 0, 1, &top)) return 1;
  if (!line_move(e, p, pi_wrap_cursor_offset(e), 0, &to)) return 1;
  int line = 0, column = 0;
  if (pi_wrap_position_to_line(e, top, &line, &column) != 0) return 1;
  sm_ascroll(base_number(e), line + 1 + (column > 0 ? 1 : 0));
  wrap_goto_offset(wrap_context_of(e->field), to, to >= pi_wrap_cursor_offset(e));
  return 1;
}

int wrap_key(int k, fld_element *e) {
  if (!e || !pi_element_word_wrapped(e)) return 0;
  wrap_context *ctx = wrap_context_of(e->field);
  const int o = pi_wrap_cursor_offset(e);
  int target = o;
  int start = 0, end = 0;
  // A typed character replaces the selection unless the protection check forbids entry. The answer
  // is 0 in both cases, because the character itself is left to the caller.
  if (k >= 1 && k <= 255) {
    if (!edit_occ_protection(e->field->screen, base_number(e), 1, kEntryProtect)) delete_selection(e->number, 0);
    return 0;
  }
  switch (k) {
    // Without a selection the answer is 0, and the caller deletes the single character.
    case K_BKSP: case K_DELE: return delete_selection(e->number, k) ? 1 : 0;
    // FERA clears from the caret to the end of the display line, and DELL from the line's start.
    // The bounds are asked for with argument 0, so a blank ending the line goes too.
    case K_FERA: case K_DELL: {
      if (!line_bounds(e, o, 0, &start, &end)) return 1;
      int l1 = 0, c1 = 0, l2 = 0, c2 = 0;
      pi_wrap_position_to_line(e, k == K_FERA ? o : start, &l1, &c1);
      pi_wrap_position_to_line(e, end, &l2, &c2);
      wrap_delete_range(e, l1 + 1, c1, l2 + 1, c2);
      return 1;
    }
    case K_SPGU: return wrap_page(e, 1);
    case K_SPGD: return wrap_page(e, -1);
    case K_LARR: case K_RARR:
      if (edit_key(k, e)) return 1;
      if (k == K_LARR) {
        if (o <= 0) return 1;
        target = o - 1;
      } else {
        if (o > pi_field_value_length(e)) return 1;
        target = o + 1;
      }
      break;
    case K_DARR: case K_UARR:
      if (edit_key(k, e)) return 1;
      if (!line_move(e, k == K_DARR ? 1 : -1, o, 0, &target)) return 0;
      break;
    case K_BOLN: case K_EOLN:
      if (edit_key(k, e)) return 1;
      if (!line_bounds(e, o, 1, &start, &end)) return 1;
      target = k == K_BOLN ? start : end;
      break;
    default: return 0;
  }
  wrap_goto_offset(ctx, target, target >= o);
  return 1;
}

// Queues the pasted text as keys between packet framing keys.
void queue_text(const pi_text_selection &s, bool ww) {
  const char *t = s.text;
  const size_t n = std::strlen(t);
  // The zero test comes first because unused bytes of the separator array are zero and would
  // otherwise match.
  auto is_sep = [&](char c) { return c && std::memchr(s.separators, c, sizeof s.separators) != nullptr; };
  size_t piece = 0;
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && !is_sep(t[i])) continue;
    for (size_t j = piece; j < i; ++j) pi_queue_push_key(static_cast<unsigned char>(t[j]));
    if (i == n) break;
    // A carriage return and line feed end one line.
    if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n') ++i;
    piece = i + 1;
    // A separator with text after it moves to a new line. One at the very end queues nothing in
    // unwrapped text, so "ab" and "ab" with a final line feed paste alike; wrapped text gets a
    // line break or a blank there.
    if (piece < n) pi_queue_push_key(ww ? static_cast<int>(K_WNL) : static_cast<int>(PI_KEY_NEXT_OCC));
    else if (ww) pi_queue_push_key(t[i] == '\n' ? static_cast<int>(K_WNL) : ' ');
  }
}

}  // namespace

extern "C" {

int pi_edit_delete_selection(int field, int key) { return delete_selection(field, key); }

// Gives 0 for a selection that spans lines in an all-occurrence widget, as one start and length
// cannot describe it. Columns 3 to 8 on one line give 5 and a start of 3; `start` may be null and
// is written only with a nonzero result.
int pi_edit_selection_length(int field, int *start) {
  pi_text_selection s;
  Made m = make(s, field, false);
  if (!m.ok || !(s.flags & PI_SEL_PRESENT)) return 0;
  int l1 = s.start_line, c1 = s.start_column, l2 = s.end_line, c2 = s.end_column;
  // The driver reports wrapped text by offsets, so they are turned into lines and columns before
  // the lines are compared.
  if (wrapped(s) && (s.flags & PI_SEL_OFFSETS)) {
    pi_wrap_position_to_line(m.element, static_cast<int>(s.start_offset), &l1, &c1);
    pi_wrap_position_to_line(m.element, static_cast<int>(s.end_offset), &l2, &c2);
  }
  if (all_occ(s) && l1 != l2) return 0;
  const int n = c2 - c1;
  if (n <= 0) return 0;
  if (start) *start = c1;
  return n;
}

int pi_edit_clear_selection(int field) {
  pi_text_selection s;
  Made m = make(s, field, false);
  if (!m.ok) return -9;
  if (!(s.flags & PI_SEL_PRESENT)) return -8;
  drv(PI_OP_SEL_CLEAR, 0, &s);
  return 0;
}

int pi_edit_key(int key, void *element) { return edit_key(key, static_cast<fld_element *>(element)); }

int pi_edit_wrap_key(int key, void *element) { return wrap_key(key, static_cast<fld_element *>(element)); }

int pi_edit_copy(int field) {
  pi_text_selection s;
  Made m = make(s, field, false);
  if (!m.ok) return -9;
  if (!(s.flags & PI_SEL_PRESENT)) return -8;
  return drv(PI_OP_CLIP_COPY, 0, &s) != 0 ? -10 : 0;
}

int pi_edit_cut(int field) {
  // Nothing is deleted unless the copy succeeded, so the text is not lost when the clipboard
  // refuses it. Each copy error is returned as -1.
  if (pi_edit_copy(field) != 0) return -1;
  delete_selection(field, 0);
  return 0;
}

int pi_edit_paste(int field, int from_clipboard) {
  // The old selection goes first: its deletion keys are queued ahead of the pasted ones, so the
  // new text takes its place.
  delete_selection(field, 0);
  pi_text_selection s;
  Made m = make(s, field, false, nullptr, false);
  if (!m.ok) return -9;
  if (drv(from_clipboard ? PI_OP_CLIP_GET_TEXT : PI_OP_DROP_GET_TEXT, 0, &s) != 0 || !s.text) {
    // A failing call may still have supplied text, which must go back through the free op that
    // matches its source.
    if (s.text) drv(from_clipboard ? PI_OP_CLIP_FREE_TEXT : PI_OP_DROP_FREE_TEXT, 0, &s);
    return -10;
  }
  if (pi_queue_beg_packet() == 0) {
    queue_text(s, wrapped(s));
    pi_queue_end_packet();
  }
  drv(from_clipboard ? PI_OP_CLIP_FREE_TEXT : PI_OP_DROP_FREE_TEXT, 0, &s);
  return 0;
}

int pi_edit_select_all(int field, pi_text_selection *out) {
  pi_text_selection s;
  Made m;
  const int r = select_all(field, s, m);
  // Written on failure too; with -9 the copy has a null `record`.
  if (out) *out = s;
  return r;
}

int pi_edit_select_all_goto(int field) {
  pi_text_selection s;
  Made m;
  const int r = select_all(field, s, m);
  if (r != 0 || !(s.flags & PI_SEL_PRESENT)) return r;
  fld_element *e = m.element;
  if (!all_occ(s) || (s.flags & PI_SEL_MULTI_TEXT)) goto_at(m.screen, e, 0, s.end_column);
  else if (s.end_line != 0 && pi_element_right_justified(e)) goto_at(m.screen, e, s.end_line + 1, s.end_column);
  return 0;
}

int pi_edit_blank_selection(int field) {
  pi_text_selection s;
  Made m = make(s, field, false);
  if (!m.ok) return -9;
  if (!(s.flags & PI_SEL_PRESENT)) return -8;
  fld_element *e = m.element;
  // Read before the gotos are queued, so that the last goto can put the caret back in its column.
  const int caret_column = pi_cursor_column(e);
  if (!all_occ(s) || wrapped(s)) goto_at(m.screen, e, 0, s.start_column);
  else join_lines(s, m);
  const int n = s.end_column - s.start_column - fixed_in(e, s.start_column, s.end_column - s.start_column);
  // In an overwrite packet the blanks replace characters instead of pushing the rest along.
  // Columns 2 to 7 with one fixed character among them take 4 blanks.
  if (pi_queue_overwrite_packet() == 0) {
    queue_keys(' ', n);
    pi_queue_end_packet();
  }
  drv(PI_OP_SEL_CLEAR, 0, &s);
  goto_at(m.screen, e, 0, caret_column);
  return 0;
}

// As nothing is flushed here, an element whose record has not been made yet answers 0.
int pi_field_has_selection(int field, scr_record *screen) {
  pi_text_selection s;
  // Asked from inside notifications: the pending updates wait for their flush.
  Made m = make(s, field, false, screen, true, false);
  return m.ok && (s.flags & PI_SEL_PRESENT) ? 1 : 0;
}

}
