// Transactions and the runtime records of their table views: creating,
// finding and freeing them, the current table view and its link, the
// tracking mode, the traversal context and the mode of a transaction.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/db_props.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "executive/window_stack.h"
#include "foundation/memory.h"
#include "foundation/util/char_class.h"
#include "foundation/util/text_scan.h"
#include "script/registry.h"
#include "tm/styles.h"
#include "tm/tm_internal.h"

namespace {

using fw::tm::copy_name;
using fw::tm::state;

// Keeps the transactions in one linked list in the shared state and gives each a list of records
// for the table views in use. Finding or making a transaction does not make it current, while the
// view functions work on the current one and do little or nothing without it. get_tv creates a
// view's record on first use and ties it to the view object through an extension node, which must
// come off before the record is freed. The context pair lets a walk move the current view, link
// and scope and then put them back.
const char *kGetTransaction = "tmsubs: sm_tm_get_transaction";

// Frees only what the record owns; the caller must already have taken it out of the transaction's
// list and off its view object, or both would point at freed memory.
void free_record(tm_tv_info *r) {
  tm_tv_info_clear(r);
  sm_ffree(r->select_cursor);
  sm_ffree(r);
}

// Reads a word of at most 31 characters (the rest of a longer word is
// skipped); false when there is none.
bool read_word(const char **p, char (&out)[32]) {
  *p = txt_skip_space(*p);
  if (!**p) return false;
  txt_scan_word(p, out, 32);
  return true;
}

// The 0 is thrown away by the callers, which use the comma operator to report and return nullptr
// in one statement.
int fail_message(int message) {
  sm_tm_msg_emsg(kGetTransaction, message);
  return 0;
}

}  // namespace

