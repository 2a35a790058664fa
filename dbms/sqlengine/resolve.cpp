// Name resolution at prepare: tables get their columns from the catalog,
// FROM items their own copies and bindings, column references their
// bindings, and a SELECT its described result columns and ORDER BY keys.
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbms/sqlengine/eval.h"
#include "dbms/sqlengine/parse_tree.h"

namespace {

// Each copied item gets a value buffer of its own, length + 1 bytes, so two holders of the same
// columns do not write into each other's values. An empty list still allocates room for one item.
bool copy_items(const trn_item_list &from, trn_item_list *to) {
  int n = from.count;
  to->items = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item) * size_t(n ? n : 1)));
  if (!to->items) return false;
  to->count = n;
  for (int i = 0; i < n; ++i) {
    to->items[i] = from.items[i];
    to->items[i].value = trn_mem_alloc(size_t(from.items[i].length) + 1);
    if (!to->items[i].value) return false;
  }
  return true;
}

// The catalog describes the columns into a scratch list, and copy_items then makes the copy the
// table keeps. An error already set is passed on; TRN_E_NOTABLE is used when there is none.
int load_table(trn_statement *st, trn_table_ref *t) {
  int n = trn_table_ncols(st->db, t->name);
  if (n < 0) return trn_error() ? trn_error() : trn_set_error(TRN_E_NOTABLE);
  trn_item_list raw{};
  raw.items = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item) * size_t(n ? n : 1)));
  if (!raw.items) return trn_error();
  raw.count = n;
  if (trn_table_describe(st->db, t->name, &raw) != 0)
    return trn_error() ? trn_error() : trn_set_error(TRN_E_NOTABLE);
  if (!copy_items(raw, &t->items)) return trn_error();
  t->ncols = t->items.count;
  return 0;
}

// Each FROM item owns its columns, so a table listed twice has separate values and grouping marks
// per use. The bindings point into f->output.items: that array must not move once they exist.
int prepare_from(trn_from_item *f) {
  if (!copy_items(f->table->items, &f->output)) return trn_error();
  for (int i = 0; i < f->output.count; ++i) {
    auto *b = trn_new<trn_binding>();
    if (!b) return trn_error();
    b->item = &f->output.items[i];
    f->bindings.append(b);
  }
  return 0;
}

// Turns the star into column references in FROM order, then column order. With two or more FROM
// items they carry the item's corr: for t1(a) and t2(a), a plain a would match twice in
// bind_colref and fail as ambiguous.
int expand_star(trn_statement *st, trn_query_block *blk) {
  trn_query_spec *q = blk->spec;
  trn_query_block *saved = st->current_block;
  st->current_block = blk;
  bool qualify = blk->from.count >= 2;
  for (trn_from_item *f = blk->from.first; f; f = f->next)
    for (int i = 0; i < f->output.count; ++i) {
      trn_expr *e = trn_colref_node(trn_colref_get(f->output.items[i].name, qualify ? f->corr : ""));
      if (!e) break;
      q->select.append(e);
    }
  st->current_block = saved;
  if (trn_error()) return trn_error();
  int n = q->select.count;
  // The items must start out zeroed: type_results reads value before setting it, and order_by
  // takes direction 0 to mean not yet ordered.
  q->result.items = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item) * size_t(n ? n : 1)));
  if (!q->result.items) return trn_error();
  q->result.count = n;
  return 0;
}

// Searches the reference's own block first, then outwards, and stops at the first block with a
// match, so an inner column hides an outer one of the same name. Two matches are ambiguous only
// within one block.
int bind_colref(trn_query_block *own, trn_colref *r) {
  for (trn_query_block *blk = own; blk; blk = blk->enclosing) {
    trn_binding *match = nullptr;
    trn_from_item *match_from = nullptr;
    int matches = 0;
    for (trn_from_item *f = blk->from.first; f; f = f->next) {
      if (r->qualifier[0] && trn_stricmp(r->qualifier, f->corr) != 0) continue;
      for (trn_binding *b = f->bindings.first; b; b = b->next)
        if (trn_stricmp(r->name, b->item->name) == 0) {
          ++matches;
          match = b;
          match_from = f;
        }
    }
    if (matches > 1) return trn_set_error(TRN_E_AMBIGUOUS);
    if (matches == 1) {
      r->binding = match;
      // With block A around B around C, a reference in C to a column of A is not local and marks C
      // and B as correlated, but not A.
      r->local = blk == own ? 1 : 0;
      // The blocks from this one out to the one whose column it reads give
      // rows that depend on the rows around them.
      for (trn_query_block *b = own; b && b != blk; b = b->enclosing) b->correlated = 1;
      // A grouped column becomes an ascending sort key of its FROM item, numbered in binding
      // order: if b is bound before a, b gets position 0 and a position 1. The mark on the binding
      // keeps a repeated column from taking a second number.
      if (r->local && r->group_by && !match->group_by) {
        match->group_by = 1;
        match->item->direction = 1;
        match->item->position = match_from->sort_keys++;
      }
      return 0;
    }
  }
  return trn_set_error_on(TRN_E_NOCOLUMN, r->name);
}

