// In-field editing keys: deleting and making room at the cursor, the first
// and last input positions, and the line, field and word movement keys.
#include <string>

#include "executive/edit_masks.h"
#include "executive/field_arrays.h"
#include "executive/field_editing.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "foundation/runtime_options.h"
#include "screen/objects.h"

namespace {

constexpr uint32_t kPlainKeepsColumn = 0x800;  // screen flag: plain fields stay put after BOFD/EOFD

bool right(const fld_element *e) { return e->eflags[2] & EF2_RIGHT; }

int shift_offset(const fld_element *e) {
  if (!(e->field->tag_bits & 0x0001)) return 0;
  auto *sh = reinterpret_cast<fld_shift_info *>(ext_find(&e->field->ext, EXT_SHIFT));
  return sh ? sh->offset : 0;
}

fld_element *current() {
  scr_record *s = exe_current_screen();
  return s ? s->cur_elem : nullptr;
}

// Removes the first position met walking [from, to] in `step` direction;
// the others move up into the freed place and the last one met becomes a
// blank. Punctuation of a punctuation-fixed element stays. 0 when a blank
// went, -1 otherwise.
int shift_span(std::string &t, int from, int to, int step, bool keep_punct) {
  int freed = -1, result = 0;
  bool first = true;
  for (int i = from; step > 0 ? i <= to : i >= to; i += step) {
    if (keep_punct && txt_is_punct(static_cast<unsigned char>(t[size_t(i)]))) continue;
    if (first) {
      result = t[size_t(i)] == ' ' ? 0 : -1;
      first = false;
    } else {
      t[size_t(freed)] = t[size_t(i)];
    }
    freed = i;
  }
  if (freed >= 0) t[size_t(freed)] = ' ';
  return result;
}

// Shared by deletion and room making: the current field's text through a
// reference, shifted over the span the operation and justification give.
int shift_at_cursor(bool deleting, int store) {
  fld_element *e = current();
  if (!e) return -1;
  edit_item_ref ref;
  if (!edit_ref_of_element(&ref, e, 0, REF_WRITE) || !ref.data) {
    edit_ref_free(&ref, 0);
    return -1;
  }
  const int len = ref.length;
  std::string buf(ref.data, size_t(len));
  int p = edit_mask_cursor_data_pos(e, edit_cursor_pos());
  if (p < 0) p = 0;
  if (p >= len) p = len - 1;
  const bool punct = edit_elem_punct_fixed(e) != 0;
  int r = 0;
  if (deleting) r = right(e) ? shift_span(buf, p, 0, -1, punct) : shift_span(buf, p, len - 1, 1, punct);
  else r = right(e) ? shift_span(buf, 0, p, 1, punct) : shift_span(buf, len - 1, p, -1, punct);
  if (edit_mask_of(e->field, nullptr)) {
    edit_item_ref probe = ref;
    probe.data = buf.data();
    if (edit_mask_check(&probe) != 0) r = -1;
  }
  if (deleting || (store && r == 0)) edit_ref_store(&ref, buf.c_str());
  edit_ref_free(&ref, 0);
  return r;
}

std::string shown_text(const fld_element *e) {
  const int len = edit_fld_data_length(e->field);
  std::string t(e->text ? e->text : "", size_t(len));
  t.resize(size_t(len), ' ');
  return t;
}

bool fixed(const fld_element *e, int pos) { return edit_pos_is_fixed(e, pos) != 0; }

// Leaving the field before the cursor goes to another occurrence.
bool leave_for_move() { return val_field_exit(K_ARROW, sm_option(OPT_IN_VALID, RT_OPTION_QUERY)) == 0; }

// Word search leftward from `from` (inclusive): the start of the word
// before, or -1.
int word_left(const fld_element *e, const std::string &t, int from, int edge) {
  int i = from;
  while (i >= edge && (t[size_t(i)] == ' ' || fixed(e, i))) --i;
  if (i < edge) return -1;
  while (i - 1 >= edge && t[size_t(i - 1)] != ' ' && !fixed(e, i - 1)) --i;
  return i;
}

// Word search rightward: the rest of the word at `from` skipped unless
// `at_word_start`, then blanks and fixed positions; -1 past the edge.
int word_right(const fld_element *e, const std::string &t, int from, int edge, bool skip_word) {
  int i = from;
  if (skip_word)
    while (i <= edge && t[size_t(i)] != ' ') ++i;
  while (i <= edge && (t[size_t(i)] == ' ' || fixed(e, i))) ++i;
  return i > edge ? -1 : i;
}

int edge_of(const fld_element *e, bool left) {
  const int len = edit_fld_data_length(e->field);
  if (left) {
    for (int i = 0; i < len; ++i)
      if (!fixed(e, i)) return i;
    return len - 1;
  }
  for (int i = len - 1; i >= 0; --i)
    if (!fixed(e, i)) return i;
  return 0;
}

// Searches element e (the cursor just put there) for a word from its start
// or end; moves there when found.
bool word_in_element(fld_element *e, bool left) {
  const std::string t = shown_text(e);
  int at = -1;
  if (left) at = word_left(e, t, static_cast<int>(t.size()) - 1, edge_of(e, true));
  else at = !t.empty() && t[0] == ' ' ? word_right(e, t, 0, edge_of(e, false), false) : 0;
  if (at < 0) return false;
  sm_off_gofield(e->number, at);
  return true;
}

// Step 2 of the word keys: across the array's elements, then its
// occurrences beyond the view; true when the key is done.
bool word_across(fld_element *e, bool left) {
  fld_record *f = e->field;
  const int field = f->elems[0].number;
  const int used = sm_num_occurs(field);
  const int occ = edit_elem_occurrence(e);
  if (used <= 1 || (left ? occ <= 1 : occ >= used)) return false;
  scr_record *s = exe_current_screen();
  const int32_t serial = s->serial;
  if (!leave_for_move()) return true;
  if (exe_current_screen() != s || s->serial != serial) return true;
  const int index = static_cast<int>(e - f->elems);
  const int step = left ? -1 : 1;
  for (int i = index + step; i >= 0 && i < f->n_elems; i += step) {
    fld_element *to = &f->elems[i];
    if (nav_can_enter(to->number - 1, 0, 0) != 1) continue;
    sm_off_gofield(to->number, 0);
    if (!word_in_element(to, left)) key_line_begin_end(left ? KEY_BOLN : KEY_EOLN);
    return true;
  }
  if (!f->scroll) return false;
  const int top = edit_elem_occurrence(&f->elems[0]);
  const int beyond = left ? top - 1 : top + f->n_elems;
  for (int o = beyond; left ? o >= 1 : o <= used; o += step) {
    if (nav_can_enter(f->elems[0].number - 1, o, VF_OFFSCREEN) != 1) continue;
    if (sm_o_gofield(field, o) < 0) return true;
    // No word there: the line start or end of the occurrence entered.
    fld_element *now = current();
    return now && word_in_element(now, left);
  }
  return false;
}

}  // namespace

