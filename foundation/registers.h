// Process-wide registers: flags and settings that start-up sets and the
// subsystems read, and the two start-up services that lower layers call.
#pragma once

extern "C" {

// Bit 3 of rt_start_flags: the database interface asks for its message set.
#define RT_START_DB_MESSAGES 0x08

extern int rt_start_flags;   // start-up flags
extern int rt_setup_result;  // result of loading the setup variables
extern int rt_started;       // 1 while the screen manager runs

const char *cfg_ini_name(void);
void cfg_set_ini_name(const char *name);
void *rt_get_mdi_client(void);
void rt_set_mdi_client(void *client);
// The program entry's argument record, kept for the runtime.
struct rt_main_args {
  void *instance;
  void *previous_instance;
  char *command_line;
  int show_command;
};
void rt_main_args_set(const rt_main_args *args);  // NULL clears it
// The kept record, or NULL before the entry handed one over.
const rt_main_args *rt_main_args_get(void);
// The core's application hook (code, argument, data); empty when none. A
// window driver asks it with code 3 before the MDI client takes a key.
typedef int (*core_app_hook_fn)(int code, int arg, void *data);
extern core_app_hook_fn core_app_hook;
// Non-zero while the engine runs inside its editing environment.
extern int core_editor_flag;
// The database-interface hook: every subsystem runs DBMS and SQL statements
// and colon-expansion literals through it; shutdown calls it with op 6.
typedef int (*rt_db_hook)(int op, int arg, void *data);
enum rt_db_op {
  RT_DB_OP_RUN_DBMS = 0,      // text: run as a DBMS statement after the kept prefix
  RT_DB_OP_RUN_SQL = 1,       // text: the same as the SQL verb
  RT_DB_OP_LITERAL = 2,       // colon conversion record: a :+ or := value as a literal
  RT_DB_OP_PLACE = 3,         // (quote, colon conversion record): a plain value placed in a statement
  RT_DB_OP_PREFIX = 4,        // text: parse and keep its engine, connection or cursor prefix
  RT_DB_OP_SHUTDOWN = 6,      // the engine ends: pool emptied, every engine reset
  RT_DB_OP_SAVE_SCREEN = 11,  // screen: before (argument 1) and after a screen save
  RT_DB_OP_FIELD_BOUND = 20,  // field: 1 when it is bound to the database interface
  RT_DB_OP_COPY_BINDING = 21, // {source field, copy}: 0 once the binding is copied
  RT_DB_OP_PROP_MAX = 25,     // database property: most values it can hold
  RT_DB_OP_PROP_USED = 26,    // database property: values in use
  RT_DB_OP_JAVA_NATIVES = 28, // registers the database manager's Java natives
};
void cfg_set_db_shutdown_hook(rt_db_hook hook);
rt_db_hook rt_db_interface_hook(void);
char *rt_term_type(void);  // the 30-byte terminal-type buffer

// The engine state word: flags that outside libraries set through the table
// of engine variables. Bit RT_STATE_NO_COM_ERRORS keeps COM errors from
// being reported.
enum { RT_STATE_NO_COM_ERRORS = 1 };
int rt_engine_state(void);
// Sets the word; gives the one before.
int rt_set_engine_state(int state);

// What start-up lends the layers below it: resetting the terminal when the
// program is cancelled, and the orderly shutdown when the session ends.
// Start-up fills these in; empty, they do nothing.
struct rt_startup_hooks {
  int (*reset_terminal)(void);  // sm_jresetcrt
  void (*shutdown)(void);       // rt_shutdown
};
extern struct rt_startup_hooks rt_startup;

}  // extern "C"

namespace fw::registers {
constexpr int kTermTypeSize = 30;
constexpr const char *kDefaultIniName = "zuvl5w32.ini";
// Clears every register (not the start-up hooks); used by tests.
void reset();
}  // namespace fw::registers
