// The format's screen is the current one while its widgets print or its
// fields are read and written; the previous current screen comes back.
#pragma once

#include "executive/window_select.h"
#include "executive/window_stack.h"

namespace fw::report {

class CurrentScreen {
 public:
  explicit CurrentScreen(scr_record *screen) : previous_(exe_current_screen()) {
    if (screen && previous_ != screen) exe_wselect_screen(screen);
  }
  ~CurrentScreen() {
    if (previous_ && exe_current_screen() != previous_) exe_wselect_screen(previous_);
  }
  CurrentScreen(const CurrentScreen &) = delete;
  CurrentScreen &operator=(const CurrentScreen &) = delete;

 private:
  scr_record *previous_;
};

}  // namespace fw::report
