// Scales (sliders): a field of widget type 10 (horizontal) or 11 (vertical)
// whose text holds a number with a fixed count of implied decimals. Values
// are integers in units of the last decimal digit (2 decimals: "12.5" is 1250).
#pragma once

#include <cstdint>

struct fld_record;
struct fld_element;

enum {
  SCALE_EDIT = 14,         // the settings edit
  SCALE_EDIT_LENGTH = 12,  // its length with its length and type bytes
  SCALE_SATURATED = 999999999
};

extern "C" {

// The data of the settings edit (14), byte for byte; the two words are
// big-endian and kept for the driver.
struct scale_settings {
  uint8_t first[4];
  uint8_t second[4];
  uint8_t decimals;  // implied decimals, 0-9
  uint8_t rows;      // track rows of a vertical scale
};

// The settings edit as 12 bytes {12, 14, first word, second word, decimals,
// track rows} and a terminating zero, in a scratch buffer. An older, longer
// edit is converted in place (outside design mode) on the way.
const uint8_t *scale_get_settings(fld_record *field);
int scale_decimals(fld_record *field);
// Store the decimals (0-9) or the track rows of a vertical scale in the
// settings edit; 0, or -1 when memory runs out.
int scale_set_decimals(fld_record *field, int decimals);
int scale_set_rows(fld_record *field, int rows);
// Minimum (edit 2, else 0) and maximum (edit 3, else 100 with the decimals).
long scale_minimum(fld_record *field);
long scale_maximum(fld_record *field);
// Track length in rows of a vertical scale; 1 for a horizontal one.
int scale_rows(fld_record *field);
// Cells along the track: the length of a horizontal scale, the rows of a
// vertical one.
int scale_track_length(fld_record *field);
// The step of the page keys.
long scale_step(fld_record *field);
// The element's value, clamped to the range; blanks give the minimum.
long scale_value(fld_element *element);
// Stores a value (clamped) into the element's text.
void scale_set_value(fld_element *element, long value);
// The thumb's cell along the track (a vertical scale counts from the top).
int scale_thumb_position(fld_element *element);
long scale_parse(const char *text, int decimals);
// Writes a value with its decimals into `buffer` (at least 24 bytes).
void scale_format(char *buffer, int decimals, long value);
// The length the formatted minimum and maximum need.
int scale_width(fld_record *field);
// Sets the field's length to scale_width.
void scale_fit_length(fld_record *field);
// The value a value key (arrows, shift keys, page keys, line start and end)
// gives a scale's element; 1 when the key is one of those, else 0.
int scale_key_value(fld_element *element, int key, long *value);
// The value a held mouse button at cell `position` of the track sets.
long scale_value_at(fld_record *field, int position);

}  // extern "C"
