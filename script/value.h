// Script values: the one record every expression, argument and result passes as.
#pragma once

#include <cstdint>

extern "C" {

// Kinds of a value (the kind word); 8192 marks a byte array on a string.
enum {
  VV_NONE = 0,
  VV_TEXT = 1,      // raw characters; a number wherever it reads as one
  VV_DOUBLE = 2,
  VV_BOOL = 4,
  VV_STRING = 8,
  VV_INT = 16,
  VV_REF = 32,      // an item not yet read
  VV_AUTOMATION = 64,
  VV_JAVA = 128,
  VV_BYTEARRAY = 8192,
};

typedef struct vorl_value {
  union {
    int32_t i;      // kinds integer and boolean
    double d;       // kind double
    char *s;        // kinds text and string: the character buffer
    void *p;        // reference kinds: the reference record
  } payload;
  void *amount_format;  // amount-format record of a text read from an item
  uint32_t kind;        // VV_* (0: empty, released)
  int32_t capacity;     // bytes of the character buffer
} vorl_value;

// Releases a value's storage and clears its kind; harmless on empty values.
void calc_value_free(vorl_value *v);
// A character buffer of at least n bytes inside the value (kind text unless it
// already was text or string); null after reporting SM_MALLOC.
char *calc_value_reserve(vorl_value *v, int n);

}  // extern "C"
