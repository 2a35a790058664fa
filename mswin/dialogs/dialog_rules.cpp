// The plain rules of the driver's dialogs: built-in file filters, the
// default extension, check-box captions and clicks, the message dialog's
// layout.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "mswin/dialogs/mw_dialogs.h"

namespace fw::mswin {

namespace {

// Compares without regard to letter case. The casts to unsigned char matter because tolower is
// undefined for a negative char, which bytes above 0x7F can be.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// One filter entry is two NUL-terminated texts in a row. The extra NUL that closes the whole list
// is not added here but once, by builtin_filters.
void add_pair(std::string &list, std::string_view description, std::string_view pattern) {
  list.append(description).push_back('\0');
  list.append(pattern).push_back('\0');
}

struct Known {
  const char *pattern, *description;
};
constexpr Known kKnown[] = {
    {"*.dic", "Repositories (*.dic)"},   {"*.lib", "Libraries (*.lib)"},
    {"*.vorl", "Vorl Files (*.vorl)"},   {"*.mnu", "Menu Files (*.mnu)"},
    {"*.java", "Java Files (*.java)"},   {"*.txt", "Text Files (*.txt)"},
    {"*.ctl", "Control String Files (*.ctl)"},
};

}  // namespace

// Adds at most one pair for the pattern, then the all-files pair, so the pattern's own entry comes
// first and is the one preselected. Pattern "*.frm" with screen extension ".frm" gives "Quorvex
// Screens (*.frm; *.scr)"; "*.*", a plain file name or null gives the all-files pair alone.
std::string builtin_filters(const char *pattern, const char *screen_extension) {
  std::string list;
  const std::string_view p = pattern ? pattern : "";
  std::string_view ext = screen_extension ? screen_extension : "";
  if (!ext.empty() && ext.front() == '.') ext.remove_prefix(1);
  const std::string screens = "*." + std::string(ext);
  if (!ext.empty() && same_text(p, screens)) {
    std::string shown(p);
    if (!same_text(p, "*.scr")) shown += "; *.scr";
    add_pair(list, "Quorvex Screens (" + shown + ")", shown);
  } else if (auto k = std::find_if(std::begin(kKnown), std::end(kKnown),
                                   [&](const Known &e) { return same_text(p, e.pattern); });
             k != std::end(kKnown)) {
    // The caller's spelling of the pattern is used, not the table's, so its letter case survives.
    add_pair(list, k->description, p);
  } else if (p.size() > 2 && p.substr(0, 2) == "*." && p != "*.*") {
    add_pair(list, p, p);
  }
  add_pair(list, "All Files (*.*)", "*.*");
  // Together with the NUL of the last pair this makes the double NUL that ends the list. The
  // string holds embedded NULs, so it must be handled by its size, not as a C string.
  list.push_back('\0');
  return list;
}

std::string default_extension(const std::string &filters, const char *pattern) {
  if (!pattern || std::strncmp(pattern, "*.", 2) != 0) return "";
  // The first pattern is the list's second text.
  const size_t first_end = filters.find('\0');
  // No NUL, or nothing behind the first one, means there is no second text to read.
  if (first_end == std::string::npos || first_end + 1 >= filters.size()) return "";
  const char *first = filters.c_str() + first_end + 1;
  if (std::strncmp(first, "*.", 2) != 0) return "";
  std::string rest(first + 2);
  // "*.*" names no extension. For "*.frm; *.scr" the rest is "frm; *.scr", cut below to "frm".
  if (rest.empty() || rest.front() == '*') return "";
  // A list of patterns gives the first one's extension only.
  rest.erase(std::min(rest.find_first_of("; "), rest.size()));
  return rest;
}

std::string check_caption(const char *caption) {
  std::string out;
  if (!caption) return out;
  for (const char *c = caption; *c; ++c) {
    out.push_back(*c);
    // An ampersand before a letter stays a mnemonic, as in "&Read"; any other is doubled so that
    // the button shows it. "A & B" becomes "A && B", and one at the very end is doubled too, since
    // the NUL is no letter.
    if (*c == '&' && !std::isalpha(static_cast<unsigned char>(c[1]))) out.push_back('&');
  }
  return out;
}

CheckStates check_click(CheckStates now, int id, bool exclusive) {
  if (id == 16) {
    now.first = !now.first;
    // Only ticking clears the other box; unticking leaves it alone, so both can be off. With the
    // first box on, an exclusive click on 32 gives second on, first off, word 32.
    if (exclusive && now.first) now.second = false;
  } else if (id == 32) {
    now.second = !now.second;
    if (exclusive && now.second) now.first = false;
  }
  // Both ticked (not exclusive) report both, as the character box does.
  now.word = (now.first ? 16 : 0) | (now.second ? 32 : 0);
  return now;
}

MsgboxLayout msgbox_layout(int text_cx, int text_cy, const std::vector<int> &label_widths, int icon_cx,
                           int icon_cy) {
  MsgboxLayout l{};
  int widest = kMsgMinButton;
  for (int w : label_widths) widest = std::max(widest, w);
  const int count = static_cast<int>(label_widths.size());
  // There is one gap fewer than there are buttons: three buttons take three widths and two gaps.
  // Each button gets the widest label's width, and never less than the minimum.
  const int buttons_cx = count > 0 ? (widest + kMsgButtonGap) * count - kMsgButtonGap : 0;
  const int content = std::max(text_cx, buttons_cx);
  int left = 0, right = content + kMsgExtra;
  int bottom = std::max(text_cy + kMsgExtra, static_cast<int>(kMsgMinHeight));
  l.has_icon = icon_cx > 0 && icon_cy > 0;
  if (l.has_icon) {
    l.icon = {kMsgMargin, (bottom - icon_cy) / 2, icon_cx, icon_cy};
    // Both edges move by the same amount, so the icon's column is added beside the text without
    // narrowing it.
    left += icon_cx + kMsgMargin;
    right += icon_cx + kMsgMargin;
  }
  l.text = {left + kMsgMargin, (bottom - text_cy) / 2, text_cx, text_cy};
  // The row is centred in the full width, icon column included.
  int x = (right - buttons_cx) / 2;
  for (int i = 0; i < count; ++i, x += widest + kMsgButtonGap)
    l.buttons.push_back({x, bottom, widest, kMsgButtonHeight});
  // The height grows only now: icon and text are centred in the area above the buttons, whose top
  // is the old bottom.
  if (count > 0) bottom += kMsgButtonRow;
  l.width = right;
  l.height = bottom;
  return l;
}

// Positions round down and sizes round up, so that a control is not cut short. With bx 8 and by
// 16, a width of 101 pixels becomes (8 + 404 - 1) / 8 = 51 units and a height of 33 becomes 17.
Box to_dialog_units(const Box &p, int bx, int by) {
  if (bx <= 0 || by <= 0) return {};
  return {p.x * 4 / bx, p.y * 8 / by, (bx + p.cx * 4 - 1) / bx, (by + p.cy * 8 - 1) / by};
}

}  // namespace fw::mswin
