// TM styles: the built-in styles and classes, the styles file, lookup.
#include "tm/styles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/library/file_search.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"
#include <cctype>

namespace {

// Turns a styles file image into two linked lists, styles and classes, held in one process-wide
// state, and answers a class name and mode with a style. A lookup finds the class first, then the
// style it names for that mode. Classes from the file are tried before the built-in table, and
// each source resolves style names only among its own styles. Reading a new image frees both
// lists, so pointers handed out from them earlier go stale.
constexpr int kNoMemory = 32769;

struct StyleState {
  int enabled = 1;                     // styles applied and looks saved
  tm_style *styles = nullptr;          // read from the styles file, in file order
  tm_style_class *classes = nullptr;   // likewise
};
StyleState g;

// Built-in styles: name, protection mask and value, button state.
tm_style builtin(const char *name, int protect, int button) {
  tm_style s{};
  std::snprintf(s.name, sizeof s.name, "%s", name);
  // Equal mask and value mean the style only turns protection on: 5 sets entry and clearing and
  // leaves tabbing and validation to the widget.
  s.protect_mask = s.protect_value = protect;
  s.button_state = button;
  return s;
}
// Not const, because lookups hand out mutable pointers into this table.
tm_style g_builtin[] = {builtin("edit", 0, 0),   builtin("visit", 5, 0),    builtin("change", 0, 0),
                        builtin("active", 0, 1), builtin("inactive", 0, 2), builtin("show", 7, 0),
                        builtin("all_def", 0, 0)};

struct BuiltinClass {
  const char *name;
  // Indexed by mode, so primary_key in mode 2 gives visit. Each name must also stand in g_builtin,
  // or the lookup finds nothing.
  const char *styles[TM_STYLE_MODES];
};
const BuiltinClass g_classes[] = {
    {"primary_key", {"edit", "edit", "visit", "visit", "edit", "edit"}},
    {"updatable", {"edit", "edit", "visit", "change", "edit", "edit"}},
    {"non_updatable", {"edit", "show", "visit", "show", "show", "edit"}},
    {"new_button", {"active", "inactive", "active", "inactive", "inactive", "inactive"}},
    {"continue_button", {"inactive", "inactive", "active", "active", "active", "inactive"}},
    {"continue_view_button", {"inactive", "inactive", "active", "inactive", "inactive", "inactive"}},
    {"clear_button", {"active", "active", "active", "active", "active", "inactive"}},
    {"close_button", {"inactive", "active", "active", "active", "active", "inactive"}},
    {"copy_button", {"active", "active", "active", "active", "active", "inactive"}},
    {"save_button", {"inactive", "active", "inactive", "active", "active", "inactive"}},
    {"save_immed_button", {"active", "active", "inactive", "active", "active", "inactive"}},
    {"view_button", {"active", "inactive", "active", "inactive", "inactive", "inactive"}},
    {"view_once_button", {"active", "inactive", "inactive", "inactive", "inactive", "inactive"}},
    {"delete_button", {"inactive", "inactive", "inactive", "active", "active", "inactive"}},
    {"", {"all_def", "all_def", "all_def", "all_def", "all_def", "all_def"}},
};

bool same_nocase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // At least one text has ended here, so equality means both have: "edit" against "edits" compares
  // zero with s and fails.
  return *a == *b;
}

// The styles file reader: big-endian 16-bit integers and counted texts.
struct Reader {
  const unsigned char *p, *end;
  bool eof = false;
  int u16() {
    if (end - p < 2) {
      // The flag is never reset, so after a cut in the integer fields the next text() fails too.
      // That is why the record loops test only the texts.
      eof = true;
      p = end;
      return 0;
    }
    // The cast keeps the sign: bytes FF FE give -2. Callers that want plain bits mask with 0xFFFF.
    int v = static_cast<int16_t>((p[0] << 8) | p[1]);
    p += 2;
    return v;
  }
  // A text of at most 31 characters kept; reading stops at a zero byte or
  // a line feed (consumed). False when the end of the file cuts it off.
  bool text(char (&out)[32]) {
    out[0] = '\0';
    const int n = u16();
    if (eof) return false;
    size_t kept = 0;
    // A zero or negative count runs no round and yields an empty text.
    for (int i = 0; i < n; ++i) {
      if (p >= end) {
        eof = true;
        return false;
      }
      const unsigned char c = *p++;
      if (c == 0 || c == '\n') break;
      // Bytes beyond the room are still consumed, so a count of 40 keeps 31 and the next field
      // starts at the right place.
      if (kept < 31) out[kept++] = static_cast<char>(c);
    }
    out[kept] = '\0';
    return true;
  }
};

void widen(tm_style *s) {
  // A style that decides one bit of a colour group decides the whole group: mask 0x0001 becomes
  // 0x0087, and bits absent from the value then count as 0.
  if (s->colour_mask & 0x87) s->colour_mask |= 0x87;
  if (s->colour_mask & 0xC700) s->colour_mask |= 0xC700;
  // With 0x4000 set the other bits of that group are dropped, so 0xC700 becomes 0x4000.
  if (s->colour_value & 0x4000) s->colour_value &= ~(0x0700 | 0x8000);  // B_COLOR, B_HILIGHT
}

