// Bytes as hexadecimal text and back, for binary values in text fields.
#include <cctype>

#include "dbms/fetch.h"

namespace {

// Converts between bytes and hexadecimal text, writing upper case and reading either case.
// dbm_hex_run finds the leading digits, and the test and the decoder both build on it.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

extern "C" {

void dbm_bytes_to_hex(char *buffer, int size, const unsigned char *bytes, int count) {
  static const char kDigits[] = "0123456789ABCDEF";
  if (!buffer || size <= 0) return;
  // The limit includes the terminator: 3 bytes need 7 characters, and a buffer of 5 gets 4 digits.
  long limit = 2L * (count > 0 ? count : 0) + 1;
  if (limit > size) limit = size;
  int j = 0;
  for (; j + 1 < limit; ++j) {
    unsigned char b = bytes[j / 2];
    buffer[j] = kDigits[j % 2 == 0 ? b >> 4 : b & 15];
  }
  buffer[j] = '\0';
}

int dbm_hex_run(const char *text) {
  int n = 0;
  while (text && digit_value(text[n]) >= 0) ++n;
  return n;
}

int dbm_is_hex(const char *text) {
  if (!text) return 0;
  int run = dbm_hex_run(text);
  // Empty text passes, as a run of 0 is even.
  return text[run] == '\0' && run % 2 == 0 ? 1 : 0;
}

int dbm_hex_to_bytes(unsigned char *buffer, int size, const char *text) {
  if (!buffer || size <= 0 || !text) return 0;
  int run = dbm_hex_run(text);
  if (size < (run + 1) / 2) run = 2 * size;
  // An odd run reads as if a zero digit stood before it.
  int out = 0;
  int j = 0;
  if (run % 2) {
    // For ABC the first byte is 0x0A, and the pairs then start at B, giving 0xBC.
    buffer[out++] = static_cast<unsigned char>(digit_value(text[0]));
    j = 1;
  }
  for (; j + 1 < run; j += 2)
    buffer[out++] = static_cast<unsigned char>(digit_value(text[j]) << 4 | digit_value(text[j + 1]));
  return (run + 1) / 2;
}

}  // extern "C"
