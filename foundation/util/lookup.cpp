// Linear lookups in static tables.
#include "foundation/util/lookup.h"

#include <cstring>

#include "foundation/hooks/messages.h"
#include "foundation/util/char_class.h"

extern "C" {

// Walks static tables row by row until a match or the sentinel row, so a table without its
// sentinel would be read past its end. The name and code finders return the sentinel row itself on
// a miss, so callers can read a default from it, while the pointer finder and the token lookup
// turn a miss into null or -1.
const rt_name_value *rt_table_find(const char *name, const rt_name_value *table) {
  if (!table || !name) return table;
  for (; table->name; table++)
    if (std::strcmp(table->name, name) == 0) break;
  return table;
}

const rt_name_value *rt_table_find_nocase(const char *name, const rt_name_value *table) {
  if (!table || !name) return table;
  for (; table->name; table++)
    if (rt_strnicmp(table->name, name, -1) == 0) break;
  return table;
}

const rt_name_code *rt_table_find_code(int code, const rt_name_code *table) {
  if (!table) return table;
  for (; table->name; table++)
    if (table->code == code) break;
  return table;
}

const void *chart_prop_desc_find(const rt_code_ptr *table, int code) {
  if (!table) return nullptr;
  for (; table->ptr; table++)
    if (table->code == code) return table->ptr;
  return nullptr;
}

int rt_token_lookup(const rt_token *table, const char *text, int n) {
  if (!table || !text || n <= 0) return -1;
  for (int i = 0; table[i].length != 0; i++)
    if (table[i].length == n && std::strncmp(table[i].name, text, size_t(n)) == 0) return i;
  return -1;
}

void rt_quiet_message_if(const char *text, int flag) {
  if (flag) sm_qui_msg(text);
}

}  // extern "C"
