// The tree of a screen's tagged objects, as the export writes it and the
// import reads it back: one node per exported object (per onscreen element
// of a single-line text array), arranged by visual containment and, under a
// graphical driver, in display order.
#include <algorithm>
#include <cstring>

#include "bridges/xml/xml_writer.h"
#include "display/grids.h"
#include "display/object_rect.h"
#include "display/tab_decks.h"
#include "foundation/hooks/presentation.h"
#include "foundation/hooks/report_writer.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/properties/props_core.h"
#include "screen/xml_utf8_data.h"

namespace {

enum { EXT_SCREEN_KIND = 28, EXT_SPLITTERS = 30 };

// Without a report writer hook no screen counts as a report.
bool report_screen(scr_record *s) { return rw_hook && rw_hook(RW_OP_IS_REPORT, 0, s) != 0; }

const ext_edit_record *edit_of(void *object, int type) { return ext_edit_find(obj_ext_of(object), type); }

// The object's xml_tag as a heap text, or null.
char *tag_of(void *object) {
  const ext_edit_record *e = edit_of(object, ED_XML_TAG);
  char text[256];
  // An absent edit and an empty one both give null, so callers test a single case. Text past 255
  // characters is cut.
  if (!e || xml_edit_text(e, text, sizeof text) == 0) return nullptr;
  return sm_strdup(text);
}

bool has_markup(void *object) {
  return edit_of(object, ED_XML_TAG) || edit_of(object, ED_XML_PREFIX) || edit_of(object, ED_XML_POSTFIX);
}

bool grid_member(fld_record *f) { return grid_of_member(f) != nullptr; }

// Nodes a counted object takes.
int nodes_for(int kind, void *object) {
  // This must stay in step with collect_object and collect_field, since the sum of these counts
  // sizes the node array. It may be too high, as objects without markup are counted here and
  // dropped there, but never too low.
  if (!xml_obj_has_value(object)) return 0;
  if (kind != OBJ_FIELD) return 1;
  auto *f = static_cast<fld_record *>(object);
  // A text array of 5 elements takes 5 nodes, but only 1 when it is a grid member.
  return f->widget_type == WT_TEXT && !grid_member(f) ? f->n_elems : 1;
}

int count_object(int kind, void *object, void *data) {
  *static_cast<int *>(data) += nodes_for(kind, object);
  return 0;
}

// Position in the screen's box list, 0 for the first; it settles the order of boxes drawn at the
// same point.
int box_index(obj_box *box) {
  int i = 0;
  for (obj_box *b = box->screen->boxes; b && b != box; b = b->next) ++i;
  return i;
}

struct Collect {
  xml_writer *w;
};

xml_export_node *new_node(xml_writer *w, void *object) {
  // No bounds check here: the room comes from the counting walk in xml_build_tree.
  xml_export_node &n = w->nodes[w->node_count++];
  std::memset(&n, 0, sizeof n);
  n.object = object;
  // The tag is a copy the node owns until xml_writer_free; the prefix and postfix pointers are not
  // freed there.
  n.tag = tag_of(object);
  n.prefix = edit_of(object, ED_XML_PREFIX);
  n.postfix = edit_of(object, ED_XML_POSTFIX);
  n.element = 1;
  return &n;
}

// The innermost plain box enclosing the object; on a tab card, the card when
// that box does not lie on the same card.
void *container_of(void *object) {
  obj_box *box = disp_container_of(object, BF_BOX);
  tab_card *card = tab_card_of_widget(object);
  // With a box drawn around a whole tab deck, an object on one of its cards has that box as
  // innermost box, yet the box is not on the card, so the card becomes the container.
  if (card && card->card && (!box || tab_card_of_widget(box) != card)) return card->card;
  return box;
}

// The flag is added to klass, so callers set klass first; a later plain assignment would lose it.
void place(xml_export_node *n, const disp_rect_request &r) {
  if (r.gui_valid) {
    n->gui_x = r.gui_left;
    n->gui_y = r.gui_top;
  } else {
    n->klass |= XN_NO_GUI;
  }
}

void collect_field(xml_writer *w, fld_record *f) {
  // A card gets its node even without markup, because objects on it name it as their container.
  // Its position stays 0,0 and does not hold up the sort.
  if (f->widget_type == WT_TAB_CARD) {
    xml_export_node *n = new_node(w, f);
    n->klass = XN_CARD;
    n->container = tab_deck_of_card(f);
    return;
  }
  if (!has_markup(f)) return;
  if (obj_box *grid = grid_of_member(f)) {
    xml_export_node *n = new_node(w, f);
    n->klass = XN_GRID_MEMBER;
    n->container = grid;
    n->utf8 = xml_utf8_record_of(f);
    return;
  }
  const int count = f->widget_type == WT_TEXT ? f->n_elems : 1;
  disp_rect_request whole{};
  // A lone element without a rectangle gets no node, whereas elements of a longer array always get
  // one, flagged XN_NO_GUI if their position is unknown.
  if (count == 1 && !disp_object_rect(f, &whole)) return;
  void *container = container_of(f);
  for (int i = 0; i < count; ++i) {
    xml_export_node *n = new_node(w, f);
    // With 3 elements the flags fall on i = 0 and i = 2; a single element carries both.
    n->klass = XN_ELEMENT | (i == 0 ? XN_FIRST : 0) | (i == count - 1 ? XN_LAST : 0);
    n->element = i + 1;
    n->container = container;
    n->utf8 = xml_utf8_record_of(f);
    // The offset puts elements behind boxes at the same point: box index 2 sorts before element
    // number 5, which becomes 65541.
    n->order = f->elems[i].number + 65536;
    if (count == 1) {
      place(n, whole);
      continue;
    }
    disp_rect_request r{};
    r.kind = OBJ_FIELD;
    r.object = f;
    r.item = static_cast<int16_t>(i + 1);
    // The hook answers 0 when it has filled in the rectangle.
    if (pi_notify_hook && pi_notify_hook(PI_N_ELEMENT_RECT, i + 1, &r) == 0) r.gui_valid = 1;
    else r.gui_valid = 0;
    place(n, r);
  }
}

int collect_object(int kind, void *object, void *data) {
  xml_writer *w = static_cast<Collect *>(data)->w;
  if (!xml_obj_has_value(object)) return 0;
  if (kind == OBJ_FIELD) {
    collect_field(w, static_cast<fld_record *>(object));
    return 0;
  }
  disp_rect_request r{};
  if (!disp_object_rect(object, &r)) return 0;
  xml_export_node *n = new_node(w, object);
  if (kind == OBJ_BOX) {
    auto *b = static_cast<obj_box *>(object);
    n->klass = (b->bflags & BF_GRID) ? XN_GRID : (b->bflags & BF_DECK) ? XN_DECK : XN_BOX;
    n->order = box_index(b);
  } else {
    n->klass = XN_BOX;
  }
  n->container = container_of(object);
  place(n, r);
  return 0;
}

// One node flagged XN_NO_GUI is enough to keep the whole tree in walk order, since its zero
// coordinates would sort it to a false place.
bool all_placed(const xml_writer *w) {
  for (int i = 0; i < w->node_count; ++i)
    if (w->nodes[i].klass & XN_NO_GUI) return false;
  return true;
}

// Children and siblings in array order; top-level nodes have no container.
void link(xml_writer *w) {
  xml_export_node *tail = nullptr;
  for (int i = 0; i < w->node_count; ++i) {
    xml_export_node &n = w->nodes[i];
    n.first_child = n.next = nullptr;
  }
  for (int i = 0; i < w->node_count; ++i) {
    xml_export_node &n = w->nodes[i];
    if (n.container) continue;
    if (tail) tail->next = &n;
    tail = &n;
  }
  // Containers are matched by object pointer, not node address, so the links can be made after
  // sorting has moved the nodes. Each container scans the whole array, which keeps its children in
  // array order.
  for (int c = 0; c < w->node_count; ++c) {
    xml_export_node &parent = w->nodes[c];
    if (!(parent.klass & XN_CONTAINER)) continue;
    xml_export_node *last = nullptr;
    for (int i = 0; i < w->node_count; ++i) {
      xml_export_node &n = w->nodes[i];
      if (n.container != parent.object || &n == &parent) continue;
      if (last) last->next = &n;
      else parent.first_child = &n;
      last = &n;
    }
  }
}

}  // namespace

