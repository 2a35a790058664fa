// SQL literals of screen values for the current engine: the :+ and :=
// forms of colon expansion, dm_expand, and the date values of binding.
#pragma once

#include "executive/colon_expansion.h"

// A date that does not read, does not validate or has a bad time.
#define DBM_SM_INVDATE 32779

extern "C" {

// Turns rec->lit_text (lit_len bytes) into a literal of the current engine:
// a quoted string, a bare number, an amount, a date literal (op 6) or the
// null literal; with rec->compare 1 a comparison (eq_text and the literal, or
// is_null_text). A nonzero `type` forces the dbm_type, and `format` is then
// the date format (type 18) or the amount format (an amount edit's data,
// edit_amount_format); type 0 takes both from the field of rec->ref_ctx. The
// result replaces lit_text and lit_len; lit_owned 1 when it was allocated,
// else it lies in the manager's work buffer until the next literal.
// 0, DM_BAD_ARGS, DM_NODATABASE, DBM_SM_INVDATE, 32769 or an engine result.
int dbm_value_to_literal(edit_colon_conversion *rec, int type, const char *format);

// Converts `text` as a value of `type` into a literal in `buffer` (size in
// *length): at most size - 1 bytes and a terminator, *length set to the
// literal's full length. 0; -1 no such engine (null or "": the current one);
// -2 bad arguments or type (2-8, 17, 19, or 18 with a format); -3 the
// conversion failed. The current engine's settings make the literal.
int dm_expand(const char *engine, const char *text, int type, char *buffer, int *length,
              const char *format);

// Date text (read by `format`) to the engine's date literal (op 6) or the
// value bound for a date parameter (op 7). *out gets the result, *length
// its length, *owned 1 when the caller frees it (sm_ffree). Op 74 gives the
// engine's default year for a date without one: io_len in the record's form
// (years since 1900) when the engine sets io_index.
int dbm_date_value(const char *format, const char *text, char **out, int *length, int *owned,
                   int op);
}

namespace fw::dbms {
// The colon hook's op 2 (RT_DB_OP_LITERAL) with the manager's renderer.
int render_colon_literal(void *data);
// The colon hook's op 3 (RT_DB_OP_PLACE): a plain value put into a statement
// inside a literal opened by `quote` gets that quote escaped by the current
// engine's rules (its escape character before it; without one a value
// holding the quote is refused, DM_BAD_ARGS); outside quotes (0) the value of
// a numeric field must read as a number once its amount formatting is gone
// (that number is written; else DM_NOT_A_NUMBER); other values stay.
int place_colon_value(int quote, void *data);
}
