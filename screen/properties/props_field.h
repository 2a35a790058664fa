// Field and widget properties: helpers shared by the field handler files.
#pragma once

#include <cstdint>

#include "screen/properties/property_registry.h"

struct fld_record;

namespace fw::props {
// Geometry codes of field_fset beyond the row, column and element count that
// the field API names (FD_LINE, FD_COLM, FD_ASIZE).
constexpr int kFdLeng = 16387;    // display length
constexpr int kFdShLeng = 16390;  // total length of a shifting field
constexpr int kFdHoff = 16398;    // blank columns between horizontal elements
constexpr int kFdVoff = 16399;    // row distance between vertical elements
constexpr int kFdEline = 16400;   // last row of a vertical scale
constexpr int kFdEcolm = 16401;   // last column of a horizontal scale

// Whether a row's widget-type mask admits the field (bit = widget code & 31).
bool field_mask_applies(const fld_record *field, uint32_t mask);
bool field_word_wrapped(const fld_record *field);
// The 0-based element an access's item addresses; -5 outside the field or
// scrolled out of view.
int field_item_element(const prop_access *access, int *element);
// Geometry, scrolling and shifting rows (20-byte rows).
const prop_row_mask_fn *field_geometry_rows();
// The rows of the field property files, by topic: texts and screens
// (props_field_texts.cpp), justification and word wrap, grid columns,
// memberships, values.
const prop_row_mask_fn *field_text_rows();
const prop_row_mask_fn *field_wrap_rows();
const prop_row_mask_fn *field_column_rows();
const prop_row_mask_fn *field_membership_rows();
const prop_row_mask_fn *field_value_rows();
// Number formats (8-byte rows on edit 47) and the field flags (12-byte rows).
const prop_kind_desc *field_format_descs();
// Changes one geometry setting of a field (FD_LINE, FD_COLM, FD_ASIZE and
// the codes above); 0, or -1 when refused, with the field unchanged.
int field_fset(fld_record *field, int code, int value);
// A field's data length: its shift length when it shifts, else its length.
int field_data_length(fld_record *field);
// Setter of justification: the texts are stored back justified anew.
int field_justify_set(prop_access *access);
// Whether the widget type can be a grid column.
bool grid_capable(int widget_type);
}  // namespace fw::props
