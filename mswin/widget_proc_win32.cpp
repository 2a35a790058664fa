// The subclass procedures of widget windows and of their inner children,
// and the router both hand their messages to: it tells the engine what the
// user did directly to a control (mouse, scrolling, help) and keeps one
// text selection on the screen.
#include <windows.h>
#include <windowsx.h>

#include <cstring>

#include "display/tab_decks.h"
#include "executive/field_ref.h"
#include "executive/input_loop.h"
#include "executive/word_wrap.h"
#include "mswin/clipboard/mw_ole.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_menus.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_widget_proc.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_widget_kinds.h"
#include "mswin/widgets/mw_tooltips.h"
#include "mswin/widgets/mw_combo.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_text_widgets.h"
#include "pi/access/window_stack.h"
#include "pi/pi_edit.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_queue.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

// The control id of a grid's editing frame.
constexpr int kGridFrameId = -3;
// Sent to a widget window to ask for its field's help; mw_widget_message answers it through
// mw_help_for_field.
constexpr UINT kFieldHelp = WM_USER + 102;  // 0x466
constexpr uint8_t kElementDisabled = 0x2;    // second flag byte of an element

// The window that last lost the focus with a text selection.
HWND g_remembered = nullptr;
// The widget window last under the mouse.
HWND g_under_mouse = nullptr;

// The class name is checked before the extra window bytes are read, because offset 0 holds a form
// record just for these two classes. Any other window, or null, gives null.
mw_form_rec *form_record(HWND w) {
  if (!w) return nullptr;
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  if (std::strcmp(name, "zuvform") && std::strcmp(name, "zuvdlg")) return nullptr;
  return reinterpret_cast<mw_form_rec *>(GetWindowLongPtrA(w, 0));
}

// A missing driver or presentation record counts as a tab deck. Code that has matched another kind
// may therefore dereference f and f->record without testing them again.
int kind_of(const mw_field_rec *f) { return f && f->record ? f->record->widget_kind : PI_WK_TAB_DECK; }

fld_element *element_of(const mw_field_rec *f) { return f && f->record ? f->record->element : nullptr; }

// Hands the message to the procedure the control had before subclassing. Without one the system
// default takes it, so a message is not lost.
LRESULT pass(WNDPROC previous, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return previous ? CallWindowProcA(previous, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

// A selection in the window of a text kind: 1 when it is not empty.
bool has_selection(HWND w, int kind) {
  switch (kind) {
    case PI_WK_TEXT:
    case PI_WK_GRID_CELL: {
      DWORD start = 0, end = 0;
      // The positions are fetched through the pointers, as the packed return value has just 16
      // bits for each.
      SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      return start != end;
    }
    case PI_WK_COMBO_BOX: {
      DWORD start = 0, end = 0;
      const LRESULT r = SendMessageA(w, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      // A combo box without an edit part answers CB_ERR, which counts as no selection.
      return r != CB_ERR && start != end;
    }
    case PI_WK_MULTI_TEXT: {
      int anchor_line = 0, caret_line = 0;
      const LRESULT anchor = SendMessageA(w, MTM_GETANCHOR, 0, reinterpret_cast<LPARAM>(&anchor_line));
      const LRESULT caret = SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&caret_line));
      return anchor != caret || anchor_line != caret_line;
    }
    default:
      return false;
  }
}

// Clears the selection of a window that has already lost the focus. The kind is read from the
// window's own record, because the router calls this while it handles a message for a different
// window.
void collapse_selection(HWND w) {
  mw_field_rec *f = mw_field_of_window(w);
  switch (kind_of(f)) {
    case PI_WK_TEXT:
    case PI_WK_GRID_CELL:
      SendMessageA(w, EM_SETSEL, 0, 0);
      break;
    case PI_WK_COMBO_BOX:
      SendMessageA(w, CB_SETEDITSEL, 0, 0);
      break;
    case PI_WK_MULTI_TEXT:
      SendMessageA(w, MTM_SETANCHOR, 0, 0);
      SendMessageA(w, MTM_SETCARET, 0, 0);
      break;
    default:
      break;
  }
}

scr_record *screen_of(const mw_field_rec *f) {
  fld_element *e = element_of(f);
  return e && e->field ? e->field->screen : nullptr;
}

// Yields 0 when there is no element, which mw_help_for_field takes as no field and the queued
// scrolls carry as it is.
int field_number(const mw_field_rec *f) {
  fld_element *e = element_of(f);
  return e ? e->number : 0;
}

// The list's shown column after a horizontal scroll: the scroll position in
// average character widths of the list's font, rounded.
int list_column(HWND w) {
  int average = 0;
  HDC dc = GetDC(w);
  HGDIOBJ old = nullptr;
  // The list's font has to be selected before measuring, since a fresh device context holds the
  // system font. It is put back before the release.
  if (auto font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  if (GetTextMetricsA(dc, &tm)) average = tm.tmAveCharWidth;
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  // Guards the division below when the metrics could not be read.
  if (average <= 0) return 0;
  const int position = GetScrollPos(w, SB_HORZ);
  // Adding half a width before dividing rounds to the nearest column, in integers. With an average
  // of 8, position 20 gives (8 + 40) / 16 = 3, and position 19 gives (8 + 38) / 16 = 2.
  return (average + 2 * position) / (2 * average);
}

LRESULT horizontal_scroll(WNDPROC previous, mw_field_rec *f, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The control scrolls first, so the positions read below are the new ones. Messages before the
  // end of the scroll move the view without queueing anything for the engine.
  const LRESULT r = pass(previous, w, m, wp, lp);
  if (LOWORD(wp) != SB_ENDSCROLL) return r;
  const int kind = kind_of(f);
  if (kind == PI_WK_LIST_BOX) {
    pi_queue_scroll_field(screen_of(f), field_number(f), -1, list_column(w));
  } else if (kind == PI_WK_MULTI_TEXT) {
    // The first visible column of the caret line, or the column that keeps
    // a caret beyond the view's end in it.
    int line = 0;
    const int caret = static_cast<int>(SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line)));
    const LRESULT columns = SendMessageA(w, MTM_VISIBLECOLUMNS, static_cast<WPARAM>(line), 0);
    const int first = LOWORD(columns), last = HIWORD(columns);
    fld_element *e = element_of(f);
    const int length = e ? pi_field_length(e->field) : 0;
    // With last 30 and length 20, a caret at 35 gives column 10. With last 15 the difference is
    // negative and column 0 is used. A caret not beyond last takes the first visible column.
    const int column = caret > last ? (last - length > 0 ? last - length : 0) : first;
    pi_queue_scroll_field(screen_of(f), field_number(f), -1, column);
  }
  return r;
}

