// Box graphics: the drawing nodes of a form's boxes, lines and field frames,
// the box and area ops, and drawing the nodes when the form window paints.
#include <windows.h>

#include <cstring>
#include <vector>

#include "display/chart_render.h"
#include "display/tab_decks.h"
#include "foundation/memory.h"
#include "mswin/graphics/mw_graphics.h"
#include "mswin/mw_boxes.h"
#include "mswin/mw_driver.h"
#include "mswin/mw_forms.h"
#include "mswin/mw_pending.h"
#include "mswin/widgets/mw_chart.h"
#include "mswin/widgets/mw_tooltips.h"
#include "mswin/widgets/mw_tab_deck.h"
#include "mswin/widgets/mw_grid.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_colors.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_ops.h"
#include "pi/pi_records.h"
#include "pi/pi_updates.h"
#include "screen/objects.h"

namespace {

// Keeps a drawing node for each attached box, line and field area, and paints the nodes with GDI.
// A node hangs in its form's linked list, and the box or area record points back to it through its
// driver data, so both links must be undone before the node is freed. The ops attach a node,
// resolve its colour texts to a pen and a brush, move it and detach it; painting walks the list
// and draws the nodes of one tab card at a time. Node rectangles are in form coordinates, and the
// scroll offset is taken off only when drawing, invalidating or moving windows. Resolved colours
// hold palette references, which have to be released before they are resolved again.
constexpr uint8_t kFrameFallback = 0x1;  // the pen falls back to the window-frame colour
constexpr uint8_t kAreaNode = MW_NODE_AREA;
// Update bits of a grid box: its rows, its fixed columns, its geometry.
constexpr uint32_t kGridRows256 = 0x100, kGridFixed512 = 0x200, kGridGeometry = 0x2000;

bool is_area(const mw_draw_node *n) { return (n->color_flags & kAreaNode) != 0; }
// A node's object is a pi_area_rec when the area flag is set and a pi_box_rec otherwise. This
// check guards the cast, so callers get null for an area and must handle it.
pi_box_rec *box_of(const mw_draw_node *n) { return n && !is_area(n) ? static_cast<pi_box_rec *>(n->object) : nullptr; }
mw_draw_node *node_of_box(void *record) {
  return record ? static_cast<mw_draw_node *>(pi_graphic_driver_data(static_cast<pi_box_rec *>(record))) : nullptr;
}
mw_draw_node *node_of_area(void *area) {
  return area ? static_cast<mw_draw_node *>(static_cast<pi_area_rec *>(area)->driver_data) : nullptr;
}
// The presentation record of an area's field (its first occurrence), which
// leads to the field's widget.
pi_field_rec *area_field(const mw_draw_node *n) {
  return is_area(n) ? static_cast<pi_field_rec *>(n->field_record) : nullptr;
}
mw_form_rec *form_record(pi_form_rec *f) { return f ? static_cast<mw_form_rec *>(pi_get_driver_data(f)) : nullptr; }
// The handle is checked with IsWindow as well, since the record can outlast its window; callers
// take null as nothing to repaint.
HWND form_window(const mw_form_rec *r) {
  return r && r->window && IsWindow(static_cast<HWND>(r->window)) ? static_cast<HWND>(r->window) : nullptr;
}

int style_of(const mw_draw_node *n) {
  if (pi_box_rec *b = box_of(n)) return pi_graphic_border_style(b);
  return is_area(n) ? static_cast<pi_area_rec *>(n->object)->style : 0;
}

// Takes a colour text's colour with a palette reference of its own.
bool resolve(const char *text, int flags, bool foreground, uint32_t *color) {
  if (!text || !*text) return false;
  // Only the lookup runs between the two suspend calls. The one reference taken after it is the
  // one that mw_draw_node_release_colors later gives back.
  mw_palette_suspend_refs(1);
  const bool found = mw_color_from_spec(text, flags, nullptr, 0, foreground ? 1 : 0, color) != 0;
  mw_palette_suspend_refs(0);
  if (found && mw_palette_in_use()) mw_palette_ref_color(*color, 0);
  return found;
}

// The rectangle of a box record in form coordinates.
void record_rect(const pi_box_rec *r, int *x, int *y, int *w, int *h) {
  *x = r->x < 0 ? 0 : r->x;
  *y = r->y < 0 ? 0 : r->y;
  *w = r->end_x >= r->x ? r->end_x - r->x + 1 : 0;
  *h = r->end_y >= r->y ? r->end_y - r->y + 1 : 0;
}

// Walking the links instead of the nodes lets the head be removed like any other node. A node that
// is not in the list changes nothing, and n->form stays set, so the node can still be invalidated
// afterwards.
void unlink(mw_draw_node *n) {
  if (!n || !n->form) return;
  auto **link = reinterpret_cast<mw_draw_node **>(&n->form->nodes);
  while (*link && *link != n) link = &(*link)->next;
  if (*link) *link = n->next;
  n->next = nullptr;
}

void destroy_window(mw_draw_node *n) {
  pi_driver_call(PI_OP_NOTE_NODE_FREED, 0, n);
  // A grid that is editing gives back its cell editor first.
  if (n->grid_window) wc_grid_end_edit(n->grid_window);
  // A grid or deck made again registers its tools again.
  for (void *w : {n->grid_window, n->window})
    if (w && IsWindow(static_cast<HWND>(w))) wc_tooltip_remove_tools(w);
  wc_chart_free(n);
  // The loop goes over the addresses of both handles so that each is cleared, even when its window
  // is already gone; a second call then finds nothing to destroy.
  for (void **w : {&n->window, &n->grid_window}) {
    if (*w && IsWindow(static_cast<HWND>(*w))) DestroyWindow(static_cast<HWND>(*w));
    *w = nullptr;
  }
}

void draw_line(mw_draw_node *n, HDC dc) {
  const int x = n->x - n->form->scroll_x, y = n->y - n->form->scroll_y;
  if (mw_draw_node_3d(n)) {
    const int r[4] = {x, y, x + n->width, y + n->height};
    mw_draw_3d_border(dc, r, mw_draw_node_kind(n) == PI_GK_HLINE ? 1 : 2);
    return;
  }
  MoveToEx(dc, x, y, nullptr);
  // One of the two sizes is 0 for a line, so this runs straight across or down. LineTo leaves out
  // the end point: x 10 with width 50 covers the pixels 10 to 59.
  LineTo(dc, x + n->width, y + n->height);
}

void draw_box(mw_draw_node *n, HDC dc) {
  mw_form_rec *f = n->form;
  const int x = n->x - f->scroll_x, y = n->y - f->scroll_y;
  HBRUSH brush = static_cast<HBRUSH>(mw_brush_acquire(&n->brush));
  HFONT font = static_cast<HFONT>(mw_font_of_object(100, f));
  int cw = 0, ch = 0;
  mw_font_metrics(102, font, &cw, &ch, nullptr);
  HGDIOBJ old_brush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
  HGDIOBJ old_font = font ? SelectObject(dc, font) : nullptr;
  const COLORREF old_text = SetTextColor(dc, n->pen.color);
  const COLORREF old_back = SetBkColor(dc, mw_draw_node_fill(n));
  pi_box_rec *b = box_of(n);
  const char *title = b ? pi_object_title(b->box) : nullptr;
  // A titled box starts half a text line lower, so that its top edge runs through the middle of
  // the title. With a character height of 16, a box at y 40 has its edge at 48 and its title from
  // 40 to 56.
  const int offset = title ? ch / 2 : 0;
  const bool three_d = mw_draw_node_3d(n) != 0;
  RECT r{x, y + offset, x + n->width, y + n->height};
  // In 3D the plain rectangle is drawn one pixel smaller on each side, which leaves the outer ring
  // to the edge drawn next; the rectangle is grown back for that.
  if (three_d) InflateRect(&r, -1, -1);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  if (three_d) {
    InflateRect(&r, 1, 1);
    const int edge[4] = {r.left, r.top, r.right, r.bottom};
    switch (style_of(n)) {
      case 13: case 25: mw_draw_raised_edge(dc, edge); break;
      case 26: mw_draw_sunken_edge(dc, edge); break;
      case 11: case 12: mw_draw_3d_border(dc, edge, 3); break;
      default: break;
    }
  }
  if (title) {
    const int tr[4] = {x + cw, y, x + n->width - cw, y + (ch < n->height ? ch : n->height)};
    const int mnemonic = pi_box_edit(b->box, 56) ? pi_box_edit56(b->box) : -1;
    mw_draw_box_title(dc, tr, title, mnemonic, pi_box_style_bits(b->box));
  }
  // The device context belongs to the caller, so its colours and objects are put back. The brush
  // must be out of the context before it is released.
  SetBkColor(dc, old_back);
  SetTextColor(dc, old_text);
  if (old_font) SelectObject(dc, old_font);
  SelectObject(dc, old_brush);
  if (brush) mw_brush_release(&n->brush);
}

// The colour texts and flags of a box's colour record.
void read_colors(mw_draw_node *n, pi_box_rec *b) {
  int flags = 0;
  n->foreground = n->background = nullptr;
  // On failure the outputs are cleared again, so that half-filled texts or flags never reach
  // mw_draw_node_colors.
  if (pi_object_colors_of(&b->colors, OBJ_BOX, b->box, &n->foreground, &n->background, &flags, nullptr) < 0)
    n->foreground = n->background = nullptr, flags = 0;
  n->text_flags = static_cast<uint8_t>(flags);
}

// The kind and the rectangle a box record gives its node.
void place_from_record(mw_draw_node *n) {
  pi_box_rec *b = box_of(n);
  if (!b) return;
  int x = 0, y = 0, w = 0, h = 0;
  record_rect(b, &x, &y, &w, &h);
  // A chart is placed by its own module; the other kinds go through mw_draw_node_set_rect, which
  // repaints the old and the new place.
  if (b->kind == PI_GK_CHART) wc_chart_place(b, x, y, w, h);
  else mw_draw_node_set_rect(n, x, y, w, h, b->kind);
}

}  // namespace

