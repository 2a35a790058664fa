// The model driver's field widgets: records made by the field widget ops,
// sized as the presentation layer asks, their texts read through the field
// accessors (masked as they are shown) when a dump is written.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "executive/field_values.h"
#include "foundation/setup.h"
#include "pi/layout/pi_layout.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_colors.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_grid.h"
#include "pi/access/screens.h"
#include "pi/pi_ops.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace fw::pi::model {

namespace {

// Used where a record has no node or form, or its form has no cell size set.
constexpr int kCellWidth = 8, kCellHeight = 16;

// Follows driver_data directly with no search of the widget list, so attach must set it and detach
// must clear it for the other methods to work.
FieldWidget *widget_of(void *record) {
  return record ? static_cast<FieldWidget *>(static_cast<pi_field_rec *>(record)->driver_data) : nullptr;
}

// Width and height fall back separately, so a form may set just one of them.
void cell_of(const pi_field_rec *r, int *cw, int *ch) {
  const pi_form_rec *f = r && r->node ? r->node->form : nullptr;
  *cw = f && f->cell_width ? f->cell_width : kCellWidth;
  *ch = f && f->cell_height ? f->cell_height : kCellHeight;
}

// The record keeps a plain pointer while state() owns the widget. Nothing is shown yet: the widget
// stays out of dumps until create has run.
int attach(pi_field_rec *r) {
  if (!r) return -2;
  auto w = std::make_unique<FieldWidget>();
  w->record = r;
  pi_field_set_driver_data(r, w.get());
  state().widgets.push_back(std::move(w));
  return 0;
}

// A record without a widget counts as detached already and gives 0. The pointer in the record is
// cleared before the widget is freed.
int detach(pi_field_rec *r) {
  FieldWidget *w = widget_of(r);
  if (!w) return 0;
  pi_field_set_driver_data(r, nullptr);
  auto &all = state().widgets;
  all.erase(std::remove_if(all.begin(), all.end(), [w](const std::unique_ptr<FieldWidget> &p) { return p.get() == w; }),
            all.end());
  return 0;
}

// The item texts are copied when the widget is created; a later change of the items shows up here
// after another create.
void read_items(FieldWidget *w, pi_field_rec *r) {
  w->items.clear();
  pi_optmenu_iterator *it = pi_optmenu_items_begin(r->node, 1);
  while (const char *text = pi_optmenu_items_next(it)) w->items.push_back(text);
}

// The texts a widget shows when it is made: its own copies from then on.
void read_texts(FieldWidget *w, pi_field_rec *r) {
  fld_element *e = r->element;
  if (!e) return;
  uint32_t attribute = 0;
  // A list keeps a line for each occurrence in use, with lines[0] holding occurrence 1. top counts
  // from 0 as well: if the first element shows occurrence 5, top is 4.
  if (pi_widget_shows_all_occurrences(r)) {
    w->top = std::max(0, pi_element_occurrence(&e->field->elems[0]) - 1);
    w->lines.clear();
    const int count = pi_field_occurrences_in_use(e);
    for (int i = 1; i <= count; ++i) {
      const char *text = pi_occurrence_data(&attribute, PI_OD_ELEMENT_OCC, e, i);
      w->lines.push_back(text ? text : "");
    }
  }
  // Taken for lists too, as the text of this one element next to the list's lines.
  const char *text = pi_occurrence_data(&attribute, PI_OD_ELEMENT, e, 0);
  w->text = text ? text : "";
  w->attr = attribute;
  // Its colours, as a driver paints them: the layer tells of changes.
  pi_object_colors_of(&r->colors, OBJ_FIELD, e, nullptr, nullptr, nullptr, nullptr);
  if (pi_element_word_wrapped(e)) {
    // One text over all its lines.
    int length = 65535;
    // length goes in as the most to read and is used afterwards as the number of characters got,
    // so the text need not end at a null.
    const char *all = pi_field_read_text(e, 0, &length);
    w->text.assign(all ? all : "", all ? static_cast<size_t>(length) : 0);
  }
  // From here on place_of shows the copy and set_text edits it, instead of reading the field
  // again.
  w->text_known = true;
}

// The order matters: the size comes first, and an error there returns with created not yet set by
// this call; the texts are read before the note goes out, so the layer's reaction finds a complete
// widget.
int create(int kind, pi_field_rec *r) {
  FieldWidget *w = widget_of(r);
  if (!w) return -2;
  w->kind = kind;
  int width = 0, height = 0;
  if (int e = pi_field_widget_size(r, &width, &height); e != 0) return e;
  int cw, ch;
  cell_of(r, &cw, &ch);
  // The extra columns are counted in cells: 2 more with cells 8 wide add 16 units.
  w->width = width + widened_columns(kind) * cw;
  w->height = height;
  w->created = true;
  // Just these two kinds have items of their own to choose from.
  if (kind == PI_WK_OPTION_MENU || kind == PI_WK_COMBO_BOX) read_items(w, r);
  read_texts(w, r);
  // The driver announces the window it made.
  if (pi_driver_entry entry = pi_get_driver_entry()) entry(PI_OP_NOTE_WIDGET_WINDOW, 0, r);
  return 0;
}

// Turns cells into units in place: rows times cell height in the first field, columns times cell
// width in the second. 2 rows and 10 columns with 8 by 16 cells become 32 and 80.
int measure(pi_size_request *q) {
  if (!q) return -2;
  int cw, ch;
  cell_of(static_cast<pi_field_rec *>(q->record), &cw, &ch);
  q->width_or_rows = static_cast<int16_t>(q->width_or_rows * ch);
  q->height_or_cols = static_cast<int16_t>(q->height_or_cols * cw);
  return 0;
}

// Here the first field receives the width and the second the height. Trailing blanks do not count,
// so "Ab  " is 16 units wide with cells 8 wide.
int text_size(pi_size_request *q) {
  auto *r = q ? static_cast<pi_field_rec *>(q->record) : nullptr;
  if (!r || !r->element) return -2;
  int cw, ch;
  cell_of(r, &cw, &ch);
  uint32_t attribute = 0;
  const char *text = pi_occurrence_data(&attribute, PI_OD_ELEMENT, r->element, 0);
  std::string t = text ? text : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  q->width_or_rows = static_cast<int16_t>(t.size() * cw);
  q->height_or_cols = static_cast<int16_t>(ch);
  return 0;
}

// Removing the occurrence before adding it keeps it in the list at most once, even when it is
// selected twice. The list stays sorted, so dumps do not depend on the order of selection.
int set_state(int arg, pi_state_request *q) {
  FieldWidget *w = q ? widget_of(q->record) : nullptr;
  if (!w) return -2;
  auto &sel = w->selected;
  sel.erase(std::remove(sel.begin(), sel.end(), q->occurrence), sel.end());
  if (arg) sel.push_back(q->occurrence);
  std::sort(sel.begin(), sel.end());
  return 0;
}

// The columns sent replace those of the driver's copy of the text.
int set_text(int arg, void *data) {
  if (arg == -1) return 0;  // a text reset: the layer sends the text again
  auto *q = static_cast<pi_text_request *>(data);
  FieldWidget *w = q ? widget_of(q->record) : nullptr;
  if (!w || !q->text) return -2;
  // The edit below changes just some columns, so the rest must first be filled from the field's
  // present text.
  if (!w->text_known) {
    uint32_t attribute = 0;
    const char *now = pi_occurrence_data(&attribute, PI_OD_ELEMENT, q->record->element, 0);
    w->text = now ? now : "";
    w->text_known = true;
  }
  // An empty or negative range changes nothing and is no error.
  if (q->first < 0 || q->last < q->first) return 0;
  std::string *target = &w->text;
  // Occurrences count from 1 and lines from 0. With occurrence 0, or for a widget that is no list,
  // the edit goes to the single text.
  if (q->occurrence > 0 && pi_widget_shows_all_occurrences(q->record)) {
    // A line of a list: a line beyond the last known one extends the list.
    if (w->lines.size() < static_cast<size_t>(q->occurrence)) w->lines.resize(static_cast<size_t>(q->occurrence));
    target = &w->lines[static_cast<size_t>(q->occurrence - 1)];
  }
  // Pads with blanks up to the last column sent: "AB" with columns 4 to 5 first becomes six
  // characters long.
  if (target->size() < static_cast<size_t>(q->last + 1)) target->resize(static_cast<size_t>(q->last + 1), ' ');
  // q->text holds the whole text from column 0, so first is the offset in both source and target:
  // 2 to 3 copies q->text[2] and q->text[3]. Unlike in replace_text, last is included.
  target->replace(static_cast<size_t>(q->first), static_cast<size_t>(q->last - q->first + 1), q->text + q->first,
                  static_cast<size_t>(q->last - q->first + 1));
  return 0;
}

// Lines inserted (one a call, with its text) or deleted at an occurrence.
int lines(int count, pi_lines_request *q) {
  FieldWidget *w = q ? widget_of(q->record) : nullptr;
  if (!w) return -2;
  if (q->occurrence < 1 || count == 0) return 0;
  const size_t at = static_cast<size_t>(q->occurrence - 1);
  // A positive count inserts, a negative one deletes. Inserting at occurrence 3 into a list of one
  // line first adds an empty second line, so that the new line lands at index 2.
  if (count > 0) {
    if (w->lines.size() < at) w->lines.resize(at);
    w->lines.insert(w->lines.begin() + static_cast<long>(at), static_cast<size_t>(count), q->text ? q->text : "");
  } else if (at < w->lines.size()) {
    // Deletes no more than there is: with 5 lines, occurrence 4 and count -3, two lines go.
    const size_t n = std::min(static_cast<size_t>(-count), w->lines.size() - at);
    w->lines.erase(w->lines.begin() + static_cast<long>(at), w->lines.begin() + static_cast<long>(at + n));
  }
  return 0;
}

// Characters start .. end of a word-wrapped text replaced by count new ones.
int replace_text(pi_replace_request *q) {
  // end is not included: "abcdef" with start 1, end 3 and the new text "X" becomes "aXdef". With
  // start equal to end the text is inserted, and a count of 0 or a null text just deletes. count
  // must not exceed the characters behind q->text.
  FieldWidget *w = q ? widget_of(q->record) : nullptr;
  if (!w) return -2;
  if (q->start < 0 || q->end < q->start || q->count < 0) return -1;
  std::string &t = w->text;
  // A text shorter than end is padded with blanks, so the range to replace exists.
  if (t.size() < static_cast<size_t>(q->end)) t.resize(static_cast<size_t>(q->end), ' ');
  t.replace(static_cast<size_t>(q->start), static_cast<size_t>(q->end - q->start),
            std::string(q->text ? q->text : "", q->text ? static_cast<size_t>(q->count) : 0));
  return 0;
}

// The attribute of the occurrence (0: the element's own) the widget repaints with.
int set_attr(int occurrence, pi_field_rec *r) {
  FieldWidget *w = widget_of(r);
  if (!w || !r->element) return -2;
  // The calls below are made for the attribute they write; the text they return is not used.
  uint32_t attribute = 0;
  if (occurrence > 0) pi_occurrence_data(&attribute, PI_OD_ELEMENT_OCC, r->element, occurrence);
  else pi_occurrence_data(&attribute, PI_OD_ELEMENT, r->element, 0);
  w->attr = attribute;
  return 0;
}

// The selection a "choose" line made, handed over (0) and dropped (1).
int selection(int arg, pi_list_selection *q) {
  // A record without a widget is no error: it hands over an empty selection.
  FieldWidget *w = q ? widget_of(static_cast<pi_field_rec *>(q->record)) : nullptr;
  if (!q) return -2;
  if (arg == 1) {
    if (w) w->chosen.clear();
    q->count = 0;
    q->occurrences = nullptr;
    return 0;
  }
  q->count = w ? static_cast<intptr_t>(w->chosen.size()) : 0;
  // Points into the widget's own list, so it holds good just until chosen changes, as it does with
  // arg 1. Nothing chosen gives a null pointer with count 0.
  q->occurrences = w && !w->chosen.empty() ? w->chosen.data() : nullptr;
  q->value = 0;
  return 0;
}

// The rows a list shows: from its top, as many as its elements.
int top_line(pi_top_request *q) {
  // top is handed over as stored, counting from 0; the number of elements on the form is the
  // number of visible rows.
  FieldWidget *w = q ? widget_of(q->record) : nullptr;
  if (!w || !q->record->element) return -2;
  q->top = w->top;
  q->visible = q->record->element->field->n_elems;
  return 0;
}

// A grid scrolls as one table: every column shows rows from the new top.
int grid_scroll(int top, pi_box_rec *grid) {
  if (!grid || top < 0) return -2;
  // Columns are asked for by index until the layer returns no node. A column without slots or
  // without a widget is passed over, and the others still scroll.
  for (int i = 0; pi_field_node *n = pi_grid_column_node(grid, i); ++i) {
    if (!n->slots) continue;
    // The first slot stands for the whole column, so the new top is stored in its widget.
    if (FieldWidget *w = widget_of(&n->slots[0])) {
      w->top = top;
      // The scroll has been carried out, so no top may stay pending for this column.
      pi_node_clear_pending_top(&n->slots[0]);
    }
  }
  return 0;
}

// The window's place: where the layer moved it, else the node's place and
// the element's cell.
void position_of(const FieldWidget &w, int *x, int *y) {
  auto *r = static_cast<pi_field_rec *>(w.record);
  // Once moved is set the stored place wins; it is also what remains when the record has no node
  // or element to work from.
  if (w.moved || !r || !r->node || !r->element) {
    *x = w.x, *y = w.y;
    return;
  }
  int cw, ch;
  cell_of(r, &cw, &ch);
  // The node gives the place of the field's first element, so others are offset from that one:
  // column 12 against 10 with cells 8 wide adds 16 units.
  const fld_element *e = r->element, *first = &e->field->elems[0];
  *x = r->node->x + (e->col - first->col) * cw;
  *y = r->node->y + (e->row - first->row) * ch;
}

// Setting a place also marks the widget as moved, and position_of then no longer works from the
// node. Getting one returns whichever of the two applies.
int position(int op, pi_geometry_request *q) {
  FieldWidget *w = q ? widget_of(q->object) : nullptr;
  if (!w) return -2;
  if (op == PI_OP_WIDGET_SET_POS) {
    w->moved = true;
    w->x = q->x, w->y = q->y;
    return 0;
  }
  int x = 0, y = 0;
  position_of(*w, &x, &y);
  q->x = static_cast<int16_t>(x), q->y = static_cast<int16_t>(y);
  return 0;
}

// A grid member's cell: its element's window.
int grid_cell_rect(pi_grid_cell_request *q) {
  // Goes from the element to its field record and widget; if any of these is missing the answer is
  // -2 and the request is left as it was.
  auto *r = q && q->element ? static_cast<pi_field_rec *>(pi_field_record(q->element)) : nullptr;
  FieldWidget *w = r ? widget_of(r) : nullptr;
  if (!w || !r->element) return -2;
  int cw, ch;
  cell_of(r, &cw, &ch);
  int x = 0, y = 0;
  position_of(*w, &x, &y);
  q->left = x, q->top = y;
  // Right and bottom lie one past the cell: x 24 with width 80 gives 104. The width is taken as 1
  // at least, and the height is one cell whatever the widget's own height.
  q->right = x + std::max(1, w->width), q->bottom = y + ch;
  return 0;
}

int object_cells(pi_object_cells_request *q) {
  // The counterpart to objects_op, which passes kind 2 on. Another kind, or a record without a
  // widget, gives 0 with the request unchanged.
  if (!q || q->kind != 2) return 0;
  auto *r = static_cast<pi_field_rec *>(q->object);
  if (!r || !widget_of(r)) return 0;
  int cw, ch;
  cell_of(r, &cw, &ch);
  q->columns = cw > 0 ? q->width / cw : 0;
  // A height below one cell still counts as one line, while columns may come out as 0.
  q->lines = ch > 0 ? std::max(1, q->height / ch) : 0;
  return 0;
}

// Gives the size that create stored, with any extra columns included: width in the first field,
// height in the second.
int get_size(pi_size_request *q) {
  FieldWidget *w = q ? widget_of(q->record) : nullptr;
  if (!w) return -2;
  q->width_or_rows = static_cast<int16_t>(w->width);
  q->height_or_cols = static_cast<int16_t>(w->height);
  return 0;
}

// The height is the return value itself, so -2 marks the kinds that have no lines.
int line_height(int kind, pi_field_rec *r) {
  if (kind != PI_WK_LIST_BOX && kind != PI_WK_MULTI_TEXT) return -2;
  int cw, ch;
  cell_of(r, &cw, &ch);
  return ch;
}

// Takes a null text as empty and removes blanks at the end but not at the start.
std::string trimmed(const char *text) {
  std::string t = text ? text : "";
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

}  // namespace

int widgets_op(int op, int arg, void *data, bool *handled) {
  *handled = true;
  // Cast before the op is known: r may be used just in cases whose data is a field record. The
  // others cast data to their own request type.
  auto *r = static_cast<pi_field_rec *>(data);
  switch (op) {
    case PI_OP_FIELD_ATTACH: return attach(r);
    case PI_OP_FIELD_DETACH: return detach(r);
    case PI_OP_WIDGET_CREATE: return create(arg, r);
    case PI_OP_WIDGET_DESTROY:
      // The widget and its texts stay until the detach; clearing created is enough to keep it out
      // of dumps and the picture.
      if (FieldWidget *w = widget_of(r)) w->created = false;
      return 0;
    case PI_OP_ARRAY_ATTACH:
    case PI_OP_ARRAY_DETACH: return 0;
    case PI_OP_WIDGET_MEASURE: return measure(static_cast<pi_size_request *>(data));
    case PI_OP_WIDGET_GET_SIZE: return get_size(static_cast<pi_size_request *>(data));
    case PI_OP_WIDGET_GET_POS:
    case PI_OP_WIDGET_SET_POS: return position(op, static_cast<pi_geometry_request *>(data));
    case PI_OP_GRID_CELL_RECT: return grid_cell_rect(static_cast<pi_grid_cell_request *>(data));
    case PI_OP_OBJECT_CELLS: return object_cells(static_cast<pi_object_cells_request *>(data));
    case PI_OP_WIDGET_LINE_HEIGHT: return line_height(arg, r);
    case PI_OP_WIDGET_SET_STATE: return set_state(arg, static_cast<pi_state_request *>(data));
    case PI_OP_WIDGET_SCROLL:
      if (FieldWidget *w = widget_of(r)) {
        // arg is the new top, counted from 0 like the one read_texts stores.
        w->top = arg;
        pi_node_clear_pending_top(r);
      }
      return 0;
    case PI_OP_GRID_SCROLL: return grid_scroll(arg, static_cast<pi_box_rec *>(data));
    case PI_OP_WIDGET_SET_TEXT: return set_text(arg, data);
    case PI_OP_WIDGET_TOP_LINE: return top_line(static_cast<pi_top_request *>(data));
    case PI_OP_WIDGET_SET_TOP:
      // The other direction from a scroll: the widget's top goes back to the layer as pending,
      // together with the number of rows shown.
      if (FieldWidget *w = widget_of(r)) pi_node_set_pending_top(r, w->top, r->element ? r->element->field->n_elems : 0);
      return 0;
    case PI_OP_WIDGET_PLACE: {
      auto *q = static_cast<pi_place_request *>(data);
      if (FieldWidget *w = q ? widget_of(q->record) : nullptr) w->placed_length = q->length;
      return 0;
    }
    case PI_OP_WIDGET_ENABLE:
      if (FieldWidget *w = widget_of(r)) w->enabled = arg != 0;
      return 0;
    case PI_OP_WIDGET_LINES: return lines(arg, static_cast<pi_lines_request *>(data));
    case PI_OP_TEXT_REPLACE: return replace_text(static_cast<pi_replace_request *>(data));
    case PI_OP_WIDGET_SET_ATTR: return set_attr(arg, r);
    case PI_OP_LIST_SEL_SAVE: return selection(arg, static_cast<pi_list_selection *>(data));
    case PI_OP_WIDGET_REFRESH:
    case PI_OP_WIDGET_REFRESH2:
    case PI_OP_LIST_REDRAW_HOLD:
    case PI_OP_LIST_REDRAW_HOLD2:
    case PI_OP_BUTTON_DEFAULT:
    case PI_OP_GRID_SYNC_ROWS:
    case PI_OP_GRID_SET_CELL:
    case PI_OP_GRID_CELL_REFRESH: return 0;
    case PI_OP_CARET_PLACE: {
      auto *q = static_cast<pi_caret_request *>(data);
      if (!q) return -2;
      // One caret serves the whole model, so placing it in a widget takes it away from the one
      // before.
      Caret &c = state().caret;
      c.record = q->record;
      c.occurrence = q->occurrence;
      c.column = q->column;
      return 0;
    }
    case PI_OP_CARET_GET_POS: {
      // One cell at the caret's column when the caret is in this widget,
      // at its start otherwise.
      auto *q = static_cast<pi_caret_rect_request *>(data);
      FieldWidget *w = q ? widget_of(q->record) : nullptr;
      if (!w) return -2;
      int cw, ch, x = 0, y = 0;
      cell_of(q->record, &cw, &ch);
      position_of(*w, &x, &y);
      const Caret &c = state().caret;
      // A caret in column 3 of a widget at x 40 with cells 8 wide gives 64 to 72. A negative
      // column counts as 0.
      const int column = c.record == q->record ? std::max(0, c.column) : 0;
      q->left = x + column * cw, q->right = q->left + cw;
      q->top = y, q->bottom = y + ch;
      return 0;
    }
    case PI_OP_CARET_VISIBILITY: state().caret.visible = arg != 0; return 0;
    case PI_OP_CARET_INSERT_MODE: return 0;
    case PI_OP_WAIT_CURSOR: state().wait_cursor = arg; return 0;
    case PI_OP_OPTMENU_DROP: return 0;  // no list to drop: the core's own runs
    case PI_OP_TEXT_SIZE:
      // Other texts leave the switch and are reported as not handled; objects_op measures them.
      if (arg != 2) break;
      return text_size(static_cast<pi_size_request *>(data));
    default: break;
  }
  *handled = false;
  return 0;
}

namespace {

// A created widget of the window: its element's place and its masked text.
struct Placed {
  fld_element *element;
  int x, y;
  std::string text;
};
// Fills out and returns true for a created widget on the window's form, and otherwise returns
// false with out untouched. The picture and the JSON dump both use it, so they agree on place and
// text.
bool place_of(const FieldWidget &w, const Window &window, Placed *out) {
  auto *r = static_cast<pi_field_rec *>(w.record);
  // created may be false for an attached widget, both before its create and after its destroy.
  if (!w.created || !r || !r->node || r->node->form != window.form || !r->element) return false;
  fld_element *e = r->element;
  fld_record *f = e->field;
  int cw, ch;
  cell_of(r, &cw, &ch);
  uint32_t attribute = 0;
  std::string text = w.text;
  if (pi_widget_shows_all_occurrences(r) && !pi_element_word_wrapped(e)) {
    // The line of the element's row, as the driver shows it.
    const size_t line = static_cast<size_t>(w.top + (e - f->elems));
    // Each element shows its own line: with top 4 the third element, index 2, shows lines[6],
    // which is occurrence 7. Rows past the last line are blank.
    text = line < w.lines.size() ? w.lines[line] : "";
  } else if (!w.text_known) {
    text = pi_occurrence_data(&attribute, PI_OD_ELEMENT, e, 0);
  }
  int x = 0, y = 0;
  position_of(w, &x, &y);
  *out = Placed{e, x, y, trimmed(text.c_str())};
  return true;
}

// Widget texts go into the picture at their cells; hidden fields show nothing.
void paint_widgets(const Window &window, Picture &picture, int cell_width, int cell_height) {
  // Both sizes are divisors below.
  if (cell_width <= 0 || cell_height <= 0) return;
  for (const auto &p : state().widgets) {
    Placed at;
    if (place_of(*p, window, &at) && !pi_field_hidden(at.element->field))
      picture_put(picture, at.y / cell_height, at.x / cell_width, at.text);
  }
}
// The constant exists for its initialiser, which adds the painter before main runs; the comma
// expression merely gives it a value.
const bool widgets_painted = (picture_painters().push_back(paint_widgets), true);

}  // namespace

// Gives null until a caret op has named a record with an element, a node and a form. The visible
// flag plays no part here.
std::string caret_json() {
  const Caret &c = state().caret;
  auto *r = static_cast<pi_field_rec *>(c.record);
  if (!r || !r->element || !r->node || !r->node->form) return "null";
  bool live = false;
  for (const auto &w : state().widgets)
    if (w->record == r) live = true;
  if (!live) return "null";
  // The form by its window's name, as the forms are dumped.
  std::string form;
  for (const auto &w : state().windows)
    if (w->form == r->node->form) form = w->name;
  const char *field = pi_field_name(r->element->field);
  // Room for the two names and two ints of up to 11 characters each.
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, ",\"occurrence\":%d,\"column\":%d}", c.occurrence, c.column);
  return "{\"form\":" + json_string(form) + ",\"field\":" + json_string(field ? field : "") + numbers;
}

