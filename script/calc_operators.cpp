// Expression evaluator: the operators that compute (logical, bit, comparison,
// arithmetic, power, concatenation, prefix, indirection, lists and ranges).
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "script/calc.h"
#include "script/calc_internal.h"

namespace fw::script {
namespace {

// Records where this operand began first, so a fault met in the conversion is placed on the
// operand and not on the operator.
bool convert(calc_context *ctx, calc_node *n, uint32_t wanted) {
  ctx->operand_pos = n->pos;
  return calc_to_kind(ctx, wanted, &n->v) != nullptr;
}

// Pops the two operands of a binary operator; the right one is the caller's
// to free, the left one stays on the stack and receives the result.
bool operands(calc_context *ctx, calc_op *op, calc_node **left, calc_node **right) {
  *right = calc_pop(ctx);
  *left = ctx->values;
  // With one value left it is the right one that was popped; it is freed here, so callers return
  // at once and touch neither pointer.
  if (!*right || !*left) {
    if (*right) calc_node_free(*right);
    calc_fail(ctx, SM_ORAND, op->pos);
    return false;
  }
  return true;
}

void set_int(calc_node *n, int32_t v, uint32_t kind) {
  value_free(&n->v);
  n->v.kind = kind;
  n->v.payload.i = v;
}

void set_double(calc_node *n, double d) {
  value_free(&n->v);
  n->v.kind = VV_DOUBLE;
  n->v.payload.d = d;
}

// Common exit of the binary reducers. Failure is read from ctx->message, so a reducer that stopped
// halfway comes here as well and still gets its right node freed.
int done(calc_context *ctx, calc_node *right) {
  calc_node_free(right);
  return ctx->message ? CALC_FAILED : 0;
}

// x ^ n for an integral n by repeated squaring.
double power_int(double base, long long n) {
  if (n < 0) {
    base = 1.0 / base;
    // n is wider than int, so negating INT_MIN does not overflow.
    n = -n;
  }
  double result = 1.0;
  while (n) {
    // For 2 ^ 10 the set bits of 10 multiply in 4 and then 256, giving 1024.
    if (n & 1) result *= base;
    base *= base;
    n >>= 1;
  }
  return result;
}

bool int32_exponent(double e) { return std::trunc(e) == e && e >= INT_MIN && e <= INT_MAX; }

// Gives the copy its own characters or reference record, so converting or freeing it leaves the
// source alone. The target is cleared first, so after a failure it can still be freed.
bool copy_value(const vorl_value &from, vorl_value *to) {
  *to = vorl_value{};
  if (calc_is_chars(from.kind)) {
    const char *s = calc_text(from);
    const size_t n = std::strlen(s);
    char *buf = calc_value_reserve(to, static_cast<int>(n) + 1);
    if (!buf) return false;
    std::memcpy(buf, s, n + 1);
    to->kind = from.kind;
    to->amount_format = from.amount_format;
    return true;
  }
  if (calc_is_object(from.kind)) {
    calc_ref *r = calc_ref_new();
    if (!r) return false;
    *r = *from.payload.r;
    r->item = nullptr;
    to->kind = from.kind;
    to->payload.r = r;
    return true;
  }
  *to = from;
  return true;
}

}  // namespace

int reduce_none(calc_context *, calc_op *) { return 0; }

int reduce_logical(calc_context *ctx, calc_op *op) {
  calc_node *l, *r;
  if (!operands(ctx, op, &l, &r)) return CALC_FAILED;
  // Both sides are always evaluated: the parse computes every operand.
  if (convert(ctx, l, VV_BOOL) && convert(ctx, r, VV_BOOL)) {
    const bool a = l->v.payload.i, b = r->v.payload.i;
    set_int(l, op->row == 10 ? (a || b) : (a && b), VV_BOOL);
  }
  return done(ctx, r);
}

int reduce_bits(calc_context *ctx, calc_op *op) {
  if (op->row == 31) {  // prefix "~"
    calc_node *n = ctx->values;
    if (!n) return calc_fail(ctx, SM_ORAND, op->pos);
    if (!convert(ctx, n, VV_WANT_BITS)) return CALC_FAILED;
    set_int(n, ~n->v.payload.i, VV_INT);
    return 0;
  }
  calc_node *l, *r;
  if (!operands(ctx, op, &l, &r)) return CALC_FAILED;
  if (convert(ctx, l, VV_WANT_BITS) && convert(ctx, r, VV_WANT_BITS)) {
    const int32_t a = l->v.payload.i, b = r->v.payload.i;
    set_int(l, op->row == 11 ? (a | b) : (a & b), VV_INT);
  }
  return done(ctx, r);
}

// Converts the two values in place until both have one kind; 0 means they can go to calc_compare.
// Text adapts to the typed side, and two texts become numbers if both read as numbers: "10" and
// "9" compare as integers, "1.5" and "2" as doubles, "10" and "abc" as strings. A string against a
// number is a mismatch.
int calc_match_kinds(calc_context *ctx, vorl_value *a, vorl_value *b) {
  auto plain = [](uint32_t k) { return k == VV_TEXT || k == VV_DOUBLE || k == VV_BOOL || k == VV_STRING || k == VV_INT; };
  uint32_t ka = a->kind & ~static_cast<uint32_t>(VV_BYTEARRAY), kb = b->kind & ~static_cast<uint32_t>(VV_BYTEARRAY);
  // References and objects are refused, so callers first convert with VV_WANT_PLAIN.
  if (!plain(ka) || !plain(kb)) return calc_fail(ctx, SM_SYNTAX, ctx->operand_pos);
  if (ka == kb && ka != VV_TEXT) return 0;
  if (ka == VV_TEXT && kb == VV_TEXT) {
    const int ca = calc_number_kind(calc_text(*a), a->amount_format);
    const int cb = calc_number_kind(calc_text(*b), b->amount_format);
    uint32_t to = (ca == VV_TEXT || cb == VV_TEXT) ? VV_STRING : (ca == VV_INT && cb == VV_INT) ? VV_INT : VV_DOUBLE;
    if (to == VV_INT) to = VV_WANT_NUMBER;  // read as written: both are integers
    return calc_to_kind(ctx, to, a) && calc_to_kind(ctx, to, b) ? 0 : CALC_FAILED;
  }
  if (ka == VV_TEXT || kb == VV_TEXT) {
    vorl_value *text = ka == VV_TEXT ? a : b;
    vorl_value *typed = ka == VV_TEXT ? b : a;
    switch (typed->kind & ~static_cast<uint32_t>(VV_BYTEARRAY)) {
      case VV_STRING: return calc_to_kind(ctx, VV_STRING, text) ? 0 : CALC_FAILED;
      case VV_DOUBLE: return calc_to_kind(ctx, VV_DOUBLE, text) ? 0 : CALC_FAILED;
      case VV_BOOL: return calc_to_kind(ctx, VV_BOOL, text) ? 0 : CALC_FAILED;
      default:
        if (!calc_to_kind(ctx, VV_WANT_NUMBER, text)) return CALC_FAILED;
        // Text "1.5" against the integer 2 raises the integer to a double, so the fraction counts.
        if (text->kind == VV_DOUBLE) return calc_to_kind(ctx, VV_DOUBLE, typed) ? 0 : CALC_FAILED;
        return 0;
    }
  }
  if (ka == VV_STRING || kb == VV_STRING) return calc_fail(ctx, SM_MISMATCH, ctx->operand_pos);
  const uint32_t to = (ka == VV_BOOL || kb == VV_BOOL) ? VV_BOOL : VV_DOUBLE;
  return calc_to_kind(ctx, to, a) && calc_to_kind(ctx, to, b) ? 0 : CALC_FAILED;
}

// Looks at the kind of a alone, so both values must already agree. Strings compare by character
// codes, which puts "10" before "9".
int calc_compare(const vorl_value *a, const vorl_value *b) {
  if (calc_is_chars(a->kind)) return std::strcmp(calc_text(*a), calc_text(*b));
  if (a->kind == VV_DOUBLE) {
    const double d = a->payload.d - b->payload.d;
    return d < 0 ? -1 : d > 0 ? 1 : 0;
  }
  return a->payload.i < b->payload.i ? -1 : a->payload.i > b->payload.i ? 1 : 0;
}

int reduce_compare(calc_context *ctx, calc_op *op) {
  calc_node *l, *r;
  if (!operands(ctx, op, &l, &r)) return CALC_FAILED;
  const bool equality = op->row == 14 || op->row == 15 || op->row == 16;
  if (!convert(ctx, l, VV_WANT_PLAIN) || !convert(ctx, r, VV_WANT_PLAIN)) return done(ctx, r);
  // A syntax check has no real values, so the kinds are not matched and false stands in for the
  // answer.
  if (calc_checking(ctx)) {
    set_int(l, 0, VV_BOOL);
    return done(ctx, r);
  }
  // The conversions above left the right operand's position here; a mismatch is reported at the
  // left one.
  ctx->operand_pos = l->pos;
  if (calc_match_kinds(ctx, &l->v, &r->v) != 0) return done(ctx, r);
  // Booleans are compared for equality only. The test follows the matching, which can turn a
  // number into a Boolean as well.
  if (!equality && l->v.kind == VV_BOOL) {
    calc_fail(ctx, SM_MISMATCH, l->pos);
    return done(ctx, r);
  }
  const int c = calc_compare(&l->v, &r->v);
  bool truth = false;
  switch (op->row) {
    case 14: case 15: truth = c == 0; break;
    case 16: truth = c != 0; break;
    case 19: truth = c <= 0; break;
    case 20: truth = c < 0; break;
    case 21: truth = c >= 0; break;
    case 22: truth = c > 0; break;
  }
  set_int(l, truth, VV_BOOL);
  return done(ctx, r);
}

int reduce_arith(calc_context *ctx, calc_op *op) {
  calc_node *l, *r;
  if (!operands(ctx, op, &l, &r)) return CALC_FAILED;
  if (!convert(ctx, l, VV_DOUBLE) || !convert(ctx, r, VV_DOUBLE)) return done(ctx, r);
  const double a = l->v.payload.d, b = r->v.payload.d;
  double result = 0;
  switch (op->row) {
    case 23: result = a + b; break;
    case 26: result = a - b; break;
    case 28: result = a * b; break;
    case 30:
      // While checking, the divisor is no real value, so zero is accepted there and the quotient
      // is set to 0 without dividing.
      if (b == 0 && !calc_checking(ctx)) {
        calc_fail(ctx, SM_DZERO, l->pos);
        return done(ctx, r);
      }
      result = b == 0 ? 0 : a / b;
      break;
  }
  set_double(l, result);
  return done(ctx, r);
}

int reduce_power(calc_context *ctx, calc_op *op) {
  calc_node *l, *r;
  if (!operands(ctx, op, &l, &r)) return CALC_FAILED;
  if (!convert(ctx, l, VV_DOUBLE) || !convert(ctx, r, VV_DOUBLE)) return done(ctx, r);
  const double base = l->v.payload.d, e = r->v.payload.d;
  if (calc_checking(ctx)) {
    set_double(l, 0);
    return done(ctx, r);
  }
  // A negative base needs a whole exponent in int range and a zero base a positive one: (-2) ^ 3
  // is -8, while (-8) ^ 0.5 and 0 ^ 0 are refused.
  if ((base < 0 && !int32_exponent(e)) || (base == 0 && e <= 0)) {
    calc_fail(ctx, SM_EXPONENT, op->pos);
    return done(ctx, r);
  }
  double result;
  if (e == 0)
    result = 1;
  else if (base == 0)
    result = 0;
  else if (int32_exponent(e))
    result = power_int(base, static_cast<long long>(e));
  else
    result = std::pow(base, e);
  set_double(l, result);
  return done(ctx, r);
}

int reduce_concat(calc_context *ctx, calc_op *op) {
  calc_node *l, *r;
  if (!operands(ctx, op, &l, &r)) return CALC_FAILED;
  if (!convert(ctx, l, VV_STRING) || !convert(ctx, r, VV_STRING)) return done(ctx, r);
  const char *b = calc_text(r->v);
  if (*b) {
    // The left string grows in place (its characters are kept).
    const size_t la = std::strlen(calc_text(l->v)), lb = std::strlen(b);
    char *buf = calc_value_reserve(&l->v, static_cast<int>(la + lb) + 1);
    if (!buf) {
      calc_fail(ctx, SM_MALLOC, ctx->operand_pos);
    } else {
      // "ab" with "cde" reserves 6 bytes and copies 4 to offset 2, the terminator included.
      std::memcpy(buf + la, b, lb + 1);
      l->v.kind = VV_STRING;
      l->v.amount_format = nullptr;
    }
  }
  return done(ctx, r);
}

int reduce_prefix(calc_context *ctx, calc_op *op) {
  calc_node *n = ctx->values;
  if (!n) return calc_fail(ctx, SM_ORAND, op->pos);
  if (op->row == 17) {
    if (!convert(ctx, n, VV_BOOL)) return CALC_FAILED;
    set_int(n, !n->v.payload.i, VV_BOOL);
    return 0;
  }
  if (!convert(ctx, n, VV_DOUBLE)) return CALC_FAILED;
  if (op->row == 27) n->v.payload.d = -n->v.payload.d;
  // Both signs set the flag and move the position to the sign, so a later fault points at it; plus
  // leaves the number itself as it is.
  n->flags |= CALC_NODE_SIGNED;
  n->pos = op->pos;
  return 0;
}

// Evaluates the operand's text as an expression in a second context that lives in this call, and
// puts the result in the operand's node.
int reduce_indirect(calc_context *ctx, calc_op *op) {
  calc_node *n = ctx->values;
  if (!n) return calc_fail(ctx, SM_ORAND, op->pos);
  if (!convert(ctx, n, VV_STRING)) return CALC_FAILED;
  if (calc_checking(ctx)) {
    value_free(&n->v);
    n->v.kind = VV_ANY;
    return 0;
  }
  // A copy, because the inner context goes on pointing into the text after the operand's own
  // string is freed.
  const std::string text(calc_text(n->v));
  calc_context inner;
  const char *where = nullptr;
  // No context field is handed over, so a relative number such as "#+1" inside the text is a
  // fault.
  calc_context_init(&inner, 0, 0, TK_END_EXPR, 0, &where, text.c_str());
  const char *p = text.c_str();
  int rc = calc_parse(&inner, &p);
  if (!rc) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p) rc = SM_OUTRANGE;
  }
  if (rc) {
    // The inner position points into the local copy, so the fault is placed on the outer operator.
    calc_fail(ctx, rc, op->pos);
  } else {
    calc_node *result = calc_pop(&inner);
    value_free(&n->v);
    n->v = result->v;
    // The value now belongs to n; clearing the source keeps calc_node_free from releasing it.
    result->v = vorl_value{};
    calc_node_free(result);
    n->pos = op->pos;
  }
  calc_context_clear(&inner);
  return ctx->message ? CALC_FAILED : 0;
}

