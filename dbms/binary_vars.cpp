// Binary variables: named arrays of byte buffers for values no field holds.
#include <cctype>
#include <climits>
#include <cstring>

#include "dbms/dbm_state.h"
#include "foundation/memory.h"

using namespace fw::dbms;

// One variable; `occ` holds occ_count buffers, each an int data length
// followed by elem_size + 3 bytes, null until the occurrence is created.
struct dbm_bin_var {
  dbm_bin_var *next;
  // Holds 31 characters and the NUL; declare_one drops what a longer name has beyond that.
  char name[32];
  // Upper limit of the data length; the length setters clamp to it, so the three spare bytes of a
  // buffer never count as data.
  int elem_size;
  int occ_count;
  char **occ;
};

namespace {

// Size of the length prefix. Functions that hand out a buffer return the address just past it, so
// callers see only the data.
constexpr size_t kLengthBytes = sizeof(int);

void free_var(dbm_bin_var *v) {
  for (int k = 0; k < v->occ_count; ++k) sm_ffree(v->occ[k]);
  sm_ffree(v->occ);
  sm_ffree(v);
}

// Walks the links rather than the nodes, so the head is unlinked like any other entry. Stopping at
// the first match is enough, because declare_one removes a name before it adds it again.
void remove_var(const char *name) {
  for (dbm_bin_var **at = &state().bins; *at; at = &(*at)->next) {
    if (std::strcmp((*at)->name, name) == 0) {
      dbm_bin_var *v = *at;
      *at = v->next;
      free_var(v);
      return;
    }
  }
}

// Null covers three cases alike: no variable, an occurrence outside 1..occ_count, and an
// occurrence not created yet. Callers can therefore pass the result of dbm_bin_find without
// testing it.
char *buffer_of(dbm_bin_var *v, int occurrence) {
  if (!v || occurrence < 1 || occurrence > v->occ_count) return nullptr;
  return v->occ[occurrence - 1];
}

int stored_length(const char *buffer) {
  int n;
  std::memcpy(&n, buffer, kLengthBytes);
  return n;
}

// A positive decimal number at p; false when there is none or it is too big.
bool read_number(const char *&p, int &out) {
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long n = 0;
  while (std::isdigit(static_cast<unsigned char>(*p))) {
    n = n * 10 + (*p++ - '0');
    if (n > INT_MAX) return false;
  }
  out = static_cast<int>(n);
  // Zero is refused, so "[0]" and "(0)" are bad arguments and a variable has at least one
  // occurrence of at least one byte.
  return out > 0;
}

// One declaration: name [ "[" count "]" ] [ "(" size ")" ].
int declare_one(const char *&p) {
  char name[32];
  int n = 0;
  p = skip_blanks(p);
  while (*p && !std::strchr("[(, \t", *p)) {
    // Characters past the 31st are skipped but still consumed, so p reaches the delimiter.
    if (n < 31) name[n++] = *p;
    ++p;
  }
  name[n] = '\0';
  if (n == 0) return DM_BAD_ARGS;
  // Defaults for the parts left out: "a[3](10), b" declares a with 3 occurrences of 10 bytes and b
  // with 1 of 255.
  int count = 1, size = 255;
  p = skip_blanks(p);
  if (*p == '[') {
    p = skip_blanks(p + 1);
    if (!read_number(p, count)) return DM_BAD_ARGS;
    p = skip_blanks(p);
    if (*p++ != ']') return DM_BAD_ARGS;
    p = skip_blanks(p);
  }
  if (*p == '(') {
    p = skip_blanks(p + 1);
    if (!read_number(p, size)) return DM_BAD_ARGS;
    p = skip_blanks(p);
    if (*p++ != ')') return DM_BAD_ARGS;  // a second number is refused here
    p = skip_blanks(p);
  }
  // p is left on the comma or the end, which tells verb_binary whether another declaration
  // follows.
  if (*p && *p != ',') return DM_BAD_ARGS;
  // Done only after the whole declaration has parsed, so a syntax error leaves an existing
  // variable of that name and its data alone.
  remove_var(name);
  auto *v = static_cast<dbm_bin_var *>(mem_zalloc(sizeof(dbm_bin_var)));
  if (!v) return SM_MALLOC;
  // Only the pointers are allocated here; a zeroed slot marks an occurrence whose buffer does not
  // exist yet.
  v->occ = static_cast<char **>(mem_zalloc(sizeof(char *) * size_t(count)));
  if (!v->occ) {
    sm_ffree(v);
    return SM_MALLOC;
  }
  std::memcpy(v->name, name, size_t(n) + 1);
  v->elem_size = size;
  v->occ_count = count;
  v->next = state().bins;
  state().bins = v;
  return 0;
}

}  // namespace

