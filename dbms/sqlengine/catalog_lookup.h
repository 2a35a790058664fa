// Catalog lookups used by name resolution: the table descriptors, or a
// provider installed in their place (tests without a database file).
#pragma once

#include "dbms/sqlengine/trn_internal.h"

struct trn_catalog_provider {
  int (*ncols)(trn_database *db, const char *name);
  int (*describe)(trn_database *db, const char *name, trn_item_list *out);
};

// Installs a provider; null restores the table descriptors.
void trn_set_catalog_provider(const trn_catalog_provider *p);
