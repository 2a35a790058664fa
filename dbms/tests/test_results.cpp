// Results served by the scripted test engine.
#include "dbms/tests/test_results.h"

#include <cstdlib>
#include <cstring>

namespace fw::dbms::test {

// Serves prepared rows by installing actions for execute, describe, bind and fetch on a scripted
// engine. Each execute moves on to the next result and forgets the bound columns; binding then
// stores column pointers by position, and fetch writes values through them. The actions capture
// this object's address, so it must outlive their use, and describing a column or fetching needs
// an execute first.
Results::Results(TestEngine &engine, std::vector<Result> results) : results_(std::move(results)) {
  engine.on(DBM_OP_EXECUTE, [this](dbm_engine &e) { return execute(e); });
  engine.on(DBM_OP_DESC_COUNT, [this](dbm_engine &e) {
    e.io_index = current_ >= 0 && current_ < int(results_.size()) ? int(results_[size_t(current_)].columns.size()) : 0;
    return 0;
  });
  engine.on(DBM_OP_DESC_COLUMN, [this](dbm_engine &e) { return describe(e); });
  engine.on(DBM_OP_BIND_COLUMN, [this](dbm_engine &e) {
    auto *col = static_cast<dbm_column *>(e.io_arg);
    size_t a = size_t(e.io_index);
    // Positions count from 1: binding position 3 first grows the list to three and fills index 2,
    // leaving null pointers that put skips.
    if (bound_.size() < a) bound_.resize(a);
    bound_[a - 1] = col;
    return 0;
  });
  engine.on(DBM_OP_FETCH, [this](dbm_engine &e) { return fetch(e); });
}

int Results::execute(dbm_engine &e) {
  ++current_;
  next_row_ = 0;
  bound_.clear();
  dbm_cursor *c = e.cur_cursor;
  if (current_ >= int(results_.size())) {
    if (c) c->flags &= ~DBM_CUR_MORE;
    return DM_END_OF_PROC;
  }
  if (c) {
    if (current_ + 1 < int(results_.size())) c->flags |= DBM_CUR_MORE;
    else c->flags &= ~DBM_CUR_MORE;
  }
  return 0;
}

int Results::describe(dbm_engine &e) {
  const Result &r = results_[size_t(current_)];
  // The position is read first because io_index is reused below to return the length.
  int i = e.io_index;
  if (i < 1 || i > int(r.columns.size())) {
    e.io_len = 0;
    return 0;
  }
  const ResultColumn &col = r.columns[size_t(i - 1)];
  std::snprintf(e.io_text, 32, "%s", col.name.c_str());
  e.io_len = int(col.name.size());
  e.io_index = col.length;
  e.io_index2 = col.length;
  e.io_handled = col.type;
  return 0;
}

void Results::put(dbm_engine &e, dbm_column *col, const ResultColumn &rc, const Value &v, int slot) {
  if (!col || !col->data || col->elem_size <= 0) return;
  char *at = static_cast<char *>(col->data) + size_t(slot) * size_t(col->elem_size);
  // Zeroing comes before the null check, so a null leaves zero bytes beside its -1 indicator.
  std::memset(at, 0, size_t(col->elem_size));
  if (col->indicators) col->indicators[slot] = v ? 0 : -1;
  if (!v) return;
  switch (col->fetch_type & DBM_T_MASK) {
    case DBM_T_INT: case DBM_T_LONG: {
      int32_t n = std::atoi(v->c_str());
      std::memcpy(at, &n, sizeof n);
      break;
    }
    case DBM_T_DOUBLE: {
      double d = std::strtod(v->c_str(), nullptr);
      std::memcpy(at, &d, sizeof d);
      break;
    }
    case DBM_T_BINARY: {
      // Data starts after bin_offset: with an element of 10 bytes and an offset of 2, a 12-byte
      // value is cut to 8, and 8 is the length stored.
      size_t n = std::min(v->size(), size_t(col->elem_size - e.bin_offset));
      std::memcpy(at + e.bin_offset, v->data(), n);
      if (col->lengths) col->lengths[slot] = uint16_t(n);
      break;
    }
    case DBM_T_FIXCHAR:
      // No terminator is added; a shorter value is padded by the zeros written above.
      std::memcpy(at, v->data(), std::min(v->size(), size_t(col->elem_size)));
      break;
    default:
      std::snprintf(at, size_t(col->elem_size), "%s", v->c_str());
  }
  (void)rc;
}

int Results::fetch(dbm_engine &e) {
  asked_.push_back(e.io_index);
  const Result &r = results_[size_t(current_)];
  int n = 0;
  while (n < e.io_index && next_row_ < int(r.rows.size())) {
    const Row &row = r.rows[size_t(next_row_)];
    for (size_t k = 0; k < r.columns.size() && k < bound_.size(); ++k)
      put(e, bound_[k], r.columns[k], k < row.size() ? row[k] : Value{}, n);
    ++n;
    ++next_row_;
  }
  // For 25 rows fetched ten at a time, the running count goes 10, 20, 25, while the plain count
  // goes 10, 10, 5.
  e.row_count = (e.caps & DBM_CAP_RUNNING_ROW_COUNT) ? next_row_ : n;
  return 0;
}

}  // namespace fw::dbms::test
