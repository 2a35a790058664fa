// BLOB variables: creating and freeing them, their elements, and the
// services engines and filter functions reach through the service vector.
#include "dbms/blob_vars.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dbms/dbm_state.h"
#include "dbms/result_output.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "script/registry.h"

using namespace fw::dbms;

namespace {

// Keeps an engine's BLOB variables on a linked list and passes control between them, the engine
// and a filter function. Filters receive only an event number, so cur_bin_var and cur_elem are
// pointed at the target before a call goes out. A new variable is linked, offered to the engine
// and then announced to its filter; elements are allocated when first opened. The services at the
// end work on whatever is current, and selecting a variable or element resets the transfer fields.
constexpr int SM_NONAME = 32878;

dbm_engine *engine() { return state().current; }
dbm_blob_var *current() {
  dbm_engine *e = engine();
  return e ? e->cur_bin_var : nullptr;
}

// Numbers start at 1, so with a count of 3 the slots are elems[0] to elems[2]. Null means out of
// range or not open.
dbm_blob_elem *element(dbm_blob_var *v, int n) {
  return v && n >= 1 && n <= v->count ? v->elems[n - 1] : nullptr;
}

// After the current variable or element changed: the transfer fields of the
// variable now current restart, and a current element that does not exist
// is dropped.
void settle(dbm_blob_var *v) {
  if (!v) return;
  v->io_buf = nullptr;
  v->io_len_b = 0;
  v->io_user = 0;
  if (v->cur_elem > v->count || !element(v, v->cur_elem)) v->cur_elem = 0;
}

void make_current(dbm_blob_var *v) {
  dbm_engine *e = engine();
  if (!e) return;
  e->cur_bin_var = v;
  settle(v);
}

int call_filter(dbm_blob_var *v, int event) { return v && v->filter ? v->filter(event) : -1; }

// Makes the element current while the filter and then the engine are told, and releases its memory
// only afterwards. The caller's selection then returns, except that freeing the selected element
// leaves cur_elem at 0. Unopened elements are skipped.
void free_element(dbm_blob_var *v, int n) {
  dbm_blob_elem *el = element(v, n);
  if (!el) return;
  dbm_engine *e = engine();
  dbm_blob_var *was = e->cur_bin_var;
  int was_elem = v->cur_elem;
  e->cur_bin_var = v;
  v->cur_elem = n;
  if (!(v->flags_b & 0x8)) call_filter(v, DBM_BLOB_EV_ELEM_FREEING);
  dbm_call_support(DBM_OP_BLOB_ELEMENT_FREE);
  sm_ffree(el->engine_buf);
  sm_ffree(el);
  v->elems[n - 1] = nullptr;
  // file_names owns the string that data was given on opening, so it is freed here; the null keeps
  // dbm_blob_free from freeing it again.
  if (v->blob_kind == DBM_BLOB_FILES && v->file_names) {
    sm_ffree(v->file_names[n - 1]);
    v->file_names[n - 1] = nullptr;
  }
  e->cur_bin_var = was;
  v->cur_elem = was_elem == n ? 0 : was_elem;
  if (was == v && was_elem == n) {
    v->io_buf = nullptr;
    v->io_len_b = 0;
    v->io_user = 0;
  }
}

bool on_list(dbm_engine *e, dbm_blob_var *v) {
  for (dbm_blob_var *p = e->bin_vars; p; p = p->next)
    if (p == v) return true;
  return false;
}

dbm_blob_var *find_on(dbm_engine *e, const char *name) {
  if (!e || !name) return nullptr;
  for (dbm_blob_var *v = e->bin_vars; v; v = v->next)
    if (std::strcmp(v->name, name) == 0) return v;
  return nullptr;
}

}  // namespace

