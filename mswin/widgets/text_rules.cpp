// Plain rules of the text widgets: drop effects, dropped-text line ends and
// the dark backgrounds that get an inverted caret.
#include "mswin/graphics/mw_graphics.h"
#include "mswin/widgets/mw_text_widgets.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

int mw_drop_text_taken(const char *text, size_t n, int word_wrapped, int room, int *total) {
  std::vector<char> out(2 * n + 1);
  const int length = static_cast<int>(mw_drop_text_copy(text, n, out.data()));
  if (total) *total = length;
  if (room <= 0) return 0;
  if (word_wrapped) return std::min(length, room);
  // Lines after the first go on past this occurrence: only the first counts,
  // with a line end that closes the text.
  const char *end = static_cast<const char *>(std::memchr(out.data(), '\n', static_cast<size_t>(length)));
  const int first = end ? static_cast<int>(end - out.data()) : length;
  const int taken = std::min(first, room);
  return taken == first && first + 1 == length ? length : taken;
}

int mw_caret_dark_background(uint32_t rgb) {
  uint16_t h = 0, l = 0, s = 0;
  mw_rgb_to_hls(rgb, &h, &l, &s);
  const int hue = h * 240 / 360, light = l * 240 / 255;
  return light < 90 || (light < 128 && (hue < 30 || hue > 210)) ? 1 : 0;
}

}  // extern "C"
