// Display-property records: parsing an object's presentation attributes and
// converting sizes into driver units.
#include "pi/pi_display.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "executive/colon_expansion.h"
#include "executive/number_fields.h"
#include "foundation/memory.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_form.h"
#include "pi/pi_tables.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// The type byte that marks an extended edit as a presentation attribute; pi_display_parse steps
// over edits of any other type.
constexpr int kEditType = ED_PI;

// Names are compared whole and with case, so "mm" is found and "MM" isn't. Both the size parser
// and the units option read this table.
struct UnitName {
  const char *name;
  int unit;
};
constexpr UnitName kUnits[] = {{"p", PI_UNIT_P}, {"c", PI_UNIT_C}, {"g", PI_UNIT_G}, {"in", PI_UNIT_IN}, {"mm", PI_UNIT_MM}};

struct BorderName {
  const char *name;
  int code;
};
constexpr BorderName kBorders[] = {
    {"default", PI_BORDER_DEFAULT}, {"etched in", PI_BORDER_ETCHED_IN}, {"etched out", PI_BORDER_ETCHED_OUT},
    {"single", PI_BORDER_SINGLE},   {"dash", PI_BORDER_DASH},           {"dot", PI_BORDER_DOT},
    {"dashdot", PI_BORDER_DASHDOT}, {"dashdotdot", PI_BORDER_DASHDOTDOT}, {"in", PI_BORDER_IN},
    {"out", PI_BORDER_OUT},         {"double", PI_BORDER_DOUBLE},       {"double dash", PI_BORDER_DOUBLE_DASH},
    {"raised", PI_BORDER_RAISED},   {"sunken", PI_BORDER_SUNKEN}};

// The text must match to the letter, inner blanks and case included: "etched in" is found, while
// "Single" falls through to PI_BORDER_OTHER.
int border_code(const char *text) {
  for (const BorderName &b : kBorders)
    if (std::strcmp(text, b.name) == 0) return b.code;
  return PI_BORDER_OTHER;
}

// A failed copy keeps the old text.
void set_text(char *&field, const char *text) {
  // The copy is made before the old text is freed, so text may even point into the old value.
  char *copy = sm_strdup(text);
  if (!copy) return;
  sm_ffree(field);
  field = copy;
}

// Integers of the stored geometry arrive through atoi into 16 bits: a value
// beyond them would wrap, so they are held to -1 .. 32767.
int16_t stored_int(const char *text) {
  // For example "40000" is stored as 32767, "-5" as -1, and text without a number as 0.
  long v = std::strtol(text, nullptr, 10);
  if (v < -1) v = -1;
  if (v > 32767) v = 32767;
  return static_cast<int16_t>(v);
}

// Bits count from the lowest bit of the first byte: bit 17 is byte 2, mask 0x02. A bit beyond len
// reads as clear, so a short attribute is valid.
bool attr1_bit(const uint8_t *bytes, int len, int bit) { return bit / 8 < len && ((bytes[bit / 8] >> (bit % 8)) & 1); }

void parse_flags(pi_display_rec *r, const uint8_t *bytes, int len) {
  uint32_t f = 0;
  // These two flags are inverted: a clear bit switches them on. An empty attribute therefore gives
  // FLAG_0 and FLAG_1, the same start as pi_display_new.
  if (!attr1_bit(bytes, len, 17)) f |= PI_DISP_FLAG_0;
  if (!attr1_bit(bytes, len, 18)) f |= PI_DISP_FLAG_1;
  if (attr1_bit(bytes, len, 19)) f |= PI_DISP_FLAG_2;
  if (attr1_bit(bytes, len, 16)) f |= PI_DISP_FLAG_3;
  if (attr1_bit(bytes, len, 25)) f |= PI_DISP_FLAG_4;
  if (attr1_bit(bytes, len, 28)) f |= PI_DISP_FLAG_5;
  r->flags = f;
  r->flag29 = attr1_bit(bytes, len, 29) ? 1 : 0;
  r->flag30 = attr1_bit(bytes, len, 30) ? 1 : 0;
}

float scan_float(const char *text) {
  const char *p = text;
  // The scanner moves the pointer it is given, so it gets a local one.
  return static_cast<float>(edit_scan_number(&p));
}

