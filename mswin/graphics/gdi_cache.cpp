// The shared GDI object cache: one brush or font per distinct description,
// in two tables sorted by the description's bytes, counted by use and
// deleted only by compaction or at exit.
#include <cstring>

#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"

namespace {

// Sized for the larger description, the 60-byte LOGFONT; a brush fills the first 12 bytes and
// leaves the rest zero.
constexpr int kDescBytes = 60;
constexpr int kGrowth = 10;

struct Entry {
  int32_t kind;
  unsigned char desc[kDescBytes];
  void *handle;
  // At 0 the entry stays cached, ready for reuse, until mw_gdi_compact removes it.
  uint16_t uses;
  // Filled in by mw_gdi_font_metrics; a max_width of 0 means the font has not been measured.
  int32_t avg_width, height, max_width;
};

struct Table {
  int32_t count = 0;
  int32_t capacity = 0;
  Entry *entries = nullptr;
};

// Indexed by kind, so MW_GDI_BRUSH and MW_GDI_FONT must stay 0 and 1.
Table g_tables[2];
const mw_graphics_host *g_host = nullptr;
// Kept apart from g_host because null is a valid default host and so cannot mean "not looked up
// yet".
bool g_host_set = false;

int desc_len(int kind) { return kind == MW_GDI_BRUSH ? 12 : kDescBytes; }

// Orders by bytes, not by numeric value: on a little-endian machine colour 0x100 (bytes 00 01)
// sorts before colour 2 (bytes 02 00). find and the insertion in acquire must share this order.
int compare(int kind, const unsigned char *a, const unsigned char *b) {
  return std::memcmp(a, b, static_cast<size_t>(desc_len(kind)));
}

// The key's index, or -1 (binary search).
int find(int kind, const unsigned char *key) {
  Table &t = g_tables[kind];
  int lo = 0, hi = t.count - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = compare(kind, t.entries[mid].desc, key);
    if (c == 0) return mid;
    if (c < 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return -1;
}

// The old table is freed only once the larger one is filled, so a failed allocation leaves it
// intact. Entry pointers taken before a successful call are stale afterwards.
bool grow(Table &t) {
  const int32_t capacity = t.capacity + kGrowth;
  auto *bigger = static_cast<Entry *>(mem_zalloc(sizeof(Entry) * static_cast<size_t>(capacity)));
  if (!bigger) return false;
  if (t.count) std::memcpy(bigger, t.entries, sizeof(Entry) * static_cast<size_t>(t.count));
  sm_ffree(t.entries);
  t.entries = bigger;
  t.capacity = capacity;
  return true;
}

void destroy(int kind, void *handle) {
  const mw_graphics_host *host = mw_graphics_host_get();
  if (handle && host && host->destroy) host->destroy(kind, handle);
}

void *acquire(int kind, const void *desc) {
  if (!desc) return nullptr;
  // The zeroed copy lets a 12-byte brush description be stored and passed on as a full 60-byte key
  // without reading past the caller's struct.
  unsigned char key[kDescBytes] = {};
  std::memcpy(key, desc, static_cast<size_t>(desc_len(kind)));
  Table &t = g_tables[kind];
  int at = t.count ? find(kind, key) : -1;
  if (at < 0) {
    // The object is made before the table changes, so a failed creation adds no entry; if the
    // table then cannot grow, the new object is destroyed again.
    const mw_graphics_host *host = mw_graphics_host_get();
    void *handle = host && host->create ? host->create(kind, key) : nullptr;
    if (!handle) return nullptr;
    if (t.count >= t.capacity && !grow(t)) {
      destroy(kind, handle);
      return nullptr;
    }
    // No equal key exists here, so the scan stops at the first larger one. With keys A and C
    // cached, B gets index 1 and the memmove shifts C to index 2.
    at = 0;
    while (at < t.count && compare(kind, t.entries[at].desc, key) <= 0) ++at;
    std::memmove(t.entries + at + 1, t.entries + at, sizeof(Entry) * static_cast<size_t>(t.count - at));
    Entry &e = t.entries[at];
    std::memset(&e, 0, sizeof e);
    e.kind = kind;
    std::memcpy(e.desc, key, sizeof key);
    e.handle = handle;
    ++t.count;
  }
  Entry &e = t.entries[at];
  // Stops at 65535, since wrapping to 0 would make compaction destroy an object in use.
  if (e.uses < 0xFFFF) ++e.uses;
  return e.handle;
}

void release(int kind, const void *desc) {
  if (!desc) return;
  unsigned char key[kDescBytes] = {};
  std::memcpy(key, desc, static_cast<size_t>(desc_len(kind)));
  const int at = g_tables[kind].count ? find(kind, key) : -1;
  if (at >= 0 && g_tables[kind].entries[at].uses > 0) --g_tables[kind].entries[at].uses;
}

}  // namespace

extern "C" {

const mw_graphics_host *mw_graphics_host_get(void) {
  if (!g_host_set) {
    g_host = mw_graphics_host_default();
    g_host_set = true;
  }
  return g_host;
}

void mw_graphics_set_host(const mw_graphics_host *host) {
  g_host = host ? host : mw_graphics_host_default();
  g_host_set = true;
}

void *mw_font_acquire(const mw_logfont *lf) { return acquire(MW_GDI_FONT, lf); }
void mw_font_release(const mw_logfont *lf) { release(MW_GDI_FONT, lf); }
void *mw_brush_acquire(const mw_logbrush *lb) { return acquire(MW_GDI_BRUSH, lb); }
void mw_brush_release(const mw_logbrush *lb) { release(MW_GDI_BRUSH, lb); }

// Slides the used entries down in their existing order, so the table stays sorted for find.
// Handles survive but indexes may change, and the capacity is kept.
void mw_gdi_compact(void) {
  for (int kind = 0; kind < 2; ++kind) {
    Table &t = g_tables[kind];
    int kept = 0;
    for (int i = 0; i < t.count; ++i) {
      if (t.entries[i].uses) {
        if (kept != i) t.entries[kept] = t.entries[i];
        ++kept;
      } else {
        destroy(kind, t.entries[i].handle);
      }
    }
    t.count = kept;
  }
}

// Destroys objects whatever their use count, so no handle from the cache may be used afterwards.
// The reset tables can be filled again.
void mw_gdi_free_all(void) {
  for (int kind = 0; kind < 2; ++kind) {
    Table &t = g_tables[kind];
    for (int i = 0; i < t.count; ++i) destroy(kind, t.entries[i].handle);
    sm_ffree(t.entries);
    t = Table{};
  }
}

int mw_gdi_count(int kind) { return kind == 0 || kind == 1 ? g_tables[kind].count : 0; }

int mw_gdi_entry(int kind, int index, int *uses, void **handle) {
  if ((kind != 0 && kind != 1) || index < 0 || index >= g_tables[kind].count) return -1;
  const Entry &e = g_tables[kind].entries[index];
  if (uses) *uses = e.uses;
  if (handle) *handle = e.handle;
  return 0;
}

int mw_gdi_in_use(int kind) {
  int n = 0;
  for (int i = 0; i < mw_gdi_count(kind); ++i) n += g_tables[kind].entries[i].uses ? 1 : 0;
  return n;
}

// Font metrics kept per cached font: searched from the last entry back.
int mw_gdi_font_metrics(void *font, int *avg_width, int *height, int *max_width) {
  Table &t = g_tables[MW_GDI_FONT];
  Entry *entry = nullptr;
  for (int i = t.count - 1; i >= 0 && !entry; --i)
    if (t.entries[i].handle == font) entry = &t.entries[i];
  int a = 0, h = 0, m = 0;
  if (entry && entry->max_width) {
    a = entry->avg_width;
    h = entry->height;
    m = entry->max_width;
  } else {
    const mw_graphics_host *host = mw_graphics_host_get();
    // On failure the caller's outputs are left unwritten. A font without a cache entry is still
    // measured, but its result is not kept.
    if (!host || !host->measure_font || host->measure_font(font, &a, &h, &m) != 0) return -2;
    if (entry) {
      entry->avg_width = a;
      entry->height = h;
      entry->max_width = m;
    }
  }
  if (avg_width) *avg_width = a;
  if (height) *height = h;
  if (max_width) *max_width = m;
  return 0;
}

}  // extern "C"
