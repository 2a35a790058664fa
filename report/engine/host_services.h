// Host services: how the report writer reaches the engine. Report windows,
// colon expansion, break-field references, installed functions, statements
// for the database and transaction managers, bundle receives and the input
// poll that keeps a status or viewer window alive while a report runs.
#pragma once

struct scr_record;

extern "C" {

// Flags of rw_window_open (a format screen's open flags use the same bits).
enum {
  RW_WIN_HOW = 0x3,        // 0 from library or file, 1 memory-resident, 2 select an open window
  RW_WIN_FILE = 0x0,
  RW_WIN_RESIDENT = 0x1,
  RW_WIN_SELECT = 0x2,
  RW_WIN_VISIBLE = 0x100,  // leave the opened screen visible
  RW_WIN_NO_NOTICES = 0x202,  // (either bit) no presentation notices around the open
  RW_WIN_MUTE = 0x400,     // the screen-entry callback is muted during the open or close
  RW_WIN_CENTER = 0x4000,  // a notice after a good open: centre the window
};

// A data source's "no rows left" answer.
enum { SM_RW_INPUT_END = 3 };

// The logical key the status poll's timer queues when nothing happened.
enum { RW_KEY_POLL = 29698 };  // APP20

// A break field: a field reference with a part of its value.
struct rw_break_field {
  char name[35];     // as written
  int field;         // field number
  int occurrence;    // 1 when none was named
  int field_length;
  int start;         // offset of the part in the value (0-based)
  int length;        // its length
  int expanded;      // 1 when the text was colon-expanded
};

int rw_window_open(const char *name, int flags);
int rw_window_close(int flags);
scr_record *rw_window_detach(void);
int rw_window_attach(scr_record *window);
int rw_syslib_handle(void);
// A new file name (sm_ffree) with the extension in place of the name's own.
char *rw_add_extension(const char *name, const char *extension);
// 0 (the new text, or null when nothing needed expanding, in *out); -2 no
// memory; -1 an expansion error (raised).
int rw_colon_expand(char **out, const char *text);
// The same in one of the expansion modes of the executive (EDIT_COLON_*).
int rw_colon_expand_mode(char **out, const char *text, int mode);
// 0 with the reference filled, or 1 after raising "Break field not found.".
int rw_break_field_ref(const char *text, rw_break_field *out);
// Calls the installed control function of that name with (value, data);
// -1 after raising "Function not installed." when there is none.
int rw_call_installed(const char *name, int value, void *data);
int rw_dbms_statement(const char *text);
int rw_dbms_statement_quiet(const char *text);
int rw_tm_command(const char *arguments);
int rw_tm_inquire(void);
int rw_bundle_receive(const char *bundle, const char *targets);
int rw_bundle_next(const char *bundle);
int rw_bundle_free(const char *bundle);
// Lets the user act on the status or viewer window while the report runs;
// the last key read, 0 when none was waiting.
int rw_poll_status_input(int interval);

}  // extern "C"
