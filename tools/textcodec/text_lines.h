// Lines and tokens of the text form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw::textcodec {

struct token {
  bool quoted;
  std::string text;  // for a quoted token, the bytes it stands for
};

struct text_line {
  int number;  // 1-based line number in the text
  int indent;  // leading blanks
  std::vector<token> tokens;
};

// Splits text into lines of tokens; blank lines and lines whose first token
// starts with '#' are left out. False with `error` on a bad quoted string.
bool split_lines(std::string_view text, std::vector<text_line> &lines,
                 std::vector<std::string> &raw, std::string &error);

// Reads an unsigned number (decimal or 0x hex) no larger than `max`.
bool parse_number(const std::string &text, unsigned long max, unsigned long &out);
bool parse_signed(const std::string &text, long min, long max, long &out);

}  // namespace fw::textcodec
