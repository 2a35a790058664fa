// End-to-end: the order-entry application of the sample, played as a user
// would in a pseudo-terminal: customers, their orders, the product lookup,
// the totals, saving; and the checks that refuse bad input. Each session
// works on a copy of the sample's database and reads it afterwards.
// POSIX only: it drives a pseudo-terminal, which Wine does not offer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/demo_run.h"
#include "foundation/tests/support/test_support.h"
#include "fw_test_paths.h"

namespace {

// The keys as an xterm sends them.
const std::string F2 = "\033OQ", F3 = "\033OR", F4 = "\033OS", F5 = "\033[15~", F6 = "\033[17~",
                  F7 = "\033[18~", F8 = "\033[19~", F9 = "\033[20~", F10 = "\033[21~", ESC = "\033", TAB = "\t",
                  DOWN = "\033[B", RIGHT = "\033[C", DEL = "\033[3~", BS = "\177", ENTER = "\r", PGDN = "\033[6~",
                  PGUP = "\033[5~", CTRL_B = "\002";

// The database a session runs on: the engine the application connects to
// (its environment), and a way to read what the session left there.
struct OrderEntryDb {
  std::vector<std::string> environment;                 // FWDEMO_* settings
  std::function<std::string(const std::string &)> query;  // rows, tab-separated
};

// What a shell command writes; empty when it cannot run.
std::string output_of(const std::string &command) {
  std::string out;
  if (FILE *p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// A copy of the database the build makes, read back with fwsql.
class TrnDatabase {
 public:
  TrnDatabase() {
    char pattern[] = "/tmp/fw_order_entry_XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "";
    path_ = dir_ + "/orders.db";
    std::filesystem::copy_file(std::string(FW_SHARE_DIR) + "/orders.db", path_);
  }
  ~TrnDatabase() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  OrderEntryDb kind() const {
    const std::string path = path_;
    return {{"FWDEMO_ENGINE=trn", "FWDEMO_DB=" + path}, [path](const std::string &sql) {
              return output_of(std::string("printf '%s\\n' \"") + sql + "\" | " FW_BIN_DIR "/fwsql " + path);
            }};
  }

 private:
  std::string dir_, path_;
};

// A copy of the SQLite database the build makes, on a data source of the
// test's own over the driver list the build writes, read back through ODBC
// with unixODBC's isql. Empty where the build found no SQLite ODBC driver.
class SqliteDatabase {
 public:
  SqliteDatabase() {
    const std::string share = FW_SHARE_DIR;
    if (!std::filesystem::exists(share + "/odbcinst.ini") || !std::filesystem::exists(share + "/orders.sqlite")) return;
    char pattern[] = "/tmp/fw_order_entry_sqlite_XXXXXX";
    dir_ = mkdtemp(pattern) ? pattern : "";
    if (dir_.empty()) return;
    std::filesystem::copy_file(share + "/orders.sqlite", dir_ + "/orders.sqlite");
    std::FILE *ini = std::fopen((dir_ + "/odbc.ini").c_str(), "w");
    if (!ini) return;
    std::fprintf(ini, "[fwdemo_test]\nDriver=FwDemoSQLite\nDatabase=%s/orders.sqlite\n", dir_.c_str());
    std::fclose(ini);
  }
  ~SqliteDatabase() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  bool available() const { return !dir_.empty(); }
  OrderEntryDb kind() const {
    const std::string odbc = std::string("ODBCSYSINI=") + FW_SHARE_DIR, ini = "ODBCINI=" + dir_ + "/odbc.ini";
    return {{"FWDEMO_ENGINE=sqlite", "FWDEMO_DSN=fwdemo_test", odbc, ini}, [odbc, ini](const std::string &sql) {
              const std::string out =
                  output_of("printf '%s\\n' \"" + sql + "\" | " + odbc + " " + ini + " isql -b -d'|' fwdemo_test");
              // isql separates the columns with "|" and writes a whole REAL
              // with ".0": tabs and whole numbers, as fwsql writes them.
              std::string rows;
              for (size_t at = 0; at < out.size();) {
                size_t end = out.find_first_of("|\n", at);
                if (end == std::string::npos) end = out.size();
                std::string cell = out.substr(at, end - at);
                if (cell.size() > 2 && cell.compare(cell.size() - 2, 2, ".0") == 0 &&
                    cell.find_first_not_of("-0123456789") == cell.size() - 2)
                  cell.resize(cell.size() - 2);
                rows += cell;
                if (end < out.size()) rows += out[end] == '|' ? '\t' : '\n';
                at = end + 1;
              }
              return rows;
            }};
  }

 private:
  std::string dir_;
};

// formwork on the sample in a pseudo-terminal, on the session's database.
using Session = fw::e2e::DemoPtyRun;

std::string today() {
  std::time_t t = std::time(nullptr);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&t));
  return buf;
}

// On the customers screen: TAB to the name, F3 finds Grace Hopper by it.
void find_grace_hopper(Session &s) {
  s.send(TAB + "Grace Hopper" + F3);
  ASSERT_TRUE(s.wait_for("703-555-0103")) << s.text();
}

// From the main screen: the customers, Grace Hopper found, her orders.
void open_grace_hoppers_orders(Session &s) {
  s.send(F5);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  ASSERT_NO_FATAL_FAILURE(find_grace_hopper(s));
  s.send(F8);
  ASSERT_TRUE(s.wait_for("3001")) << s.text();
}

// Starts the program, opens the customers screen from the application's
// menu on the bar and finds Grace Hopper by her name.
void open_customer(Session &s) {
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  ASSERT_NE(s.row_with("==").find("Orders  Options"), std::string::npos) << s.text();
  // F10 runs the bar; RARR moves to "Orders" and DARR pulls its menu down
  // with its first item, "Customers", current (its last, the widest, is
  // "Customer list"); ENTER chooses it.
  s.send(F10 + RIGHT + DOWN);
  ASSERT_TRUE(s.wait_for("Customer list |")) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  ASSERT_NO_FATAL_FAILURE(find_grace_hopper(s));
  EXPECT_NE(s.row_with("3004").find("2026-12-03"), std::string::npos) << s.text();
}

// On her orders: F2 starts a new order, hers, dated today; its number typed.
void new_order(Session &s, const std::string &number) {
  s.send(F2);
  ASSERT_TRUE(s.wait_for(today())) << s.text();
  s.send(number);
}

// F9 shows the products; the one `downs` rows below the first is taken for
// the current line with F9, and the cursor waits on its quantity.
void pick_product(Session &s, int downs) {
  s.send(F9);
  ASSERT_TRUE(s.wait_for("Barley")) << s.text();
  std::string keys;
  for (int i = 0; i < downs; ++i) keys += DOWN;
  s.send(keys + F9);
  ASSERT_TRUE(s.wait_gone("Barley")) << s.text();
}

// On her orders: ESC closes them, the customers, then the program, which
// gives the terminal back.
void close_all(Session &s) {
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
  s.expect_terminal_restored();
}

// Session 1: a new order of five lines (more than the four shown) for a
// customer found by name, its products picked from the lookup, its total
// worked out over every line, saved, and found again with its lines.
void add_an_order(const OrderEntryDb &db) {
  Session s(db.environment);
  ASSERT_NO_FATAL_FAILURE(open_customer(s));

  // F8: her orders, the first one shown with its line.
  s.send(F8);
  ASSERT_TRUE(s.wait_for("F9 products")) << s.text();
  ASSERT_TRUE(s.wait_for("3001")) << s.text();

  // A new order; the first product (Tea) for line 1.
  ASSERT_NO_FATAL_FAILURE(new_order(s, "4001"));
  ASSERT_NO_FATAL_FAILURE(pick_product(s, 0));
  ASSERT_NE(s.row_with("Tea").find("3.50"), std::string::npos) << s.text();
  s.send("2" + TAB);
  ASSERT_TRUE(s.wait_for("$7.00")) << s.text();
  // The second line: Coffee, one row down in the lookup, three of them.
  ASSERT_NO_FATAL_FAILURE(pick_product(s, 1));
  s.send("3" + TAB);
  ASSERT_TRUE(s.wait_for("21.75")) << s.text();
  // Amounts in their money format, right-aligned.
  EXPECT_NE(s.row_with("Total").find("Total         $28.75"), std::string::npos) << s.text();
  EXPECT_NE(s.row_with("Coffee").find("2     11    Coffee                3     7.25         $21.75"),
            std::string::npos)
      << s.text();
  // Three lines more: Sugar, Flour, Rice. Four lines show; the fifth
  // scrolls the lines up, and the total still counts the first.
  const struct {
    int downs;
    std::string name, qty, amount;
  } more[] = {{2, "Sugar", "4", "$4.80"}, {3, "Flour", "1", "$0.95"}, {4, "Rice", "5", "$10.50"}};
  for (const auto &m : more) {
    ASSERT_NO_FATAL_FAILURE(pick_product(s, m.downs));
    s.send(m.qty + TAB);
    ASSERT_TRUE(s.wait_until([&](const std::string &) {
      return s.row_with(m.name).find(m.amount) != std::string::npos;
    })) << s.text();
  }
  ASSERT_TRUE(s.wait_for("$45.00")) << s.text();
  EXPECT_EQ(s.row_with("1     10    Tea"), "") << s.text();
  EXPECT_NE(s.row_with("Rice").find("5     14    Rice                  5     2.10         $10.50"), std::string::npos)
      << s.text();

  // F4 saves. ESC and F8 again: her orders from the first; F7 pages to
  // the new one, whose five lines come back in the scrolling lines.
  s.send(F4);
  ASSERT_TRUE(s.wait_until([&](const std::string &) {
    return s.row_with("Rice").find("4001") != std::string::npos;
  })) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(F8);
  ASSERT_TRUE(s.wait_for("3001")) << s.text();
  for (const char *order : {"3002", "3003", "3004", "3005", "4001"}) {
    s.send(F7);
    ASSERT_TRUE(s.wait_for(std::string("Order    ") + order)) << s.text();
  }
  EXPECT_NE(s.row_with("$45.00").find("Total"), std::string::npos) << s.text();
  EXPECT_NE(s.row_with("  4     13").find("$0.95 4001"), std::string::npos) << s.text();
  EXPECT_EQ(s.row_with("  5     14"), "") << s.text();
  // Down from the order number: its date, then the four lines shown, then
  // the fifth.
  s.send(DOWN + DOWN + DOWN + DOWN + DOWN + DOWN);
  ASSERT_TRUE(s.wait_until([&](const std::string &) {
    return s.row_with("  5     14").find("$10.50 4001") != std::string::npos;
  })) << s.text();
  EXPECT_EQ(s.row_with("  1     10"), "") << s.text();

  ASSERT_NO_FATAL_FAILURE(close_all(s));

  EXPECT_EQ(db.query("SELECT oid, cid, odate, total FROM orders WHERE oid = 4001"),
            "4001\t3\t" + today() + "\t45\n");
  EXPECT_EQ(db.query("SELECT line, pid, qty, price, amount FROM order_lines WHERE oid = 4001 ORDER BY line"),
            "1\t10\t2\t3.5\t7\n2\t11\t3\t7.25\t21.75\n3\t12\t4\t1.2\t4.8\n4\t13\t1\t0.95\t0.95\n"
            "5\t14\t5\t2.1\t10.5\n");
}

// Session 2: a bad phone number, a customer number taken already, and a
// quantity out of range: each refused with its message, nothing saved.
void refuse_bad_input(const OrderEntryDb &db) {
  Session s(db.environment);
  ASSERT_NO_FATAL_FAILURE(open_customer(s));

  // F2: a new customer. The phone number must be 999-999-9999.
  s.send(F2);
  ASSERT_TRUE(s.wait_gone("703-555-0103")) << s.text();
  s.send("1" + TAB + "Someone" + TAB + "Here" + TAB + "12345" + TAB);
  // The message says what to type.
  ASSERT_TRUE(s.wait_for("Entry does not match the edit mask: use 999-999-9999")) << s.text();
  // The cursor is back at the start with the number selected: DEL takes
  // it all (the first key also takes the message away), the other keys
  // find nothing more to delete, a good number comes in.
  s.send(DEL + DEL + BS + BS + BS + "111-555-0199" + TAB);
  ASSERT_TRUE(s.wait_for("111-555-0199")) << s.text();
  // Customer 1 exists: F4 is refused, in words.
  s.send(F4);
  ASSERT_TRUE(s.wait_for("Customer 1 already exists")) << s.text();
  EXPECT_EQ(s.text().find("Duplicate Key"), std::string::npos) << s.text();
  EXPECT_EQ(s.text().find("SQLSTATE"), std::string::npos) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_gone("already exists")) << s.text();

