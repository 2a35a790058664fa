// The "PI" mouse driver: click counting, the mouse packet and its reading
// back into the core's mouse state.
#include "pi/pi_mouse.h"

#include <algorithm>
#include <cstring>

#include "display/tab_decks.h"
#include "executive/input_loop.h"
#include "executive/mouse.h"
#include "foundation/inquire.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_form.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_queue.h"
#include "pi/pi_state.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

constexpr int kPacketWords = 8;
constexpr int kRightJustifyClicks = 2;  // core setting: a right-justified field's clicks move left

pi_mouse_state &mouse() {
  static pi_mouse_state block{};
  pi_globals &g = fw::pi::state();
  if (!g.mouse_state) {
    block = pi_mouse_state{};
    g.mouse_state = &block;
  }
  return *g.mouse_state;
}

bool any_button(const pi_mouse_event_rec &e) { return e.button[0] || e.button[1] || e.button[2]; }

fld_record *field_of(pi_field_rec *r) { return r && r->element ? r->element->field : nullptr; }

// A list whose field belongs to a single- or multiple-selection group.
bool list_with_group(pi_field_rec *r) {
  fld_record *f = field_of(r);
  if (!f || (r->widget_kind != PI_WK_LIST_BOX && r->widget_kind != PI_WK_GRID_CELL)) return false;
  return pi_field_single_selection(f) || pi_field_multiple_selection(f);
}

int card_field_number(void *card) {
  auto *c = static_cast<tab_card *>(card);
  return c && c->card && c->card->elems ? c->card->elems[0].number : 0;
}

void queue_packet(const pi_mouse_event_rec &e, int line, int column, int click) {
  const int32_t window = e.form && e.form->screen ? pi_window_id(e.form->screen) : 0;
  // A click on a tab carries the card's own element.
  const int field = e.field && e.field->element ? e.field->element->number : card_field_number(e.tab_card);
  const int flags = (e.double_click ? 0x1 : 0) | (e.button[0] ? 0x2 : 0) | (e.button[1] ? 0x4 : 0) |
                    (e.button[2] ? 0x8 : 0) | (e.modifier[0] ? 0x10 : 0) | (e.modifier[1] ? 0x20 : 0) |
                    (e.modifier[2] ? 0x40 : 0);
  const int keys[1 + kPacketWords] = {e.double_click ? PI_MOUSE_DOUBLE_KEY : PI_MOUSE_KEY,
                                      (window >> 16) & 0xFFFF,
                                      window & 0xFFFF,
                                      field,
                                      ((line & 0xFF) << 8) | (column & 0xFF),
                                      (e.occurrence >> 16) & 0xFFFF,
                                      e.occurrence & 0xFFFF,
                                      flags,
                                      click};
  pi_queue_push_keys(keys, 1 + kPacketWords);
}

// A multi-line text without word wrap shows one occurrence a line, and the
// line it reports counts from 1: it names the occurrence (the event's own
// is that of the widget's element, its first). The row inside the widget
// follows from it when the click is read back.
void text_line_occurrence(const pi_mouse_event_rec &e, int32_t &occurrence) {
  if (!e.field || e.field->widget_kind != PI_WK_MULTI_TEXT || !e.field->element) return;
  if (e.line > 0 && !pi_element_word_wrapped(e.field->element)) occurrence = e.line;
}

// A text widget's column: kept inside the element, from 1. In word-wrapped
// text the driver gives a character offset and no occurrence: the offset's
// line names the occurrence, so that reading the click back brings that one
// into view rather than the text's first.
void text_position(const pi_mouse_event_rec &e, int &line, int &column, int32_t &occurrence) {
  fld_element *el = e.field->element;
  if (!pi_element_word_wrapped(el)) {
    if (pi_element_right_justified(el) && sm_inquire(kRightJustifyClicks)) --column;
    column = std::clamp(column, 1, std::max(1, pi_element_display_length(el)));
    text_line_occurrence(e, occurrence);
    return;
  }
  int l = 0, c = 0;
  if (pi_wrap_position_to_line(el, e.wrap_offset, &l, &c) == 0) {
    line = l;
    column = c + 1;
    if (occurrence <= 0) occurrence = l + 1;
  }
}

