// Line buffers (handle type 7): output objects collected line by line
// before they are placed, so that an area can be kept together or measured
// (shrunk) before it is committed to the page.
#pragma once

#include <cstdint>

#include "report/engine/handles.h"
#include "report/output/output_object.h"

extern "C" {

// One line of a buffer. Its object list begins with the line-marker object
// (flag RWD_OBJ_LINE_MARKER) that the line makes for itself.
struct rw_buffer_line {
  int indent;         // twips: the line's left indent
  int justification;  // the printing action's area_justification
  int height;         // in the objects' cell-height unit (hundredths in a measuring buffer)
  rwd_output_object *objects;
  rw_buffer_line *next;
};

struct rw_line_buffer {
  int total_height;  // sum of the completed lines' heights
  int max_height;    // completed lines plus the lowest object bottom on the open line
  int line_count;    // completed lines
  rw_buffer_line *lines;  // completed lines, then the open one
};

// A new empty buffer, or 0.
rw_handle rw_linebuf_new(void);
// Appends an object to the open line; the buffer owns it from then on.
// 0, or 1 for a missing buffer or no memory (the object is then the caller's).
int rw_linebuf_add(rw_handle buffer, rwd_output_object *object);
// Appends an empty object carrying the given marker flags; 0 or 1.
int rw_linebuf_add_marker(rw_handle buffer, uint32_t flags);
// Completes the open line with the given height; `shrink` first cuts the
// blank top of the line and writes the reduced height back; `skip` marks
// the line to be skipped while the countdown runs. The report error level.
int rw_linebuf_end_line(rw_handle buffer, int justification, int indent, int *height, int skip, int shrink);
rw_buffer_line *rw_linebuf_first_line(rw_handle buffer);
int rw_linebuf_max_height(rw_handle buffer);
int rw_linebuf_total_height(rw_handle buffer);
int rw_linebuf_line_count(rw_handle buffer);
// Frees every line with its objects, then the handle; 0 is ignored.
void rw_linebuf_free(rw_handle buffer);

}  // extern "C"
