// Memory allocation and the scratch ring.
//
// All heap memory goes through one allocate/free pair that tolerates a zero
// size and a null pointer. The variants differ only in what happens when memory
// runs out: quiet null, null with message 32769 shown, or message 32769 printed
// and the program ended with exit status 2.
#pragma once

#include <cstddef>
#include <cstdint>

#define SM_MALLOC 32769  // "out of memory" message number

extern "C" {

void *sm_fmalloc(size_t n);        // null for n == 0 or no memory
void sm_ffree(void *p);            // null is ignored
void *mem_zalloc(size_t n);        // zero-filled; null on failure
void *mem_alloc_or_report(size_t n);  // shows SM_MALLOC when it fails for n > 0
void mem_free(void *p);
void *mem_xmalloc(size_t n);       // prints SM_MALLOC and exits 2 when it fails
char *sm_strdup(const char *s);
char *mem_strndup(const char *s, size_t n);  // at most n - 1 characters, always terminated
void *mem_dup(const void *p, size_t n);
// Both resize helpers copy min(old, new) bytes into a new block. mem_resize
// frees p in every case; mem_resize_keep frees it only after a successful copy.
void *mem_resize(void *p, size_t old_size, size_t new_size);
void *mem_resize_keep(void *p, size_t old_size, size_t new_size);
void mem_move(void *to, const void *from, size_t n);
void mem_fill_words(void *p, uint32_t value, size_t n);
// Next 256-byte buffer of a ring of ten; valid until ten further requests.
char *rt_scratch_buffer(void);

}  // extern "C"

namespace fw::mem {
constexpr size_t kScratchSize = 256;
constexpr int kScratchCount = 10;
// Test hook: make sm_fmalloc fail for the next `count` calls (0 turns it off).
void fail_next_allocations(int count);
// Test hook: let `allowed` calls of sm_fmalloc through, then fail one (a
// negative count turns it off). Gives the count that was left: -1 once the
// failure happened (or when it was off).
int fail_allocation_after(int allowed);
// Frees the scratch ring; used by tests.
void reset();
}  // namespace fw::mem
