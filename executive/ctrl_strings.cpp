// Running control strings: "!" commands, "&" windows, "^" functions with
// result tables, and forms.
#include "executive/ctrl_strings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/colon_expansion.h"
#include "executive/exe_internal.h"
#include "executive/form_stack.h"
#include "executive/reference_scan.h"
#include "executive/screen_open.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/filenames.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/messages.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"
#include "foundation/util/text_scan.h"
#include "screen/form_readers.h"
#include "script/registry.h"
#include "script/vorl_exec.h"

using namespace fw::exe;

namespace {

// Longest control string in characters; exe_run_ctrl_string adds one byte for the terminator.
constexpr int kMaxString = 255;

bool is_quote(char c) { return c == '"' || c == '\'' || c == '`'; }

}  // namespace

// One word as the shell reads it: a value from a field becomes exactly one
// argument, whatever characters it holds.
std::string fw::exe::shell_quote(const std::string &word) {
  std::string out = "'";
  for (char c : word) {
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// A null command counts as empty. On an error the text is cleared, so callers must look at error
// before running the result.
fw::exe::ShellCommand fw::exe::expand_shell_command(const char *command, int field, int occurrence) {
  ShellCommand c;
  c.text = command ? command : "";
  c.error = colon_expand_shell_refs(c.text, field, occurrence, c.values);
  if (c.error) c.text.clear();
  return c;
}

// Puts the values into the environment under the names the expanded command uses, counted from 1,
// for as long as this object lives. The earlier contents are copied first, since setting a
// variable may invalidate what getenv returned.
fw::exe::ShellValues::ShellValues(const std::vector<std::string> &values) {
  for (size_t n = 1; n <= values.size(); ++n) {
    const std::string name = shell_value_name(n);
    const char *before = std::getenv(name.c_str());
    // The "\1" marks a variable that did not exist, which the destructor has to tell from one that
    // was empty.
    saved_.emplace_back(name, before ? before : "\1");
    rt_putenv((name + "=" + values[n - 1]).c_str());
  }
}

fw::exe::ShellValues::~ShellValues() {
  for (const auto &[name, before] : saved_) {
    if (before != "\1") {
      rt_putenv((name + "=" + before).c_str());
      continue;
    }
#ifdef _WIN32
    // On Windows an assignment with nothing after the equals sign removes the variable.
    _putenv((name + "=").c_str());
#else
    unsetenv(name.c_str());
#endif
  }
}

int fw::exe::run_shell_command(const ShellCommand &command, int wait) {
  // Must stay in scope across sm_shell, because the command text holds only the variable names and
  // the shell looks the values up.
  ShellValues values(command.values);
  return sm_shell(command.text.c_str(), wait);
}


extern "C" {

// Calls the function named at the start of the text: an installed control
// function, else a prototyped function, else a script procedure.
int exe_call_ctrl_func(const char *text) {
  reg_func_entry *row = reg_lookup(CONTROL_FUNC, text);
  // An unknown function gives 0, the same as one that ran and returned 0.
  if (!row) return 0;
  return reg_invoke(CONTROL_FUNC, row, 0, const_cast<char *>(text));
}

// Copies a result table, starting just after its opening parenthesis, up to the matching close,
// and returns the position behind it. From "1=a(b);2=c) f" it copies "1=a(b);2=c" and returns "
// f". `out` needs 257 bytes; a longer table is cut, but scanning goes on so that the returned
// position is still right.
const char *exe_ctrl_table_copy(const char *text, char *out) {
  int depth = 0, n = 0;
  const char *p = text;
  while (*p) {
    char c = *p;
    if (c == ')' && depth == 0) {
      ++p;
      break;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    // Quoted text is copied with its quotes, and parentheses in it do not count towards the depth.
    if (is_quote(c)) {
      char q = c;
      if (n < 256) out[n++] = *p;
      ++p;
      while (*p && *p != q) {
        if (n < 256) out[n++] = *p;
        ++p;
      }
      if (*p) {
        if (n < 256) out[n++] = *p;
        ++p;
      }
      continue;
    }
    // The backslash is kept for exe_ctrl_select, and the character after it is copied below
    // without being taken as a quote or parenthesis.
    if (c == '\\' && p[1] && txt_is_escapable(static_cast<unsigned char>(p[1]))) {
      if (n < 256) out[n++] = *p;
      ++p;
    }
    if (n < 256) out[n++] = *p;
    ++p;
  }
  out[n] = '\0';
  return p;
}

// Picks the first entry whose value equals the result, or that has no value and so matches
// anything, and writes its text over the table. With "1=&win;2=^f;main", result 2 leaves "^f" and
// result 7 leaves "main". Without a match it returns 0 and the table is unchanged. Order matters:
// entries after one without a value are not reached.
int exe_ctrl_select(char *table, int result) {
  const char *p = table;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    bool has_value = false;
    long value = 0;
    if (std::isdigit(static_cast<unsigned char>(*p)) || *p == '-' || *p == '+') {
      if (*p == '+') ++p;
      value = rt_strtol(&p, 0);
      has_value = true;
      while (*p == ' ' || *p == '\t' || *p == '=') ++p;
    }
    const char *start = p;
    int depth = 0;
    char quote = 0;
    while (*p) {
      char c = *p;
      // An escaped quote or backslash is stepped over as a pair, so it neither opens nor closes a
      // string.
      if (c == '\\' && (is_quote(p[1]) || p[1] == '\\')) {
        p += 2;
        continue;
      }
      if (c == '(') ++depth;
      else if (c == ')') --depth;
      else if (quote) {
        if (c == quote) quote = 0;
      } else if (is_quote(c)) {
        quote = c;
      } else if (c == ';' && depth <= 0) {
        break;
      }
      ++p;
    }
    if (!has_value || value == result) {
      std::string entry(start, size_t(p - start));
      while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) entry.pop_back();
      // The entry is a part of the table, so it fits, and it was copied out before being written
      // back over its source.
      std::memmove(table, entry.c_str(), entry.size() + 1);
      return 1;
    }
    while (*p == ';' || *p == ' ' || *p == '\t') ++p;
  }
  return 0;
}

}  // extern "C"

namespace {

// One run of a control string; the text is the caller's 256-byte buffer.
void run_ctrl_string(char *buffer) {
  const char *p = buffer;
  // Only a "^" string whose table yields an entry goes round again; the other kinds return after
  // one step.
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) return;
    exe_form_stack_sync();
    switch (*p) {
      case '!': {
        const fw::exe::ShellCommand command = fw::exe::expand_shell_command(p + 1);
        // A command that could not be expanded is not run; its message is shown instead.
        if (command.error) {
          const char *text = sm_msg_get(command.error);
          sm_qui_msg(text ? text : "");
        } else {
          fw::exe::run_shell_command(command, 1);
        }
        return;
      }
      case '&': {
        char *expanded = nullptr;
        edit_colon_expand(&expanded, p, 0, 0, -1, 0);
        // The "&" signs are still in front, since sm_jwindow strips them itself. A null expansion
        // means the text needed no change.
        sm_jwindow(expanded ? expanded : p);
        sm_ffree(expanded);
        return;
      }
      case '^': {
        char table[257] = "";
        const char *q = p + 1;
        if (*q == '(') q = exe_ctrl_table_copy(q + 1, table);
        while (*q == ' ' || *q == '\t') ++q;
        int result = 0;
        // A table may stand without a function; the entry is then chosen for result 0.
        if (*q) {
          // The function gets a writable pointer, so it works on a copy and cannot alter the
          // control string.
          std::string call(q);
          result = exe_call_ctrl_func(call.c_str());
        }
        if (exe_ctrl_select(table, result)) {
          // The chosen entry becomes the control string and is run in turn.
          const size_t n = strnlen(table, kMaxString);
          std::memcpy(buffer, table, n);
          buffer[n] = '\0';
          p = buffer;
          continue;
        }
        // Without a matching entry a positive result is taken as a key to be processed next; zero
        // and negative results are dropped.
        if (result > 0) exit_state().pending_key = result;
        return;
      }
      default: {
        std::string form(p);
        sm_jform(form.c_str());
        return;
      }
    }
  }
}

}  // namespace

