// Frames of image data and the conversion of packed DIBs to RGB rows (the
// fwimg tool, tests). Every size is checked against the data.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/images/img_io.h"

namespace img {
// Declared here by hand for img_read_stream, so these lines must be kept in step with the
// definitions in the readers' own files.
img_handle bmp_stream(FILE *in);
img_handle gif_stream(FILE *in);
img_handle png_dib_stream(FILE *in);
img_handle jpeg_dib_stream(FILE *in);
}  // namespace img

namespace {

// Counts the zero bits below the mask's lowest set bit: 0x03E0 gives 5. A zero mask gives 0
// instead of looping forever.
int mask_shift(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Scales the masked bits to 0..255 by the largest value the mask can hold. With mask 0x03E0, v =
// 0x0200 shifts to 16 of 31, and 16 * 255 / 31 gives 131. An absent channel reads as 0, which also
// avoids dividing by zero.
unsigned channel(uint32_t v, uint32_t mask) {
  if (!mask) return 0;
  const int s = mask_shift(mask);
  const uint32_t m = mask >> s;
  return static_cast<unsigned>(((v >> s) & m) * 255u / m);
}

// Unpacks RLE8 or RLE4 bits into one index per pixel (bottom-up rows). Pixels
// past a row's end are dropped: x stops at the width and y at the row count,
// however long the runs and deltas go on.
bool unrle(const unsigned char *p, size_t n, int bits, int width, int rows, std::vector<unsigned char> &out) {
  if (width <= 0 || rows <= 0) return false;
  // Filled with index 0, which is what pixels keep when a delta jumps over them or the data ends
  // early.
  out.assign(static_cast<size_t>(width) * static_cast<size_t>(rows), 0);
  int x = 0, y = 0;
  size_t i = 0;
  unsigned char *row = out.data();
  // The pixels of a run or literal that still fit in the row.
  auto room = [&](unsigned count) { return std::min(count, static_cast<unsigned>(width - x)); };
  while (i + 1 < n) {
    const unsigned count = p[i], value = p[i + 1];
    i += 2;
    // A pair with a nonzero count is a run. In RLE4 the two nibbles alternate from the start of
    // the run, high one first: count 5 with value 0x12 gives 1 2 1 2 1.
    if (count) {
      const unsigned fit = room(count);
      for (unsigned k = 0; k < fit; ++k)
        row[x++] = static_cast<unsigned char>(bits == 8 ? value : (k & 1 ? value & 15 : value >> 4));
      continue;
    }
    // After a zero count the second byte is an escape: 0 ends the row, 1 ends the picture, 2 moves
    // right and up by the next two bytes, and 3 or more is a literal of that many pixels.
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      return true;
    } else if (value == 2) {
      if (i + 1 >= n) return false;
      // Clamped so that width - x never goes negative; room() converts it to unsigned.
      x = std::min(width, x + p[i]);
      y = std::min(rows, y + p[i + 1]);
      i += 2;
    } else {
      const size_t bytes = bits == 8 ? value : (value + 1) / 2;
      if (i + bytes > n) return false;
      const unsigned fit = room(value);
      for (unsigned k = 0; k < fit; ++k)
        row[x++] = static_cast<unsigned char>(bits == 8 ? p[i + k] : (k & 1 ? p[i + k / 2] & 15 : p[i + k / 2] >> 4));
      // Literals are padded to an even length: 5 RLE4 pixels take 3 bytes, and i advances by 4.
      // The full length is skipped even if the row took fewer pixels.
      i += (bytes + 1) & ~static_cast<size_t>(1);
    }
    // Checked before the row pointer is recomputed, so nothing is written past the last row.
    if (y >= rows) return true;
    row = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
  }
  return true;
}

}  // namespace

