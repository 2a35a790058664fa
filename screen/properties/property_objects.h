// Property registry: the parts that name objects (ids, references, names).
#pragma once

extern "C" {
// The text name of an object id: "*" for the application, "#n" for an
// unnamed field, "screen!name" for objects of a screen other than the
// current one; null (last error -4) when the id is unknown or unnamed.
const char *prop_obj_name(int flags, int obj_id);
// How many values a property can hold on an object, and how many are in use.
int prop_max_items(int flags, int obj_id, int property);
int prop_num_items(int flags, int obj_id, int item, int property);
// The member count of an object by kind (-1 for kinds without members).
int prop_count_members(int kind, void *object);
}

namespace fw::props {
// Object ids in text: a reference text to an id in the space of `flags`;
// an id to its name, or "@id(n)" for an unnamed object.
int objid_from_text(int flags, const char *text, int *id);
const char *objid_to_text(int flags, int id);
// Parses an object reference text: "@id(n)", "name", "screen!name", "#n".
int parse_reference(int flags, const char *text);
// 16 integer (at most 9 significant digits), 2 a real number, 1 not a number.
int number_kind(const char *text);
}  // namespace fw::props
