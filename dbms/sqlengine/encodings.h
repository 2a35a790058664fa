// Portable encodings: sign-magnitude big-endian shorts and longs, the 10-byte
// float form, the 7-byte date form, and row images.
#pragma once

#include <cstdio>

#include "dbms/sqlengine/trn_internal.h"

constexpr int TRN_ROW_BUFFER = 1024;

// The engine's shared 10-byte buffer that every encoder writes its result
// into and returns: copy the bytes out before the next encoder call.
unsigned char *trn_enc_buffer();
const unsigned char *trn_enc_short(int value);
const unsigned char *trn_enc_smallint(int value);  // null and error 29 out of range
void trn_dec_short(int16_t *out, const unsigned char *b);
void trn_dec_short_int(int32_t *out, const unsigned char *b);
int trn_write_short(int value, FILE *f);
int trn_write_smallint(int value, FILE *f);        // -1 and error 29 out of range
int trn_read_short(void *dst16, FILE *f);          // items read
int trn_read_short_int(int32_t *dst, FILE *f);     // items read
const unsigned char *trn_enc_long(int32_t value);
const unsigned char *trn_enc_integer(int32_t value);  // null and error 29 for the one unstorable value
void trn_dec_long(int32_t *out, const unsigned char *b);
int trn_write_long(int32_t value, FILE *f);        // items written
int trn_read_long(int32_t *dst, FILE *f);          // items read
const unsigned char *trn_enc_float(double value);
const unsigned char *trn_enc_real(float value);
void trn_dec_float(double *out, const unsigned char *b);
void trn_dec_real(float *out, const unsigned char *b);
const unsigned char *trn_enc_date(const trn_calendar *c);
void trn_dec_date(trn_calendar *out, const unsigned char *b);

// Stored width of a column type (char: its declared length); 0 for others.
int trn_type_width(int type, int length);
unsigned char *trn_row_buffer();
int trn_row_length(const trn_table *t);
unsigned char *trn_pack_row(const trn_item_list *items, const trn_table *t,
                            const unsigned char *old, int *out_len);
unsigned char *trn_read_row(FILE *f, const trn_table *t, int *out_len);
void *trn_find_value(const char *name, const trn_item_list *items, int16_t *indicator, int hint);
