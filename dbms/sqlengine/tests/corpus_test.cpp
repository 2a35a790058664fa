// Accept/reject corpus: statements and the engine error code their prepare
// gives against a small catalog.
#include <gtest/gtest.h>

#include "dbms/sqlengine/tests/fake_catalog.h"
#include "foundation/memory.h"

namespace {

// Runs SQL texts through trn_prepare against a small fixed catalog and checks both the returned
// code and the structures that a successful prepare leaves behind. The table of cases feeds one
// parameterized test, which looks only at the code and at the body being empty after a failure.
// The remaining tests share a second fixture and walk the prepared statement: its blocks, column
// references, host variables, constraints and result items. Engine state is global, so both
// fixtures reset it before and after a test and install the catalog provider in between. A catalog
// must be in place before a statement that names a table is prepared.
struct Case {
  const char *sql;
  int code;
};

class Corpus : public ::testing::TestWithParam<Case> {
 protected:
  // The engine is reset before the provider is installed, so a case starts from a fresh engine
  // plus the tables t, u and w.
  void SetUp() override {
    trn_engine_reset();
    trn_set_catalog_provider(&fake_catalog::kProvider);
  }
  // The provider is taken out again because it is a global setting, and a later test in the same
  // program would otherwise resolve names against these tables.
  void TearDown() override {
    trn_set_catalog_provider(nullptr);
    trn_engine_reset();
  }
};

TEST_P(Corpus, PrepareGivesExpectedCode) {
  const Case &c = GetParam();
  trn_statement *st = nullptr;
  // A fatal assertion, because the body check further down dereferences st. The same name "s" can
  // serve every case since the statement is freed at the end of each.
  ASSERT_EQ(trn_stmt_new(fake_catalog::handle(), &st, "s"), 0);
  // The SQL text is streamed into the failure message, as the generated test name carries only an
  // index.
  EXPECT_EQ(trn_prepare(st, c.sql), c.code) << c.sql;
  if (c.code != 0) {
    EXPECT_EQ(st->body, nullptr) << "a failed prepare leaves the statement empty";
  }
  trn_stmt_free(st);
}

// Tables t(a, b, c) and u(a, x, y) decide many of the codes. Column a is in both, so "SELECT a
// FROM t, u" gives 7 while t.a is accepted; zz is in neither and gives 8. An unknown table gives
// 24, and two FROM items with one name give 2. Count mismatches differ by statement: 35 for a
// UNION of one column with two, 34 for an INSERT with two columns and one value. Code 10 covers
// texts the grammar or the lexer refuses, including the empty text.
const Case kCases[] = {
    // statements of every kind
    {"SELECT a FROM t", 0},
    {"select a, b, c from t", 0},
    {"SeLeCt * FrOm T", 0},
    {"SELECT ALL a FROM t", 0},
    {"SELECT DISTINCT a FROM t", 0},
    {"SELECT * FROM t, u x", 0},
    {"SELECT t.a, x.a FROM t, u x", 0},
    {"SELECT a FROM t ORDER BY a DESC", 0},
    {"SELECT a, b FROM t ORDER BY 2, a ASC", 0},
    {"SELECT a FROM t ORDER BY 2", 8},
    {"SELECT a FROM t ORDER BY zz", 8},
    {"SELECT a FROM t ORDER BY a, 1", 7},
    {"SELECT a FROM t WHERE NOT a = 1 AND b = 'x'", 0},
    {"SELECT a FROM t WHERE (a = 1 OR a = 2) AND c > 1.5", 0},
    {"SELECT a FROM t WHERE (a + 1) * 2 = 4", 0},
    {"SELECT a FROM t WHERE ((a)) = 1", 0},
    {"SELECT a FROM t WHERE (a = 1) = 2", 10},
    {"SELECT a FROM t WHERE (a)", 10},
    {"SELECT a FROM t WHERE a", 10},
    {"SELECT a - b - c FROM t", 0},
    {"SELECT -a * c FROM t", 0},
    {"SELECT a FROM t WHERE a BETWEEN 1 AND 5", 0},
    {"SELECT a FROM t WHERE a NOT BETWEEN 1 AND 5", 0},
    {"SELECT a FROM t WHERE b LIKE 'x%'", 0},
    {"SELECT a FROM t WHERE b NOT LIKE :p ESCAPE '\\'", 0},
    {"SELECT a FROM t WHERE (b) LIKE 'x'", 10},
    {"SELECT a FROM t WHERE b || 'x' LIKE 'x'", 10},
    {"SELECT a FROM t WHERE b IS NULL", 0},
    {"SELECT a FROM t WHERE b IS NOT NULL", 0},
    {"SELECT a FROM t WHERE a + 1 IS NULL", 10},
    {"SELECT a FROM t WHERE a IN (1, -2, :h, 'x')", 0},
    {"SELECT a FROM t WHERE a NOT IN (1, 2)", 0},
    {"SELECT a FROM t WHERE a IN (1 + 2)", 10},
    {"SELECT a FROM t WHERE a IN (SELECT a FROM u)", 0},
    {"SELECT a FROM t WHERE a NOT IN (SELECT x FROM u)", 0},
    {"SELECT a FROM t WHERE a > ALL (SELECT x FROM u)", 0},
    {"SELECT a FROM t WHERE a = ANY (SELECT x FROM u)", 0},
    {"SELECT a FROM t WHERE a <> SOME (SELECT x FROM u)", 0},
    {"SELECT a FROM t WHERE a = (SELECT x FROM u WHERE y = t.a)", 0},
    {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u WHERE u.x = t.a)", 0},
    {"SELECT a FROM t WHERE a IN (SELECT a FROM u UNION SELECT a FROM u)", 10},
    {"SELECT a FROM t WHERE a <= 1 AND a >= 0 AND a < 3 AND a > -1", 0},
    {"SELECT COUNT(*) FROM t", 0},
    {"SELECT count ( * ) FROM t", 0},
    {"SELECT COUNT(DISTINCT a) FROM t", 0},
    {"SELECT COUNT(DISTINCT a + 1) FROM t", 10},
    {"SELECT DISTINCT COUNT(DISTINCT a) FROM t", 10},
    {"SELECT COUNT(DISTINCT a), SUM(DISTINCT c) FROM t", 10},
    {"SELECT MAX(DISTINCT a), COUNT(DISTINCT c) FROM t", 0},
    {"SELECT SUM(ALL c), AVG(c), MIN(a), MAX(a) FROM t", 0},
    {"SELECT a, COUNT(*) FROM t GROUP BY a", 0},
    {"SELECT a, b, SUM(c) FROM t GROUP BY a, b HAVING SUM(c) > 10", 0},
    {"SELECT a FROM t UNION SELECT a FROM u", 0},
    {"SELECT a FROM t UNION ALL SELECT x FROM u UNION SELECT y FROM u", 0},
    {"(SELECT a FROM t) UNION (SELECT a FROM u)", 0},
    {"SELECT a FROM t UNION SELECT a, x FROM u", 35},
    {"SELECT a FROM t;", 10},
    {"SELECT a FROM t -- trailing comment", 0},
    {"SELECT a -- comment\n FROM t", 0},
    {"SELECT a FROM t WHERE a = 1 AND", 10},
    // FROM clauses and name resolution
    {"SELECT a FROM t, t", 2},
    {"SELECT t.a FROM t a, t b", 8},
    {"SELECT a.a FROM t a, t b", 0},
    {"SELECT a FROM t x, u x", 2},
    {"SELECT a FROM t, u", 7},
    {"SELECT t.a FROM t, u", 0},
    {"SELECT t.a FROM t x", 8},
    {"SELECT zz FROM t", 8},
    {"SELECT a FROM nosuch", 24},
    {"SELECT a FROM t WHERE a IN (SELECT b FROM u)", 0},
    // DELETE, UPDATE, INSERT
    {"DELETE FROM t", 0},
    {"DELETE FROM t WHERE a = 1", 0},
    {"DELETE FROM t WHERE a IN (SELECT a FROM t)", 9},
    {"DELETE FROM t WHERE a IN (SELECT x FROM u)", 0},
    {"DELETE FROM t WHERE CURRENT OF c1", 10},
    {"UPDATE t SET a = :x, b = :x", 0},
    {"UPDATE t SET a = a + 1, c = NULL WHERE b = 'q'", 0},
    {"UPDATE t SET a = 1 WHERE a IN (SELECT a FROM t)", 9},
    {"UPDATE t SET a = 1, a = 2", 11},
    {"UPDATE t SET zz = 1", 8},
    {"UPDATE t SET a = 1 WHERE CURRENT OF c1", 10},
    {"INSERT INTO t VALUES (-5, 'x', NULL)", 0},
    {"INSERT INTO t VALUES (+5, 'x', -1.5e3)", 0},
    {"INSERT INTO t VALUES (1 + 2)", 10},
    {"INSERT INTO t VALUES (a)", 10},
    {"INSERT INTO t (a, b) VALUES (1, 'x')", 0},
    {"INSERT INTO t (a, b) VALUES (1)", 34},
    {"INSERT INTO t (a, a) VALUES (1, 2)", 11},
    {"INSERT INTO t (zz) VALUES (1)", 8},
    {"INSERT INTO t SELECT a, b, c FROM t", 0},
    {"INSERT INTO t (a) SELECT x FROM u WHERE y > 0", 0},
    {"INSERT INTO t (SELECT a FROM u)", 10},
    {"INSERT INTO nosuch VALUES (1)", 24},
    // CREATE and DROP
    {"CREATE TABLE n (a INT, b CHAR(10), c FLOAT, d DOUBLE, e LONG, f DATETIME, g INTEGER, h CHARACTER(2))", 0},
    {"CREATE TABLE n (a INT NOT NULL PRIMARY KEY, b CHAR(4) NOT NULL UNIQUE)", 0},
    {"CREATE TABLE n (a INT NOT NULL, b INT NOT NULL, PRIMARY KEY (a, b), UNIQUE (b))", 0},
    {"CREATE TABLE n (a INT NOT NULL PRIMARY KEY, b INT, UNIQUE (a))", 44},
    {"CREATE TABLE n (a INT NOT NULL, b INT NOT NULL, UNIQUE (a, b), UNIQUE (b, a))", 44},
    {"CREATE TABLE n (a INT, PRIMARY KEY (a))", 42},
    {"CREATE TABLE n (a INT NOT NULL, b INT NOT NULL, PRIMARY KEY (a), PRIMARY KEY (b))", 43},
    {"CREATE TABLE n (a INT NOT NULL, PRIMARY KEY (a, a))", 32},
    {"CREATE TABLE n (a INT NOT NULL, PRIMARY KEY (zz))", 8},
    {"CREATE TABLE n (a INT NOT NULL NOT NULL)", 10},
    {"CREATE TABLE n (a INT NOT NULL PRIMARY KEY NOT NULL PRIMARY KEY)", 10},
    {"CREATE TABLE n (a INT, b CHAR(4), FOREIGN KEY (a) REFERENCES n (b))", 16},
    {"CREATE TABLE n (a INT, b INT, FOREIGN KEY (a) REFERENCES n (a))", 32},
    {"CREATE TABLE n (a INT, b INT, FOREIGN KEY (a) REFERENCES n (b))", 0},
    {"CREATE TABLE n (a INT, b INT, FOREIGN KEY (a, a) REFERENCES u (x, y))", 32},
    {"CREATE TABLE n (a INT, b INT, FOREIGN KEY (a, b) REFERENCES u (x))", 35},
    {"CREATE TABLE n (a INT, FOREIGN KEY (zz) REFERENCES u (x))", 8},
    {"CREATE TABLE n (a INT, FOREIGN KEY (a) REFERENCES u)", 10},
    {"CREATE TABLE n (a INT REFERENCES u (x), b INT)", 0},
    {"CREATE TABLE n (a INT REFERENCES u)", 10},
    {"CREATE TABLE n (a INT CHECK (a > 0))", 10},
    {"CREATE TABLE n (a INT, CHECK (a > 0))", 14},
    {"CREATE TABLE n (a INT, CHECK (a > :x))", 10},
    {"CREATE TABLE n (a INT, CHECK (SUM(a) > 0))", 15},
    {"CREATE TABLE n (a INT, CHECK (a IN (SELECT x FROM u)))", 10},
    {"CREATE TABLE n (a SMALLINT)", 10},
    {"CREATE TABLE n (a REAL)", 10},
    {"CREATE TABLE n (a DECIMAL)", 10},
    {"CREATE TABLE n (a DOUBLE PRECISION)", 10},
    {"CREATE TABLE n (a CHAR)", 10},
    {"CREATE TABLE n (select INT)", 10},
    {"CREATE TABLE n (cobol INT)", 10},
    {"DROP TABLE t", 0},
    {"DROP TABLE", 10},
    {"CREATE VIEW v AS SELECT a FROM t", 10},
    {"CREATE VIEW v (x) AS SELECT a FROM t", 10},
    {"DROP VIEW v", 10},
    // lexical errors and reserved words
    {"SELECT a FROM t WHERE a =< 1", 10},
    {"SELECT a FROM t WHERE a >> 1", 10},
    {"SELECT a FROM t WHERE a = 12abc", 10},
    {"SELECT a FROM t WHERE a = 0123", 10},
    {"SELECT a FROM t WHERE a = 1e05", 10},
    {"SELECT a FROM t WHERE a = \"x\"", 10},
    {"SELECT a FROM t WHERE a = ?", 10},
    {"SELECT a FROM t WHERE a = :", 10},
    {"SELECT a FROM t WHERE b = 'open", 10},
    {"SELECT user FROM t", 10},
    {"SELECT a FROM t WHERE a = 12.", 10},
    {"SELECT a FROM t WHERE c = .5 OR c = 0.5 OR c = 1E+3", 0},
    {"", 10},
    {"COMMIT", 10},
    {"GRANT ALL", 10},
};

// Each row becomes its own test, numbered by its place in kCases: the first row runs as
// Statements/Corpus.PrepareGivesExpectedCode/0. Inserting a row therefore renumbers the ones after
// it, which matters to filters that select by number.
INSTANTIATE_TEST_SUITE_P(Statements, Corpus, ::testing::ValuesIn(kCases));

// Fixture for tests that inspect a prepared statement. It sets up the same engine and catalog as
// the corpus but takes no parameter, so each test supplies its own SQL.
class Prepare : public ::testing::Test {
 protected:
  void SetUp() override {
    trn_engine_reset();
    trn_set_catalog_provider(&fake_catalog::kProvider);
  }
  void TearDown() override {
    trn_set_catalog_provider(nullptr);
    trn_engine_reset();
  }
  // Returns a statement that has already been prepared, with failures reported through EXPECT
  // because the fatal ASSERT macros can only be used in functions returning void. After such a
  // failure the caller still gets st and goes on, so the first reported error is the one to read.
  // The statement is unnamed, which lets one test prepare several without a name clash.
  trn_statement *prepared(const char *sql, trn_database *db = fake_catalog::handle()) {
    trn_statement *st = nullptr;
    EXPECT_EQ(trn_stmt_new(db, &st, nullptr), 0);
    EXPECT_EQ(trn_prepare(st, sql), 0) << sql;
    return st;
  }
};

TEST_F(Prepare, SystemHandleServesOnlyDatabaseStatements) {
  trn_database *sys = nullptr;
  ASSERT_EQ(trn_open(&sys, "@system"), 0);
  trn_statement *st = nullptr;
  ASSERT_EQ(trn_stmt_new(sys, &st, "x"), 0);
  // The handle opened as "@system" has no tables to query, so a SELECT gives 4, while the CREATE
  // and DROP DATABASE statements below succeed on the same handle.
  EXPECT_EQ(trn_prepare(st, "SELECT a FROM t"), 4);
  // A quoted database name keeps its case and its blank. The unquoted MyDb below is folded to
  // "mydb" like any other identifier. The same statement is prepared again each time, and the body
  // then describes the latest text.
  EXPECT_EQ(trn_prepare(st, "CREATE DATABASE 'My Data.db'"), 0);
  EXPECT_STREQ(st->body->db_name, "My Data.db");
  EXPECT_EQ(trn_prepare(st, "DROP DATABASE MyDb"), 0);
  EXPECT_STREQ(st->body->db_name, "mydb");
  trn_statement *none = nullptr;
  // A statement can be created without a database. The lack of one shows up only at prepare, with
  // the same code 4 as on the system handle.
  ASSERT_EQ(trn_stmt_new(nullptr, &none, nullptr), 0);
  EXPECT_EQ(trn_prepare(none, "SELECT a FROM t"), 4);
  EXPECT_EQ(trn_close(sys), 0);
}

TEST_F(Prepare, StatementNamesAreUniqueIgnoringCase) {
  trn_statement *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(trn_stmt_new(nullptr, &a, "Cur"), 0);
  // "cUR" collides with "Cur" because names are compared without regard to case. The refused call
  // leaves b null, so there is nothing to free.
  EXPECT_EQ(trn_stmt_new(nullptr, &b, "cUR"), 3);
  EXPECT_EQ(b, nullptr);
  // Empty names are exempt from the uniqueness rule, so two statements can both have one.
  EXPECT_EQ(trn_stmt_new(nullptr, &b, ""), 0);
  EXPECT_EQ(trn_stmt_new(nullptr, &c, ""), 0);
  // Freeing a statement gives its name back: "cur" is accepted below although "Cur" was in use
  // until here.
  trn_stmt_free(a);
  EXPECT_EQ(trn_stmt_new(nullptr, &a, "cur"), 0);
}

TEST_F(Prepare, SubqueryColumnsBindInnerFirstThenOuter) {
  trn_statement *st = prepared("SELECT a FROM t WHERE a IN (SELECT a FROM u WHERE x = b)");
  // The subquery's block is the last in the list. Its references are x, a and b, and each must be
  // bound, whether to its own FROM item or to one of the enclosing query.
  trn_query_block *inner = st->blocks.last;
  ASSERT_NE(inner->spec, nullptr);
  int seen = 0;
  for (trn_colref *r = inner->colrefs.first; r; r = r->next) {
    ASSERT_NE(r->binding, nullptr);
    if (std::string(r->name) == "a") {
      // Both tables have a column a, and the inner table wins. A local of 1 marks a binding inside
      // the block itself, 0 one that reaches out to the enclosing block.
      EXPECT_EQ(r->local, 1);  // u.a
      ++seen;
    }
    if (std::string(r->name) == "b") {
      EXPECT_EQ(r->local, 0);  // only t has b
      EXPECT_EQ(r->binding->item->type, TRN_CHAR);
      ++seen;
    }
  }
  // Counts the names that were actually checked, since the loop would pass silently if a or b were
  // absent from the list.
  EXPECT_EQ(seen, 2);
}

TEST_F(Prepare, RepeatedHostVariablesAreSeparate) {
  trn_statement *st = prepared("UPDATE t SET a = :x, b = :x WHERE c > :Y");
  // Each appearance of a host variable makes its own entry, so :x, :x and :Y give three and the
  // caller must supply three values. Their names keep their case, unlike column names.
  ASSERT_EQ(st->hostvars.count, 3);
  EXPECT_STREQ(st->hostvars.first->name, "x");
  EXPECT_STREQ(st->hostvars.last->name, "Y");
  ASSERT_EQ(st->body->targets.count, 2);
  // The second target is b, whose type and length come from the catalog's entry for t rather than
  // from the value assigned to it.
  EXPECT_EQ(st->body->targets.items[1].type, TRN_CHAR);
  EXPECT_EQ(st->body->targets.items[1].length, 8);
}

TEST_F(Prepare, PrecedenceFollowsTheGrammar) {
  trn_statement *st = prepared("SELECT a - b - c, a + b * c, -a * c FROM t WHERE NOT a = 1 AND b = 'x'");
  trn_query_spec *q = st->body->query->spec;
  // Treats the payload as an operation, which holds only for operator nodes; applying it to a
  // column or constant would misread the payload.
  auto op = [](trn_expr *e) { return static_cast<trn_operation *>(e->payload); };
  trn_expr *e1 = q->select.first;
  EXPECT_EQ(op(e1)->op, OP_SUB);
  // Subtraction groups from the left. With 9, 3 and 2 the tree means (9 - 3) - 2 = 4, where
  // grouping from the right would give 8.
  EXPECT_EQ(op(op(e1)->args[0])->op, OP_SUB);  // (a - b) - c
  trn_expr *e2 = e1->next;
  EXPECT_EQ(op(e2)->op, OP_ADD);
  EXPECT_EQ(op(op(e2)->args[1])->op, OP_MUL);  // a + (b * c)
  trn_expr *e3 = e2->next;
  EXPECT_EQ(op(e3)->op, OP_MUL);
  EXPECT_EQ(op(op(e3)->args[0])->op, OP_UMINUS);  // (-a) * c
  trn_expr *w = q->where;
  // NOT binds tighter than AND, so AND is the root and NOT covers only the first comparison. Were
  // NOT the root, it would negate both conditions.
  EXPECT_EQ(op(w)->op, OP_AND);
  EXPECT_EQ(op(op(w)->args[0])->op, OP_NOT);  // (NOT a = 1) AND b = 'x'
}

TEST_F(Prepare, StarExpandsQualifiedOnlyWithTwoTables) {
  trn_statement *one = prepared("SELECT * FROM t");
  // A list with no room for items can still be described: count comes back as the number of result
  // columns, which tells a caller how large an array to allocate.
  trn_host_list list{0, 0, nullptr};
  trn_describe(one, &list);
  EXPECT_EQ(list.count, 3);
  trn_statement *two = prepared("SELECT * FROM t, u x");
  trn_host_item items[8]{};
  trn_host_list full{8, 0, items};
  ASSERT_EQ(trn_describe(two, &full), 0);
  // The star yields the three columns of t and then the three of u, in FROM order, so index 1 is
  // t.b and index 5 is u.y. The array holds eight, so nothing is left out.
  ASSERT_EQ(full.count, 6);
  EXPECT_STREQ(items[0].name, "a");
  EXPECT_EQ(items[1].type, TRN_CHAR);
  EXPECT_EQ(items[2].type, TRN_FLOAT);
  EXPECT_STREQ(items[5].name, "y");
  trn_colref *r = two->blocks.last->colrefs.first;
  // With two FROM items the references generated for the star carry the item's name, since a bare
  // a would match both tables.
  EXPECT_STREQ(r->qualifier, "t");
}

TEST_F(Prepare, LongNamesAreCutTo32Characters) {
  std::string forty(40, 'q');
  // The first name is 40 letters and the second 32 letters plus a z, so both are stored as the
  // same 32 letters. The prepare still succeeds: equal column names are not refused here.
  std::string sql = "CREATE TABLE n (" + forty + " INT, " + std::string(32, 'q') + "z INT)";
  trn_statement *st = nullptr;
  ASSERT_EQ(trn_stmt_new(fake_catalog::handle(), &st, nullptr), 0);
  ASSERT_EQ(trn_prepare(st, sql.c_str()), 0);
  EXPECT_EQ(std::string(st->body->columns.items[0].name), std::string(32, 'q'));
  // Both names cut to the same 32 characters: a key over them cannot tell them apart.
  std::string dup = "CREATE TABLE n (" + forty + " INT NOT NULL, " + forty +
                    "x INT NOT NULL, PRIMARY KEY (" + forty + ", " + forty + "y))";
  // The expected 32 is an error code, not the name length. It is the one the corpus lists for
  // PRIMARY KEY (a, a).
  EXPECT_EQ(trn_prepare(st, dup.c_str()), 32);
}

TEST_F(Prepare, CreateTableRecordsKeysInOrder) {
  trn_statement *st = prepared(
      "CREATE TABLE n (a INT NOT NULL PRIMARY KEY, b INT REFERENCES u (x), c CHAR(3) NOT NULL, "
      "UNIQUE (c, a))");
  trn_stmt_body *b = st->body;
  ASSERT_EQ(b->columns.count, 3);
  EXPECT_EQ(b->columns.items[0].not_null, 1);
  EXPECT_EQ(b->columns.items[1].not_null, 0);
  EXPECT_EQ(b->columns.items[2].length, 3);
  // Constraints written on a column and those written on their own go into one list in the order
  // of the text: the primary key of a, the reference from b, then the unique key.
  ASSERT_EQ(b->constraints.count, 3);
  trn_constraint *k = b->constraints.first;
  // As the statement shows, kind 4 is the primary key, 2 the foreign key and 5 the unique key.
  EXPECT_EQ(k->kind, 4);
  EXPECT_EQ(k->next->kind, 2);
  EXPECT_STREQ(k->next->ref_table, "u");
  EXPECT_STREQ(k->next->columns.first->name, "b");
  EXPECT_EQ(k->next->next->kind, 5);
  // Positions are zero-based indexes into the column list, kept in the order of the key. UNIQUE
  // (c, a) over the columns a, b, c gives 2 and then 0.
  EXPECT_EQ(k->next->next->positions[0], 2);
  EXPECT_EQ(k->next->next->positions[1], 0);
}

TEST_F(Prepare, GroupByColumnsBecomeSortKeysOfTheirFromItem) {
  trn_statement *st = prepared("SELECT b, a, COUNT(*) FROM t GROUP BY b, a");
  // The output items stay in table order a, b, c, while position gives the place in the GROUP BY
  // list. For GROUP BY b, a that makes b key 0 and a key 1, both ascending; c is no key and has
  // direction 0.
  trn_from_item *f = st->blocks.last->from.first;
  EXPECT_EQ(f->sort_keys, 2);
  EXPECT_EQ(f->output.items[1].direction, 1);  // b
  EXPECT_EQ(f->output.items[1].position, 0);
  EXPECT_EQ(f->output.items[0].position, 1);   // a
  EXPECT_EQ(f->output.items[2].direction, 0);  // c
}

TEST_F(Prepare, OrderByGivesDirectionsAndPositions) {
  trn_statement *st = prepared("SELECT a, b, c FROM t ORDER BY c DESC, 1");
  trn_item_list &r = st->body->result;
  // DESC is stored as -1 and ascending as 1. The number 1 in ORDER BY means the first result
  // column, so a becomes the second key, at position 1.
  EXPECT_EQ(r.items[2].direction, -1);
  EXPECT_EQ(r.items[2].position, 0);
  EXPECT_EQ(r.items[0].direction, 1);
  EXPECT_EQ(r.items[0].position, 1);
  EXPECT_EQ(r.items[1].direction, 0);
  // A column that is not a key has direction 0 and is placed after the keys: c takes 0, a takes 1,
  // so b gets 2.
  EXPECT_EQ(r.items[1].position, 2);
}

TEST_F(Prepare, ExecuteChecksTheNumberOfHostValues) {
  trn_statement *st = prepared("SELECT a FROM t WHERE a = :p AND b = :q AND c = :r");
  int32_t v = 1;
  trn_host_item items[2]{};
  items[0] = trn_host_item{TRN_INTEGER, 4, &v, nullptr, ""};
  items[1] = items[0];
  trn_host_list two{2, 2, items};
  // Three host variables are met by two values, then by no list at all. Both give 5, and the
  // affected row count stays 0.
  EXPECT_EQ(trn_execute(st, &two), 5);
  EXPECT_EQ(trn_execute(st, nullptr), 5);
  EXPECT_EQ(trn_rows_affected(), 0);
}

TEST_F(Prepare, AnExecuteThatCannotTypeItsResultsKeepsNoHostValues) {
  // The type of a lone host variable in the select list is not known until a value is bound, so
  // the result has to be typed during execute.
  trn_statement *st = prepared("SELECT :p FROM t");
  int32_t v = 7;
  trn_host_item item{TRN_INTEGER, 4, &v, nullptr, ""};
  trn_host_list input{1, 1, &item};
  // The integer result needs a longer buffer than the untyped one of the prepare.
  fw::mem::fail_next_allocations(1);
  EXPECT_EQ(trn_execute(st, &input), TRN_E_NOMEM);
  // Disarms the failure in case the execute did not use it up; otherwise it would strike a later
  // allocation.
  fw::mem::fail_next_allocations(0);
  // The failed execute must leave the variable unset, not holding the 7 it was given.
  EXPECT_EQ(st->hostvars.first->value.type, TRN_UNSET);
}

}  // namespace
