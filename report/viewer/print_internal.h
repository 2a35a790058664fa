// What the printing files share.
#pragma once

#include <string>

#include "report/output/drivers.h"

namespace fw::report {

// One request to the Windows print dialog: the current orientation, duplex,
// paper and printer selection sent with the flags set by the caller; its
// blocks freed with it.
struct WindowsPrint {
  rwd_print_request request{};
  std::string paper_in;  // the paper sent
  WindowsPrint() = default;
  WindowsPrint(const WindowsPrint &) = delete;
  WindowsPrint &operator=(const WindowsPrint &) = delete;
  ~WindowsPrint();
  // True when the user confirmed (false without the Windows services).
  bool send();
  // A paper chosen in the dialog becomes the custom paper size.
  void take_paper();
};

// The paper of the settings: CUSTOM_PAPER_SIZE when PAPER_SIZE is "Custom".
std::string print_current_paper();
// The installed functions of the print dialogs.
void print_install_functions();

}  // namespace fw::report
