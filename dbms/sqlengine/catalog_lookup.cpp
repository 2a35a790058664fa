// Catalog lookups for name resolution: the table descriptors of the
// database, or a provider installed in their place (tests that resolve names
// without a database file).
#include "dbms/sqlengine/catalog_lookup.h"

#include "dbms/sqlengine/storage.h"

namespace {
const trn_catalog_provider *g_provider = nullptr;
}

void trn_set_catalog_provider(const trn_catalog_provider *p) { g_provider = p; }

int trn_table_ncols(trn_database *db, const char *name) {
  if (g_provider && g_provider->ncols) return g_provider->ncols(db, name);
  trn_table *t = trn_table_get(db, name);
  return t ? t->ncols : -1;
}

int trn_table_describe(trn_database *db, const char *name, trn_item_list *out) {
  if (g_provider && g_provider->describe) return g_provider->describe(db, name, out);
  trn_table *t = trn_table_get(db, name);
  if (!t) return -1;
  for (int i = 0; i < t->ncols && out->items; ++i) {
    trn_column_item &o = out->items[i];
    const trn_column_item &c = t->cols[i];
    trn_strncpy(o.name, c.name, sizeof o.name);
    o.type = c.type;
    o.not_null = c.not_null;
    switch (c.type) {
      case TRN_FLOAT: o.length = 8; break;
      case TRN_DATE: o.length = int32_t(sizeof(trn_calendar)); break;
      case TRN_CHAR: o.length = c.length; break;
      default: o.length = 4; break;
    }
  }
  out->count = t->ncols;
  return 0;
}
