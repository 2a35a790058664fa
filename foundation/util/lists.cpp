// Growable pointer lists and null-terminated lists.
#include "foundation/util/lists.h"

#include <climits>
#include <cstring>

#include "foundation/memory.h"

namespace {

// Two kinds of list are handled here: a caller-held record whose item array is replaced by a
// larger one when full, and heap arrays ended by a null pointer. Removal by item runs the identity
// search and passes its index on, so the -1 of a missing item is refused by the range check. New
// string lists are zero-filled with one slot beyond the last string, so a half-built list is
// already terminated and can be freed by walking to its first null.
constexpr int kListGrowth = 5;

char **new_string_list(int n) {
  if (n < 0 || size_t(n) + 1 > SIZE_MAX / sizeof(char *)) return nullptr;
  return static_cast<char **>(mem_zalloc((size_t(n) + 1) * sizeof(char *)));
}

}  // namespace

extern "C" {

int rt_list_insert(rt_ptr_list *list, void *item, int index) {
  if (!list) return -1;
  if (list->count >= list->capacity) {
    if (list->capacity > INT_MAX - kListGrowth) return -1;
    int grown = list->capacity + kListGrowth;
    auto **items = static_cast<void **>(sm_fmalloc(size_t(grown) * sizeof(void *)));
    if (!items) return -1;
    if (list->count > 0) std::memcpy(items, list->items, size_t(list->count) * sizeof(void *));
    // The old array goes only after its items are copied, so a failed allocation leaves the list
    // unchanged.
    sm_ffree(list->items);
    list->items = items;
    list->capacity = grown;
  }
  if (index < 0 || index > list->count) index = list->count;
  // The ranges overlap, hence memmove. With count 3 and index 1, items 1 and 2 move to slots 2 and
  // 3.
  std::memmove(list->items + index + 1, list->items + index,
               size_t(list->count - index) * sizeof(void *));
  list->items[index] = item;
  list->count++;
  return index;
}

int rt_list_remove_at(rt_ptr_list *list, int index) {
  if (!list || index < 0 || index >= list->count) return -1;
  std::memmove(list->items + index, list->items + index + 1,
               size_t(list->count - index - 1) * sizeof(void *));
  list->count--;
  return index;
}

int rt_list_remove(rt_ptr_list *list, const void *item) {
  return rt_list_remove_at(list, rt_list_index_of(list, item));
}

void *rt_list_get(const rt_ptr_list *list, int index) {
  if (!list || index < 0 || index >= list->count) return nullptr;
  return list->items[index];
}

int rt_list_index_of(const rt_ptr_list *list, const void *item) {
  if (!list) return -1;
  for (int i = 0; i < list->count; i++)
    if (list->items[i] == item) return i;
  return -1;
}

void rt_list_free(rt_ptr_list *list) {
  if (!list) return;
  sm_ffree(list->items);
  list->items = nullptr;
  list->count = list->capacity = 0;
}

int rt_ptr_list_count(void *const *list) {
  int n = 0;
  if (list)
    while (list[n]) n++;
  return n;
}

int rt_short_list_count(const int16_t *list) {
  int n = 0;
  if (list)
    while (list[n] != -1) n++;
  return n;
}

int rt_string_list_size(char *const *list, int *out_bytes) {
  int n = 0;
  long long bytes = 0;
  if (list)
    for (; list[n]; n++) bytes += (long long)std::strlen(list[n]) + 1;
  // The sum is kept in 64 bits and clamped, so a huge list reports INT_MAX instead of wrapping.
  if (out_bytes) *out_bytes = bytes > INT_MAX ? INT_MAX : int(bytes);
  return n;
}

char **rt_string_list_from_block(const char *block, int n) {
  if (!block) return nullptr;
  char **list = new_string_list(n);
  if (!list) return nullptr;
  for (int i = 0; i < n; i++) {
    list[i] = sm_strdup(block);
    if (!list[i]) {
      rt_string_list_free(list);
      return nullptr;
    }
    // Steps over the terminator to the next string, so the block must hold at least n terminated
    // strings; an empty one counts as an entry.
    block += std::strlen(block) + 1;
  }
  return list;
}

char **rt_string_list_copy(char *const *list, int share) {
  if (!list) return nullptr;
  int n = rt_ptr_list_count(reinterpret_cast<void *const *>(list));
  char **copy = new_string_list(n);
  if (!copy) return nullptr;
  for (int i = 0; i < n; i++) {
    // A shared copy owns only its array, so rt_string_list_free on it would also free the source's
    // strings. The failure path below is reached only with heap copies, since entries before the
    // end are never null.
    copy[i] = share ? list[i] : sm_strdup(list[i]);
    if (!copy[i]) {
      rt_string_list_free(copy);
      return nullptr;
    }
  }
  return copy;
}

void rt_string_list_free(char **list) {
  if (!list) return;
  for (char **p = list; *p; p++) sm_ffree(*p);
  sm_ffree(list);
}

}  // extern "C"