template <class T>
T *find_named(T *list, const char *name) {
  for (T *t = list; t; t = t->next)
    if (same_nocase(t->name, name)) return t;
  return nullptr;
}

// A record replaces the content of one of the same name, else is appended.
template <class T>
bool keep(T **list, const T &record) {
  if (T *old = find_named(*list, record.name)) {
    // The assignment below also overwrites the link, so it is saved and put back; otherwise the
    // rest of the list would be lost.
    T *next = old->next;
    *old = record;
    old->next = next;
    return true;
  }
  T *t = new (std::nothrow) T(record);
  if (!t) return false;
  t->next = nullptr;
  // Walking the links rather than the nodes makes an empty list and the tail the same case.
  T **pp = list;
  while (*pp) pp = &(*pp)->next;
  *pp = t;
  return true;
}

template <class T>
void free_list(T **list) {
  while (T *t = *list) {
    *list = t->next;
    delete t;
  }
}

int read_stream(cfile *f, void *out) {
  auto *bytes = static_cast<std::vector<unsigned char> *>(out);
  unsigned char chunk[4096];
  for (;;) {
    const int n = cf_read(f, chunk, sizeof chunk);
    // Zero or less ends the loop, and the bytes gathered so far stay in the vector.
    if (n <= 0) break;
    bytes->insert(bytes->end(), chunk, chunk + n);
  }
  return 0;
}

}  // namespace

extern "C" {

int tm_styles_enabled(void) { return g.enabled; }
int dm_enable_styles(void) {
  // The earlier setting is returned so that a caller can put it back.
  const int was = g.enabled;
  g.enabled = 1;
  return was;
}
int dm_disable_styles(void) {
  const int was = g.enabled;
  g.enabled = 0;
  return was;
}

void tm_styles_free(void) {
  free_list(&g.styles);
  free_list(&g.classes);
}

int tm_styles_read(const unsigned char *bytes, size_t size) {
  if (!bytes || size < 4) return 0;
  const bool full = std::memcmp(bytes, "QVST", 4) == 0;
  if (!full && std::memcmp(bytes, "QVMD", 4) != 0) return 0;
  // Freed only once the magic matches, so an ignored image leaves the earlier lists in place.
  tm_styles_free();
  // The byte after the magic is skipped; an image of just four bytes starts at its end and gives
  // empty lists.
  Reader r{bytes + (size >= 5 ? 5 : size), bytes + size};
  for (;;) {
    tm_style s{};
    // An empty name closes the styles and the classes follow. After a cut the class loop ends at
    // its first read.
    if (!r.text(s.name) || !s.name[0]) break;
    s.colour_mask = r.u16() & 0xFFFF;
    s.colour_value = r.u16() & 0xFFFF;
    s.protect_mask = r.u16();
    s.protect_value = r.u16();
    s.char_edit = r.u16();
    const int word = r.u16();
    // Bits 4 and 5 hold the button state, bits 0 and 1 the spare bits: 0x21 gives state 2 and
    // spare 1.
    s.button_state = (word >> 4) & 3;
    s.spare_bits = word & 3;
    // Only QVST records carry these fields; reading them from a QVMD image would put all later
    // fields out of step.
    if (full) {
      s.extra_value1 = r.u16();
      s.extra_value2 = r.u16();
      if (!r.text(s.extra_text1) || !r.text(s.extra_text2)) break;
    }
    if (!r.text(s.function)) break;
    widen(&s);
    if (!keep(&g.styles, s)) return kNoMemory;
  }
  for (;;) {
    tm_style_class c{};
    if (!r.text(c.name) || !c.name[0]) break;
    bool cut = false;
    for (auto &name : c.styles)
      if (!r.text(name)) cut = true;
    // A class cut off by the end of the file is dropped whole, while the complete ones before it
    // stay.
    if (cut) break;
    if (!keep(&g.classes, c)) return kNoMemory;
  }
  return 0;
}

int tm_styles_init(void) {
  g.enabled = 1;
  std::vector<unsigned char> bytes;
  // The open libraries first, then the search path.
  // A styles file is no record file: any member or file of that name.
  if (cf_with_object_stream(read_stream, "styles.sty", -1, &bytes) != 0 || bytes.empty()) return 0;
  return tm_styles_read(bytes.data(), bytes.size());
}

tm_style *tm_style_lookup(const char *class_name, int mode) {
  if (!class_name || mode < 0 || mode >= TM_STYLE_MODES) return nullptr;
  // A class from the file hides the built-in one of the same name, even when its style is not in
  // the file: the result is then null. Built-in names below must match in case too.
  if (tm_style_class *c = find_named(g.classes, class_name)) return find_named(g.styles, c->styles[mode]);
  for (const BuiltinClass &c : g_classes)
    if (std::strcmp(c.name, class_name) == 0)
      for (tm_style &s : g_builtin)
        if (std::strcmp(s.name, c.styles[mode]) == 0) return &s;
  return nullptr;
}

}  // extern "C"
