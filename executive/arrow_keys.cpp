// The arrow keys: inside a field, between the elements and occurrences of
// an array, and to the nearest field in the key's direction; the extend
// keys of multiple-selection list boxes page through their occurrences.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/display.h"
#include "display/zoom.h"
#include "executive/edit_masks.h"
#include "executive/field_editing.h"
#include "executive/entry_exit.h"
#include "executive/executive.h"
#include "executive/executive_state.h"
#include "executive/field_arrays.h"
#include "executive/field_props.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "executive/word_wrap.h"
#include "foundation/runtime_options.h"
#include "screen/objects.h"

namespace {

// Number of the option that lets movement run on past the screen's edge or the ends of the element
// table.
constexpr int kInWrap = 4;

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

fw::exe::State &st() { return fw::exe::state(); }

// An open zoom window makes style 0 act as the screen-wide styles.
bool zoomed() { return zoom_top() != nullptr; }

fld_shift_info *shift_of(fld_record *f) { return reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT)); }
// Zero for a field that does not shift, so this plus cursor_offset is the position in the data for
// both sorts of field.
int shift_off(fld_record *f) {
  fld_shift_info *sh = shift_of(f);
  return sh ? sh->offset : 0;
}
// Index within the field's own array; e must point into that array.
int elem_pos(const fld_element *e) { return static_cast<int>(e - e->field->elems); }
// Occurrences count from 1, so top_of plus elem_pos is the occurrence an element shows: with top
// 5, the second element shows 6.
int top_of(const fld_record *f) { return f->scroll && f->scroll->top_occ > 0 ? f->scroll->top_occ : 1; }
// At least one column, which keeps right_edge from falling left of the element's start.
int width(const fld_element *e) { return std::max<int>(e->field->length, 1); }
int right_edge(const fld_element *e) { return e->col + width(e) - 1; }
bool wrapped(const fld_element *e) { return (e->eflags[1] & EF1_WORD_WRAP) && opt(OPT_WW_COMPATIBLE) == 0; }

// Never less than the elements on screen, so empty shown ones count too.
int held(const fld_record *f) {
  return f->scroll ? std::max(f->scroll->store[SCRL_W_HELD], static_cast<int>(f->n_elems)) : f->n_elems;
}

// Scrolls a scrolling array so that occurrence occ shows; the element
// showing it.
fld_element *scroll_to(fld_record *f, int occ) {
  if (f->scroll) {
    // The call yields the number, from 1, of the element now showing the occurrence. Without a
    // usable number, the position is worked out from the top occurrence and clamped to the array.
    const int n = scrl_set_top_wrapped(f->scroll, occ);
    scr_record *s = f->screen;
    if (n > 0 && s && static_cast<uint32_t>(n) <= s->n_elems) return s->elem_table[n - 1];
  }
  const int idx = std::clamp(occ - top_of(f), 0, f->n_elems - 1);
  return &f->elems[idx];
}

