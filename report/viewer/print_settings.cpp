// The printer settings: "rwviewpr.ini" read at start-up and written at
// shutdown, the page setup built from them, and the Windows printing mode.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/screen_open.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "report/engine/helpers.h"
#include "report/report_state.h"
#include "report/viewer/print.h"
#include "report/viewer/print_internal.h"

namespace {

using fw::report::PrintState;

constexpr const char *kSettingsFile = "rwviewpr.ini";
constexpr const char *kTextKeys[fw::report::PT_COUNT] = {
    "DRIVER", "DEVICEFILE", "SPOOL_FILE", "SPOOL_COMMAND", "PAPER_SIZE", "CUSTOM_PAPER_SIZE",
    "LEFTMARGIN", "RIGHTMARGIN", "TOPMARGIN", "BOTTOMMARGIN"};
constexpr const char *kOrientation = "ORIENTATION", *kDuplex = "DUPLEX", *kPipe = "PIPE_OUTPUT",
                     *kSaveOnExit = "SAVE_SETTINGS_ON_EXIT";

PrintState &ps() { return fw::report::state().print; }

void say(const std::string &text) { fw::report::state().ui.show_error(text.c_str()); }

int int_value(FILE *f, const char *key) {
  std::string v;
  if (!fw::report::print_settings_value(f, key, &v)) return 0;
  int n = 0;
  return std::sscanf(v.c_str(), "%d", &n) == 1 ? n : 0;
}

void text_value(FILE *f, int key) {
  std::string v;
  ps().text[key] = fw::report::print_settings_value(f, kTextKeys[key], &v) ? v : std::string();
}

// Every key from the file, in the order they are read; SAVE_SETTINGS_ON_EXIT
// too unless `skip_save`.
void read_keys(FILE *f, bool skip_save) {
  using namespace fw::report;
  PrintState &p = ps();
  for (int key : {PT_DRIVER, PT_DEVICEFILE, PT_SPOOL_FILE, PT_SPOOL_COMMAND, PT_LEFTMARGIN, PT_RIGHTMARGIN,
                  PT_TOPMARGIN, PT_BOTTOMMARGIN})
    text_value(f, key);
  p.orientation = int_value(f, kOrientation);
  p.duplex = int_value(f, kDuplex);
  p.pipe_output = int_value(f, kPipe);
  if (!skip_save) p.save_on_exit = int_value(f, kSaveOnExit);
  std::string v;
  if (print_settings_value(f, kTextKeys[PT_PAPER_SIZE], &v)) p.text[PT_PAPER_SIZE] = v;
  if (p.text[PT_CUSTOM_PAPER_SIZE].empty()) text_value(f, PT_CUSTOM_PAPER_SIZE);
}

// The settings file opened for reading only when the user owns it and
// nobody else may write it: its SPOOL_COMMAND is run at every print. One
// that exists but fails that test is said and ignored.
FILE *open_trusted(const std::string &path) {
  if (FILE *f = rt_fopen_owned(path.c_str())) return f;
  if (FILE *f = rt_fopen(path.c_str(), RT_FOPEN_RB)) {
    rt_fclose(f);
    say("Printer settings file " + path + " ignored: it must be yours and writable only by you.");
  }
  return nullptr;
}

// The default printer of the Windows print dialog taken as the printer.
void windows_default_printer() {
  PrintState &p = ps();
  fw::report::WindowsPrint ask;
  ask.request.flags = RWD_PR_DEFAULT;
  if (!ask.send()) return;
  if (ask.request.driver) p.print_driver = ask.request.driver;
  p.orientation = ask.request.orientation;
  ask.take_paper();
  p.printer_data = ask.request.selection;
}

}  // namespace

namespace fw::report {
namespace {

// The next line of the file without its line end; false at the end.
bool next_line(FILE *file, std::string *line) {
  line->clear();
  int c = std::getc(file);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::getc(file)) line->push_back(static_cast<char>(c));
  // A line ends at its first CR or NUL as it did when read as a C string.
  line->resize(std::min(line->size(), line->find_first_of(std::string("\r\0", 2))));
  return true;
}

// A value as one line of the file: a line break in it would start another
// key, so the value ends before it.
std::string one_line(const std::string &value) { return value.substr(0, value.find_first_of("\r\n")); }

}  // namespace

bool print_settings_value(FILE *file, const char *key, std::string *value) {
  if (!file || !key) return false;
  const size_t n = std::strlen(key);
  std::rewind(file);
  std::string whole;
  // Each line whole, however long: the rest of a long value is no line of
  // its own (it could name a key).
  while (next_line(file, &whole)) {
    const char *line = whole.c_str();
    // The key must end where the line does or at the separator: DRIVER is
    // not read from a line DRIVERX.
    if (std::strncmp(line, key, n) != 0) continue;
    if (line[n] != '\0' && line[n] != ' ' && line[n] != '\t') continue;
    const char *v = line[n] ? line + n + 1 : line + n;
    while (*v == ' ' || *v == '\t') ++v;
    if (!*v) return false;
    *value = v;
    return true;
  }
  return false;
}

