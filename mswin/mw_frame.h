// The MDI frame window of the Windows driver: its procedure, the MDI
// client's subclass and the frame-property op.
#pragma once

#include <cstdint>

#include "screen/properties/props_pi.h"

extern "C" {

// Property codes of the frame-property op: the screen properties it sets.
enum { MW_FRAME_TITLE = PR_TITLE, MW_FRAME_HELP_FILE = PR_PI_HELPFILE, MW_FRAME_APP_FONT = PR_PI_APPLICATION_FONT };

// Op 0x0012 (arg 0 get, else set; data: the frame-property request): 1.
int mw_frame_property(void *data, int arg);
// The menu and item word of the frame's last menu selection.
void mw_frame_menu_selection(void **menu, unsigned *item);
// Subclasses the MDI client (its own procedure kept in mw_globals).
void mw_mdi_client_subclass(void *client);
// Writes the frame's placement back to the ini file ("SaveStateOnExit").
void mw_frame_placement_write(void);
// Whether an open menu is to close: a time-out (seconds) not negative and
// at least that long since the last activity (tick counts, which wrap).
int mw_menu_timeout_due(int timeout_seconds, uint32_t last_activity, uint32_t now);
// Whether a message the frame passes on counts as activity for the menu
// time-out: 1, but 0 for the menu loop's idle notice and timer ticks.
int mw_menu_activity(unsigned message);

}  // extern "C"

#ifdef _WIN32
#include <windows.h>
extern "C" {
LRESULT CALLBACK mw_frame_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
LRESULT CALLBACK mw_mdiclient_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
}
#endif
