// End-to-end: the order-entry application of the sample, played as a user
// would in a pseudo-terminal: customers, their orders, the product lookup,
// the totals, saving; and the checks that refuse bad input. Each session
// works on a copy of the sample's database and reads it afterwards.
// POSIX only: it drives a pseudo-terminal, which Wine does not offer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fw_test_paths.h"
#include "app/tests/screen_emulator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 24, kCols = 80;
constexpr int kLimitMs = 60000;

// The keys as an xterm sends them.
const std::string F2 = "\033OQ", F3 = "\033OR", F4 = "\033OS", F5 = "\033[15~", F7 = "\033[18~", F8 = "\033[19~",
                  F9 = "\033[20~", F10 = "\033[21~", ESC = "\033", TAB = "\t", DOWN = "\033[B", RIGHT = "\033[C",
                  DEL = "\033[3~", BS = "\177", ENTER = "\r";

// The database a session runs on: the engine the application connects to
// (its environment), and a way to read what the session left there.
struct OrderEntryDb {
  std::vector<std::string> environment;                 // FWDEMO_* settings
  std::function<std::string(const std::string &)> query;  // rows, tab-separated
};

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
              std::string command = std::string("printf '%s\\n' \"") + sql + "\" | " FW_BIN_DIR "/fwsql " + path;
              std::string out;
              if (FILE *p = popen(command.c_str(), "r")) {
                char buf[512];
                size_t n;
                while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
                pclose(p);
              }
              return out;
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
              std::string command = "printf '%s\\n' \"" + sql + "\" | " + odbc + " " + ini + " isql -b -d'|' fwdemo_test";
              std::string out;
              if (FILE *p = popen(command.c_str(), "r")) {
                char buf[512];
                size_t n;
                while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
                pclose(p);
              }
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

// formwork on the sample in a pseudo-terminal of fixed size, TERM=xterm.
class Session {
 public:
  explicit Session(const OrderEntryDb &db) : screen_(kRows, kCols), env_(db.environment) {}
  ~Session() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  bool start() {
    winsize ws{};
    ws.ws_row = kRows;
    ws.ws_col = kCols;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return false;
    if (tcgetattr(slave_, &before_) != 0) return false;
    const std::string share = FW_SHARE_DIR;
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TERM=xterm", "SMVARS=" + share + "/smvars.bin",
                                    "SMPATH=" + share, "SMFLIBS=demo.lib", "SMINITVORL=accounts"};
    env.insert(env.end(), env_.begin(), env_.end());
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(127);
      char *argv[] = {const_cast<char *>(FW_BIN_DIR "/formwork"), const_cast<char *>("main"), nullptr};
      if (chdir("/tmp") != 0) _exit(127);
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    return true;
  }

  void send(const std::string &keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads output until `done` holds and the output has stopped for a
  // moment; the limit only ends a run that never gets there.
  template <class Done>
  bool wait_until(Done done) {
    const auto end = Clock::now() + std::chrono::milliseconds(kLimitMs);
    while (Clock::now() < end) {
      bool got = read_some(100);
      if (!got && done(screen_.text())) return true;
    }
    return false;
  }
  bool wait_for(const std::string &text) {
    return wait_until([&](const std::string &s) { return s.find(text) != std::string::npos; });
  }
  bool wait_gone(const std::string &text) {
    return wait_until([&](const std::string &s) { return s.find(text) == std::string::npos; });
  }

  int wait_exit() {
    const auto end = Clock::now() + std::chrono::milliseconds(kLimitMs);
    while (Clock::now() < end) {
      read_some(50);
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        while (read_some(50)) {
        }
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
    }
    return -1;
  }

  std::string text() const { return screen_.text(); }
  // The screen's row that holds `what`, empty when none does.
  std::string row_with(const std::string &what) const {
    std::string all = screen_.text();
    size_t at = all.find(what);
    if (at == std::string::npos) return "";
    size_t from = all.rfind('\n', at);
    from = from == std::string::npos ? 0 : from + 1;
    return all.substr(from, all.find('\n', at) - from);
  }

  // The program ended and gave the terminal back as it found it.
  void expect_terminal_restored() {
    EXPECT_FALSE(screen_.alternate());
    EXPECT_TRUE(screen_.ever_alternate());
    termios after{};
    tcgetattr(slave_, &after);
    EXPECT_EQ(after.c_lflag, before_.c_lflag);
    EXPECT_EQ(after.c_iflag, before_.c_iflag);
    EXPECT_EQ(after.c_oflag, before_.c_oflag);
    EXPECT_TRUE(after.c_lflag & ICANON);
    EXPECT_TRUE(after.c_lflag & ECHO);
  }

 private:
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN)) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    screen_.feed(std::string(buf, static_cast<size_t>(n)));
    return true;
  }

  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  termios before_{};
  fw::e2e::ScreenEmulator screen_;
  std::vector<std::string> env_;
};

