// The driver's message dialog and common dialogs (file and folder boxes):
// the plain rules (filter lists, default extension, check-box captions, the
// message dialog's layout in pixels and dialog units) build on every system;
// the ops and dialog procedures are the Windows half.
#pragma once

#include <string>
#include <vector>

extern "C" {

struct pi_msgbox_rec;

// Op 0x0A00: shows the message record application-modally and queues the
// answer as a key; 0.
int mw_msgbox_show(void *data, int arg);
// Op 0x0C02 (arg: 1 save, else open; 0x10 and 0x20 ask for the check
// boxes): 0 chosen, -16 cancelled, -1 out of memory.
int mw_file_dialog(void *data, int arg);
// Op 0x0C1B: the folder browser; 1.
int mw_folder_dialog(void *data, int arg);

// The message dialog built from its record: the number of the button chosen,
// 0 when the template could not be built.
int mw_msgbox_dialog(void *owner, const pi_msgbox_rec *record, const char *title, int style);
// The dialog's icon: the named one, else by the style's icon bits, else null.
void *mw_msgbox_icon(const char *name, int style);

}  // extern "C"

namespace fw::mswin {

// ---- file dialog filters ----
// The filter list for a requested pattern when the application set none:
// description and pattern texts, each ending in NUL, one more NUL at the
// end. `screen_extension` is the setup's screen-file extension.
std::string builtin_filters(const char *pattern, const char *screen_extension);
// The default extension for a list (the format above): the first pattern's
// text after "*." (up to a ";" or blank) when the requested pattern begins
// with "*." and that text does not begin with "*"; else "".
std::string default_extension(const std::string &filters, const char *pattern);
// A check-box caption as the dialog shows it: every "&" not followed by a
// letter doubled (shown, not a mnemonic).
std::string check_caption(const char *caption);
// After a click on check box `id` (16 or 32): the new check states of both
// boxes and the caller's state word (16 and 32 for the ticked ones).
// `exclusive` unticks the other box when one is ticked.
struct CheckStates {
  bool first, second;
  int word;
};
CheckStates check_click(CheckStates now, int id, bool exclusive);

// ---- message dialog layout (pixels) ----
struct Box {
  int x, y, cx, cy;
};
struct MsgboxLayout {
  int width, height;  // the dialog's client area
  bool has_icon;
  Box icon;
  Box text;
  std::vector<Box> buttons;
};
// text_cx/text_cy: the measured text; label_widths: each button label's
// width; icon_cx/icon_cy: the icon size (0 without an icon).
MsgboxLayout msgbox_layout(int text_cx, int text_cy, const std::vector<int> &label_widths, int icon_cx,
                           int icon_cy);
// A box in dialog units for base units bx, by (sizes rounded up).
Box to_dialog_units(const Box &pixels, int bx, int by);

// Layout constants.
enum {
  kMsgMargin = 18, kMsgExtra = 36, kMsgMinHeight = 70, kMsgMinButton = 70, kMsgButtonGap = 16,
  kMsgButtonHeight = 28, kMsgButtonRow = 38, kMsgIconId = 2704, kMsgTextId = 0xFFFF
};

}  // namespace fw::mswin
