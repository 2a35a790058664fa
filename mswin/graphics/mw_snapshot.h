// Window snapshots as JPEG files: a device-independent bitmap (a header block
// with its colour table or bit-field masks, and the pixel rows) turned into
// RGB rows and compressed with libjpeg. Plain code: the blocks are read as
// the little-endian bytes GetDIBits leaves, so the rules build everywhere.
#pragma once

#include <cstdint>

extern "C" {

// Results of the snapshot writers.
enum {
  MW_SNAP_OK = 0,
  MW_SNAP_FAILED = -9,    // the image could not be made or written
  MW_SNAP_QUALITY = -11   // quality outside 0 to 100
};

// The image's width and height (positive) from a DIB's header block; 0, or
// -1 for a header this reader does not take (depth, compression, size).
int mw_dib_extent(const void *header, int *width, int *height);
// Row `y` of the image (0 the top row, whatever the DIB's row order) as
// width x 3 bytes red, green, blue; 0, or -1 when the depth or compression
// is not one the conversion knows.
int mw_dib_rgb_row(const void *header, const void *bits, int y, uint8_t *out);

// Writes the DIB as a JPEG of that quality (baseline) into a new file at
// `path`, created exclusively and private to the user. MW_SNAP_QUALITY
// (no file made), MW_SNAP_FAILED (nothing left behind) or MW_SNAP_OK.
int mw_jpeg_write_dib(const char *path, const void *header, const void *bits, int quality);

// The same into a new file of the engine's private temporary folder, named
// by the OS layer with ".jpg" appended; its name (heap, sm_ffree) goes to
// *path on success.
int mw_jpeg_snapshot(const void *header, const void *bits, int quality, char **path);

}  // extern "C"
