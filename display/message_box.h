// Character display: the request a message box sends to a presentation driver.
#pragma once

#include <cstdint>

struct mline_box_button {
  int32_t present;
  int32_t key;       // "0" + the button's code
  int32_t mnemonic;  // position just after the first "&" of the caption
  char *caption;     // heap copy, freed after the request returns
};

struct mline_box_request {
  int32_t kind;       // 0 a message, 1 a message box
  int32_t type_char;
  const char *title;
  const char *text;
  const char *extra;
  int32_t style;
  int32_t default_index;
  int32_t modal;
  int32_t icon;
  mline_box_button buttons[5];
};

// Button codes of sm_message_box.
enum {
  SM_IDOK = 1, SM_IDCANCEL = 2, SM_IDABORT = 3, SM_IDRETRY = 4, SM_IDIGNORE = 5, SM_IDYES = 6,
  SM_IDNO = 7, SM_IDHELP = 8, SM_IDYESALL = 9, SM_IDOKALL = 10, SM_IDNOALL = 11
};

struct fld_record;

extern "C" {
// Opens "kmmessage" at (row, col) and lays it out for `lines` rows (a blank
// row, the text lines, a blank row, the buttons) of text width `width`;
// window type 3 (the question) keeps both buttons. 0 or the opening failure.
int mline_open_message_window(int row, int col, int lines, int width, int type);
// Labels a push button with a catalog text ("&" marks the mnemonic); the
// ok, yes and no labels have built-in captions when the catalog has none.
void mline_label_button(fld_record *field, int number);
// The key options of a message window or box: saved and set when it opens,
// put back when it closes (nested windows restore in turn).
void mbox_keys_save(void);
void mbox_keys_restore(void);
}
