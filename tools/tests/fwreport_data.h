// Reports over a real database through fwreport: the same grouped report on
// the built-in engine and on SQLite through its ODBC driver, and a value
// that would change a spliced query bound as a parameter instead.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "foundation/tests/support/test_support.h"

namespace fwreport_data {

// "geo" lists people by country and town with group headers and footers;
// "pick" lists the people of the town its argument names (a host variable
// of the report's cursor); "spliced" is what pasting the attack's value
// into that query's text would run; "custtm" lists the sample's customers
// through the transaction manager's table view "customers"; "bycur" lists
// the people of a town through the application's cursor "bytown", the
// argument reaching its USING as one quoted value; "deep" prints
// the first customer and runs itself again inside its TM Detail, each time
// one transaction deeper.
constexpr const char *kScreen = R"(S: people
file version 1876 type 0 lock 0 format 256
record 1 screen
  item rows 10 cols 60 attr 0x0000 sflags2 0x80 border-attr 0x0007 sflags 0x00000000 wkind 1
record 10 field-table
  item first-record-fields 7 elements 7 edited-fields 7 edit-bytes 0
record 11 fields
  item elements 1 row-step 0 col-step 0 row 0 col 8 attr 0x0007 length 10 flags0 0x00 flags1 0x80 flags2 0x00 numbers 1
    edit 1 "country"
  item elements 1 row-step 0 col-step 0 row 1 col 8 attr 0x0007 length 10 flags0 0x00 flags1 0x80 flags2 0x00 numbers 2
    edit 1 "city"
  item elements 1 row-step 0 col-step 0 row 2 col 4 attr 0x0007 length 10 flags0 0x00 flags1 0x80 flags2 0x00 numbers 3
    edit 1 "name"
  item elements 1 row-step 0 col-step 0 row 6 col 0 attr 0x0007 length 20 flags0 0x00 flags1 0x80 flags2 0x00 numbers 4
    edit 1 "sel"
  item elements 1 row-step 0 col-step 0 row 8 col 0 attr 0x0007 length 4 flags0 0x00 flags1 0x80 flags2 0x00 numbers 5
    edit 1 "cid"
    edit 60 "\x1ecid\x00"
    edit 60 "\x4bY\x00"
  item elements 1 row-step 0 col-step 0 row 8 col 5 attr 0x0007 length 20 flags0 0x00 flags1 0x80 flags2 0x00 numbers 6
    edit 1 "cname"
    edit 60 "\x1ename\x00"
    edit 60 "\x4bY\x00"
  item elements 1 row-step 0 col-step 0 row 8 col 26 attr 0x0007 length 16 flags0 0x00 flags1 0x80 flags2 0x00 numbers 7
    edit 1 "ccity"
    edit 60 "\x1ecity\x00"
    edit 60 "\x4bY\x00"
record 19 table-views
  item members 3 numbers 5 6 7
    edit 1 "customers"
    edit 60 "\x9bcustomers\x00"
    edit 60 "\x6ecid\x00"
record 20 texts
  item row 0 col 0 attr 0x0007 text "Country"
  item row 0 col 30 attr 0x0007 text "<<ch"
  item row 1 col 2 attr 0x0007 text "Town"
  item row 1 col 30 attr 0x0007 text "<<th"
  item row 2 col 30 attr 0x0007 text "<<row"
  item row 3 col 2 attr 0x0007 text "Town end<<tf"
  item row 4 col 0 attr 0x0007 text "Country end<<cf"
  item row 8 col 50 attr 0x0007 text "<<cust"
record 30 screen-edits
  item
    report-stream
      report 0 0x00000000 "geo"
      format 0 0x00000000 "f"
      detail 4 0x00000000 "d"
      prop detail string 0 sql_statement "select country, city, name from people order by country, city, name"
      prop detail int 1 detail_type 15
      action 20 0x00000000
      prop action string 0 area "row"
      group 0 0x00000000 "g1"
      prop group string 0 break_on "country"
      list 2
      action 20 0x00000000
      prop action string 0 area "ch"
      list 3
      action 20 0x00000000
      prop action string 0 area "cf"
      group 0 0x00000000 "g2"
      prop group string 0 break_on "city"
      list 2
      action 20 0x00000000
      prop action string 0 area "th"
      list 3
      action 20 0x00000000
      prop action string 0 area "tf"
      report 0 0x00000000 "pick"
      name-item 0 0x00000000 "sel"
      format 0 0x00000000 "f"
      detail 4 0x00000000 "d"
      prop detail string 0 sql_statement "select name from people where city = :sel order by name"
      prop detail int 1 detail_type 15
      action 20 0x00000000
      prop action string 0 area "row"
      report 0 0x00000000 "spliced"
      format 0 0x00000000 "f"
      detail 4 0x00000000 "d"
      prop detail string 0 sql_statement "select name from people where city = 'x' or 1=1 order by name"
      prop detail int 1 detail_type 15
      action 20 0x00000000
      prop action string 0 area "row"
      report 0 0x00000000 "bycur"
      name-item 0 0x00000000 "sel"
      format 0 0x00000000 "f"
      detail 4 0x00000000 "d"
      prop detail string 0 sql_statement "bytown :sel"
      prop detail int 1 detail_type 16
      action 20 0x00000000
      prop action string 0 area "row"
      report 0 0x00000000 "deep"
      format 0 0x00000000 "f"
      detail 4 0x00000000 "d"
      prop detail string 0 sql_statement "customers"
      prop detail int 1 detail_type 27
      action 20 0x00000000
      prop action string 0 area "cust"
      action 21 0x00000000
      prop action string 0 area "deep"
      report 0 0x00000000 "custtm"
      format 0 0x00000000 "f"
      detail 4 0x00000000 "d"
      prop detail string 0 sql_statement "customers"
      prop detail int 1 detail_type 27
      action 20 0x00000000
      prop action string 0 area "cust"
end
)";

