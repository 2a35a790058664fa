// A form's background picture: the bitmap of the form's picture property,
// made through the image cache, drawn tiled or stretched when the form paints.
#include <windows.h>

#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_form_picture.h"
#include "mswin/mw_forms.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_records.h"

namespace {

constexpr int kEditorTag = 6;          // the screen editor's record on a screen
constexpr unsigned kEditorShows = 0x4;  // its flag: pictures shown while editing
constexpr unsigned kCorePictures = 0x2; // the core's flag word: the editor's picture rule applies
constexpr int kStretchFlag = 18;        // the form's display flag: stretch the picture

mw_form_rec *record_of(void *form) {
  return form ? static_cast<mw_form_rec *>(pi_get_driver_data(form)) : nullptr;
}

// PENDING: form executive (the core's flag word, and the flags of the screen
// editor's tag-6 record): the engine keeps neither, so the word counts as 0.
unsigned core_flag_word() { return 0; }
unsigned editor_flags(ext_node *) { return 0; }

}  // namespace

extern "C" {

mw_picture_rule mw_form_picture_rule(int tiled, int tag6, unsigned tag6_flags, unsigned core_flags) {
  const bool editing = tag6 && (core_flags & kCorePictures);
  mw_picture_rule rule{};
  rule.drawn = !(editing && !(tag6_flags & kEditorShows));
  rule.no_erase = !tiled && !editing;
  return rule;
}

mw_picture_rule mw_form_picture_rule_of(const mw_form_rec *r) {
  if (!r || !r->picture) return mw_picture_rule{0, 0};
  ext_node *tag6 = r->form && r->form->screen ? pi_screen_ext_find(r->form->screen, kEditorTag) : nullptr;
  return mw_form_picture_rule((r->flags & MW_FORM_TILED) != 0, tag6 != nullptr, editor_flags(tag6),
                              core_flag_word());
}

int mw_form_picture_load(mw_form_rec *r) {
  if (!r || !r->form) return 0;
  const char *name = pi_form_display_prop(r->form, PI_DISP_WALLPAPER);
  r->flags &= ~MW_FORM_TILED;
  if (!name || !*name) return 0;
  r->picture = img_load_bitmap(name);
  if (!r->picture) return 0;
  if (!pi_form_display_flag(r->form, kStretchFlag)) r->flags |= MW_FORM_TILED;
  return 1;
}

void mw_form_picture_free(mw_form_rec *r) {
  if (!r || !r->picture) return;
  DeleteObject(static_cast<HGDIOBJ>(r->picture));
  r->picture = nullptr;
}

int mw_form_picture(void *data, int) {
  mw_form_rec *r = record_of(data);
  if (!r) return -2;
  mw_form_picture_free(r);
  mw_form_picture_load(r);
  HWND w = static_cast<HWND>(r->window);
  if (w && IsWindow(w)) InvalidateRect(w, nullptr, TRUE);
  return 0;
}

void mw_form_picture_paint(void *dc, void *window, mw_form_rec *r) {
  if (!dc || !r || !r->picture || !mw_form_picture_rule_of(r).drawn) return;
  HDC d = static_cast<HDC>(dc);
  RECT cr{};
  GetClientRect(static_cast<HWND>(window), &cr);
  const int scroll[2] = {r->scroll_x, r->scroll_y};
  // The picture belongs to the contents: its origin moves with the scroll.
  POINT old_origin{};
  OffsetViewportOrgEx(d, -scroll[0], -scroll[1], &old_origin);
  if (r->flags & MW_FORM_TILED) {
    const int rect[4] = {0, 0, cr.right, cr.bottom};
    img_blit_bitmap(r->picture, scroll, rect, d, 0);
  } else {
    int pw = 0, ph = 0;
    mw_bitmap_size(r->picture, &pw, &ph);
    // Over the contents, at least as far as the client area reaches.
    int width = cr.right + scroll[0], height = cr.bottom + scroll[1];
    if (r->requested_width > width) width = r->requested_width;
    if (r->requested_height > height) height = r->requested_height;
    HDC mem = CreateCompatibleDC(d);
    if (mem && pw > 0 && ph > 0) {
      HGDIOBJ old = SelectObject(mem, static_cast<HBITMAP>(r->picture));
      void *old_palette = mw_palette_realize(d);
      SetStretchBltMode(d, COLORONCOLOR);
      StretchBlt(d, 0, 0, width, height, mem, 0, 0, pw, ph, SRCCOPY);
      if (old_palette) SelectPalette(d, static_cast<HPALETTE>(old_palette), TRUE);
      SelectObject(mem, old);
    }
    if (mem) DeleteDC(mem);
  }
  SetViewportOrgEx(d, old_origin.x, old_origin.y, nullptr);
}

}  // extern "C"
