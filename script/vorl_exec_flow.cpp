// Script statement executor: control flow (loops, conditionals, switch,
// braces, return) and the helpers the handlers share.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "executive/field_values.h"
#include "executive/number_fields.h"
#include "screen/properties/property_registry.h"
#include "script/calc_internal.h"
#include "script/calc_programs.h"
#include "script/vorl_compile.h"
#include "script/vorl_exec_internal.h"
#include "script/vorl_keywords.h"
#include "script/vorl_state.h"

namespace fw::script {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }
const char *skip_blanks(const char *p) {
  while (blank(*p)) ++p;
  return p;
}

bool is_loop(const vorl_block *b) { return b->type == VB_FOR || b->type == VB_WHILE; }
bool is_if(const vorl_block *b) {
  return b->type == VB_IF_TAKEN || b->type == VB_ELSE_RUNNING || b->type == VB_IF_NOT_TAKEN;
}

// The if block of this brace depth, or null.
vorl_block *if_block(vorl_frame *f) {
  vorl_block *b = f->blocks;
  return b && b->depth == f->depth && is_if(b) ? b : nullptr;
}

vorl_block *switch_block(vorl_frame *f) {
  vorl_block *b = f->blocks;
  return b && b->depth == f->depth && (b->type == VB_SWITCH || b->type == VB_SWITCH_MATCHED) ? b : nullptr;
}

// Splits a case text at its top-level commas (outside quotes and brackets).
std::vector<std::string> case_values(const char *text) {
  std::vector<std::string> out(1);
  int level = 0;
  char quote = 0;
  for (const char *p = text; *p; ++p) {
    const char ch = *p;
    if (quote) {
      if (ch == '\\' && p[1]) {
        out.back() += ch;
        ++p;
      } else if (ch == quote) {
        quote = 0;
      }
    } else if (ch == '\'' || ch == '"' || ch == '`') {
      quote = ch;
    } else if (ch == '(' || ch == '[') {
      ++level;
    } else if (ch == ')' || ch == ']') {
      --level;
    } else if (ch == ',' && level == 0) {
      out.emplace_back();
      continue;
    }
    out.back() += *p;
  }
  return out;
}

}  // namespace

void set_int(vorl_value *v, int n) {
  value_free(v);
  v->kind = VV_INT;
  v->payload.i = n;
}

size_t integral_digits(double value, char *out) {
  if (!(std::fabs(value) < 1e15) || std::trunc(value) != value) return 0;
  static constexpr char kPairs[] =
      "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
      "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";
  long long v = static_cast<long long>(value);
  const bool negative = v < 0;
  unsigned long long u = negative ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  // Two digits a step, from the right (in 32 bits once the rest fits).
  char tmp[24];
  char *p = tmp + sizeof tmp;
  while (u > 0xFFFFFFFFull) {
    const unsigned r = static_cast<unsigned>(u % 100);
    u /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * r, 2);
  }
  uint32_t w = static_cast<uint32_t>(u);
  while (w >= 100) {
    const unsigned r = w % 100;
    w /= 100;
    p -= 2;
    std::memcpy(p, kPairs + 2 * r, 2);
  }
  u = w;
  if (u >= 10) {
    p -= 2;
    std::memcpy(p, kPairs + 2 * u, 2);
  } else {
    *--p = static_cast<char>('0' + u);
  }
  size_t k = 0;
  if (negative) out[k++] = '-';
  const size_t n = size_t(tmp + sizeof tmp - p);
  std::memcpy(out + k, p, n);
  k += n;
  out[k] = '\0';
  return k;
}

int store_variable(edit_item_ref *ref, const char *text, size_t n) {
  // As a variable's slot keeps any text: a shorter one with its terminator.
  const size_t width = ref->length;
  if (n >= width) {
    std::memcpy(ref->data, text, width);
  } else {
    std::memcpy(ref->data, text, n);
    ref->data[n] = '\0';
  }
  return 0;
}

size_t number_digits(double value, char *out) {
  size_t n = integral_digits(value, out);
  if (!n) n = static_cast<size_t>(std::snprintf(out, 64, "%.15g", value));
  return n;
}

int store_number(edit_item_ref *ref, double value) {
  char buf[64];
  const size_t n = number_digits(value, buf);
  if ((ref->kind & REF_KIND_MASK) == REF_VARIABLE && !ref->sub_start) return store_variable(ref, buf, n);
  return edit_ref_store(ref, buf);
}

namespace {

bool letter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }
bool digit(char ch) { return ch >= '0' && ch <= '9'; }

