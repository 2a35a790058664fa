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

enum { SH_SCALE = 0x01 };

const fld_shift_info *shift_record(const fld_record *f) {
  if (!f || !(f->tag_bits & 0x1)) return nullptr;
  return reinterpret_cast<const fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
}

// Indicators are neither drawn nor computed while the screen's markers are
// down (a geometry change is under way).
bool indicators_down(const scr_record *s) { return !s || (s->sflags & SF_MARKS_DOWN); }

}  // namespace

bool cell_free(const scr_record *s, int row, int col) {
  if (!s || row < 0 || col < 0 || row >= s->rows || col >= s->cols) return false;
  if ((s->sflags2 & 0x80) && (row == 0 || col == 0 || row == s->rows - 1 || col == s->cols - 1)) return false;
  auto *screen = const_cast<scr_record *>(s);
  if (scr_text_at(screen, row, col)) return false;
  return disp_element_at(screen, row, col) <= 0;
}

}  // namespace fw::display

extern "C" int disp_cell_free(scr_record *s, int row, int col) { return fw::display::cell_free(s, row, col) ? 1 : 0; }

namespace fw::display {

const uint8_t *field_box(const fld_record *f, int *length) {
  int n = 0;
  const uint8_t *d = f ? ext_edit_data(&f->ext, 17, &n) : nullptr;
  if (length) *length = d ? n : 0;
  return d;
}

// The executive keeps the indicator bytes and scale positions in the shift
// and scroll records (recomputed when a field is marked); the display only
// reads them.
ShiftState shift_state(const fld_record *f) {
  ShiftState st;
  const fld_shift_info *sh = shift_record(f);
  if (!sh || sh->incr == 0 || f->n_elems < 1) return st;
  st.shifts = true;
  if (sh->flags & SH_SCALE) {
    st.bar = true;
    st.position = sh->scale_pos;
  }
  return st;
}

uint8_t shift_element_byte(const fld_element *e) {
  const fld_record *f = e ? e->field : nullptr;
  const fld_shift_info *sh = shift_record(f);
  ShiftState st = shift_state(f);
  if (!st.shifts || st.bar || indicators_down(f->screen)) return 0;
  if (!(option(SV_IND_OPTIONS) & IND_SHIFT)) return 0;
  const int i = static_cast<int>(e - f->elems);
  return i >= 0 && i < 255 ? sh->ind[i] : 0;
}

ScrollState scroll_state(const fld_record *f) {
  ScrollState st;
  if (!f || !f->scroll || f->n_elems < 1) return st;
  st.scrolls = true;
  const fld_scroll_info *sc = f->scroll;
  if (sc->scflags & SC_SCALE) {
    st.bar = true;
    st.position = sc->scale_pos;
  }
  return st;
}

uint8_t scroll_column_byte(const fld_record *f, int column) {
  ScrollState st = scroll_state(f);
  if (!st.scrolls || st.bar || indicators_down(f->screen) || column < 0 || column >= f->length || column >= 255)
    return 0;
  const fld_scroll_info *sc = f->scroll;
  if ((sc->scflags & SC_NO_INDICATORS) || !(option(SV_IND_OPTIONS) & IND_SCROLL)) return 0;
  return sc->ind[column];
}

}  // namespace fw::display
