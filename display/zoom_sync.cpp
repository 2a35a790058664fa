// Zoom windows: keeping their data and the underlying arrays' alike, moving
// between a zoom window and the form under it, and closing zoom windows.
#include <algorithm>

#include "display/display.h"
#include "display/zoom_internal.h"
#include "executive/exe_internal.h"
#include "executive/field_ref.h"
#include "executive/navigation.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "screen/objects.h"

namespace fd = fw::display;

namespace {

// Where the cursor of a zoom window lies in the underlying data.
struct Place {
  fld_scroll_info *source = nullptr;
  int occurrence = 0;
  int offset = 0;
};

// The held and in-use counts move with the data between arrays sharing one
// store; the store itself stays the owner's.
void take_counts(fld_scroll_info *to, const fld_scroll_info *from) {
  for (int i = SCRL_W_HELD; i <= SCRL_W_FLAGS; ++i) to->store[i] = from->store[i];
}

int top_of(const fld_scroll_info *sc) { return sc->top_occ > 0 ? sc->top_occ : 1; }

// Form flags a zoom window takes over from the form current at a sync:
// cursor off (0x800) and menu mode (0x02).
constexpr uint32_t kCarriedFlags = 0x800 | 0x02;

// How many occurrences the underlying ring keeps when zoom windows close:
// what is in use, what it held before, and the cursor's occurrence, but no
// more than it holds now.
int count_to_keep(fld_scroll_info *ring, int before, int cursor_occ) {
  const int held = ring->store[SCRL_W_HELD];
  return std::min(std::max({edit_sync_num_occurrences(ring), before, cursor_occ}), held);
}

void hold_ring(fld_scroll_info *ring, int keep) {
  if (keep < ring->store[SCRL_W_HELD])
    for (fld_scroll_info *r : fw::exe::scroll_ring(ring)) scrl_store_hold(r, keep);
  scrl_ring_load_visible(ring);
  edit_scroll_ind_update(ring->field);
}

// The copy (index into the window's arrays) and row an element of a zoom
// window stands for; false for the button.
bool copy_of(const fd::ZoomWindow &z, const fld_element *e, size_t *index, int *row) {
  if (!e) return false;
  for (size_t i = 0; i < z.copies.size(); ++i)
    if (e->field == z.copies[i]) {
      *index = i;
      *row = static_cast<int>(e - z.copies[i]->elems);
      return true;
    }
  return false;
}

bool cursor_place(const fd::ZoomWindow &z, Place *out) {
  size_t i = 0;
  int row = 0;
  scr_record *w = z.window;
  if (!w || !copy_of(z, w->cur_elem, &i, &row)) return false;
  fld_record *c = z.copies[i];
  out->source = z.sources[i];
  out->occurrence = c->scroll ? top_of(c->scroll) + row : row + 1;
  const fld_shift_info *sh = edit_shift_rec(c);
  out->offset = c->cursor_offset + (sh ? sh->offset : 0);
  return out->source != nullptr;
}

// The topmost zoom window showing an underlying array, or null.
fd::ZoomWindow *window_showing(const fld_scroll_info *source, size_t *copy) {
  auto &chain = fd::zoom_process().chain;
  for (size_t k = chain.size(); k-- > 0;)
    for (size_t i = 0; i < chain[k].sources.size(); ++i)
      if (chain[k].sources[i] == source) {
        *copy = i;
        return &chain[k];
      }
  return nullptr;
}

// Makes a screen current and puts the cursor on an array's occurrence.
void go_to(scr_record *screen, fld_record *field, int occurrence, int offset) {
  if (!screen || !field || !field->n_elems) return;
  scr_record *was = exe_current_screen();
  exe_set_current_screen(screen);
  // The window taking the cursor shows as the active one.
  if (was && was != screen) disp_emphasis_switch(screen, was);
  sm_o_off_gofield(field->elems[0].number, occurrence > 0 ? occurrence : 1, offset > 0 ? offset : 0);
}

void enter_window(fd::ZoomWindow &z, size_t copy, int occurrence, int offset) {
  zoom_sync();
  exe_system_window(1);
  go_to(z.window, z.copies[copy], occurrence, offset);
}

}  // namespace

