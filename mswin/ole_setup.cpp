// The driver's COM start, once per process.
#include "mswin/mswin.h"

namespace {
int g_ole_answer = -1;  // ole_setup's answer, -1 before it ran
}  // namespace

extern "C" {

mw_com_init_fn mw_com_init = nullptr;

int ole_setup(void) {
  // OLE is started once: a second OleInitialize would need a second end.
  if (g_ole_answer < 0 || (g_ole_answer == 2 && mw_com_init)) g_ole_answer = mw_com_init ? mw_com_init() : 2;
  return g_ole_answer;
}

int mw_ole_available(void) { return g_ole_answer >= 0 && g_ole_answer != 2 ? 1 : 0; }

}  // extern "C"
