// The GIF reader: the first image of a GIF file through our own LZW decoder
// (variable-length codes, least significant bit first, 12 bits at most).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/os/os.h"
#include "report/output/image_readers.h"

namespace {

// Turns the first picture of a GIF stream into a picture text: header and colour tables are parsed
// first, then a single LZW code stream is expanded pixel by pixel. gif_read_stream pulls values
// from the decoder's next(), which hands out pixels left on its stack before it reads another
// code. Parser and decoder share one FILE, so everything ahead of the code bytes must be consumed
// before the first next(). A file that breaks off inside the image gives null, while image data
// that ends early but properly leaves the remaining pixels at colour 0.
enum { kMaxCodes = 4096 };

bool read_exact(FILE *in, void *to, size_t n) { return n == 0 || std::fread(to, 1, n, in) == n; }

// Skips data sub-blocks up to the empty one; false at the end of the file.
bool skip_sub_blocks(FILE *in) {
  for (;;) {
    const int n = std::fgetc(in);
    if (n == EOF) return false;
    if (n == 0) return true;
    if (std::fseek(in, n, SEEK_CUR) != 0) return false;
  }
}

class Lzw {
 public:
  Lzw(FILE *in, int min_size) : in_(in), min_size_(min_size), clear_(1 << min_size), end_(clear_ + 1) {}

  // True once the image data ended: every later pixel is 0.
  bool ended() const { return ended_ && !failed_; }

  // The next pixel value; -1 when the file ended inside the image.
  int next() {
    if (failed_) return -1;
    if (ended_) return 0;
    if (fresh_) {
      fresh_ = false;
      return restart(clear_);
    }
    if (sp_ > 0) return stack_[--sp_];
    int code = read_code();
    if (code < 0) return -1;
    if (code == clear_) return restart(code);
    if (code == end_) return finish();
    // next_free_ is the entry about to be made, so it is the highest code that can mean something;
    // a larger one is taken as root 0.
    const int incoming = code > next_free_ ? 0 : code;
    int c = incoming;
    // The code names the entry this very step will add: the previous string plus its own first
    // pixel. That pixel comes last, so it is pushed first. With min_size 2, codes 1 and 6 right
    // after a clear give the pixels 1, 1, 1.
    if (c >= next_free_) {
      push(first_);
      c = previous_;
    }
    for (int guard = 0; c >= clear_ && guard < kMaxCodes; ++guard) {
      push(suffix_[c]);
      c = prefix_[c];
    }
    if (c >= clear_) c = 0;  // a chain that never ends in a root
    first_ = c;
    if (next_free_ < kMaxCodes) {
      prefix_[next_free_] = static_cast<uint16_t>(previous_);
      suffix_[next_free_] = static_cast<uint8_t>(first_);
      // With min_size 2 the codes start at 3 bits and turn to 4 once next_free_ reaches 8. At 4096
      // entries the table is frozen until the next clear code.
      if (++next_free_ >= limit_ && code_size_ < 12) {
        ++code_size_;
        limit_ *= 2;
      }
    }
    previous_ = incoming;
    return first_;
  }

 private:
  int restart(int code) {
    code_size_ = min_size_ + 1;
    limit_ = 2 * clear_;
    next_free_ = clear_ + 2;
    sp_ = 0;
    while (code == clear_) {
      code = read_code();
      if (code < 0) return -1;
    }
    // No earlier string exists after a clear, so a code that is not a root becomes colour 0.
    if (code > clear_) code = 0;
    previous_ = first_ = code;
    return code;
  }

  int finish() {
    // If read_code already consumed the empty sub-block, skipping again would eat bytes that
    // follow the image.
    if (!data_ended_ && !skip_sub_blocks(in_)) {
      failed_ = true;
      return -1;
    }
    data_ended_ = true;
    ended_ = true;
    return 0;
  }

  void push(int value) {
    if (sp_ < kMaxCodes) stack_[sp_++] = static_cast<uint8_t>(value);
  }

  int read_code() {
    while (bit_ + code_size_ > last_bit_) {
      if (data_ended_) return end_;
      // Up to 11 bits of an unfinished code may be left over, so the last two bytes move in front
      // of the new sub-block; 2 + 255 bytes fit the buffer.
      buffer_[0] = buffer_[last_byte_ - 2];
      buffer_[1] = buffer_[last_byte_ - 1];
      const int n = std::fgetc(in_);
      if (n == EOF) return fail();
      if (n == 0) {
        data_ended_ = true;
        return end_;
      }
      if (!read_exact(in_, buffer_ + 2, static_cast<size_t>(n))) return fail();
      // Leftover bits now end at bit 16, where the new bytes begin: with 5 bits unread, bit_
      // becomes 11.
      bit_ = bit_ - last_bit_ + 16;
      last_byte_ = 2 + n;
      last_bit_ = last_byte_ * 8;
    }
    int code = 0;
    for (int i = 0; i < code_size_; ++i, ++bit_)
      if (buffer_[bit_ / 8] & (1 << (bit_ % 8))) code |= 1 << i;
    return code;
  }

