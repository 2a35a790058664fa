// Shared between the OS layer's own files: their test resets.
#pragma once

namespace fw::os::detail {
void reset_files();
void reset_slib();
void reset_misc();
void reset_process();
void reset_temp();
}  // namespace fw::os::detail