extern "C" {

// Takes a name and an optional root view: "orders cust" gives the name "orders" and the root
// "cust". A transaction already listed under that name is reused and only its root changes, so its
// mode, screen and view records stay.
tm_transaction *sm_tm_get_transaction(const char *text) {
  const char *p = text ? text : "";
  char name[32];
  if (!read_word(&p, name)) return fail_message(DM_TM_NO_TRANSACTION), nullptr;
  p = txt_skip_space(p);
  std::string root;
  if (*p) {
    const char *end = p;
    while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
    root.assign(p, end);
    // The root is held at full length so that it can be refused: 31 characters pass and 32 fail,
    // whereas a longer transaction name is simply cut.
    if (root.size() >= 32) return fail_message(DM_TM_FLD_NAM_LEN), nullptr;
    if (!tm_find_object(root.c_str())) return fail_message(DM_TM_NO_ROOT), nullptr;
  } else {
    const char *found = tm_find_root();
    if (!found) return fail_message(DM_TM_NO_ROOT), nullptr;
    root = found;
  }
  fw::tm::State &s = state();
  for (tm_transaction *t = s.transactions; t; t = t->next)
    if (std::strcmp(t->name, name) == 0) {
      copy_name(t->root_name, root.c_str());
      return t;
    }
  // Zeroed memory matters here, because the cursor, buffer and message pointers not set below are
  // later handed to sm_ffree.
  auto *t = static_cast<tm_transaction *>(mem_zalloc(sizeof(tm_transaction)));
  if (!t) return fail_message(SM_MALLOC), nullptr;
  copy_name(t->name, name);
  copy_name(t->root_name, root.c_str());
  t->mode = TM_MODE_UNSET;
  t->flags = TMF_FULL;
  t->screen = exe_current_screen();
  t->next = s.transactions;
  s.transactions = t;
  return t;
}

tm_transaction *sm_tm_find_transaction(const char *name) {
  if (!name || !*name) {
    sm_tm_msg_error("tmsubs: sm_tm_find_transaction", DM_NO_NAME);
    return nullptr;
  }
  // An unknown name gives null without a message; only an empty one is reported.
  for (tm_transaction *t = state().transactions; t; t = t->next)
    if (std::strcmp(t->name, name) == 0) return t;
  return nullptr;
}

// Passes out the status, message and text of the current transaction, then destroys it. Each
// output pointer may be null, and without a current transaction the outputs are left untouched.
void tm_free_transaction(int *status, int *message, std::string *text) {
  fw::tm::State &s = state();
  tm_transaction *t = s.current;
  if (!t) return;
  if (status) *status = t->status;
  if (message) *message = t->msg;
  if (text) *text = t->msg_text ? t->msg_text : "";
  // Has to run while the transaction is still current, since it finds the view list through the
  // shared state.
  sm_tm_rm_tvlist();
  for (char *p : {t->save_cursor, t->buffer, t->user_buffer, t->msg_text, t->command_parm, t->command_root})
    sm_ffree(p);
  // Walking the address of each next pointer lets the head be unlinked in the same way as a later
  // entry.
  for (tm_transaction **pp = &s.transactions; *pp; pp = &(*pp)->next)
    if (*pp == t) {
      *pp = t->next;
      break;
    }
  sm_ffree(t);
  s.current = nullptr;
}

// Takes records off the head until the list is empty, closing each one's select cursor and
// detaching it from its view object first.
int sm_tm_rm_tvlist(void) {
  tm_transaction *t = state().current;
  if (!t) return 0;
  while (tm_tv_info *r = t->tv_list) {
    // A cursor is closed only if the database layer still knows it; for a cursor c1 the statement
    // is "WITH CURSOR c1 CLOSE CURSOR".
    if (r->select_cursor && *r->select_cursor && dm_is_cursor(r->select_cursor)) {
      std::string stmt = std::string("WITH CURSOR ") + r->select_cursor + " CLOSE CURSOR";
      dm_dbms(stmt.c_str());
    }
    if (r->tv_object) {
      dbm_tvlist_cache_drop(r->tv_object);
      // Only this record's node goes: another transaction may have used the
      // table view since.
      if (tm_tv_info_of_object(r->tv_object) == r)
        ext_remove(obj_ext_of(r->tv_object), 7, 1);
    }
    t->tv_list = r->next;
    free_record(r);
  }
  // Both pointers referred to records that have just been freed.
  t->current_tv = nullptr;
  t->serving_tv = nullptr;
  return 0;
}

tm_tv_info *tm_lookup_tv(const char *name) {
  tm_transaction *t = state().current;
  if (!t || !name || !*name) return nullptr;
  for (tm_tv_info *r = t->tv_list; r; r = r->next)
    if (std::strcmp(r->name, name) == 0) return r;
  return nullptr;
}

// Answers from the object's own node, so the record may belong to a transaction other than the
// current one; tm_tv_info_find searches the current transaction only.
tm_tv_info *tm_tv_info_of_object(void *tv_object) {
  if (!tv_object) return nullptr;
  auto *n = reinterpret_cast<tm_tv_node *>(ext_find(obj_ext_of(tv_object), 7));
  return n ? n->record : nullptr;
}

tm_tv_info *tm_tv_info_find(void *tv_object) {
  tm_transaction *t = state().current;
  if (!t || !tv_object) return nullptr;
  for (tm_tv_info *r = t->tv_list; r; r = r->next)
    if (r->tv_object == tv_object) return r;
  return nullptr;
}

// Returns the current transaction's record for the name, creating it when tm_lookup_tv finds none.
// A name without a view object still gets a record, but no node.
tm_tv_info *get_tv(const char *name) {
  tm_transaction *t = state().current;
  if (!t) return nullptr;
  if (tm_tv_info *r = tm_lookup_tv(name)) return r;
  if (!name || !*name) return nullptr;
  auto *r = static_cast<tm_tv_info *>(mem_zalloc(sizeof(tm_tv_info)));
  if (!r) {
    sm_tm_command_emsgset("tmsubs: get_tv", DM_TM_ERR_MALLOC);
    return nullptr;
  }
  copy_name(r->name, name);
  r->transaction = t;
  r->current_occ = 1;
  r->tracking = TM_TRACK_NONE;
  // -1 means that tracking is not suspended; tm_tracking_mode relies on this mark.
  r->saved_tracking = -1;
  r->tv_object = tm_find_object(name);
  const char *hook = tm_tv_prop(r->tv_object, DM_HOOK_FN, 0);
  copy_name(r->hook_name, hook);
  const char *model = tm_tv_prop(r->tv_object, DM_TRAN_MODEL, 0);
  // A view without a model of its own takes the transaction's, so sm_tm_get_model has to have
  // filled that in before the record is made.
  copy_name(r->model_name, model && *model ? model : t->model_name);
  if (r->tv_object) {
    auto *node = reinterpret_cast<tm_tv_node *>(ext_new(7, sizeof(tm_tv_node)));
    if (!node) {
      // The record is in neither the list nor a node yet, so freeing it alone is enough.
      sm_ffree(r);
      sm_tm_command_emsgset("tmsubs: get_tv", DM_TM_ERR_MALLOC);
      return nullptr;
    }
    node->record = r;
    node->serving = t->serving_tv;
    ext_node **chain = obj_ext_of(r->tv_object);
    // An object carries one node, for the record made last; the older node goes first, which is
    // why sm_tm_rm_tvlist checks whose node it finds.
    ext_remove(chain, 7, 1);
    ext_add(chain, &node->node);
  }
  tm_tv_info **tail = &t->tv_list;
  while (*tail) tail = &(*tail)->next;
  *tail = r;
  // The first view created becomes the serving one; its own node was filled before this and so
  // holds null.
  if (!t->serving_tv) t->serving_tv = r;
  r->model_fn = reinterpret_cast<tm_level_fn>(reg_find_int_proc(r->model_name));
  r->hook_fn = reinterpret_cast<tm_level_fn>(reg_find_int_proc(r->hook_name));
  return r;
}

tm_tv_info *tm_link_parent_tv(void *link) {
  return link ? tm_lookup_tv(tm_obj_prop(link, DM_PTABLE, 0)) : nullptr;
}

// Needs a current view, whose link and parent it replaces; a null link clears both.
void sm_tm_set_cur_link(void *link) {
  tm_tv_info *v = tm_current_tv();
  if (!v) return;
  v->link = link;
  v->parent = tm_link_parent_tv(link);
  if (!link) return;
  const char *type = tm_obj_prop(link, DM_LTYPE, 0);
  if (!type) {
    sm_tm_msg_error("tmsubs: sm_tm_set_cur_link", DM_TM_BAD_LINK);
    return;
  }
  // The comparison result is stored as it is, so 0 means a "srv" link and nonzero another type.
  v->link_kind = rt_strnicmp(type, "srv", -1);
}

void *tm_current_tv_object(void) {
  tm_tv_info *v = tm_current_tv();
  return v ? v->tv_object : nullptr;
}

void *tm_current_link(void) {
  tm_tv_info *v = tm_current_tv();
  return v ? v->link : nullptr;
}

// Modes 0 to 2 set tracking, -1 suspends it and -2 resumes it. With tracking at 2, -1 saves the 2
// and switches to TM_TRACK_NONE, and -2 brings the 2 back. Suspensions do not nest: a second -1,
// or a -2 without a -1, returns -1.
int tm_tracking_mode(int mode) {
  tm_tv_info *v = tm_current_tv();
  if (!v) return 0;
  if (mode >= 0 && mode <= 2) {
    v->tracking = mode;
    // A mode set during a suspension also replaces the saved one, so that the later -2 does not
    // bring back the old value.
    if (v->saved_tracking != -1) v->saved_tracking = mode;
    return 0;
  }
  if (mode == -1) {
    if (v->saved_tracking != -1) return -1;
    v->saved_tracking = v->tracking;
    v->tracking = TM_TRACK_NONE;
    return 0;
  }
  if (mode == -2) {
    if (v->saved_tracking == -1) return -1;
    v->tracking = v->saved_tracking;
    v->saved_tracking = -1;
    return 0;
  }
  return -1;
}

void tm_save_context(tm_context *out) {
  *out = tm_context{};
  tm_transaction *t = state().current;
  if (!t) return;
  tm_tv_info *v = t->current_tv;
  if (v) {
    copy_name(out->name, v->name);
    out->occ = v->occ;
    out->link = v->link;
  }
  out->scope = t->scope;
}

void tm_restore_context(const tm_context *context) {
  tm_transaction *t = state().current;
  if (!t) return;
  sm_tm_curinfo_store(TM_TV_NAME, context->name, 0);
  if (context->name[0]) {
    sm_tm_curinfo_store(TM_OCC, nullptr, context->occ);
    // The link saved may have gone with its screen meanwhile (a procedure
    // run by an event closed it): only a link the current screen still
    // has comes back.
    void *link = nullptr;
    // Only addresses are compared, so a saved link whose record is gone is not read; with no match
    // the link is cleared.
    for (fld_record *l = tm_first_link(exe_current_screen()); l && context->link; l = tm_next_link(l))
      if (l == context->link) link = l;
    sm_tm_set_cur_link(link);
  }
  t->scope = context->scope;
}

void tm_root_current(void) {
  tm_transaction *t = state().current;
  if (!t) return;
  sm_tm_curinfo_store(TM_TV_NAME_CREATE, t->root_name, 0);
  t->scope = TM_TV_AND_BELOW;
  sm_tm_set_cur_link(nullptr);
}

int tm_current_mode(void) {
  tm_transaction *t = state().current;
  return t ? t->mode : 0;
}

// Stores the mode without a range check or restyling, both of which sm_tm_set_mode adds.
int sm_tm_set_mode_defer(int mode) {
  tm_transaction *t = state().current;
  if (!t) {
    sm_tm_command_errset("tmsubs: sm_tm_set_mode_defer", DM_TM_ERR_NO_TRANSACTION);
    return -6;
  }
  t->mode = mode;
  return 0;
}

int sm_tm_set_mode(int mode) {
  if (mode < TM_INITIAL_MODE || mode > TM_MAXIMUM_MODE) {
    sm_tm_command_errset("tmsubs: sm_tm_set_mode", DM_TM_ERR_MODE);
    return -7;
  }
  if (state().current && state().current->mode == mode) return 0;
  if (int rc = sm_tm_set_mode_defer(mode)) return rc;
  // The mode is already stored at this point, so it stays changed even if applying the styles
  // fails.
  return sm_tm_modalities_check(tm_apply_styles_screen(mode));
}

// Prefers the model named by the current screen and falls back to the database layer's default. A
// name of 32 characters or more is refused and the previous model name is kept.
int sm_tm_get_model(void) {
  tm_transaction *t = state().current;
  if (!t) return -1;
  scr_record *screen = exe_current_screen();
  const char *model = screen ? tm_prop_text(&screen->ext, DM_TRAN_MODEL, 0) : nullptr;
  if (model && *model) {
    if (std::strlen(model) >= 32) {
      sm_tm_command_errset("tmsubs: sm_tm_get_model", DM_TM_ERR_GENERAL);
      return -1;
    }
    copy_name(t->model_name, model);
    return 0;
  }
  copy_name(t->model_name, dbm_model_func_name(nullptr));
  return 0;
}

int tm_screen_has_transaction(void *screen) {
  for (tm_transaction *t = state().transactions; t; t = t->next)
    if (screen && t->screen == screen) return 1;
  return 0;
}

}  // extern "C"
