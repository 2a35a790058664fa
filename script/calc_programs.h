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

#include "foundation/hooks/installed_functions.h"
#include "script/vorl_vars.h"

struct calc_context;
struct vorl_value;
struct vorl_var;
struct vorl_proc;
struct vorl_module;

namespace fw::script {

struct CalcCallSite;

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
  // kReduce of a closer: the blanks the parse loop last passed, for going
  // on with it from here (after a call changed the number settings).
  const char *blank_start = nullptr;
  const char *blank_end = nullptr;
};

// Where the parse loop goes on after a closer, when a replay hands over.
struct CalcResume {
  const char *p;
  const char *blank_start;
  const char *blank_end;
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
  const char *pos = nullptr;   // an operand's or a prefix operator's text position
  uint32_t step = 0;           // its first step (where a replay takes over)
  // A name: what it reached in a frame, kept for the next run.
  mutable FrameName kept;
};

// The variable a name of a quick run reaches in the current frame (as
// var_of_frame_hashed finds it), or null.
vorl_var *calc_fast_name_var(const CalcFastOp &name);

// One recorded parse of an expression of a statement.
struct CalcProgram {
  const char *start = nullptr;  // where the parse began
  int mode = 0;                 // context mode, end set and juxtaposition row it ran with
  int end_set = 0;
  int juxt_row = 0;
  int stamp = 0;                // the decimal characters and octal option its literals were read with
  bool sensitive = false;       // its reading depends on the stamp (number literals, decimal characters)
  std::vector<CalcStep> steps;
  std::string pool;             // string literals and names
  const char *end = nullptr;    // where a successful parse leaves the cursor
  bool replayable = true;       // false: this parse depends on values; parse it each time
  std::vector<CalcFastOp> fast; // the quick run; empty when the parse has parts it does not do
  // The quick run is a name, an integer literal and a comparison, "+", "-"
  // or "*" of the two: run at once when the variable keeps an integer.
  bool name_with_int = false;
  // Parts of the parse that only compute (an operator over literals and
  // variables, with all its operands): a replay runs each quickly and pushes
  // its value, or replays its steps when the quick run gives up.
  struct Segment {
    uint32_t first = 0, end = 0;    // its steps
    std::vector<CalcFastOp> fast;
    bool name_with_int = false;     // as CalcProgram::name_with_int
    // A call "name(arguments)" whose arguments are all quick: `fast` leaves
    // them on the stack in order and the call is made at once when the
    // name's call site holds (else the steps are replayed).
    bool call = false;
    uint8_t argc = 0;
    int name_hash = 0;
    uint32_t name_length = 0;
    std::string name;                   // the called name
    const char *name_pos = nullptr;     // its text position (the result's)
    const char *paren = nullptr;        // the "(" (the call site's key)
    mutable CalcCallSite *site = nullptr;  // found at the first run
  };
  std::vector<Segment> segments;  // in the order of their first steps
  // The quick run of a parse whose call parts are the only parts `fast`
  // does not do: the calls are made on its stack (calc_fast_calls); empty
  // when some other part is not quick.
  std::vector<CalcFastOp> calls;
};

// The recorder of a parse being run for the first time.
struct CalcRecorder {
  CalcProgram program;
  bool usable = true;       // false once the parse depended on a value
  bool top_static = true;   // the top value's shape (reference or not) is known before the run
};

// Plain-name arguments of a call whose variables a call site keeps.
constexpr int kCallSiteArgs = 8;

// The kept parses of one statement (owned by the statement record).
// What a call written in a statement ("name(...)") reached the last time:
// the installed-function row and, for a script procedure, where it was
// found. It holds while no module list, screen module or function list has
// changed since (the name generation) and the call comes from the same
// module with the same screen current. Whether the name is an item (then
// the parenthesis is a substring) is decided at every run.
struct CalcCallSite {
  const char *pos = nullptr;         // the "(" in the statement's text
  uint64_t generation = 0;           // the name generation it was found in; 0: nothing kept
  const void *frame_module = nullptr;  // the calling frame's module (null: no frame in the script layer)
  const void *screen = nullptr;      // the current screen and its module
  const void *screen_module = nullptr;
  reg_func_entry row{};              // what the function lists gave for the name
  bool has_proc = false;             // a script procedure was found for it:
  vorl_proc *proc = nullptr;
  vorl_proc *module = nullptr;
  vorl_module *entry = nullptr;
  int mode = 0;
  int8_t constant = -1;              // the name is a named constant: 1, 0, or -1 not known yet
  FrameName variable;                // the frame's variable of the name (then it is an item)
  // The frame's variables of plain-name arguments, by the argument's text
  // position (the same text names the same variable while FrameName holds).
  struct ArgName {
    const char *pos = nullptr;
    size_t length = 0;
    int hash = 0;
    FrameName kept;
  };
  ArgName args[kCallSiteArgs];
};

