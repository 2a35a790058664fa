// Executing a started report: the Report, its Formats, Details and
// Instances, and the actions that print areas, run subreports, call
// procedures and functions and end pages. Results travel back as return
// values and as the silent statuses of the error level.
#pragma once

#include <cstdint>

#include "report/engine/components.h"
#include "report/engine/handles.h"

struct rw_stack_node;

extern "C" {

// What a called function answers.
enum {
  SM_RW_ERROR = -1, SM_RW_OK = 0, SM_RW_DIDOUTPUT = 1, SM_RW_SKIP = 2, SM_RW_ENDDETAIL = 3,
  SM_RW_ENDREPORT = 4, SM_RW_ENDRUN = 5
};

// Component indexes of the report events (an Action reports its code).
enum { RW_INDEX_FORMAT = 0, RW_INDEX_REPORT = 1, RW_INDEX_DETAIL = 4, RW_INDEX_INSTANCE = 5 };

void rw_report_execute(rw_handle started, rw_stack_node *arguments);
int rw_format_execute(rw_handle started, rw_component *format);
int rw_detail_execute(rw_handle started, rw_component *detail);
int rw_instance_execute(rw_handle started, rw_component *instance);
// 0 success, non-zero failure (raised through rw_action_status).
int rw_action_execute(rw_handle started, rw_component *action);
// Raises what a non-zero action result means for the action and run mode.
void rw_action_status(rw_handle started, rw_component *action, int result);
int rw_subreport_run(rw_handle started, const char *invocation, rw_component *action);
int rw_call_procedure(const char *name);
int rw_call_function(const char *name);
void rw_component_enter(rw_handle started, rw_component *component, const char *display_name, int index, int slot);
void rw_component_leave(rw_handle started, rw_component *component, int index, int slot);

}  // extern "C"
