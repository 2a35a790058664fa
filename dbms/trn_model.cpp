// The built-in engine's transaction model: the engine keeps primary keys in
// its catalog but no operation of it checks them, so after an insert (or an
// update that changed a key) the model counts the rows of the table view's
// key and fails the command when one occurs twice.
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "dbms/engine_libraries.h"
#include "dbms/trn_driver.h"
#include "display/display.h"

using namespace fw::dbms;

namespace {

// Return codes of a model.
enum { TM_OK = 0, TM_FAILURE = -1, TM_PROCEED = -2, TM_CHECK = -3 };
// Events.
enum {
  TM_FINISH = 31, TM_INSERT_EXEC = 1032, TM_UPDATE_EXEC = 1033,
  EV_DUP_GEN = 9901, EV_DUP_RUN = 9902, EV_DUP_CLOSE = 9903,
};
// Keys of the running command.
enum { TM_STATUS = 10, TM_TV_NAME = 12, TM_OCC = 16, TM_PROPOSE_STATUS = 27, TM_EMSG_USED = 38 };
// Generator kinds.
enum { GEN_CHECK_PKEY = 16, GEN_BUILD_SELECT = 11, GEN_PERFORM_SELECT = 12, GEN_SELECT = 1 };
// Change state of an occurrence whose key columns changed.
enum { BI_KEY_CHANGED = 4 };
// Messages.
enum { DM_TM_MODEL_INTERNAL = 53382, DM_TM_CANNOT_GEN_SQL = 53391, DM_TM_CANNOT_EXEC_SQL = 53392 };

// ---- what the model asks of the transaction manager ----
//
// The transaction manager's services, through its table (the slots of the
// model service vector); before it starts no command is running: keys read
// 0 or empty, stores and pushes are dropped and a generation fails.
template <typename F>
F *service(int n) {
  return reinterpret_cast<F *>(dbm_tm_service(n));
}
int tm_inquire(int key) { auto f = service<int(int)>(43); return f ? f(key) : 0; }
int tm_iset(int key, int value) { auto f = service<int(int, int)>(44); return f ? f(key, value) : 0; }
const char *tm_pinquire(int key) {
  auto f = service<char *(int)>(50);
  const char *t = f ? f(key) : nullptr;
  return t ? t : "";
}
int tm_push_model_event(int code) { auto f = service<int(int)>(52); return f ? f(code) : 0; }
int tm_update_pkey() { auto f = service<int()>(55); return f ? f() : 0; }
int tm_bi_compare() { auto f = service<int()>(13); return f ? f() : 0; }
void tm_msg_count_error(const char *caller, int message, int count) {
  if (auto f = service<int(const char *, int, int)>(45)) f(caller, message, count);
}
int gen_sql_info(int kind, const char *text) { auto f = service<int(int, const char *)>(6); return f ? f(kind, text) : -1; }
int exec_sql(int kind, const char *cursor) { auto f = service<int(int, const char *)>(4); return f ? f(kind, cursor) : -1; }
int free_sql_info(int kind) { auto f = service<int(int)>(5); return f ? f(kind) : 0; }

// The cursor of the check, held from event 9901 to 9903 or TM_FINISH.
char g_cursor[32];

// The first name "dm_trn1_<n>" that no cursor has; empty when all are taken.
void choose_cursor() {
  for (int n = 0; n < 32767; ++n) {
    std::snprintf(g_cursor, sizeof g_cursor, "dm_trn1_%d", n);
    if (!dm_is_cursor(g_cursor)) return;
  }
  g_cursor[0] = '\0';
}

// Closes the held cursor and forgets it: TM_CHECK when a statement ran.
int close_cursor() {
  int r = TM_OK;
  if (g_cursor[0] && dm_is_cursor(g_cursor)) {
    char text[80];
    std::snprintf(text, sizeof text, "WITH CURSOR %s CLOSE CURSOR", g_cursor);
    tm_iset(TM_PROPOSE_STATUS, dm_dbms(text));
    r = TM_CHECK;
  }
  g_cursor[0] = '\0';
  return r;
}

int start_check() {
  tm_push_model_event(EV_DUP_CLOSE);
  tm_push_model_event(EV_DUP_RUN);
  tm_push_model_event(EV_DUP_GEN);
  return TM_PROCEED;
}

int generate_check() {
  if (tm_inquire(TM_STATUS) != 0) {
    close_cursor();
    return TM_OK;
  }
  if (!g_cursor[0]) choose_cursor();
  int rc = gen_sql_info(GEN_CHECK_PKEY, g_cursor);
  if (rc != 0) {
    tm_msg_count_error("tmtrn1: dup_gen", DM_TM_CANNOT_GEN_SQL, rc);
    close_cursor();
    return TM_FAILURE;
  }
  return TM_OK;
}

int run_check() {
  if (!g_cursor[0]) return TM_OK;
  int rc = exec_sql(GEN_BUILD_SELECT, g_cursor);
  if (rc == 0) rc = exec_sql(GEN_PERFORM_SELECT, g_cursor);
  free_sql_info(GEN_SELECT);
  if (rc != 0) {
    tm_msg_count_error("tmtrn1: dup_build_perform", DM_TM_CANNOT_EXEC_SQL, rc);
    return TM_FAILURE;
  }
  const char *count = dbm_var_text(DBM_VAR_ROWCOUNT, 1);
  if (!count) {
    tm_msg_count_error("tmtrn1: dup_build_perform", DM_TM_MODEL_INTERNAL, 0);
    return TM_FAILURE;
  }
  if (std::strcmp(count, "0") == 0) return TM_CHECK;
  char text[256];
  std::snprintf(text, sizeof text, "%s %s %s %d", "Duplicate Key Found in Table View", tm_pinquire(TM_TV_NAME),
                "When Inserting or Updating Occurrence", tm_inquire(TM_OCC));
  sm_quiet_err(text);
  tm_iset(TM_EMSG_USED, 1);
  return TM_FAILURE;
}

}  // namespace

extern "C" {

int dm_trn1(int event) {
  switch (event) {
    case TM_INSERT_EXEC: return start_check();
    case TM_UPDATE_EXEC:
      if (tm_update_pkey() == 1 && tm_bi_compare() == BI_KEY_CHANGED) return start_check();
      return TM_PROCEED;
    case EV_DUP_GEN: return generate_check();
    case EV_DUP_RUN: return run_check();
    case EV_DUP_CLOSE:
      if (!g_cursor[0]) return TM_OK;
      return close_cursor();
    case TM_FINISH: return close_cursor();
    default: return TM_PROCEED;
  }
}

}  // extern "C"
