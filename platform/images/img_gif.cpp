// GIF files (87a and 89a) into a chain of frame blocks, each a 32-byte
// frame header and a packed DIB of 1, 4 or 8 bits: the still and animated
// pictures of the image cache. Extensions are read into a 20-byte buffer at
// most (the rest skipped); an LZW code past the next free code refuses the
// file; every size is checked. A file without images gives an empty block, a
// frame 0 pixels wide or high a frame block without pixels.
#include <algorithm>
#include <memory>
#include <new>

#include "platform/images/img_io.h"

namespace {

thread_local img_gif_info last_info{};

// The file through a buffer of its own: read as it goes, never whole (a
// fresh block the size of the file costs more to fault in than to decode).
struct Input {
  FILE *file;
  unsigned char buf[65536];
  size_t pos = 0, len = 0;
  long base = 0;  // file offset of buf[0]; -1 when the stream cannot tell
  explicit Input(FILE *f) : file(f) {
    base = std::ftell(f);
  }
  bool fill() {
    if (base >= 0) base += static_cast<long>(len);
    pos = 0;
    len = std::fread(buf, 1, sizeof buf, file);
    return len != 0;
  }
  bool byte(int &out) {
    if (pos == len && !fill()) return false;
    out = buf[pos++];
    return true;
  }
  bool bytes(unsigned char *out, size_t n) {
    while (n) {
      if (pos == len && !fill()) return false;
      const size_t k = std::min(n, len - pos);
      if (out) {
        std::memcpy(out, buf + pos, k);
        out += k;
      }
      pos += k;
      n -= k;
    }
    return true;
  }
  // The offset read up to, and a way back to it (false where the stream
  // cannot seek).
  long tell() const { return base < 0 ? -1 : base + static_cast<long>(pos); }
  bool seek(long at) {
    if (at < 0) return false;
    if (base >= 0 && at >= base && at <= base + static_cast<long>(len)) {
      pos = static_cast<size_t>(at - base);
      return true;
    }
    if (std::fseek(file, at, SEEK_SET) != 0) return false;
    base = at;
    pos = len = 0;
    return true;
  }
  // Skips sub-blocks up to and including the zero size.
  bool skip_blocks() {
    for (;;) {
      int n = 0;
      if (!byte(n)) return false;
      if (n == 0) return true;
      if (!bytes(nullptr, static_cast<size_t>(n))) return false;
    }
  }
  // Reads a sub-block of N bytes into a 20-byte buffer: what is past the
  // buffer is skipped.
  bool block20(unsigned char (&b)[20], int n) {
    std::memset(b, 0, sizeof b);
    const size_t kept = n < 20 ? static_cast<size_t>(n) : 20;
    return bytes(b, kept) && bytes(nullptr, static_cast<size_t>(n) - kept);
  }
  // The data sub-blocks of an image, up to the zero size or the end of the
  // file, appended to OUT.
  void data_blocks(std::vector<unsigned char> &out) {
    out.clear();
    for (;;) {
      int n = 0;
      if (!byte(n) || n == 0) return;
      const size_t at = out.size();
      out.resize(at + static_cast<size_t>(n));
      size_t got = 0;
      while (got < static_cast<size_t>(n)) {
        if (pos == len && !fill()) {
          out.resize(at + got);
          return;
        }
        const size_t k = std::min(static_cast<size_t>(n) - got, len - pos);
        std::memcpy(out.data() + at + got, buf + pos, k);
        pos += k;
        got += k;
      }
    }
  }
};

// The pixel writer: rows top to bottom (or in the four interlace passes)
// into DIB rows from the last upward, indices packed most significant first.
struct Rows {
  unsigned char *bits;
  uint32_t row_bytes;
  int width, height, depth;
  bool interlaced;
  int x = 0, y = 0, pass = 0;
  bool done = width <= 0 || height <= 0;  // a frame without pixels takes none
  unsigned char *row(int r) { return bits + static_cast<size_t>(height - 1 - r) * row_bytes; }
  void next_row() {
    x = 0;
    if (!interlaced) {
      if (++y >= height) done = true;
      return;
    }
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    y += step[pass];
    while (y >= height) {
      if (++pass >= 4) {
        done = true;
        return;
      }
      y = start[pass];
    }
  }
  void put(int index) {
    if (done) return;
    unsigned char *r = row(y);
    const unsigned v = static_cast<unsigned>(index) & ((1u << depth) - 1);
    if (depth == 8) {
      r[x] = static_cast<unsigned char>(v);
    } else {
      const int per = 8 / depth;
      const int shift = (per - 1 - x % per) * depth;
      r[x / per] = static_cast<unsigned char>(r[x / per] | (v << shift));
    }
    if (++x >= width) next_row();
  }
};

// The string table of the LZW decoder: each code's prefix code, last and
// first character and length, and where its string was last written.
struct Table {
  uint16_t prefix[4096];
  uint16_t length[4096];
  uint32_t start[4096];
  unsigned char suffix[4096], first[4096];
  unsigned char stack[4096];
};

// The LZW codes of one frame's image data (DATA, the sub-blocks joined),
// each handed to EMIT(code, table) after the table took the code it
// defines. False on a bad code size or a code the table does not have yet.
template <typename Emit>
bool lzw(int size, const std::vector<unsigned char> &data, Table &t, Emit &&emit) {
  if (size < 2 || size > 9) {
    img::fail("bad GIF code size");
    return false;
  }
  const int clear = 1 << size, end = clear + 1;
  int free_code = clear + 2, width = size + 1, limit = 1 << (size + 1);
  int prev = -1;
  for (int c = 0; c < clear; ++c) {
    t.suffix[c] = t.first[c] = static_cast<unsigned char>(c);
    t.length[c] = 1;
  }
  const unsigned char *p = data.data(), *const e = p + data.size();
  uint32_t acc = 0;
  int nbits = 0;
  for (;;) {
    while (nbits < width) {
      if (p == e) return true;  // the data ends: pixels not reached stay 0
      acc |= static_cast<uint32_t>(*p++) << nbits;
      nbits += 8;
    }
    const int code = static_cast<int>(acc & ((1u << width) - 1));
    acc >>= width;
    nbits -= width;
    if (code == clear) {
      free_code = clear + 2;
      width = size + 1;
      limit = 1 << (size + 1);
      prev = -1;
      continue;
    }
    if (code == end) return true;
    if (code > free_code || (code >= clear && prev < 0)) {
      img::fail("bad LZW code in the GIF data");
      return false;
    }
    // The new code (previous string and this string's first character) goes
    // in first, so that a code naming it (the one about to be defined) reads
    // like any other.
    if (prev >= 0 && free_code < limit) {
      t.prefix[free_code] = static_cast<uint16_t>(prev);
      t.first[free_code] = t.first[prev];
      t.suffix[free_code] = code == free_code ? t.first[prev] : t.first[code];
      t.length[free_code] = static_cast<uint16_t>(t.length[prev] + 1);
      t.start[free_code] = t.start[prev];
      ++free_code;
      if (free_code == limit && width < 12) {
        limit <<= 1;
        ++width;
      }
    }
    prev = code;
    emit(code, clear);
  }
}

// 8-bit frames: the pixels in file order into OUT (a string is a copy of
// what its code wrote before, one character longer), then moved to their
// rows.
bool decode8(int size, const std::vector<unsigned char> &data, Table &t, std::vector<unsigned char> &out,
             Rows &rows) {
  const size_t total = static_cast<size_t>(rows.width) * static_cast<size_t>(rows.height);
  try {
    if (out.size() < total) out.resize(total);
  } catch (const std::bad_alloc &) {
    img::fail("out of memory");
    return false;
  }
  unsigned char *const o = out.data();
  size_t pos = 0;
  const bool ok = lzw(size, data, t, [&](int code, int clear) {
    const size_t at = pos;
    if (code < clear) {
      if (pos < total) o[pos++] = static_cast<unsigned char>(code);
    } else if (pos < total) {
      const size_t from = t.start[code], n = std::min<size_t>(t.length[code], total - pos);
      if (pos - from >= n) {
        std::memcpy(o + pos, o + from, n);
      } else {
        for (size_t i = 0; i < n; ++i) o[pos + i] = o[from + i];  // overlaps: the code defined by itself
      }
      pos += n;
    }
    t.start[code] = static_cast<uint32_t>(at);
  });
  for (size_t k = 0; k * rows.width < pos && !rows.done; ++k) {
    const size_t n = std::min<size_t>(rows.width, pos - k * rows.width);
    std::memcpy(rows.row(rows.y), o + k * rows.width, n);
    rows.next_row();
  }
  return ok;
}

// 1- and 4-bit frames: each string unwound through the table and packed.
bool decode_packed(int size, const std::vector<unsigned char> &data, Table &t, Rows &rows) {
  return lzw(size, data, t, [&](int code, int) {
    if (rows.done) return;
    const int n = t.length[code];
    int c = code;
    for (int i = n - 1; i >= 0; --i) {
      t.stack[i] = t.suffix[c];
      c = t.prefix[c];
    }
    for (int i = 0; i < n; ++i) rows.put(t.stack[i]);
  });
}

// The DIB sizes of a frame: as any DIB's, but a frame 0 pixels wide or high
// has its header and colour table alone.
bool frame_sizes(int width, int height, int depth, int table, uint32_t *row_bytes, uint32_t *dib_bytes) {
  if (width > 0 && height > 0) return img_dib_sizes(width, height, depth, table, row_bytes, dib_bytes) != 0;
  if (width < 0 || height < 0 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE) return false;
  *row_bytes = static_cast<uint32_t>(((static_cast<uint64_t>(width) * static_cast<uint64_t>(depth) + 31) / 32) * 4);
  *dib_bytes = 40 + static_cast<uint32_t>(table) * 4;
  return true;
}

// The bytes of all frame blocks, from the image descriptors alone (the
// image data skipped), so that the block is allocated once; 0 where the
// file does not walk cleanly (the reader then finds why).
size_t frames_bytes(Input &in, int global_count) {
  size_t total = 0;
  for (;;) {
    int intro = 0;
    if (!in.byte(intro)) return total;
    if (intro == '!') {
      int label = 0;
      if (!in.byte(label) || !in.skip_blocks()) return 0;
      continue;
    }
    if (intro != ',') return total;
    unsigned char desc[9];
    if (!in.bytes(desc, 9)) return 0;
    int count = global_count;
    if (desc[8] & 0x80) {
      count = 1 << ((desc[8] & 7) + 1);
      if (!in.bytes(nullptr, static_cast<size_t>(count) * 3)) return 0;
    }
    const int depth = count <= 2 ? 1 : count <= 16 ? 4 : 8;
    const int table = count <= 2 ? 2 : count <= 16 ? 16 : 256;
    uint32_t row_bytes = 0, dib_bytes = 0;
    int code_size = 0;
    if (!count || !frame_sizes(img::le16(desc + 4), img::le16(desc + 6), depth, table, &row_bytes, &dib_bytes) ||
        !in.byte(code_size) || !in.skip_blocks())
      return 0;
    total += 32 + static_cast<size_t>(dib_bytes);
    if (total > IMG_MAX_DIB) return 0;
  }
}

}  // namespace

