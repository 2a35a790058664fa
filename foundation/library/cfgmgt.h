// Configuration-management layer: the bridge between a library and the
// version-control tool it names (an installed function of list 26), and the
// conversion of members between their stored form and a text form.
//
// The tool is called with an op code and a request record. Conversions run
// our outside programs (f2asc, m2asc, bin2hex ...) found along the search
// path; they are started directly with the program and each file name as its
// own argument, never through a shell, so a file name with blanks or shell
// characters is only a file name.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/hooks/installed_functions.h"

// Not the lock handle's FL_MAGIC: the two handles once shared one value, so a
// consistency check could not tell one from the other.
#define CM_MAGIC 0xc3f1a26du

// Tool ops.
enum {
  CM_OP_CHECKIN = 1,
  CM_OP_CHECKOUT = 2,
  CM_OP_CANCEL = 3,
  CM_OP_GET = 4,
  CM_OP_STATUS = 6,
  CM_OP_PREPARE_CHECKIN = 7,
  CM_OP_PREPARE_CHECKOUT = 8,
  CM_OP_AVAILABLE = 11
};

// Answers of cm_status.
enum { CM_ST_FAILED = -1, CM_ST_UNKNOWN = 0, CM_ST_AVAILABLE = 1, CM_ST_MINE = 2, CM_ST_OTHER = 3 };

#define CM_TEXT_SIZE 256    // message, title and work texts
#define CM_ANSWER_SIZE 100  // the status answer

struct cm_handle {
  uint32_t magic;         // CM_MAGIC while valid
  char *library;          // the library's file name
  reg_func_entry tool;    // the tool as the registry gave it; name is a heap copy
  char *arguments;        // the tool's arguments, or null
  char *comment;          // the batch comment, or null
  int batch_position;     // the member's position in the batch
};

// What the tool function receives: int tool(int op, cm_request *request).
struct cm_request {
  const char *comment;     // the batch comment, or null
  int batch_position;
  const char *arguments;   // from the library's configuration-management text
  const char *library;     // the library's file name ("" when asking availability)
  const char *member;
  char *path;              // the file the op works on, or a work buffer
  char *text1, *text2;     // work texts of check-in and check-out, else null
  void *spare;
  char *message;           // CM_TEXT_SIZE bytes for the tool's message
  char *title;             // CM_TEXT_SIZE bytes for the message's title
  int *flags_out;          // receives the message box style; cleared first
  int16_t report;          // 1 for the preparing ops 7 and 8
  int number;              // the library number
  int zero;
};

// The tool is an installed function of list 26: the script's installed-
// function registry finds and calls it through these slots, which it fills
// in at start-up. Empty, no tool is found.
struct cm_registry_hooks {
  // The row of list 26 for a name (static, overwritten by the next lookup).
  reg_func_entry *(*lookup)(const char *name);
  // Calls the tool row: int tool(int op, cm_request *request).
  int (*invoke)(reg_func_entry *row, int op, cm_request *request);
};
extern "C" struct cm_registry_hooks cm_registry;

extern "C" {
int cm_tool_available(const char *tool, int number);
cm_handle *cm_new(const char *library, const char *tool, const char *arguments);
void cm_set_batch(cm_handle *cm, const char *comment, int position);
void cm_free(cm_handle *cm);

// Results: 0 done; 1 refused (the tool's message was shown); negative failure.
int cm_checkout(cm_handle *cm, int number, const char *member);
int cm_checkin(cm_handle *cm, int number, const char *member);
int cm_cancel(cm_handle *cm, int number, const char *member);
int cm_refresh(cm_handle *cm, int number, const char *member);
int cm_import(cm_handle *cm, int number, const char *member, int op);
// A CM_ST_ answer; for CM_ST_MINE and CM_ST_OTHER with a reserving user (at
// most 8 characters) and the time of the reservation when the tool gave them.
int cm_status(cm_handle *cm, int number, const char *member, char *user_out, int32_t *time_out);

// Shows a tool message: the result unchanged when there is nothing to show,
// else 1 for a nonzero result and 0 for zero.
int cm_show_message(int result, int flags, const char *message);

// Conversions between a member's stored form and its text form. `path` (260
// characters and the end) holds the input file's name and receives the
// output file's name; the input file is removed. 0, or -1 with `path` as it was.
int cm_to_text(const char *member, char *path, int type);
int cm_from_text(const char *member, char *path, int type);

// Copies a text file, writing the name line that names `old_name` after the
// key with `new_name` instead. 0, or -1 on a read or write error.
int cm_rewrite_name_line(const char *from, const char *to, const char *key, const char *old_name,
                         const char *new_name);
}

namespace fw::cfgmgt {
// One line as cm_rewrite_name_line writes it (without its line end).
std::string rewrite_line(const std::string &line, const char *key, const char *old_name, const char *new_name);
// The key of a file type's name line ("S:", "R:", "FILE:"), or null.
const char *name_key(int type);
// Forgets the process-wide texts (tests).
void reset();
}  // namespace fw::cfgmgt
