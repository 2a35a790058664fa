// Portable encodings, row images, the external sort and saved positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dbms/sqlengine/encodings.h"
#include "dbms/sqlengine/external_sort.h"
#include "dbms/sqlengine/temp_files.h"

namespace {

using bytes = std::vector<unsigned char>;

// Copies the bytes out, because the next encoder call writes over the shared buffer. A refused
// value gives a null pointer, which becomes an empty vector and so fails a comparison instead of
// crashing the test.
bytes take(const unsigned char *p, int n) { return p ? bytes(p, p + n) : bytes{}; }

// The error code and the sort's rows outlive a single call, so the state is reset on both sides of
// every test and a test may leave some of it behind.
class Forms : public ::testing::Test {
 protected:
  void SetUp() override { trn_engine_reset(); }
  void TearDown() override {
    trn_sort_reset();
    trn_engine_reset();
  }
};

TEST_F(Forms, ShortAndLongExamples) {
  // The sign is the top bit and the rest is the plain magnitude, high byte first, not two's
  // complement: 1000 is 03 E8, and -1000 only adds 80 to the first byte, giving 83 E8.
  struct { int v; bytes b; } shorts[] = {
      {1000, {0x03, 0xE8}}, {-1000, {0x83, 0xE8}}, {-1, {0x80, 0x01}},
      {1024, {0x04, 0x00}}, {0, {0, 0}}, {32767, {0x7F, 0xFF}},
  };
  // Every encoder answers with the one shared buffer.
  EXPECT_EQ(trn_enc_short(1), trn_enc_buffer());
  EXPECT_EQ(trn_enc_long(1), trn_enc_buffer());
  EXPECT_EQ(trn_enc_float(1.0), trn_enc_buffer());
  for (auto &c : shorts) {
    EXPECT_EQ(take(trn_enc_short(c.v), 2), c.b) << c.v;
    int32_t back;
    trn_dec_short_int(&back, c.b.data());
    EXPECT_EQ(back, c.v);
  }
  struct { int32_t v; bytes b; } longs[] = {
      {64, {0, 0, 0, 0x40}}, {2048, {0, 0, 0x08, 0}}, {-5, {0x80, 0, 0, 0x05}},
      {100000, {0x00, 0x01, 0x86, 0xA0}}, {0, {0, 0, 0, 0}},
      {2147483647, {0x7F, 0xFF, 0xFF, 0xFF}},
  };
  for (auto &c : longs) {
    EXPECT_EQ(take(trn_enc_long(c.v), 4), c.b) << c.v;
    int32_t back;
    trn_dec_long(&back, c.b.data());
    EXPECT_EQ(back, c.v);
  }
}

TEST_F(Forms, UnstorableExtremesAreRefused) {
  // A magnitude of 32768 needs all sixteen bits and leaves none for the sign, so this value has no
  // stored form. The refusal is a null pointer plus error 29.
  EXPECT_EQ(trn_enc_smallint(-32768), nullptr);
  EXPECT_EQ(trn_error(), 29);
  // Cleared by hand so that the next check proves that its own call set the error, not an earlier
  // one.
  trn_set_error(0);
  EXPECT_EQ(trn_enc_smallint(40000), nullptr);
  EXPECT_EQ(trn_error(), 29);
  trn_set_error(0);
  EXPECT_NE(trn_enc_smallint(-32767), nullptr);
  EXPECT_EQ(trn_enc_integer(INT32_MIN), nullptr);
  EXPECT_EQ(trn_error(), 29);
  trn_set_error(0);
  // The largest magnitude that fits: 0x7FFFFFFF with the sign bit on top fills every byte with FF.
  EXPECT_EQ(take(trn_enc_integer(-2147483647), 4), (bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(Forms, FloatExamplesAndRoundTrip) {
  // After the sign bit comes a 16-bit field holding the power of two plus 0x8001, then the
  // fraction without its leading one. 100.0 is 1.5625 times 2 to the 6th, so the field is 0x8007:
  // it fills 40 03 and the top bit of C8, whose other bits 1001000 are .5625. Zero of either sign
  // is all zero bytes.
  struct { double v; bytes b; } cases[] = {
      {1.0, {0x40, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {-2.5, {0xC0, 0x01, 0x20, 0, 0, 0, 0, 0, 0, 0}},
      {100.0, {0x40, 0x03, 0xC8, 0, 0, 0, 0, 0, 0, 0}},
      {0.1, {0x3F, 0xFE, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xD0, 0x00}},
      {0.0, bytes(10, 0)},
      {-0.0, bytes(10, 0)},
  };
  for (auto &c : cases) {
    EXPECT_EQ(take(trn_enc_float(c.v), 10), c.b) << c.v;
    double back;
    trn_dec_float(&back, c.b.data());
    EXPECT_EQ(back, c.v);
  }
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, 8);
    if (!std::isfinite(d)) continue;
    bytes b = take(trn_enc_float(d), 10);
    // One sign bit, 16 exponent bits and 52 fraction bits make 69, which fit in nine bytes, so the
    // tenth stays zero.
    EXPECT_EQ(b[9], 0);
    double back;
    trn_dec_float(&back, b.data());
    ASSERT_EQ(back, d);
  }
  float f;
  trn_dec_real(&f, take(trn_enc_real(1.5f), 10).data());
  EXPECT_EQ(f, 1.5f);
}

TEST_F(Forms, DateExample) {
  // The fields run as in the C struct tm, seconds first and the month counted from 0. The image
  // goes from year down to second with the month counted from 1, so mon 5 becomes 06 and year 106
  // becomes 00 6A.
  trn_calendar c{56, 34, 12, 1, 5, 106, 3, 151, 0};
  EXPECT_EQ(take(trn_enc_date(&c), 7), (bytes{0x00, 0x6A, 0x06, 0x01, 0x0C, 0x22, 0x38}));
  trn_calendar back{};
  back.wday = 9;
  trn_dec_date(&back, bytes{0x00, 0x6A, 0x06, 0x01, 0x0C, 0x22, 0x38}.data());
  EXPECT_EQ(back.year, 106);
  EXPECT_EQ(back.mon, 5);
  EXPECT_EQ(back.sec, 56);
  EXPECT_EQ(back.wday, 9);  // not stored, left alone
}

// A table descriptor of (id integer, name char(8), qty smallint).
struct Table {
  trn_column_item cols[3]{};
  trn_table t{};
  Table(bool name_not_null = false) {
    std::strcpy(cols[0].name, "id");
    cols[0].type = TRN_INTEGER;
    cols[0].length = 4;
    std::strcpy(cols[1].name, "name");
    cols[1].type = TRN_CHAR;
    cols[1].length = 8;
    cols[1].not_null = name_not_null;
    std::strcpy(cols[2].name, "qty");
    cols[2].type = TRN_SMALLINT;
    cols[2].length = 2;
    t.ncols = 3;
    // Points into this same object, so a Table must be used in place; a copy would still refer to
    // the columns of the original.
    t.cols = cols;
  }
};

// Collects the values for one row, three at most. Only the address of a value is kept, so the
// variable must live as long as the list is used.
struct Items {
  trn_column_item items[3]{};
  trn_item_list list{0, items};
  void add(const char *name, void *value, int16_t ind = 0) {
    trn_column_item &it = items[list.count++];
    std::strcpy(it.name, name);
    it.value = value;
    it.indicator = ind;
  }
};

TEST_F(Forms, RowImageExample) {
  Table tab;
  Items in;
  int32_t id = 5;
  char name[] = "ab";
  in.add("id", &id);
  in.add("name", name);
  in.add("qty", nullptr, -1);
  int len = 0;
  unsigned char *row = trn_pack_row(&in.list, &tab.t, nullptr, &len);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(len, 21);
  EXPECT_EQ(trn_row_length(&tab.t), 21);
  // One leading byte, then each column's value followed by a two-byte indicator: id at 1, name at
  // 7, qty at 17, hence 1 + 6 + 10 + 4 = 21. The NULL qty has a zero value and the indicator -1,
  // stored as 80 01.
  bytes expect = {0x00, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x61, 0x62, 0, 0, 0,
                  0,    0,    0,    0x00, 0x00, 0x00, 0x00, 0x80, 0x01};
  EXPECT_EQ(take(row, len), expect);
}

TEST_F(Forms, RowPackingEdges) {
  Table tab(true);
  int32_t id = 1;
  char longname[] = "abcdefghij";
  int32_t qty = -32768;
  // Omitted nullable column stores zeros and the NULL indicator; long text fills the field.
  Items a;
  a.add("name", longname);
  a.add("id", &id);
  int len;
  unsigned char *row = trn_pack_row(&a.list, &tab.t, nullptr, &len);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(take(row + 7, 8), take(reinterpret_cast<unsigned char *>(longname), 8));
  EXPECT_EQ(take(row + 17, 4), (bytes{0, 0, 0x80, 0x01}));
  bytes old = take(row, len);
  // An update naming only qty keeps the other columns' bytes.
  Items b;
  int32_t q = 9;
  b.add("qty", &q);
  row = trn_pack_row(&b.list, &tab.t, old.data(), &len);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(take(row, 17), bytes(old.begin(), old.begin() + 17));
  EXPECT_EQ(take(row + 17, 4), (bytes{0, 9, 0, 0}));
  // NULL into NOT NULL: on insert when the column is missing, on update when given.
  Items c;
  c.add("id", &id);
  EXPECT_EQ(trn_pack_row(&c.list, &tab.t, nullptr, &len), nullptr);
  EXPECT_EQ(trn_error(), 45);
  trn_set_error(0);
  // The same list passes once there is an old row, since the column it leaves out takes its bytes
  // from there.
  EXPECT_NE(trn_pack_row(&c.list, &tab.t, old.data(), &len), nullptr);
  Items d;
  char dummy[] = "";
  d.add("name", dummy, -1);
  EXPECT_EQ(trn_pack_row(&d.list, &tab.t, old.data(), &len), nullptr);
  EXPECT_EQ(trn_error(), 45);
  trn_set_error(0);
  // The one smallint the short form cannot hold.
  Items e;
  e.add("name", longname);
  e.add("qty", &qty);
  EXPECT_EQ(trn_pack_row(&e.list, &tab.t, nullptr, &len), nullptr);
  EXPECT_EQ(trn_error(), 29);
}

TEST_F(Forms, DamagedDescriptorsAreRefused) {
  Table bad;
  bad.cols[1].type = 150;
  EXPECT_EQ(trn_row_length(&bad.t), 0);
  EXPECT_EQ(trn_error(), 18);
  trn_set_error(0);
  Table wide;
  wide.cols[1].length = 5000;
  EXPECT_EQ(trn_row_length(&wide.t), 0);
  EXPECT_EQ(trn_error(), 18);
}

TEST_F(Forms, ReadRowFromStream) {
  Table tab;
  char path[256];
  FILE *f = trn_tmp_create(path);
  ASSERT_NE(f, nullptr);
  bytes row(21, 0x11);
  std::fwrite(row.data(), 1, row.size(), f);
  // A second row cut off after 10 of its 21 bytes, to show that a partial read is an error and not
  // a short row.
  std::fwrite(row.data(), 1, 10, f);
  std::rewind(f);
  int len;
  EXPECT_EQ(take(trn_read_row(f, &tab.t, &len), 21), row);
  EXPECT_EQ(trn_read_row(f, &tab.t, &len), nullptr);  // only 10 bytes left
  EXPECT_EQ(trn_error(), 18);
  std::fclose(f);
  trn_file_remove(path);
}

TEST_F(Forms, TemporaryFilesAreNewEachTime) {
  char a[256], b[256];
  FILE *fa = trn_tmp_create(a);
  FILE *fb = trn_tmp_create(b);
  ASSERT_TRUE(fa && fb);
  EXPECT_STRNE(a, b);
  std::fclose(fa);
  std::fclose(fb);
  trn_file_remove(a);
  trn_file_remove(b);
  char *heap = trn_temp_name(nullptr);
  ASSERT_NE(heap, nullptr);
  EXPECT_GT(std::strlen(heap), 0u);
}

// ---------------------------------------------------------------- sorting

int cmp_int_records(const void *a, const void *b) {
  // Copied out because a record may lie at an address that is not aligned for an int32_t.
  // Comparing instead of subtracting avoids overflow for keys far apart.
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? -1 : x > y;
}

// Writes one record per key, sorts the file in place and returns the keys in their new order. The
// key takes the first four bytes and filler the rest, so record_size must be above 4.
std::vector<int32_t> sort_file(const std::vector<int32_t> &keys, int record_size) {
  char path[256];
  FILE *f = trn_tmp_create(path);
  std::vector<unsigned char> rec(size_t(record_size), 0xAB);
  for (int32_t k : keys) {
    std::memcpy(rec.data(), &k, 4);
    std::fwrite(rec.data(), 1, rec.size(), f);
  }
  EXPECT_EQ(trn_file_sort(f, record_size, long(keys.size()), cmp_int_records), 0);
  std::rewind(f);
  std::vector<int32_t> out;
  while (std::fread(rec.data(), 1, rec.size(), f) == rec.size()) {
    int32_t k;
    std::memcpy(&k, rec.data(), 4);
    out.push_back(k);
    EXPECT_EQ(rec.back(), 0xAB);
  }
  std::fclose(f);
  trn_file_remove(path);
  return out;
}

TEST_F(Forms, FileSortOrdersLargeFilesInItsBudget) {
  std::mt19937 rng(11);
  std::vector<int32_t> keys;
  for (int i = 0; i < 30000; ++i) keys.push_back(int32_t(rng() % 5000) - 2500);  // duplicates
  struct { std::vector<int32_t> in; int size; } cases[] = {
      {keys, 12},
      {std::vector<int32_t>(keys.rbegin(), keys.rend()), 12},
      {[&] { auto s = keys; std::sort(s.begin(), s.end()); return s; }(), 12},
      {std::vector<int32_t>(keys.begin(), keys.begin() + 300), 40000},  // capacity 2
      {std::vector<int32_t>(keys.begin(), keys.begin() + 10), 12},      // one in-memory pass
      {{5}, 12},
      {{}, 12},
  };
  for (auto &c : cases) {
    std::vector<int32_t> want = c.in;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sort_file(c.in, c.size), want) << c.in.size() << " records of " << c.size;
  }
}

// A cursor whose sort keys are (qty ascending, id descending) over the rows
// of the (id, name, qty) table.
struct SortCursor {
  trn_sort_key keys[3];
  trn_cursor c{};
  SortCursor() {
    // A key is a comparator, the column's offset and length in the row image, and a direction: 1
    // ascending, -1 descending. The name key has direction 0; the test gives all rows the same
    // name, so it cannot alter their order.
    keys[0] = trn_sort_key{trn_key_comparator(TRN_SMALLINT), 17, 2, 1};
    keys[1] = trn_sort_key{trn_key_comparator(TRN_CHAR), 7, 8, 0};
    keys[2] = trn_sort_key{trn_key_comparator(TRN_INTEGER), 1, 4, -1};
    c.nsort = 3;
    c.keys = keys;
  }
};

TEST_F(Forms, SortRecordsOrderByKeysWithNullsFirstAscending) {
  Table tab;
  SortCursor sc;
  ASSERT_EQ(trn_sort_begin(), 0);
  std::mt19937 rng(3);
  struct row { int32_t id; int32_t qty; bool null; int32_t offset; };
  std::vector<row> rows;
  for (int i = 0; i < 20000; ++i) {
    // The offset doubles as the row's identity: row 3 gets 63, and dividing by the length 21 gives
    // the index back after the sort.
    row r{int32_t(rng() % 1000), int32_t(rng() % 50) - 25, rng() % 10 == 0, i * 21};
    rows.push_back(r);
    Items it;
    char name[] = "n";
    it.add("id", &r.id);
    it.add("name", name);
    it.add("qty", &r.qty, r.null ? -1 : 0);
    int len;
    unsigned char *img = trn_pack_row(&it.list, &tab.t, nullptr, &len);
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(trn_sort_add(img, len, r.offset, &sc.c), 0);
  }
  ASSERT_EQ(trn_sort_run(), 0);
  std::vector<int32_t> got;
  int32_t off;
  while (trn_sort_next(21, &off)) got.push_back(off);
  trn_sort_end();
  ASSERT_EQ(got.size(), rows.size());
  // NULL qty comes before any value, and two NULLs are told apart by id alone, larger first.
  auto before = [](const row &a, const row &b) {
    if (a.null != b.null) return a.null;
    if (!a.null && a.qty != b.qty) return a.qty < b.qty;
    return a.id > b.id;
  };
  for (size_t i = 1; i < got.size(); ++i) {
    const row &a = rows[size_t(got[i - 1] / 21)];
    const row &b = rows[size_t(got[i] / 21)];
    // Checks only that no neighbours are reversed, because rows equal in both qty and id may come
    // out in either order.
    ASSERT_FALSE(before(b, a)) << "at " << i;
  }
}

TEST_F(Forms, SavedPositionsRestoreTheCursor) {
  unsigned char image[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  trn_current_row cur{nullptr, 1024 + 6, 8, image};
  trn_cursor c{};
  c.row = &cur;
  c.page = 1024;
  c.consumed = 1;
  c.slot_count = 5;
  trn_saved_pos *p = trn_pos_save(&c);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(trn_pos_is_current(p), 1);
  c.consumed = 3;
  cur.offset = 2000;
  image[0] = 99;
  EXPECT_EQ(trn_pos_is_current(p), 0);
  trn_saved_pos *q = trn_pos_save(&c);
  EXPECT_EQ(c.saved, q);
  trn_pos_restore(p);
  EXPECT_EQ(c.consumed, 1);
  EXPECT_EQ(cur.offset, 1024 + 6);
  EXPECT_EQ(image[0], 1);
  EXPECT_EQ(trn_pos_is_current(p), 1);
  EXPECT_EQ(trn_pos_is_current(nullptr), 0);
  trn_pos_free(p);
  EXPECT_EQ(c.saved, q);
  // q was saved after p and headed the list with p behind it; freeing p unlinks it and leaves q in
  // place.
  EXPECT_EQ(q->next, nullptr);
  trn_pos_save(&c);
  trn_pos_free_all(&c);
  EXPECT_EQ(c.saved, nullptr);
}

}  // namespace
