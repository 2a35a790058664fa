// Help mode: while it runs, the driver's help hook sits in the core's help
// slot, with the driver's help book and directory.
#include <cstdarg>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/executive.h"
#include "executive/start_hook.h"
#include "foundation/setup.h"
#include "foundation/memory.h"
#include "pi/pi.h"
#include "pi/pi_state.h"
#include "pi/pi_status.h"
#include "script/registry.h"

namespace {

// Switches help mode on and off and turns help topics into driver requests. Entering it saves the
// current book and directory, puts in the driver's and installs the driver's hook; leaving it puts
// the saved values and the earlier hook back. The help hook then splits a topic into book and
// topic and sends both with the directory. One set of saved values is kept in the shared help
// state, so an entry must be followed by its exit before the next entry.
constexpr const char *kQuitTag = "SM_RESERVED_QUIT_TAG";
constexpr const char *kDefaultBook = "zuvl5";
constexpr int kTemporaryWait = 4;
constexpr const char *kBasicsTopic = "edBasics";
constexpr size_t kBookMax = 31;  // a help book's name has at most 31 characters
constexpr int kStartHelpTopic = 12;

pi_help_state &help() { return *fw::pi::state().help_state; }

void call_hook(const reg_func_entry &record) {
  if (record.function) reinterpret_cast<int (*)(const char *)>(record.function)(kQuitTag);
}

// The slot takes ownership of value, which must be a heap string no other slot still frees.
void replace(char *&slot, char *value) {
  sm_ffree(slot);
  slot = value;
}

void help_on() {
  pi_help_state &h = help();
  h.saved_busy = sm_delay_cursor(kTemporaryWait);
  reg_func_entry record{};
  const reg_func_entry *previous = nullptr;
  if (pi_driver_call(PI_OP_HELP_HOOK_REC, 0, &record)) {
    // Copies are saved because the calls below free the live strings when they put in the
    // driver's.
    replace(h.saved_book, h.book ? sm_strdup(h.book) : nullptr);
    replace(h.saved_directory, h.directory ? sm_strdup(h.directory) : nullptr);
    pi_help_set_collection_dir(fw::pi::state().driver_options->help_path);
    replace(h.book, sm_strdup(kDefaultBook));
    // The copy in the help state is what gets installed, as the local record ends with this call.
    h.record = record;
    previous = static_cast<const reg_func_entry *>(sm_install(EXTERNAL_HELP_FUNC, &h.record, nullptr));
    if (previous) {
      h.previous = *previous;
      h.had_previous = 1;
    }
    call_hook(h.record);
  } else {
    // Without a driver record no hook is put in, but the one returned is still remembered for
    // help_off.
    int query = -1;
    previous = static_cast<const reg_func_entry *>(sm_install(EXTERNAL_HELP_FUNC, nullptr, &query));
    if (previous) {
      h.previous = *previous;
      h.had_previous = 1;
    }
  }
  pi_driver_call(PI_OP_HELP_QUIT, 1, nullptr);
}

void help_off() {
  pi_help_state &h = help();
  pi_driver_call(PI_OP_HELP_QUIT, 0, nullptr);
  // Set when help_on got a driver record; otherwise book and directory were not changed and need
  // no restoring.
  if (h.record.function) {
    replace(h.directory, h.saved_directory);
    replace(h.book, h.saved_book);
    // The live slots own these strings now. Left in place, they would be freed a second time by
    // the next help_on.
    h.saved_directory = h.saved_book = nullptr;
    call_hook(h.record);
  }
  if (h.had_previous) {
    sm_install(EXTERNAL_HELP_FUNC, &h.previous, nullptr);
  } else {
    int none = 0;
    sm_install(EXTERNAL_HELP_FUNC, nullptr, &none);
  }
  h.record = reg_func_entry{};
  h.previous = reg_func_entry{};
  h.had_previous = 0;
  sm_delay_cursor(h.saved_busy);
}

}  // namespace

extern "C" int pi_help_quit_setup(int on) {
  if (on) help_on();
  else help_off();
  return 0;
}

extern "C" {

int pi_help_set_book(const char *text) {
  replace(help().book, text ? sm_strdup(text) : nullptr);
  return 0;
}

// The pointer is good until the book is next replaced.
const char *pi_help_book(void) { return help().book; }

// The collection directory: one trailing separator and a last "books"
// component dropped, $DAROZA put in for the installation directory, forward
// slashes throughout.
int pi_help_set_collection_dir(const char *text) {
  pi_help_state &h = help();
  // The old directory is freed before text is read, so text must not be the pointer
  // pi_help_collection_dir gave. Null or empty text leaves no directory and still returns 0.
  replace(h.directory, nullptr);
  if (!text || !*text) return 0;
  std::string d = text;
  if (d.back() == '\\' || d.back() == ':' || d.back() == '/') d.pop_back();
  // Six characters are a separator and "books": "C:/help/books/" ends up as "C:/help", while
  // "/mybooks" is kept.
  if (d.size() >= 6) {
    const std::string tail = d.substr(d.size() - 6);
    const char sep = tail[0];
    if ((sep == '\\' || sep == '/' || sep == ':') && tail.compare(1, 5, "books") == 0) d.resize(d.size() - 6);
  }
  if (const size_t at = d.find("$DAROZA"); at != std::string::npos) {
    const char *install = cfg_daroza();
    d.replace(at, 7, install ? install : "");
  }
  // Done after the replacement, so backslashes from the installation directory are turned too.
  for (char &c : d)
    if (c == '\\') c = '/';
  h.directory = sm_strdup(d.c_str());
  return h.directory ? 0 : -1;
}

const char *pi_help_collection_dir(void) { return help().directory; }

int sm_dynatext_help_hook(const char *topic, ...) {
  if (!topic) return 0;
  std::string t = topic;
  // One to three blanks count as no topic; four blanks are passed on as they are.
  if (t.empty() || (t.size() <= 3 && t.find_first_not_of(' ') == std::string::npos)) t = kBasicsTopic;
  if (t[0] == '@') {
    t.erase(0, 1);
    if (exe_start_hook) {
      va_list args;
      va_start(args, topic);
      exe_start_hook(kStartHelpTopic, 0, &args);
      va_end(args);
    }
  }
  const char *default_book = help().book;
  char book[kBookMax + 1] = {};
  bool own_book = false;
  if (const size_t bang = t.find('!'); bang != std::string::npos) {
    // The book is copied with its bound, however long the text before "!".
    const std::string part = t.substr(0, bang);
    // "guide!intro" opens intro in guide; "web!intro", "rw!intro" and "!intro" stay with the
    // default book.
    if (!part.empty() && part != "rw" && part != "web") {
      std::strncpy(book, part.c_str(), kBookMax);
      book[kBookMax] = 0;
      own_book = true;
    }
    t = t.substr(bang + 1);
    if (t.empty()) t = kBasicsTopic;
  }
  // The request points at local strings, which last only until this function returns.
  pi_help_request q{help().directory, own_book ? book : default_book, t.c_str()};
  return pi_driver_call(PI_OP_HELP_INDEX, 0, &q);
}

}
