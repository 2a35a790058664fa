// Open report format screens: opening a screen invisibly as a report's
// layout, closing it again, relayout, detaching and attaching its window,
// and the accessors a running report reads the format through.
#include "report/engine/format.h"

#include <string>

#include "executive/field_ref.h"
#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "foundation/hooks/events.h"
#include "foundation/setup.h"
#include "report/engine/helpers.h"
#include "report/engine/host_services.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_detail.h"
#include "report/engine/rw_merge.h"
#include "report/engine/rw_props.h"
#include "report/engine/rw_widgets.h"
#include "report/engine/screen_tree.h"
#include "report/report_state.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"

namespace {

// Sub-operations of the debugger's report events.
enum { RW_DBG_FORMAT_OPEN = 2, RW_DBG_FORMAT_CLOSE = 3 };

rw_format *format_of(rw_handle h) { return static_cast<rw_format *>(rw_handle_get(RW_H_FORMAT, h)); }

bool character_mode(const scr_record *s) { return s && s->wkind == 1; }

// The window flags of a format's open flags.
int window_flags(uint32_t flags) {
  return static_cast<int>(flags & (RW_FMT_HOW | RW_FMT_VISIBLE | RW_FMT_NO_NOTICES | RW_FMT_MUTE | RW_FMT_CENTER));
}

// Opens the window with option string 0 (the default screen extension)
// cleared, so that the name is taken as given, and with the open flags
// published for the screen's start; 0 or the open's failure.
int open_window(rw_format *f) {
  const char *ext = cfg_option_value(SO_FEXTENSION);
  std::string saved = ext ? ext : "";
  sm_soption(SO_FEXTENSION, nullptr);
  uint32_t &published = fw::report::state().formats.opening_flags;
  published = f->open_flags;
  int rc = rw_window_open(f->name, window_flags(f->open_flags));
  published = 0;
  if (rc == 0) {
    f->screen = exe_current_screen();
    if (character_mode(f->screen)) f->layout_mode = 1;
  }
  sm_soption(SO_FEXTENSION, saved.empty() ? nullptr : saved.c_str());
  return rc;
}

// The widget collection of the format's screen and the area list built
// from it, for a layout mode. 0, or -1 when memory ran out.
int build_layout(rw_format *f, int mode) {
  rw_widgets_free(f->widgets);
  rw_areas_free(f->areas);
  f->areas = nullptr;
  f->widgets = rw_widgets_build(mode, (f->open_flags & RW_FMT_XML) ? 1 : 0);
  return rw_areas_build(f->screen, f->widgets, &f->areas);
}

// Merging the included screens, and the widget collection and area list
// built from the merged screen. 0, or -1 when the format cannot be used.
int merge_and_build(rw_format *f, rw_handle parent) {
  if (!rw_screen_tree(f->screen)) return -1;
  if (rw_merge_includes(f, parent) != 0) return -1;
  if (exe_current_screen() != f->screen) exe_wselect_screen(f->screen);
  if (f->screen->name_index_count == -1) edit_name_index_build(f->screen);
  return build_layout(f, 0);
}

int add_xml_visitor(rw_component **link, int event, void *data) {
  if (event == RWW_ENTER && rw_xml_node_add(*link)) *static_cast<int *>(data) = -1;
  return 0;
}

int drop_xml_visitor(rw_component **link, int event, void *) {
  if (event == RWW_ENTER) rw_xml_node_drop(*link);
  return 0;
}

void drop_xml_nodes(rw_format *f) {
  for (fld_element **e = f->screen->elem_table, **end = e + f->screen->n_elems; e && e < end; ++e)
    if (*e && (*e)->field && (*e)->field->elems == *e) rw_xml_node_drop((*e)->field);
  for (obj_box *b = f->screen->boxes; b; b = b->next) rw_xml_node_drop(b);
  rw_component *tree = rw_screen_tree(f->screen);
  rw_tree_walk(&tree, drop_xml_visitor, nullptr);
}

void close_window(rw_format *f) {
  if ((f->open_flags & RW_FMT_HOW) == RW_FMT_SELECT) {
    sm_wdeselect();
    return;
  }
  if (exe_current_screen() != f->screen) exe_wselect_screen(f->screen);
  if (exe_current_screen() == f->screen) rw_window_close(window_flags(f->open_flags));
  rw_tm_scope_reselect();
}

void free_appended(rw_format *f) {
  if (!f->appended) return;
  rw_tree_free(f->appended);
  f->appended = nullptr;
}

void release(rw_handle h, rw_format *f) {
  rw_areas_free(f->areas);
  rw_widgets_free(f->widgets);
  f->areas = nullptr;
  f->widgets = nullptr;
  rw_free(f->name);
  rw_handle_free(h);
}

}  // namespace

