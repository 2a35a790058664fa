// Page setups: reading paper sizes and margins with their units, and
// converting them to twips.
#include "report/output/page_setup.h"

#include <cctype>
#include <cmath>

#include "executive/number_fields.h"

namespace {

// Reads lengths as a number followed by a unit, stores them as integer thousandths with a 2-bit
// unit code each, and later turns them into twips once the cell size is known. Parsing, default
// margins and conversion work on the same setup record in that order, since conversion resets the
// unit codes.
bool blank(char c) { return c == ' ' || c == '\t'; }

// A decimal number at the cursor (leading blanks skipped, the blanks after
// it taken); false when there are no digits.
bool scan_number(const char **cursor, double *value) {
  // Works on a copy, so a failed scan leaves both the cursor and the value untouched.
  const char *p = *cursor;
  while (blank(*p)) ++p;
  const char *start = p;
  const double v = edit_scan_number(&p);
  bool digits = false;
  // The scanner hands back just a value, so a real 0 is told from no number by looking for a digit
  // in the text it passed over.
  for (const char *q = start; q < p; ++q) digits = digits || std::isdigit(static_cast<unsigned char>(*q));
  if (!digits) return false;
  *value = v;
  *cursor = p;
  return true;
}

// Thousandths of a unit, truncated; the small bias keeps decimal fractions
// such as 29.7 whole (29700) when binary floating point falls just short.
int thousandths(double v) { return static_cast<int>(v * 1000.0 + (v >= 0 ? 1e-6 : -1e-6)); }

// Sets a margin from its text when the text reads as a length.
void margin(rwd_page_setup *s, int32_t *field, int length, const char *text) {
  double v;
  int unit;
  // Null or unreadable text changes neither the margin nor its unit code.
  if (!text || rwd_parse_length(text, &v, &unit) != 0) return;
  *field = thousandths(v);
  rwd_page_setup_set_unit(s, length, unit);
}

}  // namespace

