// The tables loaded from the colour file (object model internal).
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "screen/colours.h"

namespace fw::screen {

struct style_name_entry {
  std::string name;
  uint8_t code;
};

// Everything the colour file gives; empty until a file is loaded.
struct ColourTables {
  std::vector<color_name_entry> names;         // record 10, sorted by name
  std::vector<color_name_entry> report_names;  // record 14, for the report drivers
  std::vector<color_class_entry> classes;      // record 11, sorted by number
  std::vector<color_class_entry> classes2;     // record 15
  std::vector<style_name_entry> styles;        // record 12
  device_class classes_dev[DEVICE_CLASS_SLOTS];  // record 13
};

ColourTables &tables();

inline int strcasecmp(const char *a, const char *b) {
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || !ca) return ca - cb;
  }
}

}  // namespace fw::screen
