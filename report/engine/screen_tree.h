// The report node of a screen (extension tag 17): its component tree and
// included-screens list, kept in the screen's edits of type 61 as one
// component stream cut into records of at most 252 stream bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "report/engine/components.h"

enum { EXT_RW_SCREEN = 17, ED_RW_STREAM = 61, RW_STREAM_CHUNK = 252 };
// The screen flag of design mode: a format screen being edited keeps its
// layout and colours as drawn.
enum : uint32_t { SF_RW_DESIGN = 0x8000 };

extern "C" {

struct rw_screen_node {
  ext_node node;            // tag 17
  rw_component *tree;       // root Report component
  rw_component *includes;   // Included-screen name items
  int cell_units;           // 0 inches, 1 millimetres, else presentation units
  double px_per_twip_x;     // asked once from the GUI services; 0 until then
  double px_per_twip_y;
  int cell_width;           // twips of one screen column on paper
  int cell_height;          // twips of one screen line
  uint32_t open_flags;      // of the format being opened when the cell was computed
  void *image_cache;        // images of the screen's image widgets
  uint8_t trimmed;          // 1 once the empty first row and column were trimmed
};

rw_component *rw_screen_tree(scr_record *screen);
rw_component *rw_screen_includes(scr_record *screen);
// The links the trees hang on; null when the screen has no report node.
rw_component **rw_screen_tree_link(scr_record *screen);
rw_component **rw_screen_includes_link(scr_record *screen);
// Screen start, first half: reads the type-61 stream. 0, or -1 when the
// stream is damaged (the screen is then left without a tree).
int rw_screen_load_tree(scr_record *screen);
// Stores a new tree (null: none); 0, or 1 when memory runs out, and then
// nothing changed.
int rw_screen_store_tree(scr_record *screen, rw_component *tree);
// Screen start, second half, for screens with a report node: trims the
// empty first row and column, sizes the cell and sets the colour-type edits.
void rw_screen_started(scr_record *screen);
void rw_screen_free_report(scr_record *screen);
// The size of one layout cell on paper, from the screen's grid_width and
// grid_height; 0, or -1 for a screen without a report node.
int rw_screen_recompute_cell(scr_record *screen);
// Units (0 inches, 1 millimetres, else presentation units) and the cell
// width and height in twips; -1 for a screen without a report node.
int rw_screen_cell_info(scr_record *screen, int *units, int *width, int *height);
// What the open flags kept with the cell size ask of images: separate files
// (0x2000), embedded data (0x8000); 0 without a report node.
int rw_format_wants_image_files(scr_record *screen);
int rw_format_wants_image_data(scr_record *screen);
// The screen's image cache (a list head), null without a report node.
void **rw_format_image_cache(scr_record *screen);

}  // extern "C"

namespace fw::report {
// The stream bytes of a screen's type-61 edits, in order.
std::vector<uint8_t> screen_stream(scr_record *screen);
// Stream bytes cut into packed type-61 edit records, ended by a zero byte.
std::vector<uint8_t> stream_edits(const uint8_t *stream, size_t size);
}  // namespace fw::report
