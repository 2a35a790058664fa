// Field error messages with what the field expects, and the label a field
// is known by on its screen.
#include "executive/field_messages.h"

#include <cctype>
#include <cstring>

#include "display/display.h"
#include "foundation/messages.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace fw::exe {

namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == ':')) s.pop_back();
  size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// The word of `text` (shown from column `at`) that covers column `col`.
std::string word_at(const std::string &text, int at, int col) {
  const int i = col - at;
  if (i < 0 || i >= static_cast<int>(text.size()) || text[size_t(i)] == ' ') return "";
  size_t b = text.rfind(' ', size_t(i));
  b = b == std::string::npos ? 0 : b + 1;
  size_t e = text.find(' ', size_t(i));
  return text.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

}  // namespace

std::string field_label(const fld_element *e) {
  if (!e || !e->field || !e->field->screen) return "";
  const fld_record *f = e->field;
  const fld_element *first = &f->elems[0];
  const obj_display_text *left = nullptr;
  std::string heading;
  int heading_row = -1;
  for (const obj_display_text *t = f->screen->texts; t; t = t->next) {
    if (!t->text || t->hidden) continue;
    if (t->row == first->row && t->col + static_cast<int>(std::strlen(t->text)) <= first->col &&
        (!left || t->col > left->col))
      left = t;
    // A heading stands one or two rows above (a row of scroll marks may lie
    // between); the nearer one wins.
    if (t->row < first->row && t->row + 2 >= first->row && t->row > heading_row) {
      std::string w = word_at(t->text, t->col, first->col);
      if (!w.empty()) {
        heading = w;
        heading_row = t->row;
      }
    }
  }
  std::string label = left ? trimmed(left->text) : "";
  if (label.empty()) label = heading;
  if (label.empty()) {
    const char *name = obj_name(const_cast<fld_record *>(f));
    if (name) label = name;
  }
  return label;
}

void field_error_with(int number, const std::string &detail) {
  const char *text = sm_msg_get(number);
  std::string message = text ? text : "";
  if (!detail.empty()) message += (message.empty() ? "" : ": ") + detail;
  sm_fquiet_err(number, message.c_str());
}

}  // namespace fw::exe
