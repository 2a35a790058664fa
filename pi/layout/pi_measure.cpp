// The measuring pass: after a layout every native window is moved to where
// the layout put its object, and what the driver then has (positions and
// sizes in driver units, positions and end points in grid units) is stored
// as the objects' attributes for the next layout. Also the driver's note
// for an object and the re-ordering of a screen's elements by position.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "display/grid_descriptor.h"
#include "display/tab_decks.h"
#include "foundation/hooks/report_writer.h"
#include "pi/access/screens.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_ops.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// A result of 0 means success for the position, size and rectangle requests in this code, but for
// PI_OP_FORM_HAS_WINDOW it means there is no window.
int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

void write_units(void *object, int attribute, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  if (ext_node **list = object ? obj_ext_of(object) : nullptr) ext_pi_set(list, attribute, 1, text);
}

// A grid-unit attribute is rewritten only when its value in driver units
// differs from the new one.
void write_grid(pi_form_rec *f, void *object, int attribute, int value, int vertical) {
  const int cell = vertical ? f->cell_height : f->cell_width;
  ext_node **list = object ? obj_ext_of(object) : nullptr;
  // A cell size of zero or less would break the division below, so the attribute then stays as it
  // was.
  if (cell <= 0 || !list) return;
  int flag = 0;
  const uint8_t *present = ext_pi_get(list, attribute, &flag);
  if (present && pi_attr_driver_units(f, reinterpret_cast<const char *>(present), vertical) == value) return;
  char text[24];
  // Two decimals are kept: 20 units at a cell width of 8 become "2.50", at 7 they become "2.86".
  // Rounding is one reason the comparison above is made in driver units and not on the text.
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value) / cell);
  ext_pi_set(list, attribute, 1, text);
}

void write_start(pi_form_rec *f, void *object, int x, int y) {
  write_grid(f, object, 15, x, 0);
  write_grid(f, object, 16, y, 1);
}

bool shows_all(pi_field_node *n) { return n->slots && n->slots[0].element && pi_widget_shows_all_occurrences(&n->slots[0]); }

// The margin is the area's own x offset plus the origin the driver reports, or the offset alone if
// that request fails. measure_field uses this one value both horizontally and vertically.
int area_margin(pi_field_node *n) {
  if (!n->area) return 0;
  int m = n->area->offset_x;
  pi_geometry_request origin{n->area, 0, 0};
  if (drv(PI_OP_AREA_ORIGIN, 0, &origin) == 0) m += origin.x;
  return m;
}

// Moves one element's window to (x, y) when it is elsewhere.
void place_element(pi_field_rec *r, int x, int y) {
  pi_geometry_request pos{r, 0, 0};
  if (drv(PI_OP_WIDGET_GET_POS, 0, &pos) == 0 && pos.x == x && pos.y == y) return;
  pi_geometry_request to{r, static_cast<int16_t>(x), static_cast<int16_t>(y)};
  drv(PI_OP_WIDGET_SET_POS, 0, &to);
}

