// Transaction manager: the exported entries, keys, events and codes.
//
// A running TM command is read and steered through numbered keys; its work
// is done by events dispatched to the table view's hook function, the
// engine's transaction model and the common model; every failure is
// reported through sm_tm_error and may be kept in the TM error log.
#pragma once

#include <cstddef>

struct tm_transaction;
struct tm_tv_info;

// Attribute keys of the current transaction and table view (1-54).
enum tm_key {
  TM_TRAN_NAME = 1, TM_ROOT_NAME = 2, TM_BUFFER = 3, TM_USER_BUFFER = 4, TM_AT_OR_BELOW = 5,
  TM_HOOK_IN_USE = 6, TM_VALUE = 7, TM_VALUE2 = 8, TM_USER_VALUE = 9, TM_STATUS = 10,
  TM_TV_NAME_CREATE = 11, TM_TV_NAME = 12, TM_SV_NAME_CREATE = 13, TM_SV_NAME = 14,
  TM_PARENT_NAME = 15, TM_OCC = 16, TM_OCC_COUNT = 17, TM_LINK = 18, TM_PARENT_OCC = 19,
  TM_PARENTING_OCC = 20, TM_TV_FIELD_NO = 21, TM_HOOK = 22, TM_CURRENT_OCC = 23,
  TM_TRANS_MODEL = 24, TM_CURRENT_MODE = 25, TM_CURRENT_REQUEST = 26, TM_PROPOSE_STATUS = 27,
  TM_SV_SELECT_CURSOR = 28, TM_SAVE_CURSOR = 29, TM_TRANS_MODEL_NAME = 30, TM_OCC_TYPE = 31,
  TM_FULL = 33, TM_MSG = 34, TM_PROPOSE_MSG = 35, TM_MSG_TEXT = 36, TM_PROPOSE_MSG_TEXT = 37,
  TM_EMSG_USED = 38, TM_COMMAND_PARM = 39, TM_PREVIOUS_EVENT = 40, TM_PREVIOUS_HOOK = 41,
  TM_PREVIOUS_HOOK_IN_USE = 42, TM_SV_SEL_REQUEST = 43, TM_CONTINUATION = 44,
  TM_QUERY_ACTION = 45, TM_SAVE_COUNT = 46, TM_SUPPRESS_MODE_CHANGE = 47,
  TM_SV_PARENT_NAME = 48, TM_SV_PARENT_OCC = 49, TM_CURRENT_COMMAND = 50,
  TM_COMMAND_ROOT = 51, TM_CANCEL_ON_DISCARD = 52, TM_XA_TRANSACTION_BEGUN = 53,
  TM_SV_SEL_COUNT = 54,
  TM_MAX_REQUEST = 54
};

// Dispatch levels (TM_HOOK_IN_USE) and the previous event's level
// (TM_PREVIOUS_HOOK_IN_USE, the same bits shifted left by two).
enum {
  TM_NOTHING_IN_USE = 0, TM_MODEL_IN_USE = 1, TM_UHOOK_IN_USE = 2, TM_COMMON_IN_USE = 16,
  TM_MODEL_PREV_IN_USE = 4, TM_UHOOK_PREV_IN_USE = 8, TM_COMMON_PREV_IN_USE = 64
};

// Modes of a transaction; a new record has mode 5, which no mode has.
enum {
  TM_INITIAL_MODE = 0, TM_NEW_MODE = 1, TM_VIEW_MODE = 2, TM_UPDATE_OLD_OCC_MODE = 3,
  TM_UPDATE_MODE = 4, TM_MAXIMUM_MODE = 4, TM_MODE_UNSET = 5
};

// Scopes of a command (TM_AT_OR_BELOW).
enum {
  TM_TV_ONLY = 1, TM_TV_AND_BELOW = 2, TM_BELOW_TV = 3, TM_FETCH_SIMPLE = 4,
  TM_FETCH_SPECIAL = 5, TM_VALIDATE_TV = 6, TM_SV_ONLY = 7
};

// Answers to the discard query (TM_QUERY_ACTION) and the XA state.
enum { TM_NO_ACTION = 0, TM_DISCARD_ACTION = 1, TM_SAVE_ACTION = 2, TM_EXIT_ACTION = 3 };
enum { TM_XA_NOT_BEGUN = 0, TM_XA_BEGUN = 1 };

