// Splitters and panes: the splitter record (object kind 17), its pane cells
// (kind 18) and the splitter component's hook.
#pragma once

#include <cstdint>

#include "screen/objects.h"

enum { SPLIT_MAX = 16, PV_SPLITTER = 110, PV_PANE = 111 };

extern "C" {

struct split_node;

// One pane cell; a cell's place in its splitter's block gives its row and
// column.
struct split_pane {
  uint32_t kind;  // 18
  ext_node *ext;
  scr_record *screen;
  split_node *splitter;
  obj_header *shows;  // a screen, a nested splitter, or null
};

struct split_node {
  uint32_t kind;  // 17
  ext_node *ext;
  scr_record *screen;  // the screen that holds the splitter
  int32_t rows, cols;
  split_pane *cells;     // rows x cols, row after row
  split_pane *nested_in; // the pane it is shown in, or null
};

// Allocates a cell table for the splitter's rows and columns, each cell
// pointing back at it; null when memory runs out.
split_pane *split_cells_alloc(split_node *splitter);
// A new splitter on a screen (rows and columns from 1 to 16), its panes
// named "pane" with a number; null when memory runs out.
split_node *split_new(scr_record *screen, int rows, int cols);
void split_free(split_node *splitter);
// Installs the splitter component's hook.
void split_component_start(void);
void split_component_stop(void);

}  // extern "C"
