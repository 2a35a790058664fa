// Per-view steps of the command engine: the processing of one table view
// for the selecting and clearing verbs, the close with its discard query,
// the save steps in delete, update and insert order, continue and fetch.
#include <cstring>
#include <string>

#include "dbms/db_props.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "tm/before_images.h"
#include "tm/command_internal.h"
#include "tm/styles.h"

using fw::tm::state;

namespace {

// Handles one table view per call: it raises the event through sm_tm_trans_model, then brings the
// before images and styles into line with the outcome. The steps expect the walk to have made the
// view current, and they exchange occurrence numbers and counts through the TM_ keys. The shared
// command state carries row counts and the level of an empty select from one view to the next.
// Fetching goes through do_sv_walk, which repeats a small action over the current view and its
// server views and then restores the context.
fw::tm::CommandState &cmd() { return state().command; }

// The mode-4 styles of a table view's widgets.
int style_tv(tm_tv_info *v, int mode) { return v && v->tv_object ? tm_apply_styles_tv(mode, v->tv_object, 0, 0) : 0; }

// The mode-3 styles of fetched occurrences: first..first+count-1, or with
// count 0 every fetched block of the table view.
int style_fetched(tm_tv_info *v, int first, int count) {
  if (!v || !v->tv_object) return 0;
  if (count > 0) return tm_apply_styles_tv(TM_UPDATE_OLD_OCC_MODE, v->tv_object, first, count);
  // A count of 0 with a real first occurrence means that nothing was fetched, so only first 0 asks
  // for every block.
  if (first != 0) return 0;
  int r = 0;
  // A range whose last lies before its first is empty and skipped; 11 to 20 gives a count of 10.
  for (tm_bi_range *g = v->ranges; g && r == 0; g = g->next)
    if (g->last >= g->first) r = tm_apply_styles_tv(TM_UPDATE_OLD_OCC_MODE, v->tv_object, g->first, g->last - g->first + 1);
  return r;
}

int style_screen(int mode) { return tm_apply_styles_screen(mode); }

bool serving_is_command_tv() {
  tm_tv_info *v = tm_current_tv();
  return v && v->server && std::strcmp(v->server->name, cmd().command_tv) == 0;
}

}  // namespace

int do_event(int event, int, int) { return event ? sm_tm_trans_model(event) : 0; }

// A nonzero TM_VALUE holds the event back, and the status already set is returned instead.
int do_close_event(int event, int, int) {
  if (tm_key_int(TM_VALUE) != 0) return tm_key_int(TM_STATUS);
  return sm_tm_trans_model(event);
}

