// Report output (handle type 5): the page accounting between a running
// report and its output device. It knows the page geometry in force,
// collects output objects line by line, prints the page header before the
// first line of a page and the page footer at its end, keeps areas and
// subreports together on one page when asked, and tells the report how much
// height it used. Everything vertical is in twips; areas give heights and
// spaces in hundredths of a line.
//
// Data contexts (handle type 8): snapshots of the fields a footer shows,
// taken after every row and swapped in while the footer prints.
#pragma once

#include "report/engine/components.h"
#include "report/engine/handles.h"
#include "report/output/output_object.h"
#include "report/output/page_setup.h"

struct rw_invocation;
struct rw_stack_node;

extern "C" {

// What the output keeps of its invocation's options.
struct rw_run_options {
  int overwrite;      // 1 given, -1 not
  int append;         // 1: the next output goes on at this one's position
  int closepage;      // 1: end the page open before this output starts
  int warnings;       // 0 showwarnings, 1 nowarnings, -1 neither
  int print;
  int print_to_file;
  int view;
};

// States of an output.
enum { RW_OUT_BODY = 0, RW_OUT_HEADER = 1, RW_OUT_FOOTER = 2 };

// The block of a type-5 handle.
struct rw_output {
  rw_handle instance;       // the started report printing now (type 3)
  rw_handle device;         // the output device (type 2)
  rw_handle line;           // line buffer of body lines being built, or 0
  rw_handle hf_instance;    // the instance owning hf_format
  rw_stack_node *instance_stack;  // saved {instance, hf_instance} of outer reports
  rwd_page_setup page;      // the page in force, in twips
  rw_run_options *run_options;  // owned copy
  int keep_start;           // -1: keep section not started; else its leading space
  int keep_blank;           // blank run inside the keep section
  rw_handle keep_buffer;    // line buffer of a keep-on-page section, or 0
  rw_handle keep_context;   // data context saved when the keep section began, or 0
  int keep_threshold;       // keep sections nested deeper than this are buffered
  rw_stack_node *threshold_stack;  // thresholds of enclosing keep blocks
  rw_component *hf_format;  // the Format whose page header and footer print
  int state;                // RW_OUT_BODY, RW_OUT_HEADER, RW_OUT_FOOTER
  int references;
  int keep_depth;           // open keep-on-page sections
  int countdown_due;        // a countdown marker precedes the next body object
  int running_header_mode;  // lines completed now carry the line-skip mark
  int page_open;            // the page header of this page was printed
  int warned;               // "Page header or footer cannot fit on page." was shown
  int print_after;          // spool the device output when the output closes
  int blank_run;            // blank space since the last object placed in the body
  int body_top;             // the device's position right after the page header
};

// The output for an invocation: a new one, or `output` shared (one more
// reference) when the device allows it; 0 when no device opens.
rw_handle rw_output_open(rw_handle output, rw_invocation *invocation);
// Drops one reference; the last one spools and frees the output.
void rw_output_close(rw_handle output);
// Before a report instance is freed: hands the device's position (with
// `append`) and the page-header Format on to the next output.
void rw_output_handover(rw_handle output);
// Makes the started instance the one printing (0 or 1 for no memory);
// instance 0 pops back to the previous one.
int rw_output_push_instance(rw_handle output, rw_handle instance);
// Recomputes the page in force from the instance and the device.
void rw_output_geometry(rw_handle output);
// The usable page height (0 or less: continuous).
int rw_output_usable_height(rw_handle output);
// The body height; the footer's space before through `footer_space`.
int rw_output_body(rw_handle output, int *footer_space);
// The page footer's height in twips; its space before through `space_before`.
int rw_output_footer_height(rw_handle output, int *space_before);
// Completes a line of `height` twips (the Print action or null): 0 or 1.
int rw_output_step(rw_handle output, int height, rw_component *action);
// Prints the page header or the page footer: 0, or 1 when it failed.
int rw_output_header(rw_handle output);
int rw_output_footer(rw_handle output);
// Places a buffered keep section on the page: 0 or 1.
int rw_output_flush_keep(rw_handle output);
// Ends the page (footer); with only_if_open nothing when no page is open.
int rw_output_end_page(rw_handle output, int only_if_open);
// The end of a report: places a pending keep section, then prints the
// footer when the page's header was printed (never a footer alone).
int rw_output_finish_page(rw_handle output);
// Opens (begin 1) or closes a keep-on-page section or a keep block: 0 or 1.
// Both do nothing while a page header or footer prints.
int rw_output_keep_on_page(rw_handle output, int begin);
int rw_output_keep_block(rw_handle output, int begin);
// Begin and end of a Print area in the body (spaces in hundredths of a line).
int rw_output_area_begin(rw_handle instance, rw_component *action, int space_before);
int rw_output_area_end(rw_handle instance, rw_component *action, int space_after);
// Places an object on the line being built; takes it over. 0 placed or
// dropped, 1 failure.
int rw_output_place(rw_handle output, rwd_output_object *object);
// Completes the current line by `share` hundredths of a line: 0 or 1.
int rw_output_advance(rw_handle instance, rw_component *action, int share);
// Makes sure `height` hundredths of a line fit, ending the page if not.
int rw_output_make_room(rw_handle instance, int height);
// Blank height in twips, as blank lines or as space after: 0 or 1.
int rw_output_blank(rw_handle output, int height, int as_space_after);
// A length text in twips, with the cell height (vertical) or width.
int rw_output_measure(rw_handle output, const char *text, int vertical);
void rw_output_request_countdown(rw_handle output);
void rw_output_running_headers(rw_handle output, int on);
// The device's answer to driver queries 12 to 15 (1002 to 1005).
int rw_output_query(rw_handle output, int code);
// Sends a driver message with a component to the device.
int rw_output_send(rw_handle output, rw_component *component, int message);
rw_handle rw_output_device(rw_handle output);

// Data contexts.
rw_handle rw_context_take(rw_handle instance, rw_component *component);
// Exchanges the snapshot with the fields' texts (and group states); twice
// restores everything.
void rw_context_swap(rw_handle context);
void rw_context_take_back(rw_handle context, rw_handle instance, rw_component *component);
void rw_context_free(rw_handle context);

// What the output needs of the running report (type-3 handles); the report
// instance and execution define these. Areas print onto the output through
// rw_area_print (instance, Print action, area name).
// The Format in force and the instance owning it (the caller's with the
// caller's layout).
rw_component *rw_report_layout(rw_handle instance, rw_handle *owner);
// The page setup in force (lengths in thousandths of their units).
const rwd_page_setup *rw_report_page_setup(rw_handle instance);
rw_handle rw_report_format_handle(rw_handle instance);
rw_handle rw_report_output(rw_handle instance);
rw_handle rw_report_detail(rw_handle instance);
rw_component *rw_report_groups(rw_handle instance);
int rw_report_indent(rw_handle instance);
int rw_report_remaining(rw_handle instance);
void rw_report_consume(rw_handle instance, int height, int in_header_footer);
// Runs one action (page-header and page-footer actions): 0, or non-zero
// when it failed.
int rw_action_execute(rw_handle instance, rw_component *action);

}  // extern "C"
