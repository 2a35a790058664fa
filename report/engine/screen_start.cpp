// The second half of a report screen's start: the empty first row and
// column trimmed away, the cell size, and the colour types of a report.
#include <cstdio>
#include <cstdlib>

#include "report/engine/rw_props.h"
#include "report/engine/screen_tree.h"
#include "screen/edits.h"

namespace {

rw_screen_node *node_of(scr_record *screen) {
  return screen ? reinterpret_cast<rw_screen_node *>(ext_find(&screen->ext, EXT_RW_SCREEN)) : nullptr;
}

// A screen kept without presentation geometry.
bool character_mode(const scr_record *s) { return s->wkind == 1; }

int pi_int(ext_node *const *list, int attribute) {
  const char *t = reinterpret_cast<const char *>(ext_pi_get(list, attribute, nullptr));
  return t ? std::atoi(t) : 0;
}

// Adds `by` to a presentation attribute that is present, written as "%d"
// (positions) or "%.2f" (start and end cells).
void pi_add(ext_node **list, int attribute, double by, bool cells) {
  const char *t = reinterpret_cast<const char *>(ext_pi_get(list, attribute, nullptr));
  if (!t || by == 0) return;
  char text[64];
  if (cells) {
    std::snprintf(text, sizeof text, "%.2f", std::strtod(t, nullptr) + by);
  } else {
    std::snprintf(text, sizeof text, "%d", std::atoi(t) + static_cast<int>(by));
  }
  ext_pi_set(list, attribute, 1, text);
}

struct Steps {
  int row, col;     // presentation steps; 0 once cancelled
  bool compatible;  // presentation positions move too
};

// Whether any field, display text or box (separators aside) sits in row 0
// or column 0: each cancels its step.
void cancel_steps(scr_record *s, Steps &st) {
  auto seen = [&](int row, int col) {
    if (row == 0) st.row = 0;
    if (col == 0) st.col = 0;
    return st.row == 0 && st.col == 0;
  };
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table ? s->elem_table[i] : nullptr;
    if (e && seen(e->row, e->col)) return;
  }
  for (obj_display_text *t = s->texts; t; t = t->next)
    if (seen(t->row, t->col)) return;
  for (obj_box *b = s->boxes; b; b = b->next)
    if (!(b->bflags & BF_LAYOUT) && seen(b->top, b->left)) return;
}

void move_pi(ext_node **list, const Steps &st, bool box) {
  if (!st.compatible) return;
  if (st.row) {
    pi_add(list, 42, st.row, false);
    pi_add(list, 16, -1, true);
    if (box) {
      pi_add(list, 46, st.row, false);
      pi_add(list, 37, -1, true);
    }
  }
  if (st.col) {
    pi_add(list, 41, st.col, false);
    pi_add(list, 15, -1, true);
    if (box) {
      pi_add(list, 47, st.col, false);
      pi_add(list, 38, -1, true);
    }
  }
}

void move_all(scr_record *s, const Steps &st) {
  const int dr = st.row ? 1 : 0, dc = st.col ? 1 : 0;
  // A separator on the first row or column (the check passes over them)
  // stays there rather than wrapping to 255.
  auto up = [](uint8_t v, int d) { return static_cast<uint8_t>(v >= d ? v - d : 0); };
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table ? s->elem_table[i] : nullptr;
    if (!e) continue;
    e->row = up(e->row, dr);
    e->col = up(e->col, dc);
  }
  // A field's presentation positions are the field's, whatever its elements.
  for (uint32_t i = 0; i < s->n_elems; ++i) {
    fld_element *e = s->elem_table ? s->elem_table[i] : nullptr;
    if (e && e->field && e->field->elems == e) move_pi(&e->field->ext, st, false);
  }
  for (obj_display_text *t = s->texts; t; t = t->next) {
    t->row = up(t->row, dr);
    t->col = up(t->col, dc);
    move_pi(&t->ext, st, false);
  }
  for (obj_box *b = s->boxes; b; b = b->next) {
    b->top = up(b->top, dr);
    b->bottom = up(b->bottom, dr);
    b->left = up(b->left, dc);
    b->right = up(b->right, dc);
    move_pi(&b->ext, st, true);
  }
}

// Once per screen and never in design mode: a layout drawn from row 1 and
// column 1 prints from the page's first line and column.
void trim_first_row_and_column(scr_record *s, rw_screen_node *n) {
  if (n->trimmed || (s->sflags & SF_RW_DESIGN)) return;
  n->trimmed = 1;
  Steps st{-1, -1, (s->sflags & SF_RW_OLD_COMPATIBLE) != 0};
  if (!character_mode(s)) {
    st.row = -pi_int(&s->ext, 45);
    st.col = -pi_int(&s->ext, 44);
  }
  cancel_steps(s, st);
  if (st.row || st.col) move_all(s, st);
}

}  // namespace

extern "C" {

void rw_screen_started(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  if (!n) return;
  trim_first_row_and_column(screen, n);
  rw_screen_recompute_cell(screen);
  const uint8_t report_colours = 2;
  ext_edit_set(&screen->ext, ED_BG_COLOR, &report_colours, 1);
  ext_edit_set(&screen->ext, ED_BORDER_FG, &report_colours, 1);
}

int rw_format_wants_image_files(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  return n && (n->open_flags & 0x2000) ? 1 : 0;
}

int rw_format_wants_image_data(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  return n && (n->open_flags & 0x8000) ? 1 : 0;
}

void **rw_format_image_cache(scr_record *screen) {
  rw_screen_node *n = node_of(screen);
  return n ? &n->image_cache : nullptr;
}

}  // extern "C"
