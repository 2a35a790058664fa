// A database file made for one test, statements run through the call
// interface, and result rows as text ("1|x|NULL").
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/sqlengine/trn.h"
#include "dbms/sqlengine/trn_internal.h"
#include "foundation/os/os.h"

namespace sqltest {

using rows = std::vector<std::string>;

// Works on the buffers fetch_all bound: an indicator of -1 means NULL and the value is not looked
// at. The number and date cases copy the bytes out, since the value is an untyped pointer; a
// SMALLINT is read as four bytes, like an INTEGER.
inline std::string format_value(const trn_host_item &h) {
  if (*h.indicator == -1) return "NULL";
  char buf[64];
  switch (h.type) {
    case TRN_SMALLINT: case TRN_INTEGER: {
      int32_t v;
      std::memcpy(&v, h.value, 4);
      return std::to_string(v);
    }
    case TRN_REAL: {
      float v;
      std::memcpy(&v, h.value, 4);
      std::snprintf(buf, sizeof buf, "%.7g", double(v));
      return buf;
    }
    case TRN_FLOAT: {
      double v;
      std::memcpy(&v, h.value, 8);
      // Fifteen digits hide binary rounding, so 0.1 + 0.2 gives 0.3; the SQLite comparison formats
      // its doubles the same way and compares text.
      std::snprintf(buf, sizeof buf, "%.15g", v);
      return buf;
    }
    case TRN_DATE: {
      trn_calendar c;
      std::memcpy(&c, h.value, sizeof c);
      // Years count from 1900 and months from 0: year 95, mon 0 prints as 1995/01.
      std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", c.year + 1900, c.mon + 1,
                    c.mday, c.hour, c.min, c.sec);
      return buf;
    }
    default: return static_cast<const char *>(h.value);
  }
}

class Db : public ::testing::Test {
 protected:
  std::string path;
  trn_database *db = nullptr;
  int last_error = 0;

  void SetUp() override {
    trn_engine_reset();
    path = std::string(fw::os::temp_dir()) + "/sqlx" + std::to_string(counter()++) + ".db";
    // Clears what an earlier run may have left under the same name, as the counter starts at 0 in
    // each process.
    remove_files();
    trn_database *sys = nullptr;
    ASSERT_EQ(trn_open(&sys, "@SYSTEM"), 0);
    ASSERT_EQ(run(sys, "CREATE DATABASE '" + path + "'"), 0);
    ASSERT_EQ(trn_open(&db, path.c_str()), 0);
  }
  void TearDown() override {
    if (db) trn_close(db);
    trn_engine_reset();
    remove_files();
  }
  void remove_files() {
    std::remove(path.c_str());
    size_t slash = path.rfind('/');
    // The prefix goes before the file name, not the directory: /tmp/sqlx0.db has /tmp/j0sqlx0.db.
    for (const char *j : {"j0", "j1"})
      std::remove((path.substr(0, slash + 1) + j + path.substr(slash + 1)).c_str());
  }
  static int &counter() {
    static int n = 0;
    return n;
  }

  // Runs a statement; the rows of a SELECT go to `out`.
  int run(trn_database *on, const std::string &sql, rows *out = nullptr) {
    trn_statement *st = nullptr;
    int rc = trn_stmt_new(on, &st, "");
    // The first failure skips the later steps and is the code returned; the statement is freed
    // either way.
    if (!rc) rc = trn_prepare(st, sql.c_str());
    if (!rc) rc = trn_execute(st, nullptr);
    if (!rc && out) rc = fetch_all(st, out);
    if (st) trn_stmt_free(st);
    return rc;
  }
  int exec(const std::string &sql) { return run(db, sql); }
  // The rows of a query; a failure gives one row "error N".
  rows query(const std::string &sql) {
    rows out;
    int rc = run(db, sql, &out);
    // Rows fetched before the failure are dropped.
    if (rc) return {"error " + std::to_string(rc)};
    return out;
  }
  void exec_all(const std::vector<std::string> &statements) {
    for (const std::string &s : statements) ASSERT_EQ(exec(s), 0) << s;
  }

 public:
  // The rows of an executed SELECT, each as text.
  static int fetch_all(trn_statement *st, rows *out) {
    // The first describe, with no room for items, only learns the column count; the second fills
    // the items.
    trn_host_list probe{0, 0, nullptr};
    trn_describe(st, &probe);
    int n = probe.count;
    std::vector<trn_host_item> items(static_cast<size_t>(n));
    std::vector<std::vector<char>> bufs(static_cast<size_t>(n));
    std::vector<int16_t> ind(static_cast<size_t>(n));
    trn_host_list list{int16_t(n), int16_t(n), items.data()};
    trn_describe(st, &list);
    for (int i = 0; i < n; ++i) {
      trn_host_item &h = items[size_t(i)];
      if (h.type < TRN_SMALLINT || h.type > TRN_CHAR) h.type = TRN_CHAR;
      if (h.type == TRN_CHAR && h.length < 64) h.length = 64;
      if (h.type == TRN_DATE) h.length = sizeof(trn_calendar);
      // A CHAR(6) column is widened to 64, so its buffer has 80 zeroed bytes.
      bufs[size_t(i)].assign(size_t(h.length) + 16, 0);
      // The vectors are not resized after this, so the pointers hold for every fetch; each fetch
      // reuses them, so a row becomes text before the next.
      h.value = bufs[size_t(i)].data();
      h.indicator = &ind[size_t(i)];
    }
    int rc;
    while ((rc = trn_fetch(st, &list)) == 0) {
      std::string row;
      for (int i = 0; i < n; ++i) row += (i ? "|" : "") + format_value(items[size_t(i)]);
      out->push_back(row);
    }
    // Running out of rows is the normal end; another code is passed on, with the rows so far left
    // in out.
    return rc == TRN_E_NOMORE ? 0 : rc;
  }
};

}  // namespace sqltest
