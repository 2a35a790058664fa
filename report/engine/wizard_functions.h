// The report writer's installed functions and the report wizard's helpers.
#pragma once

extern "C" {

// Installs the report writer's prototyped functions (list 20); 0, or -1
// when the list cannot grow.
int rw_install_functions(void);

// Names of the widgets the wizard generates, each returned only when the
// current screen has an object of that name (else null). One buffer holds
// the last name until the next call.
const char *wz_widget_field(const char *name);
const char *wz_widget_label(const char *name);
const char *wz_widget_history(const char *name, const char *group);
const char *wz_widget_total(const char *name, const char *group);
const char *wz_widget_index(const char *name);
const char *wz_widget_tv(const char *name);
const char *wz_widget_graph(const char *name);

// Transposes every member of the named array's synchronised group so that
// labels read down the columns of its on-screen grid come out across; 0.
int wz_sort_labels(const char *array);
// Shows the next page of the named array's synchronised group; a Function
// data source: 0 while a page is shown, 3 after the last, -1 without the
// array or its group.
int wz_fetch_labels(const char *array);

}
