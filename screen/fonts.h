// Fonts: font records known by handle, font edits, inheritance and matching
// against the device classes of the colour file.
#pragma once

#include <cstdint>

#include "screen/objects.h"

// Style bits: two per part, 0 not set, 1 on, 2 off.
enum { FONT_BOLD_SHIFT = 0, FONT_ITALIC_SHIFT = 2, FONT_UNDERLINE_SHIFT = 4 };
// Attribute numbers of the get and set calls.
enum {
  FONT_A_NAME = 1, FONT_A_DEVICE = 2, FONT_A_SIZE = 3, FONT_A_BOLD = 4, FONT_A_ITALIC = 5,
  FONT_A_UNDERLINE = 6, FONT_A_DEFAULT = 7, FONT_A_MATCH = 8, FONT_A_EXTRA = 9
};

extern "C" {

struct obj_font_record {
  int32_t handle;
  char *font_name;
  char *device_text;
  int32_t size;  // tenths of a point, 0 not set
  uint32_t style;
  uint32_t match_flags;
  uint32_t extra;  // bit 0: changed since the presentation interface was told
  uint32_t is_default;
  int32_t owner;  // serial of the screen a report-writer font is cached for
  obj_font_record *next;
};

int obj_font_new(void);
int obj_font_dup(int handle);
int obj_font_from_edits(ext_node *const *list);
int obj_font_to_edits(int handle, ext_node **list);
int obj_font_get_attr(int handle, int attribute, int *number, const char **text);
int obj_font_set_attr(int handle, int attribute, int number, const char *text);
void obj_font_free(int handle);
void obj_font_free_any(int handle);
void obj_font_free_owned(int owner);
int obj_font_map(int handle, int slot);
int obj_font_effective(obj_ref ref, int handle, int mode);
void obj_font_update_pi(obj_ref ref);

}  // extern "C"

namespace fw::screen {
// The record of a handle (moved to the front of the registry), or null.
obj_font_record *font_lookup(int handle);
// Frees every font and restarts the handle counter (tests).
void fonts_reset();
}  // namespace fw::screen
