// Growable pointer lists and null-terminated lists of pointers and strings.
#pragma once

#include <cstdint>

extern "C" {

// The list record is the user's; only `items` is allocated here.
struct rt_ptr_list {
  int count;     // items in use
  int capacity;  // items allocated
  void **items;  // `capacity` slots
};

// Inserts at index (below 0 or above count: appends); grows by 5 slots when
// full. Returns the index used, or -1 when memory runs out.
int rt_list_insert(rt_ptr_list *list, void *item, int index);
int rt_list_remove_at(rt_ptr_list *list, int index);  // the index, or -1 out of range
int rt_list_remove(rt_ptr_list *list, const void *item);
void *rt_list_get(const rt_ptr_list *list, int index);  // null out of range
int rt_list_index_of(const rt_ptr_list *list, const void *item);  // by identity; -1
void rt_list_free(rt_ptr_list *list);  // frees `items` and empties the record

int rt_ptr_list_count(void *const *list);        // entries before the null pointer
int rt_short_list_count(const int16_t *list);    // entries before -1
// Number of strings; *out_bytes gets the sum of their lengths plus one each.
int rt_string_list_size(char *const *list, int *out_bytes);
// Null-terminated list of heap copies of n strings packed one after another.
char **rt_string_list_from_block(const char *block, int n);
// A new list of the same strings (share nonzero) or of heap copies (share 0).
char **rt_string_list_copy(char *const *list, int share);
void rt_string_list_free(char **list);  // frees each string and the list

}  // extern "C"
