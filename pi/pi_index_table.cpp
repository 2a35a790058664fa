// Index tables: pools of fixed-size records named by small integers. Blocks
// of n nodes are added as the pool fills; a block's data area never moves,
// so data pointers stay valid while the table lives.
#include "pi/pi_tables.h"

#include <cstring>

#include "foundation/memory.h"

namespace {

pi_index_node *node_at(pi_index_table *t, int index) {
  if (!t || index < 0) return nullptr;
  const int b = index / t->block_size;
  if (b >= t->block_count) return nullptr;
  return &t->blocks[b][index % t->block_size];
}

// The node whose data is `data`: its block's area holds it.
pi_index_node *node_of_data(pi_index_table *t, const void *data) {
  if (!data || t->entry_size <= 0) return nullptr;
  const auto *p = static_cast<const char *>(data);
  for (int b = 0; b < t->block_count; ++b) {
    const auto *area = static_cast<const char *>(t->blocks[b][0].data);
    const long span = static_cast<long>(t->block_size) * t->entry_size;
    if (p < area || p >= area + span) continue;
    const long i = (p - area) / t->entry_size;
    return &t->blocks[b][i];
  }
  return nullptr;
}

// Adds one block: a pointer array one longer, n nodes, their data area;
// the new nodes become the free list. False (nothing changed) when out of
// memory.
bool grow(pi_index_table *t) {
  const int n = t->block_size, b = t->block_count;
  auto **blocks = static_cast<pi_index_node **>(sm_fmalloc(sizeof(pi_index_node *) * (b + 1)));
  auto *nodes = static_cast<pi_index_node *>(mem_zalloc(sizeof(pi_index_node) * n));
  char *area = static_cast<char *>(mem_zalloc(static_cast<size_t>(n) * (t->entry_size > 0 ? t->entry_size : 1)));
  if (!blocks || !nodes || !area) {
    sm_ffree(blocks);
    sm_ffree(nodes);
    sm_ffree(area);
    return false;
  }
  for (int i = 0; i < n; ++i) {
    nodes[i].index = b * n + i;
    nodes[i].data = area + static_cast<size_t>(i) * (t->entry_size > 0 ? t->entry_size : 0);
    nodes[i].next = i + 1 < n ? &nodes[i + 1] : nullptr;
  }
  if (b) std::memcpy(blocks, t->blocks, sizeof(pi_index_node *) * b);
  sm_ffree(t->blocks);
  blocks[b] = nodes;
  t->blocks = blocks;
  t->block_count = b + 1;
  t->free_list = nodes;
  return true;
}

}  // namespace

extern "C" {

pi_index_table *pi_index_new(int block_size, int entry_size) {
  if (block_size <= 0 || entry_size < 0) return nullptr;
  auto *t = static_cast<pi_index_table *>(mem_zalloc(sizeof(pi_index_table)));
  if (!t) return nullptr;
  t->block_size = block_size;
  t->entry_size = entry_size;
  if (!grow(t)) {
    sm_ffree(t);
    return nullptr;
  }
  return t;
}

void pi_index_free(pi_index_table *t) {
  if (!t) return;
  for (int b = 0; b < t->block_count; ++b) {
    sm_ffree(t->blocks[b][0].data);
    sm_ffree(t->blocks[b]);
  }
  sm_ffree(t->blocks);
  sm_ffree(t);
}

void *pi_index_alloc(pi_index_table *t, void *after, int *out) {
  if (!t || !out) return nullptr;
  if (!t->free_list && !grow(t)) return nullptr;
  pi_index_node *node = t->free_list;
  t->free_list = node->next;
  node->in_use = 1;
  node->next = node->previous = nullptr;
  if (pi_index_node *a = node_of_data(t, after); a && a->in_use) {
    node->next = a->next;
    node->previous = a;
    if (a->next) a->next->previous = node;
    a->next = node;
  }
  *out = node->index;
  return node->data;
}

void *pi_index_get(pi_index_table *t, int index) {
  pi_index_node *node = node_at(t, index);
  return node && node->in_use ? node->data : nullptr;
}

void pi_index_release(pi_index_table *t, int index) {
  pi_index_node *node = node_at(t, index);
  if (!node || !node->in_use) return;
  if (node->previous) node->previous->next = node->next;
  if (node->next) node->next->previous = node->previous;
  node->previous = nullptr;
  node->in_use = 0;
  node->next = t->free_list;
  t->free_list = node;
}

void *pi_index_next(pi_index_table *t, int *index) {
  if (!t || !index) return nullptr;
  const int end = t->block_size * t->block_count;
  for (int i = *index < 0 ? 0 : *index + 1; i < end; ++i) {
    pi_index_node *node = node_at(t, i);
    if (node->in_use) {
      *index = i;
      return node->data;
    }
  }
  *index = end;
  return nullptr;
}

}
