// Input loop: runs the current screen's field editing until a key is returned.
#pragma once

extern "C" {
// Runs the input loop on the current screen; the logical key that ended it.
int sm_input(int mode);
// 0 queries, 1 menu mode, 2 data-entry mode, 3 toggles the current screen's mode.
int sm_mnutogl(int mode);
}
