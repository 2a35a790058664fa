// Script messages: texts built from message formats with typed arguments.
#pragma once

#include <initializer_list>
#include <string>

namespace fw::script {

// One argument of a message format: a text for "%s", a number for "%d".
struct MsgArg {
  MsgArg(const char *t) : text(t ? t : ""), number(0), is_text(true) {}
  MsgArg(const std::string &t) : text(t.c_str()), number(0), is_text(true) {}
  MsgArg(int n) : text(""), number(n), is_text(false) {}
  const char *text;
  int number;
  bool is_text;
};

// Fills a message format: each "%s" or "%d" (flags and widths allowed) takes
// the next argument as text or number; "%%" is a percent sign; a format
// that asks for more arguments than given gets empty ones. Nothing the
// format says can read past the arguments.
std::string format_text(const char *format, std::initializer_list<MsgArg> args);
// The same with the text of message `number` as the format.
std::string format_message(int number, std::initializer_list<MsgArg> args);
// The text of a message ("<set-index>" when it has none).
std::string message_text(int number);

}  // namespace fw::script
