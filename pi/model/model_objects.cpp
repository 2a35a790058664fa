// The model driver's labels, boxes, drawing areas, charts and tab decks, and
// the picture of a form's client area: texts at their cells, box edges as
// '+', '-' and '|'.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "display/tab_decks.h"
#include "pi/access/screens.h"
#include "pi/driver_trace.h"
#include "pi/layout/pi_layout.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "screen/objects.h"

namespace fw::pi::model {

namespace {

// The driver's side of a label record. The record's driver word points back here, and the position
// and size are in driver units, not cells.
struct Label {
  pi_label_rec *record = nullptr;
  int handle = 0;  // 0 until its window is made
  int x = 0, y = 0, width = 0, height = 0;
};

struct Box {
  pi_box_rec *record = nullptr;
  int handle = 0;
  // Counts the draw requests, so a dump can show that a chart was drawn.
  int charts_drawn = 0;
};

// A drawing area of a field widget: its record starts with the driver's word.
struct Area {
  void *record = nullptr;
};

// Held by unique_ptr so that each object keeps its address while the vectors grow: the records
// store plain pointers to them.
struct Objects {
  std::vector<std::unique_ptr<Label>> labels;
  std::vector<std::unique_ptr<Box>> boxes;
  std::vector<std::unique_ptr<Area>> areas;
};

Objects &objects() {
  static Objects o;
  return o;
}

// Destroys the item. Callers clear the record's driver word first and must not use the pointer
// afterwards.
template <typename T>
void forget(std::vector<std::unique_ptr<T>> &list, const T *item) {
  list.erase(std::remove_if(list.begin(), list.end(), [item](const auto &p) { return p.get() == item; }), list.end());
}

// Compares addresses without following item, so a null word or a pointer to another kind of object
// simply gives nullptr.
template <typename T>
T *known(std::vector<std::unique_ptr<T>> &list, void *item) {
  for (const auto &p : list)
    if (p.get() == item) return p.get();
  return nullptr;
}

Label *label_of(void *record) { return record ? known(objects().labels, pi_get_driver_data(record)) : nullptr; }
Box *box_of(void *record) { return record ? known(objects().boxes, pi_get_driver_data(record)) : nullptr; }

// A form that is missing or has no cell size gets 8 by 16 units, which also keeps the divisions by
// these values away from zero.
int cell_width(const pi_form_rec *f) { return f && f->cell_width ? f->cell_width : 8; }
int cell_height(const pi_form_rec *f) { return f && f->cell_height ? f->cell_height : 16; }

// Sends a note back to the layer; does nothing while no driver entry is set.
void announce(int op, int handle, void *object) {
  if (pi_driver_entry entry = pi_get_driver_entry()) entry(op, handle, object);
}

// A text measured at one cell a character.
void measure(pi_label_rec *l, int *width, int *height) {
  // Counts bytes: "Name" with cells 8 wide measures 32. A missing text is 0 wide but still one
  // cell high.
  const char *text = l ? pi_text_chars(l->text) : nullptr;
  *width = (text ? static_cast<int>(std::string(text).size()) : 0) * cell_width(l ? l->form : nullptr);
  *height = cell_height(l ? l->form : nullptr);
}

// The size set in the record wins; a width or height of zero or less is replaced by the measured
// one, each on its own.
void take_label_geometry(Label &m) {
  pi_label_rec *l = m.record;
  m.x = l->x;
  m.y = l->y;
  pi_label_size(l, &m.width, &m.height);
  int w = 0, h = 0;
  measure(l, &w, &h);
  if (m.width <= 0) m.width = w;
  if (m.height <= 0) m.height = h;
}

// A label goes through attach, create, destroy and detach. Attach makes the Label with handle 0,
// create gives it a handle and its geometry, destroy takes the handle away but keeps the object,
// and detach frees it. Ops that need a known label return -2 without one.
int label_op(int op, int arg, void *data) {
  Objects &o = objects();
  switch (op) {
    case PI_OP_LABEL_ATTACH: {
      auto *q = static_cast<pi_label_request *>(data);
      if (!q || !q->label) return -1;
      auto m = std::make_unique<Label>();
      m->record = q->label;
      // The record gets the plain pointer before ownership moves into the list; the move does not
      // change the object's address.
      pi_set_driver_data(q->label, m.get());
      o.labels.push_back(std::move(m));
      return 0;
    }
    case PI_OP_LABEL_CREATE: {
      auto *q = static_cast<pi_label_request *>(data);
      Label *m = q ? label_of(q->label) : nullptr;
      if (!m) return -2;
      m->handle = ++state().next_handle;
      take_label_geometry(*m);
      // Sent last, so that whatever the note sets off finds the handle and the geometry in place.
      announce(PI_OP_NOTE_LABEL_WINDOW, m->handle, m->record->text);
      return 0;
    }
    case PI_OP_LABEL_DESTROY:
      // Handle 0 takes the label out of the dump and the picture until it is created again.
      if (Label *m = label_of(data)) m->handle = 0;
      return 0;
    case PI_OP_LABEL_DETACH:
      if (Label *m = label_of(data)) {
        pi_set_driver_data(data, nullptr);
        forget(o.labels, m);
      }
      return 0;
    case PI_OP_LABEL_SET_TEXT: {
      Label *m = label_of(data);
      if (!m) return -2;
      // A new text can change the measured size. The position is read again from the record as
      // well, replacing one given by PI_OP_LABEL_SET_POS.
      take_label_geometry(*m);
      return 0;
    }
    case PI_OP_LABEL_GET_SIZE:
    case PI_OP_LABEL_GET_POS:
    case PI_OP_LABEL_SET_POS: {
      auto *q = static_cast<pi_geometry_request *>(data);
      Label *m = q ? label_of(q->object) : nullptr;
      if (!m) return -2;
      // The three ops share one request type: for PI_OP_LABEL_GET_SIZE its x and y carry the width
      // and height.
      if (op == PI_OP_LABEL_SET_POS) m->x = q->x, m->y = q->y;
      else if (op == PI_OP_LABEL_GET_POS) q->x = static_cast<int16_t>(m->x), q->y = static_cast<int16_t>(m->y);
      else q->x = static_cast<int16_t>(m->width), q->y = static_cast<int16_t>(m->height);
      return 0;
    }
    default: return 0;
  }
  (void)arg;
}

// Declared here because box_op needs it ahead of its definition.
void box_extent(const pi_box_rec &r, int *x2, int *y2);

int box_op(int op, int arg, void *data) {
  Objects &o = objects();
  switch (op) {
    case PI_OP_BOX_ATTACH: {
      auto *r = static_cast<pi_box_rec *>(data);
      if (!r) return -1;
      auto m = std::make_unique<Box>();
      m->record = r;
      pi_set_driver_data(r, m.get());
      o.boxes.push_back(std::move(m));
      return 0;
    }
    case PI_OP_BOX_CREATE_WINDOW: {
      Box *m = box_of(data);
      if (!m) return -2;
      static constexpr struct {
        int kind, note;
      } kWindows[] = {{PI_GK_GRID, PI_OP_NOTE_GRID_WINDOW},
                      {PI_GK_CHART, PI_OP_NOTE_CHART_WINDOW},
                      {PI_GK_DECK, PI_OP_NOTE_WIDGET_WINDOW}};
      // arg is the box's kind. Grids, charts and decks get a handle and a note; any other kind
      // matches no row and returns 0 with the handle still 0.
      for (const auto &w : kWindows) {
        if (w.kind != arg) continue;
        m->handle = ++state().next_handle;
        announce(w.note, m->handle, m->record->box);
      }
      return 0;
    }
    case PI_OP_BOX_DETACH:
      if (Box *m = box_of(data)) {
        // Clear the word before freeing the Box, or the record would point at freed memory.
        pi_set_driver_data(data, nullptr);
        forget(o.boxes, m);
      }
      return 0;
    case PI_OP_BOX_KIND: return 1;  // lines are drawn plain, one unit wide
    case PI_OP_BOX_GET_RECT: {
      // The box as its record places it; every edge one unit thick.
      auto *q = static_cast<pi_box_rect_request *>(data);
      Box *m = q ? box_of(q->box) : nullptr;
      if (!m) return -2;
      const pi_box_rec &r = *m->record;
      int x2 = 0, y2 = 0;
      box_extent(r, &x2, &y2);
      // A negative place in the record means none is set, so the box's cell is used: left 3 with
      // cells 8 wide gives x 24.
      const int x = r.x >= 0 ? r.x : r.box->left * cell_width(r.form), y = r.y >= 0 ? r.y : r.box->top * cell_height(r.form);
      q->x = static_cast<int16_t>(x), q->y = static_cast<int16_t>(y);
      // x2 and y2 are the last units inside the box, hence the 1 added: from 24 to 87 is 64 wide.
      // The size is kept at 1 or more.
      q->width = static_cast<int16_t>(std::max(1, x2 - x + 1)), q->height = static_cast<int16_t>(std::max(1, y2 - y + 1));
      q->top = q->bottom = q->left = q->right = 1;
      return 0;
    }
    case PI_OP_BOX_PLACE: return box_of(data) ? 0 : -2;  // the record holds the place
    case PI_OP_BOX_LAYOUT: return box_of(data) ? 0 : -2;
    case PI_OP_CHART_AVAILABLE: return 0;
    case PI_OP_CHART_DRAW: {
      Box *m = box_of(data);
      if (!m) return -2;
      ++m->charts_drawn;
      return 0;
    }
    default: return 0;
  }
}

int area_op(int op, void *data) {
  Objects &o = objects();
  if (!data) return -2;
  // The first word of the data is taken as the driver's own pointer, so these ops must be given a
  // record that begins with it.
  void *&word = *static_cast<void **>(data);
  if (op == PI_OP_AREA_ATTACH) {
    auto m = std::make_unique<Area>();
    m->record = data;
    word = m.get();
    o.areas.push_back(std::move(m));
    return 0;
  }
  // Any op but attach ends up here as a detach; objects_op lets just those two through. A word
  // that is not a known area is left as it is.
  if (Area *m = known(o.areas, word)) {
    word = nullptr;
    forget(o.areas, m);
  }
  return 0;
}

// Other sub-ops are accepted and do nothing. For sub 4, -1 means the deck has a window but no tab
// was hit, and -2 that there is no such window.
int tabdeck_op(int sub, void *data) {
  if (sub != 4) return 0;
  auto *box = static_cast<obj_box *>(data);
  Box *m = box ? box_of(pi_graphic_record(box)) : nullptr;
  return m && m->handle ? -1 : -2;  // no mouse: no tab lies under it
}

// The tab texts of a deck's cards, as their fields show them.
std::string cards_json(obj_box *box, int *top) {
  *top = -1;
  // A box without the deck flag gives an empty list and a top card of -1.
  tab_deck *deck = box && (box->bflags & BF_DECK) ? tab_deck_get(box) : nullptr;
  std::string out = "[";
  if (!deck) return out + "]";
  *top = deck->top;
  for (int i = 0; i < deck->cards.count; ++i) {
    auto *card = static_cast<tab_card *>(rt_list_get(&deck->cards, i));
    // The first element of a card's form supplies the tab's text. A card without one still adds an
    // empty string, so the list positions keep matching the deck's top index.
    fld_element *e = card && card->card && card->card->elems ? &card->card->elems[0] : nullptr;
    std::string text = e && e->text ? element_text(e, e->text) : "";
    // For an all-blank text find_last_not_of gives npos, and adding 1 wraps to 0, so the whole
    // text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    out += (i ? "," : "") + json_string(text);
  }
  return out + "]";
}

// The rectangle of a box in driver units; a grid that takes its size from
// the driver keeps the cells of its frame.
void box_extent(const pi_box_rec &r, int *x2, int *y2) {
  // Tried in order: the end set in the record, the grid's own size, then the box's cells. The
  // result is the last unit inside: right 9 with cells 8 wide gives (9 + 1) * 8 - 1 = 79.
  const int cw = cell_width(r.form), ch = cell_height(r.form);
  *x2 = r.end_x >= 0 ? r.end_x : r.grid_width > 0 ? r.x + r.grid_width - 1 : (r.box->right + 1) * cw - 1;
  *y2 = r.end_y >= 0 ? r.end_y : r.grid_height > 0 ? r.y + r.grid_height - 1 : (r.box->bottom + 1) * ch - 1;
}

// Drops anything outside the picture, so the drawing code can pass cells beyond its edges.
void put_char(Picture &p, int row, int column, char c) {
  if (row < 0 || row >= static_cast<int>(p.size()) || column < 0 || column >= static_cast<int>(p[row].size())) return;
  p[row][column] = c;
}

void draw_box(Picture &p, const pi_box_rec &r) {
  if (r.kind == PI_GK_AREA) return;
  const int cw = cell_width(r.form), ch = cell_height(r.form);
  int x2 = 0, y2 = 0;
  box_extent(r, &x2, &y2);
  // From units to cells by whole division: x 24 to 79 with cells 8 wide covers columns 3 to 9.
  const int c1 = r.x / cw, c2 = x2 / cw, r1 = r.y / ch, r2 = y2 / ch;
  // A box that falls within one column is drawn as a vertical line; the next test does the same
  // for one row.
  if (r.kind == PI_GK_VLINE || (r.kind != PI_GK_HLINE && c1 == c2)) {
    for (int row = r1; row <= r2; ++row) put_char(p, row, c1, '|');
    return;
  }
  if (r.kind == PI_GK_HLINE || r1 == r2) {
    for (int c = c1; c <= c2; ++c) put_char(p, r1, c, '-');
    return;
  }
  for (int c = c1 + 1; c < c2; ++c) put_char(p, r1, c, '-'), put_char(p, r2, c, '-');
  for (int row = r1 + 1; row < r2; ++row) put_char(p, row, c1, '|'), put_char(p, row, c2, '|');
  // The corners come after the edges and are written separately, as both loops above leave them
  // out.
  for (int row : {r1, r2})
    for (int c : {c1, c2}) put_char(p, row, c, '+');
  if (const char *title = pi_object_title(r.box)) {
    std::string t = title;
    // The title must fit between the corners: with c1 = 3 and c2 = 9 there is room for five
    // characters, and the rest is cut.
    if (static_cast<int>(t.size()) > c2 - c1 - 1) t.resize(static_cast<size_t>(std::max(0, c2 - c1 - 1)));
    picture_put(p, r1, c1 + 1, t);
  }
}

bool on_form(const void *record_form, const Window &w) { return record_form == w.form; }

}  // namespace

// A static inside the function, so other source files can add painters from their own static
// initialisers in whatever order these run.
std::vector<PicturePainter> &picture_painters() {
  static std::vector<PicturePainter> painters;
  return painters;
}

void picture_put(Picture &p, int row, int column, const std::string &text) {
  for (size_t i = 0; i < text.size(); ++i) put_char(p, row, column + static_cast<int>(i), text[i]);
}

// The high part of the op code picks the group; single ops that lie outside these groups are
// tested afterwards. Whatever remains is reported as not handled.
int objects_op(int op, int arg, void *data, bool *handled) {
  *handled = true;
  switch (op >> 8) {
    case 0x05: return label_op(op, arg, data);
    case 0x06:
    case 0x0E: return box_op(op, arg, data);
    case 0x07:
      if (op == PI_OP_AREA_ATTACH || op == PI_OP_AREA_DETACH) return area_op(op, data);
      return 0;
    case 0x10: return tabdeck_op(arg, data);
    default: break;
  }
  if (op == PI_OP_OBJECT_CELLS) {
    // Labels and grids: the cells that fit the size; no note.
    auto *q = static_cast<pi_object_cells_request *>(data);
    // Kind 2 is a field widget, which widgets_op answers for, so it is passed on as not handled.
    if (!q || q->kind == 2) {
      *handled = false;
      return 0;
    }
    // The kind decides the type behind object: 3 is a label record, anything else here a box
    // record. Without an object the default cell size applies.
    const pi_form_rec *f = q->kind == 3 && q->object ? static_cast<pi_label_rec *>(q->object)->form
                           : q->object                ? static_cast<pi_box_rec *>(q->object)->form
                                                      : nullptr;
    q->columns = q->width / cell_width(f);
    // At least one line is reported, even for a height below one cell; 40 units at 16 give 2.
    q->lines = std::max(1, q->height / cell_height(f));
    return 0;
  }
  // arg 2 asks about a field's text, which widgets_op measures.
  if (op == PI_OP_TEXT_SIZE && arg != 2) {
    auto *q = static_cast<pi_text_size_request *>(data);
    if (!q || !q->record) return -2;
    int w = 0, h = 0;
    measure(static_cast<pi_label_rec *>(q->record), &w, &h);
    q->width = static_cast<int16_t>(w);
    q->height = static_cast<int16_t>(h);
    return 0;
  }
  *handled = false;
  return 0;
}

// Writes the labels and boxes of one window and draws its picture as it goes. Boxes are drawn
// first, then labels, then the painters, and later text overwrites earlier characters in the same
// cell.
std::string objects_json(const Window &w) {
  Objects &o = objects();
  auto *f = static_cast<pi_form_rec *>(w.form);
  const int cw = cell_width(f), ch = cell_height(f);
  // Whole cells only: 640 by 400 units with 8 by 16 cells make 25 rows of 80 columns.
  Picture picture(static_cast<size_t>(std::max(0, w.height / ch)), std::string(static_cast<size_t>(std::max(0, w.width / cw)), ' '));
  std::string labels = "[", boxes = "[";
  for (const auto &m : o.boxes) {
    const pi_box_rec &r = *m->record;
    if (!on_form(r.form, w)) continue;
    int top = -1;
    const std::string cards = cards_json(r.box, &top);
    const char *title = pi_object_title(r.box);
    char numbers[160];
    // The buffer holds the names plus five ints of up to 11 characters each; enlarge it when
    // adding numbers, as snprintf would cut the JSON short.
    std::snprintf(numbers, sizeof numbers, "{\"kind\":%d,\"x\":%d,\"y\":%d,\"end_x\":%d,\"end_y\":%d,", r.kind, r.x, r.y,
                  r.end_x, r.end_y);
    boxes += (boxes.size() > 1 ? "," : "") + std::string(numbers) + "\"title\":" + json_string(title ? title : "") +
             ",\"cards\":" + cards + ",\"top_card\":" + std::to_string(top) +
             ",\"charts_drawn\":" + std::to_string(m->charts_drawn) + "}";
    // A hidden box is still listed in the dump but is not drawn.
    if (!pi_graphic_hidden(m->record)) draw_box(picture, r);
  }
  for (const auto &m : o.labels) {
    const pi_label_rec &l = *m->record;
    // Labels without a window, those not yet created or already destroyed, are left out.
    if (!on_form(l.form, w) || !m->handle) continue;
    const char *text = pi_text_chars(l.text);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, ",\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d}", m->x, m->y, m->width,
                  m->height);
    labels += (labels.size() > 1 ? "," : "") + std::string("{\"text\":") + json_string(text ? text : "") + numbers;
    if (text && !tab_widget_hidden(l.text)) picture_put(picture, m->y / ch, m->x / cw, text);
  }
  // Painters run last, so the widgets' texts lie over box edges and labels.
  for (PicturePainter paint : picture_painters()) paint(w, picture, cw, ch);
  std::string rows = "[";
  for (size_t i = 0; i < picture.size(); ++i) rows += (i ? "," : "") + json_string(picture[i]);
  return ",\"labels\":" + labels + "],\"boxes\":" + boxes + "],\"picture\":" + rows + "]";
}

// Frees the driver's objects without touching the layer's records; known() then finds nothing in
// the emptied lists.
void objects_reset() { objects() = Objects{}; }

}  // namespace fw::pi::model
