// Lines from standard input for the interactive tools: on a terminal with a
// prompt, line editing and a history kept between runs (libedit, where the
// build found it); otherwise plain lines, as a script gives them.
#pragma once

#include <string>

namespace fw::tools {

class LineInput {
 public:
  // `program` names the history file, ~/.<program>_history.
  explicit LineInput(const char *program);
  ~LineInput();
  LineInput(const LineInput &) = delete;
  LineInput &operator=(const LineInput &) = delete;

  // Whether standard input is a terminal (and standard output too).
  bool interactive() const { return interactive_; }
  // Reads one line without its line end; false at the end of the input. The
  // prompt is shown only on a terminal; a line read there goes to the
  // history unless it is blank.
  bool read(std::string &line, const char *prompt);

 private:
  bool interactive_ = false;
  std::string history_;
};

}  // namespace fw::tools
