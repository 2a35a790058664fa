// Splitter and pane property handlers (object kinds 17 and 18, and the
// screen's frameset, splitter and pane): the splitter component answers its
// property operations with these two dispatchers.
#include <cstring>
#include <string>

#include "display/splitters.h"
#include "foundation/hooks/splitter.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/objects.h"
#include "screen/properties/props_app.h"
#include "screen/properties/props_core.h"

namespace {

constexpr int kEdPaneScreen = 116, kEdRowHeight = 117, kEdColWidth = 118;
constexpr int kTagPane = 31;  // a screen shown in a pane

// Payload of a screen's tag-31 node.
struct scr_pane_link {
  ext_node node;
  split_pane *pane;
};

split_pane *pane_of_screen(void *screen) {
  auto *l = reinterpret_cast<scr_pane_link *>(ext_find(obj_ext_of(screen), kTagPane));
  return l ? l->pane : nullptr;
}

int call_hook(int op, void *data) { return splitter_hook ? splitter_hook(op, 0, data) : 0; }

int text_result(prop_access *a, const uint8_t *d, int len) {
  char *out = rt_scratch_buffer();
  if (!out) return PR_E_MALLOC;
  int n = d ? static_cast<int>(strnlen(reinterpret_cast<const char *>(d), len)) : 0;
  if (n >= static_cast<int>(fw::mem::kScratchSize)) n = fw::mem::kScratchSize - 1;
  if (n) std::memcpy(out, d, n);
  out[n] = '\0';
  return prop_result_str(a, out);
}

bool read_only(int property, const prop_access *a) {
  switch (property) {
    case PR_MEMBER: case PR_ID: case PR_WIDGET_TYPE: case PR_FRAMESET: case PR_SPLITTER:
    case PR_PANE: case PR_PANE_ROW: case PR_PANE_COL: case PR_PANE_INDEX:
      return true;
    case PR_SPLITTER_ROWS: case PR_SPLITTER_COLS:
      return !(a->flags & PROP_F_INTERACTIVE);
    default:
      return false;
  }
}

// frameset, splitter and pane of splitters, panes and screens.
int relation_get(prop_access *a) {
  split_splitter *sp = a->kind == OBJ_FRAMESET ? static_cast<split_splitter *>(a->object) : nullptr;
  split_pane *pn = a->kind == OBJ_PANE ? static_cast<split_pane *>(a->object) : nullptr;
  split_pane *in = a->kind == OBJ_SCREEN ? pane_of_screen(a->object) : nullptr;
  switch (a->property) {
    case PR_FRAMESET:
      if (sp || pn) return prop_result_obj(a, OBJ_SCREEN, static_cast<obj_header *>(a->object)->screen);
      if (in) return prop_result_obj(a, OBJ_SCREEN, in->screen);
      return PR_E_PROP;
    case PR_SPLITTER: {
      split_splitter *s = in ? in->splitter : sp ? (sp->nested_in ? sp->nested_in->splitter : nullptr)
                                            : pn ? pn->splitter : nullptr;
      return s ? prop_result_obj(a, OBJ_FRAMESET, s) : PR_E_PROP;
    }
    default: {  // PR_PANE
      split_pane *p = sp ? sp->nested_in : in;
      return p ? prop_result_obj(a, OBJ_PANE, p) : PR_E_PROP;
    }
  }
}

int splitter_get(prop_access *a) {
  auto *sp = static_cast<split_splitter *>(a->object);
  switch (a->property) {
    case PR_SPLITTER_ROWS: return prop_result_int(a, sp->rows);
    case PR_SPLITTER_COLS: return prop_result_int(a, sp->cols);
    case PR_SPLITTER_ROW_HEIGHT:
    case PR_SPLITTER_COL_WIDTH: {
      int limit = a->property == PR_SPLITTER_ROW_HEIGHT ? sp->rows : sp->cols;
      if (a->index < 1 || a->index > limit) return PR_E_PROP_ITEM;
      call_hook(SPLIT_OP_SIZES_READ, sp);
      int len = 0;
      int type = a->property == PR_SPLITTER_ROW_HEIGHT ? kEdRowHeight : kEdColWidth;
      const uint8_t *d = ext_edit_data_keyed(&sp->ext, type, a->index - 1, &len);
      return text_result(a, d, len);
    }
    case PR_MEMBER: {
      if (a->index < 1 || a->index > sp->rows * sp->cols) return PR_E_PROP_ITEM;
      return prop_result_obj(a, OBJ_PANE, &sp->cells[a->index - 1]);
    }
    case PR_WIDGET_TYPE: return prop_result_int(a, PV_SPLITTER);
    default: return PR_E_PROP;
  }
}

int pane_get(prop_access *a) {
  auto *pn = static_cast<split_pane *>(a->object);
  split_splitter *sp = pn->splitter;
  long pos = sp && sp->cells ? pn - sp->cells : -1;
  bool placed = sp && sp->cells && pos >= 0 && pos < sp->rows * sp->cols;
  switch (a->property) {
    case PR_PANE_SCREEN: {
      int len = 0;
      const uint8_t *d = ext_edit_data_keyed(&pn->ext, kEdPaneScreen, 0, &len);
      return text_result(a, d, len);
    }
    case PR_MEMBER:
      if (!pn->shows) return PR_E_PROP_ITEM;
      return prop_result_obj(a, static_cast<int>(pn->shows->kind), pn->shows);
    case PR_WIDGET_TYPE: return prop_result_int(a, PV_PANE);
    case PR_PANE_ROW: return placed ? prop_result_int(a, static_cast<int>(pos / sp->cols) + 1) : PR_E_OBJECT;
    case PR_PANE_COL: return placed ? prop_result_int(a, static_cast<int>(pos % sp->cols) + 1) : PR_E_OBJECT;
    case PR_PANE_INDEX: return placed ? prop_result_int(a, static_cast<int>(pos) + 1) : PR_E_OBJECT;
    default: return PR_E_PROP;
  }
}

// What a cell shows follows it to its new cell (null: the cell is gone),
// so that no screen or nested splitter keeps pointing at a freed cell.
void repoint(obj_header *shown, split_pane *cell) {
  if (!shown) return;
  if (shown->kind == OBJ_FRAMESET) {
    reinterpret_cast<split_splitter *>(shown)->nested_in = cell;
  } else if (shown->kind == OBJ_SCREEN) {
    if (auto *l = reinterpret_cast<scr_pane_link *>(ext_find(obj_ext_of(shown), kTagPane))) l->pane = cell;
  }
}

// Cell table rebuilt for new rows or columns: cells inside both sizes keep
// their edits and what they show, new cells get fresh names.
int rebuild(split_splitter *sp, int rows, int cols, prop_access *a) {
  split_splitter old = *sp;
  sp->rows = rows;
  sp->cols = cols;
  // A splitter keeps at least two panes.
  int other = a->property == PR_SPLITTER_ROWS ? cols : rows;
  int rc = prop_check_range(a, other == 1 ? 2 : 1, SPLIT_MAX);
  if (rc < 0) {
    *sp = old;
    return rc;
  }
  split_pane *cells = split_cells_alloc(sp);
  if (!cells) {
    *sp = old;
    return PR_E_MALLOC;
  }
  call_hook(SPLIT_OP_OLD_LAYOUT, &old);
  for (int r = 0; r < old.rows; ++r)
    for (int c = 0; c < old.cols; ++c) {
      split_pane *from = &old.cells[r * old.cols + c];
      obj_teardown(from);
      if (r < rows && c < cols) {
        split_pane *to = &cells[r * cols + c];
        to->ext = from->ext;
        to->shows = from->shows;
        repoint(to->shows, to);
      } else {
        repoint(from->shows, nullptr);
        ext_free_chain(from->ext);
      }
    }
  sp->cells = cells;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      if (r < old.rows && c < old.cols) continue;
      // A pane left unnamed when memory runs short is still a pane.
      if (char *name = obj_default_name(sp->screen, "pane")) ext_edit_set_str(&cells[r * cols + c].ext, ED_NAMED, name);
    }
  sm_ffree(old.cells);
  call_hook(SPLIT_OP_REBUILT, sp);
  return 0;
}

