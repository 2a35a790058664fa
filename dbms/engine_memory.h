// The database manager's engine allocator: the heap the built-in SQL engine
// takes its pools, parser records and file buffers from.
#pragma once

#include <cstddef>

extern "C" {
// A block of `size` bytes (a zero size gives a one-byte block), null when
// memory runs out.
void *eng_mem_alloc(size_t size);
// Frees a block of eng_mem_alloc; null is ignored.
void eng_mem_free(void *block);
}
