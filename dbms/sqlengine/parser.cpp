// Parser: the engine's SQL grammar, by recursive descent.
//
// The dialect is exactly the grammar's: anything else fails the parse, and
// the prepare turns a failure without an error code into error 10. Where one
// token cannot tell a parenthesised condition from a parenthesised value,
// both are parsed by one routine and the caller checks which it got.
#include <deque>
#include <vector>

#include "dbms/sqlengine/parse_tree.h"
#include "dbms/sqlengine/tokens.h"

namespace {

// Reads one SQL statement and builds its tree while reading, without a separate pass over the
// tokens. Parser pulls tokens from the lexer into a small queue, chooses a rule by the next one or
// two of them, and hands the finished pieces to the tree constructors. A rule reports failure as
// false, null or an Item without an expression, and its callers pass that up. Every query opens a
// block of its own before its select list, so the expressions read next are recorded in the right
// block. trn_parse owns the lexer and drives a Parser over it once.
struct Tok {
  int t;
  trn_token_value v;
  size_t at = 0;  // where it begins in the text
};

// A parsed condition or value: value results are legal only where the caller
// continues them as a value (inside parentheses).
struct Item {
  // Null means that the parse failed.
  trn_expr *e = nullptr;
  // True for a condition, which may be an operand of AND, OR and NOT; false for a value.
  bool cond = false;
  bool bare_column = false;  // a plain column reference, no operators or parentheses
};

// One level of the parser's own recursion; past the nesting bound the parse
// fails with error 49 before the stack can run out.
class Nest {
 public:
  // The depth is counted up even when the level is refused, because the destructor counts it down
  // in either case. The caller has to test the object and return when it is false.
  explicit Nest(int &depth) : depth_(depth), ok_(++depth <= TRN_MAX_NESTING) {
    if (!ok_) trn_set_error(TRN_E_NESTING);
  }
  ~Nest() { --depth_; }
  Nest(const Nest &) = delete;
  Nest &operator=(const Nest &) = delete;
  explicit operator bool() const { return ok_; }

 private:
  // Refers to the parser's counter, so a level is given back on each way out of a rule.
  int &depth_;
  bool ok_;
};

// A chain of ANDs or ORs as a balanced tree: either connective is
// associative, and the tree is still evaluated from its left, so a long
// chain gives the same results without a deep tree.
trn_expr *balanced(int op, const std::vector<trn_expr *> &terms, size_t lo, size_t hi) {
  // The range must hold at least one term: an empty one would split into itself without end. chain
  // passes two or more.
  if (hi - lo == 1) return terms[lo];
  // Four terms become (a AND b) AND (c AND d), two levels in place of three. A chain of 1000 terms
  // needs 10 levels of operators, where a left-leaning tree would need 999 and exceed any small
  // nesting bound.
  size_t mid = lo + (hi - lo) / 2;
  trn_expr *l = balanced(op, terms, lo, mid);
  trn_expr *r = l ? balanced(op, terms, mid, hi) : nullptr;
  return r ? trn_op(op, l, r) : nullptr;
}

// Recursive descent with one method for each grammar rule. A method consumes the tokens it
// recognises and never puts one back, so a choice between rules is made by peeking first.
class Parser {
 public:
  explicit Parser(trn_lexer *lx) : lx_(lx) {}

  bool statement_text() {
    // Must come first: the constructors refuse to build while an error code is left over.
    trn_set_error(0);
    // The outermost block. DELETE and UPDATE put their target table in it, and the columns of
    // their WHERE are recorded there; a SELECT opens further blocks inside it.
    if (!trn_block_push()) return false;
    // The text must be used up as well, so a valid statement followed by more tokens fails.
    const bool ok = statement() && tok() == T_END;
    // Where the text stopped making sense: the first token not taken.
    if (!ok) trn_state().error_pos = static_cast<int32_t>(peek().at);
    if (!ok) return false;
    trn_block_pop();
    // A rule may have succeeded while a constructor left an error code, so the code has the last
    // word.
    return trn_error() == 0;
  }

