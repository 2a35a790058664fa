// Parse-tree nodes: the constructors that the parser's actions call, with
// the checks each makes on the statement being built.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbms/sqlengine/parse_tree.h"

namespace {
// Builds the parse tree of the current statement, from literals and operators up to query blocks
// and the one statement body, out of memory that trn_new returns. Operands are built first and
// handed to the constructor above them, which gives its node a height one more than the tallest of
// them. Column references and aggregates are also put on lists of the current block, so
// trn_block_push must come before the expressions of a query and trn_block_pop after its spec. A
// constructor that starts with failed() builds nothing while an error code is set, so the first
// error stands. For CREATE TABLE the column and constraint lists are collected first and checked
// together at the end.
trn_statement *stmt() { return trn_state().current; }
// Null when there is no current statement or no block is open on it.
trn_query_block *block() { return stmt() ? stmt()->current_block : nullptr; }
bool failed() { return trn_error() != 0; }

// A missing operand counts as 0, so COUNT(*), which has no argument, gets height 1.
int height_of(const trn_expr *e) { return e ? e->height : 0; }

// Gives a new node its height; one past the nesting bound is error 49.
trn_expr *with_height(trn_expr *e, int h) {
  // A null is a node that trn_node could not build; passing it on lets callers wrap that call
  // without a test of their own.
  if (!e) return nullptr;
  // A height equal to the bound still passes; one more is refused.
  if (h > TRN_MAX_NESTING) {
    trn_set_error(TRN_E_NESTING);
    return nullptr;
  }
  e->height = h;
  return e;
}
}  // namespace

void trn_name_copy(char *dst, const char *src) { trn_strncpy(dst, src, TRN_NAME_LEN + 1); }

// Makes a node of height 1, which constructors with operands then raise through with_height. The
// payload is stored as given, and when no node can be made it is still the caller's to free, as
// literal does.
trn_expr *trn_node(int kind, void *payload) {
  if (failed()) return nullptr;
  auto *e = trn_new<trn_expr>();
  if (!e) return nullptr;
  e->kind = kind;
  e->payload = payload;
  e->height = 1;
  return e;
}

namespace {
// Sets the type and the length only; the caller stores the value in the payload afterwards.
trn_expr *literal(int type, int length) {
  if (failed()) return nullptr;
  auto *v = trn_new<trn_value>();
  if (!v) return nullptr;
  v->type = type;
  v->length = length;
  trn_expr *e = trn_node(TK_LITERAL, v);
  if (!e) trn_mem_free(v);
  return e;
}
}  // namespace

trn_expr *trn_lit_null() { return literal(TRN_NULL, 0); }

trn_expr *trn_lit_string(const char *s) {
  // The length counts the ending zero byte, so 'abc' gets 4. A null pointer is measured as a text
  // without characters and gets 1.
  trn_expr *e = literal(TRN_CHAR, int32_t(std::strlen(s ? s : "") + 1));
  if (!e) return nullptr;
  auto *v = static_cast<trn_value *>(e->payload);
  v->u.p = trn_strdup(s);
  if (!v->u.p) return nullptr;
  return e;
}

trn_expr *trn_lit_int(int32_t i) {
  trn_expr *e = literal(TRN_INTEGER, 4);
  if (e) static_cast<trn_value *>(e->payload)->u.i = i;
  return e;
}

trn_expr *trn_lit_real(double d) {
  trn_expr *e = literal(TRN_FLOAT, 8);
  if (e) static_cast<trn_value *>(e->payload)->u.d = d;
  return e;
}

// A null b or c means that the operator has no such operand. A caller whose right operand failed
// must therefore stop before this call, as term and value_expression in the parser do, or the
// failed operand would read as an absent one.
trn_expr *trn_op(int op, trn_expr *a, trn_expr *b, trn_expr *c) {
  if (failed() || !a) return nullptr;
  auto *o = trn_new<trn_operation>();
  if (!o) return nullptr;
  o->op = op;
  o->args[0] = a;
  o->args[1] = b;
  o->args[2] = c;
  // The count follows from the last operand given: a BETWEEN with three operands gets 3, a + b
  // gets 2 and NOT a gets 1.
  o->count = c ? 3 : b ? 2 : 1;
  trn_expr *e = trn_node(TK_OPERATOR, o);
  if (!e) trn_mem_free(o);
  return with_height(e, 1 + std::max({height_of(a), height_of(b), height_of(c)}));
}

