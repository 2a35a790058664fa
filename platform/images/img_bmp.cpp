// BMP files: the file header is dropped and the rest becomes a packed DIB
// (info header, colour table, bits). Nothing in the headers is trusted:
// header size, dimensions, planes, bit count, compression, colour count and
// the bits' place and size are all checked against the data read.
#include "platform/images/img_io.h"

namespace img {

img_handle bmp_stream(FILE *in) {
  std::vector<unsigned char> file;
  if (!read_all(in, file, kMaxFile)) return nullptr;
  if (file.size() < 14 + 40 || file[0] != 'B' || file[1] != 'M') {
    fail("not a BMP file");
    return nullptr;
  }
  const unsigned char *h = file.data() + 14;
  const size_t rest = file.size() - 14;
  const uint32_t header = le32(h);
  if (header != 40 && header != 52 && header != 56 && header != 108 && header != 124) {
    fail("unknown BMP header");
    return nullptr;
  }
  if (header > rest) {
    fail("the BMP header is cut short");
    return nullptr;
  }
  const int64_t width = static_cast<int32_t>(le32(h + 4));
  const int64_t height = static_cast<int32_t>(le32(h + 8));
  const int planes = le16(h + 12);
  const int bits = le16(h + 14);
  const uint32_t compression = le32(h + 16);
  const uint32_t used = le32(h + 32);
  const int64_t rows = height < 0 ? -height : height;
  uint32_t row_bytes = 0, dib_bytes = 0;
  if (planes != 1) {
    fail("bad BMP plane count");
    return nullptr;
  }
  const bool rle = compression == 1 || compression == 2;
  const bool fields = compression == 3;
  if (compression > 3 || (compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
      (fields && bits != 16 && bits != 32) || (rle && height < 0)) {
    fail("unsupported BMP compression");
    return nullptr;
  }
  // The colour table: the count given, else all a palette image can have; a
  // true-colour image may carry an optional table of at most 256.
  int64_t colours = used;
  if (bits <= 8) {
    if (colours == 0) colours = int64_t{1} << bits;
    if (colours > (int64_t{1} << bits)) {
      fail("bad BMP colour count");
      return nullptr;
    }
  } else if (colours > 256) {
    fail("bad BMP colour count");
    return nullptr;
  }
  if (!img_dib_sizes(width, rows, bits, colours, &row_bytes, &dib_bytes)) {
    fail("bad or too big BMP dimensions");
    return nullptr;
  }
  // Bit masks follow a 40-byte header (they are inside the bigger ones).
  const uint32_t masks = fields && header == 40 ? 12 : 0;
  const uint64_t table = header + masks + static_cast<uint64_t>(colours) * 4;
  uint64_t bits_size = static_cast<uint64_t>(row_bytes) * static_cast<uint64_t>(rows);
  if (rle) {
    bits_size = le32(h + 20);
    if (bits_size == 0) {
      fail("a compressed BMP without its image size");
      return nullptr;
    }
  }
  const uint32_t offset = le32(file.data() + 10);
  // The bits start at the offset the file header gives, which must lie past
  // the table; the data must hold them whole.
  const uint64_t start = offset >= 14 + table ? offset - 14 : table;
  if (start + bits_size > rest) {
    fail("the BMP data is cut short");
    return nullptr;
  }
  if (table + bits_size > IMG_MAX_DIB) {
    fail("the BMP is too big");
    return nullptr;
  }
  std::vector<unsigned char> dib(static_cast<size_t>(table + bits_size));
  std::memcpy(dib.data(), h, static_cast<size_t>(table));
  std::memcpy(dib.data() + table, h + start, static_cast<size_t>(bits_size));
  if (!rle) put32(dib.data() + 20, static_cast<uint32_t>(bits_size));
  put32(dib.data() + 32, static_cast<uint32_t>(bits <= 8 || used ? colours : 0));
  return to_handle(dib.data(), dib.size());
}

}  // namespace img

extern "C" img_handle img_bmp_read(const char *path) {
  img::clear_error();
  FILE *in = path ? std::fopen(path, "rb") : nullptr;
  if (!in) {
    img::fail("the file cannot be opened");
    return nullptr;
  }
  img_handle h = img::bmp_stream(in);
  std::fclose(in);
  return h;
}
