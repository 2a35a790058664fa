// Expression evaluator: values, the type rules, three-valued conditions,
// every operator, LIKE and the subquery forms.
#include "dbms/sqlengine/eval.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace {

// Computes expression trees against the current rows. trn_eval_cond walks the connectives and
// answers true, false or unknown, while trn_eval_value gives typed values; predicates fetch their
// operands as values, convert them to one type and compare. Both check an operator node against
// kOps before using its arguments. Subqueries first ask for rows kept from an earlier run and
// otherwise run the query under the engine's current statement. Errors travel in the engine
// record, and a condition that fails answers unknown, so callers must test trn_error to tell the
// two apart.
enum class op_class { cond, value };
// args is the exact operand count, tested before the argument array is indexed. cls keeps value
// operators out of conditions and conditions out of values.
struct op_row {
  int kind;
  int args;
  op_class cls;
};
// The operator table; its order is the one trn_op_index reports (keep the
// two alike).
constexpr op_row kOps[] = {
    {OP_OR, 2, op_class::cond},      {OP_AND, 2, op_class::cond},    {OP_NOT, 1, op_class::cond},
    {OP_NE, 2, op_class::cond},      {OP_LT, 2, op_class::cond},     {OP_GT, 2, op_class::cond},
    {OP_GE, 2, op_class::cond},      {OP_LE, 2, op_class::cond},     {OP_EQ, 2, op_class::cond},
    {OP_BETWEEN, 3, op_class::cond}, {OP_LIKE, 3, op_class::cond},   {OP_ISNULL, 1, op_class::cond},
    {OP_ADD, 2, op_class::value},    {OP_SUB, 2, op_class::value},   {OP_MUL, 2, op_class::value},
    {OP_DIV, 2, op_class::value},    {OP_UPLUS, 1, op_class::value}, {OP_UMINUS, 1, op_class::value},
    {OP_EXISTS, 1, op_class::cond},
};

// One false operand settles AND even beside an unknown: unknown with false is false, unknown with
// true stays unknown.
int and3(int a, int b) {
  if (a == TRN_FALSE || b == TRN_FALSE) return TRN_FALSE;
  return a == TRN_TRUE && b == TRN_TRUE ? TRN_TRUE : TRN_UNKNOWN;
}
// The mirror of and3: one true operand settles OR, and unknown with false stays unknown.
int or3(int a, int b) {
  if (a == TRN_TRUE || b == TRN_TRUE) return TRN_TRUE;
  return a == TRN_FALSE && b == TRN_FALSE ? TRN_FALSE : TRN_UNKNOWN;
}
int not3(int a) { return a == TRN_TRUE ? TRN_FALSE : a == TRN_FALSE ? TRN_TRUE : TRN_UNKNOWN; }

// Size of a value in memory, not in a stored row: a smallint takes 4 bytes here and 2 in a row, a
// real 4 and 10. Char has no fixed size and gives 0.
int host_length(int type) {
  switch (type) {
    case TRN_SMALLINT: case TRN_INTEGER: case TRN_REAL: return 4;
    case TRN_FLOAT: return 8;
    case TRN_DATE: return 36;
    default: return 0;
  }
}

// Relies on the four number types having neighbouring codes, from TRN_SMALLINT to TRN_FLOAT.
bool is_number(int t) { return t >= TRN_SMALLINT && t <= TRN_FLOAT; }

// Converts a copy of `v` to `type`; a type of -1 gives an untyped value.
trn_value converted(const trn_value &v, int type) {
  if (type == -1) {
    trn_value n{};
    n.type = -1;
    return n;
  }
  // Returned as it is, so a char or date still points at the bytes of the original.
  if (v.type == type) return v;
  trn_value t{};
  t.type = type;
  trn_value_convert(&t, &v);
  return t;
}

trn_statement *current_statement() { return trn_state().current; }

int scalar_columns(const trn_query_spec *q) { return q->select.count; }

// Applies a comparison operator to a three-way result.
int compare_op(int op, int c) {
  // Tested first, or an unknown result would pass for "not equal" in the tests below.
  if (c == TRN_UNKNOWN) return TRN_UNKNOWN;
  switch (op) {
    case OP_EQ: return c == 0;
    case OP_NE: return c != 0;
    case OP_LT: return c == -1;
    case OP_GT: return c == 1;
    case OP_LE: return c != 1;
    case OP_GE: return c != -1;
    default: trn_set_internal(2); return TRN_UNKNOWN;
  }
}

