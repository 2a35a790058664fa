// Expression evaluator: the parse loop and the entry points.
#include <cctype>
#include <cstring>

#include "executive/field_arrays.h"
#include "script/calc.h"
#include "script/calc_internal.h"
#include "script/calc_programs.h"

namespace fw::script {
namespace {

// The C library's white space, without a call per character.
inline bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The row for the text at p where `expect` (TK_OPD or TK_OPR) is wanted; -1 none.
int lookup(const calc_context *ctx, const char *p, uint32_t expect) {
  const unsigned char c = static_cast<unsigned char>(*p);
  const int first = calc_state().index[c];
  if (first < 0) return -1;
  const calc_token *rows = calc_rows();
  for (int r = first; r < CALC_ROWS; ++r) {
    const calc_token &t = rows[r];
    if (r != first && static_cast<unsigned char>(t.text[0]) != c) break;
    if (!(t.flags & expect)) continue;
    if (t.text[1] && t.text[1] != p[1]) continue;
    if (r == ROW_RANGE || r == ROW_RANGE_DOT) {
      if (!(ctx->mode & CALC_M_RANGES)) continue;
      if (r == ROW_RANGE_DOT && (p == ctx->statement || p[-1] != '.')) continue;
    }
    return r;
  }
  return -1;
}

// Pops the top operator and applies its row's reducer. False on failure.
bool reduce_top(calc_context *ctx) {
  calc_op *op = ctx->ops;
  ctx->ops = op->next;
  calc_reducer fn = calc_rows()[op->row].reducer;
  int rc = fn ? fn(ctx, op) : 0;
  calc_op_free(op);
  return rc == 0 && !ctx->message;
}

// An omitted argument: an empty name.
void push_empty_name(calc_context *ctx, const char *p) {
  calc_node *n = calc_node_new(ctx, p);
  if (!n) return;
  calc_push(ctx, n);
  calc_make_ref(ctx, n);
}

}  // namespace

namespace {

// Where the parse leaves the cursor when it stops at p: with blanks ending
// the expression, before the blanks that led to the stop.
const char *stop_at(const calc_context *ctx, const char *p, const char *blank_start, const char *blank_end) {
  return (ctx->mode & CALC_M_BLANK) && blank_end == p && blank_start ? blank_start : p;
}

// The parse loop; with a recorder it notes every step for the next run.
// With `from` it goes on after a closer that a replay reduced.
int parse_loop(calc_context *ctx, const char **cursor, CalcRecorder *rec, const CalcResume *from = nullptr) {
  const calc_token *rows = calc_rows();
  const char *p = from ? from->p : *cursor;
  bool want_operand = !from;
  const char *blank_start = from ? from->blank_start : nullptr, *blank_end = from ? from->blank_end : nullptr;
  // Pops and reduces the top operator, noting the step first.
  auto reduce = [&]() {
    if (rec)
      calc_record_reduce(rec, ctx, ctx->ops->row, ctx->cursor, stop_at(ctx, p, blank_start, blank_end), blank_start,
                         blank_end);
    return reduce_top(ctx);
  };
  while (!ctx->message) {
    ctx->cursor = p;
    if (is_space(*p)) {
      if ((ctx->mode & CALC_M_BLANK) && !ctx->ops) break;
      blank_start = p;
      while (is_space(*p)) ++p;
      blank_end = p;
      continue;
    }
    int row = lookup(ctx, p, want_operand ? TK_OPD : TK_OPR);
    if (rec && row >= 0) calc_record_row(rec, row);
    if (row < 0) {
      if (want_operand) {
        // Characters without an operand row: a number after a decimal
        // character, an omitted argument, a name, or a fault.
        want_operand = false;
        const calc_node *top = ctx->values;
        if (calc_is_decimal_point(static_cast<unsigned char>(*p)) && std::isdigit(static_cast<unsigned char>(p[1])))
          scan_number(ctx, &p, ROW_NUMBER);
        else if (*p == ',')
          push_empty_name(ctx, p);
        else if (std::ispunct(static_cast<unsigned char>(*p)) && *p != '.')
          calc_fail(ctx, SM_ORAND, p);
        else
          scan_name(ctx, &p, ROW_NAME);
        if (rec && !ctx->message) calc_record_pushed(rec, ctx, top);
        continue;
      }
      row = ctx->juxt_row;
    }
    const calc_token *t = &rows[row];
    if (t->scanner) {
      want_operand = false;
      const calc_node *top = ctx->values;
      if (rec && (row == ROW_CALL || row == ROW_SUBSCRIPT)) calc_record_check(rec);
      int next = t->scanner(ctx, &p, row);
      if (next == CALC_FAILED || ctx->message) break;
      if (rec && ctx->values != top) calc_record_pushed(rec, ctx, top);
      if (next == CALC_CONSUMED) continue;
      row = next;
      t = &rows[row];
    }
    bool failed = false;
    while (ctx->ops && ctx->ops->prec >= t->input_prec)
      if (!reduce()) {
        failed = true;
        break;
      }
    if (failed) break;
    ctx->cursor = p;
    if (t->flags & TK_CLOSER) {
      if (!ctx->ops) break;
      const uint32_t opener = rows[ctx->ops->row].flags & TK_FAMILY;
      const uint32_t closer = t->flags & TK_FAMILY;
      int length = t->length;
      if (closer == TK_DBRACKET && opener == TK_BRACKET) {
        length = 1;  // "]]" over a single bracket closes it with its first "]"
      } else if (closer != opener) {
        calc_fail(ctx, SM_SYNTAX, p);
        break;
      }
      p += length;
      ctx->cursor = p;
      if (!reduce()) break;
      continue;
    }
    if (!ctx->ops && (t->flags & ctx->end_set)) break;
    calc_op *op = calc_op_new();
    if (!op) {
      calc_fail(ctx, SM_MALLOC, p);
      break;
    }
    op->row = row;
    op->prec = t->stack_prec;
    op->pos = p;
    op->next = ctx->ops;
    ctx->ops = op;
    if (rec) calc_record_op(rec, row, t->stack_prec, p);
    p += t->length;
    if (t->flags & TK_OPR) want_operand = true;
  }
  if (!ctx->message) {
    if (want_operand)
      calc_fail(ctx, SM_ORAND, p);
    else if (!ctx->values)
      calc_fail(ctx, SM_NOARGS, p);
    else if (ctx->values->below)
      calc_fail(ctx, SM_ORATOR, ctx->values->pos);
    else if (ctx->values->list_next)
      calc_fail(ctx, SM_SYNTAX, ctx->values->pos);
  }
  p = stop_at(ctx, p, blank_start, blank_end);
  *cursor = p;
  return ctx->message;
}

}  // namespace

int calc_parse_resume(calc_context *ctx, const char **cursor, const CalcResume &from) {
  return parse_loop(ctx, cursor, nullptr, &from);
}

namespace {

// The parse with what calc_program_find gave for it.
int parse_found(calc_context *ctx, const char **cursor, const CalcProgram *program, bool record) {
  if (program) return calc_program_run(ctx, *program, cursor);
  if (!record) return parse_loop(ctx, cursor, nullptr);
  CalcRecorder rec;
  rec.program.start = *cursor;
  rec.program.stamp = calc_number_stamp();
  const int rc = parse_loop(ctx, cursor, &rec);
  calc_program_keep(ctx, &rec, *cursor);
  return rc;
}

}  // namespace

int calc_parse(calc_context *ctx, const char **cursor) {
  // A parse kept from an earlier run of the same statement runs again
  // without scanning; the first run records one.
  bool record = false;
  const CalcProgram *program = calc_program_find(ctx, *cursor, &record);
  return parse_found(ctx, cursor, program, record);
}

}  // namespace fw::script

