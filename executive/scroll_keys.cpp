// Scrolling by key: SPGU and SPGD page an array (the current one, or the
// nearest to the cursor), DARR and UARR scroll at its edges, NL from its last
// row finds the next row that takes the cursor; the cursor is then kept on
// an enterable element.
#include <algorithm>
#include <climits>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "display/display.h"
#include "executive/entry_exit.h"
#include "executive/exe_internal.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/hooks/messages.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "screen/objects.h"

namespace {

enum { OPT_SCR_KEY_OPT = 68, SCR_NEAREST = 0 };

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }
int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }
int index_of(const fld_element *e) { return static_cast<int>(e - e->field->elems); }
int menu_bit(scr_record *s) { return s && (s->sflags & SF_MENU) ? NAV_MENU : 0; }

std::vector<fld_scroll_info *> ring_of(fld_scroll_info *sc) { return fw::exe::scroll_ring(sc); }

// The element of a scrolling array nearest to the cursor: rows weigh more
// than columns; a later element wins a tie.
fld_element *nearest_scrolling(scr_record *s) {
  fld_element *best = nullptr;
  long long best_d = LLONG_MAX;
  const int row = s->cursor_row, col = s->cursor_col;
  for (uint32_t k = 0; k < s->n_elems; ++k) {
    fld_element *e = s->elem_table[k];
    if (!e || !e->field || !e->field->scroll) continue;
    // A grid member's columns are those of its visible cell.
    const bool member = grid_of_member(e->field) != nullptr;
    // A length of zero still counts as one column.
    const int last = std::max<int>(e->field->length, 1) - 1;
    const int left = member ? grid_cell_column(e, 0) : e->col;
    const int right = member ? grid_cell_column(e, last) : e->col + last;
    // The gap is zero while the cursor is within the element's columns, so only the row distance
    // then counts.
    const long long g = col < left ? left - col : col > right ? col - right : 0;
    const long long dr = row - e->row;
    // One row away costs 25, two columns 16 and three columns 36, so an element two columns aside
    // beats one directly a row below.
    const long long d = 25 * dr * dr + 4 * g * g;
    if (d <= best_d) {
      best_d = d;
      best = e;
    }
  }
  return best;
}

// Whether an array of the ring after sc's (in screen order) may be tabbed to.
bool later_array_open(fld_scroll_info *sc) {
  const int mine = sc->field->elems[0].number;
  for (fld_scroll_info *r : ring_of(sc)) {
    if (r == sc || r->field->elems[0].number < mine) continue;
    // One of the two flag bytes without entry and tab protection is enough for the array to count
    // as open.
    if (!(r->elem_flags[2] & (PROT_ENTRY | PROT_TAB)) && !(r->elem_flags[3] & (PROT_ENTRY | PROT_TAB))) return true;
  }
  return false;
}

}  // namespace