 private:
  // Borrowed: trn_parse makes it and frees it.
  trn_lexer *lx_;
  // Tokens read from the lexer but not yet taken, the next one in front.
  std::deque<Tok> la_;
  int depth_ = 0;  // levels of the parser's recursion in hand

  // Reads ahead as far as needed. The reference stays good while more tokens are queued, since a
  // deque does not move its elements when it grows at the end, but it ends when that token is
  // taken.
  const Tok &peek(size_t n = 0) {
    while (la_.size() <= n) {
      Tok t{};
      t.t = trn_lex_next(lx_, &t.v);
      // Asked right after trn_lex_next, while the lexer still stands on this token.
      t.at = trn_lex_start(lx_);
      la_.push_back(t);
    }
    return la_[n];
  }
  int tok(size_t n = 0) { return peek(n).t; }
  Tok take() {
    // A copy, because the queue's own element goes away in the next step.
    Tok t = peek();
    la_.pop_front();
    return t;
  }
  bool accept(int t) {
    if (tok() != t) return false;
    take();
    return true;
  }
  // Also fails when the token matched but an error code is set, which stops the parse at the next
  // required token.
  bool expect(int t) { return accept(t) && trn_error() == 0; }

  // Leaves the token in place when it is not an identifier, so the error position points at it.
  const char *ident() {
    if (tok() != T_IDENT) return nullptr;
    return take().v.s;
  }

  // ------------------------------------------------------------ statements
  bool statement() {
    switch (tok()) {
      // CREATE and DROP lose their keyword here; the other statements take their own.
      case T_CREATE: take(); return create();
      case T_DROP: take(); return drop();
      case T_DELETE: return delete_statement();
      case T_INSERT: return insert();
      case T_UPDATE: return update();
      // A query may start with a parenthesis, as in (SELECT ...) UNION SELECT ....
      case T_SELECT: case '(': return select_statement();
      default: return false;
    }
  }

  const char *database_name() {
    if (tok() == T_IDENT || tok() == T_STRING) return take().v.s;
    return nullptr;
  }

  bool create() {
    if (accept(T_DATABASE)) {
      const char *n = database_name();
      return n && trn_body_database(SK_CREATE_DB, n);
    }
    if (accept(T_TABLE)) return table_definition();
    if (accept(T_VIEW)) {
      // Views are parsed and then refused.
      if (!ident()) return false;
      if (accept('(')) {
        trn_name_list l{};
        if (!name_list(&l) || !expect(')')) return false;
      }
      if (!expect(T_AS)) return false;
      // The result is dropped, but an error code that the query sets remains, so a view over a
      // query nested too deeply still reports the nesting.
      query_specification();
      return false;
    }
    return false;
  }

  bool drop() {
    if (accept(T_DATABASE)) {
      const char *n = database_name();
      return n && trn_body_database(SK_DROP_DB, n);
    }
    if (accept(T_TABLE)) {
      const char *n = ident();
      return n && trn_body_drop_table(n);
    }
    if (accept(T_VIEW)) ident();
    return false;  // DROP VIEW is refused
  }

  // WHERE CURRENT OF cursor: parsed, then refused by the caller.
  bool where_current_of() {
    // Tests two tokens before taking either. Reading on to the cursor name puts the error position
    // behind the clause, not at WHERE.
    return tok() == T_WHERE && tok(1) == T_CURRENT && (take(), take(), accept(T_OF)) && ident();
  }

  bool delete_statement() {
    take();
    if (!expect(T_FROM)) return false;
    const char *table = ident();
    if (!table) return false;
    trn_expr *where = nullptr;
    if (tok() == T_WHERE) {
      // Decided on the second token, as condition() would already fail at CURRENT.
      if (tok(1) == T_CURRENT) {
        where_current_of();
        return false;
      }
      take();
      if (!(where = condition())) return false;
    }
    // Called after the condition is parsed, because the check on the target needs the tables of
    // its subqueries listed.
    return trn_body_delete(table, where);
  }