namespace fw::dbms {

void free_all_bins() {
  while (dbm_bin_var *v = state().bins) {
    state().bins = v->next;
    free_var(v);
  }
}

int verb_binary(const char *text) {
  const char *p = skip_blanks(text);
  // Without any declaration the verb drops all binary variables.
  if (!*p) {
    free_all_bins();
    return 0;
  }
  for (;;) {
    // p moves along by reference. A failure ends the list, but the declarations before it stay in
    // force: "a, b[0]" leaves a declared.
    int rc = declare_one(p);
    if (rc) return rc;
    if (*p != ',') return 0;
    ++p;
  }
}

}  // namespace fw::dbms

extern "C" {

dbm_bin_var *dbm_bin_find(const char *name) {
  if (!name) return nullptr;
  for (dbm_bin_var *v = state().bins; v; v = v->next)
    if (std::strcmp(v->name, name) == 0) return v;
  return nullptr;
}

int dbm_bin_occ_missing(dbm_bin_var *v, int occurrence) { return buffer_of(v, occurrence) ? 0 : 1; }

int dbm_bin_free_occ(dbm_bin_var *v, int occurrence) {
  // A buffer found here also proves v non-null and the index in range. Clearing the slot lets the
  // occurrence be created again.
  if (buffer_of(v, occurrence)) {
    sm_ffree(v->occ[occurrence - 1]);
    v->occ[occurrence - 1] = nullptr;
  }
  return occurrence - 1;
}

char *dm_bin_get_occur(const char *name, int occurrence) {
  char *b = buffer_of(dbm_bin_find(name), occurrence);
  return b ? b + kLengthBytes : nullptr;
}

char *dm_bin_create_occur(const char *name, int occurrence) {
  dbm_bin_var *v = dbm_bin_find(name);
  if (!v || occurrence < 1 || occurrence > v->occ_count) return nullptr;
  // A reference to the slot, so a new buffer is stored in the variable. Zeroed memory gives it
  // data length 0; an existing buffer is returned with its data and length unchanged.
  char *&b = v->occ[occurrence - 1];
  if (!b) b = static_cast<char *>(mem_zalloc(kLengthBytes + size_t(v->elem_size) + 3));
  return b ? b + kLengthBytes : nullptr;
}

int dm_bin_delete_occur(const char *name, int occurrence) {
  return dbm_bin_free_occ(dbm_bin_find(name), occurrence);
}

int dm_bin_get_dlength(const char *name, int occurrence) {
  char *b = buffer_of(dbm_bin_find(name), occurrence);
  return b ? stored_length(b) : 0;
}

void dm_bin_set_dlength(const char *name, int occurrence, int length) {
  dbm_bin_var *v = dbm_bin_find(name);
  char *b = buffer_of(v, occurrence);
  if (!b) return;
  // Clamped to 0..elem_size: with elem_size 10, a length of 12 is stored as 10 and -1 as 0.
  int n = length < 0 ? 0 : length > v->elem_size ? v->elem_size : length;
  std::memcpy(b, &n, kLengthBytes);
}

int dm_bin_length(const char *name) {
  dbm_bin_var *v = dbm_bin_find(name);
  return v ? v->elem_size : 0;
}

int dm_bin_max_occur(const char *name) {
  dbm_bin_var *v = dbm_bin_find(name);
  return v ? v->occ_count : 0;
}

int dbm_bin_count(dbm_bin_var *v) { return v ? v->occ_count : 0; }
int dbm_bin_size(dbm_bin_var *v) { return v ? v->elem_size : 0; }

char *dbm_bin_occ_buffer(dbm_bin_var *v, int occurrence, int create) {
  if (!v || occurrence < 1 || occurrence > v->occ_count) return nullptr;
  char *&b = v->occ[occurrence - 1];
  // Without create, a missing occurrence stays missing and the caller gets null.
  if (!b && create) b = static_cast<char *>(mem_zalloc(kLengthBytes + size_t(v->elem_size) + 3));
  return b ? b + kLengthBytes : nullptr;
}

void dbm_bin_set_occ_length(dbm_bin_var *v, int occurrence, int length) {
  char *b = buffer_of(v, occurrence);
  if (!b) return;
  int n = length < 0 ? 0 : length > v->elem_size ? v->elem_size : length;
  std::memcpy(b, &n, kLengthBytes);
}

}  // extern "C"
