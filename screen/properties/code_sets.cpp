// The code-set tables, built at compile time from the characters of
// code_sets.txt: the shared UTF-8 sequences, each set's upper half and its
// reverse table.
#include "screen/properties/code_sets.h"

#include <algorithm>

namespace {

// Builds, at compile time, the tables that turn bytes of the code sets into UTF-8 and back. The
// characters of all sets are merged into two sorted lists without duplicates, by sequence length,
// and each set's upper half stores indexes into them. For the way back, each set's sequences are
// grouped by everything but their last byte, and each group becomes a row over a span of result
// bytes. At run time a set is looked up by id and its map is passed to the two conversion
// functions.
struct CharRow {
  int id;
  uint16_t chars[128];  // bytes 0x80-0xFF
};

constexpr CharRow kChars[] = {
#include "code_set_chars.inc"
};
constexpr int kSets = static_cast<int>(sizeof kChars / sizeof kChars[0]);
static_assert(kSets == CODESET_COUNT, "code_sets.txt names 30 code sets");

constexpr int kAll = kSets * 128;

// Characters of one length of UTF-8 (2 or 3 bytes), distinct and ascending.
constexpr bool of_length(uint16_t c, int length) { return length == 2 ? c >= 0x80 && c < 0x800 : c >= 0x800; }

constexpr std::array<uint16_t, kAll> sorted_chars(int length) {
  std::array<uint16_t, kAll> all{};
  int n = 0;
  for (const CharRow &r : kChars)
    for (uint16_t c : r.chars)
      if (of_length(c, length)) all[n++] = c;
  // The array has a fixed size, so unused slots get a value that sorts to the end and marks where
  // the scans stop.
  for (int i = n; i < kAll; ++i) all[i] = 0xFFFF;  // no code set has U+FFFF
  std::sort(all.begin(), all.end());
  return all;
}

// Counted separately because distinct needs its array size as a template argument.
constexpr int distinct_count(int length) {
  const auto all = sorted_chars(length);
  int n = 0;
  for (int i = 0; i < kAll && all[i] != 0xFFFF; ++i)
    if (i == 0 || all[i] != all[i - 1]) ++n;
  return n;
}

template <int N>
constexpr std::array<uint16_t, N> distinct(int length) {
  const auto all = sorted_chars(length);
  std::array<uint16_t, N> out{};
  int n = 0;
  for (int i = 0; i < kAll && all[i] != 0xFFFF; ++i)
    if (i == 0 || all[i] != all[i - 1]) out[n++] = all[i];
  return out;
}

constexpr int kTwoCount = distinct_count(2), kThreeCount = distinct_count(3);
constexpr auto kTwoChars = distinct<kTwoCount>(2);
constexpr auto kThreeChars = distinct<kThreeCount>(3);
// Three-byte indexes are added to the flag value, so they must stay below it or the flag bit would
// be disturbed. Two-byte characters number at most 1920, which cannot reach it.
static_assert(kThreeCount < CODESET_UTF8_THREE);

template <size_t N>
constexpr int index_of(const std::array<uint16_t, N> &chars, uint16_t c) {
  // Gives the position of c only if the list holds it; a missing character is not reported.
  return static_cast<int>(std::lower_bound(chars.begin(), chars.end(), c) - chars.begin());
}

struct Seq {
  uint8_t b[3];
  int length;
};

// For example, 0xE9 becomes C3 A9 and 0x20AC becomes E2 82 AC.
constexpr Seq utf8_of(uint16_t c) {
  if (c < 0x800) return {{static_cast<uint8_t>(0xC0 | (c >> 6)), static_cast<uint8_t>(0x80 | (c & 0x3F)), 0}, 2};
  return {{static_cast<uint8_t>(0xE0 | (c >> 12)), static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<uint8_t>(0x80 | (c & 0x3F))},
          3};
}

template <size_t N, int L>
constexpr std::array<std::array<uint8_t, L>, N> sequences(const std::array<uint16_t, N> &chars) {
  std::array<std::array<uint8_t, L>, N> out{};
  for (size_t i = 0; i < N; ++i) {
    const Seq s = utf8_of(chars[i]);
    for (int k = 0; k < L; ++k) out[i][k] = s.b[k];
  }
  return out;
}

// The shared sequences the upper halves index.
constexpr auto kUtf8Two = sequences<kTwoCount, 2>(kTwoChars);
constexpr auto kUtf8Three = sequences<kThreeCount, 3>(kThreeChars);

constexpr std::array<std::array<uint16_t, 128>, kSets> build_upper() {
  std::array<std::array<uint16_t, 128>, kSets> out{};
  for (int s = 0; s < kSets; ++s)
    for (int b = 0; b < 128; ++b) {
      const uint16_t c = kChars[s].chars[b];
      out[s][b] = c < 0x800 ? static_cast<uint16_t>(index_of(kTwoChars, c))
                            : static_cast<uint16_t>(CODESET_UTF8_THREE + index_of(kThreeChars, c));
    }
  return out;
}
constexpr auto kUpper = build_upper();

// One sequence of a set: its key, its last byte and the set's byte.
struct Entry {
  uint32_t key;
  uint8_t last, byte;
};

constexpr std::array<Entry, 128> set_entries(int s) {
  std::array<Entry, 128> e{};
  for (int b = 0; b < 128; ++b) {
    const Seq q = utf8_of(kChars[s].chars[b]);
    // E2 82 AC gets key 0xE282 and last byte 0xAC; C3 A9 gets key 0xC3 and last byte 0xA9.
    const uint32_t key = q.length == 2 ? q.b[0] : (uint32_t(q.b[0]) << 8 | q.b[1]);
    e[b] = {key, q.b[q.length - 1], static_cast<uint8_t>(0x80 + b)};
  }
  // By key, last byte and the set's byte: a character given twice keeps its
  // first byte (build_reverse writes the first of equals last).
  std::sort(e.begin(), e.end(), [](const Entry &x, const Entry &y) {
    if (x.key != y.key) return x.key < y.key;
    return x.last != y.last ? x.last < y.last : x.byte < y.byte;
  });
  return e;
}

struct Totals {
  int rows = 0, bytes = 0;
};

// Must group exactly as build_reverse does, since these totals size its arrays.
constexpr Totals set_totals(int s) {
  const auto e = set_entries(s);
  Totals t;
  for (int i = 0; i < 128;) {
    int j = i;
    while (j < 128 && e[j].key == e[i].key) ++j;
    ++t.rows;
    // A span includes its gaps: last bytes 0xA0 and 0xA3 under one key take 4 bytes.
    t.bytes += e[j - 1].last - e[i].last + 1;
    i = j;
  }
  return t;
}

constexpr Totals all_totals() {
  Totals t;
  for (int s = 0; s < kSets; ++s) {
    const Totals one = set_totals(s);
    t.rows += one.rows;
    t.bytes += one.bytes;
  }
  return t;
}
constexpr Totals kTotals = all_totals();

struct Reverse {
  std::array<codeset_reverse_row, kTotals.rows> rows{};
  std::array<uint8_t, kTotals.bytes> bytes{};
  // The extra element holds the end position, so a set's row count is the next start minus its
  // own, for the last set too.
  std::array<int, kSets + 1> row_start{}, byte_start{};
};

constexpr Reverse build_reverse() {
  Reverse r;
  int row = 0, byte = 0;
  for (int s = 0; s < kSets; ++s) {
    r.row_start[s] = row;
    r.byte_start[s] = byte;
    const auto e = set_entries(s);
    for (int i = 0; i < 128;) {
      int j = i;
      while (j < 128 && e[j].key == e[i].key) ++j;
      const uint8_t low = e[i].last, high = e[j - 1].last;
      // Offsets count from the set's own first byte, matching the reverse_bytes pointer that
      // build_table sets.
      const int offset = byte - r.byte_start[s];
      r.rows[row++] = {e[i].key, static_cast<uint16_t>(offset), low, high};
      // Gaps in the span keep their initial 0, which codeset_byte_of reports as no byte.
      for (int k = j - 1; k >= i; --k) r.bytes[byte + e[k].last - low] = e[k].byte;  // the first byte wins
      byte += high - low + 1;
      i = j;
    }
  }
  r.row_start[kSets] = row;
  r.byte_start[kSets] = byte;
  return r;
}
constexpr Reverse kReverse = build_reverse();

constexpr std::array<codeset_table_row, kSets> build_table() {
  std::array<codeset_table_row, kSets> t{};
  for (int s = 0; s < kSets; ++s)
    t[s] = {{kUpper[s].data(), kReverse.row_start[s + 1] - kReverse.row_start[s],
             kReverse.rows.data() + kReverse.row_start[s], kReverse.bytes.data() + kReverse.byte_start[s]},
            kChars[s].id};
  return t;
}

bool is_cont(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

// The extern declaration in the header gives this constant external linkage; without it, constexpr
// would keep it local to this translation unit.
constexpr std::array<codeset_table_row, CODESET_COUNT> codeset_table = build_table();

extern "C" {

const codeset_map *codeset_map_of(int id) {
  for (const codeset_table_row &r : codeset_table)
    if (r.id == id) return &r.map;
  return nullptr;
}

// b must be 128 or more, since it is used less 128 as an index. No terminator is written to out.
int codeset_byte_utf8(const codeset_map *map, unsigned char b, char *out) {
  const uint16_t e = map->upper[b - 128];
  if (e & CODESET_UTF8_THREE) {
    const auto &s = kUtf8Three[e - CODESET_UTF8_THREE];
    for (int k = 0; k < 3; ++k) out[k] = static_cast<char>(s[k]);
    return 3;
  }
  out[0] = static_cast<char>(kUtf8Two[e][0]);
  out[1] = static_cast<char>(kUtf8Two[e][1]);
  return 2;
}

int codeset_byte_of(const codeset_map *map, const unsigned char *p, int *used) {
  const unsigned char lead = p[0];
  *used = 1;
  if (lead < 0x80) return lead;
  // Stray continuation bytes and the leads C0 and C1 expect no followers and so count as broken.
  int more = lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 ? (lead <= 0xF7 ? 3 : 4) : 0;
  int have = 0;
  while (have < more && is_cont(p[1 + have])) ++have;
  *used = 1 + have;
  // Tested before completeness, so a cut-off long sequence is also left out rather than filled.
  if (more >= 3) return -2;
  // Only the continuation bytes found are consumed: for E2 82 followed by 'A', *used is 2 and 'A'
  // is read next. A terminator is not a continuation byte, so the scan cannot pass the end of the
  // text.
  if (more == 0 || have < more) return -1;
  const uint32_t key = more == 1 ? lead : (uint32_t(lead) << 8 | p[1]);
  const unsigned char last = p[more];
  const codeset_reverse_row *end = map->reverse + map->reverse_count;
  const codeset_reverse_row *row =
      std::lower_bound(map->reverse, end, key, [](const codeset_reverse_row &r, uint32_t k) { return r.key < k; });
  // lower_bound may land on a larger key, so the key is compared again; the range check keeps the
  // index inside this row's span.
  if (row == end || row->key != key || last < row->low || last > row->high) return -1;
  const uint8_t b = map->reverse_bytes[row->offset + last - row->low];
  return b ? b : -1;
}

}  // extern "C"
