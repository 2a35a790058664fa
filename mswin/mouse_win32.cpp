// Mouse input of the Windows driver: the window side of the mouse rules
// (mouse_rules.cpp). Events go to the presentation layer's mouse driver,
// right clicks to its popup-menu request.
#include <windows.h>

#include <cstring>
#include <string>

#include "display/tab_decks.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_globals.h"
#include "mswin/mw_mouse.h"
#include "mswin/mw_widgets.h"
#include "mswin/widgets/mw_combo.h"
#include "mswin/widgets/mw_grid.h"
#include "mswin/widgets/mw_multitext.h"
#include "mswin/widgets/mw_tab_deck.h"
#include "pi/access/window_stack.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_menus.h"
#include "pi/pi_mouse.h"
#include "pi/pi_queue.h"
#include "screen/objects.h"

namespace {

// The status line's object code in a mouse event.
constexpr int kStatusObject = 255;
// The status bar's answer to this message: the pane of the last click in
// the low word, its mouse message in the high word.
constexpr UINT kStatusClickQuery = 0x467;
// The control id of a grid's editing frame.
constexpr int kGridFrameId = -3;

bool is_form_window(HWND w) {
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  return !std::strcmp(name, "zuvform") || !std::strcmp(name, "zuvdlg");
}

mw_form_rec *form_record(HWND w) {
  return w && is_form_window(w) ? reinterpret_cast<mw_form_rec *>(GetWindowLongPtrA(w, 0)) : nullptr;
}

// The form window of a widget window: its parent, or the grandparent when
// the parent is a grid's editing frame.
HWND form_of_widget(HWND w) {
  HWND parent = GetParent(w);
  if (parent && GetDlgCtrlID(parent) == kGridFrameId) parent = GetParent(parent);
  return parent;
}

bool list_with_selection(const pi_field_rec *f) {
  if (!f || !f->element || !f->element->field) return false;
  return pi_field_single_selection(f->element->field) || pi_field_multiple_selection(f->element->field);
}

bool is_edit(HWND w) {
  char name[16] = {};
  GetClassNameA(w, name, sizeof name);
  return !lstrcmpiA(name, "edit");
}

// Where the click landed, by widget kind.
bool is_multitext(HWND w) {
  char name[32] = {};
  return GetClassNameA(w, name, sizeof name) > 0 && std::strcmp(name, "QuorvexMultitext") == 0;
}

// The point as the multitext control reports it (its caret after taking
// the click): word-wrapped, no occurrence and the character offset; else
// the line and column from 1. False for another control.
bool multitext_position(pi_field_rec *f, HWND w, pi_mouse_event_rec &e) {
  if (!is_multitext(w)) return false;
  int line = 0;
  const LRESULT column = SendMessageA(w, MTM_GETCARET, 0, reinterpret_cast<LPARAM>(&line));
  if (pi_element_word_wrapped(f->element)) {
    e.occurrence = 0;
    e.wrap_offset = static_cast<int32_t>(column);
  } else {
    e.line = line + 1;
    e.column = static_cast<int32_t>(column) + 1;
  }
  return true;
}

void position_by_kind(pi_field_rec *f, HWND w, unsigned message, unsigned keys, int x, int y,
                      pi_mouse_event_rec &e) {
  const int kind = f->widget_kind;
  switch (kind) {
    case PI_WK_LIST_BOX: {
      const LRESULT caret = SendMessageA(w, LB_GETCARETINDEX, 0, 0);
      if (caret >= 0) e.occurrence = static_cast<int32_t>(caret) + 1;
      if (message == WM_LBUTTONUP && list_with_selection(f)) {
        scr_record *s = e.form ? e.form->screen : nullptr;
        pi_queue_list_select(s, f->element->number);
        // The element goes with the event only while the layer holds the click.
        if (!pi_mouse_button_held()) e.field = nullptr;
      }
      // A press without Shift keeps the item it fell on as the click anchor.
      if (message == WM_LBUTTONDOWN && !(keys & MK_SHIFT)) {
        mw_field_rec *own = mw_field_of_window(w);
        if (auto *list = own ? static_cast<mw_list_extra *>(own->extra) : nullptr) {
          const LRESULT hit = SendMessageA(w, LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
          list->anchor = HIWORD(hit) == 0 ? static_cast<int32_t>(LOWORD(hit)) + 1 : 0;
        }
      }
      break;
    }
    case PI_WK_MULTI_TEXT:
      multitext_position(f, w, e);
      break;
    case PI_WK_TEXT: {
      if (multitext_position(f, w, e)) break;
      const LRESULT at = SendMessageA(w, EM_CHARFROMPOS, 0, MAKELPARAM(x, y));
      if (at != -1) {
        e.line = HIWORD(at) + 1;
        e.column = LOWORD(at) + 1;
      }
      break;
    }
    case PI_WK_COMBO_BOX:
      // Only clicks on the edit part count.
      if (is_edit(w)) e.column = mw_caret_column(f, w);
      break;
    case PI_WK_GRID_CELL:
      e.column = mw_caret_column(f, w);
      if (const int row = wc_grid_editor_row(w)) e.occurrence = row;
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" {

void mw_widget_mouse_event(pi_field_rec *f, void *, void *window, unsigned message, unsigned keys, int x, int y) {
  HWND w = static_cast<HWND>(window);
  if (!w) return;
  if (f && f->element && f->element->field && tab_widget_hidden(f->element->field)) return;
  const int kind = f ? f->widget_kind : PI_WK_TAB_DECK;
  if (message == WM_LBUTTONUP && kind == PI_WK_COMBO_BOX) wc_combo_sync_on_release(mw_field_of(f), w);
  if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
    // A press in a cell editor right after the press that started editing
    // makes a double click with it.
    HWND parent = GetParent(w);
    if (message == WM_LBUTTONDOWN && parent && GetDlgCtrlID(parent) == -3 && wc_grid_click_timer_take(parent))
      message = WM_LBUTTONDBLCLK;
    mw_end_mouse_press();
  }
  RECT client{};
  GetClientRect(w, &client);
  const POINT at{x, y};
  mw_globals *g = mw_globals_get();
  mw_mouse_verdict v{};
  mw_mouse_widget_rule(&g->flags, static_cast<int>(message), kind, PtInRect(&client, at) ? 1 : 0, keys, &v);
  if (v.action == MW_MOUSE_NOTHING) return;
  pi_mouse_event_rec e{};
  mw_form_rec *r = form_record(form_of_widget(w));
  e.form = r ? r->form : nullptr;
  e.field = f;
  if (f && f->element) e.occurrence = pi_element_occurrence(f->element);
  if (v.action == MW_MOUSE_POPUP) {
    pi_popup_menu_request(&e);
    return;
  }
  mw_drag_flags(keys, &e);
  e.double_click = v.double_click;
  if (v.no_element) e.field = nullptr;
  else if (f && f->element) position_by_kind(f, w, message, keys, x, y, e);
  else if (!f) e.tab_card = wc_tab_top_card(w);  // a tab deck: its top card
  pi_mouse_event(&e);
}

int mw_form_mouse_event(void *window, unsigned message, unsigned keys, int x, int y) {
  if (message < WM_MOUSEMOVE || message > WM_RBUTTONDOWN) return 0;
  mw_form_rec *r = form_record(static_cast<HWND>(window));
  if (!r || !r->form) return 0;
  mw_globals *g = mw_globals_get();
  mw_mouse_verdict v{};
  mw_mouse_form_rule(&g->flags, static_cast<int>(message), keys, &v);
  if (v.action == MW_MOUSE_NOTHING) return 0;
  pi_mouse_event_rec e{};
  e.form = r->form;
  if (v.action == MW_MOUSE_POPUP) {
    pi_popup_menu_request(&e);
    return 1;
  }
  mw_drag_flags(keys, &e);
  e.double_click = v.double_click;
  int px = x + r->scroll_x, py = y + r->scroll_y, line = 0, column = 0;
  if (pi_pixels_to_cell(r->form, &px, &py, &line, &column) != 0) return 0;
  e.line = line;
  e.column = column;
  pi_mouse_event(&e);
  return 1;
}

int mw_statusbar_click(void *status_bar) {
  const LRESULT answer = SendMessageA(static_cast<HWND>(status_bar), kStatusClickQuery, 0, 0);
  const int pane = LOWORD(answer), message = HIWORD(answer);
  if (!message) return 1;  // the bar knows of no click
  mw_globals *g = mw_globals_get();
  mw_mouse_verdict v{};
  mw_mouse_status_rule(&g->flags, message, &v);
  if (v.action == MW_MOUSE_NOTHING) return 1;
  pi_mouse_event_rec e{};
  e.line = kStatusObject;
  e.column = pane;
  e.double_click = v.double_click;
  if (v.action == MW_MOUSE_PRESS) e.button[0] = 1;
  pi_mouse_event(&e);
  return 1;
}

int mw_caret_column(pi_field_rec *f, void *window) {
  HWND w = static_cast<HWND>(window);
  if (!w) return 1;
  DWORD start = 0, end = 0;
  SendMessageA(w, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  POINT caret{};
  GetCaretPos(&caret);
  const int length = GetWindowTextLengthA(w);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  GetWindowTextA(w, text.data(), length + 1);
  // Measured in the field's font, which the edit window holds.
  HDC dc = GetDC(w);
  HGDIOBJ old = nullptr;
  if (auto font = reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0))) old = SelectObject(dc, font);
  const int n = mw_chars_fitting_width(dc, caret.x, text.c_str(), length, 0);
  if (old) SelectObject(dc, old);
  ReleaseDC(w, dc);
  (void)f;
  return mw_caret_column_rule(static_cast<int>(start), static_cast<int>(end), n);
}

void mw_popup_menu_request(void *window) {
  scr_record *s = pi_current_screen();
  pi_mouse_event_rec e{};
  e.form = s ? pi_form_of(s) : nullptr;
  pi_popup_menu_request(&e);
  wc_combo_close_dropdown(window);
}

// The end-of-press step's release: a button-release event for the current form.
void mw_mouse_release_current_form(void) {
  scr_record *s = pi_current_screen();
  pi_mouse_event_rec e{};
  e.form = s ? pi_form_of(s) : nullptr;
  pi_mouse_event(&e);
}

}  // extern "C"
