// Expression evaluator: parses kept for the next run of the same statement.
//
// A statement's text does not change while its module is loaded, so the
// parse of an expression in it is the same at every run, apart from what the
// operators and the values decide. The first run of the parse loop records
// its steps: the operands the scanners pushed, the operators it pushed and
// each reduction, with the text positions, the cursor the reducers see and
// where the parse stops. Later runs replay the steps on the same two stacks
// and with the same reducers, so every value, call, message and error
// position is what the parse loop would give; only the scanning of the text
// is saved. A parse is kept only when it succeeded and nothing the scanners
// decided depended on a value: names followed by "(" or "[" whose shape a
// call could change, qualifiers, field numbers, "@" operands, indirection
// and ranges are parsed anew each time. Number literals depend on the
// decimal characters and the octal option: after a change of these the
// parses are made anew.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct calc_context;
struct vorl_value;

namespace fw::script {

// One recorded step of the parse loop.
struct CalcStep {
  enum Kind : uint8_t {
    kInt,          // pushes an integer literal
    kDouble,       // pushes a double literal
    kString,       // pushes a string literal (text in the program's pool)
    kName,         // pushes a reference to a name (in the pool)
    kEmptyName,    // pushes the empty name of an omitted argument
    kEmpty,        // pushes an empty value (the empty argument list)
    kPlaceholder,  // pushes the empty-subscript placeholder
    kOp,           // pushes an operator entry
    kReduce,       // reduces the top operator
  };
  Kind kind;
  int16_t row = 0;           // kOp: the row; kReduce: the row reduced (checked)
  int16_t prec = 0;          // kOp: the stack precedence
  uint32_t text = 0;         // kString, kName: offset in the pool
  uint32_t length = 0;       // its length
  int32_t i = 0;             // kInt
  double d = 0;              // kDouble
  const char *pos = nullptr;     // node or operator position
  const char *cursor = nullptr;  // kReduce: the cursor the reducer sees
  const char *stop = nullptr;    // where the parse stops when this step fails
};

// One instruction of the quick run of a parse (calc_fast.cpp).
struct CalcFastOp {
  uint8_t code = 0;
  int16_t row = 0;             // the operator's row
  uint32_t length = 0;         // characters of text
  int hash = 0;                // a name's hash
  int32_t i = 0;
  double d = 0;
  const char *text = nullptr;  // a literal's characters or a name (in the pool)
};

// One recorded parse of an expression of a statement.
struct CalcProgram {
  const char *start = nullptr;  // where the parse began
  int mode = 0;                 // context mode, end set and juxtaposition row it ran with
  int end_set = 0;
  int juxt_row = 0;
  int stamp = 0;                // the decimal characters and octal option its literals were read with
  std::vector<CalcStep> steps;
  std::string pool;             // string literals and names
  const char *end = nullptr;    // where a successful parse leaves the cursor
  bool replayable = true;       // false: this parse depends on values; parse it each time
  std::vector<CalcFastOp> fast; // the quick run; empty when the parse has parts it does not do
};

// The recorder of a parse being run for the first time.
struct CalcRecorder {
  CalcProgram program;
  bool usable = true;       // false once the parse depended on a value
  bool top_static = true;   // the top value's shape (reference or not) is known before the run
};

// The kept parses of one statement (owned by the statement record).
// A parse runs while calls inside it may add parses to the same statement,
// so the programs stay where they are until the statement is freed.
struct CalcProgramCache {
  std::vector<std::unique_ptr<CalcProgram>> programs;
};

// The statement whose text the parses belong to while it runs.
struct CalcActiveText {
  const char *begin = nullptr;
  const char *end = nullptr;
  CalcProgramCache **cache = nullptr;  // the statement's slot (made on first use)
};

// Parses kept at most per statement, and steps at most per parse.
constexpr size_t kMaxPrograms = 16;
constexpr size_t kMaxSteps = 256;

// Makes the statement text current for kept parses; returns the one it
// replaces (to put back when the statement ends).
CalcActiveText calc_active_text_set(const CalcActiveText &text);
// Frees a statement's kept parses.
void calc_program_cache_free(CalcProgramCache *cache);

// Within calc_parse: the kept parse for a context and text, or null; and the
// recorder hooks.
// *record tells whether this parse should be recorded.
const CalcProgram *calc_program_find(calc_context *ctx, const char *start, bool *record);
int calc_program_run(calc_context *ctx, const CalcProgram &program, const char **cursor);
void calc_program_keep(calc_context *ctx, CalcRecorder *recorder, const char *end);
void calc_record_row(CalcRecorder *rec, int row);
void calc_record_pushed(CalcRecorder *rec, calc_context *ctx, const void *before_top);
void calc_record_op(CalcRecorder *rec, int row, int prec, const char *pos);
void calc_record_reduce(CalcRecorder *rec, calc_context *ctx, int row, const char *cursor, const char *stop);
// A scanner about to look at the top value's shape.
void calc_record_check(CalcRecorder *rec);

// The quick run of a parse of literals, script variables and the operators
// that compute: built when the parse is kept; run by calc_eval. False when
// it gave up (nothing was changed); else the value is in *target as
// calc_eval would leave it, and *rc what calc_eval returns.
void calc_fast_build(CalcProgram &program);
bool calc_fast_run(const CalcProgram &program, vorl_value *target, int *rc);

}  // namespace fw::script
