// Drawing a chart on a Windows device context: the image at the size of the
// bitmap selected into a memory device context (else of what the context's
// clipping shows), copied as a top-down 32-bit DIB.
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/chart_engine/chart_model.h"

namespace fw::chart {
namespace {

// Device-context handles keep their meaning in 32 bits (sign-extended).
HDC dc_of(int32_t dc) { return reinterpret_cast<HDC>(static_cast<intptr_t>(dc)); }

}  // namespace

bool windc_size(int32_t dc, int *width, int *height) {
  HDC d = dc_of(dc);
  if (!d) return false;
  if (GetObjectType(d) != OBJ_MEMDC) {
    // A window's or a printer's device context: what its clipping shows.
    RECT r{};
    if (GetClipBox(d, &r) == ERROR || r.right <= 0 || r.bottom <= 0) return false;
    *width = r.right;
    *height = r.bottom;
    return true;
  }
  HGDIOBJ bitmap = GetCurrentObject(d, OBJ_BITMAP);
  BITMAP bm{};
  if (!bitmap || GetObjectA(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  return true;
}

bool windc_draw(int32_t dc, const Image &image) {
  HDC d = dc_of(dc);
  if (!d || image.width <= 0 || image.height <= 0) return false;
  std::vector<uint32_t> bits(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  for (size_t i = 0; i < bits.size() && i < image.pixels.size(); ++i) {
    const uint8_t index = image.pixels[i];
    const Rgb c = index < image.palette.size() ? image.palette[index] : Rgb{255, 255, 255};
    bits[i] = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return SetDIBitsToDevice(d, 0, 0, static_cast<DWORD>(image.width), static_cast<DWORD>(image.height), 0, 0, 0,
                           static_cast<UINT>(image.height), bits.data(), &info, DIB_RGB_COLORS) != 0;
}

}  // namespace fw::chart
