// Deleting the text a presentation driver reports selected in a field.
#include <cctype>
#include <cstring>
#include <string>

#include "executive/edit_masks.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "screen/objects.h"

namespace {

bool is_punct(char c) { return std::ispunct(static_cast<unsigned char>(c)) != 0; }

// A blank or a character other than punctuation: what moves in the filters
// that keep separators in place.
bool movable(char c) { return c == ' ' || !is_punct(c); }

bool keeps_separators(int filter) {
  return filter == PV_DIGITS_ONLY || filter == PV_ALPHABETIC || filter == PV_ALPHANUMERIC;
}

// The field's text for the deletion: trimmed (leading blanks too for
// right-justified data) and padded back to the data length on the side the
// data is not justified to.
std::string padded_text(const fld_element *e, bool right) {
  const int len = edit_fld_data_length(e->field);
  std::string t(e->text ? e->text : "", size_t(len));
  t.resize(size_t(len), ' ');
  size_t last = t.find_last_not_of(' ');
  t = last == std::string::npos ? std::string() : t.substr(0, last + 1);
  if (right) {
    size_t first = t.find_first_not_of(' ');
    t = first == std::string::npos ? std::string() : t.substr(first);
    return std::string(size_t(len) - t.size(), ' ') + t;
  }
  return t + std::string(size_t(len) - t.size(), ' ');
}

// The data form of a masked field, padded as padded_text pads.
std::string data_form(fld_element *e, bool right) {
  edit_item_ref ref;
  std::string t;
  if (edit_ref_of_element(&ref, e, 0, REF_READ)) {
    t.assign(size_t(ref.length) + 1, '\0');
    t.resize(size_t(edit_ref_read(t.data(), &ref) > 0 ? std::strlen(t.c_str()) : 0));
    const size_t len = ref.length;
    edit_ref_free(&ref, 0);
    return right ? std::string(len - t.size(), ' ') + t : t + std::string(len - t.size(), ' ');
  }
  return t;
}

// Separator-keeping deletion of [start, end): the movable positions from
// the start on take the movable characters found from the end on (blanks
// when none are left); right-justified data runs the other way.
int delete_keeping_separators(std::string &t, int start, int end, bool right) {
  int removed = 0;
  for (int i = start; i < end; ++i)
    if (!is_punct(t[size_t(i)]) && t[size_t(i)] != ' ') ++removed;
  if (!removed) return 0;
  const int n = static_cast<int>(t.size());
  if (!right) {
    int from = end;
    for (int to = start; to < n; ++to) {
      if (!movable(t[size_t(to)])) continue;
      while (from < n && !movable(t[size_t(from)])) ++from;
      t[size_t(to)] = from < n ? t[size_t(from++)] : ' ';
    }
  } else {
    int from = start - 1;
    for (int to = end - 1; to >= 0; --to) {
      if (!movable(t[size_t(to)])) continue;
      while (from >= 0 && !movable(t[size_t(from)])) --from;
      t[size_t(to)] = from >= 0 ? t[size_t(from--)] : ' ';
    }
  }
  return removed;
}

// Plain deletion: the rest closes up, blanks fill the freed end (the start
// for right-justified data).
int delete_plain(std::string &t, int start, int end, bool right) {
  const int count = end - start;
  t.erase(size_t(start), size_t(count));
  if (right) t.insert(0, size_t(count), ' ');
  else t.append(size_t(count), ' ');
  return count;
}

}  // namespace

extern "C" {

int inp_gui_delete_selection(fld_element *e) {
  if (!pi_notify_hook || !e) return -1;
  scr_record *was = exe_current_screen();
  scr_record *screen = e->field->screen;
  exe_set_current_screen(screen);
  int result = -1;
  int start = 0;
  const int length = pi_notify_hook(PI_N_SEL_LENGTH, e->number, &start);
  if (length > 0) {
    const bool right = e->eflags[2] & EF2_RIGHT;
    std::string t = padded_text(e, right);
    const int n = static_cast<int>(t.size());
    if (start < 0) start = 0;
    if (start > n) start = n;
    int end = start + length > n ? n : start + length;
    const int filter = e->eflags[0] & EF0_FILTER;
    const bool separators = keeps_separators(filter);
    if (filter == PV_EDIT_MASK && edit_mask_of(e->field, nullptr)) {
      // A masked field deletes from its data form, between the data
      // positions of the selection's ends.
      t = data_form(e, right);
      result = delete_plain(t, edit_mask_data_pos(e, start), edit_mask_data_pos(e, end), right);
    } else {
      result = separators ? delete_keeping_separators(t, start, end, right) : delete_plain(t, start, end, right);
    }
    if (result > 0) {
      sm_o_putfield(e->number, 0, t.c_str());
      int cursor = start;
      if (separators) {
        if (!right) {
          while (cursor < n - 1 && !movable(t[size_t(cursor)])) ++cursor;
        } else {
          cursor = end - 1;
          while (cursor > 0 && !movable(t[size_t(cursor)])) --cursor;
        }
      }
      sm_off_gofield(e->number, cursor);
    }
    pi_notify_hook(PI_N_SEL_CLEAR, e->number, nullptr);
  }
  exe_set_current_screen(was);
  return result;
}

}  // extern "C"
