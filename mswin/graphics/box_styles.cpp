// Border styles, pen styles and box titles of the driver's box graphics.
#include <cstring>

#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_driver.h"

extern "C" {

int mw_border_style_is_3d(int code) {
  return code == 11 || code == 12 || code == 13 || code == 25 || code == 26 ? 1 : 0;
}

int mw_draw_pen_style(int code, int three_d) {
  if (mw_border_style_is_3d(code)) return three_d ? MW_PS_NULL : MW_PS_SOLID;
  switch (code) {
    case 15: case 22: case 23: case 24: return MW_PS_DASH;
    case 16: return MW_PS_DOT;
    case 17: return MW_PS_DASHDOT;
    case 18: return MW_PS_DASHDOTDOT;
    default: return MW_PS_SOLID;
  }
}

int mw_title_format(int justification) {
  switch (justification) {
    case 1: return MW_DT_LEFT;
    case 2: return MW_DT_RIGHT;
    default: return MW_DT_CENTER;
  }
}

int mw_box_title_text(const char *title, int mnemonic, char *out, int size) {
  if (!out || size < 1) return 0;
  out[0] = '\0';
  if (!title) return 0;
  // Escaped, the text needs at most twice its length and the mnemonic mark.
  const size_t need = std::strlen(title) * 2 + 2;
  if (need > static_cast<size_t>(size)) return 0;
  mw_escape_label_text(title, out, mnemonic);
  return 1;
}

}  // extern "C"