  bool insert() {
    take();
    if (!expect(T_INTO)) return false;
    const char *table = ident();
    if (!table) return false;
    trn_name_list names{};
    // Kept apart from the list so that a missing column list reaches trn_body_insert as null.
    bool has_names = false;
    if (accept('(')) {
      if (!name_list(&names) || !expect(')')) return false;
      has_names = true;
    }
    if (accept(T_VALUES)) {
      if (!expect('(')) return false;
      trn_expr_list values{};
      do {
        // NULL is accepted here by itself, since value_specification does not know it. Columns and
        // arithmetic are not allowed among the values.
        trn_expr *v = tok() == T_NULL ? (take(), trn_lit_null()) : value_specification();
        if (!v) return false;
        values.append(v);
      } while (accept(','));
      if (!expect(')')) return false;
      return trn_body_insert(table, has_names ? &names : nullptr, &values, nullptr);
    }
    // The query of an INSERT is a single specification: no parentheses, UNION or ORDER BY.
    if (tok() != T_SELECT) return false;
    trn_query_spec *q = query_specification();
    return q && trn_body_insert(table, has_names ? &names : nullptr, nullptr, q);
  }

  bool update() {
    take();
    const char *table = ident();
    if (!table || !expect(T_SET)) return false;
    trn_list<trn_assignment> set{};
    do {
      const char *col = ident();
      if (!col || !expect('=')) return false;
      // Unlike the VALUES of an INSERT, a SET value may be a full expression over columns, such as
      // a = a + 1.
      trn_expr *v = tok() == T_NULL ? (take(), trn_lit_null()) : value_expression(nullptr);
      if (!v) return false;
      auto *a = trn_new<trn_assignment>();
      if (!a) return false;
      trn_name_copy(a->name, col);
      a->value = v;
      set.append(a);
    } while (accept(','));
    trn_expr *where = nullptr;
    if (tok() == T_WHERE) {
      if (tok(1) == T_CURRENT) {
        where_current_of();
        return false;
      }
      take();
      if (!(where = condition())) return false;
    }
    return trn_body_update(table, &set, where);
  }

  bool select_statement() {
    trn_query_expr *q = query_expression();
    if (!q) return false;
    trn_list<trn_sort_item> order{};
    if (accept(T_ORDER)) {
      if (!expect(T_BY)) return false;
      do {
        trn_sort_item *s = sort_spec();
        if (!s) return false;
        order.append(s);
      } while (accept(','));
    }
    // Null stands for no ORDER BY.
    return trn_body_select(q, order.count ? &order : nullptr);
  }

  trn_sort_item *sort_spec() {
    // The sort key is either a column number with a null ref, or a ref with column 0.
    int column = 0;
    trn_colref *ref = nullptr;
    if (tok() == T_INTNUM) {
      column = take().v.i;
    } else {
      // ORDER BY names are matched against the result columns, not bound in a block.
      if (!(ref = column_spec())) return nullptr;
    }
    int asc = 1;
    // Ascending when neither word is given.
    if (accept(T_DESC)) asc = 0;
    else accept(T_ASC);
    return trn_sort_item_new(column, ref, asc);
  }

  // ------------------------------------------------------------ queries
  trn_query_expr *query_expression() {
    trn_query_expr *l = query_term();
    // Unions group to the left: A UNION B UNION ALL C is (A UNION B) UNION ALL C. Parentheses,
    // read in query_term, are the way to group otherwise.
    while (l && accept(T_UNION)) {
      int distinct = accept(T_ALL) ? 0 : 1;
      trn_query_expr *r = query_term();
      l = r ? trn_union(l, r, distinct) : nullptr;
    }
    return l;
  }