// Step 4 of the vertical movement: within the array, keeping the data
// offset (or going to the given one); 0 moved, -1 nothing found.
int move_in_array(scr_record *s, int dir, int flags, bool stay, int to_offset = -1) {
  // Shown elements are tried first, then occurrences outside the window. An array that does not
  // scroll is handled only when stay is set; otherwise the caller's wider search finds its
  // elements.
  fld_element *e = s->cur_elem;
  fld_record *f = e->field;
  if (!f->scroll && !(stay && f->n_elems > 1)) return -1;
  // Taken before anything scrolls or moves, since both can change the cursor offset.
  const int data_off = to_offset >= 0 ? to_offset : shift_off(f) + f->cursor_offset;
  for (int i = elem_pos(e) + dir; i >= 0 && i < f->n_elems; i += dir) {
    if (nav_can_enter(f->elems[i].number - 1, 0, flags) == 1) return sm_off_gofield(f->elems[i].number, data_off);
  }
  if (!f->scroll) return -1;
  const int total = held(f);
  const bool circular = f->scroll->scflags & SC_CIRCULAR;
  const int start = top_of(f) + elem_pos(e);
  // Starts at the window's edge in the direction of travel: with top 5 and three elements, moving
  // down first tries 8 and moving up first tries 4.
  int occ = dir > 0 ? top_of(f) + f->n_elems - 1 : top_of(f);
  // The count bounds the search, so a circular array in which nothing can be entered still ends
  // it.
  for (int tries = 0; tries < total; ++tries) {
    occ += dir;
    if (occ > total || occ < 1) {
      if (!circular) return -1;
      occ = occ < 1 ? total : 1;
    }
    if (occ == start) return -1;  // once around
    if (occ >= top_of(f) && occ < top_of(f) + f->n_elems) continue;  // shown ones were tried
    // No element shows this occurrence yet, so the current one stands in for the test. The array
    // scrolls only after the test passes, and a failed search leaves the window where it was.
    if (nav_can_enter(e->number - 1, occ, flags | VF_OFFSCREEN) == 1) {
      fld_element *to = scroll_to(f, occ);
      return sm_off_gofield(to->number, data_off);
    }
  }
  return -1;
}

// Free movement to a new cursor position, running the exit cascade toward
// an element found there while a group is entered.
int free_move(scr_record *s, int row, int col) {
  // Within a group the cursor goes to the target briefly to learn which element lies there, then
  // returns so that the exit runs from the old place. It moves for good only if the exit gives 0;
  // a refused exit still returns 0, as the key has been dealt with. With no element at the target
  // it simply stays there.
  if (!s->cur_group_no) return nav_goto_position(row, col);
  nav_cursor_save();
  nav_goto_position(row, col);
  fld_element *there = s->cur_elem;
  if (!there) return 0;
  nav_cursor_restore();
  if (grp_exit_toward(K_ARROW, opt(OPT_IN_VALID), there) == 0) nav_goto_position(row, col);
  return 0;
}

// Lands on the target keeping the cursor's screen column (clamped to the
// target's width) and following the target's menu mode.
void land_at_column(fld_element *t, int column) {
  // For cursor column 20 and a target of width 3 at column 15, the distance 5 is clamped to 2, the
  // target's last column. The shift offset then turns this into a data position.
  const int off = std::clamp(column - t->col, 0, width(t) - 1) + shift_off(t->field);
  sm_off_gofield(t->number, off);
  sm_mnutogl((t->eflags[1] & EF1_MENU_ITEM) ? 1 : 2);
}

int arrow_style(int option) {
  scr_record *s = exe_current_screen();
  int style = opt(option);
  // Vertically, style 4 searches without column limits; horizontally, style 6 falls through to tab
  // order.
  if (style == 0 && s && ((s->sflags & SF_MENU) || zoomed())) style = option == OPT_IN_VARROW ? 4 : 6;
  return style;
}

bool is_free(scr_record *s, int option) {
  // Free movement goes by screen position rather than from element to element. It applies without
  // a current element, or with style 0 outside menus and zoom windows.
  return !s->cur_elem || (opt(option) == 0 && !(s->sflags & SF_MENU) && !zoomed());
}

bool exit_refused(scr_record *s) {
  if (!s->cur_elem) return false;
  return val_field_exit(K_ARROW, opt(OPT_IN_VALID)) != 0;
}

}  // namespace

