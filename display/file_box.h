// The file box: picking a file through the driver's dialog or, on the
// character display, through the "kmfilebx" window with its own functions.
#pragma once

#include "foundation/hooks/presentation.h"

// Mode and check-box bits of the flags argument.
enum { FB_OPEN = 0, FB_SAVE = 1, FB_NEW = 2, FB_MODE = 3, FB_BUTTON1 = 0x10, FB_BUTTON2 = 0x20 };

// Messages of the box.
enum {
  SM_OPENDIR = 33030, SM_GETFILES = 33031, SM_CHDIR = 33032, SM_GETCWD = 33033, SM_NOFILE = 32850
};

extern "C" {

struct fbx_gui_request {
  char **path;            // where the driver stores the chosen path (heap), or null
  char **directory;       // where it stores the directory it ended in (heap), or null
  const char *initial;    // starting directory ("." when none)
  const char *pattern;
  const char *title;
  int buttons;            // check-box bits ticked (out)
};

// 1 chosen (copied into buffer), 0 nothing chosen, -1 not run or the path
// does not fit: a buffer of `length` bytes always keeps its terminator. The
// ticked check-box bits are OR-ed into a nonnegative result.
int sm_filebox(char *buffer, int length, const char *directory, const char *pattern,
               const char *title, int flags);
// The same, storing the path into a script variable or field named by target.
int sm_jfilebox(const char *target, const char *directory, const char *pattern,
                const char *title, int flags);

// The box's own functions, installed while it is open.
int fbx_reset(char *screen, int flags);
int fbx_wild(int field, char *text, int occurrence, int flags);
int fbx_directory(int field, char *text, int occurrence, int flags);
int fbx_filelist(int field, char *text, int occurrence, int flags);
int fbx_file_grp(char *group, int flags);
int fbx_mdbl(void);

// The application's file types for the driver's file dialog: appends the
// description and the pattern (an empty or null one is skipped); both empty
// clears the list. 0, or -1 when memory runs out.
int sm_filetypes(const char *description, const char *pattern);
// The list: texts each ending in NUL, an empty text after the last (length:
// the bytes before that); null while it is empty.
const char *fbx_filetypes(int *length);

// Captions of the driver dialog's two optional check boxes (null: none) and
// whether they exclude each other; 0, or -1 when memory runs out.
int fbx_set_check_labels(const char *first, const char *second, int exclusive);
void fbx_check_labels(const char **first, const char **second);
void fbx_check_exclusive(int *flag);

// Remembered directories by pattern (ten slots) and the history (twenty).
int fbx_remember_dir(const char *directory, const char *pattern);
int fbx_dir_unknown(const char *pattern);
const char *fbx_remembered_dir(const char *pattern);
void fbx_history_add(const char *directory);
int fbx_history_count(void);
const char *fbx_history_entry(int index);
}

namespace fw::display {
// Forgets the remembered directories and the history; used by tests.
void filebox_reset();
}  // namespace fw::display
