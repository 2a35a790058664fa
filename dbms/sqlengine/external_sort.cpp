// External sort: sort records of a cursor's keys, sorted on disk by a merge
// sort that needs no more than 64 KB of memory for records.
//
// A sort's work file stays in memory while it is small (up to kMemoryFile
// bytes) and moves to a scratch file when it grows past that; the merge sort
// runs the same way over either. Over a work file in memory a run is sorted
// straight from one copy into the other and a merge reads both halves in
// place, since the windows of the merge exist only to spare file reads.
#include "dbms/sqlengine/external_sort.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbms/sqlengine/encodings.h"
#include "dbms/sqlengine/temp_files.h"

namespace {

constexpr long kWorkBudget = 65536;
constexpr size_t kCopyChunk = 8192;
constexpr size_t kMemoryFile = size_t(8) << 20;  // a work file past this size goes to disk

int cmp_short(const unsigned char *a, const unsigned char *b, int) {
  int32_t x, y;
  trn_dec_short_int(&x, a);
  trn_dec_short_int(&y, b);
  return x < y ? -1 : x > y;
}
int cmp_long(const unsigned char *a, const unsigned char *b, int) {
  int32_t x, y;
  trn_dec_long(&x, a);
  trn_dec_long(&y, b);
  return x < y ? -1 : x > y;
}
int cmp_real(const unsigned char *a, const unsigned char *b, int) {
  float x, y;
  trn_dec_real(&x, a);
  trn_dec_real(&y, b);
  return x < y ? -1 : x > y;
}
int cmp_float(const unsigned char *a, const unsigned char *b, int) {
  double x, y;
  trn_dec_float(&x, a);
  trn_dec_float(&y, b);
  return x < y ? -1 : x > y;
}
int cmp_date(const unsigned char *a, const unsigned char *b, int) { return std::memcmp(a, b, 7); }
int cmp_char(const unsigned char *a, const unsigned char *b, int width) {
  for (int i = 0; i < width; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}

// A work file: bytes in memory, or a file (a scratch file of its own, or a
// stream handed in).
class work_file {
 public:
  work_file() = default;
  explicit work_file(FILE *stream) : file_(stream) {}
  work_file(const work_file &) = delete;
  work_file &operator=(const work_file &) = delete;
  ~work_file() { close(); }

  bool in_memory() const { return !file_; }
  unsigned char *data() { return mem_.data(); }
  FILE *stream() const { return file_; }

  // A new, empty work file like `like`: in memory when that one is.
  bool open_like(const work_file &like) {
    if (like.in_memory()) return true;
    file_ = trn_tmp_create(name_);
    owned_ = file_ != nullptr;
    return owned_;
  }
  bool read(long at, size_t n, void *to) {
    if (file_) return std::fseek(file_, at, SEEK_SET) == 0 && std::fread(to, 1, n, file_) == n;
    if (size_t(at) + n > mem_.size()) return false;
    std::memcpy(to, mem_.data() + at, n);
    return true;
  }
  bool write(long at, size_t n, const void *from) {
    if (file_) return std::fseek(file_, at, SEEK_SET) == 0 && std::fwrite(from, 1, n, file_) == n;
    if (size_t(at) + n > mem_.size()) mem_.resize(size_t(at) + n);
    std::memcpy(mem_.data() + at, from, n);
    return true;
  }
  // Appends at the end; past the memory budget the bytes move to a file.
  bool append(const void *from, size_t n) {
    if (!file_ && mem_.size() + n > kMemoryFile && !spill()) return false;
    if (file_) return std::fwrite(from, 1, n, file_) == n;
    const auto *p = static_cast<const unsigned char *>(from);
    mem_.insert(mem_.end(), p, p + n);
    return true;
  }
  // Positions at the start for reading records one after the other.
  void rewind() {
    at_ = 0;
    if (file_) {
      std::fflush(file_);
      std::rewind(file_);
    }
  }
  bool next(void *to, size_t n) {
    if (file_) return std::fread(to, 1, n, file_) == n;
    if (at_ + n > mem_.size()) return false;
    std::memcpy(to, mem_.data() + at_, n);
    at_ += n;
    return true;
  }
  // The same bytes as `from` (of `size` bytes).
  bool copy_of(work_file &from, long size) {
    if (from.in_memory()) {
      mem_ = from.mem_;
      return true;
    }
    std::rewind(from.file_);
    std::rewind(file_);
    unsigned char buf[kCopyChunk];
    long left = size;
    while (left > 0) {
      size_t n = std::min<size_t>(sizeof buf, size_t(left));
      if (std::fread(buf, 1, n, from.file_) != n || std::fwrite(buf, 1, n, file_) != n) return false;
      left -= long(n);
    }
    std::fflush(file_);
    return true;
  }
  void flush() {
    if (file_) std::fflush(file_);
  }
  void close() {
    if (owned_ && file_) {
      std::fclose(file_);
      trn_file_remove(name_);
    }
    file_ = nullptr;
    owned_ = false;
    std::vector<unsigned char>().swap(mem_);
  }

 private:
  bool spill() {
    file_ = trn_tmp_create(name_);
    if (!file_) return false;
    owned_ = true;
    bool ok = mem_.empty() || std::fwrite(mem_.data(), 1, mem_.size(), file_) == mem_.size();
    std::vector<unsigned char>().swap(mem_);
    return ok;
  }

  std::vector<unsigned char> mem_;
  FILE *file_ = nullptr;
  bool owned_ = false;
  char name_[256] = {};
  size_t at_ = 0;
};

struct sort_state {
  work_file work;
  bool open = false;
  const trn_cursor *cursor = nullptr;
  int key_size = 0;
  long records = 0;
  std::vector<unsigned char> keys;  // kept across sorts
};
sort_state g_sort;

// trn_sort_compare with the comparators of the column types inline: the
// keys with a direction, each with its place in the record and its kind,
// worked out once per sort.
//
// The sort itself compares normalized keys: each record's keys rewritten so
// that comparing the bytes (memcmp) gives the same answer as the key
// comparators: per key a byte for NULL (0) or a value (1), then the value in
// an order-keeping form (integers and floating values as unsigned
// big-endian numbers, text cut at its first NUL), every byte inverted for a
// descending key. Equal normalized keys are exactly the records that
// compare equal.
struct record_order {
  enum kind { SHORT, LONG, REAL, FLOAT, CHAR, DATE, OTHER };
  struct key {
    int at, width, direction;
    kind k;
    trn_key_cmp cmp;
  };
  std::vector<key> keys;
  int nlen = 0;             // bytes of a normalized key
  bool normalizable = true;

  explicit record_order(const trn_cursor *c) {
    int at = 0;
    for (int i = 0; c && i < c->nsort; ++i) {
      const trn_sort_key &k = c->keys[i];
      if (k.direction == 0) continue;
      kind kd = k.cmp == cmp_short ? SHORT : k.cmp == cmp_long ? LONG : k.cmp == cmp_real ? REAL
              : k.cmp == cmp_float ? FLOAT : k.cmp == cmp_char ? CHAR : k.cmp == cmp_date ? DATE : OTHER;
      keys.push_back(key{at, k.width, k.direction, kd, k.cmp});
      at += k.width + 2;
      nlen += 1 + value_bytes(kd, k.width);
      if (kd == OTHER) normalizable = false;
    }
  }
  static int value_bytes(kind k, int width) {
    switch (k) {
      case SHORT: return 2;
      case LONG: case REAL: return 4;
      case FLOAT: return 8;
      case DATE: return 7;
      default: return width;
    }
  }
  // The indicator -1 (NULL) is the one form 80 01.
  static bool null_at(const unsigned char *p) { return p[0] == 0x80 && p[1] == 0x01; }

  int operator()(const unsigned char *a, const unsigned char *b) const {
    for (const key &k : keys) {
      const unsigned char *x = a + k.at, *y = b + k.at;
      bool nx = null_at(x + k.width), ny = null_at(y + k.width);
      int r = 0;
      if (nx || ny) {
        r = nx == ny ? 0 : nx ? -1 : 1;
      } else {
        switch (k.k) {
          case SHORT: r = cmp_short(x, y, k.width); break;
          case LONG: r = cmp_long(x, y, k.width); break;
          case REAL: r = cmp_real(x, y, k.width); break;
          case FLOAT: r = cmp_float(x, y, k.width); break;
          case CHAR: r = cmp_char(x, y, k.width); break;
          case DATE: r = std::memcmp(x, y, 7); break;
          case OTHER: r = k.cmp ? k.cmp(x, y, k.width) : 0; break;
        }
      }
      if (r) return k.direction < 0 ? -r : r;
    }
    return 0;
  }

  static void put16(unsigned char *v, uint32_t x) {
    v[0] = uint8_t(x >> 8);
    v[1] = uint8_t(x);
  }
  static void put32(unsigned char *v, uint32_t x) {
    v[0] = uint8_t(x >> 24);
    v[1] = uint8_t(x >> 16);
    v[2] = uint8_t(x >> 8);
    v[3] = uint8_t(x);
  }
  static void put64(unsigned char *v, uint64_t x) {
    put32(v, uint32_t(x >> 32));
    put32(v + 4, uint32_t(x));
  }
  void normalize(const unsigned char *rec, unsigned char *out) const {
    for (const key &k : keys) {
      const unsigned char *x = rec + k.at;
      unsigned char *seg = out;
      int n = value_bytes(k.k, k.width);
      out += 1 + n;
      if (null_at(x + k.width)) {
        std::memset(seg, 0, size_t(n) + 1);
      } else {
        seg[0] = 1;
        unsigned char *v = seg + 1;
        switch (k.k) {
          case SHORT: put16(v, uint16_t(trn_get_short(x)) ^ 0x8000u); break;
          case LONG: put32(v, uint32_t(trn_get_long(x)) ^ 0x80000000u); break;
          case REAL: {
            float f;
            trn_dec_real(&f, x);
            if (f == 0) f = 0;  // -0 and 0 compare equal
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            put32(v, (bits & 0x80000000u) ? ~bits : bits | 0x80000000u);
            break;
          }
          case FLOAT: {
            double d;
            trn_dec_float(&d, x);
            if (d == 0) d = 0;
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            put64(v, (bits >> 63) ? ~bits : bits | (uint64_t(1) << 63));
            break;
          }
          case CHAR: {
            int i = 0;
            for (; i < k.width && x[i]; ++i) v[i] = x[i];
            if (i < k.width) std::memset(v + i, 0, size_t(k.width - i));
            break;
          }
          case DATE: std::memcpy(v, x, 7); break;
          case OTHER: break;
        }
      }
      if (k.direction < 0)
        for (int i = 0; i <= n; ++i) seg[i] = uint8_t(~seg[i]);
    }
  }
};

// Any other comparator, as handed to trn_file_sort.
struct plain_order {
  trn_record_cmp cmp;
  static constexpr bool normalizable = false;
  int nlen = 0;
  int operator()(const unsigned char *a, const unsigned char *b) const { return cmp(a, b); }
  void normalize(const unsigned char *, unsigned char *) const {}
};

// The comparators of the merge sort compare as `order` does, inline.
template <typename Order>
struct less_than {
  const Order *order;
  bool operator()(const unsigned char *a, const unsigned char *b) const { return (*order)(a, b) < 0; }
};

// The merge sort: the work area, the record geometry and the order.
template <typename Order>
struct merge_sort {
  int size;
  long capacity;
  unsigned char *area;
  Order order;
  bool io_error = false;
  std::vector<const unsigned char *> run{};  // records of a run in sort order
  std::vector<unsigned char> keys{};         // their normalized keys
  std::vector<std::pair<uint64_t, uint32_t>> short_keys{};  // keys of 8 bytes at most, with their record
  std::vector<uint32_t> index{};

  bool read(work_file &f, long at, long n, unsigned char *to) {
    if (!f.read(at * size, size_t(n) * size_t(size), to)) {
      io_error = true;
      return false;
    }
    return true;
  }

  // The records [from, from + n) in stable order, as pointers.
  void sort_run(const unsigned char *from, long n) {
    run.resize(size_t(n));
    if (!order.normalizable) {
      for (long i = 0; i < n; ++i) run[size_t(i)] = from + i * size;
      std::stable_sort(run.begin(), run.end(), less_than<Order>{&order});
      return;
    }
    const size_t nlen = size_t(order.nlen);
    keys.resize(size_t(n) * nlen);
    for (long i = 0; i < n; ++i) order.normalize(from + i * size, keys.data() + size_t(i) * nlen);
    if (nlen <= 8) {
      short_keys.resize(size_t(n));
      for (long i = 0; i < n; ++i) {
        uint64_t v = 0;
        const unsigned char *p = keys.data() + size_t(i) * nlen;
        for (size_t b = 0; b < 8; ++b) v = (v << 8) | (b < nlen ? p[b] : 0);
        short_keys[size_t(i)] = {v, uint32_t(i)};
      }
      std::stable_sort(short_keys.begin(), short_keys.end(),
                       [](const auto &a, const auto &b) { return a.first < b.first; });
      for (long i = 0; i < n; ++i) run[size_t(i)] = from + long(short_keys[size_t(i)].second) * size;
      return;
    }
    index.resize(size_t(n));
    for (long i = 0; i < n; ++i) index[size_t(i)] = uint32_t(i);
    const unsigned char *k = keys.data();
    std::stable_sort(index.begin(), index.end(), [k, nlen](uint32_t a, uint32_t b) {
      return std::memcmp(k + a * nlen, k + b * nlen, nlen) < 0;
    });
    for (long i = 0; i < n; ++i) run[size_t(i)] = from + long(index[size_t(i)]) * size;
  }

  void sort_range(long lo, long hi, work_file &src, work_file &dst) {
    if (io_error) return;
    long n = hi - lo + 1;
    if (n <= capacity) {
      if (src.in_memory() && dst.in_memory()) {
        // Formed straight from the source into the destination.
        sort_run(src.data() + lo * size, n);
        unsigned char *out = dst.data() + lo * size;
        for (const unsigned char *r : run) {
          std::memcpy(out, r, size_t(size));
          out += size;
        }
        return;
      }
      if (!read(src, lo, n, area)) return;
      sort_run(area, n);
      std::vector<unsigned char> sorted(size_t(n) * size_t(size));
      unsigned char *out = sorted.data();
      for (const unsigned char *r : run) {
        std::memcpy(out, r, size_t(size));
        out += size;
      }
      if (!dst.write(lo * size, sorted.size(), sorted.data())) io_error = true;
      return;
    }
    long mid = (lo + hi) / 2;
    // Both files start with the same data, so the halves may be sorted from
    // either; the files swap roles at each level.
    sort_range(lo, mid, dst, src);
    sort_range(mid + 1, hi, dst, src);
    merge(lo, mid, hi, src, dst);
  }

  struct window {
    unsigned char *buf;
    long first, last;  // the half's records
    long base = -1, loaded = 0;
  };

  const unsigned char *fetch(window &w, long index, long span, work_file &src) {
    if (src.in_memory()) return src.data() + index * size;
    if (index < w.base || index >= w.base + w.loaded) {
      w.base = w.first + ((index - w.first) / span) * span;
      w.loaded = std::min(span, w.last - w.base + 1);
      if (!read(src, w.base, w.loaded, w.buf)) return nullptr;
    }
    return w.buf + (index - w.base) * size;
  }

  void merge(long lo, long mid, long hi, work_file &src, work_file &dst) {
    if (io_error) return;
    long span = capacity / 2;
    window left{area, lo, mid};
    window right{area + span * size, mid + 1, hi};
    // Records go out through a buffer of its own, written when full.
    std::vector<unsigned char> out;
    unsigned char *mem_out = dst.in_memory() ? dst.data() + lo * size : nullptr;
    long written = lo;
    auto put = [&](const unsigned char *rec) {
      if (mem_out) {
        std::memcpy(mem_out, rec, size_t(size));
        mem_out += size;
        return;
      }
      out.insert(out.end(), rec, rec + size);
      if (out.size() >= kCopyChunk) {
        if (!dst.write(written * size, out.size(), out.data())) io_error = true;
        written += long(out.size()) / size;
        out.clear();
      }
    };
    long i = lo, j = mid + 1;
    // Each record's normalized key is made once, when it heads its half.
    std::vector<unsigned char> ka(size_t(order.nlen)), kb(size_t(order.nlen));
    long ka_of = -1, kb_of = -1;
    while (i <= mid && j <= hi && !io_error) {
      const unsigned char *a = fetch(left, i, span, src);
      const unsigned char *b = fetch(right, j, span, src);
      if (!a || !b) return;
      int c;
      if (order.normalizable) {
        if (ka_of != i) order.normalize(a, ka.data()), ka_of = i;
        if (kb_of != j) order.normalize(b, kb.data()), kb_of = j;
        c = std::memcmp(ka.data(), kb.data(), ka.size());
      } else {
        c = order(a, b);
      }
      if (c <= 0) {
        put(a);
        ++i;
      }
      if (c >= 0) {
        put(b);
        ++j;
      }
    }
    for (; i <= mid && !io_error; ++i)
      if (const unsigned char *a = fetch(left, i, span, src)) put(a);
    for (; j <= hi && !io_error; ++j)
      if (const unsigned char *b = fetch(right, j, span, src)) put(b);
    if (!out.empty() && !io_error && !dst.write(written * size, out.size(), out.data())) io_error = true;
  }
};

// Sorts the work file `data` of `count` records of `size` bytes in place.
template <typename Order>
int sort_work(work_file &data, int size, long count, Order order) {
  if (count <= 1 || size <= 0) return 0;
  work_file copy;
  if (!copy.open_like(data)) {
    trn_set_error(TRN_E_FILE);
    return -1;
  }
  data.flush();
  int rc = 0;
  if (!copy.copy_of(data, count * size)) {
    rc = -1;
    trn_set_error(TRN_E_FILE);
  } else {
    long capacity = (kWorkBudget / size) & ~1L;
    if (capacity == 0) capacity = 2;
    if (count < capacity) capacity = count;
    unsigned char *area = nullptr;
    while (capacity > 1 && !(area = static_cast<unsigned char *>(trn_eng_alloc(size_t(capacity) * size_t(size)))))
      capacity /= 2;
    if (area && capacity >= 2) {
      merge_sort<Order> ms{size, capacity, area, order};
      ms.sort_range(0, count - 1, copy, data);
      if (ms.io_error) {
        rc = -1;
        trn_set_error(TRN_E_FILE);
      }
    }
    trn_eng_free(area);
  }
  data.flush();
  return rc;
}

}  // namespace

trn_key_cmp trn_key_comparator(int type) {
  switch (type) {
    case TRN_SMALLINT: return cmp_short;
    case TRN_INTEGER: return cmp_long;
    case TRN_REAL: return cmp_real;
    case TRN_FLOAT: return cmp_float;
    case TRN_DATE: return cmp_date;
    case TRN_CHAR: return cmp_char;
    default: return nullptr;
  }
}

int trn_file_sort(FILE *f, int size, long count, trn_record_cmp cmp) {
  work_file data(f);
  int rc = sort_work(data, size, count, plain_order{cmp});
  std::fflush(f);
  return rc;
}

int trn_sort_begin() {
  g_sort.work.close();
  g_sort.open = true;
  g_sort.cursor = nullptr;
  g_sort.key_size = 0;
  g_sort.records = 0;
  return 0;
}

int trn_sort_add(const unsigned char *row, int row_len, int32_t offset, const trn_cursor *c) {
  if (!g_sort.open || !c) {
    trn_set_error(TRN_E_NOSTREAM);
    return -1;
  }
  g_sort.cursor = c;
  try {
    if (g_sort.keys.size() < size_t(row_len) + 4) g_sort.keys.resize(size_t(row_len) + 4);
  } catch (...) {
    trn_set_error(TRN_E_NOMEM);
    return -1;
  }
  int at = 0;
  for (int i = 0; i < c->nsort; ++i) {
    const trn_sort_key &k = c->keys[i];
    if (k.direction == 0) continue;
    int n = k.width + 2;
    // A key outside the row would read past it: the descriptor is damaged.
    if (k.offset < 0 || k.offset + n > row_len || at + n > row_len) {
      trn_set_error(TRN_E_SORTITEM);
      return -1;
    }
    std::memcpy(g_sort.keys.data() + at, row + k.offset, size_t(n));
    at += n;
  }
  g_sort.key_size = at;
  std::memcpy(g_sort.keys.data() + at, &offset, sizeof offset);
  bool ok;
  try {
    ok = g_sort.work.append(g_sort.keys.data(), size_t(at) + sizeof offset);
  } catch (...) {
    trn_set_error(TRN_E_NOMEM);
    return -1;
  }
  if (!ok) {
    trn_set_error(TRN_E_FILE);
    return -1;
  }
  ++g_sort.records;
  return 0;
}

int trn_sort_compare(const void *pa, const void *pb) {
  const trn_cursor *c = g_sort.cursor;
  if (!c) return 0;
  return record_order(c)(static_cast<const unsigned char *>(pa), static_cast<const unsigned char *>(pb));
}

int trn_sort_run() {
  if (!g_sort.open) return -1;
  int rc = 0;
  try {
    const trn_cursor *c = g_sort.cursor;
    if (c) rc = sort_work(g_sort.work, g_sort.key_size + 4, g_sort.records, record_order(c));
  } catch (...) {
    rc = -1;
    trn_set_error(TRN_E_NOMEM);
  }
  g_sort.work.rewind();
  return rc;
}

int trn_sort_next(int, int32_t *offset) {
  if (!g_sort.open || g_sort.key_size == 0) return 0;
  if (g_sort.keys.size() < size_t(g_sort.key_size)) return 0;
  if (!g_sort.work.next(g_sort.keys.data(), size_t(g_sort.key_size))) return 0;
  if (!g_sort.work.next(offset, sizeof *offset)) return 0;
  return 1;
}

void trn_sort_end() {
  g_sort.work.close();
  g_sort.open = false;
  g_sort.cursor = nullptr;
  g_sort.key_size = 0;
  g_sort.records = 0;
}

void trn_sort_reset() {
  trn_sort_end();
  std::vector<unsigned char>().swap(g_sort.keys);
}
