// The words of a link's relation text: a parent operand, a child operand
// and the rest (the operator word, "join" or "lookup").
#include <cctype>
#include <cstring>

#include "tm/tm_internal.h"

namespace {

bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A quoted string, kept with its quotes; false when it does not close.
bool quoted(const char *&p, std::string &out) {
  char q = *p;
  const char *end = std::strchr(p + 1, q);
  if (!end) return false;
  out.assign(p, end + 1);
  p = end + 1;
  return true;
}

// A field designator or name: "#" and a signed number, "*", "@" and a
// name, or a name; 31 characters at most.
bool designator(const char *&p, std::string &out) {
  const char *start = p;
  if (*p == '#') {
    ++p;
    if (*p == '+' || *p == '-') ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
  } else if (*p == '*') {
    ++p;
  } else {
    if (*p == '@') ++p;
    while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.')) ++p;
  }
  if (p == start || p - start > 31) return false;
  out.assign(start, p);
  return true;
}

bool first_token(const char *&p, std::string &out) {
  if (*p == '\'' || *p == '"' || *p == '`') return quoted(p, out);
  if (std::isdigit(static_cast<unsigned char>(*p))) {
    const char *start = p;
    while (*p && !space(*p) && p - start < 254) ++p;
    out.assign(start, p);
    return true;
  }
  if (p[0] == ':' && p[1] == ':') {
    const char *start = p;
    p += 2;
    std::string name;
    if (!designator(p, name)) return false;
    if (*p == '[') {
      const char *close = std::strchr(p, ']');
      if (!close) return false;
      p = close + 1;
    }
    out.assign(start, p);
    return true;
  }
  return designator(p, out);
}

void skip(const char *&p) {
  while (*p && space(*p)) ++p;
}

}  // namespace

// The relation's words; the number of words found (3 when it parses).
int tm_relation_split(const char *text, std::string words[3]) {
  for (int i = 0; i < 3; ++i) words[i].clear();
  const char *p = text ? text : "";
  skip(p);
  if (!first_token(p, words[0])) return 0;
  skip(p);
  if (*p == '\'' || *p == '"' || *p == '`' || std::isdigit(static_cast<unsigned char>(*p)) || *p == ':' ||
      !designator(p, words[1]))
    return 1;
  skip(p);
  words[2] = p;
  while (!words[2].empty() && space(words[2].back())) words[2].pop_back();
  return words[2].empty() ? 2 : 3;
}
