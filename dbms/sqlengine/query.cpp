// Rows of a query block: the filtered copies of the FROM tables,
// the nested-loop join, aggregates and groups, and SELECT DISTINCT.
//
// Grouping (GROUP BY, or a DISTINCT aggregate) first sends every joined row
// through a temporary table sorted by the GROUP BY columns and then by the
// DISTINCT aggregate's column: a join can deliver the rows of one group far
// apart, and only sorted rows make every group (and every run of equal
// DISTINCT values) whole.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbms/sqlengine/eval.h"
#include "dbms/sqlengine/external_sort.h"
#include "dbms/sqlengine/parse_tree.h"
#include "dbms/sqlengine/storage.h"

namespace {

bool is_end(int rc) { return rc == TRN_E_NOMORE; }

// Fetches the next row; 0, 6 at the end (error cleared) or another error.
int fetch(trn_cursor *c, trn_item_list *out) {
  if (!c) return TRN_E_NOMORE;
  if (trn_cursor_fetch(c, out) == 0) return 0;
  int rc = trn_error() ? trn_error() : TRN_E_NOMORE;
  if (is_end(rc)) trn_set_error(0);
  return rc;
}

void close_cursor(trn_cursor **c) {
  if (*c) {
    int err = trn_error();
    trn_cursor_close(*c);
    trn_set_error(err);
    *c = nullptr;
  }
}

// The columns of a list as an unsorted table's columns.
std::vector<trn_column_item> unsorted(const trn_item_list &l) {
  std::vector<trn_column_item> v(l.items, l.items + l.count);
  for (int i = 0; i < l.count; ++i) {
    v[size_t(i)].direction = 0;
    v[size_t(i)].position = i;
  }
  return v;
}

void mark_all_unavailable(trn_statement *st) {
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next) {
    trn_group_forget(blk);
    for (trn_from_item *f = blk->from.first; f; f = f->next) trn_from_available(f, 0);
  }
}

// Copies the rows of a FROM item's table that the WHERE condition does not
// rule out on the item's own columns.
int build_copy(trn_statement *st, trn_query_spec *q, trn_from_item *f) {
  close_cursor(&f->cursor);
  std::vector<trn_column_item> cols = unsorted(f->output);
  trn_item_list l{f->output.count, cols.data()};
  f->cursor = trn_table_temp(st->db, &l);
  if (!f->cursor) return trn_error() ? trn_error() : trn_set_error(TRN_E_SCRATCH);
  trn_cursor *base = trn_cursor_open(st->db, f->table->name, nullptr);
  if (!base) return trn_error() ? trn_error() : trn_set_error(TRN_E_NOTABLE);
  trn_from_available(f, 1);
  int rc;
  while ((rc = fetch(base, &f->output)) == 0) {
    int keep = trn_eval_cond(q->where, 1);
    if (trn_error()) break;
    if (keep != TRN_FALSE && trn_row_insert(f->cursor, &f->output)) break;
  }
  trn_from_available(f, 0);
  int err = trn_error() ? trn_error() : (is_end(rc) ? 0 : rc);
  trn_cursor_close(base);
  trn_set_error(err);
  if (!err && trn_cursor_rewind(f->cursor, 0, 0)) err = trn_error();
  return err;
}

// The FROM item of a query read in place: its table's own cursor.
int open_in_place(trn_statement *st, trn_from_item *f) {
  close_cursor(&f->cursor);
  f->cursor = trn_cursor_open(st->db, f->table->name, nullptr);
  if (!f->cursor) return trn_error() ? trn_error() : trn_set_error(TRN_E_NOTABLE);
  return 0;
}

void produce(trn_query_spec *q) {
  ++q->rows;
  int i = 0;
  for (trn_expr *e = q->select.first; e && i < q->result.count && !trn_error(); e = e->next, ++i) {
    trn_value v{};
    if (trn_eval_value(e, &v, 0, nullptr)) break;
    trn_item_store(&q->result.items[i], &v);
  }
}

// Nested loops over the FROM items, first item outermost: the next
// combination of rows for which the WHERE condition is true.
int join_next(trn_query_spec *q) {
  trn_from_item *f;
  if (!q->started) {
    q->started = 1;
    f = q->current_from = q->block->from.first;
    if (f) trn_from_available(f, 1);
  }
  f = q->current_from;
  if (!f) return TRN_E_NOMORE;
  for (;;) {
    int rc = fetch(f->cursor, &f->output);
    if (rc && !is_end(rc)) return rc;
    if (is_end(rc)) {
      trn_from_available(f, 0);
      f = q->current_from = f->prev;
      if (!f) return TRN_E_NOMORE;
      continue;
    }
    if (f->next) {
      int c = trn_eval_cond(q->where, 1);
      if (trn_error()) return trn_error();
      if (c != TRN_FALSE) {
        f = q->current_from = f->next;
        if (trn_cursor_rewind(f->cursor, 0, 0)) return trn_error();
        trn_from_available(f, 1);
      }
      continue;
    }
    int c = trn_eval_cond(q->where, 0);
    if (trn_error()) return trn_error();
    if (c == TRN_TRUE) return 0;
  }
}

