// Key names: key codes to and from their names, canonical and explicit
// modifier forms, and the key-top labels of the key file.
#pragma once

// Function keys carry JK_FKEY; their class is the low byte with 0x2000 and
// their number sits in bits 8 and up. Their modifiers are JK_*_2, those of
// characters and logical keys JK_*_1.
enum {
  JK_FKEY = 0x4000,
  JK_SHFT_2 = 32, JK_CTRL_2 = 64, JK_ALT_2 = 128,
  JK_SHFT_1 = 512, JK_CTRL_1 = 1024, JK_ALT_1 = 2048,
  JK_PF_CLASS = 0x6001, JK_SPF_CLASS = 0x4001, JK_SFT_CLASS = 0x6005, JK_APP_CLASS = 0x4002,
  JK_ALT_CLASS = 3,
  JK_AUTO = 32767
};

extern "C" {
// The key code of a key name; -1 when it cannot be parsed. Text after the
// name is ignored.
int sm_key_integer(const char *name);
// The same parse, advancing *cursor past the key name.
int key_name_parse(const char **cursor);
// The name of a key, in the next rotating scratch buffer; "" for a code of
// no known class.
const char *key_name(int key);
// The canonical code of a key, and its reverse with the modifiers explicit.
int key_join_modifiers(int key);
int key_split_modifiers(int key);
// The key without its modifier bits; the bits through `modifiers`.
int key_mod_split(int key, int *modifiers);
// The key-top label of a key, else its name.
const char *sm_keylabel(int key);
// The label of a key in the first enabled label set that lists it, or null.
const char *key_top_label(int key);
}
