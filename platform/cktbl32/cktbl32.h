// cktbl32.dll: the table control (window class "CKTBL32") that shows a
// screen's grid. It owns no data: it asks its owner's callback for every
// cell's text and look, for an editor window when a cell is edited, and tells
// its own window (which the owner subclasses) about mouse events, column
// moves and resizes with the private messages below.
//
// Numbering: column 0 is the row-header column, data columns count from 1;
// row 0 is the title row, data rows count from 1. The owner's column
// pointers are kept by column number: inserting, removing or moving columns
// leaves them where they are, and the owner binds them again.
#pragma once

#include <windows.h>

#ifdef CKTBL32_BUILDING
#define CKTBL_API __declspec(dllexport)
#else
#define CKTBL_API __declspec(dllimport)
#endif

extern "C" {

// The callback: node is the owner's value from the creation block; for the
// cell codes the value is (row << 8) | column.
typedef LRESULT(CALLBACK *cktbl_callback)(void *node, UINT code, void *window_or_dc, LPARAM value);

// The creation block, passed as the CREATESTRUCT parameter (44 bytes on a
// 32-bit build).
struct cktbl_create_block {
  cktbl_callback callback;
  void *node;
  DWORD style;     // CKTBL_STYLE_*
  DWORD extra;     // CKTBL_EXTRA_*
  int rows;        // data rows at the start
  int columns;     // data columns at the start
  DWORD zero[4];
  WORD setting;    // kept; no meaning inside the control
  WORD zero2;
};

// Style flags (the creation block's and CKTBLGetFlags/CKTBLSetFlags).
enum : DWORD {
  CKTBL_STYLE_BASE = 0x3070452,
  CKTBL_STYLE_SEPARATORS = 0x20,
  CKTBL_STYLE_COLUMN_SELECT = 0x40,  // a title press selects the column
  CKTBL_STYLE_ROW_SELECT = 0x400,    // a row-header press selects the row
  CKTBL_STYLE_HSCROLL = 0x4000,
  CKTBL_STYLE_VSCROLL = 0x8000,
  CKTBL_STYLE_ROW_TITLES = 0x100000,
  CKTBL_STYLE_TITLES = 0x400000,
  CKTBL_STYLE_TITLES_2 = 0x800000,
};

enum : DWORD {
  CKTBL_EXTRA_ROW_LINES = 1,
  CKTBL_EXTRA_COLUMN_LINES = 2,
  CKTBL_EXTRA_LINES_IN_CELL = 4,  // row lines drawn inside the cells
};

// The look of a cell, answered by the callback (28 bytes on a 32-bit build).
struct cktbl_cell_look {
  COLORREF text_color;
  COLORREF fill_color;
  HFONT font;            // NULL: the control's font
  HBRUSH fill_brush;     // NULL: a brush of fill_color
  HBRUSH other_brush;
  int brush_created;     // 1: the control deletes fill_brush after use
  int caret_cell;        // 1: the user types in this cell
};

// Code 0x540: the cell; the callback stores the text pointer.
struct cktbl_text_look_request {
  int row;
  int column;
  const char *text;
};

// Code 0x537: where the editor goes (client coordinates of the control).
struct cktbl_editor_request {
  int x, y, width, height;
  int row, column;
};

// Code 0x52E: the window argument; the callback runs `paint` (at byte 64 on
// a 32-bit build) with the block and the value once per display monitor.
struct cktbl_paint_block;
typedef void(CALLBACK *cktbl_paint_function)(cktbl_paint_block *block, LPARAM value);
struct cktbl_paint_head {
  HWND window;
  HDC dc;
  RECT area;
  int runs;  // counted by `paint`
  void *control;
};
struct cktbl_paint_block {
  cktbl_paint_head head;
  BYTE reserved[64 - sizeof(cktbl_paint_head)];
  cktbl_paint_function paint;
};

// The attribute block of CKTBLModifyAttr and CKTBLModifyRectAttr: the style
// word (mask 0x1) and the longest text at byte 40 (mask 0x400). Style bits:
// 0x1 centred, 0x2 right-aligned, 0x80 one line, 0x8000 centred vertically.
// Modes: 1 set the style bits, 2 clear them, 3 replace.
struct cktbl_attr_block {
  DWORD style;
  DWORD reserved[9];
  WORD max_length;
  WORD reserved2;
};

#ifndef _WIN64
static_assert(sizeof(cktbl_create_block) == 44, "the creation block is 44 bytes");
static_assert(sizeof(cktbl_cell_look) == 28, "the look block is 28 bytes");
#endif

// Callback codes.
enum : UINT {
  CKTBL_CB_POPUP = 0x49C,
  CKTBL_CB_TEXT = 0x52D,
  CKTBL_CB_PAINT_MONITORS = 0x52E,
  CKTBL_CB_LOOK = 0x52F,
  CKTBL_CB_DESIGN_MODE = 0x534,
  CKTBL_CB_CREATE_EDITOR = 0x537,
  CKTBL_CB_MOVE_RESIZE_ALLOWED = 0x538,
  CKTBL_CB_ARROW_DOWN = 0x53C,
  CKTBL_CB_ARROW_HIDDEN = 0x53D,
  CKTBL_CB_SET_CURSOR = 0x53E,
  CKTBL_CB_LAST_KEY_MOUSE = 0x53F,
  CKTBL_CB_TEXT_AND_LOOK = 0x540,
};

// Messages the control sends to its own window (the owner's subclass sees
// them first) or takes from its owner.
enum : UINT {
  CKTBL_MSG_EDITOR_CREATED = 0x464,  // lParam: the editor
  CKTBL_MSG_EDIT_ENDED = 0x465,      // ended by the user (a press elsewhere, resize, drag)
  CKTBL_MSG_EDIT_ENDED_CALL = 0x466, // ended by CKTBLEndEdit or a new edit
  CKTBL_MSG_MAY_DRAG = 0x48C,        // wParam column; 0 refuses
  CKTBL_MSG_RESIZED = 0x48D,         // wParam column, lParam width; 0 refuses
  CKTBL_MSG_MOVED = 0x490,           // lParam: column, new place - 1; 0 refuses
  CKTBL_MSG_PRESS = 0x498,           // wParam: buttons, keys, offset, column
  CKTBL_MSG_DOUBLE_CLICK = 0x499,
  CKTBL_MSG_MOVE = 0x49A,
  CKTBL_MSG_RELEASE = 0x49B,
  CKTBL_MSG_BEGIN = 0x4A0,           // wParam 4: drag the pressed title now
  CKTBL_MSG_SCROLLED = 0x4C0,        // the user scrolled the rows
  CKTBL_MSG_MAY_SET_CURRENT = 0x533, // may a press make its cell current
  CKTBL_MSG_REMEASURE = 0x535,       // wParam column
  CKTBL_MSG_CANCEL_MOUSE = 0x536,
  CKTBL_MSG_MAY_SELECT = 0x539,      // may a press select rows or columns
};

// Cell mouse messages: wParam bit 0 left, bit 1 right button (of a release
// the one let go), bit 2 Shift, bit 3 Control, bits 16-23 the character
// offset, bits 24-31 the column; lParam the row.
#define CKTBL_MOUSE_WPARAM(buttons, shift, ctrl, offset, column)                                      \
  (static_cast<WPARAM>(((buttons) & 3) | ((shift) ? 4 : 0) | ((ctrl) ? 8 : 0) | (((offset) & 0xFF) << 16) | \
                       ((static_cast<DWORD>(column) & 0xFF) << 24)))

CKTBL_API int WINAPI CKTBLAddKovColumnPointer(HWND grid, int column, void *pointer);
CKTBL_API void *WINAPI CKTBLGetKovColumnPointer(HWND grid, int column);
CKTBL_API int WINAPI CKTBLRemoveKovColumnPointer(HWND grid, int column);
CKTBL_API int WINAPI CKTBLGetColumns(HWND grid);
CKTBL_API int WINAPI CKTBLGetRows(HWND grid);
CKTBL_API int WINAPI CKTBLInsertColumnsAfter(HWND grid, int after, int count);
CKTBL_API int WINAPI CKTBLInsertRowsAfter(HWND grid, int after, int count);
CKTBL_API int WINAPI CKTBLRemoveColumns(HWND grid, int first, int last);
CKTBL_API int WINAPI CKTBLRemoveRows(HWND grid, int first, int last);
CKTBL_API int WINAPI CKTBLSetRows(HWND grid, int count);
CKTBL_API int WINAPI CKTBLSetFixedColumns(HWND grid, int count);
CKTBL_API int WINAPI CKTBLGetColumnWidth(HWND grid, int column);
CKTBL_API int WINAPI CKTBLSetColumnWidth(HWND grid, int column, int width);
CKTBL_API int WINAPI CKTBLGetRowHeight(HWND grid, int row);
CKTBL_API int WINAPI CKTBLSetRowHeight(HWND grid, int row, int height);
CKTBL_API int WINAPI CKTBLGetDefaultRowHeight(HWND grid);
CKTBL_API int WINAPI CKTBLSetDefaultRowHeight(HWND grid, int height);
CKTBL_API int WINAPI CKTBLUpdateRowHeight(HWND grid, int row);
CKTBL_API int WINAPI CKTBLModifyAttr(HWND grid, int row, int column, const void *attr, int mask, int mode);
CKTBL_API int WINAPI CKTBLModifyRectAttr(HWND grid, const RECT *cells, const void *attr, int mask, int mode);
CKTBL_API int WINAPI CKTBLSetOutsideColor(HWND grid, COLORREF color);
CKTBL_API int WINAPI CKTBLSetGridColor(HWND grid, COLORREF rows, COLORREF columns);
CKTBL_API DWORD WINAPI CKTBLGetFlags(HWND grid);
CKTBL_API int WINAPI CKTBLSetFlags(HWND grid, DWORD flags);
CKTBL_API int WINAPI CKTBLScrollToRow(HWND grid, int row);
CKTBL_API int WINAPI CKTBLGetTopRow(HWND grid);
CKTBL_API int WINAPI CKTBLGetFullTopRow(HWND grid);
CKTBL_API int WINAPI CKTBLGetVisibleRows(HWND grid);
CKTBL_API int WINAPI CKTBLShowCell(HWND grid, int row, int column);
CKTBL_API int WINAPI CKTBLTestColumnFullyVisible(HWND grid, int column);
CKTBL_API int WINAPI CKTBLGetCellRect(HWND grid, int row, int column, RECT *out);
CKTBL_API int WINAPI CKTBLGetCellUnderPoint(HWND grid, int x, int y, int *column, int *row);
CKTBL_API int WINAPI CKTBLGetLabelRows(HWND grid);
CKTBL_API int WINAPI CKTBLGetCurrentRow(HWND grid);
CKTBL_API int WINAPI CKTBLGetCurrentColumn(HWND grid);
CKTBL_API int WINAPI CKTBLSetCurrentCell(HWND grid, int row, int column);
CKTBL_API int WINAPI CKTBLInvalidateAndEraseCell(HWND grid, int row, int column);
CKTBL_API int WINAPI CKTBLInvalidateAndEraseColumn(HWND grid, int column);
CKTBL_API int WINAPI CKTBLStartEditRequest(HWND grid, int row, int column, const char *text);
CKTBL_API HWND WINAPI CKTBLGetEditHandle(HWND grid);
CKTBL_API int WINAPI CKTBLInEdit(HWND grid);
CKTBL_API int WINAPI CKTBLEndEdit(HWND grid, int keep);
CKTBL_API int WINAPI CKTBLIsMoveResizing(HWND grid);
CKTBL_API int WINAPI CKTBLGetSelectionSize(HWND grid);
CKTBL_API int WINAPI CKTBLGetSelection(HWND grid, RECT *block, int index);
CKTBL_API int WINAPI CKTBLChangeSelection(HWND grid, const RECT *block, int index);
CKTBL_API int WINAPI CKTBLDelSelection(HWND grid, int index);
CKTBL_API int WINAPI CKTBLGetPageRect(HWND grid, RECT *out);

}  // extern "C"
