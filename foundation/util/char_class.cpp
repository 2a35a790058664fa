// Character classes by the Windows-1252 code page: our own table, and the
// classes every system shares.
#include "foundation/util/char_class.h"

#include <array>
#include <cctype>

namespace {

enum : unsigned char { kAlpha = 1, kUpper = 2, kLower = 4 };

struct CodePage {
  std::array<unsigned char, 256> cls{};
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};

  void pair(int up, int low) {
    cls[up] = kAlpha | kUpper;
    cls[low] = kAlpha | kLower;
    upper[low] = (unsigned char)up;
    lower[up] = (unsigned char)low;
  }

};

CodePage build() {
  CodePage cp;
  for (int c = 0; c < 256; c++) cp.upper[c] = cp.lower[c] = (unsigned char)c;
  for (int c = 'A'; c <= 'Z'; c++) cp.pair(c, c + 32);
  cp.pair(0x8A, 0x9A);  // S caron
  cp.pair(0x8C, 0x9C);  // OE ligature
  cp.pair(0x8E, 0x9E);  // Z caron
  cp.pair(0x9F, 0xFF);  // Y diaeresis
  for (int c = 0xC0; c <= 0xDE; c++)
    if (c != 0xD7) cp.pair(c, c + 32);  // 0xD7 and 0xF7 are the multiply and divide signs
  // Lower-case letters without an upper-case form in this code page.
  for (int c : {0x83, 0xAA, 0xB5, 0xBA, 0xDF}) cp.cls[c] = kAlpha | kLower;
  cp.cls[0x88] = kAlpha;  // the modifier circumflex: a letter without case
  return cp;
}

const CodePage &code_page() {
  static const CodePage cp = build();
  return cp;
}

unsigned char byte(int c) { return (unsigned char)(c & 0xFF); }

}  // namespace

namespace fw::chars {
int cp1252_isalpha(int c) { return (code_page().cls[byte(c)] & kAlpha) != 0; }
int cp1252_isupper(int c) { return (code_page().cls[byte(c)] & kUpper) != 0; }
int cp1252_islower(int c) { return (code_page().cls[byte(c)] & kLower) != 0; }
// The superscript digits count as digits in this code page.
int cp1252_isalnum(int c) {
  unsigned char b = byte(c);
  return cp1252_isalpha(c) || (b >= '0' && b <= '9') || b == 0xB2 || b == 0xB3 || b == 0xB9;
}
int cp1252_tolower(int c) { return code_page().lower[byte(c)]; }
int cp1252_toupper(int c) { return code_page().upper[byte(c)]; }
}  // namespace fw::chars

extern "C" {

int sm_ispunct(int c) { return std::ispunct(byte(c)) != 0; }
int sm_iscntrl(int c) { return std::iscntrl(byte(c)) != 0; }

int rt_strnicmp(const char *a, const char *b, int n) {
  if (a == b) return 0;
  if (!a) return -1;
  if (!b) return 1;
  for (int i = 0; n < 0 || i < n; i++) {
    int ca = sm_toupper((unsigned char)a[i]);
    int cb = sm_toupper((unsigned char)b[i]);
    if (ca != cb) return ca - cb;
    if (ca == 0) break;
  }
  return 0;
}

}  // extern "C"