// One attribute's value stored by the row of the record's table.
void store(pi_display_rec *r, int attribute, const char *t) {
  switch (attribute) {
    case 4: set_text(r->font_name, t); break;
    case 12: set_text(r->title, t); break;
    case 7: set_text(r->pointer, t); break;
    // Attributes 3 and 28 fill the same field, so whichever comes later in the edits decides the
    // icon.
    case 3:
    case 28: set_text(r->icon, t); break;
    case 29: set_text(r->armed_picture, t); break;
    case 36: set_text(r->inactive_picture, t); break;
    case 21: set_text(r->attr21_text, t); break;
    case 59: set_text(r->wallpaper, t); break;
    case 13: pi_unit_parse(&r->height, t); break;
    case 14: pi_unit_parse(&r->width, t); break;
    case 15: pi_unit_parse(&r->start_column, t); break;
    case 16: pi_unit_parse(&r->start_row, t); break;
    case 38: pi_unit_parse(&r->end_column, t); break;
    case 37: pi_unit_parse(&r->end_row, t); break;
    case 18: r->horiz_anchor = scan_float(t); break;
    case 19: r->vert_anchor = scan_float(t); break;
    case 17: pi_unit_parse(&r->spacing, t); break;
    case 20: r->border_style = border_code(t); break;
    case 22: pi_unit_parse(&r->attr22, t); break;
    case 23: pi_unit_parse(&r->attr23, t); break;
    case 10: pi_unit_parse(&r->grid_height, t); break;
    case 9: pi_unit_parse(&r->grid_width, t); break;
    case 44: r->stored_cell_width = stored_int(t); break;
    case 45: r->stored_cell_height = stored_int(t); break;
    case 39: r->stored_width = stored_int(t); break;
    case 40: r->stored_height = stored_int(t); break;
    case 43: r->stored_spacing = stored_int(t); break;
    case 41: r->stored_x = stored_int(t); break;
    case 42: r->stored_y = stored_int(t); break;
    case 47: r->stored_end_x = stored_int(t); break;
    case 46: r->stored_end_y = stored_int(t); break;
    case 25: pi_unit_parse(&r->window_height, t); break;
    case 24: pi_unit_parse(&r->window_width, t); break;
    case 48: pi_unit_parse(&r->min_horiz_space, t); break;
    case 49: pi_unit_parse(&r->min_vert_space, t); break;
    case 50: pi_unit_parse(&r->region_margin, t); break;
    case 51: pi_unit_parse(&r->vert_region_margin, t); break;
    // Only the first character counts. Empty text stores 0 and so replaces the default 'D'.
    case 52: r->horiz_shrinking = static_cast<unsigned char>(t[0]); break;
    case 53: r->vert_shrinking = static_cast<unsigned char>(t[0]); break;
    case 62: pi_unit_parse(&r->horiz_min_size, t); break;
    case 63: pi_unit_parse(&r->vert_min_size, t); break;
    case 64: pi_unit_parse(&r->horiz_max_size, t); break;
    case 65: pi_unit_parse(&r->vert_max_size, t); break;
    case 76: pi_unit_parse(&r->row_margin, t); break;
    default: break;
  }
}

scr_record *screen_of(void *object) {
  // The object must begin with an obj_header, since the screen is read through that type whatever
  // the object's kind.
  return object ? static_cast<obj_header *>(object)->screen : nullptr;
}

// Holds the result to 0 .. 32767 and cuts off the fraction, so 20.9 gives 20 and -3 gives 0.
int clamp_units(double v) {
  if (v < 0) return 0;
  if (v > 0x7FFF) return 0x7FFF;
  return static_cast<int>(v);
}

}  // namespace