// Compares two values after converting both to their common type.
int compare_values(int op, const trn_value &a, const trn_value &b) {
  if (trn_value_null_like(&a) || trn_value_null_like(&b)) return TRN_UNKNOWN;
  int type = trn_common_type_cmp(a.type, b.type);
  trn_value x = converted(a, type), y = converted(b, type);
  // converted reports a failure only through the engine error, so it is tested before the values
  // are compared.
  if (trn_error()) return TRN_UNKNOWN;
  return compare_op(op, trn_value_compare(&x, &y));
}

int eval_subquery_test(const trn_subquery_test *t, int partial) {
  // In a partial evaluation the outer rows may not be current, so the subquery is not run at all.
  if (partial) return TRN_UNKNOWN;
  if (scalar_columns(t->query) != 1) {
    trn_set_error(TRN_E_COLCOUNT);
    return TRN_UNKNOWN;
  }
  trn_value left{};
  if (trn_eval_value(t->left, &left, 0, nullptr)) return TRN_UNKNOWN;
  // ANY folds its comparisons with OR, ALL with AND, so that a NULL among
  // the rows leaves the answer unknown unless a definite row settles it.
  int r = t->all ? TRN_TRUE : TRN_FALSE;
  // A subquery of no outer row is read once per execute.
  for (int k = 0;; ++k) {
    trn_value v{};
    int rc = trn_subquery_row(t->query, k, &v);
    if (rc == TRN_SUBQUERY_NOT_KEPT) break;
    // The rows are used up and the fold is the answer. With no rows at all, ALL is true and ANY is
    // false.
    if (rc == TRN_E_NOMORE) return r;
    if (rc) return TRN_UNKNOWN;
    int c = compare_values(t->op, left, v);
    if (trn_error()) return TRN_UNKNOWN;
    // For 5 > ANY (NULL, 3) the fold goes from false to unknown to true; for 5 > ALL (NULL, 7) it
    // goes from true to unknown to false.
    r = t->all ? and3(r, c) : or3(r, c);
    if (t->all ? r == TRN_FALSE : r == TRN_TRUE) return r;
  }
  // The kept rows may have run out partway, so the fold starts afresh before the query is run from
  // its first row.
  r = t->all ? TRN_TRUE : TRN_FALSE;
  trn_statement *st = current_statement();
  if (trn_query_open(st, t->query)) return TRN_UNKNOWN;
  for (;;) {
    int rc = trn_query_next(st, t->query, nullptr);
    if (rc == TRN_E_NOMORE) {
      trn_set_error(0);
      break;
    }
    if (rc) return TRN_UNKNOWN;
    trn_value v{};
    trn_item_value(&t->query->result.items[0], &v);
    int c = compare_values(t->op, left, v);
    if (trn_error()) return TRN_UNKNOWN;
    r = t->all ? and3(r, c) : or3(r, c);
    // A true for ANY or a false for ALL cannot be changed by later rows, so the rest are not
    // fetched.
    if (t->all ? r == TRN_FALSE : r == TRN_TRUE) break;
  }
  trn_query_close(t->query);
  return r;
}

int eval_exists(trn_expr *arg, int partial) {
  if (partial) return TRN_UNKNOWN;
  if (!arg || arg->kind != TK_SCALAR_SUBQ) {
    trn_set_internal(3);
    return TRN_UNKNOWN;
  }
  auto *q = static_cast<trn_query_spec *>(arg->payload);
  trn_value first{};
  // One row is enough to decide EXISTS, so only row 0 is asked for and its value is never looked
  // at.
  int rc = trn_subquery_row(q, 0, &first);
  if (rc == TRN_SUBQUERY_NOT_KEPT) {
    trn_statement *st = current_statement();
    if (trn_query_open(st, q)) return TRN_UNKNOWN;
    rc = trn_query_next(st, q, nullptr);
    // Closed before rc is examined, so the query does not stay open whether or not a row came.
    trn_query_close(q);
  }
  if (rc == 0) return TRN_TRUE;
  if (rc == TRN_E_NOMORE) {
    // Running out of rows is the answer "false" here, not a failure, so the error is cleared.
    trn_set_error(0);
    return TRN_FALSE;
  }
  return TRN_UNKNOWN;
}

