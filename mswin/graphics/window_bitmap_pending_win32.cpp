// PENDING: Windows driver screen printing (mw_window_to_bitmap and
// mw_bitmap_to_dib, with the depth rounding printing needs): until then a
// plain copy and a 24-bit DIB, enough for window snapshots.
#include "mswin/graphics/mw_window_bitmap.h"

#include "foundation/memory.h"

extern "C" {

HBITMAP mw_window_to_bitmap(HDC dc, const RECT *rect) {
  if (!dc || !rect) return nullptr;
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  if (w <= 0 || h <= 0) return nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, dc, rect->left, rect->top, SRCCOPY);
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  return bitmap;
}

int mw_bitmap_to_dib(HDC dc, HBITMAP bitmap, BITMAPINFO **header, void **bits) {
  BITMAP b{};
  if (!dc || !header || !bits || !GetObjectA(bitmap, sizeof b, &b)) return 0;
  auto *info = static_cast<BITMAPINFO *>(sm_fmalloc(sizeof(BITMAPINFO)));
  if (!info) return 0;
  *info = BITMAPINFO{};
  info->bmiHeader.biSize = sizeof info->bmiHeader;
  info->bmiHeader.biWidth = b.bmWidth;
  info->bmiHeader.biHeight = b.bmHeight;
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biCompression = BI_RGB;
  const size_t size = static_cast<size_t>((b.bmWidth * 24 + 31) / 32 * 4) * static_cast<size_t>(b.bmHeight);
  void *rows = sm_fmalloc(size);
  if (!rows || GetDIBits(dc, bitmap, 0, static_cast<UINT>(b.bmHeight), rows, info, DIB_RGB_COLORS) == 0) {
    sm_ffree(rows);
    sm_ffree(info);
    return 0;
  }
  *header = info;
  *bits = rows;
  return 1;
}

}  // extern "C"
