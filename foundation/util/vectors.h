// Growable vectors of fixed-size elements (smvector), with a pointer flavour.
//
// A vector owns its element array; what the elements mean is the user's
// business. A pointer vector is one whose element size is sizeof(void *).
// Element arrays are zero-filled when allocated, so unused slots read as 0.
#pragma once

#include <cstddef>

extern "C" {

struct smvector {
  void *data;         // element array, `capacity` elements, zero-filled when allocated
  unsigned size;      // elements in use
  unsigned capacity;  // elements allocated; always >= size
  unsigned esize;     // bytes per element
};

typedef void (*smvector_fn)(void *element, void *user);
typedef void (*smvector_ptr_fn)(void *pointer, void *user);
typedef int (*smvector_cmp)(const void *a, const void *b);

smvector *smvector_new(unsigned esize);  // null when memory runs out
void smvector_free(smvector *v);         // frees the array and the record; null ignored
// 0, or -1 when memory runs out or the array would reach 2 GB (vector unchanged).
int smvector_set_capacity(smvector *v, unsigned n);
int smvector_set_size(smvector *v, unsigned n);
int smvector_insert(smvector *v, const void *element, unsigned index);
int smvector_remove_at(smvector *v, unsigned index);
void smvector_each(smvector *v, smvector_fn fn, void *user);
// Address of element i, or null when i >= size.
void *smvector_at(smvector *v, unsigned index);

// Pointer-vector operations (checked: esize must be sizeof(void *)).
int smvector_insert_ptr(smvector *v, void *pointer, unsigned index);
int smvector_find_ptr(smvector *v, const void *pointer);  // index or -1
void *smvector_remove_ptr(smvector *v, const void *pointer);  // the entry, or null
void *smvector_ptr_at(smvector *v, unsigned index);           // null when out of range
void smvector_compact(smvector *v);
// Sorting and searching keep the comparison in one process-wide slot for
// the time of the call: they must not be nested inside a comparison.
void smvector_sort(smvector *v, smvector_cmp compare);
void *smvector_search(smvector *v, const void *key, smvector_cmp compare);
smvector *smvector_each_ptr(smvector *v, smvector_ptr_fn fn, void *user);

}  // extern "C"
