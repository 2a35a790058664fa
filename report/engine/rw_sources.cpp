// Data sources of Details: SQL on a report cursor or on the default cursor,
// the application's cursors, transaction-manager views, bundles and
// functions. Every statement is text for the database interface or the
// transaction manager; a row is ready when "@dmrowcount" (or the view's
// occurrence count) is above 0.
//
// A report cursor's statement keeps its colon references: the database
// manager makes each one a host variable when the cursor is declared, and
// the execute binds them by USING from the fields they name, so a value
// reaches the engine as a bound parameter and never becomes SQL.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/bind_var.h"
#include "dbms/manager.h"
#include "executive/colon_expansion.h"
#include "foundation/memory.h"
#include "foundation/registers.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/engine/host_services.h"
#include "report/engine/rw_detail.h"
#include "report/engine/rw_execute.h"
#include "report/report_state.h"

namespace {

constexpr int kMaxScopes = 100;
constexpr int kMaxCursors = 0x10000;

void raise(int context, int message) { rw_raise(RW_CODE(RW_SEV_ERROR, context, message)); }

// "@dmrowcount", the database manager's row count of the last statement.
int rows_ready() { return dbm_var_int(DBM_VAR_ROWCOUNT, 1) > 0 ? RW_SRC_ROW : RW_SRC_END; }

// A DBMS statement: 0 success. Without the interface "DBi not installed."
// is raised and the statement fails.
int dbms(const std::string &text) { return rw_dbms_statement_quiet(text.c_str()); }

bool interface_installed() {
  if (rt_db_interface_hook()) return true;
  raise(RW_CTX_CALL, RW_M_NO_DBI);
  return false;
}

void bad_query(const char *text) {
  rw_set_error_context(RW_SLOT_STATEMENT, text);
  raise(RW_CTX_DETAIL, RW_M_BAD_QUERY);
}

void replace_state(char **state, char *text) {
  if (*state != text) rw_free(*state);
  *state = text;
}

// The USING list of a declared cursor: its host variables as written, in
// statement order; empty when it has none.
std::string using_list(const char *cursor) {
  std::string list;
  const dbm_cursor *k = dbm_find_cursor(cursor);
  for (const dbm_bind_var *v = k ? k->bind_vars : nullptr; v; v = v->next) {
    if (!list.empty()) list += ", ";
    list += v->host_text ? v->host_text : "";
  }
  return list;
}

int tm_run(const std::string &command) { return rw_tm_command(command.c_str()); }

int view_rows() { return rw_tm_inquire() > 0 ? RW_SRC_ROW : RW_SRC_END; }

}  // namespace

