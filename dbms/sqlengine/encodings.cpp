// Portable encodings of numbers, dates and rows.
//
// The short and long forms are sign and magnitude, so they have no form for
// -32768 and -2147483648; storing either would read back as 0, so the checked
// encoders refuse them with error 29 instead.
#include "dbms/sqlengine/encodings.h"

#include <cmath>
#include <cstring>

#include "foundation/memory.h"

// Turns numbers, dates and whole rows into fixed-width portable bytes and back, in memory and on
// streams. The encoders that return a pointer build their result in the one engine buffer, so it
// must be copied or written out before the next encoder runs. A row image is one leading byte,
// then for each column its value at a fixed width and a two-byte indicator. Packing and reading
// fill the same shared row buffer, so a new row overwrites the last one. Range and row failures
// set the engine error and come back as null, 0, false or -1, depending on the function.
const unsigned char *trn_enc_smallint(int value) {
  if (value < -32767 || value > 32767) {
    trn_set_error(TRN_E_RANGE);
    return nullptr;
  }
  return trn_enc_short(value);
}

// The value is narrowed to 16 bits without a check, so 65537 is written as 1; trn_write_smallint
// is the form that refuses such values.
int trn_write_short(int value, FILE *f) {
  std::fwrite(trn_enc_short(value), 1, 2, f);
  return 0;
}

int trn_write_smallint(int value, FILE *f) {
  const unsigned char *b = trn_enc_smallint(value);
  if (!b) return -1;
  std::fwrite(b, 1, 2, f);
  return 0;
}

// The decoded value goes through a local and memcpy, so dst16 needs two bytes of room but no
// alignment. On a short read it is left untouched.
int trn_read_short(void *dst16, FILE *f) {
  unsigned char b[2];
  if (std::fread(b, 1, 2, f) != 2) return 0;
  int16_t v;
  trn_dec_short(&v, b);
  std::memcpy(dst16, &v, 2);
  return 1;
}

int trn_read_short_int(int32_t *dst, FILE *f) {
  unsigned char b[2];
  if (std::fread(b, 1, 2, f) != 2) return 0;
  trn_dec_short_int(dst, b);
  return 1;
}

const unsigned char *trn_enc_integer(int32_t value) {
  if (value == INT32_MIN) {
    trn_set_error(TRN_E_RANGE);
    return nullptr;
  }
  return trn_enc_long(value);
}

// Success is 1 here but 0 in trn_write_short and trn_write_smallint, so their results cannot be
// tested alike.
int trn_write_long(int32_t value, FILE *f) {
  return std::fwrite(trn_enc_long(value), 4, 1, f) == 1 ? 1 : 0;
}

int trn_read_long(int32_t *dst, FILE *f) {
  unsigned char b[4];
  if (std::fread(b, 4, 1, f) != 1) return 0;
  trn_dec_long(dst, b);
  return 1;
}

// The form is a sign bit, a 16-bit exponent biased by 0x8000 and a mantissa with its leading bit
// implied. For 1.0, frexp gives m 0.5 and e 1, so E is 0x8001 and the bytes are 40 00 80 and seven
// zeros.
const unsigned char *trn_enc_float(double value) {
  unsigned char *b = trn_enc_buffer();
  // Ten zero bytes are the form of 0.0, returned as they stand; -0.0 also compares equal to 0.0
  // and so loses its sign.
  std::memset(b, 0, 10);
  // The form has no infinity or NaN: the row packer refuses them first.
  if (value == 0.0 || !std::isfinite(value)) return b;
  unsigned char sign = 0;
  if (value < 0) {
    sign = 0x80;
    value = -value;
  }
  int e;
  double m = std::frexp(value, &e);
  // A double's exponent stays within about 1100 of zero, so E fits 16 bits and is never 0: no
  // other value gets the all-zero form.
  unsigned E = unsigned(e + 0x8000) & 0xFFFF;
  b[0] = uint8_t(sign | ((E >> 9) & 0x7F));
  b[1] = uint8_t((E >> 1) & 0xFF);
  m *= 256;
  int k = int(m);
  m -= k;
  // m was in [0.5, 1), so k is 128 to 255. Its top bit is known to be set, which frees that place
  // for the lowest exponent bit.
  b[2] = uint8_t(((E & 1) << 7) | (k & 0x7F));
  // Each pass takes the next eight bits of the fraction. With the byte before, that is room for 64
  // bits, more than the 53 of a double, so nothing is rounded.
  for (int i = 3; i < 10; ++i) {
    m *= 256;
    k = int(m);
    b[i] = uint8_t(k);
    m -= k;
  }
  return b;
}