// A word-wrapped text on the current screen whose array holds the cursor:
// the cursor goes to the line of the view nearest to it, at the same x.
bool cursor_back_into_view(mw_field_rec *f, HWND w) {
  // Returns true when the cursor move has been dealt with, so the caller queues no scroll of its
  // own. False means the conditions do not hold and the ordinary scroll report must follow.
  scr_record *screen = screen_of(f);
  fld_element *e = element_of(f);
  if (!screen || !e || screen != pi_current_screen()) return false;
  const int current = sm_getcurno();
  // Comparing base field numbers accepts a cursor on any occurrence of the same array, not just on
  // the element that owns the window.
  if (current <= 0 || sm_base_fldno(current) != sm_base_fldno(e->number)) return false;
  mt_state *s = mt_state_of_window(w);
  if (!s) return false;
  const int offset = wrap_cursor_offset(e);
  const int line = static_cast<int>(SendMessageA(w, EM_LINEFROMCHAR, static_cast<WPARAM>(offset), 0));
  const int first = s->first_line, last = s->first_line + s->visible_lines - 1;
  const int delta = line < first ? first - line : (line > last ? last - line : 0);
  pi_text_line_move move{e, delta, offset, offset};
  // A nonzero answer leaves no target to queue, yet still counts as handled. On 0, move.result
  // holds the new text position, which is translated to an occurrence and column; the occurrence
  // is counted from 0 there and from 1 in the queue.
  if (mw_text_line_move(&move, 0) != 0) return true;
  int occurrence = 0, column = 0;
  if (pi_wrap_position_to_line(e, move.result, &occurrence, &column) == 0)
    pi_queue_goto_field_screen(screen, e->number, occurrence + 1, column);
  return true;
}

