// Menu images: a menu laid out as a compiled screen in memory, and the
// cache the character-mode driver keeps them in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/menus.h"

namespace fw::menus::images {

// Layout styles.
enum { BAR = 0, LIST = 1 };

// Settings the layout reads (run-time options and terminal strings).
struct Settings {
  int gap = 2;              // between bar items, and the pad of list menus
  int border_style = 1;     // 0xFFFE: no border
  uint32_t border_attr = 0x700, background = 0x700, field_attr = 0x700;
  uint32_t sw_attrs = 0x80, keep_attrs = 0xFFFF, set_attrs = 0;
  int screen_width = 80;
  std::string check_mark = "X", indicator = "-->";
};
Settings current_settings();

// One item as it is shown.
struct Shown {
  menu_entry *item;
  int width;
};

// The items of a menu that are shown in a style, under an install record.
std::vector<Shown> shown_items(menu_record *menu, int style, const menu_install_slot *record,
                               const Settings &set);
bool has_toggle(const std::vector<Shown> &items);
// The character a separator style shows in a layout style.
char separator_char(int style, int sep_style);

// Builds the compiled screen of a menu; empty when no item is shown.
std::vector<uint8_t> build(menu_record *menu, int style, const menu_install_slot *record, const Settings &set);
// The bar: like build, with the system item in front, a help item at the
// right edge and, when the bar does not fit, the more item opening
// "More_Menu" (its list image goes to `more`).
std::vector<uint8_t> build_bar(menu_record *menu, const menu_install_slot *record, const Settings &set,
                               std::vector<uint8_t> *more);

// The driver's static records.
menu_record *null_menu();
menu_entry *system_item();
menu_entry *more_item();
// The handle an image stores in edit 35 for a menu, and back.
uint32_t handle_of(menu_record *menu);
menu_record *menu_of_handle(uint32_t handle);
// A menu freed: its handle is dropped.
void forget(menu_record *menu);

// Generated window-list items.
void generate_window_items();
menu_entry *window_items();
void free_window_items();
void reset();

}  // namespace fw::menus::images
