// Stand-ins for the menu manager and the character-mode menu display
// driver, which start-up, shutdown and the screen properties call.
#include "display/display.h"
#include "display/screen_menus.h"

extern "C" {

// PENDING: menu manager and character-mode menu display driver.
int sm_mncrinit6(void) { return 0; }
int sm_mnscript_load(int scope, const char *name) { return -3; }  // no menu manager yet
int sm_mnscript_unload(int scope, const char *name) { return 0; }
int mn_display_driver_installed(void) { return 0; }
// PENDING: menu manager (sm_menu_install, sm_menu_remove and
// menu_popup_update); until it lands no menu can be installed, there is none
// to remove, and a screen's popup menu is kept only as its attribute.
int sm_menu_install(int, int, const char *, const char *) { return -3; }
int sm_menu_remove(int) { return 0; }
int menu_popup_update(void *) { return -3; }

}  // extern "C"
