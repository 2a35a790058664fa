// Fonts: font records known by handle, font edits, inheritance and matching
// against the device classes of the colour file.
#pragma once

#include <cstdint>

#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_ids.h"

// Style bits: two per part, 0 not set, 1 on, 2 off.
enum { FONT_BOLD_SHIFT = 0, FONT_ITALIC_SHIFT = 2, FONT_UNDERLINE_SHIFT = 4 };
// The application-font property and the value that reads "not set"; the
// font property ids come with the other property ids.
enum { PR_APPLICATION_FONT = 3336, PV_DEFAULT = 9999 };
// Payload of the tag-26 node: the report writer's cached font of an object.
struct obj_rw_font_node {
  ext_node node;
  int font;
};
// Room for a font property's value as text: a whole font name.
enum { FONT_PROP_TEXT_MAX = 256 };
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
// Several attributes at once: pairs of an attribute and an address (get) or
// a value (set), ended by attribute 0; names and device texts are texts
// (const char ** / const char *), the others ints (int * / int). 0, or 1 at
// the first attribute that fails.
int obj_font_get(int handle, int attribute, ...);
int obj_font_set(int handle, int attribute, ...);
void obj_font_free(int handle);
void obj_font_free_any(int handle);
void obj_font_free_owned(int owner);
int obj_font_map(int handle, int slot);
int obj_font_effective(obj_ref ref, int handle, int mode);
void obj_font_update_pi(obj_ref ref);
void obj_font_propagate(obj_ref ref);
void scr_font_flush(scr_record *screen);
int obj_font_from_pi(int kind, void *object, void *data);
// The callback owns the font it is given; a nonzero answer stops the calls.
typedef int (*obj_font_enum_fn)(int font, int index);
int obj_font_enum_names(int slot, obj_font_enum_fn callback);
int obj_font_of(int mode, obj_ref ref);

// Font properties of screens, fields, display texts, boxes and (for
// PR_APPLICATION_FONT's parts) the application. Get writes the value as
// text into `out` (FONT_PROP_TEXT_MAX bytes); `number_form` asks for the numeric
// form of a default. Results: 0, PR_E_PROP_VAL (-8) for a value that cannot
// be stored, PR_E_PROP (-6) for a property that is not a font property.
int obj_font_prop_get(obj_ref ref, int prop, int number_form, char *out);
int obj_font_prop_set(obj_ref ref, int prop, const char *value);

}  // extern "C"

namespace fw::screen {
// The record of a handle (moved to the front of the registry), or null.
obj_font_record *font_lookup(int handle);
// Frees every font and restarts the handle counter (tests).
void fonts_reset();
// Merges a parent font into a font: parts the font leaves open are taken.
void font_merge(int handle, int parent);
// The application's default font, made (matched against "windows") on first use.
int font_app_default();
// The object whose font an object inherits: grid frame, layout area or
// screen; {0, null} above a screen.
obj_ref font_container(obj_ref ref);
// A numeric property of an object read through the property handlers;
// false when it cannot be read.
bool font_object_number(obj_ref ref, int property, double *value);
// The effective font; `match_named` matches a named result against "windows".
int font_effective(obj_ref ref, int handle, int mode, bool match_named);
}  // namespace fw::screen
