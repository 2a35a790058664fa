// Executing a started report: the Report assigns its arguments and runs
// its Formats; a Format runs its Details and Instances; an Instance runs
// its actions once; an action prints an area, runs a subreport, calls a
// procedure or function or ends the page. What a call answers becomes a
// silent status of the error level that the enclosing components consume.
#include "report/engine/rw_execute.h"

#include <cstring>
#include <string>

#include "executive/colon_expansion.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/report_events.h"
#include "foundation/memory.h"
#include "report/engine/current_screen.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/host_services.h"
#include "report/engine/invocation.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_detail.h"
#include "report/engine/rw_instance.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_runner.h"
#include "report/output/drivers.h"
#include "report/report_state.h"
#include "script/registry.h"
#include "script/value.h"
#include "script/vorl_call.h"

namespace {

// Sub-operations of the report events a component's run sends.
enum { RW_EV_OBJECT_BEGIN = 6, RW_EV_OBJECT_END = 7 };

int code_of(rw_component *action) { return action ? action->ints[0] : 0; }

// The type text for the begin event. A Detail component is told apart by its subtype and an action
// by its code; a kind not listed gives an empty string.
const char *type_name(rw_component *c) {
  switch (c->kind) {
    case RWC_REPORT: return "Report";
    case RWC_FORMAT: return "Format";
    case RWC_DETAIL: return c->ints[0] == RWD_SUBTYPE_DETAIL ? "Detail" : "Instance";
    case RWC_GROUP: return "Group";
    case RWC_NAME: return "Parameter";
    case RWC_ACTION:
      switch (code_of(c)) {
        case RWA_PRINT: return "Print";
        case RWA_SUBREPORT: return "Subreport";
        case RWA_CALL_VAR:
        case RWA_CALL_FUNC: return "Call";
        case RWA_END_PAGE: return "End Page";
        default: return "Action";
      }
  }
  return "";
}

// Message number 0 marks a status without a text of its own: it only sets how far up the run
// should unwind.
void raise_status(int severity) { rw_raise(RW_CODE(severity, RW_CTX_GENERAL, 0)); }

// The number a call answered: integers and booleans as they are, doubles
// cut; anything else 0.
int int_result(const vorl_value &v) {
  if (v.kind == VV_INT || v.kind == VV_BOOL) return v.payload.i;
  // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (v.kind == VV_DOUBLE) return static_cast<int>(v.payload.d);
  return 0;
}

// The name at the head of a call text.
std::string call_name(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  // "  total(3)" gives "total"; a text that starts with a parenthesis gives an empty name, which
  // rw_call_function does not look up.
  size_t n = std::strcspn(text, " \t(");
  return std::string(text, n);
}

// The target of an action with its colons expanded. A value goes into a
// call or a subreport invocation as one literal (a quoted word), so that it
// can name a procedure's argument or a report but never add code, options
// or arguments. 0, or -1 after the expansion error was raised.
int expand_target(rw_component *action, char **expanded) {
  *expanded = nullptr;
  const char *target = rw_prop_get_str(action, RWP_ACTION_STRING);
  // Success with expanded still null tells the caller to use the action's string as it stands.
  if (!(action->flags & RWC_ACTION_COLON) || !target) return 0;
  const int code = code_of(action);
  if (code != RWA_CALL_VAR && code != RWA_CALL_FUNC && code != RWA_SUBREPORT) return rw_colon_expand(expanded, target);
  return rw_colon_expand_mode(expanded, target, EDIT_COLON_LITERAL);
}

// A subreport goes into a keep-on-page section when it asks to be kept or
// reserves lines, else into a keep block.
bool keeps_on_page(rw_component *action) {
  // The reserve text is only tested for being non-empty, so even "0" selects the section.
  const char *reserve = rw_prop_get_str(action, RWP_ACTION_RESERVE_LINES);
  return rw_prop_get_int(action, RWP_ACTION_KEEP_ON_PAGE) || (reserve && *reserve);
}

// A value expanded into a Subreport target is one quoted word, so it adds
// no option; it must not add arguments either, as a name with blanks or
// parentheses would (the rest of a first word is its argument text). Such
// a name is no report's.
bool named_as_written(rw_component *action, const rw_invocation &record) {
  // For example, a target ":r" whose value brings argument text is refused, while "monthly(:m)"
  // passes because its parenthesis was written in the action itself.
  if (!action || !(action->flags & RWC_ACTION_COLON) || !record.argument_text) return true;
  const char *target = rw_prop_get_str(action, RWP_ACTION_STRING);
  if (target && std::strchr(target, '(')) return true;
  rw_set_error_context(RW_SLOT_EXTRA, record.first_word);
  rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_NO_REPORT));
  return false;
}

