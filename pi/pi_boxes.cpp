// Box graphics: records, geometry, creation and destruction through the
// driver, update bits and their flush, the core's box notifications.
#include "pi/pi_boxes.h"

#include <cstdio>
#include <string>

#include "display/tab_decks.h"
#include "foundation/hooks/presentation.h"
#include "foundation/memory.h"
#include "pi/pi.h"
#include "pi/pi_colors.h"
#include "pi/pi_display.h"
#include "pi/pi_form.h"
#include "pi/pi_form_window.h"
#include "pi/pi_registry.h"
#include "pi/pi_state.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/objects.h"

namespace {

constexpr int kDefaultBorderStyle = 11;
constexpr int kStyleEdit = 88;
constexpr int kDisplayEdit = 62;
constexpr int kNoRowMargin = 9999;  // the setting's value for "no margin"
// Update bits that pi_graphic_schedule_update refuses with -2 for boxes that are neither
// rectangles nor areas.
constexpr uint32_t kOnlyRectsAndAreas = PI_BU_4 | PI_BU_8 | PI_BU_32;

int drv(int op, int arg, void *data) { return pi_driver_call(op, arg, data); }

int notify(int code, int arg, void *data) {
  pi_notify_fn hook = pi_get_notify_hook();
  return hook ? hook(code, arg, data) : 0;
}

pi_form_rec *form_of_box(obj_box *b) { return b ? pi_form_of(b->screen) : nullptr; }
// The first list holds boxes added while the window is up, waiting for a record; the second holds
// boxes whose record has update bits to flush.
pi_list_cell **added_list(pi_form_rec *f) { return &f->box_lists[0]; }
pi_list_cell **pending_list(pi_form_rec *f) { return &f->box_lists[1]; }
bool may_have_record(const obj_box *b) { return !(b->bflags & BF_NO_WALK); }

// The edit's name is copied by its length, since it need not end in a zero. A missing, empty or
// unknown style name gives the default.
int border_style_of(obj_box *b) {
  int length = 0;
  const uint8_t *data = ext_edit_data(&b->ext, kStyleEdit, &length);
  if (!data || length <= 0) return kDefaultBorderStyle;
  const std::string name(reinterpret_cast<const char *>(data), static_cast<size_t>(length));
  const int code = colmap_style_code(name.c_str());
  return code < 0 ? kDefaultBorderStyle : code;
}

// Replaces the record's display data. Without a display edit the fresh record keeps the values
// pi_display_new gave it.
void parse_display(pi_box_rec *r) {
  pi_display_free(r->display);
  r->display = pi_display_new();
  if (r->display && ext_edit_find(&r->box->ext, kDisplayEdit)) pi_display_parse(r->display, &r->box->ext, r->box);
}

// A value of the display record in driver units, or `fallback` when not given.
int units(pi_box_rec *r, const pi_unit_value &v, int vertical, int fallback) {
  int out = 0;
  return pi_units_to_driver(r->form, nullptr, nullptr, &v, vertical, &out) == 0 ? out : fallback;
}

int16_t s16(int v) { return static_cast<int16_t>(v); }
// -1 stands for "not given", in which case the value just worked out is taken.
int16_t stored(int16_t attribute_value, int value) { return attribute_value != -1 ? attribute_value : s16(value); }

// The pen width of a line: the driver's drawing variant.
int pen_width(pi_box_rec *r) {
  // Zero or a negative answer, which is also what no driver gives, counts as a pen one unit wide.
  pi_box_kind_request q{r, 0};
  const int variant = drv(PI_OP_BOX_KIND, 0, &q);
  return variant > 0 ? variant : 1;
}

void set_attribute(obj_box *b, int attribute, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  ext_pi_set(&b->ext, attribute, 1, text);
}

// A label or box made on a tab card: the card's deck lays itself out again.
void relayout_deck_of(void *object) {
  tab_card *card = tab_card_of_widget(object);
  if (card && card->deck && card->deck->deck) pi_graphic_schedule_update(card->deck->deck, PI_BU_DECK);
}

}  // namespace

