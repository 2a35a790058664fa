// Files the Windows driver reads by name (icons, cursors, pictures): the
// refusal of names that open a device or pipe, the lookup through the search
// path and the open libraries, and the icon file's layout. None of it needs
// the window system; the tests run it on every build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {

// 1 when a picture or icon name would open a device or pipe rather than a
// file, and must not be read: a reserved device name as any part of the path
// (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, with any extension or
// trailing blanks and dots, any case), the device and long-path prefixes
// \\.\ and \\?\ (either slash), a share named pipe or mailslot; on POSIX also
// a name that exists and is no plain file. Null or empty: 1.
int mw_name_is_device(const char *name);

// The path of a file: the name (at most 255 characters), then the name with
// `extension` (at most 4 characters) appended, each through the search path
// or as given, when it is a plain file; else a member of that name in the
// open libraries copied to a private temporary file, with *temporary set to
// 1 (the caller removes the file after use). Null when none is found or the
// name is refused (mw_name_is_device). The path lies in a static buffer of
// 256 characters, valid until the next call.
const char *mw_find_file(const char *name, const char *extension, int *temporary);

}  // extern "C"

// ---- icon files ----

// The largest icon image read.
constexpr uint32_t kMwIconImageMax = 65535;

// Where the parts of an icon image lie, every size checked against the image
// bytes: the BITMAPINFOHEADER (its height counting both masks), the colour
// table, the colour (XOR) rows and the AND mask rows, all bottom-up.
struct mw_icon_layout {
  int width = 0;
  int height = 0;        // one mask's rows: half the header's height
  int bits = 0;          // of the colour image: 1, 4, 8, 16, 24 or 32
  uint32_t colours = 0;  // colour-table entries
  size_t xor_offset = 0;
  size_t xor_row = 0;  // ((bits x width + 31) / 32) x 4
  size_t and_offset = 0;
  size_t and_row = 0;  // ((width + 31) / 32) x 4
};

// Reads the first image of an icon file: the 6-byte directory header (type
// 1), the first 16-byte entry, then that entry's bytes at its offset, which
// must lie whole in the file and be at most kMwIconImageMax. False when the
// file is of another type, short, or its image too large.
bool mw_icon_file_read(const char *path, std::vector<unsigned char> *image);

// Checks an icon image and finds its parts; false when a size in it does not
// fit the bytes.
bool mw_icon_parse(const unsigned char *image, size_t size, mw_icon_layout *out);

// The AND mask turned top-down into rows of `row_bytes` (at least the mask's
// own bytes per row of pixels; 2-byte aligned rows for a device bitmap).
std::vector<unsigned char> mw_icon_and_mask(const unsigned char *image, const mw_icon_layout &layout, size_t row_bytes);
