// Key names: the key-name and prefix tables, parsing, printing and the two
// modifier forms of a key code.
#include "executive/key_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "foundation/keys_video.h"
#include "foundation/memory.h"

namespace {

// Pairs a key's name with its code. The same shape serves the full names and the prefixes, whose
// numbers or characters are parsed separately.
struct KeyRow {
  const char *name;
  int code;
};

// 117 rows and the empty end row: the logical keys in code order (304 has
// no row), then the internal keys, Alt letters, AUTO and the presentation
// layer's keys.
#define ALT_ROW(c) {"ALT" #c, ((#c)[0] << 8) + 3}
// Both lookups scan until the null name, so the end row must stay last. A new name must keep to
// letters and underscores, at most 23, or the parser cannot read it.
const KeyRow kKeyRows[] = {
    {"CLWIN", 256}, {"SYSMN", 257}, {"CLAPP", 258}, {"EXIT", 259},  {"XMIT", 260},  {"HELP", 261},
    {"FHLP", 262},  {"CSHLP", 263}, {"BKSP", 264},  {"TAB", 265},   {"NL", 266},    {"BACK", 267},
    {"HOME", 268},  {"NCARD", 269}, {"DELE", 270},  {"INS", 271},   {"LP", 272},    {"FERA", 273},
    {"CLR", 274},   {"SPGU", 275},  {"SPGD", 276},  {"PCARD", 277}, {"LSHF", 278},  {"RSHF", 279},
    {"LARR", 280},  {"RARR", 281},  {"DARR", 282},  {"UARR", 283},  {"LWRD", 284},  {"RWRD", 285},
    {"REFR", 286},  {"EMOH", 287},  {"INSL", 288},  {"DELL", 289},  {"ZOOM", 290},  {"SFTS", 291},
    {"MTGL", 292},  {"VWPT", 293},  {"MOUS", 294},  {"MNBR", 295},  {"CYCL", 296},  {"DBUG", 297},
    {"WMODE", 298}, {"WTAB", 299},  {"WNL", 300},   {"ITSEL", 301}, {"BOLN", 302},  {"EOLN", 303},
    {"MDBL", 305},  {"OPTDN", 306}, {"BOFD", 307},  {"EOFD", 308},  {"ADDM", 309},  {"EXT", 310},
    {"EXTD", 311},  {"EXTU", 312},  {"EXTL", 313},  {"EXTR", 314},  {"EXTWL", 315}, {"EXTWR", 316},
    {"EXTLB", 317}, {"EXTLE", 318}, {"EXTPU", 319}, {"EXTPD", 320}, {"EXTFB", 321}, {"EXTFE", 322},
    {"SLWRD", 323}, {"SLALL", 324}, {"ABORT", 4097}, {"SFTN", 4098}, {"SFTP", 4099}, {"ALSYS", 2109},
    ALT_ROW(A), ALT_ROW(B), ALT_ROW(C), ALT_ROW(D), ALT_ROW(E), ALT_ROW(F), ALT_ROW(G), ALT_ROW(H),
    ALT_ROW(I), ALT_ROW(J), ALT_ROW(K), ALT_ROW(L), ALT_ROW(M), ALT_ROW(N), ALT_ROW(O), ALT_ROW(P),
    ALT_ROW(Q), ALT_ROW(R), ALT_ROW(S), ALT_ROW(T), ALT_ROW(U), ALT_ROW(V), ALT_ROW(W), ALT_ROW(X),
    ALT_ROW(Y), ALT_ROW(Z), {"AUTO", JK_AUTO},
    // The presentation layer's keys: events and packets of its driver.
    {"PI_KEY_BEG_PACKET", 0x1020}, {"PI_KEY_END_PACKET", 0x1021}, {"PI_KEY_SCROLL_FIELD", 0x1022},
    {"PI_KEY_GOTO_FIELD", 0x1023}, {"PI_KEY_GOTO_FORM", 0x1024}, {"PI_KEY_NEXT_OCC", 0x1025},
    {"PI_KEY_PUT_FIELD", 0x1026}, {"PI_KEY_BUTTON_PRESS", 0x1027}, {"PI_KEY_INS_PACKET", 0x1028},
    {"PI_KEY_CTRL_STRING", 0x1029}, {"PI_KEY_CLOSE_OPTMNU", 0x102A}, {"PI_KEY_OVERWRITE_PACKET", 0x102B},
    {"PI_KEY_LIST_SELECT", 0x102C}, {"PI_KEY_MENU_HELP_START", 0x102D}, {"PI_KEY_MENU_HELP_END", 0x102E},
    {"PI_KEY_NULL", 0x102F}, {"PI_KEY_GRID_COL_CLICK", 0x1030}, {"PI_KEY_APP_FOCUS", 0x1031},
    {nullptr, 0}};
#undef ALT_ROW
static_assert(sizeof kKeyRows / sizeof kKeyRows[0] == 118, "117 rows and the end row");

// These codes only tell the parser which prefix matched; the key code itself is built from the
// JK_*_CLASS values. APP here is 0x6002, while JK_APP_CLASS is 0x4002.
const KeyRow kPrefixes[] = {{"PF", 24577}, {"SPF", 16385}, {"SFT", 24581}, {"APP", 24578}, {"ALT", 16643}};

bool is_fkey(int key) { return (key & JK_FKEY) != 0; }
// An Alt letter keeps its uppercase character in bits 8 and up: ALTA is 0x4103. The character's
// own 0x40 bit supplies JK_FKEY, and a lowercase one would set 0x2000, which this test excludes.
bool is_alt_letter(int key) { return is_fkey(key) && (key & 0x1f) == JK_ALT_CLASS && !(key & 0x2000); }

const char *row_name(int code) {
  for (const KeyRow *r = kKeyRows; r->name; ++r)
    if (r->code == code) return r->name;
  return nullptr;
}

int row_code(const char *name) {
  for (const KeyRow *r = kKeyRows; r->name; ++r)
    if (strcasecmp(r->name, name) == 0) return r->code;
  return -1;
}

}  // namespace

