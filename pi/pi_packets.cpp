// Event packets: the writers the driver and the layer call, the readers key
// acquisition calls, and the current packet slot. A window id travels as two
// 16-bit words, high half first; a text as its length and one entry per
// character, at most PI_PACKET_TEXT_MAX of them.
#include <cstdarg>
#include <cstring>

#include "display/grid_descriptor.h"
#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi_io.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_queue.h"
#include "pi/pi_state.h"
#include "screen/objects.h"

namespace {

// Both halves come back sign-extended from 16 bits, so the id 0x00018000 travels as 1 and -32768.
int high(int32_t id) { return static_cast<int16_t>(static_cast<uint32_t>(id) >> 16); }
int low(int32_t id) { return static_cast<int16_t>(static_cast<uint32_t>(id) & 0xFFFF); }
// Undoes high and low. The mask drops the sign bits of the low word, which would otherwise
// overwrite the high half: join(1, -32768) gives 0x00018000 again.
int32_t join(int32_t high_word, int32_t low_word) {
  return static_cast<int32_t>((static_cast<uint32_t>(high_word) << 16) | (static_cast<uint32_t>(low_word) & 0xFFFF));
}

// A null text counts as empty. Writers use this one result both as the length word and as the
// number of entries pushed, so the two agree even when a long text is clipped.
int text_length(const char *text) {
  const size_t n = text ? std::strlen(text) : 0;
  return n > PI_PACKET_TEXT_MAX ? PI_PACKET_TEXT_MAX : static_cast<int>(n);
}

// The current screen, or one below it that the user may reach.
bool reachable(scr_record *screen) {
  scr_record *current = pi_current_screen();
  return screen && (screen == current || pi_window_is_below(screen, current));
}

// The text of a text packet: its length word (a negative one makes the packet
// bad), then that many entries, of which the first 255 are kept.
const char *read_text(int32_t n) {
  // The count is checked before the first pop, so a length larger than what is queued fails
  // without taking any of the text entries.
  if (n < 0 || pi_queue_count() < n) return nullptr;
  char *buffer = rt_scratch_buffer();
  for (int32_t i = 0; i < n; ++i) {
    // Entries beyond the limit are still popped, though not stored; left in the queue, they would
    // be read as the start of the next packet.
    const int c = pi_queue_pop();
    if (i < PI_PACKET_TEXT_MAX) buffer[i] = static_cast<char>(c);
  }
  buffer[n < PI_PACKET_TEXT_MAX ? n : PI_PACKET_TEXT_MAX] = '\0';
  return buffer;
}

pi_packet_slot &slot() { return *fw::pi::state().packet_slot; }

// The two packet kinds whose slot owns a heap text. text_word gives the index of that pointer and
// must match the place where the kind's reader stores it: w[3] for a put-field packet, w[0] for a
// control string.
bool has_text(int key) { return key == PI_KEY_PUT_FIELD || key == PI_KEY_CTRL_STRING; }
int text_word(int key) { return key == PI_KEY_PUT_FIELD ? 3 : 0; }

}  // namespace