extern "C" {

void nav_cursor_save(void) {
  scr_record *s = exe_current_screen();
  // Outside a group nothing is saved and an earlier saved position stays.
  if (!s || !s->cur_group_no) return;
  st().nav_saved_row = s->cursor_row;
  st().nav_saved_col = s->cursor_col;
}

void nav_cursor_restore(void) {
  // A negative row means that no position is held.
  if (st().nav_saved_row < 0) return;
  nav_goto_position(st().nav_saved_row, st().nav_saved_col);
}

// With move 0 this only reports whether a target exists, so callers can ask before they commit to
// leaving the field.
int nav_arrow_tab_order(int dir, int flags, int move, int wrap, int honour_edits) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  const int from = s->cur_elem->number - 1;
  int occ = 0;
  const int found = nav_next_field(from, &occ, flags | (honour_edits ? 0 : NAV_NO_EDITS), dir);
  if (found < 0) return -1;
  // Without wrap, a find on the wrong side of the start means the search went round the end: going
  // forward from 4, a find at 2 is refused, as is the start itself.
  if (!wrap && (dir > 0 ? found <= from : found >= from)) return -1;
  if (!move) return 0;
  if (sm_o_gofield(found + 1, occ) < 0) return -1;
  // Moving backward enters the previous field at its end, as if the cursor had crossed its right
  // edge.
  if (dir < 0 && s->cur_elem) {
    fld_record *f = s->cur_elem->field;
    // The last input position of the shown window, as a data offset: a
    // shifting field is not shifted to its data end.
    const int last = edit_last_input_pos(s->cur_elem) + shift_off(f);
    sm_off_gofield(s->cur_elem->number, std::max(last, 0));
  }
  return 0;
}

// Walks the element table from the current element and scores each one that can be entered by row
// distance t in the key's direction and column distance v from the cursor. The best is entered
// with the cursor's column kept, or only reported when move is 0.
int nav_vert_nearest(int dir, int flags, int move) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  fld_element *e = s->cur_elem;
  if (e->eflags[1] & EF1_MENU_ITEM) flags |= NAV_MENU;
  const int style = arrow_style(OPT_IN_VARROW);
  const bool wrap = opt(kInWrap) != 0;
  // Styles 7 and 9 use tab order with field edits honoured; other styles without a nearest search
  // use it with them ignored.
  if (style == 7 || style == 9) return nav_arrow_tab_order(dir, flags, move, wrap, 1);
  if (style != 0 && style != 2 && style != 3 && style != 4 && style != 5)
    return nav_arrow_tab_order(dir, flags, move, wrap, 0);
  disp_place_cursor(s);
  const int ccol = s->cursor_col, crow = e->row;
  // Candidates must touch the columns lo to hi: the cursor's own column for style 2, the current
  // element's span for style 3, no limit for the rest.
  int lo = 0, hi = INT_MAX;
  if (style == 2) lo = hi = ccol;
  // A grid member spans its cell's visible columns.
  if (style == 3 && grid_of_member(e->field))
    lo = grid_cell_column(e, 0), hi = grid_cell_column(e, std::max<int>(e->field->length, 1) - 1);
  else if (style == 3)
    lo = e->col, hi = right_edge(e);
  const int n = static_cast<int>(s->n_elems);
  fld_element *best = nullptr;
  int bt = 0, bv = 0;
  for (int k = 1; k < n; ++k) {
    int i = e->number - 1 + dir * k;
    const bool wrapped_round = i < 0 || i >= n;
    if (wrapped_round && !wrap) break;
    i = (i % n + n) % n;
    fld_element *c = s->elem_table[i];
    if (right_edge(c) < lo || c->col > hi) continue;
    if (nav_can_enter(i, 0, flags) != 1) continue;
    int t = (c->row - crow) * dir;
    // An element lying the other way counts as reached round the screen: with 24 rows, going down
    // from row 20 to row 2 gives -18 + 24 = 6. One on the same row counts as a full round, and
    // only if the table walk wrapped.
    if (t < 0 || (t == 0 && wrapped_round)) t += s->rows;
    if (t <= 0) continue;
    const int v = ccol >= c->col && ccol <= right_edge(c) ? 0 : (ccol < c->col ? c->col - ccol : ccol - right_edge(c));
    if (!best) {
      best = c, bt = t, bv = v;
      continue;
    }
    // Style 5 compares squared distances, 25 per squared row against 4 per squared column. One row
    // and six columns away scores 169, two rows straight on scores 100, so the latter wins.
    if (style == 5) {
      const bool both = t < bt && v < bv;
      const bool one = (t < bt || v < bv) && 25 * t * t + 4 * v * v < 25 * bt * bt + 4 * bv * bv;
      if (both || one) best = c, bt = t, bv = v;
    } else if (t < bt || (t == bt && v < bv)) {
      best = c, bt = t, bv = v;
    }
  }
  if (!best) return -1;
  if (move) land_at_column(best, ccol);
  return 0;
}

