// Keys typed on the Windows program, key by key, as the core reads them: each
// row of the driver's two key tables, typed with its modifiers, gives its
// logical key; and every virtual key, under every mix of Shift, Ctrl and
// Alt, reaches the core either as the character Windows makes of it or as a
// logical key, never as a character of a key that makes none.
#include "mswin/tests/driver_start.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "executive/keys.h"
#include "foundation/keys_video.h"
#include "mswin/mw_driver.h"
#include "pi/pi_ops.h"
#include "pi/pi_queue.h"

namespace {

constexpr int kShift = 2, kCtrl = 4, kAlt = 8;
constexpr int pf(int n) { return ((0x60 + n) << 8) | 1; }
constexpr int spf(int n) { return ((0x40 + n) << 8) | 1; }

// A row of a key table: the input (a character, or a virtual key with its
// modifier byte, bit 1 set) and the logical key.
struct Row {
  const char *label;
  int input;  // a character, or (modifiers << 16) | (virtual key << 8)
  int key;
};

// The default table, in its order.
const Row kDefault[] = {
    {"Alt F4", 0x50500, 0x102},         {"Esc", 0x1B, 0x103},
    {"Ctrl E", 0x05, 0x103},            {"Ctrl T", 0x14, 0x104},
    {"F1", 0x17000, 0x105},             {"Ctrl F1", 0x57000, 0x106},
    {"Ctrl H", 0x08, 0x108},            {"Tab", 0x09, 0x109},
    {"Enter", 0x0D, 0x10A},             {"Shift Tab", 0x30900, 0x10B},
    {"Del", 0x12E00, 0x10E},            {"Ins", 0x12D00, 0x10F},
    {"Ctrl P", 0x10, 0x110},            {"Ctrl Del", 0x52E00, 0x111},
    {"Ctrl PgDn", 0x52200, 0x112},      {"PgDn", 0x12200, 0x113},
    {"PgUp", 0x12100, 0x114},           {"ShAlt RtArrow", 0xD2700, 0x116},
    {"ShAlt LfArrow", 0xD2500, 0x117},  {"LfArrow", 0x12500, 0x118},
    {"RtArrow", 0x12700, 0x119},        {"UpArrow", 0x12600, 0x11B},
    {"DnArrow", 0x12800, 0x11A},        {"Ctrl LfArrow", 0x52500, 0x11C},
    {"Ctrl RtArrow", 0x52700, 0x11D},   {"Ctrl PgUP", 0x52100, 0x11E},
    {"Ctrl L", 0x0C, 0x11F},            {"ShCtrl Ins", 0x72D00, 0x120},
    {"ShCtrl Del", 0x72E00, 0x121},     {"Ctrl Z", 0x1A, 0x122},
    {"Ctrl S", 0x13, 0x123},            {"ShCtrl M", 0x74D00, 0x124},
    {"Ctrl G", 0x07, 0x129},            {"Home", 0x12400, 0x12E},
    {"End", 0x12300, 0x12F},            {"Ctrl Home", 0x52400, 0x133},
    {"Ctrl End", 0x52300, 0x134},       {"Ctrl Tab", 0x50900, 0x10D},
    {"ShCtrl Tab", 0x70900, 0x115},     {"ShF8", 0x37700, 0x135},
    {"Ctrl Space", 0x52000, 0x136},     {"Shift UpArrow", 0x32600, 0x138},
    {"Shift DnArrow", 0x32800, 0x137},  {"Shift LfArrow", 0x32500, 0x139},
    {"Shift RtArrow", 0x32700, 0x13A},  {"ShCtrl LfArrow", 0x72500, 0x13B},
    {"ShCtrl RtArrow", 0x72700, 0x13C}, {"Shift Home", 0x32400, 0x13D},
    {"Shift End", 0x32300, 0x13E},      {"Shift PgUp", 0x32100, 0x13F},
    {"Shift PgDn", 0x32200, 0x140},     {"ShCtrl Home", 0x72400, 0x141},
    {"ShCtrl End", 0x72300, 0x142},     {"Ctrl W", 0x17, 0x143},
    {"Ctrl A", 0x01, 0x144},
    {"F2", 0x17100, pf(2)},             {"F3", 0x17200, pf(3)},
    {"F4", 0x17300, pf(4)},             {"F5", 0x17400, pf(5)},
    {"F6", 0x17500, pf(6)},             {"F7", 0x17600, pf(7)},
    {"F8", 0x17700, pf(8)},             {"F9", 0x17800, pf(9)},
    {"F10", 0x17900, pf(10)},           {"F11", 0x17A00, pf(11)},
    {"F12", 0x17B00, pf(12)},
    {"ShF1", 0x37000, spf(1)},          {"ShF2", 0x37100, spf(2)},
    {"ShF3", 0x37200, spf(3)},          {"ShF4", 0x37300, spf(4)},
    {"ShF5", 0x37400, spf(5)},          {"ShF6", 0x37500, spf(6)},
    {"ShF7", 0x37600, spf(7)},          {"ShF9", 0x37800, spf(9)},
    {"ShF10", 0x37900, spf(10)},        {"ShF11", 0x37A00, spf(11)},
    {"ShF12", 0x37B00, spf(12)},
};

const Row kSecond[] = {
    {"Tab", 0x09, 0x12B}, {"Enter", 0x0D, 0x12C}, {"Shift Tab", 0x30900, 0x109}, {"Ctrl Enter", 0x0A, 0x10A}};

// How a row's input is typed: a virtual key with modifiers.
struct Typed {
  int vk = 0, modifiers = 0;
};
Typed typed(const Row &r) {
  if (r.input > 0xFF) return {(r.input >> 8) & 0xFF, (r.input >> 16) & ~1};
  switch (r.input) {
    case 0x1B: return {VK_ESCAPE, 0};
    case 0x09: return {VK_TAB, 0};
    case 0x0D: return {VK_RETURN, 0};
    case 0x0A: return {VK_RETURN, kCtrl};
    default: return {r.input + 0x40, kCtrl};  // Ctrl with the letter
  }
}

std::string name_of(int vk, int modifiers) {
  char text[48];
  std::snprintf(text, sizeof text, "%s%s%svk 0x%02X", modifiers & kShift ? "Shift+" : "",
                modifiers & kCtrl ? "Ctrl+" : "", modifiers & kAlt ? "Alt+" : "", vk);
  return text;
}

class MwKeyTable : public mwtest::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    ASSERT_TRUE(start(mwtest::refusing_driver));
    ASSERT_TRUE(open_base(true));  // no key file: the driver's tables
    // As in a plain field: the input loop keeps the auxiliary tables off
    // until its widget asks for one.
    aux_tables(false);
    // The keys the core carries out at once are read as keys here.
    for (int key : kImmediate) {
      routing_.push_back(key_routing(key));
      sm_keyoption(key, KEY_ROUTING, KEY_RETURN);
    }
    SetForegroundWindow(frame());
    SetFocus(frame());
    steps();
    pi_queue_clear();
  }
  void TearDown() override {
    for (size_t i = 0; i < routing_.size(); ++i) sm_keyoption(kImmediate[i], KEY_ROUTING, routing_[i]);
    fw::keys_video::reset();
    ScreenTest::TearDown();
  }
  static constexpr int kImmediate[] = {KEY_INS, KEY_LP, KEY_REFR, KEY_SFTS, KEY_DBUG, KEY_ADDM};
  std::vector<int> routing_;
  // Turns the "wordwrap" and "optionmenu" tables on or off.
  static void aux_tables(bool on) {
    for (key_xlate_table *t = key_tables(); t; t = t->next)
      if (t->name) t->flags = on ? t->flags | KEY_TABLE_ACTIVE : t->flags & ~KEY_TABLE_ACTIVE;
  }
  static void steps() {
    while (mw_event_step(0)) {
    }
  }
  static void press(int vk, int modifiers) {
    std::vector<INPUT> in;
    auto add = [&in](int key, bool up) {
      INPUT i{};
      i.type = INPUT_KEYBOARD;
      i.ki.wVk = static_cast<WORD>(key);
      i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
      in.push_back(i);
    };
    const int mods[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    for (int b = 0; b < 3; ++b)
      if (modifiers & (kShift << b)) add(mods[b], false);
    add(vk, false);
    add(vk, true);
    for (int b = 2; b >= 0; --b)
      if (modifiers & (kShift << b)) add(mods[b], true);
    SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  }
  // The keys the core reads for one key typed: the loop is stepped, then a
  // marker (F12, PF12) follows what the key queued, and the core's reads up
  // to the marker are the key's.
  static std::vector<int> keys_of(int vk, int modifiers, bool *complete) {
    press(vk, modifiers);
    steps();
    // F12 marks the end, F11 when F12 is the key.
    const int marker_vk = vk == VK_F12 && modifiers == 0 ? VK_F11 : VK_F12;
    const int marker[] = {0, marker_vk, 1};
    pi_queue_push_keys(marker, 3);
    std::vector<int> keys;
    *complete = false;
    for (int i = 0; i < 8; ++i) {
      const int k = sm_getkey();
      if (k == pf(marker_vk - VK_F1 + 1)) {
        *complete = true;
        break;
      }
      keys.push_back(k);
    }
    return keys;
  }
  // The character Windows makes of the key with these modifiers (0: none).
  static int character_of(int vk, int modifiers) {
    BYTE state[256] = {};
    if (modifiers & kShift) state[VK_SHIFT] = state[VK_LSHIFT] = 0x80;
    if (modifiers & kCtrl) state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
    if (modifiers & kAlt) state[VK_MENU] = state[VK_LMENU] = 0x80;
    WCHAR out[4] = {};
    const int n = ToUnicode(static_cast<UINT>(vk), MapVirtualKeyA(static_cast<UINT>(vk), MAPVK_VK_TO_VSC), state, out,
                            4, 0);
    return n == 1 ? out[0] : 0;
  }
};