// Here all is 1 for a comparison with ALL and 0 for ANY, SOME and IN.
trn_expr *trn_subq_test(int op, int all, trn_expr *left, trn_query_spec *q) {
  if (failed() || !left || !q) return nullptr;
  auto *t = trn_new<trn_subquery_test>();
  if (!t) return nullptr;
  *t = trn_subquery_test{op, all, left, q};
  trn_expr *e = trn_node(TK_SUBQ_TEST, t);
  if (!e) trn_mem_free(t);
  // The subquery counts with its whole height, so nesting is bounded across subqueries and not
  // just inside one expression.
  return with_height(e, 1 + std::max(height_of(left), int(q->height)));
}

trn_expr *trn_in_values(trn_expr *left, const trn_expr_list &values) {
  if (failed() || !left) return nullptr;
  auto *l = trn_new<trn_in_list>();
  if (!l) return nullptr;
  l->left = left;
  // Copies the list header; the value nodes themselves are shared with the caller's list.
  l->values = values;
  trn_expr *e = trn_node(TK_IN_LIST, l);
  if (!e) trn_mem_free(l);
  int h = height_of(left);
  for (const trn_expr *v = values.first; v; v = v->next) h = std::max(h, height_of(v));
  return with_height(e, 1 + h);
}

trn_expr *trn_scalar_subq(trn_query_spec *q) {
  // The spec itself is the payload. A null q, from a subquery that did not parse, gives a null
  // node.
  return q ? with_height(trn_node(TK_SCALAR_SUBQ, q), 1 + q->height) : nullptr;
}

trn_expr *trn_aggregate_node(int func, int distinct, trn_expr *arg) {
  if (failed() || !block()) return nullptr;
  auto *a = trn_new<trn_aggregate>();
  if (!a) return nullptr;
  a->func = func;
  a->arg = arg;
  // Duplicates cannot change a maximum or a minimum, so DISTINCT is dropped for them. MAX(DISTINCT
  // a) then does not count as a use of DISTINCT in trn_query_spec_new.
  a->distinct = (distinct && func != AG_MAX && func != AG_MIN) ? 1 : 0;
  trn_expr *e = trn_node(TK_AGGREGATE, a);
  if (!e) {
    trn_mem_free(a);
    return nullptr;
  }
  // The aggregate belongs to the innermost open block, where trn_query_spec_new counts it. In a
  // subquery that is the subquery's own block.
  block()->aggregates.append(a);
  return with_height(e, 1 + height_of(arg));
}

trn_expr *trn_hostvar_node(const char *name) {
  if (failed() || !stmt()) return nullptr;
  // There is no lookup by name: a variable written twice in the statement gets two records, listed
  // in the order they are parsed.
  auto *h = trn_new<trn_host_var>();
  if (!h) return nullptr;
  trn_name_copy(h->name, name);
  h->value.type = TRN_UNSET;
  trn_expr *e = trn_node(TK_HOSTVAR, h);
  if (!e) {
    trn_mem_free(h);
    return nullptr;
  }
  stmt()->hostvars.append(h);
  return e;
}

// Finds the column in the current block or makes a new record for it. Name and qualifier must both
// match, in either case of letters, so A and a share one record while a and t.a have one each. A
// new record is not on the block's list yet; trn_colref_node or trn_group_mark puts it there.
trn_colref *trn_colref_get(const char *name, const char *qualifier) {
  if (failed() || !block()) return nullptr;
  char n[33], q[33];
  trn_name_copy(n, name);
  trn_name_copy(q, qualifier);
  for (trn_colref *r = block()->colrefs.first; r; r = r->next)
    if (trn_stricmp(r->name, n) == 0 && trn_stricmp(r->qualifier, q) == 0) return r;
  auto *r = trn_new<trn_colref>();
  if (!r) return nullptr;
  std::memcpy(r->name, n, sizeof n);
  std::memcpy(r->qualifier, q, sizeof q);
  return r;
}

