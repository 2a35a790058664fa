// Labels of the Windows driver: a display text of a screen shown as a static
// window of its form window, with its own font, colours and picture. The
// plain rules (the text kept, transparency, the size a label takes) are in
// labels.cpp and run on every system; the window work in labels_win32.cpp.
#pragma once

#include <cstdint>

#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_widgets.h"

struct mw_form_rec;
struct pi_label_rec;
struct img_cache_entry;

extern "C" {

struct mw_label_rec {
  void *window;               // none until the label is created
  mw_form_rec *form;
  mw_logfont *font_desc;      // the label's own font (owned), or null
  void *font;                 // the own font from the GDI cache, else the form's
  void *previous_proc;        // the static class's procedure
  img_cache_entry *picture;   // from the image cache, or null
  mw_brush_pair foreground;
  mw_brush_pair background;   // the stock hollow brush when transparent
  pi_label_rec *label;
  int tooltip_registered;
  int transparent;
  char *text;                 // the text as shown (owned, sized for it)
  int text_capacity;
};

// The behaviour bit that makes labels with an inherited background transparent.
enum { MW_TRANSPARENT_LABELS = 0x40000000 };

// Copies LENGTH characters of CHARS into the record's own buffer (grown to
// fit, however long), terminated; with TRIM its trailing blanks are cut. The
// text, or null without memory; its length in *OUT_LENGTH.
const char *mw_label_text_keep(mw_label_rec *label, const char *chars, int length, int trim, int *out_length);
// 1 when a label shows its form through: it has a picture, or transparent
// labels are on (BEHAVIOUR) and its background is inherited (colour flags
// 0x10 or 0x20).
int mw_label_is_transparent(int has_picture, uint32_t behaviour, int color_flags);
// The size a label takes when its stored size has a 0: the picture's size
// (PICTURE: width, height, or null) fills the 0 dimensions, then the
// measured text (MEASURED: width, height) fills those still 0, one pixel
// higher for an underlined "Courier New" (the font description, or null).
void mw_label_size_fill(int *width, int *height, const int *picture, const int *measured, const mw_logfont *font);

// The driver ops 0x500-0x507 and the label branch of op 0x0C15 are
// declared with the widget ops (mw_widgets.h).
// The colour step: 0 set, 1 refresh, 2 release.
void mw_label_colors(mw_label_rec *label, int mode);
// The text of the label (its display text, trimmed when it sizes to its
// contents), in the record's buffer.
const char *mw_label_text(mw_label_rec *label, int *out_length);
// The control-colour answer for a label window (the label's colours), or
// DEFAULT_RESULT when the window is no label.
intptr_t mw_label_control_colors(void *dc, void *window, intptr_t default_result);

}  // extern "C"

#ifdef _WIN32
#include <windows.h>
extern "C" LRESULT CALLBACK mw_label_proc(HWND w, UINT m, WPARAM wp, LPARAM lp);
#endif
