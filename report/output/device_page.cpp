// The page state of a device and what it sends for each object and line:
// pages opened and broken, objects drawn, lines justified, placed, cut at the
// right margin, and ended.
#include "report/engine/errors.h"
#include "report/output/device.h"

namespace {

using fw::report::device_of;

// Turns objects and finished lines into driver messages while keeping track of the page. A page is
// opened lazily: a break is only noted, and the next positioning, drawing or line end carries it
// out before anything else. A line is justified in character columns, moved and cut against the
// right margin, drawn object by object, and then ended, which advances the vertical position.
// Object positions and widths are hundredths of a cell, whereas margins, indents and the vertical
// position are twips.
const rwd_page_setup &setup_or_own(const rwd_device *d, const rwd_page_setup *setup) {
  return setup ? *setup : d->context.page_setup;
}

// Opens a page when none is open, ending the one a pending break asked to end.
void ensure_page(rw_handle h, rwd_device *d, const rwd_page_setup &setup) {
  void *arg = const_cast<rwd_page_setup *>(&setup);
  if (d->break_pending) {
    // A break asked for before any page was opened still yields an empty page: start and end are
    // sent, page_count becomes 1, and the page to draw on is started below.
    if (!d->page_open) d->handler(h, RWD_MSG_START_PAGE, arg);
    d->handler(h, RWD_MSG_END_PAGE, arg);
    d->vpos = 0;
    d->page_open = 0;
    ++d->page_count;
    d->status_countdown = 0;
    d->break_pending = 0;
  }
  if (!d->page_open) {
    d->handler(h, RWD_MSG_START_PAGE, arg);
    d->page_open = 1;
  }
}

int draw(rw_handle h, rwd_device *d, rwd_output_object *o) {
  if (!o->class_data || o->count <= 0) return 0;
  const int r = d->handler(h, RWD_MSG_DRAW, o);
  // The line height grows to the lowest edge drawn so far: y 0 and height 100 with cells of 240
  // twips give 240.
  const int bottom = (o->y + o->height) * o->cell_height / 100;
  if (bottom > d->line_height) d->line_height = bottom;
  return r;
}

// A margin that is not set (-1) is none.
int margin(int value) { return value > 0 ? value : 0; }

bool placeable(const rwd_output_object *o) {
  return o->class_data && o->count > 0 && !(o->flags & (RWD_OBJ_SUPPRESSED | RWD_OBJ_HIDDEN));
}

// Shifts of floating and justified objects within the line.
void justify(rwd_output_object *first) {
  rwd_output_object *last = nullptr;
  for (rwd_output_object *o = first; o; o = o->next) {
    switch (o->placement) {
      case PV_RW_LEFT_FLOAT: o->shift = 0; break;
      case PV_RW_CENTER_CONTENT: o->shift = (o->width / 100 - o->count) / 2; break;
      case PV_RW_RIGHT_FLOAT:
      case RWD_PLACE_RIGHT_JUSTIFIED: o->shift = (o->x + o->width + 50) / 100 - o->column - o->count; break;
      default: break;
    }
    last = o;
  }
  int a = 0;
  for (rwd_output_object *o = first; o; o = o->next) {
    if (o->placement == PV_RW_LEFT_FLOAT) {
      // A left float closes up over the free space before it. After a field of width 1000 holding
      // 4 characters, a is 600, so the next left float shifts 6 columns left.
      o->shift -= (a + 50) / 100;
      a += o->width - o->count * 100;
    } else if (o->placement == PV_RW_CENTER_CONTENT) {
      a = 0;
    } else {
      a = o->width - (o->count + o->shift) * 100;
    }
  }
  int b = 0;
  for (rwd_output_object *o = last; o; o = o->prev) {
    if (o->placement == PV_RW_RIGHT_FLOAT) {
      const int former = o->shift;
      // Going backwards, a right float also moves by the shift of what follows: its own 6 plus a
      // neighbour's 3 make 9, which is passed on to the next right float.
      o->shift += b;
      b += former;
    } else if (o->placement == PV_RW_CENTER_CONTENT) {
      b = 0;
    } else {
      b = o->shift;
    }
  }
}

// Moves the line by its justification and cuts what passes the right margin.
void place(rwd_device *d, const rwd_line &line, const rwd_page_setup &p) {
  const bool landscape = p.orientation == SM_RW_LANDSCAPE;
  const int usable = (landscape ? p.height : p.width) - margin(p.left) - margin(p.right);
  const int cell = p.cell_width > 0 ? p.cell_width : 144;
  rwd_output_object *first = nullptr, *last = nullptr;
  for (rwd_output_object *o = line.first; o; o = o->next) {
    if (!placeable(o)) continue;
    if (!first) first = o;
    last = o;
  }
  const int dx = first ? first->x * cell / 100 : 0;
  const int ex = last ? (last->x + last->width) * cell / 100 : 0;
  int g;
  switch (line.justification) {
    case 1:
      // Centres between indent and right margin: usable 9000, no indent and a line from 0 to 3000
      // give 3000. The bound below keeps a wide line from starting left of its indent.
      g = (usable + line.indent - dx - ex) / 2;
      if (g < line.indent - dx) g = line.indent - dx;
      break;
    case 2: g = line.indent - dx; break;
    case 3:
      g = usable - ex;
      if (g < 0) g = 0;
      break;
    default: g = line.indent; break;
  }
  if (g != 0 && first) {
    const int hundredths = g * 100 / cell;
    for (rwd_output_object *o = first; o; o = o->next) {
      o->x += hundredths;
      o->column += hundredths / 100;
    }
  }
  if (ex + g <= usable || !last) return;
  if (!d->overflow_warned) {
    d->overflow_warned = 1;
    rw_raise(RW_CODE(RW_SEV_WARNING, RW_CTX_PAGE, RW_M_TRUNCATING));
  }
  const int limit = usable * 100 / cell;
  for (rwd_output_object *o = last; o; o = o->prev) {
    if (!placeable(o)) continue;
    const int overhang = o->x + o->width - limit;
    // Stopping here relies on the objects being linked from left to right, so those before one
    // that fits are taken to fit too.
    if (overhang <= 0) break;
    // With the limit at 6250, an object at 6000 of width 1000 overhangs by 750, or 7 whole cells,
    // leaving 3 of its 10.
    const int visible = o->width_cells - overhang / 100;
    if (visible <= 0) {
      o->count = 0;
      o->flags |= RWD_OBJ_SUPPRESSED;
    } else if (o->count > visible) {
      o->count = visible;
    }
  }
}

}  // namespace