bool aggregate_query(const trn_query_spec *q) { return q->block->aggregates.count > 0 || q->having; }

bool has_distinct_aggregate(const trn_query_block *blk) {
  for (const trn_aggregate *a = blk->aggregates.first; a; a = a->next)
    if (a->distinct) return true;
  return false;
}

// Evaluates HAVING over the finished group and produces the row when it holds.
int finish_group(trn_query_spec *q) {
  if (trn_aggs_finish(&q->block->aggregates)) return trn_error();
  int h = trn_eval_cond(q->having, 0);
  if (trn_error()) return trn_error();
  if (h != TRN_TRUE) return TRN_E_ENDGROUP;
  produce(q);
  return trn_error();
}

// ---- grouping table

// Its columns: every column of the block's FROM items that a column
// reference reads, keyed by the GROUP BY columns, then the DISTINCT
// aggregate's column. The table node over it has one binding per column,
// carrying the FROM item's binding; the values share their buffers.
int group_columns(trn_query_spec *q) {
  if (q->group_node) return 0;
  trn_query_block *blk = q->block;
  std::vector<trn_binding *> used;
  for (trn_from_item *f = blk->from.first; f; f = f->next)
    for (trn_binding *b = f->bindings.first; b; b = b->next)
      if (b->used || b->group_by) used.push_back(b);
  int n = int(used.size());
  if (n == 0) {
    // Only COUNT(*) and the like: one column keeps the rows countable.
    if (!blk->from.first || !blk->from.first->bindings.first) return trn_set_error(TRN_E_COLTYPE);
    used.push_back(blk->from.first->bindings.first);
    n = 1;
  }
  auto *items = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item) * size_t(n)));
  auto *node = trn_new<trn_from_item>();
  if (!items || !node) return trn_error();
  for (int i = 0; i < n; ++i) {
    items[i] = *used[size_t(i)]->item;
    std::snprintf(items[i].name, sizeof items[i].name, "g%d", i);
    items[i].direction = 0;
    items[i].position = -1;
    items[i].not_null = 0;
    auto *b = trn_new<trn_binding>();
    if (!b) return trn_error();
    b->item = &items[i];
    b->source = used[size_t(i)];
    b->group_by = b->source->group_by;
    node->bindings.append(b);
  }
  int position = 0;
  auto key = [&](const trn_binding *source) {
    for (int i = 0; i < n; ++i)
      if (used[size_t(i)] == source && items[i].position < 0) {
        items[i].direction = 1;
        items[i].position = position++;
      }
  };
  for (trn_colref *r = blk->colrefs.first; r; r = r->next)
    if (r->group_by && r->local && r->binding) key(r->binding);
  for (trn_aggregate *a = blk->aggregates.first; a; a = a->next)
    if (a->distinct && a->arg && a->arg->kind == TK_COLREF) {
      auto *r = static_cast<trn_colref *>(a->arg->payload);
      if (r->local && r->binding) key(r->binding);
    }
  for (int i = 0; i < n; ++i)
    if (items[i].position < 0) items[i].position = position++;
  q->group_items = trn_item_list{n, items};
  trn_name_copy(node->corr, "@group");
  node->output = q->group_items;
  q->group_node = node;
  return 0;
}

void group_row_out(trn_query_spec *q) {
  for (trn_binding *b = q->group_node->bindings.first; b; b = b->next) b->item->indicator = b->source->item->indicator;
}

// Fills the grouping table with the joined rows and opens its walk at the
// first group.
int build_group_table(trn_statement *st, trn_query_spec *q) {
  if (group_columns(q)) return trn_error();
  q->group_table = trn_table_temp(st->db, &q->group_items);
  if (!q->group_table) return trn_error() ? trn_error() : trn_set_error(TRN_E_SCRATCH);
  int rc;
  while ((rc = join_next(q)) == 0) {
    group_row_out(q);
    if (trn_row_insert(q->group_table, &q->group_items)) return trn_error();
  }
  if (!is_end(rc)) return rc;
  if (trn_cursor_rewind(q->group_table, 0, 0)) return trn_error();
  trn_from_item *node = q->group_node;
  node->cursor = q->group_table;
  node->group_start = trn_pos_save(node->cursor);
  if (!node->group_start) return trn_set_error(TRN_E_NOMEM);
  q->current_from = node;
  return 0;
}

