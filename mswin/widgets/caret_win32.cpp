// Caret and keyboard focus in fields: ops 0xB00-0xB03, the caret bitmap,
// and the selection placed where the presentation layer puts the cursor.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "mswin/graphics/mw_graphics.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_pending.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_mouse.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

// These bits of a request's flags steer mw_caret_place. kButtonHeld leaves the existing selection
// as it is, and kInsert asks for the thin caret. A caret is made when kCursorShown is set and
// either a change bit is set or kInsert is clear: 0x10 and 0x70 make one, 0x50 does not.
enum : uint32_t {
  kButtonHeld = 0x04,
  kVisibilityChanged = 0x08,
  kCursorShown = 0x10,
  kInsertChanged = 0x20,
  kInsert = 0x40
};

HWND live(void *w) { return w && IsWindow(static_cast<HWND>(w)) ? static_cast<HWND>(w) : nullptr; }

// The comparison ignores case and sees at most chars characters of the class name. Passing more
// than the length of name makes longer class names fail: with 10, "ComboBoxEx32" is read as
// "ComboBoxEx" and does not equal "ComboBox". The buffer limits chars to 31.
bool class_is(HWND w, const char *name, int chars) {
  char text[32] = {};
  GetClassNameA(w, text, chars + 1);
  return lstrcmpiA(text, name) == 0;
}

bool design_mode(pi_field_rec *r) {
  scr_record *s = r && r->element && r->element->field ? r->element->field->screen : nullptr;
  return s && pi_screen_design_mode(s);
}

