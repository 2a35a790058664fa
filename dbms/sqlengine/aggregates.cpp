// Aggregate functions (COUNT, COUNT(*), SUM, AVG, MIN, MAX, with DISTINCT)
// and the saved values of the group in hand.
#include <cmath>
#include <cstring>

#include "dbms/sqlengine/eval.h"

namespace {

void free_owned(trn_value *v) {
  if ((v->type == TRN_CHAR || v->type == TRN_DATE) && v->u.p) trn_mem_free(v->u.p);
  v->u.p = nullptr;
}

// The kept previous value of a DISTINCT aggregate.
struct distinct_state {
  int has;
  trn_value value;
};

// result + v of one type, as the + operator computes it: a sum that leaves
// its type's range is error 29.
int add_into(trn_value *result, const trn_value *v) {
  switch (result->type) {
    case TRN_SMALLINT: case TRN_INTEGER: {
      int64_t s = int64_t(result->u.i) + v->u.i;
      if (s < INT32_MIN || s > INT32_MAX) return trn_set_error(TRN_E_RANGE);
      result->u.i = int32_t(s);
      break;
    }
    case TRN_REAL:
      if (!std::isfinite(result->u.f + v->u.f)) return trn_set_error(TRN_E_RANGE);
      result->u.f += v->u.f;
      break;
    case TRN_FLOAT:
      if (!std::isfinite(result->u.d + v->u.d)) return trn_set_error(TRN_E_RANGE);
      result->u.d += v->u.d;
      break;
    default:
      free_owned(result);
      trn_value_set_null(result);
      break;
  }
  return 0;
}

// Values of the same column compare equal when they are the same value.
bool same_value(const trn_value &a, const trn_value &b) {
  if (a.type != b.type) return false;
  int c = trn_value_compare(&a, &b);
  return c == 0;
}

size_t value_bytes(const trn_column_item *it) {
  switch (it->type) {
    case TRN_SMALLINT: case TRN_INTEGER: case TRN_REAL: return 4;
    case TRN_FLOAT: return 8;
    case TRN_DATE: return sizeof(trn_calendar);
    default: return 0;
  }
}

}  // namespace

void trn_value_assign(trn_value *dst, const trn_value *src) {
  free_owned(dst);
  *dst = *src;
  if (src->type == TRN_CHAR && src->u.p) {
    dst->u.p = trn_strdup(static_cast<const char *>(src->u.p));
    if (!dst->u.p) trn_value_set_null(dst);
  } else if (src->type == TRN_DATE && src->u.p) {
    void *copy = trn_mem_alloc(sizeof(trn_calendar));
    if (copy) std::memcpy(copy, src->u.p, sizeof(trn_calendar));
    dst->u.p = copy;
    if (!copy) trn_value_set_null(dst);
  }
}

void trn_agg_reset(trn_aggregate *a) {
  free_owned(&a->result);
  a->count = 0;
  if (a->func == AG_COUNT || a->func == AG_COUNT_STAR) {
    a->result = trn_value{};
    a->result.type = TRN_INTEGER;
    a->result.length = 4;
  } else {
    trn_value_set_unset(&a->result);
  }
  if (a->distinct) {
    auto *d = static_cast<distinct_state *>(a->distinct_state);
    if (!d) {
      d = static_cast<distinct_state *>(trn_mem_alloc(sizeof(distinct_state)));
      a->distinct_state = d;
    }
    if (d) {
      if (d->has) free_owned(&d->value);
      d->has = 0;
      trn_value_set_unset(&d->value);
    }
  }
}

int trn_agg_accumulate(trn_aggregate *a) {
  if (a->func == AG_COUNT_STAR) {
    ++a->count;
    return 0;
  }
  trn_value v{};
  if (trn_eval_value(a->arg, &v, 0, nullptr)) return trn_error();
  bool null_like = trn_value_null_like(&v);
  if (a->distinct) {
    // Rows arrive sorted by the argument, so a repeat follows its first.
    auto *d = static_cast<distinct_state *>(a->distinct_state);
    if (!d) return trn_set_error(TRN_E_NOMEM);
    if (null_like) return 0;
    if (a->count > 0 && d->has && same_value(d->value, v)) return 0;
    trn_value_assign(&d->value, &v);
    d->has = 1;
  }
  if (null_like) return 0;
  switch (a->func) {
    case AG_COUNT: ++a->result.u.i; break;
    case AG_SUM: case AG_AVG:
      if (trn_value_null_like(&a->result)) trn_value_assign(&a->result, &v);
      else if (a->result.type == v.type) {
        if (add_into(&a->result, &v)) return trn_error();
      }
      else return trn_set_error(TRN_E_TYPES);
      break;
    case AG_MAX: case AG_MIN: {
      if (trn_value_null_like(&a->result)) {
        trn_value_assign(&a->result, &v);
        break;
      }
      int c = trn_value_compare(&v, &a->result);
      if (trn_error()) return trn_error();
      if ((a->func == AG_MAX && c == 1) || (a->func == AG_MIN && c == -1)) trn_value_assign(&a->result, &v);
      break;
    }
    default: trn_set_internal(8); return trn_error();
  }
  ++a->count;
  return 0;
}

