// fwsql: runs SQL statements against a database of the built-in engine.
//
//   fwsql [-c] [-H] DATABASE   -c creates the database first, -H prints headers
//
// Statements come from standard input (kUsage below says how they are
// separated); rows are printed as values separated by one tab, errors as
// "error N: text" lines, all on standard output. On a terminal it prompts,
// edits lines and keeps a history, and shows the column names.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "dbms/sqlengine/trn.h"
#include "tools/common/line_input.h"
#include "tools/common/tool_usage.h"

namespace {

constexpr const char *kUsage =
    "usage: fwsql [-c] [-H] DATABASE   runs SQL statements from standard input against DATABASE\n"
    "                                  (-c: creates the database first, and fails when it is\n"
    "                                  there already; -H: a header line of column names\n"
    "                                  before the rows of each query)\n"
    "Input: a statement may span lines; it ends at a blank line, or at a line that ends\n"
    "with \";\" (the \";\" is dropped). A line COMMIT or ROLLBACK alone commits or rolls back\n"
    "the work so far; what is left is committed when the input ends. Lines starting with\n"
    "\".\": .tables lists the tables, .headers on|off, .help, .quit.\n"
    "Output: each row of a query on one line, its values separated by a tab, NULL for\n"
    "none; an error as a line \"error N: text\", with the table or column it names or where\n"
    "the statement stopped making sense.\n"
    "On a terminal: a prompt, line editing and a history (~/.fwsql_history), and headers.\n"
    "Status 0 when every statement ran, 1 when a statement failed (the rest still run)\n"
    "or the database cannot be opened or created, 2 for a wrong use.\n";

// Column names before the rows of each query (-H, .headers, a terminal).
bool g_headers = false;

// Set when a statement, a commit or a rollback failed.
bool g_failed = false;

void print_error(int code) {
  g_failed = true;
  char text[256];
  trn_error_text(code, text, sizeof text);
  std::printf("error %d: %s\n", code, text);
}

// An error of the database file itself, with its name and what to do: the
// system's reason when a file could not be had, the way to use one that is
// there when -c asked to create it.
void print_file_error(int code, const std::string &path, int system_error) {
  g_failed = true;
  char text[256];
  trn_error_text(code, text, sizeof text);
  std::string line = "error " + std::to_string(code) + ": " + text + ": " + path;
  if (code == TRN_E_DBEXISTS) line += " (leave out -c to work on it)";
  else if (system_error) line += std::string(": ") + std::strerror(system_error);
  std::printf("%s\n", line.c_str());
}

// An error of a statement, with what it is about: the table or column it
// names, or the line and column of the text where the parse stopped and
// what stands there.
void print_statement_error(int code, const std::string &sql) {
  g_failed = true;
  char text[256], subject[64];
  int position = -1;
  trn_error_text(code, text, sizeof text);
  trn_error_detail(subject, sizeof subject, &position);
  std::string where;
  if (*subject) {
    where = std::string(": ") + subject;
  } else if (position >= 0 && position <= static_cast<int>(sql.size())) {
    int line = 1, column = 1;
    for (int i = 0; i < position; ++i) {
      if (sql[size_t(i)] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    std::string near = sql.substr(size_t(position), 20);
    near = near.substr(0, near.find('\n'));
    where = " at line " + std::to_string(line) + ", column " + std::to_string(column) +
            (near.empty() ? std::string(" (the end)") : " near \"" + near + "\"");
  }
  std::printf("error %d: %s%s\n", code, text, where.c_str());
}

std::string upper_trimmed(const std::string &line) {
  size_t b = line.find_first_not_of(" \t\r");
  size_t e = line.find_last_not_of(" \t\r;");
  if (b == std::string::npos || e == std::string::npos || e < b) return "";
  std::string s = line.substr(b, e - b + 1);
  for (char &c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool blank(const std::string &line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

// Whether `text` leaves a quoted literal or name open: a ";" at the end of a
// line inside one belongs to the statement.
bool inside_quotes(const std::string &text) {
  char open = 0;
  for (char c : text) {
    if (open) {
      if (c == open) open = 0;  // a doubled quote closes and opens again
    } else if (c == '\'' || c == '"') {
      open = c;
    }
  }
  return open != 0;
}

// Cuts a ";" that ends the line (after blanks), outside quotes; true when it did.
bool cut_statement_end(std::string &pending) {
  size_t e = pending.find_last_not_of(" \t\r\n");
  if (e == std::string::npos || pending[e] != ';') return false;
  if (inside_quotes(pending.substr(0, e))) return false;
  pending.erase(e);
  return true;
}

// One output column: a host item and the storage behind it.
struct column {
  std::vector<unsigned char> buffer;
  int16_t indicator = 0;
};

void print_value(const trn_host_item &h) {
  if (*h.indicator == -1) {
    std::fputs("NULL", stdout);
    return;
  }
  switch (h.type) {
    case TRN_SMALLINT: case TRN_INTEGER: {
      int32_t v;
      std::memcpy(&v, h.value, 4);
      std::printf("%d", int(v));
      break;
    }
    case TRN_REAL: {
      float v;
      std::memcpy(&v, h.value, 4);
      std::printf("%.7g", double(v));
      break;
    }
    case TRN_FLOAT: {
      double v;
      std::memcpy(&v, h.value, 8);
      std::printf("%.15g", v);
      break;
    }
    case TRN_DATE: {
      trn_calendar c;
      std::memcpy(&c, h.value, sizeof c);
      std::printf("%04d/%02d/%02d %02d:%02d:%02d", c.year + 1900, c.mon + 1, c.mday, c.hour, c.min, c.sec);
      break;
    }
    default: std::fputs(static_cast<const char *>(h.value), stdout); break;
  }
}

void print_rows(trn_statement *st) {
  trn_host_list probe{0, 0, nullptr};
  trn_describe(st, &probe);
  int n = probe.count;
  if (n <= 0) return;
  std::vector<trn_host_item> items(static_cast<size_t>(n));
  std::vector<column> cols(static_cast<size_t>(n));
  trn_host_list list{int16_t(n), int16_t(n), items.data()};
  trn_describe(st, &list);
  for (int i = 0; i < n; ++i) {
    trn_host_item &h = items[size_t(i)];
    if (h.type < TRN_SMALLINT || h.type > TRN_CHAR) h.type = TRN_CHAR;
    if (h.type == TRN_CHAR && h.length < 64) h.length = 64;
    if (h.type == TRN_DATE) h.length = sizeof(trn_calendar);
    if (h.type == TRN_FLOAT) h.length = 8;
    if (h.type != TRN_CHAR && h.type != TRN_DATE && h.type != TRN_FLOAT) h.length = 4;
    cols[size_t(i)].buffer.assign(size_t(h.length) + 1, 0);
    h.value = cols[size_t(i)].buffer.data();
    h.indicator = &cols[size_t(i)].indicator;
  }
  if (g_headers) {
    for (int i = 0; i < n; ++i) {
      if (i) std::fputc('\t', stdout);
      std::fputs(items[size_t(i)].name, stdout);
    }
    std::fputc('\n', stdout);
  }
  int rc;
  while ((rc = trn_fetch(st, &list)) == 0) {
    for (int i = 0; i < n; ++i) {
      if (i) std::fputc('\t', stdout);
      const trn_host_item &h = items[size_t(i)];
      print_value(h);
      // A host item holds at most 32,767 characters: say when a value may
      // have been longer.
      if (h.type == TRN_CHAR && h.length == INT16_MAX && *h.indicator != -1 &&
          std::strlen(static_cast<const char *>(h.value)) == size_t(INT16_MAX))
        std::fprintf(stderr, "warning: a value of %s is shown cut to %d characters\n", h.name, int(INT16_MAX));
    }
    std::fputc('\n', stdout);
  }
  if (rc != TRN_E_NOMORE) print_error(rc);
}

void run(trn_database *db, const std::string &sql) {
  trn_statement *st = nullptr;
  int rc = trn_stmt_new(db, &st, "");
  if (!rc) rc = trn_prepare(st, sql.c_str());
  if (!rc) rc = trn_execute(st, nullptr);
  if (rc) print_statement_error(rc, sql);
  else print_rows(st);
  if (st) trn_stmt_free(st);
}

// A line starting with ".": true when it was one of the tool's commands
// (it is then done), false for the end of the input (.quit).
bool dot_command(trn_database *db, const std::string &line) {
  const std::string word = line.substr(0, line.find_first_of(" \t"));
  std::string arg = line.size() > word.size() ? line.substr(word.size()) : "";
  arg.erase(0, arg.find_first_not_of(" \t"));
  arg.erase(arg.find_last_not_of(" \t\r;") + 1);
  if (word == ".quit" || word == ".exit") return false;
  if (word == ".tables") {
    const bool saved = g_headers;
    g_headers = false;
    run(db, "SELECT tname FROM systabs WHERE ttype = 1 ORDER BY tname");
    g_headers = saved;
  } else if (word == ".headers" && (arg == "on" || arg == "off")) {
    g_headers = arg == "on";
  } else if (word == ".help") {
    std::fputs(kUsage, stdout);
  } else {
    g_failed = true;
    std::printf("error: unknown command %s (.help lists them)\n", word.c_str());
  }
  return true;
}

std::string quoted(const std::string &s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += '\'';
    q += c;
  }
  return q + "'";
}

}  // namespace

int main(int argc, char **argv) {
  if (fw::tools::asks_for_help(argc, argv)) return fw::tools::show_usage(kUsage);
  bool create = false;
  int at = 1;
  for (; at < argc && argv[at][0] == '-' && argv[at][1] && !argv[at][2]; ++at) {
    if (argv[at][1] == 'c') create = true;
    else if (argv[at][1] == 'H') g_headers = true;
    else return fw::tools::wrong_use(kUsage);
  }
  if (at + 1 != argc || argv[at][0] == '-') return fw::tools::wrong_use(kUsage);
  std::string path = argv[at];
  if (create) {
    errno = 0;
    trn_database *sys = nullptr;
    trn_statement *st = nullptr;
    int rc = trn_open(&sys, "@SYSTEM");
    if (!rc) rc = trn_stmt_new(sys, &st, "");
    if (!rc) rc = trn_prepare(st, ("CREATE DATABASE " + quoted(path)).c_str());
    if (!rc) rc = trn_execute(st, nullptr);
    const int system_error = errno;
    if (st) trn_stmt_free(st);
    if (rc) {
      print_file_error(rc, path, system_error);
      return 1;
    }
  }
  trn_database *db = nullptr;
  errno = 0;
  if (int rc = trn_open(&db, path.c_str())) {
    print_file_error(rc, path, errno);
    return 1;
  }
  std::string pending, line;
  auto flush = [&] {
    if (!blank(pending)) run(db, pending);
    pending.clear();
  };
  fw::tools::LineInput input("fwsql");
  if (input.interactive()) {
    g_headers = true;
    std::printf("fwsql on %s: statements end with \";\" or a blank line; .help, .tables, .quit\n", path.c_str());
  }
  while (input.read(line, blank(pending) ? "fwsql> " : "   ...> ")) {
    if (blank(pending) && !line.empty() && line[0] == '.') {
      if (!dot_command(db, line)) break;
      std::fflush(stdout);
      continue;
    }
    std::string word = upper_trimmed(line);
    if ((word == "COMMIT" || word == "ROLLBACK") && !inside_quotes(pending)) {
      flush();
      int rc = word == "COMMIT" ? trn_commit(db) : trn_rollback(db);
      if (rc) print_error(rc);
    } else if (blank(line) && !inside_quotes(pending)) {
      flush();
    } else {
      pending += line;
      pending += '\n';
      if (cut_statement_end(pending)) flush();
    }
    std::fflush(stdout);
  }
  flush();
  if (int rc = trn_commit(db)) print_error(rc);
  if (int rc = trn_close(db)) print_error(rc);
  std::fflush(stdout);
  return g_failed ? 1 : 0;
}
