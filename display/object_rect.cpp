// Object rectangles on the character display and under the driver.
#include "display/object_rect.h"

#include <algorithm>
#include <cstring>

#include "foundation/hooks/presentation.h"
#include "screen/objects.h"

extern "C" {

int disp_object_rect(void *object, disp_rect *out) {
  if (!object || !out) return 0;
  std::memset(out, 0, sizeof *out);
  out->object = object;
  switch (static_cast<obj_header *>(object)->kind) {
    case OBJ_FIELD:
    case OBJ_FIELD_BY_ID: {
      auto *f = static_cast<fld_record *>(object);
      if (!f->n_elems) return 0;
      const fld_element &first = f->elems[0], &last = f->elems[f->n_elems - 1];
      out->left = std::min(first.col, last.col);
      out->top = first.row;
      out->right = std::max(first.col, last.col) + std::max<int>(f->length, 1) - 1;
      out->bottom = last.row;
      if ((f->widget_type & 31) == WT_TAB_CARD && out->right - out->left >= 2 && out->bottom - out->top >= 2) {
        // A card's own area lies inside its border.
        ++out->left, ++out->top, --out->right, --out->bottom;
      }
      break;
    }
    case OBJ_TEXT: {
      auto *t = static_cast<obj_display_text *>(object);
      out->left = t->col;
      out->top = out->bottom = t->row;
      out->right = t->col + std::max<int>(t->length, 1) - 1;
      break;
    }
    case OBJ_BOX: {
      auto *b = static_cast<obj_box *>(object);
      out->left = b->left;
      out->top = b->top;
      out->right = b->right;
      out->bottom = b->bottom;
      break;
    }
    default:
      return 0;
  }
  if (pi_notify_hook) pi_notify_hook(PI_N_OBJECT_RECT, 0, out);
  return 1;
}

}  // extern "C"