extern "C" {

// Expects at most one of these kind bits. With none, with several at once or for a null box the
// answer is a horizontal line.
int pi_graphic_kind(obj_box *b) {
  if (!b) return PI_GK_HLINE;
  switch (b->bflags & (BF_VLINE | BF_BOX | BF_LAYOUT | BF_GRID | BF_GRAPH | BF_DECK)) {
    case BF_VLINE: return PI_GK_VLINE;
    case BF_BOX: return PI_GK_RECT;
    case BF_LAYOUT: return PI_GK_AREA;
    case BF_GRID: return PI_GK_GRID;
    case BF_GRAPH: return PI_GK_CHART;
    case BF_DECK: return PI_GK_DECK;
    default: return PI_GK_HLINE;
  }
}

pi_box_rec *pi_graphic_record(obj_box *b) {
  // The cast from the extension to the whole record relies on head.ext lying at the very start of
  // pi_box_rec.
  return b ? reinterpret_cast<pi_box_rec *>(pi_box_ext_find(b, PI_RECORD_TAG)) : nullptr;
}

// -1 only reads the setting, so it can't be stored as a value.
int pi_box_setting(int value) {
  pi_globals &g = fw::pi::state();
  if (value != -1) g.box_setting = value;
  return g.box_setting;
}

// Boxes that already have a record are passed over, so a repeated call adds only what is absent.
// The count takes in only boxes whose attach op succeeded.
int pi_boxes_create(pi_form_rec *f) {
  if (!f || !f->screen) return 0;
  int made = 0;
  for (obj_box *b = f->screen->boxes; b; b = b->next)
    if (may_have_record(b) && !pi_graphic_record(b) && pi_box_new(f, b) == 0) ++made;
  return made;
}

int pi_boxes_create_windows(pi_form_rec *f) {
  if (!f || !f->screen) return 0;
  // Two passes over the boxes: every rectangle gets its window before the first box of another
  // kind does.
  for (const bool rectangles : {true, false})
    for (obj_box *b = f->screen->boxes; b; b = b->next)
      if (pi_box_rec *r = pi_graphic_record(b); r && (r->kind == PI_GK_RECT) == rectangles) pi_box_create_window(r);
  return 0;
}

// Does nothing until the form has a window. Each box is taken off the list before it is tried, so
// one that fails is not tried again from here.
int pi_boxes_create_added(pi_form_rec *f) {
  if (!f || !(f->state & PI_FS_WINDOW)) return 0;
  int made = 0;
  void *object = nullptr;
  while (pi_list_pop(added_list(f), &object) == 0) {
    // A box may have got its record by another way since it was listed; making a second one would
    // leave two records under the same tag.
    auto *b = static_cast<obj_box *>(object);
    if (!may_have_record(b) || pi_graphic_record(b)) continue;
    if (pi_box_new(f, b) != 0) continue;
    pi_box_create_window(pi_graphic_record(b));
    ++made;
  }
  return made;
}

int pi_box_new(pi_form_rec *f, obj_box *b) {
  // 1.
  auto *r = static_cast<pi_box_rec *>(sm_fmalloc(sizeof(pi_box_rec)));
  if (!r) return -1;
  *r = pi_box_rec{};
  r->head.ext.tag = PI_RECORD_TAG;
  r->box = b;
  r->form = f;
  r->x = r->y = -1;
  r->border_style = static_cast<uint8_t>(border_style_of(b));
  // The kind must be set before the geometry and the attach op, which both depend on it.
  r->kind = static_cast<uint8_t>(pi_graphic_kind(b));
  // From here on pi_graphic_record finds the record, also for calls the driver makes back during
  // the attach op.
  pi_box_ext_add(b, &r->head.ext);
  // 2, 3.
  parse_display(r);
  pi_box_geometry(r);
  // The display data is freed only after this op, so the driver can still read its strings while
  // attaching.
  const int result = drv(PI_OP_BOX_ATTACH, r->kind, r);
  pi_display_free(r->display);
  r->display = nullptr;
  return result;
}

// Fills the record from the display data where a value is given and from the box's cells
// otherwise, in driver units. Needs record, box and form; without one of them the record is left
// as it was. Ends are inclusive.
void pi_box_geometry(pi_box_rec *r) {
  if (!r || !r->box || !r->form) return;
  pi_display_rec none{};
  // A zeroed stored value would count as a given position 0; -1 marks it as absent.
  none.stored_width = none.stored_height = none.stored_x = none.stored_y = none.stored_end_x = none.stored_end_y = -1;
  none.horiz_shrinking = none.vert_shrinking = 'D';
  const pi_display_rec &d = r->display ? *r->display : none;
  const obj_box &b = *r->box;
  const int cw = r->form->cell_width, ch = r->form->cell_height;
  const bool grid = r->kind == PI_GK_GRID;
  // 1.
  r->x = s16(units(r, d.start_column, 0, b.left * cw));
  r->stored_x = stored(d.stored_x, r->x);
  r->y = s16(units(r, d.start_row, 1, b.top * ch));
  r->stored_y = stored(d.stored_y, r->y);
  // 2.
  const bool line = r->kind == PI_GK_HLINE || r->kind == PI_GK_VLINE;
  // Only lines ask the driver for a pen, since only their thickness depends on it.
  const int pen = line ? pen_width(r) : 1;
  if (grid) {
    const int margin = units(r, d.row_margin, 1, -1);
    const int setting = pi_box_setting(-1);
    // The box's own margin wins, zero included. Otherwise the general setting applies, with its
    // "no margin" value turned into 0xFFFF.
    r->row_margin = static_cast<uint16_t>(margin >= 0 ? margin : setting == kNoRowMargin ? 0xFFFF : setting);
  }
  // 3.
  int end = units(r, d.end_column, 0, -2);
  // A vertical line takes its right end from the pen and ignores an end column: x 40 with pen 3
  // ends at 42. For other kinds a given end is exclusive, so 100 becomes 99; without one, right
  // cell 9 with cells 8 wide gives 79. A grid without an end gets -1. The rows below follow the
  // same rules, with the horizontal line as the exception.
  if (r->kind == PI_GK_VLINE) r->end_x = s16(r->x + pen - 1);
  else r->end_x = s16(end != -2 ? end - 1 : grid ? -1 : (b.right + 1) * cw - 1);
  r->stored_end_x = stored(d.stored_end_x, r->end_x);
  end = units(r, d.end_row, 1, -2);
  if (r->kind == PI_GK_HLINE) r->end_y = s16(r->y + pen - 1);
  else r->end_y = s16(end != -2 ? end - 1 : grid ? -1 : (b.bottom + 1) * ch - 1);
  r->stored_end_y = stored(d.stored_end_y, r->end_y);
  // 4.
  r->grid_width = s16(units(r, d.width, 0, 0));
  r->grid_height = s16(units(r, d.height, 1, 0));
  r->stored_grid_width = stored(d.stored_width, r->grid_width);
  r->stored_grid_height = stored(d.stored_height, r->grid_height);
  // 5.
  r->horiz_anchor = d.horiz_anchor;
  r->vert_anchor = d.vert_anchor;
  // Grids and charts never take a container, whatever their display data says. The flag is set or
  // cleared each time, and the record's other flags are kept.
  const bool no_container = (d.flags & PI_DISP_FLAG_4) || grid || r->kind == PI_GK_CHART;
  r->flags = no_container ? (r->flags | PI_BF_NO_CONTAINER) : (r->flags & ~PI_BF_NO_CONTAINER);
  r->horiz_shrinking = static_cast<int16_t>(d.horiz_shrinking ? d.horiz_shrinking : 'D');
  r->vert_shrinking = static_cast<int16_t>(d.vert_shrinking ? d.vert_shrinking : 'D');
  r->min_horiz_space = s16(units(r, d.min_horiz_space, 0, -1));
  r->min_vert_space = s16(units(r, d.min_vert_space, 1, -1));
  r->horiz_margin = s16(units(r, d.region_margin, 0, -1));
  r->vert_margin = s16(units(r, d.vert_region_margin, 1, -1));
  r->resize_horiz = s16(d.flag29);
  r->resize_vert = s16(d.flag30);
  // Without limits of its own a box may shrink to one cell and grow to the largest 16-bit value.
  r->min_width = s16(units(r, d.horiz_min_size, 0, cw));
  r->min_height = s16(units(r, d.vert_min_size, 1, ch));
  r->max_width = s16(units(r, d.horiz_max_size, 0, 0x7FFF));
  r->max_height = s16(units(r, d.vert_max_size, 1, 0x7FFF));
}

// Reads the display edit afresh, so changes to the edits or the cell size take effect. The display
// data is released at the end; only the numbers stay in the record.
void pi_box_refresh_geometry(pi_box_rec *r) {
  if (!r) return;
  parse_display(r);
  pi_box_geometry(r);
  pi_display_free(r->display);
  r->display = nullptr;
}

int pi_box_create_window(pi_box_rec *r) {
  if (!r) return -2;
  // Charts go through pi_chart_create, which also marks them for their first render and starts the
  // chart engine.
  const int result = r->kind == PI_GK_CHART ? pi_chart_create(r) : drv(PI_OP_BOX_CREATE_WINDOW, r->kind, r);
  relayout_deck_of(r->box);
  return result;
}

int pi_box_destroy(pi_box_rec *r, int arg) {
  if (!r) return 0;
  // Both driver ops come first, while the record is whole and still on its box. It leaves the box
  // before its memory is freed, so the box never points at a freed record.
  drv(PI_OP_BOX_DETACH, arg, r);
  drv(PI_OP_BOX_FREED, 0, r);
  pi_color_free(r->colors);
  pi_box_ext_remove(r->box, PI_RECORD_TAG);
  pi_display_free(r->display);
  sm_ffree(r);
  return 0;
}

void pi_boxes_destroy(pi_form_rec *f, int arg) {
  if (!f || !f->screen) return;
  // Destroying a record leaves its box in the screen's list, so the walk can go on from the same
  // box.
  for (obj_box *b = f->screen->boxes; b; b = b->next)
    if (pi_box_rec *r = pi_graphic_record(b)) pi_box_destroy(r, arg);
}

void pi_box_lists_clear(pi_form_rec *f) {
  if (!f) return;
  void *object = nullptr;
  for (pi_list_cell *&list : f->box_lists)
    while (pi_list_pop(&list, &object) == 0) {
    }
}

// Only notes the wanted update and asks for a refresh; the work is done in pi_box_flush. Gives -2
// for a box without a form or a bit that doesn't suit its kind, and 0 when there is nothing to do,
// as for a box without a record.
int pi_graphic_schedule_update(void *data, int bit) {
  auto *b = static_cast<obj_box *>(data);
  // 1.
  pi_form_rec *f = form_of_box(b);
  if (!f) return -2;
  pi_box_rec *r = pi_graphic_record(b);
  if (!r) return 0;
  uint32_t bits = static_cast<uint32_t>(bit);
  // 2.
  if ((bits & kOnlyRectsAndAreas) && r->kind != PI_GK_RECT && r->kind != PI_GK_AREA) return -2;
  // Before the window exists there is no deck to lay out again, and the whole request is dropped,
  // not just this bit.
  if ((bits & PI_BU_DECK) && !(f->state & PI_FS_WINDOW)) return 0;
  // The colours are brought up to date at once. If the box keeps none or none changed, the request
  // ends here.
  if (bits & PI_BU_COLORS) {
    if (!r->colors) return 0;
    int changed = 0;
    if (int e = pi_object_colors_update(&r->colors, OBJ_BOX, b, &changed); e != 0) return e;
    if (!changed) return 0;
  }
  // 3.
  if (r->kind == PI_GK_CHART && (bits & PI_BU_COLORS)) bits = (bits & ~PI_BU_COLORS) | PI_BU_CHART_REBUILD;
  // Chart work that is already pending isn't asked for again: a second rebuild request before the
  // flush leaves no bits and returns without touching the registry. Other bits pass through again.
  bits &= ~(r->pending & (PI_BU_CHART_REBUILD | PI_BU_CHART_DRAW));
  if (!bits) return 0;
  // 4.
  if (!pi_list_find(*pending_list(f), b)) pi_list_push(pending_list(f), b);
  r->pending |= bits;
  // Read here because the flush refreshes only the geometry, not the border style.
  if (bits & PI_BU_STYLE) r->border_style = static_cast<uint8_t>(border_style_of(b));
  return pi_update_registry(f, PI_REG_REFRESH);
}

void pi_box_flush(pi_form_rec *f) {
  if (!f) return;
  void *object = nullptr;
  while (pi_list_pop(pending_list(f), &object) == 0) {
    pi_box_rec *r = pi_graphic_record(static_cast<obj_box *>(object));
    // A box can have lost its record since it was listed.
    if (!r || !r->pending) continue;
    pi_box_refresh_geometry(r);
    // The pending bits are still set during this op, so the driver can ask through
    // pi_graphic_update_pending what changed. They are cleared only after the chart work.
    drv(PI_OP_BOX_LAYOUT, 0, r);
    // A redraw marks the chart and then draws it, so it also covers a pending plain draw.
    if (r->pending & PI_BU_CHART_REBUILD) pi_chart_redraw(r);
    else if (r->pending & PI_BU_CHART_DRAW) pi_chart_draw(r);
    r->pending = 0;
  }
}

int pi_box_prop_changed(pi_box_rec *r, int attribute) {
  if (!r) return 0;
  if (r->kind == PI_GK_CHART && attribute == 4) return 0;
  obj_box *b = r->box;
  // Comes before the switch because the cases below use the new numbers, and those that return 0
  // need nothing more than this.
  pi_box_refresh_geometry(r);
  switch (attribute) {
    case 13: case 14: case 15: case 16: case 37: case 38: {
      struct Target {
        int attribute;
        int16_t pi_box_rec::*value;
      };
      static constexpr Target kTargets[] = {{40, &pi_box_rec::grid_height}, {39, &pi_box_rec::grid_width},
                                            {41, &pi_box_rec::x},           {42, &pi_box_rec::y},
                                            {46, &pi_box_rec::end_y},       {47, &pi_box_rec::end_x}};
      // Maps 13 to 16 onto entries 0 to 3, and 37 and 38 onto 4 and 5. Attribute 15, for example,
      // picks entry 2 and writes x to attribute 41; attribute 38 picks entry 5 and writes end_x to
      // 47.
      const int index = attribute <= 16 ? attribute - 13 : attribute - 37 + 4;
      set_attribute(b, kTargets[index].attribute, r->*kTargets[index].value);
      // The edits have just changed, so the record is worked out once more with the written value
      // in them.
      pi_box_refresh_geometry(r);
      if (r->kind == PI_GK_GRID) pi_graphic_schedule_update(b, PI_BU_GRID);
      return pi_schedule_replace(b->screen);
    }
    case 18: case 19: case 145: case 146:
      return pi_schedule_replace(b->screen);
    case 54: case 55:
      pi_graphic_schedule_update(b, attribute == 54 ? PI_BU_ATTR54 : PI_BU_ATTR55);
      return pi_schedule_positions(b->screen);
    case 58:
      return pi_graphic_schedule_update(b, PI_BU_CHART_REBUILD);
    case 62: case 63: case 64: case 65: case 67: case 157: case 158:
      return 0;
    default:
      return notify(PI_N_BOX_FREE, 1, b);
  }
}

// ---- notifications ----

int pi_n_box_new(void *data) {
  auto *b = static_cast<obj_box *>(data);
  pi_form_rec *f = form_of_box(b);
  if (!f) return -2;
  // Without a window nothing is listed: pi_boxes_create walks all boxes of the screen and will
  // meet this one there.
  if (!(f->state & PI_FS_WINDOW)) return 0;
  if (!pi_list_find(*added_list(f), b)) pi_list_push(added_list(f), b);
  return pi_update_registry(f, PI_REG_REFRESH);
}

int pi_n_box_free(void *data) {
  auto *b = static_cast<obj_box *>(data);
  pi_form_rec *f = form_of_box(b);
  if (!f) return -2;
  if (f->state & PI_FS_WINDOW) pi_box_destroy(pi_graphic_record(b), 0);
  // Done whether or not there is a window: a box left in a list would be popped later, after it is
  // gone.
  for (pi_list_cell *&list : f->box_lists) pi_list_remove(&list, b);
  return 0;
}

}