extern "C" {

void rwd_device_set_position(rw_handle h, int line_height, int vpos, const rwd_page_setup *setup) {
  rwd_device *d = device_of(h);
  if (!d) return;
  // Must come before the assignments, because carrying out a pending break sets vpos to 0.
  ensure_page(h, d, setup_or_own(d, setup));
  d->line_height = line_height;
  d->vpos = vpos;
}

int rwd_device_draw_object(rw_handle h, rwd_output_object *o, const rwd_page_setup *setup) {
  rwd_device *d = device_of(h);
  if (!d || !o) return 0;
  ensure_page(h, d, setup_or_own(d, setup));
  o->column = o->x / 100;
  o->width_cells = o->width / 100;
  const uint32_t cls = o->flags & RWD_CLASS_MASK;
  // A rule narrower than one cell would otherwise get a count of 0 and be dropped by draw.
  if (cls == RWD_CLASS_LINE && o->width_cells < 1) o->width_cells = 1;
  if (cls != RWD_CLASS_TEXT) o->count = o->width_cells;
  return draw(h, d, o);
}

int rwd_device_send(rw_handle h, void *argument, int code) {
  rwd_device *d = device_of(h);
  return d && d->handler ? d->handler(h, code, argument) : 0;
}

int rwd_device_end_line(rw_handle h, rwd_line *line, const rwd_page_setup *setup) {
  rwd_device *d = device_of(h);
  if (!d) return 0;
  const rwd_page_setup &p = setup_or_own(d, setup);
  ensure_page(h, d, p);
  const int extent = p.orientation == SM_RW_LANDSCAPE ? p.width : p.height;
  const int usable = extent - margin(p.top) - margin(p.bottom);
  // Dropped and skipped lines still answer the error level raised so far.
  auto answer = [](int result) {
    if (result != 0) return result;
    const int level = rw_error_level();
    return level >= 1 && level <= 14 ? 1 : 0;
  };
  // Only the top of the line is tested. With 1000 usable and lines of 240, the fifth starts at 960
  // and is printed; the next, at 1200, is dropped.
  if (usable > 0 && d->vpos >= usable) {
    // The page is full: the line is dropped as laid out, but not silently.
    if (!d->truncation_warned) {
      d->truncation_warned = 1;
      rw_raise(RW_CODE(RW_SEV_WARNING, RW_CTX_PAGE, RW_M_TRUNCATING));
    }
    return answer(0);
  }
  int result = 0;
  if (line) {
    // Justifying needs the columns before they are moved and the counts before they are cut, so it
    // precedes place.
    justify(line->first);
    place(d, *line, p);
    rwd_output_object *first = line->first;
    if (first && (first->flags & RWD_OBJ_SKIP_MARKER) && d->countdown > 1) return answer(0);
    for (rwd_output_object *o = first; o && result == 0; o = o->next) {
      // The countdown drops before the object's own test. Armed at 2, the first marker leaves 1
      // and countdown objects still print; the second leaves 0 and they are skipped from that
      // object on.
      if ((o->flags & RWD_OBJ_COUNT_MARKER) && d->countdown > 0) --d->countdown;
      if ((o->flags & RWD_OBJ_SUPPRESSED) || ((o->flags & RWD_OBJ_COUNTDOWN) && d->countdown == 0)) continue;
      result = draw(h, d, o);
    }
  }
  if (result == 0) {
    d->vpos += line ? line->height : p.cell_height;
    result = d->handler(h, RWD_MSG_END_LINE, const_cast<rwd_page_setup *>(&p));
    // Cleared after the message, so the driver can still ask for the height of the line it is
    // ending.
    d->line_height = 0;
  }
  return answer(result);
}

// Sends nothing itself, so repeated calls before the next output make one break, and a break with
// no output after it starts no further page.
int rwd_device_new_page(rw_handle h) {
  rwd_device *d = device_of(h);
  if (!d) return 1;
  d->break_pending = 1;
  d->line_height = 0;
  return 0;
}

void rwd_device_arm_countdown(rw_handle h) {
  if (rwd_device *d = device_of(h)) d->countdown = 2;
}

rwd_output_object *rwd_device_prepare_text(rw_handle h, rwd_output_object *o) {
  rwd_device *d = device_of(h);
  if (d && o && o->class_data && (o->flags & RWD_CLASS_MASK) == RWD_CLASS_TEXT)
    d->handler(h, RWD_MSG_PREPARE_TEXT, o);
  return o;
}

}  // extern "C"
