// The common transaction model: the SQL-based default behaviour at the end
// of the dispatch chain. Command events are split into step events pushed on
// the model-event stack, so a hook or an engine model can take over any one
// step; each step generates or runs SQL through the generator and the DBMS.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "display/display.h"
#include "foundation/messages.h"
#include "tm/before_images.h"
#include "tm/command.h"
#include "tm/sql_gen.h"
#include "tm/command_internal.h"

using fw::tm::state;

namespace {

// Command events arrive at dm_common_model and are dispatched by handle, which either does the
// work at once or pushes step events that come back through the same switch. A select goes through
// cursor choice, SQL generation, execution and a row check, while a save declares and runs one
// statement per changed row and ends in commit or rollback. The steps share the CommonModel state,
// chiefly the select and save cursor names, and an empty name makes many later steps do nothing.
// The pre-save or pre-close event must come before the row events, because it resets the flags
// that the matching post event acts on.
constexpr int kMaxCursorNumbers = 32767;
constexpr int DM_THRESHOLD_EXCEEDED_TITLE = 53330;
constexpr int DM_THRESHOLD_EXCEEDED_MSG = 53331;
constexpr int TM_COUNT_RESULT = 221, TM_COUNT_SELECT = 222, TM_COUNT_THRESHOLD = 223, TM_COUNT_WARNING = 224;
constexpr int kYesNoDefNo = 260, kOkCancelQuestionDefNo = 289;
constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

fw::tm::CommonModel &cm() { return state().common; }

// Pushes steps so that they run in the order given.
void run_steps(std::initializer_list<int> steps) {
  // The stack hands back the last push first, so {A, B, C} is pushed as C, B, A. Steps already
  // waiting from an earlier push run after these.
  for (auto it = std::rbegin(steps); it != std::rend(steps); ++it) sm_tm_push_model_event(*it);
}
// The step runs ahead of everything already waiting. A pushed TM_GIVE_UP_SEL_CURSOR therefore
// empties the cursor name before the remaining select steps look at it, and that is how a select
// is cut short.
void run_next(int step) { sm_tm_push_model_event(step); }

void report(const char *caller, int message) { sm_tm_msg_error(caller, message); }
void report_code(const char *caller, int message, int code) { tm_report_value(caller, message, code, TM_ERROR); }

// True when the current table view is the one its server view is named after. Select and fetch
// work is done only there, so it happens once per server view; the empty test keeps two blank
// names from matching.
bool main_tv() {
  std::string tv = tm_key_text(TM_TV_NAME), sv = tm_key_text(TM_SV_NAME);
  return !sv.empty() && tv == sv;
}

// Looks at the first character only, so "Yes", "y" and "1" are on, while null, "" and "no" are
// off.
bool prop_on(const char *text) { return text && (text[0] == 'Y' || text[0] == 'y' || text[0] == '1'); }

const char *sv_prop(int number) {
  tm_tv_info *v = tm_current_tv();
  tm_tv_info *s = v ? v->server : nullptr;
  return s ? tm_tv_prop(s->tv_object, number, 0) : nullptr;
}

// A cursor name not open now, or empty when every name is taken.
std::string new_cursor_name() {
  auto &c = cm();
  if (!c.default_cursor_taken) {
    c.default_cursor_taken = true;
    return "default_cursor";
  }
  for (int i = 0; i < kMaxCursorNumbers; ++i) {
    // The search starts after the last name handed out and wraps: after dm_common_32766 the
    // counter is 32767, and 32767 % 32767 gives 0 again. Moving the counter on also keeps two
    // calls from returning the same name before the first cursor has been declared.
    int n = (c.next_cursor_number + i) % kMaxCursorNumbers;
    char name[32];
    std::snprintf(name, sizeof name, "%s_%d", "dm_common", n);
    if (!dm_is_cursor(name)) {
      c.next_cursor_number = n + 1;
      return name;
    }
  }
  return "";
}

// Returns 0 if there was nothing to close, else TM_CHECK with the DBMS result left in
// TM_PROPOSE_STATUS. The caller must blank its stored name itself.
int close_cursor(const char *name) {
  if (!name[0]) return 0;
  // Released before the open test, so the name becomes available again even if the cursor was
  // chosen but never declared.
  if (std::strcmp(name, "default_cursor") == 0) cm().default_cursor_taken = false;
  if (!dm_is_cursor(name)) return 0;
  std::string st = std::string("with cursor ") + name + " close cursor";
  tm_set_key(TM_PROPOSE_STATUS, sm_tm_dbms(st.c_str()));
  return TM_CHECK;
}

int get_sel_cursor() {
  auto &c = cm();
  int r = 0;
  // A cursor that no longer passes the consistency test is closed and a name is chosen afresh
  // below. The result of that close is what the step returns, so its status still gets checked.
  if (c.sel_cursor[0] && !dm_cursor_consistent(c.sel_cursor)) {
    r = close_cursor(c.sel_cursor);
    c.sel_cursor[0] = 0;
  }
  if (!c.sel_cursor[0]) {
    std::string n = new_cursor_name();
    if (n.empty()) {
      sm_tm_msg_emsg("tmcommon: get_sel_cursor", DM_MANY_CURSORS);
      return TM_FAILURE;
    }
    fw::tm::copy_name(c.sel_cursor, n.c_str());
  }
  return r;
}

int get_save_cursor() {
  auto &c = cm();
  if (!c.save_cursor[0]) {
    std::string n = new_cursor_name();
    if (n.empty()) {
      sm_tm_msg_emsg("tmcommon: get_save_cursor", DM_MANY_CURSORS);
      return TM_FAILURE;
    }
    fw::tm::copy_name(c.save_cursor, n.c_str());
    // Pushed only when a save first needs a cursor. It runs before the declare and execute steps
    // already waiting, which gives a hook a place to open a transaction; a save with no row to
    // write never raises it.
    if (c.save_begun) run_next(TM_SAVE_BEGIN);
  }
  return 0;
}

int prepare_continue() {
  auto &c = cm();
  if (!c.sel_cursor[0]) return 0;
  int r = 0;
  if (!dm_is_cursor(c.sel_cursor)) r = sm_tm_dbms((std::string("declare cursor ") + c.sel_cursor).c_str());
  if (r == 0) {
    const char *word = sm_tm_continuation_validity(0) == 0 ? "file" : "";
    r = sm_tm_dbms((std::string("with cursor ") + c.sel_cursor + " store " + word).c_str());
    if (r == 0) return TM_CHECK;
  }
  tm_set_key(TM_PROPOSE_STATUS, r);
  // With the cursor name gone, the generate and perform steps still waiting return 0 without
  // running SQL.
  run_next(TM_GIVE_UP_SEL_CURSOR);
  return TM_CHECK;
}

int select_gen() {
  auto &c = cm();
  if (!c.sel_cursor[0]) return 0;
  int r = dm_gen_sql_info(SELECT, c.sel_cursor);
  // During the counting pass the same generated select is turned into count(*) with its result
  // sent to the server view's count_result. The order-by is emptied because a single count has
  // nothing to sort.
  if (r == 0 && tm_key_int(TM_SV_SEL_COUNT) == 1) {
    std::string target = tm_key_text(TM_SV_NAME) + "->count_result";
    r = dm_gen_change_select_order_by(c.sel_cursor, "", DM_GEN_UNSORTED, DM_GEN_REPLACE_ALL);
    if (r == 0) r = dm_gen_change_select_list(c.sel_cursor, "count(*)", target.c_str(), DM_GEN_REPLACE_ALL);
  }
  if (r != 0) {
    report_code("tmcommon: select_gen", DM_TM_CANNOT_GEN_SQL, r);
    run_next(TM_GIVE_UP_SEL_CURSOR);
    return TM_FAILURE;
  }
  return 0;
}

int select_build_perform() {
  auto &c = cm();
  if (!c.sel_cursor[0]) return 0;
  int r = dm_exec_sql(BUILD_SELECT, c.sel_cursor);
  if (r == 0) r = dm_exec_sql(PERFORM_SELECT, c.sel_cursor);
  // Freed on success and failure alike. A counted select runs the generate step twice, and the
  // second pass must start from its own SQL information.
  dm_free_sql_info(SELECT);
  if (r == 0) return TM_CHECK;
  report_code("tmcommon: select_build_perform", DM_TM_CANNOT_EXEC_SQL, r);
  return TM_FAILURE;
}

int sel_continue(int event, int n) {
  auto &c = cm();
  if (!c.sel_cursor[0]) return 0;
  const char *suffix = event == TM_CONTINUE_BOTTOM ? "_bottom"
                       : event == TM_CONTINUE_DOWN ? "_down"
                       : event == TM_CONTINUE_TOP  ? "_top"
                       : event == TM_CONTINUE_UP   ? "_up"
                                                   : "";
  // Only the directional requests need the validity test, where anything but 0 ends the step.
  // TM_FETCH and TM_CONTINUE have no suffix and go straight on.
  if (*suffix) {
    int v = sm_tm_continuation_validity(1);
    if (v != 0) return v;
  }
  // Occurrences count from 1, so an unset TM_OCC means the first. With cursor dm_common_3, TM_OCC
  // 0 and n 10 the statement is "with cursor dm_common_3 occur 1 max 10"; with n 0 the max clause
  // is left out.
  int o = tm_key_int(TM_OCC);
  if (o == 0) o = 1;
  char st[128];
  if (n != 0) std::snprintf(st, sizeof st, "with cursor %s occur %d max %d", c.sel_cursor, o, n);
  else std::snprintf(st, sizeof st, "with cursor %s occur %d", c.sel_cursor, o);
  int r = sm_tm_dbms(st);
  if (r == 0) {
    std::snprintf(st, sizeof st, "with cursor %s continue%s", c.sel_cursor, suffix);
    r = sm_tm_dbms(st);
  }
  run_next(TM_SEL_CHECK);
  tm_set_key(TM_PROPOSE_STATUS, r);
  return TM_CHECK;
}

int sel_check() {
  if (tm_key_int(TM_STATUS) != 0) {
    run_next(TM_GIVE_UP_SEL_CURSOR);
    return 0;
  }
  if (cm().sel_cursor[0]) {
    int n = static_cast<int>(dbm_var_int(DBM_VAR_ROWCOUNT, 1));
    tm_set_key(TM_OCC_COUNT, n);
    // An empty result closes the cursor only where scrolling is not available. Otherwise it stays
    // open, since the user may still move back to earlier rows.
    if (n == 0 && sm_tm_continuation_validity(0) != 0) {
      run_next(TM_GIVE_UP_SEL_CURSOR);
      return TM_CHECK;
    }
  }
  return 0;
}

int count_check() {
  const char *result = sv_prop(TM_COUNT_RESULT);
  if (!result) return 0;
  long count = std::strtol(result, nullptr, 10);
  const char *threshold = sv_prop(TM_COUNT_THRESHOLD);
  // The warning needs the switch, a threshold and a count strictly above it: with threshold 100,
  // 100 rows pass silently and 101 ask. The message text serves as the format, so it must take
  // exactly one long.
  if (prop_on(sv_prop(TM_COUNT_WARNING)) && threshold && count > std::strtol(threshold, nullptr, 10)) {
    const char *fmt = sm_msg_get(DM_THRESHOLD_EXCEEDED_MSG);
    char text[300];
    std::snprintf(text, sizeof text, fmt ? fmt : "%ld", count);
    const char *title = sm_msg_get(DM_THRESHOLD_EXCEEDED_TITLE);
    if (sm_message_box(text, title ? title : "", kYesNoDefNo, "SM_MB_ICONWARNING") == kIdNo) {
      // Answering No gives up the cursor, so the real select that follows the count finds no name
      // and fetches nothing. A count of 0 takes the same way out below.
      run_next(TM_GIVE_UP_SEL_CURSOR);
    }
  }
  if (count == 0) run_next(TM_GIVE_UP_SEL_CURSOR);
  return 0;
}

int nsel_declare(int kind) {
  auto &c = cm();
  tm_tv_info *v = tm_current_tv();
  if (!v || !c.save_cursor[0]) {
    report("tmcommon: nsel_declare", DM_TM_MODEL_INTERNAL);
    return TM_FAILURE;
  }
  c.save_declared = true;
  // The two delete kinds are treated as equal, so moving between them on one table view keeps the
  // existing declaration.
  auto same = [](int a, int b) {
    auto norm = [](int k) { return k == DECLARE_DELETE_NBR ? DECLARE_DELETE_OCC : k; };
    return norm(a) == norm(b);
  };
  // Consecutive rows of the same view and kind reuse the declared statement: of three inserts in a
  // row, only the first declares and the others just execute.
  if (c.last_tv == v && same(c.last_kind, kind)) return 0;
  c.last_kind = kind;
  c.last_tv = v;
  if (dm_exec_sql(kind, c.save_cursor) == 0) return TM_CHECK;
  // Clearing the flag makes the next save_row forget last_kind, so a failed declaration is not
  // mistaken for a usable one.
  c.save_declared = false;
  return TM_FAILURE;
}

int nsel_exec(int kind) {
  auto &c = cm();
  // A failed earlier step, such as the declaration, leaves a status that stops the statement from
  // being run.
  if (tm_key_int(TM_STATUS) != 0) return 0;
  if (!c.save_cursor[0]) {
    report("tmcommon: nsel_exec", DM_TM_MODEL_INTERNAL);
    return TM_FAILURE;
  }
  int r = dm_exec_sql(kind, c.save_cursor);
  if (r == 0) return TM_CHECK_ONE_ROW;
  report_code("tmcommon: nsel_exec", DM_TM_CANNOT_EXEC_SQL, r);
  sm_tm_command_errset("tmcommon: nsel_exec", DM_TM_ERR_GENERAL);
  return TM_FAILURE;
}

int commit() {
  auto &c = cm();
  if (tm_key_int(TM_FULL)) {
    int r = sm_tm_dbms("commit");
    tm_set_key(TM_PROPOSE_STATUS, r);
    if (r != 0) {
      run_next(TM_SAVE_ROLLBACK);
      return TM_FAILURE;
    }
    // Set only once the commit has succeeded. A failed commit goes to rollback with the flags
    // untouched, so the before images are not renewed for changes the database did not keep.
    c.post2_due = c.post2_saved = true;
    run_steps({TM_GIVE_UP_SAVE_CURSOR, TM_POST_SAVE2, TM_SAVE_SET_MODE});
    return TM_CHECK;
  }
  // Without TM_FULL nothing is committed and the save cursor stays open; only the images are
  // brought up to date.
  c.post2_due = c.post2_saved = true;
  run_next(TM_POST_SAVE2);
  return 0;
}

int post_save2() {
  if (!cm().post2_due) return 0;
  int mode = tm_current_mode();
  // Rows a save wrote in new mode are in the database now: like those of
  // update mode they count as fetched, so a later change updates them
  // instead of inserting them again. A discard starts the images afresh.
  bool saved = cm().post2_saved && mode == TM_NEW_MODE;
  // Update mode, and new mode after a save, reinitialise the images; new mode after a discard
  // initialises them. Any other mode gives -1 and is reported as an internal error.
  int r = saved || mode == TM_UPDATE_MODE ? sm_bi_reinitialize() : mode == TM_NEW_MODE ? sm_bi_initialize() : -1;
  if (r != 0) {
    report_code("tmcommon: post_save2", DM_TM_INTERNAL, r);
    return TM_FAILURE;
  }
  return 0;
}

int discard_query() {
  int msg = tm_key_int(TM_FULL) ? DM_TM_DISCARD_ALL : DM_TM_DISCARD_LATEST;
  const char *text = sm_msg_get(msg);
  int answer = sm_message_box(text ? text : "", " ", kOkCancelQuestionDefNo, "");
  int action = answer == kIdOk || answer == kIdYes ? TM_DISCARD_ACTION
               : answer == kIdCancel                ? TM_EXIT_ACTION
               : answer == kIdNo                    ? TM_SAVE_ACTION
                                                    : -1;
  // An answer outside the four known ones fails and leaves TM_QUERY_ACTION as it was.
  if (action < 0) {
    report("tmcommon: discard_query", DM_TM_MODEL_INTERNAL);
    return TM_FAILURE;
  }
  tm_set_key(TM_QUERY_ACTION, action);
  return 0;
}

int val_gen() {
  auto &c = cm();
  if (!c.save_cursor[0]) {
    report("tmcommon: val_gen", DM_TM_MODEL_INTERNAL);
    return TM_FAILURE;
  }
  int r = dm_gen_sql_info(VALIDATE, c.save_cursor);
  if (r == 0) return 0;
  tm_set_key(TM_PROPOSE_STATUS, r);
  report_code("tmcommon: val_gen", DM_TM_CANNOT_GEN_SQL, r);
  // Blanking the save cursor makes the perform step return 0 and tells TM_VAL_CHECK that there is
  // no SQL information to free.
  run_next(TM_GIVE_UP_SAVE_CURSOR);
  return TM_FAILURE;
}

int val_build_perform() {
  auto &c = cm();
  if (!c.save_cursor[0]) return 0;
  int r = dm_exec_sql(BUILD_VALIDATE, c.save_cursor);
  if (r == 0) r = dm_exec_sql(PERFORM_VALIDATE, c.save_cursor);
  if (r == 0) return TM_CHECK_ONE_ROW;
  report_code("tmcommon: val_build_perform", DM_TM_CANNOT_EXEC_SQL, r);
  return TM_FAILURE;
}

// The save events: the handling function may take the row over; otherwise
// the declaration and execution steps run.
int save_row(int request, int declare, int exec) {
  auto &c = cm();
  int h = sm_tm_handling(request);
  if (h != TM_PROCEED) return h;
  // save_declared still tells whether the previous row got through its declare step. If it did
  // not, for instance because a hook took that step over, the remembered declaration cannot be
  // relied on and is dropped, so this row declares again.
  if (!c.save_declared) c.last_kind = 0;
  c.save_declared = false;
  run_steps({TM_GET_SAVE_CURSOR, declare, exec});
  return 0;
}

int handle(int event) {
  auto &c = cm();
  int type = tm_key_int(TM_OCC_TYPE);
  int pkey = sm_tm_update_pkey();
  switch (event) {
    case TM_SELECT: case TM_VIEW: {
      tm_set_key(TM_OCC_COUNT, 0);
      tm_set_key(TM_SV_SEL_COUNT, 0);
      if (!main_tv()) return 0;
      int h = sm_tm_handling(DM_SEL_FUNC_NAME);
      if (h != TM_PROCEED) return h;
      std::vector<int> steps = {TM_GET_SEL_CURSOR, TM_PREPARE_CONTINUE};
      tm_tv_info *v = tm_current_tv();
      // The count pass uses the same generate and perform steps as the real select. The flag steps
      // around it tell them apart, so the flag must be cleared before the second TM_SEL_GEN.
      if (v && v->server && prop_on(tm_tv_prop(v->server->tv_object, TM_COUNT_SELECT, 0)))
        steps.insert(steps.end(), {TM_SET_SEL_COUNT_FLAG, TM_SEL_GEN, TM_SEL_BUILD_PERFORM, TM_SEL_COUNT_CHECK,
                                   TM_CLEAR_SEL_COUNT_FLAG});
      steps.insert(steps.end(), {TM_SEL_GEN, TM_SEL_BUILD_PERFORM, TM_SEL_CHECK});
      // No further fetches will come in this mode, so the cursor is closed as soon as the first
      // rows are checked.
      if (tm_key_int(TM_CONTINUATION) == PV_CONT_NONE) steps.push_back(TM_GIVE_UP_SEL_CURSOR);
      for (auto it = steps.rbegin(); it != steps.rend(); ++it) sm_tm_push_model_event(*it);
      tm_set_key(TM_SV_SEL_REQUEST, event);
      return 0;
    }
    case TM_PRE_SAVE: case TM_PRE_CLOSE:
      c.save_begun = true;
      c.post2_due = c.post2_saved = false;
      c.save_declared = false;
      return 0;
    case TM_POST_SAVE: case TM_POST_CLOSE:
      // The first post event after a pre event settles the transaction. Later ones find save_begun
      // cleared and only renew the images of their own table view, if a commit or discard made
      // that due.
      if (c.save_begun) {
        c.save_begun = false;
        run_next(TM_POST_SAVE1);
      } else if (c.post2_due) {
        run_next(TM_POST_SAVE2);
      }
      return 0;
    case TM_QUERY: return discard_query();
    case TM_DISCARD: c.post2_due = true; c.post2_saved = false; return 0;
    case TM_FETCH: case TM_CONTINUE: case TM_CONTINUE_BOTTOM: case TM_CONTINUE_DOWN: case TM_CONTINUE_TOP:
    case TM_CONTINUE_UP: {
      // TM_OCC_COUNT carries the row limit in and the fetched row count out, so it must be read
      // before it is zeroed.
      int n = tm_key_int(TM_OCC_COUNT);
      tm_set_key(TM_OCC_COUNT, 0);
      if (!main_tv()) return 0;
      int h = sm_tm_handling(DM_CONTINUE_FUNC_NAME);
      return h == TM_PROCEED ? sel_continue(event, n) : h;
    }
    case TM_SAVE_ENDING: {
      int h = sm_tm_handling(DM_SAVE_FUNC_NAME);
      return h == TM_PROCEED ? 0 : h;
    }
    case TM_DELETE:
      // Type 4 depends on the primary key setting: with key updates on, it is written by one
      // update; with them off, it passes both this test and the insert test, so the row is deleted
      // and inserted again.
      if (type == 3 || type == 5 || (!pkey && type == 4))
        return save_row(DM_DEL_FUNC_NAME, TM_DELETE_DECLARE, TM_DELETE_EXEC);
      return 0;
    case TM_UPDATE:
      if (type == 1 || (pkey && type == 4)) return save_row(DM_UPD_FUNC_NAME, TM_UPDATE_DECLARE, TM_UPDATE_EXEC);
      return 0;
    case TM_INSERT:
      if (type == 2 || (!pkey && type == 4)) return save_row(DM_INS_FUNC_NAME, TM_INSERT_DECLARE, TM_INSERT_EXEC);
      return 0;
    case TM_FINISH: run_steps({TM_GIVE_UP_SEL_CURSOR, TM_GIVE_UP_SAVE_CURSOR}); return 0;
    case TM_VAL_LINK:
      run_steps({TM_GET_SAVE_CURSOR, TM_VAL_GEN, TM_VAL_BUILD_PERFORM, TM_VAL_CHECK, TM_GIVE_UP_SAVE_CURSOR});
      return 0;
    case TM_RELEASE: run_next(TM_GIVE_UP_SEL_CURSOR); return 0;
    case TM_TEST_ERROR: case TM_TEST_ONE_ROW: case TM_TEST_SOME_ROWS: return sm_tm_dbi_checker(event);
    case TM_NOTE_FAILURE: case TM_NOTE_UNSUPPORTED: sm_tm_failure_message(event, "", ""); return 0;
    case TM_GET_SEL_CURSOR: return get_sel_cursor();
    case TM_GIVE_UP_SEL_CURSOR: {
      int r = close_cursor(c.sel_cursor);
      // The name is blanked even if the close fails, since later steps take a non-empty name as a
      // cursor to use.
      c.sel_cursor[0] = 0;
      return r;
    }
    case TM_GET_SAVE_CURSOR: return get_save_cursor();
    case TM_GIVE_UP_SAVE_CURSOR: {
      int r = close_cursor(c.save_cursor);
      c.save_cursor[0] = 0;
      c.save_declared = false;
      return r;
    }
    case TM_DELETE_DECLARE:
      // A negative TM_OCC selects the NBR form of the delete, and TM_DELETE_EXEC makes the same
      // test so that declaration and execution agree.
      return nsel_declare(tm_key_int(TM_OCC) < 0 ? DECLARE_DELETE_NBR : DECLARE_DELETE_OCC);
    case TM_INSERT_DECLARE: return nsel_declare(DECLARE_INSERT);
    case TM_UPDATE_DECLARE: return nsel_declare(DECLARE_UPDATE);
    case TM_DELETE_EXEC: return nsel_exec(tm_key_int(TM_OCC) < 0 ? EXEC_DELETE_NBR : EXEC_DELETE_OCC);
    case TM_INSERT_EXEC: return nsel_exec(EXEC_INSERT);
    case TM_UPDATE_EXEC: return nsel_exec(EXEC_UPDATE);
    case TM_SEL_GEN: return select_gen();
    case TM_SEL_BUILD_PERFORM: return select_build_perform();
    case TM_SEL_CHECK: return sel_check();
    case TM_SEL_COUNT_CHECK: return count_check();
    case TM_SET_SEL_COUNT_FLAG: tm_set_key(TM_SV_SEL_COUNT, 1); return 0;
    case TM_CLEAR_SEL_COUNT_FLAG: tm_set_key(TM_SV_SEL_COUNT, 0); return 0;
    case TM_PREPARE_CONTINUE: return prepare_continue();
    case TM_VAL_GEN: return val_gen();
    case TM_VAL_BUILD_PERFORM: return val_build_perform();
    case TM_VAL_CHECK:
      if (tm_key_int(TM_STATUS) == 0) dm_val_relative();
      if (c.save_cursor[0]) dm_free_sql_info(VALIDATE);
      return 0;
    case TM_POST_SAVE1:
      // A save cursor exists only if some row needed SQL, so a save without one has nothing to
      // commit or roll back.
      if (c.save_cursor[0]) run_next(tm_key_int(TM_STATUS) == 0 ? TM_SAVE_COMMIT : TM_SAVE_ROLLBACK);
      else if (c.post2_due) run_next(TM_POST_SAVE2);
      return 0;
    case TM_POST_SAVE2: return post_save2();
    case TM_SAVE_COMMIT: return commit();
    case TM_SAVE_ROLLBACK:
      tm_set_key(TM_PROPOSE_STATUS, sm_tm_dbms("rollback"));
      // TM_POST_SAVE2 is not among these steps, so the before images still show the rows as
      // changed after a rollback.
      run_steps({TM_GIVE_UP_SAVE_CURSOR, TM_SAVE_SET_MODE});
      return TM_CHECK;
    case TM_SAVE_BEGIN: case TM_SAVE_SET_MODE: return 0;
    default: break;
  }
  // These events are accepted with nothing to do. Any event neither listed here nor handled above
  // is answered with TM_UNSUPPORTED.
  static const int kNothing[] = {2, 3, 5, 6, 7, 10, 13, 14, 15, 16, 17, 18, 19, 20, 21, 29,
                                 36, 37, 38, 39, 40, 41, 42, 43, 48, 49, 50, 51, 53, 54};
  for (int e : kNothing)
    if (e == event) return 0;
  return TM_UNSUPPORTED;
}

}  // namespace

// Loads both cursor names from the transaction manager's keys before each event and writes them
// back afterwards, so the keys decide which cursors a step works on. If either name cannot be
// copied, the event fails before any work is done.
extern "C" int dm_common_model(int event) {
  auto &c = cm();
  if (sm_tm_pcopy(TM_SV_SELECT_CURSOR, c.sel_cursor, 31) != 0 || sm_tm_pcopy(TM_SAVE_CURSOR, c.save_cursor, 31) != 0) {
    report("tmcommon: dm_common_model", DM_TM_MODEL_INTERNAL);
    return TM_FAILURE;
  }
  // A declaration belongs to its cursor, so without a save cursor the remembered one must not be
  // reused.
  if (!c.save_cursor[0]) {
    c.save_declared = false;
    c.last_kind = 0;
  }
  int r = handle(event);
  // Stored even when the step failed, because it may have chosen or given up a cursor before
  // failing.
  sm_tm_pset(TM_SV_SELECT_CURSOR, c.sel_cursor);
  sm_tm_pset(TM_SAVE_CURSOR, c.save_cursor);
  return r;
}
