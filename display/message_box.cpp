// Character display: the message box with its button sets, and the yes/no
// question on the status line.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "display/zoom.h"
#include "display/display.h"
#include "display/display_state.h"
#include "display/message_box.h"
#include "display/message_line.h"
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

namespace fd = fw::display;

namespace {

enum { SM_YES = 32838, SM_NO = 32839 };

struct ButtonCaption {
  int message;
  const char *builtin;
};
// Indexed by button code.
constexpr ButtonCaption kCaptions[12] = {
    {0, ""},          {33035, "Ok"},     {33036, "Cancel"}, {33041, "Abort"},
    {33039, "Retry"}, {33040, "Ignore"}, {33037, "Yes"},    {33038, "No"},
    {33042, "Help"},  {33047, "Yes to all"}, {33073, "OK to all"}, {33074, "No to all"}};

// Buttons of the sets, left to right, 0-terminated.
constexpr int kSets[15][6] = {
    {1, 0},          {1, 2, 0},       {3, 4, 5, 0},    {6, 7, 2, 0},    {6, 7, 0},
    {4, 2, 0},       {6, 9, 7, 2, 0}, {1, 10, 0},      {1, 8, 0},       {1, 2, 8, 0},
    {3, 4, 5, 8, 0}, {6, 7, 2, 8, 0}, {6, 7, 8, 0},    {4, 2, 8, 0},    {6, 9, 7, 11, 2, 0}};

struct Entry {
  int code;
  std::string caption;
};

// The entries of a button set, left to right, captions from the catalog.
int mbox_build_buttons(int set, std::vector<Entry> &entries) {
  entries.clear();
  for (const int *b = kSets[set]; *b; ++b) {
    const char *t = fd::catalog(kCaptions[*b].message);
    entries.push_back({*b, t ? t : kCaptions[*b].builtin});
  }
  return static_cast<int>(entries.size());
}

bool set_has(const std::vector<Entry> &e, int code) {
  return std::any_of(e.begin(), e.end(), [&](const Entry &x) { return x.code == code; });
}

// The answer to a closing key: Cancel, else OK, else No; 0 when the set has
// none of them.
int closing_answer(const std::vector<Entry> &e) {
  for (int code : {SM_IDCANCEL, SM_IDOK, SM_IDNO})
    if (set_has(e, code)) return code;
  return 0;
}

// The limit of the text lines: screen columns - 2, at most 78 under a driver.
int text_limit() {
  int limit = fd::term().columns - 2;
  return fd::gui() ? std::min(limit, 78) : limit;
}

// Lays the text line by line from column 3 to the limit; the number of
// lines, and in *width the widest end column.
int mbox_measure(const char *text, int *width) {
  const int limit = text_limit();
  int r = mline_put_text(*text ? text : " ", 3, limit, 7, MLINE_LINES);
  int lines = 1;
  *width = std::max(3, r & 0xFF);
  while (r & 0x100) {
    r = mline_put_text(nullptr, 3, limit, 7, MLINE_LINES);
    *width = std::max(*width, r & 0xFF);
    ++lines;
  }
  return lines;
}

// The text for a driver: each line as composed from column 3, ended by a
// newline where the text broke the line or the driver wants newlines, else
// a blank; the last separator ends the text.
std::string mbox_gui_text(const char *text, int lines, int width, bool newlines) {
  std::string out;
  out.reserve(static_cast<size_t>(std::max(width - 2, 1)) * static_cast<size_t>(lines));
  int r = mline_put_text(*text ? text : " ", 3, text_limit(), 7, MLINE_LINES);
  while (true) {
    int end = r & 0xFF;
    out.append(fd::comp_chars() + 3, std::max(end - 3, 0));
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!(r & 0x100)) break;
    out.push_back((newlines || (r & 0x200)) ? '\n' : ' ');
    r = mline_put_text(nullptr, 3, text_limit(), 7, MLINE_LINES);
  }
  return out;
}

// Writes the lines into the occurrences of "message".
void mbox_fill_text(const char *text, int lines, int width) {
  if (width <= 3) return;
  int r = mline_put_text(*text ? text : " ", 3, width, 7, MLINE_LINES);
  for (int i = 1; i <= lines; ++i) {
    std::string line(fd::comp_chars() + 3, static_cast<size_t>(std::max((r & 0xFF) - 3, 0)));
    sm_i_putfield("message", i, line.c_str());
    if (!(r & 0x100)) break;
    r = mline_put_text(nullptr, 3, width, 7, MLINE_LINES);
  }
}

