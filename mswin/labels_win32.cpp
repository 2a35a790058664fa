// Labels: the static windows of a form's display texts, ops 0x500-0x507,
// their text size (op 0x0C15) and the label window's procedure.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "display/tab_decks.h"
#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_labels.h"
#include "mswin/widgets/mw_tooltips.h"
#include "mswin/mw_widget_proc.h"
#include "mswin/widgets/mw_geometry.h"
#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/pi.h"
#include "pi/pi_colors.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_labels.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "screen/objects.h"

namespace {

// Display settings of a label: its font and its picture.
constexpr int kFontSetting = 0, kPictureSetting = 6;

// Null for a null label; also null when the label carries no driver record, which is how the ops
// below recognise a label that was not attached or is already detached.
mw_label_rec *record_of(pi_label_rec *l) { return l ? static_cast<mw_label_rec *>(pi_get_driver_data(l)) : nullptr; }

// Property slot 0 is filled by mw_label_create and emptied by mw_label_destroy, so outside that
// span this gives null and the callers fall back to default handling.
mw_label_rec *record_of_window(HWND w) { return static_cast<mw_label_rec *>(mw_get_window_prop(w, 0)); }

// The drawing window wins over the form's own window when both exist. Null means there is no form
// or no window yet, and mw_label_create then refuses with -2.
HWND form_window(const mw_label_rec *r) {
  return r && r->form ? static_cast<HWND>(r->form->drawing_window ? r->form->drawing_window : r->form->window)
                      : nullptr;
}

// The text measured in FONT the way widgets are (the screen's context under
// the old sizing options, else the form's).
SIZE text_extent(const mw_label_rec *r, void *font, const char *text, int count) {
  int size[2] = {0, 0};
  mw_text_extent(r ? r->form : nullptr, font, text, count, size);
  return SIZE{size[0], size[1]};
}

// The label's size: the presentation layer's, with 0 dimensions taken from
// the picture, then from the text measured in the label's font.
void label_size(mw_label_rec *r, int *width, int *height) {
  *width = *height = 0;
  // A failing call may have left one dimension set, so both go back to 0 and the fallbacks below
  // start from nothing.
  if (pi_label_size(r->label, width, height) != 0) *width = *height = 0;
  // A size complete in both dimensions needs neither the picture nor the text, so the measuring is
  // skipped.
  if (*width && *height) return;
  int picture[2] = {0, 0};
  // Only a picture whose size could be read counts; otherwise the text measure fills the zeros.
  const bool has_picture = r->picture && img_get_size(r->picture, &picture[0], &picture[1]) == 0;
  int length = 0;
  const char *text = mw_label_text(r, &length);
  const SIZE s = text_extent(r, r->font, text, length);
  const int measured[2] = {static_cast<int>(s.cx), static_cast<int>(s.cy)};
  // Only zeros are replaced. A stored 80 x 0 without a picture and with text measured at 60 x 13
  // becomes 80 x 13, or 80 x 14 in underlined Courier New.
  mw_label_size_fill(width, height, has_picture ? picture : nullptr, measured, r->font_desc);
}

// Called with a null window while attaching, when colors are worked out before the window exists;
// mw_label_create then passes the style itself.
void set_ex_transparent(HWND w, bool on) {
  if (!w) return;
  const LONG_PTR ex = GetWindowLongPtrA(w, GWL_EXSTYLE);
  const LONG_PTR want = on ? (ex | WS_EX_TRANSPARENT) : (ex & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
  // Written only when the bit really changes, leaving the other extended styles as they are.
  if (want != ex) SetWindowLongPtrA(w, GWL_EXSTYLE, want);
}

// A label on a tab card that is not showing must stay hidden, so the position ops ask here before
// they show the window.
bool on_hidden_card(const mw_label_rec *r) {
  return r->label && r->label->text && tab_widget_on_hidden_card(r->label->text);
}

// Argument block of PI_OP_NOTE_LABEL_WINDOW. It lives on the stack of mw_label_create and is valid
// only during that call.
struct LabelNote {
  void *window;
  obj_display_text *text;
};

}  // namespace

extern "C" {

// The result is the record's own buffer, or a literal "" when there is no text; callers must not
// free it, and a later call may overwrite or move it. For a text sized to its contents the
// trailing spaces are dropped, so "Name  " gives length 4.
const char *mw_label_text(mw_label_rec *r, int *out_length) {
  if (out_length) *out_length = 0;
  if (!r || !r->label || !r->label->text) return "";
  obj_display_text *t = r->label->text;
  const char *text = mw_label_text_keep(r, pi_text_chars(t), pi_text_length(t), pi_text_size_to_contents(t),
                                        out_length);
  // When the buffer can't grow the label reads as empty, with the length already set to 0.
  return text ? text : "";
}

// Mode 0 builds the colors of a fresh record, mode 1 releases the old brushes and builds again,
// mode 2 only releases. Using mode 0 on a record that already holds brushes would lose track of
// them.
void mw_label_colors(mw_label_rec *r, int mode) {
  if (!r) return;
  if (mode != 0) {
    // The hollow brushes of a transparent label are the stock object, never cached.
    mw_brush_pair_release(0, &r->foreground);
    mw_brush_pair_release(0, &r->background);
    if (mode == 2) return;
  }
  const char *fg = nullptr, *bg = nullptr;
  int flags = 0;
  void *owner = nullptr;  // the form's or the enclosing box's record
  pi_label_rec *l = r->label;
  // A failed lookup clears the flags, so neither transparency nor an inherited background can
  // follow from them.
  if (!l || pi_object_colors_of(&l->colors, OBJ_TEXT, l->text, &fg, &bg, &flags, &owner) < 0) flags = 0;
  // The same option word as the field widgets read.
  r->transparent = mw_label_is_transparent(r->picture != nullptr, mw_transparent_labels() ? MW_TRANSPARENT_LABELS : 0, flags);
  if (r->transparent) {
    mw_brush_pair_transparent(&r->background);
  } else if ((bg && *bg) || (flags & (PI_CF_BG_FORM | PI_CF_BG_BOX))) {
    // A background is built for a named color, or without a name when the flags say it comes from
    // the form or the box, whose record is passed as owner.
    mw_color_brushes(bg, 0, flags, 0, &r->background, owner);
  }
  // The window style has to follow the new transparency: mw_label_control_colors hands out a
  // hollow brush for such a label.
  set_ex_transparent(static_cast<HWND>(r->window), r->transparent != 0);
  if (fg && *fg) mw_color_brushes(fg, 0, flags, 1, &r->foreground, owner);
}

// Builds the record without a window; mw_label_create needs it. Returns -2 without a label and -1
// when memory runs out. A font or picture that can't be loaded is no failure: the label goes on
// without it.
int mw_label_attach(void *data, int) {
  auto *q = static_cast<pi_label_request *>(data);
  if (!q || !q->label) return -2;
  auto *r = static_cast<mw_label_rec *>(mem_zalloc(sizeof(mw_label_rec)));
  if (!r) return -1;
  pi_label_rec *l = q->label;
  r->label = l;
  r->form = q->form ? static_cast<mw_form_rec *>(pi_get_driver_data(q->form)) : nullptr;
  if (const char *spec = pi_label_display_string(l, kFontSetting); spec && *spec) {
    mw_logfont lf{};
    // An invalid description is dropped: the form's font stays. A
    // description without a face takes the form's typeface.
    if (mw_font_spec_to_logfont_in(&lf, spec, mw_font_of_object(100, r->form))) {
      if (auto *desc = static_cast<mw_logfont *>(mem_zalloc(sizeof(mw_logfont)))) {
        *desc = lf;
        // The record takes the description over only if a font came of it, so a non-null font_desc
        // means that detach has a font to release and a description to free.
        r->font = mw_font_acquire(desc);
        if (r->font) r->font_desc = desc;
        else sm_ffree(desc);
      }
    }
  }
  if (const char *name = pi_label_display_string(l, kPictureSetting); name && *name) r->picture = img_load(name, 0);
  // Must come after the picture is loaded, since a picture alone makes the label transparent.
  mw_label_colors(r, 0);
  pi_set_driver_data(l, r);
  // The form's font is borrowed: font_desc stays null, and detach therefore leaves this font
  // alone.
  if (!r->font) r->font = mw_font_of_object(100, r->form);
  return 0;
}

// Needs an attached record and a form that has a window, else -2; -7 means the window could not be
// made.
int mw_label_create(void *data, int) {
  auto *q = static_cast<pi_label_request *>(data);
  mw_label_rec *r = q ? record_of(q->label) : nullptr;
  if (!r) return -2;
  HWND parent = form_window(r);
  if (!parent) return -2;
  int length = 0;
  const char *text = mw_label_text(r, &length);
  DWORD style = 0x4400008C;  // WS_CHILD | WS_CLIPSIBLINGS | SS_NOPREFIX | SS_LEFTNOWORDWRAP
  // A picture label drops the static text styles because mw_label_proc paints it.
  if (r->picture) style = WS_CHILD | WS_CLIPSIBLINGS;
  else if (pi_screen_design_mode(pi_label_screen(q->form))) style |= WS_BORDER;
  int width = 0, height = 0;
  label_size(r, &width, &height);
  mw_globals *g = mw_globals_get();
  // Made at 0,0 without WS_VISIBLE: it stays hidden until a position op shows it. The null menu
  // argument gives control id 0, which mw_label_control_colors relies on to pick out labels.
  HWND w = CreateWindowExA(r->transparent ? WS_EX_TRANSPARENT : 0, "static", "", style, 0, 0, width, height,
                           parent, nullptr, static_cast<HINSTANCE>(g->instance), nullptr);
  if (!w) return -7;
  r->window = w;
  // The record must be reachable before the procedure is swapped, because mw_label_proc looks it
  // up for each message.
  mw_set_window_prop(w, 0, r);
  r->previous_proc = reinterpret_cast<void *>(
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_label_proc)));
  wc_tooltip_add_tools(w);
  if (r->picture) {
    img_animate(r->picture, w);
  } else {
    SetWindowTextA(w, text);
    // The static control only borrows the font; the record must keep it alive as long as the
    // window uses it.
    SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(r->font), FALSE);
  }
  LabelNote note{w, r->label->text};
  pi_driver_call(PI_OP_NOTE_LABEL_WINDOW, 0, &note);
  return 0;
}

