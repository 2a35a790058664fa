// Script statement executor: runs the statements of the current frame.
#pragma once

#include <string>

#include "script/value.h"
#include "script/vorl_frame.h"

extern "C" {

// The operations of the database interface hook (rt_db_interface_hook, set
// by the database manager when it starts: hook(op, 0, text)) that the sql
// and dbms statements use.
enum dbi_stmt_op {
  DBI_OP_DBMS = 0,   // runs a dbms statement text; nonzero ends the procedure
  DBI_OP_SQL = 1,    // runs an sql statement text; likewise
  DBI_OP_OFFER = 4,  // offers a statement text first: -3 keeps the expanded text
};

// Runs the current frame's procedure from its current statement. The
// result's kind on entry is the kind the caller wants. 0 (the procedure's
// value in result; the integer -1 after a script error), or -1 when the run
// could not start (the message number as the integer result).
int vorl_execute(vorl_value *result);

// Runs a command with the terminal driver: the screen is left before and
// taken up again after; with wait a key is asked for first. The driver's
// result.
int sm_shell(const char *command, int wait);

}  // extern "C"

// Frees a frame's block stack.
void vorl_blocks_free(vorl_frame *frame);
// Frees the block nodes kept for reuse.
void vorl_blocks_pool_free();
// A value's text by the number-to-text rule (strings as they are).
std::string vorl_value_text(const vorl_value *v);
