// Field geometry changes: placement, spacing, display and data length,
// number of onscreen elements and scale ends. Every change works on the
// field record and its screen's element table and leaves the field as it was
// when it fails. Internal calls (other parts of the engine laying fields out)
// skip the checks against the screen's size and the presentation notices.
#include <cstring>
#include <vector>

#include "display/scales.h"
#include "display/display.h"
#include "display/tab_cards.h"
#include "display/tab_decks.h"
#include "executive/field_values.h"
#include "executive/groups_selection.h"
#include "executive/scroll_arrays.h"
#include "executive/window_stack.h"
#include "executive/scroll_store.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_field.h"
#include "screen/sync_tview.h"
#include "screen/texts_boxes.h"

namespace {

using namespace fw::props;

// Presentation notices; internal calls send none.
void notice(bool internal, int code, int arg, void *data) {
  if (pi_notify_hook && !internal) pi_notify_hook(code, arg, data);
}
constexpr uint16_t kShifting = 0x0001;
// state_flags: the store was reloaded / the shift indicators are due.
constexpr uint16_t kStoreReloaded = 0x0020, kShiftIndicators = 0x0100;

fld_shift_info *shift_node(fld_record *f) {
  return reinterpret_cast<fld_shift_info *>(ext_find(&f->ext, EXT_SHIFT));
}

int data_length(fld_record *f) {
  fld_shift_info *sh = (f->tag_bits & kShifting) ? shift_node(f) : nullptr;
  return sh ? sh->max_length : f->length;
}

void drop_shift(fld_record *f) {
  fld_ext_remove(f, EXT_SHIFT, 1);
  f->tag_bits &= static_cast<uint16_t>(~kShifting);
}

// Current steps between consecutive elements: one row down for a single one.
void steps(const fld_record *f, int *row_step, int *col_step) {
  *row_step = 1;
  *col_step = 0;
  if (f->n_elems > 1) {
    *row_step = f->elems[1].row - f->elems[0].row;
    *col_step = f->elems[1].col - f->elems[0].col;
  }
}

void mark_widget(fld_record *f) {
  f->state_flags |= FS_REDISPLAY;
  for (int i = 0; i < f->n_elems; ++i) scr_mark_element(&f->elems[i]);
}

// Shows occurrence `occ` of a scrolling field in its element `element`.
void scroll_into_view(fld_record *f, int occ, int element) {
  fld_scroll_info *sc = f->scroll;
  if (!sc) return;
  int top = occ - element + 1;
  if (top < 1) top = 1;
  scrl_form_set_top(f->screen, f->elems[0].number, top, -1);
}

int place(fld_record *f, int code, int value, bool internal) {
  // A tab card's tab is placed by its deck's layout, never on its own.
  if (f->widget_type == WT_TAB_CARD) return 0;
  int r0 = f->elems[0].row, c0 = f->elems[0].col, rs = 0, cs = 0;
  steps(f, &rs, &cs);
  switch (code) {
    case FD_LINE:
      if (value == r0) return 0;
      r0 = value;
      break;
    case FD_COLM:
      if (value == c0) return 0;
      c0 = value;
      break;
    case kFdHoff:
      rs = 0;
      cs = value + f->length;
      break;
    case kFdVoff:
      if (value <= 0) return -1;
      rs = value;
      cs = 0;
      break;
  }
  int n = f->n_elems;
  int last_row = r0 + (n - 1) * rs, last_end = c0 + (n - 1) * cs + f->length;
  if (!pi_notify_hook && f->screen && !internal) {
    if ((code == FD_LINE || code == kFdVoff) && last_row >= f->screen->rows) return -1;
    if ((code == FD_COLM || code == kFdHoff) && last_end > f->screen->cols) return -1;
  }
  if (last_row > 255 || last_end > 255 || r0 < 0 || c0 < 0) return -1;
  scr_record *s = f->screen;
  if (pi_notify_hook) {
    notice(internal, PI_N_ARRAY_MOVE, 0, f);
    if (s) s->sflags |= SF_GEOMETRY_CHANGED;
  }
  mark_widget(f);
  for (int i = 0; i < n; ++i) {
    f->elems[i].row = static_cast<uint8_t>(r0 + i * rs);
    f->elems[i].col = static_cast<uint8_t>(c0 + i * cs);
  }
  // The cursor stands in the field: the next flush places it anew.
  if (s && s->cur_elem && s->cur_elem->field == f) s->sflags |= SF_KEY_CONSUMED;
  mark_widget(f);
  if (!pi_notify_hook && !(f->state_flags & FS_MOVING)) tab_rehome_widget(f, 0);
  return 0;
}

// Gives every element a data buffer of n characters, keeping the text.
int realloc_data(fld_record *f, int n, bool internal) {
  std::vector<char *> bufs(f->n_elems, nullptr);
  for (auto &b : bufs) {
    b = static_cast<char *>(sm_fmalloc(n + 1));
    if (!b) {
      for (char *p : bufs) sm_ffree(p);
      return -1;
    }
  }
  int old = data_length(f);
  notice(internal, PI_N_FIELD_DISPLAY_LENGTH, old, f);
  for (int i = 0; i < f->n_elems; ++i) {
    char *b = bufs[i];
    std::memset(b, ' ', n);
    b[n] = '\0';
    if (f->elems[i].text) {
      int keep = old < n ? old : n;
      std::memcpy(b, f->elems[i].text, keep);
      sm_ffree(f->elems[i].text);
    }
    f->elems[i].text = b;
  }
  return 0;
}

int total_length(fld_record *f, int value, bool scale, bool internal) {
  if (value <= 0 || value > 255) return -1;
  if (!scale && value < f->length) return -1;
  if (!scale && value == data_length(f)) {
    if (value == f->length && (f->tag_bits & kShifting)) drop_shift(f);
    return 0;
  }
  if (value != f->length && !(f->tag_bits & kShifting)) {
    if (edit_fld_add_shift(f, f->length, scale ? 0 : 1) < 0) return -1;
  }
  if (realloc_data(f, value, internal) < 0) return -1;
  if (fld_shift_info *sh = (f->tag_bits & kShifting) ? shift_node(f) : nullptr) {
    sh->max_length = static_cast<uint8_t>(value);
    if (sh->offset > value - f->length) sh->offset = 0;
  }
  if (!scale && value == f->length) drop_shift(f);
  return 0;
}

// A tab card's tab is as long as the card: its deck lays the tabs out anew.
void relayout_deck(fld_record *f) {
  if (f->widget_type != WT_TAB_CARD) return;
  if (obj_box *deck = tab_deck_of_card(f)) tab_layout_deck(deck);
}

int display_length(fld_record *f, int value, bool internal) {
  if (value <= 0) return -1;
  if (f->widget_type == WT_RADIO || f->widget_type == WT_CHECK) value += 4;
  if (value > 255) return -1;
  if (value == f->length) return 0;
  notice(internal, PI_N_FIELD_LENGTH, 0, f);
  fld_shift_info *sh = (f->tag_bits & kShifting) ? shift_node(f) : nullptr;
  if (sh && !(sh->incr && value >= sh->max_length)) {
    f->length = static_cast<uint8_t>(value);  // the data keeps its length
    if (sh->offset > sh->max_length - value) sh->offset = 0;
    relayout_deck(f);
    return 0;
  }
  if (realloc_data(f, value, internal) < 0) return -1;
  f->length = static_cast<uint8_t>(value);
  if (sh) drop_shift(f);
  relayout_deck(f);
  return 0;
}

// Rebuilds the screen's element table around the field's new element array.
// A scrolling field keeps its occurrences: the shown ones go to the store
// first and the new elements show the occurrences that follow.
int element_count(fld_record *f, int n, bool internal) {
  if (n <= 0 || n > 255) return -1;
  if (n == f->n_elems) return 0;
  scr_record *s = f->screen;
  int rs = 0, cs = 0;
  steps(f, &rs, &cs);
  if (f->n_elems == 1) rs = 1;
  int r0 = f->elems[0].row, c0 = f->elems[0].col;
  if (pi_notify_hook) {
    notice(internal, PI_N_FIELD_REPLACED, f->n_elems, f);
  } else if (s && !internal && (r0 + (n - 1) * rs >= s->rows || c0 + (n - 1) * cs + f->length > s->cols)) {
    return -1;
  }
  if (r0 + (n - 1) * rs > 255 || c0 + (n - 1) * cs > 255) return -1;
  int len = data_length(f);
  auto *elems = static_cast<fld_element *>(mem_zalloc(sizeof(fld_element) * n));
  if (!elems) return -1;
  int kept = n < f->n_elems ? n : f->n_elems;
  for (int i = kept; i < n; ++i) {
    elems[i].text = static_cast<char *>(sm_fmalloc(len + 1));
    if (!elems[i].text) {
      for (int j = kept; j < i; ++j) sm_ffree(elems[j].text);
      sm_ffree(elems);
      return -1;
    }
  }
  size_t others = 0;
  if (s)
    for (uint32_t i = 0; i < s->n_elems; ++i)
      if (s->elem_table[i]->field != f) ++others;
  fld_element **table = nullptr;
  if (s) {
    table = static_cast<fld_element **>(sm_fmalloc(sizeof(fld_element *) * (others + n)));
    if (!table) {
      for (int j = kept; j < n; ++j) sm_ffree(elems[j].text);
      sm_ffree(elems);
      return -1;
    }
  }
  // The cursor leaves the field while its elements are remade and comes
  // back to the same occurrence afterwards; the popup forgets the field.
  int cur_index = -1, cur_occ = 0;
  for (int i = 0; i < f->n_elems; ++i)
    if (s && s->cur_elem == &f->elems[i]) cur_index = i;
  if (cur_index >= 0) {
    cur_occ = f->scroll ? (f->scroll->top_occ > 0 ? f->scroll->top_occ : 1) + cur_index : cur_index + 1;
    s->cur_elem = nullptr;
  }
  disp_popup_forget(f);
  if (f->scroll) scrl_store_visible(f->scroll);
  for (int i = 0; i < kept; ++i) elems[i] = f->elems[i];
  for (int i = kept; i < n; ++i) {
    char *text = elems[i].text;
    elems[i] = f->elems[0];
    elems[i].text = text;
    std::memset(text, ' ', len);
    text[len] = '\0';
    elems[i].row = static_cast<uint8_t>(r0 + i * rs);
    elems[i].col = static_cast<uint8_t>(c0 + i * cs);
    // None of the state an occurrence carries (see the saved form).
    elems[i].eflags[0] &= static_cast<uint8_t>(~0x60);
    elems[i].eflags[2] &= static_cast<uint8_t>(~0x90);
    elems[i].eflags[3] &= static_cast<uint8_t>(~0x0F);
    elems[i].override_attr = 0;
  }
  // The other fields' elements are picked out while this field's old ones
  // can still be told apart: once freed, their memory says nothing.
  size_t k = 0;
  if (s)
    for (uint32_t i = 0; i < s->n_elems; ++i)
      if (s->elem_table[i]->field != f) table[k++] = s->elem_table[i];
  for (int i = kept; i < f->n_elems; ++i) sm_ffree(f->elems[i].text);
  sm_ffree(f->elems);
  f->elems = elems;
  f->n_elems = static_cast<uint8_t>(n);
  for (int i = 0; i < n; ++i) f->elems[i].field = f;
  if (s) {
    for (int i = 0; i < n; ++i) table[k++] = &f->elems[i];
    sm_ffree(s->elem_table);
    s->elem_table = table;
    s->n_elems = static_cast<uint32_t>(k);
    s->sflags |= SF_GEOMETRY_CHANGED;
    scr_renumber(s);
  }
  if (fld_scroll_info *sc = f->scroll) {
    // The array leaves its synchronised ring while it is resized and joins
    // it again at its place in the element order.
    grp_sync *ring = sc->sync;
    if (ring || sc->ring_next != sc) grp_sync_detach(f);
    if (sc->max_occurs < n) sc->max_occurs = n;
    if (ring) grp_sync_attach(ring, f);
    const int used = scrl_count_used_of(sc);
    scrl_store_hold(sc, used > n ? used : n);
    scrl_load_visible(sc);
    f->state_flags |= kStoreReloaded;
    if (s) s->sflags |= SF_REDISPLAY;
  }
  // The shift record keeps its settings; the indicators of the new elements
  // are worked out at the next refresh.
  if (f->tag_bits & kShifting) f->state_flags |= kShiftIndicators;
  mark_widget(f);
  if (cur_index >= 0) {
    int at = cur_index + 1;
    if (cur_occ > at) at = cur_occ;
    if (at > n) {
      scroll_into_view(f, cur_occ, n);
      at = n;
    }
    s->cur_elem = &f->elems[at - 1];
    if (s->cur_elem_no) s->cur_elem_no = s->cur_elem->number;
  }
  if (!pi_notify_hook) tab_rehome_widget(f, 0);
  return 0;
}

}  // namespace

