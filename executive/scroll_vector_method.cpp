// The vector scrolling method: one record per occurrence behind a growable
// vector of pointers; a blank occurrence is a null slot, so sparse data
// (per-occurrence properties) costs nothing where it is not set.
// A record is {stored text length, attribute (2 bytes, big-endian), flag
// byte, text with its trailing blanks cut}.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "display/display.h"
#include "executive/scroll_store.h"
#include "foundation/memory.h"

namespace {

// Answers scrolling requests by switching on the op and handing the request to one helper per op,
// which works on the VecStore carried in the request's handle. Slot i holds occurrence i + 1, and
// the store owns each non-null record, so whatever drops a slot must free its record first. The
// vector may be shorter than the held count, since helpers that index it call cover() beforehand
// and the slots this adds are null, which reads as blank. The create op must come first, because
// the data ops give -1 without a handle.
struct VecStore {
  std::vector<unsigned char *> slots;
};

// A nonzero attribute or flag byte makes the occurrence non-blank even with empty text, so it
// still gets a record. NULs count as blanks, and null text counts as empty.
bool blank_request(const edit_scroll_request *q) {
  if ((q->attr & 0xFFFF) || (q->flags & 0xFF)) return false;
  for (int i = 0; q->text && i < q->length; ++i)
    if (q->text[i] != ' ' && q->text[i] != '\0') return false;
  return true;
}

int trimmed_length(const edit_scroll_request *q) {
  // The length must fit the record's single length byte, hence the cap at 255.
  int n = q->text ? std::min(q->length, 255) : 0;
  while (n > 0 && (q->text[n - 1] == ' ' || q->text[n - 1] == '\0')) --n;
  return n;
}

// Grows the vector to cover occurrence occ (capacity doubled from the size).
bool cover(VecStore *v, int occ) {
  if (occ <= static_cast<int>(v->slots.size())) return true;
  try {
    size_t cap = std::max<size_t>(v->slots.size() * 2, 1);
    // Doubling keeps one-by-one growth cheap, while a far jump reserves just what it needs: from
    // size 4, occurrence 5 reserves 8 and occurrence 20 reserves 20.
    v->slots.reserve(std::max(cap, size_t(occ)));
    v->slots.resize(size_t(occ), nullptr);
  } catch (...) {
    return false;
  }
  return true;
}

// A record holding the request's occurrence; null for a blank one or when
// memory runs out (failed is set then).
unsigned char *make_record(const edit_scroll_request *q, bool &failed) {
  failed = false;
  if (blank_request(q)) return nullptr;
  const int n = trimmed_length(q);
  auto *r = static_cast<unsigned char *>(sm_fmalloc(size_t(n) + 4));
  if (!r) {
    failed = true;
    return nullptr;
  }
  r[0] = static_cast<unsigned char>(n);
  r[1] = static_cast<unsigned char>((q->attr >> 8) & 0xFF);
  r[2] = static_cast<unsigned char>(q->attr & 0xFF);
  r[3] = static_cast<unsigned char>(q->flags & 0xFF);
  if (n) std::memcpy(r + 4, q->text, size_t(n));
  return r;
}

int op_get(VecStore *v, edit_scroll_request *q) {
  // Reading past the vector's end grows it with null slots, so the occurrence comes back blank
  // instead of failing.
  if (q->occurrence < 1 || !q->text || !cover(v, q->occurrence)) return -1;
  const unsigned char *r = v->slots[size_t(q->occurrence - 1)];
  std::memset(q->text, ' ', size_t(q->length));
  if (!r) {
    q->attr = 0;
    q->flags = 0;
    return 0;
  }
  q->attr = (r[1] << 8) | r[2];
  q->flags = r[3];
  std::memcpy(q->text, r + 4, size_t(std::min<int>(r[0], q->length)));
  return 0;
}

int op_put(VecStore *v, edit_scroll_request *q) {
  if (q->occurrence < 1 || !cover(v, q->occurrence)) return -1;
  unsigned char *&slot = v->slots[size_t(q->occurrence - 1)];
  if (blank_request(q)) {
    sm_ffree(slot);
    slot = nullptr;
    return 0;
  }
  const int n = trimmed_length(q);
  // A record is reused when the new text fits its stored length, which therefore also serves as
  // its capacity. Otherwise the new record is made before the old one is freed, so running out of
  // memory leaves the old occurrence intact.
  if (!slot || slot[0] < n) {
    bool failed = false;
    unsigned char *r = make_record(q, failed);
    if (failed) return -1;
    sm_ffree(slot);
    slot = r;
    return 0;
  }
  slot[1] = static_cast<unsigned char>((q->attr >> 8) & 0xFF);
  slot[2] = static_cast<unsigned char>(q->attr & 0xFF);
  slot[3] = static_cast<unsigned char>(q->flags & 0xFF);
  std::memcpy(slot + 4, q->text, size_t(n));
  // The stored length stays, so the rest is blanked: 4 characters put over a record of 10 leave 6
  // blanks, and no old text shows through.
  std::memset(slot + 4 + n, ' ', size_t(slot[0] - n));
  return 0;
}

int op_insert(VecStore *v, edit_scroll_request *q) {
  // Only unused occurrences may be pushed out: with 10 held, 8 in use and a count of 5, k is 2.
  const int k = std::min(q->count, q->held - q->in_use);
  if (k <= 0) return 0;
  const int a = q->occurrence;
  if (a < 1 || !cover(v, std::max(a - 1, q->held))) return -1;
  try {
    v->slots.insert(v->slots.begin() + (a - 1), size_t(k), nullptr);
  } catch (...) {
    return -3;
  }
  for (int i = 0; i < k; ++i) {
    sm_ffree(v->slots.back());
    v->slots.pop_back();
  }
  for (int i = 0; i < k; ++i) {
    bool failed = false;
    v->slots[size_t(a - 1 + i)] = make_record(q, failed);
    if (failed) return -2;
  }
  return k;
}

int op_delete(VecStore *v, edit_scroll_request *q) {
  const int a = q->occurrence;
  // Clipped to the held occurrences from a on: with 10 held, deleting 5 at 9 removes 2.
  const int k = std::min(q->count, q->held - a + 1);
  if (k <= 0 || a < 1) return 0;
  if (!cover(v, a - 1 + k)) return -1;
  auto from = v->slots.begin() + (a - 1);
  for (auto it = from; it != from + k; ++it) sm_ffree(*it);
  v->slots.erase(from, from + k);
  // Null slots restore the vector's size, and the capacity left by the erase is enough for them.
  v->slots.insert(v->slots.end(), size_t(k), nullptr);
  return k;
}

int op_hold(VecStore *v, edit_scroll_request *q) {
  const int n = std::max(q->count, 0);
  while (static_cast<int>(v->slots.size()) > n) {
    sm_ffree(v->slots.back());
    v->slots.pop_back();
  }
  // Blank growth needs no slots here, as cover() adds them on first use.
  if (n <= q->held || blank_request(q)) return n;
  // New positions beyond the old held count take the request's occurrence.
  if (!cover(v, n)) return q->held;
  for (int occ = q->held + 1; occ <= n; ++occ) {
    bool failed = false;
    sm_ffree(v->slots[size_t(occ - 1)]);
    v->slots[size_t(occ - 1)] = make_record(q, failed);
    // Reports the count reached, the last occurrence filled before memory ran out.
    if (failed) return occ - 1;
  }
  return n;
}

void free_all(VecStore *v) {
  for (unsigned char *r : v->slots) sm_ffree(r);
  delete v;
}

}  // namespace

extern "C" int edit_vector_scroll(edit_scroll_request *q, int op) {
  if (!q) return -1;
  if (op == SCRL_CREATE) {
    auto *v = new (std::nothrow) VecStore;
    if (!v) {
      sm_qui_msg("Vector based scrolling method cannot be initialized");
      return -1;
    }
    q->handle = v;
    return 0;
  }
  auto *v = static_cast<VecStore *>(q->handle);
  switch (op) {
    case SCRL_GET: return v ? op_get(v, q) : -1;
    case SCRL_PUT: return v ? op_put(v, q) : -1;
    case SCRL_INSERT: return v ? op_insert(v, q) : -1;
    case SCRL_DELETE: return v ? op_delete(v, q) : -1;
    case SCRL_HOLD: return v ? op_hold(v, q) : -1;
    case SCRL_FREE:
      if (v) free_all(v);
      q->handle = nullptr;
      return 0;
    default: return 1;
  }
}
