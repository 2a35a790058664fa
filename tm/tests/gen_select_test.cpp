// The collected SELECT: query by example, grouping, sorting, relations and
// outer joins.
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "tm/tests/gen_fixture.h"

namespace fw::tm::test {
namespace {

// Checks the SELECT collected from table views, their members and their links, mostly by comparing
// the built text. Tests give widgets search, grouping or sort properties, put records into the
// transaction with record(), and let dm_gen_sql_info collect before BUILD_SELECT writes the
// statements. The record made last is the current one, and its select is generated: a server link
// joins the child into the parent's select, while a sequential link has the child selected alone
// with values bound from the parent. Refusals come back as return codes, usually with a message
// read through last_shown(). Tests with a table of cases rebuild the fixture for each one, since
// table views and settings would carry over.
class GenSelect : public GenTest {
 protected:
  // Table view c on customers with the searched widget `name` (selected).
  fld_record *searched(const char *op, const Props &more = {}) {
    obj_table_view *c = table("c", "customers");
    Props props = {{DM_INSELECT, "y"}, {DM_INWHERE, "y"}, {DM_WHERE, op}};
    props.insert(props.end(), more.begin(), more.end());
    return member(c, "name", "name", props);
  }
  // The declaration's WHERE part and the execution's USING part.
  std::pair<std::string, std::string> where_using() {
    record("c");
    std::vector<std::string> s = select_statements("q");
    // A complete build has a declaration, an alias and an execution. The guard keeps s[0] and
    // s.back() valid after a failed build and makes the failure visible in the comparison.
    if (s.size() < 3) return {"(no statements)", ""};
    // Answers an empty text when the word does not occur, which is what the cases without a
    // condition expect.
    auto after = [](const std::string &text, const char *word) {
      size_t at = text.find(word);
      return at == std::string::npos ? std::string() : text.substr(at + std::string(word).size());
    };
    return {after(s[0], " where "), after(s.back(), " using ")};
  }
};

TEST_F(GenSelect, QueryByExampleOverEveryOperator) {
  struct Case {
    const char *op;
    std::vector<const char *> values;  // occurrences 1, 2, ...
    const char *where;
    const char *using_part;
  };
  // The wildcards of like% and %like% are joined to the value in the USING part, so the statement
  // itself keeps a plain bind: "An" under like% gives name[1] ## '%'. For in, each filled
  // occurrence gets its own bind and empty ones are skipped: "Ann", "", "Bob" become w0 = name[1]
  // and w1 = name[3]. With no occurrence filled there is no condition.
  const std::vector<Case> cases = {
      {"=", {"Ann"}, "((c.name = ::w0))", "w0 = name[1]"},
      {"<>", {"Ann"}, "((c.name <> ::w0))", "w0 = name[1]"},
      {"<", {"Ann"}, "((c.name < ::w0))", "w0 = name[1]"},
      {">=", {"Ann"}, "((c.name >= ::w0))", "w0 = name[1]"},
      {"like", {"A_n"}, "((c.name like ::w0))", "w0 = name[1]"},
      {"not like", {"A_n"}, "((c.name not like ::w0))", "w0 = name[1]"},
      {"like%", {"An"}, "((c.name like ::w0))", "w0 = name[1] ## '%'"},
      {"not like%", {"An"}, "((c.name not like ::w0))", "w0 = name[1] ## '%'"},
      {"%like%", {"n"}, "((c.name like ::w0))", "w0 = '%' ## name[1] ## '%'"},
      {"NOT %LIKE%", {"n"}, "((c.name not like ::w0))", "w0 = '%' ## name[1] ## '%'"},
      {"in", {"Ann", "", "Bob"}, "((c.name in (::w0, ::w1)))", "w0 = name[1], w1 = name[3]"},
      {"not in", {"Ann"}, "((c.name not in (::w0)))", "w0 = name[1]"},
      {"in", {"", ""}, "", ""},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    fld_record *f = searched(c.op);
    // Filled before the select is collected, because the number of binds depends on which
    // occurrences hold a value.
    for (size_t i = 0; i < c.values.size(); ++i) put(f, int(i) + 1, c.values[i]);
    auto [where, using_part] = where_using();
    EXPECT_EQ(where, c.where) << c.op;
    EXPECT_EQ(using_part, c.using_part) << c.op;
  }
}

TEST_F(GenSelect, EmptySearchFieldsFollowTheNullSettings) {
  struct Case {
    const char *op;
    const char *if_null;  // where_use_if_null
    // Passed to dm_set_empty_is_null: decides whether an empty field counts as null at all.
    int empty_is_null;
    const char *where;
  };
  // For a null field, "y" turns the comparison into a null test, "is not null" for the negated
  // operators, and "n" drops the condition. In the last case an empty field is not null, so "n"
  // has no effect and the empty value is compared through w0.
  const std::vector<Case> cases = {
      {"=", "y", 1, "((c.name is null))"},
      {"<>", "y", 1, "((c.name is not null))"},
      {"not like", "y", 1, "((c.name is not null))"},
      {"=", "n", 1, ""},
      {"=", "n", 0, "((c.name = ::w0))"},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    dm_set_empty_is_null(c.empty_is_null);
    searched(c.op, {{DM_INCLIFNULL, c.if_null}});
    EXPECT_EQ(where_using().first, c.where) << c.op << " " << c.if_null << " " << c.empty_is_null;
  }
}

TEST_F(GenSelect, QbeOperatorIsRefused) {
  searched("qbe");
  record("c");
  // Refused while collecting, so there is no description left to build from.
  EXPECT_EQ(dm_gen_sql_info(SELECT, nullptr), DM_TM_ERR_ARGS);
  EXPECT_NE(last_shown().find("QBE not supported, but specified for name"), std::string::npos) << last_shown();
}

TEST_F(GenSelect, GroupByKeptOnlyForAggregatesWithColumnsOrHaving) {
  struct Case {
    const char *what;
    Props total;  // the second widget
    const char *declaration_tail;
  };
  // An aggregate beside a plain column groups by the plain column only. A HAVING text keeps the
  // clause even without an aggregate, and then both columns are listed. With columns alone it is
  // dropped, and a "count(" inside quotes does not count as an aggregate.
  const std::vector<Case> cases = {
      {"aggregate and column", {{DM_INSELECT, "y"}, {DM_SELEXPRESSION, "Count (*)"}},
       "select c.city, Count (*) from customers c group by c.city"},
      {"columns only", {{DM_INSELECT, "y"}}, "select c.city, c.total from customers c"},
      {"having", {{DM_INSELECT, "y"}, {DM_HAVING, "sum(c.total) > 9"}},
       "select c.city, c.total from customers c group by c.city, c.total having ((sum(c.total) > 9))"},
      {"aggregate in quotes only", {{DM_INSELECT, "y"}, {DM_SELEXPRESSION, "'count(' || c.x"}},
       "select c.city, 'count(' || c.x from customers c"},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    obj_table_view *t = table("c", "customers");
    // Added before city, so that city comes first in the select list.
    member(t, "total", "total", c.total);
    member(t, "city", "city", {{DM_INSELECT, "y"}});
    record("c");
    std::string d = select_statements("q").at(0);
    EXPECT_EQ(d, std::string("dbms declare q cursor for ") + c.declaration_tail) << c.what;
  }
}

TEST_F(GenSelect, AggregateTestReadsWordsBeforeParentheses) {
  // The whole word before the parenthesis has to match, so counts(x) and minimum(x) fail. Blanks
  // or a tab may stand in between, case does not matter, and a word may begin after a dot or a
  // minus sign. Parentheses inside quotes are passed over.
  const std::vector<std::pair<const char *, int>> cases = {
      {"count(*)", 1},        {"SUM (x)", 1},          {"max\t(x)", 1},           {"avg(x) + 1", 1},
      {"counts(x)", 0},       {"upper(x)", 0},         {"\"count(\"", 0},         {"x.count(y)", 1},
      {"a-count(x)", 1},      {"'sum(' || y", 0},      {"minimum(x)", 0},         {"", 0},
  };
  for (auto &[text, want] : cases) EXPECT_EQ(tm_gen_is_aggregate(text), want) << text;
}

TEST_F(GenSelect, OrderEntriesWithoutSelectEntryAreDropped) {
  // The key and the two sort widgets ask for three order entries. An entry is written as a
  // position in the select list, and only city has one, so "order by 1 asc" is all that remains.
  obj_table_view *c = table("c", "customers",
                            {{DM_PKEY, "id"}, {DM_PKEYSORT, "desc"}, {DM_SORT, "city"}, {DM_SORT, "hidden asc"}});
  member(c, "hidden", "hidden");
  member(c, "id", "id");  // the key's widget, not selected: its entry is dropped silently
  member(c, "city", "city", {{DM_INSELECT, "y"}});
  record("c");
  EXPECT_EQ(select_statements("q").at(0), "dbms declare q cursor for select c.city from customers c order by 1 asc");
  // hidden was named in the sort property, so dropping it is reported, unlike the key.
  EXPECT_NE(last_shown().find("Invalid widget 'hidden' specified in the Sort Widgets property of tableview "
                              "'customers'"),
            std::string::npos)
      << last_shown();
}

TEST_F(GenSelect, SortKindsOfSortWidgets) {
  // The sort kind is read without regard to case, and a widget without one sorts ascending.
  // "unsorted" gives no entry; an unknown kind gives none either, but the select is still built.
  const std::vector<std::pair<const char *, const char *>> cases = {
      {"city DESC", " order by 1 desc"}, {"city unsorted", ""}, {"city", " order by 1 asc"}, {"city sideways", ""}};
  for (auto &[sort, tail] : cases) {
    TearDown();
    SetUp();
    obj_table_view *c = table("c", "customers", {{DM_SORT, sort}});
    member(c, "city", "city", {{DM_INSELECT, "y"}});
    record("c");
    EXPECT_EQ(select_statements("q").at(0), std::string("dbms declare q cursor for select c.city from customers c") + tail)
        << sort;
  }
  // Reads the message of the last case, so "sideways" has to stay at the end of the table: SetUp
  // starts each case anew.
  EXPECT_NE(last_shown().find("Invalid sort order 'sideways'"), std::string::npos) << last_shown();
}

// A relation's parent operand: the bind it makes or the error it raises.
TEST_F(GenSelect, RelationOperands) {
  struct Case {
    const char *relation;
    const char *type;
    const char *where;       // "" when refused
    const char *using_part;  // the error text when refused
  };
  // The parent stands on occurrence 3. Signed numbers and 0 count from there: [0] gives region[3],
  // [+1] gives region[4], [-1] gives region[2]. An unsigned [2] is taken as it is, and without
  // brackets none are written. The relation ending in "means" adds no condition and raises no
  // error. "::region[+1]" appears twice because only the link type decides whether it is allowed.
  const std::vector<Case> cases = {
      {"::region[0] region join", "seq", "((o.region = ::l0))", "l0 = region[3]"},
      {"::region[+1] region join", "seq", "((o.region = ::l0))", "l0 = region[4]"},
      {"::region[-1] region join", "seq", "((o.region = ::l0))", "l0 = region[2]"},
      {"::region[2] region join", "seq", "((o.region = ::l0))", "l0 = region[2]"},
      {"::region region join", "seq", "((o.region = ::l0))", "l0 = region"},
      {"'NY' region join", "seq", "((o.region = ::l0))", "l0 = 'NY'"},
      {"42 region join", "seq", "((o.region = ::l0))", "l0 = 42"},
      {"region region means", "seq", "", ""},
      {"::region[+1] region join", "srv", "", "relative field reference not permitted for server link"},
      {"region 'NY' join", "seq", "", "literal not permitted on the child side of a link"},
      {"region ::region join", "seq", "", "field reference not permitted on the child side of a link"},
      {":region region join", "seq", "", "two colons required, not just one"},
      {"::region[x] region join", "seq", "", "field occurrence not an integer"},
      {"::region[2 region join", "seq", "", "missing closing ] from field occurrence"},
      {"::region[2]x region join", "seq", "", "unexpected text"},
      {"'NY region join", "seq", "", "error parsing literal"},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    obj_table_view *p = table("p", "parents");
    fld_record *region = member(p, "region", "region");
    obj_table_view *o = table("o", "offices");
    member(o, "office", "office", {{DM_INSELECT, "y"}});
    fld_record *l = named_link("po", "p", "o", c.type, {c.relation});
    tm_tv_info *parent = record("p");
    parent->current_occ = 3;
    // Covers occurrences 2 to 4, which the relative references reach, so that no bind meets an
    // empty field.
    for (int i = 1; i <= 4; ++i) put(region, i, "R");
    record("o", parent, l);
    // A server link joins o into p's select; a sequential one selects o alone.
    if (std::string(c.type) == "srv") record("p");
    int r = dm_gen_sql_info(SELECT, nullptr);
    // A refused case has an error text and no WHERE text. The "means" relation has neither, and
    // has to succeed with both clauses absent.
    if (*c.where || !*c.using_part) {
      ASSERT_EQ(r, 0) << c.relation;
      ASSERT_EQ(dm_exec_sql(BUILD_SELECT, "q"), 0) << c.relation;
      std::string d = slot().at(0), e = slot().back();
      size_t w = d.find(" where ");
      // " where " and " using " are seven characters long, hence the 7 added to skip them.
      EXPECT_EQ(w == std::string::npos ? "" : d.substr(w + 7), c.where) << c.relation;
      size_t u = e.find(" using ");
      EXPECT_EQ(u == std::string::npos ? "" : e.substr(u + 7), c.using_part) << c.relation;
    } else {
      EXPECT_EQ(r, DM_TM_ERR_ARGS) << c.relation;
      // The message repeats the relation as it was written and names the link, so the faulty entry
      // can be found.
      EXPECT_NE(last_shown().find(std::string("Bad argument in relation '") + c.relation +
                                  "' specified in link po; " + c.using_part),
                std::string::npos)
          << last_shown();
    }
  }
}

TEST_F(GenSelect, ParentColumnWithoutWidgetOrKeyIsReported) {
  table("p", "parents");
  obj_table_view *o = table("o", "offices");
  member(o, "office", "office", {{DM_INSELECT, "y"}});
  fld_record *l = named_link("po", "p", "o", "seq", {"region region join"});
  // The parent record has neither a member for region nor a key column of that name, so the
  // relation has no source for its value.
  record("o", record("p"), l);
  EXPECT_EQ(dm_gen_sql_info(SELECT, nullptr), DM_TM_ERR_COL_NOT_FOUND);
  EXPECT_NE(last_shown().find("Column region not found in tableview p specified in link po"), std::string::npos)
      << last_shown();
}

// A parent column with no member widget is bound through the parent record's
// inherited key: its constant, or the before image of its widget.
TEST_F(GenSelect, ParentColumnFromTheParentRecordsInheritedKey) {
  struct Case {
    // Says where the value comes from: an expression is written as it stands, a bound column goes
    // through its widget.
    int flags;
    const char *value, *widget;
    const char *using_part;
  };
  const std::vector<Case> cases = {
      {TMC_FOREIGN | TMC_EXPRESSION, "'NY'", nullptr, "l0 = 'NY'"},
      {TMC_FOREIGN | TMC_BOUND, nullptr, "pregion", "l0 = @bi(pregion)[3]"},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    table("p", "parents");
    obj_table_view *o = table("o", "offices");
    member(o, "office", "office", {{DM_INSELECT, "y"}});
    fld_record *l = named_link("po", "p", "o", "seq", {"region region join"});
    tm_tv_info *parent = record("p");
    // Sets the occurrence of the before image: @bi(pregion)[3]. The constant has none.
    parent->current_occ = 3;
    auto *e = static_cast<tm_col_entry *>(sm_fmalloc(sizeof(tm_col_entry)));
    *e = tm_col_entry{};
    e->column = sm_strdup("region");
    e->flags = c.flags;
    // A case sets either value or widget; the other stays null from the zeroing above.
    if (c.value) e->value = sm_strdup(c.value);
    if (c.widget) e->widget = sm_strdup(c.widget);
    // Without this entry the collection would fail as in the test before, since p has no member
    // for region.
    parent->key_cols = e;
    record("o", parent, l);
    std::vector<std::string> s = select_statements("q");
    ASSERT_EQ(s.size(), 3u) << c.using_part;
    EXPECT_EQ(s[0], "dbms declare q cursor for select o.office from offices o where ((o.region = ::l0))");
    EXPECT_EQ(s[2], std::string("dbms with cursor q execute using ") + c.using_part);
  }
}

TEST_F(GenSelect, LiteralsOfAnOuterJoinAreNumberedLikeTheirBinds) {
  obj_table_view *c = table("c", "customers");
  member(c, "id", "id", {{DM_INSELECT, "y"}});
  obj_table_view *o = table("o", "orders");
  member(o, "no", "no", {{DM_INSELECT, "y"}});
  // The first relation compares two columns and needs no bind. The literals are numbered in
  // relation order, 'A' as l0 and 7 as l1, and the ON text has to use the same numbers as the
  // USING part, or the values would land on the wrong columns.
  named_link("co", "c", "o", "srv", {"id id join", "'A' kind join", "7 level join"}, {{DM_JTYPE, "left"}});
  record("c");
  std::vector<std::string> s = select_statements("q");
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0], "dbms declare q cursor for select c.id, o.no from ::{outerjoin customers c  left outer join orders o "
                  "on c.id = o.id and o.kind = ::l0 and o.level = ::l1}");
  EXPECT_EQ(s[2], "dbms with cursor q execute using l0 = 'A', l1 = 7");
}

