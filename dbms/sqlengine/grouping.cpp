// Grouping: the walk over a table node's rows one group at a time. Saved
// cursor positions mark where the current group starts and, once a row of
// another group has been read, where the next group begins (the
// look-ahead), so the walk can step back onto it.
//
// The executor runs this walk over one node, its grouping table: the joined
// rows sorted by the GROUP BY columns, so that every group arrives whole.
// Each column of that table carries a FROM item's column (its source); the
// group's saved values live on the source, where column references read.
#include <cstring>

#include "dbms/sqlengine/eval.h"
#include "dbms/sqlengine/external_sort.h"
#include "dbms/sqlengine/storage.h"

namespace {

// The binding whose value a node's column stands for.
trn_binding *carrier(trn_binding *b) { return b->source ? b->source : b; }

size_t value_bytes(const trn_column_item *it) {
  switch (it->type) {
    case TRN_SMALLINT: case TRN_INTEGER: case TRN_REAL: return 4;
    case TRN_FLOAT: return 8;
    case TRN_DATE: return sizeof(trn_calendar);
    default: return 0;
  }
}

// A value of the current row equals the group's saved one: the same
// indicator, NULLs alike, and an equal value (strings by comparison,
// floating values by value so that the sort's equal keys stay one group,
// others byte for byte).
bool same_as_saved(const trn_column_item *x, const trn_column_item *y) {
  if (x->indicator != y->indicator) return false;
  if (x->indicator == -1) return true;
  if (!x->value || !y->value) return x->value == y->value;
  switch (x->type) {
    case TRN_CHAR:
      return std::strcmp(static_cast<const char *>(x->value), static_cast<const char *>(y->value)) == 0;
    case TRN_REAL: case TRN_FLOAT: {
      trn_value a{}, b{};
      trn_item_value(x, &a);
      trn_item_value(y, &b);
      return trn_value_compare(&a, &b) == 0;
    }
    default: return std::memcmp(x->value, y->value, value_bytes(x)) == 0;
  }
}

// Saves the node's GROUP BY values of the current row as the group's.
int save_group(trn_from_item *node) {
  for (trn_binding *b = node->bindings.first; b; b = b->next) {
    if (!b->group_by) continue;
    trn_binding *t = carrier(b);
    const trn_column_item *src = t->item;
    if (!t->group_copy) {
      t->group_copy = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item)));
      if (!t->group_copy) return trn_error();
      *t->group_copy = *src;
      t->group_copy->value = trn_mem_alloc(size_t(src->length) + 1);
      if (!t->group_copy->value) return trn_error();
    }
    t->group_copy->indicator = src->indicator;
    if (src->value) std::memcpy(t->group_copy->value, src->value, size_t(src->length) + 1);
    t->group_saved = 1;
  }
  return 0;
}

void forget_group(trn_from_item *node) {
  for (trn_binding *b = node->bindings.first; b; b = b->next) carrier(b)->group_saved = 0;
}

void node_available(trn_from_item *node, int available) {
  for (trn_binding *b = node->bindings.first; b; b = b->next) carrier(b)->not_available = available ? 0 : 1;
}

// Reads the cursor's next row into the node's output list and passes the
// indicators on to the columns it carries (the values share their buffers).
int node_fetch(trn_from_item *node) {
  if (!node->cursor) return trn_set_error(TRN_E_NOSTREAM);
  if (trn_cursor_fetch(node->cursor, &node->output) != 0) {
    int rc = trn_error() ? trn_error() : TRN_E_NOMORE;
    if (rc == TRN_E_NOMORE) trn_set_error(0);
    return rc;
  }
  for (trn_binding *b = node->bindings.first; b; b = b->next)
    if (b->source) b->source->item->indicator = b->item->indicator;
  return 0;
}

void free_position(trn_saved_pos **p) {
  trn_pos_free(*p);
  *p = nullptr;
}

}  // namespace

int trn_group_any(const trn_list<trn_from_item> *from) {
  for (const trn_from_item *f = from->first; f; f = f->next)
    for (const trn_binding *b = f->bindings.first; b; b = b->next)
      if (b->group_by) return 1;
  return 0;
}