// The people table, as statements of the database manager.
inline std::vector<std::string> table_statements() {
  std::vector<std::string> out = {"RUN CREATE TABLE people (country CHAR(10), city CHAR(10), name CHAR(10))"};
  const char *rows[][3] = {{"Borg", "Zc", "Nils"}, {"Aland", "Xa", "Ada"}, {"Aland", "Yb", "Cy"},
                           {"Aland", "Xa", "Bo"},  {"Borg", "Zc", "Mia"}};
  for (const auto &r : rows)
    out.push_back(std::string("RUN INSERT INTO people VALUES ('") + r[0] + "', '" + r[1] + "', '" + r[2] + "')");
  // The sample's customers, as its database is made.
  std::ifstream sample(FW_SOURCE_DIR "/demo/orders.sql");
  std::string line;
  while (std::getline(sample, line)) {
    while (!line.empty() && (line.back() == ';' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("CREATE TABLE customers ", 0) == 0 || line.rfind("INSERT INTO customers ", 0) == 0)
      out.push_back("RUN " + line);
  }
  // The application's cursor of "bycur", its town a host variable.
  out.push_back("DECLARE bytown CURSOR FOR select name from people where city = :t order by name");
  return out;
}

inline std::string slurp(const std::string &path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The runs of check_engine, each on an empty database of its own.
constexpr int kEngineRuns = 7;

class FwreportData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.path().empty());
    const std::string text = path("people.txt"), screen = path("people");
    std::ofstream(text) << kScreen;
    ASSERT_EQ(tool("f2asc", {"-bf", text, screen}).status, 0);
    ASSERT_EQ(tool("fwlib", {"create", library()}).status, 0);
    ASSERT_EQ(tool("fwlib", {"add", library(), screen, "people"}).status, 0);
  }
  static fw::test::RunResult tool(const std::string &name, const std::vector<std::string> &args) {
    fw::test::RunOptions opt;
    return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, name), args, opt);
  }
  // fwreport with the connection statements, the table and one invocation
  // writing `out`; extra environment for the ODBC lists.
  fw::test::RunResult report(const std::vector<std::string> &connect, const std::string &invocation,
                             const std::string &out, const std::vector<std::string> &env = {}) {
    std::vector<std::string> args = {"-l", library()};
    for (const std::string &s : connect) args.insert(args.end(), {"-d", s});
    for (const std::string &s : table_statements()) args.insert(args.end(), {"-d", s});
    args.push_back(invocation + " output=" + out);
    fw::test::RunOptions opt;
    opt.clean_env = true;
    opt.cwd = tmp_.path();
    opt.env = {"TERM=xterm", "SMVARS=" + std::string(FW_SHARE_DIR) + "/smvars.bin", "SMPATH=" FW_SHARE_DIR};
    opt.env.insert(opt.env.end(), env.begin(), env.end());
    return fw::test::run_program(fw::test::program_path(FW_BIN_DIR, "fwreport"), args, opt);
  }
  // The three reports on one engine: the grouped list, the attack's value
  // bound (no row) and the attack spliced (every row).
  // `connect` gives the statements of the n-th run, which starts on an empty
  // database.
  void check_engine(const std::function<std::vector<std::string>(int)> &connect,
                    const std::vector<std::string> &env = {}) {
    struct Case {
      const char *invocation, *file;
      const char *golden;  // golden file, or null for "no rows"
    } cases[] = {
        {"people!geo", "geo.txt", FW_SOURCE_DIR "/tools/tests/golden/fwreport_people_geo.txt"},
        {"people!pick(\"x' or 1=1\")", "bound.txt", nullptr},
        {"people!pick(\"Xa\")", "xa.txt", FW_SOURCE_DIR "/tools/tests/golden/fwreport_people_xa.txt"},
        {"people!spliced", "spliced.txt", FW_SOURCE_DIR "/tools/tests/golden/fwreport_people_all.txt"},
        {"people!custtm", "custtm.txt", FW_SOURCE_DIR "/tools/tests/golden/fwreport_customers_tm.txt"},
        {"people!bycur(\"Xa\")", "bycur.txt", FW_SOURCE_DIR "/tools/tests/golden/fwreport_people_xa.txt"},
        {"people!bycur(\"x' or 1=1\")", "bycurbound.txt", nullptr},
    };
    static_assert(sizeof cases / sizeof cases[0] == kEngineRuns);
    int n = 0;
    for (const Case &c : cases) {
      const std::string out = path(c.file);
      std::remove(out.c_str());
      fw::test::RunResult r = report(connect(n++), c.invocation, out, env);
      EXPECT_EQ(r.status, 0) << c.invocation << ": " << r.output;
      const std::string text = slurp(out);
      if (c.golden) {
        EXPECT_EQ(text, slurp(c.golden)) << c.invocation;
      } else {
        EXPECT_EQ(text.find_first_not_of(" \r\n\f"), std::string::npos) << c.invocation << ": " << text;
      }
    }
  }
  std::string path(const std::string &name) const { return tmp_.path() + "/" + name; }
  std::string library() const { return path("reports.lib"); }
  fw::test::TempDir tmp_{"fwrepdata"};
};

}  // namespace fwreport_data
