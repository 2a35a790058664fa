// Splitters: a screen divided into a grid of panes, each showing another
// screen (opened as a sibling window) or a nested splitter. Splitters are
// objects of kind 17 (frameset), panes of kind 18; everything is reached
// through the splitter hook, in front of which a presentation layer chains
// its own.
#pragma once

#include <cstdint>

#include "screen/objects.h"

struct cfile;
struct cf_record_header;

enum {
  SPLIT_MAX = 16,         // rows or columns of one splitter
  SPLIT_LIST_TAG = 30,    // a screen's splitters
  SPLIT_PANE_TAG = 31,    // a screen shown in a pane
  SPLIT_RECORD = 41,      // screen-file record type
  SPLIT_EDIT_CONTENT = 116,  // a pane's content: kind byte, then the name
  PV_SPLITTER = 110,
  PV_PANE = 111
};

// Ops of the splitter hook beyond those the core sends (foundation/hooks/splitter.h).
enum {
  SPLIT_OP_RAISE_FRAMESET = 11,  // (0, null) the current frameset's windows to the front: 1 done, 0 none
  SPLIT_OP_FIRST_WINDOW = 12,    // (0, scr_record **) the first window of the frameset without splitters
  SPLIT_OP_FREE_ONE = 105,       // (flag, splitter) free one splitter
  SPLIT_OP_FREED = 209           // (flag, splitter) sent down the chain as a splitter goes
};

extern "C" {

struct split_splitter;

struct split_pane {
  uint32_t kind;  // 18
  ext_node *ext;  // name edit 1, content edit 116
  scr_record *screen;
  split_splitter *splitter;
  obj_header *shows;  // the screen shown, a nested splitter, or null
};

struct split_splitter {
  uint32_t kind;  // 17
  ext_node *ext;  // name edit 1 and the settings the property handlers keep
  scr_record *screen;
  split_splitter *next;   // in the screen's list
  int32_t rows, cols;
  split_pane *nested_in;  // the pane holding this splitter, null at the top
  split_pane *cells;      // rows x cols, row after row
};

// The data of the splitter hook's pane request (SPLIT_OP_PANE, 204): a
// point on the desktop, and in answer the innermost shown pane that holds
// it. The hook answers the pane's index in its frameset (row * cols + col),
// or -1 when no pane holds the point (none shown there, or a bar between
// panes); the out words are then null and -1.
struct split_pane_request {
  int32_t x, y;              // in: screen pixels
  split_splitter *frameset;  // out
  split_pane *pane;          // out
  int32_t row, col;          // out
};

// The screen's splitters (tag 30).
struct split_node {
  ext_node node;
  split_splitter *first;
};

// A screen shown in a pane (tag 31).
struct split_pane_link {
  ext_node node;
  split_pane *pane;
};

void split_install_hook(void);
int split_hook(int op, int arg, void *data);
// The current screen's splitter list, made when missing (null and message
// 32769 when memory runs out).
split_node *split_node_get(void);
int split_read_splitter(cfile *stream, const cf_record_header *header);
int split_read_pane(cfile *stream, const cf_record_header *header);
// The pane table: rows x columns panes pointing back at the splitter.
split_pane *split_make_panes(split_splitter *splitter);
split_pane *split_cells_alloc(split_splitter *splitter);
void split_free(split_splitter *splitter, int flag);
void split_link_panes(int open, split_node *node, split_splitter *splitter);
void split_link_nested(int open, split_node *node, split_pane *pane, const char *name);
int split_open_in_pane(split_pane *pane, const char *screen_name);
int split_write(cfile *stream, scr_record *screen);
int split_write_splitter(cfile *stream, split_splitter *splitter);
int split_write_pane(cfile *stream, split_pane *pane, int row, int col);
void split_find(scr_record *screen, const char *name, void **out);
int split_walk(scr_record *screen, obj_walk_fn fn, void *data);
int split_reload_pane(split_pane *pane);
int split_raise_frameset(void);
scr_record *split_first_window(scr_record *screen, int any);
int split_inside(scr_record *screen, scr_record *window);
// A new splitter at the end of a screen's list (rows and columns 1 to 16),
// its panes named "pane" with a number; null when memory runs out.
split_splitter *split_new(scr_record *screen, int rows, int cols);
// The pane a screen is shown in, or null.
split_pane *split_pane_of_screen(scr_record *screen);
// Kept for callers of the older name: installs the hook; stop removes it.
void split_component_start(void);
void split_component_stop(void);

}  // extern "C"
