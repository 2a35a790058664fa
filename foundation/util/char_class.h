// Character classes and case conversion.
//
// Letters and case follow the Windows-1252 code page, through our own table,
// so the results are the same on every platform: the ASCII letters, the
// accented letters 0xC0-0xFF (not 0xD7 and 0xF7), and 0x83, 0x8A, 0x8C, 0x8E,
// 0x9A, 0x9C, 0x9E, 0x9F, 0xAA, 0xB5, 0xBA. Digits are 0-9 only. Punctuation
// and control characters are the C library's classes of the low 8 bits.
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
