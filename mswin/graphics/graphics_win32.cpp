// The GDI half of fonts, brushes and the palette: the host the cache and
// colour code call, the display's palette device, font descriptions from
// description texts, font enumeration and palette realisation.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_driver.h"
#include "pi/pi_tables.h"
#include "screen/fonts.h"

// These two checks are what allow create to cast a cached mw_logfont key straight to LOGFONTA.
static_assert(sizeof(LOGFONTA) == sizeof(mw_logfont), "the cache compares whole LOGFONTs");
static_assert(offsetof(LOGFONTA, lfFaceName) == offsetof(mw_logfont, face), "LOGFONT layout");

namespace {

// An information context is enough for capabilities and font enumeration. It is made on first use
// and shared through the globals, so callers here must neither delete it nor leave its state
// changed.
HDC info_dc() {
  mw_globals *g = mw_globals_get();
  if (!g->info_dc) g->info_dc = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
  return static_cast<HDC>(g->info_dc);
}

void *create(int kind, const void *desc) {
  if (kind == MW_GDI_FONT) return CreateFontIndirectA(static_cast<const LOGFONTA *>(desc));
  const auto *b = static_cast<const mw_logbrush *>(desc);
  // Copied field by field because LOGBRUSH's hatch member is pointer-sized, so on 64-bit Windows
  // its layout differs from the 12-byte mw_logbrush.
  LOGBRUSH lb{b->style, b->color, b->hatch};
  return CreateBrushIndirect(&lb);
}

void destroy(int, void *handle) { DeleteObject(static_cast<HGDIOBJ>(handle)); }

// Measures on the frame window's device context. The height includes the external leading, or one
// pixel when there is none: a tmHeight of 16 without leading gives 17.
int measure_font(void *font, int *avg, int *height, int *max) {
  mw_globals *g = mw_globals_get();
  HWND window = static_cast<HWND>(g->frame);
  HDC dc = GetDC(window);
  if (!dc) return -1;
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(font));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE zero{};
  GetTextExtentPointA(dc, "0", 1, &zero);
  // The average width is that of the digit 0 without the overhang, but never less than the font's
  // own average.
  int a = zero.cx - tm.tmOverhang;
  if (a < tm.tmAveCharWidth) a = tm.tmAveCharWidth;
  *avg = a;
  *height = tm.tmHeight + (tm.tmExternalLeading ? tm.tmExternalLeading : 1);
  // If the widths cannot be read they stay 0 and so does the maximum, which the cache takes as
  // unmeasured, so the next request measures again.
  INT widths[256] = {};
  int widest = 0;
  if (GetCharWidthA(dc, 0, 255, widths))
    for (int w : widths) widest = w > widest ? w : widest;
  *max = widest;
  // The old font must go back before the context is released, because a font still selected into a
  // context cannot be deleted.
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return 0;
}

uint32_t sys_color(int index) { return GetSysColor(index); }

// Falls back to the colour it was given when there is no device context or GDI finds no match.
uint32_t nearest_color(uint32_t c) {
  HWND window = static_cast<HWND>(mw_globals_get()->frame);
  HDC dc = GetDC(window);
  if (!dc) return c;
  const COLORREF n = GetNearestColor(dc, c);
  ReleaseDC(window, dc);
  return n == CLR_INVALID ? c : n;
}

void *null_brush() { return GetStockObject(NULL_BRUSH); }

// Filled by position, so the order must follow the members of mw_graphics_host.
const mw_graphics_host kHost = {create, destroy, measure_font, sys_color, nearest_color, null_brush};

// ---- the display's palette ----
int pal_caps(void *, int *size, int *reserved, int *res) {
  HDC dc = info_dc();
  if (!dc || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return 0;
  *size = GetDeviceCaps(dc, SIZEPALETTE);
  *reserved = GetDeviceCaps(dc, NUMRESERVED);
  *res = GetDeviceCaps(dc, COLORRES);
  return 1;
}

// Writes count packed values whatever GDI returns; those it did not supply are 0, and the result
// says how many it did.
int pal_system_entries(void *, int start, int count, uint32_t *out) {
  std::vector<PALETTEENTRY> e(static_cast<size_t>(count));
  const UINT n = GetSystemPaletteEntries(info_dc(), start, count, e.data());
  for (int i = 0; i < count; ++i)
    out[i] = e[i].peRed | e[i].peGreen << 8 | e[i].peBlue << 16 | static_cast<uint32_t>(e[i].peFlags) << 24;
  return static_cast<int>(n);
}

// Unpacks the header's packed form: 0x04332211 becomes red 0x11, green 0x22, blue 0x33 and flags
// 4. The vector has at least one element, so data() is usable even for a count of 0.
std::vector<PALETTEENTRY> to_entries(const uint32_t *in, int count) {
  std::vector<PALETTEENTRY> e(static_cast<size_t>(count > 0 ? count : 1));
  for (int i = 0; i < count; ++i)
    e[i] = PALETTEENTRY{static_cast<BYTE>(in[i]), static_cast<BYTE>(in[i] >> 8), static_cast<BYTE>(in[i] >> 16),
                        static_cast<BYTE>(in[i] >> 24)};
  return e;
}

void *pal_create(void *, const uint32_t *entries, int count) {
  // LOGPALETTE ends in a one-entry array, so the variable-length palette is built in a byte buffer
  // with the entries copied in after the header.
  std::vector<char> buf(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(count > 0 ? count : 1));
  auto *lp = reinterpret_cast<LOGPALETTE *>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count);
  const std::vector<PALETTEENTRY> e = to_entries(entries, count);
  std::memcpy(lp->palPalEntry, e.data(), sizeof(PALETTEENTRY) * static_cast<size_t>(count));
  return CreatePalette(lp);
}