// The order is exit check, then the array, then other elements or free movement. The result 0
// means the key was used, even when the exit was refused and nothing moved; -1 means no movement
// was possible.
int nav_vert_arrow(int key, int flags) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  const bool down = key == KEY_DARR || key == KEY_EXTD;
  const int dir = down ? 1 : -1;
  const bool menu = s->sflags & SF_MENU;
  if (opt(OPT_IN_VARROW) == 1 && !menu && !s->cur_group_no) return -1;
  // Decided before the exit check runs, while the current element is still the one the key was
  // pressed in.
  const bool free = is_free(s, OPT_IN_VARROW);
  if (s->cur_elem && !wrapped(s->cur_elem) && exit_refused(s)) return 0;
  const bool stay = key == KEY_EXTD || key == KEY_EXTU;
  if (s->cur_elem && move_in_array(s, dir, flags, stay) == 0) return 0;
  // The extend keys stay within their array and stop here.
  if (stay) return -1;
  if (!free) {
    if (nav_vert_nearest(dir, flags, 0) < 0) return -1;
    nav_vert_nearest(dir, flags, 1);
    return 0;
  }
  disp_place_cursor(s);
  int row = s->cursor_row + dir;
  if (row < 0 || row >= s->rows) {
    if (!opt(kInWrap)) return -1;
    row = row < 0 ? s->rows - 1 : 0;
  }
  return free_move(s, row, s->cursor_col);
}

// Mirrors nav_vert_nearest with the axes exchanged: v is the column distance from the element's
// edge in the key's direction, w the row distance from the cursor.
int nav_horiz_nearest(int dir, int flags, int move) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  fld_element *e = s->cur_elem;
  if (e->eflags[1] & EF1_MENU_ITEM) flags |= NAV_MENU;
  const int style = arrow_style(OPT_IN_HARROW);
  const bool wrap = opt(kInWrap) != 0;
  if (style == 7 || style == 9) return nav_arrow_tab_order(dir, flags, move, wrap, 1);
  if (style != 2 && style != 3 && style != 4 && style != 5) return nav_arrow_tab_order(dir, flags, move, wrap, 0);
  disp_place_cursor(s);
  const int crow = s->cursor_row;
  const int edge = dir > 0 ? right_edge(e) : e->col;
  const int n = static_cast<int>(s->n_elems);
  fld_element *best = nullptr;
  int bv = 0, bw = 0;
  for (int k = 1; k < n; ++k) {
    const int i = ((e->number - 1 + dir * k) % n + n) % n;
    fld_element *c = s->elem_table[i];
    if ((style == 2 || style == 3) && c->row != crow) continue;
    if (nav_can_enter(i, 0, flags) != 1) continue;
    int v;
    if (dir > 0) {
      // An element past the edge counts its real distance, and one that overlaps but reaches
      // beyond counts 1. The rest need wrap: on 80 columns, going right from edge 70 to column 5
      // gives 5 - 70 + 80 = 15.
      if (c->col > edge) v = c->col - edge;
      else if (right_edge(c) > edge) v = 1;
      else if (wrap) v = c->col - edge + s->cols;
      else continue;
    } else {
      if (right_edge(c) < edge) v = edge - right_edge(c);
      else if (c->col < edge) v = 1;
      else if (wrap) v = edge - right_edge(c) + s->cols;
      else continue;
    }
    const int w = std::abs(c->row - crow);
    if (!best) {
      best = c, bv = v, bw = w;
      continue;
    }
    // A candidate must be nearer in at least one direction. Outside style 5 the column distance
    // decides, and an equal one gets this far only with a smaller row distance.
    if (!(v < bv || w < bw)) continue;
    const bool take = style == 5 ? ((v <= bv && w <= bw) || 25 * w * w + 4 * v * v < 25 * bw * bw + 4 * bv * bv)
                                 : v <= bv;
    if (take) best = c, bv = v, bw = w;
  }
  if (!best) return -1;
  if (!move) return 0;
  const int col = edge + dir;
  // The cursor aims at the column just past the old edge. From edge 10 going right into an element
  // of width 6 at column 8, that is offset 3. If the column lies outside the target, the near end
  // is used: first column going right, last going left.
  int off = col - best->col;
  if (off < 0 || off >= width(best)) off = dir < 0 ? width(best) - 1 : 0;
  sm_off_gofield(best->number, off + shift_off(best->field));
  sm_mnutogl((best->eflags[1] & EF1_MENU_ITEM) ? 1 : 2);
  return 0;
}

