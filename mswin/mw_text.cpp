// Text helpers of the driver: measuring with tabs, the characters that fit a
// width, label texts with mnemonics and trimming blanks.
#include <cstring>

#include "mswin/mw_driver.h"

extern "C" {

// Measures and prepares text for the driver's windows. Measuring goes through this one hook; while
// it is null every text measures 0 by 0, and the width search then answers the full count for a
// positive target. The label and trimming routines work in the caller's buffers and allocate
// nothing.
mw_text_measure_fn mw_text_measure = nullptr;

int mw_text_extent_tabs(void *dc, const char *text, int count, int *size, int tab_width) {
  if (count < 0) return 0;
  int cx = 0, cy = 0;
  if (mw_text_measure && count > 0) mw_text_measure(dc, text, count, tab_width, &cx, &cy);
  if (size) {
    size[0] = cx;
    size[1] = cy;
  }
  return 1;
}

int mw_chars_fitting_width(void *dc, int target, const char *text, int count, int tab_width) {
  if (target < 1) return 0;
  int size[2];
  int low_n = 0, low_w = 0;
  int high_n = count;
  mw_text_extent_tabs(dc, text, count, size, tab_width);
  int high_w = size[0];
  if (target >= high_w) return count;
  while (low_w < target && target < high_w && high_n - low_n > 1) {
    const int mid = (low_n + high_n) / 2;
    mw_text_extent_tabs(dc, text, mid, size, tab_width);
    if (size[0] < target) {
      low_n = mid;
      low_w = size[0];
    } else {
      high_n = mid;
      high_w = size[0];
    }
  }
  // The nearer count wins and a tie takes the longer one, so the result can be wider than the
  // target: at 10 units a character, target 24 gives 2 and target 25 gives 3.
  return target - low_w < high_w - target ? low_n : high_n;
}

// The buffer must hold twice the text plus two bytes: "R&D" with mnemonic 0 becomes "&R&&D".
void mw_escape_label_text(const char *text, char *out, int mnemonic) {
  int o = 0;
  for (int i = 0; text && text[i]; ++i) {
    if (i == mnemonic) out[o++] = '&';
    if (text[i] == '&') out[o++] = '&';
    out[o++] = text[i];
  }
  out[o] = '\0';
}

// Keeps at least one character, so a text of blanks ends as a single blank. The result may point
// past the start of the buffer.
char *mw_trim_blanks(char *text, int skip_leading) {
  if (!text || !*text) return text;
  size_t n = std::strlen(text);
  while (n > 1 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  if (skip_leading)
    while (*text == ' ' && text[1]) ++text;
  return text;
}

}  // extern "C"
