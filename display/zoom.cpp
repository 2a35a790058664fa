// Zoom windows: choosing what a zoom shows and the chain of open zoom windows.
#include "display/zoom_internal.h"

#include "display/display.h"
#include "display/video.h"
#include "executive/colon_expansion.h"
#include "executive/exe_internal.h"
#include "executive/navigation.h"
#include "executive/scroll_store.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/runtime_options.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace fd = fw::display;

namespace {

int opt(int n) { return sm_option(n, RT_OPTION_QUERY); }
int data_length(const fld_record *f) { return fd::zoom_data_length(f); }
int array_max(const fld_record *f) { return fd::zoom_array_max(f); }
int base_number(const fld_record *f) { return fd::zoom_base_number(f); }

const fld_group_link *group_link(const fld_record *f) {
  ext_node *n = ext_find(&const_cast<fld_record *>(f)->ext, EXT_GROUP_LINK);
  return reinterpret_cast<const fld_group_link *>(n);
}

// Raises the zoom window at chain position k and puts the cursor on its copy
// of an underlying array, at an occurrence (0: the window's own) and offset.
int raise_showing(size_t k, fld_scroll_info *src, int occurrence, int offset) {
  zoom_sync_back();
  fd::ZoomWindow *z = fd::zoom_raise(k);
  if (!z) return 0;
  size_t copy = 0;
  for (size_t i = 0; i < z->sources.size(); ++i)
    if (z->sources[i] == src) copy = i;
  if (copy >= z->copies.size()) return 0;
  zoom_sync();
  exe_system_window(1);
  scr_record *was = exe_current_screen();
  exe_set_current_screen(z->window);
  if (was && was != z->window) disp_emphasis_switch(z->window, was);
  sm_o_off_gofield(z->copies[copy]->elems[0].number, occurrence > 0 ? occurrence : 1, offset > 0 ? offset : 0);
  return 1;
}

}  // namespace