int splitter_set(prop_access *a) {
  auto *sp = static_cast<split_splitter *>(a->object);
  switch (a->property) {
    case PR_NAME: return prop_set_obj_name(a, sp->screen, &sp->ext);
    case PR_SPLITTER_ROWS: return rebuild(sp, a->ival, sp->cols, a);
    case PR_SPLITTER_COLS: return rebuild(sp, sp->rows, a->ival, a);
    case PR_SPLITTER_ROW_HEIGHT:
    case PR_SPLITTER_COL_WIDTH: {
      int type = a->property == PR_SPLITTER_ROW_HEIGHT ? kEdRowHeight : kEdColWidth;
      const char *v = a->sval && *a->sval ? a->sval : nullptr;
      if (ext_edit_set_keyed(&sp->ext, type, a->index - 1, v, 0) < 0) return PR_E_MALLOC;
      call_hook(SPLIT_OP_SIZES_SET, sp);
      return 0;
    }
    default: return PR_E_NO_SET;
  }
}

int pane_set(prop_access *a) {
  auto *pn = static_cast<split_pane *>(a->object);
  switch (a->property) {
    case PR_NAME: return prop_set_obj_name(a, pn->screen, &pn->ext);
    case PR_PANE_SCREEN: {
      if (pn->shows) return PR_E_NO_SET;
      const char *v = a->sval && *a->sval ? a->sval : nullptr;
      if (ext_edit_set_keyed(&pn->ext, kEdPaneScreen, 0, v, 0) < 0) return PR_E_MALLOC;
      if (prop_modal_input_state()) return 0;
      return call_hook(SPLIT_OP_PANE_SCREEN, pn) != 0 ? PR_E_ERROR : 0;
    }
    default: return PR_E_NO_SET;
  }
}

}  // namespace

extern "C" {

int prop_split_dispatch_get(prop_access *a) {
  int p = a->property;
  if ((a->flags & PROP_F_SET) && read_only(p, a)) return PR_E_NO_SET;
  if (p == PR_FRAMESET || p == PR_SPLITTER || p == PR_PANE) {
    if (p == PR_PANE && a->kind == OBJ_PANE) return PR_E_PROP;
    return relation_get(a);
  }
  if (p == PR_ID) return prop_get_id(a);
  if (p == PR_NAME && (a->kind == OBJ_FRAMESET || a->kind == OBJ_PANE)) {
    const char *n = obj_name(a->object);
    return prop_result_str(a, n ? n : "");
  }
  if (a->kind == OBJ_FRAMESET) return splitter_get(a);
  if (a->kind == OBJ_PANE) return pane_get(a);
  return PR_E_PROP;
}

int prop_split_dispatch_set(prop_access *a) {
  if (a->kind == OBJ_FRAMESET) return splitter_set(a);
  if (a->kind == OBJ_PANE) return pane_set(a);
  return PR_E_NO_SET;
}

}  // extern "C"
