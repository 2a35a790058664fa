// Expression evaluator internals shared by its files: the evaluation context,
// the two stacks, the token table and the "@" table.
#pragma once

#include <cstdint>
#include <vector>

#include "script/calc.h"
#include "script/calc_programs.h"
#include "script/value.h"

// One element of the value stack.
struct calc_node {
  vorl_value v;
  calc_node *below;      // the node under it on the stack
  calc_node *list_next;  // next element of an argument list or range
  const char *pos;       // where the operand began
  int list_count;        // list elements after the first
  int flags;             // CALC_NODE_*
};
enum { CALC_NODE_SIGNED = 0x8000, CALC_NODE_PLACEHOLDER = 0x4000 };

// One waiting operator.
struct calc_op {
  calc_op *next;
  const char *pos;
  int row;
  int prec;
};

// Mode flags of a context.
enum {
  CALC_M_TARGET = 1,    // parsing an assignment target
  CALC_M_REF = 2,       // a reference is expected
  CALC_M_CHECK = 8,     // syntax check only: nothing is read or written
  CALC_M_BLANK = 16,    // a blank ends the expression when no operator waits
  CALC_M_RANGES = 32,   // ".." ranges allowed
};

// Token flags.
enum {
  TK_CLOSER = 1, TK_OPR = 2, TK_OPD = 4, TK_END_TARGET = 8, TK_END_EXPR = 16,
  TK_PAREN = 32, TK_BRACKET = 64, TK_DBRACKET = 128, TK_FAMILY = 224
};

// One evaluation; lives on the caller's stack.
struct calc_context {
  const char **error_location;  // receives the position of the first fault
  char *format;                 // format prefix of a calculation statement (owned)
  int field;                    // context field, 0 none
  int occurrence;               // context occurrence, 0 none
  int end_set;                  // TK_END_EXPR or TK_END_TARGET
  calc_op *ops;                 // operator stack
  calc_node *values;            // value stack
  const char *statement;        // start of the text
  int mode;                     // CALC_M_*
  int message;                  // first message recorded, 0 none
  int juxt_row;                 // row standing for a missing operator
  const char *cursor;           // parse position (reducers read it for call texts)
  const char *operand_pos;      // operand being converted: where its faults are recorded
};

// Row results of scanners.
enum { CALC_CONSUMED = -1, CALC_FAILED = -2 };

typedef int (*calc_reducer)(calc_context *ctx, calc_op *op);
typedef int (*calc_scanner)(calc_context *ctx, const char **cursor, int row);

struct calc_token {
  char text[2];
  int16_t length;
  int16_t stack_prec;
  int16_t input_prec;
  uint32_t flags;
  calc_reducer reducer;
  calc_scanner scanner;
  int index;
};

// Token rows referred to by number.
enum {
  ROW_RPAREN_AT = 0, ROW_RPAREN = 1, ROW_EMPTY_ARGS = 2, ROW_GROUP = 3, ROW_CALL = 4,
  ROW_SUBSTR = 5, ROW_ATCALL = 6, ROW_COMMA = 7, ROW_RANGE = 8, ROW_RANGE_DOT = 9,
  ROW_BANG = 18, ROW_ARROW = 25, ROW_DBL_CLOSE = 35, ROW_CLOSE = 36, ROW_EMPTY_SUB = 37,
  ROW_ELEMENT = 38, ROW_SUBSCRIPT = 39, ROW_NUMBER = 49, ROW_NAME = 50, ROW_END = 51,
  ROW_END_OPD = 52, ROW_JUXT_CONCAT = 53, ROW_JUXT_LIST = 54, CALC_ROWS = 55
};

// One row of the "@" table.
typedef int (*calc_at_fn)(calc_context *ctx, calc_node *args, vorl_value *result);
typedef int (*calc_qual_fn)(int space, int qual_screen, const char *text, int number);
struct calc_func_entry {
  const char *name;        // without the "@"
  calc_at_fn function;     // function rows
  calc_qual_fn dispatch;   // qualifier rows
  uint16_t flags;          // CALC_AT_*
  uint16_t name_length;
};
enum { CALC_AT_FUNCTION = 1, CALC_AT_INT_ARG = 2, CALC_AT_OPTIONAL = 4 };

