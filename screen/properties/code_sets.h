// The engine's 30 single-byte code sets and their conversion to and from
// UTF-8. Bytes below 128 are ASCII in every code set; each table gives the
// UTF-8 form of the bytes above and, the other way, the byte of each UTF-8
// sequence the code set has.
#pragma once

#include <array>
#include <cstdint>

extern "C" {

// One row of a code set's reverse table: the sequences whose key is `key`
// (a 2-byte sequence's lead byte, or a 3-byte sequence's first two bytes as
// (first << 8) | second) and whose last byte lies in low..high map to
// reverse_bytes[offset + last - low] (0: no byte).
struct codeset_reverse_row {
  uint32_t key;
  uint16_t offset;
  uint8_t low, high;
};

// The tables of one code set, constant data. upper[b - 128] names byte b's
// UTF-8 sequence: with CODESET_UTF8_THREE set, entry - CODESET_UTF8_THREE
// indexes the shared 3-byte sequences, else the shared 2-byte ones.
struct codeset_map {
  const uint16_t *upper;
  int reverse_count;
  const codeset_reverse_row *reverse;  // sorted by key
  const uint8_t *reverse_bytes;
};

struct codeset_table_row {
  codeset_map map;
  int id;  // the codeset property's value (PV_ISO_8859_1 4 ... PV_WINDOWS_874 874)
};

enum { CODESET_COUNT = 30, CODESET_UTF8_THREE = 0x4000 };

// The tables of a code set; null for one without (PV_UTF8, unknown ids).
const codeset_map *codeset_map_of(int id);
// The UTF-8 form of byte b (128-255) into out (at least 3 bytes): its length.
int codeset_byte_utf8(const codeset_map *map, unsigned char b, char *out);
// Reads one character of UTF-8 text at p (which ends with a NUL) and gives
// its byte in the code set; *used gets the bytes read. -1: a character the
// code set lacks, or a broken sequence (its fill character stands for it);
// -2: a character beyond 16 bits, left out.
int codeset_byte_of(const codeset_map *map, const unsigned char *p, int *used);

}  // extern "C"

extern const std::array<codeset_table_row, CODESET_COUNT> codeset_table;