TEST_F(MwKeyTable, TheDriversTablesHoldTheRowsInTheirOrder) {
  pi_key_table_data d{};
  ASSERT_EQ(mw_key_tables(PI_OP_KEY_TABLE, &d), 77);
  ASSERT_EQ(sizeof kDefault / sizeof kDefault[0], 77u);
  for (size_t i = 0; i < 77; ++i) {
    SCOPED_TRACE(kDefault[i].label);
    const pi_key_row &r = d.rows[i];
    EXPECT_EQ(r.input[0] | r.input[1] << 8 | r.input[2] << 16, kDefault[i].input);
    EXPECT_EQ(r.key, kDefault[i].key);
  }
  ASSERT_EQ(mw_key_tables(PI_OP_KEY_TABLE2, &d), 4);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(kSecond[i].label);
    EXPECT_EQ(d.rows[i].input[0] | d.rows[i].input[1] << 8 | d.rows[i].input[2] << 16, kSecond[i].input);
    EXPECT_EQ(d.rows[i].key, kSecond[i].key);
  }
}

// Each row of the default table typed on the keyboard reads as its key.
TEST_F(MwKeyTable, EveryRowTypedReadsAsItsLogicalKey) {
  for (const Row &r : kDefault) {
    const Typed t = typed(r);
    // A mouse button's code with Ctrl ("Alt F4" as the table has it) is
    // typed on no keyboard.
    if (t.vk == 0x05) continue;
    SCOPED_TRACE(std::string(r.label) + " as " + name_of(t.vk, t.modifiers));
    bool complete = false;
    const std::vector<int> keys = keys_of(t.vk, t.modifiers, &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(keys, std::vector<int>{r.key});
  }
  // Backspace is Ctrl H's character.
  bool complete = false;
  EXPECT_EQ(keys_of(VK_BACK, 0, &complete), std::vector<int>{0x108});
  // In a word-wrapped text the second table goes first.
  aux_tables(true);
  for (const Row &r : kSecond) {
    const Typed t = typed(r);
    SCOPED_TRACE(std::string(r.label) + " as " + name_of(t.vk, t.modifiers));
    EXPECT_EQ(keys_of(t.vk, t.modifiers, &complete), std::vector<int>{r.key});
    EXPECT_TRUE(complete);
  }
  aux_tables(false);
}

// A NUL character (a packet without its character, Ctrl+@ on some
// keyboards) reaches the core as nothing, and the key after it whole.
TEST_F(MwKeyTable, ANulCharacterIsDroppedAndTheNextKeyReadsWhole) {
  ASSERT_TRUE(PostMessageA(frame(), WM_CHAR, 0, 1));
  bool complete = false;
  EXPECT_EQ(keys_of(VK_UP, 0, &complete), std::vector<int>{0x11B});
  EXPECT_TRUE(complete);
  INPUT packet[2] = {};
  for (INPUT &i : packet) {
    i.type = INPUT_KEYBOARD;
    i.ki.dwFlags = KEYEVENTF_UNICODE;
  }
  packet[1].ki.dwFlags |= KEYEVENTF_KEYUP;
  SendInput(2, packet, sizeof(INPUT));
  EXPECT_EQ(keys_of(VK_F2, 0, &complete), std::vector<int>{pf(2)});
  EXPECT_TRUE(complete);
}

// Every virtual key under every mix of modifiers: a key that makes no
// character never reads as one; a key that makes a printable character
// without Ctrl and Alt reads as that character.
TEST_F(MwKeyTable, NoKeyWithoutACharacterReachesTheCoreAsOne) {
  int checked = 0;
  for (int vk = 0x03; vk <= 0xFE; ++vk) {
    // Mouse buttons, and the modifiers themselves, are not typed alone.
    // A packet carries a character, not a key.
    if (vk == 0x04 || vk == 0x05 || vk == 0x06 || vk == VK_PACKET) continue;
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || (vk >= VK_LSHIFT && vk <= VK_RMENU)) continue;
    for (int modifiers = 0; modifiers <= (kShift | kCtrl | kAlt); modifiers += 2) {
      const bool alt_only = (modifiers & kAlt) && !(modifiers & kCtrl);
      // Alt+Space opens the frame's system menu, Alt+F4 closes the frame:
      // both are the frame's, checked on their own.
      if (alt_only && (vk == VK_SPACE || vk == VK_F4)) continue;
      SCOPED_TRACE(name_of(vk, modifiers));
      const int c = character_of(vk, modifiers);
      bool complete = false;
      const std::vector<int> keys = keys_of(vk, modifiers, &complete);
      ASSERT_TRUE(complete) << "the marker was not read";
      ++checked;
      if (c == 0) {
        for (int k : keys) EXPECT_GE(k, 0x100) << "read as the character " << k;
      } else if (c >= 0x20 && !(modifiers & (kCtrl | kAlt))) {
        EXPECT_EQ(keys, std::vector<int>{c});
      }
    }
  }
  EXPECT_GT(checked, 1500);
}

}  // namespace