// The event's position in screen cells, its element and screen.
struct Cell {
  int line = 255, column = 0;
  scr_record *screen = nullptr;
  fld_element *element = nullptr;
};

bool lines_kind(int k) { return k == PI_WK_LIST_BOX || k == PI_WK_MULTI_TEXT || k == PI_WK_GRID_CELL; }
bool shifting_kind(int k) {
  return k == PI_WK_OPTION_MENU || k == PI_WK_SCALE || k == PI_WK_TEXT || k == PI_WK_COMBO_BOX;
}

// The event's position in screen cells, its element and screen. A click on
// an occurrence or a column out of sight brings it into view.
Cell to_screen(const pi_mouse_event_rec &e) {
  Cell out;
  if (!e.form) return out;
  out.screen = e.form->screen;
  out.line = e.line;
  out.column = e.column;
  fld_element *el = e.field ? e.field->element : nullptr;
  if (el && el->field) {
    fld_record *f = el->field;
    const int k = e.field->widget_kind;
    const bool group = list_with_group(e.field);
    int line = e.line, c = e.column;
    int occurrence = e.occurrence;
    // A held click reads back the driver's own event: in word-wrapped text
    // its offset names the occurrence and the column.
    if (occurrence <= 0 && pi_element_word_wrapped(el)) {
      int l = 0, wc = 0;
      if (pi_wrap_position_to_line(el, e.wrap_offset, &l, &wc) == 0) {
        occurrence = l + 1;
        c = wc + 1;
      }
    }
    int top = -1, offset = -1;  // -1: as they are
    bool adjusted = false;
    if (lines_kind(k) && f->n_elems > 0) {
      // The row of the element that shows the occurrence; one out of sight
      // becomes the first or the last shown.
      adjusted = true;
      const int first = pi_element_occurrence(&f->elems[0]), n = f->n_elems;
      int row = occurrence - first;
      if (occurrence < first) {
        row = 0;
        top = occurrence;
      } else if (occurrence > first + n - 1) {
        row = n - 1;
        top = occurrence - n + 1;
      }
      el = &f->elems[row];
      line = 0;
    }
    if ((lines_kind(k) && !group) || shifting_kind(k)) {
      // A column left or right of the visible part shifts the text.
      adjusted = true;
      if (c > 0) {
        const int shift = pi_field_shift_offset(el), width = std::max(1, pi_element_length(el));
        if (c <= shift) {
          offset = c - 1;
          c = 0;
        } else if (c - shift > width) {
          offset = c - width;
          c = width - 1;
        } else {
          c = c - shift - 1;
        }
      }
    }
    if (adjusted && out.screen == pi_current_screen() && !inp_help_mode()) {
      if (group) pi_goto_field(pi_window_id(out.screen), f->elems[0].number, occurrence, std::max(0, offset));
      else if (top >= 0 || offset >= 0) pi_array_set_top(f->elems[0].number, top, offset);
    }
    out.line = el->row + line;
    out.column = el->col + c;
    out.element = el;
  } else if (e.tab_card) {
    auto *card = static_cast<tab_card *>(e.tab_card);
    if (card->card && card->card->elems) {
      out.line = card->card->elems[0].row;
      out.column = card->card->elems[0].col;
      out.element = &card->card->elems[0];  // the core raises the card from its element
    }
  }
  // The screen's viewport offsets last: the core counts in display cells.
  if (out.screen) {
    out.line += out.screen->win_row;
    out.column += out.screen->win_col;
  }
  return out;
}

void fill(ms_state_block *record, const Cell &c, const int *buttons, const int *modifiers) {
  pi_mouse_set_object(record, c.screen, c.element);
  pi_mouse_set_buttons(record, buttons[0], buttons[1], buttons[2]);
  pi_mouse_set_position(record, c.line, c.column);
  pi_mouse_set_modifiers(record, modifiers[0], modifiers[1], modifiers[2]);
}

