// The image cache's Windows half: the host (resources, system colours,
// window timers, repainting), drawing DIBs and transparent GIF frames,
// bitmaps made from images, wallpaper blits, the outside reader DLL, and the
// wallpaper and intro picture of start-up.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "display/tab_decks.h"
#include "foundation/os/os.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/images/mw_images.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_cursors.h"
#include "mswin/mw_globals.h"
#include "mswin/widgets/mw_tab_deck.h"
#include "screen/properties/props_app.h"

namespace {

// Gives the image cache its Windows host and draws the cached images with GDI. The host functions
// are gathered in kHost, through which the cache finds resources, sets timers and repaints; ticks
// return through animation_timer to img_animation_tick. Painting meets in img_draw, which locks
// the image, scales the current frame into the target and unlocks it; window painting, the intro
// picture and img_to_bitmap all end there. Wallpaper is turned into a bitmap once, and
// img_blit_bitmap centres or tiles a bitmap of that kind.
constexpr uint32_t kOldBitmapColors = 1u << 22;  // behaviour flag word: old_bitmap_colors

// Carries the request into the library walk and the answer back out through its data pointer.
struct SlibSearch {
  const char *name;
  const char *type;
  HRSRC found;
  HMODULE module;
};

void *search_slib(const char *, void *handle, int, void *data) {
  auto *s = static_cast<SlibSearch *>(data);
  HMODULE m = static_cast<HMODULE>(handle);
  if (HRSRC r = m ? FindResourceA(m, s->name, s->type) : nullptr) {
    s->found = r;
    s->module = m;
    return m;  // stops the walk
  }
  return nullptr;
}

void *host_find(const char *name, const char *type, void **module) {
  // RT_BITMAP is a predefined numeric type and not text, so the cache's plain word is translated
  // here; other types pass through.
  return img_find_resource(name, std::strcmp(type, "bitmap") == 0 ? RT_BITMAP : type, module);
}
void *host_load(void *module, void *resource, size_t *size) {
  HGLOBAL g = LoadResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource));
  *size = g ? SizeofResource(static_cast<HMODULE>(module), static_cast<HRSRC>(resource)) : 0;
  return g;
}
const void *host_lock(void *loaded) { return LockResource(static_cast<HGLOBAL>(loaded)); }
uint32_t host_sys_color(int index) { return GetSysColor(index); }
// The tab card of the window's widget, and the deck window that holds the
// card; else the window's parent.
void host_place(void *window, void **card, void **outer) {
  mw_window_info info{};
  mw_classify_window(window, &info);
  // Only class code 1 has its object read as a field element; other windows get no card and their
  // parent as outer window.
  auto *e = info.class_code == 1 ? static_cast<fld_element *>(info.object) : nullptr;
  tab_card *c = e && e->field ? tab_card_of_widget(e->field) : nullptr;
  void *deck = c ? wc_tab_card_window(c->card) : nullptr;
  *card = deck ? c : nullptr;
  *outer = deck ? deck : GetParent(static_cast<HWND>(window));
}
int host_card_on_top(void *card) {
  auto *c = static_cast<tab_card *>(card);
  return !c || tab_card_is_top(c->card) ? 1 : 0;
}
// The id is the animation's address and may be stale, so it goes unread to img_animation_tick,
// which looks for it in the cache first.
void CALLBACK animation_timer(HWND, UINT, UINT_PTR id, DWORD) {
  img_animation_tick(reinterpret_cast<img_animation *>(id));
}
int host_set_timer(void *window, img_animation *id, int ms) {
  // Setting a timer with the same window and id replaces the running one, so a new delay needs no
  // KillTimer before it.
  return SetTimer(static_cast<HWND>(window), reinterpret_cast<UINT_PTR>(id), static_cast<UINT>(ms), animation_timer)
             ? 1
             : 0;
}
void host_kill_timer(void *window, img_animation *id) {
  KillTimer(static_cast<HWND>(window), reinterpret_cast<UINT_PTR>(id));
}
void host_invalidate(void *window, void *outer, int transparent) {
  HWND w = static_cast<HWND>(window);
  InvalidateRect(w, nullptr, TRUE);
  // A transparent frame lets the window behind show, so that one must repaint the same area too,
  // or remains of the previous frame would stay visible.
  if (transparent && outer) {
    RECT r{};
    GetWindowRect(w, &r);
    // A null source window means screen coordinates, and the rectangle is converted as its two
    // corner points.
    MapWindowPoints(nullptr, static_cast<HWND>(outer), reinterpret_cast<POINT *>(&r), 2);
    InvalidateRect(static_cast<HWND>(outer), &r, TRUE);
  }
}

