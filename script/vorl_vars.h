// Script variables and named constants.
//
// A variable is a named array of fixed-size character slots. Scopes: the
// locals of a call frame, the module variables of a module instance (or of a
// module loaded for one call), and the global table of 512 buckets. Each
// scope keeps a presence filter of name-hash bits (a clear bit: certainly
// absent; bits are never cleared). A name no scope holds may be a named
// constant of the sorted constants table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "executive/field_ref.h"

#define SM_BIGVAR 32871
#define SM_NONAME 32878
#define SM_SYNTAX 32897

extern "C" {

struct vorl_var {
  vorl_var *next;        // next variable of the same list or bucket
  edit_var_slot slot;    // occurrences (max_occurs), size (width) and data: kind-5 items point here
  int32_t mark;          // 1 at creation; not used by the script language
  int32_t hash;          // 12-bit hash of the name
  char name[32];         // at most 31 characters
  // The number one occurrence's text reads as, kept beside it by the
  // script's own stores of integral numbers. While text_pending is set the
  // slot is not written yet: its text is the number's digits, written when
  // anything reads the slot as text (every item reference to the variable
  // does). See var_text_ready.
  int32_t num_occurrence;  // the occurrence, 0 when none
  int32_t num_kind;        // how its text reads: VV_INT (up to 9 digits) or VV_DOUBLE
  double num;              // the integral value
  bool text_pending;       // the digits are not in the slot yet
  // Bytes at the start of the data that may hold anything but zeros (the
  // rest is zero): a pooled variable is cleared that far when made again.
  uint32_t dirty;
};

enum { VORL_NAME_MAX = 31, VORL_VAR_SIZE_MAX = 255 };
// Locals a frame reaches by number: a procedure numbers the names of its
// locals in the order they are first made, the same in every frame of it.
enum { VORL_LOCAL_SLOTS = 16 };
// Scopes of vorl_var_find.
enum { VORL_SCOPE_FRAME = 1, VORL_SCOPE_GLOBAL = 2 };

struct vorl_frame;

// The 12-bit hash of a name.
int vorl_name_hash(const char *name, int length);

// Finds a variable for the current frame and fills ref as a script-variable
// item (kind 5) for the occurrence (0 means 1). Scope 2: the global table,
// then the constants table (a constant item, kind 8, for occurrence 0 or 1).
// Any other scope: the frame's locals, then its module variables; nothing
// without a frame or when the frame is marked outside the script layer.
// Returns ref, or null.
edit_item_ref *vorl_var_find(edit_item_ref *ref, const char *name, int occurrence, int scope);
edit_item_ref *vorl_var_find_in(vorl_frame *frame, edit_item_ref *ref, const char *name,
                                int occurrence, int scope, int locals_only);

// Creates a variable in the scope a declaration of the current frame names:
// global (is_global), the module variables while module top-level code runs,
// else the frame's locals. A namesake in the scope is replaced. 0 or a
// message number; *made receives the variable.
int vorl_var_create(int is_global, const char *name, int size, int occurrences, vorl_var **made);

int vorl_var_used_count(const vorl_var *v);
int vorl_var_zero(vorl_var *v);
int vorl_var_occurrences(const vorl_var *v);

// Writes a value into slot n (1-based) of a variable: shorter values keep
// their terminator, longer ones are cut to the slot size.
void vorl_var_store(vorl_var *v, int occurrence, const char *text, int length);

// Frees a list of variables (a frame's locals or a module's variables).
void vorl_var_free_list(vorl_var *list);

// The value text of a named constant, or null.
const char *vorl_const_lookup(const char *name);
// The same under the name the rest of the engine knows it by.
const char *const_lookup(const char *name);

}  // extern "C"

// The numbers of a procedure's locals: a name takes the next number when a
// frame of the procedure first makes a local of it and keeps it for good
// (a redeclared namesake takes its own number again). Names past the last
// number are searched by name.
struct vorl_local_names {
  uint64_t serial;  // never given to another numbering
  int32_t count;
  int32_t hash[VORL_LOCAL_SLOTS];
  char name[VORL_LOCAL_SLOTS][VORL_NAME_MAX + 1];
};

