// Field geometry changes made through properties go through the field API's
// one geometry worker, with the checks against the screen's size.
#include "executive/field_values.h"
#include "screen/properties/props_field.h"

namespace fw::props {

int field_fset(fld_record *f, int code, int value) { return edit_fld_fset_worker(f, code, value, 0); }

}  // namespace fw::props