// Filled by position, so the order must follow the members of img_cache_host.
const img_cache_host kHost = {host_find,        host_load,      host_lock,      host_sys_color,  host_place,
                              host_card_on_top, host_set_timer, host_kill_timer, host_invalidate};

}  // namespace

extern "C" {

const img_cache_host *img_cache_host_default(void) { return &kHost; }

void *img_find_resource(const char *name, const char *type, void **module) {
  if (!name || !*name) return nullptr;
  HMODULE self = GetModuleHandleA(nullptr);
  // The program's own resources win over those of the loaded libraries, and the module is written
  // only on success.
  if (HRSRC r = FindResourceA(self, name, type)) {
    if (module) *module = self;
    return r;
  }
  SlibSearch s{name, type, nullptr, nullptr};
  rt_slib_each(search_slib, &s);
  if (s.found && module) *module = s.module;
  return s.found;
}

void mw_image_readers_start(void) {
  // Must come first, because it empties the table before filling it.
  img_readers_builtin();
  // zuvjpeg.dll, by full path from the program's directory (cursors_win32.cpp).
  mw_outside_reader_load(nullptr, img_reader_register);
}

void mw_image_readers_free(void) {
  // The table is emptied before the outside reader is let go, so no slot keeps pointing at it.
  img_readers_clear();
  mw_outside_reader_free();
}

void img_draw(void *dc, void *window, const int *rect, img_cache_entry *image) {
  if (!dc || !rect || !image) return;
  auto *data = static_cast<unsigned char *>(img_lock_bits(image, window));
  if (!data) return;
  int left = rect[0], top = rect[1], right = rect[2], bottom = rect[3];
  bool transparent = false;
  int index = 0;
  unsigned char *dib = data;
  if (img_has_frame_header(data) && image->width > 0 && image->height > 0) {
    img_frame_header h;
    std::memcpy(&h, data, sizeof h);
    dib = data + 32;
    // The frame's place and size scale with the whole image: one 100 wide drawn 200 wide gives sx
    // 2, so a frame at 10 and 30 wide covers 20 to 80 from the rectangle's left.
    const double sx = double(rect[2] - rect[0]) / image->width, sy = double(rect[3] - rect[1]) / image->height;
    const int32_t fw = *reinterpret_cast<const int32_t *>(dib + 4), fh = *reinterpret_cast<const int32_t *>(dib + 8);
    left = static_cast<int>(rect[0] + h.left * sx + 0.5);
    top = static_cast<int>(rect[1] + h.top * sy + 0.5);
    right = static_cast<int>(left + sx * fw + 0.5);
    bottom = static_cast<int>(top + sy * (fh < 0 ? -fh : fh) + 0.5);
    transparent = h.transparent != 0;
    index = h.index;
  } else if (img_has_frame_header(data)) {
    dib = data + 32;
  }
  auto *bi = reinterpret_cast<BITMAPINFO *>(dib);
  const BITMAPINFOHEADER &bh = bi->bmiHeader;
  int colours = static_cast<int>(bh.biClrUsed);
  // A used count of zero means the full table up to 8 bits; deeper images then have none.
  if (colours == 0 && bh.biBitCount <= 8) colours = 1 << bh.biBitCount;
  // The pixels follow the header, the colour table and, for bit fields after a 40-byte header, 12
  // bytes of masks.
  const unsigned char *bits = dib + bh.biSize + colours * 4 + (bh.biCompression == BI_BITFIELDS && bh.biSize == 40 ? 12 : 0);
  const int height = bh.biHeight < 0 ? -bh.biHeight : bh.biHeight;
  HDC d = static_cast<HDC>(dc);
  // This matters when shrinking: COLORONCOLOR drops the surplus lines, BLACKONWHITE combines them
  // with the ones kept.
  SetStretchBltMode(d, (prop_behaviour_flags() & kOldBitmapColors) ? BLACKONWHITE : COLORONCOLOR);
  const int w = right - left, hgt = bottom - top;
  // Transparency works by changing the colour table, so an image without one, or an index beyond
  // it, is drawn opaque.
  if (!transparent || colours == 0 || index >= colours) {
    StretchDIBits(d, left, top, w, hgt, 0, 0, bh.biWidth, height, bits, bi, DIB_RGB_COLORS, SRCCOPY);
  } else {
    auto *table = reinterpret_cast<RGBQUAD *>(dib + bh.biSize);
    auto *saved = static_cast<RGBQUAD *>(std::malloc(sizeof(RGBQUAD) * colours));
    if (saved) {
      // The table lies in the shared cached data and is altered in place for the two passes, so it
      // must be whole again before the unlock or later draws would get the wrong colours.
      std::memcpy(saved, table, sizeof(RGBQUAD) * colours);
      // The mask: black where the picture is, white at transparent pixels.
      for (int i = 0; i < colours; ++i) table[i] = RGBQUAD{0, 0, 0, 0};
      table[index] = RGBQUAD{255, 255, 255, 0};
      StretchDIBits(d, left, top, w, hgt, 0, 0, bh.biWidth, height, bits, bi, DIB_RGB_COLORS, SRCAND);
      std::memcpy(table, saved, sizeof(RGBQUAD) * colours);
      // With black at the transparent index, OR leaves the background that the mask kept, while
      // picture pixels, now black on the target, take their own colour.
      table[index] = RGBQUAD{0, 0, 0, 0};
      StretchDIBits(d, left, top, w, hgt, 0, 0, bh.biWidth, height, bits, bi, DIB_RGB_COLORS, SRCPAINT);
      table[index] = saved[index];
      std::free(saved);
    }
  }
  img_unlock_bits(image);
}

void img_draw_window(void *dc, void *window, img_cache_entry *image) {
  // The client rectangle starts at 0,0, so the whole client area is filled and the image stretched
  // to it.
  RECT r{};
  GetClientRect(static_cast<HWND>(window), &r);
  const int rect[4] = {r.left, r.top, r.right, r.bottom};
  img_draw(dc, window, rect, image);
}

// A width or height of 0 takes the image's own. The bitmap belongs to the caller, and the image's
// use is given back on every path.
void *img_to_bitmap(int width, int height, const char *name) {
  img_cache_entry *e = img_load(name, 0);
  if (!e) return nullptr;
  if (width == 0) width = e->width;
  if (height == 0) height = e->height;
  if (width <= 0 || height <= 0) {
    img_release(e, nullptr);
    return nullptr;
  }
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC mem = CreateCompatibleDC(screen);
  if (bitmap && mem) {
    HGDIOBJ old = SelectObject(mem, bitmap);
    void *old_palette = mw_palette_realize(mem);
    const int rect[4] = {0, 0, width, height};
    // Without a window no animation is looked up, so the bitmap shows the first frame.
    img_draw(mem, nullptr, rect, e);
    if (old_palette) SelectPalette(mem, static_cast<HPALETTE>(old_palette), TRUE);
    // The bitmap must be out of the context before that is deleted and before others can select
    // it.
    SelectObject(mem, old);
  }
  if (mem) DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  img_release(e, nullptr);
  return bitmap;
}

void *img_load_bitmap(const char *name) { return img_to_bitmap(0, 0, name); }

void img_blit_bitmap(void *bitmap, const int *scroll, const int *rect, void *dc, int centred) {
  if (!bitmap || !rect || !dc) return;
  BITMAP bm{};
  // An empty bitmap is turned away because the tiling loops advance by its width and height.
  if (!GetObjectA(static_cast<HBITMAP>(bitmap), sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return;
  HDC d = static_cast<HDC>(dc);
  HDC mem = CreateCompatibleDC(d);
  if (!mem) return;
  HGDIOBJ old = SelectObject(mem, bitmap);
  void *old_palette = mw_palette_realize(d);
  if (centred) {
    int x = (rect[2] - bm.bmWidth) / 2, y = (rect[3] - bm.bmHeight) / 2;
    // A picture larger than the area starts at its edge: 300 wide in 200 gives -50, raised to 0.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    BitBlt(d, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  } else {
    // The scroll offsets only push the far edge out; tiles still start at 0,0. An area 500 wide
    // scrolled by 100 with tiles of 200 draws at 0, 200 and 400.
    const int sx = scroll ? scroll[0] : 0, sy = scroll ? scroll[1] : 0;
    for (int y = 0; y < rect[3] + sy; y += bm.bmHeight)
      for (int x = 0; x < rect[2] + sx; x += bm.bmWidth) BitBlt(d, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  }
  if (old_palette) SelectPalette(d, static_cast<HPALETTE>(old_palette), TRUE);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// The MDI client's wallpaper from the ini options "MDIWallpaperPixmap" and
// "MDIWallpaperStyle".
void mw_wallpaper_load(void) {
  mw_globals *g = mw_globals_get();
  const char *value = mw_ini_read("Stelmaran Options", "MDIWallpaperPixmap", "");
  const std::string name = value ? value : "";
  // Without the option the present wallpaper and its style stay as they are.
  if (name.empty()) return;
  if (g->wallpaper) DeleteObject(static_cast<HBITMAP>(g->wallpaper));
  // Null when the image cannot be loaded; the old bitmap is already gone by then.
  g->wallpaper = img_load_bitmap(name.c_str());
  const char *style = mw_ini_read("Stelmaran Options", "MDIWallpaperStyle", "");
  if (style && _stricmp(style, "Center") == 0)
    g->flags |= MW_F_WALLPAPER_CENTRED;
  else
    g->flags &= ~MW_F_WALLPAPER_CENTRED;
}

// The intro picture's window: a topmost bordered popup ("Logo", registered
// by start-up) the size of the image, centred on the frame's monitor,
// animated when the image has frames. It keeps the image's use, given back
// when the window goes.
void mw_intro_create(img_cache_entry *image, void *frame) {
  mw_globals *g = mw_globals_get();
  const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
  // A border on both sides is added so that the client area has exactly the image's size: 320 with
  // a border of 1 gives 322.
  const int w = image->width + 2 * bx, h = image->height + 2 * by;
  // Centred on the display area of the frame's monitor.
  RECT area{};
  mw_display_area(frame, &area);
  const int x = area.left + (area.right - area.left - w) / 2, y = area.top + (area.bottom - area.top - h) / 2;
  // Set before the window exists, since mw_intro_paint reads it from the globals and the window is
  // created visible.
  g->intro_image = image;
  HWND win = CreateWindowExA(WS_EX_TOPMOST, "Logo", "", WS_POPUP | WS_BORDER | WS_VISIBLE, x, y, w, h, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!win) {
    g->intro_image = nullptr;
    // No window will give the use back, so it is returned here.
    img_release(image, nullptr);
    return;
  }
  g->intro_window = win;
  img_animate(image, win);
  // Paints at once, without waiting for the message loop to get to it.
  UpdateWindow(win);
}

void mw_intro_paint(void *window) {
  HWND w = static_cast<HWND>(window);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  void *old = mw_palette_realize(dc);
  img_draw_window(dc, w, static_cast<img_cache_entry *>(mw_globals_get()->intro_image));
  // The former palette goes back in before EndPaint gives up the context.
  if (old) SelectPalette(dc, static_cast<HPALETTE>(old), TRUE);
  EndPaint(w, &ps);
}

}  // extern "C"
