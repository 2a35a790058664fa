// The 3-D colour table and the edge helpers that boxes, buttons and dialogs
// draw with, and box titles.
#include <windows.h>

#include <cstring>
#include <vector>

#include "mswin/graphics/mw_graphics.h"

namespace {

struct Entry {
  COLORREF color;
  HBRUSH brush;
};
// The drawing code refers to colours by position: 0 highlight, 1 face, 2 shadow, 3 window frame.
// `kSysIndex` must keep that order.
Entry g_table[4];
constexpr int kSysIndex[4] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE, COLOR_BTNSHADOW, COLOR_WINDOWFRAME};

RECT rect_of(const int *r) { return RECT{r[0], r[1], r[2], r[3]}; }

// An opaque text call with zero characters paints the rectangle in the current background colour,
// so callers set that colour first.
void fill(HDC dc, int left, int top, int right, int bottom) {
  RECT r{left, top, right, bottom};
  ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}

}  // namespace

extern "C" {

void mw_3d_colors_init(void) {
  // Frees the old brushes first, so this can be called again when the system colours change.
  mw_3d_colors_free();
  for (int i = 0; i < 4; ++i) {
    g_table[i].color = GetSysColor(kSysIndex[i]);
    g_table[i].brush = CreateSolidBrush(g_table[i].color);
  }
}

void mw_3d_colors_free(void) {
  for (Entry &e : g_table) {
    if (e.brush) DeleteObject(e.brush);
    e = Entry{};
  }
}

uint32_t mw_3d_color(int index) { return index >= 0 && index < 4 ? g_table[index].color : 0; }
void *mw_3d_brush(int index) { return index >= 0 && index < 4 ? g_table[index].brush : nullptr; }

// `a` colours the top and left lines, `b` the right and bottom ones. Flag 1 draws the horizontal
// lines and flag 2 the vertical ones. `b` is painted last and so takes the corners they share.
void mw_draw_edge_lines(void *dc_, const int *rect, int a, int b, int flags) {
  HDC dc = static_cast<HDC>(dc_);
  const RECT r = rect_of(rect);
  const COLORREF old = SetBkColor(dc, mw_3d_color(a));
  if (flags & 1) fill(dc, r.left, r.top, r.right, r.top + 1);
  if (flags & 2) fill(dc, r.left, r.top, r.left + 1, r.bottom);
  SetBkColor(dc, mw_3d_color(b));
  if (flags & 2) fill(dc, r.right - 1, r.top, r.right, r.bottom);
  if (flags & 1) fill(dc, r.left, r.bottom - 1, r.right, r.bottom);
  SetBkColor(dc, old);
}

void mw_draw_edge(void *dc, const int *rect, int a, int b) {
  // The lines fall just outside the rectangle: for 10, 10, 50, 30 the vertical ones are at x = 9
  // and x = 50.
  const int grown[4] = {rect[0] - 1, rect[1] - 1, rect[2] + 1, rect[3] + 1};
  mw_draw_edge_lines(dc, grown, a, b, 3);
}

void mw_draw_raised_edge(void *dc, const int *rect) { mw_draw_edge(dc, rect, 0, 2); }
void mw_draw_sunken_edge(void *dc, const int *rect) { mw_draw_edge(dc, rect, 2, 0); }

void mw_draw_3d_border(void *dc, const int *rect, int flags) {
  // Two frames one pixel apart, shadow first and highlight over it, make the border look etched.
  const int shadow[4] = {rect[0] - 1, rect[1] - 1, rect[2], rect[3]};
  mw_draw_edge_lines(dc, shadow, 2, 2, flags);
  const int light[4] = {rect[0], rect[1], rect[2] + 1, rect[3] + 1};
  mw_draw_edge_lines(dc, light, 0, 0, flags);
}

void *mw_3d_face_color(void *dc) {
  SetBkColor(static_cast<HDC>(dc), mw_3d_color(1));
  // The brush still belongs to the table, so the caller must not delete it.
  return mw_3d_brush(1);
}

int mw_draw_box_title(void *dc, const int *rect, const char *title, int mnemonic, int justification) {
  if (!title || !*title) return 0;
  // The size must match what `mw_box_title_text` asks for, or it refuses the title: 5 characters
  // need 12 bytes.
  std::vector<char> text(std::strlen(title) * 2 + 2);
  if (!mw_box_title_text(title, mnemonic, text.data(), static_cast<int>(text.size()))) return 0;
  RECT r = rect_of(rect);
  HDC hdc = static_cast<HDC>(dc);
  const int mode = SetBkMode(hdc, OPAQUE);
  const int drawn = DrawTextA(hdc, text.data(), -1, &r, static_cast<UINT>(mw_title_format(justification)));
  SetBkMode(hdc, mode);
  return drawn;
}

}  // extern "C"
