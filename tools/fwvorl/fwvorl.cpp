// fwvorl: the engine without a terminal, for scripts and checks.
//
//   fwvorl [-m MODULE] ... < lines
//
// Each -m makes a script module public first (a source text file or a
// compiled module, found as the engine finds modules), so that the lines can
// run its procedures. Each line of standard input is evaluated as an
// expression (the built-in function list and the application's lists
// installed as start-up installs them, no screen open) and its
// value printed on a line of its own: numbers by the engine's number-to-text
// rule, booleans as 1 or 0, strings as they are. A line "call TEXT" calls a
// function or procedure as the script's call statement does and prints its
// result. A line that does not evaluate, or leaves text after its
// expression, prints "error N: TEXT" with the message number, its text and
// the column where evaluation stopped. Messages go to standard error. On a
// terminal it prompts, edits lines and keeps a history. The exit status is
// 0 when every line evaluated, 1 when one did not or a module cannot be made
// public, 2 for a wrong use.
#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>

#include "app/app.h"
#include "foundation/messages.h"

#include "script/calc.h"
#include "script/registry.h"
#include "script/vorl_call.h"
#include "script/vorl_exec.h"
#include "script/vorl_modules.h"
#include "tools/common/line_input.h"
#include "tools/common/tool_messages.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr const char *kUsage =
    "usage: fwvorl [-m MODULE] ... < LINES\n"
    "Each -m makes a script module public first. Each line of standard input is an\n"
    "expression, or \"call\" and a call text; its value is printed, or \"error N: text\"\n"
    "with the message number, its text and the column where evaluation stopped.\n"
    "On a terminal: a prompt, line editing and a history (~/.fwvorl_history).\n"
    "Status 0 when every line evaluated, 1 when one did not or a module cannot be\n"
    "made public, 2 for a wrong use.\n";

// Set when a line did not evaluate.
bool g_failed = false;

// "error N: text", and where evaluation stopped when that is known; `note`
// says more after it.
void print_error(int number, int column, const std::string &note = "") {
  g_failed = true;
  const char *text = sm_msgfind(number);
  std::string line = "error " + std::to_string(number);
  if (text && *text) line += std::string(": ") + text;
  if (column > 0) line += " (column " + std::to_string(column) + ")";
  if (!note.empty()) line += ": " + note;
  std::printf("%s\n", line.c_str());
}

bool name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The name that starts where evaluation stopped, or "".
std::string name_at(const char *at) {
  if (!at || !name_char(*at) || std::isdigit(static_cast<unsigned char>(*at))) return "";
  const char *end = at;
  while (name_char(*end)) ++end;
  return std::string(at, end);
}

// A name the line gave that is no field: no screen is open here, so only
// functions, numbers and texts evaluate.
std::string unknown_name_note(const std::string &name) {
  return name + " is not known here (no screen is open, so it names no field or variable); a line takes an "
                "expression of numbers, texts and functions, such as 2 * 3 + 1, or \"call\" and a procedure";
}

void print_value(vorl_value &v) {
  if (v.kind & (VV_TEXT | VV_STRING)) {
    std::printf("%s\n", v.payload.s ? v.payload.s : "");
  } else {
    char text[340];
    std::printf("%s\n", calc_number_text(&v, text));
  }
}

void call(const std::string &text) {
  vorl_value v{};
  if (vorl_call_named(text.c_str(), &v) != 0 && v.kind == VV_INT) {
    print_error(v.payload.i, 0);
  } else {
    print_value(v);
  }
  calc_value_free(&v);
}

void evaluate(const std::string &line) {
  if (line.compare(0, 5, "call ") == 0) {
    call(line.substr(5));
    return;
  }
  vorl_value v{};
  const char *cursor = line.c_str();
  const char *error_at = nullptr;
  int rc = calc_eval(&v, 0, 0, &cursor, 0, &error_at);
  if (rc == 0 || rc == 1) {
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r') ++cursor;
    if (*cursor) rc = SM_EXCESS;
  }
  if (rc != 0 && rc != 1) {
    // Where the parse stopped, when it did; a value that cannot be worked
    // out (a division by zero, say) has no column.
    const char *stop = error_at ? error_at : (rc == SM_EXCESS ? cursor : nullptr);
    const long column = stop && stop >= line.c_str() && stop <= line.c_str() + line.size() ? stop - line.c_str() + 1 : 0;
    const std::string name = rc == SM_FNUM ? name_at(stop) : "";
    print_error(rc, static_cast<int>(column), name.empty() ? "" : unknown_name_note(name));
  } else {
    print_value(v);
  }
  calc_value_free(&v);
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  fw::tools::load_messages(argv[0]);
  reg_install_builtins();
  app_install_functions();
  calc_init();
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "-m" || i + 1 >= argc) return fw::tools::wrong_use(kUsage);
    // Quoted, so that a path with blanks stays one module name.
    std::string name = std::string("\"") + argv[++i] + "\"";
    if (sm_vorlpublic(name.c_str()) != 0) {
      std::fprintf(stderr, "fwvorl: %s cannot be made public\n", argv[i]);
      return 1;
    }
  }
  std::string line;
  fw::tools::LineInput input("fwvorl");
  while (input.read(line, "fwvorl> ")) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    evaluate(line);
    std::fflush(stdout);
  }
  return g_failed ? 1 : 0;
}
