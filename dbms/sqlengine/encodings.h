// Portable encodings: sign-magnitude big-endian shorts and longs, the 10-byte
// float form, the 7-byte date form, and row images.
#pragma once

#include <cstdio>

#include "dbms/sqlengine/trn_internal.h"

constexpr int TRN_ROW_BUFFER = 1024;

// The engine's shared 10-byte buffer that every encoder writes its result
// into and returns: copy the bytes out before the next encoder call.
// The forms of shorts and longs and the widths are inline: every row
// packed, fetched or sorted goes through them.
inline unsigned char *trn_enc_buffer() { return trn_state().enc; }
inline const unsigned char *trn_enc_short(int value) {
  int16_t v = int16_t(value);
  uint16_t mag = uint16_t(v < 0 ? -int32_t(v) : v);
  unsigned char *b = trn_enc_buffer();
  b[0] = uint8_t((v < 0 ? 0x80 : 0) | ((mag >> 8) & 0x7F));
  b[1] = uint8_t(mag & 0xFF);
  return b;
}
const unsigned char *trn_enc_smallint(int value);  // null and error 29 out of range
inline void trn_dec_short(int16_t *out, const unsigned char *b) {
  int a = ((b[0] & 0x7F) << 8) | b[1];
  *out = int16_t((b[0] & 0x80) ? -a : a);
}
inline void trn_dec_short_int(int32_t *out, const unsigned char *b) {
  int16_t s;
  trn_dec_short(&s, b);
  *out = s;
}
int trn_write_short(int value, FILE *f);
int trn_write_smallint(int value, FILE *f);        // -1 and error 29 out of range
int trn_read_short(void *dst16, FILE *f);          // items read
int trn_read_short_int(int32_t *dst, FILE *f);     // items read
inline const unsigned char *trn_enc_long(int32_t value) {
  uint32_t mag = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  unsigned char *b = trn_enc_buffer();
  b[0] = uint8_t((value < 0 ? 0x80 : 0) | ((mag >> 24) & 0x7F));
  b[1] = uint8_t(mag >> 16);
  b[2] = uint8_t(mag >> 8);
  b[3] = uint8_t(mag);
  return b;
}
const unsigned char *trn_enc_integer(int32_t value);  // null and error 29 for the one unstorable value
inline void trn_dec_long(int32_t *out, const unsigned char *b) {
  uint32_t a = (uint32_t(b[0] & 0x7F) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  *out = (b[0] & 0x80) ? -int32_t(a) : int32_t(a);
}
int trn_write_long(int32_t value, FILE *f);        // items written
int trn_read_long(int32_t *dst, FILE *f);          // items read
const unsigned char *trn_enc_float(double value);
const unsigned char *trn_enc_real(float value);
void trn_dec_float(double *out, const unsigned char *b);
void trn_dec_real(float *out, const unsigned char *b);
const unsigned char *trn_enc_date(const trn_calendar *c);
void trn_dec_date(trn_calendar *out, const unsigned char *b);

// The long and short forms read and written in place (the shared encoder
// buffer is left alone); inline, as every page and record uses them.
inline int32_t trn_get_long(const unsigned char *b) {
  uint32_t a = (uint32_t(b[0] & 0x7F) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  return (b[0] & 0x80) ? -int32_t(a) : int32_t(a);
}
inline int trn_get_short(const unsigned char *b) {
  int a = ((b[0] & 0x7F) << 8) | b[1];
  return int16_t((b[0] & 0x80) ? -a : a);
}
inline void trn_put_long(unsigned char *b, int32_t v) {
  uint32_t mag = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
  b[0] = uint8_t((v < 0 ? 0x80 : 0) | ((mag >> 24) & 0x7F));
  b[1] = uint8_t(mag >> 16);
  b[2] = uint8_t(mag >> 8);
  b[3] = uint8_t(mag);
}
inline void trn_put_short(unsigned char *b, int v) {
  int16_t s = int16_t(v);
  uint16_t mag = uint16_t(s < 0 ? -int32_t(s) : s);
  b[0] = uint8_t((s < 0 ? 0x80 : 0) | ((mag >> 8) & 0x7F));
  b[1] = uint8_t(mag & 0xFF);
}

// Stored width of a column type (char: its declared length); 0 for others.
inline int trn_type_width(int type, int length) {
  switch (type) {
    case TRN_SMALLINT: return 2;
    case TRN_INTEGER: return 4;
    case TRN_REAL: case TRN_FLOAT: return 10;
    case TRN_DATE: return 7;
    case TRN_CHAR: return length;
    default: return 0;
  }
}
unsigned char *trn_row_buffer();
int trn_row_length(const trn_table *t);
unsigned char *trn_pack_row(const trn_item_list *items, const trn_table *t,
                            const unsigned char *old, int *out_len);
unsigned char *trn_read_row(FILE *f, const trn_table *t, int *out_len);
void *trn_find_value(const char *name, const trn_item_list *items, int16_t *indicator, int hint);
// The item that trn_find_value takes for a name, or -1.
int trn_find_index(const char *name, const trn_item_list *items, int hint);
// trn_pack_row with the item of each column found beforehand: map[i] is
// the index in `items` of column i, or -1 (none: found by name).
unsigned char *trn_pack_row_mapped(const trn_item_list *items, const trn_table *t, const unsigned char *old,
                                   int *out_len, const int16_t *map);
