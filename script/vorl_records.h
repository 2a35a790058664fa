// Script records: procedures, statements and the module entries that hold them.
//
// A module is a chain of procedures; the first one is the module's top-level
// code when it has no header. Statements keep their argument text as written
// (expressions stay text and are parsed each time they run), so the records
// here are what compiled module files store.
#pragma once

#include <cstdint>

struct vorl_var;
struct vorl_local_names;
namespace fw::script {
struct CalcProgramCache;
struct StmtPlan;
}

extern "C" {

// Procedure flags: bits 0-7 the return kind.
enum {
  VORL_RET_INT = 0, VORL_RET_DOUBLE = 2, VORL_RET_STRING = 8, VORL_RET_MASK = 0xFF,
  VORL_PROC_DEREF = 0x0800,     // the procedure holds a "deref" statement
  VORL_PROC_COMPILED = 0x1000,  // included from a compiled module
};

struct vorl_stmt {
  vorl_stmt *next;
  int32_t code;        // statement code 1..77 (never renumbered: modules store them)
  int32_t line;        // source line of the statement's first physical line
  int32_t last_colon;  // offset of the last colon in the text, 0 when none
  int32_t colons;      // colons in the text; positive: colon-expand before running
  int32_t length;      // bytes of text
  char *text;          // the argument text, zero-ended (lives in the same block)
  // What earlier runs learnt of the text (its parses, its declarations),
  // freed with the statement; null until the statement first runs.
  fw::script::CalcProgramCache *parses;
  fw::script::StmtPlan *plan;
  // The statement decoded once by the executor: its handler (null until
  // its first run), what the statement loop asks of it (VORL_STMT_*) and
  // the blanks before its text's first word.
  void *handler;
  uint32_t traits;
  int32_t lead;
};

// What the executor's decoding notes of a statement.
enum {
  VORL_STMT_PREPARE = 1,        // the text is expanded or offered to the database interface first
  VORL_STMT_EVALUATES_ONLY = 2, // runs no outside code that could change the number settings
  VORL_STMT_QUICK = 4,          // evaluates only, needs no preparing: the loop may run it the short way
};

struct vorl_proc {
  vorl_proc *next;
  vorl_stmt *statements;
  char *header;         // name and parameter list; null for top-level code
  char *source_module;  // module the procedure came from through "include", else null
  uint32_t flags;       // VORL_RET_* | VORL_PROC_*
  // The numbers its locals take in every frame of it (made when a frame of
  // it first makes a local, freed with it).
  vorl_local_names *local_names;
};

// What a module entry holds for a public or screen module: its procedures and
// the variables its top-level code made.
struct vorl_instance {
  vorl_proc *procs;
  uint8_t filter[32];   // presence bits of the variables' name hashes
  vorl_var *vars;
};

// Module kinds.
enum { VORL_KIND_COMPILED = 1, VORL_KIND_SOURCE = 2 };
// Use word: bits 0-14 count the frames using the module; bit 15 holds it.
enum { VORL_USE_HELD = 0x8000, VORL_USE_COUNT = 0x7FFF };

// An entry of the loaded, public or screen-module list.
struct vorl_module {
  vorl_module *next;
  vorl_proc *procs;          // loaded list: the procedures
  vorl_instance *instance;   // public and screen lists: the instance
  uint16_t use;
  int32_t kind;              // VORL_KIND_*
  char *name;                // public and loaded entries; null for screen modules
};

// Allocation and release of the records (sm_fmalloc; null when memory runs
// out). A new statement counts the colons of its text.
vorl_stmt *vorl_stmt_new(int code, int line, const char *text, int length);
vorl_proc *vorl_proc_new(const char *header, uint32_t flags);
void vorl_proc_free_chain(vorl_proc *procs);
// The procedure's name part: the header before "(" with trailing blanks cut.
// Returns its length (the name starts the header); 0 without a header.
int vorl_proc_name_length(const vorl_proc *proc);

}  // extern "C"
