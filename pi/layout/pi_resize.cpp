// Resizing objects with their form window: the change of the window size is
// shared out over the objects that resize, row band by row band, within each
// object's minimum and maximum size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pi/access/screens.h"
#include "pi/access/window_stack.h"
#include "pi/layout/layout_items.h"
#include "pi/layout/pi_layout.h"
#include "pi/pi.h"
#include "pi/pi_boxes.h"
#include "pi/pi_field.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_ops.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

// Fits a form's resizable fields and boxes to a new window size. A walk over the screen collects
// them as entries sorted by position, the window change is reduced to a usable delta, and the
// entries are grouped into row bands that share it in proportion to their sizes. The results go
// into the field nodes and box records first, and then each object is resized through
// pi_object_resize in whole-length mode. The minimum form size comes from the same entries and
// bands, and it limits how far the delta may shrink the form.
struct Band {
  int first, end;  // entries [first, end)
};

// Row bands: runs of entries that start above the first one's bottom edge.
// False when a band's entries differ in y, height or vertical anchor.
bool row_bands(const pi_resize_entry *e, int count, std::vector<Band> &bands) {
  // Needs entries sorted by y. With a first entry at y 10 and height 20, each following entry with
  // y below 30 joins its band. On a mismatch the bands already found stay in the vector, and the
  // two callers treat that differently.
  for (int k = 0; k < count;) {
    int end = k + 1;
    while (end < count && e[end].y < e[k].y + e[k].height) ++end;
    for (int j = k + 1; j < end; ++j)
      if (e[j].y != e[k].y || e[j].height != e[k].height || e[j].y_anchor != e[k].y_anchor) return false;
    bands.push_back(Band{k, end});
    k = end;
  }
  return true;
}

// One pass of shares over `sizes` (an entry without size, a damaged one,
// takes no share). With `check`, the delta that keeps every entry within its
// limits comes back lowered or raised; the new sizes go to `out`.
int64_t share_out(const std::vector<int64_t> &sizes, const std::vector<int64_t> &mins,
                  const std::vector<int64_t> &maxs, int64_t delta, bool check, std::vector<int64_t> &out) {
  int64_t total = 0;
  for (int64_t s : sizes)
    if (s >= 1) total += s;
  out.assign(sizes.begin(), sizes.end());
  if (total <= 0) return delta;
  // Each share is taken from what is left of the delta and of the total, so rounding carries
  // forward and the shares add up exactly. Sizes 100, 50, 50 with delta 10 get 5, then 50*5/100 =
  // 2, then 3.
  int64_t d = delta, r = total, limited = delta;
  for (size_t k = 0; k < sizes.size(); ++k) {
    const int64_t s = sizes[k];
    if (s < 1) continue;
    const int64_t share = s * d / r;
    out[k] = s + share;
    r -= s;
    d -= share;
    if (!check) continue;
    // Scales the entry's own room up to the whole row: size 100 with maximum 103 in a total of 200
    // allows a delta of 3*200/100 = 6. The tightest entry decides.
    if (out[k] > maxs[k]) limited = std::min(limited, (maxs[k] - s) * total / s);
    else if (out[k] < mins[k]) limited = std::max(limited, -((s - mins[k]) * total / s));
  }
  return limited;
}

// The first pass finds the limited delta; the second runs only if the limit changed it, and shares
// out the smaller amount. What an entry at its limit cannot take is not handed to its neighbours.
void distribute(const std::vector<int64_t> &sizes, const std::vector<int64_t> &mins,
                const std::vector<int64_t> &maxs, int64_t delta, std::vector<int64_t> &out) {
  const int64_t limited = share_out(sizes, mins, maxs, delta, true, out);
  if (limited != delta) share_out(sizes, mins, maxs, limited, false, out);
}

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

void write_units(void *object, int attribute, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  if (ext_node **list = object ? obj_ext_of(object) : nullptr) ext_pi_set(list, attribute, 1, text);
}

// Keeps a minimum between 1 and the present size: 0 becomes 1, and 500 for an object of 120
// becomes 120. So a minimum never forces an object of positive size to grow.
int16_t lower_limit(int v, int size) { return static_cast<int16_t>(std::max(1, std::min(v, size))); }

struct Collected {
  std::vector<pi_resize_entry> entries;
};