// A number literal that reads the same under every setting: digits without
// a leading zero, at most nine. Blanks around it are passed.
const char *plain_number(const char *p) {
  p = skip_blanks(p);
  if (*p < '1' || *p > '9') return nullptr;
  const char *b = p;
  while (digit(*p)) ++p;
  return p - b <= 9 ? skip_blanks(p) : nullptr;
}

// The end of a plain target at p: a name, maybe "[n]", maybe "(n)" or
// "(n, n)"; null when the text is anything else.
const char *plain_target_end(const char *p) {
  if (!letter(*p)) return nullptr;
  while (letter(*p) || digit(*p) || *p == '_') ++p;
  if (*p == '[') {
    p = plain_number(p + 1);
    if (!p || *p != ']') return nullptr;
    ++p;
  }
  if (*p == '(') {
    p = plain_number(p + 1);
    if (p && *p == ',') p = plain_number(p + 1);
    if (!p || *p != ')') return nullptr;
    ++p;
  }
  return *p == '\0' || blank(*p) ? p : nullptr;
}

}  // namespace

StmtPlan *stmt_plan(StmtCtx &c) {
  if (!c.stmt->plan) {
    c.stmt->plan = new StmtPlan;
    kept_data_count(1);
  }
  return c.stmt->plan;
}

int parse_ref(StmtCtx &c, calc_ref *r) {
  const char *start = c.cursor;
  StmtPlan *plan = c.text == c.stmt->text ? c.stmt->plan : nullptr;
  if (plan && plan->target && plan->target->start == start && plan->target->stamp == calc_number_stamp()) {
    *r = plan->target->ref;
    c.cursor = plan->target->end;
    return 0;
  }
  const char *err = nullptr;
  if (calc_parse_ref(r, &c.cursor, c.frame->field, c.frame->occurrence, 0, &err)) {
    c.error_pos = err ? err : start;
    return SM_FNUM;
  }
  // The statement's own text, looked at once: a plain target is kept.
  if (c.text != c.stmt->text || (plan && plan->target_looked)) return 0;
  plan = stmt_plan(c);
  plan->target_looked = true;
  const char *end = plain_target_end(start);
  if (end && c.cursor >= end && c.cursor <= skip_blanks(end)) {
    plan->target = std::make_unique<KeptTarget>();
    plan->target->start = start;
    plan->target->end = c.cursor;
    plan->target->stamp = calc_number_stamp();
    plan->target->ref = *r;
  }
  return 0;
}

int parse_target(StmtCtx &c, edit_item_ref *ref, int mode) {
  calc_ref r{};
  const char *start = c.cursor;
  if (int rc = parse_ref(c, &r)) return rc;
  if (!edit_ref_from_parse(&r, ref, c.frame->occurrence, mode)) {
    c.error_pos = start;
    return SM_FNUM;
  }
  return 0;
}

int eval(StmtCtx &c, vorl_value *v, int flags) {
  const char *err = nullptr;
  int rc = calc_eval(v, c.frame->field, c.frame->occurrence, &c.cursor, flags, &err);
  if (rc > 1) {
    c.error_pos = err;
    return rc;
  }
  return 0;
}

// The rest of the statement's text as one expression (else SM_EXCESS); the
// statement's own text runs by the parse its first run kept once decoded.
int eval_rest(StmtCtx &c, vorl_value *v, int flags) {
  StmtPlan *plan = c.text == c.stmt->text ? c.stmt->plan : nullptr;
  if (plan && plan->rest) {
    int answer;
    const int ran = calc_eval_kept(*plan->rest, v, c.frame->occurrence, flags, &answer);
    if (ran == 1) {
      c.cursor = plan->rest->end;
      return 0;
    }
    if (ran < 0) {
      plan->rest = nullptr;
      plan->rest_looked = false;
    }
  }
  const char *start = skip_blanks(c.cursor);
  if (int rc = eval(c, v, flags)) return rc;
  c.cursor = skip_blanks(c.cursor);
  if (*c.cursor) {
    c.error_pos = c.cursor;
    return SM_EXCESS;
  }
  if (c.text == c.stmt->text && !(plan && plan->rest_looked)) {
    plan = stmt_plan(c);
    plan->rest_looked = true;
    const CalcProgram *p = calc_program_kept(start, 0, TK_END_EXPR, ROW_JUXT_LIST);
    if (p && !p->fast.empty() && !*skip_blanks(p->end)) plan->rest = p;
  }
  return 0;
}

