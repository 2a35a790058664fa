// Statement execution for CREATE and DROP DATABASE, CREATE and DROP TABLE,
// INSERT ... VALUES, UPDATE and DELETE, each write inside the journal's
// statement bracket so that a failing statement leaves nothing behind.
#include "dbms/sqlengine/execute.h"

#include <cstring>

#include "dbms/sqlengine/storage.h"

namespace {

// Value of an expression for storing into a column.
// PENDING: the expression evaluator (trn_eval_value) replaces this; until it
// lands only literals, host variables and their negation have a value.
int value_of(const trn_expr *e, trn_value *out) {
  if (!e) return trn_set_error(TRN_E_NOVALUE);
  switch (e->kind) {
    case TK_LITERAL: *out = *static_cast<const trn_value *>(e->payload); return 0;
    case TK_HOSTVAR: *out = static_cast<const trn_host_var *>(e->payload)->value; return 0;
    case TK_OPERATOR: {
      auto *op = static_cast<const trn_operation *>(e->payload);
      if (op->op == OP_UPLUS || op->op == OP_UMINUS) {
        if (value_of(op->args[0], out)) return trn_error();
        if (op->op == OP_UPLUS) return 0;
        switch (out->type) {
          case TRN_SMALLINT: case TRN_INTEGER: out->u.i = -out->u.i; return 0;
          case TRN_REAL: out->u.f = -out->u.f; return 0;
          case TRN_FLOAT: out->u.d = -out->u.d; return 0;
          default: return trn_set_error(TRN_E_TYPES);
        }
      }
      return trn_set_error(TRN_E_UNSUPPORTED);
    }
    default: return trn_set_error(TRN_E_UNSUPPORTED);
  }
}

// Stores the value of `e` into a target item; NULL sets the indicator.
int store(const trn_expr *e, trn_column_item *target) {
  trn_value v{};
  if (value_of(e, &v)) return trn_error();
  if (trn_value_null_like(&v)) {
    target->indicator = -1;
    return 0;
  }
  trn_value t{};
  t.type = target->type;
  if (t.type == TRN_CHAR || t.type == TRN_DATE) {
    t.length = target->length;
    t.u.p = target->value;
    if (t.type == TRN_CHAR) std::memset(target->value, 0, size_t(target->length) + 1);
  }
  if (trn_value_convert(&t, &v)) return trn_error();
  switch (target->type) {
    case TRN_SMALLINT: case TRN_INTEGER: std::memcpy(target->value, &t.u.i, 4); break;
    case TRN_REAL: std::memcpy(target->value, &t.u.f, 4); break;
    case TRN_FLOAT: std::memcpy(target->value, &t.u.d, 8); break;
    case TRN_DATE:
      if (t.u.p != target->value) std::memcpy(target->value, t.u.p, sizeof(trn_calendar));
      break;
    case TRN_CHAR:
      if (t.u.p != target->value) trn_strncpy(static_cast<char *>(target->value),
                                              static_cast<const char *>(t.u.p), target->length + 1);
      break;
  }
  target->indicator = 0;
  return 0;
}

trn_table_ref *table_ref(trn_statement *st, const char *name) {
  for (trn_table_ref *t = st->tables.first; t; t = t->next)
    if (trn_stricmp(t->name, name) == 0) return t;
  return nullptr;
}

// Runs `body` in a statement bracket: its changes are undone when it fails.
// End of data counts as success.
template <typename Body>
int in_statement(trn_database *db, Body body) {
  if (trn_journal_stmt_begin(db)) return trn_error();
  body();
  if (trn_error() == TRN_E_NOMORE) trn_set_error(0);
  if (trn_error()) trn_journal_stmt_undo(db);
  else trn_journal_stmt_end(db);
  return trn_error();
}

int exec_insert(trn_statement *st, trn_stmt_body *b) {
  if (!b->has_values) {
    // PENDING: the statement executor's query rows (INSERT ... SELECT).
    return trn_set_error(TRN_E_UNSUPPORTED);
  }
  trn_item_list targets = b->targets;
  if (b->target_names.count == 0) {
    trn_table_ref *t = table_ref(st, b->table);
    if (!t) return trn_set_error(TRN_E_NOTABLE);
    targets = t->items;
  }
  if (b->values.count != targets.count) return trn_set_error(TRN_E_VALUECOUNT);
  return in_statement(st->db, [&] {
    trn_cursor *c = trn_cursor_open(st->db, b->table, nullptr);
    if (!c) return;
    int i = 0;
    for (trn_expr *e = b->values.first; e && !trn_error(); e = e->next, ++i) store(e, &targets.items[i]);
    if (!trn_error() && trn_row_insert(c, &targets) == 0) ++trn_state().rows;
    int err = trn_error();
    trn_cursor_close(c);
    trn_set_error(err);
  });
}

// DELETE and UPDATE walk every row of the target table.
int exec_walk(trn_statement *st, trn_stmt_body *b) {
  if (b->where) {
    // PENDING: the expression evaluator's conditions (trn_eval_cond) select
    // the rows of DELETE and UPDATE with a WHERE clause.
    return trn_set_error(TRN_E_UNSUPPORTED);
  }
  return in_statement(st->db, [&] {
    trn_cursor *c = trn_cursor_open(st->db, b->table, nullptr);
    if (!c) return;
    while (trn_cursor_fetch(c, nullptr) == 0) {
      if (b->kind == SK_DELETE) {
        if (trn_row_delete(c)) break;
      } else {
        int i = 0;
        for (trn_assignment *a = b->assignments.first; a && !trn_error(); a = a->next, ++i)
          store(a->value, &b->targets.items[i]);
        if (trn_error() || trn_row_update(c, &b->targets)) break;
      }
      ++trn_state().rows;
    }
    int err = trn_error();
    trn_cursor_close(c);
    trn_set_error(err);
  });
}

}  // namespace