// Flag bits of tm_transaction.flags.
enum {
  TMF_FULL = 1, TMF_EMSG_USED = 2, TMF_SUPPRESS_MODE_CHANGE = 4, TMF_XA_BEGUN = 8,
  TMF_SV_SEL_COUNT = 16
};

// Events. Codes 1-54 are the commands' events (a verb's code is its main
// event, +1 its PRE_ and +2 its POST_ event); 1000 and up are pushed by the
// dispatch and by the models' steps. Models may push codes of their own.
enum tm_event {
  TM_SELECT = 1, TM_PRE_SELECT, TM_POST_SELECT, TM_VIEW, TM_PRE_VIEW, TM_POST_VIEW,
  TM_SAVE, TM_PRE_SAVE, TM_POST_SAVE, TM_CLOSE, TM_PRE_CLOSE, TM_POST_CLOSE,
  TM_NEW, TM_PRE_NEW, TM_POST_NEW, TM_COPY, TM_PRE_COPY, TM_POST_COPY,
  TM_CLEAR, TM_PRE_CLEAR, TM_POST_CLEAR, TM_QUERY, TM_DISCARD, TM_FETCH, TM_SAVE_ENDING,
  TM_DELETE, TM_UPDATE, TM_INSERT, TM_START, TM_CHANGE, TM_FINISH, TM_REFRESH, TM_CONTINUE,
  TM_FORCE_CLOSE, TM_VAL_LINK, TM_PRE_VAL_LINK, TM_POST_VAL_LINK,
  TM_COPY_FOR_UPDATE, TM_PRE_COPY_FOR_UPDATE, TM_POST_COPY_FOR_UPDATE,
  TM_COPY_FOR_VIEW, TM_PRE_COPY_FOR_VIEW, TM_POST_COPY_FOR_VIEW,
  TM_CONTINUE_BOTTOM, TM_CONTINUE_DOWN, TM_CONTINUE_TOP, TM_CONTINUE_UP,
  TM_WALK_DELETE, TM_WALK_INSERT, TM_WALK_SELECT, TM_WALK_UPDATE,
  TM_RELEASE, TM_PRE_RELEASE, TM_POST_RELEASE,
  TM_TEST_ERROR = 1000, TM_TEST_ONE_ROW, TM_TEST_SOME_ROWS, TM_NOTE_FAILURE, TM_NOTE_UNSUPPORTED,
  TM_GET_SEL_CURSOR = 1024, TM_GIVE_UP_SEL_CURSOR, TM_GET_SAVE_CURSOR, TM_GIVE_UP_SAVE_CURSOR,
  TM_DELETE_DECLARE, TM_INSERT_DECLARE, TM_UPDATE_DECLARE, TM_DELETE_EXEC, TM_INSERT_EXEC,
  TM_UPDATE_EXEC, TM_SEL_GEN, TM_SEL_CHECK, TM_VAL_GEN, TM_VAL_CHECK, TM_POST_SAVE1,
  TM_POST_SAVE2, TM_SAVE_CHECK, TM_SEL_BUILD_PERFORM, TM_VAL_BUILD_PERFORM,
  TM_PREPARE_CONTINUE = 1045, TM_SAVE_BEGIN, TM_SAVE_COMMIT, TM_SAVE_ROLLBACK, TM_SAVE_SET_MODE,
  TM_SET_SEL_COUNT_FLAG, TM_SEL_COUNT_CHECK, TM_CLEAR_SEL_COUNT_FLAG
};

// What a hook function or a model answers for an event.
enum {
  TM_OK = 0, TM_FAILURE = -1, TM_PROCEED = -2, TM_CHECK = -3, TM_CHECK_ONE_ROW = -4,
  TM_CHECK_SOME_ROWS = -5, TM_UNSUPPORTED = -6
};

// Severities of a report: 400 and more is shown to the user.
enum { TM_WARNING = 200, TM_ERROR = 300, TM_EMSG = 400 };

