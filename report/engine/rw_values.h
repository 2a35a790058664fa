// Report widget values: copies bound before a line prints, page numbers,
// and histories and totals initialized and updated at their components.
// Values live in the fields themselves. Field numbers are element numbers
// of the current screen (the open format).
#pragma once

#include "report/engine/components.h"
#include "report/engine/handles.h"
#include "report/engine/rw_widgets.h"

extern "C" {

// Binds a copy widget's element from its value source and validates the
// element (always); 0.
int rw_value_bind_element(fld_element *element);
// The field number to copy from, a negated object id for a "!" reference,
// or 0.
int rw_value_source_element(fld_element *element);
// Adds 1 to every page-number field of the screen.
void rw_page_numbers_step_screen(scr_record *screen);
// The same for a record of the widget collection: a copy bound and its
// field validated before it prints (0; -1 for an index outside the set),
// its value source, and every page-number field of the collection stepped.
int rw_value_bind(const rw_widget_set *set, int index);
int rw_value_source(const rw_widget_set *set, int index);
void rw_page_numbers_step(const rw_widget_set *set);
// Histories and totals bound to the component: initialize (flag 1) or
// update (0), histories first.
void rw_values_apply(rw_handle format, rw_component *component, int initialize);
void rw_values_reset(rw_handle format, rw_component *component);
void rw_values_update(rw_handle format, rw_component *component);
// Takes a saved amount back out of a total initialized at the component.
void rw_total_take_back(rw_handle format, rw_component *component, int field, const char *saved);
// Stores a double into an occurrence with the field's number format.
int rw_store_amount(int field, int occurrence, double amount);
// The objects bound to `object` (a component for codes 2052 and 2053, else
// a field or text) by the property of that code, in screen order: a linked
// stack whose records are the objects' pointers, freed by popping. Without
// a format handle the component's screen is opened as a format for the
// lookup.
rw_stack_node *rw_widgets_bound_to(rw_handle format, void *object, int code);

}  // extern "C"
