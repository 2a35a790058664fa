// The PDF driver: drives the PDF library "ZorPDF32.dll" through its one
// entry with the shared parameter block; the library holds the document,
// the driver turns report geometry into points, resolves fonts (font files
// of the PDF device class, then the PostScript names, then the default),
// places texts, lines, links, images and charts, and copies the finished
// document into the output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "report/engine/handles.h"
#include "report/output/device.h"
#include "platform/pdf_library/zorpdf.h"

extern "C" {

struct rwd_pdf_font {
  rwd_pdf_font *next;
  char *requested_name;  // the text's font name before resolution, or none
  uint32_t style;        // attributes & 0x3F
  char *resolved_name;
  uint32_t resolved_attributes;
  int resolved_size;     // twips
  void *font;            // the library's font, none when not found
  int underline_position;
  int status;            // RWD_PDF_FONT_*
};

enum {
  RWD_PDF_FONT_FOUND = 0,
  RWD_PDF_FONT_FILE_FAILED = 1,  // a font file is configured but did not load
  RWD_PDF_FONT_NOT_GIVEN = 2,    // it loaded, but the library gave no font for its name
  RWD_PDF_FONT_DEFAULT = 3,      // not found: the default font is used
};

struct rwd_pdf_font_file {
  rwd_pdf_font_file *next;
  char *name;       // as configured
  char *path;       // the file opened, or none
  char *font_name;  // the library's name of the loaded font, or none
  uint32_t error;
  int32_t detail;
  int reason;       // RWD_PDF_REASON_*
};

enum {
  RWD_PDF_REASON_NONE = 0,
  RWD_PDF_REASON_OPEN = 1,          // cannot be opened
  RWD_PDF_REASON_NO_EXTENSION = 2,
  RWD_PDF_REASON_EXTENSION = 3,     // none of ttf, afm, pfa, pfb
  RWD_PDF_REASON_NO_AFM = 4,        // .pfa or .pfb without its .afm
  RWD_PDF_REASON_NO_OUTLINE = 5,    // .afm without its .pfa or .pfb
};

struct rwd_pdf_image {
  rwd_pdf_image *next;
  char *name;
  void *image;  // none when loading failed
};

struct rwd_pdf_context {
  rwd_pdf_block block;  // first: the context's address is the block's
  uint32_t first_error;
  int32_t first_error_detail;
  uint32_t caught_font_error;
  int32_t caught_font_error_detail;
  rwd_pdf_font *fonts;            // newest first
  rwd_pdf_font_file *font_files;  // newest first
  rwd_pdf_image *images;          // newest first
  FILE *stream;
  char *spool_name;
  int x_offset;    // twips: the left margin in force
  int y_origin;    // twips: PDF y of the top of the printable area
  int right_limit; // twips
  int colours;     // 0 with "nocolor"
  rwd_pdf_context *parent;  // the context whose document a nested output continues
  int magic;
};

// The driver registered as "pdf".
int rwd_pdf_driver(int device, int message, void *argument);

int rwd_pdf_load_library(rwd_pdf_context *context);
int rwd_pdf_open(rw_handle device, rwd_driver_context *driver_context);
int rwd_pdf_close(rw_handle device, rwd_driver_context *driver_context);
int rwd_pdf_start_page(rwd_pdf_context *context, const rwd_page_setup *setup);
int rwd_pdf_draw(rw_handle device, rwd_pdf_context *context, rwd_output_object *object);
int rwd_pdf_prepare_text(rw_handle device, rwd_pdf_context *context, rwd_text_data *text);
void *rwd_pdf_find_font(rwd_pdf_context *context, const char *name);
const char *rwd_pdf_font_file_load(rwd_pdf_context *context, const char *file);
void rwd_pdf_take_font_error(rwd_pdf_context *context, uint32_t *error, int32_t *detail);
void rwd_pdf_on_error(uint32_t error, int32_t detail, void *context);
void rwd_pdf_on_font_error(uint32_t error, int32_t detail, void *context);
float rwd_twips_to_points(int twips);
// Drawing on the line whose top is `line_top` (twips): a text, an image
// (loaded once per name), a stored chart (loaded every time).
void rwd_pdf_draw_text(rwd_pdf_context *context, int line_top, const rwd_output_object *object);
void rwd_pdf_draw_image(rwd_pdf_context *context, int line_top, const rwd_output_object *object);
void rwd_pdf_draw_chart(rwd_pdf_context *context, int line_top, const rwd_output_object *object);
// Places an image in the object's rectangle (or `height` x `width` twips
// when given), loading `picture` when there is no handle yet, with a link
// annotation 2 points larger on every side for a linked object; the handle,
// or none when nothing could be drawn.
void *rwd_pdf_place_image(rwd_pdf_context *context, int line_top, const rwd_output_object *object, void *image,
                          int height, int width, rw_pixmap *picture);
// The edge callback of rwd_object_edges: a path from (x, y) along the edge.
int rwd_pdf_edge(void *context, int x, int y, int length, int horizontal);
// The document encoding of a code set.
const char *rwd_pdf_encodings(int codeset);
// The creation date of a moment: year, month, day, hour, minutes, seconds,
// zone sign (' ', '+', '-'), zone hours and minutes, with the offset from
// universal time in force at that moment.
void rwd_pdf_creation_date(time_t when, int out[9]);
// Replaces the library's entry (tests wrap it); the previous one.
rw_pdf_hook_fn rwd_pdf_set_library(rw_pdf_hook_fn hook);

}  // extern "C"
