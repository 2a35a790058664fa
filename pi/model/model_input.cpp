// The model driver's input file: one command a line, read only while the
// engine waits for input, so a run is the same every time.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/key_names.h"
#include "pi/pi_form.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "pi/model/model_driver.h"
#include "pi/pi_queue.h"

namespace fw::pi::model {

namespace {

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
    if (line.size() == kLineMax) fail("model input line " + std::to_string(s.line + 1) + ": longer than 4096 characters");
    line += static_cast<char>(c);
  }
  if (c == EOF && line.empty()) {
    if (std::ferror(s.input)) fail("model input: the file cannot be read after line " + std::to_string(s.line));
    return false;
  }
  ++s.line;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

[[noreturn]] void bad_line(const std::string &what) {
  fail("model input line " + std::to_string(state().line) + ": " + what);
}

void queue_or_fail(int result) {
  if (result != 0) bad_line("the input queue is full");
}

// Carries out one line; true when it queued input.
bool run_line(const std::string &line) {
  if (line.empty() || line[0] == '#') return false;
  const size_t space = line.find(' ');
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
    for (const auto &w : state().windows)
      if (w->name == rest) screen = pi_form_screen(static_cast<pi_form_rec *>(w->form));
    if (!screen) bad_line("no window named \"" + rest + "\"");
    queue_or_fail(pi_queue_goto_form(screen));
    return true;
  }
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

void fail(const std::string &message) {
  sm_err_print(message.c_str(), 1);
  State &s = state();
  if (s.dump) std::fflush(s.dump);
  std::exit(3);
}

}  // namespace fw::pi::model