const unsigned char *trn_enc_real(float value) { return trn_enc_float(double(value)); }

void trn_dec_float(double *out, const unsigned char *b) {
  bool zero = true;
  for (int i = 0; i < 10; ++i) zero = zero && b[i] == 0;
  if (zero) {
    *out = 0.0;
    return;
  }
  double v = 0;
  // Summed from the last byte up, undoing the encoder's multiplications by 256; the next step puts
  // back the implied bit.
  for (int i = 9; i >= 3; --i) v = (b[i] + v) / 256;
  v = ((b[2] | 0x80) + v) / 256;
  int e = int(((b[0] & 0x7F) << 9) | (b[1] << 1) | (b[2] >> 7)) - 0x8000;
  v = std::ldexp(v, e);
  *out = (b[0] & 0x80) ? -v : v;
}

void trn_dec_real(float *out, const unsigned char *b) {
  double d;
  trn_dec_float(&d, b);
  *out = float(d);
}

// The year goes through the shared buffer, so the date is put together in a local and copied back
// whole. 5 March 2024 has mon 2 and starts 07 E8 03 05.
const unsigned char *trn_enc_date(const trn_calendar *c) {
  unsigned char bytes[7];
  std::memcpy(bytes, trn_enc_short(c->year), 2);
  bytes[2] = uint8_t(c->mon + 1);
  bytes[3] = uint8_t(c->mday);
  bytes[4] = uint8_t(c->hour);
  bytes[5] = uint8_t(c->min);
  bytes[6] = uint8_t(c->sec);
  std::memcpy(trn_enc_buffer(), bytes, 7);
  return trn_enc_buffer();
}

void trn_dec_date(trn_calendar *out, const unsigned char *b) {
  trn_dec_short_int(&out->year, b);
  // The byte is read as signed before 1 is taken off, so a mon of -1, stored as 0, comes back as
  // -1.
  out->mon = int8_t(b[2]) - 1;
  out->mday = int8_t(b[3]);
  out->hour = int8_t(b[4]);
  out->min = int8_t(b[5]);
  out->sec = int8_t(b[6]);
}

// ---------------------------------------------------------------- rows

unsigned char *trn_row_buffer() {
  // Allocated on first use and kept in the engine record until trn_engine_reset frees it.
  trn_engine &e = trn_state();
  if (!e.row_buffer) e.row_buffer = static_cast<unsigned char *>(mem_zalloc(TRN_ROW_BUFFER));
  return e.row_buffer;
}

// A row wider than the shared row buffer can only come from a damaged
// catalog, and is refused like a bad column type.
int trn_row_length(const trn_table *t) {
  if (!t) return 0;
  if (t->row_len > 0) return t->row_len;  // a descriptor's columns never change
  // Starts at 1 for the leading byte. A smallint and a char of 10 make 1 + (2 + 2) + (10 + 2) =
  // 17.
  long len = 1;
  for (int i = 0; i < t->ncols; ++i) {
    const trn_column_item &c = t->cols[i];
    int w = trn_type_width(c.type, c.length);
    if (c.type < TRN_SMALLINT || c.type > TRN_CHAR || w < 0) {
      trn_set_error(TRN_E_BADDB);
      return 0;
    }
    len += w + 2;
    if (len > TRN_ROW_BUFFER) {
      trn_set_error(TRN_E_BADDB);
      return 0;
    }
  }
  // Only a good length is cached, so a bad descriptor is examined and reported again on each call.
  const_cast<trn_table *>(t)->row_len = int32_t(len);
  return int(len);
}

// The hint is tried first, so lists in column order need no scan; after that the first item of
// that name wins. A missing name gives null with indicator -1.
void *trn_find_value(const char *name, const trn_item_list *items, int16_t *indicator, int hint) {
  if (items) {
    if (hint >= 0 && hint < items->count && trn_stricmp(items->items[hint].name, name) == 0) {
      *indicator = items->items[hint].indicator;
      return items->items[hint].value;
    }
    for (int i = 0; i < items->count; ++i)
      if (trn_stricmp(items->items[i].name, name) == 0) {
        *indicator = items->items[i].indicator;
        return items->items[i].value;
      }
  }
  *indicator = -1;
  return nullptr;
}

