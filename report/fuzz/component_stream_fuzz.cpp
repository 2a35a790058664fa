// Fuzz target: a report component stream read into a tree; a tree that reads
// is written, read back, copied, described and released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/memory.h"
#include "report/engine/components.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  rw_component *tree = nullptr;
  fw::report::stream_reader source(data, size);
  if (rw_tree_stream(0, &tree, &source) == 0 && tree) {
    uint8_t *bytes = nullptr;
    size_t n = 0;
    if (fw::report::tree_to_bytes(&tree, &bytes, &n) == 0) {
      rw_component *again = nullptr;
      fw::report::stream_reader back(bytes, n);
      // What the writer wrote, the reader must take.
      if (rw_tree_stream(0, &again, &back) != 0) std::abort();
      rw_tree_free(&again);
      sm_ffree(bytes);
    }
    rw_component *copy = rw_tree_copy(tree);
    rw_tree_free(&copy);
    sm_ffree(rw_component_describe(tree));
  }
  rw_tree_free(&tree);
  return 0;
}