int read_packet(ms_state_block *record) {
  if (pi_queue_count() < kPacketWords) return -2;
  int w[kPacketWords];
  for (int &v : w) v = pi_queue_pop() & 0xFFFF;
  const int32_t window = static_cast<int32_t>((static_cast<uint32_t>(w[0]) << 16) | static_cast<uint32_t>(w[1]));
  const int32_t occurrence = static_cast<int32_t>((static_cast<uint32_t>(w[4]) << 16) | static_cast<uint32_t>(w[5]));
  scr_record *s = nullptr;
  fld_element *el = nullptr;
  if (window) {
    s = pi_find_screen(PI_FIND_BY_WINDOW, window);
    if (!s) return -6;
    if (w[2]) el = pi_screen_element(s, w[2]);
  }
  pi_mouse_state &m = mouse();
  pi_field_rec *rec = static_cast<pi_field_rec *>(pi_field_record(el));
  if ((m.state & PI_MOUSE_HELD) && w[7] != 0 && w[7] == m.counter && !list_with_group(rec)) {
    m.state &= ~PI_MOUSE_HELD;
    // The driver's own event, whose multi-line text names its occurrence
    // by its line as the packet did.
    pi_mouse_event_rec last = m.last;
    text_line_occurrence(last, last.occurrence);
    const Cell c = to_screen(last);
    fill(record, c, last.button, last.modifier);
    return 0;
  }
  pi_mouse_event_rec e{};
  const int flags = w[6];
  e.double_click = flags & 0x1;
  e.button[0] = (flags & 0x2) != 0;
  e.button[1] = (flags & 0x4) != 0;
  e.button[2] = (flags & 0x8) != 0;
  e.modifier[0] = (flags & 0x10) != 0;
  e.modifier[1] = (flags & 0x20) != 0;
  e.modifier[2] = (flags & 0x40) != 0;
  // Line x 256 + column in one 16-bit word: read unsigned, so that lines of
  // 128 and beyond stay what they are.
  e.line = (w[3] >> 8) & 0xFF;
  e.column = w[3] & 0xFF;
  e.form = s ? pi_form_of(s) : nullptr;
  e.occurrence = occurrence;
  e.field = rec;
  e.tab_card = el ? tab_card_node(el->field) : nullptr;
  const Cell c = to_screen(e);
  fill(record, c, e.button, e.modifier);
  // Buttons up over a field that holds the driver's selection: the caret
  // keeps the selection.
  if (el && !e.button[0] && !e.button[1] && !e.button[2] && pi_field_has_selection(el->number, s))
    pi_caret_set_selection_bit(1);
  return 0;
}

}  // namespace

