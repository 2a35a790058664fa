// Output objects: making and freeing them, their rectangles and the edges of
// line and box pieces.
#include "report/output/output_object.h"

#include "report/engine/helpers.h"
#include "report/output/pictures.h"
#include "report/output/pixmap.h"
#include "report/output/webdata.h"

namespace {

// Uses the class bits in an object's flags to decide what its class data holds, both when freeing
// it and when drawing line pieces, so flags and class data must agree. Rectangles turn hundredths
// of a cell into twips, and the edge walk builds on them, passing straight strokes to a driver's
// callback.
void free_class_data(rwd_output_object *o) {
  void *data = o->class_data;
  o->class_data = nullptr;
  if (!data) return;
  switch (o->flags & RWD_CLASS_MASK) {
    case RWD_CLASS_TEXT: {
      auto *t = static_cast<rwd_text_data *>(data);
      rw_free(t->text);
      rw_free(t->font_name);
      break;
    }
    case RWD_CLASS_IMAGE: {
      auto *i = static_cast<rwd_image_data *>(data);
      // Leaves before the final rw_free as well, so a cached record stays whole.
      if (i->cache_owner) return;  // the screen's image cache frees it
      rw_free(i->name);
      rwd_picture_free(i->image);
      break;
    }
    case RWD_CLASS_FILE: rw_free(static_cast<rwd_file_data *>(data)->path); break;
    default: break;
  }
  rw_free(data);
}

}  // namespace

extern "C" {

rwd_output_object *rwd_object_new(void) {
  return static_cast<rwd_output_object *>(rw_malloc(sizeof(rwd_output_object)));
}

void rwd_object_free(rwd_output_object *object) {
  if (!object) return;
  rwd_webdata_free(object->webdata);
  object->webdata = nullptr;
  free_class_data(object);
}

rwd_rect rwd_object_rect(const rwd_output_object *o) {
  rwd_rect r{};
  if (!o) return r;
  // The division truncates: x = 250 with 144-twip cells gives 250 * 144 / 100 = 360 twips.
  r.x = o->x * o->cell_width / 100;
  // With y = 250 the remainder 50 is kept; the caller adds the top of the line itself.
  r.y = (o->y % 100) * o->cell_height / 100;  // the part within the line
  r.width = o->width * o->cell_width / 100;
  r.height = o->height * o->cell_height / 100;
  return r;
}

// A corner makes two callback calls, and only the second result is returned. Bottom edges lie at y
// + h, right edges at x + w.
int rwd_object_edges(const rwd_output_object *object, int line_top, rwd_edge_fn edge, void *context) {
  // Only a line or box piece carries a line record.
  const bool piece = object && (object->flags & RWD_CLASS_MASK) == RWD_CLASS_LINE;
  const auto *line = piece ? static_cast<const rwd_line_data *>(object->class_data) : nullptr;
  if (!line || !edge) return 1;
  rwd_rect r = rwd_object_rect(object);
  const int x = r.x, y = line_top + r.y, w = r.width, h = r.height;
  switch (line->kind) {
    case RWD_LINE_HORIZONTAL: return edge(context, x, y + h, w, 1);
    case RWD_LINE_VERTICAL:
    case RWD_LINE_VERTICAL_2:
    case RWD_LINE_VERTICAL_3: return edge(context, x, y, h, 0);
    case RWD_CORNER_TOP_RIGHT:
      edge(context, x, y, w, 1);
      return edge(context, x + w, y, h, 0);
    case RWD_CORNER_TOP_LEFT:
      edge(context, x, y, w, 1);
      return edge(context, x, y, h, 0);
    case RWD_CORNER_BOTTOM_RIGHT:
      edge(context, x, y + h, w, 1);
      return edge(context, x + w, y, h, 0);
    case RWD_CORNER_BOTTOM_LEFT:
      edge(context, x, y, h, 0);
      return edge(context, x, y + h, w, 1);
    default: return 1;
  }
}

}  // extern "C"