// A failed lookup gives index 0, which the caller cannot tell from a real match on entry 0.
int pal_nearest(void *, void *palette, uint32_t rgb) {
  const UINT i = GetNearestPaletteIndex(static_cast<HPALETTE>(palette), rgb);
  return i == CLR_INVALID ? 0 : static_cast<int>(i);
}

int pal_resize(void *, void *palette, int count) {
  return ResizePalette(static_cast<HPALETTE>(palette), count) ? 1 : 0;
}

int pal_set(void *, void *palette, int start, int count, const uint32_t *entries) {
  const std::vector<PALETTEENTRY> e = to_entries(entries, count);
  return SetPaletteEntries(static_cast<HPALETTE>(palette), start, count, e.data()) ? 1 : 0;
}

void pal_destroy(void *, void *palette) { DeleteObject(static_cast<HPALETTE>(palette)); }

const mw_palette_device kDevice = {nullptr, pal_caps, pal_system_entries, pal_create, pal_nearest,
                                   pal_resize, pal_set, pal_destroy};

// ---- character set of a face ----
struct CharsetSearch {
  bool any = false;
  int first = 0;
  int found = -1;
  int ansi = -1;
};

// Picks the character set for a face. A first font with a non-zero set decides at once; otherwise
// the search goes on for the set of the system code page. On a Cyrillic system (set 204), a face
// listing 0 and then 204 gives 204; without a match, found stays -1 and the caller uses first.
int CALLBACK charset_proc(const LOGFONTA *lf, const TEXTMETRICA *, DWORD, LPARAM data) {
  auto *s = reinterpret_cast<CharsetSearch *>(data);
  if (!s->any) {
    s->any = true;
    s->first = lf->lfCharSet;
    if (s->first != 0) {
      s->found = s->first;
      return 0;
    }
  }
  if (s->ansi == lf->lfCharSet) {
    s->found = lf->lfCharSet;
    return 0;
  }
  return 1;
}

// ---- stock and window typefaces ----
// The description of a font handle (stock or made); false without one.
bool logfont_of(HGDIOBJ font, LOGFONTA *out) {
  return font && GetObjectA(font, sizeof *out, out) == static_cast<int>(sizeof *out);
}

// The window's font, else the application font, else the stock GUI font.
HGDIOBJ window_typeface(void *window_font) {
  if (window_font) return static_cast<HGDIOBJ>(window_font);
  if (void *app = mw_globals_get()->app_font) return static_cast<HGDIOBJ>(app);
  return GetStockObject(DEFAULT_GUI_FONT);
}

struct FaceKinds {
  bool any = false, scalable = false;
};

// Returning 1 continues past raster fonts; the first font of another type settles the question and
// ends the enumeration.
int CALLBACK kinds_proc(const LOGFONTA *, const TEXTMETRICA *, DWORD type, LPARAM data) {
  auto *k = reinterpret_cast<FaceKinds *>(data);
  k->any = true;
  if (type & RASTER_FONTTYPE) return 1;
  k->scalable = true;
  return 0;
}

// True when the face has fonts and all of them are raster fonts.
bool raster_only(HDC dc, const char *face) {
  FaceKinds kinds;
  EnumFontsA(dc, face, reinterpret_cast<FONTENUMPROCA>(kinds_proc), reinterpret_cast<LPARAM>(&kinds));
  return kinds.any && !kinds.scalable;
}

// ---- enumeration ----
struct FamilyList {
  std::vector<int> records;  // font records, 0 for the scalable marker
  bool any = false;
  bool scalable = false;
  int pixels_per_inch = 96;
};