  // ESC drops the new customer, once OK answers the question; her orders
  // again, a new one with a quantity of 150 (1 to 99 allowed).
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Discard all changes?")) << s.text();
  s.send("o");
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  ASSERT_NO_FATAL_FAILURE(open_grace_hoppers_orders(s));
  ASSERT_NO_FATAL_FAILURE(new_order(s, "4002"));
  ASSERT_NO_FATAL_FAILURE(pick_product(s, 0));
  s.send("150" + TAB);
  ASSERT_TRUE(s.wait_for("Value out of range: 1 to 99")) << s.text();

  // The quantity keeps the cursor until it is right: the 150, selected,
  // goes at the first DEL (which also takes the message away), 5 comes in.
  s.send(DEL + DEL + DEL + "5" + TAB);
  ASSERT_TRUE(s.wait_for("$17.50")) << s.text();
  // Leaving without saving: OK gives the order up.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Discard all changes?")) << s.text();
  s.send("o");
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
  s.expect_terminal_restored();

  EXPECT_EQ(db.query("SELECT name, phone FROM customers WHERE cid = 1"), "Ada Lovelace\t020-555-0101\n");
  EXPECT_EQ(db.query("SELECT cid FROM customers WHERE name = 'Someone'"), "");
  EXPECT_EQ(db.query("SELECT oid FROM orders WHERE oid > 3005"), "");
  EXPECT_EQ(db.query("SELECT oid FROM order_lines WHERE oid > 3005"), "");
}

