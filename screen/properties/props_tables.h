// Handler tables of the core property module, by object family.
#pragma once

#include "screen/properties/props_core.h"

namespace fw::props {
// Each family hands out its descriptors; the core's list joins them in order.
const prop_kind_desc *app_descs();     // application (kind 10)
const prop_kind_desc *generic_descs(); // edit-backed, ids, widget types of the other kinds
const prop_kind_desc *field_descs();   // fields and widgets (kind 2)
}  // namespace fw::props