// tmHeight and the widest character of the font a widget window shows.
int font_height(HWND w, int *max_width) {
  HDC dc = GetDC(w);
  if (!dc) return 0;
  HGDIOBJ old = nullptr;
  // A fresh device context holds the system font, so the widget's own font must be selected before
  // measuring. A null answer means the widget uses the system font, and nothing needs selecting.
  if (auto font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  const bool ok = GetTextMetricsA(dc, &tm) != 0;
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  if (max_width) *max_width = ok ? tm.tmMaxCharWidth : 0;
  return ok ? tm.tmHeight : 0;
}

// Step 2: the window the caret goes to; null when there is none.
HWND target_of(pi_field_rec *r, int kind, int occurrence) {
  if (kind == PI_WK_NONE) {
    fld_element *e = r->element;
    if (!e || !e->field || e->field->widget_type != WT_TAB_CARD) return nullptr;
    return live(mw_occurrence_hwnd(r, occurrence, nullptr));
  }
  if (kind == PI_WK_GRID_CELL) {
    // The member's cell is made current; its editor takes the caret.
    return live(static_cast<HWND>(wc_grid_caret_target(r, occurrence)));
  }
  mw_field_rec *f = mw_field_of(r);
  return f ? live(f->window) : nullptr;
}

// Step 7: the focus moved to the target, as the kind allows; false when the
// focus belongs to another thread.
bool take_focus(HWND target, int kind) {
  HWND focus = GetFocus();
  if (!focus) {
    SetFocus(target);
    return true;
  }
  if (focus == target) return true;
  if (!mw_window_in_thread(focus)) return false;
  if (kind == PI_WK_OPTION_MENU || kind == PI_WK_COMBO_BOX) {
    // A focus already in the edit part, a direct child of the target, is left there; setting it
    // again would take it away from that child.
    if (GetParent(focus) != target) SetFocus(target);
    return true;
  }
  if (kind == PI_WK_ACTIVEX) {
    if (!IsChild(target, focus)) SetFocus(target);
    return true;
  }
  // A press pending on a combo box would otherwise be taken for this field's.
  mw_globals *g = mw_globals_get();
  const bool held = (g->flags & MW_F_MOUSE_PENDING) && class_is(focus, "ComboBox", 10);
  // SetFocus delivers its focus messages before it returns, so the bit needs to be off just for
  // that call. It is set again afterwards only if it was set before.
  if (held) g->flags &= ~static_cast<unsigned>(MW_F_MOUSE_PENDING);
  SetFocus(target);
  if (held) g->flags |= MW_F_MOUSE_PENDING;
  return true;
}

void place_list(pi_field_rec *r, HWND w, int index) {
  const int caret = static_cast<int>(SendMessageA(w, LB_GETCARETINDEX, 0, 0));
  fld_element *e = r->element;
  // GetKeyState is negative while the button is down. The caret is therefore left alone only
  // during a press on this same occurrence in a list that is not single-selection; there the
  // control handles the mouse itself.
  if (caret != index && (GetKeyState(VK_LBUTTON) >= 0 || !pi_mouse_same_field(index + 1, e) ||
                         (e && pi_field_single_selection(e->field)))) {
    // Where the list refuses a caret index, selecting the item moves the caret instead.
    if (SendMessageA(w, LB_SETCARETINDEX, static_cast<WPARAM>(index), 0) == LB_ERR)
      SendMessageA(w, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  // Moving the caret can scroll the list, so the top index is read after the move.
  pi_array_scroll_to(r, static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0)));
  mw_list_remember_caret(mw_field_of(r));
}

bool widget_selection(pi_field_rec *r) {
  pi_text_selection s{};
  s.record = r;
  return wc_get_selection(&s) == 1;
}

// Step 8 for kinds 4 and 9: false when the op ends here (the control only
// scrolled its own selection into view).
bool place_text(const pi_caret_request *q, HWND w, int kind, bool keep) {
  const bool selected = widget_selection(q->record);
  if (!selected) {
    pi_caret_set_selection_bit(0);
  } else if (pi_caret_selection_bit()) {
    SendMessageA(w, MTM_SHOWCARET, 0, 0);
    return false;
  }
  const bool per_line = (GetWindowLongPtrA(w, GWL_STYLE) & MT_STYLE_PER_LINE) != 0;
  if (per_line || kind == PI_WK_TEXT) {
    const int line = kind == PI_WK_TEXT ? 0 : std::max(0, q->occurrence - 1);
    mw_select_at(w, line, q->column, keep);
  } else {
    mw_select_at(w, 0, q->wrap_offset, keep);
  }
  return true;
}

// Step 8 for kind 14: false when no caret is drawn.
bool place_combo(const pi_caret_request *q, HWND *target, bool keep) {
  HWND combo = *target;
  if (SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0)) return false;
  HWND edit = nullptr;
  EnumChildWindows(combo, mw_find_edit_child, reinterpret_cast<LPARAM>(&edit));
  if (!edit) return false;
  *target = edit;
  const int length = GetWindowTextLengthA(edit);
  if (length < q->column && q->record && q->record->element) {
    const char *own = pi_field_text(q->record->element, 0);
    const int n = own ? static_cast<int>(std::strlen(own)) : 0;
    if (n > length) {
      char piece[512];
      // The edit part can hold less text than the field, and EM_SETSEL cannot go past its end. The
      // missing characters up to the column are appended first: with 3 characters shown, column 5
      // and a field text of 8, count is 2 and characters 3 and 4 are added.
      const int count = std::min(q->column, n) - length;
      if (count > 0 && count < static_cast<int>(sizeof piece)) {
        std::memcpy(piece, own + length, static_cast<size_t>(count));
        piece[count] = 0;
        // An empty selection at the end makes the replacement an insertion there.
        SendMessageA(edit, EM_SETSEL, length, length);
        SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(piece));
      }
    }
  }
  if (!keep) {
    // In overwrite mode the caret covers a whole character. Scrolling to the position after it
    // first brings that character fully into view; the caret then goes back to the column.
    if (!(q->flags & kInsert) && q->column + 1 <= GetWindowTextLengthA(edit)) {
      SendMessageA(edit, EM_SETSEL, q->column + 1, q->column + 1);
      SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    }
    SendMessageA(edit, EM_SETSEL, q->column, q->column);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  }
  return true;
}

