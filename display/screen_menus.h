// Screen menus and the status line: what the screen properties ask of the
// menu manager and the message line.
#pragma once

extern "C" {
// Installs a menu into an install slot (scope 1, kind 7: the screen's menu
// bar) from a script (or null) by name; 0 or a negative code.
int sm_menu_install(int scope, int kind, const char *script, const char *name);
// Removes the menu installed in a slot (1 screen, 3 field); 0 or a negative code.
int sm_menu_remove(int slot);
// Tells the menu manager that a screen's popup menu changed; 0, or -3
// without a menu manager.
int menu_popup_update(void *screen);
// Forgets the cached status-line state and redisplays the status line.
void mline_force_status(void);
}
