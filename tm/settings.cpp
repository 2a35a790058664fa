// Process-wide TM settings and the small field services other parts call:
// clearing a table view's widgets, the continuation test and the field
// function that records where the cursor entered a table view.
#include <algorithm>
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "executive/exe_internal.h"
#include "executive/field_arrays.h"
#include "executive/scroll_arrays.h"
#include "executive/scroll_store.h"
#include "foundation/messages.h"
#include "tm/bi_internal.h"
#include "tm/change_tracking.h"
#include "tm/command.h"
#include "tm/sql_gen.h"
#include "tm/command_internal.h"

using fw::tm::state;

namespace {

int set_01(int &slot, int value) {
  int previous = slot;
  if (value == 0 || value == 1) slot = value;
  return previous;
}

}  // namespace

extern "C" {

int sm_tm_synchronization(int value) {
  int &s = state().command.synchronization;
  if (value == 0 || value == 1) s = value;
  return s;
}

int sm_tm_clear_no_select(int value) { return set_01(state().command.clear_no_select, value); }

int dm_set_primary_key_update(int value) {
  int &s = fw::dbms::state().props.primary_key_update;
  if (value == 0 || value == 1) s = value;
  return s;
}

int sm_tm_update_pkey(void) { return fw::dbms::state().props.primary_key_update; }

int tm_sync_clear_done(int value) {
  int &s = state().command.sync_clear_done;
  if (value == 0 || value == 1) s = value;
  return s;
}

int sm_tm_clear(int mode) {
  tm_tv_info *v = tm_current_tv();
  if (!v) return 0;
  bool tracked = mode > 0 && tm_tracking_mode(-1) == 0;
  if (mode > 0 && tracked) v->tracking = TM_TRACK_NONE;
  // NEW and the clear after an empty select start from an empty table view:
  // the clearing protection the mode's styles gave its widgets is the
  // user's, not the manager's.
  const int mask = mode > 0 ? edit_clear_mask(0) : -1;
  const char *upd = tm_tv_prop(v->tv_object, DM_UPDATABLE, 0);
  int updatable = upd && upd[0] == 'Y';
  int failed = 0;
  auto *tv = static_cast<obj_table_view *>(v->tv_object);
  for (fld_record *w = tm_tv_first_member(tv); w; w = tm_next_member(w)) {
    if (!w->n_elems) continue;
    int n = w->elems[0].number;
    int role = tm_widget_role(w, updatable);
    // One synchronised clear serves the table view and its server views;
    // after it each array is cleared on its own, so that an array left out
    // of the synchronised group is still cleared.
    if (mode == -1 && updatable && role != 0 && role != 4 && !tm_sync_clear_done(-1)) {
      if (sm_clear_array(n) < 0) failed = 1;
      else tm_sync_clear_done(1);
    } else if (sm_1clear_array(n) < 0) {
      failed = 1;
    }
  }
  if (mask >= 0) {
    edit_clear_mask(mask);
    // Emptied, the scrolling arrays hold no more than they show (or what
    // an array of their ring outside the table view still uses), so their
    // marks no longer say that more occurrences follow.
    for (fld_record *w = tm_tv_first_member(tv); w; w = tm_next_member(w)) {
      if (!w->scroll || !w->n_elems) continue;
      int need = w->n_elems;
      for (fld_scroll_info *r : fw::exe::scroll_ring(w->scroll)) need = std::max(need, scrl_count_used_of(r));
      if (w->scroll->store[SCRL_W_HELD] > need) scrl_ring_alloc(w->scroll, need);
    }
  }
  if (tracked) tm_tracking_mode(-2);
  if (failed) {
    sm_tm_command_errset("tmsubs: sm_tm_clear", DM_TM_ERR_GENERAL);
    return -1;
  }
  return 0;
}

int tm_continuation(void) { return tm_current_tv() ? tm_key_int(TM_CONTINUATION) : 0; }

int sm_tm_continuation_validity(int report) {
  if (tm_validation_blocks_continue()) return -1;
  int c = tm_continuation();
  if (c == PV_CONT_ALWAYS) return 0;
  if (c == PV_CONT_VIEW_ONLY && tm_key_int(TM_SV_SEL_REQUEST) == TM_VIEW) return 0;
  if (report) {
    tm_set_key(TM_PROPOSE_STATUS, -1);
    const char *m = sm_msg_get(DM_TM_BAD_CONTINUE);
    std::string text = std::string(m ? m : "") + " " + tm_key_text(TM_COMMAND_PARM);
    sm_tm_pset(TM_PROPOSE_MSG_TEXT, text.c_str());
  }
  return -1;
}

int dm_set_ptocc(int field, char *, int occurrence, int flags) {
  if (!(flags & K_ENTRY)) return 0;
  tm_transaction *t = tm_current_transaction();
  if (!t) return 0;
  std::string ref = "#" + std::to_string(field);
  fld_record *f = fw::tm::field_named(ref.c_str());
  if (!f) return 0;
  if (fw::tm::is_wrapped(f)) occurrence = 1;
  obj_table_view *tv = tm_member_tv(f);
  tm_tv_info *r = tv ? tm_tv_info_find(tv) : nullptr;
  if (!r) return 0;
  r->current_occ = occurrence;
  for (tm_tv_info *o = t->tv_list; o; o = o->next)
    if (o != r && r->server && o->server == r->server) o->current_occ = occurrence;
  return 0;
}

}  // extern "C"
