// Option-menu and combo-box rules that need no window: text preparation,
// the changed part of an edit text, the exact search and the height.
#include <algorithm>
#include <cstring>

#include "mswin/mw_driver.h"
#include "mswin/widgets/mw_combo.h"

extern "C" {

char *wc_combo_trim(const char *text, char *out, int size) {
  if (!out || size <= 0) return out;
  out[0] = '\0';
  if (!text) return out;
  const size_t n = strnlen(text, static_cast<size_t>(size - 1));
  std::memcpy(out, text, n);
  out[n] = '\0';
  mw_trim_blanks(out, 0);
  if (out[0] == ' ' && out[1] == '\0') out[0] = '\0';
  return out;
}

int wc_combo_replace_range(const char *old_text, const char *new_text, int *first, int *end, int *count) {
  if (!old_text) old_text = "";
  if (!new_text) new_text = "";
  const int lo = static_cast<int>(std::strlen(old_text)), ln = static_cast<int>(std::strlen(new_text));
  // 1. The common prefix.
  int j = 0;
  while (j < lo && j < ln && old_text[j] == new_text[j]) ++j;
  int o = lo - j, n = ln - j;
  // 2. Blanks that only lengthen the text are not typed in.
  while (n > o && new_text[j + n - 1] == ' ') --n;
  // 3. Of two remainders of one length, the common suffix stays.
  if (o == n)
    while (n > 0 && old_text[j + o - 1] == new_text[j + n - 1]) {
      --n;
      --o;
    }
  // 4.
  if (n == 0 && o == 0) return 0;
  if (first) *first = j;
  if (end) *end = j + o;
  if (count) *count = n;
  return 1;
}

int wc_combo_height_for_rows(int rows, int text_height, int border, int margin, int monitor_height) {
  const int height = std::max(rows, 0) * text_height + 2 * border + text_height + margin;
  // Never below the selection field alone, however small the monitor.
  const int cap = std::max(monitor_height / 2 - text_height, text_height + 2 * border + margin);
  return std::min(height, cap);
}

int wc_combo_exact_index(wc_combo_find_fn find, wc_combo_text_fn get, void *list, const char *text) {
  if (!find || !get || !text) return -1;
  int previous = -1;
  for (;;) {
    const int hit = find(list, previous, text);
    if (hit < 0 || (previous >= 0 && hit <= previous)) return -1;
    char item[256] = {};
    if (get(list, hit, item, sizeof item) >= 0 && std::strcmp(item, text) == 0) return hit;
    previous = hit;
  }
}

}  // extern "C"
