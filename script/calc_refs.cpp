// Expression evaluator: the operators that narrow a reference (subscripts,
// substrings, "!" and "->") and turning a reference into an object id.
#include <cstring>

#include "screen/object_ids.h"
#include "screen/properties/property_registry.h"
#include "script/calc.h"
#include "script/calc_internal.h"

namespace fw::script {
namespace {

// Object ids for references marked CALC_SUB_ELEMENT are looked up in this space; other references
// use PROP_SPACE_SCRIPT alone.
constexpr int kElementSpace = PROP_SPACE_SCRIPT | PROP_F_ELEMENT;  // 65

// A missing node, a node without a value and a reference with no name, number, object or property
// all count as an omitted argument.
bool omitted(const calc_node *n) {
  if (!n || n->v.kind == VV_NONE) return true;
  if (n->v.kind != VV_REF) return false;
  const calc_ref *r = n->v.payload.r;
  return !r->naming && !r->obj_id && !r->prop_id && !r->name[0];
}

// While checking, the value is dropped unconverted and 1 stands in for it, because 1 passes the
// callers' range tests for subscripts, starts and lengths.
bool to_int(calc_context *ctx, calc_node *n, int32_t *out) {
  if (calc_checking(ctx)) {
    value_free(&n->v);
    *out = 1;
    return true;
  }
  // The conversion is given no position, so the operand's is put in the context first.
  ctx->operand_pos = n->pos;
  if (!calc_to_kind(ctx, VV_INT, &n->v)) return false;
  *out = n->v.payload.i;
  return true;
}

// A subscript number: relative to the context occurrence when it was written
// with a sign; negative, or signed and 0, is refused.
bool subscript_number(calc_context *ctx, calc_node *n, int32_t *out) {
  if (!to_int(ctx, n, out)) return false;
  const bool is_signed = n->flags & CALC_NODE_SIGNED;
  // With context occurrence 5, a signed -1 gives 4 and a signed -5 gives 0, which is refused
  // below; an unsigned 0 passes.
  if (is_signed && ctx->occurrence > 0) *out += ctx->occurrence;
  if (*out < 0 || (is_signed && *out == 0)) {
    calc_fail(ctx, SM_SYNTAX, n->pos);
    return false;
  }
  return true;
}

// A substring's start or length: an omitted one or one that is no integer
// breaks the form of the substring, which the caller reports; an operand
// that cannot be read keeps its own message.
bool substring_number(calc_context *ctx, calc_node *n, int32_t *out) {
  if (omitted(n)) return false;
  if (to_int(ctx, n, out)) return true;
  // calc_fail keeps the first message, so a mismatch must be cleared here for the caller's
  // SM_SYNTAX to be recorded. Other messages stay and win over the caller's.
  if (ctx->message == SM_MISMATCH) ctx->message = 0;
  return false;
}

}  // namespace

// Works on the reference in place. One that already has an object and no property is left alone,
// so a repeated call does nothing. Errors are placed at ctx->operand_pos, which the caller must
// set to this operand beforehand.
int calc_resolve_object(calc_context *ctx, calc_ref *r, int qual_screen, int scope) {
  if (r->obj_id && !r->prop_id) return 0;
  if (!(r->naming & (CALC_NAMED | CALC_BY_NUMBER)) || r->qual_kind)
    return calc_fail(ctx, SM_MISMATCH, ctx->operand_pos);
  int id;
  if (calc_checking(ctx)) {
    id = 1;
  } else {
    const int space = (r->sub_flags & CALC_SUB_ELEMENT) ? kElementSpace : PROP_SPACE_SCRIPT;
    if (r->naming & CALC_BY_NUMBER) {
      id = prop_id_widget_num(space, qual_screen, r->field_number);
    } else if (scope == CALC_SCOPE_SCREEN_OR_LDB) {
      // Any failure of the screen lookup leads to the LDB lookup, and the error reported below is
      // then the LDB's.
      id = prop_id_screen_name(space, r->name, 0);
      if (id < 0) id = prop_id_ldb(space, r->name);
    } else {
      id = PR_E_OBJECT;
      // Handlers are asked in order. PR_E_OBJECT means "not mine" and passes the name on; an id or
      // a different error ends the search, so the order decides which handler wins.
      for (calc_qual_fn handler : calc_state().dispatch) {
        id = handler(space, qual_screen, r->name, 0);
        if (id >= 0 || id != PR_E_OBJECT) break;
      }
      if (id == PR_E_OBJECT) return calc_fail(ctx, SM_FNUM, ctx->operand_pos);
    }
    if (id < 0) {
      const int message = prop_error_msgno(id);
      return calc_fail(ctx, message ? message : SM_PR_OBJECT, ctx->operand_pos);
    }
  }
  // The id replaces the name. With naming cleared, later reducers see a resolved object and do not
  // look the name up again.
  r->obj_id = id;
  r->naming = 0;
  r->name[0] = '\0';
  return 0;
}

// Narrows fn's reference in place and takes over args, which it frees on success and failure
// alike. The answer follows ctx->message, so a message left by substring_number fails the
// reduction too.
int reduce_substring_with(calc_context *ctx, calc_node *fn, calc_node *args) {
  calc_ref *r = fn->v.payload.r;
  // list_count is the number of nodes after the first: "(2,3)" has list_count 1 and counts 2. A
  // lone omitted argument counts 0 and is refused below.
  const int count = omitted(args) && !args->list_next ? 0 : 1 + args->list_count;
  int rc = 0;
  if (r->sub_start > 0 || count < 1 || count > 2) {
    rc = calc_fail(ctx, SM_SYNTAX, ctx->statement);
  } else {
    // A length of -1 means none was given: "(3)" and "(3,)" both store 3 and -1, while "(3,0)"
    // stores an explicit length of 0.
    int32_t start = 0, length = -1;
    if (!substring_number(ctx, args, &start) || start < 1) {
      rc = calc_fail(ctx, SM_SYNTAX, ctx->statement);
    } else if (count == 2 && !omitted(args->list_next)) {
      if (!substring_number(ctx, args->list_next, &length) || length < 0)
        rc = calc_fail(ctx, SM_SYNTAX, ctx->statement);
    }
    if (!rc && !ctx->message) {
      r->sub_start = start;
      r->sub_length = length;
    }
  }
  calc_node_free(args);
  return ctx->message ? CALC_FAILED : 0;
}

// The arguments are popped but the reference is only looked at: it stays on the stack as the
// result.
int reduce_substring(calc_context *ctx, calc_op *op) {
  calc_node *args = calc_pop(ctx);
  calc_node *fn = ctx->values;
  if (!args || !fn || fn->v.kind != VV_REF) {
    calc_node_free(args);
    return calc_fail(ctx, SM_MISMATCH, op->pos);
  }
  return reduce_substring_with(ctx, fn, args);
}

int reduce_subscript(calc_context *ctx, calc_op *op) {
  calc_node *sub = calc_pop(ctx);
  calc_node *target = ctx->values;
  if (!sub || !target || target->v.kind != VV_REF) {
    calc_node_free(sub);
    return calc_fail(ctx, SM_SYNTAX, op->pos);
  }
  calc_ref *r = target->v.payload.r;
  const bool element = op->row == ROW_ELEMENT;
  int rc = 0;
  // Without a property, a reference that already has a subscript or element mark takes no further
  // one. With a property, the test on prop_item below decides instead.
  if ((!(r->naming & (CALC_NAMED | CALC_BY_NUMBER)) && !r->obj_id) || (!r->prop_id && r->sub_flags)) {
    rc = calc_fail(ctx, SM_SYNTAX, op->pos);
  } else if (sub->flags & CALC_NODE_PLACEHOLDER) {
    if (sub->list_next) rc = calc_fail(ctx, SM_SYNTAX, op->pos);
    else if (r->prop_id) r->prop_item = -1;
    else r->sub_flags |= CALC_SUB_EMPTY;
  } else {
    int32_t n = 0, end = 0;
    calc_node *second = sub->list_next;
    if (!subscript_number(ctx, sub, &n)) {
      rc = CALC_FAILED;
    } else if (second) {
      // An empty second subscript leaves the range open at its end.
      if (second->flags & CALC_NODE_PLACEHOLDER)
        end = CALC_RANGE_OPEN;
      else if (!subscript_number(ctx, second, &end))
        rc = CALC_FAILED;
    }
    if (!rc) {
      if (r->prop_id) {
        if (r->prop_item) rc = calc_fail(ctx, SM_SYNTAX, op->pos);
        else r->prop_item = n;
      } else {
        r->sub_flags |= CALC_SUB_GIVEN;
        r->occurrence = n;
        if (second) r->range_end = end;
      }
    }
  }
  if (!rc && element) {
    r->sub_flags |= CALC_SUB_ELEMENT;
    if (r->obj_id && !calc_checking(ctx)) {
      const int id = obj_id_translate(kElementSpace, PROP_SPACE_SCRIPT, r->obj_id);
      if (id < 0) rc = calc_fail(ctx, SM_PR_OBJECT, op->pos);
      else r->obj_id = id;
    }
  }
  calc_node_free(sub);
  return ctx->message ? CALC_FAILED : 0;
}

// The left operand is resolved first because its object id is the screen in which the right one is
// looked up. On failure the left node stays on the stack for the context's clean-up.
int reduce_bang(calc_context *ctx, calc_op *op) {
  calc_node *right = calc_pop(ctx);
  calc_node *left = ctx->values;
  if (!right || !left) {
    calc_node_free(right);
    return calc_fail(ctx, SM_ORAND, op->pos);
  }
  int rc = 0;
  if (left->v.kind != VV_REF || right->v.kind != VV_REF) {
    rc = calc_fail(ctx, SM_MISMATCH, right->pos);
  } else {
    ctx->operand_pos = left->pos;
    rc = calc_resolve_object(ctx, left->v.payload.r, 0, CALC_SCOPE_SCREEN_OR_LDB);
    if (!rc) {
      ctx->operand_pos = right->pos;
      rc = calc_resolve_object(ctx, right->v.payload.r, left->v.payload.r->obj_id, CALC_SCOPE_DISPATCH);
    }
  }
  if (rc) {
    calc_node_free(right);
    return CALC_FAILED;
  }
  // The right operand stays, at the left operand's place.
  right->pos = left->pos;
  // Left was only looked at so far. It must come off the stack before it is freed, since
  // calc_node_free reuses the below link for the pool.
  calc_pop(ctx);
  calc_node_free(left);
  calc_push(ctx, right);
  return 0;
}

// Folds the property into the left operand's reference, which stays on the stack as the result;
// the right node is freed whatever the outcome.
int reduce_arrow(calc_context *ctx, calc_op *op) {
  calc_node *right = calc_pop(ctx);
  calc_node *left = ctx->values;
  if (!right || !left) {
    calc_node_free(right);
    return calc_fail(ctx, SM_ORAND, op->pos);
  }
  calc_ref *pr = right->v.kind == VV_REF ? right->v.payload.r : nullptr;
  const bool plain_name = pr && (pr->naming & CALC_NAMED) && !(pr->sub_flags & CALC_SUB_ELEMENT) && !pr->qual_kind;
  const bool from_property = pr && pr->prop_id && !pr->obj_id && !pr->naming;
  int rc = 0;
  if (!plain_name && !from_property) {
    rc = calc_fail(ctx, SM_BADPROP, right->pos);
  } else if (left->v.kind != VV_REF) {
    rc = calc_fail(ctx, SM_SYNTAX, left->pos);
  } else {
    calc_ref *lr = left->v.payload.r;
    // An object that already has a property or a substring cannot take another property.
    if (lr->prop_id || lr->sub_start > 0) {
      rc = calc_fail(ctx, SM_SYNTAX, left->pos);
    } else {
      ctx->operand_pos = left->pos;
      if (!lr->obj_id) rc = calc_resolve_object(ctx, lr, 0, CALC_SCOPE_DISPATCH);
      if (!rc) {
        int prop = pr->prop_id;
        if (!prop) {
          if (calc_checking(ctx)) {
            prop = 1;
          } else {
            // Cleared so that an error read after the lookup comes from this lookup and not from
            // an earlier one.
            prop_set_last_error(0);
            prop = prop_lookup_name(pr->name);
            if (prop <= 0) {
              const int err = sm_prop_error();
              const int message = err < 0 ? prop_error_msgno(err) : 0;
              rc = calc_fail(ctx, message ? message : SM_BADPROP, right->pos);
            }
          }
        }
        if (!rc) {
          lr->prop_id = prop;
          lr->sub_start = pr->sub_start;
          lr->sub_length = pr->sub_length;
          // A subscript on the property's name was stored as an occurrence but selects an item
          // here: occurrence 3 becomes item 3, and an empty subscript becomes -1, as in
          // reduce_subscript.
          if (pr->sub_flags & CALC_SUB_GIVEN) lr->prop_item = pr->occurrence;
          if (pr->sub_flags & CALC_SUB_EMPTY) lr->prop_item = -1;
        }
      }
    }
  }
  calc_node_free(right);
  return rc ? CALC_FAILED : 0;
}

}  // namespace fw::script

