// Script statement keywords and their codes.
//
// The codes are stored in compiled modules: never renumber them.
#pragma once

extern "C" {

enum vorl_code {
  VC_DOUBLE_PROC = -3, VC_STRING_PROC = -2, VC_PROC = -1,
  VC_FOR = 1, VC_WHILE = 2, VC_STEP = 3, VC_BREAK = 4, VC_NEXT = 5, VC_IF = 6, VC_ELSE = 7,
  VC_ELSE_IF = 8, VC_SYSTEM = 9, VC_ATCH = 10, VC_CALL = 11, VC_VORL = 12, VC_LOAD = 13,
  VC_UNLOAD = 14, VC_CAT = 15, VC_MATH = 16, VC_RETURN = 17, VC_PARMS = 18, VC_RETVAR = 19,
  VC_VARS = 20, VC_MSG = 21, VC_MSG_D_MSG = 22, VC_MSG_EMSG = 23, VC_MSG_ERR_RESET = 24,
  VC_MSG_QUERY = 25, VC_MSG_QUI_MSG = 26, VC_MSG_QUIET = 27, VC_MSG_SETBKSTAT = 28, VC_SQL = 29,
  VC_DBMS = 30, VC_LBRACE = 31, VC_RBRACE = 32, VC_LENGTH = 33, VC_FLUSH = 34, VC_PUBLIC = 35,
  VC_EMPTY_BLOCK = 36, VC_RWRUN = 37, VC_SHELL = 38, VC_GLOBAL = 39, VC_INCLUDE = 40,
  VC_NOP41 = 41, VC_MATH42 = 42, VC_TPI = 43, VC_RUNREPORT = 44, VC_DEREF = 45, VC_SEND = 46,
  VC_RECEIVE = 47, VC_SWITCH = 48, VC_CASE = 49, VC_BROADCAST = 50, VC_SERVICE_CALL = 51,
  VC_CLIENT_EXIT = 52, VC_CLIENT_INIT = 53, VC_SERVICE_FORWARD = 54, VC_NOTIFY = 55,
  VC_SERVICE_RETURN = 56, VC_POST = 57, VC_SUBSCRIBE = 58, VC_UNSUBSCRIBE = 59, VC_ENQUEUE = 60,
  VC_DEQUEUE = 61, VC_ADVERTISE = 62, VC_UNADVERTISE = 63, VC_KIF_CHECK = 64, VC_KIF_READ = 65,
  VC_LOG = 66, VC_SERVICE_CANCEL = 67, VC_UNLOAD_DATA = 68, VC_WAIT = 69, VC_XA_BEGIN = 70,
  VC_XA_COMMIT = 71, VC_XA_END = 72, VC_XA_ROLLBACK = 73, VC_RECEIVE_ARGS = 74,
  VC_RETURN_ARGS = 75, VC_RAISE_EXCEPTION = 76, VC_DEFAULT = 77,
  VC_LAST = 77
};

// The code of a first word (lower case; "else if" is never a first word), or
// 0 when it is no keyword.
int vorl_keyword_code(const char *word);
// The code of the word after "msg" (22..28), or 0.
int vorl_msg_word_code(const char *word);
// The keyword that names a code in messages, traces and source text ("else
// if" for 8, "msg emsg" for 23, "parms deref" for 45); "" for codes
// without one (16 is written as the plain expression, 41 and 42 have none).
const char *vorl_code_name(int code);

// The names of the installed-function call kinds 0-30 (UINIT_FUNC ...
// CARD_FUNC; "" where a kind has none), for the trace.
extern const char *const vorl_stmt_names[31];

}  // extern "C"