extern "C" {

int scrl_nl_next_row(fld_scroll_info *sc) {
  if (!sc || !sc->field) return -1;
  scr_record *s = exe_current_screen();
  // The search starts from the head of the ring, so the arrays of a row are tried in the same
  // order whichever of them holds the cursor.
  fld_scroll_info *first = sc->sync && sc->sync->ring ? sc->sync->ring : sc;
  std::vector<fld_scroll_info *> ring = ring_of(first);
  const int flags = VF_OFFSCREEN | menu_bit(s);
  const int ne = sc->field->n_elems;
  // The search begins just below the window and ends one past the held data, so a new occurrence
  // after the last can be offered. With top 3, 4 elements and 9 held it tries 7 to 10.
  const int from = top_of(sc) + ne, to = sc->store[SCRL_W_HELD] + 1;
  for (int occ = from; occ <= to; ++occ) {
    for (fld_scroll_info *r : ring) {
      fld_element *fe = &r->field->elems[0];
      // nav_can_enter takes element numbers from 0, unlike the scrolling and cursor calls, hence
      // the minus one.
      if (nav_can_enter(fe->number - 1, occ, flags) != 1) continue;
      // Puts the occurrence in the last element, so the window moves no further than needed:
      // occurrence 7 in 4 elements gives top 4. On failure the search goes on with the next
      // occurrence.
      if (scrl_set_top(fe->number, occ - r->field->n_elems + 1, -1) != 0) break;
      return sm_o_gofield(fe->number, occ) < 0 ? -1 : 0;
    }
  }
  return -1;
}

// Returns 0 when the key was dealt with, -1 when it does not apply here and -2 when the window is
// already at its limit. The steps keep an order: work out the new top, leave the entered field,
// then scroll and place the cursor.
int scrl_key_scroll(int key) {
  scr_record *s = exe_current_screen();
  if (!s) return -1;
  fld_element *e = s->cur_elem;
  const bool page = key == KEY_SPGU || key == KEY_SPGD;
  if (page && (!e || !e->field->scroll) && opt(OPT_SCR_KEY_OPT) == SCR_NEAREST) {
    if (e) disp_place_cursor(s);
    e = nearest_scrolling(s);
  }
  if (!e || !e->field->scroll) return -1;
  fld_record *f = e->field;
  fld_scroll_info *sc = f->scroll;
  const int t = top_of(sc), ne = f->n_elems, i = index_of(e), held = sc->store[SCRL_W_HELD];
  const bool circular = sc->scflags & SC_CIRCULAR;
  long long target;
  switch (key) {
    // SPGU raises the top, toward later occurrences, and SPGD lowers it.
    case KEY_SPGU: target = static_cast<long long>(t) + sc->incr; break;
    case KEY_SPGD: target = static_cast<long long>(t) - sc->incr; break;
    case KEY_DARR:
      // DARR scrolls only from the last element and UARR only from the first; elsewhere -1 reports
      // that nothing was scrolled.
      if (i != ne - 1) return -1;
      target = t + 1;
      break;
    case KEY_UARR:
      if (i != 0) return -1;
      target = t - 1;
      break;
    case KEY_NL: return i == ne - 1 ? scrl_nl_next_row(sc) : -1;
    default: return later_array_open(sc) ? -1 : (i == ne - 1 ? scrl_nl_next_row(sc) : -1);
  }
  const int last_top = std::max(1, held - ne + 1);
  int new_top = t, cursor_occ = 0;
  if (target > last_top) {
    // A circular array wraps only from its last window. With 12 held and 5 elements the last top
    // is 8: paging from 6 by 5 stops at 8, and the next press goes to 1.
    if (circular && t == last_top) {
      new_top = 1;
      cursor_occ = 1;
    } else {
      new_top = last_top;
    }
  } else if (target >= 1) {
    new_top = static_cast<int>(target);
    // Keeps the cursor in the last element, which shows the next occurrence after the scroll.
    if (key == KEY_DARR) cursor_occ = i + new_top;
  } else if (circular && t == 1) {
    new_top = last_top;
    cursor_occ = held;
  } else {
    new_top = 1;
  }
  if (new_top == t) {
    if (key != KEY_DARR && key != KEY_NL) {
      const char *text = sm_msg_get(SM_MOREDATA);
      if (text && *text) sm_femsg(SM_MOREDATA, nullptr);
    }
    return -2;
  }
  // The entered field is left first when its occurrence scrolls.
  if (s->cur_elem && s->cur_elem->field == f &&
      (!(f->elems[0].eflags[1] & EF1_WORD_WRAP) || opt(OPT_WW_COMPATIBLE) == 1)) {
    const int reason = page ? int(K_OTHER) : int(K_ARROW);
    const int occ = t + index_of(s->cur_elem);
    const bool leaves = occ < new_top || occ > new_top + ne - 1;
    int r = val_field_exit(reason, opt(OPT_IN_VALID));
    // The grid row is left only if the field exit succeeded and the cursor's occurrence scrolls
    // out of the window; a row that stays visible remains entered.
    if (r >= 0 && leaves && grid_entered_row()) r = grid_row_exit(reason);
    // A refused exit stops the scroll before anything has moved, yet returns 0 because the key has
    // been dealt with.
    if (r < 0 || r == -2) return 0;
  }
  if (sm_ascroll(f->elems[0].number, new_top) < 0) return -1;
  if (cursor_occ > 0) sm_o_off_gofield(f->elems[0].number, cursor_occ, f->cursor_offset);
  return 0;
}

int nav_scroll_refit(int down) {
  scr_record *s = exe_current_screen();
  if (!s || !s->cur_elem) return 1;
  const int menu = menu_bit(s);
  // Only an answer of 0 makes the cursor move; otherwise it stays where it is.
  if (nav_can_enter(s->cur_elem->number - 1, 0, menu) != 0) return 1;
  const int flags = VF_OFFSCREEN | menu;
  // Looks first in the direction of the scroll and then the other way; -1 means neither found an
  // element to enter.
  const int first = down ? KEY_EXTD : KEY_EXTU, second = down ? KEY_EXTU : KEY_EXTD;
  if (nav_vert_arrow(first, flags) == 0) return 1;
  return nav_vert_arrow(second, flags) == 0 ? 1 : -1;
}

int scrl_key_scroll_refit(int key) {
  const int r = scrl_key_scroll(key);
  // Both failure codes pass through unchanged, and the cursor is not refitted.
  if (r < 0) return r;
  scr_record *s = exe_current_screen();
  if (s && s->cur_elem && s->cur_elem->field->scroll) return nav_scroll_refit(key != KEY_SPGD);
  return 1;
}

}  // extern "C"
