// The input queue and its event packets: growth, wrap-around, packet words,
// the writers' conditions and the readers' limits.
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "executive/window_select.h"
#include "foundation/memory.h"
#include "pi/tests/pi_fixture.h"

using namespace pitest;
using namespace fwtest;

namespace {

// Empties the queue and returns its entries oldest first. The loop asks the count, because pop
// answers 0 for an empty queue and a queued key 0 would look the same.
std::vector<int> drain() {
  std::vector<int> out;
  while (pi_queue_count() > 0) out.push_back(pi_queue_pop());
  return out;
}

// A reference to the live record, so tests can check its indexes and even replace its array.
pi_input_queue &queue() { return *fw::pi::state().input_queue; }

}  // namespace

// Adds nothing to the fixture but relies on its reset: the indexes and capacities expected below
// hold for a queue that has had no array yet.
class QueueTest : public PiTest {};

TEST_F(QueueTest, GrowsBy256AndKeepsTheOrder) {
  ASSERT_EQ(pi_queue_push_key(1), 0);
  EXPECT_EQ(queue().capacity, 256);
  // Read stands one slot before the oldest entry and write on the newest, so the count is their
  // distance round the array: (0 - 255) mod 256 = 1.
  EXPECT_EQ(queue().read, 255);
  EXPECT_EQ(queue().write, 0);
  for (int k = 2; k <= 300; ++k) ASSERT_EQ(pi_queue_push_key(k), 0);
  EXPECT_EQ(queue().capacity, 512);
  EXPECT_EQ(pi_queue_count(), 300);
  std::vector<int> expected;
  for (int k = 1; k <= 300; ++k) expected.push_back(k);
  EXPECT_EQ(drain(), expected);
  EXPECT_EQ(pi_queue_pop(), 0) << "an empty queue answers 0";
}

TEST_F(QueueTest, KeepsTheOrderAcrossTheWrapAndWhenGrowingInTheMiddle) {
  int next_in = 0, next_out = 0;
  for (int i = 0; i < 200; ++i) pi_queue_push_key(next_in++);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(pi_queue_pop(), next_out++);
  for (int i = 0; i < 200; ++i) pi_queue_push_key(next_in++);
  EXPECT_EQ(queue().capacity, 256);
  // Read went from 255 to 199 with the 200 pops. Write, after 400 pushes, passed the end of the
  // array and stands at 143.
  EXPECT_LT(queue().write, queue().read) << "the entries wrapped";
  // Filling it now grows it with the gap in the middle of the array.
  for (int i = 0; i < 100; ++i) pi_queue_push_key(next_in++);
  EXPECT_EQ(queue().capacity, 512);
  for (int k : drain()) ASSERT_EQ(k, next_out++);
  // All 500 keys came out, so the growth lost none at the tail, which the order check alone would
  // not show.
  EXPECT_EQ(next_out, next_in);
}

// An empty array of 256 holds 255 entries; the one after grows it.
TEST_F(QueueTest, TheFirstArrayHoldsOneEntryLessThanItsSize) {
  // One slot stays free, since a full array would have read equal to write, as an empty one has.
  // So 511 keys still fit in 512 and the 512th makes it 768.
  struct Case {
    int keys, capacity;
  } cases[] = {{255, 256}, {256, 512}, {257, 512}, {511, 512}, {512, 768}};
  for (const Case &c : cases) {
    pi_queue_clear();
    // Array and capacity go together, so each case starts from a first allocation and not from the
    // array the case before it grew.
    sm_ffree(queue().items);
    queue().items = nullptr;
    queue().capacity = 0;
    for (int k = 0; k < c.keys; ++k) ASSERT_EQ(pi_queue_push_key(k), 0);
    EXPECT_EQ(queue().capacity, c.capacity) << c.keys;
    std::vector<int> expected;
    for (int k = 0; k < c.keys; ++k) expected.push_back(k);
    EXPECT_EQ(drain(), expected) << c.keys;
  }
}