namespace {
void list_colref(trn_colref *ref) {
  // The flag keeps a shared record from being appended twice, which would break the links of the
  // list.
  if (!ref->listed) {
    ref->listed = 1;
    block()->colrefs.append(ref);
  }
}
}  // namespace

trn_expr *trn_colref_node(trn_colref *ref) {
  if (failed() || !ref) return nullptr;
  trn_expr *e = trn_node(TK_COLREF, ref);
  if (e) list_colref(ref);
  return e;
}

int trn_group_mark(trn_colref *ref) {
  if (failed() || !ref) return -1;
  // The mark sits on the shared record, so in SELECT a FROM t GROUP BY a the node of the select
  // list sees it too.
  ref->group_by = 1;
  list_colref(ref);
  return 0;
}

// A table has one record per statement, whatever block names it and however often. The first
// mention decides the spelling that is kept.
trn_table_ref *trn_table_ref_get(const char *name) {
  if (failed() || !stmt()) return nullptr;
  char n[33];
  trn_name_copy(n, name);
  for (trn_table_ref *t = stmt()->tables.first; t; t = t->next)
    if (trn_stricmp(t->name, n) == 0) return t;
  auto *t = trn_new<trn_table_ref>();
  if (!t) return nullptr;
  std::memcpy(t->name, n, sizeof n);
  stmt()->tables.append(t);
  return t;
}

trn_from_item *trn_from_new(const char *table, const char *corr) {
  if (failed()) return nullptr;
  trn_table_ref *t = trn_table_ref_get(table);
  if (!t) return nullptr;
  auto *f = trn_new<trn_from_item>();
  if (!f) return nullptr;
  f->table = t;
  // Without a correlation name the item goes by the table's name, so the duplicate test in
  // trn_from_append works on corr alone.
  trn_name_copy(f->corr, corr && *corr ? corr : t->name);
  return f;
}

int trn_from_append(trn_list<trn_from_item> *list, trn_from_item *item) {
  if (failed() || !item) return -1;
  // FROM t, t fails here because both items are called t; FROM t a, t b passes, and both items
  // point to the same table record.
  for (trn_from_item *f = list->first; f; f = f->next)
    if (trn_stricmp(f->corr, item->corr) == 0) {
      trn_set_error(TRN_E_CORRNAME);
      return -1;
    }
  // Read before the append, which moves the end of the list. The first item gets a null prev.
  trn_from_item *last = list->last;
  list->append(item);
  item->prev = last;
  return 0;
}

trn_query_block *trn_block_push() {
  if (failed() || !stmt()) return nullptr;
  auto *b = trn_new<trn_query_block>();
  if (!b) return nullptr;
  // The enclosing block is remembered so that trn_block_pop can return to it.
  b->enclosing = stmt()->current_block;
  stmt()->blocks.append(b);
  stmt()->current_block = b;
  return b;
}

// Only the current block changes: the popped one stays on the statement's list, where
// trn_body_create_table still counts it.
void trn_block_pop() {
  if (stmt() && stmt()->current_block) stmt()->current_block = stmt()->current_block->enclosing;
}

