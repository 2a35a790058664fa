// Picture texts, their conversion into pictures, and finding the file of an
// image name among the open libraries and on disk.
#include "report/output/image_readers.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "executive/screen_open.h"
#include "foundation/filenames.h"
#include "foundation/library.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "report/engine/helpers.h"

namespace fw::report {

// Finds the file behind an image name, has the readers turn it into a picture text, and converts
// such a text into a 24-bit picture. The lookup goes through library members first and then files
// on disk, trying the readers in table order until one returns a text. Readers and conversion
// share the size check, whose pixel limit and refusal message are kept per thread. Colour keys
// written here for the readers are decoded again by key_of during conversion, so both must keep
// the low digit first.
void pixmap_key_chars(char *out, int index, int chars_per_pixel) {
  if (chars_per_pixel <= 1) {
    out[0] = static_cast<char>(index + 32);
  } else if (chars_per_pixel == 2) {
    // Adding 32 keeps a zero byte out of the strings. Index 100 gives 36 + 32 and 1 + 32, the
    // characters "D!".
    out[0] = static_cast<char>(index % 64 + 32);
    out[1] = static_cast<char>(index / 64 + 32);
  } else {
    out[0] = static_cast<char>(index % 64 + 32);
    out[1] = static_cast<char>(index / 64 % 64 + 32);
    out[2] = static_cast<char>(index / 4096 + 32);
  }
}

}  // namespace fw::report

