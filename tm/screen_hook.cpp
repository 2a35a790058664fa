// The screen manager's hook: which screen an op concerns, and what the
// transaction manager does for each op.
#include "tm/screen_hook.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "dbms/manager.h"
#include "display/zoom.h"
#include "executive/event_hooks.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "screen/objects.h"
#include "screen/object_ids.h"
#include "tm/change_tracking.h"
#include "tm/command.h"
#include "tm/java_natives.h"
#include "tm/sql_gen.h"
#include "tm/styles.h"
#include "tm/tm.h"
#include "tm/tm_internal.h"

using namespace fw::tm;


namespace {

// Every screen object starts with its kind, extension list and screen.
struct obj_head {
  // screen_of reads any object pointer through this struct, so the order and types of the three
  // fields must match the start of the objects themselves.
  uint32_t kind;
  ext_node *ext;
  scr_record *screen;
};

scr_record *screen_of(void *object) { return object ? static_cast<obj_head *>(object)->screen : nullptr; }

// The screen an op runs on: the object's for ops 1, 4, 7 and 14, else the
// current one; a zoom window gives way to the form under it, with the
// field and occurrence mapped to that form.
scr_record *op_screen(int op, void *data, int *field, int *occurrence) {
  scr_record *s = nullptr;
  if (op == TM_HOOK_FIELD_CHANGE || op == TM_HOOK_INSDEL || op == TM_HOOK_UPDATE_MODE) s = screen_of(data);
  // Op 14 passes a report, not an object, so the screen comes from its array. A null report or
  // array leaves s null, and the current screen is used.
  if (op == TM_HOOK_SORT_BEGIN && data) s = screen_of(static_cast<tm_sort_report *>(data)->array);
  if (!s) s = exe_current_screen();
  if (!s) return s;
  scr_record *form = zoom_underlying_form(s, field, occurrence);
  return form ? form : s;
}

// tm_sm_hook calls this with the op's screen already current. data is cast according to op, so a
// caller must pass the type its op expects; an op without a case gives 0.
int run(int op, int a, int field, int occurrence, void *data) {
  switch (op) {
    case TM_HOOK_FIELD_CHANGE: return tm_track_field_change(field, occurrence);
    case TM_HOOK_CURRENT_FIELD: return tm_track_current_field();
    case TM_HOOK_RANGE: tm_track_range(field, occurrence, a); return 0;
    case TM_HOOK_INSDEL: return dm_insdel(a, field, occurrence);
    case TM_HOOK_SCREEN: sm_tm_scr_func(a); return 0;
    case TM_HOOK_VALIDATE: return sm_fkeyval(field, static_cast<char *>(data), occurrence, a);
    case TM_HOOK_UPDATE_MODE: {
      tm_transaction *t = tm_current_transaction();
      return t && t->mode == TM_UPDATE_MODE ? 1 : 0;
    }
    case TM_HOOK_FIELD_ENTRY:
      dm_set_ptocc(field, static_cast<char *>(data), occurrence, a);
      return 0;
    case TM_HOOK_MENUBAR: return tm_apply_styles_menubar();
    case TM_HOOK_SORT_BEGIN: {
      auto *sort = static_cast<tm_sort_report *>(data);
      return sort ? tm_track_sort_begin(sort->array, sort->order, sort->base, sort->size, sort->ascending, sort->n)
                  : tm_change_tracking();
    }
  }
  return 0;
}

}  // namespace

extern "C" {

// Ops in the first switch need no screen and are answered at once. The others are mapped to a
// screen and not run when it has no table view.
int tm_sm_hook(int op, int a, int field, int occurrence, void *data) {
  switch (op) {
    case TM_HOOK_CONNECT: case TM_HOOK_DISCONNECT: return dbm_update_db_menus(op);
    case TM_HOOK_SCREEN_FUNC: return 0;
    case TM_HOOK_JAVA: return jvm_register_tm_natives(static_cast<const jvm_host_record *>(data));
    case TM_HOOK_SORT_END: return tm_track_sort_end(a);
    default: break;
  }
  if (op < 1 || op > TM_HOOK_SORT_END) return 0;
  scr_record *s = op_screen(op, data, &field, &occurrence);
  // A sort start without table views still answers with the tracking state, where the other ops
  // answer 0.
  const int idle = op == TM_HOOK_SORT_BEGIN ? tm_change_tracking() : 0;
  if (!s || !tm_first_tv(s)) return idle;
  scr_record *before = exe_current_screen();
  // Handlers such as sm_tm_scr_func read exe_current_screen(), so the op's screen is made current
  // for the call and the previous one is put back afterwards.
  if (before != s) exe_set_current_screen(s);
  const int r = run(op, a, field, occurrence, data);
  if (before != s) exe_set_current_screen(before);
  return r;
}

// With id 12 and the name "forms/order entry" the result is "12_order_entry": the path is dropped
// and white space becomes an underscore. At most 31 characters are kept, fewer when size is
// smaller; a null screen gives an empty string.
char *tm_screen_tran_name_buf(scr_record *screen, char *buf, size_t size) {
  if (!buf || size == 0) return buf;
  buf[0] = '\0';
  if (!screen) return buf;
  const long id = obj_id_of(0, screen);
  const char *name = screen->name ? screen->name : "";
  for (const char *p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  char whole[64];
  std::snprintf(whole, sizeof whole, "%ld_%s", id, name);
  const size_t limit = size - 1 < 31 ? size - 1 : 31;
  size_t n = 0;
  for (; whole[n] && n < limit; ++n)
    buf[n] = std::isspace(static_cast<unsigned char>(whole[n])) ? '_' : whole[n];
  buf[n] = '\0';
  return buf;
}

// The next call overwrites the result.
char *tm_screen_tran_name(scr_record *screen) {
  static char buf[32];
  return tm_screen_tran_name_buf(screen, buf, sizeof buf);
}

// buf is both input and output: the name of an existing transaction stays as it is, otherwise the
// first listed transaction of the current screen replaces it. screen_exit relies on this to work
// through a screen's transactions.
int tm_screen_tran_find(char *buf) {
  if (!buf) return 0;
  if (*buf && sm_tm_find_transaction(buf)) return 1;
  scr_record *s = exe_current_screen();
  for (tm_transaction *t = state().transactions; t; t = t->next)
    if (s && t->screen == s) {
      std::snprintf(buf, 32, "%s", t->name);
      return 1;
    }
  buf[0] = '\0';
  return 0;
}

}  // extern "C"
