// Window stack: the current screen.
#pragma once

struct scr_record;

extern "C" {
// The top window of the window stack (the current screen), or null.
scr_record *exe_current_screen(void);
// Makes a screen current without pushing it; used while an operation works
// on another screen than the top one.
void exe_set_current_screen(scr_record *screen);
}