// Result columns of one query block: named "@" and their position, typed
// and sized by evaluating the expression for its type only. A value buffer
// grows when a retyping makes the column longer.
int type_results(trn_query_spec *q) {
  int i = 0;
  for (trn_expr *e = q->select.first; e && i < q->result.count; e = e->next, ++i) {
    trn_column_item &it = q->result.items[i];
    std::snprintf(it.name, sizeof it.name, "@%06d", i);
    trn_value v{};
    if (trn_eval_value(e, &v, 1, nullptr)) return trn_error();
    // A missing buffer counts as length -1, so even a result of length 0 gets its one byte. Going
    // from length 4 to 10 allocates 11 bytes; going from 4 to 3 keeps the buffer.
    int old_length = it.value ? it.length : -1;
    it.type = v.type;
    it.length = v.length > 0 ? v.length : 0;
    if (it.type == TRN_FLOAT && it.length < 8) it.length = 8;
    if (it.length > old_length) {
      it.value = trn_mem_alloc(size_t(it.length) + 1);
      if (!it.value) return trn_error();
    }
  }
  return 0;
}

// Walks the union tree left to right. A count of -1 means no branch has been seen yet: the
// leftmost one fixes the number of columns and later ones must match it. Type, length and name are
// overwritten by each branch, so the last one decides them.
int describe_branches(trn_query_expr *q, trn_item_list *described, int *count) {
  if (q->kind == QK_UNION) {
    if (int rc = describe_branches(q->left, described, count)) return rc;
    return describe_branches(q->right, described, count);
  }
  trn_query_spec *s = q->spec;
  if (*count < 0) {
    *count = s->result.count;
    described->items = static_cast<trn_column_item *>(
        trn_mem_alloc(sizeof(trn_column_item) * size_t(*count ? *count : 1)));
    if (!described->items) return trn_error();
    described->count = *count;
  } else if (s->result.count != *count) {
    return trn_set_error(TRN_E_COLCOUNT);
  }
  int i = 0;
  for (trn_expr *e = s->select.first; e && i < *count; e = e->next, ++i) {
    trn_column_item &d = described->items[i];
    d.type = s->result.items[i].type;
    d.length = s->result.items[i].length;
    d.name[0] = '\0';
    if (e->kind == TK_COLREF) trn_name_copy(d.name, static_cast<trn_colref *>(e->payload)->name);
  }
  return 0;
}

trn_query_spec *first_spec(trn_query_expr *q) {
  while (q->kind == QK_UNION) q = q->left;
  return q->spec;
}

// Gives the result columns a complete order: ORDER BY columns first, the rest behind them in
// select order with direction 0. For columns a, b, c and ORDER BY c DESC, c gets position 0 and
// direction -1, a position 1, b position 2.
int order_by(trn_stmt_body *b) {
  trn_item_list &res = b->result;
  int position = 0;
  for (trn_sort_item *s = b->order.first; s; s = s->next) {
    int index = -1;
    if (s->ref) {
      for (int i = 0; i < b->described.count; ++i)
        if (trn_strcmp(b->described.items[i].name, s->ref->name) == 0) {
          index = i;
          break;
        }
    } else if (s->column >= 1 && s->column <= res.count) {
      index = s->column - 1;
    }
    if (index < 0) return trn_set_error_on(TRN_E_NOCOLUMN, s->ref ? s->ref->name : "");
    // The column already has a direction, as in ORDER BY a, 1 where a is the first column.
    if (res.items[index].direction != 0) return trn_set_error(TRN_E_AMBIGUOUS);
    res.items[index].direction = s->ascending ? 1 : -1;
    res.items[index].position = position++;
  }
  for (int i = 0; i < res.count; ++i)
    if (res.items[i].direction == 0) res.items[i].position = position++;
  return 0;
}