int trn_execute_body(trn_statement *st) {
  trn_stmt_body *b = st->body;
  trn_database *db = st->db;
  switch (b->kind) {
    case SK_CREATE_DB: trn_db_create(b->db_name, ""); return trn_error();
    case SK_DROP_DB:
      if (trn_db_remove(b->db_name, "") != 0 && !trn_error()) trn_set_error(TRN_E_FILE);
      return trn_error();
    case SK_CREATE_TABLE:
      if (trn_journal_commit(db)) return trn_error();
      return in_statement(db, [&] { trn_table_create(db, b->table, &b->columns, &b->constraints); });
    case SK_DROP_TABLE:
      if (trn_journal_commit(db)) return trn_error();
      if (in_statement(db, [&] { trn_table_drop(db, b->table); })) return trn_error();
      // The dropped pages may be taken by the next allocation, so the drop
      // is committed at once: a later rollback could not give them back.
      trn_journal_commit(db);
      return trn_error();
    case SK_INSERT: return exec_insert(st, b);
    case SK_DELETE: case SK_UPDATE: return exec_walk(st, b);
    default:
      // PENDING: the statement executor's SELECT (join step, DISTINCT and
      // ORDER BY through sorted temporary tables).
      return trn_set_error(TRN_E_UNSUPPORTED);
  }
}

void trn_close_cursors_of(trn_statement *st) {
  if (!st || !st->body) return;
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next)
    for (trn_from_item *f = blk->from.first; f; f = f->next)
      if (f->cursor) {
        trn_cursor_close(f->cursor);
        f->cursor = nullptr;
      }
  if (st->body->sorted) {
    trn_cursor_close(st->body->sorted);
    st->body->sorted = nullptr;
  }
}

void trn_close_statement_cursors(trn_database *db) {
  for (trn_statement *s = trn_state().stmts; s; s = s->next)
    if (s->db == db) trn_close_cursors_of(s);
}
