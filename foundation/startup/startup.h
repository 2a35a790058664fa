// Program entry, start-up and shutdown.
//
// The main routine runs initialisation in one fixed order, starts the
// executive loop with the initial screen, and shuts everything down in one
// fixed order when the loop returns.
#pragma once

extern "C" {

// Bit 3 of rt_start_flags: the database interface asks for its message set.
#define RT_START_DB_MESSAGES 0x08

extern int rt_start_flags;   // start-up flags
extern int rt_setup_result;  // result of loading the setup variables
extern int rt_started;       // 1 while the screen manager runs

int rt_main(int argc, char **argv);
int rt_init(void);
int sm_jinitcrt(const char *start_path);
int sm_jresetcrt(void);
void rt_shutdown(void);
int rt_start_screen_manager(const char *start_path);
void rt_load_message_sets(void);
void rt_load_video(void);
void rt_load_keys(void);

// Fatal start-up errors: report and end the process with exit status 2.
[[noreturn]] void rt_fatal(int code, const char *name);
// Builds the fatal text into one static buffer; null when the code has
// neither a message text nor a built-in format.
const char *rt_fatal_text(int code, const char *name);
typedef void (*rt_fatal_reporter)(int code, const char *name);
extern rt_fatal_reporter rt_fatal_report;

// Process-wide registers kept for other subsystems.
const char *cfg_ini_name(void);
void cfg_set_ini_name(const char *name);
void *rt_get_mdi_client(void);
void rt_set_mdi_client(void *client);
// The database-interface hook: every subsystem runs DBMS and SQL statements
// and colon-expansion literals through it; shutdown calls it with op 6.
typedef int (*rt_db_hook)(int op, int arg, void *data);
enum rt_db_hook_op {
  DB_HOOK_RUN_DBMS = 0,      // text: run as a DBMS statement after the kept prefix
  DB_HOOK_RUN_SQL = 1,       // text: the same as the SQL verb
  DB_HOOK_LITERAL = 2,       // colon conversion record: a :+ or := value as a literal
  DB_HOOK_PREFIX = 4,        // text: parse and keep its engine, connection or cursor prefix
  DB_HOOK_SHUTDOWN = 6,      // connection pool emptied, every engine reset
  DB_HOOK_SAVE_SCREEN = 11,  // screen: before (argument 1) and after a screen save
  DB_HOOK_FIELD_BOUND = 20,  // field: 1 when it is bound to the database interface
  DB_HOOK_COPY_BINDING = 21, // {source field, copy}: 0 once the binding is copied
  DB_HOOK_PROP_MAX = 25,     // database property: most values it can hold
  DB_HOOK_PROP_USED = 26,    // database property: values in use
  DB_HOOK_JAVA_NATIVES = 28, // registers the database manager's Java natives
};
void cfg_set_db_shutdown_hook(rt_db_hook hook);
rt_db_hook rt_db_interface_hook(void);

const char *rt_start_path(void);
char *rt_term_type(void);     // the 30-byte terminal-type buffer
const char *rt_initial_screen(void);

#ifdef _WIN32
int rt_win_entry(void *instance, void *previous, char *command_line, int show);
#endif
}

namespace fw::startup {
constexpr int kTermTypeSize = 30;
constexpr const char *kSystemLibrary = "zuvrun5.lib";
constexpr const char *kDefaultIniName = "zuvl5w32.ini";
// Clears every register and flag of this module; used by tests.
void reset();
}  // namespace fw::startup
