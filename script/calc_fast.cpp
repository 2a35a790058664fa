// Expression evaluator: the quick run of a kept parse.
//
// Most expressions of a loop body are arithmetic, comparisons and
// concatenations of literals and script variables. For a kept parse made of
// those only, the values are computed here on a small stack of plain values,
// reading the variables' slots in place, with the conversions and operator
// rules of the evaluator. Such an expression changes nothing (it only
// reads), so whenever a case comes up that is not handled here (a name that
// is no variable of the frame, a text that is no number where one is
// needed, a fault of any kind) the quick run gives up and the parse is
// replayed by the evaluator proper, which then decides, reports and
// positions everything as it always does.
#include <cmath>
#include <cstring>
#include <new>

#include "executive/number_fields.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "screen/properties/property_registry.h"
#include "screen/screen_state.h"
#include "script/calc.h"
#include "script/calc_internal.h"
#include "script/calc_programs.h"
#include "script/vorl_state.h"
#include "script/vorl_vars.h"

namespace fw::script {
namespace {

enum FastCode : uint8_t { F_INT, F_DOUBLE, F_STRING, F_NAME, F_BINARY, F_PREFIX, F_GROUP, F_SUBSCRIPT, F_CALL };

// K_CALL: a call's result that is no number (held aside; only the replay
// takes it further).
enum FKind : uint8_t { K_INT, K_DOUBLE, K_BOOL, K_TEXT, K_STRING, K_REF, K_CALL };

// One value of the quick run. Characters are not terminated: they lie in a
// variable's slot, in the parse's pool or in the run's scratch area.
struct FVal {
  FKind kind;
  bool is_signed;        // written with a prefix sign (a relative subscript)
  const char *pos;       // the text position of the node that holds it
  int32_t i;
  double d;
  const char *s;         // K_TEXT, K_STRING
  uint32_t n;
  const CalcFastOp *name;  // K_REF
  int32_t occurrence;    // K_REF: 0 without subscript
  vorl_var *var;         // K_TEXT read from a variable: the variable
  int kept;              // K_TEXT: how it reads when the variable keeps its number (d), else 0
};

constexpr int kStack = 16;
constexpr size_t kScratch = 2048;

struct Run {
  FVal stack[kStack];
  int top = 0;
  char scratch[kScratch];
  size_t used = 0;
  bool read = false;
  char *room(size_t n) {
    if (used + n > kScratch) return nullptr;
    char *p = scratch + used;
    used += n;
    return p;
  }
  bool holds(const char *p) const { return p >= scratch && p < scratch + kScratch; }
  Run *next_free = nullptr;  // in the pool
};

// The runs of a call's path (the expression holding the call, the call's
// arguments) come from a pool: a recursion of script calls would otherwise
// hold two of them (3 KB each) on the machine stack a level. The pool holds
// at most what the deepest recursion took; the reset frees it.
Run *g_free_runs = nullptr;

struct PooledRun {
  Run *run;
  PooledRun() : run(g_free_runs) {
    if (run) {
      g_free_runs = run->next_free;
      run->top = 0;
      run->used = 0;
      run->read = false;
    } else {
      run = new (std::nothrow) Run;
    }
  }
  ~PooledRun() {
    if (run) {
      run->next_free = g_free_runs;
      g_free_runs = run;
    }
  }
  PooledRun(const PooledRun &) = delete;
  PooledRun &operator=(const PooledRun &) = delete;
};

bool binary_row(int row) {
  switch (row) {
    case 10: case 12: case 14: case 15: case 16: case 19: case 20: case 21: case 22:
    case 23: case 26: case 28: case 30: case 33: case ROW_JUXT_CONCAT:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// (Out of line, the rest saves the loop case 15 instructions a pass but
// costs fib 31 a call and calls 80 a pass.)
[[gnu::always_inline]] inline vorl_var *name_var(const CalcFastOp &op) {
  const FrameName &c = op.kept;
  if (c.stamp == vorl_scope_stamp() && c.generation == vorl_state().var_generation) [[likely]]
    return c.var;
  return frame_name_var(op.kept, op.text, op.length, op.hash);
}

// The property error's reset after a read (as prop_set_last_error(0)),
// written in place: the screen state stays where it is.
[[gnu::always_inline]] inline void prop_error_reset() {
  static int *const slot = &fw::screen::state().registry.last_error;
  *slot = 0;
}

}  // namespace

vorl_var *calc_fast_name_var(const CalcFastOp &op) { return name_var(op); }

namespace {

// A script variable's occurrence as its item reads: up to the terminator or
// the slot size, trailing blanks cut.
[[gnu::always_inline]] inline bool deref(Run &run, FVal &v) {
  if (v.kind != K_REF) return true;
  vorl_var *var = name_var(*v.name);
  const int occurrence = v.occurrence ? v.occurrence : 1;
  if (!var || !var_slot(var, occurrence)) return false;
  v.kind = K_TEXT;
  v.var = var;
  v.occurrence = occurrence;
  v.s = nullptr;
  v.kept = var_number(var, occurrence, &v.d);
  run.read = true;
  return true;
}

// The characters of a text read from a variable, fetched when first needed
// (a number kept without its text has it written now).
[[gnu::always_inline]] inline void chars(FVal &v) {
  if (v.s || v.kind != K_TEXT) return;
  var_text_ready(v.var);
  const char *slot = var_slot(v.var, v.occurrence);
  int n = 0;
  while (n < v.var->slot.width && slot[n]) ++n;
  while (n > 0 && slot[n - 1] == ' ') --n;
  v.s = slot;
  v.n = static_cast<uint32_t>(n);
}

// How characters read as a number: VV_INT, VV_DOUBLE or VV_TEXT.
[[gnu::always_inline]] inline int reading(FVal &v, int32_t *i, double *d) {
  if (v.kept) {
    *i = v.kept == VV_INT ? static_cast<int32_t>(v.d) : 0;
    *d = v.d;
    return v.kept;
  }
  chars(v);
  // Up to nine digits, the first no zero (or a lone zero): the integer they
  // read as, whatever the options (no sign, base, decimal part or blanks).
  if (v.n - 1 < 9 && (v.s[0] != '0' || v.n == 1)) {
    int32_t value = 0;
    uint32_t k = 0;
    while (k < v.n && static_cast<unsigned char>(v.s[k] - '0') < 10) value = value * 10 + (v.s[k++] - '0');
    if (k == v.n) {
      *i = value;
      *d = 0;
      return VV_INT;
    }
  }
  char text[260];
  const size_t n = v.n < sizeof text - 1 ? v.n : sizeof text - 1;
  std::memcpy(text, v.s, n);
  text[n] = '\0';
  return calc_read_number(text, false, i, d);
}

// A text read as a number where one is needed: a text that is none is left
// to the evaluator (which may still read it through amount formatting, or
// reports it).
[[gnu::always_inline]] inline bool text_number(FVal &v) {
  int32_t i;
  double d;
  const int kind = reading(v, &i, &d);
  if (kind == VV_INT) {
    v.kind = K_INT;
    v.i = i;
  } else if (kind == VV_DOUBLE) {
    v.kind = K_DOUBLE;
    v.d = d;
  } else {
    return false;
  }
  return true;
}

[[gnu::always_inline]] inline bool to_double(Run &run, FVal &v) {
  if (v.kind == K_REF) {
    // A variable keeping its number: that number, as its text would read;
    // else its text, as deref reads it.
    vorl_var *var = name_var(*v.name);
    const int occurrence = v.occurrence ? v.occurrence : 1;
    if (!var || !var_slot(var, occurrence)) return false;
    run.read = true;
    double kept;
    if (var_number(var, occurrence, &kept)) {
      v.kind = K_DOUBLE;
      v.d = kept;
      return true;
    }
    v.kind = K_TEXT;
    v.var = var;
    v.occurrence = occurrence;
    v.s = nullptr;
    v.kept = 0;
  }
  if (!deref(run, v)) return false;
  if (v.kind == K_TEXT && !text_number(v)) return false;
  if (v.kind == K_STRING) return false;
  if (v.kind != K_DOUBLE) v.d = v.i;
  v.kind = K_DOUBLE;
  return true;
}

[[gnu::always_inline]] inline bool to_bool(Run &run, FVal &v) {
  if (!deref(run, v)) return false;
  bool truth;
  switch (v.kind) {
    case K_TEXT: {
      int32_t i;
      double d;
      const int kind = reading(v, &i, &d);
      if (kind == VV_INT) {
        truth = i != 0;
      } else if (kind == VV_DOUBLE) {
        truth = d != 0;
      } else {
        chars(v);
        const char *yes = msg_yes_letters();
        const char c = v.n ? v.s[0] : '\0';
        truth = c && (c == yes[0] || c == yes[1]);
      }
      break;
    }
    case K_STRING: return false;
    case K_DOUBLE: truth = v.d != 0; break;
    default: truth = v.i != 0; break;
  }
  v.kind = K_BOOL;
  v.i = truth;
  return true;
}

[[gnu::always_inline]] inline bool to_string(Run &run, FVal &v) {
  if (!deref(run, v)) return false;
  if (v.kind == K_TEXT && !v.s && v.kept && v.var->text_pending) {
    // A number kept without its text: its digits (what the slot would get,
    // and they fit it) go to the scratch area; the slot stays as it is.
    char *out = run.room(32);
    if (!out) return false;
    const size_t n = integral_digits(v.d, out);
    if (!n) return false;
    v.kind = K_STRING;
    v.s = out;
    v.n = static_cast<uint32_t>(n);
    run.used -= 32 - (n + 1);
    return true;
  }
  if (v.kind == K_TEXT || v.kind == K_STRING) {
    chars(v);
    v.kind = K_STRING;
    return true;
  }
  char *out = run.room(340);
  if (!out) return false;
  // An integer, or an integral double while the decimals are free: its
  // digits, as calc_number_text writes them (the option read from its
  // table, which stays put).
  static const int *const options = rt_option_table();
  if (v.kind != K_DOUBLE || options[DECIMAL_PLACES] == EDIT_DECIMALS_FREE) {
    if (const size_t n = integral_digits(v.kind == K_DOUBLE ? v.d : static_cast<double>(v.i), out)) {
      v.kind = K_STRING;
      v.s = out;
      v.n = static_cast<uint32_t>(n);
      run.used -= 340 - (n + 1);
      return true;
    }
  }
  vorl_value number{};
  number.kind = v.kind == K_DOUBLE ? VV_DOUBLE : VV_INT;
  if (v.kind == K_DOUBLE) number.payload.d = v.d;
  else number.payload.i = v.i;
  calc_number_text(&number, out);
  v.kind = K_STRING;
  v.s = out;
  v.n = static_cast<uint32_t>(std::strlen(out));
  run.used -= 340 - (v.n + 1);
  return true;
}

[[gnu::always_inline]] inline bool double_to_int(double d, int32_t *out) {
  if (!(std::fabs(d) <= 2147483647.01) || std::trunc(d) != d) return false;
  *out = static_cast<int32_t>(d);
  return true;
}

[[gnu::always_inline]] inline bool to_int(Run &run, FVal &v) {
  if (!deref(run, v)) return false;
  if (v.kind == K_TEXT && !text_number(v)) return false;
  if (v.kind == K_STRING) return false;
  if (v.kind == K_DOUBLE && !double_to_int(v.d, &v.i)) return false;
  v.kind = K_INT;
  return true;
}

// Two compared values brought to one kind as the "=" operator does.
bool match_kinds(FVal &a, FVal &b) {
  if (a.kind == b.kind && a.kind != K_TEXT) return true;
  if (a.kind == K_TEXT && b.kind == K_TEXT) {
    FVal na = a, nb = b;
    const bool numbers = text_number(na) && text_number(nb);
    if (!numbers) {
      chars(a);
      chars(b);
      a.kind = b.kind = K_STRING;
      return true;
    }
    if (na.kind == K_INT && nb.kind == K_INT) {
      a = na;
      b = nb;
      return true;
    }
    a = na;
    b = nb;
    if (a.kind == K_INT) a.d = a.i;
    if (b.kind == K_INT) b.d = b.i;
    a.kind = b.kind = K_DOUBLE;
    return true;
  }
  if (a.kind == K_TEXT || b.kind == K_TEXT) {
    FVal &text = a.kind == K_TEXT ? a : b;
    FVal &typed = a.kind == K_TEXT ? b : a;
    switch (typed.kind) {
      case K_STRING:
        chars(text);
        text.kind = K_STRING;
        return true;
      case K_BOOL: {
        Run none;
        return to_bool(none, text);
      }
      case K_DOUBLE:
        if (!text_number(text)) return false;
        if (text.kind == K_INT) text.d = text.i;
        text.kind = K_DOUBLE;
        return true;
      default:  // an integer
        if (!text_number(text)) return false;
        if (text.kind == K_DOUBLE) {
          typed.d = typed.i;
          typed.kind = K_DOUBLE;
        }
        return true;
    }
  }
  if (a.kind == K_STRING || b.kind == K_STRING) return false;
  if (a.kind == K_BOOL || b.kind == K_BOOL) {
    a.i = a.kind == K_DOUBLE ? a.d != 0 : a.i != 0;
    b.i = b.kind == K_DOUBLE ? b.d != 0 : b.i != 0;
    a.kind = b.kind = K_BOOL;
    return true;
  }
  if (a.kind == K_INT) a.d = a.i;
  if (b.kind == K_INT) b.d = b.i;
  a.kind = b.kind = K_DOUBLE;
  return true;
}

int compare(const FVal &a, const FVal &b) {
  if (a.kind == K_STRING) {
    const uint32_t n = a.n < b.n ? a.n : b.n;
    const int c = std::memcmp(a.s, b.s, n);
    if (c) return c;
    return a.n < b.n ? -1 : a.n > b.n ? 1 : 0;
  }
  if (a.kind == K_DOUBLE) {
    const double d = a.d - b.d;
    return d < 0 ? -1 : d > 0 ? 1 : 0;
  }
  return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
}

[[gnu::always_inline]] inline bool binary(Run &run, int row, FVal &l, FVal &r) {
  switch (row) {
    case 23: case 26: case 28: case 30: {
      if (!to_double(run, l) || !to_double(run, r)) return false;
      const double a = l.d, b = r.d;
      if (row == 30 && b == 0) return false;
      l.d = row == 23 ? a + b : row == 26 ? a - b : row == 28 ? a * b : a / b;
      return true;
    }
    case 10: case 12: {
      if (!to_bool(run, l) || !to_bool(run, r)) return false;
      l.i = row == 10 ? (l.i || r.i) : (l.i && r.i);
      return true;
    }
    case 33: case ROW_JUXT_CONCAT: {
      if (!to_string(run, l) || !to_string(run, r)) return false;
      if (r.n) {
        char *joined = run.room(l.n + r.n);
        if (!joined) return false;
        std::memcpy(joined, l.s, l.n);
        std::memcpy(joined + l.n, r.s, r.n);
        l.s = joined;
        l.n += r.n;
      }
      return true;
    }
    default: {  // comparisons
      if (!deref(run, l) || !deref(run, r) || !match_kinds(l, r)) return false;
      const bool equality = row == 14 || row == 15 || row == 16;
      if (!equality && l.kind == K_BOOL) return false;
      const int c = compare(l, r);
      bool truth = false;
      switch (row) {
        case 14: case 15: truth = c == 0; break;
        case 16: truth = c != 0; break;
        case 19: truth = c <= 0; break;
        case 20: truth = c < 0; break;
        case 21: truth = c >= 0; break;
        case 22: truth = c > 0; break;
      }
      l.kind = K_BOOL;
      l.i = truth;
      return true;
    }
  }
}

[[gnu::always_inline]] inline bool step(Run &run, const CalcFastOp &op) {
  switch (op.code) {
    case F_INT: case F_DOUBLE: case F_STRING: case F_NAME: {
      if (run.top == kStack) return false;
      // What a pushed value's readers look at before they set it.
      FVal &v = run.stack[run.top++];
      v.is_signed = false;
      v.occurrence = 0;
      v.kept = 0;
      v.s = nullptr;
      v.pos = op.pos;
      if (op.code == F_INT) {
        v.kind = K_INT;
        v.i = op.i;
      } else if (op.code == F_DOUBLE) {
        v.kind = K_DOUBLE;
        v.d = op.d;
      } else if (op.code == F_STRING) {
        v.kind = K_STRING;
        v.s = op.text;
        v.n = op.length;
      } else {
        v.kind = K_REF;
        v.name = &op;
      }
      return true;
    }
    case F_BINARY:
      if (run.top < 2) return false;
      --run.top;
      return binary(run, op.row, run.stack[run.top - 1], run.stack[run.top]);
    case F_PREFIX: {
      if (run.top < 1) return false;
      FVal &v = run.stack[run.top - 1];
      if (op.row == 17) {
        if (!to_bool(run, v)) return false;
        v.i = !v.i;
        return true;
      }
      if (!to_double(run, v)) return false;
      if (op.row == 27) v.d = -v.d;
      v.is_signed = true;
      v.pos = op.pos;
      return true;
    }
    case F_GROUP:
      return true;
    case F_SUBSCRIPT: {
      if (run.top < 2) return false;
      FVal &sub = run.stack[--run.top];
      FVal &target = run.stack[run.top - 1];
      if (target.kind != K_REF || target.occurrence || sub.is_signed) return false;
      if (!to_int(run, sub) || sub.i < 1) return false;
      target.occurrence = sub.i;
      return true;
    }
    default:
      return false;
  }
}

// The result converted to the kind the caller wants, as calc_eval does.
bool deliver(Run &run, FVal &v, vorl_value *target, int *rc, bool keep_text) {
  uint32_t wanted = target ? target->kind & ~static_cast<uint32_t>(VV_TEXT) : 0;
  if (!wanted) wanted = VV_WANT_PLAIN;
  bool ok;
  switch (wanted) {
    case VV_WANT_PLAIN:
      ok = deref(run, v);
      // A text kept as text (an assignment decides what it is) goes the
      // evaluator's way, which hands it over with its own kind.
      if (ok && v.kind == K_TEXT && keep_text) return false;
      if (ok && v.kind == K_TEXT && !text_number(v)) {
        chars(v);
        v.kind = K_STRING;
      }
      break;
    case VV_DOUBLE: ok = to_double(run, v); break;
    case VV_BOOL: ok = to_bool(run, v); break;
    case VV_STRING: ok = to_string(run, v); break;
    case VV_INT: ok = to_int(run, v); break;
    default: ok = false; break;
  }
  if (!ok) return false;
  if (run.read) prop_error_reset();
  *rc = (v.kind == K_INT || v.kind == K_BOOL) && v.i != 0 ? 1 : 0;
  if (!target) return true;
  if (v.kind == K_STRING) {
    if (!(calc_is_chars(target->kind) && target->payload.s && static_cast<uint32_t>(target->capacity) > v.n)) {
      value_free(target);
      if (!calc_value_reserve(target, static_cast<int>(v.n) + 1)) return false;
    }
    std::memcpy(target->payload.s, v.s, v.n);
    target->payload.s[v.n] = '\0';
    target->kind = VV_STRING;
    target->amount_format = nullptr;
    return true;
  }
  value_free(target);
  if (v.kind == K_DOUBLE) {
    target->kind = VV_DOUBLE;
    target->payload.d = v.d;
  } else {
    target->kind = v.kind == K_BOOL ? VV_BOOL : VV_INT;
    target->payload.i = v.i;
  }
  return true;
}

}  // namespace

namespace {

bool prefix_row(int row) { return row == 17 || row == 24 || row == 27; }

// The quick instruction of a step; false for a step it does not do.
bool fast_op(const CalcProgram &program, const CalcStep &s, const char *op_pos, CalcFastOp *op) {
  *op = CalcFastOp{};
  op->pos = s.pos;
  switch (s.kind) {
    case CalcStep::kInt: op->code = F_INT; op->i = s.i; return true;
    case CalcStep::kDouble: op->code = F_DOUBLE; op->d = s.d; return true;
    case CalcStep::kString:
      op->code = F_STRING;
      op->text = program.pool.data() + s.text;
      op->length = s.length;
      return true;
    case CalcStep::kName:
      op->code = F_NAME;
      op->text = program.pool.data() + s.text;
      op->length = s.length;
      op->hash = vorl_name_hash(op->text, static_cast<int>(op->length));
      return true;
    case CalcStep::kReduce:
      op->row = s.row;
      op->pos = op_pos;
      if (binary_row(s.row)) op->code = F_BINARY;
      else if (prefix_row(s.row)) op->code = F_PREFIX;
      else if (s.row == ROW_GROUP) op->code = F_GROUP;
      else if (s.row == ROW_SUBSCRIPT) op->code = F_SUBSCRIPT;
      else return false;
      return true;
    default:
      return false;
  }
}

bool is_name_with_int(const std::vector<CalcFastOp> &f) {
  if (f.size() != 3 || f[0].code != F_NAME || f[1].code != F_INT || f[2].code != F_BINARY) return false;
  const int row = f[2].row;
  return (row >= 19 && row <= 23) || (row >= 14 && row <= 16) || row == 26 || row == 28;
}

// Steps [first, end) as quick instructions (operator pushes need none).
// With `lists`, the commas of an argument list are left out: the arguments
// stay on the stack in order.
bool fast_ops(const CalcProgram &program, uint32_t first, uint32_t end, const std::vector<const char *> &op_pos,
              std::vector<CalcFastOp> &out, bool lists = false) {
  out.clear();
  for (uint32_t i = first; i < end; ++i) {
    const CalcStep &s = program.steps[i];
    if (s.kind == CalcStep::kOp) continue;
    if (lists && s.kind == CalcStep::kReduce && s.row == ROW_COMMA) continue;
    CalcFastOp op;
    if (!fast_op(program, s, op_pos[i], &op)) return false;
    op.step = i;
    out.push_back(op);
  }
  out.shrink_to_fit();
  return true;
}

// How many values a reduction takes from the stack (it leaves one).
int operands_of(int row) {
  if (row == ROW_GROUP) return 1;
  if (prefix_row(row) || row == 31 || row == 41) return 1;
  return 2;
}

}  // namespace

void calc_fast_build(CalcProgram &program) {
  const std::vector<CalcStep> &steps = program.steps;
  // The position of the operator each reduction takes (recorded when it
  // was pushed), and where each value's steps begin.
  std::vector<const char *> op_pos(steps.size(), nullptr);
  struct Value {
    uint32_t first;
    bool pure;  // only literals, variables and the operators the quick run does
    int items;  // a list of this many pure values (1 for a pure value itself)
  };
  struct Part {
    uint32_t first, end;
    bool call;
    int argc;
  };
  struct Op {
    uint32_t step;
    const char *pos;
  };
  std::vector<Value> values;
  std::vector<Op> ops;
  std::vector<Part> parts;
  bool known = true;
  for (uint32_t i = 0; i < steps.size() && known; ++i) {
    const CalcStep &s = steps[i];
    switch (s.kind) {
      case CalcStep::kOp:
        ops.push_back({i, s.pos});
        break;
      case CalcStep::kReduce: {
        if (ops.empty()) {
          known = false;
          break;
        }
        const Op op = ops.back();
        ops.pop_back();
        op_pos[i] = op.pos;
        const int n = operands_of(s.row);
        if (static_cast<int>(values.size()) < n) {
          known = false;
          break;
        }
        Value v = values[values.size() - n];
        bool pure = true;
        for (int k = 0; k < n; ++k) pure = pure && values[values.size() - 1 - k].pure;
        const Value left = values[values.size() - n], right = values.back();
        values.resize(values.size() - n);
        // A prefix or a parenthesis opens before its operand.
        if (n == 1) v.first = op.step;
        v.pure = pure && (binary_row(s.row) || prefix_row(s.row) || s.row == ROW_GROUP || s.row == ROW_SUBSCRIPT);
        v.items = v.pure ? 1 : 0;
        // The arguments of a call: a list of pure values.
        if (s.row == ROW_COMMA && n == 2 && left.items > 0 && right.items > 0) v.items = left.items + right.items;
        values.push_back(v);
        // An operator that computes, over pure operands: a part (replacing
        // the parts inside it).
        if (v.pure && (binary_row(s.row) || prefix_row(s.row))) {
          while (!parts.empty() && parts.back().first >= v.first) parts.pop_back();
          parts.push_back({v.first, i + 1, false, 0});
        }
        // A written name called with quick arguments: a call part.
        if (s.row == ROW_CALL && n == 2 && steps[left.first].kind == CalcStep::kName && op.step == left.first + 1 &&
            steps[op.step].row == ROW_CALL && right.items > 0 && right.items <= kCallSiteArgs &&
            steps[left.first].length > 0 && program.pool[steps[left.first].text] != '@') {
          while (!parts.empty() && parts.back().first >= v.first) parts.pop_back();
          parts.push_back({v.first, i + 1, true, right.items});
        }
        break;
      }
      case CalcStep::kInt: case CalcStep::kDouble: case CalcStep::kString: case CalcStep::kName:
        values.push_back({i, true, 1});
        break;
      default:
        values.push_back({i, false, 0});
        break;
    }
  }
  program.fast.clear();
  program.segments.clear();
  program.name_with_int = false;
  if (!known) return;
  if (!fast_ops(program, 0, static_cast<uint32_t>(steps.size()), op_pos, program.fast)) program.fast.clear();
  program.name_with_int = is_name_with_int(program.fast);
  for (const auto &part : parts) {
    CalcProgram::Segment seg;
    seg.first = part.first;
    seg.end = part.end;
    if (part.call) {
      // The arguments' steps (after the name and the "("; the call's own
      // reduction is the quick call).
      const CalcStep &name = steps[part.first];
      seg.call = true;
      seg.argc = static_cast<uint8_t>(part.argc);
      seg.name.assign(program.pool, name.text, name.length);
      seg.name_length = name.length;
      seg.name_hash = vorl_name_hash(seg.name.data(), static_cast<int>(seg.name_length));
      seg.name_pos = name.pos;
      seg.paren = steps[part.first + 1].pos;
      if (fast_ops(program, part.first + 2, part.end - 1, op_pos, seg.fast, true)) {
        seg.name_with_int = part.argc == 1 && is_name_with_int(seg.fast);
        program.segments.push_back(std::move(seg));
      }
      continue;
    }
    if (fast_ops(program, seg.first, seg.end, op_pos, seg.fast)) {
      seg.name_with_int = is_name_with_int(seg.fast);
      program.segments.push_back(std::move(seg));
    }
  }
  program.segments.shrink_to_fit();
  program.calls.clear();
  if (!program.fast.empty()) return;
  // Calls and quick steps only: the quick run with the calls made on its
  // stack. A subscripted name is left out (the replay could not be handed
  // one held across a call).
  std::vector<CalcFastOp> quick;
  bool any_call = false;
  size_t next = 0;
  for (uint32_t i = 0; i < steps.size(); ++i) {
    while (next < program.segments.size() && program.segments[next].first < i) ++next;
    if (next < program.segments.size() && program.segments[next].first == i && program.segments[next].call) {
      const CalcProgram::Segment &call = program.segments[next];
      CalcFastOp op{};
      op.code = F_CALL;
      op.i = static_cast<int32_t>(next);
      op.pos = call.name_pos;
      op.step = i;
      quick.push_back(op);
      any_call = true;
      i = call.end - 1;
      continue;
    }
    const CalcStep &s = steps[i];
    if (s.kind == CalcStep::kOp) continue;
    CalcFastOp op;
    if ((s.kind == CalcStep::kReduce && s.row == ROW_SUBSCRIPT) || !fast_op(program, s, op_pos[i], &op)) return;
    op.step = i;
    quick.push_back(op);
  }
  if (!any_call) return;
  quick.shrink_to_fit();
  program.calls = std::move(quick);
}

namespace {

// A name and an integer literal under one operator, the name's variable
// keeping an integer: the value the steps would leave, on the run's stack.
bool name_with_int(const std::vector<CalcFastOp> &ops, Run &run) {
  const CalcFastOp &name = ops[0];
  vorl_var *var = name_var(name);
  double kept;
  if (!var || var->slot.max_occurs < 1 || var_number(var, 1, &kept) != VV_INT) return false;
  run.read = true;
  run.top = 1;
  FVal &v = run.stack[0];
  v.is_signed = false;
  v.pos = name.pos;
  v.occurrence = 0;
  v.kept = 0;
  v.s = nullptr;
  const int32_t literal = ops[1].i;
  switch (const int row = ops[2].row) {
    case 23: case 26: case 28: {
      const double b = literal;
      v.kind = K_DOUBLE;
      v.d = row == 23 ? kept + b : row == 26 ? kept - b : kept * b;
      break;
    }
    default: {
      const int32_t a = static_cast<int32_t>(kept);
      const int c = a < literal ? -1 : a > literal ? 1 : 0;
      bool truth = false;
      switch (row) {
        case 14: case 15: truth = c == 0; break;
        case 16: truth = c != 0; break;
        case 19: truth = c <= 0; break;
        case 20: truth = c < 0; break;
        case 21: truth = c >= 0; break;
        case 22: truth = c > 0; break;
      }
      v.kind = K_BOOL;
      v.i = truth;
      break;
    }
  }
  return true;
}

}  // namespace

bool calc_fast_run(const CalcProgram &program, vorl_value *target, int *rc, bool keep_text) {
  Run run;
  if (program.name_with_int && name_with_int(program.fast, run))
    return deliver(run, run.stack[0], target, rc, keep_text);
  for (const CalcFastOp &op : program.fast)
    if (!step(run, op)) return false;
  return run.top == 1 && deliver(run, run.stack[0], target, rc, keep_text);
}

bool calc_fast_run_to(const CalcProgram &program, bool (*take)(const CalcQuick &, void *), void *take_data,
                      vorl_value *target, int *rc, bool *taken) {
  Run run;
  if (!program.name_with_int || !name_with_int(program.fast, run)) {
    for (const CalcFastOp &op : program.fast)
      if (!step(run, op)) return false;
    if (run.top != 1) return false;
  }
  FVal &v = run.stack[0];
  // A text kept as text goes the evaluator's way (as deliver's keep_text).
  if (!deref(run, v) || v.kind == K_TEXT) return false;
  CalcQuick q{};
  switch (v.kind) {
    case K_STRING: q.kind = VV_STRING; q.s = v.s; q.n = v.n; break;
    case K_DOUBLE: q.kind = VV_DOUBLE; q.d = v.d; break;
    case K_BOOL: q.kind = VV_BOOL; q.i = v.i; break;
    default: q.kind = VV_INT; q.i = v.i; break;
  }
  *taken = take(q, take_data);
  if (*taken) return true;
  return deliver(run, v, target, rc, true);
}

bool calc_fast_truth(const CalcProgram &program, bool *truth) {
  Run run;
  if (!program.name_with_int || !name_with_int(program.fast, run)) {
    for (const CalcFastOp &op : program.fast)
      if (!step(run, op)) return false;
    if (run.top != 1) return false;
  }
  FVal &v = run.stack[0];
  if (!to_bool(run, v)) return false;
  if (run.read) prop_error_reset();
  *truth = v.i != 0;
  return true;
}

namespace {

// A call part: its arguments computed, brought to what the call takes (as
// the evaluator's call does: numbers as values, a variable keeping an
// integer as that integer, anything else as its text), then the call. It
// gives up before the call whenever the replay would decide otherwise.
// The call made: 1 with its value in *result, 0 when it gave up (nothing
// changed), -1 when the call failed (the context holds the message). *read:
// whether the caller's own run read a variable (noted before the call).
int call_made(calc_context *ctx, const CalcProgram::Segment &call, vorl_value *result, bool *read) {
  CalcCallSite *site;
  if (!calc_call_quick_ready(ctx, call, &site)) return 0;
  PooledRun pooled;
  if (!pooled.run) return 0;
  Run &run = *pooled.run;
  // The arguments as the call copies them (texts in the run's stack, the
  // parse's pool or a variable's slot, none changed before the copy).
  CalcQuick args[kStack];
  if (call.name_with_int && name_with_int(call.fast, run)) {
    // One argument, a number or a truth computed at once (read a variable).
    const FVal &v = run.stack[0];
    if (v.kind == K_DOUBLE) {
      args[0].kind = VV_DOUBLE;
      args[0].d = v.d;
    } else {
      args[0].kind = VV_BOOL;
      args[0].i = v.i;
    }
    prop_error_reset();
    if (read) *read = false;
    *result = vorl_value{};
    return calc_call_quick(ctx, call, site, args, 1, result) ? -1 : 1;
  }
  for (const CalcFastOp &op : call.fast)
    if (!step(run, op)) return 0;
  if (run.top != call.argc) return 0;
  for (int k = 0; k < run.top; ++k) {
    FVal &v = run.stack[k];
    CalcQuick &a = args[k];
    if (v.kind == K_REF) {
      vorl_var *var = name_var(*v.name);
      const int occurrence = v.occurrence ? v.occurrence : 1;
      double kept;
      if (var && var_slot(var, occurrence) && var_number(var, occurrence, &kept) == VV_INT) {
        run.read = true;
        a.kind = VV_INT;
        a.i = static_cast<int32_t>(kept);
        continue;
      }
    }
    switch (v.kind) {
      case K_DOUBLE: a.kind = VV_DOUBLE; a.d = v.d; break;
      case K_INT: a.kind = VV_INT; a.i = v.i; break;
      case K_BOOL: a.kind = VV_BOOL; a.i = v.i; break;
      default:
        if (!to_string(run, v)) return 0;
        a.kind = VV_STRING;
        a.s = v.s;
        a.n = v.n;
        break;
    }
  }
  if (run.read || (read && *read)) prop_error_reset();
  if (read) *read = false;
  *result = vorl_value{};
  if (calc_call_quick(ctx, call, site, args, run.top, result)) return -1;
  return 1;
}

int quick_call(calc_context *ctx, const CalcProgram::Segment &call) {
  vorl_value result;
  if (const int done = call_made(ctx, call, &result, nullptr); done <= 0) return done;
  calc_node *n = calc_node_new(ctx, call.name_pos);
  if (!n) {
    value_free(&result);
    return -1;
  }
  n->v = result;
  calc_push(ctx, n);
  if (n->v.kind == VV_NONE) {
    if (!calc_set_string(ctx, &n->v, "", 0)) return -1;
    n->v.kind = VV_TEXT;
  }
  return 1;
}

}  // namespace

int calc_fast_segment(calc_context *ctx, const CalcProgram::Segment &segment) {
  if (segment.call) return quick_call(ctx, segment);
  Run run;
  if (!segment.name_with_int || !name_with_int(segment.fast, run))
    for (const CalcFastOp &op : segment.fast)
      if (!step(run, op)) return 0;
  if (run.top != 1) return 0;
  const FVal &v = run.stack[0];
  calc_node *n = calc_node_new(ctx, v.pos);
  if (!n) return 0;
  switch (v.kind) {
    case K_DOUBLE:
      n->v.kind = VV_DOUBLE;
      n->v.payload.d = v.d;
      break;
    case K_INT: case K_BOOL:
      n->v.kind = v.kind == K_INT ? VV_INT : VV_BOOL;
      n->v.payload.i = v.i;
      break;
    case K_STRING:
      if (!calc_set_string(nullptr, &n->v, v.s, v.n)) {
        calc_node_free(n);
        return 0;
      }
      break;
    default:  // a text or reference is never what a computing operator leaves
      calc_node_free(n);
      return 0;
  }
  if (v.is_signed) n->flags |= CALC_NODE_SIGNED;
  if (run.read) prop_error_reset();
  calc_push(ctx, n);
  return 1;
}

namespace {

// The values of a quick run with calls as the replay's nodes, with the
// operators its steps before `from` left pushed; then the replay goes on
// from there (or the parse loop, when `resume` is given). The calls'
// results held aside go into their nodes.
[[gnu::noinline]] int hand_over(calc_context *ctx, const CalcProgram &program, Run &run, vorl_value *held,
                               int held_count, uint32_t from, const CalcResume *resume, const char **cursor) {
  if (run.read) prop_error_reset();
  uint32_t pending[kMaxSteps];
  int depth = 0;
  for (uint32_t i = 0; i < from; ++i) {
    const CalcStep &s = program.steps[i];
    if (s.kind == CalcStep::kOp) pending[depth++] = i;
    else if (s.kind == CalcStep::kReduce && depth > 0) --depth;
  }
  const char *stop = from < program.steps.size() ? program.steps[from].pos : program.end;
  bool ok = true;
  for (int k = 0; k < depth && ok; ++k) {
    const CalcStep &s = program.steps[pending[k]];
    calc_op *op = calc_op_new();
    if (!op) {
      calc_fail(ctx, SM_MALLOC, s.pos);
      ok = false;
      break;
    }
    op->row = s.row;
    op->prec = s.prec;
    op->pos = s.pos;
    op->next = ctx->ops;
    ctx->ops = op;
  }
  for (int k = 0; k < run.top && ok; ++k) {
    const FVal &v = run.stack[k];
    calc_node *n = calc_node_new(ctx, v.pos);
    if (!n) {
      ok = false;
      break;
    }
    calc_push(ctx, n);
    switch (v.kind) {
      case K_INT: case K_BOOL:
        n->v.kind = v.kind == K_INT ? VV_INT : VV_BOOL;
        n->v.payload.i = v.i;
        break;
      case K_DOUBLE:
        n->v.kind = VV_DOUBLE;
        n->v.payload.d = v.d;
        break;
      case K_STRING:
        ok = calc_set_string(ctx, &n->v, v.s, v.n);
        break;
      case K_CALL:
        n->v = held[v.i];
        held[v.i] = vorl_value{};
        break;
      case K_TEXT: {
        // Read already (before a call, maybe): the text as it was read.
        FVal t = v;
        chars(t);
        ok = calc_set_string(ctx, &n->v, t.s, t.n);
        if (ok) n->v.kind = VV_TEXT;
        break;
      }
      default:  // a name not yet read
        ok = calc_make_ref(ctx, n);
        if (ok) {
          calc_ref *r = n->v.payload.r;
          std::memcpy(r->name, v.name->text, v.name->length);
          r->name[v.name->length] = '\0';
          r->naming = CALC_NAMED;
        }
        break;
    }
    if (v.is_signed) n->flags |= CALC_NODE_SIGNED;
  }
  for (int k = 0; k < held_count; ++k) value_free(&held[k]);
  if (!ok) {
    *cursor = stop;
    return ctx->message ? ctx->message : calc_fail(ctx, SM_MALLOC, stop);
  }
  if (resume) return calc_parse_resume(ctx, cursor, *resume);
  return calc_program_run(ctx, program, cursor, from);
}

// Texts on the stack that lie in variables' slots copied to the scratch
// area: a call may write those variables, and what was read before it
// stays as read. False when the area is full.
bool keep_texts(Run &run) {
  for (int k = 0; k < run.top; ++k) {
    FVal &v = run.stack[k];
    if (v.kind != K_TEXT && v.kind != K_STRING) continue;
    chars(v);
    if (run.holds(v.s)) continue;
    char *p = run.room(v.n ? v.n : 1);
    if (!p) return false;
    if (v.n) std::memcpy(p, v.s, v.n);
    v.s = p;
  }
  return true;
}

}  // namespace

void calc_fast_runs_free() {
  while (Run *run = g_free_runs) {
    g_free_runs = run->next_free;
    delete run;
  }
}

int calc_fast_calls(calc_context *ctx, const CalcProgram &program, vorl_value *target, bool keep_text, int *rc,
                    const char **cursor, vorl_value *value, const char **value_pos) {
  PooledRun pooled;
  if (!pooled.run) return 0;
  Run &run = *pooled.run;
  vorl_value held[kStack];
  int held_count = 0;
  bool made = false;
  const CalcFastOp *const end = program.calls.data() + program.calls.size();
  for (const CalcFastOp *op = program.calls.data(); op != end; ++op) {
    if (op->code == F_CALL) {
      const CalcProgram::Segment &call = program.segments[static_cast<size_t>(op->i)];
      const CalcStep &last = program.steps[call.end - 1];
      int done = 0;
      vorl_value result{};
      if (run.top < kStack && keep_texts(run)) {
        ctx->cursor = last.cursor;
        done = call_made(ctx, call, &result, &run.read);
      }
      if (done == 0) {
        if (!made) return 0;
        *rc = hand_over(ctx, program, run, held, held_count, op->step, nullptr, cursor);
        return 2;
      }
      made = true;
      if (done > 0 && result.kind == VV_NONE) {
        if (calc_set_string(ctx, &result, "", 0)) result.kind = VV_TEXT;
        else done = -1;
      }
      if (done < 0 || ctx->message) {
        value_free(&result);
        for (int k = 0; k < held_count; ++k) value_free(&held[k]);
        *cursor = last.stop;
        *rc = ctx->message;
        return 2;
      }
      FVal &v = run.stack[run.top++];
      v.is_signed = false;
      v.occurrence = 0;
      v.kept = 0;
      v.s = nullptr;
      v.pos = call.name_pos;
      switch (result.kind) {
        case VV_INT: v.kind = K_INT; v.i = result.payload.i; break;
        case VV_BOOL: v.kind = K_BOOL; v.i = result.payload.i; break;
        case VV_DOUBLE: v.kind = K_DOUBLE; v.d = result.payload.d; break;
        default:
          v.kind = K_CALL;
          v.i = held_count;
          held[held_count++] = result;
          break;
      }
      // As the replay after a call's reduction.
      if (program.sensitive && calc_number_stamp() != program.stamp) {
        const CalcResume from{last.cursor, last.blank_start, last.blank_end};
        *rc = hand_over(ctx, program, run, held, held_count, call.end, &from, cursor);
        return 2;
      }
      continue;
    }
    if (!made) {
      if (!step(run, *op)) return 0;
      continue;
    }
    // After a call nothing may give up: a step the quick run does not do
    // goes to the replay, with the stack as it was before the step.
    const int top = run.top;
    if (op->code == F_BINARY && top >= 2 && (op->row == 23 || op->row == 26 || op->row == 28)) {
      // Arithmetic on two numbers (a call's value, mostly): as the step.
      FVal &l = run.stack[top - 2];
      const FVal &r = run.stack[top - 1];
      if ((l.kind == K_INT || l.kind == K_DOUBLE) && (r.kind == K_INT || r.kind == K_DOUBLE)) {
        const double a = l.kind == K_INT ? l.i : l.d, b = r.kind == K_INT ? r.i : r.d;
        l.d = op->row == 23 ? a + b : op->row == 26 ? a - b : a * b;
        l.kind = K_DOUBLE;
        run.top = top - 1;
        continue;
      }
    }
    const int operands = op->code == F_BINARY || op->code == F_SUBSCRIPT ? 2 : op->code == F_PREFIX || op->code == F_GROUP ? 1 : 0;
    bool quick = top >= operands;
    for (int k = 1; k <= operands && quick; ++k) quick = run.stack[top - k].kind != K_CALL;
    if (quick) {
      FVal saved[2];
      for (int k = 0; k < operands; ++k) saved[k] = run.stack[top - 1 - k];
      const bool read = run.read;
      const size_t used = run.used;
      if (step(run, *op)) continue;
      run.top = top;
      for (int k = 0; k < operands; ++k) run.stack[top - 1 - k] = saved[k];
      run.read = read;
      run.used = used;
    }
    *rc = hand_over(ctx, program, run, held, held_count, op->step, nullptr, cursor);
    return 2;
  }
  if (!made) return 0;
  if (run.top == 1 && run.stack[0].kind == K_CALL) {
    // The value the replay's last node would hold.
    if (run.read) prop_error_reset();
    *value = held[run.stack[0].i];
    held[run.stack[0].i] = vorl_value{};
    for (int k = 0; k < held_count; ++k) value_free(&held[k]);
    *value_pos = run.stack[0].pos;
    *rc = 0;
    ctx->cursor = program.end;
    *cursor = program.end;
    return 3;
  }
  if (run.top == 1) {
    FVal v = run.stack[0];
    if (deliver(run, v, target, rc, keep_text)) {
      ctx->cursor = program.end;
      *cursor = program.end;
      return 1;
    }
  }
  *rc = hand_over(ctx, program, run, held, held_count, static_cast<uint32_t>(program.steps.size()), nullptr, cursor);
  return 2;
}

}  // namespace fw::script