// The evaluator's process-wide state: its tables and the pools every
// evaluation shares (fw::script::calc_reset puts it back).
// Bounds of the pools (deep enough for procedures calling each other in
// expressions without going back to the heap at every call).
constexpr int kCalcPoolNodes = 64;
constexpr int kCalcPoolOps = 64;
constexpr int kCalcPoolBuffers = 32;
constexpr int kCalcPoolRecords = 32;

struct CalcState {
  bool initialised = false;                 // calc_init ran
  int16_t index[256] = {};                  // first row of each character, -1 none
  std::vector<calc_func_entry> at_table;    // the "@" rows
  std::vector<calc_qual_fn> dispatch;       // distinct qualifier handlers in row order
  calc_node *node_pool = nullptr;           // value nodes kept for reuse, linked by `below`
  int node_pool_count = 0;
  calc_op *op_pool = nullptr;               // operator entries kept for reuse
  int op_pool_count = 0;
  char *buffers[kCalcPoolBuffers] = {};                    // 256-byte string buffers kept for reuse
  int n_buffers = 0;
  calc_ref *records[kCalcPoolRecords] = {};                // reference records kept for reuse
  int n_records = 0;
  long allocations = 0;                     // heap allocations made for the pools' kinds of storage
  fw::script::CalcActiveText active_text;   // the running statement whose parses are kept
};

