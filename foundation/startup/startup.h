// Start-up and shutdown of the screen manager.
#pragma once

extern "C" {
// Shuts the screen manager down in its fixed order.
int sm_jresetcrt(void);
}