// Random pushes, pops and take-backs against a plain double-ended queue,
// across wraps and growths wherever the read index stands.
TEST_F(QueueTest, RandomUseKeepsTheOrderOfAPlainQueue) {
  // The fixed seed makes a failing step come back on every run.
  std::mt19937 random(104);
  std::deque<int> model;
  int next = 0;
  for (int step = 0; step < 20000; ++step) {
    // Five in ten steps push, four pop and one takes back, so the queue tends to grow while its
    // indexes keep moving round.
    const unsigned what = random() % 10;
    if (what < 5) {
      for (int n = static_cast<int>(random() % 40); n > 0; --n) {
        // The mask keeps bit 15 clear. Entries are read back with their sign, so a key of 0x8000
        // would return as -32768 and differ from the model.
        ASSERT_EQ(pi_queue_push_key(next & 0x7FFF), 0);
        model.push_back(next++ & 0x7FFF);
      }
    } else if (what < 9) {
      for (int n = static_cast<int>(random() % 40); n > 0 && !model.empty(); --n) {
        ASSERT_EQ(pi_queue_peek(), model.front());
        ASSERT_EQ(pi_queue_pop(), model.front()) << step;
        model.pop_front();
      }
    } else {
      const int n = static_cast<int>(random() % 4);
      const bool enough = static_cast<size_t>(n) <= model.size();
      // Asking for more than there is answers -1 but still empties the queue: with 2 entries and n
      // = 3 both queue and model end empty.
      EXPECT_EQ(pi_queue_unpush(n), enough ? 0 : -1);
      for (int i = 0; i < n && !model.empty(); ++i) model.pop_back();
    }
    ASSERT_EQ(pi_queue_count(), static_cast<int>(model.size())) << step;
  }
  std::vector<int> rest(model.begin(), model.end());
  EXPECT_EQ(drain(), rest);
}

TEST_F(QueueTest, EntriesAreSixteenBitsWithTheSign) {
  pi_queue_push_key(0xFFFF);
  pi_queue_push_key(0x1030);
  // Text bytes are queued unsigned: 0xE9 comes back as 233, not as -23.
  pi_queue_push_text("\xE9z", 2);
  EXPECT_EQ(pi_queue_peek(), -1);
  EXPECT_EQ(drain(), (std::vector<int>{-1, 0x1030, 0xE9, 'z'}));
}

TEST_F(QueueTest, UnpushTakesTheNewestBackAndStopsAtEmpty) {
  pi_queue_push_keys(std::vector<int>{1, 2, 3}.data(), 3);
  EXPECT_EQ(pi_queue_unpush(2), 0);
  EXPECT_EQ(drain(), std::vector<int>{1});
  pi_queue_push_key(4);
  // One entry is left and two are asked for: the answer is -1, yet the entry is gone.
  EXPECT_EQ(pi_queue_unpush(2), -1);
  EXPECT_EQ(pi_queue_count(), 0);
}

TEST_F(QueueTest, PacketWordsAreAllOrNothing) {
  EXPECT_EQ(pi_queue_words(3, 7, 8, 9), 0);
  int32_t a = 0, b = 0, c = 0, d = 0;
  EXPECT_EQ(pi_read_words(4, &a, &b, &c, &d), -1);
  EXPECT_EQ(pi_queue_count(), 3) << "nothing consumed";
  EXPECT_EQ(pi_read_words(3, &a, &b, &c), 0);
  EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{7, 8, 9}));
  // A growth that fails takes the words pushed so far back.
  for (int i = 0; i < 254; ++i) pi_queue_push_key(i);
  // With 254 entries in an array that takes 255, the first word fits and the second needs the
  // growth that fails.
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(pi_queue_words(3, 1, 2, 3), -1);
  fw::mem::fail_next_allocations(0);
  EXPECT_EQ(pi_queue_count(), 254);
}

TEST_F(QueueTest, WindowIdsTravelAsTwoHalvesAndReadBackWhole) {
  define_screen("one");
  ASSERT_EQ(sm_r_window("one", 0, 0), 0);
  scr_record *s = exe_current_screen();
  // An id wider than sixteen bits whose low half has its top bit set. If the sign of that half
  // were kept when the halves are joined, the high half would be spoiled.
  s->serial = 0x00018000;
  ASSERT_EQ(pi_queue_scroll_field(s, 1, -1, 2), 0);
  EXPECT_EQ(pi_queue_count(), 7);
  EXPECT_EQ(pi_queue_pop(), PI_KEY_SCROLL_FIELD);
  // The loader reads the words after the key, so the key has to be popped first.
  ASSERT_EQ(pi_packet_slot_load(PI_KEY_SCROLL_FIELD), 0);
  intptr_t *w = pi_packet_data(PI_KEY_SCROLL_FIELD);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w[0], 0x00018000);
  EXPECT_EQ(w[1], 1);
  EXPECT_EQ(w[2], -1) << "no occurrence";
  EXPECT_EQ(w[3], 2);
  EXPECT_EQ(pi_packet_data(PI_KEY_GOTO_FIELD), nullptr);
}

