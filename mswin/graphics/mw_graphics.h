// Fonts, brushes and colours of the Windows driver: the shared GDI object
// cache, font description texts, colour texts, shades, brush pairs and the
// application palette. The plain half runs on every system against a host
// (the GDI calls on Windows, fakes in tests); the GDI half is in the _win32
// files beside it.
#pragma once

#include <cstdint>

struct pi_color_rec;

extern "C" {

// ---- descriptions ----
// The ANSI LOGFONT as the cache compares it: 28 bytes of numbers, then the
// 32-byte face name. All 60 bytes count.
struct mw_logfont {
  int32_t height, width, escapement, orientation, weight;
  uint8_t italic, underline, strike_out, char_set;
  uint8_t out_precision, clip_precision, quality, pitch_and_family;
  char face[32];
};
// A brush description: style, colour and hatch (the 12 bytes compared).
struct mw_logbrush {
  uint32_t style;
  uint32_t color;
  uint32_t hatch;
};
enum { MW_GDI_BRUSH = 0, MW_GDI_FONT = 1 };
enum { MW_BS_SOLID = 0, MW_BS_NULL = 1 };

// What the plain code asks of the window system.
struct mw_graphics_host {
  void *(*create)(int kind, const void *desc);  // a brush or font; null on failure
  void (*destroy)(int kind, void *handle);
  // Measures a font: 0, or non-zero when it cannot.
  int (*measure_font)(void *font, int *avg_width, int *height, int *max_width);
  uint32_t (*sys_color)(int index);      // GetSysColor
  uint32_t (*nearest_color)(uint32_t c); // the nearest colour the display shows
  void *(*null_brush)(void);             // the stock hollow brush
};
// The host of this system (null where there is none), and the one in use.
const mw_graphics_host *mw_graphics_host_default(void);
const mw_graphics_host *mw_graphics_host_get(void);
// Tests put their own host in (null: back to the default).
void mw_graphics_set_host(const mw_graphics_host *host);

// ---- GDI object cache ----
void *mw_font_acquire(const mw_logfont *lf);
void mw_font_release(const mw_logfont *lf);
void *mw_brush_acquire(const mw_logbrush *lb);
void mw_brush_release(const mw_logbrush *lb);
void mw_gdi_compact(void);
void mw_gdi_free_all(void);
// Reading the cache (tests and checks): entries of a kind, and one entry's
// use count and handle; -1 when the index is out of range.
int mw_gdi_count(int kind);
int mw_gdi_entry(int kind, int index, int *uses, void **handle);
// Entries of a kind whose use count is not 0.
int mw_gdi_in_use(int kind);
// Metrics of a font handle, kept in its cache entry once measured; -2 when
// the font cannot be measured.
int mw_gdi_font_metrics(void *font, int *avg_width, int *height, int *max_width);

// ---- fonts ----
int mw_font_spec_parse(const char *spec, char **face, int *size, int *bold, int *italic, int *underline);
char *mw_font_spec_format(const char *face, int size, int bold, int italic, int underline);
int mw_stock_font_lookup(const char *name, int *stock, int *fixed_stock);
const char *mw_app_font_spec(void);
// Fills a zeroed LOGFONT from parsed parts: face (cut to 31 characters),
// character set, quality, weight, height from the size in tenths at
// `pixels_per_inch` (at least one pixel), and the style bytes.
void mw_logfont_fill(mw_logfont *lf, const char *face, int size, int bold, int italic, int underline,
                     int char_set, int pixels_per_inch);
// Metrics of a font: kind 102 a font handle; 2, 100, 103, 104 an object
// whose font is looked up. 0, or -2 when no font applies.
int mw_font_metrics(int kind, void *object, int *avg_width, int *height, int *max_width);
// The font of an object: kind 2 a presentation field record, 100 a form
// record, 104 a drawing node; the application font when it has none.
void *mw_font_of_object(int kind, void *object);
// The application font handle (mw_globals) changed: its kept metrics go.
void mw_app_font_changed(void);
// A font description as a LOGFONT: 1 when the face is installed (Windows
// only). A stock font name gives the stock object's face (the window's
// typeface when that face is raster and a size is given), a description
// without a face the window's typeface; each at the size given, else at the
// size of that font. The window's font is `window_font`, or the application
// font when null.
int mw_font_spec_to_logfont(mw_logfont *lf, const char *spec);
int mw_font_spec_to_logfont_in(mw_logfont *lf, const char *spec, void *window_font);
// A cached font for a description, or null (Windows only).
void *mw_font_from_spec(const char *spec);
// Op 0x0C11: font families, or the raster sizes of one (Windows only).
int mw_font_list(void *data, int arg);
// Ops 0x000B (font cell) and 0x0C12 (normalise a font record).
int mw_font_cell(void *data, int arg);
int mw_font_spec(void *data, int arg);
// Back to the start-up state (tests): app font text and metrics.
void mw_fonts_reset(void);

// ---- colours ----
void mw_rgb_to_hls(uint32_t color, uint16_t *hue, uint16_t *light, uint16_t *sat);
uint32_t mw_hls_to_rgb(int hue, int light, int sat);
uint32_t mw_color_shade(uint32_t color, int mode);
int mw_sys_color_by_name(const char *name, uint32_t *color);
int mw_color_from_rgb_text(const char *text, int contrast, uint32_t *color);
int mw_color_from_spec(const char *text, int flags, void *ref, int contrast, int foreground, uint32_t *color);
int mw_color_spec_check(const char *text);

struct mw_brush_pair {
  mw_logbrush desc[2];  // requested, realised
  void *brush[2];
};
void *mw_brush_pair_make(uint32_t color, mw_brush_pair *pair, int contrast);
void mw_color_brushes(const char *text, int contrast, int flags, int foreground, mw_brush_pair *pair, void *ref);
void mw_brush_pair_transparent(mw_brush_pair *pair);
void mw_brush_pair_release(int contrast, mw_brush_pair *pair);
// The first brush and colour of each non-empty r/g/b text of a colour
// record (outputs left alone for the others); the count is 2. 0 without a
// record, else 1. The brushes stay valid until the cache is compacted.
int mw_color_pair_of_record(const pi_color_rec *colors, void **fg_brush, uint32_t *fg_color,
                            void **bg_brush, uint32_t *bg_color, int *count);

// Ops 0x000C (basic colours) and 0x0C0B (colour check).
int mw_basic_colors(void *data, int arg);
int mw_color_check(void *data, int arg);

// ---- application palette ----
// The display's palette as the allocator sees it. Entries are packed
// PALETTEENTRY values: red | green << 8 | blue << 16 | flags << 24.
struct mw_palette_device {
  void *ctx;
  // 1 when the display has a palette; its size, reserved colours and colour
  // resolution (COLORRES).
  int (*caps)(void *ctx, int *size, int *reserved, int *color_res);
  int (*system_entries)(void *ctx, int start, int count, uint32_t *out);
  void *(*create)(void *ctx, const uint32_t *entries, int count);
  int (*nearest)(void *ctx, void *palette, uint32_t rgb);
  int (*resize)(void *ctx, void *palette, int count);  // 1 done
  int (*set_entries)(void *ctx, void *palette, int start, int count, const uint32_t *entries);  // 1 done
  void (*destroy)(void *ctx, void *palette);
};
int mw_palette_create_on(const mw_palette_device *device);
int mw_palette_create(void);
void mw_palette_destroy(void);
int mw_palette_in_use(void);
void *mw_palette_handle(void);
uint32_t mw_palette_rgb(unsigned red, unsigned green, unsigned blue, int contrast);
uint32_t mw_palette_nearest_used(unsigned red, unsigned green, unsigned blue);
uint32_t mw_palette_color(uint32_t color);
void mw_palette_ref_color(uint32_t color, int contrast);
void mw_palette_unref_color(uint32_t color, int contrast);
void mw_palette_release_color_later(uint32_t color, int contrast);
void mw_palette_flush_releases(void);
void mw_palette_suspend_refs(int flag);
// A dynamic entry's use count (0 free, -1 taken, n references); -2 when the
// index is not a dynamic entry of the palette.
int mw_palette_entry_uses(int index);
// Realising the palette (Windows only): into a device context (the old
// palette back, null without a palette), for WM_QUERYNEWPALETTE (1 when
// entries changed and the thread's windows were redrawn) and for
// WM_PALETTECHANGED.
void *mw_palette_realize(void *dc);
int mw_palette_realize_window(void *window);
void mw_palette_changed(void *changer, void *own);
// The caret bitmap the palette keeps (destroyed with it).
void mw_palette_set_caret_bitmap(void *bitmap);
void *mw_palette_caret_bitmap(void);

// ---- box graphics: styles, titles and 3-D edges ----
enum { MW_PS_SOLID = 0, MW_PS_DASH = 1, MW_PS_DOT = 2, MW_PS_DASHDOT = 3, MW_PS_DASHDOTDOT = 4, MW_PS_NULL = 5 };
enum { MW_DT_LEFT = 0, MW_DT_CENTER = 1, MW_DT_RIGHT = 2, MW_DT_NOPREFIX = 0x800 };
// 1 for the border styles drawn in 3-D (11-13, 25, 26).
int mw_border_style_is_3d(int code);
// The pen style of a border style; 3-D styles draw no outline on a form
// with the 3-D look.
int mw_draw_pen_style(int code, int three_d);
// DrawText alignment of a title justification (1 left, 2 right, else centred).
int mw_title_format(int justification);
// A box title as it is drawn: ampersands doubled and, with a mnemonic
// position (-1 none), its mark inserted; drawn with prefix processing, so
// the text reads as written and the mnemonic is underlined. 0 when `out`
// (of `size` bytes) is too small.
int mw_box_title_text(const char *title, int mnemonic, char *out, int size);
// The 3-D colour table: 0 highlight, 1 face, 2 shadow, 3 window frame; its
// colours and brushes (Windows only).
void mw_3d_colors_init(void);
void mw_3d_colors_free(void);
uint32_t mw_3d_color(int index);
void *mw_3d_brush(int index);
// Edge helpers on a device context over a rectangle {left, top, right,
// bottom}; each restores the background colour it changes (Windows only).
void mw_draw_edge_lines(void *dc, const int *rect, int a, int b, int flags);
void mw_draw_edge(void *dc, const int *rect, int a, int b);
void mw_draw_raised_edge(void *dc, const int *rect);
void mw_draw_sunken_edge(void *dc, const int *rect);
void mw_draw_3d_border(void *dc, const int *rect, int flags);
void *mw_3d_face_color(void *dc);
// Draws a box title into `rect` in the box's justification over the opaque
// background colour of the context (Windows only).
int mw_draw_box_title(void *dc, const int *rect, const char *title, int mnemonic, int justification);

}  // extern "C"

// PALETTEINDEX and RGB without the Windows headers.
constexpr uint32_t mw_rgb(unsigned r, unsigned g, unsigned b) {
  return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}
constexpr uint32_t mw_palette_index(unsigned i) { return 0x01000000u | (i & 0xFFFF); }