// Settles which event to raise, raises it, then chooses the image work by the event really sent.
// Here e is that event, and replaced remembers a select or view that was turned into a clear.
int do_images(int event, int kind, int level) {
  auto &c = cmd();
  int e = event;
  int replaced = 0;
  bool selecting = event == TM_SELECT || event == TM_VIEW;
  // empty_level is the level of a select that found no rows, or -1. After an empty select at level
  // 0, a view at level 1 is cleared instead of selected, while the next select view at level 0
  // resets the mark and runs normally. Server views of the empty view keep their own event.
  if (c.empty_level != -1) {
    if (selecting && c.at_start == 0 && (kind != TM_WALK_SELECT_VIEWS || level > c.empty_level)) {
      if (level > c.empty_level) {
        replaced = e;
        e = TM_CLEAR;
      }
    } else {
      c.empty_level = -1;
    }
  }
  tm_set_key(TM_PARENTING_OCC, tm_key_int(TM_PARENT_OCC));
  tm_set_key(TM_OCC, 1);
  // Zeroed before the event so that the count read afterwards is not left over from an earlier
  // view.
  tm_set_key(TM_OCC_COUNT, 0);
  tm_tv_info *v = tm_current_tv();
  if ((e == TM_SELECT || e == TM_VIEW) && v && v->server && v->server->parent) {
    tm_tv_info *p = v->server->parent;
    int st = tm_tv_occ_status(p->tv_object, p, tm_key_int(TM_SV_PARENT_OCC));
    // A parent occurrence flagged empty and not known turns the select into a clear; a negative
    // status leaves the event alone.
    if (st >= 0 && (st & TM_OCC_EMPTY) && !(st & TM_OCC_KNOWN)) {
      replaced = e;
      e = TM_CLEAR;
    }
  }
  if (int r = sm_tm_trans_model(e)) return r;
  int n = tm_key_int(TM_OCC_COUNT);
  // Only the first successful view of a command sets row_count, which do_continue later tests.
  if (c.first_count_pending) {
    c.first_count_pending = 0;
    c.row_count = n;
  }
  c.at_start = 0;
  // Tests e rather than event, so a view that was cleared instead does not overwrite the last
  // count or the empty level.
  if ((e == TM_SELECT || e == TM_VIEW) && kind == TM_WALK_SELECT_VIEWS) {
    c.last_count = n;
    if (n == 0 && level >= 0) {
      c.empty_level = level;
      if (c.clear_no_select == 1) {
        if (int r = dbm_clear_select_widgets(-1)) return r;
      }
    }
  }
  int r = 0;
  switch (e) {
    case TM_SELECT: case TM_COPY_FOR_UPDATE: {
      int first = 1;
      // When validating a link for the command's own view, only the images from the parent
      // occurrence on are renewed; initializing would discard those of the other occurrences.
      if (c.validate_link && serving_is_command_tv()) first = tm_key_int(TM_PARENT_OCC);
      else r = sm_bi_initialize();
      if (r == 0) r = do_fetched_images(first, e == TM_SELECT ? c.last_count : tm_bi_fetch_end());
      break;
    }
    case TM_VIEW: case TM_COPY_FOR_VIEW:
      r = tm_bi_drop();
      if (r == 0) r = tm_bi_view();
      break;
    case TM_NEW:
      r = sm_bi_initialize();
      if (r == 0) r = sm_tm_clear(1);
      break;
    case TM_COPY: r = tm_bi_copy_as_new(); break;
    case TM_CLEAR:
      // A clear that stands in for a select or view first prepares the images as that event would
      // have, then empties the widgets.
      if (replaced == TM_SELECT) {
        r = sm_bi_initialize();
        if (r == 0) r = sm_tm_clear(1);
      } else if (replaced == TM_VIEW) {
        r = tm_bi_drop();
        if (r == 0) r = tm_bi_view();
        if (r == 0) r = sm_tm_clear(1);
      } else {
        if (kind == TM_WALK_SELECT_VIEWS) tm_sync_clear_done(0);
        r = sm_tm_clear(dbm_db_setting(PR_TM_CLEAR_FAST) == 1 ? -1 : 0);
      }
      break;
    default: break;
  }
  // Negative codes are kept and positive ones become the general error.
  if (r != 0) tm_set_error("tm: do_images", r < 0 ? r : DM_TM_ERR_GENERAL);
  return tm_key_int(TM_STATUS);
}

// Does nothing outside update mode. The range is put into the keys first because sm_bi_copy takes
// no arguments.
int do_fetched_images(int first, int count) {
  if (tm_current_mode() != TM_UPDATE_MODE) return 0;
  tm_set_key(TM_OCC, first);
  tm_set_key(TM_OCC_COUNT, count);
  int r = sm_bi_copy();
  if (r != 0) return r;
  style_tv(tm_current_tv(), TM_UPDATE_MODE);
  return sm_tm_modalities_check(style_fetched(tm_current_tv(), first, count));
}

// Renews the images only if the event succeeded and row_count is nonzero: update mode copies from
// occurrence 1, other modes take the view form.
int do_continue(int event, int, int) {
  auto &c = cmd();
  tm_set_key(TM_OCC, 1);
  tm_set_key(TM_OCC_COUNT, 0);
  int r = sm_tm_trans_model(event);
  if (c.first_count_pending) {
    c.first_count_pending = 0;
    c.row_count = tm_key_int(TM_OCC_COUNT);
  }
  if (r != 0) return r;
  if (c.row_count != 0) {
    int f;
    if (tm_current_mode() == TM_UPDATE_MODE) {
      f = sm_bi_initialize();
      if (f == 0) f = do_fetched_images(1, c.row_count);
    } else {
      f = tm_bi_view();
    }
    if (f != 0) tm_set_error("tm: do_continue", f < 0 ? f : DM_TM_ERR_GENERAL);
  }
  return tm_key_int(TM_STATUS);
}

