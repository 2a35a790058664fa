// Report areas: the named bands of lines of a report format screen, cut by
// layout-area separators or, on character screens, by "<<" markers; found
// by name, printed line by line and measured.
#pragma once

#include "report/engine/components.h"
#include "report/engine/handles.h"
#include "report/engine/rw_widgets.h"

extern "C" {

struct rw_area_line {
  int line;   // screen line: the widget collection's line index
  int width;  // columns in use; 0 marks an empty line
  rw_area_line *next;
};

struct rw_area {
  char *name;        // owned; at most 255 characters
  int space_before;  // hundredths of a line above the first line with content
  int space_after;   // below the last
  int height;        // both spaces included
  rw_area_line *lines;  // owned, by line number
  rw_area *next;        // in ascending byte order of the names
};

// The area list of a format's screen from its widget collection: 0, or -1
// when memory runs out (no list is left then).
int rw_areas_build(scr_record *screen, const rw_widget_set *widgets, rw_area **list);
void rw_areas_free(rw_area *list);
// Exact, case-sensitive; null when absent.
rw_area *rw_area_find(rw_area *list, const char *name);

// Prints an area onto the output of the started report `instance` (type
// 3): 0, or 1 when the output failed. An unknown name raises message 46 and
// still answers 0.
int rw_area_print(rw_handle instance, rw_component *action, const char *name);
// The area's height in hundredths of a line (shrunk when the action asks
// for it) and its spaces; the name defaults to the action's target. 0 for
// an unknown area.
int rw_area_measure(rw_handle instance, rw_component *action, const char *name, int *space_before,
                    int *space_after);
typedef int (*rw_widget_visit_fn)(const rw_widget_set *set, int index, void *data);
// Every widget of the action's area, line by line, left to right; with no
// action every widget of the screen from the last line to the first. Stops
// at the first non-zero answer and gives it.
int rw_area_each_widget(rw_handle format, rw_component *action, rw_widget_visit_fn visit, void *data);
// Prints one screen line of the report's format clipped to `width` columns,
// into `buffer` when given (cells of 100 by 100) or onto the report's
// output; 0, or the output's failure.
int rw_line_print(rw_handle instance, int line, int width, rw_handle buffer);

}  // extern "C"