// TM error codes; each has a catalog message (tm_error_message) but -27.
enum tm_error_code {
  DM_TM_ERR_GENERAL = -1, DM_TM_ERR_DBI = -2, DM_TM_ERR_MALLOC = -3, DM_TM_ERR_CMD = -4,
  DM_TM_ERR_IN_PROGRESS = -5, DM_TM_ERR_NO_TRANSACTION = -6, DM_TM_ERR_MODE = -7,
  DM_TM_ERR_GEN_SQL = -8, DM_TM_ERR_EXEC_SQL = -9, DM_TM_ERR_ARGS = -10,
  DM_TM_ERR_MODALITY = -11, DM_TM_ERR_NO_CHILD = -12, DM_TM_ERR_NO_PARENT = -13,
  DM_TM_ERR_MAX_DEPTH = -14, DM_TM_ERR_COL_NOT_FOUND = -15, DM_TM_ERR_TV_INVALID = -16,
  DM_TM_ERR_TBLNAME = -17, DM_TM_ERR_PRIMARY_KEY = -18, DM_TM_ERR_BAD_MEMBER = -19,
  DM_TM_ERR_INCOMPLETE_KEY = -20, DM_TM_ERR_ONE_ROW = -21, DM_TM_ERR_SOME_ROWS = -22,
  DM_TM_ERR_WRONG_FORM = -23, DM_TM_ERR_VC_FIELD = -24, DM_TM_ERR_VC_DATE = -25,
  DM_TM_ERR_VC_TYPE = -26, DM_TM_ERR_OUTER_JOIN_TYPE = -27
};

// Message numbers of the transaction manager (database-manager set 13).
enum {
  DM_MAX_DEPTH = 53305, DM_NO_PARENT = 53306, DM_NO_CHILD = 53307, DM_MODALITY_NOT_FOUND = 53308,
  DM_TM_ALREADY = 53376, DM_TM_IN_PROGRESS = 53377, DM_TM_CLOSE_ERROR = 53378,
  DM_TM_BAD_MODE = 53379, DM_TM_BAD_CLOSE_ACTION = 53380, DM_TM_INTERNAL = 53381,
  DM_TM_MODEL_INTERNAL = 53382, DM_TM_NO_ROOT = 53383, DM_TM_NO_TRANSACTION = 53384,
  DM_TM_INITIAL_MODE = 53385, DM_TM_PARENT_NAME = 53386, DM_TM_BAD_MEMBER = 53387,
  DM_TM_FLD_NAM_LEN = 53388, DM_TM_NO_PARENT = 53389, DM_TM_BAD_REQUEST = 53390,
  DM_TM_CANNOT_GEN_SQL = 53391, DM_TM_CANNOT_EXEC_SQL = 53392, DM_TM_DBI_ERROR = 53393,
  DM_TM_DISCARD_ALL = 53394, DM_TM_DISCARD_LATEST = 53395, DM_TM_CALL_ERROR = 53396,
  DM_TM_CALL_TYPE = 53397, DM_TM_HOOK_MODEL = 53398, DM_TM_ROOT_NAME = 53399,
  DM_TM_TV_INVALID = 53400, DM_TM_COL_NOT_FOUND = 53401, DM_TM_BAD_LINK = 53402,
  DM_TM_HOOK_MODEL_ERROR = 53403, DM_TM_ONE_ROW = 53404, DM_TM_SOME_ROWS = 53405,
  DM_TM_GENERAL = 53406, DM_TM_NO_HOOK = 53407, DM_TM_NOSET = 53408, DM_TM_TBLNAME = 53409,
  DM_TM_PRIMARY_KEY = 53410, DM_TM_INCOMPLETE_KEY = 53411, DM_TM_CMD_MODE = 53412,
  DM_TM_NO_SUCH_CMD = 53413, DM_TM_NO_SUCH_SCOPE = 53414, DM_TM_NO_SUCH_TV = 53415,
  DM_TM_EVENT_LOOP = 53416, DM_TM_UNSUPPORTED = 53417, DM_TM_NO_MODEL = 53418,
  DM_TM_SYNCH_SV = 53419, DM_TM_WRONG_FORM = 53420, DM_TM_VC_FIELD = 53421,
  DM_TM_VC_DATE = 53422, DM_TM_VC_TYPE = 53423, DM_TM_BAD_CONTINUE = 53424,
  DM_TM_OJ_UNSUPPORTED = 53425, DM_TM_OJ_ILLEGAL = 53426, DM_TM_CALL_TYPE2 = 53427,
  DM_TM_INVOKED_MSG = 53428, DM_TM_INVOKE_ERROR = 53429
};

