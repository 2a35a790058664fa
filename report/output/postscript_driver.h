// The PostScript driver's private data.
#pragma once

#include <cstdio>

extern "C" {

struct rwd_ps_state {
  int magic;
  FILE *stream;
  char *spool_file;      // temporary file of a spooled output, or none
  int page_height;       // points: the paper height of the current page
  int pages;             // pages started
  int color;             // 0 with "nocolor"
  int rgb_set;           // the last colour command set an RGB colour
  unsigned char red, green, blue;  // that colour
  unsigned char gray;    // the last grey set (0, black, at the start of a page)
  rwd_ps_state *shared;  // the parent's state whose stream this output continues
  int failed;            // a write fell short
  int media_width, media_height;  // points: the paper last asked of the page device
};

// The driver registered as "postscript".
int rwd_postscript_handler(int device, int code, void *argument);
// v / 255 with at most three decimals, without the leading zero: ".502".
const char *rwd_ps_gray(int v);

}  // extern "C"
