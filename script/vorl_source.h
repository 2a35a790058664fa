// Script modules written back as source text: each statement on the line it
// came from, so that the text compiles back to the same module.
#pragma once

#include <string>

#include "script/vorl_records.h"

namespace fw::script {

// The source text of a module; false with the reason in `error` when a
// statement cannot be written as source (a code without keyword, statements
// out of line order, a procedure of an unknown return kind).
bool module_source(const vorl_proc *module, std::string &text, std::string &error);

}  // namespace fw::script
