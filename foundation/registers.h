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
// Ops of the database interface's shutdown hook.
enum { RT_DB_OP_SHUTDOWN = 6 };  // the engine ends: close every connection
typedef int (*rt_db_hook)(int op, int arg, void *data);
void cfg_set_db_shutdown_hook(rt_db_hook hook);
rt_db_hook rt_db_interface_hook(void);
char *rt_term_type(void);  // the 30-byte terminal-type buffer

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
