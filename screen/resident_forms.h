// Resident forms and the memory form table.
//
// Screens named in the resident list are kept in memory when they close and
// reopen from there; the memory form table maps names to compiled form
// images held in memory, looked at before libraries and the search path.
#pragma once

#include "foundation/streams/streams.h"
#include "screen/objects.h"

extern "C" {

// One resident name.
struct ffile_resident_node {
  char *name;                 // normalised file name (owned)
  scr_record *saved;          // the kept screen record, or null while not kept
  ffile_resident_node *next;  // newest first
};

// A row of the memory form table.
struct ffile_memory_form {
  const char *name;   // not owned
  const void *image;  // the compiled form bytes
  int size;           // byte length; 0 means 65520
};

int sm_svscreen(char **names, int count);
int sm_unsvscreen(char **names, int count);
int sm_issv(const char *name);
int sm_load_screen(const char *name);
int sm_unload_screen(const char *name);
int ffile_resident_check(const char *name, int row);
int ffile_resident_open(const char *name, int row, int col);
int ffile_resident_keep(void);

int ffile_memforms_add_list(const ffile_memory_form *rows);
int ffile_memforms_add(const char *name, const void *image, int size);
void ffile_memforms_clear(void);
const ffile_memory_form *ffile_memforms_find(const char *name);
typedef int (*ffile_memforms_fn)(const char *name, void *user);
int ffile_memforms_walk(ffile_memforms_fn fn, void *user);
const void *ffile_memforms_image(const char *name);
cfile *ffile_memforms_open(const char *name);
// The generic object open's look at the table (cf_set_memory_lookup): the
// image of the row and its length (65520 for a row of size 0), or null.
const void *ffile_memforms_lookup(const char *name, int *length);

}  // extern "C"

namespace fw::screen {
// Forgets every resident name (kept records are freed) and the memory table.
void resident_reset();
}
