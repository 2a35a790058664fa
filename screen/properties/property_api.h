// Exported property functions: read and set properties by object id.
#pragma once

extern "C" {
// Declares typed property access by object id, with C linkage. The plain forms address item 0 and
// index 0, the x forms add an item and the m forms an index into a multi-valued property.
int sm_prop_get_int(int obj_id, int property);
const char *sm_prop_get_str(int obj_id, int property);
double sm_prop_get_dbl(int obj_id, int property);
int sm_prop_get_x_int(int obj_id, int item, int property);
const char *sm_prop_get_x_str(int obj_id, int item, int property);
double sm_prop_get_x_dbl(int obj_id, int item, int property);
int sm_prop_get_m_int(int obj_id, int property, int index);
const char *sm_prop_get_m_str(int obj_id, int property, int index);
double sm_prop_get_m_dbl(int obj_id, int property, int index);
int sm_prop_set_int(int obj_id, int property, int value);
int sm_prop_set_str(int obj_id, int property, const char *value);
int sm_prop_set_dbl(int obj_id, int property, double value);
int sm_prop_set_x_int(int obj_id, int item, int property, int value);
int sm_prop_set_x_str(int obj_id, int item, int property, const char *value);
int sm_prop_set_x_dbl(int obj_id, int item, int property, double value);
int sm_prop_set_m_int(int obj_id, int property, int index, int value);
int sm_prop_set_m_str(int obj_id, int property, int index, const char *value);
int sm_prop_set_m_dbl(int obj_id, int property, int index, double value);
// Lists of (property, result pointer) or (property, value) pairs ended by 0.
int sm_prop_get_id(int obj_id, ...);
// Each value must be passed in the property's own type, text pointer, double or int. Pairs ahead
// of a failing one stay set.
int sm_prop_set_id(int obj_id, ...);
// A reference that cannot be resolved returns PR_E_OBJECT before the list is read.
int sm_prop_get(const char *reference, ...);
int sm_prop_set(const char *reference, ...);
}
