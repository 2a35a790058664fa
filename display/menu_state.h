// Two reads of the menu manager's state for a presentation layer that shows
// the bars itself.
#pragma once

extern "C" {
// The slot of the active bar, -1 when none.
int menu_active_slot(void);
// The application/system bar toggle: above 0 the system bar is chosen.
int menu_toggle_state(void);
}
