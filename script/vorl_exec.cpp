// Script statement executor.
#include "script/vorl_exec.h"

#include <cstdio>

#include "script/vorl_error.h"
#include "script/vorl_state.h"

using namespace fw::script;

void vorl_blocks_free(vorl_frame *frame) {}

std::string vorl_value_text(const vorl_value *v) {
  char buf[64];
  if (v->kind & (VV_TEXT | VV_STRING)) return v->payload.s ? v->payload.s : "";
  if (v->kind == VV_DOUBLE) {
    std::snprintf(buf, sizeof buf, "%.15g", v->payload.d);
    return buf;
  }
  if (v->kind == VV_INT || v->kind == VV_BOOL) return std::to_string(v->payload.i);
  return "";
}

extern "C" {
int vorl_execute(vorl_value *result) { return 0; }
int vorl_error(int msgno, const char *text) { return -1; }
int sm_shell(const char *command, int wait) { return 0; }
}
