// The presentation hooks: how the core reaches the terminal and the
// presentation layer. The slots live here, below everything that calls them;
// the presentation interface fills them in when it starts (sm_pi_setup).
#pragma once

extern "C" {

// Terminal I/O codes of pi_io_hook.
enum {
  PI_IO_START = 0,        // start the terminal
  PI_IO_END = 1,          // end the terminal
  PI_IO_AFTER_END = 3,    // after end; also a keyboard poll hint
  PI_IO_GETKEY = 4,       // get a key
  PI_IO_WAIT = 5,         // wait up to n tenths of a second for input
  PI_IO_BEFORE_START = 6, // before start-up
  PI_IO_CONTROL = 7,      // terminal control, sub-code as argument
  PI_IO_GETKEY_RAW = 8,   // get a key without occurrence-step translation
  PI_IO_FLUSH_INPUT = 9,  // empty the input queue
  PI_IO_SPAWN = 10,       // run a command line (data: text; arg: display held)
  PI_IO_SLEEP = 11        // sleep (data: pointer to an int of milliseconds)
};
// Argument of PI_IO_START: take keys again but leave the screen as a program
// left it (its output stays shown).
enum { PI_IO_START_KEEP_SCREEN = 1 };

// Controls of PI_IO_CONTROL, the sub-code as the argument.
enum {
  TC_START = 0, TC_END = 1, TC_CLEAR_SCREEN = 4, TC_CLEAR_EOL = 5, TC_CURSOR_ON = 10,
  TC_CURSOR_OFF = 11, TC_CURSOR_AT = 12, TC_ATTRIBUTE = 18, TC_CLEAR_AREA = 25,
  TC_STATUS_RESTORE1 = 29, TC_STATUS_RESTORE2 = 30, TC_WRITE_CELLS = 38,
  TC_CURSOR_STYLE_ALT = 53, TC_CURSOR_STYLE_NORMAL = 54, TC_BELL = 61
};

// Notification codes the core sends through pi_notify_hook (code, argument,
// data). The high byte groups them: 1 keys, 2 the engine and the driver,
// 3 screens, 4 the status line, 5 the application, 6 message boxes,
// 7 elements, 8 the cursor, 10 editing keys, 11 viewports, 12 properties,
// 13 fields, 14 display texts, 15 boxes, 17 the status type, 18 the
// driver's own questions, 21 tab decks.
enum {
  PI_N_KEY = 0x0100,              // (key, int *key) a key was read
  PI_N_KEY_PENDING = 0x0101,      // nonzero: the driver holds a key for the widget
  PI_N_MOUSE_FIELD = 0x0102,      // (0, element) a button went down on a field
  PI_N_MOUSE_SAME_FIELD = 0x0103, // (0, element) nonzero: the mouse is still on that field
  PI_N_APP_EXIT = 0x0200,         // the application ends
  PI_N_FLUSH = 0x0201,            // the screen manager started: show what is pending
  PI_N_OPTION = 0x0203,           // (0, text) the setup's units option
  PI_N_KEY_TABLES = 0x0206,       // the key tables were loaded
  PI_N_WIDGET_CURSOR = 0x0204,    // (help flag, null) the mouse cursor over a widget
  PI_N_TOOLTIP_STYLE_GET = 0x0207,  // (0, int *) the tooltip style, answered in place
  PI_N_TOOLTIP_STYLE_SET = 0x0208,  // (0, int *) a new tooltip style; > 0 when taken
  PI_N_FRAME_PROP = 0x0209,
  PI_N_SCREEN_OPEN = 0x0300,      // (0, screen) a screen starts
  PI_N_SCREEN_CLOSE = 0x0301,
  PI_N_VIEWPORT_CHANGED = 0x0302, // (0, old viewport)
  PI_N_SCREEN_COLORS = 0x0304,
  PI_N_SIZE_CHANGED = 0x0305,     // (0, note) a screen's size follows its viewport
  PI_N_VIEW_SAVE = 0x0306,        // (0, view) a form leaves the stack: keep its view
  PI_N_VIEW_RESTORE = 0x0307,     // (0, view) it comes back
  PI_N_OBJECT_PROP = 0x030E,      // (flag, screen) a geometry flag of the screen was cleared
  PI_N_NEXT_FORM_FLAG = 0x0310,   // (0, screen or null) null: the next form made is hidden; a screen: not
  PI_N_SCREEN_BORDER = 0x0311,    // (0, {kind, screen}) the border was turned on or off
  PI_N_CURSOR_QUERY = 0x0313,     // (0, null) the cursor's position is about to be read
  PI_N_RESIDENT_BUILD = 0x0314,
  PI_N_ACTIVE_FORM_RESET = 0x0315,  // (0, screen) the active form changed
  PI_N_SCREEN_GEOMETRY_DIRTY = 0x0316,  // (0, screen) centre the form at its next geometry update
  PI_N_SCREEN_PROP_TEXT = 0x0318, // (property, {screen, buffer}) a driver-kept text
  PI_N_WINDOW_STATE = 0x0319,     // (0, screen) minimised, maximised or normal
  PI_N_STATUS_TEXT = 0x0400,      // (forced, null) the status line's text changed
  PI_N_STATUS_ROW = 0x0401,       // the status row was refreshed
  PI_N_STATUS_BAR = 0x0403,       // (0, bar) the status bar's sections were laid out
  PI_N_MENU_FLAG = 0x050C,        // option 84 changed: the menu bar
  PI_N_TOOLBAR_FLAG = 0x050D,     // option 85 changed: tooltips
  PI_N_TOOLBAR_GET = 0x050E,      // (property, int *) a toolbar setting
  PI_N_TOOLBAR_SET = 0x050F,      // (property, int *)
  PI_N_TOOLTIP_TIME = 0x0510,     // (0 get / 1 set, access)
  PI_N_MSGBOX = 0x0600,
  PI_N_MSGBOX_CLOSE = 0x0601,
  PI_N_MSGBOX_EXTRA = 0x0602,
  PI_N_FIELD_DATA = 0x0700,       // (occurrence or element number, element) its text changed
  PI_N_RING_MOVE = 0x0701,        // (1 before / 0 after, null) a ring of arrays scrolls
  PI_N_OCC_COUNT = 0x0702,        // (count, first element) a store holds another count
  PI_N_EDIT_BITS = 0x0703,        // (bit, data) an edit bit is about to change
  PI_N_OCC_SHIFT = 0x0704,        // (count, reference) occurrences inserted (> 0) or deleted
  PI_N_RING_INSDEL = 0x0705,      // (1 before / 0 after, null) a ring inserts or deletes
  PI_N_TOP_MOVED = 0x0707,        // (0, {first element number, new top}) an array scrolled
  PI_N_FIELD_ATTR = 0x0708,       // (occurrence or 0, {element, attribute, override flag})
  PI_N_FIELD_STATE = 0x0709,      // (0, element)
  PI_N_FIELD_OFFSET = 0x0706,     // (0, {element, offset}) a shifting element's offset was set
  PI_N_FIELD_MNEMONIC = 0x070C,   // (0, {element, position})
  PI_N_SCALE_CHANGED = 0x070D,    // (0, field)
  PI_N_ELEMENT_RECT = 0x070F,     // (element number from 1, disp_rect_request of the field) 0: filled in
  PI_N_SORT_FIELDS = 0x0711,      // (0, screen) nonzero: the driver put the element table in order
  PI_N_CURSOR_SHOWN = 0x0800,     // (1 shown, 0 hidden, null) the text cursor
  PI_N_CURSOR_STYLE = 0x0801,     // (style, null) the text cursor's style (insert mode)
  PI_N_CURSOR_MOVED = 0x0802,     // (row or element number, position or element)
  PI_N_EDIT_DELETE = 0x0A00,      // (key, element) a typed character or a deletion: 2 (typing) or
                                  // nonzero (deletion) when the driver did it
  PI_N_SEL_LENGTH = 0x0A01,       // (element number, int *start) the selection's length, its start in place
  PI_N_SEL_CLEAR = 0x0A02,        // (element number, null) the selection was deleted
  PI_N_EDIT_KEY = 0x0A03,         // (key, element) a key for the widget to edit with
  PI_N_FOLLOW_CURSOR = 0x0B00,    // (0, note) the viewport follows the cursor
  PI_N_PROP_CHANGED = 0x0C09,     // (what changed, {kind, object})
  PI_N_SCREEN_SAVED = 0x0C0A,
  PI_N_SIZE_TO_CONTENTS = 0x0C0F, // (attribute, {kind, object}) answers a size
  PI_N_FIELD_ADDED = 0x0D00,
  PI_N_FIELD_REMOVED = 0x0D01,
  PI_N_FIELD_UPDATE10 = 0x0D08,   // (circular flag, field) its scrolling changed
  PI_N_FIELD_SHIFT_BAR = 0x0D09,  // (1 shown / 0 hidden, field) its shift bar
  PI_N_FIELD_HIDDEN = 0x0D0A,
  PI_N_FIELD_JUSTIFY = 0x0D0B,    // (justification, field)
  PI_N_GRID_COLUMN = 0x0D0C,      // (0, field) a grid column's settings changed
  PI_N_LABEL_NEW = 0x0E00,
  PI_N_LABEL_FREE = 0x0E01,
  PI_N_LABEL_TEXT = 0x0E02,
  PI_N_LABEL_RESIZE = 0x0E03,
  PI_N_LABEL_REFRESH = 0x0E04,
  PI_N_LABEL_MOVE = 0x0E05,
  PI_N_BOX_NEW = 0x0F00,
  PI_N_BOX_FREE = 0x0F01,
  PI_N_BOX_UPDATE = 0x0F02,
  PI_N_BOX_MOVE = 0x0F03,
  PI_N_BOX_RESIZE = 0x0F04,
  PI_N_BOX_RESTYLE = 0x0F05,
  PI_N_BOX_LABEL = 0x0F06,
  PI_N_BOX_JUSTIFY = 0x0F08,
  PI_N_BOX_HIDDEN = 0x0F09,
  PI_N_CHART_REDRAW = 0x0F0A,     // (0, box) the box's chart must be drawn again
  PI_N_ROW_MARGIN = 0x0F0D,       // (-1: get, else set, null) the grid row margin
  PI_N_STATUS_TYPE = 0x1100,      // (type, null) the status line's kind
  PI_N_DRV_FONT_SPEC = 0x1201,
  PI_N_DRV_KIND = 0x1205,           // the driver's kind; 3 the Windows driver
  PI_N_DRV_COLOR_TEXT = 0x1207,     // (16, 96-byte buffer) the chart palette, three 16-bit values a colour
  PI_N_DRV_CHART_METAFILE = 0x1208, // (0, device arguments) the driver draws the current chart
  PI_N_DRV_BOX_COLORS = 0x1400,     // (0, chart_box_colours) 0: a chart box's colours were filled in
  PI_N_OBJECT_RECT = 0x1401,      // (0, disp_rect) the driver fills the presentation rectangle
  PI_N_DRV_CLOSE_QUERY = 0x1204,  // may the window close? 0 yes
  PI_N_TABDECK = 0x1500
};

typedef int (*pi_io_fn)(int code, int arg, void *data);
typedef int (*pi_notify_fn)(int code, int arg, void *data);

// Installed by sm_pi_setup; null until then.
extern pi_io_fn pi_io_hook;
extern pi_notify_fn pi_notify_hook;

// Called with (4, 0) before the whole display is repainted (sm_rescreen),
// when something installed it; nothing else is relied on.
typedef int (*term_refresh_fn)(int op, int arg);
extern term_refresh_fn term_refresh_hook;

// The menu item the presentation layer has marked for help (its help key
// was pressed on the item): its help screen name and external-help text,
// either of which may be null. The layer sets it; help clears it.
struct pi_help_item_mark {
  int marked;
  const char *help_screen;
  const char *external_help;
};
extern pi_help_item_mark pi_help_item;

// Calls the terminal hook, or the built-in fallback that can still run a
// command and sleep when no presentation layer is installed.
int pi_io_call(int code, int arg, void *data);

}