// Stores the first occurrence's place and size, moves the area, then the occurrences, and last
// reports the covered rectangle to the area. Attributes are written before any window moves, so
// they hold the layout's position even if a later driver call fails.
void measure_field(pi_form_rec *form, fld_record *f) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n || !n->slots || !n->slots[0].element) return;
  const int wk = n->slots[0].widget_kind;
  if (wk == PI_WK_NONE || wk == PI_WK_GRID_CELL) return;
  const bool all = shows_all(n);
  const bool horizontal = f->n_elems > 1 && pi_field_horizontal(f);
  // Later occurrences are placed one by one only if each has its own widget and the spacing isn't
  // negative; otherwise just the first is placed.
  const bool stepped = !all && n->spacing >= 0;
  int w = 0, h = 0;
  if (pi_field_measured_size(n, &w, &h) != 0) return;
  n->stored_x = n->x;
  n->stored_y = n->y;
  n->stored_width = static_cast<int16_t>(w);
  n->stored_height = static_cast<int16_t>(h);
  write_units(f, 41, n->x);
  write_units(f, 42, n->y);
  write_units(f, 39, w);
  write_units(f, 40, h);
  pi_object_note(&f->ext, &n->slots[0], w, h);
  write_start(form, f, n->x, n->y);
  int m = 0;
  if (n->area) {
    m = area_margin(n);
    // The area starts one margin before the field, so the widget itself lands on n->x, n->y.
    pi_area_request q{n->area, static_cast<int16_t>(n->x - m), static_cast<int16_t>(n->y - m), 0, 0};
    if (drv(PI_OP_AREA_SIZE, 0, &q) != 0) return;
  }
  place_element(&n->slots[0], n->x, n->y);
  int x = n->x, y = n->y;
  if (stepped) {
    for (int i = 1; i < f->n_elems; ++i) {
      pi_field_rec *prev = &n->slots[i - 1], *r = &n->slots[i];
      if (!r->element) continue;
      pi_size_request ps{prev, 0, 0};
      // Each step depends on the previous widget's real size. With y 10, heights of 20 and spacing
      // 4, the occurrences go to 10, 34 and 58. If the size is unknown, this occurrence isn't
      // moved and x and y don't advance.
      if (drv(PI_OP_WIDGET_GET_SIZE, prev->widget_kind, &ps) != 0) continue;
      if (horizontal) x += ps.width_or_rows + n->spacing;
      else y += ps.height_or_cols + n->spacing;
      place_element(r, x, y);
    }
  }
  if (n->area) {
    // The bounds start inverted at the 16-bit limits, so x1 stays above x2 when no occurrence
    // could be measured, and the area is then not invalidated.
    int x1 = 0x7FFF, y1 = 0x7FFF, x2 = -0x8000, y2 = -0x8000;
    // A widget that shows all occurrences has its whole extent in slot 0.
    const int count = all ? 1 : f->n_elems;
    for (int i = 0; i < count; ++i) {
      pi_field_rec *r = &n->slots[i];
      if (!r->element) continue;
      pi_size_request s{r, 0, 0};
      pi_geometry_request p{r, 0, 0};
      if (drv(PI_OP_WIDGET_GET_POS, 0, &p) != 0 || drv(PI_OP_WIDGET_GET_SIZE, r->widget_kind, &s) != 0) continue;
      x1 = std::min<int>(x1, p.x), y1 = std::min<int>(y1, p.y);
      x2 = std::max<int>(x2, p.x + s.width_or_rows), y2 = std::max<int>(y2, p.y + s.height_or_cols);
    }
    if (x1 <= x2) {
      // The rectangle is widened by the margin on all sides: x from 10 to 110 with margin 3 gives
      // a start of 7 and a width of 106.
      pi_area_request q{n->area, static_cast<int16_t>(x1 - m), static_cast<int16_t>(y1 - m),
                        static_cast<int16_t>(x2 - x1 + 2 * m), static_cast<int16_t>(y2 - y1 + 2 * m)};
      drv(PI_OP_AREA_INVALIDATE, 0, &q);
    }
  }
}

void measure_text(pi_form_rec *form, obj_display_text *t) {
  pi_label_rec *l = pi_label_record(t);
  if (!l) return;
  pi_geometry_request pos{l, 0, 0};
  if (drv(PI_OP_LABEL_GET_POS, 0, &pos) != 0) return;
  // After a move, pos takes the requested place without asking the driver again, and that place is
  // what gets stored below.
  if (pos.x != l->x || pos.y != l->y) {
    pi_geometry_request to{l, l->x, l->y};
    drv(PI_OP_LABEL_SET_POS, 0, &to);
    pos.x = l->x, pos.y = l->y;
  }
  pi_geometry_request size{l, 0, 0};
  if (drv(PI_OP_LABEL_GET_SIZE, 0, &size) != 0) return;
  l->stored_x = pos.x, l->stored_y = pos.y;
  l->stored_width = size.x, l->stored_height = size.y;
  write_units(t, 41, pos.x);
  write_units(t, 42, pos.y);
  write_units(t, 39, size.x);
  write_units(t, 40, size.y);
  pi_object_note_of(OBJ_TEXT, &t->ext, l, size.x, size.y);
  write_start(form, t, pos.x, pos.y);
}

// A grid's size comes from the driver, while other boxes are defined by their end points from the
// layout. That is why the two store different attributes.
void measure_box(pi_form_rec *form, obj_box *b) {
  pi_box_rec *r = pi_graphic_record(b);
  if (!r) return;
  pi_box_rect_request rect{};
  rect.box = r;
  if (drv(PI_OP_BOX_GET_RECT, 0, &rect) != 0) return;
  const bool grid = r->kind == PI_GK_GRID;
  // End points are inclusive, so x 10 and end_x 19 give a width of 10. For a grid, w and h are the
  // driver's own values, so only a changed position can trigger the placing below.
  const int w = grid ? rect.width : r->end_x - r->x + 1, h = grid ? rect.height : r->end_y - r->y + 1;
  if (rect.x != r->x || rect.y != r->y || rect.width != w || rect.height != h) drv(PI_OP_BOX_PLACE, r->kind, r);
  r->stored_x = r->x, r->stored_y = r->y;
  write_units(b, 41, r->x);
  write_units(b, 42, r->y);
  if (grid) {
    r->stored_grid_width = static_cast<int16_t>(rect.width);
    r->stored_grid_height = static_cast<int16_t>(rect.height);
    write_units(b, 39, rect.width);
    write_units(b, 40, rect.height);
    pi_object_note_of(OBJ_BOX, &b->ext, r, rect.width, rect.height);
  } else {
    r->stored_end_x = r->end_x, r->stored_end_y = r->end_y;
    write_units(b, 47, r->end_x);
    write_units(b, 46, r->end_y);
  }
  write_start(form, b, r->x, r->y);
  if (!grid) {
    // The grid-unit end is the edge just past the box: end_x 79 with a cell width of 8 is written
    // as "10.00".
    write_grid(form, b, 38, r->end_x + 1, 0);
    write_grid(form, b, 37, r->end_y + 1, 1);
  }
}

