// Report-output metafiles: a binary record of a report's output (every
// object with its page position, the page setup of every page, images stored
// once, included files), written by the driver "rwmetafile", read page by
// page through an index, and replayed onto any output device.
//
// The format, all integers little-endian: the magic 52 57 06 03, then records
// {u16 code, u16 length, payload}: 100 title, 1 page, 9 web data, 3 text,
// 6 line or box piece, 7 image, 8 included file, 4 end of line, 2 end of
// page. Image data and included-file contents follow their record outside
// its length.
#pragma once

#include <cstdio>

#include "report/engine/handles.h"
#include "report/output/output_object.h"
#include "report/output/page_setup.h"

extern "C" {

enum {
  RWM_PAGE = 1, RWM_END_PAGE = 2, RWM_TEXT = 3, RWM_END_LINE = 4, RWM_LINE = 6, RWM_IMAGE = 7, RWM_FILE = 8,
  RWM_WEBDATA = 9, RWM_TITLE = 100
};

// One entry of the image table: a name and where its data starts.
struct rwd_metafile_image {
  char *name;
  long offset;
};

// The writer's private data.
struct rwd_metafile_writer {
  int magic;
  rw_handle device;
  FILE *stream;
  long page_field;        // position of the current page record's next-page field; 0 before the first page
  int mode;               // 0 a named file, 1 a temporary file for the viewer, 2 one kept for a web host
  int no_color;
  char *temp_name;
  rwd_metafile_image *images;  // sorted by name
  int image_count, image_capacity;
  rwd_metafile_writer *shared;  // the parent writer whose stream this one continues
  int failed;
};

struct rwd_metafile_page {
  long position;  // of the page record
  rwd_page_setup setup;
};

// The reader.
struct rwd_metafile {
  char path[261];
  FILE *stream;
  char *title;
  int page_count;
  rwd_metafile_page *pages;
  int current;  // 1-based; 0 when there is none
  long size;    // the file's length when it was indexed
};

// What the player hands its callback: the page for code 1, the object and
// its vertical position for codes 3, 6, 7 and 8, nothing for 2 and 4.
struct rwd_metafile_record {
  const rwd_metafile_page *page;
  int vpos;
  rwd_output_object *object;
};

// An included file (code 8) is played from a temporary copy of the stored
// contents, removed from disk once the callback returns; a callback that
// keeps the file (the viewer's page shows it) takes the path out of the
// object's file data (freed, set to null) and removes the file itself.
typedef int (*rwd_metafile_callback)(int code, rwd_metafile_record *record, void *context);

int rwd_metafile_handler(int device, int code, void *argument);

// Null when the file cannot be opened, is no metafile or is damaged (then
// "The binary report file is corrupt." was raised with the file name).
rwd_metafile *rwd_metafile_open(const char *path);
// The same without raising anything: the caller says what went wrong (the
// viewer's own message box), and a run in progress keeps its error level.
rwd_metafile *rwd_metafile_open_quiet(const char *path);
void rwd_metafile_close(rwd_metafile *reader);
// Builds the index again over the file as it is now (the viewer follows a
// file still being written: it may end right after a complete page).
int rwd_metafile_reload(rwd_metafile *reader);
// how 0 page n, 1 page count - n, 2 current + n; the stream's error flag.
int rwd_metafile_goto(rwd_metafile *reader, int how, int n);
int rwd_metafile_play_page(rwd_metafile *reader, rwd_metafile_callback callback, void *context);
int rwd_metafile_play_rest(rwd_metafile *reader, rwd_metafile_callback callback, void *context);
int rwd_metafile_info(rwd_metafile *reader, int what);
// 100 the current page's page setup, 101 the title.
void *rwd_metafile_get(rwd_metafile *reader, int what);
int rwd_replay_metafile(rw_handle device, rwd_metafile *reader, int from, int to);

}  // extern "C"

namespace fw::report {
// Opens a reader on a stream it then owns (the fuzz target reads from
// memory); `name` is what messages call the file.
rwd_metafile *metafile_open_stream(FILE *stream, const char *name);
}  // namespace fw::report