trn_query_spec *trn_query_spec_new(int distinct, int star, const trn_expr_list &select,
                                   trn_table_expr *texpr) {
  if (failed() || !block()) return nullptr;
  trn_query_block *b = block();
  // One block may use DISTINCT once. SELECT DISTINCT COUNT(DISTINCT a) counts 1 + 1 = 2 and is
  // refused, while SELECT DISTINCT MAX(DISTINCT a) counts 1.
  int uses = distinct ? 1 : 0;
  for (trn_aggregate *a = b->aggregates.first; a; a = a->next) uses += a->distinct;
  if (uses > 1) {
    trn_set_error(TRN_E_SYNTAX);
    return nullptr;
  }
  auto *q = trn_new<trn_query_spec>();
  if (!q) return nullptr;
  int h = std::max(height_of(texpr->where), height_of(texpr->having));
  for (const trn_expr *e = select.first; e; e = e->next) h = std::max(h, height_of(e));
  // A spec is not an expression node, so with_height cannot do this test for it.
  if (h + 1 > TRN_MAX_NESTING) {
    trn_set_error(TRN_E_NESTING);
    return nullptr;
  }
  q->height = h + 1;
  // The block gets its FROM items here, after the select list and WHERE were parsed. Until then a
  // column reference is no more than a pair of names.
  b->from = texpr->from;
  q->distinct = distinct;
  q->star = star;
  q->select = select;
  q->where = texpr->where;
  q->having = texpr->having;
  q->block = b;
  b->spec = q;
  // One result column for each select item. With a star the number of columns is not known at this
  // point, so the result stays without items.
  if (!star && select.count > 0) {
    q->result.items = static_cast<trn_column_item *>(
        trn_mem_alloc(sizeof(trn_column_item) * size_t(select.count)));
    if (!q->result.items) return nullptr;
    q->result.count = select.count;
  }
  return q;
}

trn_query_expr *trn_query_term(trn_query_spec *spec) {
  if (failed() || !spec) return nullptr;
  auto *q = trn_new<trn_query_expr>();
  if (!q) return nullptr;
  q->kind = QK_SPEC;
  q->spec = spec;
  // Another level above the spec: for SELECT a FROM t the column has height 1, the spec 2 and the
  // query expression 3.
  q->height = spec->height + 1;
  return q;
}

trn_query_expr *trn_union(trn_query_expr *l, trn_query_expr *r, int distinct) {
  if (failed() || !l || !r) return nullptr;
  auto *q = trn_new<trn_query_expr>();
  if (!q) return nullptr;
  q->kind = QK_UNION;
  q->distinct = distinct;
  q->left = l;
  q->right = r;
  // Two such queries of height 3 joined by UNION give 4. A chain of unions leans to the left and
  // grows by one level with each further term.
  q->height = 1 + std::max(l->height, r->height);
  if (q->height > TRN_MAX_NESTING) {
    trn_set_error(TRN_E_NESTING);
    return nullptr;
  }
  return q;
}

trn_sort_item *trn_sort_item_new(int column, trn_colref *ref, int ascending) {
  if (failed()) return nullptr;
  auto *s = trn_new<trn_sort_item>();
  if (!s) return nullptr;
  s->column = column;
  s->ref = ref;
  s->ascending = ascending;
  return s;
}

namespace {
trn_stmt_body *new_body(int kind) {
  if (failed() || !stmt()) return nullptr;
  auto *b = trn_new<trn_stmt_body>();
  if (!b) return nullptr;
  b->kind = kind;
  // The body is attached to the statement at once, before the caller has filled it in.
  stmt()->body = b;
  return b;
}

bool table_listed(const char *name) {
  char n[33];
  trn_name_copy(n, name);
  for (trn_table_ref *t = stmt()->tables.first; t; t = t->next)
    if (trn_stricmp(t->name, n) == 0) return true;
  return false;
}

// DELETE and UPDATE: the target joins the outermost block as a FROM item,
// unless a subquery of the statement already reads it.
trn_stmt_body *target_body(int kind, const char *table) {
  if (failed() || !stmt()) return nullptr;
  // This must come before trn_from_new, which lists the target itself. The parser has read WHERE
  // and SET by now, so the tables of their subqueries are on the list already.
  if (table_listed(table)) {
    trn_set_error(TRN_E_TARGETUSED);
    return nullptr;
  }
  trn_from_item *f = trn_from_new(table, nullptr);
  if (!f || trn_from_append(&block()->from, f) != 0) return nullptr;
  trn_stmt_body *b = new_body(kind);
  if (!b) return nullptr;
  trn_name_copy(b->table, table);
  b->block = block();
  return b;
}
}  // namespace

trn_stmt_body *trn_body_database(int kind, const char *name) {
  trn_stmt_body *b = new_body(kind);
  if (!b) return nullptr;
  // The name is duplicated whole, not cut to TRN_NAME_LEN as table names are.
  b->db_name = trn_strdup(name);
  return b->db_name ? b : nullptr;
}

