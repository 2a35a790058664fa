// Script call frames: one per running procedure, kept as a stack.
#pragma once

#include <cstdint>

#include "script/calc.h"
#include "script/vorl_records.h"
#include "script/vorl_vars.h"

struct vorl_block;

extern "C" {

// Where a frame's procedure came from (the low bits of its mode).
enum {
  VORL_MODE_SAME = 0,          // the calling frame's module
  VORL_MODE_LOADED_CALL = 1,   // loaded for this call, freed when the frame ends
  VORL_MODE_SCREEN = 2,        // the current screen's module
  VORL_MODE_SCREEN_START = 3,  // a screen module's top-level code being started
  VORL_MODE_LOADED_LIST = 5,   // a module of the loaded list
  VORL_MODE_PUBLIC = 8,        // a public module
  VORL_MODE_PUBLIC_START = 9,  // a public module's top-level code being started
  VORL_MODE_OUTSIDE = 0x10,    // the frame counts as outside the script layer
  VORL_MODE_MASK = 0x0F,
};

struct vorl_frame {
  vorl_frame *previous;      // the calling frame, null for the outermost
  int32_t field;             // field context of the call (colon expansion, references)
  int32_t occurrence;        // occurrence context
  uint8_t context_flags;     // the flags value of a hook call (4 when made)
  uint8_t mode;              // VORL_MODE_* | VORL_MODE_OUTSIDE
  uint8_t call_kind;         // installed-function kind of the hook call that made it (0: none)
  vorl_proc *module;         // first procedure of the module holding the procedure
  vorl_proc *proc;           // the procedure being run
  vorl_stmt *stmt;           // the statement being run
  char **argv;               // one block: argc text pointers, then the texts
  int32_t argc;
  uint32_t arg_number_mask;  // bit i: argv[i] is the digits of arg_numbers[i]
  uint32_t arg_pending_mask; // of those, the ones not written yet (frame_arg_text writes them)
  int32_t next_arg;          // parms and deref take the arguments in turn
  int32_t depth;             // brace depth (executor)
  vorl_block *blocks;        // block stack (executor), newest first
  bool exit_request;         // the executor leaves the procedure after this statement
  bool has_retref;           // retref names a target ("retvar")
  calc_ref retref;           // the return reference, found again when written
  double arg_numbers[20];    // numbers of the arguments arg_number_mask marks (not cleared)
  // Names the frame's scope while its locals stay as they are: fresh at the
  // push, renewed whenever a local is made (no two frames share one).
  uint64_t scope_stamp;
  uint8_t local_filter[32];  // presence bits of the locals' name hashes
  vorl_var *locals;
  // The serial of the procedure's numbering (0: none yet); a name's use
  // that keeps the serial and the name's number finds its local here in
  // any frame of the procedure, or an empty slot when it is none now.
  uint64_t local_serial;
  vorl_var *local_slots[VORL_LOCAL_SLOTS];  // the locals by their numbers
  uint8_t *module_filter;    // module variables in scope
  vorl_var **module_vars;
  vorl_module *module_record;  // the public or screen entry whose use this frame holds
  uint8_t own_filter[32];    // module variables of a module loaded for this frame
  vorl_var *own_vars;
  char *module_name;         // name under which the module was found (same block)
  size_t name_room;          // bytes for it in the block (a frame with the standard room is pooled)
  const char *running_text;  // the text the current statement runs with (errors mark it)
};

// The current frame, or null between events.
vorl_frame *vorl_current_frame(void);

}  // extern "C"