// Compares the top line before and after the control's own scrolling. A change moves the array at
// once, so the data follows a thumb drag, while the queued report to the engine waits until
// scrolling ends.
LRESULT vertical_scroll(WNDPROC previous, mw_field_rec *f, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const int kind = kind_of(f);
  if (kind != PI_WK_LIST_BOX && kind != PI_WK_MULTI_TEXT) return pass(previous, w, m, wp, lp);
  const int before = mw_widget_top(f, kind);
  const LRESULT r = pass(previous, w, m, wp, lp);
  const int after = mw_widget_top(f, kind);
  if (after != before && f->record) pi_array_scroll_to(f->record, after);
  // A wheel message has no closing SB_ENDSCROLL and its low word holds key states, so each wheel
  // step counts as a finished scroll.
  if (m != WM_MOUSEWHEEL && LOWORD(wp) != SB_ENDSCROLL) return r;
  const bool word_wrapped = kind == PI_WK_MULTI_TEXT && !(GetWindowLongPtrA(w, GWL_STYLE) & 0x80);
  if (word_wrapped && cursor_back_into_view(f, w)) return r;
  // The control counts its top line from 0 and the queue from 1, so a top of 4 is reported as 5.
  // The -1 stands in for the column, which a vertical scroll does not change.
  pi_queue_scroll_field(screen_of(f), field_number(f), after + 1, -1);
  return r;
}

// Gives a mouse message to the control and reports it to the engine. The steps run in a fixed
// order: close an open list, try a text drag, refuse disabled occurrences, then pass and report.
// It answers 0 whatever the control returned.
LRESULT mouse_message(WNDPROC previous, mw_field_rec *f, HWND w, UINT m, WPARAM wp, LPARAM lp) {
  const int kind = kind_of(f);
  const bool help = inp_help_mode() != 0;
  if (m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN) {
    // A dropped list of a combo box holding the focus closes first.
    const bool closed = wc_combo_close_dropdown(w) != 0;
    // A left press in a combo box that closed no list may drag its
    // selected text; a drag that ran takes the press.
    if (m == WM_LBUTTONDOWN && !closed && kind == PI_WK_COMBO_BOX &&
        ole_text_drag(w, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)) == 0)
      return 0;
  }
  // A disabled occurrence of a multiple-selection group takes no click
  // (help mode still lets the click ask for help, a right press its menu).
  fld_element *e = element_of(f);
  if (!help && m != WM_RBUTTONDOWN && e && (e->eflags[1] & kElementDisabled) && pi_field_multiple_selection(e->field))
    return 0;
  pi_field_rec *record = f ? f->record : nullptr;
  const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  bool reported = false;
  // For an option menu the press is reported before the control handles it; the flag prevents a
  // second report afterwards. Other messages reach the control first, so the engine sees its
  // updated state.
  if (m == WM_LBUTTONDOWN && kind == PI_WK_OPTION_MENU) {
    mw_widget_mouse_event(record, f, w, m, static_cast<unsigned>(wp), x, y);
    reported = true;
  }
  // In help mode the control never sees the click.
  if (!help) pass(previous, w, m, wp, lp);
  if (!reported) mw_widget_mouse_event(record, f, w, m, static_cast<unsigned>(wp), x, y);
  return 0;
}

}  // namespace