extern "C" {

int pi_queue_beg_packet(void) { return pi_queue_push_key(PI_KEY_BEG_PACKET); }
int pi_queue_end_packet(void) { return pi_queue_push_key(PI_KEY_END_PACKET); }
int pi_queue_next_occ(void) { return pi_queue_push_key(PI_KEY_NEXT_OCC); }
int pi_queue_overwrite_packet(void) { return pi_queue_push_key(PI_KEY_OVERWRITE_PACKET); }

// The leading 7 counts the key and the six words after it. The occurrence is split like a window
// id here, so 70000 goes out as 1 and 4464; the other writers send it as a single word.
int pi_queue_scroll_field(scr_record *screen, int field, int32_t occurrence, int flag) {
  const int32_t id = pi_window_id(screen);
  return pi_queue_words(7, PI_KEY_SCROLL_FIELD, high(id), low(id), field, high(occurrence), low(occurrence), flag);
}

int pi_queue_goto_field_screen(scr_record *screen, int field, int occurrence, int offset) {
  const int32_t id = pi_window_id(screen);
  return pi_queue_words(6, PI_KEY_GOTO_FIELD, high(id), low(id), field, occurrence, offset);
}

// In mode 2 the target is a field record, from which both screen and field number are derived. In
// any other mode the target is the screen itself, and the caller must pass the field number as an
// extra int argument. The packet always names occurrence 0.
int pi_queue_goto_field(int offset, int mode, void *target, ...) {
  scr_record *screen = nullptr;
  int field = 0;
  if (mode == 2) {
    screen = static_cast<scr_record *>(pi_rec_screen(target));
    field = pi_field_number(target);
  } else {
    screen = static_cast<scr_record *>(target);
    va_list ap;
    va_start(ap, target);
    field = va_arg(ap, int);
    va_end(ap);
  }
  if (!screen) return -2;
  return pi_queue_goto_field_screen(screen, field, 0, offset);
}

int pi_queue_goto_form(scr_record *screen) {
  // While this flag is set the request is dropped and still reported as success.
  if (fw::pi::state().packet_state->flags & PI_PKT_NO_GOTO_FORM) return 0;
  const int32_t id = pi_window_id(screen);
  return pi_queue_words(3, PI_KEY_GOTO_FORM, high(id), low(id));
}

int pi_queue_put_field(scr_record *screen, int field, int occurrence, const char *text) {
  pi_active_form_reset();
  const int32_t id = pi_window_id(screen);
  const int n = text_length(text);
  if (pi_queue_words(6, PI_KEY_PUT_FIELD, high(id), low(id), field, occurrence, n) != 0) return -1;
  if (pi_queue_push_text(text, n) != 0) {
    // Takes back the key and its five words, so that no reader meets a header whose text never
    // followed.
    pi_queue_unpush(6);
    return -1;
  }
  // Reached only once header and text are both queued; a failed write returns before this call.
  pi_n_field_data_from_driver(screen, field, occurrence);
  return 0;
}

int pi_queue_ctrl_string(const char *text) {
  const int n = text_length(text);
  if (pi_queue_words(2, PI_KEY_CTRL_STRING, n) != 0) return -1;
  if (pi_queue_push_text(text, n) != 0) {
    pi_queue_unpush(2);
    return -1;
  }
  return 0;
}

int pi_queue_close_optmenu(void *field_record) {
  auto *screen = static_cast<scr_record *>(pi_rec_screen(field_record));
  if (!screen) return -2;
  const int32_t id = pi_window_id(screen);
  return pi_queue_words(4, PI_KEY_CLOSE_OPTMNU, high(id), low(id), pi_field_number(field_record));
}

int pi_queue_list_select(scr_record *screen, int field) {
  // A screen the user may not reach is refused before anything is queued.
  if (!reachable(screen)) return -1;
  const int32_t id = pi_window_id(screen);
  return pi_queue_words(4, PI_KEY_LIST_SELECT, high(id), low(id), field);
}

int pi_queue_grid_col_click(scr_record *screen, obj_box *grid, int column) {
  if (!reachable(screen) || !grid) return -1;
  // The packet carries a field number, not the column: that of the first element of the column's
  // member. A column without a member, or a member without elements, is refused.
  fld_record *member = grid_column_member(grid, column);
  if (!member || member->n_elems < 1) return -1;
  const int32_t id = pi_window_id(screen);
  return pi_queue_words(4, PI_KEY_GRID_COL_CLICK, high(id), low(id), member->elems[0].number);
}

int pi_queue_app_focus(int value) { return pi_queue_words(2, PI_KEY_APP_FOCUS, value); }

int pi_queue_button_press(scr_record *screen, int field, int occurrence) {
  const int32_t id = pi_window_id(screen);
  return pi_queue_words(5, PI_KEY_BUTTON_PRESS, high(id), low(id), field, occurrence);
}

// The readers expect the key to be taken from the queue already, so each asks for one word fewer
// than its writer sent, here 6 of 7. The order of the words must stay the same on both sides.
int pi_read_scroll_field(intptr_t *w) {
  int32_t id_high, id_low, field, occ_high, occ_low, flag;
  if (pi_read_words(6, &id_high, &id_low, &field, &occ_high, &occ_low, &flag) != 0) return -1;
  w[0] = join(id_high, id_low);
  w[1] = field;
  w[2] = join(occ_high, occ_low);
  w[3] = flag;
  return 0;
}

int pi_read_goto_field(intptr_t *w) {
  int32_t id_high, id_low, field, occurrence, offset;
  if (pi_read_words(5, &id_high, &id_low, &field, &occurrence, &offset) != 0) return -1;
  w[0] = join(id_high, id_low);
  w[1] = field;
  w[2] = occurrence;
  w[3] = offset;
  return 0;
}

int pi_read_goto_form(intptr_t *w) {
  int32_t id_high, id_low;
  if (pi_read_words(2, &id_high, &id_low) != 0) return -1;
  w[0] = join(id_high, id_low);
  return 0;
}

// The text pointer left in w[3] refers to the scratch buffer, so a caller that keeps it must copy
// it first, as pi_packet_slot_load does.
int pi_read_put_field(intptr_t *w) {
  int32_t id_high, id_low, field, occurrence, n;
  if (pi_read_words(5, &id_high, &id_low, &field, &occurrence, &n) != 0) return -1;
  const char *text = read_text(n);
  if (!text) return -1;
  w[0] = join(id_high, id_low);
  w[1] = field;
  w[2] = occurrence;
  w[3] = reinterpret_cast<intptr_t>(text);
  return 0;
}

int pi_read_button_press(intptr_t *w) {
  int32_t id_high, id_low, field, occurrence;
  if (pi_read_words(4, &id_high, &id_low, &field, &occurrence) != 0) return -1;
  w[0] = join(id_high, id_low);
  w[1] = field;
  w[2] = occurrence;
  return 0;
}

int pi_read_ctrl_string(intptr_t *w) {
  int32_t n;
  if (pi_read_words(1, &n) != 0) return -1;
  const char *text = read_text(n);
  if (!text) return -1;
  w[0] = reinterpret_cast<intptr_t>(text);
  return 0;
}

int pi_read_close_optmenu(intptr_t *w) {
  int32_t id_high, id_low, field;
  if (pi_read_words(3, &id_high, &id_low, &field) != 0) return -1;
  w[0] = join(id_high, id_low);
  w[1] = field;
  return 0;
}

// These two packets have the same body as the close packet, window id halves and a field number,
// so one reader serves all three.
int pi_read_list_select(intptr_t *w) { return pi_read_close_optmenu(w); }
int pi_read_grid_col_click(intptr_t *w) { return pi_read_close_optmenu(w); }

int pi_read_app_focus(intptr_t *w) {
  int32_t value;
  if (pi_read_words(1, &value) != 0) return -1;
  w[0] = value;
  return 0;
}

// The old key decides whether a word is a heap pointer, so the text has to be freed before the
// slot is zeroed.
void pi_packet_slot_clear(void) {
  pi_packet_slot &s = slot();
  if (has_text(s.key)) sm_ffree(reinterpret_cast<char *>(s.words[text_word(s.key)]));
  s = pi_packet_slot{};
}

int pi_packet_slot_load(int key) {
  // The previous packet goes first, whatever the new key is. A key that is no packet with data
  // therefore returns 0 and leaves the slot empty.
  pi_packet_slot_clear();
  int (*reader)(intptr_t *) = nullptr;
  switch (key) {
    case PI_KEY_SCROLL_FIELD: reader = pi_read_scroll_field; break;
    case PI_KEY_GOTO_FIELD: reader = pi_read_goto_field; break;
    case PI_KEY_GOTO_FORM: reader = pi_read_goto_form; break;
    case PI_KEY_PUT_FIELD: reader = pi_read_put_field; break;
    case PI_KEY_BUTTON_PRESS: reader = pi_read_button_press; break;
    case PI_KEY_CTRL_STRING: reader = pi_read_ctrl_string; break;
    case PI_KEY_CLOSE_OPTMNU: reader = pi_read_close_optmenu; break;
    case PI_KEY_LIST_SELECT: reader = pi_read_list_select; break;
    case PI_KEY_GRID_COL_CLICK: reader = pi_read_grid_col_click; break;
    case PI_KEY_APP_FOCUS: reader = pi_read_app_focus; break;
    default: return 0;
  }
  pi_packet_slot &s = slot();
  if (reader(s.words) != 0) {
    // Zeroed directly, not through pi_packet_slot_clear: at this point the slot owns no heap text.
    s = pi_packet_slot{};
    return -1;
  }
  if (has_text(key)) {
    const int w = text_word(key);
    // Replaces the scratch buffer pointer with a copy the slot owns, which stays valid until the
    // next load or clear.
    char *copy = sm_strdup(reinterpret_cast<const char *>(s.words[w]));
    if (!copy) {
      s = pi_packet_slot{};
      return -1;
    }
    s.words[w] = reinterpret_cast<intptr_t>(copy);
  }
  // Set last, because the key is what makes pi_packet_slot_clear free the text word. Set before
  // the copy, it would mark a scratch buffer pointer as heap memory.
  s.key = key;
  return 0;
}

}