TEST_F(QueueTest, TextPacketsCarryAtMost255Characters) {
  define_screen("one");
  ASSERT_EQ(sm_r_window("one", 0, 0), 0);
  scr_record *s = exe_current_screen();
  struct Case {
    size_t length;
    // Six entries go with an empty text, the key among them, and one more for each character kept:
    // 5 give 11, while 40000 are cut to 255 and give 261.
    int entries;
  } cases[] = {{0, 6}, {5, 11}, {255, 261}, {40000, 261}};
  for (const Case &c : cases) {
    const std::string text(c.length, 'q');
    ASSERT_EQ(pi_queue_put_field(s, 1, 2, text.c_str()), 0);
    EXPECT_EQ(pi_queue_count(), c.entries) << c.length;
    ASSERT_EQ(pi_queue_pop(), PI_KEY_PUT_FIELD);
    ASSERT_EQ(pi_packet_slot_load(PI_KEY_PUT_FIELD), 0);
    const intptr_t *w = pi_packet_data(PI_KEY_PUT_FIELD);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(w[3])), text.substr(0, 255));
    EXPECT_EQ(pi_queue_count(), 0) << "no character left to be read as a key";
  }
  ASSERT_EQ(pi_queue_ctrl_string("^jump"), 0);
  ASSERT_EQ(pi_queue_pop(), PI_KEY_CTRL_STRING);
  ASSERT_EQ(pi_packet_slot_load(PI_KEY_CTRL_STRING), 0);
  // This packet names no window or field, so its text pointer is word 0 and not word 3.
  EXPECT_STREQ(reinterpret_cast<const char *>(pi_packet_data(PI_KEY_CTRL_STRING)[0]), "^jump");
}

TEST_F(QueueTest, ReadersDropBadPackets) {
  struct Case {
    std::vector<int> entries;  // after the key
    const char *why;
  } cases[] = {
      {{0x8000 | 0x1234}, "a negative length"},
      {{5, 'a', 'b'}, "fewer characters than the length"},
  };
  for (const Case &c : cases) {
    pi_queue_clear();
    // No key is queued, as the loader expects it already popped. The first case reads 0x9234 as
    // the length, which is -28108 in sixteen bits with the sign.
    pi_queue_push_keys(c.entries.data(), static_cast<int>(c.entries.size()));
    EXPECT_EQ(pi_packet_slot_load(PI_KEY_CTRL_STRING), -1) << c.why;
    EXPECT_EQ(pi_packet_data(PI_KEY_CTRL_STRING), nullptr) << c.why;
  }
  pi_queue_clear();
  pi_queue_push_keys(std::vector<int>{0, 0}.data(), 2);
  EXPECT_EQ(pi_packet_slot_load(PI_KEY_GOTO_FIELD), -1) << "words missing";
}

TEST_F(QueueTest, WritersRefuseWhatCannotBeReached) {
  define_screen("low");
  define_screen("high");
  ASSERT_EQ(sm_r_window("low", 0, 0), 0);
  scr_record *low = exe_current_screen();
  ASSERT_EQ(sm_r_window("high", 0, 0), 0);
  scr_record *high = exe_current_screen();
  // The lower window is current for a moment: the top one lies above it.
  exe_set_current_screen(low);
  EXPECT_EQ(pi_queue_list_select(high, 1), -1);
  EXPECT_EQ(pi_queue_count(), 0);
  EXPECT_EQ(pi_queue_list_select(low, 1), 0);
  exe_set_current_screen(high);
  // Below a window that is no sibling: out of reach.
  pi_queue_clear();
  EXPECT_EQ(pi_queue_list_select(low, 1), -1);
  // The flag goes on the current window, not on the one to be reached.
  high->sflags |= SF_SIBLING;
  EXPECT_EQ(pi_queue_list_select(low, 1), 0);
  // Goto-form packets are suppressed while key execution selects a window.
  pi_queue_clear();
  fw::pi::state().packet_state->flags |= PI_PKT_NO_GOTO_FORM;
  // A suppressed packet also answers 0, so only the count shows that nothing was queued.
  EXPECT_EQ(pi_queue_goto_form(low), 0);
  EXPECT_EQ(pi_queue_count(), 0);
  fw::pi::state().packet_state->flags = 0;
  EXPECT_EQ(pi_queue_goto_form(low), 0);
  // The key and the two halves of the window id.
  EXPECT_EQ(pi_queue_count(), 3);
  EXPECT_EQ(pi_queue_goto_field(0, 1, nullptr, 4), -2) << "no screen";
}
