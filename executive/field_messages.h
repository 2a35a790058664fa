// Field error messages that say what to do: the message's own text followed
// by what the field expects (its pattern, its range) or by the words a
// reader knows the field by.
#pragma once

#include <string>

struct fld_element;

namespace fw::exe {
// The words shown with a field: the display text just left of it on its
// row, else the word of a heading one or two rows above the first element
// that stands over its column, else the field's name; empty when none.
std::string field_label(const fld_element *element);
// Shows catalog message `number` as a field error, followed by ": " and
// `detail` when that is not empty.
void field_error_with(int number, const std::string &detail);
}  // namespace fw::exe