// Session 3: PgDn pages a customer's orders; the status line follows the
// cursor between two fields of equal flags; Ctrl-B is refused with the bell;
// an order deleted with F6 and Yes is gone from the database at once, its
// lines with it, and the database is not kept locked; a new customer saved
// without a name is refused, naming the field; a query that finds nothing
// empties the screen and says so.
void delete_query_and_keys(const OrderEntryDb &db) {
  Session s(db.environment);
  ASSERT_NO_FATAL_FAILURE(open_customer(s));
  // Four of her five orders show, the marks below say more follow; PgDn
  // pages forward to the fifth, PgUp back.
  ASSERT_NE(s.row_with("3004").find("3"), std::string::npos) << s.text();
  EXPECT_EQ(s.row_with("3005"), "") << s.text();
  EXPECT_NE(s.text().find("vvvvvv"), std::string::npos) << s.text();
  s.send(PGDN);
  ASSERT_TRUE(s.wait_for("3005")) << s.text();
  EXPECT_EQ(s.row_with("3001"), "") << s.text();
  EXPECT_NE(s.text().find("^^^^^^"), std::string::npos) << s.text();
  s.send(PGUP);
  ASSERT_TRUE(s.wait_for("3001")) << s.text();

  // The cursor is on the name; name and city have equal flags, and the
  // status line follows the cursor from one to the other and back.
  ASSERT_TRUE(s.wait_for("Name: required to save")) << s.text();
  s.send(TAB);
  ASSERT_TRUE(s.wait_for("City; F3 finds")) << s.text();
  EXPECT_EQ(s.text().find("Name: required to save"), std::string::npos) << s.text();
  s.send("\033[Z");  // Shift-TAB
  ASSERT_TRUE(s.wait_for("Name: required to save")) << s.text();
  // Ctrl-B: the bell, and the name stays as it was.
  const int bells = s.screen().bells();
  s.send(CTRL_B);
  ASSERT_TRUE(s.wait_until([&](const std::string &) { return s.screen().bells() > bells; })) << s.text();
  EXPECT_NE(s.row_with("Name").find("Grace Hopper"), std::string::npos) << s.text();

  // Her orders: F6 and Yes delete the first with its line, committed at once.
  s.send(F8);
  ASSERT_TRUE(s.wait_for("Order    3001")) << s.text();
  s.send(F6);
  ASSERT_TRUE(s.wait_for("Delete order 3001 and its lines?")) << s.text();
  s.send("y");
  ASSERT_TRUE(s.wait_for("Order 3001 deleted")) << s.text();
  EXPECT_EQ(s.text().find("Order    3001"), std::string::npos) << "the screen is empty for a new order:\n" << s.text();
  // While the program still runs: neither the order nor its line is there,
  // and the database answers at once (a database kept locked answers
  // "error 46" after its wait).
  EXPECT_EQ(db.query("SELECT oid FROM orders WHERE cid = 3 ORDER BY oid"), "3002\n3003\n3004\n3005\n");
  EXPECT_EQ(db.query("SELECT line FROM order_lines WHERE oid = 3001"), "");

  // Back on the customers: a new one, a name no customer has, F3 (the name
  // is what the query looks for, nothing to give up): the screen empties
  // and says so.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(F2);
  ASSERT_TRUE(s.wait_gone("703-555-0103")) << s.text();
  EXPECT_EQ(s.row_with("3002"), "") << "a new customer shows no orders:\n" << s.text();
  // F4 on it, empty: the name is required, and the cursor goes there.
  s.send(F4);
  ASSERT_TRUE(s.wait_for("Entry required: Name")) << s.text();
  s.send("Nobody" + F3);
  ASSERT_TRUE(s.wait_for("No customer like that")) << s.text();
  EXPECT_EQ(s.text().find("Discard all changes?"), std::string::npos) << s.text();
  EXPECT_EQ(s.row_with("Nobody"), "") << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(db.query("SELECT oid FROM orders WHERE oid = 3001"), "") << "still deleted after leaving";
}

