// Report instances (handle type 3): a running report ties its format screen
// to its report output and carries what the executing components share,
// and the report arguments that fill the Report's parameter fields.
#pragma once

#include <cstdint>

#include "report/engine/components.h"
#include "report/engine/handles.h"
#include "report/output/page_setup.h"

struct rw_stack_node;

extern "C" {

// Run modes: how the report was started.
enum { RW_MODE_BROWSER = 0, RW_MODE_RWRUN = 5, RW_MODE_RUNREPORT = 6 };

// Bits of rw_report_instance::flags (subreports only).
enum { RW_RPT_CALLER_LAYOUT = 0x1, RW_RPT_CALLER_GROUPS = 0x2 };

// The block of a type-3 handle. A started copy is made per Report run and
// points back to the origin made by rw_report_new.
struct rw_report_instance {
  rw_component *root;        // first Report of the format's chain
  rw_component *report;      // the Report being run; null until started
  rw_component *format;      // the Format in force
  rw_component *groups;      // head of the Group chain in force
  rw_component *own_groups;  // the current Detail's own first Group
  rwd_page_setup page_setup; // of the current Format; its web data is the instance's
  int mode;                  // RW_MODE_*
  uint32_t keep_flags;       // keep-together requests in force
  uint32_t flags;            // RW_RPT_*
  int did_output;            // something was placed since it was last asked
  int structure;             // the driver wants the component structure
  char *saved_rwoptions;     // mode 5: RWOPTIONS as it was before the start (owned)
  int remaining;             // twips still allowed; -1 unlimited, 0 used up
  int indent;                // twips, callers' indents included
  rw_stack_node *formats;    // format handles opened by this origin (owned by the origin)
  rw_handle origin;
  rw_handle parent;          // the calling report's started instance; 0 top-level
  rw_handle format_handle;   // the open report format screen
  rw_handle output;          // the report output (type 5)
  rw_handle detail;          // the Detail being run (type 4); 0 between Details
};

// Argument lists: owned texts in argument order.
rw_stack_node *rw_arguments_parse(const char *text);
void rw_arguments_free(rw_stack_node *list);
// 0, or 1 after "Parameter destination field not found.".
int rw_arguments_assign(rw_stack_node *list, rw_component *parameters);

rw_handle rw_report_new(const char *file_name, int mode, int select_open_format, rw_handle parent, rw_handle output);
rw_handle rw_report_start(rw_handle instance, const char *report_name);
// As rw_report_start, the started copy printing on `output` (0: the
// instance's own), for a subreport of the running file.
rw_handle rw_report_start_on(rw_handle instance, const char *report_name, rw_handle output);
void rw_report_end(rw_handle started);
void rw_report_free(rw_handle instance);
int rw_report_apply_format(rw_handle started, rw_component *format);
void rw_report_set_groups(rw_handle started, rw_component *first_group);
// Drops the Groups this instance appended to its parent's chain.
void rw_report_detach_groups(rw_handle started);
void rw_report_inherit_flags(rw_handle started, uint32_t action_flags);
void rw_report_set_space(rw_handle started, const char *indent, const char *reserve);
void rw_report_consume(rw_handle started, int height, int in_header_footer);
int rw_report_keep(rw_handle started, uint32_t bits, int on);
// The Format in force and, through *owner, the instance it belongs to.
rw_component *rw_report_layout(rw_handle instance, rw_handle *owner);
// The page setup in force (the caller's with RW_RPT_CALLER_LAYOUT); null for
// a bad handle.
const rwd_page_setup *rw_report_page_setup(rw_handle instance);

rw_component *rw_report_current(rw_handle instance);
rw_handle rw_report_output(rw_handle instance);
rw_handle rw_report_format_handle(rw_handle instance);
rw_handle rw_report_parent(rw_handle instance);
rw_handle rw_report_detail(rw_handle instance);
rw_component *rw_report_groups(rw_handle instance);
rw_component *rw_report_own_groups(rw_handle instance);
int rw_report_mode(rw_handle instance);
int rw_report_remaining(rw_handle instance);
int rw_report_indent(rw_handle instance);
uint32_t rw_report_flags(rw_handle instance);
void rw_report_set_parent(rw_handle instance, rw_handle parent);
void rw_report_set_detail(rw_handle instance, rw_handle detail);
// did_output, cleared unless `keep`.
int rw_report_did_output(rw_handle instance, int keep);

// 1 when this instance or one of its callers runs a format of that name.
int rw_report_format_in_chain(rw_handle instance, const char *screen_name);
// The Report of that name in the sibling chain; the first for no name.
rw_component *rw_find_report(const char *name, rw_component *first);
// Sends a driver message with the component to the output's device.
int rw_report_notify(rw_handle instance, rw_component *component, int message);

}  // extern "C"
