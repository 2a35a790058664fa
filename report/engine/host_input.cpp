// Bundle receives for Receive data sources, and the input poll that lets the
// user act on a status or viewer window while a report runs.
#include <string>

#include "display/display.h"
#include "executive/bundles.h"
#include "executive/ctrl_strings.h"
#include "executive/input_loop.h"
#include "executive/key_input.h"
#include "executive/keys.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/messages.h"
#include "report/engine/errors.h"
#include "report/engine/host_internal.h"
#include "report/engine/host_services.h"
#include "report/report_state.h"
#include "script/registry.h"

namespace {

// The poll's idle timer: when nothing happened over the starting windows
// for its interval, it queues the key that ends the poll's input.
int poll_timer() {
  if (sm_wcount() != fw::report::state().host.poll_windows) return 0;
  if (sm_keyhit(1)) return 0;
  return RW_KEY_POLL;
}

// What the poll changes, put back on every way out.
class PollSetup {
 public:
  explicit PollSetup(int interval) {
    subdialog_ = disp_subdialog_flag;
    disp_subdialog_flag = 0;
    exit_ = sm_keyoption(KEY_EXIT, KEY_XLATE, KEY_EXIT);
    clwin_ = sm_keyoption(KEY_CLWIN, KEY_XLATE, KEY_CLWIN);
    reg_list_take(TIMEOUT_FUNC, &rows_, &count_);
    const int tenths = interval < 1 ? 1 : interval > 255 ? 255 : interval;
    reg_func_entry row{"t", fw::script::reg_fn(&poll_timer), REG_IMPL_NATIVE, 0,
                       static_cast<uint8_t>(tenths), 0};
    int one = 1;
    sm_install(TIMEOUT_FUNC, &row, &one);
  }
  ~PollSetup() {
    reg_list_put(TIMEOUT_FUNC, rows_, count_);
    key_timer_setup(rows_, count_, TIMEOUT_FUNC);
    sm_keyoption(KEY_CLWIN, KEY_XLATE, clwin_);
    sm_keyoption(KEY_EXIT, KEY_XLATE, exit_);
    disp_subdialog_flag = subdialog_;
  }
  PollSetup(const PollSetup &) = delete;
  PollSetup &operator=(const PollSetup &) = delete;

 private:
  int subdialog_ = 0, exit_ = 0, clwin_ = 0;
  reg_func_entry *rows_ = nullptr;
  int count_ = 0;
};

}  // namespace

extern "C" {

int rw_bundle_receive(const char *bundle, const char *targets) {
  const std::string statement =
      std::string("bundle \"") + (bundle ? bundle : "") + "\" data " + (targets ? targets : "");
  rw_set_error_context(RW_SLOT_STATEMENT, statement.c_str());
  if (bnd_receive_prepare(statement.c_str(), 1) != 0) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_DETAIL, RW_M_BAD_BUNDLE));
    return -1;
  }
  return rw_bundle_next(bundle);
}

int rw_bundle_next(const char *bundle) {
  const int delivered = bnd_receive_next(bundle);
  if (const int error = bnd_last_error(); error != 0) {
    sm_emsg(sm_msg_get(error));
    return -1;
  }
  return delivered > 0 ? 0 : SM_RW_INPUT_END;
}

int rw_bundle_free(const char *bundle) { return sm_free_bundle(bundle) == 0 ? SM_RW_INPUT_END : -1; }

int rw_poll_status_input(int interval) {
  if (!pi_notify_hook) sm_flush();
  if (!sm_keyhit(0)) return 0;
  const int windows = sm_wcount();
  fw::report::state().host.poll_windows = windows;
  PollSetup setup(interval);
  int key = 0;
  for (;;) {
    key = sm_input(IN_AUTO);
    const char *control = sm_getjctrl(key, 0);
    if (!control) control = sm_getjctrl(key, 1);
    if (control) {
      exe_run_ctrl_string(control);
    } else if (key == KEY_EXIT || key == KEY_CLWIN) {
      rw_window_close(RW_WIN_MUTE);
    } else {
      break;
    }
    if (sm_wcount() < windows) break;
  }
  return key;
}

}  // extern "C"
