// What the binding's files share: the conversion of one USING value and the
// clean-up of a variable's value and source.
#pragma once

#include <string>

#include "dbms/bind_var.h"

extern "C" {
// Converts the value of a variable whose source is set. Final (1): typed,
// adjusted by the engine (ops 43, 53, 75, 7) and ready for op 26. Not final
// (0): a "##" part, only its text (value, value_len, owned). 0 or a message
// number.
int dbm_bind_value(dbm_bind_var *var, int final);
}

namespace fw::dbms {

// Frees the variable's value and marks it unbound.
void bind_clear_value(dbm_bind_var *var);
// Frees what the variable's source holds and forgets it.
void bind_clear_source(dbm_bind_var *var);
// The before image of occurrence `occurrence` (negative: the deleted image
// of that number) of the field a parsed reference names; null when the
// transaction manager has none.
const char *before_image(const calc_ref &parsed, int occurrence);

}  // namespace fw::dbms