extern "C" {

int pi_mouse_driver(int op, void *data) {
  pi_mouse_state &m = mouse();
  switch (op) {
    case MS_START: {
      const int r = pi_driver_call(PI_OP_MOUSE_ON, 0, nullptr);
      if (r != 0) return r;
      m = pi_mouse_state{};
      m.state = PI_MOUSE_ACTIVE;
      sm_mouse_divisors(1, 1);
      return 0;
    }
    case MS_STOP:
      m.state &= ~PI_MOUSE_ACTIVE;
      return pi_driver_call(PI_OP_MOUSE_OFF, 0, nullptr);
    case MS_SUSPEND: m.state &= ~PI_MOUSE_ACTIVE; return 0;
    case MS_RESUME: m.state |= PI_MOUSE_ACTIVE; return 0;
    case MS_CAPS: return 13;
    case MS_WAIT:
    case MS_READ_KEY: return -1;
    case MS_READ_STATE: return read_packet(static_cast<ms_state_block *>(data));
    default: return 0;
  }
}

void pi_mouse_event(pi_mouse_event_rec *ev) {
  if (!ev) return;
  pi_mouse_state &m = mouse();
  if ((m.state & PI_MOUSE_ACTIVE) && std::memcmp(ev, &m.last, sizeof *ev) != 0) {
    bool new_press = false;
    for (int i = 0; i < 3; ++i)
      if (ev->button[i] && !m.last.button[i]) new_press = true;
    if (ev->double_click) new_press = false;
    const bool held = ev->form == m.last.form && ev->field == m.last.field && any_button(*ev) && any_button(m.last);
    m.last = *ev;
    int click = 0;
    if (held) {
      if ((m.state & PI_MOUSE_HELD) && !list_with_group(ev->field)) return;
      m.state |= PI_MOUSE_HELD;
      click = m.counter;
    } else {
      m.state &= ~PI_MOUSE_HELD;
      ++m.counter;
    }
    int line = ev->line, column = ev->column;
    pi_mouse_event_rec packet = *ev;
    if (ev->field && ev->field->element &&
        (ev->field->widget_kind == PI_WK_MULTI_TEXT || ev->field->widget_kind == PI_WK_TEXT))
      text_position(*ev, line, column, packet.occurrence);
    if (new_press) m.card_field = card_field_number(ev->tab_card);
    else if (ev->tab_card && card_field_number(ev->tab_card) != m.card_field) packet.tab_card = nullptr;
    queue_packet(packet, line, column, click);
  }
  pi_field_rec *r = ev->field;
  if (!r || !r->element) return;
  const int k = r->widget_kind;
  const bool multiple = pi_field_multiple_selection(r->element->field) != 0;
  bool go_on = false;
  if (any_button(*ev)) {
    go_on = k == PI_WK_CHECK_BOX || k == PI_WK_OPTION_MENU || k == PI_WK_RADIO_BUTTON || k == PI_WK_TOGGLE_BUTTON ||
            (k == PI_WK_LIST_BOX && !multiple);
  } else {
    switch (k) {
      case PI_WK_CHECK_BOX:
      case PI_WK_RADIO_BUTTON:
      case PI_WK_TOGGLE_BUTTON: go_on = true; break;
      case PI_WK_LIST_BOX:
        if (multiple) break;
        pi_active_form_reset();
        go_on = true;
        break;
      case PI_WK_OPTION_MENU:
        pi_active_form_reset();
        go_on = true;
        break;
      case PI_WK_MULTI_TEXT:
      case PI_WK_SCALE:
      case PI_WK_TEXT:
      case PI_WK_COMBO_BOX: pi_active_form_reset(); break;
      default: break;
    }
  }
  if (go_on) pi_force_state_update(r, ev->occurrence);
}

int pi_mouse_note_field(void *data) {
  pi_mouse_state &m = mouse();
  auto *record = static_cast<ms_state_block *>(data);
  if (!record || !record->element || !record->element->field) {
    m.window_id = 0;
    return 0;
  }
  m.occurrence = pi_element_occurrence(record->element);
  m.field = record->element->field;
  m.window_id = pi_window_id(m.field->screen);
  return 0;
}

int pi_mouse_same_field(int occurrence, void *element) {
  pi_mouse_state &m = mouse();
  auto *e = static_cast<fld_element *>(element);
  if (!e || e->field != m.field || !m.window_id || pi_window_id(e->field->screen) != m.window_id) return 0;
  // Without an occurrence (the core passes 0) the one the element shows.
  if ((occurrence > 0 ? occurrence : pi_element_occurrence(e)) == m.occurrence) return 1;
  // One widget for all occurrences: asked of the field's first element.
  fld_element *first = e->field->n_elems > 0 ? &e->field->elems[0] : e;
  return pi_widget_shows_all_occurrences(static_cast<pi_field_rec *>(pi_field_record(first))) ? 1 : 0;
}

int pi_is_goto_field_key(int key) { return key == PI_KEY_GOTO_FIELD ? 1 : 0; }

void pi_mouse_set_object(ms_state_block *r, scr_record *screen, fld_element *element) {
  if (!r) return;
  r->screen = screen;
  r->element = element;
}
void pi_mouse_set_buttons(ms_state_block *r, int b1, int b2, int b3) {
  if (!r) return;
  r->button[0] = static_cast<uint8_t>(b1 != 0);
  r->button[1] = static_cast<uint8_t>(b2 != 0);
  r->button[2] = static_cast<uint8_t>(b3 != 0);
}
void pi_mouse_set_position(ms_state_block *r, int line, int column) {
  if (!r) return;
  r->y = line;
  r->x = column;
}
void pi_mouse_set_modifiers(ms_state_block *r, int m1, int m2, int m3) {
  if (!r) return;
  r->state[0] = static_cast<uint8_t>(m1 != 0);
  r->state[1] = static_cast<uint8_t>(m2 != 0);
  r->state[2] = static_cast<uint8_t>(m3 != 0);
}
int pi_mouse_button_held(void) {
  pi_globals &g = fw::pi::state();
  return g.mouse_state && (g.mouse_state->state & PI_MOUSE_HELD) ? 1 : 0;
}

}