namespace fw::script {
// Frees a procedure's numbering.
void local_names_free(vorl_local_names *names);
// The number a procedure gives a name (cut to n characters, with its hash),
// or -1 when it has none.
int local_number(const vorl_local_names *names, const char *name, size_t n, int hash);
// Looks a name up in one list with its filter (locals or module variables).
vorl_var *var_in_list(vorl_var *list, const uint8_t *filter, const char *name, int hash);
// Adds a variable to a list with its filter (of filter_bytes bytes), after
// removing a namesake.
void var_insert(vorl_var **list, uint8_t *filter, int filter_bytes, vorl_var *v);
// A name's number as a declaration kept it: valid while the serial is
// its procedure's numbering's.
struct LocalHint {
  uint64_t serial = 0;
  int8_t number = -1;
};
// vorl_var_create for a name cut to n characters (n > 0) with its hash;
// a new local takes the hint's number when it holds, and the hint learns it.
int var_create_hashed(bool is_global, const char *name, size_t n, int hash, int size, int occurrences,
                      vorl_var **made, LocalHint *hint = nullptr);
// A local's name as a declaration keeps it: its characters (cut to 31)
// padded with zeros to the whole name field, their count, its hash and
// its number.
struct KeptName {
  char name[VORL_NAME_MAX + 1] = {};
  uint32_t n = 0;
  int32_t hash = 0;
  LocalHint hint;
};
// var_create_hashed of a local of the standard size (one slot of 255) in
// the current frame, done the short way when the hint holds, the frame has
// no local of the name's number and the variable pool has one: the same
// variable in the same place. Null when it does not apply (nothing changed).
vorl_var *var_make_numbered_local(const KeptName &name);
// What a name reached in a frame, kept for its next use: valid while the
// frame's scope stamp and the variables' generation stay; past that, in
// any frame of the same procedure by the name's number (its local, or what
// the name reaches there without one), or, for a name the procedure never
// numbered, while its numbering still has the same count (no frame of the
// procedure holds a local of the name then).
struct FrameName {
  uint64_t stamp = 0;
  uint64_t generation = 0;
  vorl_var *var = nullptr;
  int8_t local = -1;      // the name's number (-1: none)
  int8_t count = -1;      // unnumbered: the numbering's count when it was searched
  uint64_t serial = 0;    // the numbering either holds for (0: nothing kept)
  // What the name reaches in a frame of the procedure without a local of it.
  bool outer_known = false;
  vorl_var *outer_var = nullptr;
  uint64_t outer_generation = 0;
  vorl_var *const *outer_vars = nullptr;
};
// vorl_var_free_list for the locals of an ending frame: what named them
// is kept under the frame's scope stamp, which no later frame gets, so no
// name found elsewhere moves.
void var_list_release(vorl_var *list);
// The global table: empties it (tests and shutdown).
void globals_clear();
// The variable a name reaches in the current frame (its locals, then its
// module variables) as vorl_var_find sees it, or null.
vorl_var *var_of_frame(const char *name);
// The global variable of a name, or null (no named constant).
vorl_var *global_var(const char *name);
// The same for a name already cut to 31 characters, with its hash.
vorl_var *global_var_hashed(const char *name, size_t length, int hash);
// var_of_frame for a name already cut to 31 characters, with its hash.
vorl_var *var_of_frame_hashed(const char *name, size_t length, int hash);
// The same, setting *number to the number the frame's procedure gives the
// name (-1: none) and *serial, when given, to that numbering's serial (0:
// none).
vorl_var *var_of_frame_at(const char *name, size_t length, int hash, int8_t *number,
                          uint64_t *serial = nullptr);
// The variable a name reaches in the current frame, found again and kept
// in the FrameName (frame_name_var in vorl_state.h tries what it kept).
vorl_var *frame_name_found(FrameName &kept, const char *name, size_t length, int hash);
// The slot of an occurrence (1-based) of a variable; null outside it.
inline char *var_slot(vorl_var *v, int occurrence) {
  if (occurrence < 1 || occurrence > v->slot.max_occurs) return nullptr;
  return v->slot.data + std::size_t(v->slot.width) * std::size_t(occurrence - 1);
}
// Writes the digits of a number kept without its text into the slot.
void var_write_pending(vorl_var *v);
// Notes bytes written into the data up to `end`.
inline void var_dirty_to(vorl_var *v, std::size_t end) {
  if (end > v->dirty) v->dirty = static_cast<uint32_t>(end);
}
inline void var_text_ready(vorl_var *v) {
  if (v->text_pending) var_write_pending(v);
}
// The text is ready and no number is kept beside it (before a write the
// script does not follow, such as through an item reference).
inline void var_forget_number(vorl_var *v) {
  var_text_ready(v);
  v->num_occurrence = 0;
}
// The number an occurrence's text reads as, when one is kept: VV_INT or
// VV_DOUBLE with *value; 0 when none is kept.
inline int var_number(const vorl_var *v, int occurrence, double *value) {
  if (v->num_occurrence != occurrence) return 0;
  *value = v->num;
  return v->num_kind;
}
// The kinds a kept number's text reads as (VV_INT, VV_DOUBLE).
enum { VAR_NUM_INT = 16, VAR_NUM_DOUBLE = 2 };
// var_store_number beyond its short way.
void var_store_number_other(vorl_var *v, int occurrence, double value);
// Stores the text of a number as the script's stores write it: an integral
// value below 1e15 as its digits (kept beside as a number, its text written
// when read), any other with up to 15 significant digits.
inline void var_store_number(vorl_var *v, int occurrence, double value) {
  const double magnitude = value < 0 ? -value : value;
  // A slot wider than 15 holds the digits of any such number and its sign.
  if (v->slot.width > 15 && magnitude < 1e15 && static_cast<double>(static_cast<long long>(value)) == value &&
      occurrence >= 1 && occurrence <= v->slot.max_occurs) {
    // A text still to be written for another occurrence is written now; one
    // for this occurrence is replaced.
    if (v->text_pending && v->num_occurrence != occurrence) var_write_pending(v);
    v->num_occurrence = occurrence;
    v->num = value;
    v->num_kind = magnitude < 1e9 ? VAR_NUM_INT : VAR_NUM_DOUBLE;  // up to nine digits
    v->text_pending = true;
    return;
  }
  var_store_number_other(v, occurrence, value);
}
// The number of characters integral_digits writes for a value (its digits
// and a minus sign), or 0 when it writes none (not integral, or 1e15 and
// beyond).
inline std::size_t integral_length(double value) {
  const double magnitude = value < 0 ? -value : value;
  if (!(magnitude < 1e15) || static_cast<double>(static_cast<long long>(value)) != value) return 0;
  std::size_t n = 1;
  for (double ten = 10; n < 15 && magnitude >= ten; ten *= 10) ++n;
  return n + (value < 0 && magnitude >= 1);
}
}  // namespace fw::script