extern "C" {

void exe_run_ctrl_string(const char *text) {
  if (!text) return;
  char buffer[kMaxString + 1];
  std::strncpy(buffer, text, kMaxString);
  // strncpy leaves no terminator when the text fills the buffer; longer texts are cut to 255
  // characters.
  buffer[kMaxString] = '\0';
  if (exe_event_hook) exe_event_hook(EXE_EV_CTRL, 0, buffer, 0);
  // The screen it runs on stays until it is over, closed meanwhile or not.
  ScreenHold hold(exe_current_screen());
  run_ctrl_string(buffer);
  if (exe_event_hook) exe_event_hook(EXE_EV_CTRL, 1, nullptr, 0);
}

// Accepts the window text with or without its "&". A second "&" first tries to raise an open
// sibling of that name, and only if that fails opens a window. Returns 1 when refused as busy.
int sm_jwindow(const char *text) {
  if (busy_refused()) return 1;
  const char *p = text ? text : "";
  if (*p == '&') ++p;
  if (*p == '&') {
    ++p;
    if (exe_raise_sibling(p) == 0) return 0;
    sm_setsibling();
  }
  std::string spec(p);
  const char *cursor = spec.c_str();
  return exe_open_at_spec(&cursor, 0);
}

int exe_raise_sibling(const char *text) {
  const char *p = txt_skip_space(text ? text : "");
  if (*p == '(') {
    int v[6], r[6];
    // The position list is read only to get past it, since a window that is already open keeps its
    // place. If it does not scan, the whole text is taken as the name.
    const char *q = p;
    if (txt_scan_position_list(&q, v, r, 0, 0, 6) >= 0) p = txt_skip_space(q);
  }
  char name[FN_MAX + 1];
  std::strncpy(name, p, FN_MAX);
  name[FN_MAX] = '\0';
  scr_record *w = nullptr;
  if (exe_find_window(name, 0, &w) < 0 || !w) return -1;
  // The window may come up only if all those above it are siblings; one that is not blocks it.
  for (scr_record *a = w->above; a; a = a->above)
    if (!(a->sflags & SF_SIBLING)) return -1;
  if (w == exe_current_screen()) return 0;
  // When the raised window is the base of the sibling run, the one directly above takes over as
  // base and loses the flag. With B and C as siblings over A, raising A leaves B as the base.
  if (!(w->sflags & SF_SIBLING) && w->above) w->above->sflags &= ~SF_SIBLING;
  sm_wselect(exe_window_number(w));
  exe_wselect_ring_step(-1);
  w->sflags &= ~SF_JUST_OPENED;
  sm_sibling(1);
  return 0;
}

}  // extern "C"
