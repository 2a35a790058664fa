// Fatal start-up errors: one reporter, built-in formats for the time before
// message texts are loaded.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/startup/startup.h"
#include "foundation/startup/startup_state.h"

namespace {
// Start-up's state (startup_state.h).
fw::startup::State &start_st() { return fw::startup::state(); }
}  // namespace

namespace {

// Each row gives the message number tried first and the format used when that message has no text.
// With code -3 and no message loaded there is neither, so default_report falls back on errno.
struct FatalCode {
  int code;
  int message;         // 0: none
  const char *format;  // null: none
};

// Codes -1 .. -10 with their message numbers and built-in formats.
constexpr FatalCode kFatalCodes[] = {
    {-1, 0, "%s: Environment variable missing"},
    {-2, 32851, "section '%2.2s' not found"},
    {-3, 32850, nullptr},
    {-4, 32853, nullptr},
    {-5, 32852, "%s: Bad file format"},
    {-6, 32769, "Insufficient memory"},
    {-7, 32843, "%s: File version number not current"},
    {-8, 0, "Neither PI nor character initialization was performed in kmain/kxmain"},
    {-9, 32849, "Bad argument"},
    {-10, 32850, "%s: Cannot find library"},
};

const FatalCode *find_code(int code) {
  for (const auto &c : kFatalCodes)
    if (c.code == code) return &c;
  return nullptr;
}

// Applies a built-in format that may or may not take the name.
void apply_format(const char *format, const char *name) {
  const char *n = name ? name : "";
  // Of the table's formats, "Insufficient memory" and "Bad argument" take no name and are copied
  // as plain text. "%2.2s" prints at most two characters of the name.
  if (std::strstr(format, "%s") || std::strstr(format, "%2.2s"))
    std::snprintf(start_st().fatal.text, sizeof start_st().fatal.text, format, n);
  else
    std::snprintf(start_st().fatal.text, sizeof start_st().fatal.text, "%s", format);
}

void default_report(int code, const char *name) {
  const char *text = rt_fatal_text(code, name);
  if (text) {
    sm_err_print(text, 1);
    return;
  }
  const char *n = name ? name : "";
  // errno is read only when the code gave no text. Callers such as rt_load_message_set zero it
  // before a load, which leaves just the name here instead of a stale system error.
  const char *desc = errno ? std::strerror(errno) : nullptr;
  char line[512];
  if (desc && *desc)
    std::snprintf(line, sizeof line, "%s: %s", n, desc);
  else
    std::snprintf(line, sizeof line, "%s", n);
  sm_err_print(line, 1);
}

}  // namespace

// rt_fatal calls through this pointer, so a replacement reporter changes the output but not the
// exit that follows.
rt_fatal_reporter rt_fatal_report = default_report;

extern "C" {

// The result lies in one shared buffer and lasts until the next call. For -5 and the name "a.bin",
// a loaded message M gives "M (a.bin)"; otherwise the text is "a.bin: Bad file format".
const char *rt_fatal_text(int code, const char *name) {
  const FatalCode *c = find_code(code);
  if (!c) return nullptr;
  const char *msg = c->message ? sm_msgfind(c->message) : nullptr;
  if (msg && *msg) {
    std::snprintf(start_st().fatal.text, sizeof start_st().fatal.text, "%s (%s)", msg, name ? name : "");
    return start_st().fatal.text;
  }
  if (!c->format) return nullptr;
  apply_format(c->format, name);
  return start_st().fatal.text;
}

void rt_fatal(int code, const char *name) {
  rt_fatal_report(code, name);
  std::exit(2);
}

// Prints finished text directly, bypassing both the code table and rt_fatal_report.
void rt_fatal_line(const char *text) {
  sm_err_print(text ? text : "", 1);
  std::exit(2);
}

}
