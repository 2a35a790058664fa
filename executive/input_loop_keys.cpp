// Key codes: modifiers split off and put back, key names to codes.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "executive/input_loop.h"
#include "executive/key_names.h"

namespace {

// Logical keys 256-324 by code; 304 has no name.
const char *const kNames[69] = {
    "CLWIN", "SYSMN", "CLAPP", "EXIT",  "XMIT",  "HELP",  "FHLP",  "CSHLP", "BKSP",  "TAB",
    "NL",    "BACK",  "HOME",  "NCARD", "DELE",  "INS",   "LP",    "FERA",  "CLR",   "SPGU",
    "SPGD",  "PCARD", "LSHF",  "RSHF",  "LARR",  "RARR",  "DARR",  "UARR",  "LWRD",  "RWRD",
    "REFR",  "EMOH",  "INSL",  "DELL",  "ZOOM",  "SFTS",  "MTGL",  "VWPT",  "MOUS",  "MNBR",
    "CYCL",  "DBUG",  "WMODE", "WTAB",  "WNL",   "ITSEL", "BOLN",  "EOLN",  "",      "MDBL",
    "OPTDN", "BOFD",  "EOFD",  "ADDM",  "EXT",   "EXTD",  "EXTU",  "EXTL",  "EXTR",  "EXTWL",
    "EXTWR", "EXTLB", "EXTLE", "EXTPU", "EXTPD", "EXTFB", "EXTFE", "SLWRD", "SLALL"};

// Class keys run from 0x4000 to 0x7FFF: the low five bits give the kind, bits 0x20, 0x40 and 0x80
// the modifiers, the high byte the number or letter.
constexpr int kClass = 0x4000;

// 32766 and 32767 (AUTO) lie in the range but are whole codes; taking modifier bits off them would
// turn them into other keys.
bool is_class_key(int key) { return key >= kClass && key < 0x8000 && key != 32766 && key != 32767; }

bool starts_with(const char *text, const char *prefix, size_t *len) {
  *len = std::strlen(prefix);
  return strncasecmp(text, prefix, *len) == 0;
}

// A number 0..max after a class prefix; -1 when the rest is not one.
int class_number(const char *rest, int max) {
  // An empty rest or any non-digit, a sign included, is refused before atoi, which would read it
  // as 0 or stop early.
  if (!*rest) return -1;
  for (const char *p = rest; *p; ++p)
    if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
  int n = std::atoi(rest);
  return n <= max ? n : -1;
}

}  // namespace

extern "C" {

// Codes from 0x1000 to 0x3FFF, such as KEY_ACTIVATE, and negative ones match neither branch and
// come back whole with no modifiers.
int key_split_modifiers(int key, int *modifiers) {
  int mods = 0;
  int base = key;
  if (is_class_key(key)) {
    int low = key & 0xFF;
    if (low & 0x20) mods |= KEYMOD_SHIFT;
    if (low & 0x40) mods |= KEYMOD_CTRL;
    if (low & 0x80) mods |= KEYMOD_ALT;
    base = key & ~0xE0;
    if ((base & 0xFF) == 3) {
      // Alt letters: the letter itself with Alt.
      mods |= KEYMOD_ALT;
      // 0x4103 gives 0x41, the letter A, always in upper case.
      base = (base >> 8) & 0x7F;
    } else if ((base & 0x6000) == 0x4000 && (base & 0x1F) == 1) {
      // A shifted PF key is the PF key with Shift.
      base |= 0x2000;
      // SPF2 (0x4201) becomes 0x6201 with Shift, the same split as 0x6221, so both forms compare
      // equal.
      mods |= KEYMOD_SHIFT;
    }
  } else if (key >= 0 && key < 0x1000) {
    mods = key & (KEYMOD_SHIFT | KEYMOD_CTRL | KEYMOD_ALT);
    // Nine bits are kept so that the logical keys 256 to 324 survive.
    base = key & 0x1FF;
  }
  if (modifiers) *modifiers = mods;
  return base;
}

int key_normalize(int base, int modifiers) {
  if (is_class_key(base)) {
    int low = 0;
    if (modifiers & KEYMOD_SHIFT) low |= 0x20;
    if (modifiers & KEYMOD_CTRL) low |= 0x40;
    if (modifiers & KEYMOD_ALT) low |= 0x80;
    return base | low;
  }
  // Only a letter with Alt alone has a class code: "a" and "A" both give 0x4103. With Ctrl or
  // Shift added, the modifier bits are joined to the character instead.
  if ((modifiers & KEYMOD_ALT) && base < 256 && std::isalpha(base) && !(modifiers & ~KEYMOD_ALT))
    return ((base & 0x5F) << 8) + 3;
  return base | (modifiers & (KEYMOD_SHIFT | KEYMOD_CTRL | KEYMOD_ALT));
}

// Modifier prefixes are stripped in any order and case, then the rest is looked up as one
// character, a logical name and a numbered class, in that order.
int sm_key_integer(const char *name) {
  if (!name || !*name) return -1;
  int mods = 0;
  size_t len = 0;
  for (;;) {
    if (starts_with(name, "Alt-", &len)) mods |= KEYMOD_ALT;
    else if (starts_with(name, "Ctrl-", &len)) mods |= KEYMOD_CTRL;
    else if (starts_with(name, "Shift-", &len)) mods |= KEYMOD_SHIFT;
    else break;
    name += len;
    // A prefix with no key after it is refused; this also keeps the read of name[1] below inside
    // the string.
    if (!*name) return -1;
  }
  int base = -1;
  if (!name[1]) {
    base = static_cast<unsigned char>(name[0]);
  } else if (std::strcmp(name, "AUTO") == 0) {
    base = 32767;
  } else {
    // Names must match in exact case, so XMIT gives 260; the nameless slot for 304 is skipped.
    for (int i = 0; i < 69 && base < 0; ++i)
      if (kNames[i][0] && std::strcmp(kNames[i], name) == 0) base = 256 + i;
    int n;
    // The number goes into the high byte: PF2 is 0x6001 + 0x200 = 0x6201. APP numbers have bit
    // 0x20 flipped, so APP1 is 0x6102 and APP32 is 0x4002.
    if (base < 0 && starts_with(name, "SPF", &len) && (n = class_number(name + len, 31)) >= 0)
      base = 0x4001 + n * 256;
    else if (base < 0 && starts_with(name, "PF", &len) && (n = class_number(name + len, 31)) >= 0)
      base = 0x6001 + n * 256;
    else if (base < 0 && starts_with(name, "SFT", &len) && (n = class_number(name + len, 31)) >= 0)
      base = 0x6005 + n * 256;
    else if (base < 0 && starts_with(name, "APP", &len) && (n = class_number(name + len, 63)) >= 0)
      base = 0x4002 + ((n ^ 0x20) & 0x3F) * 256;
    else if (base < 0 && starts_with(name, "ALT", &len) && std::strlen(name) == 4 &&
             std::isalpha(static_cast<unsigned char>(name[3])))
      base = ((name[3] & 0x5F) << 8) + 3;
  }
  if (base < 0) return -1;
  return mods ? key_normalize(base, mods) : base;
}

}  // extern "C"
