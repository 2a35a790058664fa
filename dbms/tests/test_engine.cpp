// The scripted test engine.
#include "dbms/tests/test_engine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace fw::dbms::test {

namespace {

// Gives each scripted engine its own support entry, although an entry is a plain function that
// receives nothing but an op number. A table of eight slots makes the link: the constructor takes
// the first free slot, the function built for that slot is handed to dm_init, and a call through
// it lands in dispatch, which logs the call and runs the scripted action. The destructor frees the
// slot, so no more than eight engines can exist at once.
constexpr int kSlots = 8;
std::array<TestEngine *, kSlots> g_slots{};

// The slot number is part of the function's type, so each N is a separate function with its own
// address. With the slot empty, it answers -1.
template <int N>
int trampoline(int op) {
  return g_slots[N] ? g_slots[N]->dispatch(op) : -1;
}

template <int... N>
constexpr std::array<dbm_support_fn, kSlots> make_entries(std::integer_sequence<int, N...>) {
  return {&trampoline<N>...};
}
const std::array<dbm_support_fn, kSlots> kEntries = make_entries(std::make_integer_sequence<int, kSlots>{});

// Ops whose io_arg is a text worth recording.
bool text_op(int op) {
  // Only these ops have io_arg read as a string. For others it may point to something else, such
  // as the dbm_column passed when a column is bound.
  switch (op) {
    case DBM_OP_EXEC_IMMEDIATE: case DBM_OP_COMMIT: case DBM_OP_PREPARE_COMMIT:
    case DBM_OP_SAVEPOINT: case DBM_OP_ROLLBACK: case DBM_OP_BEGIN: case DBM_OP_PREPARE:
    case DBM_OP_BROWSE: case DBM_OP_UPDATE: case DBM_OP_CANCEL: case DBM_OP_ROW_BUFFER:
    case DBM_OP_FLUSH: case DBM_OP_NO_ROWS_CODE: case DBM_OP_NO_ROWS_MESSAGE:
    case DBM_OP_SET_KEYWORD: case DBM_OP_BLOB_INFO: case DBM_OP_BLOB_WRITE:
    case DBM_OP_SET_DRIVER_OPTION: case DBM_OP_GET_DRIVER_OPTION: case DBM_OP_SET_CONN_OPTION:
    case DBM_OP_GET_CONN_OPTION: case DBM_OP_SELECT_SERVER: case DBM_OP_SELECT_DATABASE:
      return true;
    default: return false;
  }
}

}  // namespace

TestEngine::TestEngine(std::string name, int default_answer)
    : name_(std::move(name)), default_answer_(default_answer) {
  // Cursors without a limit of the engine's own unless a test's op 0 says
  // otherwise (an engine that implements nothing has no op 0 either).
  if (default_answer_ == 0) {
    actions_[DBM_OP_INIT] = [](dbm_engine &e) {
      e.max_cursors = 0x7fff;
      return 0;
    };
    // A statement has no result columns unless a test gives it some.
    actions_[DBM_OP_DESC_COUNT] = [](dbm_engine &e) {
      e.io_index = 0;
      return 0;
    };
  }
  for (int k = 0; k < kSlots; ++k) {
    if (!g_slots[size_t(k)]) {
      g_slots[size_t(k)] = this;
      slot_ = k;
      return;
    }
  }
  // Throwing here means the destructor never runs with slot_ still at -1, which would index
  // outside the table.
  throw std::runtime_error("too many test engines");
}

TestEngine::~TestEngine() { g_slots[size_t(slot_)] = nullptr; }

// Replaces any earlier action for the op, including those the constructor sets.
void TestEngine::answer(int op, int code) {
  actions_[op] = [code](dbm_engine &) { return code; };
}

void TestEngine::on(int op, Action action) { actions_[op] = std::move(action); }

int TestEngine::install(int flags, const char *args) {
  return dm_init(name_.c_str(), entry(), flags, args);
}

void *TestEngine::entry() const { return reinterpret_cast<void *>(kEntries[size_t(slot_)]); }

// Matches on the entry address, not the name, so two engines with the same name stay apart. Gives
// nullptr until the engine is registered.
dbm_engine *TestEngine::record() const {
  for (dbm_engine *e = dbm_engine_list(); e; e = e->next)
    if (e->support == kEntries[size_t(slot_)]) return e;
  return nullptr;
}

dbm_connection *TestEngine::connect(const char *name, bool connected) {
  dbm_engine *e = record();
  if (!e) return nullptr;
  dbm_engine *prev = dbm_current_engine();
  // dbm_connection_new takes no engine argument, so this engine is made current while the
  // connection is built. Afterwards the previous engine returns, or this one stays current if
  // there was none.
  dbm_set_current_engine(e);
  dbm_connection *c = dbm_connection_new(name);
  if (c && connected) {
    c->flags |= DBM_CONN_CONNECTED;
    e->open_count++;
    dbm_cursor *dc = nullptr;
    dbm_default_cursor(c, &dc);
  }
  dbm_set_current_engine(prev ? prev : e);
  return c;
}

std::vector<int> TestEngine::ops() const {
  std::vector<int> out;
  for (const Call &c : calls_) out.push_back(c.op);
  return out;
}

std::vector<int> TestEngine::statement_ops() const {
  std::vector<int> out;
  for (const Call &c : calls_)
    if (c.op != DBM_OP_ENGINE_RETURN && c.op != DBM_OP_COLUMN_COUNT) out.push_back(c.op);
  return out;
}

std::vector<Call> TestEngine::calls_of(int op) const {
  std::vector<Call> out;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out), [op](const Call &c) { return c.op == op; });
  return out;
}

// The record fields are copied before the action runs, so the log holds what the engine was
// passed, not what the action wrote. Without a current engine just the op number is logged and the
// default answer is given, since an action needs a record.
int TestEngine::dispatch(int op) {
  dbm_engine *e = dbm_current_engine();
  Call call;
  call.op = op;
  if (e) {
    call.engine = e->name;
    call.connection = e->cur_conn && e->cur_conn->name ? e->cur_conn->name : "";
    call.cursor = e->cur_cursor ? e->cur_cursor->name : "-";
    if (text_op(op) && e->io_arg) call.arg = static_cast<const char *>(e->io_arg);
    call.io_len = e->io_len;
    call.io_index = e->io_index;
    if (op == DBM_OP_INIT || op == DBM_OP_CONNECT)
      for (int k = 0; k < e->arg_count; ++k) call.words.emplace_back(e->arg_vec[k]);
  }
  calls_.push_back(call);
  auto it = actions_.find(op);
  if (it == actions_.end() || !e) return default_answer_;
  return it->second(*e);
}

}  // namespace fw::dbms::test