namespace img {

img_handle gif_stream(FILE *file) {
  last_info = img_gif_info{};
  auto input = std::make_unique<Input>(file);
  Input &in = *input;
  unsigned char head[13];
  if (!in.bytes(head, 13) || std::memcmp(head, "GIF", 3) != 0) {
    fail("not a GIF file");
    return nullptr;
  }
  last_info.width = le16(head + 6);
  last_info.height = le16(head + 8);
  unsigned char global[768];
  int global_count = 0;
  if (head[10] & 0x80) {
    global_count = 1 << ((head[10] & 7) + 1);
    if (!in.bytes(global, static_cast<size_t>(global_count) * 3)) {
      fail("the GIF colour table is cut short");
      return nullptr;
    }
  }
  img_handle block = nullptr;
  size_t used = 0, capacity = 0;
  // Walked once for the size, then read from the same place.
  const long images = in.tell();
  const size_t total = images >= 0 ? frames_bytes(in, global_count) : 0;
  if (images >= 0 && !in.seek(images)) {
    fail("the file cannot be read");
    return nullptr;
  }
  if (total) {
    block = img_mem_alloc(total);
    if (!block) {
      fail("out of memory");
      return nullptr;
    }
    capacity = total;
  }
  int frames = 0;
  const auto lzw_table = std::make_unique<Table>();
  std::vector<unsigned char> data, pixels;
  auto error = [&](const char *why) -> img_handle {
    fail(why);
    img_mem_free(block);
    last_info.frames = 0;
    return nullptr;
  };
  // Graphic control values of the next image.
  int transparent = 0, index = 0, delay = 0;
  for (;;) {
    int intro = 0;
    if (!in.byte(intro)) break;
    if (intro == '!') {
      int label = 0, n = 0;
      unsigned char buf[20];
      if (!in.byte(label)) return error("a GIF extension is cut short");
      if (label == 0xF9) {
        int term = 0;
        if (!in.byte(n) || !in.block20(buf, n) || !in.byte(term) || term != 0)
          return error("a broken GIF graphic control block");
        transparent = buf[0] & 1;
        index = transparent ? buf[3] : 0;
        delay = (buf[1] + 256 * buf[2]) * 10;
      } else if (label == 0xFF) {
        if (!in.byte(n) || !in.block20(buf, n)) return error("a broken GIF application block");
        if (n >= 8 && std::memcmp(buf, "NETSCAPE", 8) == 0) {
          for (;;) {
            if (!in.byte(n)) return error("a broken GIF application block");
            if (n == 0) break;
            if (n > 20) {
              if (!in.bytes(nullptr, static_cast<size_t>(n))) return error("a broken GIF application block");
              continue;
            }
            if (!in.block20(buf, n)) return error("a broken GIF application block");
            if (buf[0] == 1) last_info.loops = buf[1] + 256 * buf[2];
          }
        } else if (!in.skip_blocks()) {
          return error("a broken GIF application block");
        }
      } else if (!in.skip_blocks()) {
        return error("a broken GIF extension");
      }
      continue;
    }
    if (intro != ',') break;  // the trailer, or anything else, ends the file
    unsigned char desc[9];
    if (!in.bytes(desc, 9)) return error("a GIF image descriptor is cut short");
    const int left = le16(desc), top = le16(desc + 2), width = le16(desc + 4), height = le16(desc + 6);
    const bool interlaced = desc[8] & 0x40;
    unsigned char local[768];
    const unsigned char *colours = global_count ? global : nullptr;
    int count = global_count;
    if (desc[8] & 0x80) {
      count = 1 << ((desc[8] & 7) + 1);
      if (!in.bytes(local, static_cast<size_t>(count) * 3)) return error("the GIF colour table is cut short");
      colours = local;
    }
    if (!colours) return error("a GIF image without a colour table");
    const int depth = count <= 2 ? 1 : count <= 16 ? 4 : 8;
    const int table = count <= 2 ? 2 : count <= 16 ? 16 : 256;
    uint32_t row_bytes = 0, dib_bytes = 0;
    if (!frame_sizes(width, height, depth, table, &row_bytes, &dib_bytes))
      return error("bad or too big GIF frame size");
    const size_t frame_size = 32 + static_cast<size_t>(dib_bytes);
    if (used + frame_size > IMG_MAX_DIB) return error("the GIF is too big");
    if (used + frame_size > capacity) {
      // Grown geometrically: moving a large block frame by frame is slow
      // where the system copies it on every resize.
      const size_t wanted = std::max(used + frame_size, std::min<size_t>(capacity * 2, IMG_MAX_DIB));
      img_handle grown = img_mem_realloc(block, wanted);
      if (!grown) return error("out of memory");
      block = grown;
      capacity = wanted;
    }
    auto *base = static_cast<unsigned char *>(img_mem_lock(block));
    if (!base) return error("out of memory");
    unsigned char *f = base + used;  // zeroed by the allocation
    std::memcpy(f, "extra", 5);
    put32(f + 8, static_cast<uint32_t>(transparent));
    f[12] = static_cast<unsigned char>(index);
    put32(f + 16, static_cast<uint32_t>(left));
    put32(f + 20, static_cast<uint32_t>(top));
    put32(f + 24, static_cast<uint32_t>(delay <= 100 ? 100 : delay));
    put32(f + 28, static_cast<uint32_t>(frame_size));
    put_info_header(f + 32, width, height, depth, row_bytes * static_cast<uint32_t>(height),
                    static_cast<uint32_t>(table), static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
      f[72 + i * 4] = colours[i * 3 + 2];
      f[72 + i * 4 + 1] = colours[i * 3 + 1];
      f[72 + i * 4 + 2] = colours[i * 3];
    }
    Rows rows{f + 72 + table * 4, row_bytes, width, height, depth, interlaced};
    int code_size = 0;
    if (!in.byte(code_size)) code_size = 0;
    try {
      in.data_blocks(data);
    } catch (const std::bad_alloc &) {
      img_mem_unlock(block);
      return error("out of memory");
    }
    const bool ok = depth == 8 ? decode8(code_size, data, *lzw_table, pixels, rows)
                               : decode_packed(code_size, data, *lzw_table, rows);
    img_mem_unlock(block);
    if (!ok) return error(img_read_error());
    used += frame_size;
    last_info.frames = ++frames;
    transparent = index = delay = 0;
  }
  if (!frames) {
    // No image: an empty block (no frame to show).
    img_mem_free(block);
    block = img_mem_alloc(0);
    if (!block) return error("out of memory");
    return block;
  }
  if (used < capacity) {
    // The block ends with the last frame.
    img_handle fitted = img_mem_realloc(block, used);
    if (!fitted) return error("out of memory");
    block = fitted;
  }
  return block;
}

}  // namespace img

extern "C" {

void img_gif_clear(void) { last_info = img_gif_info{}; }
img_gif_info img_gif_last(void) { return last_info; }

img_handle img_gif_read(const char *path) {
  img::clear_error();
  FILE *in = img::open_file(path);
  if (!in) {
    img::fail("the file cannot be opened");
    return nullptr;
  }
  img_handle h = img::gif_stream(in);
  std::fclose(in);
  return h;
}

}  // extern "C"
