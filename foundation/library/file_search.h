// Finding files and objects by short name: the memory-resident forms, the
// open libraries in the order they were opened, then the search directories.
#pragma once

#include "foundation/filenames.h"
#include "foundation/streams/streams.h"

// Looks a resident form up by name; its file image and length, or null.
typedef const void *(*cf_memory_lookup_fn)(const char *name, int *length);

extern "C" {
// Skips leading white space and adds the screen extension when the name has
// none; 0, -1 when the result is longer than 260 characters, -2 no memory.
int rt_expand_file_name(const char *name, char *out);
// The display name of a found object: `name` with the type's extension on
// the extension try, else `name`.
char *cf_found_name(char *out, const char *name, int attempt, int type);
// Disk search only: the name as given, the start-up search list, SMPATH,
// then the directory of the setup file (cfg_setup_directory).
cfile *cf_find_on_path(const char *name, int type, int mode);
// Resident forms, then the open libraries, then the disk.
cfile *cf_open_object(const char *name, int type, int mode);
int cf_with_object_stream(int (*function)(cfile *, void *), const char *name, int type, void *data);
int cf_with_memory_stream(int (*function)(cfile *, void *), const void *image, void *data);
// The search list the screen manager's start-up was handed.
void cf_set_start_path(const char *list);
// Installed by the resident-form table.
cf_memory_lookup_fn cf_set_memory_lookup(cf_memory_lookup_fn lookup);
}

namespace fw::filesearch {
void reset();
}
