// Sizes, reasons and file input shared by the picture readers.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/images/img_io.h"
#include "platform/images/img_readers.h"

namespace {
thread_local const char *last_error = "";
}

namespace img {

void fail(const char *why) { last_error = why; }
void clear_error() { last_error = ""; }

bool read_all(FILE *in, std::vector<unsigned char> &out, size_t limit) {
  out.clear();
  // Sized once from the file's length where it has one.
  const long at = std::ftell(in);
  if (at >= 0 && std::fseek(in, 0, SEEK_END) == 0) {
    const long end = std::ftell(in);
    if (std::fseek(in, at, SEEK_SET) != 0) {
      fail("the file cannot be read");
      return false;
    }
    if (end > at) out.reserve(std::min(static_cast<size_t>(end - at), limit) + 1);
  }
  unsigned char chunk[65536];
  for (;;) {
    const size_t n = std::fread(chunk, 1, sizeof chunk, in);
    if (n == 0) break;
    if (out.size() + n > limit) {
      fail("the file is too big");
      return false;
    }
    out.insert(out.end(), chunk, chunk + n);
  }
  if (std::ferror(in)) {
    fail("the file cannot be read");
    return false;
  }
  return true;
}

FILE *open_file(const char *path) {
  // Only plain files: a device or pipe given as a picture name is not read
  // (it could block or never end).
  struct stat st {};
  if (!path || stat(path, &st) != 0 || (st.st_mode & S_IFMT) != S_IFREG) return nullptr;
  return std::fopen(path, "rb");
}

bool read_file(const char *path, std::vector<unsigned char> &out, size_t limit) {
  FILE *in = open_file(path);
  if (!in) {
    fail("the file cannot be opened");
    return false;
  }
  const bool ok = read_all(in, out, limit);
  std::fclose(in);
  return ok;
}

img_handle to_handle(const void *data, size_t size) {
  img_handle h = img_mem_alloc(size);
  void *p = h ? img_mem_lock(h) : nullptr;
  if (!p) {
    img_mem_free(h);
    fail("out of memory");
    return nullptr;
  }
  std::memcpy(p, data, size);
  img_mem_unlock(h);
  return h;
}

}  // namespace img

extern "C" {

const char *img_read_error(void) { return last_error; }

int img_dib_sizes(int64_t width, int64_t height, int bits, int64_t colours, uint32_t *row_bytes,
                  uint32_t *dib_bytes) {
  if (width <= 0 || height <= 0 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE) return 0;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
  if (colours < 0 || colours > 256) return 0;
  // 32767 x 32 bits fits in 64 bits many times over; the checks below keep
  // every result within 32 bits.
  const uint64_t row = ((static_cast<uint64_t>(width) * static_cast<uint64_t>(bits) + 31) / 32) * 4;
  const uint64_t total = 40 + static_cast<uint64_t>(colours) * 4 + row * static_cast<uint64_t>(height);
  if (total > IMG_MAX_DIB) return 0;
  if (row_bytes) *row_bytes = static_cast<uint32_t>(row);
  if (dib_bytes) *dib_bytes = static_cast<uint32_t>(total);
  return 1;
}

int img_has_frame_header(const void *data) {
  static const char magic[6] = {'e', 'x', 't', 'r', 'a', 0};
  return data && std::memcmp(data, magic, 6) == 0;
}

}  // extern "C"