trn_stmt_body *trn_body_drop_table(const char *name) {
  trn_stmt_body *b = new_body(SK_DROP_TABLE);
  if (b) trn_name_copy(b->table, name);
  return b;
}

trn_stmt_body *trn_body_delete(const char *table, trn_expr *where) {
  trn_stmt_body *b = target_body(SK_DELETE, table);
  if (b) b->where = where;
  return b;
}

trn_stmt_body *trn_body_update(const char *table, trn_list<trn_assignment> *set,
                               trn_expr *where) {
  trn_stmt_body *b = target_body(SK_UPDATE, table);
  if (!b) return nullptr;
  b->where = where;
  // Takes over the list header, so the assignments stay linked as the caller built them.
  b->assignments = *set;
  for (trn_assignment *a = set->first; a; a = a->next) {
    // The value nodes are also kept in SET order as a list of their own.
    auto *copy = trn_new<trn_expr>();
    if (!copy) return nullptr;
    *copy = *a->value;
    // A list links its members through their own next field, so the copy is appended and the
    // assignment keeps its own node. The copy is shallow: both nodes share one payload.
    b->values.append(copy);
  }
  return b;
}

trn_stmt_body *trn_body_insert(const char *table, trn_name_list *names, trn_expr_list *values,
                               trn_query_spec *query) {
  if (failed() || !stmt()) return nullptr;
  // Puts the target on the statement's table list. Unlike DELETE and UPDATE, INSERT does not
  // refuse a table that its query reads.
  if (!trn_table_ref_get(table)) return nullptr;
  // With a query in place of VALUES there is no count to compare here, and without a name list
  // neither.
  if (names && values && names->count != values->count) {
    trn_set_error(TRN_E_VALUECOUNT);
    return nullptr;
  }
  trn_stmt_body *b = new_body(SK_INSERT);
  if (!b) return nullptr;
  trn_name_copy(b->table, table);
  if (names) b->target_names = *names;
  if (values) {
    b->values = *values;
    b->has_values = 1;
  }
  b->query_spec = query;
  b->block = block();
  return b;
}

trn_stmt_body *trn_body_select(trn_query_expr *q, trn_list<trn_sort_item> *order) {
  if (failed() || !q) return nullptr;
  trn_stmt_body *b = new_body(SK_SELECT);
  if (!b) return nullptr;
  b->query = q;
  // A null order means that there was no ORDER BY, and the body's list stays as allocated.
  if (order) b->order = *order;
  return b;
}

// ---------------------------------------------------------------- CREATE TABLE

trn_name *trn_name_new(const char *name) {
  if (failed()) return nullptr;
  auto *n = trn_new<trn_name>();
  if (n) trn_name_copy(n->name, name);
  return n;
}

// CHAR(1015) is the widest accepted: 1015 + 2 + 7 = 1024 bytes. CHAR(1016) sets TRN_E_ROWLEN.
trn_column_def *trn_column_def_new(const char *name, int type, int length) {
  if (failed()) return nullptr;
  // A CHAR wider than a row can be never makes a table; refused before its
  // buffers are sized from it.
  if (type == TRN_CHAR && length > 1024 - 9) {  // (n + 2) + 7 bytes fill a page
    trn_set_error(TRN_E_ROWLEN);
    return nullptr;
  }
  auto *c = trn_new<trn_column_def>();
  if (!c) return nullptr;
  trn_name_copy(c->name, name);
  c->type = type;
  c->length = length;
  return c;
}

// The kinds the parser passes are 1 for CHECK, 2 for a foreign key, 3 for NOT NULL, 4 for PRIMARY
// KEY and 5 for UNIQUE.
trn_constraint *trn_constraint_new(int kind) {
  if (failed()) return nullptr;
  auto *c = trn_new<trn_constraint>();
  if (c) c->kind = kind;
  return c;
}

void trn_elements_add_constraint(trn_elements *el, trn_constraint *c) { el->constraints.append(c); }

