// The character display's work buffers: row texts, attributes and the dirty
// ranges of every row.
#include "display/work_buffers.h"

#include <cstring>

#include "display/display.h"
#include "display/process_state.h"
#include "display/video.h"
#include "foundation/inquire.h"
#include "foundation/memory.h"
#include "script/vorl_globals.h"

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace {

// Large enough for any row or column index, since the terminal description holds at most 255 lines
// and 256 columns.
constexpr size_t kRowBuffer = 256;

}  // namespace

extern "C" {

disp_work_buffers *disp_buffers(void) { return &disp_state().work_buffers.disp; }

void disp_alloc_buffers(void) {
  disp_work_buffers &b = disp_state().work_buffers.disp;
  int usable = disp_usable_lines(), physical = disp_physical_lines(), cols = disp_columns();
  // With a status line of its own the terminal's usable and physical counts are equal, so 24 lines
  // give 25 backing rows; without one, 23 usable of 24 physical give 24.
  int backing = usable + 1 > physical ? usable + 1 : physical;
  // A null kept marks the first allocation. Later calls reuse the fixed-size buffers and replace
  // only the row block, whose size follows the geometry.
  if (!b.kept) {
    b.kept = static_cast<char *>(mem_xmalloc(kRowBuffer));
    std::memset(b.kept, 0, kRowBuffer);
    for (auto &t : b.text) t = static_cast<char *>(mem_xmalloc(kRowBuffer));
    b.dirty_lo = static_cast<unsigned char *>(mem_xmalloc(kRowBuffer));
    b.dirty_hi = static_cast<unsigned char *>(mem_xmalloc(kRowBuffer));
    for (auto &a : b.attr) a = static_cast<uint32_t *>(mem_xmalloc(kRowBuffer * sizeof(uint32_t)));
    vorl_global_table_init();
  } else {
    sm_ffree(b.rows);
    // The block is allocated again only under the condition below, so a stale pointer left here
    // would be freed twice.
    b.rows = nullptr;
  }
  for (auto &t : b.text) std::memset(t, ' ', kRowBuffer);
  // Low above high is an empty range: taking the minimum and maximum with column 10 gives 10 to
  // 10.
  std::memset(b.dirty_lo, 255, kRowBuffer);
  std::memset(b.dirty_hi, 0, kRowBuffer);
  for (auto &a : b.attr) mem_fill_words(a, 7, kRowBuffer);
  b.backing_rows = backing;
  if (disp_extra_attr_word() != 0 && backing > 0 && cols > 0) {
    // Pointers and cells share one block, so freeing rows releases both. With 8-byte pointers, 25
    // rows of 80 put row 0 at byte 200 and row 1 at 280.
    size_t ptrs = sizeof(unsigned char *) * static_cast<size_t>(backing);
    auto *block = static_cast<unsigned char *>(mem_xmalloc(ptrs + static_cast<size_t>(backing) * cols));
    b.rows = reinterpret_cast<unsigned char **>(block);
    for (int r = 0; r < backing; ++r) b.rows[r] = block + ptrs + static_cast<size_t>(r) * cols;
  }
}

void disp_release_buffers(void) {
  disp_work_buffers &b = disp_state().work_buffers.disp;
  sm_ffree(b.kept);
  for (auto &t : b.text) sm_ffree(t);
  sm_ffree(b.dirty_lo);
  sm_ffree(b.dirty_hi);
  for (auto &a : b.attr) sm_ffree(a);
  sm_ffree(b.rows);
  // Nulling kept sends the next disp_alloc_buffers down its first-allocation path.
  b = disp_work_buffers{};
}

}

extern "C" {

int disp_free_work_buffers(void) {
  disp_release_buffers();
  return 0;
}

// Display geometry from the terminal description, which sizes the buffers.
int disp_usable_lines(void) { return fw::display::term().status_row; }
// Exceeds the usable lines by the status row and any soft-key lines, unless the terminal has its
// own status line.
int disp_physical_lines(void) { return fw::display::term().lines; }
int disp_columns(void) { return fw::display::term().columns; }
// The further attribute word of the loaded video file (0 without one).
unsigned disp_extra_attr_word(void) { return inq_display_state()->extra_attr; }

}  // extern "C"