extern "C" {

// Function keys hold modifiers in bits 5 to 7, other keys in bits 9 to 11, so the mask depends on
// JK_FKEY. The returned modifiers stay in the positions of their own kind.
int key_mod_split(int key, int *modifiers) {
  const int bits = is_fkey(key) ? 0xe0 : 0xe00;
  if (modifiers) *modifiers = key & bits;
  return key & ~bits;
}

int key_join_modifiers(int key) {
  int mods = 0;
  int base = key_mod_split(key, &mods);
  if (is_alt_letter(key)) {
    // Alt is already implied by the class. With Shift or Ctrl as well, the key becomes a character
    // with JK_*_1 bits: 0x4123 gives 'a' with Alt and Shift, 0xA61.
    mods &= ~JK_ALT_2;
    if (!mods) return base;
    return std::tolower((base >> 8) & 0x7f) | (mods << 4) | JK_ALT_1;
  }
  if (is_fkey(key)) {
    // Shift on a PF key turns it into the SPF key of the same number: 0x6121 becomes 0x4101. On an
    // SPF key the bit is redundant and is dropped.
    if (mods & JK_SHFT_2) {
      if ((base & 0x601f) == JK_PF_CLASS) {
        base &= ~0x2000;
        mods &= ~JK_SHFT_2;
      } else if ((base & 0x601f) == JK_SPF_CLASS) {
        mods &= ~JK_SHFT_2;
      }
    }
    return base | mods;
  }
  // Only Alt alone on a lowercase letter folds into the Alt class: 0x861 becomes 0x4103. An
  // uppercase letter keeps its Alt bit.
  if (mods == JK_ALT_1 && base >= 'a' && base <= 'z') return ((base - 32) << 8) + JK_ALT_CLASS;
  if (mods & JK_SHFT_1) {
    if (base >= 'a' && base <= 'z') {
      base -= 32;
      mods &= ~JK_SHFT_1;
    } else if (base >= 'A' && base <= 'Z') {
      mods &= ~JK_SHFT_1;
    }
  }
  // Runs after Shift has been folded, so Ctrl with Shift and 'a' passes through 'A' and ends as
  // plain code 1. Characters outside 64 to 126, such as digits, have no control code and keep the
  // bit.
  if (mods & JK_CTRL_1) {
    if (base >= 64 && base <= 126) {
      base &= ~0x60;
      mods &= ~JK_CTRL_1;
    } else if ((base >= 0 && base < 32) || base == 127) {
      mods &= ~JK_CTRL_1;
    }
  }
  return base | mods;
}

// Expands folded keys into a base and modifier bits: 'A' gives 'a' with Shift (0x261), code 1
// gives 'a' with Ctrl (0x461), and SPF1 (0x4101) gives PF1 with Shift (0x6121).
int key_split_modifiers(int key) {
  int mods = 0;
  int base = key_mod_split(key, &mods);
  if (is_alt_letter(key)) return std::tolower((base >> 8) & 0x7f) | ((mods & ~JK_ALT_2) << 4) | JK_ALT_1;
  if (is_fkey(key)) {
    if ((base & 0x601f) == JK_SPF_CLASS) return base | 0x2000 | mods | JK_SHFT_2;
    return key;
  }
  if (base >= 'A' && base <= 'Z') return (base + 32) | mods | JK_SHFT_1;
  if (base >= 0 && base < 32) {
    int c = base + 64;
    if (c >= 'A' && c <= 'Z') c += 32;
    return c | mods | JK_CTRL_1;
  }
  return key;
}

int key_name_parse(const char **cursor) {
  const char *p = *cursor;
  int mods = 0;
  // Modifier words, each ended by "-", "+" or "&".
  for (;;) {
    char word[7];
    int n = 0;
    while (n < 6 && p[n] && p[n] != '-' && p[n] != '+' && p[n] != '&') {
      word[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[n])));
      ++n;
    }
    word[n] = '\0';
    // The longest modifier has five letters, so six characters, or the end of the text, mean the
    // key name itself has been reached.
    if (n == 6 || !p[n]) break;
    int bit = std::strcmp(word, "ALT") == 0 ? JK_ALT_1
              : std::strcmp(word, "CTRL") == 0 ? JK_CTRL_1
              : std::strcmp(word, "SHIFT") == 0 ? JK_SHFT_1 : 0;
    // A separator standing as the key gives an empty word and ends the loop, so "CTRL--" is Ctrl
    // with '-'.
    if (!bit) break;
    mods |= bit;
    p += n + 1;
  }
  if (!*p) {
    *cursor = p;
    return -1;
  }
  int code = -1;
  // A lone character is its own code and keeps its case, so "ALT-a" folds to 0x4103 but "ALT-A"
  // stays 0x841.
  if (!p[1] || p[1] == ' ') {
    code = static_cast<unsigned char>(*p);
    ++p;
  } else {
    // Names are letters and underscores, "PI_KEY_OVERWRITE_PACKET" the longest.
    char word[24];
    int n = 0;
    // Digits end the word, so "PF12" leaves "PF" for the prefix table and "12" for the number.
    while (n < 23 && (std::isalpha(static_cast<unsigned char>(p[n])) || p[n] == '_')) {
      word[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(p[n])));
      ++n;
    }
    word[n] = '\0';
    if (n) code = row_code(word);
    if (code >= 0) {
      p += n;
    } else if (n) {
      const KeyRow *pre = nullptr;
      for (const KeyRow &r : kPrefixes)
        if (std::strcmp(r.name, word) == 0) pre = &r;
      if (pre) {
        const char *q = p + n;
        if (pre->code == 16643) {
          if (*q) {
            // Letters such as "ALTA" were already found in the key table, so this takes other
            // characters: "ALT[" gives 0x5B03.
            code = ((*q & 0x5f) << 8) + JK_ALT_CLASS;
            p = q + 1;
          }
        } else {
          // Numbers above 31 would spill into 0x2000, which belongs to the class; APP uses that
          // bit as part of its number. Reading stops once the limit is passed, so long digit
          // strings cannot overflow.
          const int max = pre->code == 24578 ? 63 : 31;
          int num = 0, digits = 0;
          while (std::isdigit(static_cast<unsigned char>(q[digits])) && num <= max) num = num * 10 + (q[digits++] - '0');
          if (digits && num <= max && !std::isdigit(static_cast<unsigned char>(q[digits]))) {
            switch (pre->code) {
              case 24577: code = JK_PF_CLASS + num * 256; break;
              case 16385: code = JK_SPF_CLASS + num * 256; break;
              case 24581: code = JK_SFT_CLASS + num * 256; break;
              // The number's 0x20 bit is stored inverted: APP1 becomes 0x6102 and APP32 becomes
              // 0x4002. key_name inverts it back.
              default: code = JK_APP_CLASS + ((num ^ 0x20) * 256); break;
            }
            p = q + digits;
          }
        }
      }
    }
  }
  *cursor = p;
  if (code < 0) return -1;
  // Modifiers were gathered as JK_*_1 bits; shifting right by four gives the JK_*_2 bits of
  // function keys. "SHIFT-PF1" thus becomes 0x6121, then SPF1.
  if (mods) code |= is_fkey(code) ? mods >> 4 : mods;
  return key_join_modifiers(code);
}

