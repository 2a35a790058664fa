// Screen printing's sizes, apart from Win32.
#include "mswin/dialogs/mw_print.h"

#include <cstdint>

namespace fw::mswin {

// Works out the numbers for screen printing in integer arithmetic: the DIB colour depth, the
// header block size for that depth, and the picture's size on paper. The depth chosen here feeds
// the header size, while the scaling is independent of both.
int dib_bits_per_pixel(int planes, int bits) {
  const int n = planes * bits;
  if (n <= 1) return 1;
  if (n <= 4) return 4;
  if (n <= 8) return 8;
  if (n <= 16) return 16;
  return 24;
}

int dib_header_size(int bits_per_pixel) {
  constexpr int kInfoHeader = 40, kEntry = 4;
  switch (bits_per_pixel) {
    case 1:
      return kInfoHeader + 2 * kEntry;
    case 4:
      return kInfoHeader + 16 * kEntry;
    case 8:
      return kInfoHeader + 256 * kEntry;
    default:
      return kInfoHeader;
  }
}

PrintSize print_target_size(int width, int height, int printer_dpi_x, int printer_dpi_y, int screen_dpi_x,
                            int screen_dpi_y, int page_width, int page_height) {
  if (screen_dpi_x <= 0) screen_dpi_x = 96;
  if (screen_dpi_y <= 0) screen_dpi_y = 96;
  // At 96 dpi, 960 x 480 pixels become 6000 x 3000 on a 600 dpi printer. A page 4800 wide then
  // reduces that to 4800 x 2400.
  int64_t w = static_cast<int64_t>(width) * printer_dpi_x / screen_dpi_x;
  int64_t h = static_cast<int64_t>(height) * printer_dpi_y / screen_dpi_y;
  if (page_width > 0 && w > page_width) {
    // The height needs the old width, so it is scaled before w is overwritten.
    h = h * page_width / w;
    w = page_width;
  }
  if (page_height > 0 && h > page_height) {
    w = w * page_height / h;
    h = page_height;
  }
  return {static_cast<int>(w), static_cast<int>(h)};
}

}  // namespace fw::mswin
