// Zoom windows: the ZOOM key on a scrolling array or a shifting field opens a
// window over the form that shows more occurrences, each at its full width,
// and optionally the arrays synchronised with it side by side. The window's
// fields share the arrays' occurrence stores.
#pragma once

#include <cstdint>

struct fld_element;
struct fld_record;
struct fld_scroll_info;
struct scr_record;

// Run-time options read here.
enum { OPT_ZM_SH_OPTIONS = 27, OPT_ZM_SC_OPTIONS = 28, OPT_ZW_BORDSTYLE = 43, OPT_ZW_BORDATT = 44, OPT_ZM_DISPLAY = 52 };
// Bits of ZM_SC_OPTIONS.
enum { ZM_NOSCROLL = 0, ZM_SCROLL = 0x08, ZM_PARALLEL = 0x10, ZM_1STEP = 0x20 };
enum { ZM_NOSHIFT = 0 };
// Zoom kind bits.
enum { ZOOM_WIDEN = 0x01, ZOOM_SCROLL = 0x08, ZOOM_PARALLEL = 0x10 };

// One per zoom window, stored with the window.
struct zoom_state {
  int saved_system;      // system-window flag before the zoom, put back on leaving
  int held_before;       // occurrences the underlying ring held before the zoom
  int arrays_in_ring;    // synchronised arrays counted
  scr_record *underlying;
  fld_scroll_info *ring;  // the underlying array's scroll record
  int source_held;       // zoom from a zoom window: occurrences the source array held
  int first_index;       // 1-based ring position of the first array shown
  int arrays_shown;
  fld_scroll_info *first_shown;
  int saved_cursor[4];   // field, base field, occurrence, character offset
  int avail_lines, avail_cols;
};

// What zoom_layout settles for a field.
struct zoom_geometry {
  int kind;
  int narrow_width, wide_width;
  int height;
  int arrays;         // arrays counted in the ring (1 when not parallel)
  int first_index;    // position of the zoomed array counted from the leftmost
  fld_scroll_info *first_shown;
};

extern "C" {

int zoom_start(int field, int occurrence);
int zoom_leave_to_form(void);
int zoom_reenter(void);
int zoom_refresh(void);
int zoom_close_all(void);
scr_record *zoom_underlying_form(scr_record *form, int *field, int *occurrence);
fld_element *zoom_element_to_underlying(fld_element *element);
fld_record *zoom_underlying_to_element(fld_element *element);

// Steps of zoom_start, open for the tests.
void zoom_available_area(int *lines, int *cols);
int zoom_marker_width(const fld_record *field);
int zoom_kind(const fld_record *field);
int zoom_layout(int kind, const fld_record *field, zoom_geometry *out);

// The top zoom window, null when none is open.
scr_record *zoom_top(void);
void zoom_reset(void);
}

// While in scope, the form under the current zoom window is current (its
// field and occurrence under the cursor); the zoom window comes back after.
struct zoom_aside {
  int left;
  zoom_aside() : left(zoom_leave_to_form()) {}
  ~zoom_aside() {
    if (left) zoom_reenter();
  }
  zoom_aside(const zoom_aside &) = delete;
  zoom_aside &operator=(const zoom_aside &) = delete;
};