int sm_key_integer(const char *name) {
  if (!name) return -1;
  const char *p = name;
  return key_name_parse(&p);
}

const char *key_name(int key) {
  char *buf = rt_scratch_buffer();
  // Must come before the split, which would strip the modifier bits that are part of this code and
  // leave no matching row.
  if (key == JK_AUTO) {
    std::strcpy(buf, "AUTO");
    return buf;
  }
  // Joining first gives equivalent codes one name: 'a' with Ctrl and plain code 1 both print as
  // "Ctrl-A", which parses back to 1.
  int k = key_join_modifiers(key);
  int mods = 0;
  int base = key_mod_split(k, &mods);
  if (is_fkey(k)) mods <<= 4;
  if (base >= 0 && base < 32) {
    base += 64;
    mods |= JK_CTRL_1;
  }
  char name[32] = "";
  if (base >= 0 && base <= 255) {
    name[0] = static_cast<char>(base);
    name[1] = '\0';
  } else if (const char *row = row_name(base)) {
    std::snprintf(name, sizeof name, "%s", row);
  } else if ((base & 0x601f) == JK_SPF_CLASS || (base & 0x601f) == JK_PF_CLASS ||
             (base & 0x601f) == JK_SFT_CLASS) {
    const char *cls = (base & 0x601f) == JK_SPF_CLASS ? "SPF" : (base & 0x601f) == JK_PF_CLASS ? "PF" : "SFT";
    std::snprintf(name, sizeof name, "%s%d", cls, (base >> 8) & 0x1f);
  } else if ((base & 0x401f) == JK_APP_CLASS) {
    std::snprintf(name, sizeof name, "APP%d", ((base >> 8) & 0x3f) ^ 0x20);
  } else if (is_alt_letter(base)) {
    std::snprintf(name, sizeof name, "ALT%c", std::tolower((base >> 8) & 0x7f));
  } else {
    buf[0] = '\0';
    return buf;
  }
  std::snprintf(buf, 256, "%s%s%s%s", (mods & JK_ALT_1) ? "Alt-" : "", (mods & JK_CTRL_1) ? "Ctrl-" : "",
                (mods & JK_SHFT_1) ? "Shift-" : "", name);
  return buf;
}

// Compares the code exactly as given, without joining modifiers. The first match in an active
// table decides, even if its label is null.
const char *key_top_label(int key) {
  for (key_xlate_table *t = key_tables(); t; t = t->next) {
    if (!(t->flags & KEY_TABLE_ACTIVE)) continue;
    for (int i = 0; i < t->n_rows; ++i)
      if (t->rows[i].key == key) return t->rows[i].label;
  }
  return nullptr;
}

// The result points either into a label table or into a scratch buffer that later calls reuse, so
// copy it to keep it.
const char *sm_keylabel(int key) {
  const char *label = key_top_label(key);
  return label ? label : key_name(key);
}

}  // extern "C"
