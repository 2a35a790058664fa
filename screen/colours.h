// Colours: display attributes, colour settings and the colour file.
//
// Attribute word: foreground bits 0x38FF (colour in bits 0-2, HILIGHT 0x80
// ...), background bits 0xC700 (colour in bits 8-10, B_HILIGHT 0x8000) and
// B_INHERITED 0x4000, a background taken from the enclosing box or screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "screen/objects.h"

enum : uint32_t {
  BLACK = 0, BLUE = 1, GREEN = 2, CYAN = 3, RED = 4, MAGENTA = 5, YELLOW = 6, WHITE = 7,
  HILIGHT = 0x80,
  B_BLUE = 0x100, B_CYAN = 0x300, B_YELLOW = 0x600, B_WHITE = 0x700,
  B_INHERITED = 0x4000,
  B_HILIGHT = 0x8000,
  B_BACKATT = 0xC700,
  FG_BITS = 0x38FF,
  COLOR_UNRESOLVED = 0x0787,  // what an unresolved setting shows
  COLOR_BACKGROUND_CODE = 0x8000
};

// A named colour of the colour file (records 10 and 14).
struct color_name_entry {
  uint32_t value;
  std::string name;
  std::string alias;  // empty: none
};

// A colour class (records 11 and 15).
struct color_class_entry {
  uint8_t number;
  uint8_t kind;
  uint32_t value;
  std::string name;  // empty: none
};

// A font of a device class's font table (record 13).
struct device_font {
  uint16_t flags;  // 1 no regular, 2 no bold, 4 no upright, 8 no italic, 16 no plain, 32 no underline
  std::vector<uint8_t> sizes;
  std::string name;
  std::string device_text;
};

// One device-class slot: 0 display, 1 windows, 2 postscript, 3 text, 4 pdf, 5 html.
struct device_class {
  bool used = false;
  std::string name;
  std::vector<uint8_t> sizes;
  std::string default_font;
  std::string second_text;
  uint8_t default_size = 0;
  uint8_t extra = 0;
  std::vector<device_font> fonts;  // sorted by name
};
enum { DEVICE_CLASS_SLOTS = 10 };

extern "C" {

// Reads the colour file named `file_name` into the tables; 0 or -1.
int colmap_load(const char *file_name);
void colmap_release(void);

int obj_color_edit(ext_node *const *list, int type, const char **name);
uint32_t fld_widget_color(fld_record *field, int type, const char **name);
uint32_t text_color_code(obj_display_text *text, int type, const char **name);
uint32_t box_color_code(obj_box *box, int type, const char **name);
uint32_t scr_color_code(scr_record *screen, int type, const char **name);
uint32_t color_resolve(uint32_t code, uint32_t *mask, uint32_t *bits, const char *name);
uint32_t color_apply(uint32_t code, uint32_t *attr, const char *name);

uint32_t fld_elem_attr(fld_element *element);
void fld_elem_set_attr(fld_element *element, uint32_t attr);
void fld_elem_set_override_attr(fld_element *element, uint32_t attr);
void fld_attr_invalidate(fld_record *field);
obj_box *fld_container_box(void *object);
void scr_colors_refresh(scr_record *screen);

// Style code of a border-style name (any case), or -1.
int colmap_style_code(const char *name);

// The character display's 16 colours as RGB (high bytes): index 0-7 the
// colours BLACK to WHITE, 8-15 the same highlighted; rgb gets three bytes.
// 0, or -1 for an index outside 0-15.
int scr_display_rgb(int index, unsigned char *rgb);

}  // extern "C"

namespace fw::screen {
// Parses a whole colour file held in memory into the tables, replacing the
// previous ones; 0, or -1 with no tables left when the file is not a colour
// file or is damaged.
int colmap_parse(std::span<const uint8_t> file);
const color_name_entry *obj_color_name_find(const char *name, const std::vector<color_name_entry> &table);
const std::vector<color_name_entry> &colmap_names();
// Adds a row to the colour-name table (kept sorted) unless the name is
// there; true when it was added.
bool colmap_name_add(const std::string &name, uint32_t value, const std::string &definition);
const std::vector<color_name_entry> &colmap_report_names();
const std::vector<color_class_entry> &colmap_classes();
const device_class &colmap_device_class(int slot);
}  // namespace fw::screen