using namespace fw::script;

namespace {

const char *skip_blanks(const char *p) {
  while (is_space(*p)) ++p;
  return p;
}

// Hands the evaluated value to the caller's target.
void deliver(vorl_value *target, vorl_value *result) {
  if (!target) return;
  if (calc_is_chars(result->kind) && calc_is_chars(target->kind) && target->payload.s) {
    const size_t n = std::strlen(calc_text(*result));
    if (static_cast<size_t>(target->capacity) > n) {
      std::memcpy(target->payload.s, calc_text(*result), n + 1);
      target->kind = result->kind;
      target->amount_format = nullptr;
      return;
    }
  }
  value_free(target);
  *target = *result;
  result->kind = VV_NONE;
  result->payload.s = nullptr;
}

// Parses a reference with the given mode; the top value, or null.
calc_node *parse_reference(calc_context *ctx, const char **cursor, int *rc) {
  const char *p = skip_blanks(*cursor);
  *rc = calc_parse(ctx, &p);
  *cursor = p;
  if (*rc) return nullptr;
  calc_node *n = ctx->values;
  if (!n || n->v.kind != VV_REF) {
    calc_fail(ctx, SM_FNUM, n ? n->pos : p);
    *rc = ctx->message;
    return nullptr;
  }
  return n;
}

}  // namespace

