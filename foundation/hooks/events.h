// The event hook: the engine's parts report events (class, subtype, object,
// value) to it; the trace takes its place while it records. The slot lives
// below its callers and the trace; the executive owns what is installed.
#pragma once

extern "C" {

// Event classes (the first argument) and, where the engine raises them, the
// subtypes of a class.
enum {
  EXE_EV_SCREEN = 1,      // 0 entry (object: name), else exit
  EXE_EV_LDB = 2,         // local data blocks, subtypes below
  EXE_EV_CTRL = 3,        // control strings: 0 start (object: text), else end
  EXE_EV_SCRIPT = 4,      // the script language
  EXE_EV_REPORT = 5,      // the report writer, subtypes 0-7
  EXE_EV_KEY = 6,         // 0 a key was read (value: the key)
  EXE_EV_FIELD = 7,       // fields (object: the element)
  EXE_EV_GROUP = 8,       // groups (object: the group)
  EXE_EV_FUNCTION = 9,    // installed functions, subtypes below
  EXE_EV_DBI = 10,        // the database interface
  EXE_EV_TM = 11,         // the transaction manager
  EXE_EV_GRID = 12,       // grids (object: the grid's name)
  EXE_EV_JAVA = 13,       // Java
};
enum { EXE_EV_LDB_ALLGET = 0, EXE_EV_LDB_INIT = 5, EXE_EV_LDB_STORE = 9 };
enum {
  EXE_EV_SCRIPT_SCREEN = 0,        // (screen edits) a screen's module is compiled
  EXE_EV_SCRIPT_FIELD = 1,         // (field edits) a field's module is compiled
  EXE_EV_SCRIPT_SOURCE = 2,        // (path) a source file was compiled
  EXE_EV_SCRIPT_COMPILED = 3,      // (name) a compiled module was read
  EXE_EV_SCRIPT_GROUP = 4,         // (field) a grid's or group's module is compiled
  EXE_EV_SCRIPT_PROC_START = 10,   // (procedure's name) a procedure starts
  EXE_EV_SCRIPT_PROC_END = 11,     // it ended
  EXE_EV_SCRIPT_STATEMENT = 12,    // (exe_ev_statement, line) a statement runs
  EXE_EV_SCRIPT_CALL = 13,         // (call text) a call is looked up
  EXE_EV_SCRIPT_SCREEN_CALL = 20,  // (screen's name) a procedure of its module is called
  EXE_EV_SCRIPT_FIELD_CALL = 21,   // (argument block, field number) a field module's hook call
  EXE_EV_SCRIPT_MODULE = 23,       // (name, 1 compiled or 2 source) the module in use
  EXE_EV_SCRIPT_GROUP_CALL = 24,   // (field) a grid's or group's hook call
};
enum {
  EXE_EV_FIELD_CALC = 3,       // (element) its calculation runs
};
enum {
  EXE_EV_FUNCTION_CALL = 0,    // (exe_ev_call) a call is about to be made
  EXE_EV_FUNCTION_START = 3,   // (name, argument) it starts
  EXE_EV_FUNCTION_END = 4,     // (exe_ev_call) it ended
  EXE_EV_FUNCTION_RESULT = 5,  // (exe_ev_result) what it gave
  EXE_EV_FUNCTION_ARGS = 6,    // (exe_ev_arg list, the last one flagged) its arguments
};

// What the EXE_EV_FUNCTION events carry: the hook reads these, whoever calls.
struct reg_func_entry;
typedef struct exe_ev_call {
  int kind;                    // the call kind: the installed-function list or hook kind
  struct reg_func_entry *row;  // the function called
  int arg;
  void *data;
} exe_ev_call;
enum { EXE_EV_ARG_TEXT = 0, EXE_EV_ARG_INT = 1, EXE_EV_ARG_LAST = 2 };  // exe_ev_arg.type, LAST added
typedef struct exe_ev_arg {
  const char *text;  // EXE_EV_ARG_TEXT
  int value;         // EXE_EV_ARG_INT
  int type;
} exe_ev_arg;
enum { EXE_EV_RESULT_INT = 0, EXE_EV_RESULT_DOUBLE = 1, EXE_EV_RESULT_TEXT = 2 };
typedef struct exe_ev_result {
  int type;  // EXE_EV_RESULT_*
  int i;
  double d;
  const char *text;
} exe_ev_result;

// What EXE_EV_SCRIPT_STATEMENT carries.
typedef struct exe_ev_statement {
  const char *text;  // the statement's text
  int line;          // its source line
  int kind;          // the call kind of the procedure's frame (0: a plain call)
} exe_ev_statement;

// What EXE_EV_JAVA carries: subtype 0 a call of a native (an array of cells,
// the first with the name; value: the argument count), 1 its result (one
// cell, or none with kind 32), 2 a Java event handler is called and 3 it
// returned (jvm_event_trace).
enum { JVM_TRACE_STRING = 0, JVM_TRACE_INT = 1, JVM_TRACE_DOUBLE = 4, JVM_TRACE_OBJECT = 8, JVM_TRACE_BOOL = 16,
       JVM_TRACE_NONE = 32 };
typedef struct jvm_trace_cell {
  double d;
  const char *name;  // the first cell of a call
  const char *s;
  int i;             // also object ids and booleans
  int kind;          // JVM_TRACE_*
} jvm_trace_cell;
typedef struct jvm_event_trace {
  int code;             // the event's code
  const char *event;    // its name ("grid validation")
  const char *object;   // the engine object's name, or null
  int arg;              // the screen events' int
  const char *tag;      // the handler's tag text, or null
  int result;           // subtype 3: the handler's answer (0 without one)
} jvm_event_trace;

// Subtypes of EXE_EV_DBI (object: the statement text, or the message text
// of an error or warning).
enum { DM_DBG_ENTER = 1, DM_DBG_ERROR = 2, DM_DBG_EXIT = 3, DM_DBG_WARNING = 4 };

typedef int (*exe_event_fn)(int cls, int subtype, void *object, int value);
extern exe_event_fn exe_event_hook;
// Installs an event hook and returns the previous one; while the trace is
// installed the new hook is the one the trace passes events on to.
exe_event_fn exe_set_event_hook(exe_event_fn fn);
}