// Session 6: a new order saved with F4 is a stored one. A line added and
// F4 again update it (no "already exists"); F6 offers to delete it, as an
// order read from the database; ESC then closes the orders without asking.
void save_then_update(const OrderEntryDb &db) {
  Session s(db.environment);
  ASSERT_NO_FATAL_FAILURE(open_customer(s));
  s.send(F8);
  ASSERT_TRUE(s.wait_for("3001")) << s.text();
  ASSERT_NO_FATAL_FAILURE(new_order(s, "4001"));
  ASSERT_NO_FATAL_FAILURE(pick_product(s, 0));
  s.send("2" + TAB);
  ASSERT_TRUE(s.wait_for("$7.00")) << s.text();
  s.send(F4);
  ASSERT_TRUE(s.wait_for("Order 4001 saved")) << s.text();
  EXPECT_EQ(db.query("SELECT total FROM orders WHERE oid = 4001"), "7\n");

  // Coffee, three of them, on the second line; F4 again.
  ASSERT_NO_FATAL_FAILURE(pick_product(s, 1));
  s.send("3" + TAB);
  ASSERT_TRUE(s.wait_for("$28.75")) << s.text();
  s.send(F4);
  ASSERT_TRUE(s.wait_until([&](const std::string &screen) {
    return screen.find("Order 4001 saved") != std::string::npos || screen.find("already exists") != std::string::npos;
  })) << s.text();
  EXPECT_EQ(s.text().find("already exists"), std::string::npos) << s.text();
  EXPECT_EQ(db.query("SELECT oid, total FROM orders WHERE oid >= 4001"), "4001\t28.75\n");
  EXPECT_EQ(db.query("SELECT line, pid, qty FROM order_lines WHERE oid = 4001 ORDER BY line"),
            "1\t10\t2\n2\t11\t3\n");

  // The screen holds the stored order: F6 asks to delete it; No keeps it.
  s.send(F6);
  ASSERT_TRUE(s.wait_for("Delete order 4001 and its lines?")) << s.text();
  s.send("n");
  ASSERT_TRUE(s.wait_gone("Delete order 4001")) << s.text();
  ASSERT_NO_FATAL_FAILURE(close_all(s));
  EXPECT_EQ(db.query("SELECT oid FROM orders WHERE oid = 4001"), "4001\n");
}

TEST(OrderEntryEndToEnd, UpdatesANewOrderOnceSavedOnTheBuiltInEngine) {
  TrnDatabase db;
  save_then_update(db.kind());
}

TEST(OrderEntryEndToEnd, UpdatesANewOrderOnceSavedOnSqliteThroughOdbc) {
  SqliteDatabase db;
  if (!db.available()) GTEST_SKIP() << "the build wrote no SQLite data source (SQLite's ODBC driver is not installed)";
  save_then_update(db.kind());
}

// Every cell of the screen's first row holding `text` has all the `bits`.
bool drawn_with(const Session &s, const std::string &text, int bits) {
  const std::string all = s.text();
  const size_t at = all.find(text);
  if (at == std::string::npos) return false;
  int row = 0;
  for (size_t i = 0; i < at; ++i) row += all[i] == '\n';
  const int col = static_cast<int>(at - (all.rfind('\n', at) == std::string::npos ? 0 : all.rfind('\n', at) + 1));
  for (int c = col; c < col + static_cast<int>(text.size()); ++c)
    if ((s.screen().attr_at(row, c) & bits) != bits) return false;
  return true;
}

