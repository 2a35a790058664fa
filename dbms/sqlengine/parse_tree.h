// Parse-tree constructors called by the parser's actions. Each returns the
// new record, or null with the engine error code set (1 out of memory,
// or the error its check found).
#pragma once

#include "dbms/sqlengine/trn_internal.h"

// Declares what the parser calls to build a statement, and the two records it fills while reading
// a table expression or a column list. trn_new hands out raw memory of the size of T and runs no
// constructor, and list_colref tests a flag that nothing here sets first, so the memory is
// expected to come back zeroed. Query parts are built between trn_block_push and trn_block_pop,
// and a body function comes last, once its operands are complete.
template <typename T>
T *trn_new() {
  return static_cast<T *>(trn_mem_alloc(sizeof(T)));
}

void trn_name_copy(char *dst, const char *src);  // cuts to 32 characters

trn_expr *trn_node(int kind, void *payload);
trn_expr *trn_lit_null();
trn_expr *trn_lit_string(const char *s);
trn_expr *trn_lit_int(int32_t i);
trn_expr *trn_lit_real(double d);
// Leave out b for a unary operator and c for a binary one; the operand count is taken from which
// of them are null.
trn_expr *trn_op(int op, trn_expr *a, trn_expr *b = nullptr, trn_expr *c = nullptr);
trn_expr *trn_subq_test(int op, int all, trn_expr *left, trn_query_spec *q);
trn_expr *trn_in_values(trn_expr *left, const trn_expr_list &values);
trn_expr *trn_scalar_subq(trn_query_spec *q);
trn_expr *trn_aggregate_node(int func, int distinct, trn_expr *arg);
trn_expr *trn_hostvar_node(const char *name);
// The column name comes first, the reverse of the order in t.a.
trn_colref *trn_colref_get(const char *name, const char *qualifier);
trn_expr *trn_colref_node(trn_colref *ref);
int trn_group_mark(trn_colref *ref);

trn_from_item *trn_from_new(const char *table, const char *corr);
// Returns 0, or -1 when the item is null, its name is taken or an error is already set.
int trn_from_append(trn_list<trn_from_item> *list, trn_from_item *item);
trn_table_ref *trn_table_ref_get(const char *name);

trn_query_block *trn_block_push();
void trn_block_pop();
struct trn_table_expr {
  trn_list<trn_from_item> from;
  // Null without a WHERE clause, as having is without HAVING.
  trn_expr *where;
  trn_expr *having;
};
trn_query_spec *trn_query_spec_new(int distinct, int star, const trn_expr_list &select,
                                   trn_table_expr *texpr);
trn_query_expr *trn_query_term(trn_query_spec *spec);
trn_query_expr *trn_union(trn_query_expr *l, trn_query_expr *r, int distinct);
trn_sort_item *trn_sort_item_new(int column, trn_colref *ref, int ascending);

// Statement bodies; each becomes the current statement's body.
trn_stmt_body *trn_body_database(int kind, const char *name);
trn_stmt_body *trn_body_drop_table(const char *name);
trn_stmt_body *trn_body_delete(const char *table, trn_expr *where);
trn_stmt_body *trn_body_update(const char *table, trn_list<trn_assignment> *set, trn_expr *where);
// The parser passes either values or query and null for the other; names is null when no column
// list was written.
trn_stmt_body *trn_body_insert(const char *table, trn_name_list *names, trn_expr_list *values,
                               trn_query_spec *query);
trn_stmt_body *trn_body_select(trn_query_expr *q, trn_list<trn_sort_item> *order);

// CREATE TABLE
struct trn_elements {
  trn_list<trn_column_def> columns;
  // Holds the table's constraints and those moved here from single columns.
  trn_constraint_list constraints;
};
trn_name *trn_name_new(const char *name);
trn_column_def *trn_column_def_new(const char *name, int type, int length);
trn_constraint *trn_constraint_new(int kind);
int trn_elements_add_column(trn_elements *el, trn_column_def *col);
void trn_elements_add_constraint(trn_elements *el, trn_constraint *c);
trn_stmt_body *trn_body_create_table(const char *name, trn_elements *el);
