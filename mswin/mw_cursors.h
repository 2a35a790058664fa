// Cursors and icons of the Windows driver: the three cursor slots (arrow,
// wait, help), the wait-cursor and help-mode ops, the forms' own cursors and
// icons, and icons read from icon files; and the optional outside TIFF
// reader (zuvjpeg.dll). Handles are plain pointers, as in mw_globals.
#pragma once

#include "mswin/mw_forms.h"
#include "platform/images/img_readers.h"

extern "C" {

// System cursor and icon names ("IDC_ARROW", "IDI_WARNING", ...), compared
// exactly: the system resource number, or 0 for another name.
int mw_system_cursor_id(const char *name);
int mw_system_icon_id(const char *name);

// Op 0x0C06: 1 wait cursor on, 0 off; the previous state (0 or 1). Any
// other argument, or the state it already has, only answers the state.
int mw_wait_cursor(void *data, int arg);
// Op 0x0C1A: 1 enter help mode (help cursor), 0 leave it; 0.
int mw_help_mode(void *data, int arg);
// WM_SETCURSOR: the help or the wait cursor when one is on (1), else 0.
int mw_cursor_on_setcursor(void);
// The cursor shown now: help, else wait, else the arrow.
void *mw_effective_cursor(void);

// The form ops 0x0315 and 0x031B (data: the presentation form record).
int mw_form_cursor_set(void *data, int arg);
int mw_form_icon_set(void *data, int arg);
// A form's cursor text: a system cursor name gives that cursor, another
// name mw_load_cursor, none the arrow. Shared: never destroyed.
void *mw_cursor_from_text(const char *text);
// A form's icon text: a system icon name gives (a copy of) that icon,
// another name mw_load_icon, none null. The caller owns it.
void *mw_icon_from_text(const char *text);
// The form's cursor and icon from its display settings, kept in its record.
void mw_form_cursor_load(mw_form_rec *record);
void mw_form_icon_load(mw_form_rec *record);
// The form's own icon and the two its window shows (small and big copies),
// destroyed: the form is closing.
void mw_form_icons_free(mw_form_rec *record);
// The icon shown for a minimised form window: a layer in front of the driver
// is asked first (PI_OP_NOTE_ICON_QUERY), then the form's own icon, then the
// system's application icon. Never null; not the caller's to destroy.
void *mw_form_icon(void *window);
void *mw_form_record_icon(mw_form_rec *record);

// A cursor: the program's cursor resource, else an icon of that name in the
// loaded shared libraries. Shared: never destroyed.
void *mw_load_cursor(const char *name);
// An icon: the program's icon resource, else one of the loaded shared
// libraries, else an icon file (mw_icon_from_file). The caller owns it
// (DestroyIcon).
void *mw_load_icon(const char *name);
// An icon read from an icon file found by mw_find_file (".ico"); null when
// none is found or the file is damaged.
void *mw_icon_from_file(const char *name);

// The outside TIFF reader: zuvjpeg.dll loaded by full path from DIR (null:
// the program's directory). With both its entries the reader is added under
// "tif" through ADD (img_reader_register at start-up) and 1 answered; else
// the DLL is freed again and 0 answered.
typedef img_handle (*mw_outside_reader_fn)(const char *path);  // as the image cache's readers
int mw_outside_reader_load(const char *dir, void (*add)(mw_outside_reader_fn reader, const char *key));
void mw_outside_reader_free(void);
// The reader: the file's DIB, reduced to 256 colours when it has more; an
// unlocked movable handle or null.
img_handle mw_outside_reader_read(const char *path);

}  // extern "C"
