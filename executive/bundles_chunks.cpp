// Data bundles: receiving in chunks (the report writer takes a bundle's data
// a page of occurrences at a time).
#include <algorithm>
#include <cstring>

#include "executive/bundles.h"
#include "executive/bundles_internal.h"
#include "foundation/memory.h"

using namespace fw::bundles;

namespace {

// A failed chunk: recorded, and a bundle received without KEEP is dropped.
int chunk_failed(bnd_bundle *b, int message) {
  state().last_error = message;
  if (b && !b->keep && unlink(b)) free_bundle(b);
  return message;
}

}  // namespace

extern "C" {

int bnd_receive_prepare(const char *text, int ready) {
  if (!ready) {
    state().last_error = SM_MALLOC;
    return -1;
  }
  const int rc = receive_prepare(text);
  if (rc == 0 || rc == -1) return rc;
  return rc == SM_MALLOC ? -2 : -1;
}

int bnd_receive_next(const char *name) {
  bnd_bundle *b = find(name, nullptr);
  if (!b) return chunk_failed(nullptr, SM_SEND_INVALID_BUNDLE);
  bnd_item *it = b->first_item;
  while (it && !it->recv_target) it = it->next;  // items skipped by ITEM n
  if (!it) return chunk_failed(b, SM_FNUM);
  if (static_cast<uint32_t>(it->recv_done) >= b->recv_total) {
    state().last_error = 0;
    return 0;
  }
  const int chunk = static_cast<int>(std::max<uint32_t>(b->recv_min_capacity, 1));
  int most = 0;
  // Item by item from the first received one, each into its own target from
  // its first occurrence again; items beyond the targets are not received.
  for (; it && it->recv_target; it = it->next) {
    const int left = it->occ_count - it->recv_done;
    const int count = std::max(0, std::min(chunk, left));
    deliver_occurrences(it->recv_target, it->recv_cursor ? it->recv_cursor : "", count, it->recv_first,
                        it->recv_last);
    for (int k = 0; k < count; ++k) it->recv_cursor += std::strlen(it->recv_cursor) + 1;
    it->recv_done += count;
    most = std::max(most, count);
  }
  state().last_error = 0;
  return most;
}

}  // extern "C"
