// Aggregate functions: COUNT, COUNT(*), SUM, AVG, MIN and MAX, with DISTINCT.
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

bool is_integer(int type) { return type == TRN_SMALLINT || type == TRN_INTEGER; }

// result + v of one type, as the + operator computes it: a floating sum
// that is no longer finite is error 29. Integers add into the aggregate's
// wide total instead, so that only the finished sum must fit its type.
int add_into(trn_aggregate *a, const trn_value *v) {
  trn_value *result = &a->result;
  switch (result->type) {
    case TRN_SMALLINT: case TRN_INTEGER: a->wide_total += v->u.i; break;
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
  a->wide_total = 0;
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
      if (trn_value_null_like(&a->result)) {
        trn_value_assign(&a->result, &v);
        a->wide_total = is_integer(v.type) ? v.u.i : 0;
      } else if (a->result.type == v.type) {
        if (add_into(a, &v)) return trn_error();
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

int trn_agg_finish(trn_aggregate *a) {
  int rc = 0;
  if ((a->func == AG_SUM || a->func == AG_AVG) && is_integer(a->result.type)) {
    // An average always fits; a sum outside the 32 bits of its type is error 29.
    int64_t total = a->func == AG_AVG && a->count > 0 ? a->wide_total / a->count : a->wide_total;
    if (total < INT32_MIN || total > INT32_MAX) {
      rc = trn_set_error(TRN_E_RANGE);
      trn_value_set_null(&a->result);
    } else {
      a->result.u.i = int32_t(total);
    }
  } else if (a->func == AG_AVG && !trn_value_null_like(&a->result) && a->count > 0) {
    switch (a->result.type) {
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
  return rc;
}

void trn_aggs_reset(trn_list<trn_aggregate> *l) {
  for (trn_aggregate *a = l->first; a; a = a->next) trn_agg_reset(a);
}

int trn_aggs_accumulate(trn_list<trn_aggregate> *l) {
  for (trn_aggregate *a = l->first; a; a = a->next)
    if (trn_agg_accumulate(a)) return trn_error();
  return 0;
}

int trn_aggs_finish(trn_list<trn_aggregate> *l) {
  int rc = 0;
  for (trn_aggregate *a = l->first; a; a = a->next) {
    int r = trn_agg_finish(a);  // every one is finished, so their copies are freed
    if (r && !rc) rc = r;
  }
  return rc;
}