// Takes the window away and keeps the record, which mw_label_detach frees. With a nonzero arg the
// window itself and its picture animation are left in place. A label without a window counts as
// done and returns 0.
int mw_label_destroy(void *data, int arg) {
  mw_label_rec *r = record_of(static_cast<pi_label_rec *>(data));
  if (!r) return -2;
  HWND w = static_cast<HWND>(r->window);
  if (!w) return 0;
  wc_tooltip_remove_tools(w);
  r->tooltip_registered = 0;
  // The static class gets its own procedure back: a window that stays with
  // a closing form no longer leads to the record.
  if (r->previous_proc && IsWindow(w))
    SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(r->previous_proc));
  // Removed after the old procedure is back, so mw_label_proc does not run without its record in
  // between.
  mw_remove_window_prop(w, 0);
  if (!arg) {
    // The animation is tied to this window, so it is ended while the handle is still valid.
    if (r->picture) img_animation_remove(r->picture, w);
    DestroyWindow(w);
  }
  r->window = nullptr;
  return 0;
}

// Frees what the record holds and then the record. Meant to follow mw_label_destroy: the window
// property would otherwise still point to freed memory.
int mw_label_detach(void *data, int) {
  auto *l = static_cast<pi_label_rec *>(data);
  mw_label_rec *r = record_of(l);
  if (!r) return -2;
  if (r->picture) img_release(r->picture, r->window);
  r->picture = nullptr;
  mw_label_colors(r, 2);
  if (r->font_desc) {
    // The release takes the description, so that can be freed only afterwards.
    mw_font_release(r->font_desc);
    sm_ffree(r->font_desc);
  }
  // The text buffer comes from realloc in mw_label_text_keep, hence free here, while the record
  // came from mem_zalloc and goes through sm_ffree.
  std::free(r->text);
  // Cleared before the record is freed, so later ops on this label find null and return -2.
  pi_set_driver_data(l, nullptr);
  sm_ffree(r);
  return 0;
}