  trn_query_expr *query_term() {
    if (accept('(')) {
      // Counts the recursion through parentheses, which adds no height to the tree and would
      // otherwise go unnoticed by the height checks.
      Nest nest(depth_);
      if (!nest) return nullptr;
      trn_query_expr *q = query_expression();
      return q && expect(')') ? q : nullptr;
    }
    if (tok() != T_SELECT) return nullptr;
    return trn_query_term(query_specification());
  }

  trn_query_spec *query_specification() {
    if (!expect(T_SELECT)) return nullptr;
    int distinct = 0;
    if (accept(T_DISTINCT)) distinct = 1;
    else accept(T_ALL);
    // Opened before the select list, so that its columns and aggregates are recorded in this
    // query's block and not in the enclosing one.
    if (!trn_block_push()) return nullptr;
    int star = 0;
    trn_expr_list select{};
    if (accept('*')) {
      star = 1;
    } else {
      do {
        trn_expr *e = value_expression(nullptr);
        if (!e) return nullptr;
        select.append(e);
      } while (accept(','));
    }
    trn_table_expr texpr{};
    if (!table_expression(&texpr)) return nullptr;
    trn_query_spec *q = trn_query_spec_new(distinct, star, select, &texpr);
    // Closed only now, because trn_query_spec_new works on the current block.
    trn_block_pop();
    return q;
  }

  bool table_expression(trn_table_expr *t) {
    if (!expect(T_FROM)) return false;
    do {
      const char *table = ident();
      if (!table) return false;
      // An identifier straight after the table is its correlation name; there is no AS.
      const char *corr = tok() == T_IDENT ? take().v.s : nullptr;
      trn_from_item *f = trn_from_new(table, corr);
      if (!f || trn_from_append(&t->from, f) != 0) return false;
    } while (accept(','));
    // A missing WHERE leaves the pointer null and is fine; a WHERE without a valid condition
    // fails.
    if (accept(T_WHERE) && !(t->where = condition())) return false;
    if (accept(T_GROUP)) {
      if (!expect(T_BY)) return false;
      do {
        trn_colref *r = column_spec();
        // GROUP BY takes plain columns, not expressions. Node and mark refer to the same record.
        if (!r || !trn_colref_node(r) || trn_group_mark(r) != 0) return false;
      } while (accept(','));
    }
    if (accept(T_HAVING) && !(t->having = condition())) return false;
    return true;
  }

  trn_query_spec *subquery() {
    if (!expect('(')) return nullptr;
    // The destructor runs at the end of the method, so the level covers the whole subquery, its
    // own subqueries included.
    Nest nest(depth_);
    if (!nest) return nullptr;
    trn_query_spec *q = query_specification();
    return q && expect(')') ? q : nullptr;
  }

  bool name_list(trn_name_list *l) {
    do {
      const char *n = ident();
      if (!n) return false;
      trn_name *e = trn_name_new(n);
      if (!e) return false;
      l->append(e);
    } while (accept(','));
    return true;
  }

  // ------------------------------------------------------------ conditions
  trn_expr *condition() {
    Item c = cond_or();
    // A lone value such as WHERE a is refused here, after the shared routines have accepted it.
    return c.e && c.cond ? c.e : nullptr;
  }

  Item cond_or() { return chain(T_OR); }
  Item cond_and() { return chain(T_AND); }

  // terms joined by OR (or by AND): the operands of AND are NOT terms.
  Item chain(int connective) {
    // The operands of OR are AND chains, which makes AND bind tighter: a = 1 OR b = 2 AND c = 3
    // groups the last two.
    auto operand = [&] { return connective == T_OR ? cond_and() : cond_not(); };
    Item l = operand();
    // A single operand goes back as it is, even when it is a value. boolean_primary needs that to
    // continue a parenthesised value.
    if (!l.e || tok() != connective) return l;
    std::vector<trn_expr *> terms{l.e};
    while (tok() == connective) {
      take();
      Item r = operand();
      // The first operand is tested here and not earlier, since it has to be a condition only once
      // a connective follows.
      if (!l.cond || !r.e || !r.cond) return Item{};
      terms.push_back(r.e);
    }
    return Item{balanced(connective == T_OR ? OP_OR : OP_AND, terms, 0, terms.size()), true};
  }

