// zuvmfc32.dll: the window driver's support library for toolbars, splitter
// panes, the frame's status bar and some message pre-processing. It reaches
// the engine only through the services table each call is given (the
// driver's mw_services_table, mswin/services_table.h) and through the
// functions it is handed; toolbar and splitter handles are opaque values the
// driver keeps and passes back.
#pragma once

#include <windows.h>

#ifdef ZUVMFC32_BUILDING
#define ZUVMFC_API __declspec(dllexport)
#else
#define ZUVMFC_API __declspec(dllimport)
#endif

extern "C" {

// The services table: 60 words (engine functions, state addresses, the
// driver's globals and the toolbar flag word).
typedef void **zuv_services;

// Lifecycle and messages.
ZUVMFC_API void sm_PiMfcInitToolBar(zuv_services services);  // keeps the table
ZUVMFC_API void sm_PiMfcCleanUp(zuv_services services);
// Non-zero: the message is taken (the driver's event step stops there).
ZUVMFC_API int sm_PiMfcPreTranslateMessage(MSG *message, zuv_services services);
ZUVMFC_API void sm_PiMfcToolBarProcessOnIdle(zuv_services services);
// A WM_NOTIFY of the frame; non-zero when the library took it.
ZUVMFC_API int sm_PiMfcNotify(HWND frame, WPARAM wparam, LPARAM lparam, zuv_services services);
ZUVMFC_API void sm_PiMfcSysColorChange(void);

// Toolbars.
ZUVMFC_API void *sm_PiMfcCreateToolBar(void *request, zuv_services services);
ZUVMFC_API int sm_PiMfcDestroyToolBar(void *toolbar);
ZUVMFC_API int sm_PiMfcDisplayToolBar(void *toolbar, zuv_services services);
ZUVMFC_API int sm_PiMfcHideToolBar(zuv_services services);
ZUVMFC_API int sm_PiMfcCreateTBSeparator(void *toolbar, const char *toolbar_name, int position, unsigned command,
                                         zuv_services services);
ZUVMFC_API int sm_PiMfcCreateTBbutton(void *toolbar, const char *toolbar_name, int position, int active,
                                      int indicator, unsigned command, const char *active_pixmap,
                                      const char *armed_pixmap, const char *hot_pixmap,
                                      const char *inactive_pixmap, const char *tool_tip, const char *label,
                                      zuv_services services);
ZUVMFC_API int sm_PiMfcCreateTBToggle(void *toolbar, const char *toolbar_name, int position, int active,
                                      int indicator, unsigned command, const char *active_pixmap,
                                      const char *armed_pixmap, const char *hot_pixmap,
                                      const char *inactive_pixmap, const char *tool_tip, const char *label,
                                      zuv_services services);
ZUVMFC_API int sm_PiMfcDeleteTool(void *toolbar, int position);
ZUVMFC_API int sm_PiMfcSetButtonChecked(void *toolbar, int position, int checked);
ZUVMFC_API int sm_PiMfcSetButtonActive(void *toolbar, int position, int active);
ZUVMFC_API int sm_PiMfcChangeButtonImage(void *toolbar, int position, const char *active_pixmap,
                                         const char *armed_pixmap, const char *hot_pixmap,
                                         const char *inactive_pixmap);
ZUVMFC_API int sm_PiMfcChangeButtonTips(void *toolbar, int position, const char *text);
ZUVMFC_API int sm_PiMfcChangeButtonLabel(void *toolbar, int position, const char *text);
// The record of sm_PiMfcToolBarGetInfo and sm_PiMfcToolBarSetInfo (the
// data of ops 0x0811 and 0x0812). Answers: 0 done, -1 unknown code, -2 no
// such toolbar or tool.
struct zuv_toolbar_info {
  int code;        // ZUV_TBI_*
  void *toolbar;   // the toolbar; for a read, null means the one shown
  int position;    // the tool, for the codes about one tool
  int value;       // in (set) or out (get)
  RECT rect;       // out, ZUV_TBI_RECT: the toolbar in the frame's client coordinates
};
enum {
  ZUV_TBI_SHOWN = 1,    // value: 1 shown, 0 hidden (get and set)
  ZUV_TBI_COUNT = 2,    // value: the number of tools, separators included (get)
  ZUV_TBI_RECT = 3,     // rect (get)
  ZUV_TBI_CHECKED = 4,  // value: the tool's checked state (get and set)
  ZUV_TBI_ACTIVE = 5,   // value: the tool's active state (get and set)
  ZUV_TBI_COMMAND = 6   // value: the tool's command word (get)
};
// The toolbars sized to their tools again and the frame laid out around
// them; the request is not read.
ZUVMFC_API int sm_PiMfcSyncToolBar(void *request);
ZUVMFC_API int sm_PiMfcToolBarGetInfo(void *request);
ZUVMFC_API int sm_PiMfcToolBarSetInfo(void *request);
ZUVMFC_API HWND sm_PiMwGetToolBarToolTip(zuv_services services);  // null when there is none
// Floating toolbars of the report writer's layout views.
ZUVMFC_API int sm_PiMwFloatToolBar(const char *name, int x, int y, zuv_services services);
ZUVMFC_API int sm_PiMwShowToolBar(const char *name, int show, zuv_services services);

// Splitters. Registering installs the splitter handler in front of the
// core's object hook (through the table).
ZUVMFC_API int sm_PiMwRegisterSplitter(HINSTANCE instance, zuv_services services);
ZUVMFC_API int sm_PiMwSplitterCreate(void *request);
// how: 1 when the frameset goes, 0 when only its splitter window goes.
ZUVMFC_API int sm_PiMwSplitterDestroy(void *splitter, int how);
ZUVMFC_API int sm_PiMwSplitterCreateExt(void *request, zuv_services services);  // non-zero: refused
ZUVMFC_API int sm_PiMwSplitterDestroyExt(void *request);
// A form offered as a splitter pane: its pane window (and its drawing window
// through the out word), or null when the form is in no pane.
ZUVMFC_API HWND sm_PiMwSplitterCreateFIP(void *form_record, HWND *drawing_window, zuv_services services);
// Non-zero when the window was a splitter pane of the library, now destroyed.
ZUVMFC_API int sm_PiMwSplitterDestroyFIP(HWND window);
ZUVMFC_API int sm_PiMwSplitterGetPane(void *request, zuv_services services);
ZUVMFC_API int sm_PiMwSplitterRecalcLayout(void *splitter, zuv_services services);
ZUVMFC_API int sm_PiMwSplitterGetSizes(void *request);
ZUVMFC_API int sm_PiMwSplitterSetSizes(void *request);

// The frame's status bar.
ZUVMFC_API int sm_PiMfcAddStatusBar(HWND bar, zuv_services services);
// Non-zero: the message is handled.
ZUVMFC_API int sm_PiMfcStatusBarWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Cuts the rectangle (the frame's client area) to what the bars leave.
ZUVMFC_API int sm_PiMfcGetClientRect(RECT *rect, zuv_services services);

}  // extern "C"
