// Output drivers: every report output goes to one handler function that
// answers numbered messages, registered under a name. Devices look their
// driver up by name when they are made and then talk to it by message only.
#pragma once

extern "C" {

// The messages every driver answers (a code it does not handle gives 0).
enum rwd_driver_message {
  RWD_MSG_PRINT_DIALOG_FREE = -2,  // "windows": release the printer selection of a print request
  RWD_MSG_PRINT_DIALOG = -1,       // "windows": run the print dialog; 1 when confirmed
  RWD_MSG_OPEN = 1,                // (rwd_driver_context) open the output, set driver_data
  RWD_MSG_CLOSE = 2,               // (rwd_driver_context) finish the document, free driver_data
  RWD_MSG_END_LINE = 3,            // (rwd_page_setup) the line just drawn is complete
  RWD_MSG_END_PAGE = 4,            // (rwd_page_setup) close the current page
  RWD_MSG_START_PAGE = 5,          // (rwd_page_setup) start a new page
  RWD_MSG_DRAW = 6,                // (rwd_output_object) render on the current line
  RWD_MSG_PREPARE_TEXT = 7,        // (text rwd_output_object) resolve its font for this device
  RWD_MSG_SETTINGS_NEW = 8,        // (rwd_settings **) store a new record with the defaults
  RWD_MSG_SETTINGS_SET = 9,        // (rwd_settings_value) store one value
  RWD_MSG_SETTINGS_FREE = 10,      // (rwd_settings **) free what the driver hung on the record
  RWD_MSG_Q_ALT_LAYOUT = 11,       // 1: laid out in the character layout
  RWD_MSG_Q_CHARACTER = 12,        // 1: a character device
  RWD_MSG_Q_IMAGE_FILES = 13,      // 1: images go to separate files
  RWD_MSG_Q_IMAGE_DATA = 14,       // 1: the driver needs the pixel data of images
  RWD_MSG_Q_STRUCTURE = 15,        // 1: the driver wants messages 16 to 18
  RWD_MSG_ELEMENT_START = 16,      // (rw_component) a named component starts
  RWD_MSG_ELEMENT_END = 17,        // (rw_component) it ends
  RWD_MSG_REPORT_START = 18,       // (rw_component) a report starts on the device
};

// A driver: (device handle or 0, message, argument) -> 0 for success, or the
// answer of a query.
typedef int (*rwd_handler)(int device, int code, void *argument);

#define RWD_DRIVER_NAME_MAX 32

// One registered driver; the list keeps registration order.
struct rwd_driver_entry {
  rwd_handler handler;
  rwd_driver_entry *next;
  char name[RWD_DRIVER_NAME_MAX + 1];  // cut to 32 characters, terminated
};

// The Windows services callback (request, argument, data), installed by the
// Windows layer; request 15 registers its drivers. Null elsewhere.
typedef int (*rw_windows_services_fn)(int request, int arg, void *data);
enum {
  RW_WS_PX_PER_TWIP_X = 1,      // (0, double *) the screen's horizontal pixels per twip
  RW_WS_PX_PER_TWIP_Y = 2,      // (0, double *) the same, vertically
  RW_WS_PRINT_DIALOG = 10,      // (0, rwd_print_request *) a print dialog; non-zero when confirmed
  RW_WS_LOAD_RESOURCES = 13,    // the report writer's resources
  RW_WS_PAGE_SETUP = 14,        // (0, none) a native page setup; 0 when there is none
  RW_WS_REGISTER_DRIVERS = 15
};

// The printer chosen in a Windows print dialog (the Windows printer driver's).
struct rwd_printer_selection;

// Flags of a print request.
enum {
  RWD_PR_PRINT = 0x01, RWD_PR_SETUP = 0x02, RWD_PR_RELEASE = 0x04, RWD_PR_ALL_PAGES = 0x08,
  RWD_PR_DEFAULT = 0x10, RWD_PR_TO_FILE = 0x20
};

// What the viewer's print dialogs exchange with the Windows print dialog
// (services request 10). `driver` comes back as a new block (rw_free) with
// RWD_PR_DEFAULT; `paper` is a block the request owns (rw_malloc), which the
// dialog replaces when a paper was chosen.
struct rwd_print_request {
  int flags;
  char *driver;
  int from_page, to_page;
  int page_count;  // the highest page that can be chosen
  int orientation;
  int duplex;
  char *paper;
  rwd_printer_selection *selection;
};

// Registers a handler under a name (first 32 characters, case-sensitive): a
// name already there gets the new handler and the old one comes back;
// otherwise the new handler, or 0 when memory ran out.
rwd_handler rwd_driver_register(const char *name, rwd_handler handler);
rwd_driver_entry *rwd_driver_lookup(const char *name);
// The handler of a name ("default" for a null or empty one); the text
// driver's for a name nobody registered.
rwd_handler rwd_driver_handler(const char *name);
// Empties the registry and registers the drivers of this build.
void rwd_drivers_init(void);

// The text driver.
int rwd_text_handler(int device, int code, void *argument);

}  // extern "C"

namespace fw::report {
// Frees every node (tests, start-up again).
void drivers_reset();
}