int collect_field(fld_record *f, Collected &c) {
  auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, f));
  if (!n || !n->slots || !n->slots[0].element || (n->flags & PI_NF_GRID_COLUMN)) return 0;
  // One resizing direction is enough to be collected; the entry's two flags later tell which axes
  // take part.
  if (!n->attr_flag29 && !n->attr_flag30) return 0;
  const int wk = n->slots[0].widget_kind;
  if (wk != PI_WK_LIST_BOX && wk != PI_WK_MULTI_TEXT && wk != PI_WK_TEXT && wk != PI_WK_ACTIVEX) return 0;
  int w = 0, h = 0;
  if (pi_field_measured_size(n, &w, &h) != 0) return 0;
  // A stored size of 0 is filled from the measured size and written to the object's attributes, so
  // collecting changes the field. Height comes first because the note after the width passes both
  // values.
  if (n->stored_height == 0) {
    n->stored_height = static_cast<int16_t>(h);
    write_units(f, 40, h);
  }
  if (n->stored_width == 0) {
    n->stored_width = static_cast<int16_t>(w);
    write_units(f, 39, w);
    pi_object_note(&f->ext, &n->slots[0], n->stored_width, n->stored_height);
  }
  pi_resize_entry e{};
  e.object = f;
  e.x = n->stored_x;
  // Doubling makes half steps whole, so an anchor of 0.5 becomes 1 and row_bands can compare
  // anchors as integers.
  e.x_anchor = static_cast<int16_t>(std::lround(n->horiz_anchor * 2));
  e.width = n->stored_width;
  e.y = n->stored_y;
  e.y_anchor = static_cast<int16_t>(std::lround(n->vert_anchor * 2));
  e.height = n->stored_height;
  e.min_width = lower_limit(n->min_width, e.width);
  e.min_height = lower_limit(n->min_height, e.height);
  // A limit of 0 or less means none, expressed as the largest 16-bit value.
  e.max_width = n->max_width > 0 ? n->max_width : 0x7FFF;
  e.max_height = n->max_height > 0 ? n->max_height : 0x7FFF;
  e.resizes_horizontally = n->attr_flag29 ? 1 : 0;
  // A plain text field does not take part vertically even when its flag is set, and that also
  // keeps its whole band out of the height sharing.
  e.resizes_vertically = n->attr_flag30 && wk != PI_WK_TEXT ? 1 : 0;
  c.entries.push_back(e);
  return 0;
}

int collect_box(obj_box *b, Collected &c) {
  pi_box_rec *r = pi_graphic_record(b);
  if (!r || (!r->resize_horiz && !r->resize_vert)) return 0;
  const int gk = r->kind;
  if (gk != PI_GK_GRID && gk != PI_GK_HLINE && gk != PI_GK_VLINE && gk != PI_GK_CHART && gk != PI_GK_DECK) return 0;
  pi_box_rect_request rect{};
  rect.box = r;
  if (drv(PI_OP_BOX_GET_RECT, 0, &rect) != 0) return 0;
  // End positions are inclusive: 10 to 59 is a width of 50. Grids carry an explicit size instead.
  int w = r->stored_end_x - r->stored_x + 1, h = r->stored_end_y - r->stored_y + 1;
  if (gk == PI_GK_GRID) w = r->stored_grid_width, h = r->stored_grid_height;
  if (gk == PI_GK_HLINE || gk == PI_GK_VLINE) {
    pi_box_kind_request k{r, 1};
    // A line's thickness comes from the driver, and an answer other than 1 or 2 counts as 1. Only
    // the size across the line is replaced; its length still comes from the stored ends.
    int pen = drv(PI_OP_BOX_KIND, 0, &k);
    if (pen != 1 && pen != 2) pen = 1;
    if (gk == PI_GK_HLINE) h = pen;
    else w = pen;
  }
  if (h == 0) {
    h = rect.height;
    write_units(b, 40, h);
  }
  if (w == 0) {
    w = rect.width;
    write_units(b, 39, w);
    pi_object_note_of(OBJ_BOX, &b->ext, r, w, h);
  }
  pi_resize_entry e{};
  e.object = b;
  e.x = r->stored_x;
  e.x_anchor = static_cast<int16_t>(std::lround(r->horiz_anchor * 2));
  e.width = static_cast<int16_t>(w);
  e.y = r->stored_y;
  e.y_anchor = static_cast<int16_t>(std::lround(r->vert_anchor * 2));
  e.height = static_cast<int16_t>(h);
  e.min_width = lower_limit(r->min_width, w);
  e.min_height = lower_limit(r->min_height, h);
  e.max_width = r->max_width > 0 ? r->max_width : 0x7FFF;
  e.max_height = r->max_height > 0 ? r->max_height : 0x7FFF;
  e.resizes_horizontally = r->resize_horiz ? 1 : 0;
  e.resizes_vertically = r->resize_vert ? 1 : 0;
  c.entries.push_back(e);
  return 0;
}

