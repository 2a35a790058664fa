// Catalog lookups for name resolution.
#include "dbms/sqlengine/catalog_lookup.h"

namespace {
const trn_catalog_provider *g_provider = nullptr;
}

void trn_set_catalog_provider(const trn_catalog_provider *p) { g_provider = p; }

// PENDING: the table descriptors of the database file (trn_table_ncols and
// trn_table_describe over the systabs and syscols catalog) replace this
// forwarding; until then a table is known only through an installed provider.
int trn_table_ncols(trn_database *db, const char *name) {
  if (g_provider && g_provider->ncols) return g_provider->ncols(db, name);
  trn_set_error(TRN_E_NOTABLE);
  return -1;
}

int trn_table_describe(trn_database *db, const char *name, trn_item_list *out) {
  if (g_provider && g_provider->describe) return g_provider->describe(db, name, out);
  trn_set_error(TRN_E_NOTABLE);
  return -1;
}