std::string today() {
  std::time_t t = std::time(nullptr);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", std::localtime(&t));
  return buf;
}

// Opens the customers screen from the application's menu on the bar and
// finds Grace Hopper by her name.
void open_customer(Session &s) {
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  ASSERT_NE(s.row_with("==").find("Orders  Options"), std::string::npos) << s.text();
  // F10 runs the bar, RARR goes to "Orders", DARR pulls its menu down
  // onto its second item; UARR goes up to "Customers".
  s.send(F10);
  s.send(RIGHT + "\033OB");
  ASSERT_TRUE(s.wait_for("Customers |")) << s.text();
  s.send("\033OA" + ENTER);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(TAB + "Grace Hopper" + F3);
  ASSERT_TRUE(s.wait_for("703-555-0103")) << s.text();
  EXPECT_NE(s.row_with("3004").find("2026-12-03"), std::string::npos) << s.text();
}

// Session 1: a new order of five lines (more than the four shown) for a
// customer found by name, its products picked from the lookup, its total
// worked out over every line, saved, and found again with its lines.
void add_an_order(const OrderEntryDb &db) {
  Session s(db);
  ASSERT_TRUE(s.start());
  open_customer(s);
  if (::testing::Test::HasFatalFailure()) return;

  // F8: her orders, the first one shown with its line.
  s.send(F8);
  ASSERT_TRUE(s.wait_for("F9 products")) << s.text();
  ASSERT_TRUE(s.wait_for("3001")) << s.text();

  // F2: a new order, hers, dated today; its number typed.
  s.send(F2);
  ASSERT_TRUE(s.wait_for(today())) << s.text();
  s.send("4001");
  // F9: the products; F9 again takes the first (Tea) for line 1, and the
  // cursor waits on its quantity.
  s.send(F9);
  ASSERT_TRUE(s.wait_for("Barley")) << s.text();
  s.send(F9);
  ASSERT_TRUE(s.wait_gone("Barley")) << s.text();
  ASSERT_NE(s.row_with("Tea").find("3.5"), std::string::npos) << s.text();
  s.send("2" + TAB);
  ASSERT_TRUE(s.wait_for("$7.00")) << s.text();
  // The second line: Coffee, one row down in the lookup, three of them.
  s.send(F9);
  ASSERT_TRUE(s.wait_for("Barley")) << s.text();
  s.send(DOWN + F9);
  ASSERT_TRUE(s.wait_gone("Barley")) << s.text();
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
    s.send(F9);
    ASSERT_TRUE(s.wait_for("Barley")) << s.text();
    std::string keys;
    for (int i = 0; i < m.downs; ++i) keys += DOWN;
    s.send(keys + F9);
    ASSERT_TRUE(s.wait_gone("Barley")) << s.text();
    s.send(m.qty + TAB);
    ASSERT_TRUE(s.wait_until([&](const std::string &) {
      return s.row_with(m.name).find(m.amount) != std::string::npos;
    })) << s.text();
  }
  ASSERT_TRUE(s.wait_for("$45.00")) << s.text();
  EXPECT_EQ(s.row_with("1     10    Tea"), "") << s.text();
  EXPECT_NE(s.row_with("Rice").find("5     14    Rice                  5     2.1          $10.50"), std::string::npos)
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

  // ESC closes the orders, the customers, then the program.
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(ESC);
  EXPECT_EQ(s.wait_exit(), 0);
  s.expect_terminal_restored();

  EXPECT_EQ(db.query("SELECT oid, cid, odate, total FROM orders WHERE oid = 4001"),
            "4001\t3\t" + today() + "\t45\n");
  EXPECT_EQ(db.query("SELECT line, pid, qty, price, amount FROM order_lines WHERE oid = 4001 ORDER BY line"),
            "1\t10\t2\t3.5\t7\n2\t11\t3\t7.25\t21.75\n3\t12\t4\t1.2\t4.8\n4\t13\t1\t0.95\t0.95\n"
            "5\t14\t5\t2.1\t10.5\n");
}