// Width comes back in x and height in y, both narrowed to 16 bits. Differences of screen
// coordinates need no mapping to the parent.
int mw_label_get_size(void *data, int) {
  auto *q = static_cast<pi_geometry_request *>(data);
  mw_label_rec *r = q ? record_of(static_cast<pi_label_rec *>(q->object)) : nullptr;
  if (!r || !r->window) return -2;
  RECT rc{};
  GetWindowRect(static_cast<HWND>(r->window), &rc);
  q->x = static_cast<int16_t>(rc.right - rc.left);
  q->y = static_cast<int16_t>(rc.bottom - rc.top);
  return 0;
}

// Asking for the position also shows a hidden label, unless the form carries MW_FORM_NO_ACTIVATE
// or the label sits on a hidden card.
int mw_label_get_pos(void *data, int) {
  auto *q = static_cast<pi_geometry_request *>(data);
  mw_label_rec *r = q ? record_of(static_cast<pi_label_rec *>(q->object)) : nullptr;
  if (!r || !r->window) return -2;
  HWND w = static_cast<HWND>(r->window);
  if (!IsWindowVisible(w) && !(r->form && (r->form->flags & MW_FORM_NO_ACTIVATE)) && !on_hidden_card(r))
    ShowWindow(w, SW_SHOWNA);
  RECT rc{};
  GetWindowRect(w, &rc);
  // Turns the rectangle from screen to parent client coordinates; a RECT is mapped as two points.
  MapWindowPoints(HWND_DESKTOP, GetParent(w), reinterpret_cast<POINT *>(&rc), 2);
  const int sx = r->form ? r->form->scroll_x : 0, sy = r->form ? r->form->scroll_y : 0;
  // Positions are counted from the unscrolled form: a window at client x 30 on a form scrolled by
  // 100 reports 130.
  q->x = static_cast<int16_t>(rc.left + sx);
  q->y = static_cast<int16_t>(rc.top + sy);
  return 0;
}

