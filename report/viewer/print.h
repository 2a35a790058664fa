// Printing report output: the printer settings kept in "rwviewpr.ini", the
// print, printer-setup, page-setup and output-file dialogs (screens of the
// report writer's system library), the print device that the viewer, the
// metafile player and the runner print on, and the spooling after a print.
#pragma once

#include <cstdio>
#include <string>

#include "report/engine/handles.h"

struct rw_invocation;

extern "C" {

// Modes of rwv_open_print_device.
enum { RWV_PRINT_VIEW = 0, RWV_PRINT_PRINT = 1, RWV_PRINT_FILE = 2 };

// With query 1 looks whether Windows printing is available (the Windows
// services installed and the Windows display driver in the presentation
// hook); the Windows printing mode, 0 or 1.
int rwv_printing_mode(int query);
// Start-up: the settings file read, the page setup built, the dialogs'
// functions installed.
void rwv_printer_settings_load(void);
// Shutdown: the settings written when asked for, everything freed.
void rwv_printer_settings_save(void);
// The device a print goes to (mode RWV_PRINT_*), with the invocation's page
// setup over the stored one when there is an invocation; 0 when none opened.
rw_handle rwv_open_print_device(int mode, rw_invocation *invocation);
// After a print: the spool command run on the printed file, a temporary
// print file removed.
void rwv_spool_output(void);

int sm_rw_view_printer_dialog(const char *what);
int sm_rw_view_print(void);
int sm_rw_view_printer_getoutput(void);
int sm_rw_view_printer_ok(void);
int sm_rw_view_printer_setup_ok(void);
int sm_rw_view_page_setup(void);
int sm_rw_view_page_setup_ok(void);
int sm_rw_view_printer_entry(char *name, int flags);
int sm_rw_view_printer_setup_entry(char *name, int flags);
int sm_rw_view_page_setup_entry(char *name, int flags);

}  // extern "C"

namespace fw::report {
// The value of a key in a settings file (from its start; the first line
// that is the key followed by a blank, a tab or nothing); false when the
// file has no such line or its value is empty.
bool print_settings_value(FILE *file, const char *key, std::string *value);
// The settings written to `path`: a new file renamed over the old one;
// false (nothing changed on disk) when it could not be written.
bool print_settings_write(const std::string &path);
// The page setup rebuilt from the settings.
void print_setup_rebuild();
// The driver that prints outside the Windows printing mode, from DRIVER.
void print_driver_choose();
}  // namespace fw::report
