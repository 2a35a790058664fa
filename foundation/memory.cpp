// Memory allocation and the scratch ring.
#include "foundation/memory.h"

#include <cstdlib>
#include <cstring>

#include "foundation/foundation_state.h"
#include "foundation/hooks/messages.h"
#include "foundation/messages.h"
#include "foundation/os/os.h"


namespace {
// The foundation's state (foundation_state.h).
fw::foundation::State &fdn() { return fw::foundation::state(); }
}  // namespace

namespace {

// mem_xmalloc ends here. sm_msg_get gives "<8-1>" when message 32769 is not loaded, since 32769 =
// 8 * 4096 + 1.
[[noreturn]] void out_of_memory_exit() {
  const char *text = sm_msg_get(SM_MALLOC);
  sm_err_print(text ? text : "out of memory", 1);
  std::exit(2);
}

}  // namespace

namespace fw::mem {
void fail_next_allocations(int count) { fdn().memory.fail_countdown = count; }
// With allowed = 2 the next two calls succeed, the third fails, and the counter then rests at -1.
int fail_allocation_after(int allowed) {
  const int left = fdn().memory.fail_after;
  fdn().memory.fail_after = allowed;
  return left;
}
// Buffers handed out by rt_scratch_buffer are gone after this. fail_after goes back to -1, not 0,
// because 0 would fail the next allocation.
void reset() {
  std::free(fdn().memory.scratch);
  fdn().memory.scratch = nullptr;
  fdn().memory.scratch_next = 0;
  fdn().memory.fail_countdown = 0;
  fdn().memory.fail_after = -1;
}
}  // namespace fw::mem

extern "C" {

void *sm_fmalloc(size_t n) {
  if (n == 0) return nullptr;
  if (fdn().memory.fail_countdown > 0) {
    --fdn().memory.fail_countdown;
    return nullptr;
  }
  // The post-decrement turns 0 into -1 as the call fails, so exactly one call fails. Calls refused
  // by fail_countdown above do not use up this count.
  if (fdn().memory.fail_after >= 0 && fdn().memory.fail_after-- == 0) return nullptr;
  return std::malloc(n);
}

void sm_ffree(void *p) {
  if (p) std::free(p);
}

void *mem_zalloc(size_t n) {
  void *p = sm_fmalloc(n);
  if (p) std::memset(p, 0, n);
  return p;
}

void *mem_alloc_or_report(size_t n) {
  void *p = sm_fmalloc(n);
  if (!p && n > 0) sm_fqui_msg(SM_MALLOC, nullptr);
  return p;
}

void mem_free(void *p) { sm_ffree(p); }

// Callers can rely on a block for n > 0; for n == 0 the result is still null.
void *mem_xmalloc(size_t n) {
  void *p = sm_fmalloc(n);
  if (!p && n > 0) out_of_memory_exit();
  return p;
}

char *sm_strdup(const char *s) {
  if (!s) return nullptr;
  return static_cast<char *>(mem_dup(s, std::strlen(s) + 1));
}

// n counts the terminator: "abcdef" with n = 4 gives "abc". The test for 0 also keeps n - 1 from
// wrapping around.
char *mem_strndup(const char *s, size_t n) {
  if (!s || n == 0) return nullptr;
  size_t len = strnlen(s, n - 1);
  char *p = static_cast<char *>(sm_fmalloc(len + 1));
  if (!p) return nullptr;
  std::memcpy(p, s, len);
  p[len] = '\0';
  return p;
}

void *mem_dup(const void *p, size_t n) {
  if (!p) return nullptr;
  void *q = sm_fmalloc(n);
  if (q) std::memcpy(q, p, n);
  return q;
}

void *mem_resize(void *p, size_t old_size, size_t new_size) {
  void *q = sm_fmalloc(new_size);
  if (q && p) std::memcpy(q, p, old_size < new_size ? old_size : new_size);
  sm_ffree(p);
  return q;
}

// A null result, also for new_size 0, means the caller still owns p.
void *mem_resize_keep(void *p, size_t old_size, size_t new_size) {
  void *q = sm_fmalloc(new_size);
  if (!q) return nullptr;
  if (p) std::memcpy(q, p, old_size < new_size ? old_size : new_size);
  sm_ffree(p);
  return q;
}

void mem_move(void *to, const void *from, size_t n) {
  auto *d = static_cast<unsigned char *>(to);
  auto *s = static_cast<const unsigned char *>(from);
  // The blocks may overlap, so the copy runs in the direction that reads each byte before it is
  // overwritten.
  if (s >= d) {
    for (size_t i = 0; i < n; ++i) d[i] = s[i];
  } else {
    for (size_t i = n; i > 0; --i) d[i - 1] = s[i - 1];
  }
}

// n counts 32-bit words, not bytes.
void mem_fill_words(void *p, uint32_t value, size_t n) {
  auto *w = static_cast<uint32_t *>(p);
  for (size_t i = 0; i < n; ++i) w[i] = value;
}

char *rt_scratch_buffer(void) {
  if (!fdn().memory.scratch)
    fdn().memory.scratch = static_cast<char *>(mem_xmalloc(fw::mem::kScratchSize * fw::mem::kScratchCount));
  char *b = fdn().memory.scratch + fw::mem::kScratchSize * fdn().memory.scratch_next;
  // The eleventh request returns the first buffer again, with its old contents overwritten by the
  // new user.
  fdn().memory.scratch_next = (fdn().memory.scratch_next + 1) % fw::mem::kScratchCount;
  return b;
}

}  // extern "C"