int condition(StmtCtx &c, bool *truth) {
  // The statement's own condition, decoded: its truth without a value.
  if (StmtPlan *plan = c.text == c.stmt->text ? c.stmt->plan : nullptr;
      plan && plan->rest && c.frame->occurrence != -1 && calc_program_current(*plan->rest) &&
      calc_fast_truth(*plan->rest, truth)) {
    c.cursor = plan->rest->end;
    return 0;
  }
  vorl_value v{};
  v.kind = VV_BOOL;
  const int rc = eval_rest(c, &v, 0);
  if (!rc)
    *truth = (v.kind == VV_BOOL || v.kind == VV_INT) ? v.payload.i != 0 : v.kind == VV_DOUBLE && v.payload.d != 0;
  value_free(&v);
  return rc;
}

void to_return_reference(vorl_frame *f, const vorl_value *v) {
  if (!f->has_retref) return;
  calc_ref r = f->retref;
  edit_item_ref ref;
  if (!edit_ref_from_parse(&r, &ref, f->occurrence, REF_WRITE)) return;
  if (v->kind & (VV_STRING | VV_TEXT)) edit_ref_store(&ref, v->payload.s ? v->payload.s : "");
  else if (v->kind == VV_DOUBLE) edit_put_double(&ref, v->payload.d, nullptr);
  else if (v->kind == VV_INT || v->kind == VV_BOOL) edit_ref_put_int(&ref, v->payload.i);
  edit_ref_free(&ref, 0);
}

size_t joined_words(const char *p, char *out, size_t limit) {
  size_t n = 0;
  auto put = [&](char ch) {
    if (n < limit) out[n++] = ch;
  };
  for (;;) {
    p = skip_blanks(p);
    if (!*p) break;
    if (*p == '\'' || *p == '"' || *p == '`') {
      const char q = *p++;
      for (; *p && *p != q; ++p) {
        if (*p == '\\' && p[1]) ++p;
        put(*p);
      }
      if (*p) ++p;
    } else {
      while (*p && !blank(*p)) put(*p++);
    }
  }
  return n;
}

// ---- loops ----

int do_for(StmtCtx &c) {
  calc_ref r{};
  const char *start = c.cursor;
  if (int rc = parse_ref(c, &r)) return rc;
  c.cursor = skip_blanks(c.cursor);
  if (*c.cursor != '=' || !*skip_blanks(c.cursor + 1)) {
    c.error_pos = c.cursor;
    return SM_FOR;
  }
  c.cursor = skip_blanks(c.cursor + 1);
  vorl_value v{};
  v.kind = VV_DOUBLE;
  if (int rc = eval(c, &v)) {
    value_free(&v);
    return rc;
  }
  const double first = v.kind == VV_DOUBLE ? v.payload.d : (v.kind == VV_INT || v.kind == VV_BOOL) ? v.payload.i : 0;
  value_free(&v);
  edit_item_ref ref;
  calc_ref copy = r;
  if (!edit_ref_from_parse(&copy, &ref, c.frame->occurrence, REF_WRITE)) {
    c.error_pos = start;
    return SM_FNUM;
  }
  store_number(&ref, first);
  edit_ref_free(&ref, 0);
  vorl_block *b = block_push(c.frame, VB_FOR);
  if (!b) return SM_MALLOC;
  b->loop_ref = r;
  b->loop_hash = vorl_name_hash(r.name, VORL_NAME_MAX);
  b->loop_local = -1;
  b->loop_plain = static_cast<int8_t>(loop_plain_of(r));
  b->has_loop_var = true;
  b->increment = 1.0;
  c.handled = true;
  return 0;
}

int do_step(StmtCtx &c) {
  vorl_block *b = c.frame->blocks;
  if (!b || b->type != VB_FOR) return SM_FOR;
  double step = 1.0;
  if (*c.cursor) {
    vorl_value v{};
    v.kind = VV_DOUBLE;
    if (int rc = eval(c, &v)) {
      value_free(&v);
      return rc;
    }
    step = v.kind == VV_DOUBLE ? v.payload.d : (v.kind == VV_INT || v.kind == VV_BOOL) ? v.payload.i : 0;
    value_free(&v);
  }
  b->increment = step;
  b->loop_stmt = c.stmt->next;
  c.handled = true;
  return 0;
}

