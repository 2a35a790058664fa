// The circular input queue. The read index is the slot read last, the
// write index the slot written last; the queue is empty when they meet.
// A full queue grows by 256 entries, opening the gap just behind the write
// position so the waiting entries keep their order.
#include <cstdarg>
#include <cstring>

#include "foundation/memory.h"
#include "pi/pi_io.h"
#include "pi/pi_queue.h"
#include "pi/pi_state.h"

namespace {

// Stores 16-bit entries in a ring that pushes fill at the write index and pops drain at the read
// index, both kept in the layer's shared state. Batch pushes build on the single push and take
// back their own entries through pi_queue_unpush when one fails. One slot stays unused, because
// equal indices mean empty.
constexpr int kGrowBy = 256;

pi_input_queue &q() { return *fw::pi::state().input_queue; }

// The caller has already advanced write onto read, so slots below read stay put and the rest move
// up by 256. With capacity 256 and both indices at 10, slots 10-255 go to 266-511, read becomes
// 266 and write stays at 10, the first slot of the gap.
bool grow() {
  pi_input_queue &queue = q();
  auto *items = static_cast<int16_t *>(sm_fmalloc(sizeof(int16_t) * (queue.capacity + kGrowBy)));
  if (!items) return false;
  if (queue.items) {
    if (queue.read > 0) std::memcpy(items, queue.items, sizeof(int16_t) * queue.read);
    std::memcpy(items + queue.read + kGrowBy, queue.items + queue.read,
                sizeof(int16_t) * (queue.capacity - queue.read));
    sm_ffree(queue.items);
  } else {
    // With a capacity of 0, -1 plus the growth makes read 255, the last slot, so the entry written
    // to slot 0 is read next.
    queue.read = -1;
  }
  queue.items = items;
  queue.capacity += kGrowBy;
  queue.read += kGrowBy;
  return true;
}

}  // namespace

extern "C" {

int pi_queue_push_key(int key) {
  pi_input_queue &queue = q();
  const int before = queue.write;
  queue.write = queue.write + 1 >= queue.capacity ? 0 : queue.write + 1;
  if (queue.write == queue.read && !grow()) {
    queue.write = before;
    return -1;
  }
  queue.items[queue.write] = static_cast<int16_t>(key);
  return 0;
}

int pi_queue_push_keys(const int *keys, int count) {
  for (int i = 0; i < count; ++i) {
    if (pi_queue_push_key(keys[i]) != 0) {
      // The failed push restored write itself, so just the i earlier entries are taken back.
      pi_queue_unpush(i);
      return -1;
    }
  }
  return 0;
}

int pi_queue_push_text(const char *bytes, int count) {
  for (int i = 0; i < count; ++i) {
    if (pi_queue_push_key(static_cast<unsigned char>(bytes[i])) != 0) {
      pi_queue_unpush(i);
      return -1;
    }
  }
  return 0;
}

int pi_queue_unpush(int count) {
  pi_input_queue &queue = q();
  for (int i = 0; i < count; ++i) {
    if (queue.read == queue.write) return -1;
    queue.write = queue.write == 0 ? queue.capacity - 1 : queue.write - 1;
  }
  return 0;
}

int pi_queue_peek(void) {
  pi_input_queue &queue = q();
  if (queue.read == queue.write) return 0;
  const int next = queue.read + 1 >= queue.capacity ? 0 : queue.read + 1;
  return queue.items[next];
}

int pi_queue_pop(void) {
  pi_input_queue &queue = q();
  if (queue.read == queue.write) return 0;
  queue.read = queue.read + 1 >= queue.capacity ? 0 : queue.read + 1;
  return queue.items[queue.read];
}

int pi_queue_count(void) {
  pi_input_queue &queue = q();
  const int n = queue.write - queue.read;
  // A negative n means write has wrapped: read 250 and write 3 in 256 slots give -247 + 256 = 9.
  return n < 0 ? n + queue.capacity : n;
}

void pi_queue_clear(void) {
  pi_input_queue &queue = q();
  queue.read = queue.write = 0;
  pi_packet_reset();
}

int pi_queue_words(int count, ...) {
  va_list ap;
  va_start(ap, count);
  int pushed = 0;
  for (; pushed < count; ++pushed) {
    if (pi_queue_push_key(va_arg(ap, int)) != 0) break;
  }
  va_end(ap);
  if (pushed == count) return 0;
  pi_queue_unpush(pushed);
  return -1;
}

int pi_read_words(int count, ...) {
  if (pi_queue_count() < count) return -1;
  va_list ap;
  va_start(ap, count);
  // Entries come back sign-extended: 40000 pushed is read as -25536.
  for (int i = 0; i < count; ++i) *va_arg(ap, int32_t *) = pi_queue_pop();
  va_end(ap);
  return 0;
}

}