extern "C" {

// Null when the window that last lost the focus had no selection, or once another widget has taken
// the focus.
void *mw_widget_remembered_selection(void) { return g_remembered; }

// The first visible line, counted from 0, of a list or multi-line text. Returns -1 for a missing
// window and for kinds that do not scroll by lines.
int mw_widget_top(void *field_record, int kind) {
  auto *f = static_cast<mw_field_rec *>(field_record);
  HWND w = f ? static_cast<HWND>(f->window) : nullptr;
  if (!w) return -1;
  if (kind == PI_WK_LIST_BOX) return static_cast<int>(SendMessageA(w, LB_GETTOPINDEX, 0, 0));
  if (kind == PI_WK_MULTI_TEXT) return wc_text_first_visible_line(f);
  return -1;
}

// Replaces the control's cursor with the form's. In help or wait mode, or for a form without a
// cursor, the given result stands. Returning 1 tells Windows the cursor is set, which stops
// further processing of WM_SETCURSOR.
intptr_t mw_widget_set_cursor(intptr_t result, unsigned message, mw_form_rec *form) {
  if (message != WM_SETCURSOR) return result;
  mw_globals *g = mw_globals_get();
  if (g->flags & (MW_F_HELP_MODE | MW_F_WAIT_CURSOR)) return result;
  if (!form || !form->cursor) return result;
  SetCursor(static_cast<HCURSOR>(form->cursor));
  return 1;
}

void mw_widget_paint_picture(void *window, img_cache_entry *image) {
  HWND w = static_cast<HWND>(window);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  // Bundles what the painting callback needs, since it receives a single data pointer.
  struct Paint {
    HWND window;
    img_cache_entry *image;
  } p{w, image};
  mw_paint_per_monitor(
      dc, &ps.rcPaint,
      [](HDC d, const RECT *, void *data) {
        auto *q = static_cast<Paint *>(data);
        // The palette must be realised before drawing for the image's colours to map properly. The
        // previous one is selected back afterwards, so the device context is left as it was found.
        void *old = mw_palette_realize(d);
        img_draw_window(d, q->window, q->image);
        if (old) SelectPalette(d, static_cast<HPALETTE>(old), TRUE);
      },
      &p);
  // Must pair with BeginPaint, which validated the update region; without that validation Windows
  // would keep sending WM_PAINT.
  EndPaint(w, &ps);
}

// The common router for widget windows and their inner children. A case that returns has finished
// the message; one that breaks falls through to the previous procedure at the end. The field
// record may be null, so cases test it or rely on helpers that accept null.
LRESULT mw_widget_message(WNDPROC previous, mw_form_rec *form, void *field_record, HWND w, UINT m, WPARAM wp,
                          LPARAM lp) {
  auto *f = static_cast<mw_field_rec *>(field_record);
  const int kind = kind_of(f);
  // Lists and multi-line texts with a tip relay their own mouse messages.
  if (m >= WM_MOUSEFIRST && m <= WM_MBUTTONDBLCLK && (kind == PI_WK_LIST_BOX || kind == PI_WK_MULTI_TEXT)) {
    fld_element *e = element_of(f);
    if (e && e->field && (e->field->state_flags & MW_FS_TOOLTIP_RELAY)) wc_tooltip_relay_mouse(w, m, wp, lp);
  }
  switch (m) {
    case WM_SETFOCUS:
      // A selection left in another window is dropped once a widget gains the focus, which keeps a
      // single one on the screen. IsWindow guards against a window destroyed in the meantime.
      if (g_remembered && g_remembered != w && IsWindow(g_remembered)) collapse_selection(g_remembered);
      g_remembered = nullptr;
      break;
    case WM_KILLFOCUS:
      // Checked before the control sees the message, while its selection is still as the user left
      // it.
      g_remembered = has_selection(w, kind) ? w : nullptr;
      break;
    case WM_PAINT:
      if (kind == PI_WK_LABEL && f && f->extra) {
        auto *b = static_cast<wc_button_extra *>(f->extra);
        // The current picture wins over the normal one. A label with neither is painted by the
        // control itself.
        if (img_cache_entry *picture = b->current ? b->current : b->normal) {
          mw_widget_paint_picture(w, picture);
          return 0;
        }
      }
      if (kind == PI_WK_DRAWN_LABEL && f) return mw_drawing_area_paint(f);
      break;
    case WM_ERASEBKGND:
      // BS_OWNERDRAW is a value of several bits (0x0B), so the masked style is compared with the
      // whole of it; a test for nonzero would also match BS_CHECKBOX (0x02).
      if ((GetWindowLongPtrA(w, GWL_STYLE) & BS_OWNERDRAW) == BS_OWNERDRAW) return 0;
      break;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // The previous procedure runs first, so the colours set below override its choices in the
      // same device context.
      const LRESULT r = pass(previous, w, m, wp, lp);
      if ((kind != PI_WK_OPTION_MENU && kind != PI_WK_COMBO_BOX) || !f) return r;
      HDC dc = reinterpret_cast<HDC>(wp);
      if (f->foreground.brush[1]) SetTextColor(dc, f->foreground.desc[1].color);
      // Without a background brush the control's own brush is returned, though a text colour set
      // above still applies. Otherwise the text background must match the brush, or the characters
      // would stand on differently coloured cells.
      if (!f->background.brush[1]) return r;
      SetBkColor(dc, f->background.desc[1].color);
      return reinterpret_cast<LRESULT>(f->background.brush[1]);
    }
    case WM_NOTIFY: {
      const auto *n = reinterpret_cast<const NMHDR *>(lp);
      if (n && (static_cast<int>(n->code) == -520 || static_cast<int>(n->code) == -530 ||
                static_cast<int>(n->code) == -522))
        return wc_tooltip_need_text(w, const_cast<NMHDR *>(n));
      break;
    }
    case WM_CONTEXTMENU: {
      POINT at{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      mw_widget_mouse_event(f ? f->record : nullptr, f, w, WM_RBUTTONDOWN, MK_RBUTTON, at.x, at.y);
      return 0;
    }
    case WM_NCHITTEST: {
      fld_element *e = element_of(f);
      // A transparent answer makes Windows offer the mouse to the window beneath, so a widget on a
      // hidden tab card takes no clicks. It returns before g_under_mouse is changed.
      if (e && e->field && tab_widget_hidden(e->field)) return HTTRANSPARENT;
      g_under_mouse = w;
      const LRESULT r = pass(previous, w, m, wp, lp);
      // Statics and group frames take the mouse too.
      return r == HTTRANSPARENT ? HTCLIENT : r;
    }
    case WM_HSCROLL:
      return horizontal_scroll(previous, f, w, m, wp, lp);
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
      return vertical_scroll(previous, f, w, m, wp, lp);
    case WM_INITMENU:
      // For WM_INITMENU wp is the menu about to open, so its edit items are brought up to date
      // just before they show.
      mw_edit_items_enable(reinterpret_cast<void *>(wp));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return mouse_message(previous, f, w, m, wp, lp);
    case WM_RBUTTONUP:
      // Kept from the control, because default handling of a right release creates WM_CONTEXTMENU,
      // which would report a right press a second time.
      return 0;
    case kFieldHelp:
      mw_help_for_field(f, field_number(f), nullptr);
      return 0;
    case WM_SETCURSOR:
      // The control answers first, then the form's cursor may override that answer.
      return mw_widget_set_cursor(pass(previous, w, m, wp, lp), m, form);
    // The last message a window receives. The previous procedure finishes first, while the record
    // is still intact; then the kind's own cleanup runs and the window property is removed.
    case WM_NCDESTROY: {
      const LRESULT r = pass(previous, w, m, wp, lp);
      if (f) {
        if (const mw_widget_kind *k = mw_widget_kind_find(kind))
          if (k->destroy_fn) k->destroy_fn(f);
      }
      mw_remove_window_prop(w, 0);
      // Windows can reuse handle values, so a handle kept here could later name an unrelated
      // window.
      if (g_remembered == w) g_remembered = nullptr;
      if (g_under_mouse == w) g_under_mouse = nullptr;
      return r;
    }
    default:
      break;
  }
  return pass(previous, w, m, wp, lp);
}

// Subclass procedure of widget windows: finds the field record from the window and the form from
// its parent, then calls the router.
LRESULT CALLBACK mw_widget_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  HWND parent = GetParent(w);
  // A grid's editor sits inside an editing frame, so the form is one level further up.
  if (parent && GetDlgCtrlID(parent) == kGridFrameId) parent = GetParent(parent);
  mw_field_rec *f = mw_field_of_window(w);
  auto previous = f ? reinterpret_cast<WNDPROC>(f->prev_proc) : nullptr;
  return mw_widget_message(previous, form_record(parent), f, w, m, wp, lp);
}

