// fwvorl: the engine without a terminal, for scripts and checks.
//
//   fwvorl < lines
//
// Each line of standard input is evaluated as an expression (the built-in
// function list installed, no screen open) and its value printed on a line
// of its own: numbers by the engine's number-to-text rule, booleans as 1 or
// 0, strings as they are. A line that does not evaluate, or leaves text
// after its expression, prints "error N" with the message number. The exit
// status is 0 once the input has been read to its end.
#include <cstdio>
#include <iostream>
#include <string>

#include "script/calc.h"
#include "script/registry.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr const char *kUsage =
    "usage: fwvorl < LINES   evaluates each line of standard input as an expression of the\n"
    "                        script language and prints its value on a line of its own\n"
    "A line that does not evaluate prints \"error N\" with the message number.\n"
    "Status 0 once the input has been read to its end, 2 for a wrong use.\n";

void evaluate(const std::string &line) {
  vorl_value v{};
  const char *cursor = line.c_str();
  const char *error_at = nullptr;
  int rc = calc_eval(&v, 0, 0, &cursor, 0, &error_at);
  if (rc == 0 || rc == 1) {
    while (*cursor == ' ' || *cursor == '\t' || *cursor == '\r') ++cursor;
    if (*cursor) rc = SM_EXCESS;
  }
  if (rc != 0 && rc != 1) {
    std::printf("error %d\n", rc);
  } else if (v.kind & (VV_TEXT | VV_STRING)) {
    std::printf("%s\n", v.payload.s ? v.payload.s : "");
  } else {
    char text[340];
    std::printf("%s\n", calc_number_text(&v, text));
  }
  calc_value_free(&v);
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  if (argc > 1) return fw::tools::wrong_use(kUsage);
  reg_install_builtins();
  calc_init();
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    evaluate(line);
    std::fflush(stdout);
  }
  return 0;
}
