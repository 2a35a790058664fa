// The statements the generator writes for typical screens, byte for byte.
#include <functional>
#include <string>
#include <vector>

#include "executive/field_values.h"
#include "tm/tests/gen_fixture.h"

namespace fw::tm::test {
namespace {

// Builds small screens of table views, members and links, runs the SQL generator on them and
// compares the statements it produces with expected texts. The builder methods set up one
// situation each and return the generated statements as a list of strings. A single test walks a
// table of cases, calling one builder per case and renewing the fixture between cases, so that
// builders can reuse view and cursor names. Within a builder the views, members and links come
// first, then the record with its occurrence, then the generation.
class GenExamples : public GenTest {
 public:
  // Customers c: custname searched with like%, city sorted ascending.
  void customers() {
    // Sorting by city comes out as "order by 2 asc": the position in the select list, where
    // custname is 1 and city is 2.
    obj_table_view *c = table("c", "customers", {{DM_SORT, "city asc"}});
    member(c, "city", "city", {{DM_INSELECT, "y"}});
    // The pattern sign is not part of the select text. The condition is "custname like ::w0", and
    // the execute statement appends the sign to the value with custname[1] ## '%'.
    custname_ = member(c, "custname", "custname", {{DM_INSELECT, "y"}, {DM_INWHERE, "y"}, {DM_WHERE, "like%"}});
    put(custname_, 1, "Sm");
  }
  std::vector<std::string> customers_select() {
    customers();
    record("c");
    return select_statements("cur1");
  }
  std::vector<std::string> customers_with_orders() {
    customers();
    obj_table_view *o = table("o", "orders");
    member(o, "ordno", "ordno", {{DM_INSELECT, "y"}});
    // The pair "custid custid join" becomes c.custid = o.custid. Over this server link the orders
    // columns join the customers select, so a record for c alone is enough and one cursor serves
    // both tables.
    named_link("co", "c", "o", "srv", {"custid custid join"});
    record("c");
    return select_statements("cur1");
  }
  // Orders o keyed by ordno; ordno, custid and note inserted and updated.
  tm_tv_info *orders() {
    obj_table_view *o = table("o", "orders", {{DM_PKEY, "ordno"}, {DM_UPDATABLE, "Yes"}});
    // Members appear in the statements in the reverse of the order they are added: note, custid,
    // ordno here gives the column list (ordno, custid, note).
    for (const char *name : {"note", "custid", "ordno"})
      member(o, name, name, {{DM_INSELECT, "y"}, {DM_ININSERT, "y"}, {DM_INUPDATE, "y"}});
    // The record stands at occurrence 3, which is why the binds read ordno[3], custid[3] and
    // note[3].
    tm_tv_info *r = record("o", nullptr, nullptr, 3);
    // EXPECT is used because an ASSERT does not compile in a function that returns a value; the
    // other builders with a result do the same.
    EXPECT_EQ(rd_nonselect_info("o", r, nullptr), 0);
    return r;
  }
  std::vector<std::string> orders_statements() {
    orders();
    // Each declare is followed by its execute on the same cursor, c2. In the update, the set
    // clause binds s_ordno = ordno[3] but the where clause binds w_ordno = @bi(ordno)[3], so a
    // changed key and the key that finds the row are separate values. The delete finds its row
    // through @bi as well.
    for (int kind : {DECLARE_INSERT, EXEC_INSERT, DECLARE_UPDATE, EXEC_UPDATE, DECLARE_DELETE_OCC, EXEC_DELETE_OCC})
      EXPECT_EQ(dm_exec_sql(kind, "c2"), 0) << kind;
    return sent();
  }
  std::vector<std::string> duplicate_key_check() {
    // No members are needed: the key column alone drives the check. The select groups by ordno and
    // keeps groups with count(*) > 1, so a row comes back only for a key that occurs more than
    // once.
    table("ord", "orders", {{DM_PKEY, "ordno"}});
    record("ord");
    EXPECT_EQ(dm_gen_sql_info(CHECK_PKEY, nullptr), 0);
    EXPECT_EQ(dm_exec_sql(BUILD_SELECT, "k1"), 0);
    // The statements from slot() carry the "dbms" prefix, while those from sent() in the other
    // builders come without it; the expected texts differ accordingly.
    return slot();
  }
  // ord's custid validated through ordcust into cust on customers.
  std::vector<std::string> validation(const char *type) {
    fld_record *custid = validated(type);
    put(custid, 4, "C7");
    // This call does the work: it looks up the key of occurrence 4, binding l0 = custid[4], and
    // returns 0 for a valid key. The list returned below therefore holds two runs, the lookup on
    // cursor s1 and then the child's select on dm_common_0. With a server link both executes are
    // also wrapped in "occur 4 max 1" and an empty "occur".
    EXPECT_EQ(sm_fkeyval(no(custid), nullptr, 4, 0), 0);
    EXPECT_EQ(sm_o_bitop(no(custid), 4, BIT_TST, N_VALIDED), 1) << "the key is marked validated";
    EXPECT_EQ(dbm_var_int(DBM_VAR_ROWCOUNT, 1), 1) << "the row count survives the OCCUR reset";
    return sent();
  }
  // Parent c on customers, child o on orders, custid custid join.
  std::vector<std::string> relation(const char *type, const char *join, int ansi_on) {
    ansi(ansi_on);
    obj_table_view *c = table("c", "customers");
    member(c, "custid", "custid", {{DM_INSELECT, "y"}});
    obj_table_view *o = table("o", "orders");
    member(o, "ordno", "ordno", {{DM_INSELECT, "y"}});
    Props props;
    // A null join leaves the property unset instead of setting it empty. In ANSI form the unset
    // type yields "inner join".
    if (join) props.push_back({DM_JTYPE, join});
    fld_record *l = named_link("co", "c", "o", type, {"custid custid join"}, props);
    tm_tv_info *parent = record("c");
    // A sequential link gives the child a select of its own, with the parent's key as a bind
    // instead of a join. The parent's current occurrence 2 turns into l0 = custid[2].
    if (std::string(type) == "seq") {
      parent->current_occ = 2;
      record("o", parent, l);
      return select_statements("q");
    }
    // The join type shows in the declare statement, so the alias and execute statements are
    // dropped and the expected lists hold one line.
    return {select_statements("q")[0]};
  }
  std::vector<std::string> row_count_select() {
    customers();
    record("c");
    // The order matters: the select's information is generated first, then changed, and the text
    // is built from the changed information by BUILD_SELECT.
    EXPECT_EQ(dm_gen_sql_info(SELECT, nullptr), 0);
    // Replacing the sort with nothing removes "order by 2 asc", which would point past the end of
    // the one-column list set next. The like condition on custname is left alone, so the count
    // covers the same rows as the customers select.
    EXPECT_EQ(dm_gen_change_select_order_by("c", "", DM_GEN_UNSORTED, DM_GEN_REPLACE_ALL), 0);
    EXPECT_EQ(dm_gen_change_select_list("c", "count(*)", "c->count_result", DM_GEN_REPLACE_ALL), 0);
    EXPECT_EQ(dm_exec_sql(BUILD_SELECT, "n1"), 0);
    return slot();
  }
  std::vector<std::string> extra_condition() {
    obj_table_view *o = table("o", "orders");
    member(o, "ordno", "ordno", {{DM_INSELECT, "y"}});
    record("o", nullptr, nullptr, 5);
    EXPECT_EQ(dm_gen_sql_info(SELECT, nullptr), 0);
    // The appended condition names its own bind, ::st, and the next call supplies the matching
    // value; the two names must agree.
    EXPECT_EQ(dm_gen_change_select_where("o", "o.status = ::st", DM_GEN_APPEND), 0);
    // The occurrence is given relative to the child: 0 added to the record's occurrence 5 gives
    // status_fld[5].
    EXPECT_EQ(dm_gen_change_execute_using("o", "st", "status_fld", 0, DM_GEN_RELATIVE_TO_CHILD, DM_GEN_APPEND), 0);
    EXPECT_EQ(dm_exec_sql(BUILD_SELECT, "e1"), 0);
    return slot();
  }
  fld_record *custname_ = nullptr;
};

TEST_F(GenExamples, StatementsEqualTheirExpectedTexts) {
  struct Case {
    const char *what;
    // Takes both plain builder methods and lambdas; the lambdas pass the arguments of the builders
    // that need some.
    std::function<std::vector<std::string>(GenExamples *)> run;
    std::vector<std::string> want;
  };
  // Neighbouring string literals without a comma between them form one statement; a comma starts
  // the next. A dropped comma would silently merge two expected statements into one.
  const std::vector<Case> cases = {
      {"customers select", &GenExamples::customers_select,
       {"dbms declare cur1 cursor for select c.custname, c.city from customers c where ((c.custname like ::w0)) "
        "order by 2 asc",
        "dbms with cursor cur1 alias custname, city", "dbms with cursor cur1 execute using w0 = custname[1] ## '%'"}},
      {"orders joined below customers", &GenExamples::customers_with_orders,
       {"dbms declare cur1 cursor for select c.custname, c.city, o.ordno from customers c, orders o where "
        "((c.custid = o.custid)) and ((c.custname like ::w0)) order by 2 asc",
        "dbms with cursor cur1 alias custname, city, ordno",
        "dbms with cursor cur1 execute using w0 = custname[1] ## '%'"}},
      {"orders insert, update, delete", &GenExamples::orders_statements,
       {"declare c2 cursor for insert into orders (ordno, custid, note) values (::v_ordno, ::v_custid, ::v_note)",
        "with cursor c2 execute using v_ordno = ordno[3], v_custid = custid[3], v_note = note[3]",
        "declare c2 cursor for update orders set ordno = ::s_ordno, custid = ::s_custid, note = ::s_note where "
        "ordno = ::w_ordno",
        "with cursor c2 execute using s_ordno = ordno[3], s_custid = custid[3], s_note = note[3], w_ordno = "
        "@bi(ordno)[3]",
        "declare c2 cursor for delete from orders where ordno = ::w_ordno",
        "with cursor c2 execute using w_ordno = @bi(ordno)[3]"}},
      {"duplicate-key check", &GenExamples::duplicate_key_check,
       {"dbms declare k1 cursor for select count(*) from orders ord group by ordno having ((count(*) > 1))",
        "dbms with cursor k1 alias @dmtmp", "dbms with cursor k1 execute"}},
      {"validation through a sequential link", [](GenExamples *t) { return t->validation("seq"); },
       {"declare s1 cursor for select cust.name from customers cust where ((cust.custid = ::l0))",
        "with cursor s1 alias custname", "with cursor s1 execute using l0 = custid[4]",
        // The key is valid: the child's own select follows at the same occurrence.
        "declare cursor dm_common_0", "with cursor dm_common_0 store ",
        "declare dm_common_0 cursor for select cust.city from customers cust where ((cust.custid = ::l0))",
        "with cursor dm_common_0 alias city", "with cursor dm_common_0 execute using l0 = custid[4]"}},
      {"validation through a server link", [](GenExamples *t) { return t->validation("srv"); },
       {"declare s1 cursor for select cust.name from customers cust where ((cust.custid = ::l0))",
        "with cursor s1 alias custname", "with cursor s1 occur 4 max 1", "with cursor s1 execute using l0 = custid[4]",
        "with cursor s1 occur ",
        // The child's select fetches one row into that occurrence too.
        "declare cursor dm_common_0", "with cursor dm_common_0 store ",
        "declare dm_common_0 cursor for select cust.city from customers cust where ((cust.custid = ::l0))",
        "with cursor dm_common_0 alias city", "with cursor dm_common_0 occur 4 max 1",
        "with cursor dm_common_0 execute using l0 = custid[4]", "with cursor dm_common_0 occur "}},
      {"sequential link", [](GenExamples *t) { return t->relation("seq", nullptr, 0); },
       {"dbms declare q cursor for select o.ordno from orders o where ((o.custid = ::l0))",
        "dbms with cursor q alias ordno", "dbms with cursor q execute using l0 = custid[2]"}},
      {"server link, inner", [](GenExamples *t) { return t->relation("srv", "inner", 0); },
       {"dbms declare q cursor for select c.custid, o.ordno from customers c, orders o where "
        "((c.custid = o.custid))"}},
      {"server link, left, escape form", [](GenExamples *t) { return t->relation("srv", "left", 0); },
       {"dbms declare q cursor for select c.custid, o.ordno from ::{outerjoin customers c  left outer join orders "
        "o on c.custid = o.custid}"}},
      {"server link, left, ANSI form", [](GenExamples *t) { return t->relation("srv", "left", 1); },
       {"dbms declare q cursor for select c.custid, o.ordno from customers c left outer join orders o on "
        "c.custid = o.custid"}},
      {"server link, no join type, ANSI form", [](GenExamples *t) { return t->relation("srv", nullptr, 1); },
       {"dbms declare q cursor for select c.custid, o.ordno from customers c inner join orders o on "
        "c.custid = o.custid"}},
      {"row-count select", &GenExamples::row_count_select,
       {"dbms declare n1 cursor for select count(*) from customers c where ((c.custname like ::w0))",
        "dbms with cursor n1 alias c->count_result", "dbms with cursor n1 execute using w0 = custname[1] ## '%'"}},
      {"extra condition with its own bind", &GenExamples::extra_condition,
       {"dbms declare e1 cursor for select o.ordno from orders o where ((o.status = ::st))",
        "dbms with cursor e1 alias ordno", "dbms with cursor e1 execute using st = status_fld[5]"}},
  };
  bool first = true;
  for (const Case &c : cases) {
    // The test framework has already called SetUp for the first case and will call TearDown after
    // the last, so the loop renews the fixture only in between. Without this, views and records of
    // one case would still be there in the next.
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    // EXPECT lets the remaining cases run after a mismatch, and the case's description tells which
    // one failed.
    EXPECT_EQ(lines(c.run(this)), lines(c.want)) << c.what;
  }
}

}  // namespace
}  // namespace fw::tm::test
