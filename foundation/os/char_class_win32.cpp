// Letters and case by the system's ANSI code page, Win32 (the OS layer's side
// of util/char_class.h).
#include <windows.h>

#include "foundation/util/char_class.h"

namespace {
CHAR byte(int c) { return static_cast<CHAR>(c & 0xFF); }
// CharUpperA and CharLowerA convert one character passed in the pointer's
// low word and give it back the same way.
int convert(LPSTR (WINAPI *fn)(LPSTR), int c) {
  auto in = reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(c & 0xFF));
  return static_cast<int>(reinterpret_cast<UINT_PTR>(fn(in)) & 0xFF);
}
}  // namespace

extern "C" {
int sm_isalpha(int c) { return IsCharAlphaA(byte(c)) ? 1 : 0; }
int sm_isupper(int c) { return IsCharUpperA(byte(c)) ? 1 : 0; }
int sm_islower(int c) { return IsCharLowerA(byte(c)) ? 1 : 0; }
int sm_isalnum(int c) { return IsCharAlphaNumericA(byte(c)) ? 1 : 0; }
int sm_tolower(int c) { return convert(CharLowerA, c); }
int sm_toupper(int c) { return convert(CharUpperA, c); }
}
