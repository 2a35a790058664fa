// Letters and case where the system has no Windows code page: our table
// (the OS layer's side of util/char_class.h).
#include "foundation/util/char_class.h"

extern "C" {
int sm_isalpha(int c) { return fw::chars::cp1252_isalpha(c); }
int sm_isupper(int c) { return fw::chars::cp1252_isupper(c); }
int sm_islower(int c) { return fw::chars::cp1252_islower(c); }
int sm_isalnum(int c) { return fw::chars::cp1252_isalnum(c); }
int sm_tolower(int c) { return fw::chars::cp1252_tolower(c); }
int sm_toupper(int c) { return fw::chars::cp1252_toupper(c); }
}
