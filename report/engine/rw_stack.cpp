// The report writer's general-purpose list: a linked stack of copied records.
#include <cstring>

#include "report/engine/helpers.h"
#include "report/engine/rw_widgets.h"

extern "C" {

// A null record or a failed allocation returns the old top unchanged, so the list stays usable and
// a lost push shows only as an unchanged pointer.
rw_stack_node *rw_stack_push(rw_stack_node *top, const void *record, size_t size) {
  if (!record) return top;
  auto *node = static_cast<rw_stack_node *>(rw_malloc(sizeof(rw_stack_node)));
  if (!node) return top;
  // A zero-size record still gets one byte, so a null copy can only mean that memory ran out.
  if (!(node->copy = rw_malloc(size ? size : 1))) {
    rw_free(node);
    return top;
  }
  std::memcpy(node->copy, record, size);
  node->size = size;
  node->next = top;
  return node;
}

rw_stack_node *rw_stack_pop(rw_stack_node *top, void *buffer, size_t size) {
  if (!top) return nullptr;
  rw_stack_node *next = rw_stack_peek(top, buffer, size);
  rw_free(top->copy);
  rw_free(top);
  return next;
}

rw_stack_node *rw_stack_peek(const rw_stack_node *node, void *buffer, size_t size) {
  if (!node) return nullptr;
  // A buffer smaller than the record is left untouched, yet pop still frees the record.
  if (buffer && size >= node->size) std::memcpy(buffer, node->copy, node->size);
  return node->next;
}

// Relinks the nodes in place, so only the returned pointer is the list's top afterwards.
rw_stack_node *rw_stack_reverse(rw_stack_node *top) {
  rw_stack_node *reversed = nullptr;
  while (top) {
    rw_stack_node *next = top->next;
    top->next = reversed;
    reversed = top;
    top = next;
  }
  return reversed;
}

}  // extern "C"
