// Library members: lookup by name with pairs resolved for the user, creation
// and deletion under the library lock, and member iteration.
#include <cstring>

#include "foundation/filenames.h"
#include "foundation/library/library.h"
#include "foundation/memory.h"
#include "foundation/streams/record_file.h"

using fw::library::check;

namespace {

// Binary search with `order`; the index of a match, or -(insertion point) - 1.
template <class Order>
long search(klib *lib, const char *name, Order order) {
  long lo = 0, hi = static_cast<long>(lib->entries.size()) - 1;
  while (lo <= hi) {
    long mid = (lo + hi) / 2;
    lib_member_entry *e = lib->entries[static_cast<size_t>(mid)];
    lib->ops->load_long_name(lib, e);
    int r = order(name, e->name.c_str());
    if (r == 0) return mid;
    if (r < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -lo - 1;
}

// Compares the names as they are held, so both entries need their full names loaded.
bool same_name(const lib_member_entry *a, const lib_member_entry *b) { return a->name == b->name; }

// Whether the library's user may see this entry in an iteration.
bool visible(klib *lib, const lib_member_entry *e) {
  // Ordinary entries are seen by everyone, and a library without a user sees both halves of a
  // pair. Otherwise the base is hidden from the user who reserved it, and the working copy is
  // shown only to its creator.
  if (!(e->flags & (LME_BASE | LME_WORKING)) || !lib->user[0]) return true;
  if (e->flags & LME_BASE) return std::strcmp(lib->user, e->reserved.user) != 0;
  return std::strcmp(lib->user, e->created.user) == 0;
}

// Take a lock and sync; -1 (lock released) on failure.
int lock_sync(klib *lib, int op) {
  // On success the lock stays held and the caller must release it.
  if (lib_lock(lib, op) != 0) return -1;
  if (lib->ops->sync(lib) != 0) {
    lib_lock(lib, LIB_LOCK_RELEASE);
    return -1;
  }
  return 0;
}

}  // namespace

extern "C" {

// Tells whether the entry at a known position still has this name, under either name order. Takes
// no lock and does not sync.
lib_member_entry *lib_entry_at(klib *lib, const char *name, int position) {
  check(lib, false);
  if (position < 0 || position >= static_cast<int>(lib->entries.size())) return nullptr;
  lib_member_entry *e = lib->entries[static_cast<size_t>(position)];
  lib->ops->load_long_name(lib, e);
  if (lib_name_order(name, e->name.c_str()) == 0 || rt_name_compare(name, e->name.c_str()) == 0) return e;
  return nullptr;
}

// The caller must hold a lock and have synced. On a miss *index_out is the place where the name
// would be inserted; for a hidden working copy it is that entry's own position, although null is
// returned.
lib_member_entry *lib_find_entry(klib *lib, const char *name, int *index_out) {
  check(lib, false);
  long i = search(lib, name, lib_name_order);
  if (i < 0) {
    // The second order is tried only for a match. If it misses too, i keeps the insertion point of
    // lib_name_order.
    long j = search(lib, name, rt_name_compare);
    if (j >= 0) i = j;
  }
  if (i < 0) {
    // Undoes the encoding of search: insertion point 3 comes back as -4, and 4 - 1 is 3 again. The
    // extra 1 keeps a miss at position 0 apart from a match there.
    if (index_out) *index_out = static_cast<int>(-i - 1);
    return nullptr;
  }
  auto &v = lib->entries;
  lib_member_entry *e = v[static_cast<size_t>(i)];
  const char *user = lib->user;
  if (e->flags & LME_BASE) {
    // The user who reserved the base gets the entry after it, the working copy; check_pairs leaves
    // a base in the list only with its copy right behind.
    if (user[0] && std::strcmp(user, e->reserved.user) == 0) {
      ++i;
      e = i < static_cast<long>(v.size()) ? v[static_cast<size_t>(i)] : nullptr;
    }
  } else if (e->flags & LME_WORKING) {
    // Anyone but the creator is led back to the base before it. Without a base a named user gets
    // nothing, while a library without a user gets the working copy itself.
    if (!(user[0] && std::strcmp(user, e->created.user) == 0)) {
      lib_member_entry *prev = i > 0 ? v[static_cast<size_t>(i - 1)] : nullptr;
      if (prev && same_name(prev, e)) {
        --i;
        e = prev;
      } else if (user[0]) {
        e = nullptr;
      }
    }
  }
  if (index_out) *index_out = static_cast<int>(i);
  return e;
}

// The result points into the library's own tables and the lock is released before return, so it
// must not be freed or relied on after a reload.
lib_member_entry *lib_find(klib *lib, const char *name) {
  check(lib, true);
  if (!name || lock_sync(lib, LIB_LOCK_READ) != 0) return nullptr;
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  lib_lock(lib, LIB_LOCK_RELEASE);
  return e;
}

lib_member_entry *lib_create_entry(klib *lib, const char *name) {
  check(lib, true);
  if (!name || !*name || lock_sync(lib, LIB_LOCK_WRITE) != 0) return nullptr;
  lib_member_entry *e = lib->ops->create_entry(lib, name);
  lib_lock(lib, LIB_LOCK_RELEASE);
  return e;
}

// Locks without a sync: a reload builds new entry objects, and the entry passed in must belong to
// the tables held now. lib_rewrite_entry does the same.
int lib_delete_entry(klib *lib, lib_member_entry *entry) {
  check(lib, true);
  if (lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
  int r = lib->ops->delete_entry(lib, entry);
  lib_lock(lib, LIB_LOCK_RELEASE);
  return r;
}

int lib_rewrite_entry(klib *lib, lib_member_entry *entry) {
  check(lib, true);
  if (lib_lock(lib, LIB_LOCK_WRITE) != 0) return -1;
  int r = lib->ops->rewrite_entry(lib, entry);
  lib_lock(lib, LIB_LOCK_RELEASE);
  return r;
}

int lib_delete_member(klib *lib, const char *name) {
  check(lib, true);
  if (!name || lock_sync(lib, LIB_LOCK_WRITE) != 0) return -1;
  int r = -1;
  lib_member_entry *e = lib_find_entry(lib, name, nullptr);
  if (!e)
    LIB_ERROR(lib, LIB_ERR_NOENTRY, 0);
  else if (e->flags & LME_OPEN)
    LIB_ERROR(lib, LIB_ERR_BUSY, 0);
  else
    r = lib->ops->delete_entry(lib, e);
  lib_lock(lib, LIB_LOCK_RELEASE);
  return r;
}

// The read lock taken here stays held for the whole iteration until lib_keiter_free releases it,
// so each iterator must be freed.
keiter *lib_keiter_new(klib *lib, int type) {
  check(lib, true);
  if (lib->error.code || lock_sync(lib, LIB_LOCK_READ) != 0) return nullptr;
  // Zeroed memory leaves last null, which makes the first lib_keiter_next start at position 0.
  auto *it = static_cast<keiter *>(mem_zalloc(sizeof(keiter)));
  if (!it) {
    LIB_ERROR(lib, LIB_ERR_MEMORY, 0);
    lib_lock(lib, LIB_LOCK_RELEASE);
    return nullptr;
  }
  it->magic = KEITER_MAGIC;
  it->lib = lib;
  it->type = type;
  return it;
}

// Keeps its place by the last name returned and not by index, so the walk can go on after the
// entry list has changed between calls.
lib_member_entry *lib_keiter_next(keiter *it) {
  RT_CHECK_TEXT(it && it->magic == KEITER_MAGIC, "keiter && KEITER->magic == KEITER_MAGIC", "qvlib");
  klib *lib = it->lib;
  if (lib->error.code) return nullptr;
  size_t start = 0;
  if (it->last) {
    int index = 0;
    lib_member_entry *found = lib_find_entry(lib, it->last, &index);
    // If the last entry is gone, index is where it would stand, so the walk resumes there without
    // skipping one.
    start = found ? static_cast<size_t>(index) + 1 : static_cast<size_t>(index);
    // Step past every entry of the last name that sorts no later than the one
    // returned last: a damaged directory may hold a name twice, and the
    // lookup may land on any copy; the walk must always move on.
    auto rank = [](uint32_t flags) { return (flags & LME_BASE) ? 0 : (flags & LME_WORKING) ? 1 : 2; };
    while (start < lib->entries.size()) {
      lib_member_entry *next = lib->entries[start];
      lib->ops->load_long_name(lib, next);
      // Base ranks 0, working copy 1, ordinary entry 2. After a base was returned, its working
      // copy ranks higher and ends the skipping, so it is still considered.
      if (lib_name_order(next->name.c_str(), it->last) != 0 || rank(next->flags) > rank(it->pair_flags)) break;
      ++start;
    }
    sm_ffree(it->last);
    it->last = nullptr;
  }
  for (size_t i = start; i < lib->entries.size(); ++i) {
    lib_member_entry *e = lib->entries[i];
    if (!cf_type_matches(e->type, it->type) || !visible(lib, e)) continue;
    lib->ops->load_long_name(lib, e);
    it->last = sm_strdup(e->name.c_str());
    if (!it->last) {
      LIB_ERROR(lib, LIB_ERR_MEMORY, 0);
      return nullptr;
    }
    // Kept with the name because the two halves of a pair share it; the next call ranks entries
    // against these flags.
    it->pair_flags = e->flags & (LME_BASE | LME_WORKING);
    return e;
  }
  return nullptr;
}

void lib_keiter_free(keiter *it) {
  RT_CHECK_TEXT(it && it->magic == KEITER_MAGIC, "keiter && KEITER->magic == KEITER_MAGIC", "qvlib");
  // With no stream left there is no lock to release.
  if (it->lib->stream) lib_lock(it->lib, LIB_LOCK_RELEASE);
  sm_ffree(it->last);
  it->magic = 0;
  sm_ffree(it);
}

// Gives the member's serial, or the library's own when name is null. Returns -1 on failure.
long lib_serial(klib *lib, const char *name) {
  check(lib, true);
  if (lock_sync(lib, LIB_LOCK_READ) != 0) return -1;
  long r;
  lib_member_entry *e = nullptr;
  if (name && !(e = lib_find_entry(lib, name, nullptr))) {
    LIB_ERROR(lib, LIB_ERR_NOENTRY, 0);
    r = -1;
  } else {
    r = static_cast<long>(lib->ops->serial(lib, e));
  }
  lib_lock(lib, LIB_LOCK_RELEASE);
  return r;
}

int lib_space_info(klib *lib, long counters[5]) {
  check(lib, true);
  if (lock_sync(lib, LIB_LOCK_READ) != 0) return -1;
  int r = lib->ops->space_info(lib, counters);
  lib_lock(lib, LIB_LOCK_RELEASE);
  return r;
}

int lib_copy_compacted(klib *lib, klib *target) {
  check(lib, true);
  check(target, true);
  // Neither library is synced here, because the format's copy method syncs both itself. The source
  // is locked first and released last.
  if (lib_lock(lib, LIB_LOCK_READ) != 0) return -1;
  int r = -1;
  if (lib_lock(target, LIB_LOCK_WRITE) == 0) {
    r = lib->ops->copy_compacted(lib, target);
    lib_lock(target, LIB_LOCK_RELEASE);
  }
  lib_lock(lib, LIB_LOCK_RELEASE);
  return r;
}

}
