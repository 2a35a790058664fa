// The close that runs before a verb replaces a transaction's data, its
// discard query, and the save steps in delete, update and insert order.
#include "foundation/messages.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "tm/before_images.h"
#include "tm/command_internal.h"
#include "tm/styles.h"

using fw::tm::state;

namespace {

fw::tm::CommandState &cmd() { return state().command; }

// After a close of the whole transaction in update mode the widgets get
// the update-mode styles again.
int restyle_after_close() { return tm_apply_styles_screen(TM_UPDATE_MODE); }

}  // namespace

int do_decide2(int event, int, int) {
  // Once an earlier view in the walk has produced an answer, the remaining views are not asked.
  if (tm_key_int(TM_VALUE) != 0 || tm_key_int(TM_QUERY_ACTION) != 0) return tm_key_int(TM_STATUS);
  const char *it = tm_delta_open();
  bool changed = false;
  if (!it) {
    tm_set_error("tm: do_decide2", DM_TM_ERR_GENERAL);
  } else {
    // One changed row is enough to ask the question, so the walk stops at the first.
    for (int occ; !changed && (occ = tm_delta_next(it)) > 0;) {
      tm_set_key(TM_OCC, occ);
      int c = sm_bi_compare();
      if (c == -1) {
        tm_set_error("tm: do_decide2", DM_TM_ERR_GENERAL);
        break;
      }
      changed = c != 0;
    }
    tm_delta_close(it);
  }
  if (!changed) {
    // A view whose remaining rows are unchanged may still have lost some, so deleted rows count as
    // changes too. A negative count is an error code.
    int deleted = tm_bi_deleted_count();
    if (deleted < 0) tm_set_error("tm: do_decide2", deleted);
    if (deleted <= 0) return tm_key_int(TM_STATUS);
  }
  return sm_tm_trans_model(event);
}

// Serves the delete, update and insert passes alike; the event decides which rows are counted. The
// occurrence travels to the compare and to the model through the TM_OCC key, so it must be set
// before either is called.
int do_updates(int event, int, int) {
  const char *it = tm_delta_open();
  if (!it) return tm_set_error("tm: do_updates", DM_TM_ERR_GENERAL);
  int count = 0, r = 0;
  for (int occ; (occ = tm_delta_next(it)) > 0;) {
    tm_set_key(TM_OCC, occ);
    int c = sm_bi_compare();
    if (c == -1) {
      r = tm_set_error("tm: do_updates", DM_TM_ERR_GENERAL);
      break;
    }
    // Unchanged rows raise no event.
    if (c == 0) continue;
    tm_set_key(TM_OCC_TYPE, c);
    int e = sm_tm_trans_model(event);
    if (e == 0 && ((event == TM_UPDATE && c != 2 && c != 3) || (event == TM_DELETE && c == 3) ||
                   (event == TM_INSERT && c == 2)))
      ++count;
    // A failed occurrence does not keep the next ones from their event;
    // the first failure is the result.
    if (e != 0 && r == 0) r = e;
  }
  tm_delta_close(it);
  if (event == TM_UPDATE || event == TM_INSERT)
    tm_set_key(TM_SAVE_COUNT, tm_key_int(TM_SAVE_COUNT) + count);
  return r;
}

int do_deletes(int event, int kind, int level) {
  int n = tm_bi_deleted_count();
  int raised = 0, r = 0;
  // Deleted rows carry negative occurrences; with three of them the events go out for -3, -2 and
  // -1, in that order.
  for (int k = n; k >= 1; --k) {
    tm_set_key(TM_OCC, -k);
    tm_set_key(TM_OCC_TYPE, sm_bi_compare());
    r = sm_tm_trans_model(event);
    // Unlike do_updates, the first failure ends the loop. The rows already done are still added to
    // the save count below.
    if (r != 0) break;
    ++raised;
  }
  tm_set_key(TM_SAVE_COUNT, tm_key_int(TM_SAVE_COUNT) + raised);
  if (r != 0) return r;
  // The rows still present get their delete event only after all the deleted ones succeeded.
  return do_updates(TM_DELETE, kind, level);
}

