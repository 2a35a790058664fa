// What the host-service files share.
#pragma once

#include "script/registry.h"

namespace fw::report {

// Mutes the screen-entry callback (the default screen function) while it
// lives, when asked to; puts back the one that was installed.
class EntryCallbackMute {
 public:
  explicit EntryCallbackMute(bool mute);
  ~EntryCallbackMute();
  EntryCallbackMute(const EntryCallbackMute &) = delete;
  EntryCallbackMute &operator=(const EntryCallbackMute &) = delete;

 private:
  bool muted_ = false;
  reg_func_entry saved_{};
};

// Raises "Function not installed." with the name as the extra line.
void raise_not_installed(const char *name);

}  // namespace fw::report
