// External sort: sort records of a cursor's keys, sorted on disk by a merge
// sort that needs no more than 64 KB of memory for records.
#include "dbms/sqlengine/external_sort.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbms/sqlengine/encodings.h"
#include "dbms/sqlengine/temp_files.h"

namespace {

constexpr long kWorkBudget = 65536;
constexpr size_t kCopyChunk = 8192;

struct sort_state {
  FILE *work = nullptr;
  char name[256] = {};
  const trn_cursor *cursor = nullptr;
  int key_size = 0;
  long records = 0;
  std::vector<unsigned char> keys;  // kept across sorts
};
sort_state g_sort;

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

bool seek(FILE *f, long record, int size) { return std::fseek(f, record * size, SEEK_SET) == 0; }

// One pass of the merge sort: the work area and the record geometry.
struct merge_sort {
  int size;
  long capacity;
  unsigned char *area;
  trn_record_cmp cmp;
  bool io_error = false;

  bool read(FILE *f, long at, long n, unsigned char *to) {
    if (!seek(f, at, size) || std::fread(to, size_t(size), size_t(n), f) != size_t(n)) {
      io_error = true;
      return false;
    }
    return true;
  }

  void sort_range(long lo, long hi, FILE *src, FILE *dst) {
    if (io_error) return;
    long n = hi - lo + 1;
    if (n <= capacity) {
      if (!read(src, lo, n, area)) return;
      std::qsort(area, size_t(n), size_t(size), cmp);
      if (!seek(dst, lo, size) || std::fwrite(area, size_t(size), size_t(n), dst) != size_t(n))
        io_error = true;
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

  const unsigned char *fetch(window &w, long index, long span, FILE *src) {
    if (index < w.base || index >= w.base + w.loaded) {
      w.base = w.first + ((index - w.first) / span) * span;
      w.loaded = std::min(span, w.last - w.base + 1);
      if (!read(src, w.base, w.loaded, w.buf)) return nullptr;
    }
    return w.buf + (index - w.base) * size;
  }

  void merge(long lo, long mid, long hi, FILE *src, FILE *dst) {
    if (io_error) return;
    long span = capacity / 2;
    window left{area, lo, mid};
    window right{area + span * size, mid + 1, hi};
    if (!seek(dst, lo, size)) {
      io_error = true;
      return;
    }
    long i = lo, j = mid + 1;
    auto put = [&](const unsigned char *rec) {
      if (std::fwrite(rec, size_t(size), 1, dst) != 1) io_error = true;
    };
    while (i <= mid && j <= hi && !io_error) {
      const unsigned char *a = fetch(left, i, span, src);
      const unsigned char *b = fetch(right, j, span, src);
      if (!a || !b) return;
      int c = cmp(a, b);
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
  }
};

bool copy_file(FILE *from, FILE *to) {
  std::rewind(from);
  std::rewind(to);
  unsigned char buf[kCopyChunk];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, from)) > 0)
    if (std::fwrite(buf, 1, n, to) != n) return false;
  std::fflush(to);
  std::rewind(from);
  std::rewind(to);
  return true;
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
  if (count <= 1 || size <= 0) return 0;
  char name[256];
  FILE *copy = trn_tmp_create(name);
  if (!copy) {
    trn_set_error(TRN_E_FILE);
    return -1;
  }
  int rc = 0;
  if (!copy_file(f, copy)) {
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
      merge_sort ms{size, capacity, area, cmp};
      ms.sort_range(0, count - 1, copy, f);
      if (ms.io_error) {
        rc = -1;
        trn_set_error(TRN_E_FILE);
      }
    }
    trn_eng_free(area);
  }
  std::fclose(copy);
  trn_file_remove(name);
  std::fflush(f);
  return rc;
}

int trn_sort_begin() {
  g_sort.work = trn_tmp_create(g_sort.name);
  g_sort.cursor = nullptr;
  g_sort.key_size = 0;
  g_sort.records = 0;
  if (!g_sort.work) {
    trn_set_error(TRN_E_FILE);
    return -1;
  }
  return 0;
}

int trn_sort_add(const unsigned char *row, int row_len, int32_t offset, const trn_cursor *c) {
  if (!g_sort.work || !c) {
    trn_set_error(TRN_E_NOSTREAM);
    return -1;
  }
  g_sort.cursor = c;
  try {
    if (g_sort.keys.size() < size_t(row_len)) g_sort.keys.resize(size_t(row_len));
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
  std::fwrite(g_sort.keys.data(), 1, size_t(at), g_sort.work);
  std::fwrite(&offset, sizeof offset, 1, g_sort.work);
  ++g_sort.records;
  return 0;
}

int trn_sort_compare(const void *pa, const void *pb) {
  const auto *a = static_cast<const unsigned char *>(pa);
  const auto *b = static_cast<const unsigned char *>(pb);
  const trn_cursor *c = g_sort.cursor;
  if (!c) return 0;
  int at = 0;
  for (int i = 0; i < c->nsort; ++i) {
    const trn_sort_key &k = c->keys[i];
    if (k.direction == 0) continue;
    int16_t ia, ib;
    trn_dec_short(&ia, a + at + k.width);
    trn_dec_short(&ib, b + at + k.width);
    int r = 0;
    if (ia == -1 && ib == -1) r = 0;
    else if (ia == -1) r = -1;
    else if (ib == -1) r = 1;
    else if (k.cmp) r = k.cmp(a + at, b + at, k.width);
    if (r) return k.direction < 0 ? -r : r;
    at += k.width + 2;
  }
  return 0;
}

int trn_sort_run() {
  if (!g_sort.work) return -1;
  std::fflush(g_sort.work);
  int rc = trn_file_sort(g_sort.work, g_sort.key_size + 4, g_sort.records, trn_sort_compare);
  std::rewind(g_sort.work);
  return rc;
}

int trn_sort_next(int, int32_t *offset) {
  if (!g_sort.work || g_sort.key_size == 0) return 0;
  if (g_sort.keys.size() < size_t(g_sort.key_size)) return 0;
  if (std::fread(g_sort.keys.data(), 1, size_t(g_sort.key_size), g_sort.work) != size_t(g_sort.key_size))
    return 0;
  if (std::fread(offset, sizeof *offset, 1, g_sort.work) != 1) return 0;
  return 1;
}

void trn_sort_end() {
  if (g_sort.work) {
    std::fclose(g_sort.work);
    trn_file_remove(g_sort.name);
  }
  g_sort.work = nullptr;
  g_sort.name[0] = '\0';
  g_sort.cursor = nullptr;
  g_sort.key_size = 0;
  g_sort.records = 0;
}

void trn_sort_reset() {
  trn_sort_end();
  std::vector<unsigned char>().swap(g_sort.keys);
}
