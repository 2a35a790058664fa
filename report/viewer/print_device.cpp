// Printing: the print device opened from the printer settings (for the
// viewer, the metafile player and the runner), the viewer's print, and the
// spooling of a printed file.
#include <cstring>
#include <string>

#include "display/display.h"
#include "display/message_line.h"
#include "executive/ctrl_strings.h"
#include "executive/key_input.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/device.h"
#include "report/output/metafile.h"
#include "report/output/spool.h"
#include "report/report_state.h"
#include "report/viewer/print.h"
#include "report/viewer/viewer.h"
#include "screen/colours.h"
#include "screen/objects.h"

namespace {

using fw::report::PrintState;

PrintState &ps() { return fw::report::state().print; }

const char *text_or_null(const std::string &s) { return s.empty() ? nullptr : s.c_str(); }

// A new temporary print file that only the user may read: made here, so
// that nobody can have put a file (or a link) under its name first.
bool make_temporary(std::string *name) {
  const char *temporary = sm_tmpnam();
  FILE *f = temporary ? rt_fopen_new_private(temporary) : nullptr;
  if (!f) {
    rw_set_error_context(RW_SLOT_FILE, temporary ? temporary : "");
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
    return false;
  }
  rt_fclose(f);
  *name = temporary;
  return true;
}

// The invocation's page setup values over the stored ones, each length
// with its unit.
void apply_invocation(rwd_page_setup &setup, const rwd_page_setup &given) {
  if (given.orientation != -1) setup.orientation = given.orientation;
  if (given.duplex != -1) setup.duplex = given.duplex;
  const struct {
    int32_t rwd_page_setup::*field;
    int length;
  } lengths[] = {{&rwd_page_setup::width, RWD_LEN_WIDTH}, {&rwd_page_setup::height, RWD_LEN_HEIGHT},
                 {&rwd_page_setup::left, RWD_LEN_LEFT},   {&rwd_page_setup::right, RWD_LEN_RIGHT},
                 {&rwd_page_setup::top, RWD_LEN_TOP},     {&rwd_page_setup::bottom, RWD_LEN_BOTTOM}};
  for (const auto &l : lengths) {
    if (given.*l.field == -1) continue;
    setup.*l.field = given.*l.field;
    rwd_page_setup_set_unit(&setup, l.length, rwd_page_setup_unit(&given, l.length));
  }
}

}  // namespace

extern "C" {

rw_handle rwv_open_print_device(int mode, rw_invocation *invocation) {
  using namespace fw::report;
  PrintState &p = ps();
  std::string driver = p.print_driver;
  p.output_file.clear();
  if (mode == RWV_PRINT_FILE) {
    exe_run_ctrl_string("^sm_rw_browse_menu rwviewfn");
    if (p.output_file.empty() || !rwd_confirm_overwrite(p.output_file.c_str())) return 0;
  } else if (mode == RWV_PRINT_PRINT && !p.windows_mode && p.pipe_output == 0) {
    if (!p.text[PT_SPOOL_FILE].empty()) {
      p.output_file = p.text[PT_SPOOL_FILE];
    } else if (!make_temporary(&p.output_file)) {
      return 0;
    }
  } else if (mode == RWV_PRINT_VIEW) {
    p.output_file = invocation && invocation->output ? invocation->output : "";
    driver = "rwmetafile";
  }
  rwd_page_setup setup = p.default_setup;
  setup.settings = nullptr;
  if (invocation) apply_invocation(setup, invocation->page_setup);
  // The metafile writer is told by its user data that the viewer follows
  // the run; a printer selection means nothing to it.
  void *user_data = mode == RWV_PRINT_VIEW ? static_cast<void *>(&state().viewer) : p.printer_data;
  const int pipe = p.pipe_output && mode == RWV_PRINT_PRINT ? 1 : 0;
  return rwd_device_create(driver.c_str(), text_or_null(p.output_file), text_or_null(p.text[PT_SPOOL_COMMAND]), pipe,
                           &setup, user_data, mode == RWV_PRINT_VIEW ? nullptr : text_or_null(p.text[PT_DEVICEFILE]));
}

void rwv_spool_output(void) {
  using namespace fw::report;
  PrintState &p = ps();
  if (p.windows_mode || p.output_file.empty()) return;
  if (p.pipe_output == 0 && !p.text[PT_SPOOL_COMMAND].empty()) {
    const mline_state kept = fw::display::mline();
    sm_d_msg_line("Sending output...", WHITE);
    sm_m_flush();
    // The command's own words and the file as one more argument, no shell.
    rwd_spool(p.text[PT_SPOOL_COMMAND].c_str(), p.output_file.c_str(), 0);
    sm_d_msg_line(kept.has_message ? kept.message.c_str() : nullptr, static_cast<int>(kept.message_attr));
  }
  if (p.output_file != p.text[PT_SPOOL_FILE]) sm_file_remove(p.output_file.c_str());
  p.output_file.clear();
}

int sm_rw_view_print(void) {
  PrintState &p = ps();
  const int to_file = p.to_file;
  const rw_handle device = rwv_open_print_device(to_file ? RWV_PRINT_FILE : RWV_PRINT_PRINT, nullptr);
  if (!device) return 0;
  const int from = p.range ? p.from_page : 0, to = p.range ? p.to_page : 0;
  if (fw::report::state().drivers.windows_services && pi_notify_hook)
    for (scr_record *s = exe_top_screen(); s; s = s->next) pi_notify_hook(PI_N_BOX_RECORD, 0, s);
  if (rwd_metafile *reader = rwv_current_reader()) rwd_replay_metafile(device, reader, from, to);
  rwd_device_close(device);
  if (!to_file) rwv_spool_output();
  return 0;
}

}  // extern "C"
