// Verb dispatch: the verb table and the checks every verb passes before its
// handler runs.
#include <cstring>
#include <iterator>

#include "dbms/dbm_state.h"

using namespace fw::dbms;

namespace {

// The 74 verbs, sorted by name (byte order) for dbm_lookup_keyword.
const dbm_keyword kVerbs[] = {
    {"ALIAS", DBM_V_ALIAS},
    {"AUTOCOMMIT", DBM_V_AUTOCOMMIT},
    {"BEGIN", DBM_V_BEGIN},
    {"BINARY", DBM_V_BINARY},
    {"BLOB", DBM_V_BLOB},
    {"BLOB_INFO", DBM_V_BLOB_INFO},
    {"BLOB_READ", DBM_V_BLOB_READ},
    {"BLOB_WRITE", DBM_V_BLOB_WRITE},
    {"BROWSE", DBM_V_BROWSE},
    {"BUFFER_DEFAULT", DBM_V_BUFFER_DEFAULT},
    {"CANCEL", DBM_V_CANCEL},
    {"CATQUERY", DBM_V_CATQUERY},
    {"CHECKPT_INTERVAL", DBM_V_CHECKPT_INTERVAL},
    {"CLOSE", DBM_V_CLOSE},
    {"CLOSE_ALL_CONNECTIONS", DBM_V_CLOSE_ALL_CONNECTIONS},
    {"CLOSE_ALL_TRANSACTIONS", DBM_V_CLOSE_ALL_TRANSACTIONS},
    {"COLUMN_NAMES", DBM_V_COLUMN_NAMES},
    {"COMMIT", DBM_V_COMMIT},
    {"CONNECT", DBM_V_CONNECT},
    {"CONTINUE", DBM_V_CONTINUE},
    {"CONTINUE_BOT", DBM_V_CONTINUE_BOT},
    {"CONTINUE_BOTTOM", DBM_V_CONTINUE_BOTTOM},
    {"CONTINUE_DOWN", DBM_V_CONTINUE_DOWN},
    {"CONTINUE_TOP", DBM_V_CONTINUE_TOP},
    {"CONTINUE_UP", DBM_V_CONTINUE_UP},
    {"COUNT", DBM_V_COUNT},
    {"CREATE_PROC", DBM_V_CREATE_PROC},
    {"CREATE_TRIGGER", DBM_V_CREATE_TRIGGER},
    {"DECLARE", DBM_V_DECLARE},
    {"DESCRIBE", DBM_V_DESCRIBE},
    {"DISCONNECT", DBM_V_DISCONNECT},
    {"DROP_PROC", DBM_V_DROP_PROC},
    {"DROP_TRIGGER", DBM_V_DROP_TRIGGER},
    {"ERROR", DBM_V_ERROR},
    {"ERROR_CONTINUE", DBM_V_ERROR_CONTINUE},
    {"EXEC", DBM_V_EXEC},
    {"EXECUTE", DBM_V_EXECUTE},
    {"FLUSH", DBM_V_FLUSH},
    {"FORMAT", DBM_V_FORMAT},
    {"LOCKLEVEL", DBM_V_LOCKLEVEL},
    {"LOCKTIMEOUT", DBM_V_LOCKTIMEOUT},
    {"LOGOFF", DBM_V_LOGOFF},
    {"LOGON", DBM_V_LOGON},
    {"NEXT", DBM_V_NEXT},
    {"OCCUR", DBM_V_OCCUR},
    {"ONENTRY", DBM_V_ONENTRY},
    {"ONERROR", DBM_V_ONERROR},
    {"ONEXIT", DBM_V_ONEXIT},
    {"PREPARE_COMMIT", DBM_V_PREPARE_COMMIT},
    {"PRINT", DBM_V_PRINT},
    {"PROC", DBM_V_PROC},
    {"QUERY", DBM_V_QUERY},
    {"REDIRECT", DBM_V_REDIRECT},
    {"RETURN", DBM_V_RETURN},
    {"RETVAR", DBM_V_RETVAR},
    {"ROLLBACK", DBM_V_ROLLBACK},
    {"RUN", DBM_V_RUN},
    {"SAVE", DBM_V_SAVE},
    {"SAVEPOINT", DBM_V_SAVEPOINT},
    {"SELECT_ALIASES", DBM_V_SELECT_ALIASES},
    {"SERIAL", DBM_V_SERIAL},
    {"SET", DBM_V_SET},
    {"SET_BUFFER", DBM_V_SET_BUFFER},
    {"SET_NULL", DBM_V_SET_NULL},
    {"SQL", DBM_V_SQL},
    {"START", DBM_V_START},
    {"STORE", DBM_V_STORE},
    {"SUPREPS", DBM_V_SUPREPS},
    {"TRANSACTION", DBM_V_TRANSACTION},
    {"TYPE", DBM_V_TYPE},
    {"UNIQUE", DBM_V_UNIQUE},
    {"UPDATE", DBM_V_UPDATE},
    {"USE", DBM_V_USE},
    {"WARN", DBM_V_WARN},
};
// Fails the build when a row is added or lost by accident. It checks only the length; the name
// order that the lookup depends on has to be kept by hand.
static_assert(std::size(kVerbs) == 74);

// The codes here replace DBM_V_DECLARE in dispatch_verb. That function passes the size of this
// table and of kCloseKinds as a literal 3, so a new kind also means changing those calls.
const dbm_keyword kDeclareKinds[] = {{"CONNECTION", DBM_V_DECLARE_CONNECTION},
                                     {"CURSOR", DBM_V_DECLARE_CURSOR},
                                     {"TRANSACTION", DBM_V_DECLARE_TRANSACTION}};
const dbm_keyword kCloseKinds[] = {{"CONNECTION", DBM_V_CLOSE_CONNECTION},
                                   {"CURSOR", DBM_V_CLOSE_CURSOR},
                                   {"TRANSACTION", DBM_V_CLOSE_TRANSACTION}};

// The two-word codes have no row in kVerbs, so the switch names them before the table is searched.
// An unknown code gives an empty text, not null. The texts live as long as the program.
const char *verb_name(int code) {
  switch (code) {
    case DBM_V_DECLARE_CONNECTION: return "DECLARE CONNECTION";
    case DBM_V_DECLARE_CURSOR: return "DECLARE CURSOR";
    case DBM_V_DECLARE_TRANSACTION: return "DECLARE TRANSACTION";
    case DBM_V_CLOSE_CONNECTION: return "CLOSE CONNECTION";
    case DBM_V_CLOSE_CURSOR: return "CLOSE CURSOR";
    case DBM_V_CLOSE_TRANSACTION: return "CLOSE TRANSACTION";
  }
  for (const dbm_keyword &k : kVerbs)
    if (k.code == code) return k.name;
  return "";
}

// Lists the verbs that dispatch_verb lets through with no current connection; they still need a
// current engine. The handler of a verb that is not listed may use e->cur_conn without testing it,
// as verb_buffer_default does, so a handler must cope with a null connection before its verb is
// added here.
bool runs_without_connection(int verb) {
  switch (verb) {
    case DBM_V_ONERROR: case DBM_V_RETVAR: case DBM_V_RETURN: case DBM_V_ERROR:
    case DBM_V_ERROR_CONTINUE: case DBM_V_WARN: case DBM_V_COUNT: case DBM_V_SERIAL:
    case DBM_V_ONENTRY: case DBM_V_ONEXIT: case DBM_V_DECLARE_CONNECTION:
    case DBM_V_CLOSE_CONNECTION: case DBM_V_CLOSE_ALL_CONNECTIONS:
    case DBM_V_CLOSE_ALL_TRANSACTIONS: case DBM_V_DESCRIBE: case DBM_V_LOGOFF: case DBM_V_LOGON:
      return true;
    default: return false;
  }
}

// Verbs kept for compatibility that no engine runs.
bool refused(int verb) {
  // Tested in run_handler_of, after the support, engine and connection checks. CONNECT without a
  // connection therefore gives DM_NOCONNECTION and gets DM_BAD_CMD only once connected, while
  // LOGON, which needs no connection, gets DM_BAD_CMD at once.
  switch (verb) {
    case DBM_V_LOGON: case DBM_V_LOGOFF: case DBM_V_CONNECT: case DBM_V_PROC:
    case DBM_V_CREATE_PROC: case DBM_V_CREATE_TRIGGER: case DBM_V_DROP_PROC:
    case DBM_V_DROP_TRIGGER: case DBM_V_CHECKPT_INTERVAL: case DBM_V_DISCONNECT:
    case DBM_V_LOCKLEVEL: case DBM_V_LOCKTIMEOUT: case DBM_V_SAVEPOINT: case DBM_V_SET_NULL:
      return true;
    default: return false;
  }
}

// Expects the checks of dispatch_verb to be done: an engine is current, and a live connection too
// unless runs_without_connection lists the verb. The text starts at its first non-blank character.
// SQL, QUERY, RUN, PRINT and BINARY have no case because dispatch_verb handles them itself.
int run_handler_of(int verb, const char *text) {
  if (refused(verb)) return DM_BAD_CMD;
  switch (verb) {
    case DBM_V_ERROR: case DBM_V_WARN: case DBM_V_COUNT: case DBM_V_SERIAL: case DBM_V_RETURN:
    case DBM_V_RETVAR:
      return verb_status_fields(verb, text);
    case DBM_V_ONENTRY: case DBM_V_ONEXIT: case DBM_V_ONERROR: case DBM_V_ERROR_CONTINUE:
      return verb_handler(verb, text);
    case DBM_V_EXECUTE: return verb_execute(text);
    case DBM_V_NEXT: return verb_next(text);
    case DBM_V_CANCEL: case DBM_V_FLUSH: return verb_cancel_flush(verb, text);
    case DBM_V_EXEC: return verb_exec(text);
    case DBM_V_BROWSE: case DBM_V_UPDATE: return verb_browse_update(verb, text);
    case DBM_V_BLOB_INFO: case DBM_V_BLOB_WRITE: return verb_blob_info_write(verb, text);
    case DBM_V_BLOB_READ: return verb_blob_read(text);
    case DBM_V_BUFFER_DEFAULT: return verb_buffer_default(text);
    case DBM_V_DECLARE_CURSOR: return verb_declare_cursor(text);
    case DBM_V_CLOSE_CURSOR: return verb_close_cursor(text);
    case DBM_V_DECLARE_CONNECTION: return verb_declare_connection(text);
    case DBM_V_CLOSE_CONNECTION: return verb_close_connection(text);
    // Text after this verb is dropped, while the matching verb for transactions hands its text on.
    case DBM_V_CLOSE_ALL_CONNECTIONS: return dbm_close_all_connections();
    case DBM_V_USE: return verb_use(text);
    case DBM_V_DECLARE_TRANSACTION: return verb_declare_transaction(text);
    case DBM_V_CLOSE_TRANSACTION: return verb_close_transaction(text);
    case DBM_V_CLOSE_ALL_TRANSACTIONS: return verb_close_all_transactions(text);
    case DBM_V_TRANSACTION: return verb_transaction_name(text);
    case DBM_V_BEGIN: case DBM_V_COMMIT: case DBM_V_SAVE: case DBM_V_ROLLBACK:
    case DBM_V_PREPARE_COMMIT:
      return verb_transaction(verb, text);
    case DBM_V_AUTOCOMMIT: return verb_autocommit(text);
    case DBM_V_DESCRIBE: return verb_describe(text);
    case DBM_V_OCCUR: return verb_occur(text);
    case DBM_V_START: return verb_start(text);
    case DBM_V_SET: return dbm_verb_set(text);
    // The verb code is not passed on, so both spellings reach the handler as the same call; UNIQUE
    // and SUPREPS below work the same way.
    case DBM_V_ALIAS: case DBM_V_SELECT_ALIASES: return verb_alias(text);
    case DBM_V_FORMAT: return verb_format(text);
    case DBM_V_COLUMN_NAMES: return verb_column_names(text);
    case DBM_V_UNIQUE: case DBM_V_SUPREPS: return verb_unique(text);
    case DBM_V_CATQUERY: return verb_catquery(text);
    case DBM_V_REDIRECT: return verb_redirect(text);
    case DBM_V_STORE: return verb_store(text);
    case DBM_V_SET_BUFFER: return verb_set_buffer(text);
    case DBM_V_CONTINUE: case DBM_V_CONTINUE_DOWN: case DBM_V_CONTINUE_UP: case DBM_V_CONTINUE_TOP:
    case DBM_V_CONTINUE_BOTTOM: case DBM_V_CONTINUE_BOT:
      return verb_continue(verb, text);
    case DBM_V_BLOB: return verb_blob(text);
    case DBM_V_TYPE: return verb_type(text);
    // A verb that gets a row in kVerbs but no case here ends as a bad command.
    default:
      return DM_BAD_CMD;
  }
}

}  // namespace

