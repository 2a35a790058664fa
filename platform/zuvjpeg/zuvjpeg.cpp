// The outside TIFF reader and colour reduction (see zuvjpeg.h).
#include "platform/zuvjpeg/zuvjpeg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zuv {
namespace {

// ---- the bitmap block ----------------------------------------------------------

constexpr uint32_t kInfoSize = 40;

// The block comes back zeroed, and callers rely on it: header fields new_dib never writes, the
// fourth byte of colour entries and the padding at row ends all stay 0. Null means the allocation
// failed.
void *alloc_block(size_t size) {
#ifdef _WIN32
  // GMEM_FIXED makes the returned handle the pointer itself, so the block can be used without
  // locking and handed to GlobalFree as it is.
  return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
#else
  return std::calloc(1, size);
#endif
}

// Header fields are written byte by byte in little-endian order, so neither the host's byte order
// nor the alignment of the address matters. Only the low 16 bits of the value are kept.
void put16(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char *p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}
// The top byte is widened to unsigned before its shift, because shifting a byte of 128 or more by
// 24 would run into the sign bit of an int.
uint32_t get32le(const unsigned char *p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Row bytes of a DIB row, 4-byte aligned, in checked arithmetic; 0 when the
// row would not fit.
uint32_t dib_row_bytes(uint32_t width, uint32_t bits) {
  // Bits are rounded up to whole 32-bit words: a 1-bit row of 10 pixels gives (10 + 31) / 32 * 4 =
  // 4 bytes, and a 24-bit row of 3 pixels gives 103 / 32 * 4 = 12. The 64-bit product cannot
  // overflow.
  uint64_t b = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
  return b > kMaxDibBytes ? 0 : static_cast<uint32_t>(b);
}

// A fresh zeroed DIB with its header filled; null when too big or no memory.
unsigned char *new_dib(uint32_t width, uint32_t height, uint32_t bits, uint32_t table, uint32_t important) {
  // Both sides are bounded here, so the products below stay small enough for 64 bits, and the
  // height can be stored as a positive signed number.
  if (width == 0 || height == 0 || width > static_cast<uint32_t>(kMaxSide) || height > static_cast<uint32_t>(kMaxSide))
    return nullptr;
  uint32_t row = dib_row_bytes(width, bits);
  if (row == 0) return nullptr;
  uint64_t image = static_cast<uint64_t>(row) * height;
  // Header, colour table at 4 bytes an entry, and rows share one limit. The image size is
  // therefore below 2^32 too, and the cast at its header field loses nothing.
  uint64_t total = kInfoSize + 4ull * table + image;
  if (total > kMaxDibBytes) return nullptr;
  auto *p = static_cast<unsigned char *>(alloc_block(static_cast<size_t>(total)));
  if (!p) return nullptr;
  put32(p, kInfoSize);
  put32(p + 4, width);
  // A positive height marks the rows as bottom-up, which is why the writers below place image row
  // y at height - 1 - y.
  put32(p + 8, height);
  put16(p + 12, 1);
  put16(p + 14, bits);
  put32(p + 16, 0);
  put32(p + 20, static_cast<uint32_t>(image));
  put32(p + 32, table);
  put32(p + 36, important);
  return p;
}

// ---- TIFF -------------------------------------------------------------------

enum : uint16_t {
  kTagWidth = 256,
  kTagHeight = 257,
  kTagBits = 258,
  kTagCompression = 259,
  kTagPhotometric = 262,
  kTagFillOrder = 266,
  kTagStripOffsets = 273,
  kTagSamples = 277,
  kTagRowsPerStrip = 278,
  kTagStripCounts = 279,
  kTagPlanar = 284,
  kTagPredictor = 317,
  kTagColorMap = 320,
};

// A view of the TIFF bytes that reads numbers in the file's own byte order. It does not own the
// data, which must outlive it. The plain readers u16, u32 and at check no bounds: callers must
// have passed the range through has first.
class Tiff {
 public:
  Tiff(const unsigned char *data, size_t size) : d_(data), n_(size) {}

  // Must run before any other number is read, since it sets the byte order that u16 and u32 depend
  // on. The 8-byte minimum covers the mark, the magic number and the directory offset.
  bool header(uint32_t *ifd) {
    if (n_ < 8) return false;
    if (d_[0] == 'I' && d_[1] == 'I')
      big_ = false;
    else if (d_[0] == 'M' && d_[1] == 'M')
      big_ = true;
    else
      return false;
    // Read in the order just chosen, so a mark that disagrees with the bytes after it is turned
    // away here.
    if (u16(2) != 42) return false;
    *ifd = u32(4);
    return true;
  }
  // Compared by subtraction instead of adding off and len, so huge values cannot wrap round and
  // pass. A zero length at the very end of the data is accepted.
  bool has(uint64_t off, uint64_t len) const { return off <= n_ && len <= n_ - off; }
  uint16_t u16(size_t off) const {
    return big_ ? static_cast<uint16_t>(d_[off] << 8 | d_[off + 1]) : static_cast<uint16_t>(d_[off] | d_[off + 1] << 8);
  }
  uint32_t u32(size_t off) const {
    return big_ ? (static_cast<uint32_t>(d_[off]) << 24 | d_[off + 1] << 16 | d_[off + 2] << 8 | d_[off + 3])
                : get32le(d_ + off);
  }
  const unsigned char *at(size_t off) const { return d_ + off; }

  // One directory entry: its values as unsigned numbers (BYTE, SHORT or
  // LONG); false when its type is another or its values lie outside the file.
  bool values(size_t entry, std::vector<uint32_t> *out) const {
    uint16_t type = u16(entry + 2);
    uint32_t count = u32(entry + 4);
    uint32_t unit = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : 0;
    if (unit == 0 || count == 0) return false;
    uint64_t bytes = static_cast<uint64_t>(count) * unit;
    // Checked before the resize below, so a made-up count cannot ask for a vast vector.
    if (bytes > n_) return false;  // more values than the file has bytes
    // Values of up to 4 bytes sit in the entry itself, larger ones at the offset stored there. One
    // SHORT (2 bytes) is read from entry + 8, while the three SHORTs of an RGB bit list (6 bytes)
    // are fetched from elsewhere in the file.
    uint64_t off = bytes <= 4 ? entry + 8 : u32(entry + 8);
    if (!has(off, bytes)) return false;
    out->resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      size_t p = static_cast<size_t>(off + static_cast<uint64_t>(i) * unit);
      (*out)[i] = unit == 1 ? d_[p] : unit == 2 ? u16(p) : u32(p);
    }
    return true;
  }

 private:
  const unsigned char *d_;
  size_t n_;
  bool big_ = false;
};

// PackBits into exactly `want` bytes; false when the data runs out first or a
// run would pass the end.
bool unpack_bits(const unsigned char *in, size_t n, unsigned char *out, size_t want) {
  size_t i = 0, o = 0;
  while (o < want) {
    if (i >= n) return false;
    int c = static_cast<signed char>(in[i++]);
    if (c >= 0) {
      size_t len = static_cast<size_t>(c) + 1;
      // Both limits are tested before copying: the literal bytes must remain in the input, and the
      // run must fit in what is left of the output.
      if (len > n - i || len > want - o) return false;
      std::memcpy(out + o, in + i, len);
      i += len;
      o += len;
    } else if (c != -128) {
      // For c = -3 the next byte is written 4 times.
      size_t len = static_cast<size_t>(1 - c);
      if (i >= n || len > want - o) return false;
      std::memset(out + o, in[i++], len);
      o += len;
    }
  }
  return true;
}

// The directory's fields, preset to the values used when a tag is absent. Nothing is validated on
// the way in; read_tiff does that before any field is used for a size.
struct TiffImage {
  uint32_t width = 0, height = 0;
  // 99 is none of the photometric values read_tiff accepts. The tag has no default, so
  // have_photometric records whether it was present at all.
  uint32_t bits = 0, samples = 1, compression = 1, photometric = 99;
  // The huge default for rows per strip means one strip for the whole image; read_tiff cuts it
  // down to the height.
  uint32_t rows_per_strip = 0xFFFFFFFFu, planar = 1, fill_order = 1, predictor = 1;
  std::vector<uint32_t> bits_list, offsets, counts, colour_map;
  bool have_photometric = false;
};

// Collects the tags this reader uses from one directory and skips the rest. A used tag whose
// values cannot be read fails the whole image. If a tag occurs twice, the later entry wins.
bool read_directory(Tiff &t, uint32_t ifd, TiffImage *im) {
  if (!t.has(ifd, 2)) return false;
  uint16_t entries = t.u16(ifd);
  // The whole table of entries is checked once here, which is what lets the loop read each tag and
  // call values without further checks.
  if (!t.has(ifd + 2ull, 12ull * entries)) return false;
  std::vector<uint32_t> v;
  for (uint16_t i = 0; i < entries; ++i) {
    size_t e = ifd + 2 + 12u * i;
    uint16_t tag = t.u16(e);
    switch (tag) {
      case kTagWidth:
      case kTagHeight:
      case kTagCompression:
      case kTagPhotometric:
      case kTagFillOrder:
      case kTagSamples:
      case kTagRowsPerStrip:
      case kTagPlanar:
      case kTagPredictor:
        // These tags hold a single number, so an entry with several values is refused rather than
        // cut to its first.
        if (!t.values(e, &v) || v.size() != 1) return false;
        if (tag == kTagWidth) im->width = v[0];
        if (tag == kTagHeight) im->height = v[0];
        if (tag == kTagCompression) im->compression = v[0];
        if (tag == kTagPhotometric) im->photometric = v[0], im->have_photometric = true;
        if (tag == kTagFillOrder) im->fill_order = v[0];
        if (tag == kTagSamples) im->samples = v[0];
        if (tag == kTagRowsPerStrip) im->rows_per_strip = v[0];
        if (tag == kTagPlanar) im->planar = v[0];
        if (tag == kTagPredictor) im->predictor = v[0];
        break;
      case kTagBits:
        if (!t.values(e, &im->bits_list)) return false;
        break;
      case kTagStripOffsets:
        if (!t.values(e, &im->offsets)) return false;
        break;
      case kTagStripCounts:
        if (!t.values(e, &im->counts)) return false;
        break;
      case kTagColorMap:
        if (!t.values(e, &im->colour_map)) return false;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

// The counterpart of alloc_block, and it must use the matching call on each platform. Null is
// accepted and ignored.
void free_dib(void *dib) {
  if (!dib) return;
#ifdef _WIN32
  GlobalFree(dib);
#else
  std::free(dib);
#endif
}

// Validates everything that decides a size before allocating the bitmap, then fills the colour
// table and copies strip by strip. The caller owns the result and releases it with free_dib.
void *read_tiff(const unsigned char *data, size_t size) {
  if (!data) return nullptr;
  Tiff t(data, size);
  uint32_t ifd = 0;
  if (!t.header(&ifd)) return nullptr;
  TiffImage im;
  if (!read_directory(t, ifd, &im)) return nullptr;
  // What this reader takes: chunky samples, no predictor, the usual fill
  // order, uncompressed or PackBits.
  if (!im.have_photometric || im.planar != 1 || im.predictor != 1 || im.fill_order != 1) return nullptr;
  // 1 is uncompressed and 32773 is PackBits.
  if (im.compression != 1 && im.compression != 32773) return nullptr;
  if (im.width == 0 || im.height == 0 || im.width > static_cast<uint32_t>(kMaxSide) ||
      im.height > static_cast<uint32_t>(kMaxSide))
    return nullptr;
  // At most four samples a pixel are read (RGB and alpha); a count beyond
  // that would only size the default list below.
  if (im.samples == 0 || im.samples > 4) return nullptr;
  // Without a bits tag each sample has 1 bit. A list that is present must name every sample, and
  // all must agree, since one depth is used for the whole image.
  if (im.bits_list.empty()) im.bits_list.assign(im.samples, 1);
  if (im.bits_list.size() != im.samples) return nullptr;
  for (uint32_t b : im.bits_list)
    if (b != im.bits_list[0]) return nullptr;
  im.bits = im.bits_list[0];
  bool rgb = im.photometric == 2;
  bool palette = im.photometric == 3;
  bool grey = im.photometric == 0 || im.photometric == 1;
  // Grey and palette images of 1, 4 or 8 bits, one sample; RGB of 8 bits
  // with three samples (a fourth, alpha, is read past).
  if (rgb) {
    if (im.bits != 8 || (im.samples != 3 && im.samples != 4)) return nullptr;
  } else if (grey || palette) {
    if ((im.bits != 1 && im.bits != 4 && im.bits != 8) || im.samples != 1) return nullptr;
  } else {
    return nullptr;
  }
  // The shift is safe because bits is 1, 4 or 8 by now, giving 2, 16 or 256 entries. RGB needs no
  // table.
  uint32_t table = rgb ? 0 : 1u << im.bits;
  // The map holds all reds, then all greens, then all blues, so a 16-colour image must bring
  // exactly 48 values.
  if (palette && im.colour_map.size() != 3ull * table) return nullptr;

  if (im.rows_per_strip == 0) return nullptr;
  // Capping at the height keeps the rounding sum below from overflowing. With 100 rows and 30 per
  // strip there are 129 / 30 = 4 strips, the last of 10 rows.
  uint32_t rps = im.rows_per_strip < im.height ? im.rows_per_strip : im.height;
  uint32_t strips = (im.height + rps - 1) / rps;
  if (im.offsets.size() != strips || im.counts.size() != strips) return nullptr;
  // The strip's rows as the file packs them.
  uint64_t src_row64 = (static_cast<uint64_t>(im.width) * im.bits * im.samples + 7) / 8;
  if (src_row64 > kMaxDibBytes) return nullptr;
  auto src_row = static_cast<uint32_t>(src_row64);

  uint32_t out_bits = rgb ? 24 : im.bits;
  unsigned char *dib = new_dib(im.width, im.height, out_bits, table, table);
  if (!dib) return nullptr;
  unsigned char *colours = dib + kInfoSize;
  for (uint32_t i = 0; i < table; ++i) {
    unsigned char r, g, b;
    if (palette) {
      // Map values have 16 bits per component; the high byte is the 8-bit value.
      r = static_cast<unsigned char>(im.colour_map[i] >> 8);
      g = static_cast<unsigned char>(im.colour_map[table + i] >> 8);
      b = static_cast<unsigned char>(im.colour_map[2 * table + i] >> 8);
    } else {
      // Spreads the indexes evenly from 0 to 255: 0 and 255 for 1 bit, steps of 17 for 4 bits, and
      // the index itself for 8 bits. table is at least 2, so the divisor is never zero.
      uint32_t level = i * 255 / (table - 1);
      if (im.photometric == 0) level = 255 - level;  // white is zero
      r = g = b = static_cast<unsigned char>(level);
    }
    colours[4 * i] = b;
    colours[4 * i + 1] = g;
    colours[4 * i + 2] = r;
  }
  unsigned char *bits = colours + 4 * table;
  uint32_t dst_row = dib_row_bytes(im.width, out_bits);

  std::vector<unsigned char> strip;
  for (uint32_t s = 0; s < strips; ++s) {
    uint32_t first = s * rps;
    // The last strip may hold fewer rows than the others, and only the rows that remain are asked
    // of it.
    uint32_t rows = im.height - first < rps ? im.height - first : rps;
    size_t want = static_cast<size_t>(src_row) * rows;
    uint32_t off = im.offsets[s], count = im.counts[s];
    if (!t.has(off, count)) {
      free_dib(dib);
      return nullptr;
    }
    const unsigned char *src;
    if (im.compression == 1) {
      // A strip longer than its rows need is accepted and the surplus ignored; a shorter one would
      // make the row copy read past it.
      if (count < want) {
        free_dib(dib);
        return nullptr;
      }
      src = t.at(off);
    } else {
      strip.resize(want);
      if (!unpack_bits(t.at(off), count, strip.data(), want)) {
        free_dib(dib);
        return nullptr;
      }
      src = strip.data();
    }
    for (uint32_t r = 0; r < rows; ++r) {
      const unsigned char *in = src + static_cast<size_t>(r) * src_row;
      // TIFF rows run from the top and the bitmap's from the bottom, so image row 0 lands in the
      // last row of the block.
      unsigned char *out = bits + static_cast<size_t>(im.height - 1 - (first + r)) * dst_row;
      if (!rgb) {
        // Indexes are packed the same way in both formats, leftmost pixel in the high bits, so the
        // row is copied whole. src_row never exceeds dst_row, and the padding keeps its zeros.
        std::memcpy(out, in, src_row);
      } else {
        for (uint32_t x = 0; x < im.width; ++x) {
          const unsigned char *p = in + static_cast<size_t>(x) * im.samples;
          // The bitmap stores blue, green, red. Stepping by im.samples passes over a fourth
          // sample.
          out[3 * x] = p[2];
          out[3 * x + 1] = p[1];
          out[3 * x + 2] = p[0];
        }
      }
    }
  }
  return dib;
}

#ifndef ZUVJPEG_NO_REDUCE
namespace {

// A DIB's pixels as RGB triples (top row first), for the reduction; false
// when it is not a DIB this library reads.
struct Pixels {
  uint32_t width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

// No length comes with the pointer, so the caller must pass a complete packed DIB. The extents
// read from it are worked out from its header alone.
bool dib_pixels(const unsigned char *dib, Pixels *px) {
  if (get32le(dib) != kInfoSize) return false;
  auto w = static_cast<int32_t>(get32le(dib + 4));
  auto h = static_cast<int32_t>(get32le(dib + 8));
  uint32_t bits = dib[14] | dib[15] << 8;
  uint32_t compression = get32le(dib + 16);
  uint32_t used = get32le(dib + 32);
  // Only uncompressed bitmaps are taken. The lower bound on h also ensures that negating it below
  // cannot overflow.
  if (compression != 0 || w <= 0 || w > kMaxSide || h == 0 || h < -kMaxSide || h > kMaxSide) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
  bool top_down = h < 0;
  uint32_t height = top_down ? static_cast<uint32_t>(-h) : static_cast<uint32_t>(h);
  // A used count of 0 means the full table at 8 bits or fewer. At 24 or 32 bits a table is
  // optional, but its entries still have to be stepped over to reach the pixels.
  uint32_t table = bits <= 8 ? (used ? used : 1u << bits) : used;
  if (bits <= 8 && table > (1u << bits)) return false;
  if (table > 256) return false;
  uint32_t row = dib_row_bytes(static_cast<uint32_t>(w), bits);
  if (row == 0 || static_cast<uint64_t>(row) * height > kMaxDibBytes) return false;
  const unsigned char *colours = dib + kInfoSize;
  const unsigned char *data = colours + 4 * table;
  px->width = static_cast<uint32_t>(w);
  px->height = height;
  px->rgb.resize(static_cast<size_t>(px->width) * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    // A negative height means the first stored row is the top one; otherwise the rows are read
    // from the last backwards. Either way the triples come out top row first.
    const unsigned char *in = data + static_cast<size_t>(top_down ? y : height - 1 - y) * row;
    unsigned char *out = px->rgb.data() + static_cast<size_t>(y) * px->width * 3;
    for (uint32_t x = 0; x < px->width; ++x, out += 3) {
      if (bits >= 24) {
        const unsigned char *p = in + static_cast<size_t>(x) * (bits / 8);
        // Stored as blue, green, red; at 32 bits the fourth byte is passed over.
        out[0] = p[2], out[1] = p[1], out[2] = p[0];
        continue;
      }
      uint32_t index;
      if (bits == 8)
        index = in[x];
      else if (bits == 4)
        index = (in[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      else
        index = (in[x / 8] >> (7 - x % 8)) & 1;
      // A short table may not cover every index the bits can express. Such pixels take colour 0
      // instead of reading beyond the table.
      if (index >= table) index = 0;
      const unsigned char *c = colours + 4 * index;
      out[0] = c[2], out[1] = c[1], out[2] = c[0];
    }
  }
  return true;
}

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

}  // namespace
#endif
}  // namespace zuv

namespace {

// Reads the whole file into memory and passes it to the reader. Size stays -1 for anything but a
// plain file, so the later steps are skipped and null is returned.
void *read_file_into_dib(const char *file) {
    // Only a plain file on disk: no device, pipe or console.
#ifdef _WIN32
  FILE *f = std::fopen(file, "rb");
  if (!f) return nullptr;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  bool plain = h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
#else
  // Opened without waiting, so that a pipe's open does not block.
  int fd = open(file, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // Tested on the open descriptor and not on the path, so the answer is about the very file that
  // will be read.
  bool plain = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  FILE *f = plain ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    // Until fdopen succeeds the descriptor belongs to this function and must be closed here.
    // Afterwards the stream owns it, and fclose closes both.
    close(fd);
    return nullptr;
  }
#endif
  long size = -1;
  if (plain && std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  void *dib = nullptr;
  // A TIFF whose bitmap may take 256 MiB is not much larger than that.
  if (size > 8 && static_cast<unsigned long>(size) <= 2ul * zuv::kMaxDibBytes && std::fseek(f, 0, SEEK_SET) == 0) {
    std::vector<unsigned char> data(static_cast<size_t>(size));
    // A short read is treated as failure, so the reader is not given a partly filled buffer.
    if (std::fread(data.data(), 1, data.size(), f) == data.size()) {
#ifdef ZUVJPEG_RAW_DIB
      // The tests' reader: the file is the DIB to give, as it stands.
      dib = zuv::alloc_block(data.size());
      if (dib) std::memcpy(dib, data.data(), data.size());
#else
      dib = zuv::read_tiff(data.data(), data.size());
#endif
    }
  }
  std::fclose(f);
  return dib;
}

}  // namespace

// No exception leaves an entry: a failure of memory is a file not read.
extern "C" void *ReadFileIntoDIB(const char *file) {
  if (!file || !*file) return nullptr;
  try {
    return read_file_into_dib(file);
  } catch (...) {
    return nullptr;
  }
}

#ifndef ZUVJPEG_NO_REDUCE
namespace {

// Counts the distinct colours first, then either maps pixels exactly or falls back to an even
// colour cube. The input is only read, and the result is a new block that the caller must free.
void *reduce_dib(void *dib, int colours, int dither) {
  using namespace zuv;
  // Eight is the least that gives a cube two levels per component; 256 is the most an 8-bit index
  // can address.
  if (!dib || colours < 8 || colours > 256) return nullptr;
  Pixels px;
  if (!dib_pixels(static_cast<const unsigned char *>(dib), &px)) return nullptr;
  const size_t count = static_cast<size_t>(px.width) * px.height;

  // The image's own colours when they fit.
  std::unordered_map<uint32_t, int> own;
  // Stops as soon as one colour too many is found, so the map never grows past colours + 1
  // entries, even for a large photograph.
  for (size_t i = 0; i < count && own.size() <= static_cast<size_t>(colours); ++i) {
    const unsigned char *p = &px.rgb[3 * i];
    own.emplace(static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2], 0);
  }
  bool exact = own.size() <= static_cast<size_t>(colours);
  // Finds the largest cube that fits: 256 colours give 6 levels, since 216 fits and 343 does not,
  // while 8 colours give 2.
  int levels = 2;
  while ((levels + 1) * (levels + 1) * (levels + 1) <= colours) ++levels;
  uint32_t table = exact ? static_cast<uint32_t>(own.size()) : static_cast<uint32_t>(levels * levels * levels);
  auto *out = static_cast<unsigned char *>(new_dib(px.width, px.height, 8, table, table));
  if (!out) return nullptr;
  unsigned char *entries = out + kInfoSize;
  unsigned char *bits = entries + 4 * table;
  uint32_t row = dib_row_bytes(px.width, 8);
  // Takes y from the top, as in px, and turns it into the bottom-up row of the bitmap.
  auto pixel_at = [&](uint32_t x, uint32_t y) -> unsigned char & {
    return bits[static_cast<size_t>(px.height - 1 - y) * row + x];
  };

  if (exact) {
    int n = 0;
    // Table indexes follow the map's iteration order, which is unspecified, so nothing should
    // depend on where a colour sits in the table.
    for (auto &entry : own) {
      uint32_t c = entry.first;
      entry.second = n;
      entries[4 * n] = static_cast<unsigned char>(c);
      entries[4 * n + 1] = static_cast<unsigned char>(c >> 8);
      entries[4 * n + 2] = static_cast<unsigned char>(c >> 16);
      ++n;
    }
    for (uint32_t y = 0; y < px.height; ++y)
      for (uint32_t x = 0; x < px.width; ++x) {
        const unsigned char *p = &px.rgb[3 * (static_cast<size_t>(y) * px.width + x)];
        // The lookup always finds its key: an exact result means the counting loop ran through
        // every pixel.
        pixel_at(x, y) = static_cast<unsigned char>(own[static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]]);
      }
    return out;
  }

  // The colour cube: entry (r * levels + g) * levels + b.
  auto level_value = [&](int l) { return l * 255 / (levels - 1); };
  for (int r = 0; r < levels; ++r)
    for (int g = 0; g < levels; ++g)
      for (int b = 0; b < levels; ++b) {
        int i = (r * levels + g) * levels + b;
        entries[4 * i] = static_cast<unsigned char>(level_value(b));
        entries[4 * i + 1] = static_cast<unsigned char>(level_value(g));
        entries[4 * i + 2] = static_cast<unsigned char>(level_value(r));
      }
  // Adding 127 rounds to the closest level. With 6 levels, 100 gives (500 + 127) / 255 = 2, whose
  // value is 102. For v in 0 to 255 the result stays within 0 to levels - 1.
  auto nearest = [&](int v) { return (v * (levels - 1) + 127) / 255; };
  // Floyd-Steinberg error diffusion: the error of this row and the next, per
  // component, with a spare pixel at each end.
  std::vector<int> err_this(3 * (px.width + 2), 0), err_next(3 * (px.width + 2), 0);
  for (uint32_t y = 0; y < px.height; ++y) {
    // After the swap this buffer still holds the sums of the row before, which must be cleared
    // before new errors are added.
    std::fill(err_next.begin(), err_next.end(), 0);
    for (uint32_t x = 0; x < px.width; ++x) {
      const unsigned char *p = &px.rgb[3 * (static_cast<size_t>(y) * px.width + x)];
      int l[3];
      for (int c = 0; c < 3; ++c) {
        int v = p[c];
        // Errors are kept in sixteenths and divided only on use, so small shares are not lost one
        // by one. Clamping keeps v in the range that nearest expects.
        if (dither == 1) v = clamp255(v + err_this[3 * (x + 1) + c] / 16);
        l[c] = nearest(v);
        if (dither == 1) {
          // The error is taken from the adjusted value, not the original pixel, so what earlier
          // pixels passed on travels further. For v = 100 and level value 102 it is -2.
          int e = v - level_value(l[c]);
          // The weights 7 (right), 3 (below left), 5 (below) and 1 (below right) add up to 16,
          // matching the division on use.
          err_this[3 * (x + 2) + c] += e * 7;
          err_next[3 * x + c] += e * 3;
          err_next[3 * (x + 1) + c] += e * 5;
          err_next[3 * (x + 2) + c] += e;
        }
      }
      pixel_at(x, y) = static_cast<unsigned char>((l[0] * levels + l[1]) * levels + l[2]);
    }
    // The errors gathered for the row below become the current ones.
    std::swap(err_this, err_next);
  }
  return out;
}

}  // namespace

extern "C" void *ReduceDIB(void *dib, int colours, int dither) {
  try {
    return reduce_dib(dib, colours, dither);
  } catch (...) {
    return nullptr;
  }
}
#endif
