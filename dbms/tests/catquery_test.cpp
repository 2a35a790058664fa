// CATQUERY and REDIRECT into files and fields, and the column-mapping verbs
// ALIAS, FORMAT, UNIQUE and COLUMN_NAMES, on the built-in engine.
#include <cstdio>
#include <string>

#include "dbms/tests/trn_fixture.h"

namespace fw::dbms::test {
namespace {

// Each test starts with three rows in stock and a cursor q that reads them. Rows go in as bolt,
// nut, gear, but q sorts by item, so the expected order is bolt, gear, nut.
class CatqueryTest : public TrnTest {
 protected:
  void SetUp() override {
    TrnTest::SetUp();
    ASSERT_EQ(run("RUN CREATE TABLE stock (item CHAR(8), n INTEGER, cost FLOAT)"), 0);
    ASSERT_EQ(run("DECLARE CURSOR ins FOR INSERT INTO stock VALUES (:i, :n, :c)"), 0);
    ASSERT_EQ(run("EXECUTE ins USING 'bolt', 1, 2.5"), 0);
    ASSERT_EQ(run("EXECUTE ins USING 'nut', 1, 10.25"), 0);
    ASSERT_EQ(run("EXECUTE ins USING 'gear', 2, 3"), 0);
    ASSERT_EQ(run("DECLARE CURSOR q FOR SELECT item, n, cost FROM stock ORDER BY item"), 0);
  }
  // Reads a whole file in blocks of up to 256 bytes. A file that cannot be opened gives the same
  // empty string as an empty one.
  static std::string slurp(const std::string &path) {
    std::string out;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
      char buf[256];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
      std::fclose(f);
    }
    return out;
  }
};

TEST_F(CatqueryTest, AFileGetsHeadingSeparatorAndFormats) {
  std::string out = temp_name("txt");
  ASSERT_EQ(run("CATQUERY q TO FILE " + out + " SEPARATOR '|'"), 0);
  // A dash leaves the column at that position without a format. The third entry prints cost eight
  // wide with two decimals, so 2.5 becomes "    2.50".
  ASSERT_EQ(run("WITH CURSOR q FORMAT -, -, \"%8.2\""), 0);
  EXPECT_EQ(run("EXECUTE q"), 53256);
  ASSERT_EQ(run("CLOSE CURSOR q"), 0);
  EXPECT_EQ(slurp(out),
            "item    |n          |cost    \n"
            "--------|-----------|--------\n"
            "bolt    |1          |    2.50\n"
            "gear    |2          |    3.00\n"
            "nut     |1          |   10.25\n");
}

TEST_F(CatqueryTest, HeadingOffAndAFormatByName) {
  std::string out = temp_name("txt");
  ASSERT_EQ(run("CATQUERY q TO FILE " + out + " HEADING OFF"), 0);
  // Naming the column formats it without dashes for the ones before it. 10.25 is an exact tie in
  // binary and rounds to the even digit, hence "10.2" in the file.
  ASSERT_EQ(run("WITH CURSOR q FORMAT cost '%6.1'"), 0);
  EXPECT_EQ(run("EXECUTE q"), 53256);
  ASSERT_EQ(run("CLOSE CURSOR q"), 0);
  EXPECT_EQ(slurp(out), "bolt      1               2.5\ngear      2               3.0\nnut       1              10.2\n");
}

TEST_F(CatqueryTest, RedirectTeeWritesTheFileAndFillsTheFields) {
  std::string out = temp_name("txt");
  ASSERT_EQ(run("REDIRECT q TO " + out + " TEE"), 0);
  // Two aliases for three columns: cost gets no field, so it is missing from the file as well.
  ASSERT_EQ(run("WITH CURSOR q ALIAS name, qty"), 0);
  EXPECT_EQ(run("EXECUTE q"), 53256);
  EXPECT_EQ(value("name", 3), "nut");
  EXPECT_EQ(value("qty", 2), "2");
  ASSERT_EQ(run("CLOSE CURSOR q"), 0);
  std::string text = slurp(out);
  // With TEE the fields give the widths; cost has none and is left out.
  EXPECT_EQ(text, "name          qty   \n------------  ------\nbolt          1\ngear          2\nnut           1\n");
}

TEST_F(CatqueryTest, RowLinesIntoATextField) {
  // Sorted by cost, the rows are 2.5, 3 and 10.25.
  ASSERT_EQ(run("DECLARE CURSOR r FOR SELECT n, cost FROM stock ORDER BY cost"), 0);
  ASSERT_EQ(run("CATQUERY r TO price HEADING SEPARATOR ','"), 0);
  ASSERT_EQ(run("WITH CURSOR r FORMAT '%1', '%4.1'"), 0);
  EXPECT_EQ(run("EXECUTE r"), 53256);
  // The heading takes occurrence 1, so the three rows fill 2 to 4 and occurrence 5 stays empty.
  EXPECT_EQ(value("price", 1), "n,cost");
  // The format '%4.1' pads 2.5 to four characters, which puts the blank after the comma.
  EXPECT_EQ(value("price", 2), "1, 2.5");
  EXPECT_EQ(value("price", 4), "1,10.2");
  EXPECT_EQ(value("price", 5), "");
  // Without HEADING the rows start at the first occurrence.
  ASSERT_EQ(run("CATQUERY r TO price SEPARATOR ','"), 0);
  EXPECT_EQ(run("EXECUTE r"), 53256);
  EXPECT_EQ(value("price", 1), "1, 2.5");
}

TEST_F(CatqueryTest, AliasByPositionAndByName) {
  // Pairs of column and field can be mixed with plain positions; the dash leaves n without an
  // alias.
  ASSERT_EQ(run("WITH CURSOR q ALIAS item name, -, cost single"), 0);
  EXPECT_EQ(run("EXECUTE q"), 0);  // one row: single has one occurrence
  EXPECT_EQ(value("name", 1), "bolt");
  EXPECT_EQ(value("single", 1), "2.5");
  // A new ALIAS replaces the old list. Here the position decides: item is skipped and n goes to
  // qty.
  ASSERT_EQ(run("WITH CURSOR q ALIAS -, qty"), 0);
  EXPECT_EQ(run("EXECUTE q"), 53256);
  EXPECT_EQ(value("qty", 3), "1");
  EXPECT_EQ(run("WITH CURSOR q ALIAS a b c"), 53254);
}

TEST_F(CatqueryTest, UniqueBlanksRepeatedValues) {
  // The order matters, since a value is blanked when it repeats the row before. The rows are 1
  // bolt, 1 nut, 2 gear, so the second 1 is blanked and the 2 shows again.
  ASSERT_EQ(run("DECLARE CURSOR r FOR SELECT n, item FROM stock ORDER BY n, item"), 0);
  ASSERT_EQ(run("WITH CURSOR r ALIAS qty, name"), 0);
  ASSERT_EQ(run("WITH CURSOR r UNIQUE *"), 0);
  EXPECT_EQ(run("EXECUTE r"), 53256);
  EXPECT_EQ(value("qty", 1), "1");
  EXPECT_EQ(value("qty", 2), "");
  EXPECT_EQ(value("qty", 3), "2");
  EXPECT_EQ(value("name", 2), "nut");
  ASSERT_EQ(run("WITH CURSOR r UNIQUE"), 0);  // removes the list
  EXPECT_EQ(run("EXECUTE r"), 53256);
  EXPECT_EQ(value("qty", 2), "1");
}

TEST_F(CatqueryTest, ColumnNamesGoIntoFields) {
  // The empty quoted name skips the second column, so item and cost are stored but n is not.
  ASSERT_EQ(run("WITH CURSOR q COLUMN_NAMES single, '', code"), 0);
  EXPECT_EQ(run("EXECUTE q"), 0);  // no column has a field
  EXPECT_EQ(value("single", 1), "item");
  EXPECT_EQ(value("code", 1), "cost");
}

TEST_F(CatqueryTest, PrefixErrors) {
  EXPECT_EQ(run("CATQUERY q TO"), 53252);
  EXPECT_EQ(run("CATQUERY nosuch TO FILE x"), 53258);
  EXPECT_EQ(run("CATQUERY q TO FILE " + temp_name("txt") + " COLOUR"), 53260);
  // WITH CURSOR already names a cursor, so it cannot be put before CATQUERY, which names its own.
  EXPECT_EQ(run("WITH CURSOR q CATQUERY q TO FILE x"), 53260);
}

}  // namespace
}  // namespace fw::dbms::test
namespace fw::dbms::test {
namespace {
// A file that cannot be made leaves the rows in the fields; CATQUERY with
// nothing after it closes the file and sends the rows back to the fields.
TEST_F(CatqueryTest, NoFileMeansTheFieldsKeepTheRows) {
  ASSERT_EQ(run("WITH CURSOR q ALIAS name, qty"), 0);
  EXPECT_EQ(run("REDIRECT q TO " + temp_name("dir") + "/none/out.txt"), 32850);
  // The failed REDIRECT leaves the cursor usable, with its aliases still in force.
  EXPECT_EQ(run("EXECUTE q"), 53256);
  EXPECT_EQ(value("name", 1), "bolt");
  std::string out = temp_name("txt");
  ASSERT_EQ(run("CATQUERY q TO FILE " + out), 0);
  ASSERT_EQ(run("CATQUERY q"), 0);
  // Overwrites the first row's field, so that finding "bolt" afterwards proves the second EXECUTE
  // filled it.
  ASSERT_EQ(sm_i_putfield("name", 1, "old"), 0);
  EXPECT_EQ(run("EXECUTE q"), 53256);
  EXPECT_EQ(value("name", 1), "bolt");
  EXPECT_EQ(slurp(out), "");
}

TEST_F(CatqueryTest, AliasToGlobalVariables) {
  variable("@pa", 12, 10);
  ASSERT_EQ(run("WITH CURSOR q ALIAS @pa"), 0);
  EXPECT_EQ(run("EXECUTE q"), 53256);
  EXPECT_EQ(value("@pa", 2), "gear");
}
}  // namespace
}  // namespace fw::dbms::test
