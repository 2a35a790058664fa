// The report runner: an invocation text is split and parsed, then run here
// from output open to close, or handed to a three-tier service. Every entry
// answers 0 or -1; what went wrong was shown through the error channel and
// stays readable through sm_rw_error_message.
#include "report/engine/rw_runner.h"

#include "display/chart_render.h"
#include "display/display.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/rw_execute.h"
#include "report/engine/rw_instance.h"
#include "report/engine/rw_output.h"
#include "report/report_state.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// Report events of a run.
enum { RW_EV_OUTFILE = 4, RW_EV_OUTPUT = 5 };

// Keeps a value for the length of a run and puts the old one back after.
template <typename T>
class Scoped {
 public:
  Scoped(T &slot, T value) : slot_(slot), saved_(slot) { slot_ = value; }
  ~Scoped() { slot_ = saved_; }
  Scoped(const Scoped &) = delete;
  Scoped &operator=(const Scoped &) = delete;

 private:
  T &slot_;
  T saved_;
};

void event(int sub, const char *text) {
  if (exe_event_hook && text && *text) exe_event_hook(EXE_EV_REPORT, sub, const_cast<char *>(text), 0);
}

// The run writes a file of its own: an output named, not appended to, and
// not the viewer's or the printer's.
bool fresh_output_file(const rw_invocation *record) {
  return record->output && *record->output && record->append != 1 && record->view != 1 && record->print != 1 &&
         record->print_to_file != 1;
}

}  // namespace

extern "C" {

int sm_rw_runreport(const char *invocation) { return rw_run_invocation(RW_MODE_RUNREPORT, invocation, 0); }

int rw_run_rwrun(const char *invocation) { return rw_run_invocation(RW_MODE_RWRUN, invocation, 0); }

int rw_run_from_browser(const char *invocation) { return rw_run_invocation(RW_MODE_BROWSER, invocation, 1); }

int rw_run_invocation(int mode, const char *invocation, int select_open_format) {
  // RWOPTIONS is read and written on the screen the run started from.
  Scoped<scr_record *> screen(fw::report::state().host.run_screen, exe_current_screen());
  const int flags = mode == RW_MODE_RWRUN ? RW_SPLIT_OPTIONS | RW_SPLIT_RWRUN : 0;
  int count = 0;
  char **words = nullptr;
  if (rw_invocation_split(invocation, flags, &count, &words) != 0) return -1;
  rw_invocation record{};
  int result = -1;
  if (rw_invocation_parse(count, words, &record, 0) == RW_PARSE_OK) {
    const int rc = record.remote ? rw_run_remote(&record) : rw_run_local(&record, mode, select_open_format);
    result = rc == 0 ? 0 : -1;
  }
  rw_invocation_free(&record);
  rw_words_free(count, words);
  if (result == 0) rw_last_message_clear();
  return result;
}

int rw_run_local(rw_invocation *record, int mode, int select_open_format) {
  Scoped<int> running(rw_report_running, 1);
  const int busy = sm_delay_cursor(-1);
  const int charts = chart_engine_running();
  rw_error_reset();
  if (record->warnings == -1 && sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) > 0) record->warnings = 1;
  event(RW_EV_OUTFILE, record->output);
  rw_handle output = rw_output_open(0, record);
  bool ran = false;
  if (output) {
    event(RW_EV_OUTPUT, record->driver ? record->driver : record->device);
    rw_stack_node *arguments = rw_arguments_parse(record->argument_text);
    rw_set_error_context(RW_SLOT_REPORT_FILE, record->file_name);
    rw_handle instance = 0;
    if (rw_error_level() == 0) {
      instance = rw_report_new(record->file_name, mode, select_open_format, 0, output);
      // A report file that is not there (its screen's own message told the
      // user) fails the run: it names the file as well.
      if (!instance && rw_error_level() == 0) {
        rw_set_error_context(RW_SLOT_FILE, record->file_name);
        rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_OPEN_INPUT));
      }
    }
    if (instance) {
      rw_handle started = rw_report_start(instance, record->report_name);
      if (started) {
        ran = true;
        const int threshold = rw_apply_warnings(record);
        rw_report_execute(started, arguments);
        rw_report_end(started);
        rw_set_warning_threshold(threshold);
      }
      rw_report_free(instance);
    }
    rw_set_error_context(RW_SLOT_REPORT_FILE, nullptr);
    rw_arguments_free(arguments);
    rw_output_close(output);
  }
  const int level = rw_error_level();
  // An output that did not open fails the run even when nothing was raised.
  const int result = output && (level == 0 || level == RW_SEV_END_RUN) ? 0 : 2;
  // A report that failed before it could start leaves no file that looks
  // written (an XML declaration alone, an empty text): the file this run
  // opened is removed, one it was to append to is kept.
  if (result != 0 && output && !ran && fresh_output_file(record)) sm_file_remove(record->output);
  if (result != 0) rw_error_if_silent();
  rw_error_finish();
  if (chart_engine_running() != charts) chart_engine_control(charts ? 1 : 0);
  sm_delay_cursor(busy);
  return result;
}

int rw_run_remote(rw_invocation *record) {
  const int busy = sm_delay_cursor(-1);
  rw_error_reset();
  int result = 2;
  if (rw_remote_hook_fn hook = fw::report::state().runner.remote_hook) {
    rw_remote_request request{record->service && *record->service ? record->service : "sm_run_report",
                              record->first_word, record->forward_a, record->forward_b, record->async};
    hook(RW_REMOTE_REQUEST, &request);
    result = 0;
  } else {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_REMOTE));
  }
  rw_error_finish();
  sm_delay_cursor(busy);
  return result;
}

int rw_apply_warnings(const rw_invocation *record) {
  if (record && record->warnings == 0) rw_set_warning_threshold(RW_SEV_WARNING);
  if (record && record->warnings == 1) rw_set_warning_threshold(RW_SEV_ERROR);
  return fw::report::state().errors.threshold;
}

}  // extern "C"