extern "C" {

pi_display_rec *pi_display_new(void) {
  auto *r = static_cast<pi_display_rec *>(sm_fmalloc(sizeof(pi_display_rec)));
  if (!r) return nullptr;
  // The text pointers must start out null, because set_text and pi_display_free release them
  // without asking whether they were ever set.
  std::memset(r, 0, sizeof *r);
  r->vert_anchor = 0.5f;
  r->flags = PI_DISP_FLAG_0 | PI_DISP_FLAG_1;
  r->stored_cell_width = r->stored_cell_height = 1;
  r->stored_width = r->stored_height = -1;
  r->stored_spacing = -1;
  r->stored_x = r->stored_y = -1;
  // Half a grid unit on each margin: with a cell width of 8, pi_units_to_driver turns 0.5 into 4.
  r->region_margin = {0.5f, PI_UNIT_G};
  r->vert_region_margin = {0.5f, PI_UNIT_G};
  r->horiz_shrinking = r->vert_shrinking = 'D';
  return r;
}

void pi_display_free(pi_display_rec *r) {
  if (!r) return;
  // This list must name each field that store fills through set_text; a new text field left out
  // here would leak.
  for (char *t : {r->font_name, r->title, r->pointer, r->icon, r->armed_picture, r->inactive_picture, r->attr21_text,
                  r->wallpaper})
    sm_ffree(t);
  sm_ffree(r);
}

void pi_unit_parse(pi_unit_value *item, const char *text) {
  if (!item) return;
  const char *p = text ? text : "";
  while (*p == ' ' || *p == '\t') ++p;
  // Empty text and a leading sign both mean that no size is given, so "+5" isn't read as 5.
  if (!*p || *p == '+' || *p == '-') {
    *item = {0.0f, PI_UNIT_NONE};
    return;
  }
  // The scan leaves p behind the number, where the unit name is looked for.
  const double v = edit_scan_number(&p);
  item->value = static_cast<float>(v);
  while (*p == ' ' || *p == '\t') ++p;
  // A zero followed by a colon also means no size, while a nonzero number before a colon goes on
  // to the unit lookup.
  if (v == 0 && *p == ':') {
    item->unit = PI_UNIT_NONE;
    return;
  }
  // The grid unit is the default for a bare number and for an unknown name: "2" is two grid units,
  // "2 in" two of PI_UNIT_IN.
  item->unit = PI_UNIT_G;
  for (const UnitName &u : kUnits)
    if (std::strcmp(p, u.name) == 0) item->unit = u.unit;
}

int pi_units_option(const char *name) {
  if (!name) return -1;
  for (const UnitName &u : kUnits)
    if (std::strcmp(name, u.name) == 0) return u.unit;
  return -1;
}

void pi_display_parse(pi_display_rec *record, ext_node *const *edits, void *object) {
  if (!record || !edits) return;
  // Colon references are read with the object's screen current.
  scr_record *screen = screen_of(object);
  // The switch is made only for a screen on the window stack that isn't current already. The
  // matching call after the loop undoes it, so the loop must not return early.
  const bool swap = screen && screen != pi_current_screen() && pi_screen_on_stack(screen);
  if (swap) pi_fake_wselect_view(1, screen);
  const uint8_t *p = ext_edits_of(edits);
  // Byte 0 is the edit's whole length with its three header bytes, and a length of 0 ends the
  // list. An edit of length 9 thus holds 6 data bytes.
  for (; p && p[0]; p += p[0]) {
    if (p[1] != kEditType || p[0] < 3) continue;
    const int attribute = p[2];
    const int len = p[0] - 3;
    const auto *data = p + 3;
    // Attribute 1 is a bit field and not text, so it is read raw before any string handling or
    // colon expansion.
    if (attribute == 1) {
      parse_flags(record, data, len);
      continue;
    }
    std::string stored(reinterpret_cast<const char *>(data), static_cast<size_t>(len));
    // The data may hold a NUL before its end; cutting there gives the expansion and the fallback
    // the same text.
    stored.resize(std::strlen(stored.c_str()));
    char *expanded = nullptr;
    const int rc = edit_colon_expand(&expanded, stored.c_str(), 0, 0, -1, 0);
    // If the expansion fails or comes out empty, the text as stored is used, colon references and
    // all.
    const char *text = rc == 0 && expanded && *expanded ? expanded : stored.c_str();
    store(record, attribute, text);
    // Freed only after store has taken its copy or parsed the value, because text may point into
    // this buffer.
    sm_ffree(expanded);
  }
  if (swap) pi_fake_wselect_view(1, nullptr);
}

const char *pi_display_string(const pi_display_rec *r, int item) {
  if (!r) return nullptr;
  switch (item) {
    // The stored font name is an alias key and is looked up at each call; the other items return
    // the record's own text, which stays valid only until that field is set again or the record is
    // freed.
    case PI_DISP_FONT: return r->font_name ? pi_alias_lookup(r->font_name, pi_get_alias_table()) : nullptr;
    case PI_DISP_ICON:
    case PI_DISP_ICON2: return r->icon;
    case PI_DISP_POINTER: return r->pointer;
    case PI_DISP_TITLE: return r->title;
    case PI_DISP_WALLPAPER: return r->wallpaper;
    default: return nullptr;
  }
}

int pi_display_flag(const pi_display_rec *r, int flag) {
  // Only flag 18 is known. It reports PI_DISP_FLAG_5, which parse_flags takes from bit 28 of the
  // attribute, not from bit 18.
  if (!r || flag != 18) return 0;
  return (r->flags & PI_DISP_FLAG_5) ? 1 : 0;
}

int pi_units_to_driver(void *form, void *field_node, void *label, const pi_unit_value *item, int vertical,
                       int *value) {
  int unit = item ? item->unit : PI_UNIT_NONE;
  // A missing size answers -1 but still sets *value to 0, so the caller can tell it from a real
  // size of 0, which answers 0.
  if (unit == PI_UNIT_NONE) {
    if (value) *value = 0;
    return -1;
  }
  // Without a field or label to measure by, PI_UNIT_C is counted in grid cells instead.
  if (unit == PI_UNIT_C && !field_node && !label) unit = PI_UNIT_G;
  double v = 0;
  if (unit == PI_UNIT_P) {
    v = std::trunc(item->value);
  } else if (unit == PI_UNIT_G) {
    auto *f = static_cast<pi_form_rec *>(form);
    const int cell = f ? (vertical ? f->cell_height : f->cell_width) : 0;
    // Rounds to the nearest unit: 2.5 cells of width 9 make 22.5, plus 0.5 is 23. A null form has
    // cell size 0 and so gives 0.
    v = std::trunc(static_cast<double>(item->value) * cell + 0.5);
  } else {
    // The remaining units need the driver. If it fails, its code is returned and *value isn't
    // touched, unlike in the case of no unit above.
    pi_unit_request request{form, field_node, label, *item, 0};
    const int r = pi_driver_call(PI_OP_UNITS_TO_PIXELS, vertical, &request);
    if (r != 0) return r;
    v = request.result;
  }
  if (value) *value = clamp_units(v);
  return 0;
}

}
