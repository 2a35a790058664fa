// Field and widget properties: helpers shared by the field handler files.
#pragma once

#include <cstdint>

#include "screen/property_registry.h"

struct fld_record;

namespace fw::props {
// Whether a row's widget-type mask admits the field (bit = widget code & 31).
bool field_mask_applies(const fld_record *field, uint32_t mask);
bool field_word_wrapped(const fld_record *field);
// The 0-based element an access's item addresses; -5 outside the field or
// scrolled out of view.
int field_item_element(const prop_access *access, int *element);
// Geometry, scrolling and shifting rows (20-byte rows).
const prop_row_mask_fn *field_geometry_rows();
}  // namespace fw::props
