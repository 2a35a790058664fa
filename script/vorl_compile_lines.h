// Script compiler: the logical lines of a source (comments, continuations).
#pragma once

#include <string>
#include <vector>

#include "script/vorl_compile.h"

namespace fw::script {

class LogicalLines {
 public:
  LogicalLines(vorl_line_reader reader, void *source) : reader_(reader), source_(source) {}

  // The next logical line into `line` with the number of its first physical
  // line: 1, 0 at the end of the text, or a message number.
  int next(std::string &line, int &first_line);

  // The physical line being read (the error line of a failure).
  int line_number() const { return counter_; }
  // What was read of the logical line when a failure came.
  const std::string &partial() const { return partial_; }

 private:
  int read_physical(std::string &out);  // length, VORL_READ_END or -message
  int code_line(std::string &line);     // cuts comments off a code line; 0 or a message

  vorl_line_reader reader_;
  void *source_;
  std::vector<char> buffer_ = std::vector<char>(2048);
  int counter_ = 0;
  bool comment_open_ = false;
  std::string partial_;
};

}  // namespace fw::script
