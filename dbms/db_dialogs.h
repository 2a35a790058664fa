// The database dialogs: engine choice ("dmcheng"), connection options
// ("dmconn"), the connection list ("dmconold") and the connect step behind
// them. Every action goes through DBMS statement text.
#pragma once

#include <string>

#include "dbms/records.h"

extern "C" {

// Installs the dialogs' functions and updates the menus (event 0).
int dbm_dialogs_init(void);
// 1 connect, 2 close connection, 3 import to repository, 4 set default.
int dm_handle_connect(int mode);
// Connect dialog for (engine, connection); empty texts count as absent.
int dm_connect(const char *engine, const char *connection);
int dm_ok_dmcheng(const char *unused);
int dm_cancel_dmcheng(const char *unused);
int dm_ok_dmconn(const char *unused);
int dm_cancel_dmconn(const char *unused);
int dm_browse_dmconn(const char *unused);
// The file box into a static buffer: the chosen path, or "".
char *dm_filebox(const char *path, const char *filter, const char *title, int flags);
// Screen and field functions of the dialogs.
int dm_scr_dmcheng(char *screen, int flags);
int dm_scr_dmconn(char *screen, int flags);
int dm_get_eng_names(char *screen, int flags);
int dm_ff_dmcheng(int field, char *text, int occurrence, int flags);
int dm_ff_dmconn(int field, char *text, int occurrence, int flags);
int dm_get_con_info(int field, char *text, int occurrence, int flags);
int dm_valid_connect(int field, char *text, int occurrence, int flags);
int dm_update_connection_elements(int field, char *text, int occurrence, int flags);
// The dialog mode (0 none, 1 connect, 2 close, 3 import, 4 set default).
int dbm_dialog_mode(void);
void dbm_dialogs_reset(void);
}

namespace fw::dbms {

// The dialogs' state, program-wide.
struct Dialogs {
  int mode = 0;               // 0 none, 1 connect, 2 close, 3 import, 4 set default
  char engine[32] = {};       // engine chosen
  char connection[32] = {};   // connection chosen
  const char *hint = nullptr; // browse hint of the option being entered
  int browse_occ = -1;        // occurrence of the browsable value, -1 none
  int connections = 0;        // connection records over all engines
  char seen_engine[32] = {};  // engine last seen by the connection list
};
Dialogs &dialogs();
// Fills a names and a values array with an engine's CONNECT options; the
// connection list clears and protects its arrays first.
void fill_options(const dbm_engine *engine, const char *names, const char *values, bool list_dialog);
// A drop-down field's item list (its edits of type 26, item n keyed n);
// item 1 also goes into occurrence 1. Null items end the list.
void set_list_items(const char *field, const char *const *items, int count);
// "dm_%.3s%d_conn" with the smallest free number.
void generated_name(const char *engine, char (&out)[32]);

// A value written between quotes in statement text: a backslash before each
// quote and backslash, so the value reader gives back the value whole.
std::string quote_value(const char *value);
// A connection name that stands alone in statement text: 1-31 letters,
// digits, '_', '$', '#'.
bool is_one_word(const char *name);
// The connect step for an engine and connection: 0, -1 cancelled, or the
// statement's failure; 53309 when the engine needs the connection dialog.
int connect_step(const char *engine, const char *connection);
// The statement dm_ok_dmconn runs: "declare C connection for" and
// " NAME 'value'" for every option with a value; false for a bad name.
bool build_declare(const char *connection, const char *const *names, const char *const *values,
                   int count, std::string &out);

}  // namespace fw::dbms
