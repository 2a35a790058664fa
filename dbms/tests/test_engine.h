// A scripted engine for the database manager's tests: it records every
// support call with the record fields of interest and answers from a table.
//
//   TestEngine eng("odbc");
//   eng.on(DBM_OP_INIT, [](dbm_engine &e) { e.caps |= DBM_CAP_EXEC_IMMEDIATE; return 0; });
//   eng.answer(DBM_OP_EXECUTE, DM_END_OF_PROC);
//   ASSERT_EQ(eng.install(), 0);                       // dm_init
//   dbm_connection *c = eng.connect("c1");             // a connected record
//   dm_dbms("WITH ENGINE odbc COMMIT");
//   EXPECT_EQ(eng.ops(), (std::vector<int>{DBM_OP_INIT, DBM_OP_COMMIT}));
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbms/manager.h"

namespace fw::dbms::test {

// One support call as the engine saw it.
struct Call {
  int op = 0;
  std::string engine;      // name of the current engine
  std::string connection;  // current connection's name, "" when none
  std::string cursor;      // current cursor's name, "-" when none
  std::string arg;         // io_arg as text, for the ops that pass a text
  int io_len = 0;
  int io_index = 0;
  std::vector<std::string> words;  // arg_vec (op 0 and op 2)
};

class TestEngine {
 public:
  // Runs with the engine record; its result is the op's answer.
  using Action = std::function<int(dbm_engine &)>;

  explicit TestEngine(std::string name, int default_answer = 0);
  ~TestEngine();
  TestEngine(const TestEngine &) = delete;
  TestEngine &operator=(const TestEngine &) = delete;

  // The answer of an op; ops without one get the default answer (0 as the
  // built-in drivers give, -1 as an engine library gives).
  void answer(int op, int code);
  void on(int op, Action action);
  // Registers with dm_init; its result.
  int install(int flags = 0, const char *args = nullptr);
  void *entry() const;  // the support entry (a dbm_support_fn)
  dbm_engine *record() const;
  const std::string &name() const { return name_; }

  // A connection record on this engine (made current on it), connected or
  // not, with a default cursor when connected.
  dbm_connection *connect(const char *name, bool connected = true);

  const std::vector<Call> &calls() const { return calls_; }
  std::vector<int> ops() const;
  // The ops without the queries that end every statement on a cursor: the
  // engine's return value (op 52) and the count of return values (op 49).
  std::vector<int> statement_ops() const;
  // The calls of one op.
  std::vector<Call> calls_of(int op) const;
  void clear() { calls_.clear(); }

  int dispatch(int op);  // the support entry's body

 private:
  std::string name_;
  int default_answer_;
  int slot_ = -1;
  std::map<int, Action> actions_;
  std::vector<Call> calls_;
};

}  // namespace fw::dbms::test