int reduce_list(calc_context *ctx, calc_op *op) {
  calc_node *l, *r;
  if (!operands(ctx, op, &l, &r)) return CALC_FAILED;
  const int below = ctx->ops ? ctx->ops->row : -1;
  if (below != ROW_GROUP && below != ROW_CALL && below != ROW_SUBSTR && below != ROW_ATCALL) {
    calc_node_free(r);
    return calc_fail(ctx, SM_SYNTAX, op->pos);
  }
  calc_node *tail = l;
  while (tail->list_next) tail = tail->list_next;
  tail->list_next = r;
  // list_count leaves out the first element: (a, b) joined with c has 1 + 1 + 0 = 2. r now belongs
  // to the list, so it is not freed.
  l->list_count += 1 + r->list_count;
  return 0;
}

int reduce_range(calc_context *ctx, calc_op *op) {
  calc_node *l, *r;
  if (!operands(ctx, op, &l, &r)) return CALC_FAILED;
  const int below = ctx->ops ? ctx->ops->row : -1;
  // A side that already has a next element is refused, so "1..2..3" is a fault.
  if ((below != ROW_SUBSCRIPT && below != ROW_ELEMENT) || l->list_next || r->list_next) {
    calc_node_free(r);
    return calc_fail(ctx, SM_SYNTAX, op->pos);
  }
  l->list_next = r;
  l->list_count = 1;
  return 0;
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

// Returns 1 for equal, 0 for different, or a message number. Copies are compared because matching
// converts in place and the caller's values are const.
int calc_value_equal(const vorl_value *left, const vorl_value *right) {
  if (!left || !right) return SM_SYNTAX;
  calc_init();
  calc_context ctx;
  calc_context_init(&ctx, 0, 0, TK_END_EXPR, 0, nullptr, "");
  vorl_value a, b;
  int rc;
  if (!copy_value(*left, &a) || !copy_value(*right, &b)) {
    // Only a can own anything here: b was either not reached or failed to copy.
    value_free(&a);
    return SM_MALLOC;
  }
  if (!calc_to_kind(&ctx, VV_WANT_PLAIN, &a) || !calc_to_kind(&ctx, VV_WANT_PLAIN, &b) ||
      calc_match_kinds(&ctx, &a, &b) != 0)
    rc = ctx.message ? ctx.message : SM_MISMATCH;
  else
    rc = calc_compare(&a, &b) == 0 ? 1 : 0;
  value_free(&a);
  value_free(&b);
  calc_context_clear(&ctx);
  return rc;
}

}  // extern "C"
