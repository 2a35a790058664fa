// The plain rules of the driver's dialogs: the file dialog's built-in
// filters and default extension, check-box captions and clicks, and the
// message dialog's layout.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mswin/dialogs/mw_dialogs.h"

namespace {

namespace fm = fw::mswin;

// The list's texts up to the empty one, as the dialog reads them.
std::vector<std::string> texts(const std::string &list) {
  std::vector<std::string> out;
  for (size_t at = 0; at < list.size() && list[at]; at = list.find('\0', at) + 1) out.push_back(list.c_str() + at);
  return out;
}

TEST(DialogRules, BuiltInFiltersByPattern) {
  using V = std::vector<std::string>;
  const struct {
    const char *pattern, *screen_ext;
    V filters;
    const char *extension;
  } cases[] = {
      {"*.txt", "frm", {"Text Files (*.txt)", "*.txt", "All Files (*.*)", "*.*"}, "txt"},
      {"*.TXT", "frm", {"Text Files (*.txt)", "*.TXT", "All Files (*.*)", "*.*"}, "TXT"},
      {"*.*", "frm", {"All Files (*.*)", "*.*"}, ""},
      {"*.frm", "frm", {"Quorvex Screens (*.frm; *.scr)", "*.frm; *.scr", "All Files (*.*)", "*.*"}, "frm"},
      {"*.FRM", ".frm", {"Quorvex Screens (*.FRM; *.scr)", "*.FRM; *.scr", "All Files (*.*)", "*.*"}, "FRM"},
      {"*.scr", "scr", {"Quorvex Screens (*.scr)", "*.scr", "All Files (*.*)", "*.*"}, "scr"},
      {"*.lib", "frm", {"Libraries (*.lib)", "*.lib", "All Files (*.*)", "*.*"}, "lib"},
      {"*.ctl", "frm", {"Control String Files (*.ctl)", "*.ctl", "All Files (*.*)", "*.*"}, "ctl"},
      {"*.vorl", "frm", {"Vorl Files (*.vorl)", "*.vorl", "All Files (*.*)", "*.*"}, "vorl"},
      {"*.log", "frm", {"*.log", "*.log", "All Files (*.*)", "*.*"}, "log"},
      {"*.*x", "frm", {"*.*x", "*.*x", "All Files (*.*)", "*.*"}, ""},
      {"orders", "frm", {"All Files (*.*)", "*.*"}, ""},
      {"", "", {"All Files (*.*)", "*.*"}, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::string list = fm::builtin_filters(c.pattern, c.screen_ext);
    EXPECT_EQ(texts(list), c.filters);
    // The list ends in an empty text: two NULs in a row.
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(list.substr(list.size() - 2), std::string(2, '\0'));
    EXPECT_EQ(fm::default_extension(list, c.pattern), c.extension);
  }
}

TEST(DialogRules, DefaultExtensionComesFromTheListsFirstPattern) {
  using namespace std::string_literals;
  const std::string app = "Reports (*.rwm)\0*.rwm\0All\0*.*\0\0"s;
  EXPECT_EQ(fm::default_extension(app, "*.txt"), "rwm");
  EXPECT_EQ(fm::default_extension(app, "report"), "");  // the pattern names no type
  EXPECT_EQ(fm::default_extension("Any\0*.*\0\0"s, "*.txt"), "");
  EXPECT_EQ(fm::default_extension("Data\0data.*\0\0"s, "*.txt"), "");
  EXPECT_EQ(fm::default_extension(""s, "*.txt"), "");
}

TEST(DialogRules, CheckCaptionsShowLoneAmpersands) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"Read & Write", "Read && Write"}, {"Re&ad", "Re&ad"}, {"Save&", "Save&&"},
      {"&1st", "&&1st"},                 {"&Open", "&Open"}, {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(fm::check_caption(c.in), c.out) << c.in;
  EXPECT_EQ(fm::check_caption(nullptr), "");
}

TEST(DialogRules, CheckClicksToggleAndExcludeWhenAsked) {
  fm::CheckStates s{false, false, 0};
  s = fm::check_click(s, 16, true);
  EXPECT_TRUE(s.first);
  EXPECT_EQ(s.word, 16);
  s = fm::check_click(s, 32, true);  // exclusive: the first goes off
  EXPECT_FALSE(s.first);
  EXPECT_TRUE(s.second);
  EXPECT_EQ(s.word, 32);
  s = fm::check_click(s, 32, true);
  EXPECT_EQ(s.word, 0);
  s = fm::check_click(fm::check_click(s, 32, true), 16, true);  // and the other way: the second goes off
  EXPECT_TRUE(s.first);
  EXPECT_FALSE(s.second);
  EXPECT_EQ(s.word, 16);
  s = fm::check_click(s, 16, true);
  s = fm::check_click(fm::check_click(s, 16, false), 32, false);
  EXPECT_TRUE(s.first && s.second);
  EXPECT_EQ(s.word, 16 | 32);
  s = fm::check_click(s, 7, false);  // not a box: nothing changes
  EXPECT_EQ(s.word, 16 | 32);
}

TEST(DialogRules, MessageLayoutCentresTheButtonRow) {
  // A narrow text with 'OK' and 'Cancel': the row decides the width.
  fm::MsgboxLayout l = fm::msgbox_layout(40, 16, {14, 38}, 0, 0);
  ASSERT_EQ(l.buttons.size(), 2u);
  EXPECT_FALSE(l.has_icon);
  for (const fm::Box &b : l.buttons) {
    EXPECT_EQ(b.cx, 70);
    EXPECT_EQ(b.cy, 28);
  }
  EXPECT_EQ(l.buttons[1].x - (l.buttons[0].x + l.buttons[0].cx), 16);
  EXPECT_EQ(l.buttons[0].x, l.width - (l.buttons[1].x + l.buttons[1].cx));
  EXPECT_EQ(l.text.x, 18);
  EXPECT_EQ(l.height, 70 + 38);  // the minimum height, then the row

  // A wide text: the row sits centred under it; the widest label sets every width.
  l = fm::msgbox_layout(400, 48, {90, 20, 30}, 0, 0);
  ASSERT_EQ(l.buttons.size(), 3u);
  EXPECT_EQ(l.buttons[2].cx, 90);
  const int row_mid = (l.buttons[0].x + l.buttons[2].x + l.buttons[2].cx), text_mid = 2 * l.text.x + l.text.cx;
  EXPECT_LE(std::abs(row_mid - text_mid), 1);
  EXPECT_EQ(l.text.y, (48 + 36 - 48) / 2);
  EXPECT_EQ(l.buttons[0].y, 48 + 36);
  EXPECT_EQ(l.height, 48 + 36 + 38);

  // An icon shifts the text right of it and widens the dialog.
  l = fm::msgbox_layout(100, 16, {30}, 32, 32);
  EXPECT_TRUE(l.has_icon);
  EXPECT_EQ(l.icon.x, 18);
  EXPECT_EQ(l.icon.y, (70 - 32) / 2);
  EXPECT_EQ(l.text.x, 32 + 18 + 18);
  EXPECT_EQ(l.width, 100 + 36 + 32 + 18);
}

TEST(DialogRules, DialogUnitsRoundSizesUp) {
  const fm::Box u = fm::to_dialog_units({18, 35, 70, 28}, 8, 16);
  EXPECT_EQ(u.x, 9);
  EXPECT_EQ(u.y, 17);   // positions truncate
  EXPECT_EQ(u.cx, 35);
  EXPECT_EQ(u.cy, 14);
  const fm::Box odd = fm::to_dialog_units({0, 0, 71, 29}, 6, 13);
  EXPECT_GE(odd.cx * 6, 71 * 4);  // never narrower than measured
  EXPECT_GE(odd.cy * 13, 29 * 8);
  EXPECT_EQ(fm::to_dialog_units({1, 1, 1, 1}, 0, 0).cx, 0);  // no base units: nothing
}

}  // namespace
