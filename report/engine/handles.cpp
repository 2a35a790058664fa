// The handle table: per type a chain of slots; a handle names a type and a
// position in its chain. New handles take the lowest free position, so a
// freed handle's value comes back; free slots at the end of a chain go.
#include "report/engine/handles.h"

#include <cstring>

#include "foundation/memory.h"
#include "report/engine/helpers.h"
#include "report/report_state.h"

namespace {

rw_handle_slot *&chain(int type) { return fw::report::state().handles.chains[type & 0xFF]; }

// The slot a handle names, or null.
rw_handle_slot *slot_of(rw_handle handle) {
  if (handle < RW_HANDLE_MIN) return nullptr;
  int steps = handle & 0xFFFFFF;
  rw_handle_slot *s = chain(handle >> 24);
  while (s && steps-- > 0) s = s->next;
  return s;
}

}  // namespace

extern "C" {

rw_handle rw_handle_new(int type, int size) {
  if (type < 1 || type > 255 || size < 1) return 0;
  void *block = rw_malloc(static_cast<size_t>(size));
  if (!block) return 0;
  rw_handle_slot *&head = chain(type);
  int count = 0;
  rw_handle_slot *s = head, *last = nullptr;
  while (s && s->size > 0) {
    last = s;
    s = s->next;
    ++count;
  }
  if (!s) {
    s = static_cast<rw_handle_slot *>(rw_malloc(sizeof(rw_handle_slot)));
    if (!s) {
      rw_free(block);
      return 0;
    }
    s->prev = last;
    if (last)
      last->next = s;
    else
      head = s;
  }
  s->size = size;
  s->data = block;
  return type << 24 | count;
}

void *rw_handle_get(int type, rw_handle handle) {
  if (handle < RW_HANDLE_MIN || (handle >> 24) != type) return nullptr;
  rw_handle_slot *s = slot_of(handle);
  return s && s->size > 0 ? s->data : nullptr;
}

rw_handle rw_handle_dup(int type, rw_handle handle) {
  if (!rw_handle_get(type, handle)) return 0;
  const int size = slot_of(handle)->size;
  rw_handle copy = rw_handle_new(type, size);
  if (!copy) return 0;
  // The new slot may have been appended: look the source up again.
  std::memcpy(slot_of(copy)->data, slot_of(handle)->data, static_cast<size_t>(size));
  return copy;
}

void rw_handle_free(rw_handle handle) {
  rw_handle_slot *s = slot_of(handle);
  if (!s || s->size == 0) return;
  rw_free(s->data);
  s->data = nullptr;
  s->size = 0;
  // Trim free slots off the end of the chain.
  while (s && !s->next && s->size == 0 && s->prev) {
    rw_handle_slot *prev = s->prev;
    prev->next = nullptr;
    rw_free(s);
    s = prev;
  }
  if (s && !s->prev && !s->next && s->size == 0) {
    chain(handle >> 24) = nullptr;
    rw_free(s);
  }
}

}  // extern "C"

namespace fw::report {

void handles_reset() {
  for (rw_handle_slot *&head : state().handles.chains) {
    while (head) {
      rw_handle_slot *next = head->next;
      rw_free(head->data);
      rw_free(head);
      head = next;
    }
  }
}

}  // namespace fw::report
