// Printing and measuring report areas line by line, and walking the
// widgets of an area.
#include <algorithm>

#include "report/engine/component_props.h"
#include "report/engine/current_screen.h"
#include "report/engine/errors.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_areas.h"
#include "report/engine/rw_detail.h"
#include "report/engine/rw_linebuf.h"
#include "report/engine/rw_output.h"
#include "report/engine/rw_values.h"
#include "report/output/device.h"

namespace {

// The largest extent within a line among its widgets, in hundredths.
int line_extent(const rw_widget_set *set, int line) {
  // A line without widgets keeps extent 0.
  int extent = 0;
  for (int i = rw_widgets_line_first(set, line); i >= 0; i = rw_widgets_next(set, i))
    extent = std::max(extent, rw_widget_attr(set, i, RW_WA_EXTENT, nullptr));
  return extent;
}

}  // namespace

extern "C" {

int rw_line_print(rw_handle instance, int line, int width, rw_handle buffer) {
  // Line -1 stands for no line and counts as success, as does a format without widgets.
  if (line == -1) return 0;
  const rw_handle format = rw_report_format_handle(instance);
  const rw_widget_set *set = rw_format_widgets(format);
  if (!set) return 0;
  fw::report::CurrentScreen current(rw_format_screen(format));
  for (int i = rw_widgets_line_first(set, line); i >= 0; i = rw_widgets_next(set, i)) {
    rw_value_bind(set, i);
    rwd_output_object *o = rw_widget_output(set, i, width);
    if (!o) continue;
    {
      int field = rw_value_source(set, i);
      // The field behind the bound value comes first, the widget's own field number second; when
      // neither is positive, the object gets no repeat bits.
      if (field <= 0) field = rw_widget_attr(set, i, RW_WA_FIELD_NUMBER, nullptr);
      if (field > 0) o->flags |= static_cast<uint32_t>(rw_group_repeat_bits(instance, field));
    }
    if (!buffer) {
      // The output owns the object from here on, placed or not.
      if (rw_output_place(rw_report_output(instance), o) != 0) return 1;
      continue;
    }
    o->cell_width = 100;
    o->cell_height = 100;
    // Unlike the output, the line buffer leaves a refused object with this function, so its
    // contents and then the object itself are released here.
    if (rw_linebuf_add(buffer, o) != 0) {
      rwd_object_free(o);
      rw_free(o);
      return 1;
    }
  }
  return 0;
}

// Keeps a fixed order: begin the area with its space before, then for each line make room, print
// and advance, and finally end with the space after. The first step that fails ends the print at
// once, without the closing step.
int rw_area_print(rw_handle instance, rw_component *action, const char *name) {
  if (!name || !*name) return 0;
  const rw_handle format = rw_report_format_handle(instance);
  rw_area *a = rw_area_find(rw_format_areas(format), name);
  if (!a) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_COMPONENT, RW_M_NO_AREA));
    return 0;
  }
  const rw_widget_set *set = rw_format_widgets(format);
  if (rw_output_area_begin(instance, action, a->space_before) != 0) return 1;
  const bool whole_lines =
      rw_output_query(rw_report_output(instance), RWD_A_CHARACTER) == 1 || rw_format_is_compat(format);
  // The content height is dealt out at up to 100 per line. With 250 left for three lines the
  // advances are 100, 100 and 50; with 200 the third line advances by 0.
  int remaining = a->height - a->space_before - a->space_after;
  for (rw_area_line *l = a->lines; l; l = l->next) {
    // Lines past the content height advance by nothing.
    int share = whole_lines ? 100 : std::clamp(remaining, 0, 100);
    if (!whole_lines) remaining -= share;
    // Room is asked for before anything of the line is placed, using its tallest widget.
    if (rw_output_make_room(instance, line_extent(set, l->line)) != 0) return 1;
    if (rw_line_print(instance, l->line, l->width, 0) != 0) return 1;
    if (rw_output_advance(instance, action, share) != 0) return 1;
  }
  return rw_output_area_end(instance, action, a->space_after);
}

int rw_area_measure(rw_handle instance, rw_component *action, const char *name, int *space_before,
                    int *space_after) {
  // Zeroed up front, so an unknown area reports no spaces along with height 0.
  if (space_before) *space_before = 0;
  if (space_after) *space_after = 0;
  // An explicit name wins over the action's; if both are missing, the lookup gets null and finds
  // nothing.
  if (!name && action) name = rw_prop_get_str(action, RWP_ACTION_STRING);
  rw_area *a = rw_area_find(rw_format_areas(rw_report_format_handle(instance)), name);
  if (!a) return 0;
  if (space_before) *space_before = a->space_before;
  if (space_after) *space_after = a->space_after;
  if (!action || !rw_prop_get_int(action, RWP_ACTION_SHRINK)) return a->height;
  rw_handle buffer = rw_linebuf_new();
  // This return also matters for the loop below: a zero buffer handle would make rw_line_print
  // place objects on the real output. The unshrunk height serves as the answer instead.
  if (!buffer) return a->height;
  for (rw_area_line *l = a->lines; l; l = l->next) {
    // A trial print: objects go into the buffer and the report's output receives none of them.
    rw_line_print(instance, l->line, l->width, buffer);
    int h = 100;
    rw_linebuf_end_line(buffer, 0, 0, &h, 0, 1);
  }
  // Only the content between the spaces is measured anew; both spaces keep their stored size.
  int height = a->space_before + a->space_after + rw_linebuf_total_height(buffer);
  rw_linebuf_free(buffer);
  return height;
}

int rw_area_each_widget(rw_handle format, rw_component *action, rw_widget_visit_fn visit, void *data) {
  const rw_widget_set *set = rw_format_widgets(format);
  if (!set || !visit) return 0;
  // Without an action, lines run from last to first, but widgets within a line still follow
  // rw_widgets_next.
  if (!action) {
    for (int line = rw_widgets_line_count(set) - 1; line >= 0; --line)
      for (int i = rw_widgets_line_first(set, line); i >= 0; i = rw_widgets_next(set, i))
        if (int rc = visit(set, i, data)) return rc;
    return 0;
  }
  rw_area *a = rw_area_find(rw_format_areas(format), rw_prop_get_str(action, RWP_ACTION_STRING));
  // An unknown area has no lines to walk, so the answer is 0, the same as a complete walk.
  for (rw_area_line *l = a ? a->lines : nullptr; l; l = l->next)
    for (int i = rw_widgets_line_first(set, l->line); i >= 0; i = rw_widgets_next(set, i))
      if (int rc = visit(set, i, data)) return rc;
  return 0;
}

}  // extern "C"
