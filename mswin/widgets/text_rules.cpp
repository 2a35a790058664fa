// Plain rules of the text widgets: drop effects, dropped-text line ends and
// the dark backgrounds that get an inverted caret.
#include "mswin/graphics/mw_graphics.h"
#include "mswin/widgets/mw_text_widgets.h"

extern "C" {

uint32_t mw_drop_effect_rule(int has_data, int entry_protected, uint32_t key_state, uint32_t allowed) {
  if (!has_data || !(allowed & (MW_DROP_COPY | MW_DROP_MOVE)) || entry_protected) return MW_DROP_NONE;
  if ((key_state & MW_KEY_CONTROL) || !(allowed & MW_DROP_MOVE)) return MW_DROP_COPY;
  return MW_DROP_MOVE;
}

uint32_t mw_drop_effect_after_paste(uint32_t effect, int taken, int total) {
  if (effect == MW_DROP_NONE || taken <= 0) return MW_DROP_NONE;
  if (taken < total && effect == MW_DROP_MOVE) return MW_DROP_COPY;
  return effect;
}

size_t mw_drop_text_copy(const char *text, size_t n, char *out) {
  size_t o = 0;
  for (size_t i = 0; i < n && text[i]; ++i) {
    if (text[i] != '\r') {
      out[o++] = text[i];
      continue;
    }
    if (i + 1 >= n || !text[i + 1]) break;  // a carriage return at the end
    if (text[i + 1] == '\n') {
      out[o++] = '\n';
    } else {
      out[o++] = '\r';
      out[o++] = text[i + 1];
    }
    ++i;
  }
  out[o] = 0;
  return o;
}

int mw_caret_dark_background(uint32_t rgb) {
  uint16_t h = 0, l = 0, s = 0;
  mw_rgb_to_hls(rgb, &h, &l, &s);
  const int hue = h * 240 / 360, light = l * 240 / 255;
  return light < 90 || (light < 128 && (hue < 30 || hue > 210)) ? 1 : 0;
}

}  // extern "C"
