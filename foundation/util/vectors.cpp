// Growable vectors of fixed-size elements.
#include "foundation/util/vectors.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/foundation_state.h"
#include "foundation/memory.h"
#include "foundation/util/check.h"

namespace {

constexpr const char *kSource = "smvector";
// An element array stays below 2 GB, as it must on a 32-bit build; a larger
// request is refused rather than attempted.
constexpr uint64_t kMaxBytes = 0x7FFFFFFF;

void check(const smvector *v) {
  RT_CHECK(v != nullptr, kSource);
  RT_CHECK(v->size <= v->capacity, kSource);
}

void check_ptr(const smvector *v) {
  check(v);
  RT_CHECK(v->esize == sizeof(void *), kSource);
}

char *elem(const smvector *v, unsigned i) { return static_cast<char *>(v->data) + size_t(i) * v->esize; }

// The capacity growth asks for when the size must pass the current capacity:
// 1.5 times over until it exceeds n, starting at 16 for an empty vector.
uint64_t grown_capacity(unsigned capacity, unsigned n) {
  uint64_t c = capacity == 0 ? 16 : uint64_t(capacity) * 3 / 2;
  if (c < n) c = n;
  do {
    c = c * 3 / 2;
    if (c == 0) c = 16;
  } while (c <= n);
  return c;
}

// The comparison of the sort or search in progress: one process-wide slot
// (foundation_state.h), so these calls do not nest.
smvector_cmp &compare_slot() { return fw::foundation::state().vectors.compare; }

int compare_slots(const void *a, const void *b) {
  return compare_slot()(*static_cast<void *const *>(a), *static_cast<void *const *>(b));
}

int compare_key(const void *key, const void *slot) {
  return compare_slot()(key, *static_cast<void *const *>(slot));
}

}  // namespace

extern "C" {

smvector *smvector_new(unsigned esize) {
  auto *v = static_cast<smvector *>(mem_zalloc(sizeof(smvector)));
  if (v) v->esize = esize;
  return v;
}

void smvector_free(smvector *v) {
  if (!v) return;
  sm_ffree(v->data);
  sm_ffree(v);
}

int smvector_set_capacity(smvector *v, unsigned n) {
  check(v);
  if (n == v->capacity) return 0;
  void *fresh = nullptr;
  if (n > 0) {
    if (uint64_t(n) * v->esize > kMaxBytes) return -1;
    fresh = mem_zalloc(size_t(n) * v->esize);
    if (!fresh) return -1;
    unsigned keep = v->size < n ? v->size : n;
    if (keep && v->data) std::memcpy(fresh, v->data, size_t(keep) * v->esize);
  }
  sm_ffree(v->data);
  v->data = fresh;
  v->capacity = n;
  if (v->size > n) v->size = n;
  return 0;
}

int smvector_set_size(smvector *v, unsigned n) {
  check(v);
  if (n > v->capacity) {
    uint64_t c = grown_capacity(v->capacity, n);
    // Near the limit, settle for exactly n rather than refusing.
    if (c * v->esize > kMaxBytes) c = n;
    if (smvector_set_capacity(v, unsigned(c)) != 0) return -1;
  }
  v->size = n;
  return 0;
}

int smvector_insert(smvector *v, const void *element, unsigned index) {
  check(v);
  if (index > v->size || v->size == UINT_MAX) return -1;
  if (smvector_set_size(v, v->size + 1) != 0) return -1;
  unsigned later = v->size - 1 - index;
  if (later) std::memmove(elem(v, index + 1), elem(v, index), size_t(later) * v->esize);
  if (element)
    std::memcpy(elem(v, index), element, v->esize);
  else
    std::memset(elem(v, index), 0, v->esize);
  return 0;
}

int smvector_remove_at(smvector *v, unsigned index) {
  check(v);
  if (index >= v->size) return -1;
  unsigned later = v->size - 1 - index;
  if (later) std::memmove(elem(v, index), elem(v, index + 1), size_t(later) * v->esize);
  std::memset(elem(v, v->size - 1), 0, v->esize);
  v->size--;
  return 0;
}

void smvector_each(smvector *v, smvector_fn fn, void *user) {
  check(v);
  for (unsigned i = 0; i < v->size; i++) fn(elem(v, i), user);
}

void *smvector_at(smvector *v, unsigned index) {
  check(v);
  return index < v->size ? elem(v, index) : nullptr;
}

int smvector_insert_ptr(smvector *v, void *pointer, unsigned index) {
  check_ptr(v);
  return smvector_insert(v, &pointer, index);
}

int smvector_find_ptr(smvector *v, const void *pointer) {
  check_ptr(v);
  auto **slots = static_cast<void **>(v->data);
  for (unsigned i = 0; i < v->size && i <= unsigned(INT_MAX); i++)
    if (slots[i] == pointer) return int(i);
  return -1;
}

void *smvector_remove_ptr(smvector *v, const void *pointer) {
  int i = smvector_find_ptr(v, pointer);
  if (i < 0) return nullptr;
  void *found = static_cast<void **>(v->data)[i];
  smvector_remove_at(v, unsigned(i));
  return found;
}

void *smvector_ptr_at(smvector *v, unsigned index) {
  check_ptr(v);
  return index < v->size ? static_cast<void **>(v->data)[index] : nullptr;
}

void smvector_compact(smvector *v) {
  check_ptr(v);
  auto **slots = static_cast<void **>(v->data);
  unsigned kept = 0;
  for (unsigned i = 0; i < v->size; i++)
    if (slots[i]) slots[kept++] = slots[i];
  for (unsigned i = kept; i < v->size; i++) slots[i] = nullptr;
  v->size = kept;
  if (kept < v->capacity / 2) {
    unsigned two_thirds = unsigned(uint64_t(v->capacity) * 2 / 3);
    unsigned target = (kept == 0 || two_thirds <= 16) ? 16 : two_thirds;
    // A smaller array is an economy only; when it cannot be had, keep the old one.
    if (target < v->capacity) smvector_set_capacity(v, target);
  }
}

void smvector_sort(smvector *v, smvector_cmp compare) {
  check_ptr(v);
  if (v->size < 2) return;
  compare_slot() = compare;
  std::qsort(v->data, v->size, sizeof(void *), compare_slots);
  compare_slot() = nullptr;
}

void *smvector_search(smvector *v, const void *key, smvector_cmp compare) {
  check_ptr(v);
  if (v->size == 0) return nullptr;
  compare_slot() = compare;
  auto *slot = static_cast<void **>(std::bsearch(key, v->data, v->size, sizeof(void *), compare_key));
  compare_slot() = nullptr;
  return slot ? *slot : nullptr;
}

smvector *smvector_each_ptr(smvector *v, smvector_ptr_fn fn, void *user) {
  check_ptr(v);
  auto **slots = static_cast<void **>(v->data);
  for (unsigned i = 0; i < v->size; i++)
    if (slots[i]) fn(slots[i], user);
  return v;
}

}  // extern "C"
