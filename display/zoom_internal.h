// Zoom windows: the chain of open zoom windows shared by the files of zoom.
#pragma once

#include <cstddef>
#include <vector>

#include "display/zoom.h"
#include "screen/objects.h"

namespace fw::display {

// One open zoom window.
struct ZoomWindow {
  scr_record *window = nullptr;
  zoom_state st{};
  std::vector<fld_record *> copies;     // the copied arrays, left to right
  std::vector<fld_scroll_info *> sources;  // the underlying array of each copy
  int zoomed_field = 0;                 // underlying field number and occurrence it shows
  int zoomed_occ = 0;
};

struct ZoomProcess {
  std::vector<ZoomWindow> chain;  // lowest first; back() is the top zoom window
  bool opening = false;           // the zoom screen itself is being opened
  zoom_state building{};          // the values of the zoom being built
};

ZoomProcess &zoom_process();
ZoomWindow *zoom_window_of(const scr_record *window);
// The data length of a field: its shift length when it shifts.
int zoom_data_length(const fld_record *field);
int zoom_array_max(const fld_record *field);
int zoom_base_number(const fld_record *field);
// A grid column (field flag 0x80) is zoomed one row at a time, alone.
inline bool zoom_one_row(const fld_record *field) { return (field->tag_bits & 0x0080) != 0; }
// Puts a lower zoom window back on top of the chain and the window stack.
ZoomWindow *zoom_raise(size_t index);

}  // namespace fw::display

extern "C" {
int zoom_open(fld_record *field, int occurrence, int offset, const zoom_geometry *g);
int zoom_build_window(fld_record *field, int kind, int narrow_width, int wide_width, int height);
int zoom_build_fields(scr_record *window, fld_record *field, const zoom_geometry *g, int width);
int zoom_filter_edits(fld_record *copy, const fld_record *source, int rows, int length_changed);
int zoom_make_scrollable(fld_record *field);
int zoom_sync(void);
// The zoom windows' data back into the underlying arrays.
void zoom_sync_back(void);
int zoom_close_top(void);
}
