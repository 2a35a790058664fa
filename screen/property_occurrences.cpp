// Per-occurrence property storage.
#include "screen/property_occurrences.h"

extern "C" {
// PENDING: per-occurrence property storage (prop_occ_new, prop_occ_find,
// prop_occ_get, prop_occ_set over the field's occurrence store); until it
// lands no field has a node, so per-occurrence values read empty and cannot
// be stored.
prop_occ_node *prop_occ_new(fld_record *, int) { return nullptr; }
prop_occ_node *prop_occ_find(fld_record *, int) { return nullptr; }
int prop_occ_get(prop_occ_node *, int, char *) { return -1; }
int prop_occ_set(prop_occ_node *, int, const char *) { return -1; }
}
