// Lines and tokens of the text form.
#include "tools/textcodec/text_lines.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace fw::textcodec {

namespace {

// Cuts text into lines and tokens and reads numbers from token text. split_lines records each line
// in raw but passes on only those with content, and it leaves tokens that open with a quote to
// read_quoted, which resolves the escapes. The number parsers are separate, keep no state and
// leave their result untouched on failure.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted string starting at s[i] == '"'; i ends after the closing quote.
bool read_quoted(std::string_view s, size_t &i, std::string &out) {
  ++i;
  while (i < s.size()) {
    char c = s[i++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (i >= s.size()) return false;
    char e = s[i++];
    switch (e) {
      case '\\':
      case '"':
        out += e;
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // Exactly two digits are taken: \x414 gives the byte 0x41 and then the character 4.
        if (i + 2 > s.size()) return false;
        int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  // The line ended before a closing quote; quoted text cannot span lines.
  return false;
}

}  // namespace

bool split_lines(std::string_view text, std::vector<text_line> &lines,
                 std::vector<std::string> &raw, std::string &error) {
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view s = text.substr(start, nl - start);
    start = nl + 1;
    ++number;
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    // Stored before blank and comment lines are skipped, so raw[number - 1] is the line with that
    // number.
    raw.emplace_back(s);
    text_line line{number, 0, {}};
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    // Counts characters, so a tab weighs the same as one blank.
    line.indent = static_cast<int>(i);
    while (i < s.size()) {
      if (s[i] == ' ' || s[i] == '\t') {
        ++i;
        continue;
      }
      token t{false, ""};
      // A quote matters only at the start of a token; inside a word it is an ordinary character.
      if (s[i] == '"') {
        t.quoted = true;
        if (!read_quoted(s, i, t.text)) {
          error = "line " + std::to_string(number) + ": bad quoted text";
          return false;
        }
      } else {
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') t.text += s[i++];
      }
      line.tokens.push_back(std::move(t));
    }
    // Only a leading '#' makes a comment line. An unquoted token has at least one character, so
    // text[0] exists.
    if (line.tokens.empty() || (!line.tokens[0].quoted && line.tokens[0].text[0] == '#'))
      continue;
    lines.push_back(std::move(line));
  }
  return true;
}

bool parse_number(const std::string &text, unsigned long max, unsigned long &out) {
  // strtoull would accept leading blanks and a sign, and turn "-1" into a huge value.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char *end = nullptr;
  errno = 0;
  // Base 0 follows the prefix: "25", "0x19" and "031" all give 25.
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno || *end || v > max) return false;
  out = static_cast<unsigned long>(v);
  return true;
}

bool parse_signed(const std::string &text, long min, long max, long &out) {
  if (text.empty()) return false;
  char *end = nullptr;
  errno = 0;
  long long v = std::strtoll(text.c_str(), &end, 0);
  // end equals the start when no digits were found, as with a lone "-".
  if (errno || *end || end == text.c_str() || v < min || v > max) return false;
  out = static_cast<long>(v);
  return true;
}

}  // namespace fw::textcodec