// Works as a chain of equalities joined by OR. A NULL in the list can turn false into unknown but
// cannot hide a match: 3 IN (1, NULL) is unknown and 3 IN (NULL, 3) is true.
int eval_in_list(const trn_in_list *l) {
  trn_value left{};
  if (trn_eval_value(l->left, &left, 0, nullptr)) return TRN_UNKNOWN;
  if (trn_value_null_like(&left)) return TRN_UNKNOWN;
  int r = TRN_FALSE;
  for (trn_expr *e = l->values.first; e && r != TRN_TRUE; e = e->next) {
    trn_value v{};
    if (trn_eval_value(e, &v, 0, nullptr)) return TRN_UNKNOWN;
    r = or3(compare_values(OP_EQ, left, v), r);
    if (trn_error()) return TRN_UNKNOWN;
  }
  return r;
}

// Comparisons, BETWEEN and LIKE.
// trn_eval_value of an argument, with a column of the current row and a
// literal read on the spot: most predicates compare just those.
int arg_value(trn_expr *e, trn_value *out) {
  if (e && e->kind == TK_COLREF) {
    const trn_binding *b = static_cast<const trn_colref *>(e->payload)->binding;
    // The shortcut takes only what eval_colref would read straight from the item. Saved group
    // copies, unavailable columns and missing bindings go on to trn_eval_value; a new case in
    // eval_colref must be kept out here too.
    if (b && b->item && !(b->group_saved && b->group_copy) && !b->not_available) {
      trn_item_value(b->item, out);
      return 0;
    }
  } else if (e && e->kind == TK_LITERAL) {
    *out = *static_cast<const trn_value *>(e->payload);
    return 0;
  }
  return trn_eval_value(e, out, 0, nullptr);
}

int eval_predicate(const trn_operation *o, int partial) {
  trn_value v[3]{};
  for (int i = 0; i < o->count; ++i) {
    // The flag is handled before the operand is evaluated, so the subquery does not run.
    if (partial && o->args[i] && o->args[i]->kind == TK_SCALAR_SUBQ) return TRN_UNKNOWN;
    if (arg_value(o->args[i], &v[i])) return TRN_UNKNOWN;
    // One NULL operand makes the whole predicate unknown, and the operands after it are not
    // evaluated.
    if (trn_value_null_like(&v[i])) return TRN_UNKNOWN;
  }
  // Two integers of one type compare as they are (their common type is
  // theirs, and converting changes nothing).
  if (o->count == 2 && v[0].type == v[1].type && (v[0].type == TRN_INTEGER || v[0].type == TRN_SMALLINT)) {
    int32_t x = v[0].u.i, y = v[1].u.i;
    return compare_op(o->op, x < y ? -1 : x > y ? 1 : 0);
  }
  int type = -1;
  // The fold starts from -1, which gives way to the first real type. An integer BETWEEN an integer
  // and a float goes from integer to float, and all three operands are then compared as floats.
  for (int i = 0; i < o->count; ++i) type = trn_common_type_cmp(type, v[i].type);
  // LIKE works on text whatever its operands are, so numbers and dates are converted to char as
  // well.
  if (o->op == OP_LIKE) type = TRN_CHAR;
  trn_value c[3]{};
  for (int i = 0; i < o->count; ++i) c[i] = converted(v[i], type);
  if (trn_error()) return TRN_UNKNOWN;
  switch (o->op) {
    case OP_LIKE: {
      const char *s = c[0].u.p ? static_cast<const char *>(c[0].u.p) : "";
      const char *p = c[1].u.p ? static_cast<const char *>(c[1].u.p) : "";
      const char *e = c[2].u.p ? static_cast<const char *>(c[2].u.p) : "";
      // Only the first byte of the third operand counts as the escape; a zero there means that
      // there is none.
      return trn_like(s, p, static_cast<unsigned char>(e[0]));
    }
    case OP_BETWEEN: {
      int lo = trn_value_compare(&c[0], &c[1]);
      int hi = trn_value_compare(&c[0], &c[2]);
      if (lo == TRN_UNKNOWN || hi == TRN_UNKNOWN) return TRN_UNKNOWN;
      // Both ends belong to the range: the value may equal either bound.
      return lo != -1 && hi != 1;
    }
    default: return compare_op(o->op, trn_value_compare(&c[0], &c[1]));
  }
}

// ---- values

