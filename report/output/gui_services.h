// The Windows services callback of the report writer: what the report
// writer asks of the Windows display layer (screen resolution, text
// measures, pictures held as packed bitmaps, the print dialogs, the Windows
// drivers). Installed by sm_rw_gui_init in the Windows program only.
#pragma once

#include <cstdio>

#include "report/output/drivers.h"

struct rw_pixmap;
struct rwd_image_data;

extern "C" {

// Request 3: measures the first `length` characters of `text`.
struct rw_ws_size_query {
  const char *text;
  int length;
  int width;   // twips: the caller's estimate in, the measured width out
  int height;  // twips, out
};
// Request 4.
struct rw_ws_picture_load {
  void *object;  // the widget or object (not read)
  rwd_image_data *image;
};
// Requests 5 and 6.
struct rw_ws_picture_stream {
  FILE *stream;
  rwd_image_data *image;
};
// Request 7.
struct rw_ws_picture_file {
  const char *file;
  rwd_image_data *image;
};
// Request 8.
struct rw_ws_picture_dump {
  FILE *stream;
  rw_pixmap *picture;
};

enum {
  RW_WS_MEASURE = 3,
  RW_WS_PICTURE_LOAD = 4,
  RW_WS_PICTURE_WRITE = 5,
  RW_WS_PICTURE_READ = 6,
  RW_WS_PICTURE_BMP = 7,
  RW_WS_PICTURE_PS = 8,
  RW_WS_PICTURE_RELEASE = 9,
  RW_WS_VIEWER_IMAGE = 11,
  RW_WS_VIEWER_DONE = 12,
  RW_WS_EDITOR_MENUS = 16,
  RW_WS_PICTURE_UNPACK = 17,
};

// Set by the Windows program's start-up to rwv_gui_services_install (the
// window driver's services sit above the report writer); none elsewhere.
extern int (*rwv_gui_services_install_hook)(void);

// The services asked about a picture the Windows layer holds (flag
// RW_PIXMAP_HELD): the request's answer, or -1 without the services.
int rw_ws_picture(int request, void *argument);

}  // extern "C"
