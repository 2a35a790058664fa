// Field patterns: the engine's own regular-expression dialect (compiled byte
// form, print-back, whole-text matching with the blank rule and a partial
// mode for typing) and the wildcard matcher of file names.
//
// Compiled form: items {opcode, operands}, ended by the byte RX_END. The
// opcode's low four bits name the item, its high bits are flags:
//   RX_LITERAL c | RX_ANY | RX_CLASS F L bitmap[L-F+1] | RX_GROUP_START g |
//   RX_GROUP_END g | RX_BACKREF g; RX_F_COUNT appends {minimum, maximum},
//   maximum 255 meaning unbounded.
#pragma once

#include <cstdint>

enum {
  RX_LITERAL = 1, RX_ANY = 2, RX_CLASS = 4, RX_GROUP_START = 5, RX_GROUP_END = 6, RX_BACKREF = 7,
  RX_END = 9,
  RX_F_ESCAPED = 0x10,  // literal written with a backslash (print-back only)
  RX_F_NEGATED = 0x20,  // class negated, bitmap stored inverted (print-back only)
  RX_F_COUNT = 0x40,
  RX_F_STAR = 0x80
};
enum { RX_MAX_FORM = 251, RX_GROUPS = 9, RX_UNBOUNDED = 255 };

// rx_match results; RX_DAMAGED refuses a compiled form that does not hold
// together (operands past its end, no end byte, a bad group or class).
enum { RX_MATCH = 0, RX_MISMATCH = 1, RX_SHORT = 2, RX_LONG = 3, RX_DAMAGED = -1 };

// Compiler errors (the result of rx_compile).
enum {
  RX_E_TOO_LONG = 1, RX_E_CLASS_OPEN = 2, RX_E_GROUPS = 3, RX_E_NO_GROUP = 4,
  RX_E_COUNT_DIGIT = 5, RX_E_COUNT_BIG = 6, RX_E_COUNT_COMMA = 7, RX_E_COUNT_OPEN = 8,
  RX_E_COUNT_ORDER = 9, RX_E_BACKREF = 10, RX_E_NESTED = 11, RX_E_BACKSLASH = 12,
  RX_E_COUNT_ITEM = 13
};

// Messages of a failed field match.
enum { SM_RX2 = 32855, SM_RX3 = 32856 };

extern "C" {
// Compiles a pattern into out (RX_MAX_FORM + 1 bytes); 0 with *length the
// form's length (end byte included), or an error code with *error_pos the
// pattern offset where it was found.
int rx_compile(const char *pattern, uint8_t *out, int *length, int *error_pos);
// Length of a sound compiled form (end byte included) within `avail` bytes,
// or -1 when it is damaged.
int rx_form_length(const uint8_t *form, int avail);
// Writes the pattern text of a compiled form (out: 1024 bytes are enough);
// 0, or -1 for a damaged form (out then empty).
int rx_print(const uint8_t *form, char *out);
// An example of what a compiled form matches, as a reader writes it: each
// digit class "9", letter class "A", class of both "X", literals as they
// are ("999-999-9999"). 0, or -1 for a form with other items (any
// character, open counts, groups) or one longer than size - 1.
int rx_example(const uint8_t *form, char *out, int size);
// Whether c is a member of a stored class (`ops` at its first-byte operand).
// Without `raw` the characters '-', ']' and '^' never are; `negate` inverts.
int rx_class_member(const uint8_t *ops, int c, int negate, int raw);
// Matches the whole text; RX_MATCH ... RX_LONG, *fail_pos the farthest
// position reached (one past the offending character). Without `full` a
// text that is a valid beginning matches. Texts over 1024 characters are
// RX_LONG.
int rx_match(const char *text, const uint8_t *form, int *fail_pos, int full);
// The field check: 0, or -1 (with full: cursor to the failing character and
// a message). Occurrence 0 means the field's own element.
int rx_check_field(int field, const char *text, const uint8_t *form, int full, int occurrence);
// Whole-text wildcard match ("*" any run, "?" any one character): 0 or -1.
int wild_match(const char *text, const char *pattern);
}

namespace fw::exe {
// The group table of the last match, for tests: start and end of group g.
void rx_group_span(int group, int *start, int *end);
}  // namespace fw::exe