// Callback for scr_walk; data is the form handed over by pi_measure_form. Failures within one
// object aren't reported, and the result is 0 in every case.
int measure_object(int kind, void *object, void *data) {
  auto *form = static_cast<pi_form_rec *>(data);
  switch (kind) {
    case OBJ_FIELD: measure_field(form, static_cast<fld_record *>(object)); break;
    case OBJ_TEXT: measure_text(form, static_cast<obj_display_text *>(object)); break;
    case OBJ_BOX: measure_box(form, static_cast<obj_box *>(object)); break;
    default: break;
  }
  return 0;
}

// ---- sorting ----

struct SortEntry {
  fld_element *element;
  int32_t x, y, occurrence, grid, column;
};

// Numbers boxes from 1 in screen order, leaving 0 for a box that isn't found.
int box_number(scr_record *s, obj_box *box) {
  int n = 0;
  for (obj_box *b = pi_screen_first_box(s); b; b = pi_box_next(b)) {
    ++n;
    if (b == box) return n;
  }
  return 0;
}

obj_box *grid_of_member(scr_record *s, fld_record *f) {
  for (obj_box *b = pi_screen_first_box(s); b; b = pi_box_next(b)) {
    if (pi_graphic_kind(b) != PI_GK_GRID) continue;
    const int count = grid_member_count(b);
    for (int i = 1; i <= count; ++i)
      if (grid_member_at(b, i) == f) return b;
  }
  return nullptr;
}

// Whichever branch is taken, exactly one entry per occurrence is added; pi_sort_elements compares
// the total with the screen's element count.
void sort_entries_of(scr_record *s, fld_record *f, std::vector<SortEntry> &out) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  const int count = f->n_elems;
  int wk = n && n->slots ? n->slots[0].widget_kind : PI_WK_NONE;
  obj_box *grid = nullptr;
  if (wk == PI_WK_NONE && n) {
    grid = grid_of_member(s, f);
    if (!grid && f->widget_type != WT_TAB_CARD) wk = PI_WK_TEXT;  // a plain widget
  }
  if (n && wk != PI_WK_NONE && wk != PI_WK_GRID_CELL && n->slots && n->slots[0].element) {
    pi_size_request size{&n->slots[0], 0, 0};
    int w = n->width, h = n->height;
    if (drv(PI_OP_WIDGET_GET_SIZE, wk, &size) == 0) w = size.width_or_rows, h = size.height_or_cols;
    int dx = 0, dy = 0;
    if (count > 1) {
      if (shows_all(n)) {
        // One widget holds all occurrences, so its height is split evenly: y 100, height 60 and 3
        // occurrences give middles of 110, 130 and 150.
        dy = h / count;
        h = dy;
      } else if (n->slots[1].element) {
        pi_geometry_request p{&n->slots[1], 0, 0};
        // The distance between the first two occurrences is taken as the step for all later ones.
        if (drv(PI_OP_WIDGET_GET_POS, 0, &p) == 0) dx = p.x - n->x, dy = p.y - n->y;
      }
    }
    (void)w;
    // The vertical middle is the key, so widgets of different height centred on one line sort by
    // x: y 10 with height 20 and y 15 with height 10 both give 20.
    for (int i = 0; i < count; ++i)
      out.push_back({&f->elems[i], n->x + i * dx, n->y + h / 2 + i * dy, i, 0, 0});
    return;
  }
  if ((grid || wk == PI_WK_GRID_CELL) && n && n->slots) {
    if (!grid) grid = grid_of_member(s, f);
    pi_box_rec *gr = grid ? pi_graphic_record(grid) : nullptr;
    if (gr) {
      const int number = box_number(s, grid), column = grid_member_index(f);
      int y = 0, step = 0;
      for (int i = 0; i < count; ++i) {
        pi_grid_cell_request cell{n, &f->elems[i], 0, 0, 0, 0};
        if (drv(PI_OP_GRID_CELL_RECT, 0, &cell) == 0) {
          const int mid = (cell.top + cell.bottom) / 2;
          // A cell without a rectangle continues at the last step: middles of 10 and 30 put a
          // failing third row at 50.
          if (i > 0) step = mid - y;
          y = mid;
        } else {
          y += step;
        }
        // All cells take the grid's x, so cells of one row tie on x and are ordered by column.
        out.push_back({&f->elems[i], gr->x, y, i, number, column});
      }
      return;
    }
  }
  if (f->widget_type == WT_TAB_CARD) {
    if (obj_box *deck = tab_deck_of_card(f)) {
      pi_box_rec *dr = pi_graphic_record(deck);
      const int number = box_number(s, deck);
      tab_deck *d = tab_deck_get(deck);
      int card = 0;
      // The card's place in the deck, counted from 1, serves as its column, so cards of one deck,
      // which share its position, keep the deck's order.
      for (int i = 0; d && i < d->cards.count; ++i)
        if (auto *c = static_cast<tab_card *>(rt_list_get(&d->cards, i)); c && c->card == f) card = i + 1;
      for (int i = 0; i < count; ++i)
        out.push_back({&f->elems[i], dr ? dr->x : 0, dr ? dr->y : 0, i, number, card});
      return;
    }
  }
  // No widget: first, in element order.
  for (int i = 0; i < count; ++i) out.push_back({&f->elems[i], f->elems[i].number, -1, i, 0, 0});
}

}  // namespace