// A column's own constraints become table constraints over that column.
int trn_elements_add_column(trn_elements *el, trn_column_def *col) {
  if (failed()) return -1;
  // Indexed by the constraint kind, of which 5 is the highest. Only kinds 3, 4 and 5 are counted,
  // so a column may have several REFERENCES.
  int seen[6] = {};
  trn_constraint *c = col->constraints.first;
  col->constraints.clear();
  while (c) {
    // Fetched first, because appending c to the table's list changes its link.
    trn_constraint *next = c->next;
    if (c->kind == 3 || c->kind == 4 || c->kind == 5) {
      if (seen[c->kind]++) {
        trn_set_error(TRN_E_SYNTAX);
        return -1;
      }
      // The grammar for a column writes its keys as NOT NULL PRIMARY KEY or NOT NULL UNIQUE, so
      // kinds 4 and 5 imply NOT NULL as well. check_key later depends on this flag.
      col->not_null = 1;
    }
    // Plain NOT NULL is finished with the flag above and makes no table constraint.
    if (c->kind == 2 || c->kind == 4 || c->kind == 5) {
      trn_name *own = trn_name_new(col->name);
      if (!own) return -1;
      c->columns.clear();
      c->columns.append(own);
      el->constraints.append(c);
    }
    c = next;
  }
  el->columns.append(col);
  return 0;
}

namespace {

// Position from 0 in the order of definition, or -1 when the table has no such column.
int column_index(const trn_elements *el, const char *name) {
  int i = 0;
  for (const trn_column_def *c = el->columns.first; c; c = c->next, ++i)
    if (trn_stricmp(c->name, name) == 0) return i;
  return -1;
}

const trn_column_def *column_at(const trn_elements *el, int index) {
  const trn_column_def *c = el->columns.first;
  while (c && index-- > 0) c = c->next;
  return c;
}

// Compares each pair without regard to case, so (a, A) is a repeat.
bool names_repeat(const trn_name_list &l) {
  for (const trn_name *a = l.first; a; a = a->next)
    for (const trn_name *b = a->next; b; b = b->next)
      if (trn_stricmp(a->name, b->name) == 0) return true;
  return false;
}

// Turns the key's column names into positions and returns an error code or 0. The caller has
// already allocated positions and compared the column counts.
int check_foreign(const char *table, const trn_elements *el, trn_constraint *k) {
  if (names_repeat(k->columns) || names_repeat(k->ref_columns)) return TRN_E_DUPCOLUMN;
  int i = 0;
  for (const trn_name *n = k->columns.first; n; n = n->next, ++i) {
    int pos = column_index(el, n->name);
    if (pos < 0) return TRN_E_NOCOLUMN;
    k->positions[i] = pos;
  }
  // The columns of another table are not looked up here; a reference of the table to itself can be
  // checked now, since its columns are all in el.
  if (trn_stricmp(k->ref_table, table) != 0 || !k->has_ref_list) return 0;
  i = 0;
  for (const trn_name *r = k->ref_columns.first; r; r = r->next, ++i) {
    int pos = column_index(el, r->name);
    if (pos < 0) return TRN_E_NOCOLUMN;
    const trn_column_def *own = column_at(el, k->positions[i]);
    const trn_column_def *ref = column_at(el, pos);
    // Columns pair up by order, and type and length must both agree: CHAR(10) cannot refer to
    // CHAR(12).
    if (own->type != ref->type || own->length != ref->length) return TRN_E_TYPES;
    // The column would refer to itself, as in FOREIGN KEY (a) REFERENCES t (a) inside t.
    if (pos == k->positions[i]) return TRN_E_DUPCOLUMN;
  }
  return 0;
}

// Does the same for PRIMARY KEY and UNIQUE, whose columns must also be NOT NULL.
int check_key(const trn_elements *el, trn_constraint *k) {
  int i = 0;
  for (const trn_name *n = k->columns.first; n; n = n->next, ++i) {
    int pos = column_index(el, n->name);
    if (pos < 0) return TRN_E_NOCOLUMN;
    // Looks only at the positions stored so far, so the later of two equal names is the one
    // refused.
    for (int j = 0; j < i; ++j)
      if (k->positions[j] == pos) return TRN_E_DUPCOLUMN;
    if (!column_at(el, pos)->not_null) return TRN_E_KEYNULL;
    k->positions[i] = pos;
  }
  return 0;
}

// Sorted, so the order of the columns does not count: with columns a and b, keys (a, b) and (b, a)
// both become 0, 1.
std::vector<int> key_set(const trn_constraint *k) {
  std::vector<int> s(k->positions, k->positions + k->columns.count);
  std::sort(s.begin(), s.end());
  return s;
}

int check_constraints(const char *table, trn_elements *el) {
  int primaries = 0;
  // This pass comes first because check_foreign walks both column lists by one index and needs
  // them equally long.
  for (trn_constraint *k = el->constraints.first; k; k = k->next) {
    if (k->kind == 1) return TRN_E_UNSUPPORTED;
    if (k->kind == 2 && k->has_ref_list && k->columns.count != k->ref_columns.count)
      return TRN_E_COLCOUNT;
    if (k->kind == 4 && ++primaries > 1) return TRN_E_TWOPRIMARY;
  }
  for (trn_constraint *k = el->constraints.first; k; k = k->next) {
    // One slot for each column, and a spare one so that the size is never zero.
    k->positions = static_cast<int32_t *>(
        trn_mem_alloc(sizeof(int32_t) * size_t(k->columns.count + 1)));
    if (!k->positions) return TRN_E_NOMEM;
    int rc = k->kind == 2 ? check_foreign(table, el, k) : check_key(el, k);
    if (rc) return rc;
  }
  for (trn_constraint *a = el->constraints.first; a; a = a->next) {
    if (a->kind != 4 && a->kind != 5) continue;
    // Two keys over the same set of columns are refused, even when one is PRIMARY KEY and the
    // other UNIQUE.
    for (trn_constraint *b = a->next; b; b = b->next)
      if ((b->kind == 4 || b->kind == 5) && key_set(a) == key_set(b)) return TRN_E_SAMEKEY;
  }
  return 0;
}

}  // namespace