// The reverse of mw_label_get_pos: x 130 on a form scrolled by 100 puts the window at client x 30.
int mw_label_set_pos(void *data, int) {
  auto *q = static_cast<pi_geometry_request *>(data);
  mw_label_rec *r = q ? record_of(static_cast<pi_label_rec *>(q->object)) : nullptr;
  if (!r || !r->window) return -2;
  HWND w = static_cast<HWND>(r->window);
  const int sx = r->form ? r->form->scroll_x : 0, sy = r->form ? r->form->scroll_y : 0;
  SetWindowPos(w, nullptr, q->x - sx, q->y - sy, 0, 0, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOSIZE);
  if (!on_hidden_card(r)) ShowWindow(w, SW_SHOWNA);
  return 0;
}

// Applies the changes flagged in the label's pending word, which is read here but not cleared.
int mw_label_set_text(void *data, int) {
  auto *l = static_cast<pi_label_rec *>(data);
  mw_label_rec *r = record_of(l);
  if (!r || !r->window) return -2;
  HWND w = static_cast<HWND>(r->window);
  if (l->pending & PI_LU_COLORS) mw_label_colors(r, 1);
  // A change of colors alone can't alter the size, so text and size are touched only when some
  // other bit is set.
  if (l->pending & ~static_cast<uint32_t>(PI_LU_COLORS)) {
    int length = 0;
    const char *text = mw_label_text(r, &length);
    if ((l->pending & PI_LU_REFRESH) && !r->picture) SetWindowTextA(w, text);
    int width = 0, height = 0;
    label_size(r, &width, &height);
    SetWindowPos(w, nullptr, 0, 0, width, height, SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE);
  }
  // Erases too, so that remains of a longer text or an old background disappear.
  InvalidateRect(w, nullptr, TRUE);
  return 0;
}

// Fills only the dimensions the caller left at 0, always from the text; the picture plays no part
// here, unlike in label_size.
int mw_label_text_size(void *data, int) {
  auto *q = static_cast<pi_text_size_request *>(data);
  mw_label_rec *r = q ? record_of(static_cast<pi_label_rec *>(q->record)) : nullptr;
  if (!r) return -2;
  if (q->width && q->height) return 0;
  int length = 0;
  const char *text = mw_label_text(r, &length);
  const SIZE s = text_extent(r, r->font, text, length);
  if (!q->width) q->width = static_cast<int16_t>(s.cx);
  if (!q->height) q->height = static_cast<int16_t>(s.cy);
  return 0;
}

// Gives the brush for a static control's background and sets the text colors in its device
// context. Windows that are not labels get the default result back.
intptr_t mw_label_control_colors(void *dc, void *window, intptr_t default_result) {
  HWND w = static_cast<HWND>(window);
  if (!dc || !w || GetDlgCtrlID(w) != 0) return default_result;
  mw_label_rec *r = record_of_window(w);
  // The record must name this very window; otherwise the property does not belong to a live label.
  if (!r || r->window != w) return default_result;
  HDC d = static_cast<HDC>(dc);
  if (r->foreground.brush[0]) SetTextColor(d, r->foreground.desc[1].color);
  if (r->transparent) {
    SetBkMode(d, TRANSPARENT);
    return reinterpret_cast<intptr_t>(GetStockObject(NULL_BRUSH));
  }
  if (r->background.brush[1]) {
    SetBkColor(d, r->background.desc[1].color);
    return reinterpret_cast<intptr_t>(r->background.brush[1]);
  }
  return default_result;
}

// Handles what a label does differently and passes the rest to the static class procedure saved at
// creation. Without a record, as during teardown, the default window procedure answers.
LRESULT CALLBACK mw_label_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  mw_label_rec *r = record_of_window(w);
  if (!r) return DefWindowProcA(w, m, wp, lp);
  auto previous = reinterpret_cast<WNDPROC>(r->previous_proc);
  switch (m) {
    case WM_PAINT:
      if (r->form && r->form->form && pi_screen_skip_paint(r->form->form->screen)) {
        // Nothing is painted, and nothing is left to paint either.
        ValidateRect(w, nullptr);
        return 0;
      }
      if (r->picture) {
        mw_widget_paint_picture(w, r->picture);
        return 0;
      }
      break;
    case WM_NOTIFY:
      return wc_tooltip_need_text(w, reinterpret_cast<void *>(lp));
    case WM_NCHITTEST:
      // Labels take the mouse too: for tooltips and clicks.
      return HTCLIENT;
    case WM_SETCURSOR: {
      // The class procedure runs first, because its answer is an input to the widget cursor rule.
      const LRESULT result = previous ? CallWindowProcA(previous, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
      return mw_widget_set_cursor(result, m, r->form);
    }
    default:
      break;
  }
  return previous ? CallWindowProcA(previous, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

}  // extern "C"