void trn_agg_finish(trn_aggregate *a) {
  if (a->func == AG_AVG && !trn_value_null_like(&a->result) && a->count > 0) {
    switch (a->result.type) {
      case TRN_SMALLINT: case TRN_INTEGER: a->result.u.i /= a->count; break;
      case TRN_REAL: a->result.u.f /= float(a->count); break;
      case TRN_FLOAT: a->result.u.d /= double(a->count); break;
      default: break;
    }
  }
  if (a->func == AG_COUNT_STAR) {
    a->result = trn_value{};
    a->result.type = TRN_INTEGER;
    a->result.length = 4;
    a->result.u.i = a->count;
  }
  if (trn_value_null_like(&a->result)) {
    free_owned(&a->result);
    trn_value_set_null(&a->result);
  }
  auto *d = static_cast<distinct_state *>(a->distinct_state);
  if (d && d->has) {
    free_owned(&d->value);
    d->has = 0;
  }
}

void trn_aggs_reset(trn_list<trn_aggregate> *l) {
  for (trn_aggregate *a = l->first; a; a = a->next) trn_agg_reset(a);
}

int trn_aggs_accumulate(trn_list<trn_aggregate> *l) {
  for (trn_aggregate *a = l->first; a; a = a->next)
    if (trn_agg_accumulate(a)) return trn_error();
  return 0;
}

void trn_aggs_finish(trn_list<trn_aggregate> *l) {
  for (trn_aggregate *a = l->first; a; a = a->next) trn_agg_finish(a);
}

int trn_group_any(const trn_list<trn_from_item> *from) {
  for (const trn_from_item *f = from->first; f; f = f->next)
    for (const trn_binding *b = f->bindings.first; b; b = b->next)
      if (b->group_by) return 1;
  return 0;
}

int trn_group_save(trn_query_block *blk) {
  for (trn_from_item *f = blk->from.first; f; f = f->next)
    for (trn_binding *b = f->bindings.first; b; b = b->next) {
      if (!b->group_by) continue;
      trn_column_item *src = b->item;
      if (!b->group_copy) {
        b->group_copy = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item)));
        if (!b->group_copy) return trn_error();
        *b->group_copy = *src;
        b->group_copy->value = trn_mem_alloc(size_t(src->length) + 1);
        if (!b->group_copy->value) return trn_error();
      }
      b->group_copy->indicator = src->indicator;
      std::memcpy(b->group_copy->value, src->value, size_t(src->length) + 1);
      b->group_saved = 1;
    }
  return 0;
}

int trn_group_same(trn_query_block *blk) {
  for (trn_from_item *f = blk->from.first; f; f = f->next)
    for (trn_binding *b = f->bindings.first; b; b = b->next) {
      if (!b->group_by || !b->group_saved) continue;
      const trn_column_item *x = b->item, *y = b->group_copy;
      if (x->indicator != y->indicator) return 0;
      if (x->indicator == -1) continue;  // NULLs group together
      if (x->type == TRN_CHAR) {
        if (std::strcmp(static_cast<const char *>(x->value), static_cast<const char *>(y->value)) != 0)
          return 0;
      } else if (x->type == TRN_FLOAT || x->type == TRN_REAL) {
        trn_value a{}, c{};
        trn_item_value(x, &a);
        trn_item_value(y, &c);
        if (trn_value_compare(&a, &c) != 0) return 0;
      } else if (std::memcmp(x->value, y->value, value_bytes(x)) != 0) {
        return 0;
      }
    }
  return 1;
}

void trn_group_forget(trn_query_block *blk) {
  for (trn_from_item *f = blk->from.first; f; f = f->next)
    for (trn_binding *b = f->bindings.first; b; b = b->next) b->group_saved = 0;
}
