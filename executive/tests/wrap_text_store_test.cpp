// The built-in word-wrap text store: chunks, bounds and edits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executive/wrap_text_store.h"
#include "foundation/memory.h"

namespace {

// One store per test, opened by the constructor and closed by the destructor. The open takes its
// width in count and its number of lines in offset, and leaves the handle in q for the other
// methods to use.
struct Store {
  wrap_store_request q{};
  int open_rc = 0;
  Store(int count, int lines) {
    q.count = count;
    q.offset = lines;
    open_rc = wrap_storage_driver(WRAP_OPEN, &q);
  }
  ~Store() {
    // Disarm the allocation failures first, so that neither this close nor the next test runs
    // under them.
    fw::mem::fail_next_allocations(0);
    if (q.handle) wrap_storage_driver(WRAP_CLOSE, &q);
  }
  // A count of -1 means the length of the text; deletes pass an empty text and a count of their
  // own. The result is the count as the driver rewrote it, so it tells how much was really done.
  int call(int op, const std::string &text, int offset, int count = -1) {
    std::string t = text;
    wrap_store_request r{q.handle, t.data(), count < 0 ? static_cast<int>(t.size()) : count, offset};
    EXPECT_EQ(wrap_storage_driver(op, &r), 0);
    return r.count;
  }
  std::string read(int offset, int count) {
    std::string buf(size_t(count), '\0');
    wrap_store_request r{q.handle, buf.data(), count, offset};
    wrap_storage_driver(WRAP_READ, &r);
    // The driver lowers count to what it found, and the unused blank tail of the buffer is cut to
    // match.
    buf.resize(size_t(r.count));
    return buf;
  }
  int length() {
    wrap_store_request r{q.handle, nullptr, 0, 0};
    wrap_storage_driver(WRAP_LENGTH, &r);
    return r.count;
  }
  std::vector<std::pair<int, int>> chunks() {
    int sizes[16], used[16];
    const int n = fw::exe::wrap_store_chunks(q.handle, sizes, used, 16);
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n && i < 16; ++i) out.emplace_back(sizes[i], used[i]);
    return out;
  }
};

TEST(WrapTextStore, FirstChunkIsTheSmallerOfTheMaximumAnd2048) {
  struct Case { int width, lines, first; };
  // 40 x 10 is 400 and stays below the limit; 80 x 100 is 8000 and is cut to 2048.
  for (Case c : {Case{40, 10, 400}, Case{80, 100, 2048}}) {
    Store s(c.width, c.lines);
    ASSERT_EQ(s.open_rc, 0);
    EXPECT_EQ(s.chunks(), (std::vector<std::pair<int, int>>{{c.first, 0}})) << c.width << "x" << c.lines;
  }
  Store none(40, 0);
  EXPECT_EQ(none.open_rc, -1);
  EXPECT_EQ(none.q.handle, nullptr);
}

TEST(WrapTextStore, WritesPastTheEndFillBlanksAndStopAtTheMaximum) {
  Store s(10, 2);  // at most 20 characters
  EXPECT_EQ(s.call(WRAP_WRITE, "abc", 0), 3);
  // The text ends at 3, so 3 to 5 become blanks. The answer counts the two characters given, not
  // the filling.
  EXPECT_EQ(s.call(WRAP_WRITE, "xy", 6), 2);
  EXPECT_EQ(s.read(0, 50), "abc   xy");
  EXPECT_EQ(s.call(WRAP_WRITE, "Z", 1), 1);  // over the text, no growth
  EXPECT_EQ(s.length(), 8);
  // Only 20 - 15 = 5 characters fit, after blanks at 8 to 14.
  EXPECT_EQ(s.call(WRAP_WRITE, "0123456789", 15), 5);
  EXPECT_EQ(s.read(0, 50), "aZc   xy       01234");
  EXPECT_EQ(s.call(WRAP_INSERT, "q", 3), 0);  // full
  // Reading near the end gives what is there.
  EXPECT_EQ(s.read(10, 100).size(), 10u);
}

TEST(WrapTextStore, DeletingAWholeChunkUnlinksItAndReadsStayRight) {
  Store s(100, 100);  // 10000 characters at most
  const std::string a(2048, 'a'), b(2048, 'b'), c(100, 'c');
  ASSERT_EQ(s.call(WRAP_WRITE, a + b + c, 0), 2048 * 2 + 100);
  ASSERT_EQ(s.chunks().size(), 3u);
  // This range is exactly the middle chunk.
  EXPECT_EQ(s.call(WRAP_DELETE, "", 2048, 2048), 2048);
  EXPECT_EQ(s.chunks(), (std::vector<std::pair<int, int>>{{2048, 2048}, {2048, 100}}));
  EXPECT_EQ(s.read(2040, 20), std::string(8, 'a') + std::string(12, 'c'));
  EXPECT_EQ(s.length(), 2148);
  // Deleting across chunks removes from each in turn.
  EXPECT_EQ(s.call(WRAP_DELETE, "", 2045, 10), 10);
  // The delete took three characters from the first chunk and seven from the next, so 2045 is now
  // the border.
  EXPECT_EQ(s.read(2040, 10), "aaaaaccccc");
  EXPECT_EQ(s.length(), 2138);
}

TEST(WrapTextStore, InsertIntoAFullChunkMovesItsTailOnInOrder) {
  Store s(100, 100);
  std::string text;
  for (int i = 0; i < 2048; ++i) text += static_cast<char>('a' + i % 26);
  ASSERT_EQ(s.call(WRAP_WRITE, text, 0), 2048);
  ASSERT_EQ(s.chunks(), (std::vector<std::pair<int, int>>{{2048, 2048}}));
  EXPECT_EQ(s.call(WRAP_INSERT, "0123456789", 1000), 10);
  text.insert(1000, "0123456789");
  EXPECT_EQ(s.read(0, 5000), text);
  EXPECT_EQ(s.length(), 2058);
  // Only a lower bound, so the test does not fix how the tail is shared out.
  EXPECT_GE(s.chunks().size(), 2u);
  // Inserting beyond the end fills the gap with blanks.
  EXPECT_EQ(s.call(WRAP_INSERT, "end", 2060), 3);
  // The text is 2058 long, so an insert at 2060 leaves two blanks before it.
  EXPECT_EQ(s.read(2055, 20), text.substr(2055) + "  end");
}

TEST(WrapTextStore, OutOfMemoryFailsTheOpenAndShortensAnInsert) {
  // Armed before the constructor runs, since that is where the open happens.
  fw::mem::fail_next_allocations(1);
  Store broken(10, 10);
  EXPECT_EQ(broken.open_rc, -1);
  fw::mem::fail_next_allocations(0);
  Store s(100, 100);
  ASSERT_EQ(s.call(WRAP_WRITE, std::string(2048, 'x'), 0), 2048);
  fw::mem::fail_next_allocations(5);
  // The only chunk is full, so the insert needs memory; when refused it reports 0 and leaves the
  // text as it was.
  EXPECT_EQ(s.call(WRAP_INSERT, "abc", 10), 0);
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(s.read(0, 4000), std::string(2048, 'x'));
}

}  // namespace
