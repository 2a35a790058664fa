// Data bundles: the bundle list and the sm_ functions that build and read it.
#include "executive/bundles.h"
#include "executive/executive_state.h"

#include <cstddef>
#include <cstring>

#include "executive/bundle_limits.h"
#include "executive/bundles_internal.h"
#include "executive/field_ref.h"
#include "foundation/memory.h"

namespace fw::bundles {

// Keeps a list of named bundles, newest first, inside the executive's state and offers calls to
// build and read it. Each bundle owns a chain of items, and each item owns one buffer of
// NUL-terminated texts laid end to end. The exported calls look the bundle up by name every time
// and count items and occurrences from 1. Adding a bundle or changing the maximum trims the list
// from its old end, so a bundle can vanish without being freed by name.
State &state() {
  return fw::exe::state().bundles;
}

namespace {
// Makes a null name and an empty one mean the same unnamed bundle.
const char *norm(const char *name) { return name ? name : ""; }

void free_item(bnd_item *it) {
  if (!it) return;
  sm_ffree(it->data);
  // Targets kept in an item come from the heap, so they are freed with 1 where references held in
  // locals pass 0.
  if (it->recv_target) edit_ref_free(it->recv_target, 1);
  sm_ffree(it);
}
}  // namespace

// Doesn't touch the list: a linked bundle must go through unlink() first, or the list keeps a
// dangling pointer.
void free_bundle(bnd_bundle *b) {
  if (!b) return;
  for (bnd_item *it = b->first_item; it;) {
    bnd_item *next = it->next;
    free_item(it);
    it = next;
  }
  sm_ffree(b);
}

// prev is written only on a match, and is null when the match is the head.
bnd_bundle *find(const char *name, bnd_bundle **prev) {
  bnd_bundle *before = nullptr;
  for (bnd_bundle *b = state().head; b; before = b, b = b->next)
    if (std::strcmp(b->name, norm(name)) == 0) {
      if (prev) *prev = before;
      return b;
    }
  return nullptr;
}

// Walks the links rather than the bundles, so removing the head needs no special case. False means
// the bundle was not in the list.
bool unlink(bnd_bundle *target) {
  for (bnd_bundle **p = &state().head; *p; p = &(*p)->next)
    if (*p == target) {
      *p = target->next;
      target->next = nullptr;
      return true;
    }
  return false;
}

void discard(const char *name) {
  if (bnd_bundle *b = find(name, nullptr)) {
    unlink(b);
    free_bundle(b);
  }
}

bnd_bundle *make(const char *name) {
  size_t n = std::strlen(norm(name));
  // The struct already has one byte of name, which covers the terminator, so "abc" needs just 3
  // more bytes.
  auto *b = static_cast<bnd_bundle *>(sm_fmalloc(sizeof(bnd_bundle) + n));
  if (!b) return nullptr;
  std::memset(b, 0, sizeof(bnd_bundle));
  std::memcpy(b->name, norm(name), n + 1);
  // Starts at the largest value so that the first target capacity compared with it is smaller.
  b->recv_min_capacity = 0xFFFFFFFFu;
  return b;
}

// Linking comes before trimming, and trim() never frees the head, so the new bundle survives and
// the oldest ones go.
void link_head(bnd_bundle *b) {
  b->next = state().head;
  state().head = b;
  trim();
}

// A maximum of 0 means the default and a negative one keeps everything. With 3, the walk takes two
// steps to the third bundle, cuts the list there and frees the rest.
void trim() {
  int max = state().max;
  if (max == 0) max = kDefaultMax;
  if (max < 0) return;
  bnd_bundle *b = state().head;
  for (int kept = 1; b && kept < max; ++kept) b = b->next;
  if (!b) return;
  bnd_bundle *rest = b->next;
  b->next = nullptr;
  while (rest) {
    bnd_bundle *next = rest->next;
    free_bundle(rest);
    rest = next;
  }
}

bnd_item *add_item(bnd_bundle *b) {
  auto *it = static_cast<bnd_item *>(mem_zalloc(sizeof(bnd_item)));
  if (!it) return nullptr;
  // No range end until a receive sets one.
  it->recv_last = -1;
  if (b->last_item) b->last_item->next = it;
  else b->first_item = it;
  b->last_item = it;
  b->item_count++;
  return it;
}

// Null for numbers below 1 or past the last item.
bnd_item *item_at(bnd_bundle *b, int n) {
  if (!b || n < 1) return nullptr;
  bnd_item *it = b->first_item;
  while (it && --n > 0) it = it->next;
  return it;
}

// Growth adds half the old capacity: with 10 of 10 bytes used, a 5-byte text needs 16 and gets 21.
// On failure the item is unchanged. The text must contain no NUL, because occurrence() finds its
// way by terminators, and growing invalidates pointers obtained earlier.
int append_occurrence(bnd_item *it, const char *text, size_t n) {
  size_t need = size_t(it->used) + n + 1;
  if (need >= kItemLimit) return SM_MALLOC;
  if (need > it->capacity) {
    size_t cap = need + it->capacity / 2;
    if (cap >= kItemLimit) cap = kItemLimit - 1;
    auto *grown = static_cast<char *>(sm_fmalloc(cap));
    if (!grown) return SM_MALLOC;
    if (it->used) std::memcpy(grown, it->data, it->used);
    sm_ffree(it->data);
    it->data = grown;
    it->capacity = static_cast<uint32_t>(cap);
  }
  if (n) std::memcpy(it->data + it->used, text, n);
  it->data[it->used + n] = '\0';
  // An empty text still takes one byte and counts as an occurrence.
  it->used += static_cast<uint32_t>(n + 1);
  it->occ_count++;
  return 0;
}

// Steps over m - 1 terminators, so the cost rises with m.
char *occurrence(bnd_item *it, int m) {
  if (!it || m < 1 || m > it->occ_count) return nullptr;
  char *p = it->data;
  while (--m > 0) p += std::strlen(p) + 1;
  return p;
}

void reset() {
  bnd_bundle *b = state().head;
  while (b) {
    bnd_bundle *next = b->next;
    free_bundle(b);
    b = next;
  }
  state() = State{};
}

}  // namespace fw::bundles