// Escape-form outer joins below a table view that an escape join added.
TEST_F(GenSelect, NestedEscapeOuterJoinsAreRefused) {
  struct Case {
    // Join types of the link from a to b and of the one from b to d below it.
    const char *upper, *lower;
    int ansi;
    int want;
  };
  // In the escape form a second outer join below the first is refused whichever valid types are
  // paired here. With ANSI joins the same left/left pair is written out as nested joins. An
  // unknown type fails with a general error instead.
  const std::vector<Case> cases = {
      {"left", "left", 0, DM_TM_ERR_OUTER_JOIN_TYPE},
      {"full", "left", 0, DM_TM_ERR_OUTER_JOIN_TYPE},
      {"left", "right", 0, DM_TM_ERR_OUTER_JOIN_TYPE},  // would lose the upper join's text
      {"right", "right", 0, DM_TM_ERR_OUTER_JOIN_TYPE},
      {"left", "left", 1, 0},
      {"sideways", "left", 0, DM_TM_ERR_GENERAL},
  };
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    // Set after SetUp, which resets the database manager's state that holds this switch.
    ansi(c.ansi);
    for (const char *name : {"a", "b", "d"}) {
      obj_table_view *t = table(name, (std::string(name) + "t").c_str());
      member(t, (std::string(name) + "x").c_str(), "x", {{DM_INSELECT, "y"}});
    }
    named_link("ab", "a", "b", "srv", {"x x join"}, {{DM_JTYPE, c.upper}});
    named_link("bd", "b", "d", "srv", {"x x join"}, {{DM_JTYPE, c.lower}});
    // Only a gets a record; b and d come into the select by following the server links.
    record("a");
    EXPECT_EQ(dm_gen_sql_info(SELECT, nullptr), c.want) << c.upper << "/" << c.lower << " ansi " << c.ansi;
    if (c.want == 0) {
      // This collects a second time. Each table still appears once, so a new collection does not
      // add to the earlier one.
      EXPECT_EQ(select_statements("q").at(0),
                "dbms declare q cursor for select a.x, b.x, d.x from at a left outer join bt b on a.x = b.x left "
                "outer join dt d on b.x = d.x");
    }
  }
}

