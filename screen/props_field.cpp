// Field and widget properties.
#include "screen/props_tables.h"

namespace {
const prop_kind_desc kField[] = {{0, nullptr, 0, nullptr, nullptr}};
}

namespace fw::props {
const prop_kind_desc *field_descs() { return kField; }
}