  int fail() {
    failed_ = true;
    return -1;
  }

  FILE *in_;
  const int min_size_, clear_, end_;
  int code_size_ = 0, limit_ = 0, next_free_ = 0;
  int previous_ = 0, first_ = 0;
  bool fresh_ = true, ended_ = false, data_ended_ = false, failed_ = false;
  uint16_t prefix_[kMaxCodes] = {};
  uint8_t suffix_[kMaxCodes] = {};
  uint8_t stack_[kMaxCodes] = {};
  int sp_ = 0;
  unsigned char buffer_[260] = {};
  int bit_ = 0, last_bit_ = 0, last_byte_ = 2;
};

int picture_row(int r, int height, bool interlaced) {
  if (!interlaced) return r;
  // Stored rows at which the second, third and fourth pass begin. For height 10 these are 2, 3 and
  // 5, so stored rows 0 to 4 land on picture rows 0, 8, 4, 2 and 6.
  const int p2 = (height + 7) / 8, p3 = p2 + (height + 3) / 8, p4 = p3 + (height + 1) / 4;
  if (r < p2) return r * 8;
  if (r < p3) return (r - p2) * 8 + 4;
  if (r < p4) return (r - p3) * 4 + 2;
  return (r - p4) * 2 + 1;
}

}  // namespace

namespace fw::report {

rw_pixmap_text gif_read_stream(FILE *in) {
  unsigned char head[13];
  if (!in || !read_exact(in, head, sizeof head) || std::memcmp(head, "GIF", 3) != 0) return nullptr;
  unsigned char map[256][3] = {};
  int n = 0;
  if (head[10] & 0x80) {
    n = 2 << (head[10] & 7);
    if (!read_exact(in, map, static_cast<size_t>(n) * 3)) return nullptr;
  }
  for (;;) {
    const int b = std::fgetc(in);
    if (b == EOF || b == ';') return nullptr;
    if (b == ',') break;
    if (b == '!' && (std::fgetc(in) == EOF || !skip_sub_blocks(in))) return nullptr;
  }
  unsigned char desc[9];
  if (!read_exact(in, desc, sizeof desc)) return nullptr;
  const int width = desc[4] | (desc[5] << 8), height = desc[6] | (desc[7] << 8);
  const bool interlaced = desc[8] & 0x40;
  if (desc[8] & 0x80) {
    const int local = 2 << (desc[8] & 7);
    // A local table overwrites the global one from entry 0; if it is shorter, the global colours
    // behind it stay usable.
    if (!read_exact(in, map, static_cast<size_t>(local) * 3)) return nullptr;
    if (local > n) n = local;
  }
  if (n == 0) n = 2;  // no colour table: black
  const int cpp = n < 64 ? 1 : 2;
  const int min_size = std::fgetc(in);
  if (min_size < 2 || min_size > 11) return nullptr;
  if (!rw_image_size_ok(width, height, 0)) return nullptr;
  rw_pixmap_text text = rw_pixmap_text_new(n, width, height, cpp);
  if (!text) return nullptr;
  for (int i = 0; i < n; ++i) {
    pixmap_key_chars(text[1 + i], i, cpp);
    std::snprintf(text[1 + i] + cpp, 11, " c #%.2x%.2x%.2x", map[i][0], map[i][1], map[i][2]);
  }
  // Pixels after the end of the image data are colour 0, filled without
  // decoding: a few bytes may declare a picture of millions of pixels.
  char zero[2];
  pixmap_key_chars(zero, 0, cpp);
  auto lzw = std::make_unique<Lzw>(in, min_size);
  for (int r = 0; r < height; ++r) {
    char *out = text[1 + n + picture_row(r, height, interlaced)];
    int x = 0;
    for (; x < width && !lzw->ended(); ++x) {
      int v = lzw->next();
      if (v < 0) {
        rw_pixmap_text_free(text);
        return nullptr;
      }
      if (v >= n) v = 0;  // past the colour table
      pixmap_key_chars(out + x * cpp, v, cpp);
    }
    if (cpp == 1) {
      std::memset(out + x, zero[0], static_cast<size_t>(width - x));
    } else {
      for (; x < width; ++x) std::memcpy(out + x * 2, zero, 2);
    }
    out[width * cpp] = '\0';
  }
  return text;
}

}  // namespace fw::report

extern "C" rw_pixmap_text rw_gif_read(const char *path) {
  FILE *in = path ? rt_fopen(path, RT_FOPEN_RB) : nullptr;
  if (!in) return nullptr;
  rw_pixmap_text text = fw::report::gif_read_stream(in);
  std::fclose(in);
  return text;
}