int eval_colref(const trn_colref *r, trn_value *out, int type_only, char *name) {
  const trn_binding *b = r->binding;
  if (!b || !b->item) {
    trn_set_internal(5);
    return trn_error();
  }
  // The caller's name buffer needs room for TRN_NAME_LEN + 1 bytes.
  if (name) trn_strncpy(name, r->name, TRN_NAME_LEN + 1);
  // Uses the declared type of the column, so it works before a row has been fetched and for a NULL
  // column too.
  if (type_only) {
    out->type = b->item->type;
    out->length = b->item->length;
    return 0;
  }
  // The saved copy comes first: a column of a saved group is read from it even when the binding is
  // marked not available.
  if (b->group_saved && b->group_copy) trn_item_value(b->group_copy, out);
  else if (b->not_available) trn_value_set_unset(out);
  else trn_item_value(b->item, out);
  return 0;
}

int eval_aggregate(const trn_aggregate *a, trn_value *out, int type_only) {
  if (type_only) {
    // A count is an integer whatever it counts; the other functions report the type of their
    // argument.
    if (a->func == AG_COUNT || a->func == AG_COUNT_STAR) {
      out->type = TRN_INTEGER;
      out->length = 4;
      return 0;
    }
    return trn_eval_value(a->arg, out, 1, nullptr);
  }
  // An unset result means that the aggregate has no value to give yet, which is an error rather
  // than a NULL.
  if (a->result.type == TRN_UNSET) return trn_set_error(TRN_E_NOVALUE);
  *out = a->result;
  return 0;
}

int eval_scalar_subquery(trn_query_spec *q, trn_value *out, int type_only) {
  if (scalar_columns(q) != 1) return trn_set_error(TRN_E_COLCOUNT);
  if (type_only) {
    // The column's type is known without running the query.
    trn_value_set_null(out);
    return trn_eval_value(q->select.first, out, 1, nullptr);
  }
  // trn_eval_value has no partial argument, so the flag that trn_eval_cond put in the engine
  // record is read here.
  if (trn_state().eval_partial) {
    // Outer rows are not current: the subquery's value is unknown.
    trn_value_set_unset(out);
    return 0;
  }
  trn_value_set_null(out);
  // A subquery of no outer row is read once per execute.
  trn_value first{}, second{};
  int rc = trn_subquery_row(q, 0, &first);
  if (rc != TRN_SUBQUERY_NOT_KEPT) {
    // No row at all: out keeps the NULL set above, and running out of rows is not an error.
    if (rc == TRN_E_NOMORE) return trn_set_error(0);
    if (rc) return rc;
    // The second row is asked for only to make sure that there is none; its value is not used.
    rc = trn_subquery_row(q, 1, &second);
    if (rc == 0) return trn_set_error(TRN_E_MANYROWS);
    if (rc == TRN_E_NOMORE) {
      *out = first;
      return trn_set_error(0);
    }
    if (rc != TRN_SUBQUERY_NOT_KEPT) return rc;
  }
  trn_statement *st = current_statement();
  if (trn_query_open(st, q)) return trn_error();
  rc = trn_query_next(st, q, nullptr);
  if (rc == TRN_E_NOMORE) {
    trn_query_close(q);
    return trn_set_error(0);
  }
  if (rc) return rc;
  trn_item_value(&q->result.items[0], out);
  rc = trn_query_next(st, q, nullptr);
  if (rc == 0) {
    // The first row's value is already in out and is taken back, so the error does not leave a
    // usable answer behind.
    trn_value_set_null(out);
    trn_query_close(q);
    return trn_set_error(TRN_E_MANYROWS);
  }
  if (rc != TRN_E_NOMORE) return rc;
  // Running out of rows after the first is the good outcome. For char and date, out points at the
  // result item's own bytes, and on this path the query is not closed.
  trn_set_error(0);
  // The value stays in the result item until the subquery is opened again.
  return 0;
}

// An integer result outside the 32 bits of its type, or a floating result
// that is no longer finite, is error 29.
int int_result(int64_t v, trn_value *out) {
  // The callers compute in 64 bits, so an overflow shows up here as a plain number: 2147483647 + 1
  // arrives as 2147483648 and is refused.
  if (v < INT32_MIN || v > INT32_MAX) return trn_set_error(TRN_E_RANGE);
  out->u.i = int32_t(v);
  return 0;
}
// F follows the operands, so a real is checked as a float: a product too large for a float is
// refused even where a double could hold it.
template <typename F>
int float_result(F v, F *out) {
  if (!std::isfinite(v)) return trn_set_error(TRN_E_RANGE);
  *out = v;
  return 0;
}

