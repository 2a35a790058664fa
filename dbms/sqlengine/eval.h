// Expression evaluation, aggregates and the rows of a query block.
#pragma once

#include "dbms/sqlengine/trn_internal.h"

// Condition results.
constexpr int TRN_TRUE = 1;
constexpr int TRN_FALSE = 0;
constexpr int TRN_UNKNOWN = -2;

// ---- values and operators (eval.cpp)
void trn_value_copy(trn_value *dst, const trn_value *src);
void trn_value_set_null(trn_value *v);
void trn_value_set_unset(trn_value *v);
// Row of the operator table for a kind, or -1.
int trn_op_index(int kind);
// Common type of two operand types: for arithmetic, and for comparisons
// (equal types kept).
int trn_common_type(int a, int b);
int trn_common_type_cmp(int a, int b);
// LIKE with an escape character (0 = none): 1 or 0.
int trn_like(const char *subject, const char *pattern, int escape);
// Three-way comparison of two values of one type: -1, 0, 1, or
// TRN_UNKNOWN (null-like operand; differing types set error 16).
int trn_value_compare(const trn_value *a, const trn_value *b);

// 1 true, 0 false, -2 unknown. In partial mode the columns of FROM items
// without a current row are unknown and subqueries are not run.
int trn_eval_cond(trn_expr *cond, int partial);
// Engine error code; with type_only only type and length are set. A column
// reference copies its name (33 bytes) into `name` when one is given.
int trn_eval_value(trn_expr *e, trn_value *out, int type_only, char *name);

// Stores a value into a column item (converted to the item's type); a
// null-like value sets the indicator to -1. Engine error code.
int trn_item_store(trn_column_item *item, const trn_value *v);
// The value of a column item (pointing into the item's buffer).
void trn_item_value(const trn_column_item *item, trn_value *out);

// ---- aggregates (aggregates.cpp)
void trn_value_assign(trn_value *dst, const trn_value *src);
void trn_agg_reset(trn_aggregate *a);
int trn_agg_accumulate(trn_aggregate *a);
int trn_agg_finish(trn_aggregate *a);
void trn_aggs_reset(trn_list<trn_aggregate> *l);
int trn_aggs_accumulate(trn_list<trn_aggregate> *l);
int trn_aggs_finish(trn_list<trn_aggregate> *l);

// ---- grouping (grouping.cpp): the walk over a table node's rows one group
// at a time. A node is a FROM item: its cursor, its output list and its
// bindings, of which those with the GROUP BY flag make the group.
// 1 when any FROM item of the list has a GROUP BY column.
int trn_group_any(const trn_list<trn_from_item> *from);
// 1 when the node's current row belongs to the current group; with no
// group values saved yet the row saves them and starts the group.
int trn_group_same(trn_from_item *node);
// The next row of the node's group: 0; 6 at the end of the table or 37 at
// the end of the group (the engine error left clear); or another error.
int trn_group_fetch(trn_from_item *node);
// Moves the table nodes of the select (its grouping table) to the next
// group: 0, 6 when there is none, or another error.
int trn_group_next(trn_query_spec *select);
// Drops the saved group values (column references read the rows again).
void trn_group_forget(trn_query_block *blk);
// Frees a node's group positions and clears its grouping flags.
void trn_group_clear(trn_from_item *node);

// ---- subqueries run once per execute (subquery_cache.cpp)
constexpr int TRN_SUBQUERY_NOT_KEPT = -1;
// The first column of row k of a subquery that reads no column of an
// enclosing query, run once per execute and kept: 0 with the value, 6 past
// its last row, another engine error, or TRN_SUBQUERY_NOT_KEPT when its
// values are not kept (it reads outer rows, or they grew too large): the
// asker runs the subquery itself.
int trn_subquery_row(trn_query_spec *q, int k, trn_value *out);
// Drops the kept values (each execute starts afresh).
void trn_subquery_forget(trn_query_spec *q);

// ---- query rows (query.cpp)
// Builds the filtered copies of the FROM tables of every query block of
// the statement (at execute); a query marked in_place opens its table
// instead. Engine error code.
int trn_query_copies(trn_statement *st);
// Whether a SELECT's query takes all its rows while it executes (grouped,
// DISTINCT, an aggregate, or sorted) from one table, which it may then read
// where it stands: no row can change under it before it is done.
bool trn_query_reads_whole(const trn_query_spec *q, bool sorted);
// Closes the table a query read in place once its rows are taken.
void trn_query_release_in_place(trn_query_spec *q);
// Opens a query block for reading from its first row.
int trn_query_open(trn_statement *st, trn_query_spec *q);
// Next row of a query block into its result items: 0, or 6 at the
// end, or another engine error code. `ready` is a sorted table to read
// instead of the join (the ORDER BY table), or none.
int trn_query_next(trn_statement *st, trn_query_spec *q, trn_cursor *ready);
// Closes the cursors that reading the query block opened.
void trn_query_close(trn_query_spec *q);
// Marks the columns of a FROM item available or not (no current row).
void trn_from_available(trn_from_item *f, int available);
