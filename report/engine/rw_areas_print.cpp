// Printing and measuring report areas line by line, and walking the
// widgets of an area.
#include <algorithm>

#include "executive/window_select.h"
#include "executive/window_stack.h"
#include "report/engine/component_props.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_linebuf.h"
#include "report/engine/rw_values.h"

namespace {

// The format's screen is the current one while its widgets print.
class CurrentScreen {
 public:
  explicit CurrentScreen(scr_record *screen) : previous_(exe_current_screen()) {
    if (screen && previous_ != screen) exe_wselect_screen(screen);
  }
  ~CurrentScreen() {
    if (previous_ && exe_current_screen() != previous_) exe_wselect_screen(previous_);
  }
  CurrentScreen(const CurrentScreen &) = delete;
  CurrentScreen &operator=(const CurrentScreen &) = delete;

 private:
  scr_record *previous_;
};

// A blank stretch of the output (an area's spaces). PENDING: the report
// output's area beginning and end (keep-on-page, page breaks) take this
// over once running reports land.
int blank(const rw_print_target *report, int height) {
  if (height <= 0) return 0;
  int h = height;
  rw_linebuf_end_line(report->output, 0, 0, &h, 0, 0);
  return rw_handle_get(RW_H_LINEBUF, report->output) ? 0 : 1;
}

// The largest extent within a line among its widgets, in hundredths.
int line_extent(const rw_widget_set *set, int line) {
  int extent = 0;
  for (int i = rw_widgets_line_first(set, line); i >= 0; i = rw_widgets_next(set, i))
    extent = std::max(extent, rw_widget_attr(set, i, RW_WA_EXTENT, nullptr));
  return extent;
}

}  // namespace

extern "C" {

int rw_line_print(const rw_print_target *report, int line, int width, rw_handle buffer) {
  if (line == -1 || !report) return 0;
  const rw_widget_set *set = rw_format_widgets(report->format);
  CurrentScreen current(rw_format_screen(report->format));
  for (int i = rw_widgets_line_first(set, line); i >= 0; i = rw_widgets_next(set, i)) {
    rw_value_bind(set, i);
    rwd_output_object *o = rw_widget_output(set, i, width);
    if (!o) continue;
    // PENDING: the group breaks' rw_group_repeat_bits add a field's
    // repeat-suppression flags here; until then there are none.
    rw_handle target = buffer ? buffer : report->output;
    o->cell_width = 100;
    o->cell_height = 100;
    if (rw_linebuf_add(target, o) != 0) {
      rwd_object_free(o);
      rw_free(o);
      return 1;
    }
  }
  return 0;
}

int rw_area_print(const rw_print_target *report, rw_component *action, const char *name) {
  if (!name || !*name || !report) return 0;
  rw_area *a = rw_area_find(rw_format_areas(report->format), name);
  if (!a) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_NO_AREA));
    return 0;
  }
  const rw_widget_set *set = rw_format_widgets(report->format);
  int justification = action ? rw_prop_get_int(action, RWP_ACTION_JUSTIFICATION) : 0;
  if (blank(report, a->space_before)) return 1;
  bool whole_lines = report->char_device || rw_format_is_compat(report->format);
  int remaining = a->height - a->space_before - a->space_after;
  for (rw_area_line *l = a->lines; l; l = l->next) {
    // Lines past the content height advance by nothing.
    int share = whole_lines ? 100 : std::clamp(remaining, 0, 100);
    if (!whole_lines) remaining -= share;
    // PENDING: the report output makes room for line_extent() here, which
    // may start a new page.
    (void)line_extent(set, l->line);
    if (rw_line_print(report, l->line, l->width, 0) != 0) return 1;
    if (!rw_handle_get(RW_H_LINEBUF, report->output)) return 1;
    rw_linebuf_end_line(report->output, justification, 0, &share, 0, 0);
  }
  return blank(report, a->space_after);
}

int rw_area_measure(const rw_print_target *report, rw_component *action, const char *name, int *space_before,
                    int *space_after) {
  if (space_before) *space_before = 0;
  if (space_after) *space_after = 0;
  if (!name && action) name = rw_prop_get_str(action, RWP_ACTION_STRING);
  rw_area *a = report ? rw_area_find(rw_format_areas(report->format), name) : nullptr;
  if (!a) return 0;
  if (space_before) *space_before = a->space_before;
  if (space_after) *space_after = a->space_after;
  if (!action || !rw_prop_get_int(action, RWP_ACTION_SHRINK)) return a->height;
  rw_handle buffer = rw_linebuf_new();
  if (!buffer) return a->height;
  for (rw_area_line *l = a->lines; l; l = l->next) {
    rw_line_print(report, l->line, l->width, buffer);
    int h = 100;
    rw_linebuf_end_line(buffer, 0, 0, &h, 0, 1);
  }
  int height = a->space_before + a->space_after + rw_linebuf_total_height(buffer);
  rw_linebuf_free(buffer);
  return height;
}

int rw_area_each_widget(rw_handle format, rw_component *action, rw_widget_visit_fn visit, void *data) {
  const rw_widget_set *set = rw_format_widgets(format);
  if (!set || !visit) return 0;
  if (!action) {
    for (int line = rw_widgets_line_count(set) - 1; line >= 0; --line)
      for (int i = rw_widgets_line_first(set, line); i >= 0; i = rw_widgets_next(set, i))
        if (int rc = visit(set, i, data)) return rc;
    return 0;
  }
  rw_area *a = rw_area_find(rw_format_areas(format), rw_prop_get_str(action, RWP_ACTION_STRING));
  for (rw_area_line *l = a ? a->lines : nullptr; l; l = l->next)
    for (int i = rw_widgets_line_first(set, l->line); i >= 0; i = rw_widgets_next(set, i))
      if (int rc = visit(set, i, data)) return rc;
  return 0;
}

}  // extern "C"
