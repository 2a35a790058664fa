// The report writer hook: how the core reaches the report writer. The slot
// lives below its callers; the report writer fills it in when it starts.
#pragma once

extern "C" {
// Ops of rw_hook (op, argument, data).
enum {
  RW_OP_TOP = 1,            // (0, null) the executive loop starts (sm_jtop)
  RW_OP_SCREEN_CLOSED = 1,  // (3, screen) the current screen is closed and about to be freed
  RW_OP_WALK = 10,          // (0, obj_walk_request) walk a screen's report objects
  RW_OP_FREEING = 11,       // (0, object) an object is being freed
  RW_OP_SAVING = 12,        // (mode, screen) a screen is being written
  RW_OP_SCREEN_START = 13,  // (1 as it starts / 0 when done, screen) a screen is started
  RW_OP_COPY = 14,          // (0, request) copy an object's report data
  RW_OP_DELETE = 15,        // (0, object) an object is deleted
  RW_OP_FIND = 18,          // (0, obj_name_request) find a report object by name
  RW_OP_END = 20,           // the engine shuts down
  RW_OP_IS_REPORT = 23,     // (0, screen) nonzero: the screen is a report (its fonts are cached)
  RW_OP_COLOUR = 29,        // (colour code, object) the code as the report shows it
  RW_OP_LAYOUT_FONT = 30,   // (font handle, screen) a layout area's font
  RW_OP_CAN_WRAP = 31,      // (0, field) 1 or 0: may it wrap; negative: not answered
  RW_OP_RENAMING = 36,      // (0, {object, name}) an object gets a new name
  RW_OP_TAKE_PI_ATTRS = 40, // (0, screen) take a report screen's changed presentation attributes over
  RW_OP_JAVA_NATIVES = 41,  // the Java bridge registers its natives
  RW_OP_RUN = 42,           // (0 rwrun / 1 runreport, statement text) run a report: the run's result
  RW_OP_XML_VALUE = 43,     // (0, report object) nonzero: the object has a value the XML export writes
  RW_OP_XML_CHANGED = 44,   // (0, object) an XML edit of the object changed
};

// Null until the report writer's initialisation installs it.
typedef int (*rw_hook_fn)(int op, int arg, void *data);
extern rw_hook_fn rw_hook;
// Nonzero while a report runs (the report writer sets it); element re-sorting
// is refused meanwhile.
extern int rw_report_running;
}
