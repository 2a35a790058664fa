// Chart windows: a chart box's child window of class "graphchart", showing
// the bitmap the chart library drew for it.
#pragma once

#include "mswin/mw_boxes.h"

struct obj_box;
struct pi_box_rec;
struct pi_form_rec;

extern "C" {

int wc_chart_register_class(void *instance);
// The kind-5 branch of op 0x601 (data: the box record).
int wc_chart_create(void *record);
// The kind-5 branch of op 0x605: the window moved to a rectangle in form
// coordinates; -2 without node.
int wc_chart_place(void *record, int x, int y, int width, int height);
// Op 0xE00: flag 1 renders the chart anew, 0 shows the last rendering again.
int wc_chart_draw(void *record, int flag);
int wc_chart_available(void);
// Op 0xC19 (data: the export target): -18 when the library's export
// answered 0, else -3.
int wc_chart_export_metafile(const char *target);
// Flags every chart box of the form's screen for redrawing.
void wc_chart_mark_redraw(pi_form_rec *form);
// Op 0x608 (data: a box object): the charts of its form, when that has a
// record.
int mw_charts_mark_redraw(void *box);
// The chart part of a node's end: its bitmap deleted.
void wc_chart_free(mw_draw_node *node);
void wc_chart_end(void);
// The chart box a window of class "graphchart" shows, else null.
obj_box *wc_chart_box_of(void *window);
// The warning of a failed chart library call, with its name and answer.
void wc_chart_warn(const char *name, int result);

}  // extern "C"