using namespace fw::bundles;

extern "C" {

// A bundle that already has this name is replaced, not added to.
int sm_create_bundle(const char *name) {
  discard(name);
  bnd_bundle *b = make(name);
  if (!b) return -2;
  link_head(b);
  return 0;
}

int sm_free_bundle(const char *name) {
  bnd_bundle *b = find(name, nullptr);
  if (!b) return -1;
  unlink(b);
  free_bundle(b);
  return 0;
}

int sm_is_bundle(const char *name) { return find(name, nullptr) ? 1 : 0; }

int sm_append_bundle_item(const char *name) {
  bnd_bundle *b = find(name, nullptr);
  if (!b) return -1;
  return add_item(b) ? 0 : -2;
}

// Gives -1 for a missing bundle or item and also when memory runs out; null data appends an empty
// occurrence.
int sm_append_bundle_data(const char *name, int item, const char *data) {
  bnd_item *it = item_at(find(name, nullptr), item);
  if (!it) return -1;
  const char *text = data ? data : "";
  return append_occurrence(it, text, std::strlen(text)) == 0 ? 0 : -1;
}

// Only checks that the bundle exists, as data is usable as soon as it is appended.
int sm_append_bundle_done(const char *name) { return find(name, nullptr) ? 0 : -1; }

// Runs from newest to oldest; a null or empty name asks for the newest. The pointer is to the
// bundle's own name and lasts only as long as the bundle.
char *sm_get_next_bundle_name(const char *name) {
  if (!name || !*name) return state().head ? state().head->name : nullptr;
  bnd_bundle *b = find(name, nullptr);
  return b && b->next ? b->next->name : nullptr;
}

int sm_get_bundle_item_count(const char *name) {
  bnd_bundle *b = find(name, nullptr);
  return b ? static_cast<int>(b->item_count) : -1;
}

int sm_get_bundle_occur_count(const char *name, int item) {
  bnd_item *it = item_at(find(name, nullptr), item);
  return it ? it->occ_count : -1;
}

char *sm_get_bundle_data(const char *name, int item, int occ) {
  return occurrence(item_at(find(name, nullptr), item), occ);
}

// The old value comes back with the default filled in for 0, and a lower limit frees surplus
// bundles at once.
int bnd_max_bundles(int count) {
  int old = state().max ? state().max : kDefaultMax;
  if (count != 0) {
    state().max = count;
    trim();
  }
  return old;
}

int bnd_last_error(void) { return state().last_error; }

// The application property reads the maximum with 0 and sets positive values.
int bnd_limit(int value) { return bnd_max_bundles(value > 0 ? value : 0); }

}  // extern "C"
