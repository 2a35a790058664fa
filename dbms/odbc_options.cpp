// The ODBC driver's options: driver options, kept for the program, and
// connection options, kept with each connection.
#include <cstring>

#include "dbms/dbm_state.h"
#include "dbms/odbc_driver.h"

using namespace fw::dbms;

namespace fw::dbms::odbc {

namespace {

// Only name is folded to lower case, so option has to be given in lower case: "Enable_MARS"
// matches "enable_mars". A null name matches nothing.
bool is(const char *name, const char *option) {
  if (!name) return false;
  for (; *name && *option; ++name, ++option) {
    char a = *name >= 'A' && *name <= 'Z' ? char(*name + 32) : *name;
    if (a != *option) return false;
  }
  // Both strings have to end together, so "enable" does not match "enable_mars".
  return !*name && !*option;
}

// All four option ops take the name from io_arg; the value travels in io_len, inward for a set and
// outward for a get.
const char *option_name() { return static_cast<const char *>(driver().engine->io_arg); }

// The int flag of a connection option by name, null for another name.
int *conn_flag(odbc_conn_data *cd, const char *name) {
  // The informix field has no name here, so neither connection option op can read or change it.
  if (is(name, "force_date_convert")) return &cd->force_date_convert;
  if (is(name, "long_date_bind")) return &cd->long_date_bind;
  if (is(name, "force_char_binding")) return &cd->force_char_binding;
  if (is(name, "count_decimal_digits")) return &cd->count_decimal_digits;
  if (is(name, "no_null_bind_parameter")) return &cd->no_null_bind_parameter;
  if (is(name, "bind_set_scale")) return &cd->bind_set_scale;
  return nullptr;
}

void set_concurrency(SQLHSTMT h, int value) {
  // Zero is skipped, so a handle that already had a concurrency set keeps it.
  if (h && value) SQLSetStmtAttr(h, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(intptr_t(value)), SQL_IS_INTEGER);
}

// The value goes to every statement handle of the engine's connections.
void apply_concurrency(int value) {
  dbm_engine *e = driver().engine;
  for (dbm_connection *c = e->conn_list; c; c = c->next) {
    auto each = [value](dbm_cursor *k) {
      auto *r = k ? static_cast<odbc_cursor_data *>(k->priv) : nullptr;
      if (r) set_concurrency(r->hstmt, value);
    };
    // A connection without a driver record is passed over, its cursors included.
    if (!c->priv) continue;
    each(c->default_cursor);
    for (dbm_cursor *k = c->cursors; k; k = k->next) each(k);
  }
  if (odbc_conn_data *cd = conn_data()) set_concurrency(cd->hstmt_direct, value);
}

}  // namespace

int op_set_driver_option() {
  DriverState &d = driver();
  odbc_env_data &v = env();
  const char *name = option_name();
  int value = d.engine->io_len;
  // The flag is kept inverted and op_get_driver_option inverts it back: setting 5 stores 0 and
  // reads back as 1.
  if (is(name, "new_date_binding")) v.old_date_binding = value == 0;
  else if (is(name, "force_date_convert")) v.force_date_convert = value;
  else if (is(name, "long_escape_seq")) {
    // The check comes before the store, so a refused value leaves the current escape form alone.
    // apply_escape_form takes no argument, hence long_escape is set before the call.
    if (value != 0 && value != 1) return -1;
    d.long_escape = value;
    apply_escape_form();
  } else if (is(name, "extended_fetch")) {
    // Although set as a driver option, this one lives in the current connection's record, so it
    // fails without a connection and does not reach other connections.
    if (!conn_data()) return -1;
    conn_data()->extended_fetch = value != 0;
  } else if (is(name, "enable_mars")) v.enable_mars = value;
  else return -1;
  return 0;
}

int op_get_driver_option() {
  DriverState &d = driver();
  odbc_env_data &v = env();
  const char *name = option_name();
  // A reference to io_len: each assignment below hands the value to the caller, and a -1 return
  // leaves io_len as it came in.
  int &out = d.engine->io_len;
  if (is(name, "new_date_binding")) out = v.old_date_binding == 0;
  else if (is(name, "force_date_convert")) out = v.force_date_convert;
  else if (is(name, "long_escape_seq")) out = d.long_escape;
  else if (is(name, "extended_fetch")) {
    if (!conn_data()) return -1;
    out = conn_data()->extended_fetch;
  } else if (is(name, "enable_mars")) out = v.enable_mars;
  else return -1;
  return 0;
}

int op_set_conn_option() {
  dbm_engine *e = driver().engine;
  dbm_connection *c = e->cur_conn;
  const char *name = option_name();
  int value = e->io_len;
  if (!c) return -1;
  // This option is a flag of the manager's own connection record, so it is handled before the
  // driver's record is required.
  if (is(name, "oracle_empty_string")) {
    if (value) c->flags |= DBM_CONN_BLANK_EMPTY;
    else c->flags &= ~DBM_CONN_BLANK_EMPTY;
    return 0;
  }
  odbc_conn_data *cd = conn_data();
  if (!cd) return -1;
  if (is(name, "set_concurrency")) {
    // An out-of-range value is refused before anything is stored. An accepted one is kept in the
    // record and also pushed to statement handles that are already open.
    if (value < 0 || value > 4) return -1;
    cd->concurrency = value;
    apply_concurrency(value);
    return 0;
  }
  int *flag = conn_flag(cd, name);
  if (!flag) return -1;
  *flag = value;
  return 0;
}

int op_get_conn_option() {
  dbm_engine *e = driver().engine;
  dbm_connection *c = e->cur_conn;
  const char *name = option_name();
  if (!c) return -1;
  if (is(name, "oracle_empty_string")) {
    e->io_len = (c->flags & DBM_CONN_BLANK_EMPTY) ? 1 : 0;
    return 0;
  }
  odbc_conn_data *cd = conn_data();
  if (!cd) return -1;
  if (is(name, "set_concurrency")) {
    e->io_len = cd->concurrency;
    return 0;
  }
  // The same lookup as in op_set_conn_option, so a flag that can be set can also be read.
  int *flag = conn_flag(cd, name);
  if (!flag) return -1;
  e->io_len = *flag;
  return 0;
}

}  // namespace fw::dbms::odbc