extern "C" {

int edit_delete_at_cursor(void) { return shift_at_cursor(true, 1); }

int edit_make_room(int store) { return shift_at_cursor(false, store); }

int edit_first_input_pos(const fld_element *e) {
  if (!e) return 0;
  const int len = e->field->length, shift = shift_offset(e);
  int off = 0;
  while (off < len - 1 && fixed(e, shift + off)) ++off;
  return off;
}

int edit_last_input_pos(const fld_element *e) {
  if (!e) return 0;
  const int len = e->field->length, shift = shift_offset(e);
  int off = len > 0 ? len - 1 : 0;
  while (off > 0 && fixed(e, shift + off)) --off;
  return off;
}

void key_line_begin_end(int key) {
  fld_element *e = current();
  if (!e) return;
  const std::string t = shown_text(e);
  const int len = static_cast<int>(t.size());
  if (!len) return;
  const bool forward = key == KEY_BOLN;
  const int step = forward ? 1 : -1;
  const int start = forward ? 0 : len - 1;
  const bool to_padding = forward == right(e);
  int target = -1;
  if (to_padding) {
    int i = start;
    if (t[size_t(i)] == ' ')
      while (i + step >= 0 && i + step < len && t[size_t(i + step)] == ' ') i += step;
    int last_blank = -1;
    for (int j = i; j >= 0 && j < len; j += step) {
      if (t[size_t(j)] != ' ') break;
      if (!fixed(e, j)) {
        last_blank = j;
        break;
      }
    }
    // A full field: the cursor on its last (first) character.
    target = last_blank >= 0 ? last_blank : start;
    while (target >= 0 && target < len && fixed(e, target)) target += step;
  } else {
    for (int j = start; j >= 0 && j < len; j += step)
      if (!fixed(e, j)) {
        target = j;
        break;
      }
  }
  if (target >= 0 && target < len) sm_off_gofield(e->number, target);
}

void key_field_begin_end(int key) {
  fld_element *e = current();
  if (!e) return;
  scr_record *s = exe_current_screen();
  fld_record *f = e->field;
  const int field = f->elems[0].number;
  const int used = sm_num_occurs(field);
  const int target = key == KEY_BOFD ? 1 : (used > 0 ? used : 1);
  const int occ = edit_elem_occurrence(e);
  if (occ != target || nav_can_enter(e->number - 1, occ, 0) != 1) {
    const int32_t serial = s->serial;
    if (!leave_for_move() || exe_current_screen() != s || s->serial != serial) return;
    const int other = key == KEY_BOFD ? (used > 0 ? used : 1) : 1;
    const int step = key == KEY_BOFD ? 1 : -1;
    int found = 0;
    for (int o = target; o != other; o += step)
      if (nav_can_enter(field - 1, o, VF_OFFSCREEN) == 1) {
        found = o;
        break;
      }
    if (!found) return;
    if (sm_o_gofield(field, found) < 0) return;
  }
  fld_element *now = current();
  if (!now) return;
  if (now->field->widget_type == WT_DATA && (s->sflags & kPlainKeepsColumn)) return;
  key_line_begin_end(key == KEY_BOFD ? KEY_BOLN : KEY_EOLN);
}

void key_word_move(int key) {
  fld_element *e = current();
  if (!e) return;
  const bool left = key == KEY_LWRD;
  const std::string t = shown_text(e);
  const int p = edit_cursor_pos();
  const int edge = edge_of(e, left);
  if (left ? p > edge : p < edge) {
    const int at = left ? word_left(e, t, p - 1, edge) : word_right(e, t, p, edge, true);
    if (at >= 0) {
      sm_off_gofield(e->number, at);
      return;
    }
  }
  if (word_across(e, left)) return;
  key_line_begin_end(left ? KEY_BOLN : KEY_EOLN);
}

}  // extern "C"
