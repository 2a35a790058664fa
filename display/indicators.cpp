// Character display: the indicator state of shifting fields and scrolling
// arrays, read from the field records.
#include "display/indicators.h"

#include <cstring>

#include "display/display.h"
#include "display/display_state.h"
#include "executive/scroll_store.h"
#include "screen/edits.h"
#include "screen/texts_boxes.h"

namespace fw::display {

namespace {

enum { EF2_RIGHT_JUSTIFIED = 0x40 };
enum { SC_SCALE = 0x01, SC_NO_INDICATORS = 0x08 };
enum { SH_SCALE = 0x01 };

const fld_shift_info *shift_record(const fld_record *f) {
  if (!f || !(f->tag_bits & 0x1)) return nullptr;
  return reinterpret_cast<const fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
}

// Indicators are neither drawn nor computed while the screen's markers are
// down (a geometry change is under way).
bool indicators_down(const scr_record *s) { return !s || (s->sflags & SF_MARKS_DOWN); }

int text_length(const fld_element *e, int limit) {
  if (!e->text) return 0;
  return static_cast<int>(strnlen(e->text, static_cast<size_t>(limit)));
}

}  // namespace

bool cell_free(const scr_record *s, int row, int col) {
  if (!s || row < 0 || col < 0 || row >= s->rows || col >= s->cols) return false;
  if ((s->sflags2 & 0x80) && (row == 0 || col == 0 || row == s->rows - 1 || col == s->cols - 1)) return false;
  auto *screen = const_cast<scr_record *>(s);
  if (scr_text_at(screen, row, col)) return false;
  return disp_element_at(screen, row, col) <= 0;
}

const uint8_t *field_box(const fld_record *f, int *length) {
  int n = 0;
  const uint8_t *d = f ? ext_edit_data(&f->ext, 17, &n) : nullptr;
  if (length) *length = d ? n : 0;
  return d;
}

// PENDING: the scrolling arrays keep these indicator bytes and scale
// positions in the shift and scroll records (edit_shift_ind_update,
// edit_scroll_ind_update, recomputed when the refresh finds the field
// marked); until they do, the display derives the same state from the
// shift offset, the top occurrence and the occurrences held.
ShiftState shift_state(const fld_record *f) {
  ShiftState st;
  const fld_shift_info *sh = shift_record(f);
  if (!sh || sh->incr == 0 || f->n_elems < 1) return st;
  st.shifts = true;
  // A scale needs the elements one below the other (or a single element).
  bool stacked = f->n_elems == 1 || f->elems[0].col == f->elems[1].col;
  if ((sh->flags & SH_SCALE) && stacked) {
    st.bar = true;
    int display = f->length, range = sh->max_length - f->length;
    if (display >= 2 && range > 0) {
      int pos = ((display - 3) * sh->offset + range / 2) / range;
      st.position = pos < 0 ? 0 : pos;
    }
  }
  return st;
}

uint8_t shift_element_byte(const fld_element *e) {
  const fld_record *f = e ? e->field : nullptr;
  const fld_shift_info *sh = shift_record(f);
  ShiftState st = shift_state(f);
  if (!st.shifts || st.bar || indicators_down(f->screen)) return 0;
  if (!(option(SV_IND_OPTIONS) & IND_SHIFT)) return 0;
  uint8_t b = 0;
  if (cell_free(f->screen, e->row, e->col - 1)) b |= IND_LEFT_CELL;
  if (cell_free(f->screen, e->row, e->col + f->length)) b |= IND_RIGHT_CELL;
  if (!b || (element_attribute(const_cast<fld_element *>(e), true) & DA_BLANK)) return b;
  const int total = text_length(e, sh->max_length);
  const bool right = (e->eflags[2] & EF2_RIGHT_JUSTIFIED) != 0;
  if (b & IND_LEFT_CELL) {
    int hidden = sh->offset;
    if (right) {
      int lead = 0;
      while (lead < total && e->text[lead] == ' ') ++lead;
      hidden -= lead;
    }
    if (hidden > 0) b |= IND_MORE_LEFT;
  }
  if (b & IND_RIGHT_CELL) {
    int from = sh->offset + f->length;
    int hidden = sh->max_length - from;
    if (!right) {
      int end = sh->max_length;
      while (end > from && (end > total || e->text[end - 1] == ' ')) --end;
      hidden = end - from;
    }
    if (hidden > 0) b |= IND_MORE_RIGHT;
  }
  return b;
}

ScrollState scroll_state(const fld_record *f) {
  ScrollState st;
  if (!f || !f->scroll || f->n_elems < 1) return st;
  st.scrolls = true;
  const fld_scroll_info *sc = f->scroll;
  const int n = f->n_elems;
  bool stacked = n == 1 || (f->elems[1].col == f->elems[0].col && f->elems[1].row == f->elems[0].row + 1);
  if ((sc->scflags & SC_SCALE) && stacked) {
    st.bar = true;
    const int held = sc->store[SCRL_W_HELD], top = sc->top_occ;
    if (n > 3 && held > n) st.position = ((n - 3) * (top - 1) + (held - n) / 2) / (held - n);
  }
  return st;
}

uint8_t scroll_column_byte(const fld_record *f, int column) {
  ScrollState st = scroll_state(f);
  if (!st.scrolls || st.bar || indicators_down(f->screen) || column < 0 || column >= f->length) return 0;
  const fld_scroll_info *sc = f->scroll;
  if ((sc->scflags & SC_NO_INDICATORS) || !(option(SV_IND_OPTIONS) & IND_SCROLL)) return 0;
  const fld_element &first = f->elems[0], &last = f->elems[f->n_elems - 1];
  auto row_free = [&](int row, int col) {
    return cell_free(f->screen, row, col - 1) && cell_free(f->screen, row, col) &&
           cell_free(f->screen, row, col + 1);
  };
  uint8_t b = 0;
  if (row_free(first.row - 1, first.col + column)) b |= IND_LEFT_CELL;
  if (row_free(last.row + 1, last.col + column)) b |= IND_RIGHT_CELL;
  if (!b || (element_attribute(const_cast<fld_element *>(&first), true) & DA_BLANK)) return b;
  // Which columns carry the arrows.
  int only = -1;
  switch (option(SV_IND_PLACEMENT)) {
    case IND_FULL: break;
    case IND_FLDENTRY: only = (first.eflags[2] & EF2_RIGHT_JUSTIFIED) ? f->length - 1 : 0; break;
    case IND_FLDRIGHT: only = f->length - 1; break;
    case IND_FLDCENTER: only = (f->length - 1) / 2; break;
    default: only = 0; break;
  }
  if (only >= 0 && column != only) return b;
  const int held = sc->store[SCRL_W_HELD], top = sc->top_occ;
  bool above = top > 1, below = held >= top + f->n_elems;
  if ((sc->scflags & SC_CIRCULAR) && sc->max_occurs > 1 && held >= sc->max_occurs) above = below = true;
  if ((b & IND_LEFT_CELL) && above) b |= IND_MORE_LEFT;
  if ((b & IND_RIGHT_CELL) && below) b |= IND_MORE_RIGHT;
  return b;
}

}  // namespace fw::display