// Session 2: a bad phone number, a customer number taken already, and a
// quantity out of range: each refused with its message, nothing saved.
void refuse_bad_input(const OrderEntryDb &db) {
  Session s(db);
  ASSERT_TRUE(s.start());
  open_customer(s);
  if (::testing::Test::HasFatalFailure()) return;

  // F2: a new customer. The phone number must be 999-999-9999.
  s.send(F2);
  ASSERT_TRUE(s.wait_gone("703-555-0103")) << s.text();
  s.send("1" + TAB + "Someone" + TAB + "Here" + TAB + "12345" + TAB);
  ASSERT_TRUE(s.wait_for("Entry does not match the edit mask")) << s.text();
  // The cursor stands where the pattern failed (before the "4"): the rest
  // and the start go, a good number comes in.
  s.send(" " + DEL + DEL + BS + BS + BS + "111-555-0199" + TAB);
  ASSERT_TRUE(s.wait_for("111-555-0199")) << s.text();
  // Customer 1 exists: F4 is refused with the duplicate key message.
  s.send(F4);
  ASSERT_TRUE(s.wait_for("Duplicate Key Found in Table View cust")) << s.text();
  s.send(ENTER);
  ASSERT_TRUE(s.wait_gone("Duplicate Key Found")) << s.text();

  // ESC drops the new customer; her orders again, a new one with a
  // quantity of 150 (1 to 99 allowed).
  s.send(ESC);
  ASSERT_TRUE(s.wait_for("Name of the customer")) << s.text();
  s.send(F5);
  ASSERT_TRUE(s.wait_for("F8 orders")) << s.text();
  s.send(TAB + "Grace Hopper" + F3);
  ASSERT_TRUE(s.wait_for("703-555-0103")) << s.text();
  s.send(F8);
  ASSERT_TRUE(s.wait_for("3001")) << s.text();
  s.send(F2);
  ASSERT_TRUE(s.wait_for(today())) << s.text();
  s.send("4002" + F9);
  ASSERT_TRUE(s.wait_for("Barley")) << s.text();
  s.send(F9);
  ASSERT_TRUE(s.wait_gone("Barley")) << s.text();
  s.send("150" + TAB);
  ASSERT_TRUE(s.wait_for("Value out of range")) << s.text();

  // The quantity keeps the cursor until it is right: a key for the
  // message, the 150 goes, 5 comes in.
  s.send(" " + DEL + DEL + DEL + "5" + TAB);
  ASSERT_TRUE(s.wait_for("$17.50")) << s.text();
  // Leaving without saving: ESC for the windows and the program.
  s.send(ESC);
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

TEST(OrderEntryEndToEnd, AddsAnOrderWithFiveLinesOnTheBuiltInEngine) {
  TrnDatabase db;
  add_an_order(db.kind());
}

TEST(OrderEntryEndToEnd, RefusesBadInputAndSavesNothingOnTheBuiltInEngine) {
  TrnDatabase db;
  refuse_bad_input(db.kind());
}

TEST(OrderEntryEndToEnd, AddsAnOrderWithFiveLinesOnSqliteThroughOdbc) {
  SqliteDatabase db;
  if (!db.available()) GTEST_SKIP() << "the build wrote no SQLite data source (SQLite's ODBC driver is not installed)";
  add_an_order(db.kind());
}

}  // namespace