extern "C" {

int rw_source_sql(int op, const char *text, char **state) {
  auto &r = fw::report::state().retrieval;
  switch (op) {
    case RW_SRC_OPEN: {
      if (!interface_installed()) return RW_SRC_ERROR;
      if (r.cursors >= kMaxCursors) {
        bad_query(text);
        return RW_SRC_ERROR;
      }
      char name[16];
      std::snprintf(name, sizeof name, "_RWC_%04x", static_cast<unsigned>(r.cursors));
      char *copy = rw_strndup(name, -1);
      if (!copy) {
        bad_query(text);
        return RW_SRC_ERROR;
      }
      ++r.cursors;
      replace_state(state, copy);
      if (dbms(std::string("DECLARE ") + name + " CURSOR FOR " + (text ? text : "")) != 0) {
        bad_query(text);
        return RW_SRC_ERROR;
      }
      const std::string values = using_list(name);
      std::string execute = std::string("with cursor ") + name + " execute";
      if (!values.empty()) execute += " using " + values;
      if (dbms(execute) != 0) {
        bad_query(text);
        return RW_SRC_ERROR;
      }
      return rows_ready();
    }
    case RW_SRC_NEXT: {
      const std::string next = *state ? std::string("WITH CURSOR ") + *state + " CONTINUE" : "CONTINUE";
      return dbms(next) != 0 ? RW_SRC_ERROR : rows_ready();
    }
    case RW_SRC_CLOSE: {
      int rc = 0;
      if (*state) rc = dbms(std::string("CLOSE CURSOR ") + *state);
      replace_state(state, nullptr);
      if (r.cursors > 0) --r.cursors;
      return rc != 0 ? RW_SRC_ERROR : RW_SRC_END;
    }
    default: return RW_SRC_END;
  }
}

int rw_source_sql_default(int op, const char *text, char **) {
  switch (op) {
    case RW_SRC_OPEN:
      // Raises "Bad query." with the statement itself when it fails.
      return rw_dbms_statement(text ? text : "") != 0 ? RW_SRC_ERROR : rows_ready();
    case RW_SRC_NEXT: return dbms("CONTINUE") != 0 ? RW_SRC_ERROR : rows_ready();
    default: return RW_SRC_END;
  }
}

int rw_source_cursor(int op, const char *text, char **state) {
  switch (op) {
    case RW_SRC_OPEN: {
      if (!interface_installed()) return RW_SRC_ERROR;
      const char *all = text ? text : "";
      const char *p = all;
      while (*p == ' ') ++p;
      const char *name_end = p + std::strcspn(p, " ");
      const char *arguments = name_end;
      while (*arguments == ' ') ++arguments;
      const std::string head(all, static_cast<size_t>(name_end - all));
      const std::string execute = *arguments ? "WITH CURSOR " + head + " EXECUTE USING " + arguments
                                             : std::string("WITH CURSOR ") + all + " EXECUTE";
      char *next = rw_strndup(("WITH CURSOR " + head + " CONTINUE").c_str(), -1);
      if (!next || dbms(execute) != 0) {
        rw_free(next);
        raise(RW_CTX_DETAIL, RW_M_BAD_CURSOR);
        return RW_SRC_ERROR;
      }
      replace_state(state, next);
      return rows_ready();
    }
    case RW_SRC_NEXT:
      if (!*state) return RW_SRC_ERROR;
      return dbms(*state) != 0 ? RW_SRC_ERROR : rows_ready();
    default:
      replace_state(state, nullptr);
      return RW_SRC_END;
  }
}

int rw_source_tm(int op, const char *text, char **state) {
  auto &scopes = fw::report::state().retrieval.scopes;
  switch (op) {
    case RW_SRC_OPEN: {
      const char *p = text ? text : "";
      const std::string word(p, std::strcspn(p, " "));
      if (scopes.size() >= static_cast<size_t>(kMaxScopes)) {
        raise(RW_CTX_DETAIL, RW_M_TM_ERROR);
        return RW_SRC_ERROR;
      }
      const std::string scope = "_RWT_" + std::to_string(scopes.size());
      scopes.push_back(scope);
      bool viewed = false;
      if (tm_run("START " + scope + " " + word) == 0) {
        viewed = tm_run("VIEW") == 0;
        if (!viewed) tm_run("FINISH");
      }
      char *next = viewed ? rw_strndup(("CONTINUE " + word).c_str(), -1) : nullptr;
      if (!next) {
        scopes.pop_back();
        raise(RW_CTX_DETAIL, RW_M_TM_ERROR);
        return RW_SRC_ERROR;
      }
      replace_state(state, next);
      return view_rows();
    }
    case RW_SRC_NEXT:
      if (!*state) return RW_SRC_ERROR;
      return tm_run(*state) != 0 ? RW_SRC_ERROR : view_rows();
    case RW_SRC_CLOSE:
      replace_state(state, nullptr);
      if (tm_run("FINISH") != 0) return RW_SRC_ERROR;
      if (!scopes.empty()) scopes.pop_back();
      if (!scopes.empty() && tm_run("CHANGE " + scopes.back()) != 0) return RW_SRC_ERROR;
      return RW_SRC_END;
    default: return RW_SRC_END;
  }
}

void rw_tm_scope_reselect(void) {
  auto &scopes = fw::report::state().retrieval.scopes;
  if (!scopes.empty()) tm_run("CHANGE " + scopes.back());
}

int rw_source_receive(int op, const char *text, char **state) {
  const char *bundle = *state ? *state : "";
  switch (op) {
    case RW_SRC_OPEN: return rw_bundle_receive(bundle, text ? text : "");
    case RW_SRC_NEXT: return rw_bundle_next(bundle);
    case RW_SRC_CLOSE: return rw_bundle_free(bundle);
    default: return RW_SRC_END;
  }
}

int rw_source_function(int op, const char *text, char **state) {
  if (op == RW_SRC_OPEN) {
    char *copy = rw_strndup(text ? text : "", -1);
    if (!copy) return RW_SRC_ERROR;
    replace_state(state, copy);
  }
  if (op != RW_SRC_OPEN && op != RW_SRC_NEXT) {
    replace_state(state, nullptr);
    return RW_SRC_END;
  }
  if (!*state) return RW_SRC_ERROR;
  // Each value goes into the call as one literal, as in a Call action.
  char *expanded = nullptr;
  if (rw_colon_expand_mode(&expanded, *state, EDIT_COLON_LITERAL) != 0) return RW_SRC_ERROR;
  const int result = rw_call_function(expanded ? expanded : *state);
  sm_ffree(expanded);
  return result;
}

}  // extern "C"
