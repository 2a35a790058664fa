// A small in-test catalog for name resolution: t(a int, b char(8), c double),
// u(a int, x int, y int), w(k int, name char(40)).
#pragma once

#include <cstring>
#include <string>

#include "dbms/sqlengine/catalog_lookup.h"
#include "dbms/sqlengine/trn.h"
#include "dbms/sqlengine/trn_internal.h"

namespace fake_catalog {

struct col { const char *name; int type; int length; };
struct table { const char *name; col cols[4]; int n; };
inline const table kTables[] = {
    {"t", {{"a", TRN_INTEGER, 4}, {"b", TRN_CHAR, 8}, {"c", TRN_FLOAT, 8}}, 3},
    {"u", {{"a", TRN_INTEGER, 4}, {"x", TRN_INTEGER, 4}, {"y", TRN_INTEGER, 4}}, 3},
    {"w", {{"k", TRN_INTEGER, 4}, {"name", TRN_CHAR, 40}}, 2},
};

inline const table *find(const char *name) {
  for (const table &t : kTables)
    if (trn_stricmp(t.name, name) == 0) return &t;
  return nullptr;
}

inline int ncols(trn_database *, const char *name) {
  const table *t = find(name);
  if (!t) {
    trn_set_error(TRN_E_NOTABLE);
    return -1;
  }
  return t->n;
}

inline int describe(trn_database *, const char *name, trn_item_list *out) {
  const table *t = find(name);
  if (!t) {
    trn_set_error(TRN_E_NOTABLE);
    return -1;
  }
  for (int i = 0; i < t->n && i < out->count; ++i) {
    trn_strncpy(out->items[i].name, t->cols[i].name, 33);
    out->items[i].type = t->cols[i].type;
    out->items[i].length = t->cols[i].length;
  }
  return 0;
}

inline const trn_catalog_provider kProvider{ncols, describe};

// A handle that stands for an open database while the file layer is absent.
inline trn_database *handle() {
  static trn_database db{};
  return &db;
}

}  // namespace fake_catalog
