// Catalog lookups used by name resolution while the storage layer is not in
// place: a provider that tests (and, later, the table descriptors) install.
#pragma once

#include "dbms/sqlengine/trn_internal.h"

struct trn_catalog_provider {
  int (*ncols)(trn_database *db, const char *name);
  int (*describe)(trn_database *db, const char *name, trn_item_list *out);
};

// Installs a provider; null restores the default (every table unknown).
void trn_set_catalog_provider(const trn_catalog_provider *p);
