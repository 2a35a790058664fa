// The plain rules of labels: the text a label keeps, when it is transparent
// and the size it takes when its stored size has a 0.
#include <cstdlib>
#include <cstring>

#include "mswin/mw_labels.h"

extern "C" {

const char *mw_label_text_keep(mw_label_rec *l, const char *chars, int length, int trim, int *out_length) {
  if (out_length) *out_length = 0;
  if (!l) return nullptr;
  if (!chars || length < 0) length = 0;
  // Sized for the text: a long display text is never cut.
  if (!l->text || l->text_capacity < length + 1) {
    char *grown = static_cast<char *>(std::realloc(l->text, static_cast<size_t>(length) + 1));
    if (!grown) return nullptr;
    l->text = grown;
    l->text_capacity = length + 1;
  }
  if (length) std::memcpy(l->text, chars, static_cast<size_t>(length));
  if (trim)
    while (length > 0 && l->text[length - 1] == ' ') --length;
  l->text[length] = '\0';
  if (out_length) *out_length = length;
  return l->text;
}

int mw_label_is_transparent(int has_picture, uint32_t behaviour, int color_flags) {
  if (has_picture) return 1;
  return (behaviour & MW_TRANSPARENT_LABELS) && (color_flags & 0x30) ? 1 : 0;
}

void mw_label_size_fill(int *width, int *height, const int *picture, const int *measured, const mw_logfont *font) {
  if (!width || !height || (*width && *height)) return;
  if (picture) {
    if (!*width) *width = picture[0];
    if (!*height) *height = picture[1];
  }
  if (!measured) return;
  if (!*width) *width = measured[0];
  if (!*height) {
    const bool courier_underlined = font && font->underline && !std::strcmp(font->face, "Courier New");
    *height = measured[1] + (courier_underlined ? 1 : 0);
  }
}

}  // extern "C"