// Operations of sm_tm_errorlog.
enum { TM_ERR_KEEP = 1, TM_ERR_SUPPRESS = 2, TM_ERR_FILE = 3, TM_ERR_NEW_COMMAND = 4 };

// Function-name properties of a table view, the requests of sm_tm_handling.
enum {
  DM_SEL_FUNC_NAME = 201, DM_INS_FUNC_NAME = 202, DM_UPD_FUNC_NAME = 203, DM_DEL_FUNC_NAME = 204,
  DM_CONTINUE_FUNC_NAME = 206, DM_SAVE_FUNC_NAME = 207
};

extern "C" {

// ---- start-up ----
int dm_dbi6_init(void);

// ---- reporting (errors.cpp) ----

// Reports to the debugger hook, to the user (severity 400 and more) and to
// the error log; any text may be null.
int sm_tm_error(const char *caller, const char *text, const char *user, int severity);
int sm_tm_msg_error(const char *caller, int message);
int sm_tm_msg_emsg(const char *caller, int message);
int sm_tm_msg_count_error(const char *caller, int message, int count);
// Records a TM code for the running command; returns TM_STATUS.
int sm_tm_command_msgset(const char *caller, int code, int severity, const char *text);
int sm_tm_command_errset(const char *caller, int code);
int sm_tm_command_emsgset(const char *caller, int code);
// The catalog text of a TM code's message, null when there is none.
const char *tm_error_message(int code);
// TM codes from the mixed results of the SQL generator and the style operations.
int sm_tm_sqlgen_check(int value);
int sm_tm_modalities_check(int value);

// ---- the error log (error_log.cpp) ----
int sm_tm_errorlog(int operation, int value, const char *text);
int sm_tm_error_next(void);
int sm_tm_error_severity(int record);
const char *sm_tm_error_caller(int record);
const char *sm_tm_error_text(int record);
const char *sm_tm_error_user_use(int record);

// ---- keys (keys.cpp) ----

// Raw access to every key. A text key is copied into `text` only when it
// fits `size` bytes with its terminator (else -1, the text left empty and
// its length in *number); 0 done, -19 for an unknown key.
int sm_tm_curinfo_get(int key, char *text, int size, int *number);
int sm_tm_curinfo_store(int key, const char *text, int number);
int sm_tm_inquire(int key);
int sm_tm_iset(int key, int value);
char *sm_tm_pinquire(int key);
int sm_tm_pcopy(int key, char *buffer, int limit);
int sm_tm_pset(int key, const char *text);

// ---- transactions and table-view records (transactions.cpp) ----
tm_transaction *sm_tm_get_transaction(const char *text);
tm_transaction *sm_tm_find_transaction(const char *name);
int sm_tm_rm_tvlist(void);
void sm_tm_set_cur_link(void *link);
int sm_tm_set_mode(int mode);
int sm_tm_set_mode_defer(int mode);
int sm_tm_get_model(void);

// ---- events and dispatch (events.cpp, dispatch.cpp, model_helpers.cpp) ----
int sm_tm_trans_model(int event);
int sm_tm_push_model_event(int code);
int sm_tm_pop_model_event(void);
int sm_tm_clear_model_events(void);
int sm_tm_event(const char *name);
char *sm_tm_event_name(int code);
int sm_tm_handling(int request);
int sm_tm_dbi_checker(int event);
int sm_tm_failure_message(int event, const char *caller, const char *text);
int sm_tm_dbms(const char *statement);
int dm_tm_listing_sql(void);

// ---- TM property records (prop_exported.cpp) ----
char *sm_tm_prop_get(int field, int property);
char *sm_tm_prop_get_m(int field, int property, int occurrence);
char *sm_n_tm_prop_get(const char *name, int property);
char *sm_n_tm_prop_get_m(const char *name, int property, int occurrence);
int sm_tm_prop_set(int field, int property, const char *text);
int sm_tm_prop_set_m(int field, int property, int occurrence, const char *text);
int sm_n_tm_prop_set(const char *name, int property, const char *text);
int sm_n_tm_prop_set_m(const char *name, int property, int occurrence, const char *text);

}  // extern "C"
