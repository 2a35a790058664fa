// The model driver's text selections and clipboard: each widget keeps the
// selection the user made (input `mark`) or the layer set, the clipboard is
// one text (input `clip`), and `edit` runs the Edit menu's commands as a
// driver's menu does, on the current field.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The display lines of a word-wrapped widget's text, as its start offsets:
// a line takes as many characters as the element is wide; a word that runs
// past the end moves down whole when a blank stands before it on the line;
// a line feed ends its line. A line filled to its end, or ended by a line
// feed, at the text's end leaves an empty line after it for the caret.
std::vector<int> display_lines(const std::string &text, int width) {
  std::vector<int> starts{0};
  const int n = static_cast<int>(text.size());
  if (width < 1) width = 1;
  int start = 0;
  for (;;) {
    int i = start, column = 0, after_blank = -1;
    bool plain = false, ended = false;
    while (i < n) {
      const char c = text[size_t(i)];
      if (column >= width) {
        if (plain && after_blank >= 0) i = after_blank;
        break;
      }
      ++i;
      if (c == '\n') break;
      ++column;
      plain = c != ' ';
      if (!plain) after_blank = i;
    }
    if (i >= n && column < width && (n == 0 || text[size_t(n - 1)] != '\n')) ended = true;
    if (ended || i <= start) break;
    starts.push_back(i);
    start = i;
    if (i >= n) break;
  }
  return starts;
}

// The widget of a word-wrapped element, its text's display lines and the
// line holding an offset.
struct WrapView {
  FieldWidget *widget = nullptr;
  std::vector<int> starts;
  int length = 0;
  int line_of(int offset) const {
    int line = 0;
    while (line + 1 < static_cast<int>(starts.size()) && starts[size_t(line + 1)] <= offset) ++line;
    return line;
  }
  int start(int line) const { return starts[size_t(line)]; }
  int end(int line) const { return line + 1 < static_cast<int>(starts.size()) ? starts[size_t(line + 1)] : length; }
};
bool wrap_view(fld_element *e, WrapView &v) {
  if (!e || !pi_element_word_wrapped(e)) return false;
  v.widget = widget_of(widget_record(e));
  if (!v.widget) return false;
  v.length = static_cast<int>(v.widget->text.size());
  v.starts = display_lines(v.widget->text, pi_element_display_length(e));
  return true;
}

// TEXT_LINE_BOUNDS: the display line holding the offset; with argument 1 a
// blank or line feed that ends the line is left out.
int line_bounds(int arg, pi_text_line_bounds *q) {
  WrapView v;
  if (!q || !wrap_view(q->element, v) || q->offset < 0 || q->offset > v.length) return -1;
  const int line = v.line_of(q->offset);
  q->start = v.start(line);
  q->end = v.end(line);
  const std::string &t = v.widget->text;
  if (arg == 1 && q->end > q->start && (t[size_t(q->end - 1)] == ' ' || t[size_t(q->end - 1)] == '\n')) --q->end;
  return 0;
}

// TEXT_LINE_MOVE: the offset `delta` display lines from the offset's line at
// its column (kept within the line reached), or with argument 1 from the
// widget's top line at column 0; lines beyond the text stop at its ends.
int line_move(int arg, pi_text_line_move *q) {
  WrapView v;
  if (!q || !wrap_view(q->element, v)) return -1;
  const int last = static_cast<int>(v.starts.size()) - 1;
  auto clamp = [last](int line) { return line < 0 ? 0 : (line > last ? last : line); };
  if (arg == 1) {
    // A widget of all the lines scrolls itself; a widget per row shows the
    // line the array's first row shows.
    fld_element *first = &q->element->field->elems[0];
    auto *r = static_cast<pi_field_rec *>(v.widget->record);
    const int top = pi_widget_shows_all_occurrences(r) ? v.widget->top : pi_element_occurrence(first) - 1;
    q->result = v.start(clamp(top + q->delta));
    return 0;
  }
  if (q->offset < 0 || q->offset > v.length) return -1;
  const int from = v.line_of(q->offset), to = clamp(from + q->delta);
  int end = v.end(to);
  if (end > v.start(to) && to < last) --end;  // not past the character that ends it
  q->result = std::min(v.start(to) + (q->offset - v.start(from)), end);
  return 0;
}

}  // namespace

int edit_op(int op, int arg, void *data, bool *handled) {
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
    case PI_OP_TEXT_LINE_BOUNDS: return line_bounds(arg, static_cast<pi_text_line_bounds *>(data));
    case PI_OP_TEXT_LINE_MOVE: return line_move(arg, static_cast<pi_text_line_move *>(data));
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
