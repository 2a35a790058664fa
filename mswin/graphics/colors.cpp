// Colour texts (r/g/b numbers and system colour names), the HLS model and
// its shades, brush pairs from the GDI cache, and the colour ops.
#include <cstdio>
#include <cstring>

#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "pi/pi_boxes.h"
#include "pi/pi_colors.h"
#include "screen/colours.h"


namespace {

// Ties a colour name, matched exactly and with case, to the index handed to the host's
// `sys_color`.
struct SysColor {
  const char *name;
  int index;
};
constexpr SysColor kSysColors[] = {
    {"ScrollBars", 0},         {"Desktop", 1},
    {"ActiveTitleBar", 2},     {"InactiveTitleBar", 3},
    {"MenuBar", 4},            {"WindowBackground", 5},
    {"WindowFrame", 6},        {"MenuText", 7},
    {"WindowText", 8},         {"ActiveTitleBarText", 9},
    {"ActiveBorder", 10},      {"InactiveBorder", 11},
    {"ApplicationWorkspace", 12}, {"Highlight", 13},
    {"HighlightedText", 14},   {"ButtonFace", 15},
    {"ButtonShadow", 16},      {"DisabledText", 17},
    {"ButtonText", 18},        {"InactiveTitleBarText", 19},
    {"ButtonHilight", 20},
};
// Must stay the index of "WindowBackground" in the table above.
constexpr int kColorWindow = 5;

// Without a host, or without its `sys_color` hook, the answer is 0, which is black.
uint32_t sys_color(int index) {
  const mw_graphics_host *host = mw_graphics_host_get();
  return host && host->sys_color ? host->sys_color(index) : 0;
}

// The form's background colour, else the window colour.
uint32_t form_background(const mw_form_rec *form) {
  // A first brush marks a form that has its own background. `desc[0]` keeps the colour asked for,
  // while `desc[1]` may hold the nearest one the device has.
  if (form && form->background.brush[0]) return form->background.desc[0].color;
  return sys_color(kColorWindow);
}

// The fill of the first box, from `node` outward, that is not transparent;
// else the form's background. Boxes starting at one corner may each count as
// the other's container, so the walk is bounded.
uint32_t box_background(const mw_draw_node *node) {
  // The first node is read before the loop tests it, so it must not be null.
  const mw_form_rec *form = node->form;
  for (int steps = 0; node && steps < 256; ++steps) {
    if (node->brush.style == MW_BS_SOLID) return node->brush.color;
    // When the starting node has no form, the first form met on the way outward supplies the
    // fallback background.
    if (!form) form = node->form;
    // An area node ends the walk, but only after its own solid fill was tested above.
    if (node->color_flags & MW_NODE_AREA) break;
    auto *box = static_cast<pi_box_rec *>(node->object);
    // One step outward goes from the node to its box, the containing box, that box's record and
    // the record's node. A null anywhere on this path ends the loop.
    obj_box *outer = box && box->box ? fld_container_box(box->box) : nullptr;
    pi_box_rec *record = outer ? pi_graphic_record(outer) : nullptr;
    node = record ? static_cast<const mw_draw_node *>(pi_graphic_driver_data(record)) : nullptr;
  }
  return form_background(form);
}

// Blanks around the slashes are accepted, and text after the third number is ignored. A failed
// read may have stored some of the numbers, so `rgb` counts only when this returns true.
bool read_rgb(const char *text, unsigned rgb[3]) {
  return text && std::sscanf(text, " %u / %u / %u ", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

// Red is the low byte, so 0x0000FF is pure red.
int red(uint32_t c) { return static_cast<int>(c & 0xFF); }
int green(uint32_t c) { return static_cast<int>(c >> 8 & 0xFF); }
int blue(uint32_t c) { return static_cast<int>(c >> 16 & 0xFF); }

}  // namespace

extern "C" {

// Hue comes out in degrees from 0 to 359, light and saturation from 0 to 255. Pure red (255, 0, 0)
// gives hue 0, light 127, saturation 255. A grey has hue and saturation 0.
void mw_rgb_to_hls(uint32_t color, uint16_t *hue, uint16_t *light, uint16_t *sat) {
  const int r = red(color), g = green(color), b = blue(color);
  const int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  const int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const int l = (mx + mn) / 2;
  int h = 0, s = 0;
  if (mx != mn) {
    const double d = mx - mn;
    // The divisor is the widest spread the lightness allows, so a colour as vivid as its lightness
    // permits gets 255. For (255, 128, 128) the sum is 383, and 127 / (510 - 383) gives the full
    // 255.
    if (mx + mn < 256) s = static_cast<int>(d / (mx + mn) * 255);
    else s = static_cast<int>(d / (510 - mx - mn) * 255);
    double hh;
    // The largest component picks a third of the circle, and the other two move the hue up to 60
    // degrees either way. For (255, 0, 128) this gives about -30, which wraps to 329.
    if (r == mx) hh = (g - b) / d;
    else if (g == mx) hh = (b - r) / d + 2;
    else hh = (r - g) / d + 4;
    hh *= 60;
    if (hh < 0) hh += 360;
    h = static_cast<int>(hh);
  }
  if (hue) *hue = static_cast<uint16_t>(h);
  if (light) *light = static_cast<uint16_t>(l);
  if (sat) *sat = static_cast<uint16_t>(s);
}

uint32_t mw_hls_to_rgb(int hue, int light, int sat) {
  // Without saturation the hue has no effect, and all three components equal the lightness.
  if (sat == 0) return mw_rgb(static_cast<unsigned>(light), static_cast<unsigned>(light), static_cast<unsigned>(light));
  const double l = light, s = sat;
  // `m2` is the largest component and `m1` the smallest, with the lightness midway between them.
  // Light 127 and saturation 255 give 254 and 0, so pure red comes back from a round trip as
  // 254/0/0.
  const double m2 = light < 128 ? l * (1 + s / 255) : l + s - l * s / 255;
  const double m1 = 2 * l - m2;
  // Reads one component off the hue circle. Red, green and blue use the same curve, shifted by 120
  // degrees, so the angle is first folded back into range.
  auto value = [&](int h) {
    if (h > 360) h -= 360;
    if (h < 0) h += 360;
    double v;
    if (h < 60) v = m1 + (m2 - m1) * h / 60;
    else if (h < 180) v = m2;
    else if (h < 240) v = m1 + (m2 - m1) * (240 - h) / 60;
    else v = m1;
    return static_cast<unsigned>(static_cast<int>(v)) & 0xFF;
  };
  return mw_rgb(value(hue + 120), value(hue), value(hue - 120));
}

// Mode 0 gives a contrasting colour, 1 a darker and 2 a lighter one. Any other mode returns 0.
uint32_t mw_color_shade(uint32_t color, int mode) {
  uint16_t h = 0, l = 0, s = 0;
  mw_rgb_to_hls(color, &h, &l, &s);
  switch (mode) {
    case 0: {
      h = static_cast<uint16_t>(h + 180);
      // A hue of 180 becomes 360 and stays so, which `mw_hls_to_rgb` treats the same as 0.
      if (h > 360) h = static_cast<uint16_t>(h - 360);
      if (s == 0) {
        // Mirroring a middle grey would land close to it (120 would give 135), so those are moved
        // by about half the range instead: 120 becomes 247 and 140 becomes 12.
        if (l < 96 || l > 160) l = static_cast<uint16_t>(255 - l);
        else if (l <= 127) l = static_cast<uint16_t>(l + 127);
        else l = static_cast<uint16_t>(l - 128);
      } else {
        // The tests below need the values from before any adjustment. With light 50 and saturation
        // 60, both first gain 64, and as 50 + 60 is below 128 both gain 32 more, ending at 146 and
        // 156.
        const int l0 = l, s0 = s;
        if (s0 < 64) s = static_cast<uint16_t>(s + 64);
        if (l0 < 64) l = static_cast<uint16_t>(l + 64);
        if (l0 + s0 < 128) {
          l = static_cast<uint16_t>(l + 32);
          s = static_cast<uint16_t>(s + 32);
        }
        if (l0 > 191) l = static_cast<uint16_t>(l - 64);
      }
      break;
    }
    case 1:
      // Colours at 32 or below have no room to get darker, so they go up to 64 and the shade still
      // differs from the colour.
      if (l > 192) l = static_cast<uint16_t>(l - 96);
      else if (l > 64) l = static_cast<uint16_t>(l - 64);
      else if (l > 32) l = 0;
      else l = 64;
      break;
    case 2:
      // The mirror of mode 1: from 240 up the shade drops to 192, because nothing visibly lighter
      // is left.
      if (l < 160) l = static_cast<uint16_t>(l + 96);
      else if (l < 240) l = 255;
      else l = 192;
      break;
    default:
      return 0;
  }
  return mw_hls_to_rgb(h, l, s);
}

int mw_sys_color_by_name(const char *name, uint32_t *color) {
  if (!name || !*name) return 0;
  for (const SysColor &c : kSysColors) {
    if (std::strcmp(name, c.name) != 0) continue;
    // A null `color` makes this a plain test of the name, which `mw_color_spec_check` relies on.
    if (color) *color = sys_color(c.index);
    return 1;
  }
  return 0;
}

int mw_color_from_rgb_text(const char *text, int contrast, uint32_t *color) {
  unsigned rgb[3];
  if (!read_rgb(text, rgb)) return 0;
  const uint32_t c = mw_palette_in_use() ? mw_palette_rgb(rgb[0], rgb[1], rgb[2], contrast)
                                         : mw_rgb(rgb[0], rgb[1], rgb[2]);
  if (color) *color = c;
  return 1;
}

int mw_color_from_spec(const char *text, int flags, void *ref, int contrast, int foreground, uint32_t *color) {
  // For a background these flags win over the text, which is then not read at all. `ref` must be
  // of the type its flag implies, since it is cast unchecked.
  if (!foreground && ref && (flags & 0x30)) {
    // The reference is the form's record under 0x10, the enclosing box's
    // drawing node under 0x20.
    const uint32_t c = (flags & 0x10) ? form_background(static_cast<const mw_form_rec *>(ref))
                                      : box_background(static_cast<const mw_draw_node *>(ref));
    if (color) *color = c;
    return 1;
  }
  // 0x02 marks a background text as a system colour name, and 0x01 does so for a foreground. An
  // unknown name fails here and is not tried as r/g/b.
  if (!foreground && (flags & 0x02)) return mw_sys_color_by_name(text, color);
  if (foreground && (flags & 0x01)) return mw_sys_color_by_name(text, color);
  return mw_color_from_rgb_text(text, contrast, color);
}

int mw_color_spec_check(const char *text) {
  unsigned rgb[3];
  if (!text) return 0;
  return read_rgb(text, rgb) || mw_sys_color_by_name(text, nullptr) ? 1 : 0;
}

// Slot 0 gets the colour asked for and slot 1 the colour the device can show. The pair is
// overwritten without releasing its old brushes, so release it first if it holds any.
void *mw_brush_pair_make(uint32_t color, mw_brush_pair *pair, int contrast) {
  if (!pair) return nullptr;
  pair->desc[0] = mw_logbrush{MW_BS_SOLID, color, 0};
  pair->brush[0] = mw_brush_acquire(&pair->desc[0]);
  uint32_t realised = color;
  if (mw_palette_in_use()) {
    mw_palette_ref_color(color, contrast);
  } else {
    const mw_graphics_host *host = mw_graphics_host_get();
    if (host && host->nearest_color) realised = host->nearest_color(color);
  }
  pair->desc[1] = mw_logbrush{MW_BS_SOLID, realised, 0};
  pair->brush[1] = mw_brush_acquire(&pair->desc[1]);
  return pair->brush[1];
}

void mw_color_brushes(const char *text, int contrast, int flags, int foreground, mw_brush_pair *pair, void *ref) {
  uint32_t c = 0;
  // A text that gives no colour leaves the pair as it was.
  if (mw_color_from_spec(text, flags, ref, contrast, foreground, &c)) mw_brush_pair_make(c, pair, contrast);
}

void mw_brush_pair_transparent(mw_brush_pair *pair) {
  if (!pair) return;
  const mw_graphics_host *host = mw_graphics_host_get();
  // The hollow brush does not come from the cache. `mw_brush_pair_release` recognises it by its
  // handle and skips the cache release.
  void *hollow = host && host->null_brush ? host->null_brush() : nullptr;
  for (int i = 0; i < 2; ++i) {
    pair->desc[i] = mw_logbrush{0, 0, 0};
    pair->brush[i] = hollow;
  }
}

void mw_brush_pair_release(int contrast, mw_brush_pair *pair) {
  if (!pair) return;
  const mw_graphics_host *host = mw_graphics_host_get();
  void *hollow = host && host->null_brush ? host->null_brush() : nullptr;
  // `mw_brush_pair_make` refers to the palette colour once for both brushes, so it is handed back
  // once, through the first slot released.
  bool handed = false;
  for (int i = 0; i < 2; ++i) {
    if (!pair->brush[i]) continue;
    if (pair->brush[i] != hollow) {
      mw_brush_release(&pair->desc[i]);
      if (!handed) {
        mw_palette_release_color_later(pair->desc[i].color, contrast);
        handed = true;
      }
    }
    // Cleared slots make a second release of the same pair do nothing.
    pair->brush[i] = nullptr;
  }
}

int mw_color_pair_of_record(const pi_color_rec *colors, void **fg_brush, uint32_t *fg_color, void **bg_brush,
                            uint32_t *bg_color, int *count) {
  if (!colors) return 0;
  const char *texts[2] = {colors->foreground, colors->background};
  void **brushes[2] = {fg_brush, bg_brush};
  uint32_t *values[2] = {fg_color, bg_color};
  for (int i = 0; i < 2; ++i) {
    // A missing or unreadable text leaves the caller's values for that slot untouched, yet the
    // count is still 2 and the result 1.
    if (!texts[i] || !*texts[i]) continue;
    uint32_t c = 0;
    // With flags 0 only r/g/b texts are understood here, not system colour names.
    if (!mw_color_from_spec(texts[i], 0, nullptr, 0, i == 0, &c)) continue;
    // The pair goes back at once: its brush stays until the cache is compacted.
    mw_brush_pair pair{};
    mw_brush_pair_make(c, &pair, 0);
    if (brushes[i]) *brushes[i] = pair.brush[0];
    if (values[i]) *values[i] = pair.desc[0].color;
    mw_brush_pair_release(0, &pair);
  }
  if (count) *count = 2;
  return 1;
}

int mw_basic_colors(void *data, int) {
  // The table must hold 48 values, three for each of 16 colours. Each byte is scaled to 16 bits,
  // so 255 becomes 65280, and an unreadable colour keeps its old entries.
  auto *table = static_cast<uint16_t *>(data);
  if (!table) return 0;
  for (int i = 0; i < 16; ++i) {
    unsigned rgb[3];
    if (!read_rgb(mw_palette_color_text(i), rgb)) continue;
    for (int c = 0; c < 3; ++c) table[i * 3 + c] = static_cast<uint16_t>((rgb[c] & 0xFF) * 256);
  }
  return 0;
}

int mw_color_check(void *data, int) { return mw_color_spec_check(static_cast<const char *>(data)); }

}  // extern "C"