extern "C" {

int xml_obj_has_value(void *object) {
  if (!object) return 0;
  auto *h = static_cast<obj_header *>(object);
  switch (h->kind) {
    case OBJ_FIELD: {
      switch (static_cast<fld_record *>(object)->widget_type) {
        case WT_LABEL: case WT_TEXT: case WT_MULTILINE: case WT_OPTION: case WT_LIST: case WT_COMBO:
        case WT_TAB_CARD:
          return 1;
        default:
          return 0;
      }
    }
    case OBJ_BOX: {
      // Layout boxes count only on report screens, grids and decks only on others.
      const uint32_t kinds = h->screen && report_screen(h->screen) ? BF_BOX | BF_LAYOUT : BF_BOX | BF_GRID | BF_DECK;
      return (static_cast<obj_box *>(object)->bflags & kinds) ? 1 : 0;
    }
    case OBJ_REPORT:
      return rw_hook && rw_hook(RW_OP_XML_VALUE, 0, object) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

// Returns 1 with a linked tree, or 0 with the reason in status: -2 for no memory, -4 for a screen
// that cannot be exported, 0 when there is just nothing to write. Early returns leave the buffer
// and root tag in the writer for xml_writer_free.
int xml_build_tree(xml_writer *w, int obj_id) {
  int rc = xml_writer_init(w);
  if (rc < 0) {
    w->status = rc;
    return 0;
  }
  w->status = -4;
  obj_id_record *r = obj_id_lookup(0, obj_id);
  if (!r || r->kind != OBJ_SCREEN || !r->object) return 0;
  auto *s = static_cast<scr_record *>(r->object);
  if (report_screen(s) || ext_find(&s->ext, EXT_SCREEN_KIND) || ext_find(&s->ext, EXT_SPLITTERS)) return 0;
  w->root = s;
  w->root_tag = tag_of(s);
  w->root_prefix = edit_of(s, ED_XML_PREFIX);
  w->root_postfix = edit_of(s, ED_XML_POSTFIX);
  // The root needs a tag, or both a prefix and a postfix to stand in for its start and end lines.
  if (!w->root_tag && !(w->root_prefix && w->root_postfix)) return 0;
  w->status = 0;
  int count = 0;
  // The first walk only counts, the second fills; the screen must not change between them.
  scr_walk(s, count_object, &count);
  if (count == 0) return 0;
  w->nodes = static_cast<xml_export_node *>(mem_zalloc(sizeof(xml_export_node) * size_t(count)));
  if (!w->nodes) {
    w->status = -2;
    return 0;
  }
  Collect c{w};
  scr_walk(s, collect_object, &c);
  if (w->node_count == 0) return 0;
  if (pi_notify_hook && !(s->sflags & SF_LDB) && all_placed(w))
    std::stable_sort(w->nodes, w->nodes + w->node_count, [](const xml_export_node &a, const xml_export_node &b) {
      // Top to bottom, then left to right: x 3, y 5 comes before x 10, y 5. Grid members all
      // compare equal here, so the stable sort leaves them in walk order.
      if (a.gui_y != b.gui_y) return a.gui_y < b.gui_y;
      if (a.gui_x != b.gui_x) return a.gui_x < b.gui_x;
      return a.order < b.order;
    });
  // Linking comes last because it stores node addresses, which sorting would make point at the
  // wrong nodes.
  link(w);
  return 1;
}

}  // extern "C"
