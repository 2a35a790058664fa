// Playing a report-output metafile onto an output device (or the viewer).
#include "report/engine/errors.h"
#include "report/engine/invocation.h"
#include "report/output/device.h"
#include "report/output/metafile.h"
#include "report/viewer/print.h"
#include "report/viewer/viewer.h"

extern "C" int sm_rw_play_metafile(const char *text) {
  int result = -1;
  rw_error_reset();
  int count = 0;
  char **words = nullptr;
  rw_invocation inv{};
  if (text && rw_invocation_split(text, 0, &count, &words) == 0 &&
      rw_invocation_parse(count, words, &inv, 0) == RW_PARSE_OK) {
    if (inv.view) {
      rwv_view_metafile(&inv, 0);
    } else if (rwd_metafile *m = rwd_metafile_open(inv.file_name ? inv.file_name : inv.report_name)) {
      const int from = inv.from_page, to = inv.to_page;
      inv.from_page = inv.to_page = 0;
      // Printing goes to the printer settings' device, a print to a file
      // asks for the file first.
      const bool to_file = inv.print_to_file == 1, printing = to_file || inv.print == 1;
      const rw_handle device = printing ? rwv_open_print_device(to_file ? RWV_PRINT_FILE : RWV_PRINT_PRINT, &inv)
                                        : rwd_device_open(0, &inv);
      if (device) {
        rwd_replay_metafile(device, m, from, to);
        rwd_device_close(device);
        if (printing && !to_file) rwv_spool_output();
      } else {
        // An output that does not open (an existing file not to be
        // overwritten among others) fails the play, said when it is not yet.
        rw_error_if_silent();
      }
      rwd_metafile_close(m);
    }
    result = rw_error_level() == 0 ? 0 : -1;
  }
  rw_invocation_free(&inv);
  rw_words_free(count, words);
  rw_error_finish();
  if (result != -1) rw_last_message_clear();
  return result;
}
