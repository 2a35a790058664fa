// Run-time options of the screen manager, and the application's
// compatibility flag word: settings that setup files, applications and
// properties set and that every layer reads.
#pragma once

#include <cstdint>

enum { RT_OPTION_QUERY = 0xFFFF, RT_OPTION_COUNT = 92 };

// Option numbers read outside the executive.
enum {
  F_EXTREC = 0,          // extension length kept / replaced
  F_EXTOPT = 1,          // extension before (nonzero) or after the name
  F_EXTSEP = 2,          // name-extension separator, 0 none
  FCASE = 26,            // nonzero: file names compare exactly
  DA_CENTBREAK = 45,     // century break of two-digit years
  KOV5_COMPATIBLE = 81,  // 1: screens are looked for with their extension first
  OCTAL_SUPPORT = 88,    // 1: a leading 0 means octal
};

// The bits of the compatibility flag word (app_compat_flags), one per
// application compatibility property, named by what each changes; the
// property table says which property sets which.
enum app_compat : uint32_t {
  APP_SCROLLING_MERGE = 1u << 0,         // a screen being read is marked as opening
  APP_WIDGET_SIZE_450 = 1u << 1,         // widgets sized as in 4.50
  APP_CLEAR_PROTECTION_WHEN_ALL_SET = 1u << 2,  // clearing every protection bit acts only when all are set
  APP_PAD_TO_C_TYPE = 1u << 3,
  APP_EXCESS_ZEROES = 1u << 4,
  APP_EXCESS_MDTS = 1u << 5,
  APP_LIST_WIDTH_ADJUST_6 = 1u << 6,     // list box width adjusted as in 6
  APP_LIST_WIDTH_ADJUST_70 = 1u << 7,    // list box width adjusted as in 7.0
  APP_DISABLE_NEVER_PI = 1u << 8,
  APP_NO_REPORT_FONT_CACHE = 1u << 9,    // report screens' fonts are not cached
  APP_CLEAR_OPTION_MENU = 1u << 10,
  APP_EXTRA_LIST_VALIDATION = 1u << 11,
  APP_DEFAULT_BUTTON_ON_CLICK = 1u << 12,
  APP_NO_XMIT_CONTROL_STRING = 1u << 13,
  APP_NO_NEW_MENU_STYLE = 1u << 14,
  APP_GOFIELD_SCROLL = 1u << 15,
  APP_CLICK_SELECT_ON_ENTRY = 1u << 16,  // a click selects on entry; the driver orders the fields
  APP_LIST_HEIGHT_W16 = 1u << 17,        // list box height as the 16-bit driver had it
  APP_LIST_HEIGHT_W32 = 1u << 18,        // list box height as the 32-bit driver had it
  APP_GRID_ROW_LINES_IN_CELL = 1u << 19, // a grid's row separators inside the cells
  APP_BIG_LIST_BOX = 1u << 20,           // list boxes of 4.x's larger size
  APP_HONOR_IS_HELP = 1u << 21,
  APP_VALIDATE_PUSH_BUTTONS = 1u << 22,  // leaving for a push button validates
  APP_WIDGET_SIZE_420 = 1u << 23,        // widgets sized as in 4.20: box edges as thick as the pen
  APP_XMIT_NO_ACTIVATE = 1u << 24,       // XMIT on an item does not activate it
  APP_MIDNIGHT_AS_24 = 1u << 25,         // midnight shown as 24:00 of the day before
  APP_OLD_ACTIVEX_INIT = 1u << 26,       // ActiveX controls initialised the old way
  APP_KEEP_SORT_ARROW = 1u << 27,        // a column's sort arrow stays when the array changes
  APP_LOOSE_DATE_VALIDATION = 1u << 28,  // trailing text after a date is ignored
  APP_DECIMAL_HANDLING_4 = 1u << 29,
  APP_TRANSPARENT_LABELS = 1u << 30,     // labels drawn without a background
  APP_ALWAYS_ALLOW_AUTOCOMMIT = 1u << 31,
};

extern "C" {
// Returns the old value of option 0-91 and stores the new one (RT_OPTION_QUERY
// only asks); -1 for an option out of range. Options 84 and 85 are also sent
// to the presentation layer when they change.
int sm_option(int option, int value);
// The table sm_option reads and writes (RT_OPTION_COUNT values), for engine
// libraries that read options directly.
int *rt_option_table(void);

// One bit per application compatibility property; 0 until set. The
// application property handlers set and test it.
extern uint32_t app_compat_flags;
}

#include <array>

namespace fw::options {
// The options' values when the program starts, in option order.
const std::array<int, RT_OPTION_COUNT> &start_values();
// Puts every option back to its default (tests).
void reset_runtime_options();
}
