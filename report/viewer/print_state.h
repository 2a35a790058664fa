// The printer settings of the process and the state of printing: what
// "rwviewpr.ini" holds, the page setup built from it, and what the last
// print dialog chose.
#pragma once

#include <string>

#include "report/output/page_setup.h"

namespace fw::report {

// The text settings, in the order the settings file is written.
enum PrintText {
  PT_DRIVER, PT_DEVICEFILE, PT_SPOOL_FILE, PT_SPOOL_COMMAND, PT_PAPER_SIZE, PT_CUSTOM_PAPER_SIZE,
  PT_LEFTMARGIN, PT_RIGHTMARGIN, PT_TOPMARGIN, PT_BOTTOMMARGIN, PT_COUNT
};

// US letter in twips; margins and cell size not set.
inline rwd_page_setup print_default_setup() {
  rwd_page_setup s{};
  s.orientation = 0;
  s.duplex = -1;
  s.width = 12240;
  s.height = 15840;
  s.left = s.right = s.top = s.bottom = -1;
  s.cell_width = s.cell_height = -1;
  return s;
}

struct PrintState {
  std::string text[PT_COUNT];  // empty: not set
  int orientation = 0;         // 0 portrait, 1 landscape
  int duplex = -1;             // -1 or 0 not set, 1 simplex, 2, 3 duplex
  int pipe_output = 1;         // pipe into the spool command instead of writing a file
  int save_on_exit = 0;        // write the settings file at shutdown

  std::string print_driver = "text";  // "windows", "postscript" or "text"
  rwd_page_setup default_setup = print_default_setup();  // rebuilt whenever the settings change
  std::string settings_path;          // where the settings file was read; empty: none
  std::string output_file;            // what the last print device writes; empty: none
  int from_page = 0, to_page = 0;
  int range = 0;    // 1: from_page to to_page; 0: all pages
  int to_file = 0;  // 1: print to a file
  void *printer_data = nullptr;  // the Windows printer selection, or printer_device
  std::string printer_device;    // the device file chosen in the printer setup
  int windows_mode = 0;          // 1 once Windows printing was found; never cleared
};

}  // namespace fw::report
