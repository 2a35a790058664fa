// Zoom windows: opening the built-in zoom screen over the form, copying the
// zoomed arrays into it and closing it again.
#include <algorithm>
#include <cstring>

#include "display/builtin_images.h"
#include "display/display.h"
#include "display/zoom_internal.h"
#include "executive/exe_internal.h"
#include "executive/field_values.h"
#include "executive/navigation.h"
#include "executive/screen_open.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/screen_upkeep.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "foundation/runtime_options.h"
#include "screen/colours.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace fd = fw::display;

namespace {

// When the OPT_ZW_BORDSTYLE option has this value, zoom_build_window leaves the window's own
// sflags2 alone and keeps the border attribute it took from the form beneath.
constexpr int kKeepBorderStyle = 0xFFFE;

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }

// Edits a copy keeps: what shows the data the same way; the rest (names,
// functions, help) belongs to the underlying field.
bool kept_type(int type) {
  switch (type) {
    case 45: case 52: case 55: case 56: case 57: case 62: case 64: case 83: case 84:
    case 101: case 97: case 12: case 43: return true;
    default: return false;
  }
}

// The arrays a zoom shows, left to right (by base field number).
std::vector<fld_record *> arrays_shown(fld_record *field, const zoom_geometry *g) {
  std::vector<fld_record *> out;
  if ((g->kind & ZOOM_PARALLEL) && field->scroll && !fd::zoom_one_row(field)) {
    fld_scroll_info *s = field->scroll;
    do {
      out.push_back(s->field);
      s = s->ring_next;
    } while (s && s != field->scroll && out.size() < 255);
    std::sort(out.begin(), out.end(),
              [](fld_record *a, fld_record *b) { return fd::zoom_base_number(a) < fd::zoom_base_number(b); });
  } else {
    out.push_back(field);
  }
  return out;
}

// Builds a blank copy whose elements sit one below the other from row 1, all at col. Rows and
// length go into 8-bit members, so callers must keep both within 255. On failure the half-built
// record is freed and null comes back.
fld_record *new_copy(scr_record *window, const fld_record *src, int rows, int length, int col) {
  // Each element holds the whole data, however much of it shows.
  const int buffer = std::max(length, fd::zoom_data_length(src));
  auto *f = static_cast<fld_record *>(obj_new(OBJ_FIELD, window));
  if (!f) return nullptr;
  f->length = static_cast<uint8_t>(length);
  f->n_elems = static_cast<uint8_t>(rows);
  f->widget_type = src->widget_type;
  f->elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element) * rows));
  if (!f->elems) {
    fld_free_record(f);
    return nullptr;
  }
  for (int i = 0; i < rows; ++i) {
    fld_element &e = f->elems[i];
    e.row = static_cast<uint8_t>(1 + i);
    e.col = static_cast<uint8_t>(col);
    e.attr = src->elems[0].attr;
    e.shown_attr = src->elems[0].shown_attr;
    std::memcpy(e.eflags, src->elems[0].eflags, 4);
    e.field = f;
    // The zeroed extra byte stays the terminator, because the fill with spaces below covers just
    // the first buffer bytes.
    e.text = static_cast<char *>(mem_zalloc(buffer + 1));
    if (!e.text) {
      fld_free_record(f);
      return nullptr;
    }
    std::memset(e.text, ' ', buffer);
  }
  return f;
}

}  // namespace

namespace fw::display {

ZoomProcess &zoom_process() {
  static ZoomProcess p;
  return p;
}

// The result points into the chain's vector, so it must not be kept across a push, an erase or
// zoom_raise.
ZoomWindow *zoom_window_of(const scr_record *window) {
  for (ZoomWindow &z : zoom_process().chain)
    if (z.window == window) return &z;
  return nullptr;
}

// A field 10 wide that shifts over 40 characters gives 40; without a shift record, or with a shift
// length no greater than the shown one, the shown length counts.
int zoom_data_length(const fld_record *f) {
  const fld_shift_info *sh = edit_shift_rec(f);
  return sh && sh->max_length > f->length ? sh->max_length : f->length;
}

int zoom_array_max(const fld_record *f) { return f->scroll ? f->scroll->max_occurs : f->n_elems; }

int zoom_base_number(const fld_record *f) { return f->n_elems ? f->elems[0].number : 0; }

}  // namespace fw::display

