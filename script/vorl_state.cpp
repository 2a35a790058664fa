// The script run time's process-wide state.
#include "script/vorl_state.h"

#include "foundation/hooks/events.h"
#include "foundation/memory.h"
#include "script/calc_programs.h"
#include "script/vorl_call_internal.h"
#include "script/vorl_exec.h"
#include "script/vorl_modules.h"
#include "script/file_io.h"

namespace fw::script {

VorlState g_vorl_state;

void vorl_reset() {
  VorlState &st = vorl_state();
  while (st.frame) frame_pop(st.frame);
  modules_clear();
  globals_clear();
  delete st.args;
  st.args = nullptr;
  st.exit_state = -1;
  st.hook_call_set = false;
  st.loading.clear();
  st.includes.clear();
  st.found = FoundProc{};
  st.frame_count = 0;
  file_io_reset();
  // Comes last because clearing the globals hands variables of the default size back to var_pool,
  // which would otherwise still hold them after the reset.
  vorl_pools_free();
}

void vorl_pools_free() {
  VorlState &st = vorl_state();
  while (vorl_frame *f = st.frame_pool) {
    st.frame_pool = f->previous;
    sm_ffree(f);
  }
  while (char **a = st.arg_pool) {
    // The block's first word links to the next block, so it is read before the block is freed.
    st.arg_pool = reinterpret_cast<char **>(a[0]);
    sm_ffree(a);
  }
  vorl_blocks_pool_free();
  calc_fast_runs_free();
  while (vorl_var *v = st.var_pool) {
    st.var_pool = v->next;
    sm_ffree(v);
  }
  st.frame_pool_count = st.arg_pool_count = st.block_pool_count = st.var_pool_count = 0;
}

void vorl_trace_event(int cls, int sub, const void *object, int value) {
  // Tested here too, because a direct call does not pass through the check in vorl_trace.
  if (exe_event_hook) exe_event_hook(cls, sub, const_cast<void *>(object), value);
}

}  // namespace fw::script

using namespace fw::script;

extern "C" {

vorl_frame *vorl_current_frame(void) { return vorl_state().frame; }

int vorl_exit_state(int value) {
  VorlState &st = vorl_state();
  const int before = st.exit_state;
  // Zero only asks. Another value replaces the state and the old one is returned: after a reset, a
  // call with 1 gives -1 and the next call gives 1.
  if (value) st.exit_state = value;
  return before;
}

}  // extern "C"