int trn_group_same(trn_from_item *node) {
  for (trn_binding *b = node->bindings.first; b; b = b->next)
    if (b->group_by && !carrier(b)->group_saved) return save_group(node) ? 0 : 1;
  for (trn_binding *b = node->bindings.first; b; b = b->next) {
    if (!b->group_by) continue;
    const trn_binding *t = carrier(b);
    if (!same_as_saved(t->item, t->group_copy)) return 0;
  }
  return 1;
}

int trn_group_fetch(trn_from_item *node) {
  // Back on the look-ahead: the group has ended.
  if (node->look_ahead && trn_pos_is_current(node->look_ahead)) return TRN_E_ENDGROUP;
  node->at_group_start = trn_pos_is_current(node->group_start);
  trn_saved_pos *candidate = nullptr;
  if (!node->look_ahead) {
    candidate = trn_pos_save(node->cursor);
    if (!candidate) return trn_set_error(TRN_E_NOMEM);
  }
  int rc = node_fetch(node);
  if (rc == TRN_E_NOMORE && candidate) {
    node->look_ahead = candidate;
    node->end_of_table = 1;
    return rc;
  }
  if (rc) {
    trn_pos_free(candidate);
    return rc;
  }
  int same = trn_group_same(node);
  if (trn_error()) {
    trn_pos_free(candidate);
    return trn_error();
  }
  if (same) {
    trn_pos_free(candidate);
    return 0;
  }
  if (candidate) node->look_ahead = candidate;
  return TRN_E_ENDGROUP;
}

int trn_group_next(trn_query_spec *select) {
  trn_from_item *outermost = select->group_node;
  if (!outermost) return TRN_E_NOMORE;
  trn_from_item *innermost = outermost;
  while (innermost->next) innermost = innermost->next;
  // From the innermost node outwards, read on to the next group; the first
  // node whose table has not ended moves, and with none there is no group.
  trn_from_item *node = nullptr;
  for (trn_from_item *n = innermost; n && !node; n = n->prev) {
    while (!n->look_ahead) {
      int rc = trn_group_fetch(n);
      if (rc != 0 && rc != TRN_E_NOMORE && rc != TRN_E_ENDGROUP) return rc;
    }
    if (!n->end_of_table) node = n;
  }
  if (!node) return TRN_E_NOMORE;
  // Its next group starts at the look-ahead; its group values go.
  free_position(&node->group_start);
  node->group_start = node->look_ahead;
  node->look_ahead = nullptr;
  trn_pos_restore(node->group_start);
  forget_group(node);
  // The nodes inside it start over, from a new group start unless they
  // stand at the start of their group already.
  for (trn_from_item *n = node->next; n; n = n->next) {
    if (trn_cursor_rewind(n->cursor, 0, 0)) return trn_error();
    if (trn_pos_is_current(n->group_start) && n->at_group_start) continue;
    forget_group(n);
    n->end_of_table = 0;
    free_position(&n->look_ahead);
    free_position(&n->group_start);
    n->group_start = trn_pos_save(n->cursor);
    if (!n->group_start) return trn_set_error(TRN_E_NOMEM);
    node_available(n, 0);
  }
  // The nodes outside it go back to the first row of their group.
  for (trn_from_item *n = node->prev; n; n = n->prev) {
    if (n->at_group_start) continue;
    trn_pos_restore(n->group_start);
    int rc = trn_group_fetch(n);
    if (rc != 0 && rc != TRN_E_NOMORE && rc != TRN_E_ENDGROUP) return rc;
  }
  return 0;
}

void trn_group_forget(trn_query_block *blk) {
  for (trn_from_item *f = blk->from.first; f; f = f->next)
    for (trn_binding *b = f->bindings.first; b; b = b->next) b->group_saved = 0;
}

void trn_group_clear(trn_from_item *node) {
  if (!node) return;
  free_position(&node->group_start);
  free_position(&node->look_ahead);
  node->at_group_start = 0;
  node->end_of_table = 0;
}