namespace fw::script {

// The one state object, reached inline: the evaluator asks for it at every
// operand.
extern CalcState g_calc_state;
// An integral double's digits into out (0 when it is not integral or too
// large for them); the script's executor holds it.
size_t integral_digits(double value, char *out);
inline CalcState &calc_state() { return g_calc_state; }
// Makes a statement's text current for kept parses; returns the one it
// replaces (to put back when the statement ends).
// The decimal characters and the octal option may change (a statement or a
// call runs): the kept parses that read numbers check them again.
inline void calc_number_settings_may_change() { g_calc_number_stamp.known = false; }
inline CalcActiveText calc_active_text_set(const CalcActiveText &text) {
  const CalcActiveText before = g_calc_state.active_text;
  g_calc_state.active_text = text;
  return before;
}
const calc_token *calc_rows();
void calc_reset();  // frees the pools and the "@" table (tests)

// Recording the first message.
int calc_fail(calc_context *ctx, int message, const char *pos);
inline bool calc_checking(const calc_context *ctx) { return ctx->mode & CALC_M_CHECK; }

// Stacks.
calc_node *calc_node_new(calc_context *ctx, const char *pos);
void calc_node_free(calc_node *n);        // releases its value and the list after it
calc_node *calc_pop(calc_context *ctx);   // unlinks the top node; null when empty
void calc_push(calc_context *ctx, calc_node *n);
calc_op *calc_op_new();
void calc_op_free(calc_op *op);
void calc_context_init(calc_context *ctx, int field, int occurrence, int end_set, int mode,
                       const char **error_location, const char *text);
void calc_context_clear(calc_context *ctx);
int calc_parse(calc_context *ctx, const char **cursor);
// Entry flags to context mode flags, and the juxtaposition row.
void calc_apply_entry_flags(calc_context *ctx, int flags);

// Pooled reference records.
calc_ref *calc_ref_new();
void calc_ref_release(calc_ref *r);
void value_pool_note_allocation();
// A new reference value in the node.
bool calc_make_ref(calc_context *ctx, calc_node *n);

// Values.
int text_to_number(calc_context *ctx, vorl_value *v, bool strip, bool bit_ints);
// How a text reads as a number (no amount formatting stripped): VV_INT with
// *i, VV_DOUBLE with *d, or VV_TEXT for no number.
int calc_read_number(const char *text, bool bit_ints, int32_t *i, double *d);
bool calc_deref(calc_context *ctx, vorl_value *v, uint32_t wanted);
bool calc_set_string(calc_context *ctx, vorl_value *v, const char *s, size_t n);
inline const char *calc_text(const vorl_value &v) { return v.payload.s ? v.payload.s : ""; }
inline bool calc_is_chars(uint32_t kind) { return kind & (VV_TEXT | VV_STRING); }
// calc_value_free with values owning nothing cleared inline (most freed
// values in the evaluator and the executor are numbers).
inline void value_free(vorl_value *v) {
  if (v && !(v->kind & (VV_TEXT | VV_STRING | VV_REF | VV_AUTOMATION | VV_JAVA))) {
    v->payload.d = 0;
    v->payload.s = nullptr;
    v->amount_format = nullptr;
    v->kind = VV_NONE;
    v->capacity = 0;
    return;
  }
  calc_value_free(v);
}
inline bool calc_is_object(uint32_t kind) {
  return kind == VV_REF || kind == VV_AUTOMATION || kind == VV_JAVA;
}
int calc_match_kinds(calc_context *ctx, vorl_value *a, vorl_value *b);
int calc_compare(const vorl_value *a, const vorl_value *b);

// Reducers and scanners by file.
int reduce_none(calc_context *ctx, calc_op *op);
int reduce_logical(calc_context *ctx, calc_op *op);
int reduce_bits(calc_context *ctx, calc_op *op);
int reduce_compare(calc_context *ctx, calc_op *op);
int reduce_arith(calc_context *ctx, calc_op *op);
int reduce_power(calc_context *ctx, calc_op *op);
int reduce_concat(calc_context *ctx, calc_op *op);
int reduce_prefix(calc_context *ctx, calc_op *op);
int reduce_indirect(calc_context *ctx, calc_op *op);
int reduce_list(calc_context *ctx, calc_op *op);
int reduce_range(calc_context *ctx, calc_op *op);
int reduce_call(calc_context *ctx, calc_op *op);
int reduce_substring(calc_context *ctx, calc_op *op);
int reduce_at_call(calc_context *ctx, calc_op *op);
int reduce_subscript(calc_context *ctx, calc_op *op);
int reduce_bang(calc_context *ctx, calc_op *op);
int reduce_arrow(calc_context *ctx, calc_op *op);

int scan_rparen_at(calc_context *ctx, const char **cursor, int row);
int scan_empty_args(calc_context *ctx, const char **cursor, int row);
int scan_call_paren(calc_context *ctx, const char **cursor, int row);
int scan_bracket(calc_context *ctx, const char **cursor, int row);
int scan_bang(calc_context *ctx, const char **cursor, int row);
int scan_empty_sub(calc_context *ctx, const char **cursor, int row);
int scan_star(calc_context *ctx, const char **cursor, int row);
int scan_hash(calc_context *ctx, const char **cursor, int row);
int scan_at_suffix(calc_context *ctx, const char **cursor, int row);
int scan_ldb_suffix(calc_context *ctx, const char **cursor, int row);
int scan_at_operand(calc_context *ctx, const char **cursor, int row);
int scan_string(calc_context *ctx, const char **cursor, int row);
int scan_number(calc_context *ctx, const char **cursor, int row);
int scan_name(calc_context *ctx, const char **cursor, int row);
int scan_end_operand(calc_context *ctx, const char **cursor, int row);

// Objects and the "@" table.
const calc_func_entry *calc_at_find(const char *name);  // name with its "@"
void calc_at_register_builtins();
// Resolves a reference to an object id (stored in it); 0 or a message.
enum { CALC_SCOPE_DISPATCH = 0, CALC_SCOPE_SCREEN_OR_LDB = 1 };
int calc_resolve_object(calc_context *ctx, calc_ref *r, int qual_screen, int scope);
// Reads a date text with a format (rt_date_parse) into a day number; -1 bad.
int calc_date_days(const char *format, const char *text);

}  // namespace fw::script