namespace {
int sv_walk_step(int action, int, int) {
  switch (action) {
    case TM_SV_PROTECT: return tm_tracking_mode(-1);
    case TM_SV_RESTORE: return tm_tracking_mode(-2);
    default: return do_fetched_images(tm_key_int(TM_OCC), tm_key_int(TM_OCC_COUNT));
  }
}
}  // namespace

// Builds the list from the current view and link, then saves the context, because each step makes
// another view current.
int do_sv_walk(int action) {
  tm_transaction *t = tm_current_transaction();
  if (!t) return DM_TM_ERR_NO_TRANSACTION;
  // Each table view of the walk is visited once: the start and its server views.
  tm_tvlist *list = nullptr;
  tm_tv_info *v = tm_current_tv();
  int rc = tm_tvlist_build(&list, v ? v->name : "", tm_current_link());
  if (rc != 0) return sm_tm_sqlgen_check(rc);
  tm_context ctx;
  tm_save_context(&ctx);
  int result = 0;
  for (;;) {
    const char *name = nullptr;
    void *link = nullptr;
    tm_tvlist_next(list, &name, &link);
    if (!name) break;
    sm_tm_curinfo_store(TM_TV_NAME_CREATE, name, 0);
    sm_tm_set_cur_link(link);
    int r = sv_walk_step(action, 0, 0);
    // A restore carries on past failures so that the remaining views still get their tracking
    // back; other actions stop at the first one.
    if (r != 0 && action != TM_SV_RESTORE) {
      result = r;
      break;
    }
  }
  tm_tvlist_free(list);
  tm_restore_context(&ctx);
  return result;
}

// Suspends tracking on the view and its server views, fetches, copies images for the new rows and
// resumes tracking. A simple fetch starts at occurrence 1, another at the present TM_OCC.
int fetcher(const char *, int scope) {
  int start = tm_key_int(TM_OCC);
  if (scope == TM_FETCH_SIMPLE) {
    tm_set_key(TM_OCC, 1);
    tm_set_key(TM_OCC_COUNT, 0);
    start = 1;
  }
  if (int r = do_sv_walk(TM_SV_PROTECT)) return r;
  int r = sm_tm_trans_model(TM_FETCH);
  int images = 0;
  if (r == 0 && tm_key_int(TM_OCC_COUNT) != 0 && tm_current_mode() != TM_VIEW_MODE) {
    // Puts the starting occurrence back, since the event may have moved it and the images must
    // begin where the fetch did.
    tm_set_key(TM_OCC, start);
    images = do_sv_walk(TM_SV_FETCHED_IMAGES);
  }
  // Runs before any result is judged, so a failed fetch or image copy still resumes tracking; the
  // fetch error is reported first, then the image error, then this one.
  int restore = do_sv_walk(TM_SV_RESTORE);
  if (r != 0) return r;
  if (images != 0) {
    tm_set_error("tm: fetcher", images < 0 ? images : DM_TM_ERR_GENERAL);
    return tm_key_int(TM_STATUS);
  }
  if (restore != 0) return restore;
  return tm_key_int(TM_STATUS);
}

namespace {
int restyle_step(int, int, int) {
  tm_tv_info *v = tm_current_tv();
  int r = style_tv(v, TM_UPDATE_MODE);
  // First 0 and count 0 select every fetched block of the view.
  if (r == 0) r = style_fetched(v, 0, 0);
  return sm_tm_modalities_check(r);
}
}  // namespace

// Runs inside requests (after TM_POST_CLOSE, after CONTINUE), where an
// event's failure in TM_STATUS must not keep the others from their styles.
int do_restyle(int kind) {
  tm_transaction *t = tm_current_transaction();
  if (!t) return 0;
  return tm_walk_each(kind, restyle_step);
}

// Styles the screen first and then, in update mode, every view record of the transaction instead
// of one command's tree, stopping at the first nonzero result.
int do_mode_styles(void) {
  int r = style_screen(tm_current_mode());
  if (tm_current_mode() == TM_UPDATE_MODE) {
    for (tm_tv_info *v = tm_current_transaction()->tv_list; v && r == 0; v = v->next) {
      r = style_tv(v, TM_UPDATE_MODE);
      if (r == 0) r = style_fetched(v, 0, 0);
    }
  }
  return r;
}
