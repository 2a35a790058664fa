// The UTF-8 text of a field's occurrences, as the XML import read them
// (extension tag 13). A later export writes them back unchanged; any other
// change of the field's text drops them.
#pragma once

#include <cstdint>

#include "screen/objects.h"

extern "C" {

// Payload of a field's tag-13 node; the field's FS_XML_UTF8 flag is set while
// it has one.
struct xml_utf8_record {
  ext_node node;
  char **strings;    // one per occurrence (index 0 = occurrence 1); null for an empty one
  int32_t count;     // highest occurrence stored
  int32_t capacity;  // entries allocated
};

// The UTF-8 text of an occurrence (0 counts as 1), or null.
const char *xml_occ_utf8_data(fld_record *field, int occurrence);
// Keeps a copy of the text for the occurrence (0 counts as 1; an empty text
// keeps none): 0, or -2 when memory runs out.
int xml_occ_set_utf8(fld_record *field, int occurrence, const char *text);
// Drops trailing empty entries; the count left, 0 for a field without
// texts, -1 for an object that is no field.
int xml_utf8_data_trim(void *object);
// Frees the field's texts unless the import is storing into it.
void xml_drop_utf8_data(fld_record *field);
// The field's record, or null.
xml_utf8_record *xml_utf8_record_of(fld_record *field);

}  // extern "C"
