// zuvjpeg.dll: the Windows driver's optional outside image reader, for TIFF
// files. Our own stand-in: baseline TIFF (uncompressed or PackBits; 1, 4 or
// 8-bit palette or grey, 24-bit RGB; strips; either byte order) read into a
// packed device-independent bitmap, and a reduction of a bitmap to at most
// 256 colours.
//
// In the Windows build it is a DLL that the driver loads by full path and
// asks for its two entries by name; here a static library for the tests.
// Bitmaps are single blocks: on Windows fixed global memory (GlobalAlloc,
// freed with GlobalFree), elsewhere malloc (freed with free).
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(ZUVJPEG_BUILDING)
#define ZUVJPEG_API __declspec(dllexport)
#else
#define ZUVJPEG_API
#endif

extern "C" {

// The TIFF file read into a packed DIB (BITMAPINFOHEADER, colour table,
// bottom-up rows): 1, 4 or 8 bits with a colour table, or 24 bits. Null when
// the file cannot be read, is no baseline TIFF this reader knows, or any
// offset or size in it does not fit the file.
ZUVJPEG_API void *ReadFileIntoDIB(const char *file);

// A new 8-bit DIB of at most `colours` colours (8 to 256) made from `dib`:
// the image's own colours when it has no more than that, else a colour cube
// of as many levels per component as fit, with error diffusion when
// `dither` is 1. The given DIB is left as it is. Null when the DIB is not one
// this library understands or memory runs out.
ZUVJPEG_API void *ReduceDIB(void *dib, int colours, int dither);

typedef void *(*zuv_read_file_into_dib_fn)(const char *file);
typedef void *(*zuv_reduce_dib_fn)(void *dib, int colours, int dither);

}  // extern "C"

namespace zuv {

// The checks both entries apply: at most this many pixels a side and this
// many bytes of DIB.
constexpr int kMaxSide = 32767;
constexpr uint32_t kMaxDibBytes = 256u << 20;

// The same reader over bytes already in memory (the entry reads the file
// whole and calls it); the same result.
void *read_tiff(const unsigned char *data, size_t size);

// Frees a bitmap of this library (GlobalFree or free).
void free_dib(void *dib);

}  // namespace zuv
