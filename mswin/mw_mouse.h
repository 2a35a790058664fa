// Mouse input of the Windows driver: clicks and drags on widget windows, on
// form windows and on the status line become mouse events of the
// presentation layer's mouse driver, and right clicks popup-menu requests.
// One press is pending for the whole driver (flag 0x80 of mw_globals); a
// double click sets a hold that swallows the release and moves after it.
// The rules are plain (mouse_rules.cpp); the window work is in
// mouse_win32.cpp.
#pragma once

#include <cstdint>

struct pi_field_rec;
struct pi_mouse_event_rec;

extern "C" {

// The mouse messages the rules take (the Windows values).
enum {
  MW_MSG_MOUSEMOVE = 0x200, MW_MSG_LBUTTONDOWN = 0x201, MW_MSG_LBUTTONUP = 0x202, MW_MSG_LBUTTONDBLCLK = 0x203,
  MW_MSG_RBUTTONDOWN = 0x204
};
// Key flags of mouse messages (MK_ values).
enum { MW_MK_LBUTTON = 0x1, MW_MK_RBUTTON = 0x2, MW_MK_SHIFT = 0x4, MW_MK_CONTROL = 0x8, MW_MK_MBUTTON = 0x10 };

// What a mouse message comes to.
enum {
  MW_MOUSE_NOTHING = 0,  // no event
  MW_MOUSE_PRESS,        // a press event (button down)
  MW_MOUSE_RELEASE,      // a release event (buttons up)
  MW_MOUSE_DRAG,         // a move with the button held
  MW_MOUSE_POPUP         // a popup-menu request
};
struct mw_mouse_verdict {
  int action;        // MW_MOUSE_
  int double_click;  // the event carries the double-click flag
  int no_element;    // a release outside the widget: sent without the element
};

// The rules. The pending press is flag 0x80 of *FLAGS (mw_globals' flags);
// the double-click hold is the driver's own (mw_mouse_hold).
// A widget of KIND (16: a window without widget); INSIDE: the point lies in
// its client area.
void mw_mouse_widget_rule(unsigned *flags, int message, int kind, int inside, unsigned keys, mw_mouse_verdict *out);
// A form window (messages 0x200-0x204 only).
void mw_mouse_form_rule(unsigned *flags, int message, unsigned keys, mw_mouse_verdict *out);
// The status line: MESSAGE is the click the status bar reports.
void mw_mouse_status_rule(unsigned *flags, int message, mw_mouse_verdict *out);
// The double-click hold, and setting it (tests and the grid's double click).
int mw_mouse_hold(void);
void mw_mouse_set_hold(int on);

// Records the button that is down (left, else middle, else right) and the
// Shift and Ctrl keys in EVENT; 1 when a button is down.
int mw_drag_flags(unsigned keys, pi_mouse_event_rec *event);
// The caret column of a single-line edit from its selection START and END
// and the count of leading characters whose width is nearest the caret: the
// 1-based column.
int mw_caret_column_rule(int start, int end, int chars_at_caret);

// The window side (Windows only; the windows are plain pointers).
// A mouse message of a widget window; the field record is the presentation
// record (null: a window without widget).
void mw_widget_mouse_event(pi_field_rec *field, void *driver_record, void *window, unsigned message, unsigned keys,
                           int x, int y);
// A mouse message of a form window: 1 when handled.
int mw_form_mouse_event(void *window, unsigned message, unsigned keys, int x, int y);
// A click notification of the status bar: 1.
int mw_statusbar_click(void *status_bar);
// The 1-based column under the caret of a single-line edit window.
int mw_caret_column(pi_field_rec *field, void *window);
// A right click on the MDI client: the current form's popup menu.
void mw_popup_menu_request(void *window);
// The end-of-press step's button-release event for the current form.
void mw_mouse_release_current_form(void);

}  // extern "C"