  Item cond_not() {
    if (accept(T_NOT)) {
      // NOT calls itself, so a long run of NOTs has to be counted too.
      Nest nest(depth_);
      if (!nest) return Item{};
      Item c = cond_not();
      if (!c.e || !c.cond) return Item{};
      return Item{trn_op(OP_NOT, c.e), true};
    }
    return boolean_primary();
  }

  Item boolean_primary() {
    if (accept(T_EXISTS)) return Item{trn_op(OP_EXISTS, trn_scalar_subq(subquery())), true};
    // A parenthesis before SELECT is left to value_expression, where primary finds no value in it.
    // A subquery therefore cannot stand on the left of a comparison.
    if (tok() == '(' && tok(1) != T_SELECT) {
      take();
      Nest nest(depth_);
      if (!nest) return Item{};
      Item inner = cond_or();
      if (!inner.e || !expect(')')) return Item{};
      // What was inside decides. For (a = 1) the condition is complete; for (a + b) * 2 > c the
      // inner part is a value, value_expression goes on from it with * 2, and predicate then reads
      // > c.
      if (inner.cond) return inner;
      trn_expr *v = value_expression(inner.e);
      // Never bare: parentheses round a column rule out LIKE and IS NULL.
      return predicate(v, false);
    }
    bool bare = false;
    trn_expr *v = value_expression(nullptr, &bare);
    return predicate(v, bare);
  }

  // Returns 0 for a token that is no comparison, which predicate uses as its test, so no
  // comparison operator may have the code 0.
  static int comparison_code(int t) {
    switch (t) {
      case '=': return OP_EQ;
      case T_NE: return OP_NE;
      case '>': return OP_GT;
      case '<': return OP_LT;
      case T_LE: return OP_LE;
      case T_GE: return OP_GE;
      default: return 0;
    }
  }

  // A null e stays null either way, as trn_op refuses a null first operand.
  static trn_expr *negate_if(bool neg, trn_expr *e) { return neg ? trn_op(OP_NOT, e) : e; }

  // Reads what follows a value that is already parsed. When no predicate follows, the value itself
  // is the result and the caller judges whether that is legal.
  Item predicate(trn_expr *v, bool bare) {
    if (!v) return Item{};
    int t = tok();
    if (int op = comparison_code(t)) {
      take();
      if (tok() == T_ALL || tok() == T_ANY || tok() == T_SOME) {
        // ANY and SOME mean the same and both give 0.
        int all = take().t == T_ALL;
        return Item{trn_subq_test(op, all, v, subquery()), true};
      }
      if (tok() == '(' && tok(1) == T_SELECT)
        return Item{trn_op(op, v, trn_scalar_subq(subquery())), true};
      trn_expr *r = value_expression(nullptr);
      return Item{r ? trn_op(op, v, r) : nullptr, true};
    }
    if (t == T_BETWEEN || t == T_NOT_BETWEEN) {
      take();
      trn_expr *lo = value_expression(nullptr);
      // value_expression does not consume AND, so the first AND here belongs to BETWEEN. In a
      // BETWEEN 1 AND 2 AND b = 3 the second one is left for chain.
      if (!lo || !expect(T_AND)) return Item{};
      trn_expr *hi = value_expression(nullptr);
      if (!hi) return Item{};
      return Item{negate_if(t == T_NOT_BETWEEN, trn_op(OP_BETWEEN, v, lo, hi)), true};
    }
    if (t == T_LIKE || t == T_NOT_LIKE) {
      // The left side must be a bare column; a + b LIKE 'x' is refused.
      if (!bare) return Item{};
      take();
      trn_expr *pattern = value_specification();
      if (!pattern) return Item{};
      // Without ESCAPE a literal is passed all the same, so OP_LIKE always gets three operands.
      trn_expr *escape = accept(T_ESCAPE) ? value_specification() : trn_lit_string("");
      if (!escape) return Item{};
      return Item{negate_if(t == T_NOT_LIKE, trn_op(OP_LIKE, v, pattern, escape)), true};
    }
    if (t == T_IS) {
      if (!bare) return Item{};
      take();
      bool neg = accept(T_NOT);
      if (!expect(T_NULL)) return Item{};
      return Item{negate_if(neg, trn_op(OP_ISNULL, v)), true};
    }
    if (t == T_IN || t == T_NOT_IN) {
      take();
      bool neg = t == T_NOT_IN;
      // IN over a subquery is built as = ANY, and NOT IN as the NOT of that.
      if (tok() == '(' && tok(1) == T_SELECT)
        return Item{negate_if(neg, trn_subq_test(OP_EQ, 0, v, subquery())), true};
      if (!expect('(')) return Item{};
      trn_expr_list values{};
      do {
        // The list takes literals and host variables, not columns or NULL.
        trn_expr *e = value_specification();
        if (!e) return Item{};
        values.append(e);
      } while (accept(','));
      if (!expect(')')) return Item{};
      return Item{negate_if(neg, trn_in_values(v, values)), true};
    }
    return Item{v, false, bare};
  }