// Makes one font record per family, skipping device fonts. If no record can be made, that family
// is left out and the enumeration continues.
int CALLBACK family_proc(const LOGFONTA *lf, const TEXTMETRICA *, DWORD type, LPARAM data) {
  auto *list = reinterpret_cast<FamilyList *>(data);
  if (type & DEVICE_FONTTYPE) return 1;
  const int h = obj_font_new();
  if (h > 0) {
    obj_font_set_attr(h, FONT_A_NAME, 0, lf->lfFaceName);
    list->records.push_back(h);
  }
  return 1;
}

int CALLBACK size_proc(const LOGFONTA *, const TEXTMETRICA *tm, DWORD type, LPARAM data) {
  auto *list = reinterpret_cast<FamilyList *>(data);
  list->any = true;
  // A scalable face has no fixed list of sizes, so one such font ends the enumeration.
  if ((type & TRUETYPE_FONTTYPE) || !(type & RASTER_FONTTYPE)) {
    list->scalable = true;
    return 0;
  }
  // The character height without internal leading, turned into tenths of a point: 16 - 3 = 13
  // pixels at 96 per inch is 9.75, which MulDiv rounds to 10, giving 100.
  const int size = MulDiv(tm->tmHeight - tm->tmInternalLeading, 72, list->pixels_per_inch) * 10;
  // Different heights can round to the same point size, and each size is listed once.
  for (int h : list->records) {
    int known = 0;
    obj_font_get_attr(h, FONT_A_SIZE, &known, nullptr);
    if (known == size) return 1;
  }
  const int h = obj_font_new();
  if (h > 0) {
    obj_font_set_attr(h, FONT_A_SIZE, size, nullptr);
    list->records.push_back(h);
  }
  return 1;
}

using FontCallback = int (*)(int record, int index);

// Each record passed to the callback becomes the callback's, including the one it answers with
// non-zero to stop. The records after that are freed here, and with a null callback all of them
// are.
void hand_out(const std::vector<int> &records, FontCallback callback) {
  bool stopped = callback == nullptr;
  int index = 0;
  for (int h : records) {
    if (!stopped) stopped = callback(h, index++) != 0;
    else obj_font_free(h);
  }
}

}  // namespace

