// Character display: the message window built from the system library's
// screen "kmmessage" (messages too long for the status line, the hint
// window, sm_mwindow and the yes/no question), and the key options that the
// message window and the message box set while they are up.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "display/display.h"
#include "display/display_state.h"
#include "display/message_box.h"
#include "display/message_line.h"
#include "display/process_state.h"
#include "display/video.h"
#include "executive/executive.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "executive/key_input.h"
#include "executive/keys.h"
#include "executive/screen_open.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "screen/create.h"
#include "screen/edits.h"
#include "screen/objects.h"

using fw::display::SavedKeys;

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace fd = fw::display;

namespace {

enum { SM_MESSAGE_TITLE = 33148, SM_MB_OKLABEL = 33035, SM_MB_YESLABEL = 33037, SM_MB_NOLABEL = 33038 };
enum { ED_TITLE = 36, ED_RETURN_KEY = 39 };

// The keys a message window or box takes over while it is up.
constexpr int kBoxKeys[11] = {266, KEY_XMIT, KEY_EXIT, KEY_MOUS, 280, 281, 283, 282, 265, 267, KEY_CLWIN};

// Saved key options, one entry per open message window or box (a hint
// window may stand above a message box's question).

// The text composed into the status-line buffer by the last mline_put_text,
// from `from` to the end column of its result.
std::string composed(int from, int result) {
  int end = result & 0xFF;
  if (end <= from) return std::string();
  return std::string(fd::comp_chars() + from, static_cast<size_t>(end - from));
}

fld_record *field_named(const char *name) { return edit_field_by_name(name, exe_current_screen()); }

// Puts a text into occurrence `occ` of "message" on the window just opened.
void put_line(int occ, const std::string &text) { sm_i_putfield("message", occ, text.c_str()); }

}  // namespace

namespace fw::display {
void reset_message_windows() { disp_state().message_windows = {}; }
}  // namespace fw::display