extern "C" {

scr_record *zoom_top(void) {
  const auto &chain = fd::zoom_process().chain;
  return chain.empty() ? nullptr : chain.back().window;
}
void zoom_reset(void) { fd::zoom_process() = fd::ZoomProcess{}; }

void zoom_available_area(int *lines, int *cols) {
  if (opt(OPT_ZM_DISPLAY)) {
    *lines = 254;
    *cols = 254;
  } else if (pi_notify_hook && exe_display_lines() == 254 && exe_display_cols() == 254) {
    *lines = 30;
    *cols = 80;
  } else {
    // The menu bar's row is the engine's own.
    *lines = exe_display_lines() - (pi_notify_hook ? 0 : disp_first_row);
    *cols = exe_display_cols();
  }
}

int zoom_marker_width(const fld_record *field) {
  const fld_group_link *link = group_link(field);
  if (!link || !link->group) return 0;
  // The marks a selection group reserves are its edit of type 55.
  int width = 0;
  if (!ext_edit_data(&link->group->ext, 55, &width)) return 0;
  return width + 2;
}

int zoom_kind(const fld_record *field) {
  int lines = 0, cols = 0;
  zoom_available_area(&lines, &cols);
  int kind = 0;
  const int sc = opt(OPT_ZM_SC_OPTIONS);
  const fld_scroll_info *sr = field->scroll;
  scr_record *cur = exe_current_screen();
  const bool scroll_zoom = sc != ZM_NOSCROLL && sr && sr->incr != 0 && sr->max_occurs >= field->n_elems &&
                           !(cur && (cur->sflags & SF_ZOOM)) && !fd::zoom_one_row(field);
  if (scroll_zoom) {
    if ((sc & ZM_PARALLEL) && sr->ring_next && sr->ring_next != sr) kind = ZOOM_SCROLL | ZOOM_PARALLEL;
    else if (sr->max_occurs != static_cast<int>(field->n_elems)) kind = ZOOM_SCROLL;
  }
  const int shown = field->length;
  if (data_length(field) > shown && shown + zoom_marker_width(field) < cols - 4) {
    if (sc & ZM_1STEP) kind |= ZOOM_WIDEN;
    if (kind == 0) kind = opt(OPT_ZM_SH_OPTIONS);
  }
  return kind;
}

int zoom_layout(int kind, const fld_record *field, zoom_geometry *g) {
  int lines = 0, cols = 0;
  zoom_available_area(&lines, &cols);
  // Attributes that take a screen position need a cell each side as well.
  const int frame = fd::term().text_video ? 5 : 3;
  auto widths = [&](const fld_record *f, int *narrow, int *wide) {
    const int mark = zoom_marker_width(f);
    *narrow += f->length + mark + 1;
    *wide += data_length(f) + mark + 1;
  };
  g->narrow_width = g->wide_width = frame;
  g->arrays = 1;
  g->first_index = 1;
  g->first_shown = field->scroll;
  if ((kind & ZOOM_PARALLEL) && field->scroll && !fd::zoom_one_row(field)) {
    g->arrays = 0;
    const fld_scroll_info *s = field->scroll;
    do {
      const fld_record *f = s->field;
      ++g->arrays;
      widths(f, &g->narrow_width, &g->wide_width);
      if (base_number(f) < base_number(g->first_shown->field)) g->first_shown = const_cast<fld_scroll_info *>(s);
      s = s->ring_next;
    } while (s && s != field->scroll);
    // Positions count from the leftmost array, by base field number.
    g->first_index = 1;
    for (s = field->scroll->ring_next; s && s != field->scroll; s = s->ring_next)
      if (base_number(s->field) < base_number(field)) ++g->first_index;
  } else {
    widths(field, &g->narrow_width, &g->wide_width);
  }
  if (g->narrow_width > cols && g->arrays > 1) {
    g->narrow_width = g->wide_width = frame;
    widths(field, &g->narrow_width, &g->wide_width);
    g->arrays = 1;
    g->first_index = 1;
    g->first_shown = field->scroll;
    kind &= ~ZOOM_PARALLEL;
  }
  int width = g->wide_width;
  if (kind & ZOOM_PARALLEL) {
    if (g->wide_width > cols) {
      width = g->narrow_width + data_length(field) - field->length;
      g->wide_width = width;
    } else {
      kind |= ZOOM_WIDEN;
    }
  }
  g->wide_width = width < cols ? width : cols;
  const int max = array_max(field);
  g->height = fd::zoom_one_row(field) ? 5 : max + 4 < lines ? max + 4 : lines;
  g->kind = kind;
  return kind;
}

int zoom_start(int field, int occurrence) {
  scr_record *s = exe_current_screen();
  if (!s || field < 1 || field > static_cast<int>(s->n_elems) || !s->elem_table[field - 1]) {
    sm_ferr_reset(SM_FNUM, nullptr);
    return -1;
  }
  fld_record *f = s->elem_table[field - 1]->field;
  if (!f || occurrence < 0 || occurrence > array_max(f)) {
    sm_ferr_reset(SM_FNUM, nullptr);
    return -1;
  }
  if (s->sflags & SF_SYSMENU_WIN) return 0;
  if (group_link(f)) return 0;  // selection fields are not zoomed
  if (pi_notify_hook && (s->elem_table[field - 1]->eflags[1] & 0x40)) return 0;
  fd::ZoomProcess &zp = fd::zoom_process();
  fd::ZoomWindow *inside = fd::zoom_window_of(s);
  if (!inside) {
    const int kind = zoom_kind(f);
    if (kind == 0) return 0;
    // A shifting field is zoomed as an array of its onscreen occurrences.
    if (!f->scroll && zoom_make_scrollable(f) != 0) return 0;
    const int offset = sm_sh_off();
    zoom_geometry g{};
    zoom_layout(kind, f, &g);
    return zoom_open(f, occurrence, offset, &g);
  }
  // Inside a zoom window: a single array goes back to the parallel window
  // below; a parallel window opens (or raises) the single array.
  const int offset = sm_sh_off();
  const size_t at = static_cast<size_t>(inside - zp.chain.data());
  if (inside->copies.size() <= 1) {
    if (at == 0 || zp.chain[at - 1].copies.size() <= 1) return 0;
    // Back to the parallel window below, at this array's place; this
    // window stays, to be raised again by the next ZOOM there.
    fld_scroll_info *src = inside->sources.empty() ? nullptr : inside->sources[0];
    return raise_showing(at - 1, src, occurrence, offset);
  }
  const int arrays = static_cast<int>(inside->copies.size());
  const int index = (field - 1) % arrays;
  fld_scroll_info *src = inside->sources[size_t(index)];
  if (!src) return 0;
  // A single-array window of that array below this one is raised.
  for (size_t k = 0; k < at; ++k)
    if (zp.chain[k].copies.size() == 1 && zp.chain[k].sources[0] == src)
      return raise_showing(k, src, occurrence, offset);
  zoom_sync_back();
  fld_record *under = src->field;
  zoom_geometry g{};
  zoom_layout(ZOOM_SCROLL | (under->length < data_length(under) ? ZOOM_WIDEN : 0), under, &g);
  g.kind &= ~ZOOM_PARALLEL;
  const int occ = occurrence > 0 ? occurrence : 1;
  return zoom_open(under, occ, offset, &g);
}

}  // extern "C"
