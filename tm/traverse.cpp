// Traversal drivers of the command engine: walks over the table views of a
// command's tree, raising an event on each or calling a per-view step.
#include <cstring>
#include <string>

#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "foundation/messages.h"
#include "screen/sync_tview.h"
#include "tm/before_images.h"
#include "tm/bi_internal.h"
#include "tm/change_tracking.h"
#include "tm/command_internal.h"
#include "tm/sql_gen.h"

using fw::tm::state;

namespace {

fw::tm::CommandState &cmd() { return state().command; }

int init_list(int kind, tm_tvlist **out) {
  *out = nullptr;
  tm_tv_info *v = tm_current_tv();
  const char *start = v ? v->name : "";
  void *link = tm_current_link();
  int rc;
  switch (kind) {
    case TM_WALK_SELECT_VIEWS: rc = tm_tvlist_open(out, start, link); break;
    case TM_WALK_SERVER_VIEWS: rc = tm_tvlist_build(out, start, link); break;
    case TM_WALK_DELETES: rc = tm_tvlist_save_order(out, start, link, 1); break;
    case TM_WALK_UPDATES: rc = tm_tvlist_save_order(out, start, link, 3); break;
    case TM_WALK_INSERTS: rc = tm_tvlist_save_order(out, start, link, 2); break;
    default: rc = DM_TM_ERR_ARGS; break;
  }
  if (rc == 0) return 0;
  int code = rc == DM_TM_ERR_ARGS ? rc : sm_tm_sqlgen_check(rc);
  if (code == DM_TM_ERR_ARGS) {
    sm_tm_msg_error("tm: do_traverse_init", DM_TM_INTERNAL);
    code = DM_TM_ERR_GENERAL;
  }
  if (code == 0) code = DM_TM_ERR_GENERAL;
  tm_set_error("tm: do_traverse_init", code);
  return code;
}

// True when `link` is still one of the current screen's links.
bool on_current_screen(const void *link) {
  for (fld_record *l = tm_first_link(exe_current_screen()); l; l = tm_next_link(l))
    if (l == link) return true;
  return false;
}

// Makes the next entry current; false at the end of the list.
bool next_entry(tm_tvlist *list, int kind, std::string *name) {
  const char *n = nullptr;
  void *link = nullptr;
  tm_tvlist_next(list, &n, &link);
  if (kind == TM_WALK_SELECT_VIEWS) {
    cmd().list_level = tm_tvlist_level(list);
    sm_tm_curinfo_store(TM_SV_NAME_CREATE, "", 0);
  } else if (kind != TM_WALK_SERVER_VIEWS) {
    cmd().list_level = 0;
  }
  if (!n) {
    if (tm_transaction *t = tm_current_transaction()) t->current_tv = nullptr;
    return false;
  }
  // An event's procedure (or a message box's close loop) may have closed
  // the screen meanwhile: its links went with it, and so does the walk.
  if (link && !on_current_screen(link)) {
    if (tm_transaction *t = tm_current_transaction()) t->current_tv = nullptr;
    return false;
  }
  *name = n;
  if (*n) {
    sm_tm_curinfo_store(TM_TV_NAME_CREATE, n, 0);
    sm_tm_set_cur_link(link);
    if (kind == TM_WALK_SELECT_VIEWS) sm_tm_curinfo_store(TM_SV_NAME_CREATE, n, 0);
  }
  return true;
}

// The array synchronisation run inside do_general while sync_verb is set.
int sync_array(tm_tv_info *v, int collect_mode) {
  auto &c = cmd();
  if (!v) {
    c.sync_wrap_seen = c.sync_array_seen = 0;
    grp_sync_finish(1);
    return 0;
  }
  const char *upd = tm_tv_prop(v->tv_object, DM_UPDATABLE, 0);
  int updatable = upd && upd[0] == 'Y';
  int count = 0, last_role = 0;
  bool conflict = false, no_memory = false;
  for (fld_record *w = tm_tv_first_member(static_cast<obj_table_view *>(v->tv_object)); w && !conflict;
       w = tm_next_member(w)) {
    if (!w->n_elems) continue;
    if (fw::tm::is_wrapped(w)) {
      if (c.sync_array_seen) conflict = true;
      else c.sync_wrap_seen = 1;
      continue;
    }
    int role = tm_widget_role(w, updatable);
    if (role == 0 || role == 4) continue;
    last_role = role;
    if (w->n_elems > 1) {
      c.sync_array_seen = 1;
      if (c.sync_wrap_seen) {
        conflict = true;
        break;
      }
    }
    // Arrays join the pending set (a single field has nothing to scroll
    // with the others; a widget that never scrolls, or an array of another
    // element count, stays out of it).
    if (w->n_elems > 1 || w->scroll) {
      const bool joins = w->widget_type != WT_OPTION && w->widget_type != WT_COMBO &&
                         w->widget_type != WT_HSCALE && w->widget_type != WT_VSCALE;
      if (joins && grp_sync_collect(w) == -1) {
        no_memory = true;
        break;
      }
    }
    ++count;
  }
  if (no_memory) {
    sm_tm_msg_emsg("tm: sync_array", SM_MALLOC);
    return -1;
  }
  if (!conflict) return count;
  if (collect_mode == 1 && (last_role != 1 || updatable)) {
    const char *m = sm_msg_get(DM_TM_SYNCH_SV);
    std::string text = m ? m : "";
    if (text.size() < 240) text += std::string(": ") + v->name;
    if (text.size() > 252) text.resize(252);
    sm_tm_error("tm: sync_array", text.c_str(), nullptr, TM_EMSG);
  }
  return -1;
}


// How a walk treats each table view: raising the event (do_request), calling
// the callback while TM_STATUS is clear (do_general), or calling it whatever
// TM_STATUS says (the restyle, which runs inside a request).
enum class Walk { Request, General, Plain };

int walk(int event, int kind, tm_walk_fn callback, Walk mode) {
  const bool request = mode == Walk::Request;
  tm_context ctx;
  tm_save_context(&ctx);
  tm_transaction *t = tm_current_transaction();
  if (!t) return DM_TM_ERR_NO_TRANSACTION;
  int s = ctx.scope;
  std::string start = ctx.name;
  tm_tvlist *list = nullptr;
  int result = init_list(kind, &list);
  auto &c = cmd();
  std::string name;
  while (result == 0 && next_entry(list, kind, &name)) {
    if (s == TM_BELOW_TV && name == start) continue;
    bool only = s == TM_TV_ONLY || s == TM_SV_ONLY;
    if (only && name != start) continue;
    tm_tv_info *v = tm_current_tv();
    if (kind == TM_WALK_SELECT_VIEWS) sm_tm_curinfo_store(TM_SV_NAME, name.c_str(), 0);
    else if (kind == TM_WALK_SERVER_VIEWS) sm_tm_curinfo_store(TM_SV_NAME, c.sv_owner, 0);
    int level = c.list_level;
    int entry = 0;
    if (request) {
      if (event == TM_PRE_SELECT || event == TM_PRE_VIEW || event == TM_POST_SELECT || event == TM_POST_VIEW) {
        int before = event == TM_PRE_SELECT || event == TM_PRE_VIEW;
        if (tm_tracking_mode(before ? -1 : -2) != 0) {
          result = tm_set_error("tm: do_request", DM_TM_ERR_GENERAL);
          break;
        }
      }
      int r = sm_tm_trans_model(event);
      if ((event == TM_POST_SAVE || event == TM_POST_CLOSE) && r == 0 && !c.cancelled) {
        if (tm_bi_forget() != 0) {
          result = tm_set_error("tm: do_request", DM_TM_ERR_GENERAL);
          break;
        }
      }
      if (event == TM_POST_CLOSE && c.command_tv[0] && tm_current_mode() == TM_UPDATE_MODE) {
        int st = sm_tm_modalities_check(do_restyle(TM_WALK_SERVER_VIEWS) ? -1 : 0);
        if (st != 0) {
          result = tm_set_error("tm: do_request", st);
          break;
        }
      }
    } else if (mode == Walk::Plain) {
      entry = callback(event, kind, level);
    } else {
      if (tm_key_int(TM_STATUS) != 0) {
        result = tm_key_int(TM_STATUS);
        break;
      }
      if (c.sync_verb && kind == TM_WALK_SELECT_VIEWS) sync_array(nullptr, 0);
      if (c.sync_verb && (kind == TM_WALK_SELECT_VIEWS || kind == TM_WALK_SERVER_VIEWS) && c.sync_count != -1) {
        int collect = c.sync_verb == TM_VIEW || c.sync_verb == TM_COPY_FOR_VIEW ? 0 : 1;
        int n = sync_array(v, collect);
        c.sync_count = n < 0 ? -1 : c.sync_count + n;
      }
      entry = callback(event, kind, level);
    }
    if (kind == TM_WALK_SELECT_VIEWS && s != TM_TV_ONLY && entry == 0) {
      char saved_owner[32];
      std::memcpy(saved_owner, c.sv_owner, sizeof saved_owner);
      fw::tm::copy_name(c.sv_owner, name.c_str());
      int scope = t->scope;
      t->scope = TM_BELOW_TV;
      entry = walk(event, TM_WALK_SERVER_VIEWS, callback, mode);
      t->scope = scope;
      std::memcpy(c.sv_owner, saved_owner, sizeof saved_owner);
    }
    if (mode == Walk::General && c.sync_verb && kind == TM_WALK_SELECT_VIEWS) {
      // The arrays collected join one synchronised group, or are let go.
      const int applied = grp_sync_finish(c.sync_count >= 1 && entry == 0 ? 0 : 1);
      if (applied != 0) sm_tm_msg_emsg("tm: do_request", applied == -1 ? SM_MALLOC : DM_TM_SYNCH_SV);
      c.sync_count = 0;
    }
    if (entry != 0) {
      result = entry;
      break;
    }
    if (only) break;
  }
  tm_tvlist_free(list);
  tm_restore_context(&ctx);
  return result;
}

}  // namespace

int tm_set_error(const char *caller, int code) { return sm_tm_command_errset(caller, code); }

int do_request(int event, int kind) { return walk(event, kind, nullptr, Walk::Request); }

int do_general(int event, int kind, tm_walk_fn callback) { return walk(event, kind, callback, Walk::General); }

int tm_walk_each(int kind, tm_walk_fn callback) { return walk(0, kind, callback, Walk::Plain); }
