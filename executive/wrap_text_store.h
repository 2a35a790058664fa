// Word-wrap text stores: the running text of a word-wrapped array, kept
// outside its elements and reached through one op-coded driver. The
// built-in driver keeps the text in a chain of blank-filled chunks bounded
// by a maximum length fixed when the store is opened.
#pragma once

#include <cstdint>

extern "C" {

// The request every call of a driver shares; `count` is input and result.
struct wrap_store_request {
  void *handle;    // the store, returned by op 1
  char *text;      // characters to write or insert, or the buffer to read into
  int32_t count;   // characters asked for; on return the characters done
  int32_t offset;  // text offset (op 1: count x offset is the maximum length)
};
typedef int (*wrap_store_driver)(int op, wrap_store_request *request);

// Driver ops; others do nothing and give 0.
enum { WRAP_OPEN = 1, WRAP_CLOSE = 2, WRAP_READ = 3, WRAP_WRITE = 4, WRAP_DELETE = 5, WRAP_INSERT = 6,
       WRAP_LENGTH = 7 };

// The built-in chunked store: 0, or -1 when opening fails.
int wrap_storage_driver(int op, wrap_store_request *request);

}

namespace fw::exe {
// Inspection for tests: the sizes and used counts of a built-in store's
// chunks, in order (at most `n`); the number of chunks.
int wrap_store_chunks(void *handle, int *sizes, int *used, int n);
}
