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

enum { PI_N_MSGBOX = 1536, PI_N_MSGBOX_CLOSE = 1537, PI_N_MSGBOX_EXTRA = 1538 };

// Button codes of sm_message_box.
enum {
  SM_IDOK = 1, SM_IDCANCEL = 2, SM_IDABORT = 3, SM_IDRETRY = 4, SM_IDIGNORE = 5, SM_IDYES = 6,
  SM_IDNO = 7, SM_IDHELP = 8, SM_IDYESALL = 9, SM_IDOKALL = 10, SM_IDNOALL = 11
};
