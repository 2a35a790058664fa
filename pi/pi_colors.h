// Colour records: the two colour texts the driver paints a form, field,
// label or box with, from the object's display attribute and its colour
// properties, with a change count so that the driver repaints only what
// changed.
#pragma once

#include <cstdint>

struct pi_form_rec;
struct fld_element;

extern "C" {

// Colour flags.
enum {
  PI_CF_FG_SYSTEM = 0x1,   // the foreground is a system colour name
  PI_CF_BG_SYSTEM = 0x2,   // the background is a system colour name
  PI_CF_REVERSE = 0x4,     // the attribute has the reverse bit
  PI_CF_BG_FORM = 0x10,    // the background is the form's
  PI_CF_BG_BOX = 0x20      // the background is the enclosing box's
};

// Kinds of colour an object can ask for.
enum {
  PI_CK_NONE = 0,
  PI_CK_TEXT = 1,     // a colour text of the property
  PI_CK_PALETTE = 3,  // a palette index from the attribute
  PI_CK_SYSTEM = 4,   // a system colour name of the property
  PI_CK_INHERIT = 5,  // only while classifying
  PI_CK_FORM = 6,     // background inherited from the form
  PI_CK_BOX = 7       // background inherited from the enclosing box
};

struct pi_color_spec {
  uint32_t attribute;
  int32_t fg_kind;
  const char *fg_value;
  int32_t bg_kind;
  const char *bg_value;
  void *owner;  // the screen or box whose colours are inherited
};

struct pi_color_rec {
  char *foreground;
  int32_t foreground_capacity;
  char *background;
  int32_t background_capacity;
  uint8_t flags;            // PI_CF_ bits
  uint32_t attribute_bits;  // the attribute masked with 0xC700
  uint32_t change_count;
  void *owner_record;       // the form or box record whose colours are inherited
  uint32_t owner_count;     // its change count when this record was computed
  void *owner;              // the owning screen or box
};

// The fresh values an update function compares with the stored record.
struct pi_color_values {
  const char *foreground;
  const char *background;
  uint8_t flags;
  uint32_t attribute_bits;
  void *owner_record;
  uint32_t owner_count;
  void *owner;
};

// An update function: 0 or -1 (out of memory); *changed tells whether the
// driver must repaint.
typedef int (*pi_color_update_fn)(pi_color_rec *record, const pi_color_values *values, int *changed);
int pi_color_update_default(pi_color_rec *record, const pi_color_values *values, int *changed);
int pi_color_update_system(pi_color_rec *record, const pi_color_values *values, int *changed);
int pi_color_update_palette(pi_color_rec *record, const pi_color_values *values, int *changed);

void pi_color_free(pi_color_rec *record);

// The form's colours: made and computed on first use; the attribute bits, or
// -1 when out of memory.
int pi_colors_of(pi_form_rec *form, const char **foreground, const char **background, int *flags,
                 void **owner_driver_record);
int pi_form_colors_update(pi_form_rec *form, int *changed);
// The same for any object (kind OBJ_FIELD with an element, OBJ_TEXT, OBJ_BOX)
// whose record keeps its colour record in *slot.
int pi_object_colors_of(pi_color_rec **slot, int kind, void *object, const char **foreground,
                        const char **background, int *flags, void **owner_driver_record);
int pi_object_colors_update(pi_color_rec **slot, int kind, void *object, int *changed);

int pi_attribute_colors(uint32_t attribute, const char **foreground, const char **background);
int pi_element_attribute_colors(fld_element *element, const char **foreground, const char **background);
void pi_colors_refresh_system(pi_form_rec *form);
void pi_colors_refresh_palette(pi_form_rec *form);
}
