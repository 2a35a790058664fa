// Program entry, start-up and shutdown.
//
// The main routine runs initialisation in one fixed order, starts the
// executive loop with the initial screen, and shuts everything down in one
// fixed order when the loop returns.
#pragma once

#include "foundation/registers.h"

struct cfile;

extern "C" {

int rt_main(int argc, char **argv);
// Fills every slot through which a lower layer calls up (messages, inquiry,
// key tables, the trace's view of the form stack ...); rt_main does it first.
void rt_fill_hooks(void);
int rt_init(void);
int sm_jinitcrt(const char *start_path);
int sm_jresetcrt(void);
void rt_shutdown(void);
int rt_start_screen_manager(const char *start_path);
void rt_load_message_sets(void);
// Loads one message set from the shared stream, or without one from `file`
// opened for this call alone; nothing when the set is loaded. A file that
// cannot be read ends start-up.
void rt_load_message_set(struct cfile *shared, const char *letters, int set, const char *file);
void rt_load_video(void);
void rt_load_keys(void);

// Fatal start-up errors: report and end the process with exit status 2.
[[noreturn]] void rt_fatal(int code, const char *name);
// Ends a start-up that cannot go on with one line of text, status 2.
[[noreturn]] void rt_fatal_line(const char *text);
// Builds the fatal text into one static buffer; null when the code has
// neither a message text nor a built-in format.
const char *rt_fatal_text(int code, const char *name);
typedef void (*rt_fatal_reporter)(int code, const char *name);
extern rt_fatal_reporter rt_fatal_report;

const char *rt_start_path(void);
const char *rt_initial_screen(void);

#ifdef _WIN32
int rt_win_entry(void *instance, void *previous, char *command_line, int show);
// The console program's main routine: no window driver is installed, so the
// character display shows the screens; OLE still starts, for the bridges.
int rt_console_entry(int argc, char **argv);
#endif
}

namespace fw::startup {
constexpr int kTermTypeSize = fw::registers::kTermTypeSize;
constexpr const char *kSystemLibrary = "zuvrun5.lib";
constexpr const char *kDefaultIniName = fw::registers::kDefaultIniName;
// Clears every register and flag of this module; used by tests.
void reset();
}  // namespace fw::startup
