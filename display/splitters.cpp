// Splitters and panes: the interim splitter component.
//
// PENDING: splitter component (reading and writing the splitter records of
// a screen file, showing a pane's screen, keeping the recorded row heights
// and column widths in step with the display, deleting framesets); until it
// lands the component keeps its splitters in a list, answers the property
// operations through the object model's splitter handlers, and shows no
// screen in a pane.
#include "display/splitters.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/process_state.h"
#include "foundation/hooks/splitter.h"
#include "foundation/memory.h"
#include "screen/edits.h"
#include "screen/properties/props_core.h"

using fw::display::SplitterComponent;

namespace {
// The display's state (process_state.h).
fw::display::State &disp_state() { return fw::display::process_state(); }
}  // namespace

namespace {

SplitterComponent &comp() { return disp_state().splitters; }

int walk(obj_walk_request *req) {
  for (split_node *sp : comp().splitters) {
    if (sp->screen != req->screen) continue;
    if (int r = req->callback(OBJ_FRAMESET, sp, req->data)) return r;
    for (int i = 0; i < sp->rows * sp->cols; ++i)
      if (int r = req->callback(OBJ_PANE, &sp->cells[i], req->data)) return r;
  }
  return 0;
}

void find(obj_name_request *req) {
  for (split_node *sp : comp().splitters) {
    if (sp->screen != req->screen) continue;
    const char *n = obj_name(sp);
    if (n && req->name && std::strcmp(n, req->name) == 0) {
      *req->result = sp;
      return;
    }
    for (int i = 0; i < sp->rows * sp->cols; ++i) {
      n = obj_name(&sp->cells[i]);
      if (n && req->name && std::strcmp(n, req->name) == 0) {
        *req->result = &sp->cells[i];
        return;
      }
    }
  }
}

int component_hook(int op, int, void *data) {
  switch (op) {
    case SPLIT_OP_FIND: find(static_cast<obj_name_request *>(data)); return 0;
    case SPLIT_OP_PROP_GET: return prop_split_dispatch_get(static_cast<prop_access *>(data));
    case SPLIT_OP_PROP_SET: return prop_split_dispatch_set(static_cast<prop_access *>(data));
    case SPLIT_OP_WALK: return walk(static_cast<obj_walk_request *>(data));
    default: return 0;  // sizes, rebuild notices and showing screens: nothing to do yet
  }
}

}  // namespace

extern "C" {

split_pane *split_cells_alloc(split_node *sp) {
  int n = sp->rows * sp->cols;
  auto *cells = static_cast<split_pane *>(mem_zalloc(sizeof(split_pane) * n));
  if (!cells) return nullptr;
  for (int i = 0; i < n; ++i) {
    cells[i].kind = OBJ_PANE;
    cells[i].screen = sp->screen;
    cells[i].splitter = sp;
  }
  return cells;
}

split_node *split_new(scr_record *s, int rows, int cols) {
  if (rows < 1 || cols < 1 || rows > SPLIT_MAX || cols > SPLIT_MAX) return nullptr;
  auto *sp = static_cast<split_node *>(mem_zalloc(sizeof(split_node)));
  if (!sp) return nullptr;
  sp->kind = OBJ_FRAMESET;
  sp->screen = s;
  sp->rows = rows;
  sp->cols = cols;
  sp->cells = split_cells_alloc(sp);
  if (!sp->cells) {
    sm_ffree(sp);
    return nullptr;
  }
  comp().splitters.push_back(sp);
  for (int i = 0; i < rows * cols; ++i) {
    char *name = obj_default_name(s, "pane");
    if (name) ext_edit_set_str(&sp->cells[i].ext, 1, name);
  }
  return sp;
}

void split_free(split_node *sp) {
  if (!sp) return;
  auto &v = comp().splitters;
  v.erase(std::remove(v.begin(), v.end(), sp), v.end());
  for (int i = 0; i < sp->rows * sp->cols; ++i) {
    obj_teardown(&sp->cells[i]);
    ext_free_chain(sp->cells[i].ext);
  }
  sm_ffree(sp->cells);
  obj_teardown(sp);
  ext_free_chain(sp->ext);
  sm_ffree(sp);
}

void split_component_start(void) { splitter_hook = component_hook; }
void split_component_stop(void) {
  if (splitter_hook == component_hook) splitter_hook = nullptr;
}

}  // extern "C"
