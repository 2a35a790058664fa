// Guarded calls into COM components. The compiler has no structured
// exception handling of its own, so a vectored exception handler watches
// for faults (access violations, illegal instructions, division by zero ...)
// raised while a guarded call runs on this thread: it turns the faulting
// thread's context into a jump back to the guard, which reports the fault,
// and the engine runs on. Exceptions the component raises on purpose (C++
// exceptions, debugger notices) are left to their own handlers.
#include "bridges/com/com_win32.h"

namespace {

struct Guard {
  Guard *outer;
  void *jump[5];  // __builtin_setjmp's buffer
};

thread_local Guard *g_innermost = nullptr;
PVOID g_handler = nullptr;

bool is_fault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_PRIV_INSTRUCTION:
      return true;
    default:
      return false;
  }
}

// Where a faulting thread resumes: back into the guard it ran under.
[[noreturn]] __attribute__((noinline)) void land(Guard *g) { __builtin_longjmp(g->jump, 1); }

LONG CALLBACK on_exception(EXCEPTION_POINTERS *info) {
  Guard *g = g_innermost;
  if (!g || !is_fault(info->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  CONTEXT *c = info->ContextRecord;
  // A fresh frame below the faulting one, aligned as after a call.
  DWORD64 sp = ((c->Rsp - 1024) & ~static_cast<DWORD64>(15)) - 8;
  c->Rsp = sp;
  c->Rip = reinterpret_cast<DWORD64>(&land);
  c->Rcx = reinterpret_cast<DWORD64>(g);
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

bool com_guard_run(void (*fn)(void *), void *context) {
  if (!g_handler) g_handler = AddVectoredExceptionHandler(1, on_exception);
  Guard g{};
  g.outer = g_innermost;
  if (__builtin_setjmp(g.jump)) {
    g_innermost = g.outer;
    return false;
  }
  g_innermost = &g;
  fn(context);
  g_innermost = g.outer;
  return true;
}