// Subclass procedure of windows inside a widget, such as a combo box's edit part. The router
// receives the owning widget's record but the child's handle, and the form is the child's
// grandparent.
LRESULT CALLBACK mw_widget_child_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  HWND parent = GetParent(w);
  mw_form_rec *form = form_record(parent ? GetParent(parent) : nullptr);
  const bool grid = parent && GetDlgCtrlID(parent) == kGridFrameId;
  // In a grid the editor window itself carries the record; elsewhere the enclosing widget does.
  mw_field_rec *f = mw_field_of_window(grid ? w : parent);
  WNDPROC previous = nullptr;
  // The record's prev_proc belongs to the widget, so the child's saved procedure comes from the
  // data of its kind. Using prev_proc here would run the wrong window's code.
  switch (kind_of(f)) {
    case PI_WK_SCALE:
      if (f->extra) previous = reinterpret_cast<WNDPROC>(static_cast<mw_slider_extra *>(f->extra)->inner_proc);
      break;
    case PI_WK_COMBO_BOX:
      if (f->extra) previous = reinterpret_cast<WNDPROC>(static_cast<wc_combo_extra *>(f->extra)->edit_proc);
      break;
    case PI_WK_GRID_CELL: previous = reinterpret_cast<WNDPROC>(wc_grid_editor_saved_proc(f)); break;
    default:
      break;
  }
  // A cell editor of a row other than the first keeps the single-line kind.
  if (!previous && grid && f) previous = reinterpret_cast<WNDPROC>(wc_grid_editor_saved_proc(f));
  // Without a saved procedure the router is bypassed, so nothing is reported to the engine for
  // this message.
  if (!previous) return DefWindowProcA(w, m, wp, lp);
  return mw_widget_message(previous, form, f, w, m, wp, lp);
}

}  // extern "C"
