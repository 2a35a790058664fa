/*
 * Checks the allocation, string-copy, resize, move and fill routines at their edges: zero sizes,
 * null, overlapping ranges and memory running out. fail_next_allocations makes the coming requests
 * fail, so a test arms it just before the call it aims at. What a failure leads to depends on the
 * routine: a null result, a null result with a shown message, or the end of the program, which is
 * why the last cases are death tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "foundation/os/os.h"

namespace {

TEST(Memory, ZeroSizeAndNull) {
  EXPECT_EQ(sm_fmalloc(0), nullptr);
  sm_ffree(nullptr);
  EXPECT_EQ(sm_strdup(nullptr), nullptr);
  EXPECT_EQ(mem_strndup("abc", 0), nullptr);
  EXPECT_EQ(mem_dup(nullptr, 4), nullptr);
}

TEST(Memory, ResizeKeepsOrFreesOnZero) {
  char *p = sm_strdup("hello");
  // The sizes are old, then new: "hello" takes 6 bytes with its terminator. A null result here
  // leaves p with the caller, while mem_resize takes it away.
  EXPECT_EQ(mem_resize_keep(p, 6, 0), nullptr);
  EXPECT_STREQ(p, "hello");  // still valid
  EXPECT_EQ(mem_resize(p, 6, 0), nullptr);  // p is gone now

  char *q = sm_strdup("abcdef");
  // Shrinking to 3 bytes cuts the terminator off too, so r is compared as bytes, not as a string.
  char *r = static_cast<char *>(mem_resize(q, 7, 3));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(std::memcmp(r, "abc", 3), 0);
  sm_ffree(r);
}

TEST(Memory, FailedResizeKeepLeavesBlock) {
  char *p = sm_strdup("keep");
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(mem_resize_keep(p, 5, 10), nullptr);
  EXPECT_STREQ(p, "keep");
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(mem_resize(p, 5, 10), nullptr);  // frees p in every case
}

TEST(Memory, StrndupTakesAtMostNMinusOne) {
  // n counts the terminator: 4 gives three letters and the closing zero.
  char *p = mem_strndup("abcdef", 4);
  EXPECT_STREQ(p, "abc");
  sm_ffree(p);
  p = mem_strndup("ab", 10);
  EXPECT_STREQ(p, "ab");
  sm_ffree(p);
}

TEST(Memory, ScratchRingWrapsAfterTen) {
  fw::mem::reset();
  char *first = rt_scratch_buffer();
  for (int i = 1; i < 10; ++i) EXPECT_NE(rt_scratch_buffer(), first);
  EXPECT_EQ(rt_scratch_buffer(), first);
}

TEST(Memory, MoveHandlesOverlapBothWays) {
  for (int shift : {-3, 3}) {
    std::vector<unsigned char> buf(20), expect(20);
    std::iota(buf.begin(), buf.end(), 0);
    expect = buf;
    // Shift -3 moves bytes 3..12 to 0..9 and shift 3 the other way; seven bytes overlap in both.
    int to = shift > 0 ? 3 : 0, from = shift > 0 ? 0 : 3;
    std::vector<unsigned char> tmp(buf.begin() + from, buf.begin() + from + 10);
    std::copy(tmp.begin(), tmp.end(), expect.begin() + to);
    mem_move(buf.data() + to, buf.data() + from, 10);
    EXPECT_EQ(buf, expect) << "shift " << shift;
  }
}

TEST(Memory, FillWords) {
  uint32_t w[4] = {0, 0, 0, 0};
  // The count is in words, not bytes, so w[3] must stay 0.
  mem_fill_words(w, 7, 3);
  EXPECT_EQ(w[0], 7u);
  EXPECT_EQ(w[2], 7u);
  EXPECT_EQ(w[3], 0u);
}

}  // namespace

namespace {

std::string g_printed;
int capture_print(const char *text, int line_end) {
  g_printed += text ? text : "";
  if (line_end) g_printed += '\n';
  return 0;
}

// The second policy: null, and the out-of-memory message shown; nothing is
// shown for a zero size, which is no failure.
TEST(Memory, ReportingAllocationShowsTheOutOfMemoryMessage) {
  g_printed.clear();
  rt_err_print_hook old = rt_set_err_print_hook(capture_print);
  EXPECT_EQ(mem_alloc_or_report(0), nullptr);
  EXPECT_EQ(g_printed, "");
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(mem_alloc_or_report(16), nullptr);
  rt_set_err_print_hook(old);
  EXPECT_NE(g_printed.find("<8-1>"), std::string::npos) << g_printed;  // no catalog: the number shows
}

// The third policy: the message printed and exit status 2, for the buffers
// the engine cannot run without (the scratch ring among them).
TEST(MemoryDeathTest, BuffersTheEngineNeedsEndTheProgramWhenMemoryRunsOut) {
  EXPECT_EXIT(
      {
        fw::mem::fail_next_allocations(1);
        mem_xmalloc(16);
      },
      ::testing::ExitedWithCode(2), "<8-1>");
  EXPECT_EXIT(
      {
        fw::mem::reset();
        fw::mem::fail_next_allocations(1);
        rt_scratch_buffer();
      },
      ::testing::ExitedWithCode(2), "<8-1>");
}

}  // namespace
