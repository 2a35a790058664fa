// PENDING: Windows driver screen printing (mw_window_to_bitmap and
// mw_bitmap_to_dib, with the depth rounding printing needs): until then a
// plain copy and a 24-bit DIB, enough for window snapshots.
#include "mswin/graphics/mw_window_bitmap.h"

#include <windows.h>

#include <cstdlib>

extern "C" {

// Copies part of a device context into a new bitmap, and turns a bitmap into a separate header and
// pixel block. Neither function keeps state. The bitmap from the first can be passed to the
// second, which only reads it, so deleting it stays with the caller.
void *mw_window_to_bitmap(void *dc, const void *rect) {
  const auto *r = static_cast<const RECT *>(rect);
  if (!dc || !r) return nullptr;
  const int w = r->right - r->left, h = r->bottom - r->top;
  if (w <= 0 || h <= 0) return nullptr;
  HDC source = static_cast<HDC>(dc);
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(source, w, h) : nullptr;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, source, r->left, r->top, SRCCOPY);
    // The bitmap must be out of the memory context before that is deleted and before GetDIBits can
    // read it.
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  return bitmap;
}

int mw_bitmap_to_dib(void *dc, void *bitmap, void **header, void **bits) {
  if (header) *header = nullptr;
  if (bits) *bits = nullptr;
  BITMAP b{};
  if (!dc || !bitmap || !header || !bits || !GetObjectA(static_cast<HBITMAP>(bitmap), sizeof b, &b)) return 0;
  auto *info = static_cast<BITMAPINFO *>(std::calloc(1, sizeof(BITMAPINFO)));
  if (!info) return 0;
  info->bmiHeader.biSize = sizeof info->bmiHeader;
  info->bmiHeader.biWidth = b.bmWidth;
  info->bmiHeader.biHeight = b.bmHeight;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biCompression = BI_RGB;
  // Rows are padded to four bytes: a width of 5 gives (120 + 31) / 32 * 4 = 16 bytes.
  const size_t size = static_cast<size_t>((b.bmWidth * 24 + 31) / 32 * 4) * static_cast<size_t>(b.bmHeight);
  void *rows = std::malloc(size);
  // Fewer rows than asked for counts as failure, so both blocks are freed and the outputs stay
  // null.
  if (!rows || GetDIBits(static_cast<HDC>(dc), static_cast<HBITMAP>(bitmap), 0, static_cast<UINT>(b.bmHeight), rows,
                         info, DIB_RGB_COLORS) != b.bmHeight) {
    std::free(rows);
    std::free(info);
    return 0;
  }
  *header = info;
  *bits = rows;
  return 1;
}

}  // extern "C"
