// Font description texts ("Face-size-bold-italic-underline"), stock font
// names, the application font's text and metrics, and the font ops that need
// no window system.
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

#include "executive/number_fields.h"
#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_labels.h"
#include "mswin/mw_widgets.h"
#include "pi/pi_field.h"
#include "pi/pi_tables.h"
#include "screen/fonts.h"


namespace {

// `fixed` is the fixed-pitch stock font that goes with `stock`. A font that is itself fixed-pitch
// names itself.
struct StockFont {
  const char *name;
  int stock, fixed;
};
// Stock object numbers: DEFAULT_GUI_FONT 17, SYSTEM_FIXED_FONT 16,
// ANSI_FIXED_FONT 11, ANSI_VAR_FONT 12, OEM_FIXED_FONT 10, SYSTEM_FONT 13.
constexpr StockFont kStock[] = {
    {"DEFAULT_GUI_FONT", 17, 16}, {"ANSI_FIXED_FONT", 11, 11},   {"ANSI_VAR_FONT", 12, 11},
    {"OEM_FIXED_FONT", 10, 10},   {"SYSTEM_FIXED_FONT", 16, 16}, {"SYSTEM_FONT", 13, 16},
};

// Built on the first call of `mw_app_font_spec` and owned here until `mw_fonts_reset` frees it.
char *g_app_spec = nullptr;
// Measurements of the application font, valid only while `font` is still the current handle.
struct AppMetrics {
  bool known = false;
  void *font = nullptr;
  int avg = 0, height = 0, max = 0;
} g_app_metrics;

// Folds only ASCII letters, so the locale plays no part. The final test rejects a name that is
// just the beginning of the other.
bool ascii_equal_nocase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

extern "C" {

// Reads the parts from the right and stops at the first it does not know, so a face may itself
// contain dashes. "Courier New-10.5-bold" gives bold 1, size 105 and face "Courier New". Outputs
// the text does not mention keep their values, so callers set defaults first. The caller frees
// `face` with `sm_ffree`.
int mw_font_spec_parse(const char *spec, char **face, int *size, int *bold, int *italic, int *underline) {
  if (!spec) return -1;
  // The whole text is parsed, however long.
  std::string text(spec);
  bool first = true;
  for (;;) {
    const size_t dash = text.rfind('-');
    if (dash == std::string::npos) break;
    const std::string part = text.substr(dash + 1);
    if (part.empty()) {
      // A trailing "-" of the text goes; one left by a part read before
      // belongs to the face.
      if (first) text.erase(dash);
      break;
    }
    first = false;
    if (part[0] >= '0' && part[0] <= '9') {
      const char *cursor = part.c_str();
      const double points = edit_scan_number(&cursor);
      // The whole part must be a number. Something like "10pt" ends the parse and stays in the
      // face.
      if (*cursor) break;
      // Sizes are kept in tenths of a point, and the 0.5 rounds to the nearest tenth.
      if (size) *size = static_cast<int>(points * 10 + 0.5);
    } else if (part == "bold") {
      if (bold) *bold = 1;
    } else if (part == "italic") {
      if (italic) *italic = 1;
    } else if (part == "underline") {
      if (underline) *underline = 1;
    } else {
      break;
    }
    // Only a part that was understood is cut off, so what remains at the end is the face.
    text.erase(dash);
  }
  if (face) {
    *face = fw::mswin::heap_copy(text.c_str());
    if (!*face) return -1;
  }
  return 0;
}

// The reverse of `mw_font_spec_parse`: size 100 is written "-10" and 105 "-10.5". A size of 0 or
// less is left out, and a style is written only when its value is exactly 1. The caller frees the
// result.
char *mw_font_spec_format(const char *face, int size, int bold, int italic, int underline) {
  if (!face) return nullptr;
  std::string out = face;
  if (size > 0) {
    char number[32];
    if (size % 10 == 0) {
      std::snprintf(number, sizeof number, "-%d", size / 10);
    } else {
      std::snprintf(number, sizeof number, "-%.1f", size / 10.0);
      // `snprintf` writes the decimal point of the current locale, so it is turned back into "."
      // to keep the text the same everywhere.
      const lconv *lc = std::localeconv();
      const char point = lc && lc->decimal_point && *lc->decimal_point ? *lc->decimal_point : '.';
      for (char *p = number; *p; ++p)
        if (*p == point) *p = '.';
    }
    // Limits the size part to ten characters, dash included. Shorter ones already end before this
    // point.
    number[10] = '\0';
    out += number;
  }
  if (bold == 1) out += "-bold";
  if (italic == 1) out += "-italic";
  if (underline == 1) out += "-underline";
  return fw::mswin::heap_copy(out.c_str());
}

int mw_stock_font_lookup(const char *name, int *stock, int *fixed_stock) {
  if (!name) return 0;
  for (const StockFont &s : kStock) {
    if (!ascii_equal_nocase(name, s.name)) continue;
    if (stock) *stock = s.stock;
    if (fixed_stock) *fixed_stock = s.fixed;
    return 1;
  }
  return 0;
}

const char *mw_app_font_spec(void) {
  if (g_app_spec) return g_app_spec;
  std::string spec = mw_ini_read("Stelmaran Fonts", "ApplicationFont", "");
  if (spec.empty()) spec = mw_ini_read("Stelmaran Fonts", "SystemFont", "SYSTEM_FONT");
  // A stock font name is taken as it is, and only other names are looked up as aliases.
  if (!mw_stock_font_lookup(spec.c_str(), nullptr, nullptr)) {
    const char *alias = pi_alias_lookup(spec.c_str(), pi_get_alias_table());
    if (alias) spec = alias;
  }
  g_app_spec = fw::mswin::heap_copy(spec.c_str());
  // If the copy failed, the caller gets an empty text and the next call tries again.
  return g_app_spec ? g_app_spec : "";
}

// Only switches italic and underline on and leaves the face alone when it is null, so the caller
// should pass a cleared record.
void mw_logfont_fill(mw_logfont *lf, const char *face, int size, int bold, int italic, int underline,
                     int char_set, int pixels_per_inch) {
  if (!lf) return;
  if (face) {
    std::strncpy(lf->face, face, sizeof lf->face - 1);
    lf->face[sizeof lf->face - 1] = '\0';
  }
  lf->char_set = static_cast<uint8_t>(char_set);
  lf->quality = 2;
  lf->weight = 400;
  if (size > 0) {
    const int points = size / 10;
    // A negative height asks GDI for character height rather than cell height. Size 100 at 96
    // pixels per inch gives -(96 * 10 / 72) = -13.
    lf->height = -(pixels_per_inch * points / 72);
    // A size under a point is the smallest font, not the default height (0).
    if (lf->height == 0) lf->height = -1;
  }
  if (bold == 1) lf->weight = 700;
  if (italic == 1) lf->italic = 1;
  if (underline == 1) lf->underline = 1;
}

// `kind` tells what `object` points to, and the two must agree because the casts are unchecked. An
// unknown kind, a null object or an object without a font gives the application font.
void *mw_font_of_object(int kind, void *object) {
  void *font = nullptr;
  if (kind == 100 && object) {
    font = static_cast<mw_form_rec *>(object)->font;
  } else if (kind == 2 && object) {
    // A presentation field record: its node's font, else its form's.
    pi_driver_data_request q{2, object, 0};
    if (const auto *field = static_cast<const mw_field_rec *>(pi_field_driver_data(&q))) {
      font = field->node ? field->node->font : nullptr;
      if (!font && field->form) font = field->form->font;
    }
  } else if (kind == 103 && object) {
    // A label's driver record: its own font, else its form's.
    const auto *label = static_cast<const mw_label_rec *>(object);
    font = label->font ? label->font : label->form ? label->form->font : nullptr;
  } else if (kind == 104 && object) {
    // Drawing nodes have no font of their own: their form's.
    const mw_form_rec *form = static_cast<mw_draw_node *>(object)->form;
    font = form ? form->font : nullptr;
  }
  return font ? font : mw_globals_get()->app_font;
}

// The cache is keyed by handle, and a new font may get the old handle's value, so a change must
// clear it explicitly.
void mw_app_font_changed(void) { g_app_metrics = AppMetrics{}; }

int mw_font_metrics(int kind, void *object, int *avg_width, int *height, int *max_width) {
  void *font = nullptr;
  // Under kind 102 the object is the font handle itself.
  if (kind == 102) font = object;
  else if (kind == 2 || kind == 100 || kind == 103 || kind == 104) font = mw_font_of_object(kind, object);
  else font = mw_globals_get()->app_font;
  if (!font) return -2;
  void *app = mw_globals_get()->app_font;
  if (font == app) {
    if (!g_app_metrics.known || g_app_metrics.font != app) {
      // Measures into a local first, so a failure leaves the cached values as they were.
      AppMetrics m;
      if (mw_gdi_font_metrics(app, &m.avg, &m.height, &m.max) != 0) return -2;
      m.known = true;
      m.font = app;
      g_app_metrics = m;
    }
    if (avg_width) *avg_width = g_app_metrics.avg;
    if (height) *height = g_app_metrics.height;
    if (max_width) *max_width = g_app_metrics.max;
    return 0;
  }
  return mw_gdi_font_metrics(font, avg_width, height, max_width);
}

int mw_font_cell(void *data, int) {
  auto *cell = static_cast<uint16_t *>(data);
  if (!cell) return 0;
  int avg = 0, height = 0;
  // If the font cannot be measured, both values in the caller's cell stay unchanged, and the
  // result is 0 either way.
  if (mw_font_metrics(102, mw_globals_get()->app_font, &avg, &height, nullptr) == 0) {
    cell[0] = static_cast<uint16_t>(avg);
    cell[1] = static_cast<uint16_t>(height);
  }
  return 0;
}

int mw_font_spec(void *data, int arg) {
  const int handle = arg;
  const char *face = nullptr, *spec = nullptr;
  int size = 0, bold = 0, italic = 0, underline = 0;
  if (obj_font_get_attr(handle, FONT_A_NAME, nullptr, &face) != 0) return 0;
  obj_font_get_attr(handle, FONT_A_DEVICE, nullptr, &spec);
  obj_font_get_attr(handle, FONT_A_SIZE, &size, nullptr);
  obj_font_get_attr(handle, FONT_A_BOLD, &bold, nullptr);
  obj_font_get_attr(handle, FONT_A_ITALIC, &italic, nullptr);
  obj_font_get_attr(handle, FONT_A_UNDERLINE, &underline, nullptr);
  bool defaulted = false;
  std::string text;
  // A font object without a device text takes the application font's. Its own device text is
  // looked up as an alias only when `data` is given.
  if (!spec || !*spec) {
    text = mw_app_font_spec();
    defaulted = true;
  } else if (data) {
    const char *alias = pi_alias_lookup(spec, pi_get_alias_table());
    text = alias ? alias : spec;
  } else {
    text = spec;
  }
  const bool face_set = face != nullptr;
  char *parsed = nullptr;
  // Starts from the attributes read above, so whatever the text leaves out keeps the object's
  // value.
  if (mw_font_spec_parse(text.c_str(), &parsed, &size, &bold, &italic, &underline) != 0) return -1;
  // A font object that already has a name keeps its own name, size and styles.
  if (!face_set) {
    obj_font_set_attr(handle, FONT_A_NAME, 0, parsed);
    obj_font_set_attr(handle, FONT_A_SIZE, size, nullptr);
    obj_font_set_attr(handle, FONT_A_BOLD, bold, nullptr);
    obj_font_set_attr(handle, FONT_A_ITALIC, italic, nullptr);
    obj_font_set_attr(handle, FONT_A_UNDERLINE, underline, nullptr);
  }
  char *formatted = mw_font_spec_format(parsed, size, bold, italic, underline);
  sm_ffree(parsed);
  if (!formatted) return -1;
  // The device text is stored only when its normal form differs from what was parsed, for example
  // after an alias was resolved to another spelling.
  if (text != formatted) obj_font_set_attr(handle, FONT_A_DEVICE, 0, formatted);
  else if (defaulted) obj_font_set_attr(handle, FONT_A_DEVICE, 0, nullptr);
  sm_ffree(formatted);
  return 0;
}

// Pointers returned earlier by `mw_app_font_spec` are invalid after this. The next call reads the
// settings again.
void mw_fonts_reset(void) {
  sm_ffree(g_app_spec);
  g_app_spec = nullptr;
  g_app_metrics = AppMetrics{};
}

}  // extern "C"
