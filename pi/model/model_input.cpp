// The model driver's input file: one command a line, read only while the
// engine waits for input, so a run is the same every time.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/key_names.h"
#include "executive/word_wrap.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "pi/layout/pi_layout.h"
#include "pi/model/model_driver.h"
#include "pi/pi_queue.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_grid.h"
#include "screen/objects.h"
#include "pi/pi_mouse.h"
#include <sstream>
#include <vector>

namespace fw::pi::model {

namespace {

// Feeds the engine from a text file of commands, strictly in file order. run_input_lines opens the
// file on the first call and carries out lines until one has queued input, then returns true so
// the engine can work on it before the next line is read; false means the input has ended.
// run_line pushes onto the input queue or changes the driver's records at once, and offers
// commands it doesn't know to edit_line, answer_line and menu_line. Errors go through bad_line to
// fail, which ends the process.
constexpr size_t kLineMax = 4096;

void open_input() {
  State &s = state();
  s.input_opened = true;
  const char *path = sm_getenv("FW_PI_INPUT");
  if (!path || !*path) fail("model input: FW_PI_INPUT is not set");
  s.input = rt_fopen(path, RT_FOPEN_RB);
  if (!s.input) fail(std::string("model input: cannot open ") + path + ": " + std::strerror(errno));
}

// The next line without its line end; false at the end of the input.
bool next_line(std::string &line) {
  State &s = state();
  line.clear();
  int c;
  while ((c = std::fgetc(s.input)) != EOF && c != '\n') {
    // s.line counts finished lines, hence the + 1 for the one being read. A line of exactly 4096
    // characters passes; the next character fails.
    if (line.size() == kLineMax) fail("model input line " + std::to_string(s.line + 1) + ": longer than 4096 characters");
    line += static_cast<char>(c);
  }
  // Only an end of file with nothing read ends the input, so a last line without a line feed is
  // still carried out.
  if (c == EOF && line.empty()) {
    if (std::ferror(s.input)) fail("model input: the file cannot be read after line " + std::to_string(s.line));
    return false;
  }
  ++s.line;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

// Doesn't return, since fail exits; callers such as element_of and run_line rely on this and have
// no return after it.
[[noreturn]] void bad_line(const std::string &what) {
  fail("model input line " + std::to_string(state().line) + ": " + what);
}

void queue_or_fail(int result) {
  if (result != 0) bad_line("the input queue is full");
}

// The element of the current screen's field that shows an occurrence (the
// first element for a field that shows all of them in one widget).
fld_element *element_of(const std::string &name, int occurrence, scr_record **screen) {
  scr_record *s = pi_current_screen();
  *screen = s;
  // Without a current screen the loop is skipped, and the line fails as an unknown field.
  for (uint32_t i = 0; s && i < s->n_elems; ++i) {
    fld_record *f = s->elem_table[i]->field;
    const char *n = pi_field_name(f);
    if (!n || name != n) continue;
    for (int k = 0; k < f->n_elems; ++k)
      if (pi_element_occurrence(&f->elems[k]) == occurrence) return &f->elems[k];
    // No element shows the occurrence. The caller gets the first element, and click and goto still
    // pass on the occurrence they were given.
    return &f->elems[0];
  }
  bad_line("no field named \"" + name + "\" on the current screen");
}

std::vector<std::string> words_of(const std::string &text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The whole text must be a number: "12x" and "" are refused. Signs are accepted, so "-3" gets
// through and callers check the range themselves.
int number(const std::string &text) {
  char *end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end) bad_line("\"" + text + "\" is no number");
  return static_cast<int>(v);
}

namespace {

// A press and a release over the field, as the driver's mouse code reports them.
void click(const std::vector<std::string> &w) {
  if (w.empty()) bad_line("click needs a field");
  int occurrence = 1, button = 0;
  bool twice = false;
  // The words after the field may come in any order. "button" takes the next word, counted from 1
  // in the input and from 0 in the event, so "button 3" sets index 2. Another bare number is the
  // occurrence, 1 if none is given.
  for (size_t i = 1; i < w.size(); ++i) {
    if (w[i] == "double") twice = true;
    else if (w[i] == "button" && i + 1 < w.size()) button = number(w[++i]) - 1;
    else occurrence = number(w[i]);
  }
  if (button < 0 || button > 2) bad_line("buttons are 1 to 3");
  scr_record *s = nullptr;
  fld_element *e = element_of(w[0], occurrence, &s);
  pi_mouse_event_rec ev{};
  ev.form = pi_form_of(s);
  ev.field = static_cast<pi_field_rec *>(pi_field_record(e));
  // When one widget shows all occurrences, it belongs to the node's first slot, so the event names
  // that record whichever element was found.
  if (ev.field && pi_widget_shows_all_occurrences(ev.field)) ev.field = &ev.field->node->slots[0];
  ev.occurrence = occurrence;
  ev.column = 1;
  if (ev.field && pi_element_word_wrapped(e)) {
    // Word-wrapped text reports the character offset of the point (the start
    // of the occurrence's line) and no occurrence.
    const int offset = wrap_line_offset(wrap_context_of(e->field), occurrence);
    if (offset < 0) bad_line("\"" + w[0] + "\" has no line " + std::to_string(occurrence));
    ev.occurrence = 0;
    ev.wrap_offset = offset;
  }
  ev.double_click = twice;
  // The same record is sent twice, first with the button down, then up. The double-click mark is
  // cleared in between, so only the press carries it.
  ev.button[button] = 1;
  pi_mouse_event(&ev);
  ev.button[button] = 0;
  ev.double_click = 0;
  pi_mouse_event(&ev);
}

// Carries out one line; true when it queued input.
bool run_line(const std::string &line) {
  if (line.empty() || line[0] == '#') return false;
  const size_t space = line.find(' ');
  // Without a space, find gives npos and substr takes the whole line. Only one space is dropped
  // before the rest, so "type  a" with two spaces types a blank and then "a".
  const std::string command = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
  if (command == "key") {
    const int key = sm_key_integer(rest.c_str());
    if (rest.empty() || key <= 0) bad_line("unknown key \"" + rest + "\"");
    queue_or_fail(pi_queue_push_key(key));
    return true;
  }
  if (command == "type") {
    if (rest.empty()) bad_line("type needs a text");
    queue_or_fail(pi_queue_push_text(rest.data(), static_cast<int>(rest.size())));
    return true;
  }
  if (command == "ctrl") {
    if (rest.empty()) bad_line("ctrl needs a control string");
    if (rest.size() > PI_PACKET_TEXT_MAX) bad_line("a control string has at most 255 characters");
    queue_or_fail(pi_queue_ctrl_string(rest.c_str()));
    return true;
  }
  if (command == "activate") {
    if (rest.empty()) bad_line("activate needs a window name");
    scr_record *screen = nullptr;
    // The loop doesn't stop at a match, so of several windows with one name the one made last is
    // taken; resize and move choose the same way.
    for (const auto &w : state().windows)
      if (w->name == rest) screen = pi_form_screen(static_cast<pi_form_rec *>(w->form));
    if (!screen) bad_line("no window named \"" + rest + "\"");
    queue_or_fail(pi_queue_goto_form(screen));
    return true;
  }
  if (command == "resize" || command == "move") {
    // The user sizes or moves a window: the window changes, then the layer
    // hears of it as a form procedure tells it.
    const std::vector<std::string> w = words_of(rest);
    if (w.size() != 3) bad_line(command + " needs a window name and two numbers");
    Window *window = nullptr;
    for (const auto &p : state().windows)
      if (p->name == w[0]) window = p.get();
    if (!window) bad_line("no window named \"" + w[0] + "\"");
    const int a = number(w[1]), b = number(w[2]);
    auto *form = static_cast<pi_form_rec *>(window->form);
    if (command == "move") {
      window->x = a, window->y = b;
      return false;
    }
    // The size goes into the form's int16_t fields below, and 32767 is the largest value they
    // hold.
    if (a < 1 || b < 1 || a > 0x7FFF || b > 0x7FFF) bad_line("a window is 1 to 32767 units wide and high");
    const int old_width = window->width, old_height = window->height;
    window->width = a, window->height = b;
    // Takes heights before widths, the other way round from the command: "resize W 640 480" passes
    // 480, then 640. The old sizes were saved above because the window already has the new ones.
    pi_resize_objects(form, old_height, old_width, b, a);
    // The form procedure keeps the window's new size as the form's.
    form->window_width = static_cast<int16_t>(a), form->window_height = static_cast<int16_t>(b);
    pi_layout_form(form);
    pi_form_sync_viewport(form);
    return false;
  }
  if (command == "click") {
    click(words_of(rest));
    // A click may lead to no input at all; then the next line is read straight away.
    return pi_queue_count() > 0;
  }
  if (command == "goto" || command == "put" || command == "scroll") {
    const std::vector<std::string> w = words_of(rest);
    if (w.size() < 2) bad_line(command + " needs a field and an occurrence");
    scr_record *s = nullptr;
    const int occurrence = number(w[1]);
    fld_element *e = element_of(w[0], occurrence, &s);
    // put and scroll name the field by its first element and give the occurrence separately, while
    // goto uses the number of the element that was found.
    const int field = e->field->elems[0].number;
    if (command == "goto") {
      queue_or_fail(pi_queue_goto_field_screen(s, e->number, occurrence, w.size() > 2 ? number(w[2]) : 0));
    } else if (command == "put") {
      // The text is cut from the raw line, as words_of would lose its blanks. The search starts
      // behind the field name so that digits in the name don't match: for "f1 1 ab" it starts at
      // 2, finds the 1 at 3, and the text begins at 5.
      const size_t at = rest.find(w[1], w[0].size()) + w[1].size();
      const std::string text = at < rest.size() ? rest.substr(at + 1) : "";
      queue_or_fail(pi_queue_put_field(s, field, occurrence, text.c_str()));
    } else {
      queue_or_fail(pi_queue_scroll_field(s, field, occurrence, 0));
    }
    return true;
  }
  if (command == "choose") {
    // The user's selection in a list: the layer asks for it with the packet.
    const std::vector<std::string> w = words_of(rest);
    if (w.size() < 2) bad_line("choose needs a field and occurrences");
    scr_record *s = nullptr;
    fld_element *e = element_of(w[0], 1, &s);
    auto *r = static_cast<pi_field_rec *>(pi_field_record(e));
    if (r && r->node && r->node->slots) r = &r->node->slots[0];
    auto *widget = r ? static_cast<FieldWidget *>(r->driver_data) : nullptr;
    if (!widget) bad_line("\"" + w[0] + "\" has no widget");
    std::vector<int> chosen;
    for (size_t i = 1; i < w.size(); ++i) {
      const int o = number(w[i]);
      if (o < 1) bad_line("occurrences count from 1");
      chosen.push_back(o);
    }
    // Set before the packet is queued, so the choice is in place when the layer asks for it.
    widget->chosen = chosen;
    queue_or_fail(pi_queue_list_select(s, e->field->elems[0].number));
    return true;
  }
  if (command == "colclick" || command == "dragcol" || command == "colwidth") {
    const std::vector<std::string> w = words_of(rest);
    if (w.empty() || (command != "colclick" && w.size() < 2)) bad_line(command + " needs a grid column");
    scr_record *s = nullptr;
    fld_record *f = element_of(w[0], 1, &s)->field;
    obj_box *grid = pi_grid_of_field(f);
    if (!grid) bad_line("\"" + w[0] + "\" is no grid column");
    if (command == "colclick") {
      queue_or_fail(pi_queue_grid_col_click(s, grid, pi_grid_member_index(f) + 1));
      return true;
    }
    auto *node = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
    if (!node) bad_line("\"" + w[0] + "\" has no widget");
    const int value = number(w[1]);
    // A refused move or width leaves the grid as it was, as a driver's would.
    if (command == "dragcol") pi_grid_move_column(node, value);
    else pi_grid_set_column_width(node, value);
    return false;
  }
  // edit_line and menu_line return whether the command was theirs, and report through queued
  // whether it left input waiting. Only a command they took ends run_line here; otherwise the next
  // handler gets its turn.
  if (bool queued = false; edit_line(command, rest, &queued)) return queued;
  if (command == "answer") return answer_line(rest);
  if (bool queued = false; menu_line(command, rest, &queued)) return queued;
  if (command == "dump") {
    write_dump(rest);
    return false;
  }
  bad_line("unknown command \"" + command + "\"");
}

}  // namespace

bool run_input_lines() {
  State &s = state();
  if (!s.input_opened) open_input();
  std::string line;
  while (next_line(line))
    if (run_line(line)) return true;
  return false;
}

// Prints the message and ends the process with status 3, so code after a call to it never runs.
void fail(const std::string &message) {
  sm_err_print(message.c_str(), 1);
  State &s = state();
  if (s.dump) std::fflush(s.dump);
  std::exit(3);
}

}  // namespace fw::pi::model
