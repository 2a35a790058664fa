// The character display's work buffers.
#pragma once

#include <cstdint>

extern "C" {

// Work buffers of the character display.
struct disp_work_buffers {
  char *kept;              // 256 bytes that survive resizes
  char *text[2];           // two row text buffers of 256 bytes
  unsigned char *dirty_lo; // per row the lowest dirty column, 255 = clean
  unsigned char *dirty_hi; // per row the highest dirty column, 0 = clean
  uint32_t *attr[2];       // two attribute buffers of 256 cells
  unsigned char **rows;    // optional: row pointers followed by the rows
  int backing_rows;
};
// Allocates or refreshes the display work buffers; ends the program when
// memory runs out.
void disp_alloc_buffers(void);
struct disp_work_buffers *disp_buffers(void);
// Frees every display work buffer (shutdown).
void disp_release_buffers(void);

}  // extern "C"
