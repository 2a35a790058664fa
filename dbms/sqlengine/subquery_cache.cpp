// Subqueries that read no column of the rows around them give the same rows
// however often they are asked within one execute: their FROM copies are
// made once, before the first row. Such a subquery is run once per execute
// and the values of its first column are kept, read as far as an asker needs
// them; the next asker reads on from there. Nested IN subqueries then cost
// one run each instead of one run per row of every level around them.
//
// The kept values live in the statement's pool until the next execute. A
// subquery whose values outgrow kMaxBytes is no longer kept: its askers run
// it themselves, as for a subquery that depends on the outer rows.
#include <cstring>

#include "dbms/sqlengine/eval.h"

struct trn_subquery_cache {
  int32_t state;      // kFresh, kReading, kDone or kNotKept
  int32_t count;      // values read so far
  int32_t capacity;
  trn_value *values;  // their own copies of dates and strings
  size_t bytes;       // memory the values take
};

namespace {

enum { kFresh = 0, kReading = 1, kDone = 2, kNotKept = 3 };
constexpr size_t kMaxBytes = size_t(4) << 20;

void free_values(trn_subquery_cache *c) {
  for (int32_t i = 0; i < c->count; ++i)
    if (c->values[i].type == TRN_DATE || c->values[i].type == TRN_CHAR) trn_mem_free(c->values[i].u.p);
  trn_mem_free(c->values);
  c->values = nullptr;
  c->count = c->capacity = 0;
  c->bytes = 0;
}

// Gives up keeping the values: the askers run the subquery again.
int not_kept(trn_query_spec *q) {
  free_values(q->cache);
  q->cache->state = kNotKept;
  trn_query_close(q);
  return TRN_SUBQUERY_NOT_KEPT;
}

// A copy of `v` for the list; false when memory runs out or the list grows
// past its bound (the error code is left clear).
bool keep(trn_subquery_cache *c, const trn_value &v) {
  size_t data = v.type == TRN_DATE ? sizeof(trn_calendar)
              : v.type == TRN_CHAR ? (v.u.p ? std::strlen(static_cast<const char *>(v.u.p)) : 0) + 1
                                   : 0;
  if (c->bytes + sizeof(trn_value) + data > kMaxBytes) return false;
  int err = trn_error();
  if (c->count == c->capacity) {
    int32_t grown = c->capacity ? 2 * c->capacity : 16;
    auto *values = static_cast<trn_value *>(trn_mem_alloc(sizeof(trn_value) * size_t(grown)));
    if (!values) return trn_set_error(err), false;
    if (c->count) std::memcpy(values, c->values, sizeof(trn_value) * size_t(c->count));
    trn_mem_free(c->values);
    c->values = values;
    c->capacity = grown;
  }
  trn_value copy = v;
  if (data) {
    void *p = trn_mem_alloc(data);
    if (!p) return trn_set_error(err), false;
    if (v.u.p) std::memcpy(p, v.u.p, data);
    copy.u.p = p;
  }
  c->values[c->count++] = copy;
  c->bytes += sizeof(trn_value) + data;
  return true;
}

}  // namespace

int trn_subquery_row(trn_query_spec *q, int k, trn_value *out) {
  if (!q || !q->block || q->block->correlated) return TRN_SUBQUERY_NOT_KEPT;
  if (!q->cache) {
    q->cache = static_cast<trn_subquery_cache *>(trn_mem_alloc(sizeof(trn_subquery_cache)));
    if (!q->cache) {
      trn_set_error(0);
      return TRN_SUBQUERY_NOT_KEPT;
    }
  }
  trn_subquery_cache *c = q->cache;
  if (c->state == kNotKept) return TRN_SUBQUERY_NOT_KEPT;
  if (k < c->count) {
    *out = c->values[k];
    return 0;
  }
  if (c->state == kDone) return TRN_E_NOMORE;
  trn_statement *st = trn_state().current;
  if (c->state == kFresh) {
    if (trn_query_open(st, q)) return trn_error();
    c->state = kReading;
  }
  while (c->count <= k) {
    int rc = trn_query_next(st, q, nullptr);
    if (rc == TRN_E_NOMORE) {
      trn_set_error(0);
      trn_query_close(q);
      c->state = kDone;
      return TRN_E_NOMORE;
    }
    // A failed run is not kept: the statement stops on the error anyway.
    if (rc) {
      int err = trn_error() ? trn_error() : rc;
      not_kept(q);
      return trn_set_error(err);
    }
    trn_value v{};
    trn_item_value(&q->result.items[0], &v);
    if (!keep(c, v)) return not_kept(q);
  }
  *out = c->values[k];
  return 0;
}

void trn_subquery_forget(trn_query_spec *q) {
  if (!q || !q->cache) return;
  free_values(q->cache);
  trn_mem_free(q->cache);
  q->cache = nullptr;
}
