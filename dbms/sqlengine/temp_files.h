// Temporary files of the engine: fresh names and create-only opening.
#pragma once

#include <cstdio>

// A new temporary name: copied into buffer (at least 256 bytes) when one is
// given, else a heap copy kept until the next call without buffer.
char *trn_tmp_name(char *buffer);
// Creates a new temporary file that did not exist before, opened "w+b";
// its name goes to name (256 bytes). Null when none can be created.
FILE *trn_tmp_create(char *name);
// Removes a file by name.
void trn_file_remove(const char *name);
