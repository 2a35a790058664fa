// Script values: the one record every expression, argument and result passes as.
//
// A value owns its storage: the character buffer of a text or string, or the
// reference record (calc_ref) of a reference or object. Whoever holds a value
// releases it with calc_value_free. Short buffers (256 bytes) and reference
// records come from small process-wide pools, so that the typical short
// expression of a field edit touches the heap only while the pools warm up.
#pragma once

#include <cstdint>

struct calc_ref;
struct calc_context;

extern "C" {

// Kinds of a value (the kind word).
enum {
  VV_NONE = 0,
  VV_TEXT = 1,       // raw characters read from an item; a number wherever it reads as one
  VV_DOUBLE = 2,     // result of every arithmetic operator
  VV_BOOL = 4,       // 0 or 1: comparisons and logical operators
  VV_STRING = 8,     // literal, concatenation or any value turned into characters
  VV_INT = 16,       // 32-bit signed
  VV_REF = 32,       // an item not yet read (payload: calc_ref)
  VV_AUTOMATION = 64,  // automation object (payload: calc_ref with its object id)
  VV_JAVA = 128,     // Java object (payload: calc_ref with its object id)
  VV_BYTEARRAY = 8192,  // mark combined with VV_STRING (8200)
  VV_ANY = 26,       // syntax-check result of a call: double, string and integer at once
};

// Wanted-kind masks of calc_to_kind besides the single kinds.
enum {
  VV_WANT_BITS = 272,     // integer for bit operations: long digit strings stay integers
  VV_WANT_NUMBER = 18,    // integer or double
  VV_WANT_PLAIN = 31,     // any plain kind
  VV_WANT_ORDERED = 26,   // double, string or integer (ordering comparisons)
  VV_WANT_STR_REF = 40,   // string or reference
};

// The pooled buffer size: a capacity of exactly this marks a pooled buffer.
enum { VV_POOL_BUFFER = 256 };

typedef struct vorl_value {
  union {
    int32_t i;     // kinds integer and boolean
    double d;      // kind double
    char *s;       // kinds text and string: the character buffer (may be null)
    calc_ref *r;   // reference and object kinds: the reference record
  } payload;
  // For a text read from an item: that item's amount-format record
  // (edit_amount_format), consulted when the text becomes a number. It points
  // into the item's edit list and is only used right after the read.
  const void *amount_format;
  uint32_t kind;      // VV_* (0: empty, released)
  int32_t capacity;   // bytes of the character buffer; VV_POOL_BUFFER: pooled
} vorl_value;

// Releases a value's storage (pooled buffers and records go back to their
// pools) and clears its kind; harmless on empty or plain values and twice.
void calc_value_free(vorl_value *v);
// A character buffer of at least n bytes inside the value. A text or string
// whose buffer suffices keeps it; a reference releases its record first;
// otherwise the kind becomes text and the old characters are carried over.
// Null after reporting SM_MALLOC (the value keeps its old kind).
char *calc_value_reserve(vorl_value *v, int n);

// Converts a value in place to one of the kinds of the wanted mask (VV_* or
// VV_WANT_*); a mask without VV_REF first reads a reference. Returns the
// value, or null after recording a message in the evaluation context (which
// may be null: the message is then lost, the result still null).
vorl_value *calc_to_kind(calc_context *ctx, uint32_t wanted, vorl_value *v);
// Classifies a text: VV_INT for an integer literal, VV_DOUBLE for a decimal
// number, VV_TEXT for anything else. A text that carries an amount format is
// always VV_DOUBLE.
int calc_number_kind(const char *text, const void *amount_format);
// Compares two values as the "=" operator does (left kind wanted); 1 or 0, or
// a message number. Both values are copied and stay untouched.
int calc_value_equal(const vorl_value *left, const vorl_value *right);
// True for the decimal mark, the C library's decimal point and ".".
int calc_is_decimal_point(int c);

// The two decimal characters: the mark shown to people (first character of
// message SM_DECIMAL, else the C library's) and the C library's own.
int calc_decimal_mark(void);
int calc_locale_decimal_point(void);

// Number to text by the engine's rule: integers in decimal digits, doubles by
// the number formatter with the decimals of run-time option 78. Writes into
// out (at least 340 bytes) and returns it.
char *calc_number_text(const vorl_value *v, char *out);

}  // extern "C"

namespace fw::script {
// Heap allocations the value and evaluator pools made since the last reset
// (the rule that short expressions allocate nothing after warm-up is tested
// with it).
long value_pool_allocations();
// Empties the pools (tests).
void value_pools_reset();
}  // namespace fw::script