// Writes one object for each widget that place_of accepts for this window; hidden widgets are
// included and marked.
std::string widgets_json(const Window &window) {
  std::string out = "[";
  bool first = true;
  for (const auto &p : state().widgets) {
    const FieldWidget &w = *p;
    Placed at;
    if (!place_of(w, window, &at)) continue;
    fld_element *e = at.element;
    fld_record *f = e->field;
    const int x = at.x, y = at.y;
    const std::string &text = at.text;
    const char *name = pi_field_name(f);
    std::string state_json = "[";
    for (size_t i = 0; i < w.selected.size(); ++i) state_json += (i ? "," : "") + std::to_string(w.selected[i]);
    state_json += "]";
    // For these kinds "state" is a plain 1 or 0 read from the field's selected bit. Other kinds
    // keep the list of selected occurrences built above, which "selected" repeats for every kind.
    if (w.kind == PI_WK_CHECK_BOX || w.kind == PI_WK_RADIO_BUTTON || w.kind == PI_WK_TOGGLE_BUTTON)
      state_json = edit_bitop_in_screen(f, pi_element_occurrence(e), BIT_TST, N_SELECTED) == 1 ? "1" : "0";
    std::string items = "[";
    for (size_t i = 0; i < w.items.size(); ++i) items += (i ? "," : "") + json_string(trimmed(w.items[i].c_str()));
    items += "]";
    // Six ints of up to 11 characters each fit beside their names; a further number needs the size
    // checked again.
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, ",\"element\":%d,\"kind\":%d,\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d",
                  pi_element_index(e), w.kind, x, y, w.width, w.height);
    out += first ? "" : ",";
    first = false;
    out += "{\"field\":" + json_string(name ? name : "") + numbers;
    out += ",\"text\":" + json_string(text) + ",\"state\":" + state_json;
    out += std::string(",\"hidden\":") + (pi_field_hidden(f) ? "true" : "false");
    // Asked from the layer, not taken from the enabled flag that PI_OP_WIDGET_ENABLE sets.
    out += std::string(",\"enabled\":") + (pi_field_widget_active(e) ? "true" : "false");
    std::string selected = "[";
    for (size_t i = 0; i < w.selected.size(); ++i) selected += (i ? "," : "") + std::to_string(w.selected[i]);
    selected += "]";
    const bool all = pi_widget_shows_all_occurrences(static_cast<pi_field_rec *>(w.record)) != 0;
    // The dump counts from 1: a stored top of 4 is written as 5. For other widgets it is the
    // occurrence their element shows.
    const int top = all ? w.top + 1 : pi_element_occurrence(e);
    out += ",\"selected\":" + selected + ",\"attr\":" + std::to_string(w.attr);
    // selection_json is appended straight after a number, so its text has to bring its own leading
    // comma.
    out += ",\"items\":" + items + ",\"top\":" + std::to_string(top) + selection_json(w);
    if (all) {
      // Blank lines at the end are left out, as a list shows them all alike.
      size_t used = w.lines.size();
      while (used > 0 && trimmed(w.lines[used - 1].c_str()).empty()) --used;
      std::string lines = "[";
      // Blank lines between filled ones are kept, so a line's position still tells its occurrence.
      for (size_t i = 0; i < used; ++i) lines += (i ? "," : "") + json_string(trimmed(w.lines[i].c_str()));
      out += ",\"lines\":" + lines + "]";
    }
    out += "}";
  }
  return out + "]";
}

// Reads extra widths from the environment as kind:columns pairs split by commas or blanks. With
// "3:2,5:-1" kind 3 is widened by 2 columns, kind 5 loses one and the rest get 0.
int widened_columns(int kind) {
  const char *sizes = sm_getenv("FW_PI_MODEL_SIZES");
  if (!sizes) return 0;
  int columns = 0;
  std::string list = sizes;
  std::replace(list.begin(), list.end(), ',', ' ');
  for (const std::string &item : words_of(list)) {
    const size_t colon = item.find(':');
    if (colon == std::string::npos) continue;
    char *end = nullptr;
    const long k = std::strtol(item.c_str(), &end, 10);
    // The number must run right up to the colon, so "3x:2" is skipped, as is a pair for another
    // kind.
    if (end != item.c_str() + colon || k != kind) continue;
    const std::string more = item.substr(colon + 1);
    const long n = std::strtol(more.c_str(), &end, 10);
    // Characters after the number, or a value outside -255 to 255, make the pair count for
    // nothing. If a kind appears more than once, the last valid pair wins.
    if (!more.empty() && *end == 0 && n >= -255 && n <= 255) columns = static_cast<int>(n);
  }
  return columns;
}

}  // namespace fw::pi::model
