// Statement execution for CREATE and DROP DATABASE, CREATE and DROP TABLE,
// INSERT ... VALUES, UPDATE and DELETE, each write inside the journal's
// statement bracket so that a failing statement leaves nothing behind.
#include "dbms/sqlengine/execute.h"

#include <cstring>

#include "dbms/sqlengine/eval.h"
#include "dbms/sqlengine/storage.h"

namespace {

// Stores the value of `e` into a target item; NULL sets the indicator.
int store(trn_expr *e, trn_column_item *target) {
  trn_value v{};
  if (trn_eval_value(e, &v, 0, nullptr)) return trn_error();
  return trn_item_store(target, &v);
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

// Inserts the rows of the statement's query into the targets.
void insert_query_rows(trn_statement *st, trn_stmt_body *b, trn_cursor *c, trn_item_list &targets) {
  trn_query_spec *q = b->query_spec;
  if (trn_query_open(st, q)) return;
  int rc;
  while ((rc = trn_query_next(st, q, nullptr)) == 0) {
    for (int i = 0; i < targets.count && !trn_error(); ++i) {
      trn_value v{};
      trn_item_value(&q->result.items[i], &v);
      trn_item_store(&targets.items[i], &v);
    }
    if (trn_error() || trn_row_insert(c, &targets)) return;
    ++trn_state().rows;
  }
  trn_query_close(q);
  if (rc != TRN_E_NOMORE) trn_set_error(rc);
}

int exec_insert(trn_statement *st, trn_stmt_body *b) {
  trn_item_list targets = b->targets;
  if (b->target_names.count == 0) {
    trn_table_ref *t = table_ref(st, b->table);
    if (!t) return trn_set_error(TRN_E_NOTABLE);
    targets = t->items;
  }
  if (b->has_values && b->values.count != targets.count) return trn_set_error(TRN_E_VALUECOUNT);
  if (!b->has_values) {
    if (!b->query_spec) return trn_set_error(TRN_E_SYNTAX);
    if (b->query_spec->result.count != targets.count) return trn_set_error(TRN_E_COLCOUNT);
  }
  return in_statement(st->db, [&] {
    // The query reads filtered copies made before the first insert, so it
    // never sees the rows it adds.
    if (!b->has_values && trn_query_copies(st)) return;
    trn_cursor *c = trn_cursor_open(st->db, b->table, nullptr);
    if (!c) return;
    if (b->has_values) {
      int i = 0;
      for (trn_expr *e = b->values.first; e && !trn_error(); e = e->next, ++i) store(e, &targets.items[i]);
      if (!trn_error() && trn_row_insert(c, &targets) == 0) ++trn_state().rows;
    } else {
      insert_query_rows(st, b, c, targets);
    }
    int err = trn_error();
    trn_cursor_close(c);
    trn_set_error(err);
  });
}

// DELETE and UPDATE walk every row of the target table and change those
// for which the WHERE condition is true.
int exec_walk(trn_statement *st, trn_stmt_body *b) {
  return in_statement(st->db, [&] {
    if (trn_query_copies(st)) return;
    trn_cursor *c = trn_cursor_open(st->db, b->table, nullptr);
    if (!c) return;
    trn_from_item *target = b->block ? b->block->from.first : nullptr;
    trn_item_list *row = target ? &target->output : nullptr;
    if (target) trn_from_available(target, 1);
    while (trn_cursor_fetch(c, row) == 0) {
      int cond = trn_eval_cond(b->where, 0);
      if (trn_error()) break;
      if (cond != TRN_TRUE) continue;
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
    if (target) trn_from_available(target, 0);
    int err = trn_error();
    trn_cursor_close(c);
    trn_set_error(err);
  });
}

// SELECT: the query is opened here and read by fetch; with ORDER BY its
// rows are first sorted into a temporary table.
int exec_select(trn_statement *st, trn_stmt_body *b) {
  if (b->query->kind != QK_SPEC) return trn_set_error(TRN_E_UNSUPPORTED);
  trn_query_spec *q = b->query->spec;
  q->in_place = trn_query_reads_whole(q, b->order.count > 0) ? 1 : 0;
  if (trn_query_copies(st) || trn_query_open(st, q)) return trn_error();
  if (b->order.count == 0) {
    trn_query_release_in_place(q);
    return 0;
  }
  b->sorted = trn_table_temp(st->db, &b->result);
  if (!b->sorted) return trn_error() ? trn_error() : trn_set_error(TRN_E_SCRATCH);
  int rc;
  while ((rc = trn_query_next(st, q, nullptr)) == 0)
    if (trn_row_insert(b->sorted, &b->result)) return trn_error();
  if (rc != TRN_E_NOMORE) return trn_set_error(rc);
  trn_set_error(0);
  trn_query_close(q);
  trn_query_release_in_place(q);
  if (trn_cursor_rewind(b->sorted, 0, 0)) return trn_error();
  return 0;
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
      // The dropped pages stay off the free list's reuse until the
      // transaction ends, so a rollback gives the table back whole.
      if (trn_journal_commit(db)) return trn_error();
      return in_statement(db, [&] { trn_table_drop(db, b->table); });
    case SK_INSERT: return exec_insert(st, b);
    case SK_DELETE: case SK_UPDATE: return exec_walk(st, b);
    case SK_SELECT: return exec_select(st, b);
    default: return trn_set_error(TRN_E_UNSUPPORTED);
  }
}

void trn_close_cursors_of(trn_statement *st) {
  if (!st || !st->body) return;
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next) {
    if (blk->spec) trn_query_close(blk->spec);
    if (blk->spec) trn_subquery_forget(blk->spec);
    for (trn_from_item *f = blk->from.first; f; f = f->next)
      if (f->cursor) {
        trn_cursor_close(f->cursor);
        f->cursor = nullptr;
      }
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