// Runs the subreport inside its section or block. Once that is opened it is closed whatever the
// run returned, and with the same call that opened it; a failure at any of the three steps becomes
// 4.
int subreport(rw_handle started, rw_component *action, const char *target) {
  rw_handle output = rw_report_output(started);
  const bool section = keeps_on_page(action);
  if ((section ? rw_output_keep_on_page(output, 1) : rw_output_keep_block(output, 1)) != 0) return 4;
  const int rc = rw_subreport_run(started, target, action);
  const int closed = section ? rw_output_keep_on_page(output, 0) : rw_output_keep_block(output, 0);
  return rc != 0 || closed != 0 ? 4 : 0;
}

}  // namespace

extern "C" {

// Each call needs a matching rw_component_leave with the same index and slot, which undoes these
// steps in reverse order. The event record lives on the stack, so a hook may use it only during
// the call.
void rw_component_enter(rw_handle started, rw_component *c, const char *display_name, int index, int slot) {
  rw_set_error_context(slot, c);
  if (exe_event_hook) {
    exe_ev_report_object record{c, display_name && *display_name ? display_name : "<Unnamed>", index,
                                type_name(c)};
    exe_event_hook(EXE_EV_REPORT, RW_EV_OBJECT_BEGIN, &record, index);
  }
  if (rw_xml_node_of(c)) rw_report_notify(started, c, RWD_MSG_ELEMENT_START);
}

void rw_component_leave(rw_handle started, rw_component *c, int index, int slot) {
  if (rw_xml_node_of(c)) rw_report_notify(started, c, RWD_MSG_ELEMENT_END);
  if (exe_event_hook) exe_event_hook(EXE_EV_REPORT, RW_EV_OBJECT_END, c, index);
  rw_set_error_context(slot, nullptr);
}

// Runs the Formats in order until one fails or leaves an error level. If the arguments cannot be
// assigned, no Format runs, but the enter and leave calls still pair up.
void rw_report_execute(rw_handle started, rw_stack_node *arguments) {
  rw_component *report = rw_report_current(started);
  if (!report) return;
  rw_component_enter(started, report, report->name, RW_INDEX_REPORT, RW_SLOT_REPORT);
  if (rw_arguments_assign(arguments, report->lists[RWL_PARAMS]) == 0) {
    for (rw_component *f = report->lists[RWL_FORMATS]; f; f = f->next) {
      if (rw_report_apply_format(started, f) != 0) break;
      if (rw_format_execute(started, f) != 0 || rw_error_level() != 0) break;
    }
  }
  const int level = rw_error_level();
  // These two levels end just this report, so they stop here and a calling report goes on. Other
  // levels, such as the end of the run, are left for the caller to see.
  if (level == RW_SEV_CANCEL || level == RW_SEV_END_REPORT) rw_reset_error_level();
  rw_component_leave(started, report, RW_INDEX_REPORT, RW_SLOT_REPORT);
}

// Stops at the first Detail or Instance with a non-zero result and passes that result up. Statuses
// that end only one of them have been consumed before they get here.
int rw_format_execute(rw_handle started, rw_component *format) {
  rw_component_enter(started, format, format->name, RW_INDEX_FORMAT, RW_SLOT_COMPONENT);
  int result = 0;
  for (rw_component *d = format->lists[RWL_DETAILS]; d && result == 0; d = d->next) {
    if (d->kind != RWC_DETAIL) continue;
    if (d->ints[0] == RWD_SUBTYPE_DETAIL) {
      result = rw_detail_execute(started, d);
    } else if (d->ints[0] == RWD_SUBTYPE_INSTANCE) {
      result = rw_instance_execute(started, d);
    }
  }
  rw_component_leave(started, format, RW_INDEX_FORMAT, RW_SLOT_COMPONENT);
  return result;
}

int rw_detail_execute(rw_handle started, rw_component *detail) {
  rw_component_enter(started, detail, detail->name, RW_INDEX_DETAIL, RW_SLOT_COMPONENT);
  const rw_handle rows = rw_detail_open(started, detail);
  if (rows) {
    // The open Detail and its Groups are registered before any action runs: the group calls
    // receive only the report handle, and a subreport's rw_detail_open reads its starting row
    // count through the caller's Detail.
    rw_report_set_detail(started, rows);
    rw_report_set_groups(started, detail->lists[RWL_GROUPS]);
    fw::report::CurrentScreen current(rw_format_screen(rw_report_format_handle(started)));
    if (rw_groups_start(started) == 0) {
      // The body is empty because rw_detail_next both processes the current row and fetches the
      // next, the first having been fetched by the open. With three rows it runs three times,
      // answering 0, 0 and 1.
      while (rw_detail_next(rows) == 0 && rw_error_level() == 0) {
      }
      // A plain end of data leaves the error level at 0. When the rows stopped because of a status
      // or an error, the groups are not finished.
      if (rw_error_level() == 0) rw_groups_finish(started);
    }
    // The status has done its work once the row loop has ended; cleared here, it lets the Format
    // go on to its next Detail.
    if (rw_error_level() == RW_SEV_END_DETAIL) rw_reset_error_level();
    // Closing comes after the groups are finished, because it hands the final row count to the
    // calling report's Detail and releases the instance.
    rw_detail_close(rows);
    rw_report_set_detail(started, 0);
  }
  const int result = rw_error_level();
  rw_component_leave(started, detail, RW_INDEX_DETAIL, RW_SLOT_COMPONENT);
  return result;
}

// Runs the actions once between the start and the finish of the groups, with no data source. A
// failed group start skips the actions, the finish and the page end.
int rw_instance_execute(rw_handle started, rw_component *instance) {
  rw_component_enter(started, instance, instance->name, RW_INDEX_INSTANCE, RW_SLOT_COMPONENT);
  int result = rw_groups_start(started) != 0 ? -1 : 0;
  for (rw_component *a = result == 0 ? instance->lists[RWL_ACTIONS] : nullptr; a; a = a->next) {
    if (a->kind != RWC_ACTION) continue;
    const int rc = rw_action_execute(started, a);
    // The error level replaces the action's own code, since rw_action_execute has already turned a
    // non-zero code into a status.
    result = rw_error_level();
    if (rc != 0 || result != 0) break;
  }
  if (result == 0) result = rw_groups_finish(started);
  if (result == 0 && rw_prop_get_int(instance, RWP_DETAIL_ONE_PER_PAGE))
    result = rw_output_end_page(rw_report_output(started), 0);
  const int level = rw_error_level();
  // A skip ends only this Instance, so it is turned into success and the Format continues with the
  // next component.
  if (level == RW_SEV_SKIP_CALL || level == RW_SEV_SKIP) {
    rw_reset_error_level();
    result = 0;
  }
  rw_component_leave(started, instance, RW_INDEX_INSTANCE, RW_SLOT_COMPONENT);
  return result;
}

// Expands the target, runs the action between enter and leave, then turns a non-zero result into a
// status. The result is also returned, so callers check both it and the error level.
int rw_action_execute(rw_handle started, rw_component *action) {
  if (!action) return 0;
  // Set before the expansion so that an error raised there already has the action as its context.
  rw_set_error_context(RW_SLOT_COMPONENT, action);
  char *expanded = nullptr;
  if (expand_target(action, &expanded) != 0) {
    rw_set_error_context(RW_SLOT_COMPONENT, nullptr);
    return -1;
  }
  const char *target = expanded ? expanded : rw_prop_get_str(action, RWP_ACTION_STRING);
  if (!target) target = "";
  const int code = code_of(action);
  rw_component_enter(started, action, target, code, RW_SLOT_COMPONENT);
  // An action code the switch does not know keeps this value and is reported as a failure.
  int result = -1;
  switch (code) {
    case RWA_PRINT: result = rw_area_print(started, action, target) != 0 ? 4 : 0; break;
    case RWA_SUBREPORT: result = subreport(started, action, target); break;
    case RWA_CALL_VAR: result = rw_call_procedure(target); break;
    case RWA_CALL_FUNC: result = rw_call_function(target); break;
    case RWA_END_PAGE: result = rw_output_end_page(rw_report_output(started), 0) != 0 ? 4 : 0; break;
    default: break;
  }
  rw_component_leave(started, action, code, RW_SLOT_COMPONENT);
  // The target may point into this buffer, so it is freed only after the action has run.
  sm_ffree(expanded);
  if (result != 0) {
    // rw_component_leave has cleared the slot, so the action is set again for the status raised
    // next.
    rw_set_error_context(RW_SLOT_COMPONENT, action);
    rw_action_status(started, action, result);
  }
  rw_set_error_context(RW_SLOT_COMPONENT, nullptr);
  return result;
}

// Reads a result in one of two ways. For a procedure call, or for any action in RW_MODE_RWRUN,
// only -1 and the sign count: -1 is an error, -2 ends the report and 4 skips. Otherwise the result
// must be one of the SM_RW codes, and any other non-zero value raises an error.
void rw_action_status(rw_handle started, rw_component *action, int result) {
  if (result == 0) return;
  if (code_of(action) == RWA_CALL_VAR || rw_report_mode(started) == RW_MODE_RWRUN) {
    if (result == -1) {
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_ABNORMAL));
    } else {
      raise_status(result < 0 ? RW_SEV_END_REPORT : RW_SEV_SKIP_CALL);
    }
    return;
  }
  switch (result) {
    case SM_RW_ERROR: raise_status(RW_SEV_FAILED); break;
    case SM_RW_SKIP: raise_status(RW_SEV_SKIP); break;
    case SM_RW_ENDDETAIL: raise_status(RW_SEV_END_DETAIL); break;
    case SM_RW_ENDREPORT: raise_status(RW_SEV_CANCEL); break;
    case SM_RW_ENDRUN: raise_status(RW_SEV_END_RUN); break;
    default: rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_CALL_VALUE)); break;
  }
}