// Width of the character under the caret (in the occurrence's text) in the
// field's font.
int char_width(pi_field_rec *r, HWND w, int occurrence, int column) {
  const char *text = r->element ? pi_field_text(r->element, std::max(0, occurrence)) : nullptr;
  // Past the end of the text, or with no text, the caret gets the width of a blank.
  char c = ' ';
  if (text && column >= 0 && column < static_cast<int>(std::strlen(text))) c = text[column];
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(mw_font_of_object(2, r)));
  SIZE size{};
  GetTextExtentPoint32A(dc, &c, 1, &size);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  // CreateCaret takes a width of 0 as a request for the system border width, hence the minimum of
  // 1.
  return std::max<int>(1, size.cx);
}

}  // namespace

extern "C" {

int mw_window_in_thread(void *window) {
  const DWORD me = GetCurrentThreadId();
  for (HWND w = static_cast<HWND>(window); w; w = GetParent(w))
    if (GetWindowThreadProcessId(w, nullptr) == me) return 1;
  return 0;
}

void *mw_caret_bitmap(void) { return mw_palette_caret_bitmap(); }

int mw_caret_create(void *brush, uint32_t colour, void *window, int width, int height) {
  HWND w = static_cast<HWND>(window);
  // The old caret goes before its bitmap is given up, because DestroyCaret does not free the
  // bitmap and the caret must no longer be using it.
  DestroyCaret();
  mw_palette_set_caret_bitmap(nullptr);
  if (!mw_palette_in_use() || !brush) return CreateCaret(w, nullptr, width, height) ? 0 : -1;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // The bitmap is made from the screen's context, not from dc: a new memory context holds a
  // monochrome bitmap, and one compatible with it would be monochrome too.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1, width), std::max(1, height));
  ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return CreateCaret(w, nullptr, width, height) ? 0 : -1;
  }
  HPALETTE palette = static_cast<HPALETTE>(mw_palette_handle());
  HPALETTE old_palette = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
  if (palette) RealizePalette(dc);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT r{0, 0, width, height};
  // The caret is combined with the screen by XOR, so a bitmap in the background's colour turns
  // background pixels to 0.
  FillRect(dc, &r, static_cast<HBRUSH>(brush));
  // On a dark background the caret is drawn light.
  if (mw_caret_dark_background(mw_palette_color(colour) & 0xFFFFFF)) PatBlt(dc, 0, 0, width, height, DSTINVERT);
  SelectObject(dc, old);
  if (old_palette) SelectPalette(dc, old_palette, FALSE);
  DeleteDC(dc);
  // The bitmap must outlive this call, as the caret goes on using it. The stored handle lets the
  // next call replace it.
  mw_palette_set_caret_bitmap(bitmap);
  return CreateCaret(w, bitmap, width, height) ? 0 : -1;
}

void mw_select_at(void *window, int line, int column, int keep) {
  if (keep || !window) return;
  HWND w = static_cast<HWND>(window);
  // Anchor and caret get the same position, which leaves an empty selection there.
  SendMessageA(w, MTM_SETANCHOR, static_cast<WPARAM>(column), line);
  SendMessageA(w, MTM_SETCARET, static_cast<WPARAM>(column), line);
  SendMessageA(w, MTM_SHOWCARET, 0, 0);
}