namespace {

const rw_image_reader kReaders[] = {
    {rw_bmp_read, "bmp"}, {rw_gif_read, "gif"}, {rw_png_read, "png"}, {rw_jpeg_read, "jpg"}, {nullptr, nullptr}};

// The key of a pixel's characters: the first as the lowest byte.
unsigned key_of(const char *chars, int cpp) {
  // "D!" gives 33 * 256 + 68 = 8516, which is used directly as an index into the conversion's
  // colour table.
  unsigned key = 0;
  for (int i = cpp - 1; i >= 0; --i) key = key * 256 + static_cast<unsigned char>(chars[i]);
  return key;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#" and 3 * n hexadecimal digits; false leaves the colour unset.
bool read_colour(const char *s, unsigned char rgb[3]) {
  if (*s != '#') return false;
  ++s;
  size_t len = 0;
  while (hex_digit(s[len]) >= 0) ++len;
  // At most 8 digits per channel, so the scaling below fits in 64 bits.
  if (len == 0 || len % 3 != 0 || len > 24) return false;
  const size_t n = len / 3;
  for (int ch = 0; ch < 3; ++ch) {
    unsigned long long v = 0;
    for (size_t i = 0; i < n; ++i) v = v * 16 + static_cast<unsigned>(hex_digit(s[ch * n + i]));
    if (n != 2) {
      // Scales to 0..255 with rounding: a single digit 8 gives (8 * 255 + 7) / 15 = 136.
      const unsigned long long m = (1ULL << (4 * n)) - 1;
      v = (v * 255 + m / 2) / m;
    }
    rgb[ch] = static_cast<unsigned char>(v);
  }
  return true;
}

// Filled when a size is refused as too large, emptied when rw_image_find_read starts.
thread_local char g_size_error[160] = "";
thread_local long long g_max_pixels = RW_IMAGE_MAX_PIXELS;

bool try_reader(rw_image_reader_fn read, const char *path, rw_pixmap_text *out) {
  if (!path || !*path) return false;
  *out = read(path);
  return *out != nullptr;
}

// A library member copied out, read by one reader (or all when `only` is
// null), the copy removed.
rw_pixmap_text read_member(const char *name, rw_image_reader_fn only) {
  // The extracted copy is ours: both the file on disk and the string with its path are released
  // below, whether or not a reader accepted it.
  char *temp = lib_extract_file_member(name);
  if (!temp) return nullptr;
  rw_pixmap_text text = nullptr;
  if (only) {
    try_reader(only, temp, &text);
  } else {
    for (const rw_image_reader *r = kReaders; r->read && !text; ++r) try_reader(r->read, temp, &text);
  }
  sm_file_remove(temp);
  sm_ffree(temp);
  return text;
}

// The name with the reader's extension added, when that makes a new name.
std::string with_extension(const char *name, const char *extension) {
  if (!extension) return {};
  char *made = rt_make_file_name(name, nullptr, extension, FN_ADD_IF_NONE);
  std::string out = made ? made : "";
  sm_ffree(made);
  // An empty result means there is nothing new to try, so the same name is not read twice.
  return out == name ? std::string() : out;
}

// The reader on the name, then on its search-path form when that differs.
bool try_with_path(rw_image_reader_fn read, const std::string &name, rw_pixmap_text *out) {
  if (name.empty()) return false;
  if (try_reader(read, name.c_str(), out)) return true;
  const char *found = sm_fi_path(name.c_str());
  if (!found || name == found) return false;
  const std::string copy = found;
  return try_reader(read, copy.c_str(), out);
}

}  // namespace

extern "C" {

const rw_image_reader *rw_image_readers(void) { return kReaders; }

long long rw_image_limit_pixels(long long pixels) {
  const long long before = g_max_pixels;
  // A value out of range selects the full limit. A caller can pass the returned value back later
  // to undo its change.
  g_max_pixels = pixels >= 1 && pixels <= RW_IMAGE_MAX_PIXELS ? pixels : static_cast<long long>(RW_IMAGE_MAX_PIXELS);
  return before;
}

int rw_image_size_ok(long long width, long long height, int empty_ok) {
  const long long least = empty_ok ? 0 : 1;
  // A side that is too small is refused without a message.
  if (width < least || height < least) return 0;
  // The sides are tested before the product, which therefore stays small. 16384 x 4096 is exactly
  // the default pixel limit and passes; one more row is refused.
  if (width <= RW_IMAGE_MAX_SIDE && height <= RW_IMAGE_MAX_SIDE && width * height <= g_max_pixels) return 1;
  const std::string why = "Picture of " + std::to_string(width) + " x " + std::to_string(height) +
                          " pixels is too large (at most " + std::to_string(RW_IMAGE_MAX_SIDE) + " pixels a side and " +
                          std::to_string(g_max_pixels) + " in all).";
  std::snprintf(g_size_error, sizeof g_size_error, "%s", why.c_str());
  return 0;
}

const char *rw_image_error(void) { return g_size_error; }

rw_pixmap_text rw_pixmap_text_new(int ncolors, int width, int height, int chars_per_pixel) {
  if (ncolors < 0 || chars_per_pixel < 1 || chars_per_pixel > 3 || !rw_image_size_ok(width, height, 1)) return nullptr;
  // One header, the colours, the rows and the closing null.
  const size_t entries = 1 + static_cast<size_t>(ncolors) + static_cast<size_t>(height) + 1;
  auto *text = static_cast<char **>(rw_malloc(entries * sizeof(char *)));
  if (!text) return nullptr;
  text[0] = static_cast<char *>(rw_malloc(64));
  bool ok = text[0] != nullptr;
  if (ok) std::snprintf(text[0], 64, "%d %d %d %d", width, height, ncolors, chars_per_pixel);
  // Each colour line takes the key, the 10 characters of " c #rrggbb" and a zero.
  for (int i = 0; ok && i < ncolors; ++i)
    ok = (text[1 + i] = static_cast<char *>(rw_malloc(static_cast<size_t>(chars_per_pixel) + 11))) != nullptr;
  const size_t row = static_cast<size_t>(width) * static_cast<size_t>(chars_per_pixel) + 1;
  for (int i = 0; ok && i < height; ++i)
    ok = (text[1 + ncolors + i] = static_cast<char *>(rw_malloc(row))) != nullptr;
  if (!ok) {
    // Strings are allocated in order and the memory comes zeroed, so the first missing one ends
    // the list for the free.
    rw_pixmap_text_free(text);
    return nullptr;
  }
  return text;
}

void rw_pixmap_text_free(rw_pixmap_text text) {
  if (!text) return;
  for (char **p = text; *p; ++p) rw_free(*p);
  rw_free(text);
}

int rw_pixmap_from_text(rw_pixmap_text text, rw_pixmap *picture) {
  if (!text || !text[0] || !picture) return -1;
  int width = 0, height = 0, ncolors = 0, cpp = 0;
  if (std::sscanf(text[0], "%d %d %d %d", &width, &height, &ncolors, &cpp) != 4) return -1;
  // Tested before the other values, so too wide a key gives -14 even if the rest of the header is
  // bad.
  if (cpp > 2) return -14;
  if (ncolors < 0 || cpp < 1 || width < 0 || height < 0) return -1;
  if (!rw_image_size_ok(width, height, 1)) return -15;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  auto *pixels = static_cast<unsigned char *>(rw_malloc(bytes ? bytes : 1));
  if (!pixels) return -1;
  if (ncolors == 0) {
    // In the raw form the caller must supply width * height * 3 bytes behind the header's zero;
    // nothing here can check that.
    std::memcpy(pixels, text[0] + std::strlen(text[0]) + 1, bytes);
  } else {
    // One slot for every possible key, so a pixel needs no search and an undefined key reads as
    // black.
    const size_t table_size = cpp == 1 ? 256 : 65536;
    auto *table = static_cast<unsigned char *>(rw_malloc(table_size * 3));
    if (!table) {
      rw_free(pixels);
      return -1;
    }
    int entry = 1;
    for (int i = 0; i < ncolors && text[entry]; ++i, ++entry) {
      const char *line = text[entry];
      if (std::strlen(line) < static_cast<size_t>(cpp)) continue;
      const unsigned key = key_of(line, cpp);
      // The search starts behind the key, whose own characters might otherwise look like the
      // colour mark.
      const char *c = std::strstr(line + cpp, "c ");
      unsigned char rgb[3];
      if (c && read_colour(c + 2, rgb)) std::memcpy(table + key * 3, rgb, 3);
    }
    // Rows past the end of the text, and pixels past the end of a short
    // row, stay black (the memory comes zeroed).
    for (int y = 0; y < height && text[entry]; ++y, ++entry) {
      const char *row = text[entry];
      // An incomplete key at the end of a row is dropped: 7 characters at 2 per pixel give 3
      // pixels.
      const size_t have = std::strlen(row) / static_cast<size_t>(cpp);
      const int shown = have < static_cast<size_t>(width) ? static_cast<int>(have) : width;
      unsigned char *out = pixels + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
      for (int x = 0; x < shown; ++x, out += 3)
        std::memcpy(out, table + key_of(row + static_cast<size_t>(x) * static_cast<size_t>(cpp), cpp) * 3, 3);
    }
    rw_free(table);
  }
  // The picture takes ownership of the pixels. Its old pixel pointer is overwritten without being
  // freed, and fields not set here keep their values.
  picture->height = height;
  picture->width = width;
  picture->ncolors = 0;
  picture->bits = 24;
  picture->row_bytes = width * 3;
  picture->palette = nullptr;
  picture->pixels = pixels;
  return 0;
}

rw_pixmap_text rw_image_find_read(const char *name) {
  g_size_error[0] = '\0';
  if (!name || !*name) return nullptr;
  // Under the plain name the content decides, so every reader may try; with an added extension
  // just the matching reader does.
  if (rw_pixmap_text text = read_member(name, nullptr)) return text;
  for (const rw_image_reader *r = kReaders; r->read; ++r) {
    const std::string added = with_extension(name, r->extension);
    if (added.empty()) continue;
    if (rw_pixmap_text text = read_member(added.c_str(), r->read)) return text;
  }
  rw_pixmap_text text = nullptr;
  for (const rw_image_reader *r = kReaders; r->read; ++r) {
    // Both forms of the name are tried before the next reader: for "logo", a readable logo.bmp on
    // disk wins over a GIF file named plain "logo".
    if (try_with_path(r->read, name, &text)) return text;
    if (try_with_path(r->read, with_extension(name, r->extension), &text)) return text;
  }
  return nullptr;
}

}  // extern "C"
