// Per-occurrence property storage: values of a field's property that differ
// from occurrence to occurrence (control strings of buttons, tooltips, XML
// attributes), kept in extension nodes of tag 25.
#pragma once

struct fld_record;

enum { PROP_OCC_VALUE = 250 };  // characters of one stored value

extern "C" {
struct prop_occ_node;
prop_occ_node *prop_occ_new(fld_record *field, int property);
prop_occ_node *prop_occ_find(fld_record *field, int property);
// Reads one value into a buffer of PROP_OCC_VALUE + 1 bytes; -1 when missing.
int prop_occ_get(prop_occ_node *node, int occurrence, char *buffer);
int prop_occ_set(prop_occ_node *node, int occurrence, const char *text);
}