int do_while(StmtCtx &c) {
  vorl_frame *f = c.frame;
  vorl_block *top = f->blocks;
  if (!(top && is_loop(top) && top->loop_stmt == c.stmt && top->depth == f->depth)) {
    vorl_block *b = block_push(f, VB_WHILE);
    if (!b) return SM_MALLOC;
    b->loop_stmt = c.stmt;
  }
  bool truth = false;
  if (int rc = condition(c, &truth)) return rc;
  if (truth) {
    c.handled = true;
    return 0;
  }
  block_pop(f);
  return skip_next(c);
}

int do_break(StmtCtx &c) {
  vorl_frame *f = c.frame;
  int n = *c.cursor ? std::atoi(c.cursor) : 1;
  if (n < 1) n = 1;
  vorl_block *loop = nullptr;
  for (vorl_block *b = f->blocks; b && n; b = b->next)
    if (is_loop(b) && --n == 0) loop = b;
  if (!loop) return SM_BREAK;
  vorl_stmt *at = loop->loop_stmt;
  const int depth = loop->depth;
  while (f->blocks != loop) block_pop(f);
  block_pop(f);
  f->depth = depth;
  int rc = 0;
  vorl_stmt *after = at ? skip_construct(at, &rc) : nullptr;
  if (rc) return rc;
  f->stmt = after;
  c.jumped = true;
  return 0;
}

int do_next(StmtCtx &c) {
  vorl_frame *f = c.frame;
  vorl_block *loop = f->blocks;
  while (loop && !is_loop(loop)) loop = loop->next;
  if (!loop) return SM_NEXT;
  while (f->blocks != loop) block_pop(f);
  if (loop->type == VB_FOR && loop->has_loop_var) add_increment(f, loop);
  f->depth = loop->depth;
  f->stmt = loop->loop_stmt;
  c.handled = true;
  c.jumped = true;
  return 0;
}

// ---- conditionals ----

namespace {

[[gnu::noinline]] void make_plan(vorl_stmt *s) {
  s->plan = new StmtPlan;
  kept_data_count(1);
}

inline StmtPlan *plan_for(vorl_stmt *s) {
  if (!s->plan) make_plan(s);
  return s->plan;
}

[[gnu::noinline]] void look_at_shape(StmtPlan *plan, vorl_stmt *s) {
  plan->after = skip_construct(s->next, &plan->after_rc);
  plan->else_follows = plan->after && (plan->after->code == VC_ELSE || plan->after->code == VC_ELSE_IF);
  if (const vorl_stmt *body = s->next) {
    switch (body->code) {
      case VC_RBRACE: case VC_CASE: case VC_DEFAULT: case VC_ELSE: case VC_ELSE_IF: case VC_BREAK: case VC_NEXT:
      case VC_STEP:
        plan->body_reads_blocks = true;
        break;
      default:
        break;
    }
  }
  plan->shape_looked = true;
}

// The if statement's construct as its plan keeps it.
inline const StmtPlan &if_shape(vorl_stmt *s) {
  StmtPlan *plan = plan_for(s);
  if (!plan->shape_looked) look_at_shape(plan, s);
  return *plan;
}

// Where the if goes with its truth: a taken if pushes a block only when an
// else part can read it, its body reads the block stack itself (a stray
// closing brace or case ends it as the block), or the text ends in its
// body (the block then stays open and is reported as today); one not taken only when an else
// part follows the skipped statement (else the block-end step would drop
// it at once). True when the frame goes on after the construct.
inline int if_go(vorl_frame *f, vorl_stmt *s, bool truth, bool *jumped) {
  const StmtPlan &shape = if_shape(s);
  if (truth) {
    if ((shape.after_rc || shape.else_follows || shape.body_reads_blocks) && !block_push(f, VB_IF_TAKEN))
      return SM_MALLOC;
    *jumped = false;
    return 0;
  }
  if (shape.after_rc) return shape.after_rc;
  if (shape.else_follows && !block_push(f, VB_IF_NOT_TAKEN)) return SM_MALLOC;
  f->stmt = shape.after;
  *jumped = true;
  return 0;
}

}  // namespace

int do_if(StmtCtx &c) {
  bool truth = false;
  if (int rc = condition(c, &truth)) return rc;
  bool jumped = false;
  if (int rc = if_go(c.frame, c.stmt, truth, &jumped)) return rc;
  if (jumped) c.jumped = true;
  else c.handled = true;
  return 0;
}

namespace {

int quick_fault(QuickFault &fault, int rc) {
  fault.rc = rc;
  fault.at = nullptr;
  return QUICK_ERROR;
}

}  // namespace

