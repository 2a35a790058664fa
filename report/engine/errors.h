// The report writer's error channel: one 32-bit code (severity << 24 |
// context << 16 | message) raised through rw_raise, the context slots that
// say where, the error level that execution reads as its status, and the
// report writer's own message table.
#pragma once

#include <cstdint>

extern "C" {

typedef uint32_t rw_error_code;

#define RW_CODE(severity, context, message) \
  ((static_cast<uint32_t>(severity) << 24) | (static_cast<uint32_t>(context) << 16) | \
   static_cast<uint32_t>(message))

// Severities: 1 error; 2-8 silent status codes (message 0) that only set the
// error level; 15 shown as error, never raised; 16 warning.
enum {
  RW_SEV_ERROR = 1,
  RW_SEV_FAILED = 2,       // abort the run as failed
  RW_SEV_END_REPORT = 3,   // end the current report (a procedure's negative answer)
  RW_SEV_END_RUN = 4,      // end the whole run, not a failure
  RW_SEV_CANCEL = 5,       // end the current report (asked for, or cancelled)
  RW_SEV_END_DETAIL = 6,   // end the current Detail
  RW_SEV_SKIP_CALL = 7,    // skip the rest of the Instance (a procedure's positive answer)
  RW_SEV_SKIP = 8,         // skip the rest of the Instance (asked for)
  RW_SEV_SHOWN = 15,
  RW_SEV_WARNING = 16,
};

// Context kinds: which lines a message gets before its text.
enum {
  RW_CTX_GENERAL = 1,
  RW_CTX_COMPONENT = 2,
  RW_CTX_DETAIL = 3,   // the detail statement (slot 1)
  RW_CTX_CALL = 4,     // a call or function (the component in slot 2)
  RW_CTX_PAGE = 5,
  RW_CTX_FILE = 6,     // the file of slot 3
};

// Context slots. 0, 2 and 4 hold a pointer by reference; 1, 3, 5 and 6 own
// a copy of a text.
enum {
  RW_SLOT_REPORT = 0,     // the current Report component
  RW_SLOT_STATEMENT = 1,  // the current detail statement
  RW_SLOT_COMPONENT = 2,  // the component being executed
  RW_SLOT_FILE = 3,       // the file whose operation failed
  RW_SLOT_PAGE = 4,       // page geometry (reserved)
  RW_SLOT_EXTRA = 5,      // one extra line for the next message only
  RW_SLOT_REPORT_FILE = 6,  // the report file of the run
  RW_SLOT_COUNT = 7,
};

// Message numbers of the table (rw_message_text).
enum {
  RW_M_NO_MEMORY = 1, RW_M_NO_OUTPUT = 3, RW_M_OPEN_INPUT = 4, RW_M_CREATE_OUTPUT = 5,
  RW_M_OUTPUT_EXISTS = 6, RW_M_CANCELED = 7, RW_M_CORRUPT = 8, RW_M_COLON = 9,
  RW_M_NUMERIC = 10, RW_M_NO_DBI = 11, RW_M_NO_REPORT = 12, RW_M_UNRECOGNIZED = 13,
  RW_M_WRITE = 14, RW_M_CAPABILITY_LONG = 17, RW_M_HEADER_FIT = 22, RW_M_INPUT_VERSION = 31,
  RW_M_NO_FUNCTION = 37, RW_M_OVERWRITE = 38, RW_M_SPOOL = 41, RW_M_ABNORMAL = 43,
  RW_M_DEVICE_VERSION = 44, RW_M_NO_AREA = 46, RW_M_NO_BREAK_FIELD = 47,
  RW_M_NO_PARAM_FIELD = 49, RW_M_NO_ROWS = 58, RW_M_TRUNCATING = 62, RW_M_BAD_QUERY = 72,
  RW_M_BAD_CURSOR = 73, RW_M_BAD_BUNDLE = 74, RW_M_TM_ERROR = 75, RW_M_NON_NEGATIVE = 76,
  RW_M_CALL_VALUE = 77, RW_M_METAFILE_OUTPUT = 78, RW_M_VIEW_METAFILE = 79,
  RW_M_CALL_ERROR = 80, RW_M_PARAM_ERROR = 81, RW_M_REMOTE = 82, RW_M_HTML_OUTPUT = 83,
  RW_M_TOO_LONG = 84, RW_M_PRINTER = 85, RW_M_NO_PRINTER = 86, RW_M_FONT_RESOLVE = 87,
  RW_M_FONT_LOAD = 88, RW_M_PDF_LIBRARY = 89, RW_M_PDF_LOAD = 90, RW_M_XML_OUTPUT = 91,
  RW_M_XML_TAG = 92, RW_M_INTERNAL = 999,
};

// The error state: one per process.
struct rw_error_state {
  const void *context[RW_SLOT_COUNT];  // slots 0-6 (texts in 1, 3, 5, 6 are owned copies)
  char *buffer;        // the message being composed: at most 1024 characters; null until used
  int level;           // lowest severity below 16 raised since the last reset; 0 none
  int threshold;       // highest severity that is shown (at least 1)
  int shown;           // 1 once a message was shown since the last reset
  char *last_message;  // copy of the last composed message, the no-memory constant, or null
};

// Records a code and shows its message when its severity asks for it; 1 when
// a message was shown, 0 otherwise.
int rw_raise(rw_error_code code);
void rw_set_error_context(int slot, const void *value);
const void *rw_error_context(int slot);
int rw_error_level(void);
void rw_reset_error_level(void);
// Values below 1 set 1; the previous threshold.
int rw_set_warning_threshold(int value);
// Clears the slots, the buffer, the level and the shown flag; threshold 1.
// The last message stays.
void rw_error_reset(void);
// Shows what is left in the buffer ("RW ERROR:"), then rw_error_reset.
void rw_error_finish(void);
// Raises "Abnormal termination." when nothing was shown since the reset.
void rw_error_if_silent(void);
// "Message: %s" with the table text of the number (a static buffer).
const char *rw_message_text(int number);
// The last composed message (lines joined by "%N"), or null.
const char *sm_rw_error_message(void);
// Forgets the last message (the runner's entry points after a good run).
void rw_last_message_clear(void);

}  // extern "C"

namespace fw::report {
// Everything of the error state, the last message included (tests).
void errors_reset();
}
