// The page setup every device and driver shares, the units page sizes and
// margins are written in, and their conversion to twips (1440 an inch).
#pragma once

#include <cstdint>

struct rwd_settings;  // a driver's settings record (output devices)
struct rwd_webdata;   // web data of a page (report colours and web data)

extern "C" {

// Unit codes, two bits each in rwd_page_setup::units.
enum { RWD_UNIT_TWIPS = 0, RWD_UNIT_CELLS = 1, RWD_UNIT_INCHES = 2, RWD_UNIT_MM = 3 };
// Which length a unit code belongs to: its two bits start at 2 * index.
enum {
  RWD_LEN_WIDTH = 0, RWD_LEN_HEIGHT = 1, RWD_LEN_LEFT = 2, RWD_LEN_RIGHT = 3, RWD_LEN_TOP = 4,
  RWD_LEN_BOTTOM = 5
};
enum { SM_RW_PORTRAIT = 0, SM_RW_LANDSCAPE = 1 };
enum { PV_RW_SIMPLEX = 1, PV_RW_DUPLEX_HORIZONTAL = 2, PV_RW_DUPLEX_VERTICAL = 3 };

// Copied by value between the invocation, the device, the report and the
// drivers. Lengths are thousandths of their unit until converted, twips
// after; -1 means "not set" and survives conversion.
struct rwd_page_setup {
  int32_t units;        // six 2-bit unit codes: width, height, left, right, top, bottom
  int32_t orientation;  // SM_RW_PORTRAIT, SM_RW_LANDSCAPE, -1 not set
  int32_t duplex;       // PV_RW_SIMPLEX ... PV_RW_DUPLEX_VERTICAL; -1 or 0 not set
  int32_t width;        // the paper in portrait sense
  int32_t height;
  int32_t left, right, top, bottom;  // margins
  int32_t cell_width;   // twips, -1 not set
  int32_t cell_height;
  rwd_settings *settings;  // the driver settings record, or none
  rwd_webdata *webdata;    // the page's web data, or none
};

// The unit at the text (blanks skipped): nothing left is cells; "IN"
// inches; "MM" millimetres; "C" alone cells; else -1.
int rwd_parse_unit(const char *text);
// A decimal number and a unit; 0 with the value and unit, -1 when there is
// no number or no unit.
int rwd_parse_length(const char *text, double *value, int *unit);
// Orientation and duplex as given, the paper size "W x H unit" and the four
// margin texts (each may be null); 1 when a paper size was given and could
// not be read (nothing changed then), else 0. Margins that do not read are
// left as they were.
int rwd_page_setup_parse(rwd_page_setup *setup, int orientation, int duplex, const char *paper_size,
                         const char *left, const char *right, const char *top, const char *bottom);
// A length text in twips (cells of `cell_size` twips), or 0 when it is no length.
int rwd_length_to_twips(const char *text, int cell_size);
// Thousandths of a unit in twips; 0 or less is returned unchanged.
int rwd_value_to_twips(int value, int unit, int cell_size);
// Converts the six lengths to twips and keeps the cell size they used.
void rwd_page_setup_to_twips(rwd_page_setup *setup, int cell_width, int cell_height);
// Every margin still -1 becomes `value` in `unit`.
void rwd_page_setup_default_margins(rwd_page_setup *setup, int value, int unit);
// The unit code of one of the six lengths (RWD_LEN_*), and setting it.
int rwd_page_setup_unit(const rwd_page_setup *setup, int length);
void rwd_page_setup_set_unit(rwd_page_setup *setup, int length, int unit);

}  // extern "C"