int collect_object(int kind, void *object, void *data) {
  auto *c = static_cast<Collected *>(data);
  if (kind == OBJ_FIELD) return collect_field(static_cast<fld_record *>(object), *c);
  if (kind == OBJ_BOX) return collect_box(static_cast<obj_box *>(object), *c);
  return 0;
}

}  // namespace

extern "C" {

// Returns the number of entries, or -1 when the array cannot be allocated. The caller owns the
// array and releases it with free. Even without a request for the array the walk runs in full,
// including the filling of zero stored sizes.
int pi_resize_collect(scr_record *screen, pi_resize_entry **out, int sort) {
  if (out) *out = nullptr;
  if (!screen) return 0;
  Collected c;
  scr_walk(screen, collect_object, &c);
  // The order by y, then x, is what row_bands relies on; entries at the same position keep their
  // walk order.
  if (sort)
    std::stable_sort(c.entries.begin(), c.entries.end(), [](const pi_resize_entry &a, const pi_resize_entry &b) {
      return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
  const int count = static_cast<int>(c.entries.size());
  if (out) {
    // One spare element means that an empty result still allocates, so callers must free the array
    // for a count of 0 too.
    auto *array = static_cast<pi_resize_entry *>(std::calloc(c.entries.size() + 1, sizeof(pi_resize_entry)));
    if (!array) return -1;
    std::copy(c.entries.begin(), c.entries.end(), array);
    *out = array;
  }
  return count;
}

int pi_screen_has_resizables(scr_record *screen) { return pi_resize_collect(screen, nullptr, 0) > 0 ? 1 : 0; }

// Starts from the form's extent and takes off the room its resizable objects can give up. If the
// extent fails, its code is returned and the outputs are left alone.
int pi_form_min_size(pi_form_rec *form, int *width, int *height) {
  int w = 0, h = 0;
  if (int r = pi_form_extent(form, &w, &h); r != 0) return r;
  pi_resize_entry *entries = nullptr;
  const int count = pi_resize_collect(form->screen, &entries, 1);
  if (count > 0) {
    std::vector<pi_layout_item> items = fw::pi::layout::collect_items(form, pi_screen_laid_out(form->screen) ? 1 : 0, 1);
    for (pi_layout_item &it : items) {
      if (it.kind != PI_LI_BOX && it.kind != PI_LI_CONTAINER) continue;
      pi_box_rec *r = pi_graphic_record(static_cast<obj_box *>(it.object));
      if (!r || r->kind == PI_GK_GRID) continue;
      // A non-grid box counts only with twice its margin from its start, not its full extent;
      // otherwise an object inside a frame would seem to be covered by the whole frame. This
      // changes only the local item list.
      it.axis[0].design_extent = static_cast<int16_t>(2 * std::max<int>(0, r->horiz_margin));
      it.axis[1].design_extent = static_cast<int16_t>(2 * std::max<int>(0, r->vert_margin));
    }
    for (int k = 0; k < count; ++k) {
      pi_resize_entry &e = entries[k];
      const int16_t pos[2] = {e.x, e.y}, size[2] = {e.width, e.height};
      const int16_t resizes[2] = {e.resizes_horizontally, e.resizes_vertically};
      for (int a = 0; a < 2; ++a) {
        if (!resizes[a]) continue;
        long fixed_end = pos[a] + size[a], fixed_start = pos[a];
        // Looks for items that do not resize on this axis but overlap the entry's span on it. The
        // other axis is not compared, so an item above or below counts when widths are examined.
        for (const pi_layout_item &it : items) {
          if (it.object == e.object) continue;
          bool other_resizes = false;
          for (int j = 0; j < count; ++j)
            if (entries[j].object == it.object)
              other_resizes = (a ? entries[j].resizes_vertically : entries[j].resizes_horizontally) != 0;
          if (other_resizes) continue;
          const long s1 = pos[a], e1 = pos[a] + size[a];
          const long s2 = it.axis[a].design_pos, e2 = s2 + it.axis[a].design_extent;
          const long later_start = std::max(s1, s2), earlier_end = std::min(e1, e2);
          if (later_start >= earlier_end) continue;
          fixed_end = std::min(fixed_end, later_start);
          fixed_start = std::max(fixed_start, earlier_end);
        }
        // True only when some fixed item overlapped. An entry from 10 to 110 over fixed items at
        // 20 to 50 and 60 to 90 needs 90 - 20 = 70, and its minimum is raised to that if it was
        // lower.
        if (fixed_end < pos[a] + size[a]) {
          const long need = fixed_start - fixed_end;
          // Raises the minimum in this call's own entries only; pi_resize_objects collects a
          // separate array and keeps the plain limits.
          int16_t &minimum = a ? e.min_height : e.min_width;
          if (need > minimum) minimum = static_cast<int16_t>(std::min<long>(need, 0x7FFF));
        }
      }
    }
    std::vector<Band> bands;
    row_bands(entries, count, bands);
    for (const Band &b : bands) {
      bool all = true;
      int tallest_min = 0;
      for (int k = b.first; k < b.end; ++k) {
        if (entries[k].resizes_horizontally) w -= entries[k].width - entries[k].min_width;
        all = all && entries[k].resizes_vertically;
        tallest_min = std::max<int>(tallest_min, entries[k].min_height);
      }
      // A band can shrink only to its tallest minimum, and only if all its entries resize
      // vertically: height 120 with minimums 40 and 60 gives up 60.
      if (all) h -= entries[b.first].height - tallest_min;
    }
    // An invalid band ends the walk: the bands before it count.
  }
  std::free(entries);
  *width = w;
  *height = h;
  return 0;
}

// Returns 1 when objects were resized, and 0 when there was nothing to do, in design mode, or when
// the bands do not line up. In those cases the form's state flags stay unchanged.
int pi_resize_objects(pi_form_rec *form, int old_height, int old_width, int new_height, int new_width) {
  if (!form || !form->screen || pi_screen_design_mode(form->screen)) return 0;
  pi_resize_entry *entries = nullptr;
  const int count = pi_resize_collect(form->screen, &entries, 1);
  if (count <= 0) {
    std::free(entries);
    return 0;
  }
  int min_w = 0, min_h = 0;
  if (pi_form_min_size(form, &min_w, &min_h) != 0) min_w = min_h = 1;
  pi_geometry_request scroll{form, 0, 0};
  drv(PI_OP_FORM_GET_SCROLL, 0, &scroll);
  const int dw = pi_resize_delta(old_width, new_width, form->requested_width, min_w, scroll.x != 0);
  const int dh = pi_resize_delta(old_height, new_height, form->requested_height, min_h, scroll.y != 0);
  // Distribution runs before any object is touched, so a rejected layout leaves all of them at
  // their old sizes.
  if ((dw == 0 && dh == 0) || pi_resize_distribute(entries, count, dw, dh) != 0) {
    std::free(entries);
    return 0;
  }
  for (int k = 0; k < count; ++k) {
    pi_resize_entry &e = entries[k];
    auto *header = static_cast<obj_header *>(e.object);
    if (header->kind == OBJ_FIELD) {
      if (auto *n = static_cast<pi_field_node *>(pi_node_of(OBJ_FIELD, e.object))) {
        // The stored size is updated along with the current one, because the next collection
        // starts from it.
        n->width = n->stored_width = static_cast<int16_t>(e.new_width);
        n->height = n->stored_height = static_cast<int16_t>(e.new_height);
      }
    } else if (pi_box_rec *r = pi_graphic_record(static_cast<obj_box *>(e.object))) {
      if (r->kind == PI_GK_GRID) {
        r->grid_width = r->stored_grid_width = static_cast<int16_t>(e.new_width);
        r->grid_height = r->stored_grid_height = static_cast<int16_t>(e.new_height);
      } else {
        // The end is inclusive, so x 10 and width 50 give 59. A line is changed only along its
        // length: a vertical one keeps end_x and a horizontal one keeps end_y.
        if (r->kind != PI_GK_VLINE) r->end_x = r->stored_end_x = static_cast<int16_t>(r->x + e.new_width - 1);
        if (r->kind != PI_GK_HLINE) r->end_y = r->stored_end_y = static_cast<int16_t>(r->y + e.new_height - 1);
      }
    }
    // Runs after the records hold the new size, with the rebuild off, whole-length mode on and
    // both axes selected.
    pi_object_resize(e.object, 0, 0, e.new_width, e.new_height, 0, 1, 1, 1);
  }
  std::free(entries);
  form->state &= ~PI_FS_SIZE_AGAIN;
  form->state |= PI_FS_AUTO_RESIZE;
  return 1;
}

// Fills in the new sizes only and leaves the objects alone. Entries must be sorted by y; returns
// -1 before writing anything if a band is uneven.
int pi_resize_distribute(pi_resize_entry *entries, int count, int delta_width, int delta_height) {
  if (!entries || count <= 0) return 0;
  std::vector<Band> bands;
  if (!row_bands(entries, count, bands)) return -1;
  for (int k = 0; k < count; ++k) {
    // Entries that take no share keep this starting value, apart from the final clamp.
    entries[k].new_width = entries[k].width;
    entries[k].new_height = entries[k].height;
  }
  std::vector<int64_t> sizes, mins, maxs, out;
  // Across: each band on its own.
  for (const Band &b : bands) {
    sizes.clear(), mins.clear(), maxs.clear();
    std::vector<int> members;
    for (int k = b.first; k < b.end; ++k) {
      if (!entries[k].resizes_horizontally) continue;
      members.push_back(k);
      sizes.push_back(entries[k].width);
      mins.push_back(entries[k].min_width);
      maxs.push_back(entries[k].max_width);
    }
    if (members.empty()) continue;
    // Each band receives the full width change, since bands lie one below another: with a delta of
    // 30, two bands each grow by up to 30. The height change is instead split between the bands.
    distribute(sizes, mins, maxs, delta_width, out);
    for (size_t m = 0; m < members.size(); ++m) entries[members[m]].new_width = static_cast<int32_t>(out[m]);
  }
  // Down: the bands whose entries all resize vertically share the change.
  std::vector<const Band *> tall;
  sizes.clear(), mins.clear(), maxs.clear();
  for (const Band &b : bands) {
    bool all = true;
    int64_t lo = 0, hi = 0x7FFF;
    for (int k = b.first; k < b.end; ++k) {
      all = all && entries[k].resizes_vertically;
      // The largest minimum and the smallest maximum bound the band, because one height must suit
      // all its entries.
      lo = std::max<int64_t>(lo, entries[k].min_height);
      hi = std::min<int64_t>(hi, entries[k].max_height);
    }
    if (!all) continue;
    tall.push_back(&b);
    sizes.push_back(entries[b.first].height);
    mins.push_back(lo);
    maxs.push_back(hi);
  }
  if (!tall.empty()) {
    distribute(sizes, mins, maxs, delta_height, out);
    for (size_t m = 0; m < tall.size(); ++m)
      for (int k = tall[m]->first; k < tall[m]->end; ++k) entries[k].new_height = static_cast<int32_t>(out[m]);
  }
  for (int k = 0; k < count; ++k) {
    pi_resize_entry &e = entries[k];
    // Rounding in the shares can still pass a limit slightly, so the sizes are clamped once more.
    // std::clamp is undefined when the lower limit is above the upper, so that case returns the
    // upper one. Entries without a size are left out, as they were in the sharing.
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return lo > hi ? hi : std::clamp(v, lo, hi); };
    if (e.width >= 1) e.new_width = clamp(e.new_width, e.min_width, e.max_width);
    if (e.height >= 1) e.new_height = clamp(e.new_height, e.min_height, e.max_height);
  }
  return 0;
}

// Converts a window change on one axis into the change for the objects. A scrolled form starts
// from the plain difference; the final minimum check applies either way.
int pi_resize_delta(int old_size, int new_size, int area, int minimum, int scrolled) {
  int delta = new_size - old_size;
  if (!scrolled) {
    // The window was smaller than the area, so only growth beyond the area counts: old 300, area
    // 400 and new 450 give 50, while new 350 gives 0.
    if (old_size < area) delta = new_size < minimum ? 0 : std::max(0, new_size - area);
    else if (new_size < minimum) delta = minimum - old_size;
  }
  // Keeps the area from falling below the minimum. With old 500, area 400, minimum 320 and new
  // 250, the step above gives -180; 400 - 180 is below 320, so the delta becomes -80.
  if (area + delta < minimum) delta = minimum - area;
  return delta;
}

}
