// Key names both ways, the two modifier forms and key-top labels.
#include <gtest/gtest.h>

#include <string>

#include "executive/key_names.h"
#include "foundation/foundation_state.h"
#include "foundation/keys_video.h"
#include "fw_test_paths.h"

namespace {

// Checks that key names and codes convert both ways, that modifiers move between their two forms,
// and that key labels fall back to names. In the joined form a modifier is part of the key code
// itself, as in SPF3; in the split form it is a separate bit on the base key. Name parsing and
// printing use the joined form where one exists. Only the label tests need a key file loaded.
constexpr int kXmit = 260;
constexpr int kPf3 = 0x6301, kSpf3 = 0x4301;

TEST(KeyNames, TextsGiveTheirCodes) {
  // Case does not matter and text after a complete name is ignored. PF numbers step by 256 from
  // 0x6001, so PF3 is 0x6301, and PF32 is refused. ALTX is 16643 + 23 * 256 = 22531.
  struct Case {
    const char *text;
    int code;
  } cases[] = {
      {"Ctrl-A", 1},          {"CTRL+a", 1},          {"ctrl&a", 1},        {"Shift-a", 'A'},
      {"Shift-A", 'A'},       {"Alt-x", 16643 + ('X' - 'A') * 256},     {"ALTX", 22531},
      {"altx", 22531},        {"shift-pf3", kSpf3},   {"PF3", kPf3},        {"SPF3", kSpf3},
      {"PF31", 0x6001 + 31 * 256},                    {"PF32", -1},         {"APP64", -1},
      {"APP0", 24578},        {"APP1", 24834},        {"APP63", 24322},     {"SFT1", 24837},
      {"PF", -1},             {"XMIT", kXmit},        {"xmit", kXmit},      {"SLALL", 324},
      {"MDBL", 305},          {"AUTO", 32767},        {"ALSYS", 2109},      {"ABORT", 4097},
      {"x", 'x'},             {"x rest", 'x'},        {"XMIT and more", kXmit},
      {"Ctrl-TAB", 1024 | 265},                       {"Alt-PF1", 0x6101 | 128},
      {"nope", -1},           {"", -1},               {"Ctrl-", -1},        {"Meta-x", -1},
      {"PI_KEY_GOTO_FIELD", 0x1023},                  {"pi_key_overwrite_packet", 0x102B},
      {"PI_KEY_APP_FOCUS,x", 0x1031},                 {"PI_KEY", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(sm_key_integer(c.text), c.code) << c.text;
  EXPECT_EQ(sm_key_integer(nullptr), -1);
  // The cursor form stops right after the name.
  const char *p = "PF12,XMIT";
  // The pointer is moved past the name only, so a caller can go on through a comma-separated list.
  EXPECT_EQ(key_name_parse(&p), 0x6001 + 12 * 256);
  EXPECT_STREQ(p, ",XMIT");
}

TEST(KeyNames, CodesPrintTheirNames) {
  struct Case {
    int code;
    const char *name;
  } cases[] = {
      {1, "Ctrl-A"},          {2048 + 'x', "ALTX"},   {kSpf3, "SPF3"},      {kPf3, "PF3"},
      {kPf3 | 32, "SPF3"},    {24578, "APP0"},        {24322, "APP63"},     {24837, "SFT1"},
      {kXmit, "XMIT"},        {1024 | 265, "Ctrl-TAB"}, {305, "MDBL"},      {32767, "AUTO"},
      {'A', "A"},             {0x6101 | 128, "Alt-PF1"}, {2048 | '=', "Alt-="},
      // A function-key bit with class 7 has no name and no prefixes.
      {0x4007 | 64, ""},      {304, ""},
      {0x1020, "PI_KEY_BEG_PACKET"},                  {0x1031, "PI_KEY_APP_FOCUS"},
  };
  // Both forms of a shifted function key print the same name, and a code without a name gives an
  // empty string, not null.
  for (const Case &c : cases) EXPECT_STREQ(key_name(c.code), c.name) << c.code;
  // The buffers rotate: a second name leaves the first one readable.
  const char *a = key_name(kXmit);
  const char *b = key_name(kPf3);
  EXPECT_STREQ(a, "XMIT");
  EXPECT_STREQ(b, "PF3");
}

TEST(KeyNames, ModifierForms) {
  EXPECT_EQ(key_split_modifiers(kSpf3), kPf3 | 32);
  EXPECT_EQ(key_join_modifiers(kPf3 | 32), kSpf3);
  // Joining a key that is already shifted changes nothing, so the shift is not applied twice.
  EXPECT_EQ(key_join_modifiers(kSpf3 | 32), kSpf3);
  EXPECT_EQ(key_split_modifiers(22531), 'x' | 2048);
  // Alt letters split into a character key, so the function-key Ctrl bit 64 becomes the
  // character-key bit 1024.
  EXPECT_EQ(key_split_modifiers(22531 | 64), 'x' | 2048 | 1024);
  EXPECT_EQ(key_join_modifiers('x' | 2048), 22531);
  // Alt is already in the code, so bit 128 adds nothing, but Ctrl has no place in ALTX and the
  // result stays split.
  EXPECT_EQ(key_join_modifiers(22531 | 64 | 128), 'x' | 2048 | 1024);
  EXPECT_EQ(key_split_modifiers('A'), 'a' | 512);
  EXPECT_EQ(key_split_modifiers(1), 'a' | 1024);
  // A control code splits into the character 64 above it: 0 gives '@', and 1 gives 'A', which is
  // then lowered to 'a'.
  EXPECT_EQ(key_split_modifiers(0), '@' | 1024);
  EXPECT_EQ(key_join_modifiers('@' | 1024), 0);
  EXPECT_EQ(key_join_modifiers(127 | 1024), 127);
  // A digit has no upper case to fold the shift into, so the bit stays.
  EXPECT_EQ(key_join_modifiers('1' | 512), '1' | 512);
  int mods = 0;
  // Only separates the bits, without converting between forms: 96 is 64 + 32.
  EXPECT_EQ(key_mod_split(kPf3 | 96, &mods), kPf3);
  EXPECT_EQ(mods, 96);
  EXPECT_EQ(key_mod_split('a' | 2048 | 512, &mods), 'a');
  EXPECT_EQ(mods, 2048 | 512);
  // Every name printed parses back to its code.
  for (int code : {1, int('A'), kXmit, kSpf3, kPf3 | 128, 24578, 22531, 1024 | 265, 32767})
    EXPECT_EQ(sm_key_integer(key_name(code)), code) << code;
}

class KeyLabels : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(sm_n_keyinit(FW_SHARE_DIR "/keys.bin"), 0); }
  // The test below switches tables off in shared state, so it is reset before other tests run.
  void TearDown() override { fw::foundation::reset(); }
};

TEST_F(KeyLabels, EnabledSetsGiveLabelsElseTheName) {
  const int pf1 = sm_key_integer("PF1");
  EXPECT_STREQ(key_top_label(pf1), "F1");
  EXPECT_STREQ(sm_keylabel(pf1), "F1");
  EXPECT_EQ(key_top_label(kXmit), nullptr);
  EXPECT_STREQ(sm_keylabel(kXmit), "XMIT");
  // The tables stay loaded; with the active flag clear the label lookup passes over them and
  // sm_keylabel returns the name.
  for (key_xlate_table *t = key_tables(); t; t = t->next) t->flags &= ~KEY_TABLE_ACTIVE;
  EXPECT_EQ(key_top_label(pf1), nullptr);
  EXPECT_STREQ(sm_keylabel(pf1), "PF1");
}

}  // namespace
