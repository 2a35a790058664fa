// Internals shared by the files of the column lists, the before images and
// change tracking: field access by widget name and the result ring.
#pragma once

#include <string>

#include "tm/before_images.h"
#include "tm/column_lists.h"
#include "tm/tm_internal.h"

struct fld_record;

namespace fw::tm {

// The field a widget text names on the current screen: "#" and a field
// number, or a name; null when there is none.
fld_record *field_named(const char *name);
// A widget's name as the column lists keep it: its name, else "#" and its number.
std::string field_label(fld_record *field);
// 1 when the text has the form of a field name or of "#" and a number.
bool names_field(const char *text);
bool is_wrapped(fld_record *field);
// The text of an occurrence, trimmed; a word-wrapped array gives its whole
// text. False when the field cannot reference the occurrence.
bool occ_text(fld_record *field, int occurrence, std::string *out);
int max_occurrences(fld_record *field);
int type_class(fld_record *field);
// Null, missing or empty, or without a digit under the digits-only edit.
bool value_is_empty(fld_record *field, int occurrence, const std::string &text);
// 1 null, 0 not, -1 when the inquiry fails.
int occ_null(fld_record *field, int occurrence);
bool has_null_edit(fld_record *field);
bool put_occ(fld_record *field, int occurrence, const char *text);
// The text without the field's amount formatting.
std::string strip_amount(fld_record *field, int occurrence, const std::string &text);
// Copies a text into the next slot of the lookup results' ring.
char *result_text(const std::string &text);
// The image lookup of one field in a record (old values of the row at the
// occurrence); *found false when neither an image nor a captured key gives one.
// *same_server is set when a key entry of source kind 0 decides (no value then).
std::string record_lookup(tm_tv_info *record, const std::string &label, int occurrence, bool *found,
                          bool *same_server);
// A heap copy that never fails silently: false when memory ran out.
bool dup_text(char **slot, const char *text);

}  // namespace fw::tm
