// Database properties: what the module's files share.
#pragma once

#include <cstdint>
#include <string>

#include "dbms/db_props.h"
#include "screen/properties/property_registry.h"

namespace fw::dbms::props {

// Value kinds of a stored property.
enum { VK_NAMED = 0, VK_TEXT = 1, VK_YESNO = 3, VK_NUMBER = 5 };

struct ValueName {
  const char *name;
  int value;
};
struct ValueTable {
  const ValueName *rows;
  int count;
};

// A row of the module's handler tables (the registry reads its first word).
struct DbRow {
  int32_t id;
  int32_t number;            // TM property number: id - 1024
  const ValueTable *values;  // names of the values, or none
  int kind;                  // VK_*
  bool multi;                // indexed from 1
};

const dbm_tm_services &tm_services();
// Whether the id is one of the module's 97 properties.
bool module_property(int id);
// A stored TM property's text ("" for none) and count.
std::string stored_text(void *object, int number, int n);
int stored_count(void *object, int number);

// Structure answers (db_props_structure.cpp).
int tv_structure_answer(prop_access *a, void *tv);
int tv_structure_get(prop_access *a);
int widget_structure_get(prop_access *a);
int relation_words_get(prop_access *a);

}  // namespace fw::dbms::props

extern "C" int db_props_count(int op, prop_count_request *request);