extern "C" {

int calc_eval(vorl_value *target, int field, int occurrence, const char **cursor, int flags,
              const char **error_location) {
  if (!calc_state().initialised) calc_init();
  if (!cursor || !*cursor) return SM_NOARGS;
  const char *p = skip_blanks(*cursor);
  if (!*p) {
    if (error_location) *error_location = nullptr;
    return SM_NOARGS;
  }
  if (occurrence == -1) {
    if (error_location) *error_location = p;
    return SM_FNUM;
  }
  // Relative subscripts and reads use the occurrence only for real arrays.
  const int context_occ = field > 0 && sm_max_occur(field) > 1 ? occurrence : 0;
  calc_context ctx;
  calc_context_init(&ctx, field, context_occ, TK_END_EXPR, 0, error_location, p);
  calc_apply_entry_flags(&ctx, flags);
  // A kept parse of plain arithmetic on variables runs without the stacks.
  bool record;
  const CalcProgram *program = calc_program_find(&ctx, p, &record);
  if (program && !program->fast.empty()) {
    int rc;
    if (calc_fast_run(*program, target, &rc, (flags & CALC_F_KEEP_TEXT) != 0)) {
      *cursor = program->end;
      return rc;
    }
  }
  // The quick run changed nothing when it gave up: the same lookup holds.
  int rc;
  int done = 0;
  vorl_value value{};  // a call's value the quick run left (done 3)
  const char *value_pos = nullptr;
  if (program && program->fast.empty() && !program->calls.empty()) {
    // Its calls made on the quick stack; what it cannot finish quickly
    // is left on the parse's stacks.
    done = calc_fast_calls(&ctx, *program, target, (flags & CALC_F_KEEP_TEXT) != 0, &rc, &p, &value, &value_pos);
    if (done == 1) {
      *cursor = p;
      return rc;
    }
  }
  if (!done) rc = parse_found(&ctx, &p, program, record);
  if (!rc) {
    vorl_value &v = done == 3 ? value : ctx.values->v;
    uint32_t wanted = target ? target->kind & ~static_cast<uint32_t>(VV_TEXT) : 0;
    if (!wanted || wanted == VV_NONE) wanted = VV_WANT_PLAIN;
    ctx.operand_pos = done == 3 ? value_pos : ctx.values->pos;
    if (!calc_to_kind(&ctx, wanted, &v)) {
      rc = ctx.message;
    } else if (v.kind == VV_TEXT && !(flags & CALC_F_KEEP_TEXT)) {
      const int kind = calc_number_kind(calc_text(v), v.amount_format);
      if (kind == VV_TEXT) {
        v.kind = VV_STRING;
        v.amount_format = nullptr;
      } else if (!calc_to_kind(&ctx, kind, &v)) {
        rc = ctx.message;
      }
    }
    if (!rc) {
      const uint32_t k = v.kind;
      rc = ((k == VV_INT || k == VV_BOOL) && v.payload.i != 0) ? 1 : 0;
      deliver(target, &v);
    }
  }
  if (done == 3) value_free(&value);
  *cursor = p;
  calc_context_clear(&ctx);
  return rc;
}

int calc_parse_ref(calc_ref *out, const char **cursor, int field, int occurrence, int flags,
                    const char **error_location) {
  calc_init();
  if (!cursor || !*cursor) return SM_NOARGS;
  const char *p = *cursor;
  calc_context ctx;
  const int context_occ = field > 0 && sm_max_occur(field) > 1 ? occurrence : 0;
  calc_context_init(&ctx, field, context_occ, TK_END_TARGET, CALC_M_REF, error_location, p);
  calc_apply_entry_flags(&ctx, flags);
  int rc = 0;
  calc_node *n = parse_reference(&ctx, &p, &rc);
  if (n && out) {
    *out = *n->v.payload.r;
    out->item = nullptr;
    if (out->sub_start > 0 && out->sub_length < 0) out->sub_length = 0;
  }
  if (!rc) *cursor = p;
  calc_context_clear(&ctx);
  return rc;
}

int calc_check_ref(const char **cursor, int field, int flags, const char **error_location) {
  calc_init();
  if (!cursor || !*cursor) return SM_NOARGS;
  const char *p = *cursor;
  calc_context ctx;
  calc_context_init(&ctx, field, 0, TK_END_TARGET, CALC_M_REF | CALC_M_CHECK, error_location, p);
  calc_apply_entry_flags(&ctx, flags);
  int rc = 0;
  parse_reference(&ctx, &p, &rc);
  if (!rc) *cursor = p;
  calc_context_clear(&ctx);
  return rc;
}

int calc_check_expr(const char **cursor, int field, int flags, const char **error_location) {
  calc_init();
  if (!cursor || !*cursor) return SM_NOARGS;
  const char *p = skip_blanks(*cursor);
  if (!*p) {
    if (error_location) *error_location = nullptr;
    return SM_NOARGS;
  }
  calc_context ctx;
  calc_context_init(&ctx, field, 0, TK_END_EXPR, CALC_M_CHECK, error_location, p);
  calc_apply_entry_flags(&ctx, flags);
  int rc = calc_parse(&ctx, &p);
  if (!rc) {
    ctx.operand_pos = ctx.values->pos;
    if (!calc_to_kind(&ctx, VV_WANT_PLAIN, &ctx.values->v)) rc = ctx.message;
  }
  *cursor = p;
  calc_context_clear(&ctx);
  return rc;
}

int calc_eval_whole(const char **cursor, int field, int flags, const char **error_location) {
  int rc = calc_check_ref(cursor, field, flags, error_location);
  if (rc) return rc;
  const char *rest = skip_blanks(*cursor);
  if (*rest) {
    if (error_location) *error_location = rest;
    return SM_EXCESS;
  }
  return 0;
}

}  // extern "C"

namespace fw::script {

int calc_eval_kept(const CalcProgram &program, vorl_value *target, int occurrence, int flags, int *rc) {
  // calc_eval reports the occurrence itself.
  if (occurrence == -1 || program.fast.empty()) return 0;
  if (!calc_program_current(program)) return -1;
  return calc_fast_run(program, target, rc, (flags & CALC_F_KEEP_TEXT) != 0) ? 1 : 0;
}

}  // namespace fw::script