// Returns -1 when there is no record or target, in design mode, or when another thread has the
// focus. Otherwise it returns 0, even if no caret was made.
int mw_caret_place(void *data, int arg) {
  auto *q = static_cast<pi_caret_request *>(data);
  if (!q || !q->record) return -1;
  const int kind = arg;
  // 1.
  const bool own = (q->flags & (kInsertChanged | kVisibilityChanged)) || !(q->flags & kInsert);
  const int index = q->occurrence - 1;
  bool keep = (q->flags & kButtonHeld) != 0;
  // 2.
  HWND target = target_of(q->record, kind, q->occurrence);
  if (!target) return -1;
  // 3.
  if (HWND focus = GetFocus()) {
    HWND parent = GetParent(focus);
    // The target is already known here, so an editor that is itself the target stays open.
    if (parent && GetDlgCtrlID(parent) == -3 && focus != target) wc_grid_end_edit(parent);
  }
  // 4.
  if (design_mode(q->record)) {
    DestroyCaret();
    return -1;
  }
  // 5. A control that has the focus gives it up for another kind of widget.
  mw_clear_dialog_msg_callback(q->record);
  // 7.
  if (!take_focus(target, kind)) return -1;
  // 8.
  switch (kind) {
    case PI_WK_LIST_BOX:
      place_list(q->record, target, index);
      return 0;
    case PI_WK_MULTI_TEXT:
    case PI_WK_TEXT:
      if (!place_text(q, target, kind, keep)) return 0;
      break;
    case PI_WK_COMBO_BOX:
      if (!widget_selection(q->record)) {
        pi_caret_set_selection_bit(0);
      } else if (pi_caret_selection_bit()) {
        return 0;
      }
      // On success target becomes the combo box's edit child, so the font, the caret and ShowCaret
      // below apply to that child.
      if (!place_combo(q, &target, keep)) return 0;
      break;
    default:
      return 0;
  }
  // 9.
  if (own && (q->flags & kCursorShown)) {
    int max_width = 0;
    const int height = font_height(target, &max_width);
    const int width = (q->flags & kInsert) || widget_selection(q->record) ? GetSystemMetrics(SM_CXBORDER)
                                                                           : char_width(q->record, target, q->occurrence, q->column);
    mw_field_rec *f = mw_field_of(q->record);
    mw_caret_create(f ? f->background.brush[0] : nullptr, f ? f->background.desc[0].color : 0, target, width,
                    height > 0 ? height : 16);
    // CreateCaret leaves the new caret hidden until it is shown.
    ShowCaret(target);
  }
  return 0;
}

int mw_caret_visibility(void *, int arg) {
  if (arg != 0) return 0;
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the size is filled in; after a failure the caret is destroyed
  // without the class check.
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetCurrentThreadId(), &info))
    for (HWND w = info.hwndCaret; w; w = GetParent(w))
      if (class_is(w, "QuorvexActiveX", 15)) return 0;
  DestroyCaret();
  return 0;
}

// Nothing is done here: the caret's shape follows from kInsert when mw_caret_place next makes it.
int mw_caret_insert_mode(void *, int) { return 0; }

int mw_caret_get_pos(void *data, int) {
  auto *q = static_cast<pi_caret_rect_request *>(data);
  if (!q || !q->record) return -2;
  mw_field_rec *f = mw_field_of(q->record);
  HWND w = f ? live(f->window) : nullptr;
  if (!w) return -2;
  RECT r{};
  switch (q->record->widget_kind) {
    case PI_WK_LIST_BOX: {
      const LRESULT i = SendMessageA(w, LB_GETCARETINDEX, 0, 0);
      SendMessageA(w, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      break;
    }
    case PI_WK_MULTI_TEXT:
    case PI_WK_TEXT:
    case PI_WK_GRID_CELL: {
      int max_width = 0;
      const int height = font_height(w, &max_width);
      POINT p{};
      if (mt_state *s = mt_state_of_window(w)) p = POINT{s->caret_x, s->caret_y};
      else GetCaretPos(&p);
      // The rectangle is one widest character wide and one line high: a caret at (10, 20) with
      // sizes 12 and 16 gives (10, 20, 22, 36).
      r = RECT{p.x, p.y, p.x + max_width, p.y + height};
      break;
    }
    default:
      GetClientRect(w, &r);
      break;
  }
  mw_form_rec *form = f->form;
  HWND form_window = form ? live(form->window) : GetParent(w);
  // The rectangle is mapped as two points from the widget to the form window. Adding the scroll
  // offsets then makes it independent of scrolling: left 30 with scroll_x 100 is reported as 130.
  MapWindowPoints(w, form_window, reinterpret_cast<POINT *>(&r), 2);
  if (form) OffsetRect(&r, form->scroll_x, form->scroll_y);
  q->left = r.left;
  q->top = r.top;
  q->right = r.right;
  q->bottom = r.bottom;
  return 0;
}

}  // extern "C"
