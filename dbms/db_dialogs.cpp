// The database dialogs: connecting, closing and choosing connections.
#include "dbms/db_dialogs.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbms/dbm_state.h"
#include "dbms/dbms.h"
#include "dbms/manager.h"
#include "dbms/records.h"
#include "display/display.h"
#include "display/file_box.h"
#include "executive/ctrl_strings.h"
#include "executive/field_props.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/input_loop.h"
#include "executive/keys.h"
#include "executive/modal_state.h"
#include "executive/navigation.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/messages.h"
#include "foundation/runtime_options.h"
#include "display/option_menus.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/texts_boxes.h"
#include "script/registry.h"

using namespace fw::dbms;

namespace {

constexpr int kNativeNoSupport = 53309;  // DM_NATIVE_NO_SUPPORT
constexpr int kPromptCancelled = 53310;
constexpr int kReEntry = 32790;          // SM_RENTRY
constexpr int kBadYesNo = 32977;         // SM_BAD_YN
constexpr int kCloseWindowOption = 82;
enum { kClwin = 256, kExit = 259, kXmit = 260, kItsel = 301, kAbort = 4097, kLeave = 32766 };
constexpr int kLeaveOther = 5;  // a field left other than by a cursor key
enum { kEditBitTabProtect = 21, kEditBitProtect = 24, kEditBitSelected = 25 };
// Limits both how many option rows fill_options clears and how many dm_ok_dmconn reads back.
constexpr int kMaxValueOccurrences = 32;

// The standard CONNECT options by code, in table order.
const char *const kStdOptions[DBM_COPT_COUNT] = {"CURSORS", "DATABASE", "DICTIONARY", "INTERFACES", "PASSWORD",
                                                 "SERVER",  "TIMEOUT",  "USER",       "SECURE"};

Dialogs &g = dialogs();

// Keeps at most 31 characters and the terminator; null is stored as an empty text.
void remember(char (&to)[32], const char *text) { std::snprintf(to, sizeof to, "%s", text ? text : ""); }

std::string field_text(const char *name, int occ = 1) {
  const char *p = sm_i_fptr(name, occ);
  return p ? p : "";
}

// For statements that carry quoted values; run2 takes single words only.
int run(const std::string &text) { return dm_dbms_noexp(text.c_str()); }

// Every argument is an engine or connection name, typed into a dialog or
// taken from the manager's lists: a name that is not one word could add to
// the statement, so it is refused.
int run2(const char *format, const char *a, const char *b = nullptr) {
  if (!is_one_word(a) || (b && !is_one_word(b))) return -1;
  // Two names of at most 31 characters fit here with room to spare for the longest format used in
  // this file.
  char buffer[300];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return dm_dbms_noexp(buffer);
}

// The name must match in case. The result is null for an unknown engine, which model_is,
// browse_hint and fill_options all accept.
dbm_engine *engine_named(const char *name) {
  for (dbm_engine *e = dbm_engine_list(); e; e = e->next)
    if (e->name && std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

// Compares only the first three letters, in any case, so "ODBC" matches "odb".
bool model_is(const dbm_engine *e, const char *three) {
  return e && e->model_name && strncasecmp(e->model_name, three, 3) == 0;
}

// Closes the current dialog window with the close-window option set.
void close_dialog() {
  // The option belongs to the whole program, so its old value is kept and put back once the window
  // is closed.
  const int old = sm_option(kCloseWindowOption, 1);
  km_exit(nullptr);
  sm_option(kCloseWindowOption, old);
}


// The browse hint of an option name, null when it cannot be browsed.
const char *browse_hint(const dbm_engine *e, const char *option) {
  if (!e || !option) return nullptr;
  // Standard names are tried first, so an engine option with the same name would not be reached.
  for (int c = 0; c < DBM_COPT_COUNT; ++c)
    if (strcasecmp(kStdOptions[c], option) == 0)
      return e->conn_opt_hints ? e->conn_opt_hints[c] : nullptr;
  for (int r = 0; r < e->conn_opt_count; ++r)
    if (strcasecmp(e->conn_opts[r].name, option) == 0) {
      // The name is found by table row, but the hints are indexed by option code, hence the
      // separate range check on the code.
      const int code = e->conn_opts[r].code;
      return e->eng_opt_hints && code >= 0 && code < e->conn_opt_count ? e->eng_opt_hints[code] : nullptr;
    }
  return nullptr;
}

// Browses the browsable value occurrence with a file box.
int browse_value(const char *names, const char *values) {
  // dm_ff_dmconn sets browse_occ to -1 when the row just entered has no hint, which ends the
  // browse here.
  if (g.browse_occ < 1) return -1;
  sm_i_gofield(values, g.browse_occ);
  const std::string title = field_text(names, g.browse_occ);
  const char *filter = g.hint && *g.hint ? g.hint : "*";
  char path[260];
  // A cancelled box leaves the field's value as it was.
  if (sm_filebox(path, sizeof path, nullptr, filter, title.c_str(), 0) > 0) sm_i_putfield(values, g.browse_occ, path);
  return 0;
}


// The close step of the connection list (mode 2).
int close_step(const char *engine, const char *connection) {
  if (g.connections == 0) return 0;
  // With a single connection the check box is not read, because dm_handle_connect then calls this
  // without opening the dialog that holds it.
  const bool all = g.connections > 1 ? sm_n_bitop("all_engines_check", BIT_TST, kEditBitSelected) == 1 : true;
  if (all) {
    // Engines without connections are passed over, so no close statement is run for them.
    for (dbm_engine *e = dbm_engine_list(); e; e = e->next)
      if (e->conn_count > 0) run2("with engine %s close_all_connections", e->name);
    dbm_update_db_menus(10);
    return 0;
  }
  int rc;
  if (sm_n_bitop("all_connections_check", BIT_TST, kEditBitSelected) == 1)
    rc = run2("with engine %s close_all_connections", engine);
  else
    rc = run2("with engine %s close connection %s", engine, connection);
  if (rc == 0) dbm_update_db_menus(10);
  return 0;
}

// The dialog is one of the engine's own nested windows while it opens (the
// run-time has no development environment around it).
int open_dialog(const char *name) {
  const int saved = exe_modal_window_set(1);
  const int r = sm_r_window(name, 2, 21);
  exe_modal_window_set(saved);
  return r;
}

}  // namespace

namespace fw::dbms {

// Fills a names array and a values array with the engine's CONNECT options.
void fill_options(const dbm_engine *e, const char *names, const char *values, bool list_dialog) {
  // The previous engine may have had more options, so every row is emptied and protected first;
  // add then opens only the rows it fills.
  if (list_dialog)
    for (int i = 1; i <= kMaxValueOccurrences; ++i) {
      sm_i_putfield(names, i, "");
      sm_i_putfield(values, i, "");
      sm_i_bitop(values, i, BIT_SET, kEditBitProtect);
    }
  // Hidden values show as "*".
  if (fld_record *f = fld_by_name(values, exe_current_screen())) ext_edit_set_str(&f->ext, ED_MASK_CHAR, "*");
  if (!e) return;
  int occ = 0;
  auto add = [&](const char *name) {
    ++occ;
    sm_i_putfield(names, occ, name);
    sm_i_bitop(values, occ, BIT_CLR, kEditBitProtect);
    // The password shows as "*": the value's characters are blanked.
    sm_i_mod_attr(values, occ, std::strcmp(name, "PASSWORD") == 0 ? int{DA_BLANK} : 0, DA_BLANK);
    if (list_dialog && g.mode != 1) sm_i_bitop(values, occ, BIT_SET, kEditBitTabProtect);
  };
  // Bit c of the mask admits option c: a mask of 0x12 has bits 1 and 4 set and lists DATABASE and
  // PASSWORD.
  for (int c = 0; c < DBM_COPT_COUNT; ++c)
    if (e->conn_opt_mask & (1u << c)) add(kStdOptions[c]);
  for (int i = 0; i < e->conn_opt_count; ++i) {
    // conn_opt_order, when there is one, gives the order in which rows are shown. A row out of
    // range is skipped without using up an occurrence, so the list has no gaps; dm_ok_dmconn stops
    // reading at the first empty name.
    const int row = e->conn_opt_order ? e->conn_opt_order[i] : i;
    if (row < 0 || row >= e->conn_opt_count) continue;
    add(e->conn_opts[row].name);
  }
}

// Replaces the items of an option list and shows the first one as the field's value, or nothing
// when the list is empty.
void set_list_items(const char *field, const char *const *items, int count) {
  constexpr int kEdItem = 26;
  fld_record *f = fld_by_name(field, exe_current_screen());
  if (!f) return;
  // All old items are removed first, since a shorter new list would otherwise keep the tail of the
  // old one. Keys run from 1 to 255, so items beyond 255 are left out.
  for (int key = 1; key < 256; ++key)
    if (int len = 0; ext_edit_data_keyed(&f->ext, kEdItem, key, &len)) ext_edit_set_keyed(&f->ext, kEdItem, key, nullptr, 0);
  for (int i = 0; i < count && i < 255; ++i) ext_edit_set_keyed(&f->ext, kEdItem, i + 1, items[i], 0);
  sm_i_putfield(field, 1, count > 0 ? items[0] : "");
  menu_optmnu_drop_items(f, 1);
}

// Uses the first three letters of the engine name and counts up until the name is free: for an
// engine "sample" it tries dm_sam0_conn, then dm_sam1_conn.
void generated_name(const char *engine, char (&out)[32]) {
  for (int n = 0;; ++n) {
    std::snprintf(out, sizeof out, "dm_%.3s%d_conn", engine, n);
    if (!dm_is_connection(out)) return;
  }
}

// The state is built on the first call, so it is ready whichever file's static initialisers run
// first. The reference g above depends on that.
Dialogs &dialogs() {
  static Dialogs d;
  return d;
}

// Puts the value in single quotes with a backslash before each quote and backslash, so it cannot
// end its own literal: it's becomes 'it\'s' and C:\data becomes 'C:\\data'. Null gives an empty
// pair of quotes.
std::string quote_value(const char *value) {
  std::string out = "'";
  for (const char *p = value ? value : ""; *p; ++p) {
    if (*p == '\'' || *p == '\\') out += '\\';
    out += *p;
  }
  out += '\'';
  return out;
}

// Accepts 1 to 31 letters, digits, underscores, dollar signs and hash signs. The length lets a
// name fit the 32-byte buffers it is copied into, and a leading digit is allowed.
bool is_one_word(const char *name) {
  if (!name || !*name) return false;
  const size_t n = std::strlen(name);
  if (n > 31) return false;
  for (size_t i = 0; i < n; ++i) {
    // isalnum is undefined for negative values, which a plain char can hold for non-ASCII letters.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c) && c != '_' && c != '$' && c != '#') return false;
  }
  return true;
}

// Builds the statement in out; on false its content must not be run, since it may be only half
// built. For connection c1 with USER set to app and PASSWORD empty, the result is: declare c1
// connection for USER 'app'.
bool build_declare(const char *connection, const char *const *names, const char *const *values, int count,
                   std::string &out) {
  if (!is_one_word(connection)) return false;
  out = "declare ";
  out += connection;
  out += " connection for";
  for (int i = 0; i < count; ++i) {
    // Options left empty are omitted, so the statement names only what was filled in.
    if (!values[i] || !*values[i] || !names[i] || !*names[i]) continue;
    // The option name comes from the dialog's own list; a typed one must
    // still be a single word.
    if (!is_one_word(names[i])) return false;
    out += ' ';
    out += names[i];
    out += ' ';
    out += quote_value(values[i]);
  }
  return true;
}

// Connects by a route that depends on the engine's model: a file box for "trn", the engine's own
// completion prompt for "odb", and the dmconn screen for the rest. On the last route 0 means only
// that the screen is open; dm_ok_dmconn makes the connection later.
int connect_step(const char *engine, const char *connection) {
  dbm_engine *e = engine_named(engine);
  // Starting with this value sends models that match neither branch to the dmconn screen.
  int rc = kNativeNoSupport;
  if (model_is(e, "trn")) {
    if (!is_one_word(connection)) {
      sm_emsg("The connection name must be one word.");
      return -1;
    }
    char title[80];
    std::snprintf(title, sizeof title, "%s  %s", engine, connection);
    for (;;) {
      char path[260];
      // A statement that fails brings the file box back for another choice; only cancelling it
      // leaves the loop without a connection.
      if (sm_filebox(path, sizeof path, nullptr, "*", title, 0) <= 0) return -1;
      if (run2("engine %s", engine) != 0) continue;
      // The path needs quoting, so this cannot go through run2. The connection was checked above,
      // and the engine name has just passed run2's own check.
      const std::string statement = std::string("with engine ") + engine + " declare " + connection +
                                    " connection for database " + quote_value(path);
      if (run(statement) == 0) {
        rc = 0;
        break;
      }
    }
  } else if (model_is(e, "odb")) {
    if (!is_one_word(connection)) {
      sm_emsg("The connection name must be one word.");
      return -1;
    }
    dbm_set_dialogs_running(1);
    run2("engine %s", engine);
    run2("with engine %s declare %s connection for completion prompt", engine, connection);
    dbm_set_dialogs_running(0);
    // The outcome is read from the return-code variable, which can hold kNativeNoSupport; the
    // dmconn screen then takes over.
    rc = static_cast<int>(dbm_var_int(DBM_VAR_RETCODE, 1));
  }
  if (rc == kNativeNoSupport) {
    // The screen's entry function fills it.
    if (open_dialog("dmconn") != 0) return -1;
    sm_gofield(1);
    return 0;
  }
  if (rc == 0) {
    dbm_update_db_menus(9);
    sm_emsg("%MtConnection successful");
  }
  // Reached only when no screen was left open. While dmconn is up the mode stays as it is, and its
  // OK or cancel function clears it.
  g.mode = 0;
  return rc;
}

}  // namespace fw::dbms

extern "C" {

int dbm_dialog_mode(void) { return g.mode; }
// Assigns to the existing object rather than replacing it, so g stays valid.
void dbm_dialogs_reset(void) { g = Dialogs{}; }

// Mode 1 starts a new connection, 2 closes and 3 chooses the current one. With exactly one
// connection, modes 2 and 3 act on it at once, as there is nothing to pick from.
int dm_handle_connect(int mode) {
  if (mode == 1) return dm_connect("", "");
  g.mode = mode;
  g.connections = dbm_count_connections();
  if (g.connections == 1 && (mode == 2 || mode == 3)) {
    for (dbm_engine *e = dbm_engine_list(); e; e = e->next) {
      if (!e->conn_list) continue;
      dbm_connection *c = e->conn_list;
      while (c->next) c = c->next;  // the first made
      if (mode == 2) {
        close_step(e->name, c->name);
      } else {
        run2("engine %s", e->name);
        run2("connection %s", c->name);
      }
      break;
    }
    return 0;
  }
  if (open_dialog("dmconold") != 0) return -1;
  int result = -1;
  for (;;) {
    // The loop reads keys itself: transmit acts and ends the dialog if that worked, item select
    // browses, and the leaving keys end it with -1.
    const int key = sm_input(0);
    if (key == kClwin || key == kExit || key == kAbort) break;
    if (key == kLeave) {
      // No more keys: the dialog ends and so does the application's loop.
      sm_ungetkey(kLeave);
      break;
    }
    if (key == kXmit) {
      const std::string engine = field_text("dbi_eng_name"), conn = field_text("disconnection_name");
      int rc;
      if (mode == 2) {
        rc = close_step(engine.c_str(), conn.c_str());
      } else {
        rc = run2("engine %s", engine.c_str());
        // The connection is selected only after its engine has become current; if either step
        // fails the dialog stays open.
        if (rc == 0) rc = run2("connection %s", conn.c_str());
      }
      if (rc == 0) {
        result = 0;
        break;
      }
    } else if (key == kItsel) {
      browse_value("dbi_con_text", "dm_con_values");
    }
  }
  // Every way out of the loop passes here, so the window opened above is always closed.
  sm_close_screen();
  return result;
}

// With both names given the engine screen is skipped; otherwise dmcheng opens to ask for them, and
// dm_ok_dmcheng carries on from there.
int dm_connect(const char *engine, const char *connection) {
  g.mode = 1;
  const bool have_engine = engine && *engine, have_conn = connection && *connection;
  if (have_engine && have_conn) {
    // The names are kept in the shared state because dm_scr_dmconn reads them from there when its
    // screen opens.
    remember(g.engine, engine);
    remember(g.connection, connection);
    // An existing connection of this name is closed first, so that the name is free for the new
    // one.
    if (dm_is_connection(connection)) {
      if (!is_one_word(connection)) return -1;
      run2("close connection %s", connection);
    }
    return connect_step(g.engine, g.connection);
  }
  // The screen's entry function fills it.
  if (open_dialog("dmcheng") != 0) return -1;
  sm_gofield(1);
  // Called directly so that a connection name is proposed at once, before the user has left the
  // engine field.
  return dm_ff_dmcheng(1, nullptr, 1, 0);
}

int dm_scr_dmcheng(char *, int flags) {
  if (!(flags & 0x80)) return 0;
  dbm_engine *newest = nullptr;
  for (dbm_engine *e = dbm_engine_list(); e; e = e->next)
    if (e->model_name && *e->model_name && !newest) newest = e;
  // The pointers belong to the engine records, and the list serves only for the call below.
  std::vector<const char *> names;
  for (dbm_engine *e = dbm_engine_list(); e; e = e->next)
    if (e->model_name && *e->model_name) names.push_back(e->name);
  set_list_items("eng_opt", names.data(), static_cast<int>(names.size()));
  if (newest) sm_n_putfield("eng_opt", newest->name);
  return 0;
}

int dm_ff_dmcheng(int, char *, int, int) {
  const std::string engine = field_text("eng_opt");
  // A new name is generated only if the engine has changed since the last time or the name is
  // empty, so a name typed by the user survives leaving the field with the same engine.
  if (engine != field_text("savedengine") || field_text("conn_slt").empty()) {
    sm_n_putfield("savedengine", engine.c_str());
    char name[32];
    generated_name(engine.c_str(), name);
    sm_n_putfield("conn_slt", name);
  }
  return 0;
}

int dm_ok_dmcheng(const char *) {
  // What was typed into the current field counts (its validation may
  // generate the connection name).
  inp_leave_field(kXmit, kLeaveOther, 1);
  // The fields are copied out before close_dialog, because they belong to the window it closes.
  const std::string engine = field_text("eng_opt"), conn = field_text("conn_slt");
  if (engine.empty() || conn.empty()) return -1;
  remember(g.engine, engine.c_str());
  remember(g.connection, conn.c_str());
  close_dialog();
  return connect_step(g.engine, g.connection);
}

int dm_cancel_dmcheng(const char *) {
  close_dialog();
  g.mode = 0;
  return 0;
}

int dm_scr_dmconn(char *, int flags) {
  // Calls without this flag bit change nothing, so what the user has typed is not overwritten.
  if (!(flags & 0x80)) return 0;
  sm_n_putfield("eng_slt", g.engine);
  sm_n_putfield("conn_slt", g.connection);
  fill_options(engine_named(g.engine), "conn_texts", "conn_values", false);
  return 0;
}

// Notes which row can be browsed each time a value row is entered; dm_browse_dmconn works from the
// hint and occurrence stored here.
int dm_ff_dmconn(int, char *, int occurrence, int) {
  const std::string option = field_text("conn_texts", occurrence);
  const char *hint = browse_hint(engine_named(field_text("eng_slt").c_str()), option.c_str());
  g.hint = hint;
  g.browse_occ = hint ? occurrence : -1;
  const int button = sm_n_fldno("browse_button");
  if (button > 0) edit_set_selected(exe_current_screen(), button, 0, hint ? 0 : 1);
  return 0;
}

int dm_browse_dmconn(const char *) { return browse_value("conn_texts", "conn_values"); }

int dm_ok_dmconn(const char *) {
  const std::string engine = field_text("eng_slt");
  if (engine.empty()) return kReEntry;
  // The engine is made current first, because the declare statement built below does not name one.
  if (run2("engine %s", engine.c_str()) != 0) return -1;
  const std::string conn = field_text("conn_slt");
  if (conn.empty()) return kReEntry;
  if (!is_one_word(conn.c_str())) {
    sm_n_gofield("conn_slt");
    sm_emsg("The connection name must be one word.");
    return -1;
  }
  std::string names[kMaxValueOccurrences], values[kMaxValueOccurrences];
  // These point into the string arrays above, which are never resized, so the pointers hold until
  // the statement is built.
  const char *np[kMaxValueOccurrences], *vp[kMaxValueOccurrences];
  int count = 0;
  for (int i = 1; i <= kMaxValueOccurrences; ++i) {
    names[count] = field_text("conn_texts", i);
    // fill_options leaves no gaps, so the first empty name marks the end of the options.
    if (names[count].empty()) break;
    values[count] = field_text("conn_values", i);
    // Only the first letter of a SECURE value is checked, against the yes and no letters of the
    // message texts. An empty value passes and is later left out by build_declare.
    if (strcasecmp(names[count].c_str(), "SECURE") == 0 && !values[count].empty()) {
      const char c = values[count][0];
      if (!std::strchr(msg_yes_letters(), c) && !std::strchr(msg_no_letters(), c)) {
        sm_i_gofield("conn_values", i);
        sm_ferr_reset(kBadYesNo, nullptr);
        return -1;
      }
    }
    np[count] = names[count].c_str();
    vp[count] = values[count].c_str();
    ++count;
  }
  std::string statement;
  if (!build_declare(conn.c_str(), np, vp, count, statement)) return -1;
  // On failure the screen stays open with its values, so the user can correct them and try again.
  if (run(statement) != 0) return -1;
  if (run2("connection %s", conn.c_str()) != 0) return -1;
  dbm_update_db_menus(9);
  sm_emsg("%MtConnection successful");
  close_dialog();
  g.mode = 0;
  return 0;
}

int dm_cancel_dmconn(const char *) {
  close_dialog();
  g.mode = 0;
  return 0;
}

// The result lies in a static buffer: the caller must not free it, and the next call overwrites
// it. A cancelled or failed box gives an empty string rather than null.
char *dm_filebox(const char *path, const char *filter, const char *title, int flags) {
  static char chosen[260];
  chosen[0] = 0;
  if (sm_filebox(chosen, sizeof chosen, path && *path ? path : nullptr, filter, title, flags) <= 0) chosen[0] = 0;
  return chosen;
}

}  // extern "C"
