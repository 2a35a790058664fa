// Exported property functions: get and set by object id, item and index, and
// the list forms that read or set several properties of one object.
#include <cstdarg>
#include <cstring>

#include "screen/object_ids.h"
#include "screen/properties/property_objects.h"
#include "screen/properties/property_registry.h"

namespace {

// The list forms: pairs (property, result pointer) ended by property 0.
int get_list(int flags, int obj_id, va_list ap) {
  for (;;) {
    int property = va_arg(ap, int);
    if (property == 0) return 0;
    void *out = va_arg(ap, void *);
    prop_access a;
    int rc = prop_dispatch(flags, obj_id, 0, property, 0, &a);
    if (rc < 0) return rc;
    if (!out) continue;
    if (a.type == PROP_T_STR)
      std::strcpy(static_cast<char *>(out), a.sval ? a.sval : "");
    else if (a.type == PROP_T_DBL)
      std::memcpy(out, &a.dval, sizeof(double));
    else
      std::memcpy(out, &a.ival, sizeof(int));
  }
}

// Each value is read from the list in the property's own type, which the
// getter reports as the first half of the set.
int set_list(int flags, int obj_id, va_list ap) {
  for (;;) {
    int property = va_arg(ap, int);
    if (property == 0) return 0;
    prop_access cur;
    int rc = prop_dispatch(flags | PROP_F_SET, obj_id, 0, property, 0, &cur);
    if (rc < 0) return rc;
    prop_access v{};
    v.type = cur.type;
    v.sval = "";
    if (cur.type == PROP_T_STR) {
      const char *s = va_arg(ap, const char *);
      v.sval = s ? s : "";
    } else if (cur.type == PROP_T_DBL) {
      v.dval = va_arg(ap, double);
    } else {
      v.ival = va_arg(ap, int);
    }
    rc = prop_apply_set(rc & 1, &cur, &v);
    if (rc < 0) return rc;
  }
}

}  // namespace

extern "C" {

int sm_prop_get_int(int id, int p) { return prop_fetch_int(0, id, 0, p, 0); }
const char *sm_prop_get_str(int id, int p) { return prop_fetch_str(0, id, 0, p, 0); }
double sm_prop_get_dbl(int id, int p) { return prop_fetch_dbl(0, id, 0, p, 0); }
int sm_prop_get_x_int(int id, int item, int p) { return prop_fetch_int(0, id, item, p, 0); }
const char *sm_prop_get_x_str(int id, int item, int p) { return prop_fetch_str(0, id, item, p, 0); }
double sm_prop_get_x_dbl(int id, int item, int p) { return prop_fetch_dbl(0, id, item, p, 0); }
int sm_prop_get_m_int(int id, int p, int index) { return prop_fetch_int(0, id, 0, p, index); }
const char *sm_prop_get_m_str(int id, int p, int index) { return prop_fetch_str(0, id, 0, p, index); }
double sm_prop_get_m_dbl(int id, int p, int index) { return prop_fetch_dbl(0, id, 0, p, index); }

int sm_prop_set_int(int id, int p, int v) { return prop_store_int(0, id, 0, p, 0, v); }
int sm_prop_set_str(int id, int p, const char *v) { return prop_store_str(0, id, 0, p, 0, v); }
int sm_prop_set_dbl(int id, int p, double v) { return prop_store_dbl(0, id, 0, p, 0, v); }
int sm_prop_set_x_int(int id, int item, int p, int v) { return prop_store_int(0, id, item, p, 0, v); }
int sm_prop_set_x_str(int id, int item, int p, const char *v) {
  return prop_store_str(0, id, item, p, 0, v);
}
int sm_prop_set_x_dbl(int id, int item, int p, double v) {
  return prop_store_dbl(0, id, item, p, 0, v);
}
int sm_prop_set_m_int(int id, int p, int index, int v) { return prop_store_int(0, id, 0, p, index, v); }
int sm_prop_set_m_str(int id, int p, int index, const char *v) {
  return prop_store_str(0, id, 0, p, index, v);
}
int sm_prop_set_m_dbl(int id, int p, int index, double v) {
  return prop_store_dbl(0, id, 0, p, index, v);
}

int sm_prop_get_id(int id, ...) {
  va_list ap;
  va_start(ap, id);
  int rc = get_list(PROP_SPACE_API, id, ap);
  va_end(ap);
  return rc;
}

int sm_prop_set_id(int id, ...) {
  va_list ap;
  va_start(ap, id);
  int rc = set_list(PROP_SPACE_API, id, ap);
  va_end(ap);
  return rc;
}

// The text forms name the object by a reference resolved in the script's id
// space; the accesses stay in that space.
int sm_prop_get(const char *ref, ...) {
  int id = fw::props::parse_reference(PROP_SPACE_SCRIPT, ref);
  if (id < 0) return PR_E_OBJECT;
  va_list ap;
  va_start(ap, ref);
  int rc = get_list(PROP_SPACE_SCRIPT, id, ap);
  va_end(ap);
  return rc;
}

int sm_prop_set(const char *ref, ...) {
  int id = fw::props::parse_reference(PROP_SPACE_SCRIPT, ref);
  if (id < 0) return PR_E_OBJECT;
  va_list ap;
  va_start(ap, ref);
  int rc = set_list(PROP_SPACE_SCRIPT, id, ap);
  va_end(ap);
  return rc;
}

}  // extern "C"