extern "C" {

rw_handle rw_format_open(const char *name, uint32_t flags, rw_handle parent) {
  if (!name) return 0;
  rw_handle h = rw_handle_new(RW_H_FORMAT, sizeof(rw_format));
  rw_format *f = format_of(h);
  if (!f) return 0;
  f->open_flags = flags;
  if (!(f->name = rw_strndup(name, -1))) {
    rw_handle_free(h);
    return 0;
  }
  if (open_window(f) != 0) {
    release(h, f);
    return 0;
  }
  if (merge_and_build(f, parent) != 0) {
    rw_format_close(h);
    return 0;
  }
  f->tree = rw_screen_tree(f->screen);
  if (exe_event_hook) exe_event_hook(EXE_EV_REPORT, RW_DBG_FORMAT_OPEN, f->tree, 0);
  if (flags & RW_FMT_XML) {
    int failed = 0;
    rw_tree_walk(&f->tree, add_xml_visitor, &failed);
    if (failed) {
      rw_format_close(h);
      return 0;
    }
  }
  return h;
}

void rw_format_close(rw_handle h) {
  rw_format *f = format_of(h);
  if (!f) return;
  if (exe_event_hook) exe_event_hook(EXE_EV_REPORT, RW_DBG_FORMAT_CLOSE, f->tree, 0);
  rw_format_attach(h);
  // A window closed behind the format's back leaves nothing to undo on it.
  if (f->screen && exe_window_number(f->screen) >= 0) {
    free_appended(f);
    if (f->open_flags & RW_FMT_XML) drop_xml_nodes(f);
    close_window(f);
  }
  release(h, f);
}

int rw_format_relayout(rw_handle h, int mode) {
  rw_format *f = format_of(h);
  if (!f || (mode != 0 && mode != 1)) return -1;
  if (f->layout_mode == mode) return 0;
  scr_record *current = exe_current_screen();
  if (current != f->screen) exe_wselect_screen(f->screen);
  int rc = build_layout(f, mode);
  if (current && current != f->screen) exe_wselect_screen(current);
  if (rc != 0) return -1;
  f->layout_mode = mode;
  return 0;
}

void rw_format_detach(rw_handle h) {
  rw_format *f = format_of(h);
  if (!f || f->detached || !f->screen) return;
  if (exe_current_screen() != f->screen) exe_wselect_screen(f->screen);
  if (exe_current_screen() != f->screen) return;
  if (rw_window_detach() == f->screen) f->detached = 1;
}

void rw_format_attach(rw_handle h) {
  rw_format *f = format_of(h);
  if (!f || !f->detached) return;
  if (rw_window_attach(f->screen) == 0) f->detached = 0;
}

rw_component *rw_format_tree(rw_handle h) {
  rw_format *f = format_of(h);
  return f ? f->tree : nullptr;
}

scr_record *rw_format_screen(rw_handle h) {
  rw_format *f = format_of(h);
  return f ? f->screen : nullptr;
}

const char *rw_format_name(rw_handle h) {
  rw_format *f = format_of(h);
  return f ? f->name : nullptr;
}

rw_area *rw_format_areas(rw_handle h) {
  rw_format *f = format_of(h);
  return f ? f->areas : nullptr;
}

rw_widget_set *rw_format_widgets(rw_handle h) {
  rw_format *f = format_of(h);
  return f ? f->widgets : nullptr;
}

int rw_format_cell_size(rw_handle h, int *width, int *height) {
  rw_format *f = format_of(h);
  if (!f) return -1;
  int w = -1, ht = -1;
  if (!character_mode(f->screen) && rw_screen_cell_info(f->screen, nullptr, &w, &ht) != 0) w = ht = -1;
  if (width) *width = w;
  if (height) *height = ht;
  return 0;
}

const char *rw_format_screen_prop(rw_handle h, int property) {
  rw_format *f = format_of(h);
  if (!f || !f->screen) return nullptr;
  int id = obj_id_get(0, OBJ_SCREEN, f->screen);
  return id > 0 ? sm_prop_get_str(id, property) : nullptr;
}

int rw_format_is_compat(rw_handle h) {
  rw_format *f = format_of(h);
  return f && f->screen && (f->screen->sflags & SF_RW_OLD_COMPATIBLE) ? 1 : 0;
}

}  // extern "C"
