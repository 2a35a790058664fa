// Shift and scroll indicators: which cells around a shifting field or a
// scrolling array may carry a marker, which markers are on (more data to
// the left, right, above or below) and where a position scale stands. The
// refresh draws them from the bytes kept here.
#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "display/grid_descriptor.h"
#include "display/grids.h"
#include "executive/input_loop.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/runtime_options.h"
#include "screen/objects.h"

namespace {

enum { OPT_IND_OPTIONS = 29, OPT_IND_PLACEMENT = 30 };
enum { IND_SHIFT = 3, IND_SCROLL = 12 };
enum { IND_FULL = 0, IND_FLDENTRY = 256, IND_FLDLEFT = 512, IND_FLDCENTER = 768, IND_FLDRIGHT = 1024 };
// Field redraw bits the refresh reads.
enum : uint16_t {
  FI_SCROLL_DRAW = 0x02, FI_SCROLL_ARROWS = 0x04, FI_SHIFT_SCALE = 0x08, FI_SHIFT_ARROWS = 0x10,
  FI_SCROLL_RECOMPUTE = 0x20
};

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

// Indicators are neither prepared nor computed while a screen's markers are
// down (a geometry change is under way).
bool screen_off(const scr_record *s) { return !s || (s->sflags & SF_MARKS_DOWN); }

void mark(fld_record *f, uint16_t bits) {
  f->state_flags = static_cast<uint16_t>(f->state_flags | bits);
  if (f->screen) f->screen->sflags |= SF_REDISPLAY;
}

bool blank(fld_element *e) { return disp_element_attribute(e) & DA_BLANK; }

std::vector<fld_scroll_info *> ring_of(fld_scroll_info *sc) { return fw::exe::scroll_ring(sc); }

bool stacked(const fld_record *f) {
  return f->n_elems == 1 ||
         (f->elems[1].col == f->elems[0].col && f->elems[1].row == f->elems[0].row + 1);
}

// A scale instead of arrows: asked for by the array, or given by the
// vertical scroll bar of the grid it is a member of.
bool scale_style(const fld_record *f) {
  if (f->scroll->scflags & SC_SCALE) return true;
  obj_box *grid = grid_of_member(const_cast<fld_record *>(f));
  const grid_descriptor *d = grid ? grid_descriptor_get(grid) : nullptr;
  return d && d->vert_scroll_bar;
}

// The columns of an array that carry the scroll arrows.
bool arrow_column(const fld_record *f, int i) {
  const int w = f->length;
  switch (opt(OPT_IND_PLACEMENT)) {
    case IND_FULL: return true;
    case IND_FLDENTRY: return i == ((f->elems[0].eflags[2] & EF2_RIGHT) ? w - 1 : 0);
    case IND_FLDRIGHT: return i == w - 1;
    case IND_FLDCENTER: return i == (w - 1) / 2;
    default: return i == 0;
  }
}

void update_ring_member(fld_scroll_info *r) {
  fld_record *f = r->field;
  f->state_flags = static_cast<uint16_t>(f->state_flags & ~FI_SCROLL_RECOMPUTE);
  if (!f->n_elems || blank(&f->elems[0])) return;
  const int n = f->n_elems, held = r->store[SCRL_W_HELD], top = r->top_occ > 0 ? r->top_occ : 1;
  if (scale_style(f)) {
    mark(f, FI_SCROLL_DRAW);
    r->scale_pos = IND_SCALE_NONE;
    if (n > 3 && held != n) {
      const int pos = ((n - 3) * (top - 1) + (held - n) / 2) / (held - n);
      r->scale_pos = static_cast<uint8_t>(std::clamp(pos, 0, 254));
    }
    return;
  }
  mark(f, FI_SCROLL_DRAW);
  r->scale_pos = 0;
  if (!(opt(OPT_IND_OPTIONS) & IND_SCROLL)) return;
  bool above = top > 1, below = held >= top + n;
  if ((r->scflags & SC_CIRCULAR) && r->max_occurs > 1 && held >= r->max_occurs) above = below = true;
  for (int i = 0; i < f->length && i < 255; ++i) {
    uint8_t &b = r->ind[i];
    b = static_cast<uint8_t>(b & ~(IND_MORE_BEFORE | IND_MORE_AFTER));
    if (!arrow_column(f, i)) continue;
    if ((b & IND_CELL_BEFORE) && above) b |= IND_MORE_BEFORE;
    if ((b & IND_CELL_AFTER) && below) b |= IND_MORE_AFTER;
  }
  mark(f, FI_SCROLL_ARROWS);
}

}  // namespace

extern "C" {

void edit_ind_init_screen(void) {
  scr_record *s = exe_current_screen();
  if (screen_off(s)) return;
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table[i];
    if (!e || !e->field || e != &e->field->elems[0]) continue;
    if (edit_shift_rec(e->field)) edit_shift_ind_init(e->field);
    if (e->field->scroll) edit_scroll_ind_init(e->field);
  }
}

