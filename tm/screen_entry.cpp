// Screen entry, exit and expose of a screen with table views: its default
// transaction is started, finished (with every other transaction of the
// screen) and made current again.
#include <cstdio>
#include <cstring>

#include "executive/event_hooks.h"
#include "executive/field_values.h"
#include "executive/window_stack.h"
#include "screen/objects.h"
#include "tm/before_images.h"
#include "tm/export.h"
#include "tm/command.h"
#include "tm/screen_hook.h"
#include "tm/styles.h"
#include "tm/tm.h"
#include "tm/tm_internal.h"

using namespace fw::tm;

namespace {

constexpr const char *kCaller = "mkitso: sm_tm_scr_func";
enum { kEntry = 0x80, kExit = 0x10, kExpose = 0x100 };

void report(int code) { sm_tm_error(kCaller, tm_error_message(code), nullptr, TM_EMSG); }

// name may be null for a verb that stands alone. The longest text, change with a 31-character
// name, takes 39 of the 64 bytes.
int command(const char *verb, const char *name) {
  char text[64];
  std::snprintf(text, sizeof text, name ? "%s %s" : "%s", verb, name ? name : "");
  return sm_tm_command(text);
}

// The current transaction's name into name; false after a reported error.
bool current_name(char (&name)[32]) {
  // Having no current transaction counts as success with an empty name, so callers test the first
  // character before comparing.
  name[0] = '\0';
  const int rc = sm_tm_pcopy(TM_TRAN_NAME, name, sizeof name);
  if (rc != 0 && rc != DM_TM_ERR_NO_TRANSACTION) {
    report(rc);
    return false;
  }
  if (rc) name[0] = '\0';
  return true;
}

bool busy() {
  if (!state().command.busy) return false;
  report(DM_TM_ERR_IN_PROGRESS);
  return true;
}

// Each round finishes one transaction. tm_screen_tran_find keeps name while that transaction
// exists, then overwrites it with another one of the current screen; the loop ends when none is
// left.
void screen_exit(char (&name)[32]) {
  for (;;) {
    if (!tm_screen_tran_find(name)) return;
    char cur[32];
    if (!current_name(cur)) return;
    if (busy()) return;
    int rc = 0;
    // finish carries no name, so the wanted transaction has to be current first. If the change
    // fails for any reason but a missing transaction, finish is not sent.
    if (!*cur || std::strcmp(cur, name) != 0) rc = command("change", name);
    if (rc == 0 || rc == DM_TM_ERR_NO_TRANSACTION) command("finish", nullptr);
    bool still = false;
    for (tm_transaction *t = state().transactions; t; t = t->next)
      if (std::strcmp(t->name, name) == 0) still = true;
    // A transaction that survived its finish would be found again in every round, so the loop
    // gives up here.
    if (still) return;
  }
}

void screen_expose(const char (&name)[32]) {
  bool exists = false;
  for (tm_transaction *t = state().transactions; t; t = t->next)
    if (std::strcmp(t->name, name) == 0) exists = true;
  if (!exists) return;
  char cur[32];
  if (!current_name(cur)) return;
  if (*cur && std::strcmp(cur, name) == 0) return;
  if (busy()) return;
  // The menu bar styles are reapplied only after a successful change.
  if (command("change", name) == 0) tm_apply_styles_menubar();
}

// Adapters from the executive's slots to the one hook.
int change_slot(int op, int length, int field, int occurrence, void *element) {
  // Without an element the hook gets a null object and falls back to the current screen.
  void *object = element ? static_cast<fld_element *>(element)->field : nullptr;
  return tm_sm_hook(op, length, field, occurrence, object);
}
int field_slot(int op, int flags, int field, int occurrence, const char *text) {
  return tm_sm_hook(op, flags, field, occurrence, const_cast<char *>(text));
}
int screen_slot(int op, int flags, int a, int occurrence, const char *name) {
  if (op == TM_OCC_MOVE) {
    // The element travels in the name argument.
    auto *e = reinterpret_cast<fld_element *>(const_cast<char *>(name));
    return tm_sm_hook(op, flags, e ? e->field->elems[0].number : 0, occurrence, e ? e->field : nullptr);
  }
  (void)a;
  return tm_sm_hook(op, flags, 0, 0, const_cast<char *>(name));
}

}  // namespace

extern "C" {

int sm_tm_scr_func(int flags) {
  scr_record *s = exe_current_screen();
  if (!s || !tm_first_tv(s)) return 0;
  const char *root = tm_prop_text(&s->ext, DM_ROOT, 0);
  if (root && std::strcmp(root, "-none-") == 0) return 0;
  char name[32];
  tm_screen_tran_name_buf(s, name, sizeof name);
  // The bits are compared as a combination: 0x80 is entry, 0x180 expose and 0x10 exit; 0x100
  // alone, or exit together with another of these bits, does nothing.
  switch (flags & (kExit | kEntry | kExpose)) {
    case kExit: screen_exit(name); break;
    case kEntry:
      if (!busy()) command("start", name);
      break;
    case kEntry | kExpose: screen_expose(name); break;
    default: break;
  }
  return 0;
}

int tm_install_hooks(int flag) {
  if (flag == 1) {
    bool &installed = fw::tm::state().functions_installed;
    // The flag is set only when tm_install_functions returns 0, so a failed registration is tried
    // again on the next call with flag 1. Clearing the hooks does not reset it.
    if (!installed) installed = tm_install_functions() == 0;
    tm_object_hook = tm_sm_hook;
    edit_change_hook = change_slot;
    tm_field_hook = field_slot;
    tm_screen_event_hook = screen_slot;
    tm_bi_install_lookups(1);
    return 0;
  }
  tm_object_hook = nullptr;
  edit_change_hook = nullptr;
  tm_field_hook = nullptr;
  tm_screen_event_hook = nullptr;
  tm_bi_install_lookups(0);
  return 0;
}

}  // extern "C"
