// The dynamic properties of ActiveX widgets ("ax_" properties): named values
// kept with the widget in its edit list (type 62, sub-key 74, "%s%s=%s" with
// a type prefix, the name and the value), read from and written to the live
// control while it runs. Every name met gets a property id from 10240 on.
#pragma once

#include <cstddef>
#include <string>

struct fld_record;
struct prop_access;
struct prop_kind_desc;

extern "C" {

enum { AX_PROP_FIRST = 10240, AX_MAX_NAMES = 1024, AX_EDIT_TYPE = 62, AX_EDIT_KEY = 74 };

// The property id of an "ax_" name, -1 when the name is not registered.
int com_ax_prop_id_of(const char *name);
// 1 when the id names a registered property, else -1.
int com_ax_prop_id_valid(int id);
// The descriptor of an ActiveX property for a field, null for other kinds
// or ids.
const prop_kind_desc *com_ax_prop_hook(int id, int kind);
int com_ax_prop_get(prop_access *access);
int com_ax_prop_set(prop_access *access);
// Registers the names of a field's stored properties.
void com_ax_register_field_props(fld_record *field);
// Registers one name (without "ax_"); its id, or -1 when the table is full.
int com_ax_register_name(const char *name);
// Splits one stored assignment "[(type)]name=value" (`length` bytes, a NUL
// ends it early): its type code (0 plain text, 1 "(int)", 2 "(bool)", 3
// "(color)", 4 "(date)"), the name and the value as new texts the caller
// frees with free(); a colour value becomes its number. Without "=" the
// name is the whole text and the value null. -1 (nothing made) when memory
// runs out.
int com_ax_parse_assignment(const char *record, size_t length, char **name, char **value);

}  // extern "C"

namespace fw::com {
// A colour text ("#RRGGBB", "&H" and hexadecimal digits, "r/g/b" or a decimal
// number) as a colour number; false when it reads as none of them.
bool colour_from_text(const char *text, long &colour);
// The display text of a colour number: "r/g/b", or "&H" and eight hexadecimal
// digits (a system colour followed by its name).
std::string colour_text(long colour);
}  // namespace fw::com
