// Running reports: the entries of the runreport and rwrun statements, of
// sm_rw_runreport and of the report browser, the common runner, the local
// run from output open to close, and the remote run's hand-over.
#pragma once

#include "report/engine/invocation.h"

extern "C" {

// What a remote run hands the three-tier service (request 121).
struct rw_remote_request {
  const char *service;     // the invocation's service, or "sm_run_report"
  const char *invocation;  // the first word
  const char *device_options;
  const char *layout_options;
  int async;
};
enum { RW_REMOTE_REQUEST = 121 };
// The three-tier service hook (fw::report::state().runner.remote_hook);
// nothing in this system installs one.
typedef int (*rw_remote_hook_fn)(int request, void *data);

int sm_rw_runreport(const char *invocation);
int rw_run_rwrun(const char *invocation);
int rw_run_from_browser(const char *invocation);
int rw_run_invocation(int mode, const char *invocation, int select_open_format);
// 0 success, 2 failure.
int rw_run_local(rw_invocation *record, int mode, int select_open_format);
// 0 handed over, 2 no service.
int rw_run_remote(rw_invocation *record);
// The warning threshold now in force.
int rw_apply_warnings(const rw_invocation *record);

}  // extern "C"