// Session 7: changes are given up only after "Discard all changes?", whose
// default answer, Cancel, shows plainly (reverse video) and keeps them. ESC
// asks too. A query whose only entries are its criteria asks nothing, and a
// query called off says nothing.
void discard_questions(const OrderEntryDb &db) {
  using E = fw::e2e::ScreenEmulator;
  Session s(db.environment);
  ASSERT_NO_FATAL_FAILURE(open_customer(s));

  // F2 and a name typed: F3 queries by it at once.
  s.send(F2);
  ASSERT_TRUE(s.wait_gone("703-555-0103")) << s.text();
  s.send(TAB + "Nobody" + F3);
  ASSERT_TRUE(s.wait_for("No customer like that")) << s.text();
  EXPECT_EQ(s.text().find("Discard all changes?"), std::string::npos) << s.text();
  // A name that is there: found the same way, after F2.
  s.send(F2);
  ASSERT_TRUE(s.wait_gone("No customer like that")) << s.text();
  s.send(TAB + "Grace Hopper" + F3);
  ASSERT_TRUE(s.wait_for("703-555-0103")) << s.text();
  EXPECT_EQ(s.text().find("Discard all changes?"), std::string::npos) << s.text();

  // A new customer with a phone number is a real change: F3 asks, the
  // default answer is Cancel, drawn in reverse video (as colours on this
  // terminal: a light background) without blinking; ENTER takes it, the
  // entries stay and no query ran (nothing is said about one).
  s.send(F2);
  ASSERT_TRUE(s.wait_gone("703-555-0103")) << s.text();
  s.send(TAB + "Someone" + TAB + TAB + "111-555-0199" + F3);
  ASSERT_TRUE(s.wait_for("Discard all changes?")) << s.text();
  EXPECT_TRUE(drawn_with(s, "ancel", E::kBackground)) << s.text();
  EXPECT_FALSE(drawn_with(s, "ancel", E::kBlink)) << s.text();
  EXPECT_FALSE(drawn_with(s, "Ok    Cancel", E::kBackground)) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_gone("Discard all changes?")) << s.text();
  EXPECT_NE(s.row_with("Phone").find("111-555-0199"), std::string::npos) << s.text();
  EXPECT_EQ(s.text().find("No customer like that"), std::string::npos) << s.text();

  // ESC asks as well; Cancel keeps the screen, OK closes it.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Discard all changes?")) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_gone("Discard all changes?")) << s.text();
  EXPECT_NE(s.row_with("Phone").find("111-555-0199"), std::string::npos) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Discard all changes?")) << s.text();
  s.send("o");
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();

  // The orders: a new order with a line, ESC asks; OK closes them.
  ASSERT_NO_FATAL_FAILURE(open_grace_hoppers_orders(s));
  ASSERT_NO_FATAL_FAILURE(new_order(s, "4003"));
  ASSERT_NO_FATAL_FAILURE(pick_product(s, 0));
  s.send("1" + TAB);
  ASSERT_TRUE(s.wait_for("$3.50")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Discard all changes?")) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_gone("Discard all changes?")) << s.text();
  EXPECT_NE(s.text().find("F9 products"), std::string::npos) << "the orders stay:\n" << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Discard all changes?")) << s.text();
  s.send("o");
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
  EXPECT_EQ(db.query("SELECT cid FROM customers WHERE name = 'Someone'"), "");
  EXPECT_EQ(db.query("SELECT oid FROM orders WHERE oid = 4003"), "");
}

TEST(OrderEntryEndToEnd, AsksBeforeDiscardingChangesOnTheBuiltInEngine) {
  TrnDatabase db;
  discard_questions(db.kind());
}

// Session 8: after a refusal the value refused is selected with the cursor
// at its start: what is typed replaces it, and BACKSPACE takes it all, for
// a quantity out of range, a product not in the list and a phone number of
// the wrong shape alike.
void retype_after_refusal(const OrderEntryDb &db) {
  using E = fw::e2e::ScreenEmulator;
  Session s(db.environment);
  ASSERT_NO_FATAL_FAILURE(open_customer(s));
  s.send(F8);
  ASSERT_TRUE(s.wait_for("3001")) << s.text();
  ASSERT_NO_FATAL_FAILURE(new_order(s, "4004"));
  ASSERT_NO_FATAL_FAILURE(pick_product(s, 0));
  const struct {
    std::string then, amount;
  } quantities[] = {{"3", "$10.50"}, {BS + "4", "$14.00"}, {BS + BS + BS + BS + BS + BS + "2", "$7.00"}};
  for (const auto &q : quantities) {
    s.send("150" + TAB);
    ASSERT_TRUE(s.wait_for("Value out of range: 1 to 99")) << s.text();
    // The 150 shows selected (reverse video: a light background here).
    EXPECT_TRUE(drawn_with(s, "150", E::kBackground)) << s.text();
    s.send(q.then + TAB);
    ASSERT_TRUE(s.wait_until([&](const std::string &) {
      return s.row_with("Tea").find(q.amount) != std::string::npos;
    })) << q.amount << " after " << q.then << ":\n" << s.text();
    // Back to the quantity for the next case.
    s.send("\033[Z");
    ASSERT_TRUE(s.wait_gone("Value out of range")) << s.text();
  }

  // The first line's product: one that is not in the list takes the name,
  // price and amount off the line; Tea again puts them back.
  s.send("\033[Z");
  s.send("99" + TAB);
  ASSERT_TRUE(s.wait_for("Product 99 is not in the list")) << s.text();
  EXPECT_EQ(s.text().find("Tea"), std::string::npos) << s.text();
  EXPECT_EQ(s.text().find("3.50"), std::string::npos) << s.text();
  s.send("10" + TAB);
  ASSERT_TRUE(s.wait_until([&](const std::string &) {
    return s.row_with("Tea").find("$7.00") != std::string::npos;
  })) << s.text();

  // On the second line a product that is not in the list, then one that
  // is: Coffee.
  s.send(TAB + "99" + TAB);
  ASSERT_TRUE(s.wait_for("Product 99 is not in the list")) << s.text();
  s.send("11" + TAB);
  ASSERT_TRUE(s.wait_for("Coffee")) << s.text();

  // The customers: a new one whose phone number is refused, then typed
  // again after six BACKSPACEs.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Discard all changes?")) << s.text();
  s.send("o");
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(F2);
  ASSERT_TRUE(s.wait_gone("703-555-0103")) << s.text();
  s.send("77" + TAB + "Someone" + TAB + "Here" + TAB + "12345" + TAB);
  ASSERT_TRUE(s.wait_for("Entry does not match the edit mask: use 999-999-9999")) << s.text();
  s.send(BS + BS + BS + BS + BS + BS + "555-123-4567" + TAB);
  ASSERT_TRUE(s.wait_gone("edit mask")) << s.text();
  s.send(F4);
  ASSERT_TRUE(s.wait_for("Customer 77 saved")) << s.text();
  EXPECT_EQ(db.query("SELECT phone FROM customers WHERE cid = 77"), "555-123-4567\n");
}

