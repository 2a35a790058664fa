// Help and item-selection screens named by field and screen edits.
#pragma once

struct fld_element;

enum { SM_NOHELP = 32797, SM_MAXHELP = 32798, SM_HITANY = 32795, SM_FRMHELP = 32841 };
// Edit types naming help screens.
enum { ED_EXTERNAL_HELP = 71 };  // with ED_HELPSCR, ED_ITEMSCR, ED_HARDHLP, ED_HARDITM of screen/edits.h

extern "C" {
// The input loop's help keys: 1 when the help wrote a value back, else 0.
int help_dispatch_key(int key);
int sm_hlp_by_name(const char *name);
// Source/target reference pairs sent back by an item-selection screen:
// 0, -1 out of memory, -2 malformed (the list is emptied).
int sm_transfer(const char *transfers);
// -1 too deep or not opened, 0 nothing returned, 1 written back, 2 the
// calling window has gone.
int help_screen(const char *name, int item_selection, fld_element *element);
int help_classify(const char *text);
int help_adopt_field(fld_element *entry, const char *text);
int help_item_field_function(int field, char *text, int occurrence, int flags);
int help_capture_transfers(void);
int help_store_transfers(void);
void help_menu_state_save(void);
void help_menu_state_restore(void);
// The nesting level, 0 outside help.
int help_level(void);
}

namespace fw::display {
// Forgets the help state; used by tests.
void help_reset();
}  // namespace fw::display