extern "C" {

int edit_fld_add_shift(fld_record *f, int max_length, int incr) {
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_new(EXT_SHIFT, sizeof(fld_shift_info)));
  if (!sh) return -1;
  sh->max_length = static_cast<uint8_t>(max_length);
  sh->incr = static_cast<uint8_t>(incr);
  if (!fld_ext_add(f, &sh->node)) {
    sm_ffree(sh);
    return -1;
  }
  f->tag_bits |= kShifting;
  edit_shift_ind_init(f);
  return 0;
}

int edit_fld_fset_worker(fld_record *f, int code, int value, int internal_call) {
  const bool internal = internal_call != 0;
  if (!f || !f->n_elems || value < 0) return -1;
  bool scale = f->widget_type == WT_HSCALE || f->widget_type == WT_VSCALE;
  int rc = -1;
  switch (code) {
    case FD_LINE:
    case FD_COLM:
    case kFdHoff:
    case kFdVoff:
      if (scale && (code == kFdHoff || code == kFdVoff)) return -1;
      rc = place(f, code, value, internal);
      break;
    case kFdLeng:
      rc = scale ? total_length(f, value, true, internal) : display_length(f, value, internal);
      break;
    case kFdShLeng:
      rc = scale ? -1 : total_length(f, value, false, internal);
      break;
    case FD_ASIZE:
      rc = scale ? -1 : element_count(f, value, internal);
      break;
    case kFdEline: {
      if (f->widget_type != WT_VSCALE) return -1;
      if (f->screen && !internal && value >= f->screen->rows) return -1;
      int rows = value + 1 - f->elems[0].row;
      if (rows <= 0) return -1;
      // A vertical scale keeps its track rows in its settings.
      if (rows == scale_rows(f)) {
        rc = 0;
      } else {
        mark_widget(f);
        rc = scale_set_rows(f, rows);
        mark_widget(f);
      }
      break;
    }
    case kFdEcolm: {
      if (f->widget_type != WT_HSCALE) return -1;
      if (f->screen && !internal && value >= f->screen->cols) return -1;
      int len = value + 1 - f->elems[0].col;
      if (len <= 0) return -1;
      rc = total_length(f, len, true, internal);
      if (rc == 0 && len != f->length) rc = realloc_data(f, len, internal);
      if (rc == 0) {
        f->length = static_cast<uint8_t>(len);
        drop_shift(f);
      }
      break;
    }
    default:
      return -1;
  }
  if (rc == 0) {
    f->state_flags |= FS_REDISPLAY;
    // The cells beside and around the field changed: its indicators are
    // prepared again.
    if (edit_shift_rec(f)) {
      edit_shift_ind_init(f);
      edit_shift_ind_update(f);
    }
    if (f->scroll) edit_scroll_ind_init(f);
  }
  return rc;
}

int edit_fld_fset(fld_record *field, int code, int value) {
  // In character mode the group selection marks stand in the layout: they
  // come down around the change and go up at the new places.
  scr_record *s = exe_current_screen();
  const bool marks = !pi_notify_hook && field && s && field->screen == s && !(s->sflags & SF_MARKS_DOWN);
  if (marks) edit_group_marks_down();
  const int rc = edit_fld_fset_worker(field, code, value, 1);
  if (marks) edit_group_marks_up();
  return rc;
}

}  // extern "C"
