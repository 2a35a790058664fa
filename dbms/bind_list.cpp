// The bind list's life: values released after each execute, the list freed
// at the next prepare, and the before-image lookups the transaction manager
// lends the binding.
#include <cstdlib>
#include <cstring>

#include "dbms/binding.h"
#include "dbms/binding_internal.h"
#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using namespace fw::dbms;

namespace fw::dbms {

// Frees the value only when the variable owns it; otherwise the pointer is just dropped. Resetting
// bound matters too, since a USING list may not bind a variable twice.
void bind_clear_value(dbm_bind_var *v) {
  if (v->owned) sm_ffree(v->value);
  v->value = nullptr;
  v->owned = 0;
  v->value_len = 0;
  v->elem_count = 0;
  v->bound = 0;
}

void bind_clear_source(dbm_bind_var *v) {
  // Only these two kinds can hold a filled reference. The binary and BLOB pointers below are
  // dropped, not freed.
  if (v->src_kind == DBM_SRC_ITEM || v->src_kind == DBM_SRC_BEFORE) edit_ref_free(&v->source, 0);
  edit_ref_init(&v->source);
  sm_ffree(v->lit_text);
  v->lit_text = nullptr;
  v->lit_len = 0;
  v->lit_number = 0;
  v->bin = nullptr;
  v->blob = nullptr;
  v->src_occ = 0;
  v->src_kind = DBM_SRC_NONE;
}

const char *before_image(const calc_ref &parsed, int occurrence) {
  const dbm_bi_lookups &bi = state().bi;
  const bool by_number = (parsed.naming & CALC_BY_NUMBER) && parsed.field_number > 0;
  // A negative occurrence selects the deleted lookups with its sign removed: -2 asks for deleted
  // occurrence 2. A lookup that is not set gives null.
  if (occurrence < 0) {
    int n = -occurrence;
    if (by_number) return bi.deleted_by_number ? bi.deleted_by_number(parsed.field_number, n) : nullptr;
    return bi.deleted_by_name ? bi.deleted_by_name(parsed.name, n) : nullptr;
  }
  if (by_number) return bi.by_number ? bi.by_number(parsed.field_number, occurrence) : nullptr;
  return bi.by_name ? bi.by_name(parsed.name, occurrence) : nullptr;
}

}  // namespace fw::dbms

extern "C" {

// Keeps the nodes, so the same list can be bound again by the next execute; dbm_bind_free also
// frees the nodes and their host text.
void dbm_bind_release(dbm_bind_var *list) {
  for (dbm_bind_var *v = list; v; v = v->next) {
    bind_clear_value(v);
    bind_clear_source(v);
  }
}

void dbm_bind_free(dbm_bind_var *list) {
  while (list) {
    dbm_bind_var *next = list->next;
    bind_clear_value(list);
    bind_clear_source(list);
    sm_ffree(list->host_text);
    sm_ffree(list);
    list = next;
  }
}

// Hands the statement back unchanged; owned 0 tells the caller there is nothing to free.
int dbm_statement_filter(const char *, const char *, const char *text, char **out, int *owned) {
  if (out) *out = const_cast<char *>(text);
  if (owned) *owned = 0;
  return 0;
}

// Null installs an empty table, after which before_image returns null.
void dbm_set_bi_lookups(const dbm_bi_lookups *lookups) { state().bi = lookups ? *lookups : dbm_bi_lookups{}; }

}  // extern "C"
