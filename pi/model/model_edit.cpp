// The model driver's text selections and clipboard: each widget keeps the
// selection the user made (input `mark`) or the layer set, the clipboard is
// one text (input `clip`), and `edit` runs the Edit menu's commands as a
// driver's menu does, on the current field.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/field_ref.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_queue.h"
#include "screen/objects.h"

namespace fw::pi::model {

namespace {

FieldWidget *widget_of(pi_field_rec *r) { return r ? static_cast<FieldWidget *>(r->driver_data) : nullptr; }

int sel_get(pi_text_selection *s) {
  FieldWidget *w = s ? widget_of(s->record) : nullptr;
  if (!w || !w->has_selection) return 0;
  s->start_line = w->sel_start_line;
  s->start_column = w->sel_start_column;
  s->end_line = w->sel_end_line;
  s->end_column = w->sel_end_column;
  s->start_offset = w->sel_start_offset;
  s->end_offset = w->sel_end_offset;
  return 1;
}

int sel_set(pi_text_selection *s) {
  FieldWidget *w = s ? widget_of(s->record) : nullptr;
  if (!w) return -2;
  w->has_selection = true;
  w->sel_start_line = s->start_line;
  w->sel_start_column = s->start_column;
  w->sel_end_line = s->end_line;
  w->sel_end_column = s->end_column;
  w->sel_start_offset = s->start_offset;
  w->sel_end_offset = s->end_offset;
  return 0;
}

int sel_clear(pi_text_selection *s) {
  FieldWidget *w = s ? widget_of(s->record) : nullptr;
  if (!w) return -2;
  w->has_selection = false;
  w->sel_start_line = w->sel_start_column = w->sel_end_line = w->sel_end_column = 0;
  w->sel_start_offset = w->sel_end_offset = 0;
  return 0;
}

// The selected text from the widget's own copies.
std::string selected_text(const FieldWidget &w) {
  auto cut = [](const std::string &t, int from, int to) {
    const int n = static_cast<int>(t.size());
    from = from < 0 ? 0 : (from > n ? n : from);
    to = to < from ? from : (to > n ? n : to);
    return t.substr(size_t(from), size_t(to - from));
  };
  if (w.sel_start_offset != w.sel_end_offset)
    return cut(w.text, static_cast<int>(w.sel_start_offset), static_cast<int>(w.sel_end_offset));
  if (w.lines.empty() || w.sel_start_line == w.sel_end_line) {
    const std::string &t = w.lines.empty() ? w.text
                                           : w.lines[size_t(std::min<int>(w.sel_start_line, int(w.lines.size()) - 1))];
    return cut(t, w.sel_start_column, w.sel_end_column);
  }
  std::string out;
  for (int l = w.sel_start_line; l <= w.sel_end_line && l < static_cast<int>(w.lines.size()); ++l) {
    std::string t = w.lines[size_t(l)];
    while (!t.empty() && t.back() == ' ') t.pop_back();
    const int from = l == w.sel_start_line ? w.sel_start_column : 0;
    const int to = l == w.sel_end_line ? w.sel_end_column : static_cast<int>(t.size());
    out += cut(t, from, to);
    if (l != w.sel_end_line) out += '\n';
  }
  return out;
}

int clip_copy(pi_text_selection *s) {
  FieldWidget *w = s ? widget_of(s->record) : nullptr;
  if (!w || !w->has_selection) return -10;
  state().clipboard = selected_text(*w);
  return 0;
}

int give_text(pi_text_selection *s, const std::string &text) {
  if (!s || text.empty()) return -10;
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (!copy) return -1;
  std::memcpy(copy, text.c_str(), text.size() + 1);
  state().texts_out.push_back(copy);
  s->text = copy;
  std::memset(s->separators, 0, sizeof s->separators);
  s->separators[0] = '\n';
  s->separators[1] = '\r';
  return 0;
}

int free_text(pi_text_selection *s) {
  if (!s || !s->text) return 0;
  auto &out = state().texts_out;
  for (auto it = out.begin(); it != out.end(); ++it)
    if (*it == s->text) {
      std::free(*it);
      out.erase(it);
      break;
    }
  s->text = nullptr;
  return 0;
}

// "\n" in an input text stands for a line feed, "\\" for a backslash.
std::string unescaped(const std::string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

pi_field_rec *widget_record(fld_element *e) {
  auto *r = static_cast<pi_field_rec *>(pi_field_record(e));
  if (r && r->node && r->node->slots && pi_widget_shows_all_occurrences(&r->node->slots[0])) r = &r->node->slots[0];
  return r;
}

}  // namespace

int edit_op(int op, int, void *data, bool *handled) {
  *handled = true;
  auto *s = static_cast<pi_text_selection *>(data);
  switch (op) {
    case PI_OP_SEL_GET: return sel_get(s);
    case PI_OP_SEL_SET: return sel_set(s);
    case PI_OP_SEL_CLEAR: return sel_clear(s);
    case PI_OP_CLIP_COPY: return clip_copy(s);
    case PI_OP_CLIP_GET_TEXT: return give_text(s, state().clipboard);
    case PI_OP_DROP_GET_TEXT: return give_text(s, state().dropped);
    case PI_OP_CLIP_FREE_TEXT:
    case PI_OP_DROP_FREE_TEXT: return free_text(s);
    default: *handled = false; return 0;
  }
}

std::string selection_json(const FieldWidget &w) {
  if (!w.has_selection) return "";
  return ",\"selection\":[" + std::to_string(w.sel_start_line) + "," + std::to_string(w.sel_start_column) + "," +
         std::to_string(w.sel_end_line) + "," + std::to_string(w.sel_end_column) + "]";
}

bool edit_line(const std::string &command, const std::string &rest, bool *queued) {
  *queued = false;
  if (command == "clip") {
    state().clipboard = unescaped(rest);
    return true;
  }
  if (command == "mark") {
    // mark FIELD FROM TO: characters FROM to TO (from 1) of the field's
    // first element selected in its widget.
    const std::vector<std::string> w = words_of(rest);
    if (w.size() != 3) bad_line("mark needs a field and two character positions");
    scr_record *screen = nullptr;
    fld_element *e = element_of(w[0], 1, &screen);
    const int from = number(w[1]), to = number(w[2]);
    if (from < 1 || to < from) bad_line("mark needs positions from 1, the second not before the first");
    FieldWidget *widget = widget_of(widget_record(e));
    if (!widget) bad_line("\"" + w[0] + "\" has no widget");
    widget->has_selection = true;
    widget->sel_start_line = widget->sel_end_line = 0;
    widget->sel_start_column = from - 1;
    widget->sel_end_column = to;
    widget->sel_start_offset = widget->sel_end_offset = 0;
    return true;
  }
  if (command == "edit") {
    const int field = sm_getcurno();
    if (rest == "cut") pi_edit_cut(field);
    else if (rest == "copy") pi_edit_copy(field);
    else if (rest == "paste") pi_edit_paste(field, 1);
    else if (rest == "clear") pi_edit_delete_selection(field, 0);
    else if (rest == "all") pi_edit_select_all_goto(field);
    else if (rest == "blank") pi_edit_blank_selection(field);
    else bad_line("edit takes cut, copy, paste, clear, all or blank");
    *queued = pi_queue_count() > 0;
    return true;
  }
  if (command == "drop") {
    // drop FIELD TEXT: a text dragged onto the field and let go.
    const size_t space = rest.find(' ');
    if (space == std::string::npos || space + 1 >= rest.size()) bad_line("drop needs a field and a text");
    scr_record *screen = nullptr;
    fld_element *e = element_of(rest.substr(0, space), 1, &screen);
    state().dropped = unescaped(rest.substr(space + 1));
    if (pi_queue_goto_field_screen(screen, e->number, 0, 0) != 0) bad_line("the input queue is full");
    pi_edit_paste(e->number, 0);
    *queued = true;
    return true;
  }
  return false;
}

}  // namespace fw::pi::model
