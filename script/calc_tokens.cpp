// Expression evaluator: the token table, its first-character index, the
// start-up check, and the pooled stack entries.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/memory.h"
#include "foundation/registers.h"
#include "script/calc.h"
#include "script/calc_internal.h"

namespace fw::script {
namespace {

// The rows, in an order the parse relies on: rows that share a first
// character are adjacent, and where two rows share their characters the one
// that must be tried first comes first. Precedences: list 2; "||" 7; "|" 8;
// "&&" 9; "&" 10; equality 12; ordering 13; "+" "-" 17; "*" "/" 18; prefix
// 22; "^" 27/28 (right-associative); "##" 33; "@" "@@" 38; "(" "[" "[[" after
// an operand 43 (49 for the "@" call); "->" and "!" 48.
const calc_token kRows[CALC_ROWS] = {
    {{')', '@'}, 1, -1, 1, 0x3b, nullptr, scan_rparen_at, 0},
    {{')', 0}, 1, -1, 1, 0x3b, nullptr, nullptr, 1},
    {{')', 0}, 1, -1, -1, 0x3d, nullptr, scan_empty_args, 2},
    {{'(', 0}, 1, 0, 127, 0x24, reduce_none, nullptr, 3},
    {{'(', 0}, 1, 0, 43, 0x22, reduce_call, scan_call_paren, 4},
    {{'(', 0}, 1, 0, 43, 0x22, reduce_substring, nullptr, 5},
    {{'(', 0}, 1, 0, 49, 0x22, reduce_at_call, nullptr, 6},
    {{',', 0}, 1, 2, 2, 0x1a, reduce_list, nullptr, 7},
    {{'.', '.'}, 2, 2, 2, 0x02, reduce_range, nullptr, 8},
    {{'.', 0}, 1, 2, 2, 0x02, reduce_range, nullptr, 9},
    {{'|', '|'}, 2, 7, 7, 0x0a, reduce_logical, nullptr, 10},
    {{'|', 0}, 1, 8, 8, 0x0a, reduce_bits, nullptr, 11},
    {{'&', '&'}, 2, 9, 9, 0x0a, reduce_logical, nullptr, 12},
    {{'&', 0}, 1, 10, 10, 0x0a, reduce_bits, nullptr, 13},
    {{'=', '='}, 2, 12, 12, 0x0a, reduce_compare, nullptr, 14},
    {{'=', 0}, 1, 12, 12, 0x0a, reduce_compare, nullptr, 15},
    {{'!', '='}, 2, 12, 12, 0x0a, reduce_compare, nullptr, 16},
    {{'!', 0}, 1, 22, 127, 0x0c, reduce_prefix, nullptr, 17},
    {{'!', 0}, 1, 48, 48, 0x02, reduce_bang, scan_bang, 18},
    {{'<', '='}, 2, 13, 13, 0x0a, reduce_compare, nullptr, 19},
    {{'<', 0}, 1, 13, 13, 0x0a, reduce_compare, nullptr, 20},
    {{'>', '='}, 2, 13, 13, 0x0a, reduce_compare, nullptr, 21},
    {{'>', 0}, 1, 13, 13, 0x0a, reduce_compare, nullptr, 22},
    {{'+', 0}, 1, 17, 17, 0x0a, reduce_arith, nullptr, 23},
    {{'+', 0}, 1, 22, 127, 0x0c, reduce_prefix, nullptr, 24},
    {{'-', '>'}, 2, 48, 48, 0x02, reduce_arrow, nullptr, 25},
    {{'-', 0}, 1, 17, 17, 0x0a, reduce_arith, nullptr, 26},
    {{'-', 0}, 1, 22, 127, 0x0c, reduce_prefix, nullptr, 27},
    {{'*', 0}, 1, 18, 18, 0x0a, reduce_arith, nullptr, 28},
    {{'*', 0}, 1, -1, -1, 0x0c, nullptr, scan_star, 29},
    {{'/', 0}, 1, 18, 18, 0x0a, reduce_arith, nullptr, 30},
    {{'~', 0}, 1, 22, 127, 0x0c, reduce_bits, nullptr, 31},
    {{'^', 0}, 1, 27, 28, 0x0a, reduce_power, nullptr, 32},
    {{'#', '#'}, 2, 33, 33, 0x0a, reduce_concat, nullptr, 33},
    {{'#', 0}, 1, -1, -1, 0x0c, nullptr, scan_hash, 34},
    {{']', ']'}, 2, -1, 1, 0x9b, nullptr, nullptr, 35},
    {{']', 0}, 1, -1, 1, 0x5b, nullptr, nullptr, 36},
    {{']', 0}, 1, -1, -1, 0x1c, nullptr, scan_empty_sub, 37},
    {{'[', '['}, 2, 0, 43, 0x82, reduce_subscript, scan_bracket, 38},
    {{'[', 0}, 1, 0, 43, 0x42, reduce_subscript, scan_bracket, 39},
    {{';', 0}, 1, -1, 1, 0x1a, nullptr, nullptr, 40},
    {{':', 0}, 1, 22, 127, 0x0c, reduce_indirect, nullptr, 41},
    {{'@', '@'}, 2, 38, 38, 0x02, nullptr, scan_ldb_suffix, 42},
    {{'@', 0}, 1, 38, 38, 0x02, nullptr, scan_at_suffix, 43},
    {{'@', 0}, 1, -1, -1, 0x04, nullptr, scan_at_operand, 44},
    {{'"', 0}, 1, -1, -1, 0x04, nullptr, scan_string, 45},
    {{'\'', 0}, 1, -1, -1, 0x04, nullptr, scan_string, 46},
    {{'`', 0}, 1, -1, -1, 0x04, nullptr, scan_string, 47},
    {{'}', 0}, 1, -1, 1, 0x1a, nullptr, nullptr, 48},
    {{'0', 0}, 0, -1, -1, 0x04, nullptr, scan_number, 49},
    {{'A', 0}, 0, -1, -1, 0x04, nullptr, scan_name, 50},
    {{0, 0}, 0, -1, 1, 0x1a, nullptr, nullptr, 51},
    {{0, 0}, 0, -1, -1, 0x1c, nullptr, scan_end_operand, 52},
    {{0, 0}, 0, 33, 33, 0x0a, reduce_concat, nullptr, 53},
    {{0, 0}, 0, 2, 2, 0x1a, reduce_list, nullptr, 54},
};

// Rows that only redirection reaches.
bool redirect_only(int row) { return row == ROW_JUXT_CONCAT || row == ROW_JUXT_LIST; }

// The start-up check: a row whose index differs from its place means the
// table was built wrong; nothing that uses it can be trusted.
void check_rows(const calc_token *rows) {
  // The ROW_ constants are used as places in the table, so a shifted row would silently give a
  // token another row's scanner and reducer.
  for (int i = 0; i < CALC_ROWS; ++i) {
    if (rows[i].index == i) continue;
    if (rt_startup.shutdown) rt_startup.shutdown();
    // A two-character token fills text with no terminating zero, hence the limit of two
    // characters.
    std::fprintf(stderr, "This port has gone bad (%.2s)\n", rows[i].text);
    std::exit(2);
  }
}

// Gives each first character the row where matching starts, or -1 when no row can begin with it.
// Blanks and unclaimed punctuation such as "?" stay at -1.
void build_index(CalcState &st) {
  for (auto &e : st.index) e = -1;
  // Runs downwards so that the lowest row is written last and wins: "-" has rows 25, 26 and 27 and
  // ends at 25, which lets "->" be tried before the minus signs. Rows with empty text share entry
  // 0, which ends at 51.
  for (int i = CALC_ROWS - 1; i >= 0; --i) {
    if (redirect_only(i)) continue;
    // The "0" and "A" in these rows are only samples of their class; the loops below fill in the
    // real characters.
    if (i == ROW_NUMBER || i == ROW_NAME) continue;
    st.index[static_cast<unsigned char>(kRows[i].text[0])] = static_cast<int16_t>(i);
  }
  // Name characters that no token claims go to the name row; "." keeps its
  // range rows, so that a "." where an operand is expected is read as a name
  // start by the parse loop itself.
  for (int c = 1; c < 256; ++c) {
    // Control characters that are not blanks also become name characters. For bytes above 127 the
    // answer depends on the C locale in force when the index is built.
    if (st.index[c] >= 0 || std::isspace(c)) continue;
    if (!std::ispunct(c) || c == '$' || c == '_') st.index[c] = ROW_NAME;
  }
  // Must follow the loop above, which has just given the digits to the name row.
  for (int c = '0'; c <= '9'; ++c) st.index[c] = ROW_NUMBER;
}

}  // namespace

CalcState g_calc_state;

const calc_token *calc_rows() { return kRows; }

// Frees the pooled entries; nodes and operators still on a context's stacks are not in the pools
// and are not reached.
void calc_reset() {
  CalcState &st = calc_state();
  while (st.node_pool) {
    calc_node *n = st.node_pool;
    st.node_pool = n->below;
    sm_ffree(n);
  }
  while (st.op_pool) {
    calc_op *o = st.op_pool;
    st.op_pool = o->next;
    sm_ffree(o);
  }
  value_pools_reset();
  // Comes after the pools are emptied, since it drops their list heads. It also clears the index
  // and the initialised flag, so calc_init must run again before the next parse.
  st = CalcState{};
  // Forgets the remembered number settings, so the next calc_number_stamp reads them anew.
  g_calc_number_stamp = CalcNumberStamp{};
}

// The first failure wins: later calls change neither message nor position, so callers may report a
// general error after a more exact one. The constant result lets a reducer return the call
// directly.
int calc_fail(calc_context *ctx, int message, const char *pos) {
  if (!ctx->message) {
    ctx->message = message;
    if (ctx->error_location) *ctx->error_location = pos;
  }
  return CALC_FAILED;
}

// Takes a node from the pool or allocates one. On null the message is already recorded, so the
// caller only has to stop.
calc_node *calc_node_new(calc_context *ctx, const char *pos) {
  CalcState &st = calc_state();
  calc_node *n = st.node_pool;
  if (n) {
    st.node_pool = n->below;
    --st.node_pool_count;
  } else {
    n = static_cast<calc_node *>(sm_fmalloc(sizeof(calc_node)));
    if (!n) {
      calc_fail(ctx, SM_MALLOC, pos);
      return nullptr;
    }
    value_pool_note_allocation();
  }
  // A pooled node still holds its old value, flags and links, so it is cleared like a new one.
  std::memset(n, 0, sizeof *n);
  n->pos = pos;
  return n;
}

// Frees the node and the argument list behind it through list_next; null is accepted. It does not
// follow below, so a node must be popped before it is freed.
void calc_node_free(calc_node *n) {
  CalcState &st = calc_state();
  while (n) {
    // Read before the node goes to the pool or is released, after which its fields may no longer
    // be used.
    calc_node *next = n->list_next;
    value_free(&n->v);
    if (st.node_pool_count < kCalcPoolNodes) {
      n->below = st.node_pool;
      st.node_pool = n;
      ++st.node_pool_count;
    } else {
      sm_ffree(n);
    }
    n = next;
  }
}

// Hands the top node to the caller, or null when the stack is empty. The link is cleared so that
// the node no longer points into the stack.
calc_node *calc_pop(calc_context *ctx) {
  calc_node *n = ctx->values;
  if (n) {
    ctx->values = n->below;
    n->below = nullptr;
  }
  return n;
}

// Only the below link changes, so an argument list joined by list_next moves as one stack entry.
void calc_push(calc_context *ctx, calc_node *n) {
  n->below = ctx->values;
  ctx->values = n;
}

// Has no context to record a message in: unlike calc_node_new, it leaves reporting a null result
// to the caller.
calc_op *calc_op_new() {
  CalcState &st = calc_state();
  calc_op *o = st.op_pool;
  if (o) {
    st.op_pool = o->next;
    --st.op_pool_count;
  } else {
    o = static_cast<calc_op *>(sm_fmalloc(sizeof(calc_op)));
    if (!o) return nullptr;
    value_pool_note_allocation();
  }
  std::memset(o, 0, sizeof *o);
  return o;
}

// Takes exactly one entry, which must not be null and must already be unlinked, because next
// becomes the pool link.
void calc_op_free(calc_op *op) {
  CalcState &st = calc_state();
  if (st.op_pool_count < kCalcPoolOps) {
    op->next = st.op_pool;
    st.op_pool = op;
    ++st.op_pool_count;
  } else {
    sm_ffree(op);
  }
}

// Overwrites the context without freeing anything, so it is meant for a new or cleared one. The
// text is not copied: statement, cursor and operand_pos point into it, so it must outlive the
// context.
void calc_context_init(calc_context *ctx, int field, int occurrence, int end_set, int mode,
                       const char **error_location, const char *text) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->error_location = error_location;
  ctx->field = field;
  ctx->occurrence = occurrence;
  ctx->end_set = end_set;
  ctx->mode = mode;
  ctx->statement = text;
  ctx->cursor = text;
  ctx->operand_pos = text;
  ctx->juxt_row = ROW_JUXT_LIST;
}

