// Script statement executor: what its files share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "executive/field_ref.h"
#include "script/calc.h"
#include "script/calc_exec.h"
#include "script/value.h"
#include "script/vorl_exec.h"
#include "script/vorl_compile.h"
#include "script/vorl_frame.h"

#define SM_FNUM 32776
#define SM_BREAK 32869
#define SM_NEXT 32898
#define SM_MISMATCH 32894
#define SM_DBI_NOT_INST 32912
#define SM_TPI_NOT_INST 32916
#define SM_RW_NOT_INST 32928

// Block kinds of the frame's block stack.
enum {
  VB_FOR = 1, VB_WHILE = 2, VB_IF_TAKEN = 6, VB_ELSE_RUNNING = 7, VB_IF_NOT_TAKEN = 8,
  VB_SWITCH = 48, VB_SWITCH_MATCHED = 77
};

// One block of the frame's block stack, newest first.
struct vorl_block {
  vorl_block *next;       // the enclosing block
  int type;               // VB_*
  int depth;              // the frame's brace depth when the block began
  double increment;       // the for loop's step
  vorl_value switch_value;  // the switch expression's value
  bool has_loop_var;      // loop_ref names the for loop's variable
  calc_ref loop_ref;      // found again for every step: the item may come and go
  int loop_hash;          // the hash of its name (a plain variable)
  int8_t loop_local;      // the index of the local it reached last (-1: none)
  int8_t loop_plain;      // a script variable's occurrence it names (0: not plain, see loop_plain_of)
  // The variable it reached, valid while the frame's scope stamp is current
  // and the variables' generation has not moved.
  uint64_t loop_stamp;
  uint64_t loop_generation;
  vorl_var *loop_var;
  vorl_stmt *loop_stmt;   // the while statement the loop goes back to
};