bool print_settings_write(const std::string &path) {
  const PrintState &p = ps();
  // A new owner-only file beside the old one, renamed over it once it is
  // whole: a failed write never leaves half a file.
  const std::string temporary = path + "." + std::to_string(rt_process_id()) + ".new";
  FILE *f = rt_fopen_new_private(temporary.c_str());
  bool ok = f != nullptr;
  for (int key = 0; ok && key < PT_COUNT; ++key)
    if (!p.text[key].empty()) ok = std::fprintf(f, "%s %s\n", kTextKeys[key], one_line(p.text[key]).c_str()) > 0;
  const struct {
    const char *key;
    int value;
  } ints[] = {{kOrientation, p.orientation}, {kDuplex, p.duplex}, {kPipe, p.pipe_output}, {kSaveOnExit, p.save_on_exit}};
  for (const auto &i : ints)
    if (ok) ok = std::fprintf(f, "%s %d\n", i.key, i.value) > 0;
  if (f) {
    ok = ok && rt_commit(f) == 0;
    if (rt_fclose(f) != 0) ok = false;
  }
  ok = ok && rt_rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    if (f) sm_file_remove(temporary.c_str());
    say("Cannot write printer settings file " + path);
    return false;
  }
  rt_sync_directory(path.c_str());
  return true;
}

void print_setup_rebuild() {
  PrintState &p = ps();
  const std::string &paper = p.text[PT_PAPER_SIZE] == "Custom" ? p.text[PT_CUSTOM_PAPER_SIZE] : p.text[PT_PAPER_SIZE];
  auto text_or_null = [](const std::string &s) { return s.empty() ? nullptr : s.c_str(); };
  p.default_setup.duplex = p.duplex;
  // A paper that does not read (a Windows paper name) keeps the size there is.
  rwd_page_setup_parse(&p.default_setup, p.orientation, p.duplex, text_or_null(paper),
                       text_or_null(p.text[PT_LEFTMARGIN]), text_or_null(p.text[PT_RIGHTMARGIN]),
                       text_or_null(p.text[PT_TOPMARGIN]), text_or_null(p.text[PT_BOTTOMMARGIN]));
}

void print_driver_choose() {
  PrintState &p = ps();
  if (p.windows_mode) return;
  const std::string &d = p.text[PT_DRIVER];
  p.print_driver = !d.empty() && d != "Generic Printer" ? "postscript" : "text";
}

std::string print_current_paper() {
  const PrintState &p = ps();
  return p.text[PT_PAPER_SIZE] == "Custom" ? p.text[PT_CUSTOM_PAPER_SIZE] : p.text[PT_PAPER_SIZE];
}

WindowsPrint::~WindowsPrint() {
  rw_free(request.driver);
  rw_free(request.paper);
}

bool WindowsPrint::send() {
  // The Windows services answer through the "windows" driver's print
  // dialog (messages -1 and -2); without them nothing asks.
  rw_windows_services_fn services = state().drivers.windows_services;
  if (!services) return false;
  PrintState &p = ps();
  paper_in = print_current_paper();
  request.orientation = p.orientation;
  request.duplex = p.duplex;
  request.paper = paper_in.empty() ? nullptr : rw_strndup(paper_in.c_str(), -1);
  if (!(request.flags & RWD_PR_DEFAULT)) request.selection = static_cast<rwd_printer_selection *>(p.printer_data);
  return services(RW_WS_PRINT_DIALOG, 0, &request) != 0;
}

void WindowsPrint::take_paper() {
  PrintState &p = ps();
  if (request.paper && *request.paper && paper_in != request.paper) {
    p.text[PT_PAPER_SIZE] = "Custom";
    p.text[PT_CUSTOM_PAPER_SIZE] = request.paper;
    print_setup_rebuild();
  }
}

}  // namespace fw::report

extern "C" {

int rwv_printing_mode(int query) {
  PrintState &p = ps();
  if (query == 1 && fw::report::state().drivers.windows_services && pi_notify_hook &&
      pi_notify_hook(PI_N_DRV_KIND, 0, nullptr) == 3)
    p.windows_mode = 1;
  return p.windows_mode;
}

void rwv_printer_settings_load(void) {
  PrintState &p = ps();
  p.default_setup = fw::report::print_default_setup();
  p.default_setup.orientation = p.orientation;
  p.default_setup.duplex = p.duplex;
  if (p.windows_mode) windows_default_printer();
  if (const char *found = sm_fi_path(kSettingsFile)) {
    const std::string path = found;
    if (FILE *f = open_trusted(path)) {
      p.settings_path = path;
      read_keys(f, false);
      rt_fclose(f);
    }
  }
  fw::report::print_driver_choose();
  fw::report::print_setup_rebuild();
  fw::report::print_install_functions();
}

void rwv_printer_settings_save(void) {
  PrintState &p = ps();
  if (p.save_on_exit) {
    fw::report::print_settings_write(p.settings_path.empty() ? kSettingsFile : p.settings_path);
  } else if (!p.settings_path.empty()) {
    // The box cleared during the run: the file keeps its settings but no
    // longer asks to be written.
    if (FILE *f = open_trusted(p.settings_path)) {
      if (int_value(f, kSaveOnExit)) {
        for (std::string &t : p.text) t.clear();
        read_keys(f, true);
        rt_fclose(f);
        fw::report::print_settings_write(p.settings_path);
      } else {
        rt_fclose(f);
      }
    }
  }
  if (p.windows_mode && p.printer_data) {
    rwd_print_request request{};
    request.flags = RWD_PR_RELEASE;
    request.selection = static_cast<rwd_printer_selection *>(p.printer_data);
    if (rw_windows_services_fn services = fw::report::state().drivers.windows_services)
      services(RW_WS_PRINT_DIALOG, 0, &request);
  }
  p.printer_data = nullptr;
  p.printer_device.clear();
  p.settings_path.clear();
  p.print_driver.clear();
  for (std::string &t : p.text) t.clear();
  p.output_file.clear();
}

}  // extern "C"