int if_quick(vorl_frame *f, vorl_stmt *s, vorl_value *, QuickFault &fault) {
  const StmtPlan *plan = s->plan;
  if (!plan || !plan->rest || f->occurrence == -1 || !calc_program_current(*plan->rest)) return QUICK_NONE;
  bool truth;
  if (!calc_fast_truth(*plan->rest, &truth)) return QUICK_NONE;
  bool jumped = false;
  if (int rc = if_go(f, s, truth, &jumped)) return quick_fault(fault, rc);
  if (jumped) return QUICK_JUMPED;
  f->stmt = s->next;
  return QUICK_SET;
}

int while_quick(vorl_frame *f, vorl_stmt *s, vorl_value *, QuickFault &fault) {
  vorl_block *top = f->blocks;
  if (!(top && is_loop(top) && top->loop_stmt == s && top->depth == f->depth)) return QUICK_NONE;
  const StmtPlan *plan = s->plan;
  if (!plan || !plan->rest || f->occurrence == -1 || !calc_program_current(*plan->rest)) return QUICK_NONE;
  bool truth;
  if (!calc_fast_truth(*plan->rest, &truth)) return QUICK_NONE;
  if (truth) {
    f->stmt = s->next;
    return QUICK_SET;
  }
  block_pop(f);
  // The statement after the loop's body.
  const StmtPlan &shape = if_shape(s);
  if (shape.after_rc) return quick_fault(fault, shape.after_rc);
  f->stmt = shape.after;
  return QUICK_JUMPED;
}

namespace {

bool plain_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The quick step of a kept parse that is one plain name written as the
// whole text at p (a letter or "_", then letters, digits and "_"), or null.
const CalcFastOp *name_step(const CalcProgram &program, const char *p) {
  if (program.fast.size() != 1 || !(std::isalpha(static_cast<unsigned char>(*p)) || *p == '_')) return nullptr;
  const char *b = p;
  while (plain_name_char(*p)) ++p;
  const size_t n = size_t(p - b);
  if (*skip_blanks(p) || n > VORL_NAME_MAX) return nullptr;
  const CalcFastOp &op = program.fast[0];
  // Only a name's step has the name's hash (a literal's is 0).
  const int hash = vorl_name_hash(b, static_cast<int>(n));
  if (!op.text || op.length != n || std::memcmp(op.text, b, n) != 0 || hash == 0 || op.hash != hash) return nullptr;
  return &op;
}

// A return of one plain name whose variable keeps an integer, into a
// number result: what the quick run delivers (the same value, the
// property error reset as by any read). False: nothing was done.
bool return_kept_number(StmtPlan *plan, const char *text, vorl_value *result) {
  const uint32_t wanted = result->kind & ~static_cast<uint32_t>(VV_TEXT);
  if (wanted != VV_INT && wanted != VV_DOUBLE) return false;
  if (plan->rest_name_of != plan->rest) {
    plan->rest_name_of = plan->rest;
    plan->rest_name = name_step(*plan->rest, text);
  }
  const CalcFastOp *op = plan->rest_name;
  if (!op || !calc_program_current(*plan->rest)) return false;
  vorl_var *var = frame_name_var(op->kept, op->text, op->length, op->hash);
  double kept;
  if (!var || var->slot.max_occurs < 1 || var_number(var, 1, &kept) != VV_INT) return false;
  prop_set_last_error(0);
  value_free(result);
  if (wanted == VV_INT) {
    result->kind = VV_INT;
    result->payload.i = static_cast<int32_t>(kept);
  } else {
    result->kind = VV_DOUBLE;
    result->payload.d = kept;
  }
  return true;
}

}  // namespace

int return_quick(vorl_frame *f, vorl_stmt *s, vorl_value *result, QuickFault &fault) {
  if (!s->text[s->lead]) return QUICK_RETURN;
  StmtPlan *plan = s->plan;
  if (!plan || !plan->rest_looked) return QUICK_NONE;
  // A string procedure hands its text back as it stands ("007" stays).
  const int flags = (f->proc->flags & VORL_RET_MASK) == VORL_RET_STRING ? CALC_F_KEEP_TEXT : 0;
  if (plan->rest) {
    if (f->occurrence != -1 && return_kept_number(plan, s->text + s->lead, result)) return QUICK_RETURN;
    int answer;
    return calc_eval_kept(*plan->rest, result, f->occurrence, flags, &answer) == 1 ? QUICK_RETURN : QUICK_NONE;
  }
  // No quick run: the evaluator with the statement's text active (its
  // kept parses), as eval_rest runs it.
  const char *cursor = s->text + s->lead;
  const char *err = nullptr;
  const CalcActiveText outer = calc_active_text_set({s->text, s->text + s->length, &s->parses});
  const int rc = calc_eval(result, f->field, f->occurrence, &cursor, flags, &err);
  calc_active_text_set(outer);
  // A call the expression made may have ended the procedure already, with
  // its error shown.
  if (f->stmt != s) {
    set_int(result, -1);
    return QUICK_ENDED;
  }
  if (rc > 1) {
    fault.rc = rc;
    fault.at = err;
    return QUICK_ERROR;
  }
  cursor = skip_blanks(cursor);
  if (*cursor) {
    fault.rc = SM_EXCESS;
    fault.at = cursor;
    return QUICK_ERROR;
  }
  return QUICK_RETURN;
}

