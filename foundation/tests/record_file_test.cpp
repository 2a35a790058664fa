/*
 * Checks how record files are written and read back, at the level of single bytes. Most tests
 * build a stream in memory, write a file header or records to it, and then compare the raw bytes
 * or rewind and parse them again; damaged or unusual input is instead laid out by hand and wrapped
 * in a read-only stream. A record is begun, filled and counted, then ended, and its length is
 * settled by that last step. The final tests cover the file types: their extensions, how they
 * match a requested type, and the names of temporary files.
 */
#include <gtest/gtest.h>

#include "foundation/hooks/report_writer.h"
#include "foundation/hooks/splitter.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/streams/bigendian.h"
#include "foundation/streams/record_file.h"
#include "foundation/streams/streams.h"

namespace {

// Reads from the start whatever the position was, and leaves the stream at its end, so a caller
// that wants to parse afterwards must seek back to 0. A read error ends the loop just as the end
// of the data does.
std::vector<unsigned char> contents(cfile *s) {
  std::vector<unsigned char> out;
  cf_seek(s, 0, SEEK_SET);
  unsigned char b[4096];
  int r;
  while ((r = cf_read(s, b, sizeof b)) > 0) out.insert(out.end(), b, b + r);
  return out;
}

// A read-only stream over bytes the test keeps alive.
struct Bytes {
  std::vector<unsigned char> data;
  cfile *s = nullptr;
  explicit Bytes(std::vector<unsigned char> d) : data(std::move(d)) {
    // Opened in the body, after the bytes have moved into the member, so that the stream points at
    // the buffer this object owns. The destructor closes it before that buffer goes.
    s = cf_open_memory_data(data.data(), static_cast<int>(data.size()));
  }
  ~Bytes() {
    if (s) cf_close(s, 0);
  }
};

TEST(Records, FileHeaderWrittenAndReadBack) {
  cfile *s = cf_open_memory();
  cf_file_header fh{CF_PRODUCT_VERSION, 513, CF_TYPE_LIBRARY, 4};
  ASSERT_EQ(cf_write_file_header(s, &fh), 0);
  ASSERT_EQ(cf_write_end_mark(s, -1), 0);
  // All numbers are big-endian: the header is 12 bytes long, 0x0754 is the product version and 513
  // is stored last as 0x02 0x01. The second row is the end mark, a record of 6 bytes with no body.
  const std::vector<unsigned char> want = {'Q', 'V', 0, 12, 0, 0, 0x07, 0x54, 6, 4, 0x02, 0x01,
                                           0xFF, 0, 0, 6, 0, 0};
  EXPECT_EQ(contents(s), want);
  cf_seek(s, 0, SEEK_SET);
  cf_file_header back{};
  ASSERT_EQ(cf_read_file_header(s, &back), 0);
  EXPECT_EQ(back.product_version, CF_PRODUCT_VERSION);
  EXPECT_EQ(back.format_version, 513);
  EXPECT_EQ(back.file_type, CF_TYPE_LIBRARY);
  EXPECT_EQ(back.lock_mode, 4);
  cf_record_header h;
  ASSERT_EQ(cf_read_header(s, &h), 0);
  EXPECT_EQ(h.type, CF_END_RECORD);
  EXPECT_EQ(h.length, 6);
  cf_close(s, 0);
}

// The header's own length field decides how much is read. A short body leaves the format version
// wholly or partly zero, as with 11 bytes, where 0x02 becomes 0x0200; a long one is skipped, so
// that reading goes on at the next record.
TEST(Records, FileHeaderVariants) {
  struct Case {
    std::vector<unsigned char> bytes;
    int result;
    int product, format, type, lock;
    long end;  // position after the read
  };
  std::vector<unsigned char> big = {'Q', 'V', 0x01, 0x04, 0, 0, 0x07, 0x54, 9, 0, 0, 1};
  big.resize(260, 0);
  std::vector<unsigned char> twenty = {'Q', 'V', 0, 20, 0, 0, 0x06, 0x01, 5, 1, 0x01, 0x00};
  // Six bytes beyond the claimed 20 show that the reader stops at the length and not at the end of
  // the data.
  twenty.resize(26, 0xEE);
  const Case cases[] = {
      {{'Q', 'D', 0, 12, 0, 0, 0x05, 0x10, 0, 0, 0, 7}, 0, 0x0510, 7, 0, 2, 12},      // QD: lock mode 2
      {{'Q', 'V', 0, 10, 0, 0, 0x07, 0x54, 12, 3}, 0, 1876, 0, 12, 3, 10},            // 4-byte body
      {twenty, 0, 0x0601, 256, 5, 1, 20},                                             // longer body skipped
      {{'Q', 'V', 0, 11, 0, 0, 0x07, 0x54, 6, 0, 0x02}, 0, 1876, 0x0200, 6, 0, 11},   // 5-byte body: high byte only
      {big, -1, 0, 0, 0, 0, 0},                                                       // over 256 bytes
      {{0x05, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 0}, -1, 0, 0, 0, 0, 0},                  // not a file header
      {{'Q', 'V', 0, 12, 0, 0, 0x07}, -1, 0, 0, 0, 0, 0},                             // truncated
  };
  for (const auto &c : cases) {
    Bytes b(c.bytes);
    cf_file_header fh{};
    EXPECT_EQ(cf_read_file_header(b.s, &fh), c.result) << c.bytes.size();
    // After a refusal the fields are not looked at, so those rows hold zeros as fillers.
    if (c.result != 0) continue;
    EXPECT_EQ(fh.product_version, c.product);
    EXPECT_EQ(fh.format_version, c.format);
    EXPECT_EQ(fh.file_type, c.type);
    EXPECT_EQ(fh.lock_mode, c.lock);
    EXPECT_EQ(cf_seek(b.s, 0, SEEK_CUR), c.end);
  }
  // Rewriting a QD header gives QV.
  cfile *s = cf_open_memory();
  cf_file_header fh{0x0510, 0, 0, 2};
  cf_write_file_header(s, &fh);
  EXPECT_EQ(contents(s)[1], 'V');
  cf_close(s, 0);
}

// Ending a record that got no bytes and no items takes the stream back to where it began. The
// record after it therefore starts at offset 0, with length 8: 6 for the header and 2 for the
// body.
TEST(Records, EmptyRecordIsDropped) {
  cfile *s = cf_open_memory();
  cf_record_header h{};
  h.short_form = 1;
  h.type = 40;
  ASSERT_EQ(cf_begin_record(s, &h), 0);
  ASSERT_EQ(cf_end_record(s, &h), 0);
  EXPECT_EQ(cf_seek(s, 0, SEEK_CUR), 0);
  cf_record_header g{};
  g.short_form = 1;
  g.type = 41;
  g.subtype = 2;
  cf_begin_record(s, &g);
  cf_write_u16(s, 0xABCD);
  cf_count_item(s, &g);
  ASSERT_EQ(cf_end_record(s, &g), 0);
  cf_write_end_mark(s, -1);
  const std::vector<unsigned char> want = {41, 2, 0, 8, 0, 1, 0xAB, 0xCD, 0xFF, 0, 0, 6, 0, 0};
  EXPECT_EQ(contents(s), want);
  cf_close(s, 0);
}

// A short record's length has 16 bits and counts the 6-byte header. At most 65 items of 1000 bytes
// fit (65006; one more gives 66006), so 200 items need four records and three splits.
TEST(Records, SplitKeepsShortRecordsUnder64K) {
  cfile *s = cf_open_memory();
  cf_record_header h{};
  h.short_form = 1;
  h.type = 20;
  h.subtype = 3;
  cf_begin_record(s, &h);
  std::vector<unsigned char> item(1000, 0x11);
  int splits = 0;
  for (int i = 0; i < 200; ++i) {
    // Must come before the write, with the size about to be added, so that the item lands whole in
    // the new record when the old one is full.
    splits += cf_split_record(s, &h, 1000);
    ASSERT_EQ(cf_write(s, item.data(), 1000), 1000);
    cf_count_item(s, &h);
  }
  ASSERT_EQ(cf_end_record(s, &h), 0);
  cf_write_end_mark(s, -1);
  EXPECT_EQ(splits, 3);
  cf_seek(s, 0, SEEK_SET);
  int items = 0, records = 0;
  for (;;) {
    cf_record_header r;
    ASSERT_EQ(cf_read_header(s, &r), 0);
    ASSERT_EQ(cf_error(s), 0);
    if (r.type == CF_END_RECORD) break;
    EXPECT_EQ(r.type, 20);
    EXPECT_EQ(r.subtype, 3);
    EXPECT_LT(r.length, 65536);
    EXPECT_EQ(r.length, 6 + 1000L * r.count);
    items += r.count;
    ++records;
    // Lengths count from the first byte of the header, so start plus length is the next header.
    cf_seek(s, r.start + r.length, SEEK_SET);
  }
  EXPECT_EQ(items, 200);
  EXPECT_EQ(records, 4);
  cf_close(s, 0);
}

// Nothing splits the record here, and 70006 bytes do not fit the 16-bit length, so the failure
// appears at the end call.
TEST(Records, ShortRecordThatOverflowsCannotBeEnded) {
  cfile *s = cf_open_memory();
  cf_record_header h{};
  h.short_form = 1;
  h.type = 1;
  cf_begin_record(s, &h);
  cf_fill(s, 70000, 1, 0);
  EXPECT_EQ(cf_end_record(s, &h), -1);
  cf_close(s, 0);
}

TEST(Records, LongFormHoldsMoreThan64K) {
  cfile *s = cf_open_memory();
  cf_record_header h{};
  h.short_form = 0;
  h.type = 30;
  cf_begin_record(s, &h);
  cf_fill(s, 100000, 1, 0x22);
  h.count = 7;
  ASSERT_EQ(cf_end_record(s, &h), 0);
  cf_write_end_mark(s, -1);
  cf_seek(s, 0, SEEK_SET);
  cf_record_header r;
  ASSERT_EQ(cf_read_header(s, &r), 0);
  EXPECT_EQ(r.short_form, 0);
  // 100000 bytes of body and the 12-byte long header. The read stops at offset 12, where the body
  // begins.
  EXPECT_EQ(r.length, 100012);
  EXPECT_EQ(r.count, 7);
  EXPECT_EQ(cf_seek(s, 0, SEEK_CUR), 12);
  cf_close(s, 0);
}

// A zero in the 16-bit length announces the long form, whose real length follows the count. Each
// row claims a length that cannot be true, such as 0x1000 in 6 bytes of data, and the error stays
// on the stream.
TEST(Records, DamagedLengthsMarkTheStream) {
  const std::vector<std::vector<unsigned char>> bad = {
      {7, 0, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0},  // long form of 12 bytes or less
      {7, 0, 0, 3, 0, 0},                     // shorter than its header
      {7, 0, 0x10, 0x00, 0, 0},               // longer than the data
      {7, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0},
  };
  for (const auto &bytes : bad) {
    Bytes b(bytes);
    cf_record_header h;
    EXPECT_EQ(cf_read_header(b.s, &h), -1);  // the reader is told at once
    EXPECT_EQ(cf_error(b.s), EIO);
    unsigned char x;
    EXPECT_EQ(cf_read(b.s, &x, 1), -1);  // the next call fails
  }
  Bytes t({7, 0, 0});
  cf_record_header h;
  EXPECT_EQ(cf_read_header(t.s, &h), -1);
}

TEST(Records, TypeExtensionsAndMatches) {
  EXPECT_STREQ(cf_type_extension(0), "scr");
  EXPECT_STREQ(cf_type_extension(6), "lib");
  EXPECT_STREQ(cf_type_extension(11), "vorl");
  EXPECT_STREQ(cf_type_extension(12), "mnu");
  EXPECT_STREQ(cf_type_extension(13), "rpt");
  EXPECT_STREQ(cf_type_extension(18), "svr");
  EXPECT_STREQ(cf_type_extension(253), "asc");
  EXPECT_STREQ(cf_type_extension(5), "bin");
  EXPECT_STREQ(cf_type_extension(99), "bin");

  // Sets both hooks on each call, so no state is left from the call before. The stubs do nothing;
  // what counts is whether a pointer is set.
  auto set_screen_hooks = [](bool report_writer, bool splitter) {
    rw_hook_fn rw = [](int, int, void *) { return 0; };
    splitter_hook_fn sp = [](int, int, void *) { return 0; };
    rw_hook = report_writer ? rw : nullptr;
    splitter_hook = splitter ? sp : nullptr;
  };
  // Type 19 answers to 0 while the splitter hook is set and to -2 while it is not; type 13 does
  // the same with the report writer's hook.
  set_screen_hooks(false, false);
  EXPECT_EQ(cf_type_matches(19, 0), 0);
  EXPECT_EQ(cf_type_matches(19, -2), 1);
  EXPECT_EQ(cf_type_matches(13, 0), 0);
  set_screen_hooks(false, true);
  EXPECT_EQ(cf_type_matches(19, 0), 1);
  EXPECT_EQ(cf_type_matches(19, -2), 0);
  EXPECT_EQ(cf_type_matches(13, -2), 1);
  set_screen_hooks(true, false);
  EXPECT_EQ(cf_type_matches(13, 0), 1);
  EXPECT_EQ(cf_type_matches(13, -2), 0);
  // The hooks are globals that outlive this test, so they end up null.
  set_screen_hooks(false, false);
  EXPECT_EQ(cf_type_matches(18, 0), 0);
  EXPECT_EQ(cf_type_matches(18, -2), 1);
  for (int t : {0, 11, 12}) EXPECT_EQ(cf_type_matches(t, -2), 0);
  EXPECT_EQ(cf_type_matches(5, -1), 1);
  EXPECT_EQ(cf_type_matches(5, 7), 0);
  EXPECT_EQ(cf_type_matches(12, 12), 1);
}

TEST(Records, TempNameCarriesTheTypeExtension) {
  char out[261];
  ASSERT_NE(cf_temp_name(out, CF_TYPE_MENU), nullptr);
  std::string n(out);
  EXPECT_EQ(n.substr(n.size() - 4), ".mnu");
  // Without a separator find_last_of gives npos, and adding 1 wraps to 0, so a bare file name is
  // compared from its start.
  EXPECT_EQ(n.substr(n.find_last_of("/\\") + 1, 3), "Wek");
}

}  // namespace