namespace fw::display {

ZoomWindow *zoom_raise(size_t index) {
  auto &chain = zoom_process().chain;
  if (index >= chain.size()) return nullptr;
  if (index + 1 < chain.size()) {
    ZoomWindow z = chain[index];
    chain.erase(chain.begin() + static_cast<std::ptrdiff_t>(index));
    chain.push_back(z);
  }
  scr_record *w = chain.back().window;
  if (w && exe_top_screen() != w) {
    fw::exe::unlink_window(w);
    exe_window_relink(w);
    w->sflags |= SF_CHANGED_WHOLE;
    disp_dirty_window(w);
  }
  return &chain.back();
}

}  // namespace fw::display

extern "C" {

int zoom_sync(void) {
  auto &chain = fd::zoom_process().chain;
  if (chain.empty()) return 0;
  // Every zoom window shows the cursor and the menu mode as the form that
  // was current when this began.
  const scr_record *from = exe_current_screen();
  const uint32_t carried = from ? from->sflags & kCarriedFlags : 0;
  std::vector<fld_scroll_info *> stored;
  for (fd::ZoomWindow &z : chain) {
    for (size_t i = 0; i < z.copies.size(); ++i) {
      fld_scroll_info *src = z.sources[i], *c = z.copies[i]->scroll;
      if (!src || !c) continue;
      if (std::find(stored.begin(), stored.end(), src) == stored.end()) {
        scrl_store_visible(src);
        stored.push_back(src);
      }
      // The window's rows are held, so that each of them can take data.
      const int rows = std::min<int>(z.copies[i]->n_elems, src->max_occurs);
      if (src->store[SCRL_W_HELD] < rows) scrl_ring_alloc(src, rows);
      const int held = src->store[SCRL_W_HELD];
      if (c->store[SCRL_W_HELD] != held && pi_notify_hook) {
        // A display driver keeps its own count of the copy's rows.
        pi_notify_hook(PI_N_SCROLL_BATCH2, 1, nullptr);
        c->store[SCRL_W_HELD] = held;
        pi_notify_hook(PI_N_OCC_COUNT, held, &z.copies[i]->elems[0]);
        pi_notify_hook(PI_N_SCROLL_BATCH2, 0, nullptr);
      }
      take_counts(c, src);
      c->store[SCRL_W_FLAGS] &= ~SCRL_EXACT;
      scrl_load_visible(c);
    }
    if (z.window) z.window->sflags = (z.window->sflags & ~kCarriedFlags) | carried;
  }
  return 1;
}

void zoom_sync_back(void) {
  auto &chain = fd::zoom_process().chain;
  std::vector<fld_scroll_info *> loaded;
  for (size_t k = chain.size(); k-- > 0;) {
    fd::ZoomWindow &z = chain[k];
    for (size_t i = 0; i < z.copies.size(); ++i) {
      fld_record *f = z.copies[i];
      fld_scroll_info *src = z.sources[i], *c = f->scroll;
      if (!src || !c) continue;
      // Rows typed beyond what is held make the store grow to them.
      int last = 0;
      for (int r = 0; r < f->n_elems; ++r)
        for (int j = 0; j < f->length && f->elems[r].text[j]; ++j)
          if (f->elems[r].text[j] != ' ') {
            last = r + 1;
            break;
          }
      const int need = std::min(top_of(c) + last - 1, c->max_occurs);
      if (last && need > c->store[SCRL_W_HELD]) scrl_store_hold(c, need);
      scrl_store_visible(c);
      if (c->store[SCRL_W_HELD] >= src->store[SCRL_W_HELD]) take_counts(src, c);
      if (std::find(loaded.begin(), loaded.end(), src) == loaded.end()) loaded.push_back(src);
    }
  }
  for (fld_scroll_info *src : loaded) {
    scrl_load_visible(src);
    edit_scroll_ind_update(src->field);
  }
}

int zoom_leave_to_form(void) {
  scr_record *s = exe_current_screen();
  fd::ZoomWindow *z = fd::zoom_window_of(s);
  Place p;
  if (!z || !cursor_place(*z, &p)) return 0;
  const zoom_state st = z->st;
  zoom_sync_back();
  go_to(st.underlying, p.source->field, p.occurrence, p.offset);
  exe_system_window(st.saved_system);
  return 1;
}

int zoom_reenter(void) {
  scr_record *s = exe_current_screen();
  auto &chain = fd::zoom_process().chain;
  if (!s || !(s->sflags & SF_HAS_ZOOMS) || chain.empty()) return 0;
  fld_scroll_info *source = s->cur_elem ? s->cur_elem->field->scroll : nullptr;
  size_t copy = 0;
  fd::ZoomWindow *z = source ? window_showing(source, &copy) : nullptr;
  if (!z) {
    zoom_close_all();
    return 1;
  }
  // A window under another zoom window comes up to take the cursor.
  z = fd::zoom_raise(static_cast<size_t>(z - chain.data()));
  enter_window(*z, copy, sm_occur_no(), sm_sh_off());
  return 1;
}

int zoom_refresh(void) {
  auto &chain = fd::zoom_process().chain;
  if (chain.empty()) return 0;
  fd::ZoomWindow &top = chain.back();
  const zoom_state st = top.st;
  Place p;
  if (!cursor_place(top, &p)) {
    p.source = st.ring;
    p.occurrence = st.saved_cursor[2];
    p.offset = st.saved_cursor[3];
  }
  zoom_sync_back();
  size_t copy = 0;
  fd::ZoomWindow *below = nullptr;
  for (size_t k = chain.size() - 1; k-- > 0 && !below && p.source;)
    for (size_t i = 0; i < chain[k].sources.size(); ++i)
      if (chain[k].sources[i] == p.source) {
        below = &chain[k];
        copy = i;
        break;
      }
  if (below) {
    // A lower zoom window showing the array takes the cursor; the ring
    // gives back what the top window made it hold.
    scr_record *window = below->window;
    const int keep = st.ring ? count_to_keep(st.ring, st.source_held, p.occurrence) : 0;
    zoom_close_top();
    const size_t at = static_cast<size_t>(fd::zoom_window_of(window) - chain.data());
    below = fd::zoom_raise(at);
    if (st.ring) hold_ring(st.ring, keep);
    if (below) {
      enter_window(*below, copy, p.occurrence, p.offset);
      if (below->copies[copy]->scroll) edit_scroll_ind_update(below->copies[copy]);
    }
    return 1;
  }
  zoom_close_all();
  if (p.source) go_to(st.underlying, p.source->field, p.occurrence, p.offset);
  return 1;
}

int zoom_close_all(void) {
  fd::ZoomProcess &zp = fd::zoom_process();
  if (zp.opening) return 0;
  if (zp.chain.empty()) {
    if (scr_record *s = exe_current_screen()) s->sflags &= ~SF_HAS_ZOOMS;
    return 0;
  }
  const zoom_state st = zp.chain.front().st;
  zoom_sync_back();
  while (!zp.chain.empty()) zoom_close_top();
  // The ring keeps what is in use and what it held before, not the rows a
  // zoom window made it hold.
  if (fld_scroll_info *ring = st.ring) hold_ring(ring, count_to_keep(ring, st.held_before, st.saved_cursor[2]));
  if (st.underlying && exe_current_screen() != st.underlying && exe_top_screen() == st.underlying)
    exe_set_current_screen(st.underlying);
  return 1;
}

scr_record *zoom_underlying_form(scr_record *form, int *field, int *occurrence) {
  fd::ZoomWindow *z = fd::zoom_window_of(form);
  Place p;
  if (!z || !cursor_place(*z, &p)) return form;
  fld_record *f = p.source->field;
  const int row = p.occurrence - top_of(p.source);
  if (field) *field = (row >= 0 && row < f->n_elems) ? f->elems[row].number : fd::zoom_base_number(f);
  if (occurrence) *occurrence = p.occurrence;
  return z->st.underlying;
}

fld_element *zoom_element_to_underlying(fld_element *element) {
  if (!element) return nullptr;
  for (fd::ZoomWindow &z : fd::zoom_process().chain) {
    size_t i = 0;
    int row = 0;
    if (!copy_of(z, element, &i, &row) || !z.sources[i]) continue;
    fld_record *c = z.copies[i], *f = z.sources[i]->field;
    const int occ = (c->scroll ? top_of(c->scroll) : 1) + row;
    const int at = occ - top_of(z.sources[i]);
    return (at >= 0 && at < f->n_elems) ? &f->elems[at] : &f->elems[0];
  }
  return element;
}

fld_record *zoom_underlying_to_element(fld_element *element) {
  if (!element || !element->field || !element->field->scroll) return nullptr;
  size_t copy = 0;
  fd::ZoomWindow *z = window_showing(element->field->scroll, &copy);
  return z ? z->copies[copy] : nullptr;
}

}  // extern "C"
