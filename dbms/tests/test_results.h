// Results served by the scripted test engine: each op 27 makes the next
// result current (setting the cursor's "more results" flag while others
// follow), ops 31 to 35 describe, bind and fetch its rows.
//
//   Results r(eng, {{{{"name", DBM_T_CHAR, 12}}, {{"a"}, {"b"}}}});
//   dm_dbms("DECLARE k CURSOR FOR select name from t");
//   dm_dbms("EXECUTE k");     // "a" and "b" land in the field "name"
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbms/fetch.h"
#include "dbms/tests/test_engine.h"

namespace fw::dbms::test {

struct ResultColumn {
  std::string name;
  int type = DBM_T_CHAR;  // dbm_type, with DBM_T_NULLABLE when values may be null
  int length = 20;        // bytes of a value (and its display width)
};
using Value = std::optional<std::string>;  // nullopt: null
using Row = std::vector<Value>;

struct Result {
  std::vector<ResultColumn> columns;  // none: a statement that returns no rows
  std::vector<Row> rows;
};

class Results {
 public:
  Results(TestEngine &engine, std::vector<Result> results);
  // Rows asked of each op 35, in order.
  const std::vector<int> &asked() const { return asked_; }
  // Rows handed out of the current result so far.
  int delivered() const { return next_row_; }

 private:
  int execute(dbm_engine &e);
  int describe(dbm_engine &e);
  int fetch(dbm_engine &e);
  void put(dbm_engine &e, dbm_column *col, const ResultColumn &rc, const Value &v, int slot);

  std::vector<Result> results_;
  int current_ = -1;
  int next_row_ = 0;
  std::vector<dbm_column *> bound_;
  std::vector<int> asked_;
};

}  // namespace fw::dbms::test