  // ------------------------------------------------------------ values
  // value_expression with an optional first primary already parsed;
  // * and / bind tighter than + and -, all to the left.
  trn_expr *value_expression(trn_expr *first, bool *bare = nullptr) {
    bool single = false;
    trn_expr *l = term(first, &single);
    // Stays true only while the expression is one unparenthesised primary without a sign or an
    // operator.
    bool only = single;
    while (l && (tok() == '+' || tok() == '-')) {
      int op = take().t == '+' ? OP_ADD : OP_SUB;
      trn_expr *r = term(nullptr, nullptr);
      l = r ? trn_op(op, l, r) : nullptr;
      only = false;
    }
    // The kind is tested last because l may be null after a failure.
    if (bare) *bare = only && l && l->kind == TK_COLREF;
    return l;
  }

  trn_expr *term(trn_expr *first, bool *single) {
    // A value handed in by the caller came out of parentheses and so is never plain.
    bool plain = first == nullptr;
    trn_expr *l = first ? first : operand(&plain);
    // Looping, not recursing, groups to the left: a / b * c is (a / b) * c.
    while (l && (tok() == '*' || tok() == '/')) {
      int op = take().t == '*' ? OP_MUL : OP_DIV;
      // operand writes through its pointer without a null test, so it needs a place even when the
      // answer is not wanted.
      bool ignored;
      trn_expr *r = operand(&ignored);
      l = r ? trn_op(op, l, r) : nullptr;
      plain = false;
    }
    if (single) *single = plain;
    return l;
  }

  // A unary sign applies to one primary only.
  trn_expr *operand(bool *plain) {
    if (tok() == '+' || tok() == '-') {
      int op = take().t == '+' ? OP_UPLUS : OP_UMINUS;
      *plain = false;
      // The sign takes a primary and not another operand, so -a * b is (-a) * b and a second sign
      // in a row fails.
      trn_expr *p = primary(nullptr);
      return p ? trn_op(op, p) : nullptr;
    }
    return primary(plain);
  }

