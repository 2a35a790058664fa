// Output devices: the open end of a report output. A device owns its driver,
// the page setup, the vertical position on the page, the page and line state
// and the strings of a capability file, and turns the report's requests into
// driver messages. Devices nest: a report inside another shares the outer
// device's stream and position unless it names its own output.
#pragma once

#include "report/engine/handles.h"
#include "report/output/drivers.h"
#include "report/output/output_object.h"
#include "report/output/page_setup.h"

struct scr_record;
struct rw_invocation;

extern "C" {

// A driver's settings record: its size, the driver's name, then the
// driver's own values. Made by the driver (message 8), owned by the page
// setup that holds it.
struct rwd_settings {
  int size;
  char *driver;
};

// The argument of message 9.
struct rwd_settings_value {
  rwd_settings *settings;
  int index;
  int value;
};

// What a driver gets with messages 1 and 2.
struct rwd_driver_context {
  void *driver_data;  // the driver's private data, set on message 1
  void *user_data;    // the record given at creation (the viewer's)
  rwd_page_setup page_setup;
};

// A length-counted string of a capability file (escape sequences may hold
// any byte).
struct rwd_bytes {
  int length;
  char *data;  // owned, terminated; null when none
};

// The pieces of a box set, in capability-file order (attribute offsets too).
constexpr int RWD_BOX_TOP_RIGHT = 0, RWD_BOX_TOP_LEFT = 1, RWD_BOX_BOTTOM_RIGHT = 2, RWD_BOX_BOTTOM_LEFT = 3,
              RWD_BOX_VERTICAL = 4, RWD_BOX_HORIZONTAL = 5, RWD_BOX_PIECES = 6;

// The block of a type-2 handle, zero-filled at creation.
struct rwd_device {
  rw_handle parent;
  int references;
  int line_height;      // twips: the tallest object drawn on the current line
  int vpos;             // twips below the top margin
  int truncate;         // 1: an existing output file is replaced; 0: appended to
  char *output_file;
  int break_pending;
  int page_count;       // pages ended so far
  int page_open;
  int countdown;        // lines after a page header (markers 0x01, 0x08, 0x10)
  int overflow_warned;  // "Truncating lines in report." was shown (right margin)
  int no_status;        // no status screen ("nocancel")
  int no_color;         // -1 not given, 1 "nocolor"
  scr_record *status_window;  // detached status screen, or none
  rwd_handler handler;
  rwd_driver_context context;
  char *title;
  rw_handle fontset;
  rwd_bytes init;       // capability code 1
  rwd_bytes reset;      // code 2
  char *printer;
  char *filter;         // output filter function (code 10)
  char *spool;          // spool target
  int line_buffer_size; // at least 256
  char *line_buffer;
  char *font_name;      // "Courier New" by default
  int font_size;        // points, 12 by default
  rwd_bytes landscape;  // code 106
  rwd_bytes portrait;   // code 107
  rwd_bytes box[2][RWD_BOX_PIECES];  // codes 200-205 and 206-211
  char *paper_source;
  int status_countdown; // draws until the status screen is refreshed
  int no_alt_layout;    // 1 after capability code 232; -1 by default
  int copies;
  int truncation_warned;  // lines dropped below the usable height were warned about
  int output_created;   // the open made the output file: a failed output removes it
  int write_failed;     // "Error writing file." was raised for this device
};

// Device attributes (rwd_device_attr).
enum {
  RWD_A_VPOS = 1, RWD_A_LINE_HEIGHT = 2, RWD_A_PAGE_SETUP = 3, RWD_A_BUFFER_SIZE = 8, RWD_A_TRUNCATE = 9,
  RWD_A_INIT_LENGTH = 10, RWD_A_RESET_LENGTH = 11, RWD_A_ORIENTATION = 12, RWD_A_LANDSCAPE_LENGTH = 13,
  RWD_A_PORTRAIT_LENGTH = 14, RWD_A_DUPLEX = 15, RWD_A_COPIES = 16, RWD_A_PAPER_SOURCE = 17,
  RWD_A_NO_COLOR = 18, RWD_A_USER_DATA = 30, RWD_A_TITLE = 31, RWD_A_INIT = 100, RWD_A_RESET = 101,
  RWD_A_SPOOL = 102, RWD_A_OUTPUT_FILE = 103, RWD_A_LINE_BUFFER = 104, RWD_A_FILTER = 105,
  RWD_A_DRIVER_DATA = 106, RWD_A_PARENT_DRIVER_DATA = 107, RWD_A_FONT_NAME = 108, RWD_A_PRINTER = 109,
  RWD_A_LANDSCAPE_SEQ = 110, RWD_A_PORTRAIT_SEQ = 111, RWD_A_BOX1 = 112, RWD_A_BOX2 = 118,
  RWD_A_BOX1_LENGTH = 124, RWD_A_BOX2_LENGTH = 130, RWD_A_OWN_OUTPUT = 900, RWD_A_FONTSET = 901,
  RWD_A_ALT_LAYOUT = 1001, RWD_A_CHARACTER = 1002, RWD_A_IMAGE_FILES = 1003, RWD_A_IMAGE_DATA = 1004,
  RWD_A_STRUCTURE = 1005,
};

// The line the line buffer hands a device at its end.
struct rwd_line {
  int indent;         // twips
  int justification;  // area_justification: 1 centred, 2 left, 3 right, else the indent
  int height;         // twips
  rwd_output_object *first;
};

// The invocation's settings record moves to the device.
rw_handle rwd_device_open(rw_handle parent, rw_invocation *invocation);
rw_handle rwd_device_create(const char *driver, const char *output_file, const char *spool, int pipe,
                            rwd_page_setup *page_setup, void *user_data, const char *capability_file);
rw_handle rwd_device_close(rw_handle device);
int rwd_device_attr(rw_handle device, int id, void *out);
// Pairs of an id and an out pointer, ended by id 0; the last non-zero result.
int rwd_device_attrs(rw_handle device, int id, ...);
void rwd_device_set_position(rw_handle device, int line_height, int vpos, const rwd_page_setup *setup);
int rwd_device_draw_object(rw_handle device, rwd_output_object *object, const rwd_page_setup *setup);
int rwd_device_send(rw_handle device, void *argument, int code);
int rwd_device_end_line(rw_handle device, rwd_line *line, const rwd_page_setup *setup);
int rwd_device_new_page(rw_handle device);
void rwd_device_arm_countdown(rw_handle device);
rwd_output_object *rwd_device_prepare_text(rw_handle device, rwd_output_object *object);
int rwd_device_resolve_font(rw_handle device, rwd_text_data *text, int device_class);
int rwd_device_status(rw_handle device, const char *driver_name);
void rwd_device_set_title(rw_handle device, const char *text);
// A driver's output stream failed: raises "Error writing file." with the
// output's name, once per device and only when nothing was raised yet.
void rwd_device_write_failed(rw_handle device);

rwd_settings *rwd_settings_new(const char *driver);
void rwd_settings_set(rwd_settings *settings, int index, int value);
void rwd_settings_free(rwd_settings *settings);

enum { RWD_HANDOVER_VPOS = 1, RWD_HANDOVER_TREE = 2 };
void *rwd_handover_get(int slot);
void rwd_handover_set(int slot, void *value);

// The capability file (devfile.cpp): 1 when loaded, 0 after raising why not.
int rwd_devfile_load(const char *name, rw_handle device);

}  // extern "C"

namespace fw::report {
// The block of a device handle, or null.
inline rwd_device *device_of(rw_handle h) { return static_cast<rwd_device *>(rw_handle_get(RW_H_DEVICE, h)); }
// Sets a counted string from bytes (n of them); false when memory ran out.
bool set_bytes(rwd_bytes &to, const char *data, int n);
void free_bytes(rwd_bytes &b);
// Replaces an owned string by a copy (none for null).
void set_text(char *&to, const char *text);
}  // namespace fw::report
