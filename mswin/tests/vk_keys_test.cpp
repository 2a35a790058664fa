// Keys without a character on their way from the driver to the core: the
// bytes a key-down queues, the driver's key tables, the presentation layer's
// key wait and the executive's key reader.
#include <vector>

#include "foundation/keys_video.h"
#include "mswin/mw_driver.h"
#include "pi/tests/pi_fixture.h"

using namespace pitest;

namespace {

constexpr int kHelp = 261, kLwrd = 284, kUarr = 283;
constexpr int pf(int n) { return 0x6001 + n * 256; }
enum { VK_LEFT_ = 0x25, VK_UP_ = 0x26, VK_F1_ = 0x70, VK_F2_ = 0x71, VK_F4_ = 0x73 };
constexpr int kCtrl = 4;

// What the driver's key-down translation queues for a virtual key.
void queue_vk(int vk, int modifiers) {
  int codes[3];
  const int n = mw_vk_codes(vk, modifiers, codes);
  ASSERT_EQ(n, 3) << std::hex << vk;
  ASSERT_EQ(pi_queue_push_keys(codes, n), 0);
}

class VirtualKeys : public PiTest {
 protected:
  void SetUp() override {
    PiTest::SetUp();
    install_hooks();
    for (int op : {PI_OP_KEY_TABLE, PI_OP_KEY_TABLE2, PI_OP_KEY_TABLE3})
      spy().actions[op] = [op](int, void *data) { return mw_key_tables(op, data); };
    // As start-up asks for them when no key file is named.
    pi_notify_hook(PI_N_KEY_TABLES, 0, nullptr);
  }
  void TearDown() override {
    fw::keys_video::reset();
    PiTest::TearDown();
  }
};

TEST_F(VirtualKeys, KeysQueuedWhileTheCoreWaitsReadAsTheirLogicalKeys) {
  struct Case {
    int vk, modifiers, key;
  } cases[] = {
      {VK_F2_, 0, pf(2)}, {VK_F4_, 0, pf(4)}, {VK_UP_, 0, kUarr}, {VK_F1_, 0, kHelp}, {VK_LEFT_, kCtrl, kLwrd},
  };
  for (const Case &c : cases) {
    spy().calls.clear();
    // The queue is empty while the core waits: the wait goes on, through a
    // first step that brings nothing, until the driver queues the key.
    spy().on_blocking_step = {[] {}, [c] { queue_vk(c.vk, c.modifiers); }};
    EXPECT_EQ(sm_getkey(), c.key) << std::hex << c.vk;
    EXPECT_TRUE(spy().on_blocking_step.empty()) << "read after the second step";
    EXPECT_EQ(pi_queue_count(), 0) << "all three bytes taken";
  }
}

TEST_F(VirtualKeys, KeysQueuedTogetherWithCharactersKeepTheirOrder) {
  queue_vk(VK_F2_, 0);
  pi_queue_push_key('a');
  queue_vk(VK_UP_, 0);
  queue_vk(VK_F4_, 0);
  std::vector<int> keys;
  for (int i = 0; i < 4; ++i) keys.push_back(sm_getkey());
  EXPECT_EQ(keys, (std::vector<int>{pf(2), 'a', kUarr, pf(4)}));
}

}  // namespace
