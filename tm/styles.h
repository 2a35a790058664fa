// TM styles: the look, protection and button state of the widgets of a
// screen with table views follow the transaction's mode through classes of
// styles, built in or read from the styles file.
#pragma once

#include <cstddef>

struct fld_record;
struct scr_record;
struct edit_item_ref;

extern "C" {

enum { TM_STYLE_MODES = 6, TM_ROLE_KEY = 110, TM_ROLE_UPDATABLE = 30, TM_ROLE_NON_UPDATABLE = 165 };
enum { DM_MODALITY = 104 };

struct tm_style {
  tm_style *next;
  char name[32];
  int colour_mask;
  int colour_value;
  int protect_mask;      // 1 entry, 2 tabbing, 4 clearing, 8 validation
  int protect_value;
  int button_state;      // 0 the widget's own, 1 active, 2 inactive
  int char_edit;         // edit bit to set, 0 the widget's own
  int spare_bits;        // kept from the file, unused
  int extra_value1, extra_value2;
  char extra_text1[32], extra_text2[32];
  char function[32];     // style function, empty for none
};

struct tm_style_class {
  tm_style_class *next;
  char name[32];
  char styles[TM_STYLE_MODES][32];
};

// A widget's own look, saved when a transaction starts (tag-8 node).
struct tm_saved_look {
  int attr;
  int protection;        // bits 1, 2, 4, 8
  int char_edit;
  int required;
  int inactive;
  int fg_kind, bg_kind;
  char fg_name[32], bg_name[32];
};

int tm_styles_init(void);
int dm_enable_styles(void);
int dm_disable_styles(void);
int tm_styles_enabled(void);
// Reads a styles file image; 0, or 32769 when memory runs out. A file of
// neither magic is ignored.
int tm_styles_read(const unsigned char *bytes, size_t size);
void tm_styles_free(void);
tm_style *tm_style_lookup(const char *class_name, int mode);
int tm_style_role(fld_record *widget);
tm_style *tm_role_style(int mode, fld_record *widget);
int tm_apply_widget_style(int mode, fld_record *widget, int first, int count);
int tm_apply_style(tm_style *style, int mode, fld_record *widget, int occurrence);
int tm_apply_styles_screen(int mode);
int tm_apply_styles_tv(int mode, void *tv_object, int first, int count);
int tm_apply_styles_menubar(void);
int tm_styles_save_looks(void);
// Calls a style function text by name with the screen selected (null: the
// current one), telling the debugger hook; the call's result.
int tm_style_call(const char *text, scr_record *screen);
// The saved look of a widget, null when it has none.
const tm_saved_look *tm_widget_look(fld_record *widget);

}  // extern "C"