int resolve_select(trn_stmt_body *b) {
  int count = -1;
  if (int rc = describe_branches(b->query, &b->described, &count)) return rc;
  b->result = first_spec(b->query)->result;
  return order_by(b);
}

trn_table_ref *find_table(trn_statement *st, const char *name) {
  for (trn_table_ref *t = st->tables.first; t; t = t->next)
    if (trn_stricmp(t->name, name) == 0) return t;
  return nullptr;
}

// INSERT and UPDATE targets: existing columns, each named once.
int resolve_targets(trn_statement *st, trn_stmt_body *b) {
  trn_table_ref *t = find_table(st, b->table);
  if (!t) return trn_set_error_on(TRN_E_NOTABLE, b->table);
  int n = b->kind == SK_INSERT ? b->target_names.count : b->assignments.count;
  b->targets.items = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item) * size_t(n ? n : 1)));
  if (!b->targets.items) return trn_error();
  b->targets.count = n;
  // INSERT walks target_names and UPDATE walks assignments. The other list may be empty, so each
  // pointer advances only while it is set.
  trn_name *name = b->target_names.first;
  trn_assignment *as = b->assignments.first;
  for (int i = 0; i < n; ++i) {
    const char *col = b->kind == SK_INSERT ? name->name : as->name;
    const trn_column_item *c = nullptr;
    for (int k = 0; k < t->items.count && !c; ++k)
      if (trn_stricmp(t->items.items[k].name, col) == 0) c = &t->items.items[k];
    if (!c) return trn_set_error_on(TRN_E_NOCOLUMN, col);
    for (int j = 0; j < i; ++j)
      if (trn_stricmp(b->targets.items[j].name, col) == 0) return trn_set_error(TRN_E_DUPTARGET);
    trn_column_item &it = b->targets.items[i];
    trn_name_copy(it.name, c->name);
    it.type = c->type;
    it.length = c->length;
    it.value = trn_mem_alloc(size_t(c->length) + 1);
    if (!it.value) return trn_error();
    if (name) name = name->next;
    if (as) as = as->next;
  }
  return 0;
}

}  // namespace

int trn_type_results(trn_statement *st) {
  // Inner blocks first: a scalar subquery's column types its user. (Run at
  // every execute: a statement of few blocks lists them on the stack.)
  trn_query_block *few[16];
  std::vector<trn_query_block *> many;
  trn_query_block **blocks = few;
  int n = 0;
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next) ++n;
  if (n > 16) {
    many.resize(size_t(n));
    blocks = many.data();
  }
  n = 0;
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next) blocks[n++] = blk;
  // The list links forward only, hence the array, which is read from its end. Blocks without a
  // spec have no result columns.
  while (n-- > 0)
    if (blocks[n]->spec && type_results(blocks[n]->spec)) return trn_error();
  return 0;
}

// The order of the passes matters. FROM items copy what load_table fetched, star expansion reads
// those copies and makes new references, binding needs the FROM items of enclosing blocks too, and
// typing evaluates bound references. ORDER BY then works on the typed results.
int trn_resolve_names(trn_statement *st) {
  trn_stmt_body *b = st->body;
  if (b->kind != SK_CREATE_TABLE)
    for (trn_table_ref *t = st->tables.first; t; t = t->next)
      if (int rc = load_table(st, t)) return rc;
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next)
    for (trn_from_item *f = blk->from.first; f; f = f->next)
      if (int rc = prepare_from(f)) return rc;
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next)
    if (blk->spec && blk->spec->star)
      if (int rc = expand_star(st, blk)) return rc;
  for (trn_query_block *blk = st->blocks.first; blk; blk = blk->next)
    for (trn_colref *r = blk->colrefs.first; r; r = r->next)
      if (int rc = bind_colref(blk, r)) return rc;
  if (trn_type_results(st)) return trn_error();
  if (b->kind == SK_SELECT) return resolve_select(b);
  if (b->kind == SK_UPDATE || (b->kind == SK_INSERT && b->target_names.count > 0))
    return resolve_targets(st, b);
  return 0;
}