extern "C" {

// Elements go first, then filter and engine hear of the variable while it is still linked and
// complete; unlinking and freeing follow. A pointer not on the current engine's list is ignored.
void dbm_blob_free(dbm_blob_var *v) {
  dbm_engine *e = engine();
  if (!e || !v || !on_list(e, v)) return;
  for (int n = 1; n <= v->count; ++n) free_element(v, n);
  dbm_blob_var *was = e->cur_bin_var;
  e->cur_bin_var = v;
  call_filter(v, DBM_BLOB_EV_FREEING);
  dbm_call_support(DBM_OP_BLOB_FREE);
  e->cur_bin_var = was == v ? nullptr : was;
  for (dbm_blob_var **pp = &e->bin_vars; *pp; pp = &(*pp)->next) {
    if (*pp == v) {
      *pp = v->next;
      break;
    }
  }
  sm_ffree(v->name);
  sm_ffree(v->blob_source);
  sm_ffree(v->src_cache);
  if (v->file_names) {
    for (int n = 0; n < v->count; ++n) sm_ffree(v->file_names[n]);
    sm_ffree(v->file_names);
  }
  sm_ffree(v);
}

void dbm_blob_free_all(dbm_engine *target) {
  State &s = state();
  dbm_engine *was = s.current;
  // dbm_blob_free works on the current engine, so the target takes that place for the loop. Each
  // pass unlinks the head, which ends the loop.
  s.current = target;
  while (target && target->bin_vars) dbm_blob_free(target->bin_vars);
  s.current = was;
}

int dbm_blob_create(const char *name, int count, int kind, const char *value) {
  dbm_engine *e = engine();
  if (!e) return DM_NODATABASE;
  if (!name || !*name || !value) return SM_NONAME;
  if (count < 1) count = 1;
  // The struct already holds one element pointer, so a count of 3 adds two. Zeroed memory means no
  // element open, no filter and no transfer.
  auto *v = static_cast<dbm_blob_var *>(mem_zalloc(sizeof(dbm_blob_var) + sizeof(void *) * size_t(count - 1)));
  if (!v) return SM_MALLOC;
  v->name = sm_strdup(name);
  v->blob_source = *value ? sm_strdup(value) : nullptr;
  v->blob_kind = kind;
  v->count = count;
  if (!v->name || (*value && !v->blob_source)) {
    sm_ffree(v->name);
    sm_ffree(v->blob_source);
    sm_ffree(v);
    return SM_MALLOC;
  }
  // An older variable of the same name goes only after the first allocations succeeded, so running
  // out of memory there leaves it in place.
  if (dbm_blob_var *old = find_on(e, name)) dbm_blob_free(old);
  v->next = e->bin_vars;
  e->bin_vars = v;
  e->cur_bin_var = v;
  int rc = 0;
  switch (kind) {
    case DBM_BLOB_SINGLEFILE:
      if (!v->blob_source) {
        const char *temp = sm_tmpnam();
        v->blob_source = temp && *temp ? sm_strdup(temp) : nullptr;
        if (!v->blob_source) rc = SM_MALLOC;
      }
      break;
    case DBM_BLOB_FILES:
      v->file_names = static_cast<char **>(mem_zalloc(sizeof(char *) * size_t(count)));
      if (!v->file_names) rc = SM_MALLOC;
      for (int n = 1; rc == 0 && n <= count; ++n) {
        char numbered[300];
        const char *temp = nullptr;
        // With the value img and a count of 3 the names are img1, img2 and img3.
        if (v->blob_source) std::snprintf(numbered, sizeof numbered, "%s%-u", v->blob_source, unsigned(n));
        else temp = sm_tmpnam();
        v->file_names[n - 1] = sm_strdup(v->blob_source ? numbered : (temp ? temp : ""));
        if (!v->file_names[n - 1]) rc = SM_MALLOC;
      }
      break;
    case DBM_BLOB_BINARY:
      v->bin_var = v->blob_source ? dbm_bin_find(v->blob_source) : nullptr;
      if (!v->bin_var || dbm_bin_count(v->bin_var) < count) rc = DM_BAD_ARGS;
      break;
    case DBM_BLOB_FUNCTION:
      if (!v->blob_source) rc = DM_BAD_ARGS;
      break;
    default: rc = DM_BAD_ARGS;
  }
  if (rc == 0) rc = dbm_call_support(DBM_OP_BLOB_TAKE);
  // The engine may have set a filter in the op above, and that one wins; otherwise only the
  // FUNCTION kind can supply one, by name.
  if (rc == 0 && !v->filter) {
    reg_func f = kind == DBM_BLOB_FUNCTION ? reg_find_int_proc(v->blob_source) : nullptr;
    if (f) v->filter = reinterpret_cast<dbm_blob_filter_fn>(f);
    else rc = DM_BAD_ARGS;
  }
  // The variable is already linked, so dbm_blob_free both unlinks it and lets the engine let go of
  // it.
  if (rc != 0) {
    dbm_blob_free(v);
    e->cur_bin_var = nullptr;
    return rc;
  }
  // A non-zero answer is passed on, but the variable stays on the list.
  rc = call_filter(v, DBM_BLOB_EV_CREATED);
  e->cur_bin_var = nullptr;
  return rc;
}

// ---- services of the engine vector ----

int dbm_blob_call_filter(int event) { return call_filter(current(), event); }

int dbm_blob_open_element(int n) {
  dbm_blob_var *v = current();
  dbm_engine *e = engine();
  if (!v || n < 1 || n > v->count) return DM_BAD_ARGS;
  if (!v->elems[n - 1]) {
    auto *el = static_cast<dbm_blob_elem *>(mem_zalloc(sizeof(dbm_blob_elem)));
    void *buffer = e->bin_size > 0 ? mem_zalloc(size_t(e->bin_size)) : nullptr;
    if (!el || (e->bin_size > 0 && !buffer)) {
      sm_ffree(el);
      sm_ffree(buffer);
      return SM_MALLOC;
    }
    el->engine_buf = buffer;
    if (v->blob_kind == DBM_BLOB_FILES && v->file_names) el->data = v->file_names[n - 1];
    v->elems[n - 1] = el;
    // Selected before the engine and the filter are called, since neither is handed the element
    // number.
    v->cur_elem = n;
    settle(v);
    dbm_call_support(DBM_OP_BLOB_ELEMENT);
    if (!(v->flags_b & 0x8)) call_filter(v, DBM_BLOB_EV_ELEM_OPENED);
    return 0;
  }
  v->cur_elem = n;
  settle(v);
  return 0;
}

void *dbm_blob_buffer(int op, void *buffer) {
  dbm_blob_var *v = current();
  if (!v || !element(v, v->cur_elem)) return nullptr;
  if (op == 2) v->io_buf = buffer;
  return v->io_buf;
}

int dbm_blob_length(int op, int length) {
  dbm_blob_var *v = current();
  if (!v || !element(v, v->cur_elem)) return 0;
  if (op == 2) v->io_len_b = length;
  return v->io_len_b;
}

dbm_blob_var *dbm_blob_current(void) { return current(); }

dbm_blob_elem *dbm_blob_current_element(void) {
  dbm_blob_var *v = current();
  return v ? element(v, v->cur_elem) : nullptr;
}

int dbm_blob_name(int op, char *name) {
  dbm_engine *e = engine();
  if (!e) return op == 2 ? -1 : 0;
  // Op 2 selects by name and returns the name's length, 5 for photo; an empty name deselects, and
  // an unknown one gives -1 and keeps the selection. Other ops copy the current name out, so the
  // buffer must hold it and its terminator.
  if (op == 2) {
    if (!name || !*name) {
      make_current(nullptr);
      return 0;
    }
    dbm_blob_var *v = find_on(e, name);
    if (!v) return -1;
    make_current(v);
    return int(std::strlen(v->name));
  }
  dbm_blob_var *v = e->cur_bin_var;
  if (name) std::strcpy(name, v ? v->name : "");
  return v ? int(std::strlen(v->name)) : 0;
}

int dbm_blob_element_number(int op, int n) {
  dbm_blob_var *v = current();
  if (!v) return 0;
  // An element that is not open cannot be selected here; the return value then shows the old
  // number.
  if (op == 2 && element(v, n)) {
    v->cur_elem = n;
    settle(v);
  }
  return v->cur_elem;
}

void *dbm_blob_element_data(int op, int n, void *data) {
  dbm_blob_var *v = current();
  if (!v) return nullptr;
  // The order matters: -3 may become -2, which then becomes the current number. With no element
  // selected that is 0, and element() finds none.
  if (n == -3) n = v->blob_kind == DBM_BLOB_FILES ? -2 : -1;
  if (n == -2) n = v->cur_elem;
  if (n == -1) {
    if (op == 2) v->whole_data = data;
    return v->whole_data;
  }
  dbm_blob_elem *el = element(v, n);
  if (!el) return nullptr;
  // Only the pointer is stored; the old one is not freed, which is left to the caller.
  if (op == 2) el->data = data;
  return el->data;
}

int dbm_blob_kind(void) {
  dbm_blob_var *v = current();
  return v ? v->blob_kind : -1;
}

}  // extern "C"

namespace fw::dbms {

dbm_blob_var *dbm_blob_find(const char *name) { return find_on(engine(), name); }
int dbm_blob_occurrences(dbm_blob_var *v) { return v ? v->count : 0; }

}  // namespace fw::dbms
