// Linear lookups in the engine's static name and code tables.
//
// Every table is an array of rows ended by a sentinel row: {name, value} and
// {name, code} tables end with a null name, {code, pointer} tables with a
// null pointer, {length, name} token tables with length 0.
#pragma once

#include <cstdint>

extern "C" {

struct rt_name_value {
  const char *name;
  intptr_t value;
};

struct rt_name_code {
  const char *name;
  int code;
};

struct rt_code_ptr {
  int code;
  const void *ptr;
};

struct rt_token {
  int length;
  const char *name;
};

// First row whose name equals `name`; a null name gives the first row; when
// absent, the end row (whose name is null). Never null for a non-null table.
const rt_name_value *rt_table_find(const char *name, const rt_name_value *table);
const rt_name_value *rt_table_find_nocase(const char *name, const rt_name_value *table);
const rt_name_code *rt_table_find_code(int code, const rt_name_code *table);
// Pointer of the first row with `code`, else null.
const void *chart_prop_desc_find(const rt_code_ptr *table, int code);
// Index of the first row whose length is n and whose name begins with the n
// characters of text; -1 when none.
int rt_token_lookup(const rt_token *table, const char *text, int n);
// Shows text as a quiet message only when flag is nonzero.
void rt_quiet_message_if(const char *text, int flag);

}  // extern "C"
