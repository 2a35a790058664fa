// Object rectangles and the boxes that contain objects.
#include "display/object_rect.h"

#include <cstring>

#include "display/grids.h"
#include "display/tab_decks.h"
#include "foundation/hooks/presentation.h"
#include "screen/objects.h"

namespace {

// Edges are inclusive. One Rect holds either character cells or the driver's units, so the same
// comparisons serve both, provided the two sides use the same units.
struct Rect {
  int left, top, right, bottom;
};

Rect char_rect(const disp_rect_request &r) { return {r.left, r.top, r.right, r.bottom}; }
Rect gui_rect(const disp_rect_request &r) { return {r.gui_left, r.gui_top, r.gui_right, r.gui_bottom}; }

void set(disp_rect_request *out, int left, int top, int right, int bottom) {
  out->left = static_cast<int16_t>(left);
  out->top = static_cast<int16_t>(top);
  out->right = static_cast<int16_t>(right);
  out->bottom = static_cast<int16_t>(bottom);
}

// A card takes its deck's box less one cell per side: columns 10 to 30 become 11 to 29. Other
// fields span from the first element's start to the last one's end, so a last element at column 20
// with length 5 ends at 24.
bool field_rect(fld_record *f, disp_rect_request *out) {
  if (f->widget_type == WT_TAB_CARD) {
    tab_card *c = tab_card_node(f);
    if (!c || !c->deck || !c->deck->deck) return false;
    const obj_box *b = c->deck->deck;
    set(out, b->left + 1, b->top + 1, b->right - 1, b->bottom - 1);
    return true;
  }
  if (!f->n_elems || !f->elems) return false;
  const fld_element &first = f->elems[0], &last = f->elems[f->n_elems - 1];
  set(out, first.col, first.row, last.col + f->length - 1, last.row);
  return true;
}

fld_record *as_field(void *o) {
  auto *h = static_cast<obj_header *>(o);
  return h && (h->kind == OBJ_FIELD || h->kind == OBJ_FIELD_BY_ID) ? static_cast<fld_record *>(o) : nullptr;
}

// Shared edges count: columns 1 to 5 overlap 5 to 9, but 1 to 4 do not.
bool overlaps(const Rect &a, const Rect &b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

extern "C" {

int disp_object_rect(void *object, disp_rect_request *out) {
  if (!object || !out) return 0;
  // Clearing first keeps gui_valid at 0 unless the driver fills its rectangle, and
  // disp_rect_encloses relies on that.
  std::memset(out, 0, sizeof *out);
  auto *h = static_cast<obj_header *>(object);
  out->kind = static_cast<int16_t>(h->kind);
  out->object = object;
  switch (h->kind) {
    case OBJ_FIELD:
    case OBJ_FIELD_BY_ID:
      if (!field_rect(static_cast<fld_record *>(object), out)) return 0;
      break;
    case OBJ_TEXT: {
      auto *t = static_cast<obj_display_text *>(object);
      set(out, t->col, t->row, t->col + t->length - 1, t->row);
      break;
    }
    case OBJ_BOX: {
      auto *b = static_cast<obj_box *>(object);
      set(out, b->left, b->top, b->right, b->bottom);
      break;
    }
    default: return 0;
  }
  if (pi_notify_hook) pi_notify_hook(PI_N_OBJECT_RECT, 0, out);
  return 1;
}

int disp_rect_encloses(obj_box *box, const disp_rect_request *req) {
  disp_rect_request br{};
  if (!box || !req || !disp_object_rect(box, &br)) return -1;
  // Driver units are used only when both sides have them; otherwise both fall back to character
  // cells.
  const bool gui = br.gui_valid && req->gui_valid;
  const Rect b = gui ? gui_rect(br) : char_rect(br), r = gui ? gui_rect(*req) : char_rect(*req);
  if (r.top < b.top || (r.top == b.top && r.left < b.left)) return 1;
  const bool within = r.left >= b.left && r.top >= b.top && r.right <= b.right && r.bottom <= b.bottom;
  // An identical rectangle gives -1, so two boxes of the same extent never contain each other.
  const bool same = r.left == b.left && r.top == b.top && r.right == b.right && r.bottom == b.bottom;
  return within && !same ? 0 : -1;
}

int disp_object_inside(void *object, obj_box *box) {
  disp_rect_request r{};
  return disp_object_rect(object, &r) && disp_rect_encloses(box, &r) == 0 ? 1 : 0;
}

obj_box *disp_container_of(void *object, uint32_t mask) {
  disp_rect_request r{};
  if (!disp_object_rect(object, &r)) return nullptr;
  return disp_container_search(&r, mask);
}

int disp_container_skip(obj_box *box, void *card, uint32_t mask) {
  if (!(box->bflags & mask)) return 1;
  // This is an equality test, not a bit test: any other mask goes by visibility, while the colour
  // mask ignores visibility and goes by card.
  if (mask != DISP_CONTAINER_COLOURS) return tab_widget_hidden(box) ? 1 : 0;
  auto *c = static_cast<tab_card *>(card);
  // Tested before the same-card rule, so the card's own deck qualifies even with BF_NO_WALK set.
  if (c && c->deck && c->deck->deck == box) return 0;
  return !(box->bflags & BF_NO_WALK) && tab_card_of_widget(box) == c ? 0 : 1;
}

// The request must carry its object, as disp_object_rect leaves it, because the screen, card and
// grid are found from it.
obj_box *disp_container_search(disp_rect_request *req, uint32_t mask) {
  void *object = req->object;
  fld_record *f = as_field(object);
  if ((mask & BF_GRID) && f)
    if (obj_box *g = grid_of_member(f)) return g;
  auto *h = static_cast<obj_header *>(object);
  scr_record *s = h ? h->screen : nullptr;
  if (!s) return nullptr;
  tab_card *c = tab_card_of_widget(object);
  obj_box *from = s->boxes;
  if (mask == DISP_CONTAINER_COLOURS && c && c->deck) from = c->deck->deck;
  const bool raise = c && mask != DISP_CONTAINER_COLOURS;
  // Must be paired with the call after the loop, so the loop leaves by break and not by return.
  if (raise) tab_raise_chain(c, 1);
  obj_box *found = nullptr;
  for (obj_box *b = from; b; b = b->next) {
    if (b == object || disp_container_skip(b, c, mask)) continue;
    const int r = disp_rect_encloses(b, req);
    // Stopping here relies on the list being ordered by top row, then left column: no later box
    // could start early enough.
    if (r == 1) break;
    // A later match replaces an earlier one. With boxes at rows 1 to 20 and, nested, 3 to 10, an
    // object on row 5 ends with the inner one.
    if (r == 0) found = b;
  }
  if (raise) tab_raise_chain(c, 0);
  return found;
}

obj_box *disp_box_at(scr_record *s, uint32_t mask, int top, int left, int bottom, int right) {
  // Rect takes left before top, unlike the parameters.
  const Rect want{left, top, right, bottom};
  obj_box *found = nullptr;
  for (obj_box *b = s ? s->boxes : nullptr; b; b = b->next) {
    if (!(b->bflags & mask) || tab_widget_hidden(b)) continue;
    disp_rect_request r{};
    r.kind = OBJ_BOX;
    r.object = b;
    set(&r, b->left, b->top, b->right, b->bottom);
    Rect have = char_rect(r);
    if (pi_notify_hook) {
      // A nonzero answer from the driver drops the box; with gui_valid set, the caller's rectangle
      // is compared in driver units.
      if (pi_notify_hook(PI_N_OBJECT_RECT, 0, &r) != 0) continue;
      if (r.gui_valid) have = gui_rect(r);
    }
    if (overlaps(have, want)) found = b;
  }
  return found;
}

}  // extern "C"
