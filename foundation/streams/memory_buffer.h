// Segmented memory buffers behind memory streams.
//
// Every segment holds at most 65520 bytes and every segment but the last
// holds exactly that many, so an offset finds its segment by division and a
// large buffer never needs one large block.
#pragma once

#include <cstdint>

#define MEM_SEGMENT 65520

struct mem_segment {
  unsigned char *data;
  int size;  // bytes allocated in this segment
};

struct mem_buf {
  uint16_t flags;      // bit 0: segments owned, may grow; bit 1: header allocated
  uint16_t used;       // segments in use
  uint16_t slots;      // room in the segment table
  int total_len;       // logical length
  int capacity;        // bytes allocated in all segments
  mem_segment *segs;   // the segment table
};

struct cfile;

extern "C" {
mem_buf *mem_buf_new(void);
mem_buf *mem_buf_wrap(const void *data, int n);
// Sets the logical length, growing the capacity when needed; 0 or -1.
int mem_buf_resize(mem_buf *m, int length);
// The bytes contiguous at `offset`, at most `wanted`; null when the offset
// cannot be located. *run is 0 at the end of the buffer.
unsigned char *mem_buf_locate(mem_buf *m, int offset, int wanted, int *run);
void mem_buf_free(mem_buf *m);
}

namespace fw::streams {
// The buffer behind a memory stream (tests look at its segments).
mem_buf *memory_stream_buffer(::cfile *s);
}
