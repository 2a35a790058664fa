// The ODBC driver's connections: connect in either form, what the data
// source tells about itself, the completed string written back, disconnect,
// and the connection of its own that a cursor needs on a data source that
// runs one statement per connection.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/connect_options.h"
#include "dbms/dbm_state.h"
#include "dbms/dbms.h"
#include "dbms/odbc_driver.h"
#include "foundation/memory.h"
#include "foundation/registers.h"
#include "foundation/util/digest.h"

using namespace fw::dbms;

namespace fw::dbms::odbc {

namespace {

// These rows index eng_opt_values and must keep the numbers kConnOptions gives the same options in
// odbc_driver.cpp.
enum { OPT_COMPLETION = 0, OPT_CONN_STRING = 1, OPT_DATASOURCE = 2, OPT_DISCONNECT = 3, OPT_TIMEOUT = 4 };

// The codes are ODBC's own SQL_DRIVER_ values, since connect_call hands them to SQLDriverConnect
// as they are.
const dbm_keyword kCompletion[] = {
    {"COMPLETE", 1}, {"COMPLETE_REQUIRED", 3}, {"NOPROMPT", 0}, {"PROMPT", 2},
    {"SQL_DRIVER_COMPLETE", 1}, {"SQL_DRIVER_COMPLETE_REQUIRED", 3}, {"SQL_DRIVER_NOPROMPT", 0},
    {"SQL_DRIVER_PROMPT", 2},
};
// op_disconnect rolls back on 1, skips the transaction call on 999 and commits otherwise. The
// connection record starts zeroed, so a connection without this option commits.
const dbm_keyword kDisconnect[] = {{"ALWAYS_COMMIT", 0}, {"ALWAYS_ROLLBACK", 1}, {"DO_NOTHING", 999}};

// The catalog functions' ids in the order of catalog_funcs.
const SQLUSMALLINT kCatalogIds[ODBC_CATALOG_COUNT] = {56, 40, 60, 47, 65, 66, 67, 52, 53, 70, 54};

// A secret kept in a std::string: overwritten before it goes.
struct Wiped {
  std::string text;
  ~Wiped() { rt_secure_zero(text.data(), text.size()); }
};

// A missing option table and an unset option both read as empty text, so callers need only test
// for empty.
std::string eng_option(const dbm_connection *c, int row) {
  const char *v = c->eng_opt_values ? c->eng_opt_values[row] : nullptr;
  return v ? v : "";
}

// A keyword of a table (whole text, any case): its code, or -1.
int keyword_code(const std::string &text, const dbm_keyword *table, int rows) {
  const char *p = text.c_str();
  // The lookup moves p past the word it matched; anything but blanks after it makes the value
  // invalid, so "NOPROMPT x" gives -1.
  int code = dbm_lookup_keyword(&p, table, rows);
  while (*p == ' ' || *p == '\t') ++p;
  return *p ? -1 : code;
}

// Null means either empty text or a failed allocation. Callers that care test the source text as
// well, as connect_call does for dsn, uid and pwd.
char *dup_or_null(const std::string &s) { return s.empty() ? nullptr : sm_strdup(s.c_str()); }

// The driver's type list: every distinct SQL type SQLGetTypeInfo reports.
void read_type_list(odbc_conn_data *cd) {
  // A failure here does not stop the connect: errors are recorded and the list keeps the rows read
  // so far, perhaps none.
  SQLHSTMT h = nullptr;
  if (!ok(note(SQLAllocStmt(cd->hdbc, &h)))) {
    odbc_check(nullptr);
    return;
  }
  char buf[16] = {};
  SQLLEN len = 0;
  // Column 2 of the result set is DATA_TYPE. It is fetched as characters and parsed, so one buffer
  // serves whatever integer width the driver uses.
  if (ok(note(SQLGetTypeInfo(h, SQL_ALL_TYPES))) && ok(note(SQLBindCol(h, 2, SQL_C_CHAR, buf, sizeof buf, &len)))) {
    int n = 0;
    while (n < ODBC_TYPE_LIST_MAX && ok(note(SQLFetch(h)))) {
      int type = std::atoi(buf);
      // SQLGetTypeInfo orders its rows by DATA_TYPE, so comparing with the last stored entry is
      // enough: 4, 12, 12 is kept as 4, 12.
      if (n > 0 && cd->type_list[n - 1].type == type) continue;
      cd->type_list[n].type = int16_t(type);
      cd->type_list[n].value = 1;
      ++n;
    }
  }
  // Reading to the end leaves SQL_NO_DATA_FOUND, which is no error. The check must come before the
  // handle is dropped, as its diagnostics go with it.
  if (env().last_rc != SQL_NO_DATA_FOUND) odbc_check(h);
  SQLFreeStmt(h, SQL_DROP);
}

// SQLGetFunctions for the catalog functions and block fetch.
int read_functions(odbc_conn_data *cd) {
  // On a failure further down the array stays with cd, and op_connect releases it through
  // conn_data_free.
  cd->catalog_funcs = static_cast<int16_t *>(mem_zalloc(sizeof(int16_t) * ODBC_CATALOG_COUNT));
  if (!cd->catalog_funcs) return SM_MALLOC;
  for (int k = 0; k < ODBC_CATALOG_COUNT; ++k) {
    SQLUSMALLINT has = 0;
    if (!ok(note(SQLGetFunctions(cd->hdbc, kCatalogIds[k], &has)))) return odbc_check(nullptr) ? -1 : -1;
    cd->catalog_funcs[k] = int16_t(has ? 1 : 0);
  }
  SQLUSMALLINT has = 0;
  if (!ok(note(SQLGetFunctions(cd->hdbc, SQL_API_SQLEXTENDEDFETCH, &has)))) {
    odbc_check(nullptr);
    return -1;
  }
  cd->extended_fetch = has ? 1 : 0;
  // A driver without cursor names still runs statements on named cursors.
  has = 0;
  // Called without note, so a refusal leaves last_rc alone and only turns the feature off.
  cd->cursor_names = ok(SQLGetFunctions(cd->hdbc, SQL_API_SQLSETCURSORNAME, &has)) && has ? 1 : 0;
  // Block fetch also needs column-wise binding. The option is tried on a throwaway statement, and
  // a driver that refuses it is treated as having no block fetch.
  if (cd->extended_fetch) {
    SQLHSTMT h = nullptr;
    if (ok(SQLAllocStmt(cd->hdbc, &h))) {
      if (!ok(SQLSetStmtOption(h, SQL_BIND_TYPE, SQL_BIND_BY_COLUMN))) cd->extended_fetch = 0;
      SQLFreeStmt(h, SQL_DROP);
    } else {
      cd->extended_fetch = 0;
    }
  }
  return 0;
}

// T must have the exact width ODBC defines for the item, because the driver writes that many bytes
// through out: SQLUSMALLINT for a 16-bit item, SQLUINTEGER for a 32-bit mask.
template <typename T>
SQLRETURN info(odbc_conn_data *cd, SQLUSMALLINT what, T *out) {
  return note(SQLGetInfo(cd->hdbc, what, out, sizeof(T), nullptr));
}

// What the data source says about itself (steps 11 to 14); 0, -1 or 32769,
// with *rc the code the connect goes on with.
int read_info(dbm_connection *c, odbc_conn_data *cd, dbm_engine *e, SQLRETURN *rc) {
  SQLSMALLINT api = 0;
  // A driver that cannot answer this is asked nothing more, and the other fields keep their zeros.
  // The code handed back makes op_connect's closing odbc_check record the driver's message as a
  // warning, and the connect succeeds.
  if (!ok(info(cd, SQL_ODBC_API_CONFORMANCE, &api))) {
    cd->api_conformance = cd->sql_conformance = 0;
    *rc = SQL_SUCCESS_WITH_INFO;
    return 0;
  }
  cd->api_conformance = api;
  SQLUSMALLINT max_name = 0;
  // The comma form used from here on records the driver's errors through odbc_check, then returns
  // -1 whatever that call answered.
  if (!ok(info(cd, SQL_MAX_TABLE_NAME_LEN, &max_name))) return odbc_check(nullptr), -1;
  c->max_name_len = max_name;
  SQLUINTEGER cvt = 0;
  if (!ok(info(cd, SQL_CONVERT_CHAR, &cvt))) return odbc_check(nullptr), -1;
  cd->convert_char = cvt;
  char user[256] = {};
  // The driver is told 255 of the 256 zeroed bytes, so the last one stays NUL.
  if (!ok(note(SQLGetInfo(cd->hdbc, SQL_USER_NAME, user, 255, nullptr)))) return odbc_check(nullptr), -1;
  bool printable = true;
  // A name with bytes outside 32 to 126 is not kept. user_name then stays null, and catalog_bind
  // passes the word USER on unchanged.
  for (const char *p = user; *p; ++p)
    if (static_cast<unsigned char>(*p) < 32 || static_cast<unsigned char>(*p) > 126) printable = false;
  if (printable && user[0] && !(cd->user_name = sm_strdup(user))) return SM_MALLOC;
  SQLUSMALLINT active = 0;
  if (!ok(info(cd, SQL_ACTIVE_STATEMENTS, &active))) return odbc_check(nullptr), -1;
  // ODBC reports 0 for no limit or an unknown one. A 1 makes cursor_connection open a connection
  // for each cursor, and makes forget_secrets keep the login for it.
  cd->max_statements = int16_t(active);
  SQLUSMALLINT id_case = 0;
  if (!ok(info(cd, SQL_IDENTIFIER_CASE, &id_case))) return odbc_check(nullptr), -1;
  // A case mode set on the engine wins; the data source decides only while the engine has the
  // default. Every answer but SQL_IC_SENSITIVE leads to lower case.
  if (e->case_mode == DBM_CASE_DEFAULT) c->case_mode = id_case == SQL_IC_SENSITIVE ? DBM_CASE_PRESERVE : DBM_CASE_LOWER;

  SQLUINTEGER oj = 0;
  if (ok(info(cd, SQL_OJ_CAPABILITIES, &oj))) {
    if (oj & SQL_OJ_LEFT) c->flags |= DBM_CONN_OJ_LEFT;
    if (oj & SQL_OJ_RIGHT) c->flags |= DBM_CONN_OJ_RIGHT;
    if (oj & SQL_OJ_FULL) c->flags |= DBM_CONN_OJ_FULL;
  } else {
    // A driver without the capability mask is asked the older question, which has a one-letter
    // answer. Any kind of yes grants left joins only.
    char letter[8] = {};
    if (!ok(note(SQLGetInfo(cd->hdbc, SQL_OUTER_JOINS, letter, sizeof letter, nullptr))))
      return odbc_check(nullptr), -1;
    // strchr also finds the terminating NUL, so an empty answer has to be excluded by the second
    // test.
    if (std::strchr("FfPpYy", letter[0]) && letter[0]) c->flags |= DBM_CONN_OJ_LEFT;
  }

  SQLSMALLINT sql = 0;
  // Optional: on failure sql_conformance keeps the 0 of the zeroed record and the connect goes on.
  if (ok(info(cd, SQL_ODBC_SQL_CONFORMANCE, &sql))) cd->sql_conformance = sql;
  char name[256] = {};
  if (ok(note(SQLGetInfo(cd->hdbc, SQL_DBMS_NAME, name, sizeof name, nullptr)))) {
    // Only the start of the name is compared, so a longer name such as DB2/NT still matches its
    // three-letter test.
    if (!std::strncmp(name, "Oracle", 6)) {
      c->flags |= DBM_CONN_BLANK_EMPTY;
      cd->force_date_convert = cd->force_char_binding = 1;
    }
    if (!std::strncmp(name, "Informix", 8)) cd->informix = cd->force_char_binding = 1;
    if (!std::strncmp(name, "Microsoft SQL Server", 20)) {
      cd->long_date_bind = cd->count_decimal_digits = 1;
      // Overrides the count the driver reported: even after an answer of 1, cursors share the main
      // connection and forget_secrets drops the login. The nonzero concurrency below is applied by
      // alloc_stmt to each statement.
      cd->max_statements = 0;
      cd->concurrency = 4;
    }
    if (!std::strncmp(name, "ACCESS", 6)) cd->no_null_bind_parameter = 1;
    if (!std::strncmp(name, "DB2", 3)) {
      cd->bind_set_scale = 1;
      cd->convert_char &= ~uint32_t(SQL_CVT_DOUBLE);
    }
  }
  SQLULEN autocommit = 0;
  // Reading the option only probes for support; op_connect then relies on the flag to switch
  // autocommit off. Just a plain SQL_SUCCESS counts.
  if (SQLGetConnectOption(cd->hdbc, SQL_AUTOCOMMIT, &autocommit) == SQL_SUCCESS) cd->autocommit_ok = 1;
  *rc = SQL_SUCCESS;
  return 0;
}

// The window a prompt dialog appears over, null when the program has none.
SQLHWND prompt_window() { return static_cast<SQLHWND>(rt_get_mdi_client()); }

// Steps 3 to 7 of connect: the handle and the connect call in one form.
int connect_call(dbm_connection *c, odbc_conn_data *cd, const std::string &user, const std::string &password,
                 SQLRETURN *rc) {
  DriverState &d = driver();
  std::string dsn = eng_option(c, OPT_DATASOURCE);
  Wiped extra_kept{eng_option(c, OPT_CONN_STRING)};  // may hold a PWD attribute
  const std::string &extra = extra_kept.text;
  std::string completion = eng_option(c, OPT_COMPLETION), behavior = eng_option(c, OPT_DISCONNECT);
  std::string timeout = eng_option(c, OPT_TIMEOUT), db = c->database ? c->database : "";
  // On failure hdbc is set to null so that conn_data_free does not try to free it.
  if (!ok(note(SQLAllocConnect(d.henv, &cd->hdbc)))) {
    cd->hdbc = nullptr;
    odbc_check(nullptr);
    return -1;
  }
  // The login timeout governs the login itself, so it is set between allocating the handle and
  // connecting. Its return code is ignored: a driver without it still connects.
  if (!timeout.empty())
    SQLSetConnectAttr(cd->hdbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(std::strtol(timeout.c_str(), nullptr, 10)),
                      SQL_IS_INTEGER);
  if (env().enable_mars) SQLSetConnectAttr(cd->hdbc, 224, reinterpret_cast<SQLPOINTER>(1), SQL_IS_UINTEGER);
  if (!behavior.empty()) {
    int code = keyword_code(behavior, kDisconnect, 3);
    // Returning here leaves *rc at the caller's SQL_ERROR, so op_connect frees the handle without
    // a disconnect.
    if (code < 0) return DM_BAD_ARGS;
    cd->disconnect_behavior = code;
  }
  // Only a data source, user and password are given, so SQLConnect is enough. Any database,
  // connection string or completion mode needs the string form below.
  if (db.empty() && extra.empty() && completion.empty()) {
    // The three values stay apart: none of them can change what another means.
    *rc = note(SQLConnect(cd->hdbc, (SQLCHAR *)dsn.c_str(), SQL_NTS, (SQLCHAR *)user.c_str(), SQL_NTS,
                          (SQLCHAR *)password.c_str(), SQL_NTS));
    if (!(cd->dsn = dup_or_null(dsn)) && !dsn.empty()) return SM_MALLOC;
    if (!(cd->uid = dup_or_null(user)) && !user.empty()) return SM_MALLOC;
    if (!(cd->pwd = dup_or_null(password)) && !password.empty()) return SM_MALLOC;
    // cursor_connection tries the string form first, so one is built here too: sales, ann and x
    // give "DSN=sales;UID=ann;PWD=x;".
    Wiped kept{driver_connect_string(dsn, user, password, "", "")};
    if (!(cd->conn_string = sm_strdup(kept.text.c_str()))) return SM_MALLOC;
    return 0;
  }
  int mode = completion.empty() ? 0 : keyword_code(completion, kCompletion, 8);
  if (mode < 0) return DM_BAD_ARGS;
  SQLHWND window = prompt_window();
  // Without a window no dialog can appear: a prompt would wait for nobody.
  if (mode == SQL_DRIVER_PROMPT && !window) return DM_NATIVE_NO_SUPPORT;
  // A value that must be braced goes only to a driver that reads braces:
  // another one would take what follows a ";" in it as attributes of their
  // own (another database file, say).
  if (int refused = check_conn_values(connection_driver(dsn, extra), {dsn, user, password, db})) return refused;
  Wiped in{driver_connect_string(dsn, user, password, db, extra)};
  // The completed string may be longer than the one sent, so the buffer is never under 255 bytes:
  // 100 characters in give 255, 400 give 401.
  std::vector<char> out(in.text.size() + 1 < 255 ? 255 : in.text.size() + 1);
  SQLSMALLINT out_len = 0;
  *rc = note(SQLDriverConnect(cd->hdbc, window, (SQLCHAR *)in.text.c_str(), SQLSMALLINT(in.text.size()),
                              (SQLCHAR *)out.data(), SQLSMALLINT(out.size()), &out_len, SQLUSMALLINT(mode)));
  // Declared after out and therefore destroyed before it, so the bytes are overwritten while the
  // vector still owns them. This holds on every return below.
  struct WipeOut {
    std::vector<char> &v;
    ~WipeOut() { rt_secure_zero(v.data(), v.size()); }
  } wipe{out};
  if (*rc == SQL_ERROR) {
    odbc_check(nullptr);
    // drv_failed is set by odbc_check from the SQLSTATE, so the check has to run first. It is
    // reset so that a later error in the same op is not taken for this one.
    if (env().drv_failed) {
      env().drv_failed = 0;
      return DM_NATIVE_NO_SUPPORT;
    }
    return -1;
  }
  // SQLDriverConnect answers this when the user cancels the dialog.
  if (*rc == SQL_NO_DATA_FOUND) {
    odbc_check(nullptr);
    return DM_NATIVE_CANCEL;
  }
  if (!ok(*rc)) return odbc_check(nullptr), -1;
  // Guarantees an end for the strlen in write_back, even if the driver filled the whole buffer.
  out.back() = '\0';
  int wb = write_back(c, out.data(), out_len);
  // Only a lack of memory ends the connect. When write_back turns the text down with DM_BAD_ARGS,
  // the options stay as they were and the connection stands.
  if (wb == SM_MALLOC) return wb;
  // The completed string is kept, not the one sent, so a cursor's own connection can reuse what
  // was entered in a dialog.
  if (!(cd->conn_string = sm_strdup(out.data()))) return SM_MALLOC;
  return 0;
}

// The connection keeps its CONN_STRING value for the dialogs and the pool:
// a password in it is masked there once the connect is over.
void mask_kept_password(dbm_connection *c) {
  char *value = c->eng_opt_values ? c->eng_opt_values[OPT_CONN_STRING] : nullptr;
  if (!value) return;
  std::vector<std::pair<int, int>> found;
  conn_string_passwords(value, int(std::strlen(value)), found);
  // Masked in place with the length unchanged, so the offsets of later passwords stay right: a
  // pair (10, 3) turns bytes 10 to 12 into stars.
  for (auto [at, n] : found) std::memset(value + at, '*', size_t(n));
}

// Once the connect is done: the password stays only where connections of
// a cursor's own will need it.
void forget_secrets(odbc_conn_data *cd) {
  // Must run after read_info, which sets max_statements. With 1, cursor_connection still has to
  // log on again and needs all four texts.
  if (cd->max_statements == 1) return;
  wipe_free(cd->conn_string);
  wipe_free(cd->dsn);
  wipe_free(cd->uid);
  wipe_free(cd->pwd);
  cd->conn_string = cd->dsn = cd->uid = cd->pwd = nullptr;
}

}  // namespace

// Looks for a known name anywhere in the text, in any case, so both a driver name like "ODBC
// Driver 17 for SQL Server" and a library path containing sqlsrv32 match. An unknown or empty name
// counts as no.
bool driver_reads_braces(const std::string &driver) {
  std::string d;
  for (char ch : driver) d += char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  for (const char *known : {"psqlodbc", "postgresql", "sql server", "msodbcsql", "sqlncli", "sqlsrv32"})
    if (d.find(known) != std::string::npos) return true;
  return false;
}

// Returns the driver's name followed by its registered attributes, or an empty string when no
// driver is found. The attributes let driver_reads_braces recognise a driver by its library file
// when its registered name says nothing.
std::string connection_driver(const std::string &dsn, const std::string &extra) {
  std::string wanted;
  // DRIVER={name} or DRIVER=name in the connection string names it first.
  std::string upper;
  for (char ch : extra) upper += char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  for (size_t at = upper.find("DRIVER="); at != std::string::npos; at = upper.find("DRIVER=", at + 1)) {
    // The key must begin the string or follow a ";" or a blank, so MYDRIVER= is passed over and
    // the search goes on one character later.
    if (at > 0 && upper[at - 1] != ';' && upper[at - 1] != ' ') continue;
    size_t from = at + 7, to = std::string::npos;
    // from steps past the opening brace, so "DRIVER={SQL Server};DB=x" gives "SQL Server".
    if (from < extra.size() && extra[from] == '{') to = extra.find('}', ++from);
    else to = extra.find(';', from);
    wanted = extra.substr(from, to == std::string::npos ? std::string::npos : to - from);
    break;
  }
  SQLHENV henv = driver().henv;
  if (!henv) return wanted;
  SQLCHAR name[256], desc[512];
  SQLSMALLINT nl = 0, dl = 0;
  // Skipped when the string already named a driver. Otherwise the data sources are walked until
  // one has this DSN, in any case, and its description is taken as the driver name.
  for (SQLUSMALLINT dir = SQL_FETCH_FIRST; wanted.empty();) {
    SQLRETURN rc = SQLDataSources(henv, dir, name, sizeof name, &nl, desc, sizeof desc, &dl);
    if (!ok(rc)) break;
    if (strcasecmp(reinterpret_cast<char *>(name), dsn.c_str()) == 0) wanted = reinterpret_cast<char *>(desc);
    dir = SQL_FETCH_NEXT;
  }
  if (wanted.empty()) return "";
  std::string found = wanted;
  SQLCHAR attrs[2048];
  SQLSMALLINT al = 0;
  for (SQLUSMALLINT dir = SQL_FETCH_FIRST;;) {
    SQLRETURN rc = SQLDrivers(henv, dir, desc, sizeof desc, &dl, attrs, sizeof attrs, &al);
    if (!ok(rc)) break;
    dir = SQL_FETCH_NEXT;
    if (strcasecmp(reinterpret_cast<char *>(desc), wanted.c_str()) != 0) continue;
    // Attributes: "key=value" texts one after the other, a NUL after each.
    for (const char *a = reinterpret_cast<char *>(attrs); *a && a < reinterpret_cast<char *>(attrs) + sizeof attrs;
         a += std::strlen(a) + 1)
      found += std::string(" ") + a;
  }
  return found;
}

// Must come before driver_connect_string, which would brace the values. With an unknown driver the
// password "a;b" is refused with DM_CONN_VALUE; with a known one it is sent as "{a;b}".
int check_conn_values(const std::string &driver, const std::vector<std::string> &values) {
  if (driver_reads_braces(driver)) return 0;
  for (const std::string &v : values)
    if (v.find_first_of(";{}") != std::string::npos) return DM_CONN_VALUE;
  return 0;
}

// Braces are added only for a ";", a "}" or a leading "{", and inner closing braces are doubled:
// "a;b}c" becomes "{a;b}}c}", while "a{b" stays as it is.
std::string conn_string_value(const std::string &value) {
  if (value.find_first_of(";}") == std::string::npos && (value.empty() || value[0] != '{')) return value;
  std::string out = "{";
  for (char ch : value) {
    out += ch;
    if (ch == '}') out += '}';
  }
  return out + "}";
}

// Empty values leave no key behind. extra goes last and unquoted because it already is attribute
// text; ODBC takes the first of repeated keywords, so the separate options win over it.
std::string driver_connect_string(const std::string &dsn, const std::string &uid, const std::string &pwd,
                                  const std::string &db, const std::string &extra) {
  std::string s;
  auto add = [&s](const char *key, const std::string &v) {
    if (v.empty()) return;
    s += key;
    s += conn_string_value(v);
    s += ';';
  };
  add("DSN=", dsn);
  add("UID=", uid);
  add("PWD=", pwd);
  add("DB=", db);
  return s + extra;
}

int write_back(dbm_connection *c, const char *completed, int reported_length) {
  // Text longer than the length the driver reported is turned down before any option is touched.
  if (int(std::strlen(completed)) > reported_length) return DM_BAD_ARGS;
  std::string text(completed);
  size_t at = 0;
  while (at <= text.size()) {
    // A value in braces runs to its closing brace (doubled braces inside).
    size_t eq = text.find('=', at);
    size_t end = std::string::npos;
    if (eq != std::string::npos && eq + 1 < text.size() && text[eq + 1] == '{') {
      size_t p = eq + 2;
      while (p < text.size()) {
        // A doubled brace is part of the value, so in "PWD={a;b}}c};DB=x" the pair ends at the ";"
        // before DB.
        if (text[p] == '}' && p + 1 < text.size() && text[p + 1] == '}') p += 2;
        else if (text[p] == '}') break;
        else ++p;
      }
      end = text.find(';', p);
    } else {
      end = text.find(';', at);
    }
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;
    size_t e = pair.find('=');
    std::string key = pair.substr(0, e == std::string::npos ? pair.size() : e);
    std::string value = e == std::string::npos ? "" : pair.substr(e + 1);
    std::string upper;
    // Four characters are enough to tell the three-letter keys from longer ones: PWDX does not
    // pass for PWD.
    for (char ch : key.substr(0, 4)) upper += char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    char **slot = nullptr;
    // The password is not written back to any option, and both local copies are overwritten before
    // they are released.
    if (upper == "PWD") {
      rt_secure_zero(pair.data(), pair.size());
      rt_secure_zero(value.data(), value.size());
      continue;
    }
    if (upper == "UID") slot = c->opt_values ? &c->opt_values[DBM_COPT_USER] : nullptr;
    else if (upper == "DB") slot = c->opt_values ? &c->opt_values[DBM_COPT_DATABASE] : nullptr;
    else if (upper == "DSN") slot = c->eng_opt_values ? &c->eng_opt_values[OPT_DATASOURCE] : nullptr;
    if (slot) {
      // The copy is made before the old value is freed, so running out of memory leaves the option
      // intact.
      char *copy = sm_strdup(value.c_str());
      if (!copy) return SM_MALLOC;
      wipe_free(*slot);
      *slot = copy;
      continue;
    }
    if (!c->eng_opt_values) continue;
    char *&extra = c->eng_opt_values[OPT_CONN_STRING];
    // Attributes without an option of their own collect in CONN_STRING: "A=1" there and the pair
    // "B=2" give "A=1;B=2".
    std::string joined = extra && *extra ? std::string(extra) + ";" + pair : pair;
    char *copy = sm_strdup(joined.c_str());
    rt_secure_zero(joined.data(), joined.size());
    if (!copy) return SM_MALLOC;
    wipe_free(extra);
    extra = copy;
  }
  rt_secure_zero(text.data(), text.size());
  return 0;
}

// Accepts a partly filled record, as a failed connect leaves one. Statements go before their
// connection, and a connected hdbc must be disconnected by the caller first.
void conn_data_free(odbc_conn_data *cd) {
  if (!cd) return;
  if (cd->hstmt_direct) SQLFreeStmt(cd->hstmt_direct, SQL_DROP);
  if (cd->hdbc) SQLFreeConnect(cd->hdbc);
  wipe_free(cd->conn_string);
  wipe_free(cd->dsn);
  wipe_free(cd->uid);
  wipe_free(cd->pwd);
  sm_ffree(cd->user_name);
  sm_ffree(cd->catalog_funcs);
  sm_ffree(cd);
}

// The result is that of the allocation alone; a driver that refuses the concurrency setting still
// gets its statement.
SQLRETURN alloc_stmt(SQLHDBC hdbc, SQLHSTMT *out) {
  SQLRETURN rc = note(SQLAllocStmt(hdbc, out));
  odbc_conn_data *cd = conn_data();
  if (ok(rc) && cd && cd->concurrency)
    SQLSetStmtAttr(*out, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(intptr_t(cd->concurrency)), SQL_IS_INTEGER);
  return rc;
}

int op_connect() {
  dbm_engine *e = driver().engine;
  dbm_connection *c = e->cur_conn;
  if (!c) return -1;
  Wiped user, password;
  if (e->arg_count >= 1 && e->arg_vec && e->arg_vec[0]) user.text = e->arg_vec[0];
  if (e->arg_count >= 2 && e->arg_vec && e->arg_vec[1]) password.text = e->arg_vec[1];
  auto *cd = static_cast<odbc_conn_data *>(mem_zalloc(sizeof(odbc_conn_data)));
  if (!cd) return SM_MALLOC;
  // Set before the connect call so that odbc_check finds the handle in the new record. c->priv
  // follows only once everything has succeeded.
  env().cur_conn_data = cd;
  build_type_subst(cd);
  SQLRETURN rc = SQL_ERROR;
  bool connected = false;
  int result = connect_call(c, cd, user.text, password.text, &rc);
  mask_kept_password(c);
  if (result == 0) {
    // Error retrieval on the connect call (warnings included).
    env().last_rc = int16_t(rc);
    if (odbc_check(nullptr) || !ok(rc)) result = -1;
    else connected = true;
  }
  if (result == 0) {
    read_type_list(cd);
    // The first call ran with an empty type list; now that the list is read the substitutions are
    // worked out again.
    build_type_subst(cd);
    result = read_functions(cd);
  }
  if (result == 0) result = read_info(c, cd, e, &rc);
  if (result == 0) {
    env().last_rc = int16_t(rc);
    odbc_check(nullptr);
    c->priv = cd;
    forget_secrets(cd);
    // ODBC connections start with autocommit on. If it cannot be switched off, the connection
    // stays usable and is marked as lacking the option.
    if (cd->autocommit_ok && odbc_set_autocommit(0) != 0) cd->autocommit_ok = 0;
    return 0;
  }
  // A failure after the connect call itself succeeded (memory) still
  // disconnects: a connected handle cannot be freed.
  if (connected || ok(rc)) SQLDisconnect(cd->hdbc);
  conn_data_free(cd);
  env().cur_conn_data = nullptr;
  c->priv = nullptr;
  return result;
}

int op_disconnect() {
  DriverState &d = driver();
  dbm_engine *e = d.engine;
  dbm_connection *c = e->cur_conn;
  odbc_conn_data *cd = conn_data();
  if (!c || !cd) return 0;
  if (cd->disconnect_behavior != 999) {
    // A current cursor with a connection of its own has its transaction there, so that handle is
    // the one committed or rolled back.
    SQLHDBC h = cursor_data() && cursor_data()->hdbc ? cursor_data()->hdbc : cd->hdbc;
    note(SQLTransact(d.henv, h, SQLUSMALLINT(cd->disconnect_behavior == 1 ? SQL_ROLLBACK : SQL_COMMIT)));
    odbc_check(nullptr);
  }
  if (cd->hstmt_direct) {
    SQLFreeStmt(cd->hstmt_direct, SQL_DROP);
    cd->hstmt_direct = nullptr;
  }
  note(SQLDisconnect(cd->hdbc));
  // odbc_check picks its handle from the current records, so it runs only after they are freed and
  // their pointers cleared. The code of the disconnect is put back for it, and the op returns 0
  // whatever it finds.
  int16_t code = env().last_rc;
  env().cur_cursor_data = nullptr;
  conn_data_free(cd);
  c->priv = nullptr;
  env().cur_conn_data = nullptr;
  env().last_rc = code;
  odbc_check(nullptr);
  return 0;
}

int cursor_connection(odbc_cursor_data *r) {
  DriverState &d = driver();
  odbc_conn_data *cd = conn_data();
  if (!cd) return -1;
  if (cd->max_statements != 1) {
    // The shared handle still belongs to the connection; own_hdbc is set only for a handle opened
    // below.
    r->hdbc = cd->hdbc;
    return 0;
  }
  SQLHDBC h = nullptr;
  if (!ok(note(SQLAllocConnect(d.henv, &h)))) return odbc_check(nullptr);
  Wiped copy{cd->conn_string ? cd->conn_string : ""};
  char out[255];
  SQLSMALLINT out_len = 0;
  SQLRETURN rc = note(SQLDriverConnect(h, prompt_window(), (SQLCHAR *)copy.text.c_str(), SQL_NTS, (SQLCHAR *)out,
                                       sizeof out, &out_len, SQL_DRIVER_COMPLETE));
  rt_secure_zero(out, sizeof out);
  // A driver may refuse the string form, so the three separate values are tried when at least one
  // was kept.
  if (!ok(rc) && (cd->dsn || cd->uid || cd->pwd))
    rc = note(SQLConnect(h, (SQLCHAR *)(cd->dsn ? cd->dsn : ""), SQL_NTS, (SQLCHAR *)(cd->uid ? cd->uid : ""),
                         SQL_NTS, (SQLCHAR *)(cd->pwd ? cd->pwd : ""), SQL_NTS));
  if (!ok(rc)) {
    int result = odbc_check(nullptr);
    SQLFreeConnect(h);
    return result ? result : -1;
  }
  r->hdbc = h;
  r->own_hdbc = 1;
  // The new connection joins the current state: autocommit is off while a transaction is begun,
  // otherwise as on the main connection.
  if (cd->autocommit_ok)
    SQLSetConnectOption(h, SQL_AUTOCOMMIT, cd->tran_begun ? SQL_AUTOCOMMIT_OFF : SQLULEN(cd->autocommit));
  return odbc_check(nullptr);
}

}  // namespace fw::dbms::odbc
