// Script compiler: logical lines.
//
// Comments: "/*" at the start of a line or after code opens a block comment,
// "//" and a leading "#" drop the rest; quotes protect both. A line ending in
// one backslash continues on the next; two backslashes keep one and end it.
// Empty and dropped lines end a pending continuation.
#include "script/vorl_compile_lines.h"

#include <cstring>

namespace fw::script {

namespace {

constexpr int kFileIo = 32874;  // SM_FILEIO

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

void trim_right(std::string &s) {
  while (!s.empty() && blank(s.back())) s.pop_back();
}

size_t first_nonblank(const std::string &s) {
  size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return i;
}

bool only_blanks(const std::string &s, size_t from) {
  for (size_t i = from; i < s.size(); ++i)
    if (!blank(s[i])) return false;
  return true;
}

}  // namespace

int LogicalLines::read_physical(std::string &out) {
  for (int tries = 0; tries < 4; ++tries) {
    const int room = static_cast<int>(buffer_.size());
    int n = reader_(source_, buffer_.data(), room);
    if (n == VORL_READ_END) return VORL_READ_END;
    if (n < 0) return -kFileIo;
    if (n < room) {
      out.assign(buffer_.data(), size_t(n));
      return n;
    }
    // Too long for the buffer: grow it in steps of 1024 and take the line again.
    buffer_.resize((size_t(n) + 1 + 1023) / 1024 * 1024);
  }
  return -kFileIo;
}

int LogicalLines::code_line(std::string &line) {
  char quote = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
      continue;
    }
    if (c != '/' || i + 1 >= line.size()) continue;
    if (line[i + 1] == '/') {
      line.resize(i);
      break;
    }
    if (line[i + 1] == '*') {
      size_t close = line.find("*/", i + 2);
      if (close == std::string::npos) {
        comment_open_ = true;
      } else if (!only_blanks(line, close + 2)) {
        return SM_EXCESS;
      }
      line.resize(i);
      break;
    }
  }
  trim_right(line);
  return 0;
}

int LogicalLines::next(std::string &out, int &first_line) {
  out.clear();
  partial_.clear();
  bool pending = false;  // a continuation waits for its next line
  std::string line;
  for (;;) {
    int n = read_physical(line);
    if (n == VORL_READ_END) {
      if (comment_open_) return SM_UNCLOSED_COMM;
      if (pending) return SM_EOT;
      return 0;
    }
    if (n < 0) return -n;
    ++counter_;
    trim_right(line);
    if (comment_open_) {
      size_t close = line.find("*/");
      if (close == std::string::npos) continue;
      if (!only_blanks(line, close + 2)) return SM_EXCESS;
      comment_open_ = false;
      if (pending) return 1;
      continue;
    }
    if (line.empty()) {
      if (pending) return 1;
      continue;
    }
    const size_t lead = first_nonblank(line);
    if (line.compare(lead, 2, "*/") == 0) return SM_ILLCLOSE_COMM;
    if (line.compare(lead, 2, "/*") == 0) {
      size_t close = line.find("*/", lead + 2);
      if (close == std::string::npos) comment_open_ = true;
      else if (!only_blanks(line, close + 2)) return SM_EXCESS;
      if (pending && !comment_open_) return 1;
      continue;
    }
    if (line.compare(lead, 2, "//") == 0 || (line[lead] == '#' && !pending)) {
      if (pending) return 1;
      continue;
    }
    if (int rc = code_line(line)) return rc;
    if (!pending) first_line = counter_;
    const size_t len = line.size();
    if (len >= 1 && line[len - 1] == '\\') {
      if (len >= 2 && line[len - 2] == '\\') {
        line.pop_back();
      } else {
        line.pop_back();
        out += line;
        partial_ = out;
        // A comment opened on this line ends the continuation once it closes.
        pending = true;
        continue;
      }
    }
    out += line;
    partial_ = out;
    return 1;
  }
}

}  // namespace fw::script