extern "C" {

const mw_graphics_host *mw_graphics_host_default(void) { return &kHost; }

int mw_palette_create(void) { return mw_palette_create_on(&kDevice); }

int mw_font_spec_to_logfont(mw_logfont *lf, const char *spec) { return mw_font_spec_to_logfont_in(lf, spec, nullptr); }

int mw_font_spec_to_logfont_in(mw_logfont *lf, const char *spec, void *window_font) {
  if (!lf || !spec || !*spec) return 0;
  char *face = nullptr;
  int size = 0, bold = 0, italic = 0, underline = 0;
  if (mw_font_spec_parse(spec, &face, &size, &bold, &italic, &underline) != 0 || !face) {
    sm_ffree(face);
    return 0;
  }
  char name[32] = {};
  // Cut to 31 characters to fit a LOGFONT face; the zeroed array supplies the terminator. The
  // lookups below all use this shortened name.
  std::strncpy(name, face, sizeof name - 1);
  sm_ffree(face);
  HDC dc = info_dc();
  // A stock name stands for the stock object's face, a nameless description
  // for the window's typeface; either at the size given, else at its own.
  int stock = 0;
  const bool is_stock = mw_stock_font_lookup(name, &stock, nullptr) != 0;
  if (is_stock || !name[0]) {
    LOGFONTA base{};
    if (!logfont_of(is_stock ? GetStockObject(stock) : window_typeface(window_font), &base)) return 0;
    // A raster face cannot take another size: the window's typeface does.
    LOGFONTA window{};
    // The swap happens only when a size was asked for and the window's typeface is not raster-only
    // itself; otherwise the stock face stays.
    if (is_stock && size > 0 && raster_only(dc, base.lfFaceName) &&
        logfont_of(window_typeface(window_font), &window) && !raster_only(dc, window.lfFaceName))
      base = window;
    mw_logfont_fill(lf, base.lfFaceName, size, bold, italic, underline, base.lfCharSet,
                    GetDeviceCaps(dc, LOGPIXELSY));
    // Without a requested size, the height that mw_logfont_fill worked out is replaced by that of
    // the base font.
    if (size <= 0) lf->height = base.lfHeight;
    return 1;
  }
  CharsetSearch search;
  CHARSETINFO info{};
  // With TCI_SRCCODEPAGE the first argument is the code page number itself passed as a pointer,
  // not an address. If the call fails, ansi stays -1 and matches no character set.
  if (TranslateCharsetInfo(reinterpret_cast<DWORD *>(static_cast<uintptr_t>(GetACP())), &info, TCI_SRCCODEPAGE))
    search.ansi = static_cast<int>(info.ciCharset);
  EnumFontsA(dc, name, reinterpret_cast<FONTENUMPROCA>(charset_proc), reinterpret_cast<LPARAM>(&search));
  // No font enumerated under this name means the face is not installed, and lf has not been
  // touched.
  if (!search.any) return 0;
  const int set = search.found >= 0 ? search.found : search.first;
  mw_logfont_fill(lf, name, size, bold, italic, underline, set, GetDeviceCaps(dc, LOGPIXELSY));
  return 1;
}

void *mw_font_from_spec(const char *spec) {
  if (!spec) return nullptr;
  // An alias is replaced by its description first; a text that is not an alias is used as it
  // stands.
  const char *text = pi_alias_lookup(spec, pi_get_alias_table());
  mw_logfont lf{};
  if (!mw_font_spec_to_logfont(&lf, text ? text : spec)) return nullptr;
  return mw_font_acquire(&lf);
}

// With arg 0 it lists families; otherwise arg is a font record whose face is searched for raster
// sizes. The result counts the records found, even those the callback never received; 0 stands for
// a scalable face and -1 for a face that is missing or cannot be parsed.
int mw_font_list(void *data, int arg) {
  auto callback = reinterpret_cast<FontCallback>(data);
  HDC dc = info_dc();
  FamilyList list;
  if (arg == 0) {
    EnumFontFamiliesA(dc, nullptr, reinterpret_cast<FONTENUMPROCA>(family_proc), reinterpret_cast<LPARAM>(&list));
    hand_out(list.records, callback);
    return static_cast<int>(list.records.size());
  }
  const char *spec = nullptr;
  obj_font_get_attr(arg, FONT_A_DEVICE, nullptr, &spec);
  // A record without a description text falls back to the application font's.
  if (!spec || !*spec) spec = mw_app_font_spec();
  char *face = nullptr;
  if (mw_font_spec_parse(spec, &face, nullptr, nullptr, nullptr, nullptr) != 0 || !face || !*face) {
    sm_ffree(face);
    return -1;
  }
  list.pixels_per_inch = GetDeviceCaps(dc, LOGPIXELSY);
  // MM_TEXT makes the reported metrics pixels, as the conversion in size_proc expects. The context
  // is shared, so its former mode is put back.
  const int mode = SetMapMode(dc, MM_TEXT);
  EnumFontFamiliesA(dc, face, reinterpret_cast<FONTENUMPROCA>(size_proc), reinterpret_cast<LPARAM>(&list));
  SetMapMode(dc, mode);
  sm_ffree(face);
  if (!list.any) return -1;
  // Raster sizes may have been collected before the scalable font turned up; they are dropped
  // unseen by the callback.
  if (list.scalable) {
    for (int h : list.records) obj_font_free(h);
    return 0;
  }
  hand_out(list.records, callback);
  return static_cast<int>(list.records.size());
}

// The palette stays selected in dc, so the caller has to select the returned one back when done
// with the context.
void *mw_palette_realize(void *dc) {
  if (!mw_palette_in_use()) return nullptr;
  HPALETTE old = SelectPalette(static_cast<HDC>(dc), static_cast<HPALETTE>(mw_palette_handle()), FALSE);
  RealizePalette(static_cast<HDC>(dc));
  return old;
}

int mw_palette_realize_window(void *window) {
  if (!mw_palette_in_use()) return 0;
  HWND w = static_cast<HWND>(window);
  HDC dc = GetDC(w);
  if (!dc) return 0;
  HPALETTE old = SelectPalette(dc, static_cast<HPALETTE>(mw_palette_handle()), FALSE);
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(w, dc);
  // RealizePalette returns how many entries were remapped; with none, or on an error, the windows
  // need no redraw.
  if (changed == 0 || changed == GDI_ERROR) return 0;
  const DWORD thread = GetWindowThreadProcessId(w, nullptr);
  // Remapped entries affect whatever was drawn with the old mapping, so every top-level window of
  // the thread is repainted with its children.
  EnumThreadWindows(
      thread,
      [](HWND each, LPARAM) -> BOOL {
        RedrawWindow(each, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return TRUE;
      },
      0);
  return 1;
}

// Changes made by a window of this thread are ignored, because realising in answer to our own
// change would send the message again and could loop.
void mw_palette_changed(void *changer, void *own) {
  if (GetWindowThreadProcessId(static_cast<HWND>(changer), nullptr) != GetCurrentThreadId())
    mw_palette_realize_window(own);
}

}  // extern "C"