// Splits and parses the invocation, opens an output on the caller's, starts the report and runs it
// to its end. Each early return frees the record and the words itself, as the cleanup at the
// bottom is not reached.
int rw_subreport_run(rw_handle started, const char *text, rw_component *action) {
  const int mode = rw_report_mode(started);
  int count = 0;
  char **words = nullptr;
  // Options in the text are split off only in RW_MODE_RWRUN.
  if (rw_invocation_split(text, mode == RW_MODE_RWRUN ? RW_SPLIT_OPTIONS : 0, &count, &words) != 0) return 1;
  rw_invocation record{};
  if (rw_invocation_parse(count, words, &record, 1) != RW_PARSE_OK || !named_as_written(action, record)) {
    rw_invocation_free(&record);
    rw_words_free(count, words);
    return 1;
  }
  rw_handle output = rw_output_open(rw_report_output(started), &record);
  if (!output) {
    rw_invocation_free(&record);
    rw_words_free(count, words);
    // Falls back to 1 so that a failed open never looks like success.
    return rw_error_level() ? rw_error_level() : 1;
  }
  rw_stack_node *arguments = rw_arguments_parse(record.argument_text);
  // Taken before the run: it tells whether the arguments parsed, and it is what the function
  // returns. How the run itself ended must be read from the error level.
  const int result = rw_error_level();
  rw_handle created = 0, sub = 0;
  if (result == 0) {
    // With a file name the subreport gets a report object of its own, which has to be told its
    // parent and freed below. Without one it starts on the running report and there is nothing
    // extra to free.
    if (record.file_name && *record.file_name) {
      rw_set_error_context(RW_SLOT_REPORT_FILE, record.file_name);
      created = rw_report_new(record.file_name, mode, 0, started, output);
      if (created) sub = rw_report_start(created, record.report_name);
      if (sub) rw_report_set_parent(sub, started);
    } else {
      sub = rw_report_start_on(started, record.report_name, output);
    }
  }
  if (sub) {
    // The invocation may bring its own warning setting; the caller's threshold is kept here and
    // put back after the subreport ends.
    const int threshold = fw::report::state().errors.threshold;
    rw_apply_warnings(&record);
    rw_report_inherit_flags(sub, action ? action->flags : 0);
    rw_report_set_space(sub, action ? rw_prop_get_str(action, RWP_ACTION_INDENT) : nullptr,
                        action ? rw_prop_get_str(action, RWP_ACTION_RESERVE_LINES) : nullptr);
    rw_report_execute(sub, arguments);
    rw_report_end(sub);
    rw_set_warning_threshold(threshold);
  }
  // Freed only after the started instance has ended. The error context then names the calling
  // report's file again, in place of the subreport's.
  if (created) {
    rw_report_free(created);
    rw_set_error_context(RW_SLOT_REPORT_FILE, rw_format_name(rw_report_format_handle(started)));
  }
  rw_arguments_free(arguments);
  // The output was opened with the record, so it is closed before the record and its words are
  // freed.
  rw_output_close(output);
  rw_invocation_free(&record);
  rw_words_free(count, words);
  return result;
}