namespace fw::script {

struct CalcFastOp;

// One statement being run.
struct StmtCtx {
  vorl_frame *frame;
  vorl_value *result;
  vorl_stmt *stmt;
  const char *text;       // the text it runs with (maybe an expanded copy)
  const char *cursor;     // where its handler reads
  const char *error_pos;  // where in text a fault was found, null none
  bool handled = false;   // no block-end step after this statement
  bool jumped = false;    // the handler set the next statement itself
  bool expanded = false;  // text is a colon-expanded copy
  bool db_kept = false;   // the database interface took the expanded text
};

typedef int (*stmt_handler)(StmtCtx &c);

// A statement's target reference as its first run parsed it: kept only for
// a name with number literals for its subscript and substring, which parses
// to the same record at every run while the number settings stay (what the
// name reaches is still found at every run).
struct KeptTarget {
  const char *start = nullptr;  // where the parse began (in the statement's own text)
  const char *end = nullptr;    // where it left the cursor
  int stamp = 0;                // the number settings it was read with
  calc_ref ref{};
};

// What the executor keeps of a statement's text between runs: the names of
// a declaration made only of plain names (no sizes, occurrences or values),
// and the parse of a target.
struct StmtPlan {
  bool plain = false;              // the text was looked at: its items are plain names
  std::vector<std::string> names;  // those names, cut to 31 characters
  std::vector<KeptName> kept;      // those names with their hashes and numbers in the procedure
  bool target_looked = false;      // the target's text was looked at
  std::unique_ptr<KeptTarget> target;  // its kept parse (null: parsed at every run)
  // A math statement of one assignment, decoded after its first run.
  bool math_looked = false;
  DecodedMath math;                // math.value null: not decoded
  // An expression that is the rest of the text (a condition, a return
  // value), held by its kept parse.
  bool rest_looked = false;
  const CalcProgram *rest = nullptr;
  // A rest that is one plain name (a return's variable): its quick step,
  // for the parse it was read from (null: none).
  const CalcProgram *rest_name_of = nullptr;
  const CalcFastOp *rest_name = nullptr;
  // An if statement's construct, looked at once (the statement list does
  // not change while its module is loaded): the statement after it (its
  // body and else parts), the message when the text ends first, and
  // whether an else part follows the body; whether the body is a statement
  // that reads the block stack itself (a closing brace, a case, ...).
  bool shape_looked = false;
  int after_rc = 0;
  vorl_stmt *after = nullptr;
  bool else_follows = false;
  bool body_reads_blocks = false;
  // A cat statement's words (the text after its kept target), joined once,
  // and what the target's name reached.
  bool words_kept = false;
  std::string words;
  size_t target_length = 0;
  int target_hash = 0;
  FrameName target_name;
};
// The running statement's plan, made on first use.
StmtPlan *stmt_plan(StmtCtx &c);
void stmt_plan_free(StmtPlan *plan);

// Statements the loop runs the short way (VORL_STMT_QUICK, no trace shown):
// no context, no active text. Each answers what the loop does next.
enum {
  QUICK_NONE = -1,   // it does not apply: nothing was done, the usual way runs it
  QUICK_NEXT = 0,    // the block-end step, then the next statement
  QUICK_SET,         // the frame's next statement is set, no block-end step
  QUICK_JUMPED,      // the frame's next statement is set, then the block-end step
  QUICK_RETURN,      // the procedure ends (its value in the result)
  QUICK_ENDED,       // a call it made ended the procedure (its error shown)
  QUICK_ERROR,       // the message in *rc, its place in the text in *at
};
struct QuickFault {
  int rc;
  const char *at;
};
// An if (its decoded condition).
int if_quick(vorl_frame *f, vorl_stmt *s, vorl_value *result, QuickFault &fault);
// A while of a loop already running (its block on top).
int while_quick(vorl_frame *f, vorl_stmt *s, vorl_value *result, QuickFault &fault);
// A math statement decoded without a replay.
int math_quick(vorl_frame *f, vorl_stmt *s, vorl_value *result, QuickFault &fault);
// A cat into a variable of the frame by its kept target and words.
int cat_quick(vorl_frame *f, vorl_stmt *s, vorl_value *result, QuickFault &fault);
// A return: the value into result.
int return_quick(vorl_frame *f, vorl_stmt *s, vorl_value *result, QuickFault &fault);
// A declaration of plain names (vars, deref) its first run looked at.
int declare_quick(vorl_frame *f, vorl_stmt *s, vorl_value *result, QuickFault &fault);

// Handlers by file.
int do_for(StmtCtx &c);
int do_while(StmtCtx &c);
int do_step(StmtCtx &c);
int do_break(StmtCtx &c);
int do_next(StmtCtx &c);
int do_if(StmtCtx &c);
int do_else(StmtCtx &c);
int do_else_if(StmtCtx &c);
int do_switch(StmtCtx &c);
int do_case(StmtCtx &c);
int do_default(StmtCtx &c);
int do_lbrace(StmtCtx &c);
int do_rbrace(StmtCtx &c);
int do_return(StmtCtx &c);
int do_retvar(StmtCtx &c);
int do_nothing(StmtCtx &c);

int do_call(StmtCtx &c);
int do_vorl(StmtCtx &c);
int do_cat(StmtCtx &c);
int do_length(StmtCtx &c);
int do_math(StmtCtx &c);
int do_msg(StmtCtx &c);
int do_msg_query(StmtCtx &c);
int do_load(StmtCtx &c);
int do_unload(StmtCtx &c);
int do_public(StmtCtx &c);
int do_flush(StmtCtx &c);
int do_atch(StmtCtx &c);
int do_send(StmtCtx &c);
int do_receive(StmtCtx &c);
int do_system(StmtCtx &c);
int do_database(StmtCtx &c);
int do_report(StmtCtx &c);
int do_tp(StmtCtx &c);
int do_receive_args(StmtCtx &c);
int do_return_args(StmtCtx &c);

int do_vars(StmtCtx &c);
int do_global(StmtCtx &c);
int do_parms(StmtCtx &c);
int do_deref(StmtCtx &c);

// Blocks.
vorl_block *block_push(vorl_frame *f, int type);
void block_pop(vorl_frame *f);
// Adds a for loop's step to its variable.
void add_increment(vorl_frame *f, vorl_block *b);
// The occurrence a loop reference names when it is a plain name that may
// be a script variable of the frame (no qualifier, property, substring or
// "@"), its step then added in the variable's slot; 0 when it is none.
int loop_plain_of(const calc_ref &r);
// The statement after one skipped construct starting at s (its body, else
// parts and braces); null with *rc set when the text ends first.
vorl_stmt *skip_construct(vorl_stmt *s, int *rc);
// Skips the statement after the current one: the frame goes on after it.
int skip_next(StmtCtx &c);

// Values.
void set_int(vorl_value *v, int n);
// Writes a number into an item as the loop statements do: an integral value
// as digits, another with up to 15 significant digits.
int store_number(edit_item_ref *ref, double value);
// Its text (at least 64 bytes); the length.
size_t number_digits(double value, char *out);
// A script variable's slot written directly (no substring on the reference).
int store_variable(edit_item_ref *ref, const char *text, size_t n);
// The digits of an integral double below 1e15 in magnitude (the number-to-
// text rule writes nothing else for it); 0 when it is none.
size_t integral_digits(double value, char *out);
// Parses the reference at the cursor as calc_parse_ref does (0 or SM_FNUM,
// the fault's place in c.error_pos); a plain target of the statement's own
// text is parsed once and kept.
int parse_ref(StmtCtx &c, calc_ref *r);
// Parses a reference at the cursor and resolves it for writing.
int parse_target(StmtCtx &c, edit_item_ref *ref, int mode);
// Evaluates an expression of the statement into v (v's kind: the wanted one).
int eval(StmtCtx &c, vorl_value *v, int flags = 0);
// The same for the rest of the text, which must hold nothing else
// (SM_EXCESS); the statement keeps the expression's parse by its place.
int eval_rest(StmtCtx &c, vorl_value *v, int flags);
// Evaluates a condition: 0 with *truth, or a message number.
int condition(StmtCtx &c, bool *truth);
// Writes a value into the frame's return reference when there is one.
void to_return_reference(vorl_frame *f, const vorl_value *v);
// The words of the rest of the text joined (quoted words unquoted), at most
// `limit` characters, written to out (not terminated); returns their count.
size_t joined_words(const char *p, char *out, size_t limit);

}  // namespace fw::script
