// Command engine internals: the traversal drivers and per-view steps the
// verbs use.
#pragma once

#include "tm/command.h"
#include "tm/tm_internal.h"

// A per-view step: (event, traversal kind, list level) -> 0 or a failure.
typedef int (*tm_walk_fn)(int event, int kind, int level);

// Traversal kinds of the drivers.
enum { TM_WALK_SELECT_VIEWS = 2, TM_WALK_SERVER_VIEWS = 3, TM_WALK_DELETES = 4, TM_WALK_UPDATES = 5,
       TM_WALK_INSERTS = 6 };

// Actions of do_sv_walk.
enum { TM_SV_PROTECT = 1, TM_SV_RESTORE = 2, TM_SV_FETCHED_IMAGES = 3 };

int do_request(int event, int kind);
int do_general(int event, int kind, tm_walk_fn callback);
// Calls the callback on each table view of the traversal, as do_general
// does, but goes on whatever TM_STATUS holds and collects no synchronisation.
int tm_walk_each(int kind, tm_walk_fn callback);

int do_event(int event, int kind, int level);
int do_close_event(int event, int kind, int level);
int do_images(int event, int kind, int level);
int do_continue(int event, int kind, int level);
int do_decide2(int event, int kind, int level);
int do_deletes(int event, int kind, int level);
int do_updates(int event, int kind, int level);

int do_close(int verb);
int do_save_steps(void);
int fetcher(const char *tv_name, int scope);
int do_sv_walk(int action);
int do_restyle(int kind);
int do_mode_styles(void);
int do_fetched_images(int first, int count);

// Sets a TM error for the running command with a caller; returns TM_STATUS.
int tm_set_error(const char *caller, int code);

// Stores an integer key for the running command (any key, unlike sm_tm_iset).
inline int tm_set_key(int key, int value) { return sm_tm_curinfo_store(key, nullptr, value); }
