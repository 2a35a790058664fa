// The clipboard's text rules: line ends in and out, field-list names, the
// table text and its lines, the caret after a word-wrapped paste.
#include <cctype>
#include <cstring>

#include "mswin/clipboard/mw_clipboard.h"

// Byte by byte is enough for the double-byte code pages too: no trail byte
// is a NUL, a CR or a LF.
std::string clip_text_from_clipboard(const char *text, size_t n) {
  std::string out;
  if (!text) return out;
  out.reserve(n);
  bool held = false;  // a CR waiting for the character after it
  for (size_t i = 0; i < n && text[i]; ++i) {
    const char c = text[i];
    if (held) {
      held = false;
      if (c != '\n') out += '\r';
    }
    if (c == '\r') held = true;
    else out += c;
  }
  return out;
}

std::string clip_text_to_clipboard(const char *text, size_t n) {
  std::string out;
  if (!text) return out;
  out.reserve(n + n / 8);
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

bool clip_split_names(const char *list, std::vector<std::string> *names) {
  names->clear();
  if (!list) return false;
  const char *p = list;
  auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  for (;;) {
    while (space(*p)) ++p;
    if (!*p) return true;
    std::string name;
    if (*p == '"' || *p == '\'' || *p == '`') {
      const char quote = *p++;
      const char *end = std::strchr(p, quote);
      if (!end) return false;
      name.assign(p, end);
      p = end + 1;
    } else {
      const char *start = p;
      while (*p && !space(*p) && *p != ',' && *p != ')') ++p;
      name.assign(start, p);
      // A closing parenthesis that names nothing would stop the walk.
      if (p == start) ++p;
    }
    if (!name.empty()) names->push_back(name);
    while (space(*p)) ++p;
    if (*p == ',') ++p;
  }
}

std::string clip_table_text(const std::vector<std::vector<std::string>> &rows) {
  std::string out;
  for (const auto &row : rows) {
    for (const std::string &cell : row) {
      out += cell;
      out += '\t';
    }
    if (!row.empty()) out.pop_back();
    out += "\r\n";
  }
  return out;
}

std::vector<std::vector<std::string>> clip_table_lines(const std::string &text) {
  std::vector<std::vector<std::string>> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<std::string> cells;
    size_t c = 0;
    for (;;) {
      const size_t tab = line.find('\t', c);
      cells.push_back(line.substr(c, tab == std::string::npos ? std::string::npos : tab - c));
      if (tab == std::string::npos) break;
      c = tab + 1;
    }
    lines.push_back(std::move(cells));
    if (end == std::string::npos) break;
    start = end + 1;
    // The line break that ends the text starts no line of its own: pasted,
    // that empty line would clear the next occurrence of every field.
    if (start == text.size()) break;
  }
  return lines;
}

int clip_wrap_caret(int caret, int start, int end, int pasted) {
  if (caret <= start) return caret;
  if (caret < end) return start;
  return caret + pasted - (end - start);
}
