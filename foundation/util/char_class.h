// Character classes and case conversion.
//
// Letters and case follow the Windows-1252 code page: on Windows through the
// system's own calls (IsCharAlphaA, CharUpperA ..., in the OS layer's
// os/char_class_win32.cpp), elsewhere through our
// table of that code page, which gives the same answers: the ASCII letters,
// the accented letters 0xC0-0xFF (not 0xD7 and 0xF7), and 0x83, 0x88 (no
// case), 0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA. Letters
// and digits (sm_isalnum) add 0-9 and the superscripts 0xB2, 0xB3, 0xB9.
// Punctuation and control characters are the C library's classes of the
// low 8 bits.
#pragma once

extern "C" {

int sm_isalpha(int c);
int sm_isupper(int c);
int sm_islower(int c);
int sm_isalnum(int c);
int sm_ispunct(int c);
int sm_iscntrl(int c);
int sm_tolower(int c);  // result 0-255
int sm_toupper(int c);  // result 0-255
// Compares at most n characters without regard to case (n = -1: the whole
// strings); the difference of the first differing upper-cased characters.
int rt_strnicmp(const char *a, const char *b, int n);

}  // extern "C"

namespace fw::chars {
// Our table of the Windows-1252 code page, on every system.
int cp1252_isalpha(int c);
int cp1252_isupper(int c);
int cp1252_islower(int c);
int cp1252_isalnum(int c);
int cp1252_tolower(int c);
int cp1252_toupper(int c);
}  // namespace fw::chars
