// The presentation driver interface: the one entry through which the
// presentation layer asks a GUI driver for everything it shows, and the
// records of the ops that the layer's own set-up and input code send.
//
// The op's high byte is its class. A driver switches on the whole op; an op
// it does not answer returns 0 at once, and 0 is a safe answer to every op
// (the layer is written so). Negative answers: -1 generic or out of memory,
// -2 no driver record or window for the object, -6 nothing to enable, -7
// timer busy or unavailable, -8 value refused, -10 clipboard failure, -14 not
// supported, -16 dialog cancelled, -17 no kind data; -18 a successful chart
// export, -3 a failed one.
//
// The driver's own announcements (0x800E, 0xC001-0xC00F) and the requests
// 0x0C08 and 0xC010 that it sends about its own widgets go through the entry
// the layer keeps (pi_get_driver_entry), never straight to the driver's
// dispatcher, so that a layer in front of the driver (the op trace) sees
// them. Every op must work when called from inside another op.
#pragma once

#include <cstdint>

extern "C" {

// int driver(op, arg, data): see above.
typedef int (*pi_driver_entry)(int op, int arg, void *data);

enum {
  // lifecycle and configuration
  PI_OP_INIT = 0x0000,
  PI_OP_TERM = 0x0001,
  PI_OP_MOUSE_ON = 0x0002,
  PI_OP_MOUSE_OFF = 0x0003,
  PI_OP_ALIAS_OPEN = 0x0004,
  PI_OP_ALIAS_NEXT = 0x0005,
  PI_OP_ALIAS_FREE = 0x0006,
  PI_OP_ALIAS_CLOSE = 0x0007,
  PI_OP_COLOR_TABLE = 0x0008,
  PI_OP_FONTS_INIT = 0x0009,
  PI_OP_OPTIONS = 0x000A,
  PI_OP_FONT_CELL = 0x000B,
  PI_OP_BASIC_COLORS = 0x000C,
  PI_OP_KEY_TABLE = 0x000D,
  PI_OP_KEY_TABLE2 = 0x000E,
  PI_OP_KEY_TABLE3 = 0x000F,
  PI_OP_TOOLTIP_GET = 0x0010,
  PI_OP_TOOLTIP_SET = 0x0011,
  PI_OP_FRAME_TITLE = 0x0012,
  // event step and timer
  PI_OP_EVENT_STEP = 0x0100,
  PI_OP_TIMER_START = 0x0101,
  PI_OP_TIMER_TEST = 0x0102,
  // clipboard, selection and dropped text
  PI_OP_CLIP_GET_TEXT = 0x0200,
  PI_OP_CLIP_FREE_TEXT = 0x0201,
  PI_OP_CLIP_COPY = 0x0202,
  PI_OP_SEL_GET = 0x0203,
  PI_OP_SEL_SET = 0x0204,
  PI_OP_SEL_CLEAR = 0x0205,
  PI_OP_SEL_ALL = 0x0206,
  PI_OP_DROP_GET_TEXT = 0x0209,
  PI_OP_DROP_FREE_TEXT = 0x020A,
  // form windows (data: the form record)
  PI_OP_FORM_CREATE = 0x0300,
  PI_OP_FORM_DESTROY = 0x0301,
  PI_OP_FORM_ENABLE = 0x0302,
  PI_OP_FORM_SHOW = 0x0303,
  PI_OP_FORM_HIDE = 0x0304,
  PI_OP_FORM_KEEP_HIDDEN = 0x0305,
  PI_OP_FORM_HAS_WINDOW = 0x0306,
  PI_OP_FORM_GET_POS = 0x0307,
  PI_OP_FORM_CELL_SIZE = 0x0308,
  PI_OP_FORM_GET_WSIZE = 0x0309,
  PI_OP_FORM_GET_SIZE = 0x030A,
  PI_OP_FORM_GET_CSIZE = 0x030B,
  PI_OP_FORM_GET_SCROLL = 0x030C,
  PI_OP_DESKTOP_SIZE = 0x030D,
  PI_OP_FORM_ORIGIN = 0x030E,
  PI_OP_FORM_MOVE = 0x030F,
  PI_OP_FORM_SCROLL_TO = 0x0310,
  PI_OP_REDRAW_HOLD = 0x0311,
  PI_OP_FORM_COLORS = 0x0312,
  PI_OP_FORM_TITLE = 0x0313,
  PI_OP_FORM_STYLE = 0x0314,
  PI_OP_FORM_CURSOR = 0x0315,
  PI_OP_FORM_FONT = 0x0316,
  PI_OP_FORM_SYNC = 0x0317,
  PI_OP_FORM_SET_SIZE = 0x0318,
  PI_OP_FORM_RESIZE = 0x0319,
  PI_OP_FORM_REAPPLY_SIZE = 0x031A,
  PI_OP_FORM_ICON = 0x031B,
  PI_OP_FORM_MISC = 0x031C,
  PI_OP_FORM_3D = 0x031D,
  PI_OP_FORM_PICTURE = 0x031E,
  PI_OP_FORM_LAYOUT_TABS = 0x031F,
  PI_OP_FORM_PARK = 0x0320,
  PI_OP_FORM_STATE = 0x0321,
  // field widgets
  PI_OP_WIDGET_CREATE = 0x0400,
  PI_OP_WIDGET_DESTROY = 0x0401,
  PI_OP_FIELD_ATTACH = 0x0402,
  PI_OP_FIELD_DETACH = 0x0403,
  PI_OP_ARRAY_ATTACH = 0x0404,
  PI_OP_ARRAY_DETACH = 0x0405,
  PI_OP_WIDGET_LINES = 0x0406,
  PI_OP_WIDGET_MEASURE = 0x0407,
  PI_OP_WIDGET_GET_SIZE = 0x0408,
  PI_OP_WIDGET_GET_POS = 0x0409,
  PI_OP_WIDGET_TOP_LINE = 0x040A,
  PI_OP_WIDGET_LINE_HEIGHT = 0x040C,
  PI_OP_WIDGET_SET_POS = 0x040D,
  PI_OP_WIDGET_SET_TEXT = 0x040E,
  PI_OP_WIDGET_SET_STATE = 0x040F,
  PI_OP_LIST_REDRAW_HOLD = 0x0410,
  PI_OP_WIDGET_SCROLL = 0x0411,
  PI_OP_WIDGET_SET_CARET = 0x0412,
  PI_OP_WIDGET_SET_ATTR = 0x0413,
  PI_OP_WIDGET_PLACE = 0x0414,
  PI_OP_WIDGET_REFRESH = 0x0415,
  PI_OP_WIDGET_VSCROLL_BAR = 0x0416,
  PI_OP_WIDGET_HSCROLL_BAR = 0x0417,
  PI_OP_WIDGET_SHOW = 0x0418,
  PI_OP_WIDGET_VISIBILITY = 0x0419,
  PI_OP_OPTMENU_DROP = 0x041A,
  PI_OP_OPTMENU_SET = 0x041B,
  PI_OP_SCROLL_BAR_QUERY = 0x041C,
  PI_OP_WIDGET_SET_LABEL = 0x041D,
  PI_OP_WIDGET_RESTYLE = 0x041E,
  PI_OP_WIDGET_REFRESH2 = 0x041F,
  PI_OP_WIDGET_KIND_QUERY = 0x0420,
  PI_OP_LIST_REDRAW_HOLD2 = 0x0421,
  PI_OP_GRID_CELL_REFRESH = 0x0422,
  PI_OP_LIST_SEL_SAVE = 0x0423,
  PI_OP_TEXT_REPLACE = 0x0424,
  PI_OP_WIDGET_SET_TOP = 0x0425,
  // labels
  PI_OP_LABEL_CREATE = 0x0500,
  PI_OP_LABEL_DESTROY = 0x0501,
  PI_OP_LABEL_ATTACH = 0x0502,
  PI_OP_LABEL_DETACH = 0x0503,
  PI_OP_LABEL_GET_SIZE = 0x0504,
  PI_OP_LABEL_GET_POS = 0x0505,
  PI_OP_LABEL_SET_POS = 0x0506,
  PI_OP_LABEL_SET_TEXT = 0x0507,
  // boxes and graphics
  PI_OP_BOX_ATTACH = 0x0600,
  PI_OP_BOX_CREATE_WINDOW = 0x0601,
  PI_OP_BOX_DETACH = 0x0602,
  PI_OP_BOX_FREED = 0x0603,
  PI_OP_BOX_KIND = 0x0604,
  PI_OP_BOX_PLACE = 0x0605,
  PI_OP_BOX_LAYOUT = 0x0606,
  PI_OP_BOX_GET_RECT = 0x0607,
  PI_OP_CHARTS_REDRAW = 0x0608,
  // drawing areas
  PI_OP_AREA_ATTACH = 0x0700,
  PI_OP_AREA_DETACH = 0x0701,
  PI_OP_AREA_ORIGIN = 0x0702,
  PI_OP_AREA_SIZE = 0x0703,
  PI_OP_AREA_INVALIDATE = 0x0704,
  // menus and toolbars
  PI_OP_MENU_POPUP = 0x0800,
  PI_OP_TOOLBAR_CREATE = 0x0801,
  PI_OP_TOOLBAR_DESTROY = 0x0802,
  PI_OP_TOOLBAR_SHOW = 0x0803,
  PI_OP_TOOLBAR_ADD = 0x0804,
  PI_OP_TOOLBAR_DELETE = 0x0805,
  PI_OP_TOOLBAR_CHANGE = 0x0806,
  PI_OP_TOOLBAR_SYNC = 0x0807,
  PI_OP_MENU_REMOVE_ITEMS = 0x0808,
  PI_OP_MENU_REDRAW = 0x0809,
  PI_OP_MENU_REMOVE = 0x080B,
  PI_OP_MENU_ADD_ITEM = 0x080C,
  PI_OP_MENU_RESET = 0x080D,
  PI_OP_MENU_INSTALL = 0x080E,
  PI_OP_MENU_CHANGE_ITEM = 0x080F,
  PI_OP_TOOLBAR_FLAG = 0x0810,
  PI_OP_TOOLBAR_GET_INFO = 0x0811,
  PI_OP_TOOLBAR_SET_INFO = 0x0812,
  PI_OP_TOOLTIP_DELAY = 0x0813,
  // status line
  PI_OP_STATUS_SET = 0x0900,
  PI_OP_STATUS_SYNC = 0x0901,
  PI_OP_STATUS_LAYOUT = 0x0902,
  // message box and geometry queries
  PI_OP_MSGBOX_SHOW = 0x0A00,
  PI_OP_MSGBOX_CLOSE = 0x0A01,
  PI_OP_GEOMETRY_METRIC = 0x0A02,
  PI_OP_MSGBOX_EXTRA = 0x0A03,
  // caret
  PI_OP_CARET_GET_POS = 0x0B00,
  PI_OP_CARET_VISIBILITY = 0x0B01,
  PI_OP_CARET_INSERT_MODE = 0x0B02,
  PI_OP_CARET_PLACE = 0x0B03,
  // services
  PI_OP_SPAWN = 0x0C00,
  PI_OP_BEEP = 0x0C01,
  PI_OP_FILE_DIALOG = 0x0C02,
  PI_OP_TERMINAL_CTL = 0x0C03,
  PI_OP_SOUND = 0x0C04,
  PI_OP_UNITS_TO_PIXELS = 0x0C05,
  PI_OP_WAIT_CURSOR = 0x0C06,
  PI_OP_BUTTON_DEFAULT = 0x0C07,
  PI_OP_WIDGET_ENABLE = 0x0C08,
  PI_OP_MDI_ORIGIN = 0x0C09,
  PI_OP_TOOLTIPS_ADD = 0x0C0A,
  PI_OP_COLOR_CHECK = 0x0C0B,
  PI_OP_HELP_INDEX = 0x0C0C,
  PI_OP_SERVICE_EXTRA = 0x0C0D,
  PI_OP_HELP_HOOK_REC = 0x0C0E,
  PI_OP_OBJECT_CELLS = 0x0C10,
  PI_OP_FONT_LIST = 0x0C11,
  PI_OP_FONT_SPEC = 0x0C12,
  PI_OP_TEXT_LINE_BOUNDS = 0x0C13,
  PI_OP_TEXT_LINE_MOVE = 0x0C14,
  PI_OP_TEXT_SIZE = 0x0C15,
  PI_OP_CLOSE_QUERY = 0x0C16,
  PI_OP_DRIVER_KIND = 0x0C17,
  PI_OP_TOP_FORM = 0x0C18,
  PI_OP_CHART_METAFILE = 0x0C19,
  PI_OP_HELP_MODE = 0x0C1A,
  PI_OP_FOLDER_DIALOG = 0x0C1B,
  PI_OP_FRAME_WINDOW = 0x0C1C,
  // grids
  PI_OP_GRID_SYNC_ROWS = 0x0D00,
  PI_OP_GRID_SCROLL = 0x0D01,
  PI_OP_GRID_SET_CELL = 0x0D02,
  PI_OP_GRID_CELL_RECT = 0x0D03,
  // charts
  PI_OP_CHART_DRAW = 0x0E00,
  PI_OP_CHART_AVAILABLE = 0x0E01,
  PI_OP_CHART_PREPARE = 0x0E02,
  // box colours
  PI_OP_BOX_COLOR_PAIR = 0x0F00,
  // tab decks
  PI_OP_TABDECK = 0x1000,
  // splitters
  PI_OP_SPLIT_CREATE = 0x1100,
  PI_OP_SPLIT_DESTROY = 0x1101,
  PI_OP_SPLIT_CREATE_EXT = 0x1102,
  PI_OP_SPLIT_DESTROY_EXT = 0x1103,
  PI_OP_SPLIT_GET_PANE = 0x1106,
  PI_OP_SPLIT_RECALC = 0x1107,
  PI_OP_SPLIT_GET_SIZES = 0x1108,
  PI_OP_SPLIT_SET_SIZES = 0x1109,
  // announcements of the presentation layer
  PI_OP_FORM_COLORS_DONE = 0x8001,
  PI_OP_HELP_QUIT = 0x8006,
  PI_OP_NOTE_ACTIVEX = 0x800E,
  // the driver's announcements of its own windows and drawing
  PI_OP_NOTE_FORM_PAINT = 0xC001,
  PI_OP_NOTE_WIDGET_WINDOW = 0xC002,
  PI_OP_NOTE_FORM_WINDOW = 0xC003,
  PI_OP_NOTE_LABEL_WINDOW = 0xC004,
  PI_OP_NOTE_SHUTDOWN = 0xC005,
  PI_OP_NOTE_GRAPHIC_DRAWN = 0xC006,
  PI_OP_NOTE_NODE_FREED = 0xC007,
  PI_OP_NOTE_FILES_DROPPED = 0xC009,
  PI_OP_NOTE_GRAYED_QUERY = 0xC00A,
  PI_OP_NOTE_ICON_QUERY = 0xC00B,  // arg 0, data pi_icon_query
  PI_OP_NOTE_CHART_WINDOW = 0xC00C,
  PI_OP_NOTE_GRID_WINDOW = 0xC00F,
  // a request the driver sends itself: the intro picture's name
  PI_OP_INTRO_PIXMAP = 0xC010,
};

// The name of an op without its "PI_OP_" prefix, or null for a code in no row.
const char *pi_op_name(int op);

// PI_OP_INIT: where the caller keeps its argument count and vector. The
// driver may change both through the pointers (it takes its own options out)
// or point them elsewhere.
struct pi_startup_rec {
  int *argc;
  char ***argv;
};

// PI_OP_TERMINAL_CTL: the terminal hook's own arg and data, passed on with
// its code as the op's arg.
struct pi_terminal_ctl {
  int arg;
  void *data;
};

// PI_OP_OPTIONS: the options block the driver fills from its ini file.
struct pi_driver_options {
  uint32_t flags;       // 0x4 stacked windows are dialogs; 0x8 hidden windows stay hidden
  int32_t move_threshold;
  char *help_path;      // the editor help path (the help collection directory)
};

// One row of a driver's key table: the input bytes (zero-padded) and the
// logical key. PI_OP_KEY_TABLE .. KEY_TABLE3 answer the row count and put the
// row array in the first word of their data record; the rows stay the
// driver's.
struct pi_key_row {
  unsigned char input[8];
  int32_t key;
  int32_t reserved;
};
struct pi_key_table_data {
  pi_key_row *rows;
};

// PI_OP_ALIAS_NEXT fills name and value (heap texts of the driver, given back
// with PI_OP_ALIAS_FREE on the pair); PI_OP_ALIAS_OPEN puts the list cursor in
// a pointer it is given.
struct pi_alias_pair {
  char *name;
  char *value;
  void *cursor;
};

// PI_OP_NOTE_ICON_QUERY: the driver asks for the icon of a minimised form
// window with arg 0 and this record as data (an int arg cannot carry a
// pointer). A layer in front of the driver that has an icon for the form
// stores it in `icon`; it stays the layer's.
struct pi_icon_query {
  void *form;  // the form's driver record
  void *icon;  // out: the icon handle; null for none
};

}
