// Building file names and comparing them.
#pragma once

#include <cstddef>

// Flags of rt_make_file_name_into.
enum {
  FN_REMOVE_EXT = 1,    // remove an extension the name has
  FN_ADD_EXT = 2,       // add the extension
  FN_ADD_IF_NONE = 4,   // add the extension only when the name has none
  FN_REPLACE_NAME = 8,  // alone: keep the directory, put `directory` in place of the name
  FN_WHOLE_NAME = 0x10  // the whole path is the name
};

#define FN_MAX 260  // longest file name

extern "C" {
// 0 when the names are equal: exactly when the FCASE setting is nonzero,
// else ignoring case over at most 4000 characters.
int rt_name_compare(const char *a, const char *b);
// Builds directory, name and extension into `buffer` (at least 261 bytes) or,
// when `buffer` is null, into a new heap string. Null for a null path or no memory.
char *rt_make_file_name_into(char *buffer, const char *path, const char *directory,
                             const char *extension, int flags);
char *rt_make_file_name(const char *path, const char *directory, const char *extension,
                        int flags);
// The separator this system puts between a directory and a name ('/', or
// '\\' on Windows); a library member's name shows as library, separator, member.
char rt_dir_separator(void);
}

namespace fw::filenames {
// The comparison itself, with the case setting given.
int compare(const char *a, const char *b, bool exact);
}
