// Screen printing on Windows: a window copied into a bitmap, made a DIB and
// stretched onto a printer page.
#include <windows.h>

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/hooks/messages.h"
#include "mswin/dialogs/mw_print.h"
#include "mswin/mw_globals.h"
#include "pi/pi_io.h"
#include "screen/properties/props_app.h"

#include "mswin/mw_user_api.h"

namespace {

constexpr uint32_t kOldBitmapColors = 1u << 22;  // behaviour flag word: old_bitmap_colors
constexpr DWORD kPromptFlags = PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOPAGENUMS;
constexpr DWORD kDefaultFlags = kPromptFlags | PD_RETURNDEFAULT | PD_NOSELECTION;
static_assert(kPromptFlags == 0x40108 && kDefaultFlags == 0x4050C);

bool fail(const char *message) {
  sm_emsg(message);
  return false;
}

// The window asked for, drawn on the printer's page.
bool print_window(HDC printer, int what) {
  mw_globals *g = mw_globals_get();
  HWND w = what == 1 ? static_cast<HWND>(g->mdi_client)
           : what == 3 ? static_cast<HWND>(g->frame)
                       : static_cast<HWND>(sm_mw_drawingarea());
  if (!w || !IsWindow(w)) return fail("Cannot get handle of screen.");
  RECT r{};
  HWND source_window = w;
  if (what == 2 || what == 3) {
    // The whole window, from its parent's device context (the screen's for
    // a top-level window, whose GetParent would be its owner).
    source_window = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr;
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, source_window, reinterpret_cast<POINT *>(&r), 2);
  } else {
    GetClientRect(w, &r);
  }
  HDC source = GetDC(source_window);
  if (!source) return fail("Cannot get device context for screen.");
  HBITMAP bitmap = static_cast<HBITMAP>(mw_window_to_bitmap(source, &r));
  if (!bitmap) {
    ReleaseDC(source_window, source);
    return fail("Cannot create bitmap.");
  }
  void *header = nullptr, *bits = nullptr;
  const bool made = mw_bitmap_to_dib(source, bitmap, &header, &bits) != 0;
  const int screen_x = GetDeviceCaps(source, LOGPIXELSX), screen_y = GetDeviceCaps(source, LOGPIXELSY);
  ReleaseDC(source_window, source);
  DeleteObject(bitmap);
  if (!made) return fail("Cannot create DIB.");
  auto *info = static_cast<BITMAPINFO *>(header);
  const int width = info->bmiHeader.biWidth, height = info->bmiHeader.biHeight;
  const fw::mswin::PrintSize size = fw::mswin::print_target_size(
      width, height, GetDeviceCaps(printer, LOGPIXELSX), GetDeviceCaps(printer, LOGPIXELSY), screen_x, screen_y,
      GetDeviceCaps(printer, HORZRES), GetDeviceCaps(printer, VERTRES));
  SetStretchBltMode(printer, (prop_behaviour_flags() & kOldBitmapColors) ? BLACKONWHITE : COLORONCOLOR);
  const int lines = StretchDIBits(printer, 0, 0, size.width, size.height, 0, 0, width, height, bits, info,
                                  DIB_RGB_COLORS, SRCCOPY);
  std::free(header);
  std::free(bits);
  return lines != 0 && lines != static_cast<int>(GDI_ERROR);
}

}  // namespace

extern "C" {

void *mw_window_to_bitmap(void *dc, const void *rect) {
  HDC source = static_cast<HDC>(dc);
  const RECT *r = static_cast<const RECT *>(rect);
  if (!source || !r) return nullptr;
  const int width = r->right - r->left, height = r->bottom - r->top;
  if (width <= 0 || height <= 0) return nullptr;
  HDC memory = CreateCompatibleDC(source);
  if (!memory) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
  bool copied = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    copied = old && BitBlt(memory, 0, 0, width, height, source, r->left, r->top, SRCCOPY);
    if (old) SelectObject(memory, old);
  }
  DeleteDC(memory);
  if (!copied && bitmap) {
    DeleteObject(bitmap);
    bitmap = nullptr;
  }
  return bitmap;
}

int mw_bitmap_to_dib(void *dc, void *bitmap, void **header, void **bits) {
  if (header) *header = nullptr;
  if (bits) *bits = nullptr;
  BITMAP bm{};
  if (!dc || !bitmap || !header || !bits || !GetObjectA(static_cast<HBITMAP>(bitmap), sizeof bm, &bm)) return 0;
  const int bpp = fw::mswin::dib_bits_per_pixel(bm.bmPlanes, bm.bmBitsPixel);
  // Room for three bit-field masks too: a driver may answer the first query
  // of a 16- or 32-bit bitmap with BI_BITFIELDS and write them.
  const size_t room = std::max<size_t>(fw::mswin::dib_header_size(bpp), sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD));
  auto *info = static_cast<BITMAPINFO *>(std::calloc(1, room));
  if (!info) return 0;
  BITMAPINFOHEADER &h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = bm.bmWidth;
  h.biHeight = bm.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = BI_RGB;
  HDC d = static_cast<HDC>(dc);
  HBITMAP b = static_cast<HBITMAP>(bitmap);
  // First the header (with the image size), then the bits.
  if (!GetDIBits(d, b, 0, bm.bmHeight, nullptr, info, DIB_RGB_COLORS)) {
    std::free(info);
    return 0;
  }
  // The colour table stays as the first call filled it; the format asked for
  // is kept (a driver may answer with a compressed one for the query).
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = BI_RGB;
  const DWORD stride = ((static_cast<DWORD>(bm.bmWidth) * bpp + 31) / 32) * 4;
  const DWORD size = stride * static_cast<DWORD>(bm.bmHeight);
  if (h.biSizeImage < size) h.biSizeImage = size;
  void *data = std::malloc(h.biSizeImage);
  if (!data) {
    std::free(info);
    return 0;
  }
  if (GetDIBits(d, b, 0, bm.bmHeight, data, info, DIB_RGB_COLORS) != bm.bmHeight) {
    std::free(data);
    std::free(info);
    return 0;
  }
  *header = info;
  *bits = data;
  return 1;
}

int sm_mw_PrintScreen(int what, int prompt) {
  mw_globals *g = mw_globals_get();
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = static_cast<HWND>(g->frame);
  pd.nCopies = 1;
  pd.Flags = prompt ? kPromptFlags : kDefaultFlags;
  const char *unexpected = prompt ? "Unexpected error getting the printer." : "Unexpected error getting default printer.";
  if (!PrintDlgA(&pd)) {
    const DWORD error = CommDlgExtendedError();
    if (error == 0) return 0;  // cancelled
    if (error == PDERR_NODEVICES || error == PDERR_NODEFAULTPRN) return -static_cast<int>(error);
    sm_emsg(unexpected);
    return -1;
  }
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  HDC printer = pd.hDC;
  if (!printer) {
    sm_emsg(unexpected);
    return -1;
  }
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "Quorvex Screen Print";
  if (StartDocA(printer, &doc) <= 0) {
    DeleteDC(printer);
    sm_emsg("Cannot start print job.");
    return -1;
  }
  bool printed = StartPage(printer) > 0;
  if (printed) {
    pi_event_drain();
    printed = print_window(printer, what);
    printed = EndPage(printer) > 0 && printed;
  }
  // A page that failed is not sent to the printer.
  if (printed)
    printed = EndDoc(printer) > 0;
  else
    AbortDoc(printer);
  DeleteDC(printer);
  return printed ? 1 : -1;
}

}  // extern "C"
