// The script run time's process-wide state: one record, one reset.
#pragma once
#include <cstdio>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/hooks/events.h"
#include "script/vorl_frame.h"
#include "script/vorl_records.h"
#include "script/vorl_vars.h"

namespace fw::script {

constexpr int kArgBufferSize = 2048;   // all argument texts with their terminators
constexpr int kMaxArgs = 20;
constexpr int kGlobalBuckets = 512;
constexpr int kMaxIncludeDepth = 9;    // modules read inside one another
// Calls nest through the C stack (statement, expression, call, statement ...):
// a runaway recursion ends in a script error at this many frames.
constexpr int kMaxFrames = 200;

// What the procedure lookup found for the call being made.
struct FoundProc {
  vorl_proc *proc = nullptr;        // the procedure to run
  vorl_proc *module = nullptr;      // first procedure of its module
  vorl_module *entry = nullptr;     // public, screen or loaded entry (use counted by the frame)
  int mode = 0;                     // VORL_MODE_* of the new frame
  std::string module_name;          // name under which the module was found
  const char *name_view = nullptr;  // that name, when set instead (valid until the frame is pushed)
  const char *args = nullptr;       // the call's argument text (after the name)
};

// An include statement waiting for its module while a module is read.
struct PendingInclude {
  vorl_proc *proc;        // the including procedure
  vorl_stmt *stmt;        // the include statement
  std::string name;       // the module it names
};

// One argument set: the shared buffer and its offset table.
struct ArgBuffer {
  char text[kArgBufferSize];
  int offsets[kMaxArgs + 1];
  int count;
  // Arguments given as integral numbers: bit i set when argument i's text is
  // the digits of numbers[i] (a parameter then keeps the number beside them).
  uint32_t number_mask;
  uint32_t pending_mask;  // of those, the ones whose digits are not written yet
  double numbers[kMaxArgs];
};

// Plain text files scripts open by handle (file_io.cpp).
struct FileIo {
  std::FILE *handles[64] = {};  // open streams by handle; null: free
  int last_error = 0;           // the code of the last failing call
  char line[256] = {};          // what sm_fio_gets returned last
};

struct VorlState {
  vorl_frame *frame = nullptr;       // the current frame, top of the call stack
  uint64_t var_generation = 1;       // raised whenever a module's or the global variables change or a
                                     // frame's scope does (a name found in a frame's scope is found there
                                     // again until then or until the frame's scope_stamp moves)
  uint64_t scope_counter = 0;        // the last frame scope stamp given out
  uint64_t scope = 0;                // the current frame's scope stamp (0: no frame); vorl_set_frame
  uint64_t local_names_counter = 0;  // the last serial given to a procedure's numbering of locals
  uint64_t name_generation = 1;      // raised whenever a module list, a screen's module or an installed-
                                     // function list changes (a call finds the same procedure until then)
  int frame_count = 0;               // frames on the stack
  ArgBuffer *args = nullptr;         // the argument buffer, made on first use
  vorl_module *loaded = nullptr;     // modules named with sm_vorlload
  vorl_module *publics = nullptr;    // public modules, newest first
  vorl_module *screens = nullptr;    // screen-module entries
  vorl_var *globals[kGlobalBuckets] = {};   // global variables by hash bucket
  uint8_t global_filter[kGlobalBuckets] = {};  // presence bits of global name hashes
  int exit_state = -1;               // application-exit request (positive: exit)
  intptr_t hook_call[4] = {};        // field, text, occurrence, flags of the hook call running
  bool hook_call_set = false;        // hook_call holds a call
  std::vector<std::string> loading;  // names of the modules being read, innermost last
  std::vector<PendingInclude> includes;  // includes of the modules being read
  FoundProc found;                   // result of the last procedure lookup
  std::string string_result;         // sm_svorlcall's last text
  FileIo files;                      // the scripts' file handles
  // Storage kept for reuse, so that calls and loops allocate nothing once
  // warm (each pool bounded; vorl_reset frees them):
  vorl_frame *frame_pool = nullptr;  // ended frames, linked by `previous`
  int frame_pool_count = 0;
  char **arg_pool = nullptr;         // argument blocks, linked through their first word
  int arg_pool_count = 0;
  vorl_block *block_pool = nullptr;  // block nodes, linked by `next`
  int block_pool_count = 0;
  vorl_var *var_pool = nullptr;      // variables of the default size, linked by `next`
  int var_pool_count = 0;
};

constexpr int kPoolFrames = 32;      // pools keep at most this many of each
constexpr int kPoolBlocks = 64;
constexpr int kPoolVars = 64;
constexpr size_t kFrameNameRoom = 63;  // module name a pooled frame holds
static_assert(sizeof(vorl_frame::arg_numbers) == sizeof(double) * kMaxArgs);
constexpr size_t kArgBlockSize = sizeof(char *) * kMaxArgs + kArgBufferSize;

// The one state object; reached through vorl_state() (inline: the executor
// asks for it at every statement).
extern VorlState g_vorl_state;
inline VorlState &vorl_state() { return g_vorl_state; }
// The current frame's scope stamp (0 without a frame) and a fresh one.
inline uint64_t vorl_scope_stamp() { return g_vorl_state.scope; }
inline uint64_t vorl_new_scope_stamp() { return ++g_vorl_state.scope_counter; }
// Makes a frame (or none) the current one.
inline void vorl_set_frame(vorl_frame *f) {
  g_vorl_state.frame = f;
  g_vorl_state.scope = f ? f->scope_stamp : 0;
}
// The local of a number in the current frame, when the frame's numbering
// has the serial and the frame holds a local of that number now; else null.
inline vorl_var *vorl_numbered_local(uint64_t serial, int number) {
  const vorl_frame *f = g_vorl_state.frame;
  if (!f || f->local_serial != serial || number < 0 || (f->mode & VORL_MODE_OUTSIDE)) return nullptr;
  return f->local_slots[number];
}
// The variable a name reaches in the current frame (its locals, then its
// module variables), or null; what it reached before when that still holds.
inline vorl_var *frame_name_var(FrameName &c, const char *name, size_t length, int hash) {
  const VorlState &st = g_vorl_state;
  if (c.stamp == st.scope && c.generation == st.var_generation) return c.var;
  const vorl_frame *f = st.frame;
  if (f && c.serial && f->local_serial == c.serial && !(f->mode & VORL_MODE_OUTSIDE)) {
    vorl_var *v = c.local >= 0 ? f->local_slots[c.local] : nullptr;
    const bool none = c.local >= 0 || (f->proc && f->proc->local_names && f->proc->local_names->count == c.count);
    if (v || (none && c.outer_known && c.outer_generation == st.var_generation && c.outer_vars == f->module_vars)) {
      c.var = v ? v : c.outer_var;
      c.stamp = f->scope_stamp;
      c.generation = st.var_generation;
      return c.var;
    }
  }
  return frame_name_found(c, name, length, hash);
}
// Ends every frame, unloads every module, clears the globals and forgets the
// exit state (tests).
void vorl_reset();
// Frees the kept frames, argument blocks, block nodes and variables.
void vorl_pools_free();
// What a call name reaches may have changed (modules, installed functions).
inline void vorl_names_changed() { ++g_vorl_state.name_generation; }

// The event hook, class 4 (script) or 9 (function), when one is installed
// (its arguments are not even computed without one).
void vorl_trace_event(int cls, int sub, const void *object, int value);
inline void vorl_trace(int cls, int sub, const void *object, int value) {
  if (exe_event_hook) [[unlikely]] vorl_trace_event(cls, sub, object, value);
}

}  // namespace fw::script