int apply_arith(int op, int type, const trn_value *a, const trn_value *b, trn_value *out) {
  out->type = type;
  out->length = host_length(type);
  // Arithmetic on dates or texts gives NULL, not an error.
  if (type == TRN_DATE || type == TRN_CHAR) {
    trn_value_set_null(out);
    return 0;
  }
  // Must come before the code below, which reads b: the unary operators pass a null b.
  if (op == OP_UPLUS || op == OP_UMINUS) {
    *out = *a;
    if (op == OP_UMINUS) switch (type) {
        // Widened before the sign is changed, because -2147483648 has no positive counterpart in
        // 32 bits; it ends as a range error.
        case TRN_SMALLINT: case TRN_INTEGER: return int_result(-int64_t(a->u.i), out);
        case TRN_REAL: out->u.f = -a->u.f; break;
        case TRN_FLOAT: out->u.d = -a->u.d; break;
      }
    return 0;
  }
  if (a->type != b->type) return trn_set_error(TRN_E_TYPES);
  if (op == OP_DIV) {
    // A zero divisor makes the result NULL without an error, and it is caught before an integer
    // division could trap.
    bool zero = (type == TRN_REAL && b->u.f == 0.0f) || (type == TRN_FLOAT && b->u.d == 0.0) ||
                (!is_number(type) || ((type == TRN_SMALLINT || type == TRN_INTEGER) && b->u.i == 0));
    if (zero) {
      trn_value_set_null(out);
      return 0;
    }
  }
  switch (type) {
    case TRN_SMALLINT: case TRN_INTEGER: {
      int64_t x = a->u.i, y = b->u.i;
      switch (op) {
        case OP_ADD: return int_result(x + y, out);
        case OP_SUB: return int_result(x - y, out);
        case OP_MUL: return int_result(x * y, out);
        default: return int_result(x / y, out);
      }
    }
    case TRN_REAL: {
      float x = a->u.f, y = b->u.f;
      return float_result(op == OP_ADD ? x + y : op == OP_SUB ? x - y : op == OP_MUL ? x * y : x / y, &out->u.f);
    }
    case TRN_FLOAT: {
      double x = a->u.d, y = b->u.d;
      return float_result(op == OP_ADD ? x + y : op == OP_SUB ? x - y : op == OP_MUL ? x * y : x / y, &out->u.d);
    }
    default: trn_value_set_null(out); break;
  }
  return 0;
}

int eval_arith(const trn_operation *o, trn_value *out, int type_only) {
  trn_value v[2]{};
  int length = 0;
  for (int i = 0; i < o->count; ++i) {
    if (trn_eval_value(o->args[i], &v[i], type_only, nullptr)) return trn_error();
    // A NULL operand makes the result NULL at once; when only the type is wanted, the operands'
    // values do not matter.
    if (!type_only && trn_value_null_like(&v[i])) {
      trn_value_set_null(out);
      return 0;
    }
    length = std::max(length, v[i].length);
  }
  int type = -1;
  // Two smallints fold from -1 to smallint to integer, so their sum is an integer. A single
  // operand keeps its type, so a negated smallint stays a smallint.
  for (int i = 0; i < o->count; ++i) type = trn_common_type(type, v[i].type);
  // Integers are divided as floats, so 7 / 2 is 3.5 and not 3.
  if (o->op == OP_DIV && (type == TRN_SMALLINT || type == TRN_INTEGER)) type = TRN_FLOAT;
  if (type_only) {
    out->type = type;
    out->length = std::max(length, host_length(type));
    return 0;
  }
  // The operands have no common type, as with a number and a date; the result is NULL.
  if (type == -1) {
    trn_value_set_null(out);
    return 0;
  }
  trn_value c[2]{};
  for (int i = 0; i < o->count; ++i) c[i] = converted(v[i], type);
  if (trn_error()) return trn_error();
  return apply_arith(o->op, type, &c[0], o->count > 1 ? &c[1] : nullptr, out);
}

}  // namespace

// Copies the record only: for char and date both values then point at the same bytes.
void trn_value_copy(trn_value *dst, const trn_value *src) { std::memcpy(dst, src, sizeof *dst); }
void trn_value_set_null(trn_value *v) {
  *v = trn_value{};
  v->type = TRN_NULL;
}
// Unset stands for "no value to be had now", as opposed to a real NULL; IS NULL tells the two
// apart.
void trn_value_set_unset(trn_value *v) {
  *v = trn_value{};
  v->type = TRN_UNSET;
}

