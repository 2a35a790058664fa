// Files found along the search path, by their full path.
#pragma once

extern "C" {
// The full path of the file `name` found along the search path (any file
// type; "$DAROZA" expanded; a bare name found as given gets the current
// directory in front), in a buffer of the function's own that the next call
// overwrites; null when no such file is found.
const char *sm_fi_path(const char *name);
}