TEST_F(GenSelect, LinkWithoutChildIsReported) {
  table("o", "orders");
  fld_record *l = named_link("po", "p", "o", "seq", {});
  // The link is made with child o and blanked afterwards, because named_link takes a child name.
  ASSERT_EQ(tm_prop_put(&l->ext, DM_CHTABLE, "", 0), 0);
  record("o", nullptr, l);
  EXPECT_EQ(dm_gen_sql_info(SELECT, nullptr), DM_TM_ERR_NO_CHILD);
  EXPECT_NE(last_shown().find("No child tableview specified in link po"), std::string::npos) << last_shown();
}

TEST_F(GenSelect, TableViewWithoutTableIsReported) {
  // Made with tv() directly, since the fixture's table() fills in a table name.
  tv("c", {});
  record("c");
  EXPECT_EQ(dm_gen_sql_info(SELECT, nullptr), DM_TM_ERR_TBLNAME);
  EXPECT_NE(last_shown().find("Table name not specified for tableview c"), std::string::npos) << last_shown();
}

TEST_F(GenSelect, RelationSkipAndColumnScan) {
  // Leading blanks are skipped, then one operand: a name, a quoted text with its inner blanks, or
  // a field reference with its brackets. An unclosed quote runs to the end of the text. What
  // stands inside the brackets is not checked here, so ::f[x] is skipped although collecting a
  // select refuses it.
  const std::vector<std::pair<const char *, const char *>> skips = {
      {"  custid rest", " rest"}, {"'a b' rest", " rest"}, {"::f[+2] rest", " rest"},
      {"'open rest", ""},         {"::f[x] rest", " rest"}};
  for (auto &[text, rest] : skips) {
    const char *p = text;
    tm_relation_skip(&p);
    EXPECT_STREQ(p, rest) << text;
  }
  // Room for three characters and the closing zero, so "abc" just fits and "abcd" is refused with
  // -1.
  char buf[4];
  const char *p = "abc def";
  EXPECT_EQ(tm_scan_column(&p, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "abc");
  // The pointer is left on the character that ended the name, ready for the next scan.
  EXPECT_STREQ(p, " def");
  p = "abcd";
  EXPECT_EQ(tm_scan_column(&p, buf, sizeof buf), -1);
  EXPECT_EQ(tm_scan_column(nullptr, buf, sizeof buf), -2);
}

}  // namespace
}  // namespace fw::tm::test