// The result is used as an index into kOps, after a test for -1.
int trn_op_index(int kind) {
  // A jump table instead of a walk of the table: every operator node
  // evaluated asks.
  switch (kind) {
    case OP_OR: return 0;
    case OP_AND: return 1;
    case OP_NOT: return 2;
    case OP_NE: return 3;
    case OP_LT: return 4;
    case OP_GT: return 5;
    case OP_GE: return 6;
    case OP_LE: return 7;
    case OP_EQ: return 8;
    case OP_BETWEEN: return 9;
    case OP_LIKE: return 10;
    case OP_ISNULL: return 11;
    case OP_ADD: return 12;
    case OP_SUB: return 13;
    case OP_MUL: return 14;
    case OP_DIV: return 15;
    case OP_UPLUS: return 16;
    case OP_UMINUS: return 17;
    case OP_EXISTS: return 18;
    default: return -1;
  }
}

// -1 means both "no type yet" and "no common type", which lets callers fold a list of operands
// starting from -1.
int trn_common_type(int a, int b) {
  auto special = [](int t) { return t == TRN_NULL || t == TRN_UNSET; };
  if (special(a) || special(b)) return -1;
  if (a == -1) return b;
  if (b == -1) return a;
  if (a < TRN_SMALLINT || a > TRN_CHAR || b < TRN_SMALLINT || b > TRN_CHAR) return -1;
  // Rows and columns in the order 101 .. 106.
  static const int kTable[6][6] = {
      {102, 102, 104, 104, -1, 104},  {102, 102, 104, 104, -1, 104},
      {104, 104, 104, 104, -1, 104},  {104, 104, 104, 104, -1, 104},
      {-1, -1, -1, -1, 105, 105},     {104, 104, 104, 104, 105, 104},
  };
  // Char gives way to the other side: with a number the result is float, with a date it is date.
  // Two chars give float, which suits arithmetic; comparisons avoid this through
  // trn_common_type_cmp.
  return kTable[a - TRN_SMALLINT][b - TRN_SMALLINT];
}

int trn_common_type_cmp(int a, int b) {
  // Equal types are kept, so two texts compare as text and two smallints as smallints, where
  // trn_common_type would give float and integer.
  if (a == b && a >= TRN_SMALLINT && a <= TRN_CHAR) return a;
  return trn_common_type(a, b);
}

// Matched without recursion: after a "%" only the latest one is ever
// retried at a later subject position (what it skips cannot matter to the
// ones before it), so the time is the product of the two lengths at most.
int trn_like(const char *subject, const char *pattern, int escape) {
  const auto *s = reinterpret_cast<const unsigned char *>(subject);
  const auto *p = reinterpret_cast<const unsigned char *>(pattern);
  const unsigned char *retry_p = nullptr, *retry_s = nullptr;
  for (;;) {
    if (*p == '%') {
      while (*p == '%') ++p;  // a run of % matches what one does
      // A % at the end of the pattern takes whatever is left of the subject, even nothing.
      if (!*p) return 1;
      retry_p = p;
      retry_s = s;
      continue;
    }
    bool ok;
    const unsigned char *next = p + 1;
    if (!*p) {
      if (!*s) return 1;
      // The pattern is used up but the subject is not; an earlier % may still take more, so this
      // goes to the retry below.
      ok = false;
    } else if (*p == '_') {
      ok = *s != 0;
    } else {
      unsigned c = *p;
      // % and _ were tested before this, so neither works as the escape itself. With escape !, the
      // pattern a!% matches only the text a%.
      if (escape && c == unsigned(escape)) {
        if (!p[1]) return 0;  // a pattern ending in the escape never matches
        c = p[1];
        next = p + 2;
      }
      ok = *s && *s == c;
    }
    if (ok) {
      p = next;
      ++s;
      continue;
    }
    // Without a % there is nothing to retry, and once the % has taken the whole subject there is
    // nothing left to give it.
    if (!retry_p || !*retry_s) return 0;
    p = retry_p;
    // The latest % takes one more character. For "abc" LIKE "%c", the c is tried at a, then at b,
    // and matches at the last position.
    s = ++retry_s;
  }
}

