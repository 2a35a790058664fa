// Initialisation files, read by our own reader where the system has none.
//
// The rules are the Windows profile functions' own, so an ini file gives the
// same values on every system:
//  - a line whose first non-blank character is '[' and that holds a ']'
//    starts a section, named by what lies between '[' and the last ']';
//  - any other non-blank line is a key: its name runs to the first '=', its
//    value after it; blanks around both are dropped. A line without '='
//    names a key without a value, which reads as missing. A comment (a name
//    starting with ';') is a key like another when asked for by name, but
//    lists of key names leave it out;
//  - names of sections and keys compare without regard to case; the first
//    section of a name and the first key in it win; keys before any section
//    belong to a section with an empty name;
//  - a value wholly enclosed in matching single or double quotes loses them;
//  - a missing key gives the default (null: empty) without its trailing blanks;
//  - the text is cut to the buffer and the length stored is returned.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/os/os.h"
#include "foundation/util/char_class.h"

namespace {

struct IniKey {
  std::string name;
  bool has_value = false;
  std::string value;
};

struct IniSection {
  std::string name;
  std::vector<IniKey> keys;
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool same_name(const std::string &a, const char *b) { return rt_strnicmp(a.c_str(), b, -1) == 0; }

std::vector<IniSection> parse(const std::string &text) {
  std::vector<IniSection> sections;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    std::string_view line = trim(raw);
    if (line.empty()) continue;
    if (line.front() == '[') {
      size_t close = line.rfind(']');
      if (close != std::string_view::npos) {
        sections.push_back(IniSection{std::string(line.substr(1, close - 1)), {}});
        continue;
      }
    }
    if (sections.empty()) sections.push_back(IniSection{});
    IniKey key;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      key.name = std::string(line);
    } else {
      key.name = std::string(trim(line.substr(0, eq)));
      key.value = std::string(trim(line.substr(eq + 1)));
      key.has_value = true;
    }
    sections.back().keys.push_back(std::move(key));
  }
  return sections;
}

// Copies a text into the buffer, cut to its size; the length stored.
int copy_text(std::string_view text, char *buffer, int size) {
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// A value enclosed in matching quotes loses them when it fits whole; a value
// that is cut keeps its closing part out anyway, so only the opening goes.
int copy_value(std::string_view value, char *buffer, int size) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value.remove_prefix(1);
    if (value.size() <= static_cast<size_t>(size - 1)) value.remove_suffix(1);
  }
  return copy_text(value, buffer, size);
}

// Names one after another, each ended by a NUL, the list by one more; a list
// that does not fit is cut at a name and the length stored is size - 2.
int copy_list(const std::vector<std::string> &names, char *buffer, int size) {
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  size_t at = 0, room = static_cast<size_t>(size);
  for (const std::string &n : names) {
    if (at + n.size() + 2 > room) {
      size_t part = room - 2 - at;
      std::memcpy(buffer + at, n.data(), part);
      buffer[room - 2] = '\0';
      buffer[room - 1] = '\0';
      return size - 2;
    }
    std::memcpy(buffer + at, n.c_str(), n.size() + 1);
    at += n.size() + 1;
  }
  buffer[at] = '\0';
  return static_cast<int>(at);
}

}  // namespace

extern "C" {

int rt_profile_string(const char *section, const char *key, const char *def, char *buffer, int size,
                      const char *file) {
  if (!buffer || size <= 0) return 0;
  std::vector<IniSection> sections;
  if (file && *file) {
    std::ifstream in(file, std::ios::binary);
    if (in) {
      std::ostringstream all;
      all << in.rdbuf();
      sections = parse(all.str());
    }
  }
  if (!section) {
    std::vector<std::string> names;
    for (const IniSection &s : sections) names.push_back(s.name);
    return copy_list(names, buffer, size);
  }
  const IniSection *found = nullptr;
  for (const IniSection &s : sections) {
    if (same_name(s.name, section)) {
      found = &s;
      break;
    }
  }
  if (!key) {
    std::vector<std::string> names;
    if (found) {
      for (const IniKey &k : found->keys)
        if (k.has_value && k.name[0] != ';') names.push_back(k.name);
    }
    return copy_list(names, buffer, size);
  }
  if (found) {
    for (const IniKey &k : found->keys) {
      if (!same_name(k.name, key)) continue;
      if (k.has_value) return copy_value(k.value, buffer, size);
      break;
    }
  }
  std::string_view d = def ? def : "";
  while (d.size() > 1 && d.back() == ' ') d.remove_suffix(1);
  return copy_text(d, buffer, size);
}

}
