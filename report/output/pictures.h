// Pictures and charts in report output: loading the picture of an image
// widget into the format screen's image cache, exporting a chart widget
// into a stored chart file, and the conversions the drivers use (a stored
// chart into EPS, a Windows metafile or a picture; a picture into PostScript
// image data, a JPEG or BMP file, or plain 24-bit pixels).
#pragma once

#include <cstdio>

#include "report/output/output_object.h"
#include "report/output/pixmap.h"

struct rw_widget;
struct scr_record;

extern "C" {

// What the widget layer asks for: the widget, and the class data made.
struct rwd_graphic_request {
  const rw_widget *widget;
  void *class_data;  // rwd_image_data or rwd_file_data; none on failure
};

// One image of a format screen's image cache.
struct rwd_image_cache_entry {
  rwd_image_cache_entry *next;
  char *name;
  char *export_name;     // the file the HTML output wrote the image into, or none
  rwd_image_data *data;  // shared by every image object of that name
  int loaded;            // 1 when the readers produced pixels
};

// Kind 12 (a picture) loads its image; any other exports a chart. 0 with
// class data in the request, -1 without.
int rwd_graphic_load(int kind, rwd_graphic_request *request);
int rwd_image_load(rwd_graphic_request *request);
int rwd_chart_export(rwd_graphic_request *request);
// The image data of a name for the format screen (its cache used and
// filled when it has one); null when memory ran out.
rwd_image_data *rwd_image_load_named(scr_record *screen, const char *name);
// Frees the screen's image cache with the pictures it holds.
void rwd_image_cache_free(scr_record *screen);
const char *rwd_image_export_name(const rwd_image_data *image);
void rwd_image_set_export_name(rwd_image_data *image, const char *name);

// 1 when the readers read the image and it became the picture, else 0 (a
// picture refused for its size shows why).
int rwd_picture_read(const char *name, rw_pixmap *picture);
// A new temporary file name with that extension (rw_free); null when none.
char *rwd_temp_file_name(const char *extension);
// Converts the stored chart at *path (mode 1 a Windows metafile, else EPS);
// the stored chart is removed, *path freed and set to the new file's name,
// which is returned (null when no name could be made).
char *rwd_chart_convert(char **path, int mode);
// The stored chart drawn as a picture of that size in pixels; null when it
// could not be. The stored chart is removed.
rw_pixmap *rwd_chart_picture(const char *path, int height, int width, int transparent);
// The PostScript image operator and the picture's grey samples; 0, or 1
// when the stream failed.
int rwd_picture_ps_data(const rw_pixmap *picture, FILE *stream);
// 0 written, -1 failed.
int rwd_picture_jpeg(const rw_pixmap *picture, FILE *stream);
// 0 written, 1 failed.
int rwd_picture_bmp(const rwd_image_data *image, const char *file);
// A palette picture becomes 24-bit; 0, or -1 when memory ran out.
int rwd_picture_expand(rw_pixmap *picture);
void rwd_picture_free(rw_pixmap *picture);

}  // extern "C"
