// Push buttons, check boxes and radio buttons: native ones are left to
// Windows; owner-drawn ones are painted here with their pictures, a 3-D
// bevel, the default outline, a centred label and the focus rectangle.
#include "pi/pi_field.h"
#include "pi/access/window_stack.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "executive/field_ref.h"
#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_geometry.h"
#include "screen/objects.h"

namespace {

// Null for a field without an extra. The cast is unchecked: a drawn label's extra is an
// mw_drawing_extra, so the result may be used only once the kind or the window is known to be a
// button's.
wc_button_extra *extra_of(mw_field_rec *f) { return f ? static_cast<wc_button_extra *>(f->extra) : nullptr; }
fld_element *element_of(mw_field_rec *f) { return f && f->record ? f->record->element : nullptr; }
// A field without a record gives -1, which lands in the default branch of the kind switches below
// and is answered with -2.
int kind_of(mw_field_rec *f) { return f && f->record ? pi_field_widget_kind(f->record) : -1; }
bool zor420() { return (mw_compat_flags() & MW_COMPAT_ZOR420) != 0; }

// Null when the property request fails. The text is handed on as received; callers neither change
// nor free it.
const char *display_text(pi_field_rec *r, int code) {
  const char *text = nullptr;
  pi_display_prop_request q{code, &text, 2, r};
  return pi_widget_display_prop(&q) == 0 ? text : nullptr;
}

// x->current only borrows one of the three picture slots, so nothing is released here. The early
// return matters on repaints: the same picture keeps animating instead of being stopped and
// started again.
void set_image(wc_button_extra *x, img_cache_entry *image) {
  if (image == x->current) return;
  if (x->current) img_animation_stop(x->current, x->window);
  if (image) img_animate(image, x->window);
  x->current = image;
}

void free_images(mw_field_rec *f, wc_button_extra *x) {
  img_cache_entry **slots[3] = {&x->normal, &x->pressed, &x->inactive};
  for (auto *slot : slots) {
    if (*slot) img_release(*slot, x->window);
    *slot = nullptr;
  }
  // Both are aliases, not further references: current points at one of the slots just released,
  // and picture is the entry that wc_button_load_images copied into normal. Left set, they would
  // point at released entries.
  x->current = nullptr;
  f->picture = nullptr;
}

struct Colors {
  COLORREF c[4];  // face, frame, shadow, highlight
  COLORREF text;
};

// Field colours win over system colours wherever the field has a brush. The array is filled by
// WC_COLOR_* index because wc_bevel_strips names its colours that way.
Colors button_colors(mw_field_rec *f) {
  Colors c{};
  c.text = f->foreground.brush[0] ? f->foreground.desc[0].color : GetSysColor(COLOR_BTNTEXT);
  c.c[WC_COLOR_FRAME] = GetSysColor(COLOR_WINDOWFRAME);
  // A transparent field holds the hollow stock brush with colour 0: no face colour.
  if (f->background.brush[0] && !f->transparent) {
    const COLORREF face = f->background.desc[0].color;
    const uint32_t mapped = mw_palette_color(face);
    c.c[WC_COLOR_FACE] = face;
    // The shades start from the palette-mapped face, while the face itself keeps the field's own
    // colour. The mask drops whatever the high byte held, and 0x02 there makes a PALETTERGB value,
    // which GDI matches against the DC's logical palette: 0x00808080 becomes 0x02808080.
    c.c[WC_COLOR_SHADOW] = (mw_color_shade(mapped, 1) & 0xFFFFFF) | 0x02000000;
    c.c[WC_COLOR_HIGHLIGHT] = (mw_color_shade(mapped, 2) & 0xFFFFFF) | 0x02000000;
  } else {
    c.c[WC_COLOR_FACE] = GetSysColor(COLOR_BTNFACE);
    c.c[WC_COLOR_SHADOW] = GetSysColor(COLOR_BTNSHADOW);
    c.c[WC_COLOR_HIGHLIGHT] = GetSysColor(COLOR_BTNHIGHLIGHT);
  }
  return c;
}

void draw_bevel(HDC dc, const RECT &work, int state, const Colors &colors) {
  // One pixel is left free all round for the default outline. The bevel is two pixels thick, so it
  // ends three pixels inside the work area.
  const int r[4] = {work.left + 1, work.top + 1, work.right - 1, work.bottom - 1};
  wc_bevel_strip strips[8];
  wc_bevel_strips(r, state, strips);
  const COLORREF old = GetBkColor(dc);
  for (const auto &s : strips) {
    const RECT rc{s.rect[0], s.rect[1], s.rect[2], s.rect[3]};
    SetBkColor(dc, colors.c[s.color]);
    // With ETO_OPAQUE and no text this fills the rectangle in the background colour, so no brush
    // has to be made for each strip; hence the background colour is saved before and put back
    // after.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
  }
  SetBkColor(dc, old);
}

// Face, picture, application drawing, bevel and default outline; the state
// shown, or WC_STATE_NONE when nothing was painted.
int paint_face(mw_field_rec *f, wc_button_extra *x, DRAWITEMSTRUCT *d, const Colors &colors) {
  HWND w = d->hwndItem;
  ShowWindow(w, SW_SHOWNORMAL);
  RECT work = d->rcItem;
  // The growth cancels the pixel that draw_bevel leaves free. An 80 by 24 item gets the work area
  // -1,-1,81,25 and a bevel from 0,0 to 80,24. It pairs with the window resize in
  // wc_button_set_default: a default window is one pixel larger on each side, so the bevel stays
  // at the same place in the parent.
  if (zor420() && !(x->state & WC_BUTTON_DEFAULT)) InflateRect(&work, 1, 1);
  HPALETTE old_palette = static_cast<HPALETTE>(mw_palette_realize(d->hDC));
  const int kind = kind_of(f);
  // A check box, radio button or toggle button whose selection has just ended gives WC_STATE_NONE,
  // and the drawing below is skipped. Otherwise a checked button looks pressed even when the mouse
  // is not on it.
  const int state = wc_button_face_state(kind, d->itemAction, d->itemState, wc_button_is_active(f),
                                         (x->state & WC_BUTTON_CHECKED) != 0);
  if (state != WC_STATE_NONE) {
    // The picture of the state, else the normal one, else a plain face.
    RECT target = work;
    // Three pixels are the free outer one plus the two of the bevel. The pressed shift moves the
    // picture one pixel into the right and bottom bevel, which is drawn later and covers it.
    InflateRect(&target, -3, -3);
    if (state == WC_STATE_PRESSED) OffsetRect(&target, 1, 1);
    img_cache_entry *image = state == WC_STATE_PRESSED && x->pressed     ? x->pressed
                             : state == WC_STATE_INACTIVE && x->inactive ? x->inactive
                                                                         : x->normal;
    // Called for a null image too, so that the animation of the previous state's picture stops
    // when a plain face replaces it.
    set_image(x, image);
    if (image) {
      const int rc[4] = {target.left, target.top, target.right, target.bottom};
      img_draw(d->hDC, w, rc, image);
    } else {
      HBRUSH face = CreateSolidBrush(colors.c[WC_COLOR_FACE]);
      FillRect(d->hDC, &work, face);
      DeleteObject(face);
    }
    if (kind == PI_WK_DRAWN_BUTTON && x->draw) {
      // The application gets a copy, so the smaller rectangle does not reach the outline and label
      // steps. It is valid only during the call. An 80 by 24 item passes 2,2,78,22, or 3,3,79,23
      // when pressed: the same size, moved by one pixel.
      DRAWITEMSTRUCT inner = *d;
      const bool pressed = state == WC_STATE_PRESSED;
      inner.rcItem.left += pressed ? 3 : 2;
      inner.rcItem.top += pressed ? 3 : 2;
      inner.rcItem.right -= pressed ? 1 : 2;
      inner.rcItem.bottom -= pressed ? 1 : 2;
      x->draw(GetParent(w), WM_DRAWITEM, static_cast<uintptr_t>(pi_element_field_number(element_of(f))),
              reinterpret_cast<intptr_t>(&inner));
    }
    // Drawn after the picture and the application's drawing, so that anything they put on the edge
    // is covered.
    draw_bevel(d->hDC, work, state, colors);
    if (x->state & WC_BUTTON_DEFAULT) {
      // Drawn in the paint's own DC, so it is clipped and kept with the rest.
      HGDIOBJ old_brush = SelectObject(d->hDC, GetStockObject(NULL_BRUSH));
      HGDIOBJ old_pen = SelectObject(d->hDC, GetStockObject(BLACK_PEN));
      Rectangle(d->hDC, d->rcItem.left, d->rcItem.top, d->rcItem.right, d->rcItem.bottom);
      SelectObject(d->hDC, old_pen);
      SelectObject(d->hDC, old_brush);
    }
  }
  if (old_palette) SelectPalette(d->hDC, old_palette, FALSE);
  SetRectEmpty(reinterpret_cast<RECT *>(x->focus_rect));
  return state;
}

// Needs x->focus_rect to be filled already: wc_button_label_place replaces it with a tighter
// rectangle around the text.
void draw_label(mw_field_rec *f, wc_button_extra *x, DRAWITEMSTRUCT *d, const Colors &colors) {
  if (kind_of(f) == PI_WK_DRAWN_BUTTON) return;
  HWND w = d->hwndItem;
  RECT l;
  GetClientRect(w, &l);
  InflateRect(&l, -2, -2);
  // Shifts the label area, and with it the focus rectangle, along with the pressed face.
  if (d->itemState & ODS_SELECTED) OffsetRect(&l, 1, 1);
  // The whole window text, however long.
  std::string text(static_cast<size_t>(GetWindowTextLengthA(w)) + 1, '\0');
  // The buffer had room for the terminating null; cutting it to the returned count drops that
  // null, which would otherwise be measured and drawn as a character.
  text.resize(static_cast<size_t>(GetWindowTextA(w, text.data(), static_cast<int>(text.size()))));
  if (text.empty()) text = mw_field_label_text(element_of(f), nullptr, -2);
  // Blanks at both ends would push the text off centre. "  OK " has first 2 and last 3, so two
  // characters remain; text of blanks only has no first position and becomes empty.
  const size_t first = text.find_first_not_of(' ');
  text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
  HFONT font = static_cast<HFONT>(mw_font_of_object(2, f->record));
  int cw = 0, ch = 0;
  mw_font_metrics(102, font, &cw, &ch, nullptr);
  HGDIOBJ old_font = font ? SelectObject(d->hDC, font) : nullptr;
  const COLORREF old_text = SetTextColor(d->hDC, colors.text);
  const int old_mode = SetBkMode(d->hDC, TRANSPARENT);
  int size[2] = {0, 0};
  mw_text_extent_tabs(d->hDC, text.c_str(), static_cast<int>(text.size()), size, 0);
  const int lr[4] = {l.left, l.top, l.right, l.bottom};
  int tx = 0, ty = 0, shown = 0;
  // Example: an 80 by 24 client area gives the label area 2,2,78,22. Text 40 wide in a font 13
  // high lands at x 20, y 5, with the focus rectangle 19,4,62,20. The position is used only for
  // the inactive form; DrawTextA centres the active one itself.
  wc_button_label_place(lr, size[0], ch, &tx, &ty, &shown, x->focus_rect);
  const bool inactive = (d->itemState & ODS_DISABLED) || !wc_button_is_active(f);
  if (inactive) {
    // The prefix character takes no room: start where the active form sits.
    int amp = 0;
    if (text.find('&') != std::string::npos) {
      int s[2] = {0, 0};
      mw_text_extent_tabs(d->hDC, "&", 1, s, 0);
      // Centring splits a difference in width over both sides, so only half the character's width
      // is added: an 8 pixel ampersand moves the start by 4.
      amp = s[0] / 2;
    }
    DrawStateA(d->hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(text.c_str()), static_cast<WPARAM>(text.size()),
               tx + amp, ty, 0, 0, DSS_DISABLED | DST_PREFIXTEXT);
  } else {
    RECT rc = d->rcItem;
    DrawTextA(d->hDC, text.c_str(), static_cast<int>(text.size()), &rc, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  SetBkMode(d->hDC, old_mode);
  SetTextColor(d->hDC, old_text);
  if (old_font) SelectObject(d->hDC, old_font);
}

void paint(mw_field_rec *f, wc_button_extra *x, DRAWITEMSTRUCT *d) {
  const Colors colors = button_colors(f);
  const int state = paint_face(f, x, d, colors);
  // Must follow paint_face, which empties the focus rectangle. This one, two pixels inside the
  // item, stays in force for buttons without a drawn label, such as those with a picture.
  RECT focus = d->rcItem;
  InflateRect(&focus, -2, -2);
  x->focus_rect[0] = focus.left;
  x->focus_rect[1] = focus.top;
  x->focus_rect[2] = focus.right;
  x->focus_rect[3] = focus.bottom;
  if (state == WC_STATE_NONE) return;
  // A normal picture hides the label in every state. Without one, a pressed picture hides it only
  // while selected and an inactive picture only while inactive.
  if (wc_button_label_shown(kind_of(f), x->normal != nullptr, (d->itemState & ODS_SELECTED) != 0,
                            x->pressed != nullptr, state == WC_STATE_INACTIVE, x->inactive != nullptr))
    draw_label(f, x, d, colors);
}

mw_field_rec *field_of_number(int field_number) {
  scr_record *screen = pi_current_screen();
  fld_element *e = screen ? pi_screen_field_element(screen, field_number, 1) : nullptr;
  return mw_field_of(static_cast<pi_field_rec *>(pi_field_record(e)));
}

}  // namespace

extern "C" {

// A field without a record or element counts as inactive, so it is also painted that way.
int wc_button_is_active(mw_field_rec *field) {
  fld_element *e = element_of(field);
  return e && pi_field_widget_active(e) ? 1 : 0;
}

void wc_button_load_images(mw_field_rec *field) {
  wc_button_extra *x = extra_of(field);
  // The normal picture serves as the mark of what has been loaded, which makes repeated calls from
  // init and measure cheap. A field without a picture stops here as well, so its pressed and
  // inactive pictures are not loaded.
  if (!x || x->normal == field->picture) return;
  x->normal = field->picture;
  // Paired by index with the slots: property 7 names the pressed picture and 16 the inactive one.
  // A slot already filled is kept.
  const int codes[2] = {7, 16};
  img_cache_entry **slots[2] = {&x->pressed, &x->inactive};
  for (int i = 0; i < 2; ++i) {
    const char *name = display_text(field->record, codes[i]);
    if (name && *name && !*slots[i]) *slots[i] = img_load(name, 0);
  }
}

int wc_button_init(mw_field_rec *field, int creating) {
  if (!field) return 0;
  HWND w = static_cast<HWND>(field->window);
  if (creating && w) {
    fld_element *e = element_of(field);
    const bool is_default = e && pi_field_is_default_button(e);
    wc_button_extra *x = extra_of(field);
    // BS_OWNERDRAW is a value of several bits, not a single flag, so the masked style must equal
    // it; BS_DEFPUSHBUTTON shares a bit with it and would pass a plain non-zero test.
    if (x && (GetWindowLongPtrA(w, GWL_STYLE) & BS_OWNERDRAW) == BS_OWNERDRAW) {
      if (is_default) x->state |= WC_BUTTON_DEFAULT;
      else x->state &= ~WC_BUTTON_DEFAULT;
      x->window = w;
      wc_button_load_images(field);
    } else {
      // From here on a null extra marks a native button: wc_button_draw_item ignores it and
      // wc_button_set_default works through the window style instead of the state flag.
      sm_ffree(field->extra);
      field->extra = nullptr;
      if (is_default) SendMessageA(w, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
  }
  mw_widget_set_label(field, creating);
  return 0;
}

void wc_button_term(mw_field_rec *field) {
  wc_button_extra *x = extra_of(field);
  if (!x) return;
  // Takes the default look off first, which under the compatibility flag also shrinks the window
  // back. The extra itself is not freed here, only its pictures.
  if (field->record) wc_button_set_default(0, field->record);
  free_images(field, x);
}

int wc_button_measure(pi_field_rec *record, int char_width, int char_height, int *width, int *height) {
  mw_field_rec *f = mw_field_of(record);
  mw_button_measure_input in{};
  // *width is input as well as output: it comes in as a number of characters and is overwritten
  // with the measured result.
  in.chars = *width;
  in.cw = char_width;
  in.ch = char_height;
  in.has_picture = f && f->picture ? 1 : 0;
  if (in.has_picture) {
    wc_button_load_images(f);
    wc_button_extra *x = extra_of(f);
    img_cache_entry *images[3] = {f->picture, x ? x->pressed : nullptr, x ? x->inactive : nullptr};
    // The largest width and height are taken separately, so one size holds every state: pictures
    // of 32 by 32 and 40 by 24 give 40 by 32. A picture whose size cannot be read is left out.
    for (auto *image : images) {
      int iw = 0, ih = 0;
      if (image && img_get_size(image, &iw, &ih) == 0) {
        in.image_width = std::max(in.image_width, iw);
        in.image_height = std::max(in.image_height, ih);
      }
    }
  } else {
    uint32_t lines = 0;
    pi_display_prop_request q{15, &lines, 2, record};
    if (pi_widget_display_prop(&q) == 0) in.lines = static_cast<int>(lines);
    int h = 0;
    mw_field_text_extent(record, nullptr, &in.text_width, &h);
  }
  fld_element *e = record ? record->element : nullptr;
  in.margin = mw_button_margin(mw_compat_flags(), e && pi_field_is_default_button(e));
  mw_button_measure_rule(&in, width, height);
  return 0;
}

// Each kind gives the call its own meaning: push and drawn buttons switch the default look, while
// a label picks its picture and a scale its enabled state from whether the field is active,
// ignoring show. Other kinds return -2.
int wc_button_set_default(int show, pi_field_rec *record) {
  mw_field_rec *f = mw_field_of(record);
  if (!f) return -2;
  wc_button_extra *x = extra_of(f);
  HWND w = static_cast<HWND>(f->window);
  switch (kind_of(f)) {
    case PI_WK_LABEL:
      if (x) {
        const bool inactive = !wc_button_is_active(f);
        set_image(x, inactive && x->inactive ? x->inactive : x->normal);
      }
      return 0;
    case PI_WK_PUSH_BUTTON:
    case PI_WK_DRAWN_BUTTON: {
      // A repeated call must stop here, since every pass below resizes the window by another pixel
      // on each side.
      if (x && ((x->state & WC_BUTTON_DEFAULT) != 0) == (show != 0)) return 0;
      // A native button's default look is its style: a repeated call must
      // not grow the window again.
      if (!x && w && ((GetWindowLongPtrA(w, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) == (show != 0)) return 0;
      if (w && zor420()) {
        RECT r;
        GetWindowRect(w, &r);
        HWND parent = GetParent(w);
        // GetWindowRect answers in screen coordinates, but SetWindowPos takes a child's position
        // relative to its parent.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
        // Done with the old, larger rectangle: shrinking uncovers a ring of the parent, and
        // SWP_NOREDRAW below keeps the move from repainting it.
        if (!show) InvalidateRect(parent, &r, TRUE);
        const int in[4] = {r.left, r.top, r.right, r.bottom};
        int out[4];
        // Showing turns 10,10,90,34 into 9,9,91,35; hiding turns that back into 10,10,90,34.
        wc_button_default_rect(in, show, out);
        SetWindowPos(w, nullptr, out[0], out[1], out[2] - out[0], out[3] - out[1],
                     SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
      }
      if (x) {
        if (show) x->state |= WC_BUTTON_DEFAULT;
        else x->state &= ~WC_BUTTON_DEFAULT;
      } else if (w) {
        SendMessageA(w, BM_SETSTYLE, show ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
      }
      if (w) InvalidateRect(w, nullptr, TRUE);
      return 0;
    }
    case PI_WK_SCALE: {
      fld_element *e = element_of(f);
      scr_record *screen = e && e->field ? e->field->screen : nullptr;
      // In design mode the window's enabled state is left alone.
      if (w && e && !pi_screen_design_mode(screen))
        EnableWindow(w, pi_field_widget_active(e) ? TRUE : FALSE);
      return 0;
    }
    default: return -2;
  }
}

int wc_button_enable(int enable, pi_field_rec *record) {
  mw_field_rec *f = mw_field_of(record);
  if (!f) return -2;
  HWND w = static_cast<HWND>(f->window);
  if (!w) return 0;
  EnableWindow(w, enable ? TRUE : FALSE);
  wc_button_extra *x = extra_of(f);
  // The inactive picture replaces the normal one, so the whole button is painted again.
  if (f->picture && x && x->inactive) InvalidateRect(w, nullptr, TRUE);
  return 0;
}

// DrawFocusRect inverts pixels, so a second call on the same rectangle erases it. WC_BUTTON_FOCUS
// records whether it is on screen, and it is drawn only when that differs from ODS_FOCUS. Gaining
// focus draws and sets the flag; losing it draws again, which erases, and clears the flag.
void wc_button_draw_item(void *, void *draw_item) {
  auto *d = static_cast<DRAWITEMSTRUCT *>(draw_item);
  if (!d || d->CtlType != ODT_BUTTON) return;
  mw_field_rec *f = mw_field_of_window(d->hwndItem);
  wc_button_extra *x = extra_of(f);
  if (!x) return;
  if (d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    paint(f, x, d);
    // A freshly painted face has wiped the focus rectangle, so the flag is cleared and the test
    // below draws it again if the button still has the focus.
    x->state &= ~WC_BUTTON_FOCUS;
  }
  const bool focus = (d->itemState & ODS_FOCUS) != 0;
  if (focus != ((x->state & WC_BUTTON_FOCUS) != 0)) {
    // Fixed colours give the drawing and the erasing pass the same pattern, whatever colours the
    // DC holds.
    const COLORREF old_text = SetTextColor(d->hDC, RGB(0, 0, 0));
    const COLORREF old_bk = SetBkColor(d->hDC, RGB(255, 255, 255));
    DrawFocusRect(d->hDC, reinterpret_cast<const RECT *>(x->focus_rect));
    SetBkColor(d->hDC, old_bk);
    SetTextColor(d->hDC, old_text);
    x->state ^= WC_BUTTON_FOCUS;
  }
}

// This and the next function adapt the calls to a common shape: data is the field record and arg
// the on or off value.
int mw_button_default(void *data, int arg) { return wc_button_set_default(arg, static_cast<pi_field_rec *>(data)); }
int mw_widget_enable(void *data, int arg) { return wc_button_enable(arg, static_cast<pi_field_rec *>(data)); }

int sm_mw_attach_drawing_func(int field_number, mw_drawing_fn fn) {
  mw_field_rec *f = field_of_number(field_number);
  if (!f || !f->extra) return -2;
  // The kind decides which type the extra has, so it must be checked before the cast. A native
  // button has no extra and was already refused with -2. For a drawn button a null fn ends the
  // drawing, as paint_face tests it before the call.
  switch (kind_of(f)) {
    case PI_WK_DRAWN_BUTTON: static_cast<wc_button_extra *>(f->extra)->draw = fn; break;
    case PI_WK_DRAWN_LABEL: static_cast<mw_drawing_extra *>(f->extra)->draw = fn; break;
    default: return -2;
  }
  if (f->window) InvalidateRect(static_cast<HWND>(f->window), nullptr, TRUE);
  return 0;
}

int sm_mwn_attach_drawing_func(const char *name, mw_drawing_fn fn) {
  const int n = name ? sm_n_fldno(name) : 0;
  // A null name or a lookup that gives no positive field number returns -2 without touching any
  // field.
  return n > 0 ? sm_mw_attach_drawing_func(n, fn) : -2;
}

int sm_mwe_attach_drawing_func(const char *name, int element, mw_drawing_fn fn) {
  const int n = name ? sm_e_fldno(name, element) : 0;
  return n > 0 ? sm_mw_attach_drawing_func(n, fn) : -2;
}

}  // extern "C"