extern "C" {

// The stream stays open for the caller to close. Keys are matched exactly, in lower case, and a
// null argument returns null without setting a reason.
img_handle img_read_stream(const char *key, FILE *in) {
  img::clear_error();
  if (!key || !in) return nullptr;
  if (std::strcmp(key, "bmp") == 0) return img::bmp_stream(in);
  if (std::strcmp(key, "gif") == 0) return img::gif_stream(in);
  if (std::strcmp(key, "png") == 0) return img::png_dib_stream(in);
  if (std::strcmp(key, "jpg") == 0) return img::jpeg_dib_stream(in);
  img::fail("no reader of that kind");
  return nullptr;
}

// Finds frame n by walking the chain from its start. Data without a frame header counts as a
// single frame 0. For blocks of 172 and 100 bytes, n = 1 gives offset 172 and 100 bytes, and n = 2
// gives null because nothing is left.
const unsigned char *img_frame_at(const void *data, size_t size, int n, size_t *bytes) {
  const auto *p = static_cast<const unsigned char *>(data);
  if (!p || n < 0 || size == 0) return nullptr;
  if (size < 32 || !img_has_frame_header(p)) {
    if (n != 0) return nullptr;
    if (bytes) *bytes = size;
    return p;
  }
  size_t at = 0;
  for (int i = 0;; ++i) {
    // 72 is the 32-byte frame header plus a 40-byte info header. As no block may be smaller or
    // reach past the data, each step advances and size - at cannot wrap.
    if (size - at < 72) return nullptr;
    const uint32_t block = img::le32(p + at + 28);
    if (block < 72 || block > size - at || !img_has_frame_header(p + at)) return nullptr;
    if (i == n) {
      if (bytes) *bytes = block;
      return p + at;
    }
    at += block;
  }
}

// Each call walks from the first frame again, so the cost grows with the square of the count.
int img_frame_count(const void *data, size_t size) {
  int n = 0;
  while (img_frame_at(data, size, n, nullptr)) ++n;
  return n;
}

// Returns top-down RGB rows without padding, in a malloc block the caller must free, or null on
// failure. The outputs are set only on success, and the height is then positive.
unsigned char *img_dib_rgb(const void *data, size_t size, int *width_out, int *height_out) {
  const auto *p = static_cast<const unsigned char *>(data);
  if (!p) return nullptr;
  if (size >= 32 && img_has_frame_header(p)) {
    p += 32;
    size -= 32;
  }
  if (size < 40) return nullptr;
  const uint32_t header = img::le32(p);
  if (header < 40 || header > size) return nullptr;
  const int64_t width = static_cast<int32_t>(img::le32(p + 4));
  const int64_t height = static_cast<int32_t>(img::le32(p + 8));
  const int bits = img::le16(p + 14);
  const uint32_t compression = img::le32(p + 16);
  const int64_t rows = height < 0 ? -height : height;
  int64_t colours = img::le32(p + 32);
  // A zero count means a full palette; it is filled in before the size check, which counts the
  // table too.
  if (bits <= 8 && colours == 0) colours = int64_t{1} << bits;
  uint32_t row_bytes = 0, dib_bytes = 0;
  if (!img_dib_sizes(width, rows, bits, colours, &row_bytes, &dib_bytes)) return nullptr;
  // With a 40-byte header the three masks lie between header and colour table, so the table begins
  // at 52; larger headers contain them.
  const size_t masks = compression == 3 && header == 40 ? 12 : 0;
  const size_t table = header + masks + static_cast<size_t>(colours) * 4;
  if (table > size) return nullptr;
  uint32_t rmask = 0x7C00, gmask = 0x03E0, bmask = 0x001F;
  if (bits == 32) rmask = 0xFF0000, gmask = 0xFF00, bmask = 0xFF;
  if (compression == 3) {
    const unsigned char *m = p + 40;
    rmask = img::le32(m), gmask = img::le32(m + 4), bmask = img::le32(m + 8);
  } else if (compression != 0 && compression != 1 && compression != 2) {
    return nullptr;
  }
  const bool rle = compression == 1 || compression == 2;
  std::vector<unsigned char> unpacked;
  if (rle) {
    if (!unrle(p + table, size - table, bits, static_cast<int>(width), static_cast<int>(rows), unpacked))
      return nullptr;
  } else if (static_cast<uint64_t>(row_bytes) * static_cast<uint64_t>(rows) > size - table) {
    return nullptr;
  }
  auto *out = static_cast<unsigned char *>(std::malloc(static_cast<size_t>(width * rows * 3)));
  if (!out) return nullptr;
  const unsigned char *pal = p + header + masks;
  for (int64_t y = 0; y < rows; ++y) {
    // A positive height means the bottom row is stored first, so output row 0 comes from source
    // row rows - 1.
    const int64_t src_row = height < 0 ? y : rows - 1 - y;
    const unsigned char *r = p + table + static_cast<size_t>(src_row) * row_bytes;
    unsigned char *o = out + static_cast<size_t>(y * width * 3);
    for (int64_t x = 0; x < width; ++x, o += 3) {
      if (bits <= 8) {
        unsigned idx = 0;
        if (rle) {
          idx = unpacked[static_cast<size_t>(src_row * width + x)];
        } else {
          const int per = 8 / bits;
          // Pixels are packed from the high bits down. At 4 bits, x = 3 is in byte 1 with shift 0,
          // the low nibble.
          idx = (r[x / per] >> ((per - 1 - x % per) * bits)) & ((1u << bits) - 1);
        }
        // The table may be shorter than the bit depth allows; an index past it becomes black.
        // Entries are stored blue, green, red.
        if (idx < colours) {
          o[0] = pal[idx * 4 + 2], o[1] = pal[idx * 4 + 1], o[2] = pal[idx * 4];
        } else {
          o[0] = o[1] = o[2] = 0;
        }
      } else if (bits == 24) {
        o[0] = r[x * 3 + 2], o[1] = r[x * 3 + 1], o[2] = r[x * 3];
      } else {
        const uint32_t v = bits == 16 ? img::le16(r + x * 2) : img::le32(r + x * 4);
        o[0] = static_cast<unsigned char>(channel(v, rmask));
        o[1] = static_cast<unsigned char>(channel(v, gmask));
        o[2] = static_cast<unsigned char>(channel(v, bmask));
      }
    }
  }
  if (width_out) *width_out = static_cast<int>(width);
  if (height_out) *height_out = static_cast<int>(rows);
  return out;
}

}  // extern "C"