int do_save_steps(void) {
  tm_set_key(TM_SAVE_COUNT, 0);
  // Each step runs only if those before it succeeded, so a failed delete keeps updates and inserts
  // from starting.
  int r = do_general(TM_SAVE, TM_WALK_SELECT_VIEWS, do_event);
  if (r == 0) r = do_general(TM_DELETE, TM_WALK_DELETES, do_deletes);
  if (r == 0) r = do_general(TM_UPDATE, TM_WALK_UPDATES, do_updates);
  if (r == 0) r = do_general(TM_INSERT, TM_WALK_INSERTS, do_updates);
  // The ending request is raised even after a failure, but its own result counts only when nothing
  // failed earlier.
  int ending = do_request(TM_SAVE_ENDING, TM_WALK_SELECT_VIEWS);
  if (r == 0) r = ending;
  // After a failure no rows are reported as saved, even if some events went through.
  if (r != 0 || tm_key_int(TM_STATUS) != 0) tm_set_key(TM_SAVE_COUNT, 0);
  tm_set_key(TM_VALUE, -1);
  return r;
}

// Settles on one action for the pending data, carries it out, then raises the post-close request.
// Callers must look at the cancelled flag as well as the result, since the exit action is reported
// there.
int do_close(int verb) {
  auto &c = cmd();
  c.cancelled = false;
  tm_set_key(TM_VALUE, -1);
  int mode = tm_current_mode();
  // Only new and update mode can hold changes worth asking about.
  if (mode != TM_NEW_MODE && mode != TM_UPDATE_MODE) return 0;
  if (int r = do_request(TM_PRE_CLOSE, TM_WALK_SELECT_VIEWS)) return tm_set_error("tm: do_close", r);
  int action;
  bool walk_failed = false;
  if (tm_key_int(TM_STATUS) != 0) {
    action = TM_EXIT_ACTION;
  } else if (verb == TM_FORCE_CLOSE) {
    action = TM_NO_ACTION;
  } else {
    // Zero means undecided. If the close events leave an answer here, the discard query below is
    // skipped.
    tm_set_key(TM_VALUE, 0);
    if (do_general(TM_CLOSE, TM_WALK_SELECT_VIEWS, do_close_event) != 0) walk_failed = true;
    if (!walk_failed && tm_key_int(TM_VALUE) == 0) {
      tm_set_key(TM_QUERY_ACTION, 0);
      // Under the web setting nobody is asked, and the pending changes are discarded.
      if (sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) == 1) tm_set_key(TM_QUERY_ACTION, TM_DISCARD_ACTION);
      else if (do_general(TM_QUERY, TM_WALK_SELECT_VIEWS, do_decide2) != 0) walk_failed = true;
      // Afterwards both keys hold the same answer, whichever of them received it.
      if (tm_key_int(TM_QUERY_ACTION) != 0) tm_set_key(TM_VALUE, tm_key_int(TM_QUERY_ACTION));
      else tm_set_key(TM_QUERY_ACTION, tm_key_int(TM_VALUE));
    }
    action = walk_failed ? TM_EXIT_ACTION : tm_key_int(TM_VALUE);
  }
  switch (action) {
    case TM_NO_ACTION: case TM_DISCARD_ACTION:
      // A copy gets no discard event.
      if (!walk_failed && verb != TM_COPY) do_general(TM_DISCARD, TM_WALK_SELECT_VIEWS, do_event);
      break;
    case TM_SAVE_ACTION:
      if (!walk_failed) {
        // The flag stays on through the post-close request, because restarting the before images
        // refreshes version columns only while it is set.
        c.saving = true;
        do_save_steps();
      }
      break;
    case TM_EXIT_ACTION: c.cancelled = true; break;
    default: {
      const char *m = sm_msg_get(DM_TM_BAD_CLOSE_ACTION);
      sm_tm_command_msgset("tm: do_close", DM_TM_ERR_GENERAL, TM_ERROR, m ? m : "");
      break;
    }
  }
  tm_set_key(TM_VALUE, -1);
  int r = do_request(TM_POST_CLOSE, TM_WALK_SELECT_VIEWS);
  c.saving = false;
  if (!c.cancelled && r == 0 && !c.command_tv[0] && mode == TM_UPDATE_MODE)
    r = sm_tm_modalities_check(restyle_after_close());
  if (tm_key_int(TM_STATUS) != 0) tm_set_key(TM_SAVE_COUNT, 0);
  if (r != 0) return tm_set_error("tm: do_close", r);
  return tm_key_int(TM_STATUS);
}