  trn_expr *primary(bool *plain) {
    int t = tok();
    if (plain) *plain = false;
    switch (t) {
      case T_HOSTVAR: return trn_hostvar_node(take().v.s);
      case T_STRING: return trn_lit_string(take().v.s);
      case T_REALNUM: return trn_lit_real(take().v.d);
      case T_INTNUM: return trn_lit_int(take().v.i);
      case T_IDENT: {
        // Only a column name is reported as plain; literals, function calls and parentheses leave
        // it false.
        if (plain) *plain = true;
        return trn_colref_node(column_spec());
      }
      // COUNT(*) arrives from the lexer as a single token, so no parentheses are read here.
      case T_COUNT_STAR: take(); return trn_aggregate_node(AG_COUNT_STAR, 0, nullptr);
      case T_AVG: case T_MAX: case T_MIN: case T_SUM: case T_COUNT: return set_function();
      case '(': {
        take();
        Nest nest(depth_);
        if (!nest) return nullptr;
        trn_expr *e = value_expression(nullptr);
        return e && expect(')') ? e : nullptr;
      }
      default: return nullptr;
    }
  }

  trn_expr *set_function() {
    int func = 0;
    switch (take().t) {
      case T_AVG: func = AG_AVG; break;
      case T_MAX: func = AG_MAX; break;
      case T_MIN: func = AG_MIN; break;
      case T_SUM: func = AG_SUM; break;
      default: func = AG_COUNT; break;
    }
    if (!expect('(')) return nullptr;
    Nest nest(depth_);
    if (!nest) return nullptr;
    trn_expr *arg;
    int distinct = 0;
    if (accept(T_DISTINCT)) {
      distinct = 1;
      // With DISTINCT the argument must be a column; without it any value expression will do.
      arg = trn_colref_node(column_spec());
    } else {
      accept(T_ALL);
      arg = value_expression(nullptr);
    }
    if (!arg || !expect(')')) return nullptr;
    return trn_aggregate_node(func, distinct, arg);
  }

  trn_colref *column_spec() {
    // For t.a this first name is the qualifier, which is why the arguments change places in the
    // call below. A name standing alone gets an empty qualifier.
    const char *a = ident();
    if (!a) return nullptr;
    if (tok() == '.') {
      take();
      const char *b = ident();
      return b ? trn_colref_get(b, a) : nullptr;
    }
    return trn_colref_get(a, "");
  }

  // Host variables and literals, with a sign only before a number.
  trn_expr *value_specification() {
    switch (tok()) {
      case T_HOSTVAR: return trn_hostvar_node(take().v.s);
      case T_STRING: return trn_lit_string(take().v.s);
      case T_REALNUM: return trn_lit_real(take().v.d);
      case T_INTNUM: return trn_lit_int(take().v.i);
      case '+': case '-': {
        bool neg = take().t == '-';
        if (tok() == T_REALNUM) {
          double d = take().v.d;
          return trn_lit_real(neg ? -d : d);
        }
        if (tok() == T_INTNUM) {
          // Negated as an unsigned number, which cannot overflow: for 5, 0 - 5 wraps to
          // 4294967291, and that is -5 as an int32_t.
          uint32_t i = uint32_t(take().v.i);
          return trn_lit_int(int32_t(neg ? 0u - i : i));
        }
        return nullptr;
      }
      default: return nullptr;
    }
  }

  // ------------------------------------------------------------ CREATE TABLE
  bool table_definition() {
    const char *table = ident();
    if (!table || !expect('(')) return false;
    trn_elements el{};
    do {
      if (!table_element(&el)) return false;
    } while (accept(','));
    if (!expect(')')) return false;
    return trn_body_create_table(table, &el);
  }