namespace {
const char *const kKeys[] = {"bmp", "gif", "png", "jpg"};
// Any key but the first three goes to the JPEG reader, so img_read_any must skip "tif" before
// calling this.
img_handle read_key(const char *key, const char *path) {
  if (std::strcmp(key, "bmp") == 0) return img_bmp_read(path);
  if (std::strcmp(key, "gif") == 0) return img_gif_read(path);
  if (std::strcmp(key, "png") == 0) return img_png_dib_read(path);
  return img_jpeg_read(path);
}
bool same_text(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // Equal only if both strings ended together, so "tif" does not match "tiff".
  return *a == *b;
}
}  // namespace

extern "C" {

// The dot must follow the last separator of either kind: "a.b/c" has no extension, while "x.JPEG"
// gives "jpg".
const char *img_extension_key(const char *name) {
  if (!name) return nullptr;
  const char *dot = std::strrchr(name, '.');
  const char *slash = std::strrchr(name, '/');
  const char *back = std::strrchr(name, '\\');
  if (!dot || (slash && slash > dot) || (back && back > dot)) return nullptr;
  static const char *const table[][2] = {{"bmp", "bmp"}, {"gif", "gif"}, {"jpg", "jpg"}, {"jpeg", "jpg"},
                                         {"png", "png"}, {"tif", "tif"}, {"tiff", "tif"}};
  for (const auto &row : table)
    if (same_text(dot + 1, row[0])) return row[1];
  return nullptr;
}

// Tries the reader the extension names, then the others in kKeys order. A GIF named a.png goes to
// png, bmp and then gif, and *key reports "gif". On failure *key is left alone.
img_handle img_read_any(const char *path, const char **key) {
  const char *first = img_extension_key(path);
  const char *why = nullptr;
  for (int i = -1; i < 4; ++i) {
    const char *k = i < 0 ? first : kKeys[i];
    if (!k || (i >= 0 && first && std::strcmp(k, first) == 0)) continue;
    if (std::strcmp(k, "tif") == 0) continue;  // the outside reader is the driver's
    img_handle h = read_key(k, path);
    if (h) {
      if (key) *key = k;
      img::clear_error();
      return h;
    }
    // Without a usable extension, or with a tif one, the first reader tried is bmp, so its reason
    // is the one reported.
    if (!why) why = img_read_error();  // the preferred reader's reason counts
  }
  img::fail(why && *why ? why : "no reader takes the file");
  return nullptr;
}

}  // extern "C"