char letter_of(int number, char fallback) {
  const char *t = fd::catalog(number);
  return (t && *t) ? *t : fallback;
}

// The box title: the icon's word, then the caller's title, framed by blanks.
std::string mbox_title(const char *title, int icon) {
  static const int kIconWords[5] = {0, 33043, 33044, 33045, 33046};
  std::string t = " ";
  int i = icon >> 4;
  if (i >= 1 && i <= 4)
    if (const char *w = fd::catalog(kIconWords[i])) t += std::string(w).substr(0, 254);
  if (t.size() > 1) t += " ";
  t += title;
  if (t.size() > 255) t.resize(255);
  if (t.size() > 1 && t.size() < 255) t += " ";
  return t;
}

std::string without_amp(const std::string &c, int *mnemonic) {
  std::string out;
  *mnemonic = -1;
  for (char ch : c) {
    if (ch == '&' && *mnemonic < 0) {
      *mnemonic = static_cast<int>(out.size());
      continue;
    }
    out.push_back(ch);
  }
  return out;
}

// Puts a present button at (row, *col): its length, caption, mnemonic
// (edit 56) and the code pushing it returns (edit 39); *col moves past it.
void mbox_place_button(fld_record *b, const Entry &entry, int *col, int gap, int row, int width) {
  int mnemonic = -1;
  const std::string label = without_amp(entry.caption, &mnemonic);
  const int len = static_cast<int>(label.size()) + 2;
  edit_fld_fset(b, FD_LENG, len);
  edit_fld_fset(b, FD_LINE, row);
  edit_fld_fset(b, FD_COLM, std::min(*col, std::max(width - len, 0)));
  uint8_t pos = static_cast<uint8_t>(std::max(mnemonic, 0));
  ext_edit_set(&b->ext, ED_MNEMONIC, &pos, 1);
  const uint8_t code[2] = {static_cast<uint8_t>(entry.code >> 8), static_cast<uint8_t>(entry.code)};
  ext_edit_set(&b->ext, 39, code, 2);
  sm_putfield(b->elems[0].number, (" " + label).c_str());
  *col += gap + len;
}

// Opens "kmmsgbox" and lays it out: the title, the buttons on the last row
// but one, the text field above them; centred, cursor on the default button.
int mbox_open(const char *title, int lines, int w0, int default_index, int icon,
              const std::vector<Entry> &entries) {
  // The box stands over a zoom window when one is open.
  zoom_reenter();
  const int system = exe_system_window(1);
  int r = sm_r_window("kmmsgbox", 0, 0);
  exe_system_window(system);
  if (r != 0) {
    zoom_leave_to_form();
    return r;
  }
  mbox_keys_save();
  scr_record *s = exe_current_screen();
  std::string t = mbox_title(title, icon);
  ext_edit_set(&s->ext, 36, t.data(), static_cast<int>(t.size()));
  int title_width = static_cast<int>(t.size());
  if (s->sflags2 & 0x80) title_width += (s->sflags2 & 0x10) ? 5 : 2;
  fld_record *buttons[5];
  for (int i = 0; i < 5; ++i) buttons[i] = edit_field_by_name(("button" + std::to_string(i + 1)).c_str(), s);
  fld_record *message = edit_field_by_name("message", s);
  if (!message || std::find(buttons, buttons + 5, nullptr) != buttons + 5) {
    sm_close_screen();
    mbox_keys_restore();
    zoom_leave_to_form();
    return -1;
  }
  const int count = std::min(static_cast<int>(entries.size()), 5);
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    int m;
    sum += static_cast<int>(without_amp(entries[i].caption, &m).size()) + 2;
  }
  if (default_index >= count) default_index = 0;
  const int screen_lines = fd::term().status_row, screen_cols = fd::term().columns;
  int width = std::min(std::max({w0, sum + count + 5, title_width}), screen_cols);
  int height = std::min(lines + 5, screen_lines);
  // Grow first so that every field fits while it moves; the final size
  // is set once they are laid out.
  exe_screen_resize(s, std::max<int>(height, s->rows), std::max<int>(width, s->cols));
  int gap = std::max((width - sum - 4) / (count + 1), 1);
  int col = gap + 2;
  for (int i = 0; i < 5; ++i) {
    if (i < count) mbox_place_button(buttons[i], entries[i], &col, gap, height - 2, width);
    else fld_delete(buttons[i]);
  }
  edit_fld_fset(message, FD_LINE, 2);
  edit_fld_fset(message, FD_COLM, 2);
  edit_fld_fset(message, FD_LENG, std::max(w0 - 4, 1));
  edit_fld_fset(message, FD_ASIZE, std::max(height - 5, 1));
  if (screen_lines < lines + 5) {
    fld_make_scrolling(message, lines, 1, std::max(height - 6, 1));
    s->sflags |= SF_REDISPLAY;
  }
  exe_screen_resize(s, height, width);
  scr_rebuild(s);
  // Buttons after a deleted one keep their numbers: look the default up again.
  if (fld_record *d = edit_field_by_name(("button" + std::to_string(default_index + 1)).c_str(), s))
    sm_gofield(d->elems[0].number);
  sm_viewport((screen_lines - height) / 2, (screen_cols - width) / 2, height, width, 0, 0);
  s->sflags |= SF_CHANGED_WHOLE;
  return 0;
}