TEST(OrderEntryEndToEnd, RetypesAValueRefusedOnTheBuiltInEngine) {
  TrnDatabase db;
  retype_after_refusal(db.kind());
}

// Session 9: TAB on the orders walks along each order line, product then
// quantity, and skips what cannot be typed in (line number, product name,
// price, amount, the order number of the line, the link on the border);
// after the four lines shown it goes round to the order number.
void tab_along_the_lines(const OrderEntryDb &db) {
  Session s(db.environment);
  ASSERT_NO_FATAL_FAILURE(open_customer(s));
  s.send(F8);
  ASSERT_TRUE(s.wait_for("Salt")) << s.text();
  // Where the columns and the first line are: the heading and Salt's line.
  const std::string all = s.text();
  int first = 0;
  for (size_t i = 0; i < all.find("Salt"); ++i) first += all[i] == '\n';
  const std::string heading = s.row_with("Line  Prod");
  const int prod = static_cast<int>(heading.find("Prod")), qty = static_cast<int>(heading.find("Qty"));
  ASSERT_GT(prod, 0);
  ASSERT_GT(qty, prod);
  // The order's customer, date and total first.
  s.send(TAB + TAB + TAB);
  ASSERT_TRUE(s.wait_for("Order total")) << s.text();
  for (int line = 0; line < 4; ++line) {
    for (const auto &[col, status] : {std::pair{prod, "Product number"}, std::pair{qty, "Quantity, 1 to 99"}}) {
      s.send(TAB);
      ASSERT_TRUE(s.wait_until([&](const std::string &screen) {
        return s.screen().cursor() == std::pair{first + line, col} && screen.find(status) != std::string::npos;
      })) << "line " << line + 1 << ", " << status << ": the cursor stands at " << s.screen().cursor().first << ","
          << s.screen().cursor().second << "\n"
          << s.text();
    }
  }
  s.send(TAB);
  ASSERT_TRUE(s.wait_for("Order number: required to save")) << s.text();
  // Shift-TAB goes back the same way.
  s.send("\033[Z");
  ASSERT_TRUE(s.wait_until([&](const std::string &) {
    return s.screen().cursor() == std::pair{first + 3, qty};
  })) << s.text();
  s.send("\033[Z");
  ASSERT_TRUE(s.wait_until([&](const std::string &) {
    return s.screen().cursor() == std::pair{first + 3, prod};
  })) << s.text();
  s.send("\033[Z");
  ASSERT_TRUE(s.wait_until([&](const std::string &) {
    return s.screen().cursor() == std::pair{first + 2, qty};
  })) << s.text();
  ASSERT_NO_FATAL_FAILURE(close_all(s));
}

TEST(OrderEntryEndToEnd, TabsAlongTheOrderLinesOnTheBuiltInEngine) {
  TrnDatabase db;
  tab_along_the_lines(db.kind());
}

// Session 10: the application's menu on the bar shows its letter, and its
// items' status texts fit the line.
void menu_letters_and_texts(const OrderEntryDb &db) {
  Session s(db.environment);
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(F10);
  ASSERT_TRUE(s.wait_for("System menu")) << s.text();
  // "Orders", not the current item, shows its "r" otherwise than its other
  // letters, as "Options" its "O".
  const std::string bar = s.row_with("Orders  Options");
  const int at = static_cast<int>(bar.find("Orders")), options = static_cast<int>(bar.find("Options"));
  ASSERT_GE(at, 0) << s.text();
  const auto &screen = s.screen();
  EXPECT_NE(screen.attr_at(0, options), screen.attr_at(0, options + 1)) << s.text();
  EXPECT_EQ(screen.attr_at(0, at + 1), screen.attr_at(0, options)) << s.text();
  EXPECT_EQ(screen.attr_at(0, at + 3), screen.attr_at(0, options + 1)) << s.text();
  EXPECT_EQ(screen.attr_at(0, at), screen.attr_at(0, options + 1)) << s.text();
  s.send(RIGHT);
  ASSERT_TRUE(s.wait_for("Customers, orders and their records")) << s.text();
  // Down to Invoice: its status text whole on the status line.
  s.send(DOWN);
  ASSERT_TRUE(s.wait_for("Customer list |")) << s.text();
  s.send(DOWN + DOWN + DOWN + DOWN + DOWN + DOWN + DOWN);
  ASSERT_TRUE(s.wait_for("in the report viewer")) << s.text();
  const std::string status = s.row_with("in the report viewer");
  EXPECT_NE(status.find("The order's invoice"), std::string::npos) << s.text();
  EXPECT_LT(status.size(), static_cast<size_t>(Session::kCols)) << s.text();
  // ESC closes the bar; along it again each title has its status text:
  // Orders, Options, Transaction, Report (the report writer's), Database.
  s.send(ESC);
  ASSERT_TRUE(s.wait_gone("Customer list |")) << s.text();
  s.send(F10);
  ASSERT_TRUE(s.wait_for("System menu")) << s.text();
  for (const char *text : {"Customers, orders and their records", "Run-time options", "Transaction manager:",
                           "Reports: run one in the browser, view and print it", "Database connections"}) {
    s.send(RIGHT);
    ASSERT_TRUE(s.wait_until([&](const std::string &) { return s.row_with(text).rfind(text, 0) == 0; }))
        << text << "\n" << s.text();
  }
  s.send(ESC);
  ASSERT_TRUE(s.wait_gone("Database connections")) << s.text();
}

TEST(OrderEntryEndToEnd, MenuShowsItsLetterAndWholeStatusTexts) {
  TrnDatabase db;
  menu_letters_and_texts(db.kind());
}