extern "C" {

int pi_object_note(ext_node **attributes, void *object_record, int width, int height) {
  return pi_object_note_of(OBJ_FIELD, attributes, object_record, width, height);
}

int pi_object_note_of(int kind, ext_node **attributes, void *object_record, int width, int height) {
  if (!attributes) return -2;
  pi_object_cells_request q{static_cast<int16_t>(kind), object_record, static_cast<int16_t>(width), static_cast<int16_t>(height), 0, 0, 0};
  drv(PI_OP_OBJECT_CELLS, 0, &q);
  // The driver's result isn't checked; q.note starts at 0, so a note left unset is handled like no
  // note and a null text is passed on.
  if (q.note != 0) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", q.note);
    ext_pi_set(attributes, 75, 1, text);
  } else {
    ext_pi_set(attributes, 75, 1, nullptr);
  }
  return 0;
}

// Returns -2 without touching anything if the form has no screen, is closed or has no window. The
// driver's sync comes after the walk, once all objects have been handled.
int pi_measure_form(pi_form_rec *form) {
  // The window counts as soon as the driver made it (the first layout runs
  // while the form is still being set up).
  if (!form || !form->screen || (form->state & PI_FS_CLOSED) || drv(PI_OP_FORM_HAS_WINDOW, 0, form) == 0) return -2;
  scr_walk(form->screen, measure_object, form);
  drv(PI_OP_FORM_SYNC, 1, form);
  return 0;
}

// Returns 0 when there is no screen, a report is running or memory runs out, and otherwise 1, even
// if the order was left alone.
int pi_sort_elements(scr_record *screen) {
  if (!screen) return 0;
  if (rw_report_running) return 0;
  if (screen->n_elems == 0 || !screen->elem_table) return 1;
  std::vector<SortEntry> entries;
  try {
    entries.reserve(screen->n_elems);
    for (uint32_t i = 0; i < screen->n_elems; ++i) {
      fld_element *e = screen->elem_table[i];
      // A field enters through its first element only, because sort_entries_of adds all its
      // occurrences at once; otherwise they would appear repeatedly.
      if (!e || !e->field || &e->field->elems[0] != e) continue;
      sort_entries_of(screen, e->field, entries);
    }
  } catch (const std::bad_alloc &) {
    return 0;
  }
  if (entries.size() != screen->n_elems) return 1;  // elements the walk did not see: left alone
  // Elements equal in every key keep the order in which they were collected.
  std::stable_sort(entries.begin(), entries.end(), [](const SortEntry &a, const SortEntry &b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    if (a.grid != b.grid) return a.grid < b.grid;
    if (a.column != b.column) return a.column < b.column;
    return a.occurrence < b.occurrence;
  });
  // The table is written only here, after all allocation for the entries, so running out of memory
  // above leaves the old order intact.
  for (size_t i = 0; i < entries.size(); ++i) screen->elem_table[i] = entries[i].element;
  return 1;
}

}
