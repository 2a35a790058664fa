// Output files and spooling: whether a report may write its output file,
// and handing finished output to a spool target (a copy onto a device or
// file name, or a spool command run on the file).
#pragma once

#include <cstdio>

extern "C" {

// The overwrite flags of an invocation: each 1 when the option was given.
struct rwd_overwrite_flags {
  int overwrite;
  int append;
  int closepage;
  int created;  // set by the check: 1 when it made the file (it did not exist)
};

// 1 to go on (no such file, or the user answered yes), 0 to stop.
int rwd_confirm_overwrite(const char *path);
// 1 when the output may be written; 0 after raising why not (a symbolic
// link is never written through).
int rwd_check_output_file(const char *path, rwd_overwrite_flags *flags);
// A new private temporary file for the spool target, its name (rw_free)
// in *name; binary nonzero opens it for binary writing. Null after raising.
FILE *rwd_spool_open(const char *target, char **name, int binary);
// Spools the temporary file onto the target (when there is one), deletes it
// and empties the slot; 0, or 1 after raising message 41.
int rwd_spool_finish(const char *target, char **name);
// copy 1: copies the file onto the target; copy 0: runs the target as a
// command with the file as its last argument. 0, or 1 after raising 41.
int rwd_spool(const char *target, const char *file, int copy);

}  // extern "C"