extern "C" {

void mbox_keys_save(void) {
  SavedKeys k{};
  for (int i = 0; i < 11; ++i) {
    k.routing[i] = sm_keyoption(kBoxKeys[i], KEY_ROUTING, KEY_EXECUTE);
    k.xlate[i] = sm_keyoption(kBoxKeys[i], KEY_XLATE, kBoxKeys[i]);
  }
  sm_keyoption(KEY_CLWIN, KEY_ROUTING, KEY_RETURN);
  disp_state().message_windows.saved.push_back(k);
}

void mbox_keys_restore(void) {
  if (disp_state().message_windows.saved.empty()) return;
  const SavedKeys k = disp_state().message_windows.saved.back();
  disp_state().message_windows.saved.pop_back();
  for (int i = 0; i < 11; ++i) {
    sm_keyoption(kBoxKeys[i], KEY_ROUTING, k.routing[i]);
    sm_keyoption(kBoxKeys[i], KEY_XLATE, k.xlate[i]);
  }
}

void mline_label_button(fld_record *field, int number) {
  const char *t = fd::catalog(number);
  if (!t) {
    // Without a catalog the buttons keep the message box's own captions.
    t = number == SM_MB_YESLABEL ? "Yes" : number == SM_MB_NOLABEL ? "No" : number == SM_MB_OKLABEL ? "Ok" : nullptr;
  }
  if (!field || !t) return;
  std::string label;
  int mnemonic = -1;
  for (const char *p = t; *p && label.size() < 27; ++p) {
    if (*p == '&' && mnemonic < 0) {
      mnemonic = static_cast<int>(label.size());
      continue;
    }
    label.push_back(*p);
  }
  if (mnemonic >= 0) {
    uint8_t pos = static_cast<uint8_t>(mnemonic);
    ext_edit_set(&field->ext, ED_MNEMONIC, &pos, 1);
  }
  const int want = static_cast<int>(label.size()) + 2;
  if (field->length != want) edit_fld_fset(field, FD_LENG, want);
  // A button's label is centred in its field, one blank either side.
  std::string shown = " " + label;
  sm_putfield(field->elems[0].number, shown.c_str());
}

int mline_open_message_window(int row, int col, int lines, int width, int type) {
  const int system = exe_system_window(1);
  int r = sm_r_window("kmmessage", row, col);
  exe_system_window(system);
  if (r != 0) return r;
  scr_record *s = exe_current_screen();
  if (const char *title = fd::catalog(SM_MESSAGE_TITLE); title && *title)
    ext_edit_set(&s->ext, ED_TITLE, title, static_cast<int>(std::strlen(title)));
  fld_record *ok = field_named("ok"), *cancel = field_named("cancel"), *message = field_named("message");
  if (!ok || !message || (type == 3 && !cancel)) {
    sm_close_screen();
    return -1;
  }
  int cancel_width = -2;
  if (type == 3) {
    mline_label_button(ok, SM_MB_YESLABEL);
    mline_label_button(cancel, SM_MB_NOLABEL);
    cancel_width = cancel->length;
  } else {
    if (cancel) fld_delete(cancel);
    cancel = nullptr;
    mline_label_button(ok, SM_MB_OKLABEL);
  }
  const int screen_lines = fd::term().status_row, screen_cols = fd::term().columns;
  int w = std::max(ok->length + cancel_width + 6, width + 2);
  w = std::min(w, screen_cols);
  // Rows: the frame, the text lines, a blank one, the buttons, the frame;
  // `lines` counts the text lines and three more. A text too long for the
  // display scrolls.
  int visible = std::min(lines, screen_lines - 3);
  const int rows = visible + 1;
  // Grow first so that every field fits while it moves, shrink at the end.
  exe_screen_resize(s, std::max<int>(rows, s->rows), std::max<int>(w, s->cols));
  edit_fld_fset(message, FD_COLM, 2);
  edit_fld_fset(message, FD_LENG, std::max(width - 3, 1));
  edit_fld_fset(message, FD_ASIZE, std::max(visible - 3, 1));
  if (visible < lines) {
    fld_make_scrolling(message, lines - 3, 1, std::max(visible - 6, 1));
    s->sflags |= SF_REDISPLAY;
  }
  edit_fld_fset(ok, FD_LINE, rows - 2);
  if (type != 3) {
    edit_fld_fset(ok, FD_COLM, std::max((w - ok->length) / 2, 0));
    const uint8_t code[2] = {KEY_EXIT >> 8, KEY_EXIT & 0xFF};
    ext_edit_set(&ok->ext, ED_RETURN_KEY, code, 2);
  } else {
    int gap = std::max((w - ok->length - cancel_width) / 3, 0);
    edit_fld_fset(ok, FD_COLM, gap);
    edit_fld_fset(cancel, FD_LINE, rows - 2);
    edit_fld_fset(cancel, FD_COLM, std::max(w - gap - cancel_width, 0));
  }
  exe_screen_resize(s, rows, w);
  scr_rebuild(s);
  sm_gofield(ok->elems[0].number);
  if (type != 2)
    sm_viewport((screen_lines - rows) / 2, (screen_cols - w) / 2, rows, w, 0, 0);
  return 0;
}

int mline_message_window(const char *prefix, const char *text, int row, int col, int type, int type_char) {
  mline_state &m = fd::mline();
  const int screen_lines = fd::term().status_row, screen_cols = fd::term().columns;
  if (row < 0 || col < 0) {
    row = m.status_cursor_row + 1;
    col = m.status_cursor_col;
  }
  const int limit = std::min(screen_cols - 2, 78);
  int first_col = 3, count = 3, widest = 0, result = 0;
  std::vector<std::string> shown;  // the lines as they go into "message"
  std::string first_prefix;
  if (prefix) {
    int r = mline_put_text(prefix, 3, limit, 7, MLINE_LINES);
    if (r & 0x100) result = 1;
    first_prefix = composed(3, r);
    if (type == 1) first_col = std::min((r & 0xFF) + 1, limit - 1);
    else ++count;
    widest = r & 0xFF;
  }
  // Each composed line with whether it ended at a line break of the text.
  std::vector<std::pair<std::string, bool>> body;
  int r = mline_put_text((text && *text) ? text : " ", first_col, limit, 7, MLINE_LINES);
  body.push_back({composed(first_col, r), (r & 0x200) != 0});
  widest = std::max(widest, r & 0xFF);
  while (r & 0x100) {
    r = mline_put_text(nullptr, 3, limit, 7, MLINE_LINES);
    body.push_back({composed(3, r), (r & 0x200) != 0});
    widest = std::max(widest, r & 0xFF);
  }
  count += static_cast<int>(body.size());
  if (row == screen_lines && col == 0) {
    row -= count;
    if (row >= m.status_cursor_row && widest >= m.status_cursor_col) {
      if (m.status_cursor_col + widest > screen_cols || row < 0) row = 0;
      else col = screen_cols - widest;
    }
  }
  if (row < 0) row = 0;
  if (fd::gui() && (type == 1 || type == 3)) {
    // The driver shows it: one buffer, the type part before the lines.
    bool newlines = pi_notify_hook(PI_N_MSGBOX_EXTRA, 0, nullptr) != 0;
    std::string type_part;
    if (type_char == ')' && text) {
      // The parenthesised argument stands just before the text.
      const char *p = text;
      while (p > text - 256 && *(p - 1) != '(' ) --p;
      if (p > text - 256) type_part.assign(p - 1, text);
    } else if (type_char) {
      type_part.assign(1, static_cast<char>(type_char));
    }
    std::string all = type_part;
    if (prefix && type != 1) all += first_prefix + (newlines ? "\n" : " ");
    for (size_t i = 0; i < body.size(); ++i) {
      std::string line = (i == 0 && prefix && type == 1) ? first_prefix + " " + body[i].first : body[i].first;
      while (!line.empty() && line.back() == ' ') line.pop_back();
      all += line;
      if (i + 1 < body.size()) all += (newlines || body[i].second) ? '\n' : ' ';
    }
    mline_box_request q{};
    q.kind = 0;
    q.type_char = type_char;
    q.title = fd::catalog(SM_MESSAGE_TITLE);
    q.text = all.c_str() + type_part.size();
    pi_notify_hook(PI_N_MSGBOX, 0, &q);
    m.busy |= 0x04;
    return result;
  }
  int open = mline_open_message_window(row, col, count, widest, type);
  if (open != 0) return open;
  // The persistent window of sm_mwindow is closed by its caller like any
  // window, so it leaves the key options alone.
  if (type != 2) mbox_keys_save();
  int occ = 1;
  if (prefix && type != 1) put_line(occ++, first_prefix);
  for (size_t i = 0; i < body.size(); ++i) {
    std::string line = body[i].first;
    if (i == 0 && prefix && type == 1) line = first_prefix + std::string(std::max(first_col - 3 - static_cast<int>(first_prefix.size()), 0), ' ') + line;
    put_line(occ++, line);
  }
  m.busy |= 0x04;
  return result;
}

}  // extern "C"