int do_else(StmtCtx &c) {
  vorl_block *b = if_block(c.frame);
  if (!b || b->type == VB_ELSE_RUNNING) return SM_ILLELSE;
  if (b->type == VB_IF_TAKEN) return skip_next(c);
  b->type = VB_ELSE_RUNNING;
  c.handled = true;
  return 0;
}

int do_else_if(StmtCtx &c) {
  vorl_block *b = if_block(c.frame);
  if (!b || b->type == VB_ELSE_RUNNING) return SM_ILLELSE;
  if (b->type == VB_IF_TAKEN) return skip_next(c);
  bool truth = false;
  if (int rc = condition(c, &truth)) return rc;
  if (!truth) return skip_next(c);
  b->type = VB_IF_TAKEN;
  c.handled = true;
  return 0;
}

int do_switch(StmtCtx &c) {
  vorl_block *b = block_push(c.frame, VB_SWITCH);
  if (!b) return SM_MALLOC;
  b->switch_value.kind = 0;
  if (int rc = eval(c, &b->switch_value)) return rc;
  c.handled = true;
  return 0;
}

int do_case(StmtCtx &c) {
  vorl_block *b = switch_block(c.frame);
  if (!b) return SM_ILLELSE;
  if (b->type == VB_SWITCH_MATCHED) return skip_next(c);
  for (const std::string &part : case_values(c.cursor)) {
    StmtCtx one = c;
    one.cursor = skip_blanks(part.c_str());
    vorl_value v{};
    int rc = eval(one, &v);
    if (rc) {
      value_free(&v);
      // The fault lies in the copy: point at the same place of the text.
      c.error_pos = one.error_pos ? c.cursor + (std::strstr(c.cursor, part.c_str()) - c.cursor) +
                                        (one.error_pos - part.c_str())
                                  : nullptr;
      return rc;
    }
    int equal = calc_value_equal(&b->switch_value, &v);
    value_free(&v);
    if (equal > 1) return equal;
    if (equal == 1) {
      b->type = VB_SWITCH_MATCHED;
      c.handled = true;
      return 0;
    }
  }
  return skip_next(c);
}

int do_default(StmtCtx &c) {
  vorl_block *b = switch_block(c.frame);
  if (!b) return SM_ILLELSE;
  if (b->type == VB_SWITCH_MATCHED) return skip_next(c);
  b->type = VB_ELSE_RUNNING;
  c.handled = true;
  return 0;
}

// ---- braces, return ----

int do_lbrace(StmtCtx &c) {
  ++c.frame->depth;
  c.handled = true;
  return 0;
}

int do_rbrace(StmtCtx &c) {
  if (c.frame->depth <= 0) return SM_RCURLY;
  --c.frame->depth;
  return 0;
}

int do_nothing(StmtCtx &) { return 0; }

int do_return(StmtCtx &c) {
  if (*c.cursor) {
    // A string procedure hands its text back as it stands ("007" stays).
    const bool text = (c.frame->proc->flags & VORL_RET_MASK) == VORL_RET_STRING;
    if (int rc = eval_rest(c, c.result, text ? CALC_F_KEEP_TEXT : 0)) return rc;
  }
  c.frame->exit_request = true;
  return 0;
}

int do_retvar(StmtCtx &c) {
  vorl_frame *f = c.frame;
  if (!*c.cursor) {
    f->has_retref = false;
    return 0;
  }
  calc_ref r{};
  if (int rc = parse_ref(c, &r)) return rc;
  if (*skip_blanks(c.cursor)) {
    c.error_pos = skip_blanks(c.cursor);
    return SM_EXCESS;
  }
  f->retref = r;
  f->has_retref = true;
  return 0;
}

}  // namespace fw::script
