/*
 * Exercises the cf_ stream calls over memory, disk files and wrapped stdio files, along with the
 * lio_ helpers that store and fetch integers in plain byte buffers. A typical test opens a stream,
 * writes known bytes, moves back, reads them again and closes it. Reads and writes share one
 * position, so the seeks between them matter. A failed call can leave a pending error that blocks
 * later calls, which is why tests clear it before going on. Disk tests work in a temporary
 * directory, and lock tests ask a helper process what an outsider can lock.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "foundation/streams/bigendian.h"
#include "foundation/streams/memory_buffer.h"
#include "foundation/streams/streams.h"
#include "foundation/tests/support/test_support.h"

namespace {

// Byte i is (i * 31 + seed) mod 256: seed 1 gives 1, 32, 63 and so on. The same seed always gives
// the same start whatever the length, and since 31 is odd the values repeat only after 256 bytes,
// so shifted or swapped blocks show up in a comparison.
std::vector<unsigned char> pattern(size_t n, unsigned seed = 1) {
  std::vector<unsigned char> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 31 + seed) & 0xFF);
  return v;
}

// Rewinds first, so the result is the whole stream wherever the position was. The loop stops on 0
// (end) or -1 (error), and afterwards the position is at the end, which later writes in some tests
// rely on.
std::vector<unsigned char> read_all(cfile *s) {
  std::vector<unsigned char> out;
  cf_seek(s, 0, SEEK_SET);
  unsigned char buf[5000];
  int r;
  while ((r = cf_read(s, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + r);
  return out;
}

// Whether another process can take the given lock on `file` right now.
int child_can_lock(const std::string &file, int state);

// gtest builds a new fixture for each test, so each gets its own directory and leaf names cannot
// clash between tests. The directory goes away with `tmp_`, after the test body has closed its
// streams.
class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TempDir leaves its path empty when it could not create the directory; a fatal failure here
    // keeps the test body from running with paths at the file system root.
    ASSERT_FALSE(tmp_.path().empty());
    dir_ = tmp_.path();
  }
  std::string path(const char *leaf) const { return dir_ + "/" + leaf; }
  fw::test::TempDir tmp_{"fwstream"};
  std::string dir_;
};

TEST(Streams, PendingErrorBlocksUntilCleared) {
  cfile *s = cf_open_memory();
  ASSERT_NE(s, nullptr);
  unsigned char b[4] = {1, 2, 3, 4};
  ASSERT_EQ(cf_write(s, b, 4), 4);
  // A read of zero bytes is refused as an invalid argument, which is a handy way to plant a
  // pending error without a real I/O failure.
  EXPECT_EQ(cf_read(s, b, 0), -1);
  EXPECT_EQ(cf_error(s), EINVAL);
  EXPECT_EQ(cf_read(s, b, 1), -1);
  EXPECT_EQ(cf_write(s, b, 1), -1);
  EXPECT_EQ(cf_seek(s, 0, SEEK_SET), -1);
  EXPECT_EQ(cf_size(s), -1);
  EXPECT_EQ(cf_flush(s), -1);
  // Without the error this query would give 0 on a memory stream, so the pending error is looked
  // at before whether the stream can be locked.
  EXPECT_EQ(cf_lock(s, LOCK_QUERY), -1);
  EXPECT_EQ(cf_clear_error(s), s);
  // Still the 4 bytes of the first write: the write refused while the error was pending added
  // nothing.
  EXPECT_EQ(cf_size(s), 4);
  EXPECT_EQ(cf_seek(s, 0, SEEK_SET), 0);
  EXPECT_EQ(cf_seek(s, -1, SEEK_SET), -1);
  EXPECT_EQ(cf_error(s), EINVAL);
  cf_clear_error(s);
  EXPECT_EQ(cf_seek(s, 0, 7), -1);
  cf_close(s, 0);
}

TEST(Streams, EndOfFileFlagSetByEmptyReadClearedBySeek) {
  cfile *s = cf_open_memory();
  cf_write_u8(s, 9);
  unsigned char b;
  // The position is already at the end after the write, but the flag reports a read that came back
  // empty, not the position.
  EXPECT_EQ(cf_eof(s), 0);
  EXPECT_EQ(cf_read(s, &b, 1), 0);
  EXPECT_EQ(cf_eof(s), 1);
  cf_seek(s, 0, SEEK_SET);
  EXPECT_EQ(cf_eof(s), 0);
  EXPECT_EQ(cf_read_u8(s), 9);
  // -1 lies outside the byte range 0 to 255, so the end can be told from data here; the 16-bit
  // read gives 0 instead.
  EXPECT_EQ(cf_read_u8(s), -1);
  cf_close(s, 0);
}

TEST(Streams, BigEndianIntegersRoundTrip) {
  cfile *s = cf_open_memory();
  EXPECT_EQ(cf_write_u16(s, 0x1234), 0);
  EXPECT_EQ(cf_write_u16(s, 0xFFFE), 0);
  EXPECT_EQ(cf_write_u32(s, 0x80000001u), 0);
  EXPECT_EQ(cf_write_u8(s, 0x1FF), 0);  // low 8 bits
  std::vector<unsigned char> raw = read_all(s);
  const std::vector<unsigned char> want = {0x12, 0x34, 0xFF, 0xFE, 0x80, 0x00, 0x00, 0x01, 0xFF};
  EXPECT_EQ(raw, want);
  cf_seek(s, 0, SEEK_SET);
  EXPECT_EQ(cf_read_u16(s), 0x1234);
  // The bytes FF FE are 65534 unsigned, and 65534 - 65536 = -2.
  EXPECT_EQ(cf_read_s16(s), -2);
  EXPECT_EQ(cf_read_s32(s), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(cf_read_u16(s), 0);  // one byte left: short read gives 0
  cf_close(s, 0);
}

TEST(Streams, LioPutLongStoresEveryValueAsItself) {
  const int32_t values[] = {0, 1, -1, 0x12345678, INT32_MAX, INT32_MIN};
  for (int32_t v : values) {
    // The value goes to offset 1, an unaligned place, and fills bytes 1 to 4; the 0xAA bytes on
    // both sides catch a store that runs over.
    unsigned char buf[6] = {0xAA, 0, 0, 0, 0, 0xAA};
    lio_put_long(buf, 1, v);
    EXPECT_EQ(lio_get_s32(buf, 1), v);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[5], 0xAA);
  }
  unsigned char buf[4];
  lio_put_long(buf, 0, INT32_MIN);
  EXPECT_EQ(buf[0], 0x80);
  EXPECT_EQ(buf[3], 0x00);
  // 0xFF85 is 65413, and 65413 - 65536 = -123, so the sign must be extended from 16 bits.
  unsigned char s16[2] = {0xFF, 0x85};
  EXPECT_EQ(lio_get_s16(s16, 0), -123);
}

TEST(Streams, MemorySegmentsAtTheirLimits) {
  for (size_t n : {size_t{65520}, size_t{65521}, size_t{300001}}) {
    cfile *s = cf_open_memory();
    auto data = pattern(n);
    ASSERT_EQ(cf_write(s, data.data(), static_cast<int>(n)), static_cast<int>(n));
    EXPECT_EQ(cf_size(s), static_cast<long>(n));
    EXPECT_EQ(read_all(s), data) << n;
    mem_buf *m = fw::streams::memory_stream_buffer(s);
    ASSERT_NE(m, nullptr);
    // Only the last segment may be partly filled; every one before it holds exactly MEM_SEGMENT
    // bytes.
    for (int i = 0; i + 1 < m->used; ++i) EXPECT_EQ(m->segs[i].size, MEM_SEGMENT);
    EXPECT_GE(m->capacity, static_cast<int>(n));
    cf_close(s, 0);
  }
}

TEST(Streams, MemoryGrowsInOddChunksAndZeroFillsGaps) {
  cfile *s = cf_open_memory();
  std::vector<unsigned char> expect;
  unsigned seed = 0;
  while (expect.size() < 200000) {
    // The remainder applies to `seed * 13` alone, so the sizes run 777, 790, 803 and so on, and
    // chunk ends fall at shifting places within the segments.
    auto chunk = pattern(777 + seed * 13 % 5000, seed);
    ASSERT_EQ(cf_write(s, chunk.data(), static_cast<int>(chunk.size())), static_cast<int>(chunk.size()));
    expect.insert(expect.end(), chunk.begin(), chunk.end());
    ++seed;
  }
  EXPECT_EQ(read_all(s), expect);
  // Shrink, then write past the end: the gap reads as zeros, not old bytes.
  ASSERT_EQ(cf_truncate(s, 10), 0);
  EXPECT_EQ(cf_size(s), 10);
  cf_seek(s, 100, SEEK_SET);
  cf_write_u8(s, 7);
  auto back = read_all(s);
  // One byte written at position 100 makes 101 bytes: 10 kept, 90 filled with zeros, and the new
  // one.
  ASSERT_EQ(back.size(), 101u);
  for (size_t i = 10; i < 100; ++i) ASSERT_EQ(back[i], 0) << i;
  EXPECT_EQ(back[100], 7);
  cf_close(s, 0);
}

TEST(Streams, MemoryOverCallerDataIsReadOnly) {
  auto data = pattern(2 * MEM_SEGMENT);
  cfile *s = cf_open_memory_data(data.data(), static_cast<int>(data.size()));
  ASSERT_NE(s, nullptr);
  mem_buf *m = fw::streams::memory_stream_buffer(s);
  // Data that fills two segments exactly still gets a third of size 0 at the end.
  EXPECT_EQ(m->used, 3);
  EXPECT_EQ(m->segs[2].size, 0);
  EXPECT_EQ(read_all(s), data);
  EXPECT_EQ(cf_mode(s), 0);
  unsigned char b = 1;
  EXPECT_EQ(cf_write(s, &b, 1), -1);
  EXPECT_EQ(cf_error(s), EINVAL);
  EXPECT_EQ(data[0], pattern(1)[0]);
  cf_clear_error(s);
  // Reopening cannot turn a stream over the caller's bytes into a writable one.
  EXPECT_EQ(cf_reopen(s, CF_MODE_UPDATE), -1);
  EXPECT_EQ(cf_error(s), EINVAL);
  cfile *t = cf_open_memory_data(data.data(), 10);
  // The lengths differ, yet the streams count as the same. The error left on `s` by the failed
  // reopen does not stop the comparison.
  EXPECT_EQ(cf_same(s, t), 1);  // read-only over the same bytes
  cf_close(t, 0);
  cf_close(s, 0);
  EXPECT_EQ(cf_open_memory_data(nullptr, 5), nullptr);
  EXPECT_EQ(cf_open_memory_data(data.data(), 0), nullptr);
}

// Reading at the end gives 0; a position past the end cannot be located and
// is an error, which blocks the stream as any other.
TEST(Streams, MemoryReadPastTheEndIsAnError) {
  cfile *s = cf_open_memory();
  ASSERT_EQ(cf_write_u32(s, 0x01020304u), 0);
  unsigned char b[4];
  EXPECT_EQ(cf_read(s, b, 4), 0);
  EXPECT_EQ(cf_error(s), 0);
  EXPECT_EQ(cf_eof(s), 1);
  // The seek past the end succeeds by itself, since a write there is allowed and fills the gap; it
  // is the read that fails.
  ASSERT_EQ(cf_seek(s, 10, SEEK_SET), 10);
  EXPECT_EQ(cf_read(s, b, 4), -1);
  EXPECT_EQ(cf_error(s), EINVAL);
  EXPECT_EQ(cf_size(s), -1);
  cf_clear_error(s);
  ASSERT_EQ(cf_seek(s, 1, SEEK_SET), 1);
  EXPECT_EQ(cf_read(s, b, 4), 3);
  cf_close(s, 0);
}

TEST(Streams, MemoryReopenCreateStartsEmpty) {
  cfile *s = cf_open_memory();
  cf_write_u32(s, 5);
  EXPECT_EQ(cf_reopen(s, CF_MODE_UPDATE), 0);
  EXPECT_EQ(cf_size(s), 4);
  // For a memory stream create mode drops the content, while update mode above kept all 4 bytes. A
  // disk stream keeps its content in both cases.
  EXPECT_EQ(cf_reopen(s, CF_MODE_CREATE), 0);
  EXPECT_EQ(cf_size(s), 0);
  char name[CF_NAME_MAX];
  EXPECT_STREQ(cf_name(s, 0, name), "*MEMORY*");
  cf_close(s, 0);
}

TEST(Streams, LockOnUnlockableStreamsDoesNothing) {
  cfile *s = cf_open_memory();
  EXPECT_EQ(cf_lock(s, LOCK_WRITE), 0);
  EXPECT_EQ(cf_lock(s, LOCK_QUERY), 0);
  // A pop with nothing locked is accepted here, whereas a lockable disk stream refuses it with
  // EINVAL.
  EXPECT_EQ(cf_lock(s, LOCK_POP), 0);
  cf_close(s, 0);
}

TEST(Streams, NameIsCutTo259) {
  cfile *s = cf_open_memory();
  std::string longname(300, 'n');
  // The second argument picks the operation: 1 stores a name and returns the stored text, 2 copies
  // it out. With a null buffer, 2 returns an allocated copy that the caller must free with
  // sm_ffree.
  char *stored = cf_name(s, 1, longname.data());
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(std::strlen(stored), 259u);
  char *copy = cf_name(s, 2, nullptr);
  EXPECT_EQ(std::strlen(copy), 259u);
  sm_ffree(copy);
  // Storing null removes the name, so the copy below is empty.
  EXPECT_EQ(cf_name(s, 1, nullptr), nullptr);
  char buf[CF_NAME_MAX];
  EXPECT_STREQ(cf_name(s, 2, buf), "");
  cf_close(s, 0);
}

TEST(Streams, CopyFillAndReadAlloc) {
  auto data = pattern(10000);
  cfile *a = cf_open_memory_data(data.data(), static_cast<int>(data.size()));
  cfile *b = cf_open_memory();
  EXPECT_EQ(cf_copy_n(a, b, 5000), 5000);
  // cf_copy_n returns the number of bytes, but cf_copy returns 0 for success. It goes on from the
  // current position, so only the second 5000 bytes are copied here.
  EXPECT_EQ(cf_copy(a, b), 0);
  EXPECT_EQ(read_all(b), data);
  // read_all left `b` at its end, so the fill appends: 10000 + 9000 = 19000.
  EXPECT_EQ(cf_fill(b, 9000, 1, 0x5A), 0);
  EXPECT_EQ(cf_size(b), 19000);
  cf_seek(b, 10000, SEEK_SET);
  unsigned char *p = static_cast<unsigned char *>(cf_read_alloc(b, 9000));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 0x5A);
  EXPECT_EQ(p[8999], 0x5A);
  sm_ffree(p);
  cf_seek(b, 18000, SEEK_SET);
  // The read is all or nothing, and falling short leaves no pending error, or the fill below would
  // fail.
  EXPECT_EQ(cf_read_alloc(b, 2000), nullptr);  // only 1000 left
  cf_seek(b, 0, SEEK_SET);
  EXPECT_EQ(cf_fill(b, 4097, 0, 0), 0);
  EXPECT_EQ(cf_seek(b, 0, SEEK_CUR), 4097);
  cf_close(a, 0);
  cf_close(b, 0);
}

// Each call runs in a child process that must die with matching text on standard error. A null
// handle and a zeroed struct without the magic number are both caught.
TEST(StreamsDeath, BadHandleEndsTheProgram) {
  unsigned char b;
  EXPECT_DEATH(cf_read(nullptr, &b, 1), "cfile && cfile->magic == KFILE_MAGIC.*qvfile");
  cfile fake{};
  EXPECT_DEATH(cf_size(&fake), "qvfile");
}

TEST_F(DiskTest, WriteSeekReadAndSize) {
  cfile *s = cf_open_disk(path("d.bin").c_str(), CF_MODE_CREATE);
  ASSERT_NE(s, nullptr);
  auto data = pattern(20000);
  ASSERT_EQ(cf_write(s, data.data(), 20000), 20000);
  EXPECT_EQ(cf_size(s), 20000);
  EXPECT_EQ(read_all(s), data);
  cf_seek(s, 10, SEEK_SET);
  cf_write_u32(s, 0xDEADBEEF);
  cf_seek(s, 10, SEEK_SET);
  EXPECT_EQ(static_cast<uint32_t>(cf_read_s32(s)), 0xDEADBEEFu);
  // 19996 shows that the write at offset 10 replaced bytes in place and left the size at 20000.
  EXPECT_EQ(cf_seek(s, -4, SEEK_END), 19996);
  EXPECT_EQ(cf_truncate(s, 100), 0);
  EXPECT_EQ(cf_size(s), 100);
  char name[CF_NAME_MAX];
  EXPECT_EQ(std::string(cf_name(s, 0, name)), path("d.bin"));
  EXPECT_EQ(cf_close(s, 0), 0);

  cfile *r = cf_open_disk(path("d.bin").c_str(), CF_MODE_READ);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cf_size(r), 100);
  EXPECT_EQ(cf_mode(r) & CF_MODE_WRITABLE, 0);
  unsigned char b = 0;
  EXPECT_EQ(cf_write(r, &b, 1), -1);
  EXPECT_EQ(cf_error(r), EINVAL);
  cf_clear_error(r);
  // Reopening for writing keeps the content; create mode on reopen never empties.
  EXPECT_EQ(cf_reopen(r, CF_MODE_CREATE), 0);
  EXPECT_EQ(cf_size(r), 100);
  EXPECT_EQ(cf_write(r, &b, 1), 1);
  EXPECT_EQ(cf_close(r, 1), 0);  // remove what was written
  EXPECT_EQ(sm_file_exists(path("d.bin").c_str()), 0);
  EXPECT_EQ(cf_open_disk(path("missing").c_str(), CF_MODE_READ), nullptr);
}

TEST_F(DiskTest, WrappedStdioFileStaysOpen) {
  FILE *f = std::fopen(path("w.bin").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  cfile *s = cf_open_stdio(f, CF_MODE_CREATE | CF_MODE_LOCKABLE);
  ASSERT_NE(s, nullptr);
  // The lockable flag asked for above is dropped for a wrapped file.
  EXPECT_EQ(cf_mode(s) & CF_MODE_LOCKABLE, 0);
  char name[CF_NAME_MAX];
  EXPECT_STREQ(cf_name(s, 0, name), "*STDIO-FILE*");
  cf_write_u16(s, 0x4142);
  EXPECT_EQ(cf_reopen(s, CF_MODE_READ), -1);
  EXPECT_EQ(cf_error(s), EINVAL);
  cf_clear_error(s);
  cf_flush(s);
  // Even with the remove argument set, closing the stream leaves the FILE to its owner, who closes
  // it below.
  cf_close(s, 1);
  EXPECT_EQ(std::fseek(f, 0, SEEK_SET), 0);  // still open
  EXPECT_EQ(std::fgetc(f), 0x41);
  std::fclose(f);
}

// The caller's file stays the caller's when the stream cannot be made.
TEST_F(DiskTest, WrappedStdioFileStaysOpenWhenTheStreamCannotBeMade) {
  FILE *f = std::fopen(path("w2.bin").c_str(), "w+b");
  ASSERT_NE(f, nullptr);
  // Set only after fopen, so that the failure hits the making of the stream; the reset to 0 keeps
  // it from reaching later allocations.
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(cf_open_stdio(f, CF_MODE_CREATE), nullptr);
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(std::fputc('x', f), 'x');
  EXPECT_EQ(std::fclose(f), 0);
  EXPECT_EQ(cf_open_stdio(nullptr, CF_MODE_READ), nullptr);
}

// Closing a stream with a pending error still lets go of its locks and says
// the stream failed.
TEST_F(DiskTest, CloseWithAPendingErrorReleasesTheLocksAndFails) {
  std::string file = path("e.bin");
  cfile *s = cf_open_disk(file.c_str(), CF_MODE_CREATE | CF_MODE_LOCKABLE);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(cf_lock(s, LOCK_WRITE), 0);
  ASSERT_EQ(cf_write_u16(s, 7), 0);
  unsigned char b;
  // Plants the pending error while the write lock is held.
  EXPECT_EQ(cf_read(s, &b, 0), -1);
  EXPECT_EQ(cf_close(s, 0), -1);
  EXPECT_EQ(child_can_lock(file, RT_LOCK_EXCLUSIVE), 1);
  cfile *t = cf_open_disk(file.c_str(), CF_MODE_UPDATE | CF_MODE_LOCKABLE);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(cf_lock(t, LOCK_WRITE), 0);
  EXPECT_EQ(cf_close(t, 0), 0);
}

TEST_F(DiskTest, SameFileOnlyThroughTheSameHandle) {
  cfile *a = cf_open_disk(path("s.bin").c_str(), CF_MODE_CREATE);
  cfile *b = cf_open_disk(path("s.bin").c_str(), CF_MODE_READ);
  cfile *m = cf_open_memory();
  EXPECT_EQ(cf_same(a, a), 1);
  // Both were opened on the same path, but separate opens count as different.
  EXPECT_EQ(cf_same(a, b), 0);
  EXPECT_EQ(cf_same(a, m), 0);
  cf_close(a, 0);
  cf_close(b, 0);
  cf_close(m, 0);
}

// Whether another process can take the given lock on `file` right now.
int child_can_lock(const std::string &file, int state) {
  // Any status but 0 gives 0, including the -1 of a helper that did not start, so an answer of 0
  // means more beside an answer of 1 for the same file.
  return fw::test::run_program(FW_TEST_HELPER, {"rawlock", file, std::to_string(state)}).status == 0 ? 1 : 0;
}

TEST_F(DiskTest, LockStackPushesPopsAndLowers) {
  std::string file = path("l.bin");
  cfile *s = cf_open_disk(file.c_str(), CF_MODE_CREATE | CF_MODE_LOCKABLE);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cf_lock(s, LOCK_POP), -1);  // never locked
  EXPECT_EQ(cf_error(s), EINVAL);
  cf_clear_error(s);
  EXPECT_EQ(cf_lock(s, LOCK_READ), 0);
  EXPECT_EQ(cf_lock(s, LOCK_QUERY), FLO_READ);
  EXPECT_EQ(child_can_lock(file, RT_LOCK_SHARED), 1);
  EXPECT_EQ(child_can_lock(file, RT_LOCK_EXCLUSIVE), 0);
  EXPECT_EQ(cf_lock(s, LOCK_WRITE), 0);
  EXPECT_EQ(cf_lock(s, LOCK_QUERY), FLO_WRITE);
  EXPECT_EQ(child_can_lock(file, RT_LOCK_SHARED), 0);
  // A second write lock on top of a write lock is refused and leaves the stack alone: the pop
  // below goes straight back to read.
  EXPECT_EQ(cf_lock(s, LOCK_WRITE), -1);
  EXPECT_EQ(cf_error(s), EINVAL);
  cf_clear_error(s);
  EXPECT_EQ(cf_lock(s, LOCK_POP), 0);
  EXPECT_EQ(cf_lock(s, LOCK_QUERY), FLO_READ);  // lowered to read
  EXPECT_EQ(child_can_lock(file, RT_LOCK_SHARED), 1);
  EXPECT_EQ(child_can_lock(file, RT_LOCK_EXCLUSIVE), 0);
  EXPECT_EQ(cf_lock(s, LOCK_READ), 0);
  // Drops every level at once, not just the top one, so the pop that follows finds nothing to take
  // off.
  EXPECT_EQ(cf_lock(s, LOCK_NONE), 0);
  EXPECT_EQ(cf_lock(s, LOCK_QUERY), FLO_NONE);
  EXPECT_EQ(child_can_lock(file, RT_LOCK_EXCLUSIVE), 1);
  EXPECT_EQ(cf_lock(s, LOCK_POP), -1);
  cf_clear_error(s);
  cf_close(s, 0);

  cfile *r = cf_open_disk(file.c_str(), CF_MODE_READ | CF_MODE_LOCKABLE);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(cf_lock(r, LOCK_WRITE), -1);  // not writable
  EXPECT_EQ(cf_error(r), EINVAL);
  cf_close(r, 0);

  cfile *plain = cf_open_disk(file.c_str(), CF_MODE_UPDATE);
  EXPECT_EQ(cf_lock(plain, LOCK_WRITE), 0);
  EXPECT_EQ(cf_lock(plain, LOCK_QUERY), 0);  // not lockable: nothing happens
  EXPECT_EQ(child_can_lock(file, RT_LOCK_EXCLUSIVE), 1);
  cf_close(plain, 0);
}

}  // namespace