// Tries movement inside the field first, then shifting its window, then an adjacent word-wrapped
// line, and only then leaves the field. Each stage that moves returns 0; one that has reached its
// limit lets the next take over.
int nav_horiz_arrow(int key, int flags) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  const int dir = key == KEY_RARR ? 1 : -1;
  const bool menu = s->sflags & SF_MENU;
  const int style = arrow_style(OPT_IN_HARROW);
  if (fld_element *e = s->cur_elem) {
    fld_record *f = e->field;
    const int wt = f->widget_type;
    const bool in_field = ((wt == WT_DATA && !menu && !s->cur_group) || wt == WT_TEXT || wt == WT_MULTILINE ||
                           wt == WT_COMBO || wt == WT_TAB_CARD || wt == WT_LINK) &&
                          !(edit_occ_protection_cur(e->number, 0, EDIT_TPROTECT) & EDIT_TPROTECT);
    fld_shift_info *sh = shift_of(f);
    if (in_field && wrapped(e) && wrap_context_of(f)) {
      // Through a word-wrapped text character by character, on over the
      // line ends to the adjacent lines.
      if (wrap_arrow(e, dir) == 0) return 0;
    } else if (in_field) {
      const int pos = shift_off(f) + f->cursor_offset;
      // A shifting field is bounded by its whole data length, not by the part on screen.
      const int end = sh && sh->max_length ? sh->max_length : f->length;
      // Positions that take no input (mask literals, kept punctuation) are passed over.
      int np = pos + dir;
      while (np >= 0 && np < end && edit_pos_is_fixed(e, np)) np += dir;
      bool at_end = np < 0 || np >= end;
      if (!at_end && (style == 8 || style == 9) && e->text) {
        const int len = static_cast<int>(std::strlen(e->text));
        // The element's text holds the whole data (the shift length), so data
        // positions index it directly.
        auto blank = [&](int p) { return p < 0 || p >= len || e->text[p] == ' '; };
        // For styles 8 and 9 the field also ends where only blanks lie ahead. In "AB   ", going
        // right from the B still moves one position, but from the blank after it the key leaves
        // the field.
        bool rest_blank = blank(pos) && blank(np);
        for (int p = np; rest_blank && p >= 0 && p < end; p += dir) rest_blank = blank(p);
        at_end = rest_blank;
      }
      if (!at_end) {
        if (sh) {
          int off = sh->offset;
          // The window shifts in whole increments until the new position shows: with length 10,
          // offset 0 and increment 5, position 10 moves the offset to 5. The clamp keeps the
          // window within the data.
          const int step = std::max<int>(sh->incr, 1);
          while (np < off) off -= step;
          while (np > off + f->length - 1) off += step;
          off = std::clamp(off, 0, std::max(0, int(sh->max_length) - int(f->length)));
          if (off != sh->offset) {
            sh->offset = static_cast<uint8_t>(off);
            disp_mark_element(e);
          }
        }
        // Must follow the shift above, because shift_off reads the new offset.
        f->cursor_offset = static_cast<int16_t>(np - shift_off(f));
        nav_mark_cursor_moved(s);
        return 0;
      }
    } else if (sh) {
      // Where the cursor does not move by character, the key shifts the visible part by one
      // increment. At either limit nothing changes and the key goes on to leave the field.
      const int most = std::max(0, int(sh->max_length) - int(f->length));
      const int to = std::clamp(int(sh->offset) + dir * std::max<int>(sh->incr, 1), 0, most);
      if (to != sh->offset) {
        sh->offset = static_cast<uint8_t>(to);
        disp_mark_element(e);
        return 0;
      }
    }
  }
  if (opt(OPT_IN_HARROW) == 1 && !menu && !s->cur_group_no) return -1;
  const bool free = is_free(s, OPT_IN_HARROW);
  // Asks for a target before the exit check, so exit processing does not start when there is
  // nowhere to go.
  if (!free && nav_horiz_nearest(dir, flags, 0) < 0) return -1;
  // A word-wrapped array moves to its adjacent line: RARR to the next one's
  // start, LARR to the previous one's end, scrolling at the array's edge.
  if (fld_element *e = s->cur_elem; e && wrapped(e) && wrap_context_of(e->field)) {
    const int to = dir > 0 ? 0 : std::max<int>(e->field->length - 1, 0);
    // Passing true lets arrays that do not scroll take part. A move to an adjacent line stays
    // within the same field and skips the exit check below.
    if (move_in_array(s, dir, flags, true, to) == 0) return 0;
  }
  if (exit_refused(s)) return 0;
  if (!free) return nav_horiz_nearest(dir, flags, 1) < 0 ? -1 : 0;
  disp_place_cursor(s);
  int row = s->cursor_row, col = s->cursor_col + dir;
  // Running off a row continues on the neighbouring one: on 80 columns, right from row 3, column
  // 79 leads to row 4, column 0. Past the last row it starts again at the first, and the reverse
  // going left.
  if (col < 0 || col >= s->cols) {
    if (!opt(kInWrap)) return -1;
    col = col < 0 ? s->cols - 1 : 0;
    row += dir;
    if (row < 0) row = s->rows - 1;
    if (row >= s->rows) row = 0;
  }
  return free_move(s, row, col);
}

