// What the report writer's events carry (EXE_EV_REPORT of the event hook).
#pragma once

extern "C" {
// Subtype 6, a report component starts (value: its index); subtype 7 carries
// the component alone when it ends.
typedef struct exe_ev_report_object {
  void *component;
  const char *name;       // its display name
  int index;              // its component index
  const char *type_name;  // "Report", "Format", "Detail", "Print" ...
} exe_ev_report_object;
}