TEST(OrderEntryEndToEnd, DeletesQueriesAndKeysOnTheBuiltInEngine) {
  TrnDatabase db;
  delete_query_and_keys(db.kind());
}

TEST(OrderEntryEndToEnd, DeletesQueriesAndKeysOnSqliteThroughOdbc) {
  SqliteDatabase db;
  if (!db.available()) GTEST_SKIP() << "the build wrote no SQLite data source (SQLite's ODBC driver is not installed)";
  delete_query_and_keys(db.kind());
}

// F10 and Right go to the second menu of the bar, Down pulls it down on its
// first item (the menu shows `marker`); the item `downs` rows below is chosen.
void choose_from_second_menu(Session &s, const char *marker, int downs) {
  s.send(F10 + RIGHT + DOWN);
  ASSERT_TRUE(s.wait_for(marker)) << s.text();
  std::string keys;
  for (int i = 0; i < downs; ++i) keys += DOWN;
  s.send(keys + ENTER);
}

// Over a window of the application: the application's menu.
void choose_from_menu(Session &s, int downs) {
  choose_from_second_menu(s, "Customer list |", downs);
  ASSERT_TRUE(s.wait_gone("Customer list |")) << s.text();
}

// Session 4, in a folder of its own: Invoice on the menu runs the invoices
// into the report viewer, every order's (one a page) while no order is
// shown: F4 shows the next page, F7 saves the output as PDF in the folder
// and ESC returns to the screen below. With an order shown, its invoice
// alone; Customer list in the viewer the same way.
void print_the_reports(const OrderEntryDb &db) {
  fw::test::TempDir dir("order_entry_reports");
  ASSERT_FALSE(dir.path().empty());
  const std::string pdf = dir.path() + "/invoices.pdf";
  Session s(db.environment);
  s.use_directory(dir.path());
  ASSERT_NO_FATAL_FAILURE(open_customer(s));
  // The menu's eighth item, Invoice: no order is shown yet.
  ASSERT_NO_FATAL_FAILURE(choose_from_menu(s, 7));
  ASSERT_TRUE(s.wait_for("Page 1 of 10")) << s.text();
  EXPECT_NE(s.row_with("==").find("File  View"), std::string::npos) << s.text();
  EXPECT_NE(s.text().find("Invoice   1001"), std::string::npos) << s.text();
  s.send(F4);
  ASSERT_TRUE(s.wait_for("Page 2 of 10")) << s.text();
  EXPECT_NE(s.text().find("Invoice   1002"), std::string::npos) << s.text();
  EXPECT_EQ(s.text().find("Invoice   1001"), std::string::npos) << s.text();
  // F7: the file box; its name field starts with the pattern.
  s.send(F7);
  ASSERT_TRUE(s.wait_for("Save output as pdf")) << s.text();
  s.send(DEL + DEL + DEL + DEL + DEL + DEL + "invoices" + ENTER);
  ASSERT_TRUE(s.wait_for("File saved as PDF")) << s.text();
  const std::string qpdf = fw::test::find_on_path("qpdf");
  ASSERT_FALSE(qpdf.empty()) << "qpdf is not installed (scripts/install-deps.sh)";
  const auto check = fw::test::run_program(qpdf, {"--check", pdf});
  EXPECT_EQ(check.status, 0) << check.output;
  // ESC leaves the viewer for the customers screen.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  ASSERT_TRUE(s.wait_gone("File  View")) << s.text();

  s.send(F8);
  ASSERT_TRUE(s.wait_for("Order    3001")) << s.text();
  s.send(F7);
  ASSERT_TRUE(s.wait_for("Order    3002")) << s.text();
  ASSERT_NO_FATAL_FAILURE(choose_from_menu(s, 7));
  ASSERT_TRUE(s.wait_for("Page 1 of 1")) << s.text();
  for (const char *want : {"Invoice   3002", "Grace Hopper", "Arlington", "Pepper", "$9.60"})
    EXPECT_NE(s.text().find(want), std::string::npos) << want << " in\n" << s.text();
  EXPECT_EQ(s.text().find("3001"), std::string::npos) << "only the order shown:\n" << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Order    3002")) << s.text();

  // The ninth, Customer list.
  ASSERT_NO_FATAL_FAILURE(choose_from_menu(s, 8));
  ASSERT_TRUE(s.wait_for("Customers by city")) << s.text();
  // The window shows the page's top: the first cities, each in its frame.
  for (const char *want : {"Arlington", "Grace Hopper", "Boston", "Customers:  1", "| Eindhoven"})
    EXPECT_NE(s.text().find(want), std::string::npos) << want << " in\n" << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Order    3002")) << s.text();

  // ESC closes the orders, the customers, then the program.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F7 stock grid")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
  s.expect_terminal_restored();
}

// What ghostscript reads as text from a PostScript file, page by page; empty
// when it does not render.
std::string postscript_text(const std::string &file) {
  const std::string gs = fw::test::find_on_path("gs");
  EXPECT_FALSE(gs.empty()) << "ghostscript is not installed (scripts/install-deps.sh)";
  if (gs.empty()) return "";
  const auto r = fw::test::run_program(gs, {"-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite",
                                            "-sOutputFile=-", file});
  EXPECT_EQ(r.status, 0) << r.output;
  return r.status == 0 ? r.output : "";
}

// Lines of a text that begin with `start`.
int lines_starting(const std::string &text, const std::string &start) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find_first_not_of(' ');
    if (at != std::string::npos && line.compare(at, start.size(), start) == 0) ++n;
  }
  return n;
}

// Over the viewer, F10 and Right go to its File menu, Down pulls it down
// on "Open..."; the item `downs` rows below is chosen.
void viewer_file_menu(Session &s, int downs) { choose_from_second_menu(s, "Printer setup...", downs); }