namespace fw::dbms {

// Resolves the text to one verb code in up to two lookups, then tests from the general to the
// particular: known verb, supported verb, engine, connection, logged on. The first test that fails
// decides the error code, so changing the order changes what callers see.
int dispatch_verb(const char *text) {
  State &s = state();
  const char *p = text;
  // A negative result is not an error yet, because a statement may consist of a prefix alone; that
  // case is handled below.
  int verb = dbm_lookup_keyword(&p, kVerbs, int(std::size(kVerbs)));
  // Set before the kind is read, since run_sql takes this name and the DM_NO_NAME return leaves
  // with it.
  s.verb_name = verb >= 0 ? verb_name(verb) : "";
  if (verb == DBM_V_DECLARE) {
    // The kind may stand before or after the name. "DECLARE CURSOR c1" matches here; "DECLARE c1
    // CURSOR" fails here, has c1 read as the name and matches on the second try. Both end with the
    // same code and the same object_name.
    int kind = dbm_lookup_keyword(&p, kDeclareKinds, 3);
    // The name is kept in the state because the handlers are given only the text that follows;
    // verb_declare_cursor picks it up there.
    if (dbm_read_name(&p, s.object_name) == 0) return DM_NO_NAME;
    if (kind < 0) kind = dbm_lookup_keyword(&p, kDeclareKinds, 3);
    if (kind >= 0) verb = kind;
  } else if (verb == DBM_V_CLOSE) {
    // With no known kind the code stays DBM_V_CLOSE, which is refused below.
    int kind = dbm_lookup_keyword(&p, kCloseKinds, 3);
    if (kind >= 0) verb = kind;
  } else if (verb == DBM_V_SQL || verb == DBM_V_QUERY || verb == DBM_V_RUN) {
    // The last argument tells the three apart: 0 for SQL, 1 for QUERY, 2 for RUN. These verbs
    // leave here, so neither the onentry_handling call nor the checks below apply to them.
    return run_sql(p, s.verb_name, verb == DBM_V_SQL ? 0 : verb == DBM_V_QUERY ? 1 : 2);
  }
  // Set again because DECLARE and CLOSE may have become two-word codes by now.
  s.verb_name = verb >= 0 ? verb_name(verb) : "";
  // Called before the checks, so it also happens for statements that then fail, for instance with
  // DM_NODATABASE.
  onentry_handling();

  // Skipping blanks lets the handlers test for a missing argument by looking at the first
  // character alone.
  const char *rest = p;
  while (*rest == ' ' || *rest == '\t') ++rest;
  // A prefix with nothing after it is a statement of its own: the engine's current connection
  // becomes its default connection. With no current engine nothing is stored, and the result is
  // still 0.
  if (verb < 0 && *rest == '\0') {
    if (!(s.prefix_flags & PREFIX_ENGINE_OR_CONNECTION)) return DM_BAD_CMD;
    dbm_engine *e = s.current;
    s.stmt_engine = e;
    if (e) e->default_conn = e->cur_conn;
    registration_reset();
    // There is no verb to report, so the prefix keyword serves as the name.
    s.verb_name = s.prefix_keyword == PREFIX_KW_ENGINE ? "ENGINE" : "CONNECTION";
    return 0;
  }
  // A code that is still plain DECLARE or CLOSE means that no kind keyword was found.
  if (verb < 0 || verb == DBM_V_DECLARE || verb == DBM_V_CLOSE) return DM_BAD_CMD;
  if (!dbm_verb_supported(verb)) return DM_NOTSUPPORTED;
  // PRINT and BINARY are served before the engine test, so they work with no engine and no
  // connection, though they must pass the support test.
  if (verb == DBM_V_PRINT) {
    s.ui.print_file(rest);
    return 0;
  }
  if (verb == DBM_V_BINARY) return verb_binary(rest);
  dbm_engine *e = s.current;
  if (!e) return DM_NODATABASE;
  if (!runs_without_connection(verb)) {
    // No connection at all and a connection that is not connected give different errors.
    if (!e->cur_conn) return DM_NOCONNECTION;
    if (!(e->cur_conn->flags & DBM_CONN_CONNECTED)) return DM_NOTLOGGEDON;
  }
  return run_handler_of(verb, rest);
}

}  // namespace fw::dbms
