// Placing the texts of a line for the graphical drivers. Texts are placed
// left to right; a right float waits until the line ends and then moves
// right into the room the texts to its right left free, unless a text drawn
// in its band stops it.
#include <algorithm>

#include "report/output/output_object.h"

namespace {

bool in_range(int v, int top, int height) { return v >= top && v <= top + height; }

// The smallest offset of the regions holding the rectangle's top or bottom;
// 0 when there is none or it is negative.
int region_offset(const rwd_placement &p, const rwd_rect &r) {
  bool found = false;
  int smallest = 0;
  for (const rwd_region &g : p.regions) {
    if (!in_range(r.y, g.top, g.height) && !in_range(r.y + r.height, g.top, g.height)) continue;
    if (!found || g.offset < smallest) smallest = g.offset;
    found = true;
  }
  return found && smallest > 0 ? smallest : 0;
}

// The band of the rectangle gets the value: regions lying wholly inside it
// go, a new one is put first.
void set_band(rwd_placement &p, const rwd_rect &r, int value) {
  const int top = r.y, bottom = r.y + r.height;
  p.regions.erase(std::remove_if(p.regions.begin(), p.regions.end(),
                                 [&](const rwd_region &g) {
                                   return g.top >= top && g.top <= bottom && g.top + g.height >= top &&
                                          g.top + g.height <= bottom;
                                 }),
                  p.regions.end());
  p.regions.insert(p.regions.begin(), rwd_region{r.y, value, r.height});
}

// Draws the deferred texts, last placed first.
int finish_line(rwd_placement &p, int line_top, rwd_text_fn draw, void *context) {
  int result = 0;
  p.regions.clear();
  while (!p.deferred.empty()) {
    rwd_deferred d = std::move(p.deferred.back());
    p.deferred.pop_back();
    if (d.drawn) {
      set_band(p, d.rect, 0);
      continue;
    }
    const int b = region_offset(p, d.rect);
    if (!(d.attributes & RWD_ATTR_HIDDEN) && draw) {
      rwd_text_data t{};
      t.text = d.text.data();
      t.font_name = d.font_name.data();
      t.attributes = d.attributes;
      t.font_size = d.font_size;
      result = draw(context, d.x + b, line_top + d.y, &t);
    }
    set_band(p, d.rect, b + d.free_space);
  }
  p.regions.clear();
  return result;
}

}  // namespace

extern "C" {

void rwd_placement_init(rwd_placement *placement) {
  if (!placement) return;
  placement->deferred.clear();
  placement->regions.clear();
}

int rwd_place_text(rwd_output_object *object, rwd_placement *placement, int line_top, int text_width,
                   rwd_text_fn text, void *context) {
  if (!placement) return 0;
  if (!object) return finish_line(*placement, line_top, text, context);
  auto *data = static_cast<rwd_text_data *>(object->class_data);
  if ((object->flags & RWD_CLASS_MASK) != RWD_CLASS_TEXT || (object->flags & RWD_OBJ_HIDDEN) || !data) return 0;
  rwd_placement &p = *placement;
  const rwd_rect r = rwd_object_rect(object);
  int x = r.x;
  int f = (data->attributes & RWD_ATTR_PLACED) ? 0 : r.width - text_width;
  const int offset = region_offset(p, r);
  switch (object->placement) {
    case PV_RW_LEFT_FLOAT:
      x -= offset;
      set_band(p, r, offset + f);
      f = 0;
      break;
    case PV_RW_CENTER_CONTENT:
      x += f / 2;
      set_band(p, r, 0);
      f = 0;
      break;
    case PV_RW_RIGHT_FLOAT:
    case RWD_PLACE_RIGHT_JUSTIFIED:
      x += f;
      set_band(p, r, 0);
      break;
    default:
      x += object->shift * object->cell_width;
      set_band(p, r, f);
      f = 0;
      break;
  }
  int result = 0;
  rwd_deferred d{r, data->attributes, false, 0, 0, 0, {}, {}, 0};
  if (object->placement != PV_RW_RIGHT_FLOAT) {
    if (!(data->attributes & RWD_ATTR_HIDDEN) && text) result = text(context, x, line_top + r.y, data);
    d.drawn = true;
  } else {
    d.free_space = f;
    d.x = x;
    d.y = r.y;
    d.text = data->text ? data->text : "";
    d.font_name = data->font_name ? data->font_name : "";
    d.font_size = data->font_size;
  }
  p.deferred.push_back(std::move(d));
  return result;
}

}  // extern "C"