void columns_available(trn_query_spec *q, bool group_only) {
  for (trn_from_item *f = q->block->from.first; f; f = f->next)
    for (trn_binding *b = f->bindings.first; b; b = b->next) b->not_available = group_only && !b->group_by;
}

// The join step over the grouping table: the rows of one group feed the
// aggregates, and the group's row is produced when HAVING holds. Without
// GROUP BY (a DISTINCT aggregate alone) the table is one group, which
// gives its row even when there are no rows.
int group_walk(trn_query_spec *q) {
  trn_query_block *blk = q->block;
  trn_from_item *node = q->group_node;
  bool grouping = trn_group_any(&blk->from);
  for (;;) {
    if (!q->current_from) return TRN_E_NOMORE;
    trn_aggs_reset(&blk->aggregates);
    columns_available(q, false);
    long taken = 0;
    int rc;
    while ((rc = trn_group_fetch(node)) == 0) {
      ++taken;
      if (trn_aggs_accumulate(&blk->aggregates)) return trn_error();
    }
    if (is_end(rc)) {
      q->current_from = nullptr;
      if (grouping && taken == 0) return TRN_E_NOMORE;
      columns_available(q, true);
      rc = finish_group(q);
      return rc == TRN_E_ENDGROUP ? TRN_E_NOMORE : rc;
    }
    if (rc != TRN_E_ENDGROUP) return rc;
    bool produced = false;
    if (taken > 0) {
      columns_available(q, true);
      rc = finish_group(q);
      if (rc && rc != TRN_E_ENDGROUP) return rc;
      produced = rc == 0;
    }
    rc = trn_group_next(q);
    if (is_end(rc)) {
      q->current_from = nullptr;
      return produced ? 0 : TRN_E_NOMORE;
    }
    if (rc) return rc;
    if (produced) return 0;
  }
}

// The rows of a plain aggregate read in place, taken as the query opens: a
// fault of the WHERE condition is the statement's, as when the copy was
// made then; one of the aggregates waits for the first fetch, as it would
// have without the copy gone.
int take_early(trn_query_spec *q) {
  trn_aggs_reset(&q->block->aggregates);
  int rc, failed = 0;
  while ((rc = join_next(q)) == 0)
    if (!failed && trn_aggs_accumulate(&q->block->aggregates)) {
      failed = trn_error();
      trn_set_error(0);
    }
  if (!is_end(rc)) return rc;
  q->taken_early = 1;
  q->early_rc = failed;
  return 0;
}

// The next row without DISTINCT.
int plain_next(trn_query_spec *q) {
  if (q->finished) return TRN_E_NOMORE;
  if (q->grouped) return group_walk(q);
  if (aggregate_query(q)) {
    trn_query_block *blk = q->block;
    int rc;
    if (q->taken_early) {
      q->taken_early = 0;
      if (q->early_rc) return trn_set_error(q->early_rc);
      rc = TRN_E_NOMORE;
    } else {
      trn_aggs_reset(&blk->aggregates);
      while ((rc = join_next(q)) == 0)
        if (trn_aggs_accumulate(&blk->aggregates)) return trn_error();
    }
    if (!is_end(rc)) return rc;
    q->finished = 1;
    columns_available(q, true);
    rc = finish_group(q);
    return rc == TRN_E_ENDGROUP ? TRN_E_NOMORE : rc;
  }
  int rc = join_next(q);
  if (rc) return rc;
  produce(q);
  return trn_error();
}

int distinct_columns(trn_query_spec *q) {
  if (q->distinct_items.count > 0) return 0;
  int n = q->result.count;
  auto *items = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item) * size_t(n ? n : 1)));
  auto *prev = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item) * size_t(n ? n : 1)));
  if (!items || !prev) return trn_error();
  for (int i = 0; i < n; ++i) {
    items[i] = q->result.items[i];
    items[i].direction = 1;
    items[i].position = i;
    prev[i] = q->result.items[i];
    prev[i].value = trn_mem_alloc(size_t(prev[i].length) + 1);
    if (!prev[i].value) return trn_error();
  }
  q->distinct_items = trn_item_list{n, items};
  q->previous_row = trn_item_list{n, prev};
  return 0;
}

