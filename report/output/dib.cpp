// Packed bitmaps read and written byte by byte (the Windows services).
#include "report/output/dib.h"

#include <cstring>
#include <vector>

#include "foundation/os/os.h"
#include "platform/images/img_readers.h"
#include "report/engine/helpers.h"
#include "report/output/pixmap.h"

namespace {

// Parses a packed bitmap into an rwd_dib that points into the caller's block, so the block must
// stay valid while the rwd_dib is in use. rwd_dib_read comes first and works out where the colour
// table and rows start; later steps fetch rows through rwd_dib_stored_row, with rwd_dib_top_row
// turning image order into stored order. Rows then leave raw, as grey text or as an unpacked
// picture, while the BMP writer copies the block as it lies. rwd_dib_from_stream rebuilds a block
// from the layout rwd_dib_write_stream emits. Fields are assembled from single bytes, so alignment
// and host byte order do not matter.
uint32_t le32(const unsigned char *p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t le16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Row counts must come from here, since a negative height only marks top-down storage: -10 still
// means 10 rows.
long abs_height(const rwd_dib *d) { return d->height < 0 ? -static_cast<long>(d->height) : d->height; }

int mask_bits(uint32_t m) {
  int n = 0;
  for (; m; m >>= 1) n += m & 1;
  return n;
}
int mask_shift(uint32_t m) {
  // A zero mask has no set bit to stop at, so the loop below would never end.
  if (!m) return 0;
  int n = 0;
  while (!(m & 1)) {
    m >>= 1;
    ++n;
  }
  return n;
}
// Scales a masked field to 8 bits. With mask 0xF800 the field has 5 bits at shift 11, so a full 31
// becomes 31 << 3 = 248; a 10-bit field loses its low 2 bits instead. An empty mask gives 0.
unsigned channel(uint32_t pixel, uint32_t mask) {
  const int bits = mask_bits(mask);
  if (!bits) return 0;
  const unsigned v = (pixel & mask) >> mask_shift(mask);
  return bits <= 8 ? (v << (8 - bits)) & 0xFF : v >> (bits - 8);
}

// The red, green and blue of colour-table entry I (zeros past the table).
void table_rgb(const rwd_dib *d, int i, unsigned char rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  // The offset is taken from the header so that it can be held against the block size: after a
  // 40-byte header, entry 2 starts at 48 and needs a block of at least 52 bytes, otherwise it
  // reads as black.
  const size_t at = static_cast<size_t>(d->colors - d->header) + static_cast<size_t>(i) * 4;
  if (i < 0 || at + 4 > d->size) return;
  rgb[0] = d->colors[i * 4 + 2];
  rgb[1] = d->colors[i * 4 + 1];
  rgb[2] = d->colors[i * 4];
}

// The red, green and blue of pixel X of a stored row.
void pixel_rgb(const rwd_dib *d, const unsigned char *row, long x, unsigned char rgb[3]) {
  // No bounds check on the row: it must hold the whole stored row and X must lie within the width.
  // A depth without a case below leaves black.
  rgb[0] = rgb[1] = rgb[2] = 0;
  switch (d->bits) {
    case 1: case 2: case 4: case 8: {
      const int b = d->bits;
      const unsigned char byte = row[static_cast<size_t>(x * b / 8)];
      // The leftmost pixel sits in the high bits. For 4 bits and x = 3 the byte is row[1]; 0x5A
      // shifted left by 4 and cut to a byte is 0xA0, and shifting right by 4 gives index 10. The
      // cast is what drops the pixels to the left.
      table_rgb(d, static_cast<unsigned char>(byte << ((x * b) % 8)) >> (8 - b), rgb);
      break;
    }
    case 16: {
      const uint32_t v = le16(&row[static_cast<size_t>(x * 2)]);
      if (d->compression == 3) {
        for (int i = 0; i < 3; ++i) rgb[i] = static_cast<unsigned char>(channel(v, d->masks[i]));
      } else {
        // Without masks a 16-bit pixel is five bits each of red, green and blue, the top bit
        // unused.
        rgb[0] = static_cast<unsigned char>(((v >> 10) & 31) << 3);
        rgb[1] = static_cast<unsigned char>(((v >> 5) & 31) << 3);
        rgb[2] = static_cast<unsigned char>((v & 31) << 3);
      }
      break;
    }
    case 24: {
      const unsigned char *px = &row[static_cast<size_t>(x * 3)];
      rgb[0] = px[2];
      rgb[1] = px[1];
      rgb[2] = px[0];
      break;
    }
    case 32: {
      const uint32_t v = le32(&row[static_cast<size_t>(x * 4)]);
      if (d->compression == 3) {
        for (int i = 0; i < 3; ++i) rgb[i] = static_cast<unsigned char>(channel(v, d->masks[i]));
      } else {
        rgb[0] = static_cast<unsigned char>(v >> 16);
        rgb[1] = static_cast<unsigned char>(v >> 8);
        rgb[2] = static_cast<unsigned char>(v);
      }
      break;
    }
    default: break;
  }
}

}  // namespace

extern "C" {

int rwd_dib_read(const void *block, size_t size, int ncolors, rwd_dib *out) {
  if (!block || !out) return -1;
  std::memset(out, 0, sizeof *out);
  auto *p = static_cast<const unsigned char *>(block);
  // Six bytes are compared, so the terminating zero has to match too. The prefix takes 32 bytes,
  // and all later offsets count from behind it.
  if (size >= 6 && std::memcmp(p, "extra", 6) == 0) {
    if (size < 32) return -1;
    p += 32;
    size -= 32;
  }
  if (size < 40) return -1;
  const uint32_t header_size = le32(p);
  // After this check the fixed fields up to byte 40 can be read without further tests, and the
  // colour table cannot start past the block.
  if (header_size < 40 || header_size > size) return -1;
  out->header = p;
  out->size = size;
  out->header_size = header_size;
  out->width = static_cast<int32_t>(le32(p + 4));
  out->height = static_cast<int32_t>(le32(p + 8));
  out->bits = le16(p + 14);
  out->compression = le32(p + 16);
  out->image_size = le32(p + 20);
  out->colors_used = le32(p + 32);
  if (out->width < 0 || out->width > IMG_MAX_SIDE || out->height < -IMG_MAX_SIDE || out->height > IMG_MAX_SIDE)
    return -1;
  if (out->bits == 0 || out->bits > 32) return -1;
  // Without a count in the header the table has the picture's entries; a
  // palette bitmap always has one, a direct-colour bitmap none.
  size_t table = out->colors_used;
  // An 8-bit bitmap with no count from header or caller gets 1 << 8 = 256 entries, which puts its
  // rows at 40 + 1024 = 1064.
  if (!table && out->bits <= 8) table = ncolors > 0 ? static_cast<size_t>(ncolors) : size_t{1} << out->bits;
  out->colors = p + header_size;
  size_t rows = header_size + table * 4;
  if (out->compression == 3 && (out->bits == 16 || out->bits == 32)) {
    // The three masks follow a 40-byte header, or sit in a larger one.
    const unsigned char *m = p + 40;
    // With a 40-byte header the masks lie between header and colour table, so both the rows and
    // the table move 12 bytes on. A larger header already counts them in its own size.
    if (header_size == 40) rows += 12;
    // In a block too short for them the masks keep the zeros from the memset, and channel then
    // yields 0.
    if (40 + 12 <= size)
      for (int i = 0; i < 3; ++i) out->masks[i] = le32(m + i * 4);
    if (header_size == 40) out->colors = p + 52;
  }
  out->rows_offset = rows;
  // Rounds the row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
  // units, 16 bytes. The 64-bit product keeps width times depth from overflowing.
  out->stride = static_cast<uint32_t>(((static_cast<uint64_t>(out->bits) * static_cast<uint64_t>(out->width) + 31) / 32) * 4);
  return 0;
}

void rwd_dib_stored_row(const rwd_dib *d, long y, unsigned char *out, size_t n) {
  // Clearing first lets every early return, and a row the block cuts short, leave zeros instead of
  // old data.
  std::memset(out, 0, n);
  // Compressions 1 and 2 are run-length coded, so their rows have no fixed stride and cannot be
  // found by multiplication.
  if (!d || d->compression == 1 || d->compression == 2 || y < 0 || y >= abs_height(d)) return;
  const size_t at = d->rows_offset + static_cast<size_t>(y) * d->stride;
  if (at >= d->size) return;
  const size_t have = d->size - at;
  std::memcpy(out, d->header + at, n < have ? n : have);
}

// For height 10, image row 0 is stored row 9; for height -10 it is stored row 0.
long rwd_dib_top_row(const rwd_dib *d, long y) { return d->height < 0 ? y : abs_height(d) - 1 - y; }

void rwd_dib_describe(const rwd_dib *d, rw_pixmap *p) {
  p->bits = d->bits;
  p->width = d->width;
  p->height = static_cast<int>(abs_height(d));
  p->ncolors = d->bits <= 8 ? 1 << d->bits : static_cast<int>(d->colors_used);
  p->palette = nullptr;
  p->flags = RW_PIXMAP_HELD;
  // Unpadded, unlike stride: 5 pixels of 24 bits take 15 bytes here but 16 in the block.
  p->row_bytes = static_cast<int>((static_cast<long>(d->bits) * d->width + 7) / 8);
}

int rwd_dib_write_stream(const rwd_dib *d, const rw_pixmap *p, FILE *stream) {
  if (!d || !p || !stream) return 1;
  for (int i = 0; i < p->ncolors; ++i) {
    unsigned char entry[4] = {0, 0, 0, 0};
    // Entries past the header's count would be taken from the pixel rows, so they go out as zeros.
    // The stream still gets p->ncolors entries, which its reader counts on.
    if (!d->colors_used || static_cast<uint32_t>(i) < d->colors_used) table_rgb(d, i, entry);
    if (std::fwrite(entry, 1, 4, stream) != 4) return 1;
  }
  if (p->row_bytes <= 0) return 0;
  std::vector<unsigned char> row(static_cast<size_t>(p->row_bytes));
  for (long y = 0; y < p->height; ++y) {
    rwd_dib_stored_row(d, rwd_dib_top_row(d, y), row.data(), row.size());
    if (std::fwrite(row.data(), 1, row.size(), stream) != row.size()) return 1;
  }
  return 0;
}

void *rwd_dib_from_stream(FILE *stream, const rw_pixmap *p) {
  if (!stream || !p || p->row_bytes < 0 || p->height < 0 || p->ncolors < 0 || p->ncolors > 65536) return nullptr;
  const uint64_t stride = (static_cast<uint64_t>(p->row_bytes) + 3) / 4 * 4;
  const uint64_t total = 40 + static_cast<uint64_t>(p->ncolors) * 4 + stride * static_cast<uint64_t>(p->height);
  // Checked in 64 bits before anything is allocated, so a picture with huge dimensions is refused
  // early.
  if (total > IMG_MAX_DIB) return nullptr;
  // The stream is read in full before the movable block is allocated, so a short read has nothing
  // to release.
  std::vector<unsigned char> data(static_cast<size_t>(p->ncolors) * 4 +
                                  static_cast<size_t>(p->height) * static_cast<size_t>(p->row_bytes));
  if (!data.empty() && std::fread(data.data(), 1, data.size(), stream) != data.size()) return nullptr;
  img_handle h = img_mem_alloc(static_cast<size_t>(total));
  auto *dib = static_cast<unsigned char *>(h ? img_mem_lock(h) : nullptr);
  if (!dib) {
    if (h) img_mem_free(h);
    return nullptr;
  }
  put32(dib, 40);
  put32(dib + 4, static_cast<uint32_t>(p->width));
  // The positive height declares bottom-up storage; the copy loop at the end has to reverse the
  // rows to match.
  put32(dib + 8, static_cast<uint32_t>(p->height));
  dib[12] = 1;
  dib[14] = static_cast<unsigned char>(p->bits);
  put32(dib + 20, static_cast<uint32_t>(stride * static_cast<uint64_t>(p->height)));
  put32(dib + 32, static_cast<uint32_t>(p->ncolors));
  unsigned char *table = dib + 40;
  for (int i = 0; i < p->ncolors; ++i) {
    // The stream holds red, green, blue and the table blue, green, red, so the outer two bytes
    // change places.
    table[i * 4] = data[i * 4 + 2];
    table[i * 4 + 1] = data[i * 4 + 1];
    table[i * 4 + 2] = data[i * 4];
    table[i * 4 + 3] = data[i * 4 + 3];
  }
  unsigned char *rows = table + p->ncolors * 4;
  const unsigned char *in = data.data() + p->ncolors * 4;
  for (long y = 0; y < p->height; ++y)
    std::memcpy(rows + (p->height - 1 - y) * stride, in + y * p->row_bytes, static_cast<size_t>(p->row_bytes));
  // The caller receives the unlocked handle, not the address, and has to lock it before reading.
  img_mem_unlock(h);
  return h;
}

int rwd_dib_write_bmp(const rwd_dib *d, const rw_pixmap *p, const char *file) {
  if (!d || !p || !file) return 1;
  // Sized from the bitmap itself: its rows start after the table and masks
  // the header says (not the picture's palette count, 2 to the power of the
  // depth), and a header without an image size (allowed when uncompressed)
  // still has its rows written: the size is what the rows take. Never past
  // the block.
  uint64_t image = d->image_size ? d->image_size : static_cast<uint64_t>(d->stride) * static_cast<uint64_t>(abs_height(d));
  // Counted from the header, so a skipped prefix stays out of the file. Cutting at the block's end
  // means a short block gives a short file, not a read past it.
  uint64_t n = d->rows_offset + image;
  if (n > d->size) n = d->size;
  FILE *out = rt_fopen(file, RT_FOPEN_WB);
  if (!out) return 1;
  unsigned char head[14] = {'B', 'M'};
  put32(head + 2, static_cast<uint32_t>(n + 14));
  // File offsets include the 14-byte file header: rows at 1064 in the block are at 1078 in the
  // file.
  put32(head + 10, static_cast<uint32_t>(d->rows_offset + 14));
  bool failed = std::fwrite(head, 1, 14, out) != 14;
  for (uint64_t done = 0; !failed && done < n;) {
    const size_t piece = static_cast<size_t>(n - done < 65520 ? n - done : 65520);
    failed = std::fwrite(d->header + done, 1, piece, out) != piece;
    done += piece;
  }
  // fclose stands first so that it runs even after a failed write; its own failure counts because
  // buffered data may be lost there.
  failed = std::fclose(out) != 0 || failed;
  return failed ? 1 : 0;
}

void rwd_dib_grey_dump(const rwd_dib *d, FILE *stream) {
  if (!d || !stream) return;
  const long height = abs_height(d);
  std::vector<unsigned char> row(d->stride);
  long count = 0;
  for (long y = 0; y < height; ++y) {
    rwd_dib_stored_row(d, rwd_dib_top_row(d, y), row.data(), row.size());
    for (long x = 0; x < d->width; ++x) {
      unsigned char rgb[3];
      pixel_rgb(d, row.data(), x, rgb);
      // The count runs on across rows, so line breaks fall at image rows only when the width is a
      // multiple of 32.
      if (count % 32 == 0) std::fputc('\n', stream);
      // The weights add up to 100, so white stays ff; pure red gives 30 * 255 / 100 = 76, written
      // 4c.
      std::fprintf(stream, "%02x", (30 * rgb[0] + 59 * rgb[1] + 11 * rgb[2]) / 100);
      ++count;
    }
  }
}

int rwd_dib_unpack(const rwd_dib *d, rw_pixmap *p) {
  if (!d || !p || p->ncolors < 0 || p->row_bytes < 0 || p->height < 0 || p->width < 0) return -1;
  // Rows of 16 bits and more become red, green, blue: the only layout
  // without a palette that the report writer's pictures know.
  const bool direct = d->bits >= 16;
  const int ncolors = direct ? 0 : p->ncolors;
  const int row_bytes = direct ? p->width * 3 : p->row_bytes;
  const size_t pal_bytes = static_cast<size_t>(ncolors) * 4;
  const size_t pix_bytes = static_cast<size_t>(row_bytes) * static_cast<size_t>(p->height);
  auto *pal = ncolors ? static_cast<unsigned char *>(rw_malloc(pal_bytes)) : nullptr;
  // At least one byte is asked for, so a null result means failure even for a picture without
  // pixels.
  auto *pix = static_cast<unsigned char *>(rw_malloc(pix_bytes ? pix_bytes : 1));
  if ((ncolors && !pal) || !pix) {
    rw_free(pal);
    rw_free(pix);
    return -1;
  }
  if (pal) std::memset(pal, 0, pal_bytes);
  for (int i = 0; i < ncolors; ++i)
    if (!d->colors_used || static_cast<uint32_t>(i) < d->colors_used) table_rgb(d, i, pal + i * 4);
  std::vector<unsigned char> row(d->stride);
  for (long y = 0; y < p->height; ++y) {
    unsigned char *out = pix + y * row_bytes;
    if (!direct) {
      // Palette pixels stay packed indexes; asking for row_bytes instead of the stride drops the
      // padding.
      rwd_dib_stored_row(d, rwd_dib_top_row(d, y), out, static_cast<size_t>(row_bytes));
      continue;
    }
    rwd_dib_stored_row(d, rwd_dib_top_row(d, y), row.data(), row.size());
    // The buffer holds one stored row, so the picture must not be wider than the bitmap.
    for (long x = 0; x < p->width; ++x) pixel_rgb(d, row.data(), x, out + x * 3);
  }
  // The picture is changed only from here on, when nothing can fail any more.
  rw_free(p->palette);
  p->palette = pal;
  p->pixels = pix;
  p->ncolors = ncolors;
  p->row_bytes = row_bytes;
  if (direct) p->bits = 24;
  return 0;
}

}  // extern "C"