int nav_extend_page(int key) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return -1;
  fld_element *e = s->cur_elem;
  fld_record *f = e->field;
  const int in_use = sm_num_occurs(e->number);
  if (in_use <= 0) return -1;
  // A scrolling array pages by its own increment, at least 1; one that does not scroll pages by
  // its element count.
  const int page = f->scroll ? std::max<int>(f->scroll->incr, 1) : f->n_elems;
  const int now = top_of(f) + elem_pos(e);
  int to = now;
  switch (key) {
    // Targets are held within the occurrences in use: from occurrence 5, a page of 10 upward stops
    // at 1.
    case KEY_EXTPU: to = std::max(1, now - page); break;
    case KEY_EXTPD: to = std::min(in_use, now + page); break;
    case KEY_EXTFB: to = 1; break;
    case KEY_EXTFE: to = in_use; break;
    default: return -1;
  }
  if (to == now) return -1;
  // Read before the move, which replaces the cursor offset, so that the cursor keeps its place in
  // the data.
  const int data_off = shift_off(f) + f->cursor_offset;
  if (f->scroll) {
    fld_element *t = scroll_to(f, to);
    sm_off_gofield(t->number, data_off);
    nav_scroll_refit(to > now);
  } else if (to <= f->n_elems) {
    sm_off_gofield(f->elems[to - 1].number, data_off);
  } else {
    return -1;
  }
  // The current element is read again, since it decides the result: 0 only if the cursor is still
  // in this field and on another occurrence than before.
  fld_element *c = s->cur_elem;
  return c && c->field == f && top_of(f) + elem_pos(c) != now ? 0 : -1;
}

}  // extern "C"