// The question stands on the status line: with the cursor on, on a terminal
// without a status line of its own, and room after the question, the cursor
// waits just after it; otherwise it is off.
void mbox_query_cursor(scr_record *s, int end) {
  mline_state &m = fd::mline();
  if (fd::state().cursor_wanted && !fd::term().own_status_line && end < fd::term().columns - 1) {
    s->cursor_row = 255;
    s->sflags &= ~0x800u;
    m.status_cursor_row = fd::term().status_row;
    m.status_cursor_col = end + 1;
    fd::state().phys_col = end + 1;
  } else {
    s->sflags |= 0x800u;
  }
}

}  // namespace

extern "C" {

int sm_message_box(const char *text, const char *title, int style, const char *extra) {
  if (!text) text = "";
  if (!title) title = "";
  int set = style & 0x0F;
  if (set > 14) set = 0;
  std::vector<Entry> entries;
  mbox_build_buttons(set, entries);
  int def = (style & 0x0700) >> 8;
  if (def >= 5 || def >= static_cast<int>(entries.size()) || entries[def].code == SM_IDHELP) def = 0;
  mline_state &m = fd::mline();
  if (m.quiet) return entries[def].code;
  int saved_busy = m.busy;
  m.busy = 20;
  if (text[0] == '%' && text[1] == 'B') {
    fd::state().bell_pending = true;
    text += 2;
  }
  int width = 0;
  const int lines = mbox_measure(text, &width);
  int code = 0;
  bool waiting = false;
  std::vector<std::pair<char, int>> mnemonics;
  if (fd::gui()) {
    mline_box_request q{};
    q.kind = 1;
    q.title = title;
    q.extra = extra;
    q.style = style;
    q.default_index = def;
    q.modal = (style & 0x1000) ? 1 : 0;
    q.icon = style & 0x70;
    bool newlines = pi_notify_hook(PI_N_MSGBOX_EXTRA, 0, nullptr) != 0;
    std::string body = mbox_gui_text(text, lines, width, newlines);
    q.text = body.c_str();
    for (size_t i = 0; i < entries.size() && i < 5; ++i) {
      const std::string &c = entries[i].caption;
      size_t amp = c.find('&');
      q.buttons[i].present = 1;
      q.buttons[i].key = '0' + entries[i].code;
      q.buttons[i].mnemonic = amp == std::string::npos ? 0 : static_cast<int>(amp + 1);
      q.buttons[i].caption = sm_strdup(c.c_str());
      if (amp != std::string::npos && amp + 1 < c.size())
        mnemonics.push_back({static_cast<char>(std::tolower(static_cast<unsigned char>(c[amp + 1]))), entries[i].code});
    }
    waiting = m.status != 0 || m.busy_indicator;
    code = pi_notify_hook(PI_N_MSGBOX, 0, &q);
    for (auto &b : q.buttons) sm_ffree(b.caption);
    if (code != 0) {
      m.busy = saved_busy;
      return code;
    }
  } else {
    int r = mbox_open(title, lines, width + 1, def, style & 0x70, entries);
    if (r != 0) {
      m.busy = saved_busy;
      return r;
    }
    mbox_fill_text(text, lines, width);
  }
  while (code == 0) {
    int k = fd::gui() ? sm_getkey() : sm_input(0);
    if (fd::gui()) {
      int lower = (k > 0 && k < 256) ? std::tolower(k) : -1;
      for (auto &mn : mnemonics)
        if (mn.first == lower) k = mn.second;
      if (k >= 49 && k <= 59) k -= 48;
    }
    if (k >= 1 && k <= 11) {
      code = k;
    } else if (k == KEY_EXIT || k == KEY_CLWIN || k == KEY_LEAVE || k < 0) {
      code = closing_answer(entries);
      if (!code) {
        if (k < 0) code = entries[def].code;  // no more input: the default
        else sm_bel();
      }
    }
  }
  if (fd::gui()) {
    if (waiting) sm_delay_cursor(2);
    pi_notify_hook(PI_N_MSGBOX_CLOSE, 0, nullptr);
  } else {
    sm_close_screen();
    mbox_keys_restore();
    zoom_leave_to_form();
  }
  m.busy = saved_busy;
  return code;
}

int sm_query_msg(const char *text) {
  mline_state &m = fd::mline();
  const bool waiting = m.status != 0 || m.busy_indicator;
  m.busy = 2;
  const char *p = text ? text : "";
  int row = fd::term().status_row, col = 0;
  int attr = fd::option(fd::OPT_QMSGATT);
  bool window = mline_place_message(&p, 0, fd::term().columns, attr, &row, &col, 0) == 1 || fd::gui();
  int saved_redisplay = 1;
  scr_record *s = fd::top_window();
  bool was_off = false;
  int saved_row = 0;
  int old_mous = 0;
  if (window && mline_message_window(nullptr, p, row, col, 3, 'q') == 0) {
    old_mous = sm_keyoption(KEY_MOUS, KEY_ROUTING, KEY_EXECUTE);
  } else {
    window = false;
    saved_redisplay = mline_status_enable(0);
    int end = mline_put_text(p, 0, fd::term().columns, attr, 1) & 0xFF;
    if (fd::state().cursor_resync) {
      fd::state().cursor_resync = false;
      fd::state().phys_row = -1;
    }
    mline_flush_span(0, fd::term().columns);
    if (s) {
      was_off = (s->sflags & 0x800u) != 0;
      saved_row = s->cursor_row;
      disp_place_cursor(s);
      mbox_query_cursor(s, end);
    }
  }
  sm_flush();
  char yes = letter_of(SM_YES, 'y'), no = letter_of(SM_NO, 'n');
  int answer = 0;
  while (!answer) {
    int k = (window && !fd::gui()) ? sm_input(0) : sm_getkey();
    if (k > 0 && k < 256 && std::tolower(k) == std::tolower(static_cast<unsigned char>(yes))) answer = 'y';
    else if (k == KEY_XMIT) answer = 'y';
    else if (k > 0 && k < 256 && std::tolower(k) == std::tolower(static_cast<unsigned char>(no))) answer = 'n';
    // ABORT cancels the question: it must never be taken as consent.
    else if (k == KEY_EXIT || k == KEY_LEAVE || k == KEY_CLWIN || k == KEY_ABORT || k < 0) answer = 'n';
  }
  m.busy = 0;
  if (fd::gui()) {
    if (waiting) sm_delay_cursor(2);
    pi_notify_hook(PI_N_MSGBOX_CLOSE, 0, nullptr);
  } else if (window) {
    sm_close_screen();
    mbox_keys_restore();
    zoom_leave_to_form();
  } else {
    if (s && s == fd::top_window()) {
      s->cursor_row = static_cast<uint8_t>(saved_row);
      s->sflags &= ~0x800u;
      if (was_off) s->sflags |= 0x800u;
    }
    m.status_cursor_row = m.status_cursor_col = 0;
    mline_status_enable(saved_redisplay);
    mline_force_status();
  }
  if (window) sm_keyoption(KEY_MOUS, KEY_ROUTING, old_mous);
  return answer;
}

}  // extern "C"