extern "C" {

int rwd_parse_unit(const char *text) {
  if (!text) return RWD_UNIT_CELLS;
  while (blank(*text)) ++text;
  if (!*text) return RWD_UNIT_CELLS;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  // Reading text[1] stays within the string because text[0] is not the terminator. Two letters
  // decide, so "inches" reads as IN.
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
  if (a == 'I' && b == 'N') return RWD_UNIT_INCHES;
  if (a == 'M' && b == 'M') return RWD_UNIT_MM;
  // C has to stand alone, so "cm" ends up at -1 instead of counting as cells.
  if (a == 'C' && text[1] == '\0') return RWD_UNIT_CELLS;
  return -1;
}

int rwd_parse_length(const char *text, double *value, int *unit) {
  const char *p = text;
  double v;
  if (!p || !scan_number(&p, &v)) return -1;
  // p now stands behind the number; with nothing left there, "10" means 10 cells.
  const int u = rwd_parse_unit(p);
  if (u < 0) return -1;
  *value = v;
  *unit = u;
  return 0;
}

int rwd_page_setup_unit(const rwd_page_setup *setup, int length) {
  return (setup->units >> (2 * length)) & 3;
}

void rwd_page_setup_set_unit(rwd_page_setup *setup, int length, int unit) {
  const int shift = 2 * length;
  // Clears the two old bits before setting the new ones, leaving the other five codes alone; the
  // left margin, index 2, uses bits 4 and 5.
  setup->units = (setup->units & ~(3 << shift)) | ((unit & 3) << shift);
}

int rwd_page_setup_parse(rwd_page_setup *setup, int orientation, int duplex, const char *paper_size,
                         const char *left, const char *right, const char *top, const char *bottom) {
  if (!setup) return 0;
  setup->orientation = orientation;
  setup->duplex = duplex;
  int result = 0;
  if (paper_size) {
    // "W x H unit": the width, anything up to the first x, the height.
    const char *p = paper_size;
    double w, h;
    int unit = -1;
    bool ok = scan_number(&p, &w);
    if (ok) {
      while (*p && *p != 'x' && *p != 'X') ++p;
      ok = *p != '\0';
      if (ok) ++p;
    }
    // The unit behind the height serves both sides: "210 x 297 mm" stores 210000 and 297000, each
    // marked millimetres. Until everything has been read the values stay in locals.
    ok = ok && scan_number(&p, &h) && (unit = rwd_parse_unit(p)) >= 0;
    if (ok) {
      setup->width = thousandths(w);
      setup->height = thousandths(h);
      rwd_page_setup_set_unit(setup, RWD_LEN_WIDTH, unit);
      rwd_page_setup_set_unit(setup, RWD_LEN_HEIGHT, unit);
    } else {
      result = 1;
    }
  }
  margin(setup, &setup->left, RWD_LEN_LEFT, left);
  margin(setup, &setup->right, RWD_LEN_RIGHT, right);
  margin(setup, &setup->top, RWD_LEN_TOP, top);
  margin(setup, &setup->bottom, RWD_LEN_BOTTOM, bottom);
  return result;
}

int rwd_value_to_twips(int value, int unit, int cell_size) {
  if (value <= 0) return value;
  // Widened because a large length times 1440 can exceed an int.
  const long long v = value;
  switch (unit) {
    case RWD_UNIT_CELLS: return static_cast<int>(v * cell_size / 1000);
    // 8500 thousandths of an inch give 8500 * 1440 / 1000 = 12240 twips.
    case RWD_UNIT_INCHES: return static_cast<int>(v * 1440 / 1000);
    // An inch is 25400 thousandths of a millimetre, so 210000 gives 11905 twips, truncated.
    case RWD_UNIT_MM: return static_cast<int>(v * 1440 / 25400);
    default: return value;
  }
}

int rwd_length_to_twips(const char *text, int cell_size) {
  double v;
  int unit;
  if (rwd_parse_length(text, &v, &unit) != 0) return 0;
  return rwd_value_to_twips(thousandths(v), unit, cell_size);
}

void rwd_page_setup_to_twips(rwd_page_setup *s, int cell_width, int cell_height) {
  if (!s) return;
  const bool landscape = s->orientation == SM_RW_LANDSCAPE;
  auto convert = [&](int32_t &v, int length, int cell) { v = rwd_value_to_twips(v, rwd_page_setup_unit(s, length), cell); };
  // The paper is kept in portrait sense, so in landscape its width runs down the page and is
  // counted in cell heights. Margins are not swapped.
  convert(s->width, RWD_LEN_WIDTH, landscape ? cell_height : cell_width);
  convert(s->height, RWD_LEN_HEIGHT, landscape ? cell_width : cell_height);
  convert(s->left, RWD_LEN_LEFT, cell_width);
  convert(s->right, RWD_LEN_RIGHT, cell_width);
  convert(s->top, RWD_LEN_TOP, cell_height);
  convert(s->bottom, RWD_LEN_BOTTOM, cell_height);
  // Zero is the twips code for all six lengths, so converting the record again leaves them as they
  // are.
  s->units = 0;
  s->cell_width = cell_width;
  s->cell_height = cell_height;
}

void rwd_page_setup_default_margins(rwd_page_setup *s, int value, int unit) {
  if (!s) return;
  int32_t *margins[] = {&s->left, &s->right, &s->top, &s->bottom};
  const int lengths[] = {RWD_LEN_LEFT, RWD_LEN_RIGHT, RWD_LEN_TOP, RWD_LEN_BOTTOM};
  for (int k = 0; k < 4; ++k) {
    // A margin of 0 is a given value and is kept.
    if (*margins[k] != -1) continue;
    *margins[k] = value;
    rwd_page_setup_set_unit(s, lengths[k], unit);
  }
}

}  // extern "C"
