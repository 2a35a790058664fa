// Screen menus and the status line.
#include "display/screen_menus.h"

extern "C" {

// PENDING: menu manager (sm_menu_install and sm_menu_remove); until it
// lands no menu can be installed and there is none to remove.
int sm_menu_install(int, int, const char *, const char *) { return -3; }
int sm_menu_remove(int) { return 0; }

}  // extern "C"
