// The connection-list dialog ("dmconold") and the installation of the
// dialogs' functions.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbms/db_dialogs.h"
#include "dbms/dbm_state.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "display/display.h"
#include "executive/field_values.h"
#include "executive/inquire_screen.h"
#include "executive/input_loop.h"
#include "executive/key_input.h"
#include "executive/navigation.h"
#include "executive/window_stack.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "script/registry.h"

using namespace fw::dbms;

namespace {

// Key values that left_by_tab compares with inp_last_key.
enum { kTab = 265, kMous = 294 };
enum { kEditBitTabProtect = 21, kEditBitSelected = 25 };
// Upper limit of the option rows show_values walks. The walk ends sooner at the first row without
// an option name.
constexpr int kMaxOccurrences = 32;

// Indexed by Dialogs::mode, so the order follows the mode numbers. Index 0 is a filler, and
// dm_get_eng_names checks for 1 to 4 before it reads a title.
const char *const kTitles[] = {"", "Connect to Database", "Close connection", "Import to Repository",
                               "Set default connection"};

// A null from sm_i_fptr becomes an empty string, so callers can compare and copy without a null
// test. Occurrences count from 1.
std::string text_of(const char *name, int occ = 1) {
  const char *p = sm_i_fptr(name, occ);
  return p ? p : "";
}

// Exact, case-sensitive match; engines without a name are skipped. The result is null when nothing
// matches, which connection_named and fill_connections accept.
dbm_engine *engine_named(const std::string &name) {
  for (dbm_engine *e = dbm_engine_list(); e; e = e->next)
    if (e->name && name == e->name) return e;
  return nullptr;
}

// A null engine gives null, so the result of engine_named can be passed straight in.
dbm_connection *connection_named(dbm_engine *e, const std::string &name) {
  for (dbm_connection *c = e ? e->conn_list : nullptr; c; c = c->next)
    if (c->name && name == c->name) return c;
  return nullptr;
}

// PR_HIDDEN is the opposite of on, hence the swapped 0 and 1. A field without a positive id is
// passed over.
void show(const char *field, bool on) {
  const int id = sm_prop_id(field);
  if (id > 0) sm_prop_set_int(id, PR_HIDDEN, on ? 0 : 1);
}

// Puts the shown connection's value of each listed option into the values.
void show_values() {
  // Engine and connection are read back from the screen, so both fields must hold their new texts
  // before this runs.
  dbm_engine *e = engine_named(text_of("dbi_eng_name"));
  dbm_connection *c = connection_named(e, text_of("disconnection_name"));
  for (int i = 1; i <= kMaxOccurrences; ++i) {
    const std::string option = text_of("dbi_con_text", i);
    // The first empty name ends the list; value rows after it are left as they are.
    if (option.empty()) break;
    const char *value = nullptr;
    if (c) {
      // The connection's own option comes first, and dbm_conn_eng_option is asked when that gives
      // null. With no connection found, the value is blanked.
      value = dbm_conn_option(c, option.c_str());
      if (!value) value = dbm_conn_eng_option(c, option.c_str());
    }
    sm_i_putfield("dm_con_values", i, value ? value : "");
  }
}

// The engine's connections listed and its current (else first made) shown.
void fill_connections(dbm_engine *e) {
  std::vector<const char *> names;
  // Inserting at the front reverses the chain: c3, c2, c1 is listed as c1, c2, c3. The pointers
  // are the records' own name texts, not copies.
  for (dbm_connection *c = e ? e->conn_list : nullptr; c; c = c->next) names.insert(names.begin(), c->name);
  set_list_items("disconnection_name", names.data(), static_cast<int>(names.size()));
  // Without a current connection the loop runs to the end of the chain and keeps the last record,
  // which is also item 1 of the reversed list.
  dbm_connection *shown = e ? e->cur_conn : nullptr;
  if (!shown && e)
    for (dbm_connection *c = e->conn_list; c; c = c->next) shown = c;
  // Must follow set_list_items, which writes item 1 into occurrence 1 and would otherwise replace
  // the current connection's name.
  sm_n_putfield("disconnection_name", shown && shown->name ? shown->name : "");
}

// An exit by TAB or a mouse click only moves the cursor.
bool left_by_tab(int flags) {
  // The key matters only together with flag 0x100; for calls without that flag the answer is
  // false.
  const int key = inp_last_key();
  return (flags & 0x100) && (key == kTab || key == kMous);
}

using fw::script::reg_fn;
// REG_F_STRING marks functions that return text, such as dm_filebox with its char * result.
constexpr uint8_t kInt = REG_F_EXPR, kText = REG_F_EXPR | REG_F_STRING;

// The letters in parentheses must match the C parameters, s for const char * and i for int:
// dm_filebox(s,s,s,i) takes three texts and a number.
reg_func_entry g_proto_rows[] = {
    {"dm_connect(s,s)", reg_fn(&dm_connect), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_handle_connect(i)", reg_fn(&dm_handle_connect), REG_IMPL_NATIVE, kInt, 0, 0},
    {"sm_tm_trace(i)", reg_fn(&sm_tm_trace), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_trace(s,s,i)", reg_fn(&dm_trace), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_ok_dmcheng(s)", reg_fn(&dm_ok_dmcheng), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_cancel_dmcheng(s)", reg_fn(&dm_cancel_dmcheng), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_ok_dmconn(s)", reg_fn(&dm_ok_dmconn), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_cancel_dmconn(s)", reg_fn(&dm_cancel_dmconn), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_browse_dmconn(s)", reg_fn(&dm_browse_dmconn), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_filebox(s,s,s,i)", reg_fn(&dm_filebox), REG_IMPL_NATIVE, kText, 0, 0},
    {"dm_editor(s)", reg_fn(&dm_editor), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_vorl_fopen(s,s)", reg_fn(&dm_vorl_fopen), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_vorl_fclose(i)", reg_fn(&dm_vorl_fclose), REG_IMPL_NATIVE, kInt, 0, 0},
    {"dm_vorl_fgetline(i)", reg_fn(&dm_vorl_fgetline), REG_IMPL_NATIVE, kText, 0, 0},
    {"dm_vorl_fputs(i,s)", reg_fn(&dm_vorl_fputs), REG_IMPL_NATIVE, kInt, 0, 0},
};
// Screen functions take (char *screen, int flags). dbm_dialogs_init passes the row count as a
// literal 3, so a new row needs that number changed too.
reg_func_entry g_screen_rows[] = {{"dm_get_eng_names", reg_fn(&dm_get_eng_names), 0, 0, 0, 0},
                                  {"dm_scr_dmcheng", reg_fn(&dm_scr_dmcheng), 0, 0, 0, 0},
                                  {"dm_scr_dmconn", reg_fn(&dm_scr_dmconn), 0, 0, 0, 0}};
// Field functions take (field, text, occurrence, flags). Their count is the literal 5 in
// dbm_dialogs_init.
reg_func_entry g_field_rows[] = {{"dm_ff_dmcheng", reg_fn(&dm_ff_dmcheng), 0, 0, 0, 0},
                                 {"dm_ff_dmconn", reg_fn(&dm_ff_dmconn), 0, 0, 0, 0},
                                 {"dm_get_con_info", reg_fn(&dm_get_con_info), 0, 0, 0, 0},
                                 {"dm_valid_connect", reg_fn(&dm_valid_connect), 0, 0, 0, 0},
                                 {"dm_update_connection_elements", reg_fn(&dm_update_connection_elements), 0, 0, 0, 0}};

}  // namespace

extern "C" {

// sm_install takes the row count by pointer, so n is set afresh before each call.
int dbm_dialogs_init(void) {
  int n = static_cast<int>(sizeof g_proto_rows / sizeof g_proto_rows[0]);
  sm_install(20, g_proto_rows, &n);
  n = 3;
  sm_install(16, g_screen_rows, &n);
  n = 5;
  sm_install(15, g_field_rows, &n);
  return dbm_update_db_menus(0);
}


// Prepares the dialog for the current mode and does nothing unless flag 0x80 is set. Returns -1
// after a message when no engine is installed.
int dm_get_eng_names(char *, int flags) {
  if (!(flags & 0x80)) return 0;
  Dialogs &d = dialogs();
  if (!dbm_engine_list()) {
    sm_emsg("No dbi engine installed ");
    return -1;
  }
  constexpr int kEdTitle = 36;
  // In mode 0 the screen keeps the title it has.
  if (scr_record *screen = exe_current_screen(); screen && d.mode >= 1 && d.mode <= 4)
    ext_edit_set_str(&screen->ext, kEdTitle, kTitles[d.mode]);
  const bool connect = d.mode == 1;
  // Connecting needs a name for a new connection; the other modes choose among existing ones.
  if (connect) {
    show("connection_name", true);
  } else {
    show("disconnection_name", true);
    if (d.mode != 2) sm_n_bitop("disconnection_name", BIT_CLR, kEditBitTabProtect);
  }
  // The two "all" boxes stay in view only for closing. Connect mode also protects them from
  // tabbing.
  if (d.mode != 2)
    for (const char *box : {"all_connections_check", "all_engines_check"}) {
      show(box, false);
      if (connect) sm_n_bitop(box, BIT_SET, kEditBitTabProtect);
    }
  dbm_engine *chosen = nullptr;
  if (connect) {
    chosen = dbm_engine_list();
    show("browse_button", true);
  } else {
    // The current engine is taken if it has connections, else the first in the list that has some.
    // With A (0 connections) current and B (2) after it, B is chosen; null is left when no engine
    // has any.
    chosen = dbm_current_engine();
    if (!chosen || chosen->conn_count == 0)
      for (chosen = dbm_engine_list(); chosen && chosen->conn_count == 0;) chosen = chosen->next;
  }
  std::vector<const char *> engines;
  for (dbm_engine *e = dbm_engine_list(); e; e = e->next)
    if (connect || e->conn_count > 0) engines.push_back(e->name);
  set_list_items("dbi_eng_name", engines.data(), static_cast<int>(engines.size()));
  // Written after the list, because set_list_items puts item 1 into the field.
  sm_n_putfield("dbi_eng_name", chosen ? chosen->name : "");
  // Remembered so that dm_get_con_info can tell whether the engine has changed.
  std::snprintf(d.seen_engine, sizeof d.seen_engine, "%s", chosen ? chosen->name : "");
  // The order matters: the option names and the connection name must be on the screen before
  // show_values reads them. In connect mode dm_get_con_info fills the name and options.
  if (!connect) {
    fill_options(chosen, "dbi_con_text", "dm_con_values", true);
    fill_connections(chosen);
    show_values();
  }
  sm_n_gofield("dbi_eng_name");
  sm_flush();
  return 0;
}

// Follows a choice of engine. Connect mode gets a fresh generated name and the engine's options,
// while the other modes reload options, connections and values.
int dm_get_con_info(int, char *, int, int flags) {
  if (!(flags & 0x110) || left_by_tab(flags)) return 0;
  Dialogs &d = dialogs();
  const std::string name = text_of("dbi_eng_name");
  dbm_engine *e = engine_named(name);
  if (d.mode == 1) {
    char generated[32];
    generated_name(name.c_str(), generated);
    sm_n_putfield("connection_name", generated);
    fill_options(e, "dbi_con_text", "dm_con_values", true);
    return 0;
  }
  // A call with flag 0x100 reloads regardless; one with only 0x10 reloads when the engine differs
  // from the one last seen, so a connection already picked is kept.
  if ((flags & 0x100) || name != d.seen_engine) {
    std::snprintf(d.seen_engine, sizeof d.seen_engine, "%s", name.c_str());
    fill_options(e, "dbi_con_text", "dm_con_values", true);
    fill_connections(e);
    show_values();
  }
  return 0;
}

int dm_update_connection_elements(int, char *, int, int flags) {
  if ((flags & 0x110) && !left_by_tab(flags)) show_values();
  return 0;
}

// Makes the two "all" boxes exclude each other: selecting one clears the other. An unselected box
// changes nothing, so both may be off.
int dm_valid_connect(int field, char *, int, int flags) {
  if (!(flags & 0x10)) return 0;
  const char *name = sm_name(field);
  // Guarantees that name[4] below can be read.
  if (!name || std::strlen(name) < 5) return 0;
  if (sm_n_bitop(name, BIT_TST, kEditBitSelected) != 1) return 0;
  // Position 4 is the first letter after "all_": 'e' in all_engines_check, 'c' in
  // all_connections_check.
  sm_n_bitop(name[4] == 'e' ? "all_connections_check" : "all_engines_check", BIT_CLR, kEditBitSelected);
  return 0;
}

}  // extern "C"