// Must be called after calc_context_init, which sets mode and juxt_row afresh. Flags that are not
// given leave the defaults alone.
void calc_apply_entry_flags(calc_context *ctx, int flags) {
  if (flags & CALC_F_BLANK_ENDS) ctx->mode |= CALC_M_BLANK;
  if (flags & CALC_F_RANGES) ctx->mode |= CALC_M_RANGES;
  if (flags & CALC_F_JUXT_CONCAT) ctx->juxt_row = ROW_JUXT_CONCAT;
}

// Empties both stacks, which after a failed parse may still hold operands and operators. The
// message is left in place, so it can be read afterwards.
void calc_context_clear(calc_context *ctx) {
  while (calc_node *n = calc_pop(ctx)) calc_node_free(n);
  while (calc_op *o = ctx->ops) {
    // The head moves on first, since calc_op_free overwrites next.
    ctx->ops = o->next;
    calc_op_free(o);
  }
  sm_ffree(ctx->format);
  ctx->format = nullptr;
}

}  // namespace fw::script

namespace fw::script::testing {
// Runs the start-up check on a table of the caller's (the test of the exit).
void check_token_rows(const calc_token *rows) { check_rows(rows); }
}  // namespace fw::script::testing

using namespace fw::script;

extern "C" {

// Calls after the first return at once until calc_reset clears the flag. The rows are checked
// before the index is built from them; a bad table ends the process there with status 2, so the
// result is always 0.
int calc_init(void) {
  CalcState &st = calc_state();
  if (st.initialised) return 0;
  check_rows(kRows);
  build_index(st);
  calc_at_register_builtins();
  st.initialised = true;
  return 0;
}

}  // extern "C"