// Session 5, in a folder with a printer settings file naming a PostScript
// printer and a spool command (a script copying the file it is given): the
// invoices in the viewer, printed with File, Print... and OK, reach the
// command as PostScript that ghostscript renders, ten invoices on ten
// pages; the file it got was a temporary one, gone afterwards. Then Print
// to file, checked in the print dialog, asks for the file name and writes
// the same pages there, without the spool command.
void print_from_the_viewer(const OrderEntryDb &db) {
  fw::test::TempDir dir("order_entry_print");
  ASSERT_FALSE(dir.path().empty());
  const std::string received = dir.path() + "/received.ps", given = dir.path() + "/given";
  const std::string script = dir.path() + "/spool.sh", settings = dir.path() + "/rwviewpr.ini";
  std::ofstream(script) << "#!/bin/sh\nprintf %s \"$1\" > '" << given << "'\ncp \"$1\" '" << received
                        << ".part' && mv '" << received << ".part' '" << received << "'\n";
  ASSERT_EQ(chmod(script.c_str(), 0700), 0);
  std::ofstream(settings) << "DRIVER Office PostScript\nSPOOL_COMMAND " << script << "\nPIPE_OUTPUT 0\n";
  ASSERT_EQ(chmod(settings.c_str(), 0600), 0);

  Session s(db.environment);
  s.use_directory(dir.path());
  ASSERT_NO_FATAL_FAILURE(open_customer(s));
  ASSERT_NO_FATAL_FAILURE(choose_from_menu(s, 7));
  ASSERT_TRUE(s.wait_for("Page 1 of 10")) << s.text();
  ASSERT_TRUE(s.wait_gone("(Running...)")) << s.text();

  // File, Print...: the printer of the settings, all pages; ENTER is OK.
  ASSERT_NO_FATAL_FAILURE(viewer_file_menu(s, 3));
  ASSERT_TRUE(s.wait_for("[ ] Print to file")) << s.text();
  EXPECT_NE(s.row_with("Printer:").find("Office PostScript"), std::string::npos) << s.text();
  EXPECT_NE(s.row_with("Pages:").find("(x) All"), std::string::npos) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_until([&](const std::string &) { return std::filesystem::exists(received); })) << s.text();
  ASSERT_TRUE(s.wait_gone("Print to file")) << s.text();
  const std::string printed = postscript_text(received);
  EXPECT_EQ(lines_starting(printed, "Invoice "), 10) << printed;
  EXPECT_NE(printed.find("Ada Lovelace"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Grace Hopper"), std::string::npos) << printed;
  std::string temporary;
  std::getline(std::ifstream(given), temporary);
  EXPECT_FALSE(temporary.empty());
  EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
  std::filesystem::remove(received);

  // Print to file: TAB five times reaches its check box (past the printer,
  // both range buttons and the two page numbers), SPACE checks it.
  ASSERT_NO_FATAL_FAILURE(viewer_file_menu(s, 3));
  ASSERT_TRUE(s.wait_for("[ ] Print to file")) << s.text();
  s.send(TAB + TAB + TAB + TAB + TAB + " ");
  ASSERT_TRUE(s.wait_for("[X] Print to file")) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_for("Print to File")) << s.text();
  s.send("invoices.ps" + ENTER);
  ASSERT_TRUE(s.wait_gone("Print to File")) << s.text();
  const std::string to_file = dir.path() + "/invoices.ps";
  ASSERT_TRUE(s.wait_until([&](const std::string &) { return std::filesystem::exists(to_file); })) << s.text();

  // ESC closes the viewer, the orders... and the program.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F7 stock grid")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
  const std::string written = postscript_text(to_file);
  EXPECT_EQ(lines_starting(written, "Invoice "), 10) << written;
  EXPECT_FALSE(std::filesystem::exists(received)) << "a print to a file is not spooled";
  // The settings file was not asked to be written back.
  std::ifstream in(settings);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "DRIVER Office PostScript\nSPOOL_COMMAND " + script + "\nPIPE_OUTPUT 0\n");
}

TEST(OrderEntryEndToEnd, PrintsFromTheViewerThroughTheSpoolCommandAndToAFile) {
  TrnDatabase db;
  print_from_the_viewer(db.kind());
}

TEST(OrderEntryEndToEnd, PrintsTheInvoiceAndTheCustomerListOnTheBuiltInEngine) {
  TrnDatabase db;
  print_the_reports(db.kind());
}

TEST(OrderEntryEndToEnd, PrintsTheInvoiceAndTheCustomerListOnSqliteThroughOdbc) {
  SqliteDatabase db;
  if (!db.available()) GTEST_SKIP() << "the build wrote no SQLite data source (SQLite's ODBC driver is not installed)";
  print_the_reports(db.kind());
}

TEST(OrderEntryEndToEnd, AddsAnOrderWithFiveLinesOnTheBuiltInEngine) {
  TrnDatabase db;
  add_an_order(db.kind());
}

TEST(OrderEntryEndToEnd, RefusesBadInputAndSavesNothingOnTheBuiltInEngine) {
  TrnDatabase db;
  refuse_bad_input(db.kind());
}

TEST(OrderEntryEndToEnd, RefusesBadInputAndSavesNothingOnSqliteThroughOdbc) {
  SqliteDatabase db;
  if (!db.available()) GTEST_SKIP() << "the build wrote no SQLite data source (SQLite's ODBC driver is not installed)";
  refuse_bad_input(db.kind());
}

TEST(OrderEntryEndToEnd, AddsAnOrderWithFiveLinesOnSqliteThroughOdbc) {
  SqliteDatabase db;
  if (!db.available()) GTEST_SKIP() << "the build wrote no SQLite data source (SQLite's ODBC driver is not installed)";
  add_an_order(db.kind());
}

}  // namespace
