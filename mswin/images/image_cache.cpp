// The image cache's plain half: entries and use counts, the reader table and
// the order names are looked up in (resources, library members, files by
// name and search path, names without extension), colour substitution,
// palette hand-over and the animation's frame steps. The window system is
// reached through the host (image_cache_win32.cpp; fakes in tests).
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/screen_open.h"
#include "foundation/library.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_files.h"
#include "pi/pi_field.h"

namespace {

// Loads images by name and shares them: img_load raises the use count of a matching entry or reads
// the data and links a new entry at the head of g_cache. img_release gives one use back and, with
// the last, takes down the animations, queues the palette releases and frees the data. Readers and
// painters bracket access with img_lock_bits and img_unlock_bits, where the lock picks the frame
// the window's animation has reached. Animations hang on their entry, one per window, and move on
// when the host's timer calls img_animation_tick. The reader table must be filled before images
// can come from files.
struct ReaderSlot {
  img_reader_fn read;
  char key[8];
};
// Five slots and the empty end slot.
ReaderSlot g_readers[6];
img_cache_entry *g_cache = nullptr;
// Null selects the platform's default host, so setting null brings that one back.
const img_cache_host *g_host = nullptr;

const img_cache_host *host() { return g_host ? g_host : img_cache_host_default(); }

bool has_extension(const char *name) {
  const char *dot = std::strrchr(name, '.');
  if (!dot) return false;
  const char *slash = std::strrchr(name, '/'), *back = std::strrchr(name, '\\');
  // A dot before the last separator belongs to a directory: "a.b/c" has no extension, "a/b.c" has
  // one.
  return !(slash && slash > dot) && !(back && back > dot);
}

img_handle try_read(img_reader_fn read, const char *path) {
  if (!read || !path || !*path) return nullptr;
  return read(path);
}

// A library member copied to a private temporary file, read by ONLY (or the
// preferred reader and then every other), the copy removed.
img_handle read_member(const char *name, img_reader_fn only, img_reader_fn preferred) {
  char *temp = lib_extract_file_member(name);
  if (!temp) return nullptr;
  img_handle h = nullptr;
  if (only) {
    h = try_read(only, temp);
  } else {
    // A null preferred reader yields null here, and the loop then tries all the registered ones.
    h = try_read(preferred, temp);
    for (const ReaderSlot *r = g_readers; r->read && !h; ++r)
      if (r->read != preferred) h = try_read(r->read, temp);
  }
  sm_file_remove(temp);
  sm_ffree(temp);
  return h;
}

// The name as given, then its search-path form.
img_handle read_named(img_reader_fn read, const char *name) {
  if (img_handle h = try_read(read, name)) return h;
  const char *found = sm_fi_path(name);
  if (!found) return nullptr;
  const std::string path = found;  // sm_fi_path's buffer is shared
  return try_read(read, path.c_str());
}

// The order decides which image wins when several could match: library members come before files,
// and the plain name before the name with an added extension. Extensions are added only to names
// that have none, each tried with its own reader alone.
img_handle read_from_file(const char *name) {
  const char *key = img_extension_key(name);
  const bool extension = has_extension(name);
  img_reader_fn preferred = nullptr;
  // The loop runs on after a match, so of two readers with the same key the later one is
  // preferred.
  for (const ReaderSlot *r = g_readers; key && r->read; ++r)
    if (std::strcmp(r->key, key) == 0) preferred = r->read;
  if (img_handle h = read_member(name, nullptr, preferred)) return h;
  if (!extension) {
    for (const ReaderSlot *r = g_readers; r->read; ++r) {
      const std::string with = std::string(name) + "." + r->key;
      if (img_handle h = read_member(with.c_str(), r->read, nullptr)) return h;
    }
  }
  if (img_handle h = read_named(preferred, name)) return h;
  for (const ReaderSlot *r = g_readers; r->read; ++r)
    if (r->read != preferred)
      if (img_handle h = read_named(r->read, name)) return h;
  if (!extension) {
    for (const ReaderSlot *r = g_readers; r->read; ++r) {
      const std::string with = std::string(name) + "." + r->key;
      if (img_handle h = read_named(r->read, with.c_str())) return h;
    }
  }
  return nullptr;
}

uint32_t le32(const unsigned char *p) {
  // Built from single bytes, so the address needs no alignment.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The colour table of a DIB: its place and entry count (none when the header
// does not fit the data).
unsigned char *colour_table(unsigned char *dib, size_t size, int *count) {
  *count = 0;
  // 40 bytes is the size of a BITMAPINFOHEADER, and the fields read below all lie inside it.
  if (!dib || size < 40) return nullptr;
  const uint32_t header = le32(dib);
  if (header < 40 || header > size) return nullptr;
  const int bits = dib[14] | dib[15] << 8;
  uint32_t n = le32(dib + 32);
  // A count of zero means the full table for the depth: 2, 16 or 256 entries, and none above 8
  // bits.
  if (n == 0) n = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  // Bit masks follow a 40-byte header, before the table.
  const uint32_t masks = le32(dib + 16) == 3 && header == 40 ? 12 : 0;
  // A table running past the data is refused as a whole, so callers may read all count entries.
  if (n > 256 || header + masks + static_cast<uint64_t>(n) * 4 > size) return nullptr;
  *count = static_cast<int>(n);
  return dib + header + masks;
}

// A resource's size is noted when it loads; other data lives in a memory block that knows its own.
size_t data_size(const img_cache_entry *e) { return e->resource ? e->size : img_mem_size(e->data); }

// Every frame's colour table, for the palette.
template <typename Fn>
void each_colour(img_cache_entry *e, Fn fn) {
  // A null window gives the start of the data instead of some animation's current frame, so the
  // walk begins at frame 0.
  auto *data = static_cast<unsigned char *>(img_lock_bits(e, nullptr));
  if (!data) return;
  const size_t size = data_size(e);
  for (int n = 0;; ++n) {
    size_t bytes = 0;
    const unsigned char *f = img_frame_at(data, size, n, &bytes);
    if (!f) break;
    const bool framed = img_has_frame_header(f);
    int count = 0;
    const unsigned char *table =
        colour_table(const_cast<unsigned char *>(f) + (framed ? 32 : 0), bytes - (framed ? 32 : 0), &count);
    // Table entries are stored blue, green, red; the callback gets red, green, blue.
    for (int i = 0; table && i < count; ++i) fn(table[i * 4 + 2], table[i * 4 + 1], table[i * 4]);
    // Data without frame headers is a single DIB, so there is no second frame to ask for.
    if (!framed) break;
  }
  img_unlock_bits(e);
}

void unlink_entry(img_cache_entry *e) {
  // Walking the links themselves lets the head be removed like any other entry.
  for (img_cache_entry **p = &g_cache; *p; p = &(*p)->next)
    if (*p == e) {
      *p = e->next;
      return;
    }
}

void free_entry(img_cache_entry *e) {
  if (!e->resource) img_mem_free(e->data);
  // An empty name is a string literal, set by img_cache_adopt or after a failed allocation in
  // img_load, and must not be freed.
  if (e->name && *e->name) std::free(e->name);
  std::free(e);
}

img_animation *find_animation(img_cache_entry *e, void *window) {
  for (img_animation *a = e ? e->animations : nullptr; a; a = a->next)
    if (a->window == window) return a;
  return nullptr;
}

// Compares addresses only and reads nothing through the argument, which may point to freed memory.
bool animation_alive(const img_animation *a) {
  if (!a) return false;
  for (img_cache_entry *e = g_cache; e; e = e->next)
    for (img_animation *b = e->animations; b; b = b->next)
      if (b == a) return true;
  return false;
}

// Shows the animation's current frame: notes its place and transparency,
// sets the timer to its delay, repaints unless the window's tab card is
// hidden.
void show_frame(img_animation *a) {
  const auto *f = static_cast<const unsigned char *>(img_lock_bits(a->image, a->window));
  if (!f) return;
  // Kept for data without a frame header; otherwise the frame brings its own delay in
  // milliseconds.
  int delay = 100;
  if (img_has_frame_header(f)) {
    a->left = static_cast<int32_t>(le32(f + 16));
    a->top = static_cast<int32_t>(le32(f + 20));
    a->transparent = static_cast<int32_t>(le32(f + 8)) != 0;
    delay = static_cast<int32_t>(le32(f + 24));
  }
  const img_cache_host *h = host();
  // The timer repeats by itself, so it is set again only when the delay changes or none is
  // running.
  if ((delay != a->interval || !a->timer) && h && h->set_timer) {
    a->interval = delay;
    a->timer = h->set_timer(a->window, a, delay) ? 1 : 0;
  }
  img_unlock_bits(a->image);
  // The timer is already set at this point, so the frames go on stepping while the card is hidden.
  if (a->card && h && h->card_on_top && !h->card_on_top(a->card)) return;
  if (h && h->invalidate) h->invalidate(a->window, a->outer, a->transparent);
}

}  // namespace

extern "C" {

void img_cache_set_host(const img_cache_host *h) { g_host = h; }
img_cache_entry *img_cache_first(void) { return g_cache; }

// The driver's own check (mw_files.cpp): device names, device and long-path
// prefixes, pipe and mailslot shares; on POSIX anything but a plain file.
int img_name_is_device(const char *name) { return mw_name_is_device(name); }

void img_readers_clear(void) { std::memset(g_readers, 0, sizeof g_readers); }

// Readers are tried in this order when no key matches; the four leave one slot for a further
// reader.
void img_readers_builtin(void) {
  img_readers_clear();
  img_reader_register(img_bmp_read, "bmp");
  img_reader_register(img_gif_read, "gif");
  img_reader_register(img_png_dib_read, "png");
  img_reader_register(img_jpeg_read, "jpg");
}

void img_reader_register(img_reader_fn reader, const char *key) {
  if (!reader || !key) return;
  // Only five slots are filled, since every loop over the table stops at the empty sixth; a reader
  // beyond that is ignored.
  for (int i = 0; i < 5; ++i)
    if (!g_readers[i].read) {
      g_readers[i].read = reader;
      // At most seven characters are copied; the eighth byte is still zero from the cleared table
      // and ends the key.
      std::strncpy(g_readers[i].key, key, sizeof g_readers[i].key - 1);
      return;
    }
}

// A non-null result carries one use that the caller gives back with img_release. Mapped and plain
// loads of one name are separate entries because their colour tables differ.
img_cache_entry *img_load(const char *name, int mapped) {
  if (!name || !*name) return nullptr;
  mapped = mapped ? 1 : 0;
  for (img_cache_entry *e = g_cache; e; e = e->next)
    if (e->mapped == mapped && std::strcmp(e->name, name) == 0) {
      ++e->uses;
      return e;
    }
  if (img_name_is_device(name)) return nullptr;
  // Forgets the last GIF, so that img_gif_last below speaks of this load and not of an earlier
  // one.
  img_gif_clear();
  auto *e = static_cast<img_cache_entry *>(std::calloc(1, sizeof(img_cache_entry)));
  if (!e) return nullptr;
  const img_cache_host *h = host();
  void *module = nullptr;
  void *res = h && h->find_resource ? h->find_resource(name, "bitmap", &module) : nullptr;
  if (res) {
    size_t size = 0;
    void *loaded = h->load_resource ? h->load_resource(module, res, &size) : nullptr;
    const void *bytes = loaded && h->lock_resource ? h->lock_resource(loaded) : nullptr;
    // A resource that was found but cannot be loaded ends the call; files are not tried in its
    // place.
    if (!bytes) {
      std::free(e);
      return nullptr;
    }
    if (mapped) {
      // The colours change: a copy of our own.
      e->data = img_mem_alloc(size);
      void *copy = img_mem_lock(e->data);
      if (!copy) {
        img_mem_free(e->data);
        std::free(e);
        return nullptr;
      }
      std::memcpy(copy, bytes, size);
      img_mem_unlock(e->data);
    } else {
      // Without colour mapping the resource is used in place and never written to.
      e->resource = 1;
      e->data = loaded;
      e->size = size;
    }
  } else {
    e->data = read_from_file(name);
    if (!e->data) {
      std::free(e);
      return nullptr;
    }
  }
  const size_t len = std::strlen(name) + 1;
  e->name = static_cast<char *>(std::malloc(len));
  if (e->name) {
    std::memcpy(e->name, name, len);
  } else {
    // The image still works without its name, but no later load can share it, since img_load turns
    // empty names away.
    e->name = const_cast<char *>("");
  }
  e->frames = 1;
  e->uses = 1;
  e->mapped = mapped;
  e->next = g_cache;
  // Linked before the data is checked, so the failure path below can undo everything through
  // img_release.
  g_cache = e;
  const img_gif_info gif = img_gif_last();
  // Taken before the DIB is looked at, so the size of the first frame does not replace these
  // values.
  if (gif.frames > 0 && !e->resource) {
    e->width = gif.width;
    e->height = gif.height;
    e->loops = gif.loops;
    e->frames = gif.frames;
  }
  auto *data = static_cast<unsigned char *>(img_lock_bits(e, nullptr));
  // Empty data (a GIF without images) cannot be locked as the system's
  // empty blocks cannot: no image.
  if (data && data_size(e) == 0) {
    img_unlock_bits(e);
    data = nullptr;
  }
  if (!data) {
    img_release(e, nullptr);
    return nullptr;
  }
  const size_t size = data_size(e);
  unsigned char *dib = data;
  size_t dib_size = size;
  if (size >= 32 && img_has_frame_header(data)) {
    size_t bytes = 0;
    img_frame_at(data, size, 0, &bytes);
    dib = data + 32;
    // A first frame too short for its 32-byte header counts as empty, which the size checks below
    // then skip.
    dib_size = bytes >= 32 ? bytes - 32 : 0;
  }
  if (e->width == 0 && e->height == 0 && dib_size >= 40) {
    e->width = static_cast<int32_t>(le32(dib + 4));
    const int32_t height = static_cast<int32_t>(le32(dib + 8));
    // A negative height marks rows stored top first; the entry keeps the plain height.
    e->height = height < 0 ? -height : height;
  }
  if (mapped && h && h->sys_color) {
    // Black, two greys and white are exchanged for system colours; the Windows host passes the
    // index to GetSysColor. The whole four bytes are compared, so an entry matches only when its
    // fourth byte is zero.
    static const struct {
      uint32_t quad;
      int index;
    } substitutes[] = {{0x000000, 18}, {0x808080, 16}, {0xC0C0C0, 15}, {0xFFFFFF, 20}};
    int count = 0;
    unsigned char *table = colour_table(dib, dib_size, &count);
    for (int i = 0; table && i < count; ++i) {
      const uint32_t quad = le32(table + i * 4);
      for (const auto &s : substitutes)
        if (quad == s.quad) {
          const uint32_t c = h->sys_color(s.index);  // red in the low byte
          // The system value has red lowest while the table starts with blue: 0x00112233 is stored
          // as 11 22 33 00.
          table[i * 4] = static_cast<unsigned char>(c >> 16);
          table[i * 4 + 1] = static_cast<unsigned char>(c >> 8);
          table[i * 4 + 2] = static_cast<unsigned char>(c);
          table[i * 4 + 3] = 0;
          break;
        }
    }
  }
  img_unlock_bits(e);
  // Comes after the substitution, so the palette gets the colours that will be drawn. One
  // reference per table colour is taken for the entry, not per use, and img_release queues their
  // return.
  if (mw_palette_in_use()) each_colour(e, [](unsigned r, unsigned g, unsigned b) { mw_palette_rgb(r, g, b, 0); });
  return e;
}

// On success the entry owns the handle and frees it with the last release; on null the caller
// still has it. The empty name keeps the entry out of img_load's search.
img_cache_entry *img_cache_adopt(img_handle data) {
  if (!data) return nullptr;
  auto *e = static_cast<img_cache_entry *>(std::calloc(1, sizeof(img_cache_entry)));
  if (!e) return nullptr;
  e->data = data;
  e->name = const_cast<char *>("");
  e->frames = 1;
  e->uses = 1;
  if (const auto *dib = static_cast<const unsigned char *>(img_mem_lock(data))) {
    if (img_mem_size(data) >= 40) {
      e->width = static_cast<int32_t>(le32(dib + 4));
      const int32_t height = static_cast<int32_t>(le32(dib + 8));
      e->height = height < 0 ? -height : height;
    }
    img_mem_unlock(data);
  }
  e->next = g_cache;
  g_cache = e;
  return e;
}

size_t img_cache_data_size(const img_cache_entry *e) { return e ? data_size(e) : 0; }

void img_release(img_cache_entry *e, void *window) {
  if (!e) return;
  // The window's animation ends even when other uses keep the image alive.
  if (window) img_animation_remove(e, window);
  if (--e->uses > 0) return;
  unlink_entry(e);
  while (e->animations) img_animation_remove(e, e->animations->window);
  // The colours are read from the data once more, so this must come before free_entry.
  if (mw_palette_in_use())
    each_colour(e, [](unsigned r, unsigned g, unsigned b) {
      mw_palette_release_color_later(mw_palette_nearest_used(r, g, b), 0);
    });
  free_entry(e);
}

void *img_lock_bits(img_cache_entry *e, void *window) {
  if (!e || !e->data) return nullptr;
  // Resource data is locked through the host and is always returned from its start;
  // img_unlock_bits has nothing to undo for it.
  if (e->resource) {
    const img_cache_host *h = host();
    return h && h->lock_resource ? const_cast<void *>(h->lock_resource(e->data)) : nullptr;
  }
  auto *data = static_cast<unsigned char *>(img_mem_lock(e->data));
  if (!data) return nullptr;
  img_animation *a = e->frames > 1 && window ? find_animation(e, window) : nullptr;
  // Frame 0 begins where the data does and needs no search; a frame that cannot be found falls
  // back to it as well.
  if (a && a->frame > 0) {
    const unsigned char *f = img_frame_at(data, img_mem_size(e->data), a->frame, nullptr);
    if (f) return const_cast<unsigned char *>(f);
  }
  return data;
}

// The result holds a use like any from img_load; a field without an image name gives null.
img_cache_entry *img_load_for_object(pi_field_rec *field) {
  if (!field) return nullptr;
  const char *name = nullptr;
  pi_display_prop_request q{6, &name, 2, field};
  if (pi_widget_display_prop(&q) != 0 || !name || !*name) return nullptr;
  return img_load(name, 0);
}

void img_unlock_bits(img_cache_entry *e) {
  if (e && !e->resource) img_mem_unlock(e->data);
}

int img_get_size(img_cache_entry *e, int *width, int *height) {
  // Both outputs are written even without an image, as zeros.
  if (width) *width = e ? e->width : 0;
  if (height) *height = e ? e->height : 0;
  return e ? 0 : -1;
}

int img_animate(img_cache_entry *e, void *window) {
  // An image with nothing to animate counts as success; 0 is returned only when memory runs out.
  if (!e || e->frames <= 1 || !window) return 1;
  img_animation *a = find_animation(e, window);
  if (!a) {
    a = static_cast<img_animation *>(std::calloc(1, sizeof(img_animation)));
    if (!a) return 0;
    a->window = window;
    a->image = e;
    const img_cache_host *h = host();
    if (h && h->place) h->place(window, &a->card, &a->outer);
    a->next = e->animations;
    e->animations = a;
  }
  // A second call for the same window rewinds the existing animation instead of adding another.
  a->frame = 0;
  a->runs = 0;
  show_frame(a);
  return 1;
}

void img_animation_tick(img_animation *a) {
  // The timer's id may outlive its animation (the window's form closed
  // between ticks): only a live one is stepped.
  if (!animation_alive(a)) return;
  img_cache_entry *e = a->image;
  if (a->frame + 1 < e->frames) {
    ++a->frame;
  } else {
    // Zero loops means no end. Otherwise runs counts the restarts: with loops at 2 the frames play
    // three times, then the timer stops and the last frame stays.
    if (e->loops != 0) {
      if (a->runs >= e->loops) {
        img_animation_stop(e, a->window);
        return;
      }
      ++a->runs;
    }
    a->frame = 0;
  }
  show_frame(a);
}

// Stops the timer but keeps the animation, so painting still finds its current frame and
// img_animate can start it again.
void img_animation_stop(img_cache_entry *e, void *window) {
  img_animation *a = find_animation(e, window);
  if (!a || !a->timer) return;
  const img_cache_host *h = host();
  if (h && h->kill_timer) h->kill_timer(a->window, a);
  a->timer = 0;
}

void img_animation_remove(img_cache_entry *e, void *window) {
  img_animation *a = find_animation(e, window);
  if (!a) return;
  // The timer goes first because its id is the address about to be freed.
  img_animation_stop(e, window);
  for (img_animation **p = &e->animations; *p; p = &(*p)->next)
    if (*p == a) {
      *p = a->next;
      break;
    }
  std::free(a);
}

}  // extern "C"
