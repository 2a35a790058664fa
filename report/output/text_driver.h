// The text driver's private data and settings.
#pragma once

#include <cstdio>

#include "report/engine/handles.h"
#include "report/output/device.h"

extern "C" {

// Codes the output filter function is called with (code, text).
enum { RWD_FILTER_OPEN = 1, RWD_FILTER_CLOSE = 2, RWD_FILTER_WRITE = 3 };

// The text driver's settings record.
struct rwd_text_settings {
  rwd_settings head;  // size and driver name "text"
  int fixed_length;   // -1 unset; 1 pads every line with blanks to the right margin
  int feed_lines;     // -1 unset; else pages end with line feeds, this many extra
};

// The driver data of a device on the text driver.
struct rwd_text_state {
  int magic;
  FILE *stream;          // the open output, or none
  char *spool_file;      // temporary file of a spooled output, or none
  char *buffer;          // the device's line buffer
  const char *filter;    // output filter function name, or none
  int buffer_size;
  int pending;           // characters waiting in the buffer
  int last_vpos;         // twips: the device's position at the last line end written
  int hpos;              // twips reached on the current line
  int left_cells;        // left margin in cells, set at each page start
  int pages;             // pages started
  rw_handle fontset;
  rwd_text_state *shared;  // the parent's state whose stream this output continues
};

}  // extern "C"