// A parse runs while calls inside it may add parses to the same statement,
// so the programs stay where they are until the statement is freed.
struct CalcProgramCache {
  std::vector<std::unique_ptr<CalcProgram>> programs;
  mutable const CalcProgram *last = nullptr;    // the one found last (tried first)
  mutable const CalcProgram *before = nullptr;  // the one found before it (tried next)
  std::vector<std::unique_ptr<CalcCallSite>> calls;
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
constexpr size_t kMaxCallSites = 16;

// The call kept for a "(" of the running statement's text, made on first
// use; null when the text is not a statement's or the statement keeps no
// more calls.
CalcCallSite *calc_call_site(const char *pos);

// Kept statement data (parses, declaration plans) made and freed; the
// number alive (a test hook: unloading a module frees what its statements
// kept).
void kept_data_count(int delta);
long kept_data_live();
// Frees a statement's kept parses.
void calc_program_cache_free(CalcProgramCache *cache);

// A statement's handler that keeps a parse by its position: the kept parse
// of the running statement's own text at start, read with a context of
// that mode, end set and juxtaposition row (null when none is kept or it
// is no replayable one). Programs stay until their statement is freed.
const CalcProgram *calc_program_kept(const char *start, int mode, int end_set, int juxt_row);

// Within calc_parse: the kept parse for a context and text, or null; and the
// recorder hooks.
// *record tells whether this parse should be recorded.
const CalcProgram *calc_program_find(calc_context *ctx, const char *start, bool *record);
// From step `from` on, the stacks holding what the steps before it left.
int calc_program_run(calc_context *ctx, const CalcProgram &program, const char **cursor, size_t from = 0);
void calc_program_keep(calc_context *ctx, CalcRecorder *recorder, const char *end);
void calc_record_row(CalcRecorder *rec, int row);
void calc_record_pushed(CalcRecorder *rec, calc_context *ctx, const void *before_top);
void calc_record_op(CalcRecorder *rec, int row, int prec, const char *pos);
void calc_record_reduce(CalcRecorder *rec, calc_context *ctx, int row, const char *cursor, const char *stop,
                        const char *blank_start, const char *blank_end);
// The decimal characters and the octal option as one number: as last looked
// at while that still holds (calc_number_settings_may_change), read inline.
struct CalcNumberStamp {
  int value = 0;
  bool known = false;
};
extern CalcNumberStamp g_calc_number_stamp;
int calc_number_stamp_read();
inline int calc_number_stamp() {
  return g_calc_number_stamp.known ? g_calc_number_stamp.value : calc_number_stamp_read();
}
// Whether a kept parse reads as it did under the number settings now.
inline bool calc_program_current(const CalcProgram &p) { return !p.sensitive || p.stamp == calc_number_stamp(); }
// The parse loop from a closer on (calc_parse.cpp).
int calc_parse_resume(calc_context *ctx, const char **cursor, const CalcResume &from);
// A scanner about to look at the top value's shape.
void calc_record_check(CalcRecorder *rec);

// The quick run of a parse of literals, script variables and the operators
// that compute: built when the parse is kept; run by calc_eval. False when
// it gave up (nothing was changed); else the value is in *target as
// calc_eval would leave it, and *rc what calc_eval returns.
void calc_fast_build(CalcProgram &program);
bool calc_fast_run(const CalcProgram &program, vorl_value *target, int *rc, bool keep_text);
// A quick run's value as an assignment takes it: VV_INT, VV_BOOL (i),
// VV_DOUBLE (d) or VV_STRING (s, n characters, valid during the call).
struct CalcQuick {
  uint32_t kind;
  int32_t i;
  double d;
  const char *s;
  uint32_t n;
};
// calc_fast_run with keep_text for an assignment: the value goes to `take`
// first, which answers whether it stored it; if not, it is delivered into
// *target. False when the quick run gave up (nothing was changed).
bool calc_fast_run_to(const CalcProgram &program, bool (*take)(const CalcQuick &, void *), void *take_data,
                      vorl_value *target, int *rc, bool *taken);
// A condition's quick run: its truth as calc_eval into a VV_BOOL value
// gives it; false when it gave up (nothing was changed).
bool calc_fast_truth(const CalcProgram &program, bool *truth);
// calc_eval of an expression whose kept parse its statement holds (found by
// calc_program_kept for mode 0, TK_END_EXPR and ROW_JUXT_LIST): its quick
// run. 1 with the value in *target and calc_eval's answer in *rc; 0 when
// calc_eval must run it (nothing was changed); -1 when the number settings
// moved since the parse was kept (look it up again after calc_eval ran).
int calc_eval_kept(const CalcProgram &program, vorl_value *target, int occurrence, int flags, int *rc);
// A segment's value as the node its steps would leave: 1 when pushed, 0
// when the quick run gave up (nothing changed, no node pushed), -1 when a
// call it made failed (the context holds the message).
int calc_fast_segment(calc_context *ctx, const CalcProgram::Segment &segment);
// calc_eval of a kept parse with calls (`calls`), its context made: 0 when
// it gave up before the first call (nothing was changed: run the parse);
// 1 when done as calc_eval is (the value in *target, its answer in *rc);
// 2 when the parse's stacks are left as the replay leaves them (*rc its
// answer, *cursor where it stopped): what comes after a call and is not
// quick is handed to the replay with the calls' results on its stack; 3
// when the parse's value is a call's, in *value (owned by the caller; its
// node's position in *value_pos), *rc 0 and *cursor the parse's end.
int calc_fast_calls(calc_context *ctx, const CalcProgram &program, vorl_value *target, bool keep_text, int *rc,
                    const char **cursor, vorl_value *value, const char **value_pos);
// Frees the pooled runs of calls' paths not in use (the script layer's reset).
void calc_fast_runs_free();
// A quick call (calc_calls.cpp): whether the call at `paren` of the name
// would reach the script procedure its site kept (the name is no item, the
// site holds), with the site in *site; nothing is changed.
bool calc_call_quick_ready(calc_context *ctx, const CalcProgram::Segment &call, CalcCallSite **site);
// Makes that call with the arguments (numbers, or texts read until the
// call copied them); 0 with the result in *result, else the failure as
// reduce_call reports it.
int calc_call_quick(calc_context *ctx, const CalcProgram::Segment &call, CalcCallSite *site, const CalcQuick *args,
                    int count, vorl_value *result);

}  // namespace fw::script
