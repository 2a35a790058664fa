// Fuzz target: a report component stream read into a tree; a tree that reads
// is written, read back, copied, described and released. The same bytes are
// then kept in a screen's type-61 edits and loaded as the screen's report
// node (included screens first), stored again and freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "foundation/memory.h"
#include "report/engine/components.h"
#include "report/engine/screen_tree.h"
#include "screen/edits.h"

namespace {

void through_a_screen(const uint8_t *data, size_t size) {
  scr_record screen{};
  std::vector<uint8_t> edits = fw::report::stream_edits(data, size);
  if (ext_edit_replace_type(&screen.ext, ED_RW_STREAM, edits.data()) == 0 && rw_screen_load_tree(&screen) == 0) {
    // What was read must come back from the edits the store writes.
    if (rw_component *tree = rw_screen_tree(&screen)) {
      rw_component *copy = rw_tree_copy(tree);
      if (copy && rw_screen_store_tree(&screen, copy) != 0) rw_tree_free(&copy);
      if (rw_screen_load_tree(&screen) != 0) std::abort();
    }
  }
  rw_screen_free_report(&screen);
  ext_free_chain(screen.ext);
}

}  // namespace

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
  through_a_screen(data, size);
  return 0;
}
