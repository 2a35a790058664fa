// "@" global variables: named slots of fixed width and occurrences.
#include <cstdio>
#include <cstring>

#include "executive/exe_internal.h"
#include "executive/executive_state.h"
#include "executive/field_ref.h"
#include "executive/field_values.h"
#include "foundation/memory.h"

using fw::exe::edit_global_var;
using fw::exe::GlobalState;

namespace {
// The executive's state (executive_state.h).
fw::exe::State &exe_st() { return fw::exe::state(); }
}  // namespace

namespace {

// The making_builtins flag stops a second entry, since storing a value by name can lead back here
// through edit_global_lookup(). Each variable is as wide as its number has digits: 2147483647 gets
// width 10, 0 gets width 1.
void make_builtins() {
  if (exe_st().globals.builtins_made || exe_st().globals.making_builtins) return;
  exe_st().globals.making_builtins = true;
  const struct { const char *name; long value; } rows[] = {
      {"@initialized", 0}, {"@SM_INT_MAX", 2147483647L}, {"@SM_LONG_MAX", 2147483647L},
      {"@SM_SHORT_MAX", 32767}};
  for (const auto &r : rows) {
    char text[24];
    int n = std::snprintf(text, sizeof text, "%ld", r.value);
    if (edit_global_create_plain(r.name, n, 1) == 0) sm_n_putfield(r.name, text);
  }
  exe_st().globals.making_builtins = false;
  exe_st().globals.builtins_made = true;
}

// Name and data lie in the same block as the node, so one call frees all three.
void free_node(edit_global_var *v) { sm_ffree(v); }

}  // namespace

namespace fw::exe {
void reset_globals() {
  while (edit_global_var *v = exe_st().globals.first) {
    exe_st().globals.first = v->next;
    free_node(v);
  }
  // This also clears builtins_made, so the next lookup creates the built-in variables again.
  exe_st().globals = {};
}
}  // namespace fw::exe

extern "C" {

// Returns 0, -1 for a bad name or size, or -3 when memory runs out. The name must start with "@"
// and is stored without it.
int edit_global_create(const char *name, int width, int occurrences, void *user_data,
                       edit_global_fn callback, int cb_arg) {
  if (!name || name[0] != '@' || !name[1] || width < 1 || width > 255 || occurrences < 1 ||
      occurrences > 255)
    return -1;
  const size_t name_len = std::strlen(name + 1) + 1;
  const size_t data_len = size_t(width) * size_t(occurrences);
  // One block holds the node, the name with its terminator, and the data. For "@abc" with width 5
  // and 3 occurrences, 4 + 15 bytes follow the node.
  auto *v = static_cast<edit_global_var *>(mem_zalloc(sizeof(edit_global_var) + name_len + data_len));
  if (!v) return -3;
  v->name = reinterpret_cast<char *>(v + 1);
  std::memcpy(v->name, name + 1, name_len);
  v->slot.max_occurs = occurrences;
  v->slot.width = width;
  v->slot.data = v->name + name_len;
  // Slots are filled with blanks and have no terminator; readers go by the width.
  std::memset(v->slot.data, ' ', data_len);
  v->callback = callback;
  v->cb_arg = cb_arg;
  v->user_data = user_data;
  // Creation replaces a namesake; the list stays sorted.
  edit_global_var **at = &exe_st().globals.first;
  while (*at && std::strcmp((*at)->name, v->name) < 0) at = &(*at)->next;
  if (*at && std::strcmp((*at)->name, v->name) == 0) {
    edit_global_var *old = *at;
    *at = old->next;
    free_node(old);
  }
  v->next = *at;
  *at = v;
  // Called once the variable is in the list, and its answer is ignored here, unlike in
  // edit_global_lookup().
  if (callback) callback(v->name, user_data, cb_arg, v->slot.data, width, occurrences);
  return 0;
}

int edit_global_create_plain(const char *name, int width, int occurrences) {
  return edit_global_create(name, width, occurrences, nullptr, nullptr, 0);
}

edit_item_ref *edit_global_lookup(edit_item_ref *ref, const char *name, int occurrence) {
  if (!ref || !name || name[0] != '@' || occurrence < 0) return nullptr;
  make_builtins();
  // Occurrence 0 means the first one.
  if (occurrence == 0) occurrence = 1;
  edit_global_var *v = exe_st().globals.first;
  while (v && std::strcmp(v->name, name + 1) < 0) v = v->next;
  if (!v || std::strcmp(v->name, name + 1) != 0 || occurrence > v->slot.max_occurs) return nullptr;
  // Runs on every successful match, before `ref` is filled. A nonzero answer makes the lookup fail
  // and leaves `ref` untouched.
  if (v->callback && v->callback(v->name, v->user_data, v->cb_arg, v->slot.data, v->slot.width,
                                 v->slot.max_occurs) != 0)
    return nullptr;
  ref->kind = REF_VARIABLE;
  ref->length = static_cast<unsigned char>(v->slot.width);
  ref->occurrence = occurrence;
  ref->object = &v->slot;
  ref->screen = nullptr;
  // Occurrences count from 1: with width 5, occurrence 3 starts at byte 10.
  ref->data = v->slot.data + size_t(v->slot.width) * size_t(occurrence - 1);
  return ref;
}

}  // extern "C"