namespace {
// Writes one value in its stored form; false with the engine error set.
bool put_value(unsigned char *at, int type, int width, const void *value) {
  const unsigned char *b = nullptr;
  switch (type) {
    // The checks of trn_enc_smallint and trn_enc_integer, the forms written
    // in place.
    case TRN_SMALLINT: {
      // A smallint is held as a 32-bit int in memory; only its stored form has two bytes.
      int32_t v;
      std::memcpy(&v, value, 4);
      if (v < -32767 || v > 32767) return trn_set_error(TRN_E_RANGE), false;
      trn_put_short(at, v);
      return true;
    }
    case TRN_INTEGER: {
      int32_t v;
      std::memcpy(&v, value, 4);
      if (v == INT32_MIN) return trn_set_error(TRN_E_RANGE), false;
      trn_put_long(at, v);
      return true;
    }
    case TRN_REAL: {
      float v;
      std::memcpy(&v, value, 4);
      // Checked here because trn_enc_float would turn an infinity or NaN into the bytes of zero.
      if (!std::isfinite(v)) return trn_set_error(TRN_E_RANGE), false;
      b = trn_enc_real(v);
      break;
    }
    case TRN_FLOAT: {
      double v;
      std::memcpy(&v, value, 8);
      if (!std::isfinite(v)) return trn_set_error(TRN_E_RANGE), false;
      b = trn_enc_float(v);
      break;
    }
    case TRN_DATE: b = trn_enc_date(static_cast<const trn_calendar *>(value)); break;
    case TRN_CHAR: {
      const char *s = static_cast<const char *>(value);
      int i = 0;
      // The stored text has no terminator of its own when it fills the width, and longer text is
      // cut. At width 4, "ab" becomes 61 62 00 00.
      for (; i < width && s[i]; ++i) at[i] = uint8_t(s[i]);
      for (; i < width; ++i) at[i] = 0;
      return true;
    }
    default: return true;
  }
  if (!b) return false;
  std::memcpy(at, b, size_t(width));
  return true;
}
}  // namespace

// Must search in the same order as trn_find_value, or a mapped pack would take other items than a
// pack by name.
int trn_find_index(const char *name, const trn_item_list *items, int hint) {
  if (!items) return -1;
  if (hint >= 0 && hint < items->count && trn_stricmp(items->items[hint].name, name) == 0) return hint;
  for (int i = 0; i < items->count; ++i)
    if (trn_stricmp(items->items[i].name, name) == 0) return i;
  return -1;
}

unsigned char *trn_pack_row(const trn_item_list *items, const trn_table *t,
                            const unsigned char *old, int *out_len) {
  return trn_pack_row_mapped(items, t, old, out_len, nullptr);
}

unsigned char *trn_pack_row_mapped(const trn_item_list *items, const trn_table *t, const unsigned char *old,
                                   int *out_len, const int16_t *map) {
  int len = trn_row_length(t);
  if (!len) return nullptr;
  unsigned char *row = trn_row_buffer();
  if (!row) {
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  // Bytes past the row are never read: only the row is cleared.
  std::memset(row, 0, size_t(len));
  // Byte 0 belongs to no column and stays zero.
  int pos = 1;
  for (int i = 0; i < t->ncols; ++i) {
    const trn_column_item &c = t->cols[i];
    int w = trn_type_width(c.type, c.length);
    int16_t ind = -1;
    const void *value = nullptr;
    if (!map) {
      value = trn_find_value(c.name, items, &ind, i);
    } else if (map[i] >= 0) {
      ind = items->items[map[i]].indicator;
      value = items->items[map[i]].value;
    }
    // A NULL is refused when an item supplies it or when there is no old row. Without a value but
    // with an old row, the column is simply not being changed.
    if (ind == -1 && c.not_null && (value || !old)) {
      trn_set_error(TRN_E_NOTNULL);
      return nullptr;
    }
    if (value) {
      // The value is encoded even when its indicator says NULL, so its bytes must be storable too.
      if (!put_value(row + pos, c.type, w, value)) return nullptr;
      trn_put_short(row + pos + w, ind);
    } else if (old) {
      // Both images have the same layout, so value and indicator move in one copy. The old row
      // must lie outside the shared row buffer, which was cleared above.
      std::memcpy(row + pos, old + pos, size_t(w) + 2);
    } else {
      trn_put_short(row + pos + w, ind);
    }
    pos += w + 2;
  }
  if (out_len) *out_len = pos;
  return row;
}

unsigned char *trn_read_row(FILE *f, const trn_table *t, int *out_len) {
  int len = trn_row_length(t);
  if (!len) return nullptr;
  unsigned char *row = trn_row_buffer();
  if (!row) {
    trn_set_error(TRN_E_NOMEM);
    return nullptr;
  }
  std::memset(row, 0, TRN_ROW_BUFFER);
  // Any short read, end of file included, is reported as a damaged database, so callers must know
  // that a row is there.
  if (std::fread(row, 1, size_t(len), f) != size_t(len)) {
    trn_set_error(TRN_E_BADDB);
    return nullptr;
  }
  if (out_len) *out_len = len;
  return row;
}