void edit_shift_ind_init(fld_record *f) {
  fld_shift_info *sh = edit_shift_rec(f);
  if (!sh || !f->n_elems) return;
  std::fill(std::begin(sh->ind), std::end(sh->ind), uint8_t(0));
  if (sh->incr == 0) return;
  if (sh->flags & 0x01) {
    if (f->n_elems == 1 || f->elems[0].col == f->elems[1].col) {
      sh->scale_pos = IND_SCALE_NONE;
      mark(f, FI_SHIFT_SCALE);
    } else {
      sh->flags &= static_cast<uint8_t>(~0x01);
    }
    return;
  }
  if (!(opt(OPT_IND_OPTIONS) & IND_SHIFT)) return;
  for (int i = 0; i < f->n_elems && i < 255; ++i) {
    const fld_element &e = f->elems[i];
    if (disp_cell_free(f->screen, e.row, e.col - 1)) sh->ind[i] |= IND_CELL_BEFORE;
    if (disp_cell_free(f->screen, e.row, e.col + f->length)) sh->ind[i] |= IND_CELL_AFTER;
  }
}

void edit_scroll_ind_init(fld_record *f) {
  fld_scroll_info *sc = f ? f->scroll : nullptr;
  if (!sc || !f->n_elems || screen_off(f->screen)) return;
  std::fill(std::begin(sc->ind), std::end(sc->ind), uint8_t(0));
  sc->scale_pos = 0;
  if (scale_style(f)) {
    sc->scale_pos = IND_SCALE_NONE;
    if (stacked(f)) mark(f, FI_SCROLL_RECOMPUTE);
    else sc->scflags &= static_cast<uint8_t>(~SC_SCALE);
    return;
  }
  if (!(opt(OPT_IND_OPTIONS) & IND_SCROLL) || (sc->scflags & SC_NO_INDICATORS)) return;
  const fld_element &first = f->elems[0], &last = f->elems[f->n_elems - 1];
  auto row_free = [&](int row, int col) {
    return disp_cell_free(f->screen, row, col - 1) && disp_cell_free(f->screen, row, col) &&
           disp_cell_free(f->screen, row, col + 1);
  };
  for (int i = 0; i < f->length && i < 255; ++i) {
    if (row_free(first.row - 1, first.col + i)) sc->ind[i] |= IND_CELL_BEFORE;
    if (row_free(last.row + 1, last.col + i)) sc->ind[i] |= IND_CELL_AFTER;
  }
  mark(f, FI_SCROLL_RECOMPUTE);
}

void edit_shift_ind_update(fld_record *f) {
  // Under lowered markers the elements are still repainted and a scale
  // still follows the offset; only the arrows wait.
  fld_shift_info *sh = edit_shift_rec(f);
  if (!sh || !f->screen || sh->incr == 0 || f->length >= sh->max_length) return;
  if (!(sh->flags & 0x01)) {
    for (int i = 0; i < f->n_elems; ++i) {
      edit_shift_ind_elem(&f->elems[i]);
      disp_mark_element(&f->elems[i]);
    }
    return;
  }
  const int display = f->length, range = sh->max_length - f->length;
  int pos = IND_SCALE_NONE;
  if (display >= 2) pos = std::clamp(((display - 3) * sh->offset + range / 2) / range, 0, 254);
  sh->scale_pos = static_cast<uint8_t>(pos);
  mark(f, FI_SHIFT_SCALE);
}

void edit_shift_ind_elem(fld_element *e) {
  fld_record *f = e ? e->field : nullptr;
  fld_shift_info *sh = f ? edit_shift_rec(f) : nullptr;
  if (!sh || opt(OPT_IND_OPTIONS) == 0 || screen_off(f->screen) || sh->incr == 0) return;
  const int i = static_cast<int>(e - f->elems);
  if (i < 0 || i >= 255) return;
  uint8_t &b = sh->ind[i];
  b = static_cast<uint8_t>(b & ~(IND_MORE_BEFORE | IND_MORE_AFTER));
  const bool shown = !blank(e);
  const bool right = e->eflags[2] & EF2_RIGHT;
  const int total = sh->max_length;
  // A text shorter than the shift length (a NUL before it) reads as blanks.
  const int have = e->text ? static_cast<int>(strnlen(e->text, size_t(total))) : 0;
  auto ch = [&](int k) { return k < have ? e->text[k] : ' '; };
  if ((b & IND_CELL_BEFORE) && shown) {
    int hidden = sh->offset;
    if (right) {
      int lead = 0;
      while (lead < total && ch(lead) == ' ') ++lead;
      hidden -= lead;
    }
    if (hidden > 0) b |= IND_MORE_BEFORE;
  }
  if ((b & IND_CELL_AFTER) && shown) {
    const int from = sh->offset + f->length;
    int end = total;
    if (!right)
      while (end > from && ch(end - 1) == ' ') --end;
    if (end - from > 0) b |= IND_MORE_AFTER;
  }
  mark(f, FI_SHIFT_ARROWS);
}

void edit_scroll_ind_mark(fld_element *e) {
  // Marking goes on under lowered markers: the recompute then only asks for
  // a redraw.
  fld_record *f = e ? e->field : nullptr;
  if (!f || !f->screen) return;
  if (fld_scroll_info *sc = f->scroll) {
    if (sc->scflags & SC_NO_INDICATORS) return;
    for (fld_scroll_info *r : ring_of(sc)) mark(r->field, FI_SCROLL_RECOMPUTE);
    return;
  }
  mark(f, FI_SCROLL_DRAW);
}

void edit_scroll_ind_update(fld_record *f) {
  if (!f) return;
  if (!f->scroll || screen_off(f->screen)) {
    mark(f, FI_SCROLL_DRAW);
    return;
  }
  for (fld_scroll_info *r : ring_of(f->scroll)) update_ring_member(r);
}

}  // extern "C"
