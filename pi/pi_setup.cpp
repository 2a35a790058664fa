// Starting the presentation layer: the driver chosen, its init op, the
// core's two hooks, the mouse driver, and what the driver gives at start
// (palette, fonts, options); or, without a driver, the character display.
#include <cstring>

#include "display/display.h"
#include "display/terminal/term_driver.h"
#include "foundation/os/os.h"
#include "foundation/registers.h"
#include "foundation/runtime_options.h"
#include "foundation/setup.h"
#include "pi/driver_trace.h"
#include "pi/model/model_driver.h"
#include "pi/pi.h"
#include "pi/pi_menus.h"
#include "pi/pi_dispatch.h"
#include "pi/pi_io.h"
#include "pi/pi_colors.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi_pending.h"
#include "pi/pi_state.h"
#include "pi/pi_tables.h"
#include "screen/properties/props_app.h"
#include "script/registry.h"

namespace {

constexpr int kToolbarDisplayOption = 84;
constexpr int kQueryOption = 0xFFFF;
// The menu index tables: entry sizes of menus, items and toolbar items.
constexpr int kMenuBlock = 25;
constexpr int kMenuEntry = sizeof(pi_menu_node), kItemEntry = sizeof(pi_menu_item_node),
              kToolItemEntry = sizeof(pi_menu_bar_node);

// FW_PI_DRIVER: unset keeps what a platform set-up installed.
bool choose_driver() {
  const char *name = sm_getenv("FW_PI_DRIVER");
  if (!name || !*name) return true;
  if (std::strcmp(name, "model") == 0) {
    pi_set_driver_entry(pi_model_driver);
    return true;
  }
  if (std::strcmp(name, "none") == 0) {
    pi_set_driver_entry(nullptr);
    return true;
  }
  sm_err_print("FW_PI_DRIVER: unknown driver", 1);
  return false;
}

// FW_PI_TRACE: the op trace goes in front of the driver.
bool start_trace() {
  const char *path = sm_getenv("FW_PI_TRACE");
  if (!path || !*path || !pi_get_driver_entry()) return true;
  return pi_trace_start(path) == 0;
}

void install_mouse_driver() {
  static reg_func_entry row{"PI", fw::script::reg_fn(pi_mouse_driver), REG_IMPL_NATIVE, 0, 0, 0};
  int count = 1;
  sm_install(MUSDRVR_FUNC, &row, &count);
}

// Tables a menu notification made before set-up (a toolbar option set
// early) are kept: replacing them would lose them and the nodes in them.
int make_menu_tables() {
  pi_menu_tables &m = *fw::pi::state().menu_tables;
  if (!m.menus && !(m.menus = pi_index_new(kMenuBlock, kMenuEntry))) return -1;
  if (!m.items && !(m.items = pi_index_new(kMenuBlock, kItemEntry))) return -1;
  if (!m.tool_items && !(m.tool_items = pi_index_new(kMenuBlock, kToolItemEntry))) return -1;
  return 0;
}

void take_toolbar_option() {
  pi_menu_tables &m = *fw::pi::state().menu_tables;
  m.option_bits &= ~(PI_MENU_TOOLBAR_WANTED | PI_MENU_TOOLBAR_SHOWN);
  if (sm_option(kToolbarDisplayOption, kQueryOption) & 1) m.option_bits |= PI_MENU_TOOLBAR_WANTED | PI_MENU_TOOLBAR_SHOWN;
}

void install_script_functions() {
  // The flag byte: 0x08 arguments as expressions, 0x20 result discarded.
  static reg_func_entry rows[] = {
      {"sm_adjust_area()", fw::script::reg_fn(sm_adjust_area), REG_IMPL_NATIVE, REG_F_EXPR | REG_F_DISCARD, 0, 0},
      {"sm_upd_select(i)", fw::script::reg_fn(sm_upd_select), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
      {"sm_n_upd_select(s)", fw::script::reg_fn(sm_n_upd_select), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
      {"sm_win_shrink()", fw::script::reg_fn(sm_win_shrink), REG_IMPL_NATIVE, REG_F_EXPR, 0, 0},
  };
  int count = 4;
  sm_install(PROTO_FUNC, rows, &count);
}

// The layer's own start-up, in its fixed order.
int start_layer(int *argc, char ***argv) {
  pi_globals &g = fw::pi::state();
  if (!g.driver) return -1;
  pi_startup_rec startup{argc, argv};
  if (int r = pi_driver_call(PI_OP_INIT, 0, &startup)) return r;
  if (argc && argv) prop_set_args(argc, argv);
  install_mouse_driver();
  if (argc && startup.argc) *argc = *startup.argc;
  if (argv && startup.argv) *argv = *startup.argv;
  pi_install_notify_hook(pi_notify_dispatch);
  pi_install_io_hook(pi_io_hook);
  sm_delay_cursor(2);
  *g.alias_slot = pi_alias_table(1);
  pi_driver_call(PI_OP_COLOR_TABLE, 16, g.palette);
  pi_driver_call(PI_OP_FONTS_INIT, 0, nullptr);
  pi_driver_call(PI_OP_OPTIONS, 0, g.driver_options);
  const int tables = make_menu_tables();
  g.menu_tables->popup_id = -1;
  if (tables != 0) return -1;
  take_toolbar_option();
  g.color_update = pi_color_update_default;
  install_script_functions();
  return 0;
}

}  // namespace

extern "C" {

// "-ini" or "/ini" followed by a file name chooses the initialisation file;
// both arguments are removed from the list.
void pi_take_ini_option(int *argc, char **argv) {
  for (int i = 1; i + 1 < *argc; ++i) {
    if (std::strcmp(argv[i], "-ini") != 0 && std::strcmp(argv[i], "/ini") != 0) continue;
    cfg_set_ini_name(argv[i + 1]);
    for (int j = i; j + 2 <= *argc; ++j) argv[j] = argv[j + 2];
    *argc -= 2;
    return;
  }
}

int sm_pi_setup(int *argc, char ***argv) {
  if (!choose_driver() || !start_trace()) return PI_SETUP_BAD_SETTING;
  const int r = start_layer(argc, argv);
  if (term_driver_hook != pi_io_hook) {
    // No driver, or its init failed: the character display draws, as the
    // application's arguments came.
    if (argc && argv) prop_set_args(argc, argv);
    if (argc && argv && *argv) pi_take_ini_option(argc, *argv);
    if (!term_driver_hook) term_driver_hook = term_driver;
  }
  return r;
}

}
