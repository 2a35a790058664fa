// Report colours: the 16-colour table and the named colours in RGB.
#include "report/output/rwd_colors.h"

#include <strings.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "screen/colours.h"

namespace {

struct Rgb {
  unsigned char v[4];
};

constexpr const char *kNames[16] = {"black",    "blue",     "green",    "cyan",       "red",       "magenta",
                                    "yellow",   "white",    "hi_black", "hi_blue",    "hi_green",  "hi_cyan",
                                    "hi_red",   "hi_magenta", "hi_yellow", "hi_white"};

constexpr std::array<Rgb, 16> kDefault = {{{{0, 0, 0, 1}},       {{0, 0, 168, 1}},     {{0, 168, 0, 1}},
                                           {{0, 168, 168, 1}},   {{168, 0, 0, 1}},     {{168, 0, 168, 1}},
                                           {{168, 84, 0, 1}},    {{168, 168, 168, 1}}, {{84, 84, 84, 1}},
                                           {{84, 84, 255, 1}},   {{84, 255, 84, 1}},   {{84, 255, 255, 1}},
                                           {{255, 84, 84, 1}},   {{255, 84, 255, 1}},  {{255, 255, 84, 1}},
                                           {{255, 255, 255, 1}}}};

// What a named-colour row resolved to: a table entry, its own value, or none.
struct Resolved {
  int entry = -1;
  bool own = false;
  Rgb value{};
};

struct ColourState {
  std::array<Rgb, 16> table = kDefault;
  std::map<std::string, Resolved> names;  // by row name; nodes stay put, so pointers hold
};

ColourState &cs() {
  static ColourState s;
  return s;
}

Resolved resolve_row(const color_name_entry &row) {
  Resolved r;
  int index = rwd_color_index(row.name.c_str());
  if (index >= 0) {
    r.entry = index;
  } else if (!row.alias.empty()) {
    r.own = rwd_color_parse(row.alias.c_str(), r.value.v) == 1;
  } else if (!(row.value & 0x4000)) {
    const unsigned char *e = rwd_color_of_attr(row.value);
    r.entry = e ? static_cast<int>((e - cs().table[0].v) / 4) : -1;
  }
  return r;
}

const unsigned char *value_of(const Resolved &r) {
  if (r.own) return r.value.v;
  return r.entry >= 0 ? cs().table[r.entry].v : nullptr;
}

}  // namespace

extern "C" {

int rwd_color_index(const char *name) {
  if (!name) return -1;
  for (int i = 0; i < 16; ++i)
    if (strcasecmp(name, kNames[i]) == 0) return i;
  return -1;
}

int rwd_color_parse(const char *text, unsigned char out[4]) {
  std::memset(out, 0, 4);
  if (!text) return 0;
  unsigned int v = 0, r = 0, g = 0, b = 0;
  if (text[0] == '#') {
    if (std::sscanf(text + 1, "%x", &v) != 1) return 0;
    r = (v >> 16) & 0xFF;
    g = (v >> 8) & 0xFF;
    b = v & 0xFF;
  } else if (std::sscanf(text, "%u / %u / %u", &r, &g, &b) != 3) {
    return 0;
  }
  out[0] = static_cast<unsigned char>(r);
  out[1] = static_cast<unsigned char>(g);
  out[2] = static_cast<unsigned char>(b);
  out[3] = 1;
  return 1;
}

const unsigned char *rwd_color_of_attr(uint32_t attr) {
  if (attr & 0x4000) return nullptr;
  uint32_t index = (attr & 0x8700) ? ((attr >> 15) & 1) * 8 + ((attr >> 8) & 7) : ((attr >> 7) & 1) * 8 + (attr & 7);
  return cs().table[index].v;
}

void rwd_colors_init(void) {
  ColourState &s = cs();
  const auto &rows = fw::screen::colmap_names();
  // A second run starts from the standard colours, so that a redefinition
  // the colour file no longer makes does not stay behind.
  s.table = kDefault;
  // First the rows that redefine one of the 16 colours, then every row.
  for (const color_name_entry &row : rows) {
    int index = rwd_color_index(row.name.c_str());
    Rgb v{};
    if (index >= 0 && !row.alias.empty() && rwd_color_parse(row.alias.c_str(), v.v)) s.table[index] = v;
  }
  s.names.clear();
  for (const color_name_entry &row : rows) s.names[row.name] = resolve_row(row);
}

const unsigned char *rwd_color_named(const char *name) {
  if (!name) return nullptr;
  const color_name_entry *row = fw::screen::obj_color_name_find(name, fw::screen::colmap_names());
  if (!row) return nullptr;
  auto &names = cs().names;
  auto it = names.find(row->name);
  // A row added after start-up is resolved when first asked for.
  if (it == names.end()) it = names.emplace(row->name, resolve_row(*row)).first;
  return value_of(it->second);
}

}  // extern "C"

namespace fw::report {
void colors_reset() {
  cs().table = kDefault;
  cs().names.clear();
}
}  // namespace fw::report