int trn_value_compare(const trn_value *a, const trn_value *b) {
  if (trn_value_null_like(a) || trn_value_null_like(b)) return TRN_UNKNOWN;
  // The operands must already be of one type; bringing them there is the caller's part, as
  // compare_values does.
  if (a->type != b->type) {
    trn_set_error(TRN_E_TYPES);
    return TRN_UNKNOWN;
  }
  auto three = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (a->type) {
    case TRN_SMALLINT: case TRN_INTEGER: return three(a->u.i, b->u.i);
    case TRN_REAL: return three(a->u.f, b->u.f);
    case TRN_FLOAT: return three(a->u.d, b->u.d);
    case TRN_DATE: {
      static const trn_calendar zero{};
      // A date without bytes compares as a calendar of zeros, and a text without bytes below as an
      // empty one.
      const auto *x = a->u.p ? static_cast<const trn_calendar *>(a->u.p) : &zero;
      const auto *y = b->u.p ? static_cast<const trn_calendar *>(b->u.p) : &zero;
      const int32_t xs[] = {x->year, x->mon, x->mday, x->hour, x->min, x->sec};
      const int32_t ys[] = {y->year, y->mon, y->mday, y->hour, y->min, y->sec};
      // The fields run from year to second, so the first one that differs decides.
      for (int i = 0; i < 6; ++i)
        if (int c = three(xs[i], ys[i])) return c;
      return 0;
    }
    case TRN_CHAR: {
      const char *x = a->u.p ? static_cast<const char *>(a->u.p) : "";
      const char *y = b->u.p ? static_cast<const char *>(b->u.p) : "";
      int c = std::strcmp(x, y);
      // strcmp promises only a sign, while compare_op tests for exactly -1 and 1.
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    default: trn_set_error(TRN_E_TYPES); return TRN_UNKNOWN;
  }
}

namespace {

// A condition node with the partial flag already in the engine record: the
// connectives recurse here, so the flag is set once per condition.
int cond_node(trn_expr *e, int partial) {
  // A condition that is not there holds for each row.
  if (!e) return TRN_TRUE;
  if (trn_error()) return TRN_UNKNOWN;
  int r = TRN_UNKNOWN;
  switch (e->kind) {
    case TK_IN_LIST: r = eval_in_list(static_cast<trn_in_list *>(e->payload)); break;
    case TK_SUBQ_TEST: case TK_SUBQ_TEST2:
      r = eval_subquery_test(static_cast<trn_subquery_test *>(e->payload), partial);
      break;
    case TK_OPERATOR: {
      auto *o = static_cast<trn_operation *>(e->payload);
      int row = trn_op_index(o->op);
      if (row < 0 || kOps[row].cls != op_class::cond) {
        trn_set_internal(2);
        break;
      }
      // Checked before any argument is read, as the cases below index args without looking at the
      // count.
      if (kOps[row].args != o->count) {
        trn_set_internal(3);
        break;
      }
      switch (o->op) {
        case OP_AND: {
          r = cond_node(o->args[0], partial);
          // The right side is skipped only when the left is false. An unknown left still needs it,
          // since a false there makes the whole false.
          if (r != TRN_FALSE && !trn_error()) r = and3(r, cond_node(o->args[1], partial));
          break;
        }
        case OP_OR: {
          r = cond_node(o->args[0], partial);
          // An unknown left side still needs the right one, because a true there makes the whole
          // true.
          if (r != TRN_TRUE && !trn_error()) r = or3(r, cond_node(o->args[1], partial));
          break;
        }
        case OP_NOT: r = not3(cond_node(o->args[0], partial)); break;
        case OP_EXISTS: r = eval_exists(o->args[0], partial); break;
        case OP_ISNULL: {
          trn_value v{};
          if (trn_eval_value(o->args[0], &v, 0, nullptr)) break;
          // Only a real NULL answers true. Another null-like value, such as a subquery left unset
          // in a partial evaluation, is not known yet.
          r = v.type == TRN_NULL ? TRN_TRUE : trn_value_null_like(&v) ? TRN_UNKNOWN : TRN_FALSE;
          break;
        }
        default: r = eval_predicate(o, partial); break;
      }
      break;
    }
    default: trn_set_internal(1); break;
  }
  return trn_error() ? TRN_UNKNOWN : r;
}

}  // namespace

int trn_eval_cond(trn_expr *e, int partial) {
  if (!e) return TRN_TRUE;
  if (trn_error()) return TRN_UNKNOWN;
  trn_engine &eng = trn_state();
  // Conditions nest, because a subquery run from here evaluates conditions of its own. The old
  // flag is put back afterwards, on errors too.
  int saved = eng.eval_partial;
  eng.eval_partial = partial;
  int r = cond_node(e, partial);
  eng.eval_partial = saved;
  return trn_error() ? TRN_UNKNOWN : r;
}

// Returns 0 or the engine error. name may be null; otherwise it is emptied first and filled only
// for a plain column reference.
int trn_eval_value(trn_expr *e, trn_value *out, int type_only, char *name) {
  if (!e) {
    trn_value_set_null(out);
    return 0;
  }
  if (name) name[0] = '\0';
  switch (e->kind) {
    // A literal is handed over whole even when only its type is asked for; its text or date bytes
    // stay shared with the node.
    case TK_LITERAL: *out = *static_cast<trn_value *>(e->payload); return 0;
    case TK_HOSTVAR: *out = static_cast<trn_host_var *>(e->payload)->value; return 0;
    case TK_COLREF: return eval_colref(static_cast<trn_colref *>(e->payload), out, type_only, name);
    case TK_AGGREGATE: return eval_aggregate(static_cast<trn_aggregate *>(e->payload), out, type_only);
    case TK_SCALAR_SUBQ:
      return eval_scalar_subquery(static_cast<trn_query_spec *>(e->payload), out, type_only);
    case TK_OPERATOR: {
      auto *o = static_cast<trn_operation *>(e->payload);
      int row = trn_op_index(o->op);
      if (row < 0 || kOps[row].cls != op_class::value) {
        trn_set_internal(6);
        return trn_error();
      }
      if (kOps[row].args != o->count) {
        trn_set_internal(7);
        return trn_error();
      }
      return eval_arith(o, out, type_only);
    }
    default: trn_set_internal(5); return trn_error();
  }
}

void trn_item_value(const trn_column_item *item, trn_value *out) {
  *out = trn_value{};
  // Either sign is enough for NULL: an indicator of -1, or an item without storage.
  if (item->indicator == -1 || !item->value) {
    out->type = TRN_NULL;
    return;
  }
  out->type = item->type;
  out->length = item->length;
  switch (item->type) {
    case TRN_SMALLINT: case TRN_INTEGER: std::memcpy(&out->u.i, item->value, 4); break;
    case TRN_REAL: std::memcpy(&out->u.f, item->value, 4); break;
    case TRN_FLOAT: std::memcpy(&out->u.d, item->value, 8); break;
    // Not copied: the value points into the item's buffer and changes when the next row is put
    // there.
    case TRN_DATE: case TRN_CHAR: out->u.p = item->value; break;
    default: out->type = TRN_NULL; break;
  }
}

int trn_item_store(trn_column_item *target, const trn_value *v) {
  if (trn_value_null_like(v)) {
    target->indicator = -1;
    // A NULL column still packs its bytes: keep them storable.
    if (target->value) std::memset(target->value, 0, size_t(target->length) + 1);
    return 0;
  }
  trn_value t{};
  t.type = target->type;
  // The conversion is given the target's own buffer, so the result can land in place; the pointer
  // tests below copy it only when it ended up elsewhere.
  if (t.type == TRN_CHAR || t.type == TRN_DATE) {
    t.length = t.type == TRN_DATE ? 36 : target->length;
    t.u.p = target->value;
    // Clears the terminator's byte too, so a shorter text leaves nothing of the previous one
    // behind.
    if (t.type == TRN_CHAR) std::memset(target->value, 0, size_t(target->length) + 1);
  }
  if (trn_value_convert(&t, v)) return trn_error();
  switch (target->type) {
    case TRN_SMALLINT: case TRN_INTEGER: std::memcpy(target->value, &t.u.i, 4); break;
    case TRN_REAL: std::memcpy(target->value, &t.u.f, 4); break;
    case TRN_FLOAT: std::memcpy(target->value, &t.u.d, 8); break;
    case TRN_DATE:
      if (t.u.p != target->value) std::memcpy(target->value, t.u.p, sizeof(trn_calendar));
      break;
    case TRN_CHAR:
      if (t.u.p != target->value)
        trn_strncpy(static_cast<char *>(target->value), static_cast<const char *>(t.u.p),
                    target->length + 1);
      break;
    default: return trn_set_error(TRN_E_TYPES);
  }
  // Set last, so a failed conversion returns with the old indicator still in place.
  target->indicator = 0;
  return 0;
}