// An empty name counts as success. A failed call raises its error and answers -1; otherwise the
// procedure's value, cut to an integer, is the result that rw_action_status interprets.
int rw_call_procedure(const char *name) {
  if (!name || !*name) return 0;
  vorl_value v{};
  // The action expanded the target's colons already.
  v.kind = static_cast<uint32_t>(VV_INT) | static_cast<uint32_t>(VORL_NO_EXPANSION);
  const int rc = vorl_call_named(name, &v);
  if (rc == -1 || rc == -2) {
    calc_value_free(&v);
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_CALL, RW_M_CALL_ERROR));
    return -1;
  }
  // The number has to be read before the value is freed.
  const int result = int_result(v);
  calc_value_free(&v);
  return result;
}

// Looks up only the head of the text but passes the whole text on, so "total(3)" finds the row
// "total" and still carries its argument. Only a native row with a function and a zero mask is
// invoked through the registry; everything else runs as a procedure call.
int rw_call_function(const char *name) {
  if (!name || !*name) return 0;
  const std::string function = call_name(name);
  reg_func_entry *row = function.empty() ? nullptr : reg_lookup(CONTROL_FUNC, function.c_str());
  if (row && row->implementation == REG_IMPL_NATIVE && row->function && row->mask == 0) {
    // The call text as the row's name, its colons expanded already.
    row->name = name;
    row->flags |= REG_F_NOCOLON;
    // The setting is 0 just for the native call; the previous one is put back before returning,
    // since calls can nest.
    const int inside = sm_set_invorl(0);
    const int result = reg_invoke(CONTROL_FUNC, row, 0, const_cast<char *>(name));
    sm_set_invorl(inside);
    return result;
  }
  return rw_call_procedure(name);
}

}  // extern "C"
