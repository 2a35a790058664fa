// The engine allocator. It stands alone in its file: the built-in SQL engine
// links against it without pulling in the rest of the manager.
#include "dbms/engine_memory.h"

#include "foundation/memory.h"

extern "C" {

void *eng_mem_alloc(size_t size) { return sm_fmalloc(size ? size : 1); }

void eng_mem_free(void *block) { sm_ffree(block); }

}  // extern "C"