  bool table_element(trn_elements *el) {
    switch (tok()) {
      case T_UNIQUE: case T_PRIMARY: {
        // Kind 5 is UNIQUE and 4 is PRIMARY KEY, which needs the extra word KEY.
        int kind = take().t == T_UNIQUE ? 5 : 4;
        if (kind == 4 && !expect(T_KEY)) return false;
        trn_constraint *c = trn_constraint_new(kind);
        if (!c || !expect('(') || !name_list(&c->columns) || !expect(')')) return false;
        trn_elements_add_constraint(el, c);
        return true;
      }
      case T_CHECK: {
        take();
        trn_constraint *c = trn_constraint_new(1);
        // The condition is parsed for its syntax and not stored in the constraint.
        // trn_body_create_table later refuses the statement because of kind 1.
        if (!c || !expect('(') || !condition() || !expect(')')) return false;
        trn_elements_add_constraint(el, c);
        return true;
      }
      case T_FOREIGN: {
        take();
        trn_constraint *c = trn_constraint_new(2);
        if (!c || !expect(T_KEY) || !expect('(') || !name_list(&c->columns) || !expect(')'))
          return false;
        if (!references(c)) return false;
        if (!c->has_ref_list) return false;  // REFERENCES without columns is refused
        trn_elements_add_constraint(el, c);
        return true;
      }
      case T_IDENT: return column_definition(el);
      default: return false;
    }
  }

  bool references(trn_constraint *c) {
    if (!expect(T_REFERENCES)) return false;
    const char *t = ident();
    if (!t) return false;
    trn_name_copy(c->ref_table, t);
    if (accept('(')) {
      if (!name_list(&c->ref_columns) || !expect(')')) return false;
      // Records that the columns were named; both callers refuse a reference without them.
      c->has_ref_list = 1;
    }
    return true;
  }

  bool column_definition(trn_elements *el) {
    // Not null, because table_element comes here only on an identifier.
    const char *name = ident();
    // The length stays 0 for the types other than CHAR.
    int type = 0, length = 0;
    switch (take().t) {
      case T_CHAR: {
        if (!expect('(') || tok() != T_INTNUM) return false;
        length = take().v.i;
        if (!expect(')')) return false;
        type = TRN_CHAR;
        break;
      }
      // The SQL and engine names cross: FLOAT is stored as TRN_REAL, and DOUBLE as TRN_FLOAT.
      case T_FLOAT: type = TRN_REAL; break;
      case T_DOUBLE: type = TRN_FLOAT; break;
      case T_INT: case T_LONG: type = TRN_INTEGER; break;
      case T_DATETIME: type = TRN_DATE; break;
      default: return false;
    }
    trn_column_def *col = trn_column_def_new(name, type, length);
    if (!col) return false;
    // Constraints may follow in any order. Repeats are not noticed here but in
    // trn_elements_add_column.
    for (;;) {
      trn_constraint *c = nullptr;
      if (accept(T_NOT)) {
        if (!expect(T_NULL)) return false;
        // NOT NULL alone is kind 3; a following UNIQUE or PRIMARY KEY turns the pair into one
        // constraint of kind 5 or 4.
        int kind = 3;
        if (accept(T_UNIQUE)) kind = 5;
        else if (accept(T_PRIMARY)) {
          if (!expect(T_KEY)) return false;
          kind = 4;
        }
        c = trn_constraint_new(kind);
      } else if (accept(T_CHECK)) {
        if (!expect('(') || !condition() || !expect(')')) return false;
        return false;  // column CHECK constraints are refused
      } else if (tok() == T_REFERENCES) {
        c = trn_constraint_new(2);
        if (!c || !references(c)) return false;
        if (!c->has_ref_list) return false;  // REFERENCES without columns is refused
      } else {
        break;
      }
      if (!c) return false;
      // The constraint does not name its column yet; trn_elements_add_column fills that in when it
      // moves the keys and references to the table.
      col->constraints.append(c);
    }
    return trn_elements_add_column(el, col) == 0;
  }
};

}  // namespace

// Returns 0 when the statement was parsed and 1 otherwise. The reason is in the engine error code,
// which may still be 0 after a plain syntax failure.
int trn_parse(const char *text) {
  trn_lexer *lx = trn_lex_new(text);
  if (!lx) {
    trn_set_error(TRN_E_NOMEM);
    return 1;
  }
  bool ok;
  {
    // The parser holds a pointer to the lexer, so its scope ends before the lexer is freed.
    Parser p(lx);
    ok = p.statement_text();
  }
  trn_lex_free(lx);
  return ok ? 0 : 1;
}