extern "C" {

// The edits are packed one after another, each opening with its own length byte and then its type,
// and a zero length ends the list. Having no edits, or none worth keeping, counts as success and
// leaves the copy's edits alone; -1 means that storing the kept ones failed.
int zoom_filter_edits(fld_record *copy, const fld_record *source, int rows, int length_changed) {
  const uint8_t *packed = ext_edits_of(&const_cast<fld_record *>(source)->ext);
  if (!packed) return 0;
  const int wt = source->widget_type;
  std::vector<uint8_t> kept;
  for (const uint8_t *p = packed; *p; p += *p) {
    const int len = p[0], type = p[1];
    if (len < 2 || !kept_type(type)) continue;
    if (type == ED_PI && len > 2) {
      const int key = p[2];
      if (key == 15 || key == 16) continue;
      // Key 13 survives a changed row count unless the source is a list or multiline widget; key
      // 14 below survives only when the length is unchanged.
      if (key == 13 && !(rows == source->n_elems || (wt != WT_LIST && wt != WT_MULTILINE))) continue;
      if (key == 14 && length_changed) continue;
    }
    kept.insert(kept.end(), p, p + len);
  }
  if (kept.empty()) return 0;
  // The zero length byte that ends the list was not copied by the loop, so it is added here.
  kept.push_back(0);
  return ext_edits_replace(&copy->ext, kept.data(), static_cast<int>(kept.size())) == 0 ? 0 : -1;
}

// Returns 0 for a null field or one that already scrolls, and -1 for a field that cannot shift or
// whose scroll record cannot be made.
int zoom_make_scrollable(fld_record *field) {
  if (!field || field->scroll) return 0;
  const fld_shift_info *sh = edit_shift_rec(field);
  if (!sh || sh->incr == 0) return -1;
  // The onscreen occurrences become the array: nothing more is held.
  fld_scroll_info *sc = fld_make_scrolling(field, field->n_elems, 0, field->n_elems);
  if (!sc) return -1;
  // Puts the text now on screen into the new store, from which a zoom copy sharing that store will
  // load its rows.
  scrl_store_visible(sc);
  return 0;
}

// Expects a window holding nothing but its button, the window's entry already at the back of the
// chain, and the available lines set in building. Any failure returns -3 and leaves the partly
// filled window for zoom_build_window to close.
int zoom_build_fields(scr_record *window, fld_record *field, const zoom_geometry *g, int width) {
  fd::ZoomProcess &zp = fd::zoom_process();
  if (!window || window->n_elems != 1) return -3;
  fld_element *button = window->elem_table[0];
  const bool one_row = fd::zoom_one_row(field);
  const int L = one_row ? 1 : zp.building.avail_lines;
  const int max = fd::zoom_array_max(field);
  // With 24 lines, an array of 20 shows all 20 rows, while one of 21 is paged with 19 rows; the
  // button goes to row 22 either way. For a grid column L is 1, and L - 4 turns into a huge
  // unsigned number, so it is never paged.
  const bool paged = static_cast<unsigned>(max) > static_cast<unsigned>(L - 4);
  const int rows = one_row ? 1 : std::max(1, paged ? L - 5 : max);
  std::vector<fld_record *> arrays = arrays_shown(field, g);
  const int n = static_cast<int>(arrays.size());
  std::vector<fld_record *> copies;
  // The largest in-use count among the arrays limits the top occurrence of every copy, so
  // synchronised copies of unequal fill still page together.
  int used = 0;
  for (fld_record *src : arrays)
    if (src->scroll) used = std::max(used, scrl_count_used_of(src->scroll));
  int col = 2;
  for (fld_record *src : arrays) {
    int length = src->length;
    if (g->kind & ZOOM_WIDEN) length = fd::zoom_data_length(src);
    else if (src == field) length = src->length + (g->wide_width - g->narrow_width);
    // Keeps the copy inside the window and within the 8-bit length: at width 40 and column 30, at
    // most 9 characters show. Whatever is cut off is reached by the shift added below.
    length = std::clamp(length, 1, std::max(1, std::min(255, width - col - 1)));
    fld_record *copy = new_copy(window, src, rows, length, col);
    if (!copy) return -3;
    copies.push_back(copy);
    if (zoom_filter_edits(copy, src, rows, length != src->length) != 0 || scr_append_elements(window, copy) != 0)
      return -3;
    if (length < fd::zoom_data_length(src)) edit_fld_add_shift(copy, fd::zoom_data_length(src), 1);
    if (src->scroll) {
      fld_scroll_info *sc = fld_make_scrolling(copy, src->scroll->max_occurs, src->scroll->scflags, src->scroll->incr);
      if (!sc || edit_scroll_store_share(sc, src->scroll) != 0) return -3;
      // The last page is full of what the ring holds: when every
      // occurrence in use fits, the window shows them all from the first.
      const int last = std::min(src->scroll->max_occurs, used);
      // With 10 rows, 25 occurrences in use and a maximum of 100, the top can be at most 16, so a
      // source scrolled to 20 opens at 16. With 5 in use the limit would be negative and becomes
      // 1.
      sc->top_occ = std::clamp(src->scroll->top_occ, 1, std::max(1, last - rows + 1));
      if (copies.size() > 1) {
        fld_scroll_info *first = copies.front()->scroll;
        fld_scroll_info *prev = copies[copies.size() - 2]->scroll;
        // The ring is closed again after every added copy: the previous one leads to the new one,
        // which leads back to the first.
        prev->ring_next = sc;
        sc->ring_next = first;
      }
    }
    col += zoom_marker_width(src) + length + 1;
  }
  // Element numbers run across the rows, so TAB moves along a row; the
  // button comes last, below the arrays.
  std::vector<fld_element *> order;
  for (int i = 0; i < rows; ++i)
    for (int a = 0; a < n; ++a) order.push_back(&copies[size_t(a)]->elems[i]);
  order.push_back(button);
  // The table is rewritten in place, so the new order must have exactly as many entries as the
  // window has elements.
  if (order.size() != window->n_elems) return -3;
  for (size_t i = 0; i < order.size(); ++i) window->elem_table[i] = order[i];
  const int button_row = paged ? L - 2 : rows + 2;
  edit_fld_fset(button->field, FD_LINE, std::max(0, std::min(button_row, window->rows - 1)));
  edit_fld_fset(button->field, FD_COLM, std::max(1, col - 9));
  scr_renumber(window);
  // Renumbering has changed the element numbers, so the name index is built afresh afterwards.
  window->name_index_count = -1;
  edit_name_index_build(window);
  fd::ZoomWindow &z = zp.chain.back();
  // Copies and sources run in step: the same index gives a copy and its underlying array. A source
  // is null when the array does not scroll, and the sync functions skip such pairs.
  z.copies = copies;
  for (fld_record *src : arrays) z.sources.push_back(src->scroll);
  return 0;
}

// Works from building, which zoom_open must have filled. Returns 0 with the zoom window current
// and on the chain, or -3 with nothing added to the chain.
int zoom_build_window(fld_record *field, int kind, int narrow_width, int wide_width, int height) {
  fd::ZoomProcess &zp = fd::zoom_process();
  scr_record *under = exe_current_screen();
  // While this is set zoom_close_all returns at once, so opening the screen cannot close the zoom
  // windows already there.
  zp.opening = true;
  exe_system_window(1);
  const int r = sm_d_at_cur(disp_zoomform_image);
  zp.opening = false;
  scr_record *s = exe_current_screen();
  if (r != 0 || !s || s == under) return -3;
  if (s->n_elems != 1) {
    sm_close_screen();
    return -3;
  }
  s->sflags |= SF_DIALOG;
  zoom_geometry g{};
  g.kind = kind;
  g.narrow_width = narrow_width;
  g.wide_width = wide_width;
  g.height = height;
  g.first_shown = zp.building.first_shown;
  // The window grows to its size first, so every copy fits as it is placed.
  exe_screen_resize(s, std::max<int>(height, s->rows), std::max<int>(wide_width, s->cols));
  s->attr = under->attr;
  s->border_attr = under->border_attr;
  const int style = opt(OPT_ZW_BORDSTYLE);
  if (style != kKeepBorderStyle) {
    // The low four bits come from the option and the rest are fixed: style 3 gives 0x93.
    s->sflags2 = static_cast<uint8_t>((style & 0x0F) | 0x90);
    s->border_attr = static_cast<uint32_t>(opt(OPT_ZW_BORDATT));
  }
  fd::ZoomWindow z;
  z.window = s;
  // The entry goes on the chain before the fields are built, since zoom_build_fields records the
  // copies in the back entry and zoom_close_top takes that entry off if it fails.
  zp.chain.push_back(z);
  if (zoom_build_fields(s, field, &g, wide_width) != 0) {
    zoom_close_top();
    return -3;
  }
  // The first resize could only enlarge the window; this one brings it to the exact size, now that
  // the fields are placed.
  exe_screen_resize(s, height, wide_width);
  const int row = s->win_row, col = s->win_col;
  exe_viewport_set(s, row, col, height, wide_width, 0, 0);
  disp_dirty_window(s);
  fd::ZoomWindow &top = zp.chain.back();
  top.st = zp.building;
  s->sflags |= SF_ZOOM;
  // When zooming from a zoom window, the form at the bottom already carries this flag, so the
  // window between does not get it.
  if (under && !(under->sflags & SF_ZOOM)) under->sflags |= SF_HAS_ZOOMS;
  edit_ind_init_screen();
  // The scrolling copies are still blank here; this loads their rows from the shared stores.
  zoom_sync();
  if (!top.copies.empty()) edit_scroll_ind_update(top.copies.front());
  scr_colors_refresh(s);
  return 0;
}

// Returns 1 with the cursor in the new window, or the negative code of zoom_build_window after
// putting the form back as it was.
int zoom_open(fld_record *field, int occurrence, int offset, const zoom_geometry *g) {
  fd::ZoomProcess &zp = fd::zoom_process();
  scr_record *under = exe_current_screen();
  zoom_state &b = zp.building;
  b = zoom_state{};
  // Setting the system-window flag hands back its former value, so it is read by setting 0 and
  // then restored.
  b.saved_system = exe_system_window(0);
  exe_system_window(b.saved_system);
  b.underlying = under;
  // A zoom from within a zoom window still refers to the form at the bottom and to that form's
  // system-window flag, so leaving any window of the chain leads to the form.
  if (const fd::ZoomWindow *z = fd::zoom_window_of(under)) {
    b.underlying = z->st.underlying;
    b.saved_system = z->st.saved_system;
    b.source_held = field->scroll ? field->scroll->store[SCRL_W_HELD] : field->n_elems;
  }
  b.ring = field->scroll;
  b.held_before = field->scroll ? field->scroll->store[SCRL_W_HELD] : field->n_elems;
  // Windows are raised over each other, so each keeps what the ring held
  // before the first zoom.
  if (!zp.chain.empty()) b.held_before = zp.chain.front().st.held_before;
  b.arrays_in_ring = g->arrays;
  b.first_index = (g->kind & ZOOM_PARALLEL) ? 1 : g->first_index;
  b.arrays_shown = (g->kind & ZOOM_PARALLEL) ? g->arrays : 1;
  b.first_shown = (g->kind & ZOOM_PARALLEL) ? g->first_shown : field->scroll;
  b.saved_cursor[0] = under && under->cur_elem ? under->cur_elem->number : 0;
  b.saved_cursor[1] = fd::zoom_base_number(field);
  b.saved_cursor[2] = occurrence;
  b.saved_cursor[3] = offset;
  zoom_available_area(&b.avail_lines, &b.avail_cols);
  const int top_before = field->scroll ? field->scroll->top_occ : 1;
  const int r = zoom_build_window(field, g->kind, g->narrow_width, g->wide_width, g->height);
  if (r != 0) {
    // The underlying array shows what it showed, and the flag comes back.
    if (field->scroll) {
      field->scroll->top_occ = top_before;
      scrl_ring_load_visible(field->scroll);
    }
    // When the first zoom fails, zoom_close_top may have set this flag from an entry whose state
    // was still empty, so it is set again from building.
    exe_system_window(b.saved_system);
    if (under) exe_set_current_screen(under);
    return r;
  }
  fd::ZoomWindow &z = zp.chain.back();
  // The cursor goes to the copy of the zoomed array at the same place.
  size_t index = 0;
  for (size_t i = 0; i < z.sources.size(); ++i)
    if (z.sources[i] == field->scroll || (!field->scroll && i == 0)) index = i;
  z.zoomed_field = fd::zoom_base_number(field);
  z.zoomed_occ = occurrence > 0 ? occurrence : 1;
  if (index < z.copies.size())
    sm_o_off_gofield(z.copies[index]->elems[0].number, z.zoomed_occ, offset > 0 ? offset : 0);
  return 1;
}

// Does not save what was typed in the copies: callers run zoom_sync_back first when that data must
// survive. Returns 0 when no zoom window is open.
int zoom_close_top(void) {
  fd::ZoomProcess &zp = fd::zoom_process();
  if (zp.chain.empty()) return 0;
  fd::ZoomWindow z = zp.chain.back();
  zp.chain.pop_back();
  // The copies give the shared stores back untouched.
  for (fld_record *c : z.copies)
    if (c->scroll) c->scroll->ring_next = c->scroll;
  for (fld_record *c : z.copies)
    if (c->scroll) edit_scroll_store_release(c->scroll);
  scr_record *w = z.window;
  if (w) {
    w->sflags &= ~SF_ZOOM;
    // The window comes off the top of the stack, where it sits.
    exe_set_current_screen(exe_top_screen());
    const int old = exe_system_window(1);
    if (exe_top_screen() == w) sm_close_screen();
    exe_system_window(old);
  }
  scr_record *under = z.st.underlying;
  // The form's mark and the system-window flag change back only with the last window; until then
  // the remaining zoom windows still need them.
  if (zp.chain.empty()) {
    if (under) under->sflags &= ~SF_HAS_ZOOMS;
    exe_system_window(z.st.saved_system);
  }
  return 1;
}

}  // extern "C"