extern "C" {

// The node is appended at the end of the form's list, so nodes are drawn in the order they were
// made and later ones lie on top. The pen style is the flat one here; wc_box_attach works it out
// again once the node can tell whether it is 3D. Without a form the node is in no list.
mw_draw_node *mw_draw_node_new(int style, void *object, mw_form_rec *form, void *field_record) {
  auto *n = static_cast<mw_draw_node *>(mem_zalloc(sizeof(mw_draw_node)));
  if (!n) return nullptr;
  n->object = object;
  n->form = form;
  n->field_record = field_record;
  n->raster_mode = MW_R2_COPYPEN;
  n->pen.style = static_cast<uint32_t>(mw_draw_pen_style(style, 0));
  if (form) {
    auto **link = reinterpret_cast<mw_draw_node **>(&form->nodes);
    while (*link) link = &(*link)->next;
    *link = n;
  }
  return n;
}

void mw_draw_node_free(mw_draw_node *n) {
  if (!n) return;
  mw_draw_node_release_colors(n);
  destroy_window(n);
  unlink(n);
  sm_ffree(n);
}

int mw_draw_node_kind(const mw_draw_node *n) {
  if (const pi_box_rec *b = box_of(n)) return b->kind;
  return 0;
}

// Three things must hold: a form, that form's 3D flag and a border style that has a 3D look. The
// style comes from the node's current box or area record, so a changed style shows here at once.
int mw_draw_node_3d(const mw_draw_node *n) {
  return n && n->form && (n->form->flags & MW_FORM_3D) && mw_border_style_is_3d(style_of(n)) ? 1 : 0;
}

void mw_draw_node_colors(mw_draw_node *n) {
  if (!n) return;
  uint32_t pen = 0, fill = 0;
  bool has_pen = resolve(n->foreground, n->text_flags & PI_CF_FG_SYSTEM, true, &pen);
  if (!has_pen && (n->color_flags & kFrameFallback)) {
    pen = GetSysColor(COLOR_WINDOWFRAME);
    has_pen = true;
  }
  n->pen.color = has_pen ? pen : 0;
  // The raster mode applies to the interior of a filled shape as well as to its outline, which is
  // why a box with a fill goes back to the copy mode below even when it has no pen colour.
  n->raster_mode = has_pen ? MW_R2_COPYPEN : MW_R2_NOTMERGEPEN;
  const int kind = mw_draw_node_kind(n);
  // Areas and lines never get a fill. For an area this keeps the frame's rectangle from painting
  // over the inside of the field.
  const bool fills = !is_area(n) && kind != PI_GK_HLINE && kind != PI_GK_VLINE;
  // A background inherited from the form or the enclosing box is no fill of
  // the box's own: the form shows through.
  const bool inherited = (n->text_flags & (PI_CF_BG_FORM | PI_CF_BG_BOX)) != 0;
  if (fills && !inherited && resolve(n->background, n->text_flags & PI_CF_BG_SYSTEM, false, &fill)) {
    n->brush = mw_logbrush{MW_BS_SOLID, fill, 0};
    n->raster_mode = MW_R2_COPYPEN;
  } else {
    n->brush = mw_logbrush{MW_BS_NULL, 0, 0};
  }
}

// Gives back the references that resolve took and zeroes the colours, so a second call releases
// nothing more. The brush is left solid with colour 0, so a node that stays in use needs
// mw_draw_node_colors before it is drawn again.
void mw_draw_node_release_colors(mw_draw_node *n) {
  if (!n) return;
  if (mw_palette_in_use()) {
    if (n->brush.style == MW_BS_SOLID && n->brush.color) mw_palette_release_color_later(n->brush.color, 0);
    if (n->pen.color) mw_palette_release_color_later(n->pen.color, 0);
  }
  n->brush = mw_logbrush{MW_BS_SOLID, 0, 0};
  n->pen.color = 0;
}

// Falls back from the node's own solid brush to the form's background colour and then to the
// system's window colour. It gives the colour behind a box's title and the background reported by
// wc_box_color_pair.
uint32_t mw_draw_node_fill(const mw_draw_node *n) {
  if (n && n->brush.style == MW_BS_SOLID) return n->brush.color;
  if (n && n->form && n->form->background.brush[0]) return n->form->background.desc[0].color;
  return GetSysColor(COLOR_WINDOW);
}

// The kind is passed in because mw_draw_node_kind gives 0 for an area. The rectangle is widened to
// whatever the drawing puts outside the node's own bounds.
void mw_draw_node_invalidate(int kind, mw_draw_node *n) {
  if (!n || !n->form) return;
  HWND w = form_window(n->form);
  if (!w) return;
  RECT r{n->x - n->form->scroll_x, n->y - n->form->scroll_y, 0, 0};
  r.right = r.left + n->width;
  r.bottom = r.top + n->height;
  if (kind == MW_NODE_AREA_KIND) {
    // The frame's lines lie outside the area: their widths, at least 1.
    const int wx = n->pen.width_x > 1 ? n->pen.width_x : 1, wy = n->pen.width_y > 1 ? n->pen.width_y : 1;
    InflateRect(&r, wx, wy);
  } else if (kind == PI_GK_HLINE) {
    // A line has no thickness in its rectangle, which would count as empty and not be repainted. A
    // horizontal line at y 20 becomes the strip from 19 up to 21.
    InflateRect(&r, 0, 1);
  } else if (kind == PI_GK_VLINE) {
    InflateRect(&r, 1, 0);
  } else if (kind == PI_GK_RECT || kind == PI_GK_AREA) {
    pi_box_rec *b = box_of(n);
    if (b && pi_object_title(b->box)) r.top -= n->form->char_height / 2;
  }
  if (n->form->flags & MW_FORM_3D) InflateRect(&r, 1, 1);
  if (!IsRectEmpty(&r)) InvalidateRect(w, &r, TRUE);
}

// Moves a node and any window it has. An unchanged rectangle returns early without a repaint, so
// callers that need one for another reason must invalidate themselves, as wc_box_layout does.
void mw_draw_node_set_rect(mw_draw_node *n, int x, int y, int width, int height, int kind) {
  if (!n) return;
  if (kind == PI_GK_HLINE) height = 0;
  else if (kind == PI_GK_VLINE) width = 0;
  if (n->x == x && n->y == y && n->width == width && n->height == height) return;
  // Invalidated once with the old rectangle and once with the new one, so that the place the node
  // leaves is erased as well.
  mw_draw_node_invalidate(kind, n);
  n->x = x;
  n->y = y;
  n->width = width;
  n->height = height;
  mw_draw_node_invalidate(kind, n);
  if ((kind == PI_GK_GRID || kind == PI_GK_DECK) && n->window && n->form)
    MoveWindow(static_cast<HWND>(n->window), x - n->form->scroll_x, y - n->form->scroll_y, width, height, TRUE);
  // A grid window keeps the size its columns and rows give it.
  if (kind == PI_GK_GRID && n->grid_window && n->form)
    SetWindowPos(static_cast<HWND>(n->grid_window), nullptr, x - n->form->scroll_x, y - n->form->scroll_y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void wc_draw_node(mw_draw_node *n, void *dc_) {
  if (!n || !n->form) return;
  HDC dc = static_cast<HDC>(dc_);
  const int kind = mw_draw_node_kind(n);
  pi_box_rec *b = box_of(n);
  if (b && pi_graphic_hidden(b)) return;
  if (pi_field_rec *field = area_field(n); field && pi_field_widget_hidden(field)) return;
  // Grids and decks are shown by windows of their own, so the form's paint draws nothing for them.
  if (kind == PI_GK_GRID || kind == PI_GK_DECK) return;
  if (kind == PI_GK_CHART) {
    if (b) pi_chart_draw(b);
    return;
  }
  HPEN pen = CreatePen(static_cast<int>(n->pen.style), n->pen.width_x, n->pen.color);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  const int old_mode = SetROP2(dc, n->raster_mode);
  if (kind == PI_GK_HLINE || kind == PI_GK_VLINE) draw_line(n, dc);
  else draw_box(n, dc);
  SetROP2(dc, old_mode);
  // A pen cannot be deleted while it is selected into a device context, so the old one goes back
  // first.
  SelectObject(dc, old_pen);
  DeleteObject(pen);
  pi_driver_call(PI_OP_NOTE_GRAPHIC_DRAWN, 0, n);
}

// Called with the card being painted, or null for the form itself: a node on no card yields null
// and so matches only the form's pass. That way a node is not drawn through onto a card it does
// not belong to.
void wc_draw_nodes(mw_form_rec *form, void *card, void *dc) {
  if (!form) return;
  for (auto *n = static_cast<mw_draw_node *>(form->nodes); n; n = n->next) {
    // An area lies on the card of its field.
    void *object = nullptr;
    if (pi_box_rec *b = box_of(n)) object = b->box;
    else if (pi_field_node *fn = is_area(n) ? static_cast<pi_area_rec *>(n->object)->node : nullptr) object = fn->field;
    void *on = object ? tab_card_of_widget(object) : nullptr;
    if (on == card) wc_draw_node(n, dc);
  }
}

void wc_form_free_nodes(mw_form_rec *form) {
  if (!form) return;
  // The loop ends because mw_draw_node_free unlinks the head it is given. The owner's pointer is
  // cleared before that, so that no box or area record keeps a freed node.
  while (auto *n = static_cast<mw_draw_node *>(form->nodes)) {
    if (pi_box_rec *b = box_of(n)) pi_graphic_set_driver_data(b, nullptr);
    else if (is_area(n)) static_cast<pi_area_rec *>(n->object)->driver_data = nullptr;
    mw_draw_node_free(n);
  }
}

// ---- the ops ----

int wc_box_attach(void *data, int) {
  auto *b = static_cast<pi_box_rec *>(data);
  mw_form_rec *f = b ? form_record(b->form) : nullptr;
  if (!b || !f) return -1;
  mw_draw_node *n = mw_draw_node_new(b->border_style, b, f, nullptr);
  if (!n) return -1;
  n->pen.style = static_cast<uint32_t>(mw_draw_pen_style(b->border_style, mw_draw_node_3d(n)));
  read_colors(n, b);
  mw_draw_node_colors(n);
  pi_graphic_set_driver_data(b, n);
  int x = 0, y = 0, w = 0, h = 0;
  record_rect(b, &x, &y, &w, &h);
  if (b->kind == PI_GK_HLINE) h = 0;
  if (b->kind == PI_GK_VLINE) w = 0;
  // Set directly rather than through mw_draw_node_set_rect, so attaching repaints nothing; for
  // plain boxes and lines wc_box_create_window does that.
  n->x = x, n->y = y, n->width = w, n->height = h;
  return 0;
}

int wc_box_create_window(void *data, int arg) {
  mw_draw_node *n = node_of_box(data);
  switch (arg) {
    case PI_GK_GRID:
      return wc_grid_create(static_cast<pi_box_rec *>(data));
    case PI_GK_CHART:
      return wc_chart_create(data);
    case PI_GK_DECK:
      if (auto *b = static_cast<pi_box_rec *>(data)) pi_graphic_schedule_update(b->box, PI_BU_DECK);
      return wc_tab_create(data);
    default:
      if (n) mw_draw_node_invalidate(arg, n);
      return 0;
  }
}

// With arg 1 every node of the box's form is freed, areas included; otherwise only this box's
// node.
int wc_box_detach(void *data, int arg) {
  auto *b = static_cast<pi_box_rec *>(data);
  if (!b) return 0;
  if (arg == 1) {
    wc_form_free_nodes(form_record(b->form));
    return 0;
  }
  mw_draw_node *n = node_of_box(b);
  if (!n) return 0;
  mw_draw_node_release_colors(n);
  destroy_window(n);
  unlink(n);
  // The node is out of the list by now but still holds its form and rectangle, which the repaint
  // needs, so this has to come before the memory is freed.
  mw_draw_node_invalidate(b->kind, n);
  pi_graphic_set_driver_data(b, nullptr);
  sm_ffree(n);
  return 0;
}

// Answers 0 for anything but a line, 1 for a flat line and 2 for a 3D line, in both the request
// and the result. A line without a node gives -2 and leaves the request's variant untouched.
int wc_box_kind(void *data, int) {
  auto *q = static_cast<pi_box_kind_request *>(data);
  if (!q || !q->box) return 0;
  const int kind = q->box->kind;
  if (kind != PI_GK_HLINE && kind != PI_GK_VLINE) {
    q->variant = 0;
    return 0;
  }
  mw_draw_node *n = node_of_box(q->box);
  if (!n) return -2;
  q->variant = mw_draw_node_3d(n) ? 2 : 1;
  return q->variant;
}

int wc_box_place(void *data, int arg) {
  mw_draw_node *n = node_of_box(data);
  if (!n) return -2;
  place_from_record(n);
  return 0;
}

// Applies the changes named by the record's pending bits, which are read here but not cleared. The
// colours are done first and geometry after them; the grid steps come last and need the grid's
// window to exist.
int wc_box_layout(void *data, int) {
  auto *b = static_cast<pi_box_rec *>(data);
  mw_draw_node *n = node_of_box(b);
  if (!n) return -2;
  const uint32_t bits = b->pending;
  if (bits & PI_BU_COLORS) {
    // The old references go back before the texts are read and resolved again; the other way
    // round, the new colours would be released and the old ones lost.
    mw_draw_node_release_colors(n);
    read_colors(n, b);
    mw_draw_node_colors(n);
    mw_draw_node_invalidate(b->kind, n);
    if (b->kind == PI_GK_GRID) wc_grid_apply_colors(n->form);
  }
  if (bits & PI_BU_STYLE) {
    n->pen.style = static_cast<uint32_t>(mw_draw_pen_style(b->border_style, mw_draw_node_3d(n)));
    mw_draw_node_invalidate(b->kind, n);
  }
  if (bits & (PI_BU_4 | PI_BU_8 | PI_BU_HIDDEN | PI_BU_32)) {
    place_from_record(n);
    // Placing repaints only when the rectangle changed, but showing or hiding a box at the same
    // place needs a repaint too.
    mw_draw_node_invalidate(b->kind, n);
    // A chart's window shows once it was rendered.
    if ((bits & PI_BU_HIDDEN) && n->window && (b->kind != PI_GK_CHART || n->chart_drawn))
      ShowWindow(static_cast<HWND>(n->window), pi_graphic_hidden(b) ? SW_HIDE : SW_SHOWNA);
    if ((bits & PI_BU_HIDDEN) && b->kind == PI_GK_DECK) wc_tab_show_deck_cards(b->box);
    if ((bits & PI_BU_HIDDEN) && n->grid_window)
      ShowWindow(static_cast<HWND>(n->grid_window), pi_graphic_hidden(b) ? SW_HIDE : SW_SHOWNA);
  }
  if (bits & PI_BU_DECK) wc_tab_layout_form(b->box ? b->box->screen : nullptr);
  if (b->kind == PI_GK_GRID && n->grid_window) {
    if (bits & (PI_BU_ATTR54 | kGridRows256)) wc_grid_sync_row_count(n);
    if (bits & (PI_BU_ATTR55 | kGridFixed512)) wc_grid_set_fixed_columns(n);
    if (bits & kGridGeometry) wc_grid_relayout(n);
  }
  return 0;
}

// Answers the rectangle and the insets from the border to the inside. With a character height of
// 16, a titled flat box has a top inset of 16 and 1 on the other sides; in 3D these become 17 and
// 2. Untitled, the top is 1, or 2 in 3D. Lines and charts have no insets.
int wc_box_get_rect(void *data, int) {
  auto *q = static_cast<pi_box_rect_request *>(data);
  mw_draw_node *n = q ? node_of_box(q->box) : nullptr;
  if (!n) return -2;
  auto *b = static_cast<pi_box_rec *>(q->box);
  q->x = static_cast<int16_t>(n->x);
  q->y = static_cast<int16_t>(n->y);
  q->width = static_cast<int16_t>(n->width);
  q->height = static_cast<int16_t>(n->height);
  q->top = q->bottom = q->left = q->right = 0;
  const int kind = b->kind;
  if (kind == PI_GK_RECT || kind == PI_GK_AREA || kind == PI_GK_GRID || kind == PI_GK_DECK) {
    const bool titled = kind != PI_GK_AREA && pi_object_title(b->box);
    q->top = static_cast<int16_t>(titled ? n->form->char_height : 1);
    int top = 0, bottom = 0, left = 0, right = 0;
    // A deck's insets come from its tab window when that can tell them; otherwise the deck is
    // measured like a box.
    if (kind == PI_GK_DECK && wc_tab_insets(n->window, &top, &bottom, &left, &right) == 0) {
      q->top = static_cast<int16_t>(top), q->bottom = static_cast<int16_t>(bottom);
      q->left = static_cast<int16_t>(left), q->right = static_cast<int16_t>(right);
      return 0;
    }
    const int side = mw_draw_node_3d(n) ? 2 : 1;
    q->left = q->right = q->bottom = static_cast<int16_t>(side);
    if (side == 2) ++q->top;
  }
  return 0;
}

int wc_area_attach(void *data, int) {
  auto *a = static_cast<pi_area_rec *>(data);
  if (!a) return -2;
  pi_form_rec *pf = a->node ? a->node->form : nullptr;
  mw_form_rec *f = form_record(pf);
  // A missing node gives a null form as well, so past this check a->node can be used without
  // another test.
  if (!f) return -1;
  // The field's first occurrence: its widget is made after the area, and
  // found through it when the frame is drawn.
  pi_field_rec *field = a->node->slots ? &a->node->slots[0] : nullptr;
  mw_draw_node *n = mw_draw_node_new(a->style, a, f, field);
  if (!n) return -1;
  // The flag must be set before the colours are worked out and before anything asks for the node's
  // box, since until then the area record would be taken for a box record.
  n->color_flags |= kAreaNode;
  n->background = a->background;
  mw_draw_node_colors(n);
  a->driver_data = n;
  return 0;
}

// An area has no window of its own here, so destroy_window is not called and the notice that the
// node goes is sent directly, while the node is still valid.
int wc_area_detach(void *data, int) {
  auto *a = static_cast<pi_area_rec *>(data);
  mw_draw_node *n = node_of_area(a);
  if (!n) return 0;
  mw_draw_node_release_colors(n);
  unlink(n);
  mw_draw_node_invalidate(MW_NODE_AREA_KIND, n);
  pi_driver_call(PI_OP_NOTE_NODE_FREED, 0, n);
  a->driver_data = nullptr;
  sm_ffree(n);
  return 0;
}

int wc_area_invalidate(void *data, int) {
  auto *q = static_cast<mw_area_rect_request *>(data);
  if (!q || !q->area) return -2;
  mw_draw_node *n = node_of_area(q->area);
  if (!n) return -2;
  mw_draw_node_set_rect(n, q->x, q->y, q->width, q->height, MW_NODE_AREA_KIND);
  return 0;
}

// Reads the box's colours afresh, so the answer follows the record even when no layout has run
// since a change. The node keeps the new colours and their references.
int wc_box_color_pair(void *data, int) {
  auto *c = static_cast<chart_box_colours *>(data);
  pi_box_rec *b = c && c->box ? pi_graphic_record(c->box) : nullptr;
  mw_draw_node *n = node_of_box(b);
  if (!n) return -2;
  mw_draw_node_release_colors(n);
  read_colors(n, b);
  mw_draw_node_colors(n);
  // Both colours pass through the palette before they are split, and the order of the pair must
  // match that of the output pointers below: foreground first.
  const uint32_t back = mw_palette_color(mw_draw_node_fill(n)), fore = mw_palette_color(n->pen.color);
  // The core's request carries 8-bit channels.
  const uint32_t pair[2] = {fore, back};
  unsigned char *out[2] = {c->fg, c->bg};
  for (int i = 0; i < 2; ++i) {
    out[i][0] = GetRValue(pair[i]);
    out[i][1] = GetGValue(pair[i]);
    out[i][2] = GetBValue(pair[i]);
  }
  return 0;
}

}  // extern "C"