int build_distinct_table(trn_statement *st, trn_query_spec *q) {
  if (distinct_columns(q)) return trn_error();
  q->distinct_table = trn_table_temp(st->db, &q->distinct_items);
  if (!q->distinct_table) return trn_error() ? trn_error() : trn_set_error(TRN_E_SCRATCH);
  int rc;
  while ((rc = plain_next(q)) == 0) {
    for (int i = 0; i < q->result.count; ++i) q->distinct_items.items[i].indicator = q->result.items[i].indicator;
    if (trn_row_insert(q->distinct_table, &q->distinct_items)) return trn_error();
  }
  if (!is_end(rc)) return rc;
  if (trn_cursor_rewind(q->distinct_table, 0, 0)) return trn_error();
  return 0;
}

bool same_row(const trn_item_list &a, const trn_item_list &b) {
  for (int i = 0; i < a.count; ++i) {
    const trn_column_item &x = a.items[i], &y = b.items[i];
    if (x.indicator != y.indicator) return false;
    if (x.indicator == -1) continue;
    trn_value u{}, v{};
    trn_item_value(&x, &u);
    trn_item_value(&y, &v);
    if (trn_value_compare(&u, &v) != 0) return false;
  }
  return true;
}

int distinct_next(trn_query_spec *q) {
  for (;;) {
    int rc = fetch(q->distinct_table, &q->distinct_items);
    if (rc) return rc;
    for (int i = 0; i < q->result.count; ++i) q->result.items[i].indicator = q->distinct_items.items[i].indicator;
    if (q->have_previous && same_row(q->result, q->previous_row)) continue;
    for (int i = 0; i < q->result.count; ++i) {
      trn_column_item &p = q->previous_row.items[i];
      p.indicator = q->result.items[i].indicator;
      std::memcpy(p.value, q->result.items[i].value, size_t(p.length) + 1);
    }
    q->have_previous = 1;
    return 0;
  }
}

}  // namespace

void trn_from_available(trn_from_item *f, int available) {
  for (trn_binding *b = f->bindings.first; b; b = b->next) b->not_available = available ? 0 : 1;
}

int trn_query_copies(trn_statement *st) {
  mark_all_unavailable(st);
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next)
    for (trn_colref *r = blk->colrefs.first; r; r = r->next)
      if (r->binding) r->binding->used = 1;
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next) {
    if (!blk->spec) continue;
    for (trn_from_item *f = blk->from.first; f; f = f->next)
      if (blk->spec->in_place ? open_in_place(st, f) : build_copy(st, blk->spec, f)) return trn_error();
  }
  return 0;
}

bool trn_query_reads_whole(const trn_query_spec *q, bool sorted) {
  const trn_query_block *blk = q->block;
  if (!blk || !blk->from.first || blk->from.first->next) return false;
  return sorted || q->distinct || aggregate_query(q) || trn_group_any(&blk->from) || has_distinct_aggregate(blk);
}

void trn_query_release_in_place(trn_query_spec *q) {
  if (q->in_place && q->block) close_cursor(&q->block->from.first->cursor);
}

int trn_query_open(trn_statement *st, trn_query_spec *q) {
  trn_query_block *blk = q->block;
  trn_query_close(q);
  for (trn_from_item *f = blk->from.first; f; f = f->next) {
    trn_from_available(f, 0);
    if (!f->cursor) return trn_set_error(TRN_E_NOSTREAM);
    if (trn_cursor_rewind(f->cursor, 0, 0)) return trn_error();
  }
  trn_group_forget(blk);
  q->current_from = blk->from.first;
  q->started = 0;
  q->finished = 0;
  q->rows = 0;
  q->have_previous = 0;
  q->grouped = trn_group_any(&blk->from) || has_distinct_aggregate(blk);
  q->taken_early = 0;
  if (q->grouped && build_group_table(st, q)) return trn_error();
  if (q->in_place && !q->grouped && aggregate_query(q) && take_early(q)) return trn_error();
  if (q->distinct && build_distinct_table(st, q)) return trn_error();
  return 0;
}

int trn_query_next(trn_statement *st, trn_query_spec *q, trn_cursor *ready) {
  if (ready) return fetch(ready, &q->result);
  if (q->distinct) return q->distinct_table ? distinct_next(q) : TRN_E_NOMORE;
  return plain_next(q);
}

void trn_query_close(trn_query_spec *q) {
  if (q->group_node) {
    trn_group_clear(q->group_node);
    q->group_node->cursor = nullptr;
  }
  close_cursor(&q->group_table);
  close_cursor(&q->distinct_table);
  q->finished = 1;
}
