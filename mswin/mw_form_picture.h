// A form's background picture: loaded through the image cache as a bitmap
// from the form's picture property, drawn tiled or stretched under the
// form's boxes and lines, and deleted with the form.
#pragma once

struct mw_form_rec;
struct scr_record;

extern "C" {

// Op 0x031E: the old picture goes, the form's picture property is loaded
// again (tiled unless the form's stretch property is on) and the window is
// repainted. Data: the form record.
int mw_form_picture(void *data, int arg);
// The picture of a new form (no repaint); 1 when one was loaded.
int mw_form_picture_load(mw_form_rec *record);
void mw_form_picture_free(mw_form_rec *record);

// What the picture rule gives a form's screen: whether the picture is drawn
// and whether a stretched picture keeps the background from being erased.
// TAG6: the screen has the screen editor's extension record (tag 6);
// TAG6_FLAGS its flags; CORE_FLAGS the core's flag word.
struct mw_picture_rule {
  int drawn;
  int no_erase;
};
mw_picture_rule mw_form_picture_rule(int tiled, int tag6, unsigned tag6_flags, unsigned core_flags);
// The rule for a form's record as it stands.
mw_picture_rule mw_form_picture_rule_of(const mw_form_rec *record);

#ifdef _WIN32
// Draws the picture into DC over the client area of WINDOW, following the
// scroll position of the record.
void mw_form_picture_paint(void *dc, void *window, mw_form_rec *record);
#endif

}  // extern "C"