trn_stmt_body *trn_body_create_table(const char *name, trn_elements *el) {
  if (failed() || !stmt()) return nullptr;
  trn_statement *st = stmt();
  int rc = 0;
  // Expressions reach this statement through CHECK. A subquery there adds a second block and gives
  // a syntax error, as does a host variable; an otherwise valid CHECK gets as far as
  // check_constraints, which answers TRN_E_UNSUPPORTED.
  if (st->blocks.count != 1) rc = TRN_E_SYNTAX;
  else if (block()->aggregates.count > 0) rc = TRN_E_NOVALUE;
  else if (st->hostvars.count > 0) rc = TRN_E_SYNTAX;
  if (!rc) rc = check_constraints(name, el);
  if (rc) {
    trn_set_error(rc);
    return nullptr;
  }
  trn_stmt_body *b = new_body(SK_CREATE_TABLE);
  if (!b) return nullptr;
  trn_name_copy(b->table, name);
  b->column_defs = el->columns;
  b->constraints = el->constraints;
  int n = el->columns.count;
  // Asks for at least one item, so that a null result can only mean that the allocation failed.
  b->columns.items = static_cast<trn_column_item *>(trn_mem_alloc(sizeof(trn_column_item) * size_t(n ? n : 1)));
  if (!b->columns.items) return nullptr;
  b->columns.count = n;
  int i = 0;
  for (const trn_column_def *c = el->columns.first; c; c = c->next, ++i) {
    trn_column_item &it = b->columns.items[i];
    trn_name_copy(it.name, c->name);
    it.type = c->type;
    it.length = c->length;
    it.not_null = int16_t(c->not_null);
  }
  // The table does not exist yet, so its record gets the columns from the definition; t->items and
  // b->columns share one array.
  trn_table_ref *t = trn_table_ref_get(name);
  if (!t) return nullptr;
  t->ncols = n;
  t->items = b->columns;
  trn_from_item *f = trn_from_new(name, nullptr);
  if (!f || trn_from_append(&block()->from, f) != 0) return nullptr;
  return b;
}
