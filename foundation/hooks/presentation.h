// The presentation hooks: how the core reaches the terminal and the
// presentation layer. The slots live here, below everything that calls them;
// the presentation interface fills them in when it starts (sm_pi_setup).
#pragma once

extern "C" {

// Terminal I/O codes of the terminal hook (term_driver_hook). The character
// terminal driver and the presentation layer (its terminal hook) both answer them.
enum {
  PI_IO_START = 0,        // start the terminal
  PI_IO_END = 1,          // end the terminal
  PI_IO_AFTER_END = 3,    // after end; also a keyboard poll hint
  PI_IO_GETKEY = 4,       // get a key
  PI_IO_WAIT_INPUT = 5,   // wait up to arg tenths of a second for input (-1 for ever, 0 poll)
  PI_IO_BEFORE_START = 6, // before start-up
  PI_IO_CONTROL = 7,      // terminal control, sub-code as argument (TC_BELL rings the bell)
  PI_IO_GETKEY_RAW = 8,   // get a key without occurrence-step translation
  PI_IO_CLEAR_INPUT = 9,  // empty the input queue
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
// data); the one list of them. The high byte groups them: 1 keys and
// packets, 2 the application and the driver's set-up, 3 screens and form
// windows, 4 the status line, 5 menus and toolbars, 6 message boxes,
// 7 field occurrences, 8 the caret, 9 file dialogs, 10 editing of
// selections, 11 window positions, 12 object properties and help, 13 field
// records, 14 display texts, 15 boxes, 16 the clipboard, 17 the busy
// cursor, 18 driver services, 20 object rectangles, 21 tab decks. Codes are
// fixed: drivers and stored traces know them by number.
enum {
  PI_N_KEY = 0x100,                   // (key, -) answers the key the executive is to see
  PI_N_KEY_PENDING = 0x101,           // nonzero: the current packet run continues
  PI_N_MOUSE_FIELD = 0x102,           // (0, the mouse record: screen, element) a button went down
  PI_N_MOUSE_SAME_FIELD = 0x103,      // (0, element) nonzero: the mouse is still on that field
  PI_N_APP_EXIT = 0x200,              // the application ends
  PI_N_FLUSH = 0x201,                 // bring the display up to date
  PI_N_OPTION = 0x203,                // (0, text) the setup's units option
  PI_N_WIDGET_CURSOR = 0x204,         // (help flag, null) the mouse cursor over widgets
  PI_N_KEY_TABLES = 0x206,            // the driver's key tables are wanted
  PI_N_TOOLTIP_GET = 0x207,           // (0, int *) the tooltip style, answered in place
  PI_N_TOOLTIP_SET = 0x208,           // (style, null) a new tooltip style; negative: refused
  PI_N_FRAME_PROP = 0x209,            // (0 get / 1 set, pi_frame_prop_request *)
  PI_N_SCREEN_OPEN = 0x300,           // (0, screen) a screen starts
  PI_N_SCREEN_CLOSE = 0x301,          // (keep hidden, screen)
  PI_N_SCREEN_VIEWPORT = 0x302,       // (0, viewport record)
  PI_N_SCREEN_IS_OPEN = 0x303,        // (0, screen) 1 when its form has a window
  PI_N_SCREEN_COLORS = 0x304,         // (0, screen)
  PI_N_SCREEN_RESCALE = 0x305,        // (0, note) a screen's size follows its viewport
  PI_N_VIEW_SAVE = 0x306,             // (0, view) a form leaves the stack: keep its view
  PI_N_VIEW_RESTORE = 0x307,          // (0, view) it comes back
  PI_N_VIEW_FREE = 0x308,             // (0, view)
  PI_N_SCREEN_POSITIONS = 0x309,      // (0, form record)
  PI_N_SCREEN_MEASURE = 0x30A,        // (0, form record)
  PI_N_SCREEN_HIDE = 0x30B,           // (0, screen)
  PI_N_SCREEN_SHOW = 0x30C,           // (0, screen)
  PI_N_SCREEN_REFRESH = 0x30D,        // (0, screen) e.g. its title changed
  PI_N_OBJECT_PROP = 0x30E,           // (property, screen) a geometry flag of the screen was cleared
  PI_N_SCREEN_EXTENT = 0x30F,         // (0, extent request)
  PI_N_NEXT_FORM_FLAG = 0x310,        // (0, screen or null) null: the next form starts hidden
  PI_N_SCREEN_REDRAW = 0x311,         // (0, screen) e.g. its border or style changed
  PI_N_SCREEN_REDRAW2 = 0x312,        // (0, screen)
  PI_N_NEXT_FORM_FLAG2 = 0x313,       // (0, null) sent before a window opens at the cursor
  PI_N_SCREEN_FLAG16 = 0x314,         // (on/off, screen) the form's no-hide bit
  PI_N_ACTIVE_FORM_RESET = 0x315,     // (0, screen) the active form changed
  PI_N_SCREEN_GEOMETRY_DIRTY = 0x316, // (0, screen)
  PI_N_SCREEN_HAS_WINDOW = 0x317,     // (0, screen) 1 when its form has a window
  PI_N_FORM_ORIGIN_TEXT = 0x318,      // (property, {screen, buffer, size}) a driver-kept text
  PI_N_SCREEN_STATE = 0x319,          // (0, screen) minimised, maximised or normal
  PI_N_STATUS_UPDATE = 0x400,         // (forced, null) the status line's text changed
  PI_N_STATUS_FLUSH = 0x401,          // the status row was refreshed
  PI_N_STATUS_POSITION = 0x402,       // (0, position request)
  PI_N_STATUS_LAYOUT = 0x403,         // (0, bar) the status bar's sections were laid out
  PI_N_MENU_PROP_CHANGED = 0x502,     // (menu property, {menu, ...})
  PI_N_MENU_BAR_SET = 0x503,          // (scope, {screen, installation})
  PI_N_MENU_QUERY = 0x504,            // (0, menu) answered 0
  PI_N_MENU_BAR_REMOVED = 0x505,      // (0, menu)
  PI_N_MENU_ITEM_REMOVED = 0x506,     // (flags, {menu, item})
  PI_N_MENU_ITEM_PROP = 0x507,        // (property, {menu, item})
  PI_N_MENU_DELETE = 0x508,           // (0, menu)
  PI_N_MENU_ITEM_INSERT = 0x509,      // (flags, {menu, item})
  PI_N_MENU_POPUP = 0x50A,            // show the current screen's popup menu
  PI_N_MENU_BAR_FORGET = 0x50B,       // (0, installation)
  PI_N_TOOLBAR_DISPLAY = 0x50C,       // (value) option 84 changed
  PI_N_TOOLBAR_FLAG = 0x50D,          // (value) option 85 changed
  PI_N_TOOLBAR_GET_INFO = 0x50E,      // (property, int *) a toolbar setting
  PI_N_TOOLBAR_SET_INFO = 0x50F,      // (property, int *)
  PI_N_TOOLTIP_DELAY = 0x510,         // (0 get / 1 set, access)
  PI_N_MSGBOX = 0x600,                // (0, message request)
  PI_N_MSGBOX_CLOSE = 0x601,
  PI_N_MSGBOX_EXTRA = 0x602,
  PI_N_FIELD_DATA = 0x700,            // (occurrence or element number, element) its text changed
  PI_N_SCROLL_BATCH = 0x701,          // (1 before / 0 after, null) a ring of arrays scrolls
  PI_N_OCC_COUNT = 0x702,             // (count, first element) a store holds another count
  PI_N_FIELD_PROTECT = 0x703,         // (bit, {element, occurrence, old value}) an edit bit is about to change
  PI_N_OCC_INSERT_DELETE = 0x704,     // (count, reference) occurrences inserted (> 0) or deleted
  PI_N_SCROLL_BATCH2 = 0x705,         // (1 before / 0 after, null) a ring inserts or deletes
  PI_N_FIELD_CARET = 0x706,           // (0, pi_elem_value: element, shift offset)
  PI_N_FIELD_TOP = 0x707,             // (0, pi_elem_value: first element, new top occurrence)
  PI_N_FIELD_ATTR = 0x708,            // (occurrence or 0, {element, attribute, whole-field flag})
  PI_N_FIELD_STATE = 0x709,           // (0, element)
  PI_N_OPTMENU_OPEN = 0x70A,          // (1 open / 0 close, element)
  PI_N_OPTMENU_SET = 0x70B,           // (item number, element)
  PI_N_FIELD_LABEL = 0x70C,           // (0, element) its label text or mnemonic changed
  PI_N_FIELD_UPDATE15 = 0x70D,        // (0, field)
  PI_N_WRAP_TEXT = 0x70E,             // (0, {element, start, end, inserted count}) a word-wrapped text was edited
  PI_N_ELEMENT_RECT = 0x70F,          // (element number, element-rectangle request)
  PI_N_OPTMENU_SELECTED = 0x710,      // (0, element)
  PI_N_FIELDS_SORTED = 0x711,         // (0, screen) nonzero: the driver put the element table in order
  PI_N_CURSOR_VISIBLE = 0x800,        // (1 shown, 0 hidden, null) the text cursor
  PI_N_INSERT_STATE = 0x801,          // (1 insert, 0 overstrike, null)
  PI_N_CURSOR_MOVED = 0x802,          // (row or element number, null) the cursor moved
  PI_N_FILE_DIALOG = 0x900,           // (flags, dialog record)
  PI_N_FOLDER_DIALOG = 0x901,         // (flags, dialog record)
  PI_N_EDIT_DELETE = 0xA00,           // (key, element) 2 (typing) or nonzero (deletion) when done
  PI_N_SEL_LENGTH = 0xA01,            // (element number, int *start) the selection's length
  PI_N_SEL_CLEAR = 0xA02,             // (element number, null) the selection was deleted
  PI_N_EDIT_KEY = 0xA03,              // (key, element) a key for the widget to edit with
  PI_N_EDIT_TYPE = 0xA04,             // (key, element) typing over a word-wrapped selection
  PI_N_POSITION_RECORD = 0xB00,       // (0, viewport record) the viewport follows the cursor
  PI_N_PROP_CHANGED = 0xC09,          // (what changed, {kind, object})
  PI_N_SCREEN_SAVED = 0xC0A,          // (0, screen) not dispatched: answers 0
  PI_N_HELP = 0xC0D,                  // (on/off) help mode
  PI_N_SIZE_TO_CONTENTS = 0xC0F,      // (attribute, {kind, object}) not dispatched: answers 0
  PI_N_FONT_LIST = 0xC19,             // (arg, data) the driver's fonts
  PI_N_OBJECT_RESIZED = 0xC1E,        // (0, {object, x, y, width, height}) an object is resized; no handler here
  PI_N_TOOLBAR_CONFIG = 0xC26,        // (0, null) the report viewer's toolbar configuration; not dispatched: no effect
  PI_N_FIELD_ADDED = 0xD00,           // (0, field)
  PI_N_FIELD_REMOVED = 0xD01,         // (1: added again, field)
  PI_N_ARRAY_MOVE = 0xD02,            // (0, field)
  PI_N_FIELD_LENGTH = 0xD03,          // (0, field)
  PI_N_FIELD_DISPLAY_LENGTH = 0xD04,  // (value, field)
  PI_N_FIELD_REPLACED = 0xD05,        // (0, field)
  PI_N_FIELD_SIZE_CHARS = 0xD06,      // (rows, field)
  PI_N_FIELD_SIZE_UNITS = 0xD07,      // (size, field)
  PI_N_FIELD_VSCROLL_BAR = 0xD08,     // (on/off, field)
  PI_N_FIELD_HSCROLL_BAR = 0xD09,     // (1 shown / 0 hidden, field) its shift bar
  PI_N_FIELD_HIDDEN = 0xD0A,          // (old hidden state, field)
  PI_N_FIELD_KEY_FILTER = 0xD0B,      // (value, field)
  PI_N_GRID_HEADER = 0xD0C,           // (0, field) a grid column's settings changed
  PI_N_LABEL_NEW = 0xE00,
  PI_N_LABEL_FREE = 0xE01,
  PI_N_LABEL_TEXT = 0xE02,
  PI_N_LABEL_RESIZE = 0xE03,
  PI_N_LABEL_REFRESH = 0xE04,
  PI_N_LABEL_MOVE = 0xE05,
  PI_N_BOX_NEW = 0xF00,
  PI_N_BOX_FREE = 0xF01,
  PI_N_BOX_UPDATE = 0xF02,
  PI_N_BOX_MOVE = 0xF03,
  PI_N_BOX_RESIZE = 0xF04,
  PI_N_BOX_RESTYLE = 0xF05,
  PI_N_BOX_BIT4 = 0xF06,              // (0, box) e.g. its label changed
  PI_N_BOX_BIT8 = 0xF07,
  PI_N_BOX_BIT32 = 0xF08,             // (0, box) e.g. its justification changed
  PI_N_BOX_HIDDEN = 0xF09,
  PI_N_CHART_REDRAW = 0xF0A,          // (0, box) the box's chart must be drawn again
  PI_N_CHART_UPDATE = 0xF0B,          // (0, box)
  PI_N_BOX_RECORD = 0xF0C,            // (arg, data) passed on to the driver
  PI_N_BOX_SETTING = 0xF0D,           // (-1: get, else set, null) the grid row margin
  PI_N_CLIP_CUT = 0x1000,
  PI_N_CLIP_COPY = 0x1001,
  PI_N_CLIP_PASTE = 0x1002,
  PI_N_CLIP_CLEAR = 0x1003,
  PI_N_SEL_ALL = 0x1004,
  PI_N_SEL_BLANK = 0x1005,
  PI_N_WAIT_CURSOR = 0x1100,          // (setting, null) the busy cursor
  PI_N_DRV_SERVICE_EXTRA = 0x1200,
  PI_N_DRV_FONT_SPEC = 0x1201,
  PI_N_DRV_TEXT_GET = 0x1202,
  PI_N_DRV_TEXT_MEASURE = 0x1203,
  PI_N_DRV_CLOSE_QUERY = 0x1204,      // may the window close? 0 yes
  PI_N_DRV_KIND = 0x1205,             // the driver's kind; 3 the Windows driver
  PI_N_IS_GOTO_FIELD_KEY = 0x1206,    // (key) 1 for the presentation layer's goto-field key
  PI_N_DRV_COLOR_TEXT = 0x1207,       // (16, 96-byte buffer) the chart palette, three 16-bit values a colour
  PI_N_DRV_CHART_METAFILE = 0x1208,   // (0, device arguments) the driver draws the current chart
  PI_N_DRV_FRAME_WINDOW = 0x1209,     // (0, out window handle) also the parent of mail dialogs
  PI_N_DRV_BOX_COLORS = 0x1400,       // (0, chart_box_colours) 0: a chart box's colours were filled in
  PI_N_OBJECT_RECT = 0x1401,          // (0, disp_rect) the driver fills the presentation rectangle
  PI_N_OBJECT_MOVE = 0x1402,          // (0, disp_rect) the object goes to the rectangle's x and y
  PI_N_TABDECK = 0x1500
};

struct fld_element;

// The data of PI_N_FIELD_CARET and PI_N_FIELD_TOP: an element and a value
// (the shift offset, or the first occurrence shown).
struct pi_elem_value {
  fld_element *element;
  int value;
};

// PI_N_FRAME_PROP: a property of the frame window (30 title, 3335 help
// file, 3336 application font, other codes the status-line font) and its
// value, read (argument 0) or set (argument 1).
struct pi_frame_prop_value {
  int filled;        // 1 once the presentation layer has answered
  int number;        // a numeric value
  const char *text;  // a text value
};
struct pi_frame_prop_request {
  int property;
  pi_frame_prop_value *value;
};

typedef int (*term_driver_fn)(int code, int arg, void *data);
typedef int (*pi_notify_fn)(int code, int arg, void *data);

// The terminal hook (the presentation layer's, or the character
// terminal driver) and the notification hook (the presentation layer's
// dispatcher), installed by sm_pi_setup; null until then. With no
// notification hook the core draws on the character display.
extern term_driver_fn term_driver_hook;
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

// What the presentation layer's set-up answers when a setting names a driver
// it does not have (or a trace it cannot write): start-up ends, status 2.
enum { PI_SETUP_BAD_SETTING = -100 };

// Calls the terminal hook, or the built-in fallback that can still run a
// command and sleep when no presentation layer is installed.
int pi_io_call(int code, int arg, void *data);

}
