// Building the widget collection of a report format screen: fields,
// display texts and boxes gathered as records, boxes cut into drawable
// pieces, clipped against the layout-area separators, converted to
// hundredths of a cell, shifted and continued on presentation screens,
// sorted, and indexed by line.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "executive/window_stack.h"
#include "report/engine/format.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_widgets.h"
#include "report/engine/rw_widgets_internal.h"
#include "report/engine/screen_tree.h"
#include "screen/edits.h"
#include "screen/objects.h"

int (*rw_xml_value_hook)(void *object) = nullptr;

namespace {

using fw::report::has_pi;
using fw::report::pi_number;

// Presentation attributes.
enum {
  PA_WIDTH = 39, PA_HEIGHT = 40, PA_X = 41, PA_Y = 42, PA_SPACING = 43, PA_CELL_W = 44,
  PA_CELL_H = 45, PA_Y_END = 46, PA_X_END = 47
};

// What one build works with: the screen, its working cell size (positions
// count in units of which one cell holds `cw` by `ch`) and the records.
struct Builder {
  scr_record *screen = nullptr;
  bool presentation = false;  // the screen has presentation geometry
  bool xml = false;
  int mode = 0;
  long cw = 100, ch = 100;
  std::vector<rw_widget> records;
  std::vector<long> separators;  // vertical positions, box-list order
  // Layout mode 1 on a character-mode screen: widgets that also have
  // presentation positions are clipped by those, against the separators'
  // presentation positions, in presentation cells of `pch`.
  bool by_presentation = false;
  long pch = 10000;
  std::vector<long> pi_separators;
  std::set<void *> fields;       // fields collected (the walk meets a field at each element)
};

// A presentation position in working units: the attribute's value times 100.
long pi100(void *object, int attribute) { return std::lround(pi_number(object, attribute) * 100); }

void add(Builder &b, int kind, long x, long y, long w, long h, void *object, void *element) {
  rw_widget r{};
  r.kind = kind;
  r.x = static_cast<int>(x);
  r.y = static_cast<int>(y);
  r.width = static_cast<int>(w);
  r.height = static_cast<int>(h);
  r.object = object;
  r.element = element;
  const bool carries_xml = b.xml && (rw_xml_value_hook ? rw_xml_value_hook(object) != 0
                                                      : static_cast<obj_header *>(object)->kind == OBJ_FIELD);
  if (carries_xml) {
    r.marks |= RW_WM_XML;
    if (rw_xml_node_add(object) == 0 && (r.xml = rw_xml_node_of(object))) r.marks |= RW_WM_XML_NODE;
  }
  b.records.push_back(r);
}

int picture_or(Builder &b, void *object, int kind) {
  return fw::report::is_picture_widget(b.screen, object) ? RW_WK_PICTURE : kind;
}

void collect_field(Builder &b, fld_record *f) {
  switch (f->widget_type) {
    case WT_DATA: case WT_LABEL: case WT_TEXT: case WT_MULTILINE: case WT_LIST: case WT_COMBO: break;
    default: return;
  }
  if (!f->elems || f->n_elems == 0 || !b.fields.insert(f).second) return;
  const fld_element &e0 = f->elems[0];
  long x = e0.col * b.cw, y = e0.row * b.ch, w = f->length * b.cw, h = b.ch, spacing = 0;
  bool horizontal = false;
  if (f->n_elems > 1) {
    const fld_element &e1 = f->elems[1];
    horizontal = e0.row == f->elems[f->n_elems - 1].row;
    spacing = horizontal ? (e1.col - e0.col - f->length) * b.cw : (e1.row - e0.row - 1) * b.ch;
  }
  // On a screen with presentation geometry a multi-line text or list box
  // is one widget over all its elements (continued line by line later);
  // on a character screen each element is a line of its own, so that
  // every line prints.
  bool whole = b.presentation && (f->widget_type == WT_MULTILINE || f->widget_type == WT_LIST);
  int records = whole ? 1 : f->n_elems;
  if (whole && !horizontal) h = f->n_elems * b.ch;
  if (b.presentation) {
    if (has_pi(f, PA_X)) x = pi100(f, PA_X);
    if (has_pi(f, PA_Y)) y = pi100(f, PA_Y);
    if (has_pi(f, PA_WIDTH)) w = pi100(f, PA_WIDTH);
    if (has_pi(f, PA_HEIGHT)) h = pi100(f, PA_HEIGHT);
    if (!whole) {
      if (has_pi(f, PA_SPACING)) spacing = pi100(f, PA_SPACING);
      else if (has_pi(f, PA_X)) spacing = 0;
    }
  }
  int kind = picture_or(b, f, RW_WK_FIELD);
  for (int i = 0; i < records; ++i) {
    long dx = horizontal ? i * (w + spacing) : 0, dy = horizontal ? 0 : i * (h + spacing);
    add(b, kind, x + dx, y + dy, w, h, f, &f->elems[i]);
  }
}

void collect_text(Builder &b, obj_display_text *t) {
  long x = t->col * b.cw, y = t->row * b.ch, w = t->length * b.cw, h = b.ch;
  if (b.presentation) {
    if (has_pi(t, PA_X)) x = pi100(t, PA_X);
    if (has_pi(t, PA_Y)) y = pi100(t, PA_Y);
    if (has_pi(t, PA_WIDTH)) w = pi100(t, PA_WIDTH);
    if (has_pi(t, PA_HEIGHT)) h = pi100(t, PA_HEIGHT);
  }
  add(b, picture_or(b, t, RW_WK_TEXT), x, y, w, h, t, t);
}

long cell_floor(long v, long cell) { return static_cast<long>(std::floor(static_cast<double>(v) / cell)) * cell; }

// A box or line cut into the pieces a driver draws: corners and edges
// wherever the shape crosses a cell boundary.
void cut_box(Builder &b, obj_box *box, long x, long y, long w, long h) {
  const long cw = b.cw, ch = b.ch;
  bool is_box = box->bflags & BF_BOX;
  if (!is_box) {
    if (box->bflags & BF_VLINE) w = 0;
    else h = 0;
  }
  long r1 = cell_floor(x, cw) + cw, b1 = cell_floor(y, ch) + ch;
  long l2 = cell_floor(x + w, cw), t2 = cell_floor(y + h, ch);
  if (!is_box && h == 0) {
    bool web = fw::report::in_web();
    if (!web && r1 <= l2) {
      add(b, RW_WK_HLINE, x, y, r1 - x, 0, box, box);
      if (r1 < l2) add(b, RW_WK_HLINE, r1, y, l2 - r1, 0, box, box);
      add(b, RW_WK_HLINE, l2, y, x + w - l2, 0, box, box);
    } else {
      add(b, RW_WK_HLINE, x, y, w, 0, box, box);
    }
    return;
  }
  long top_w = r1 <= l2 ? r1 - x : w, top_h = b1 <= t2 ? b1 - y : h;
  add(b, is_box ? RW_WK_TOP_LEFT : RW_WK_VLINE_TOP, x, y, top_w, top_h, box, box);
  long corner_w = l2 < r1 ? 0 : x + w - l2;
  if (is_box) {
    add(b, RW_WK_TOP_RIGHT, x + w - corner_w, y, corner_w, top_h, box, box);
    if (r1 < l2) add(b, RW_WK_HLINE, r1, y, l2 - r1, 0, box, box);
  }
  long v = t2 < b1 ? 0 : y + h - t2, bottom = y + h - v;
  add(b, is_box ? RW_WK_BOTTOM_LEFT : RW_WK_VLINE_BOTTOM, x, bottom, l2 < r1 ? w : r1 - x, v, box, box);
  if (is_box) {
    add(b, RW_WK_BOTTOM_RIGHT, x + w - corner_w, bottom, corner_w, v, box, box);
    if (r1 < l2) add(b, RW_WK_HLINE, r1, bottom, l2 - r1, v, box, box);
  }
  for (long line = b1; line < t2; line += ch) {
    add(b, RW_WK_SIDE, x, line, 0, ch, box, box);
    if (is_box) add(b, RW_WK_SIDE, x + w, line, 0, ch, box, box);
  }
}

void collect_box(Builder &b, obj_box *box) {
  if (box->bflags & BF_LAYOUT) return;
  long x = box->left * b.cw + b.cw / 2, y = box->top * b.ch + b.ch / 2;
  long x2 = box->right * b.cw + b.cw / 2, y2 = box->bottom * b.ch + b.ch / 2;
  if (b.presentation) {
    if (has_pi(box, PA_X)) x = pi100(box, PA_X);
    if (has_pi(box, PA_Y)) y = pi100(box, PA_Y);
    if (has_pi(box, PA_X_END)) x2 = pi100(box, PA_X_END);
    if (has_pi(box, PA_Y_END)) y2 = pi100(box, PA_Y_END);
  }
  uint32_t kind_bits = box->bflags & BF_KIND_BITS;
  if (kind_bits <= 20) {
    cut_box(b, box, x, y, x2 - x, y2 - y);
  } else if (fw::report::is_picture_widget(b.screen, box)) {
    add(b, RW_WK_PICTURE, x, y, x2 - x, y2 - y, box, box);
  } else if (kind_bits & BF_GRAPH) {
    add(b, RW_WK_CHART, x, y, x2 - x, y2 - y, box, box);
  }
}

int collect_visitor(int kind, void *object, void *data) {
  Builder &b = *static_cast<Builder *>(data);
  if (kind == OBJ_FIELD) collect_field(b, static_cast<fld_record *>(object));
  else if (kind == OBJ_TEXT) collect_text(b, static_cast<obj_display_text *>(object));
  else if (kind == OBJ_BOX) collect_box(b, static_cast<obj_box *>(object));
  return 0;
}

void find_separators(Builder &b) {
  for (obj_box *box = b.screen->boxes; box; box = box->next) {
    if (!(box->bflags & BF_LAYOUT)) continue;
    long pos = box->top * 100L;
    if (b.presentation) pos = has_pi(box, PA_Y) ? pi100(box, PA_Y) : box->top * b.ch;
    b.separators.push_back(pos);
    if (b.by_presentation) b.pi_separators.push_back(has_pi(box, PA_Y) ? pi100(box, PA_Y) : box->top * b.pch);
  }
}

// Cuts a record's span at the separators below its top; false when nothing
// is left of it.
bool clip_span(long &y, long &h, int kind, const std::vector<long> &separators, long cell) {
  for (long sep : separators) {
    if (sep > y + h) break;
    long line_end = cell_floor(sep, cell) + cell;
    if (y < sep) {
      h = sep - y;
    } else if (y < line_end) {
      h -= line_end - y;
      y = line_end;
    }
  }
  return !(h < 0 || (h == 0 && kind != RW_WK_HLINE));
}

// The test by presentation positions of a field or text that has them:
// its vertical position, height and, for a vertical array, the offset of
// the record's occurrence.
bool kept_by_presentation(const Builder &b, const rw_widget &r) {
  const auto kind = static_cast<obj_header *>(r.object)->kind;
  if ((kind != OBJ_FIELD && kind != OBJ_TEXT) || !has_pi(r.object, PA_Y)) return true;
  long y = pi100(r.object, PA_Y);
  long h = has_pi(r.object, PA_HEIGHT) ? pi100(r.object, PA_HEIGHT) : b.pch;
  if (kind == OBJ_FIELD) {
    auto *f = static_cast<fld_record *>(r.object);
    long index = static_cast<fld_element *>(r.element) - f->elems;
    bool horizontal = f->n_elems > 1 && f->elems[0].row == f->elems[f->n_elems - 1].row;
    long spacing = has_pi(f, PA_SPACING) ? pi100(f, PA_SPACING) : 0;
    if (!horizontal) y += index * (h + spacing);
  }
  return clip_span(y, h, r.kind, b.pi_separators, b.pch);
}

// Cuts records at the separators below them; drops what is left empty.
void clip(Builder &b) {
  std::vector<rw_widget> kept;
  for (rw_widget r : b.records) {
    if (b.by_presentation && has_pi(r.object, PA_Y)) {
      if (kept_by_presentation(b, r)) kept.push_back(r);
      continue;
    }
    long y = r.y, h = r.height;
    if (!clip_span(y, h, r.kind, b.separators, b.ch)) continue;
    r.y = static_cast<int>(y);
    r.height = static_cast<int>(h);
    kept.push_back(r);
  }
  b.records.swap(kept);
}

void to_hundredths(Builder &b) {
  for (rw_widget &r : b.records) {
    r.x = static_cast<int>(r.x * 100L / b.cw);
    r.width = static_cast<int>(r.width * 100L / b.cw);
    r.y = static_cast<int>(r.y * 100L / b.ch);
    r.height = static_cast<int>(r.height * 100L / b.ch);
  }
  for (long &sep : b.separators) sep = sep * 100 / b.ch;
}

int floor_div(int v, int d) { return static_cast<int>(std::floor(static_cast<double>(v) / d)); }

void sort_records(std::vector<rw_widget> &records) {
  std::stable_sort(records.begin(), records.end(), [](const rw_widget &a, const rw_widget &c) {
    int la = floor_div(a.y, 100), lc = floor_div(c.y, 100);
    return la != lc ? la < lc : floor_div(a.x, 100) < floor_div(c.x, 100);
  });
}

// Each area's records move up by the fraction of a line at which the
// separator above them sits, so that an area starts on a whole line.
void shift_areas(Builder &b) {
  std::vector<long> seps = b.separators;
  std::sort(seps.begin(), seps.end());
  std::vector<bool> moved(b.records.size(), false);
  long shift = 0;
  for (long sep : seps) {
    for (size_t i = 0; i < b.records.size(); ++i)
      if (!moved[i] && b.records[i].y < sep) {
        b.records[i].y += static_cast<int>(shift);
        moved[i] = true;
      }
    shift = -(sep % 100);
  }
  for (size_t i = 0; i < b.records.size(); ++i)
    if (!moved[i]) b.records[i].y += static_cast<int>(shift);
}

// A record reaching past its line gets a continuation record on every
// further line it covers.
void add_continuations(Builder &b) {
  std::vector<rw_widget> extra;
  for (const rw_widget &r : b.records) {
    long end = static_cast<long>(r.y) + r.height;
    for (long line = floor_div(r.y, 100) + 1; line * 100 < end; ++line) {
      rw_widget c = r;
      c.marks |= RW_WM_CONTINUATION;
      c.y = static_cast<int>(line * 100);
      c.height = static_cast<int>(end - line * 100);
      extra.push_back(c);
    }
  }
  b.records.insert(b.records.end(), extra.begin(), extra.end());
  sort_records(b.records);
}

rw_widget_set *make_set(Builder &b) {
  auto *set = static_cast<rw_widget_set *>(rw_malloc(sizeof(rw_widget_set)));
  if (!set) return nullptr;
  int n = static_cast<int>(b.records.size());
  int lines = std::max(0, floor_div(b.records.back().y, 100) + 1);
  set->widgets = static_cast<rw_widget *>(rw_malloc(sizeof(rw_widget) * n));
  set->first_of_line = static_cast<int *>(rw_malloc(sizeof(int) * (lines ? lines : 1)));
  set->last_of_line = static_cast<int *>(rw_malloc(sizeof(int) * (lines ? lines : 1)));
  if (!set->widgets || !set->first_of_line || !set->last_of_line) {
    rw_widgets_free(set);
    return nullptr;
  }
  set->count = n;
  set->line_count = lines;
  std::copy(b.records.begin(), b.records.end(), set->widgets);
  std::fill(set->first_of_line, set->first_of_line + lines, -1);
  std::fill(set->last_of_line, set->last_of_line + lines, -1);
  for (int i = 0; i < n; ++i) {
    int line = floor_div(set->widgets[i].y, 100);
    if (line < 0 || line >= lines) continue;  // above the first line: reached by no line
    if (set->first_of_line[line] < 0) set->first_of_line[line] = i;
    set->last_of_line[line] = i;
  }
  return set;
}

}  // namespace

extern "C" {

rw_widget_set *rw_widgets_build(int mode, int xml) {
  Builder b;
  b.screen = exe_current_screen();
  if (!b.screen) return nullptr;
  b.presentation = b.screen->wkind != 1;
  b.xml = xml != 0;
  b.mode = mode;
  if (b.presentation) {
    b.cw = (has_pi(b.screen, PA_CELL_W) ? static_cast<long>(pi_number(b.screen, PA_CELL_W)) : 100) * 100;
    b.ch = (has_pi(b.screen, PA_CELL_H) ? static_cast<long>(pi_number(b.screen, PA_CELL_H)) : 100) * 100;
    if (b.cw <= 0) b.cw = 10000;
    if (b.ch <= 0) b.ch = 10000;
    if (mode == 1) fw::report::snap_rows(b.screen);
  } else if (mode == 1) {
    b.by_presentation = true;
    b.pch = (has_pi(b.screen, PA_CELL_H) ? static_cast<long>(pi_number(b.screen, PA_CELL_H)) : 100) * 100;
    if (b.pch <= 0) b.pch = 10000;
  }
  scr_walk(b.screen, collect_visitor, &b);
  find_separators(b);
  clip(b);
  if (b.records.empty()) return nullptr;
  to_hundredths(b);
  sort_records(b.records);
  if (b.presentation && !b.separators.empty()) {
    shift_areas(b);
    add_continuations(b);
  }
  rw_widget_set *set = make_set(b);
  if (set && b.presentation) rw_screen_cell_info(b.screen, nullptr, &set->cell_width, &set->cell_height);
  return set;
}

void rw_widgets_free(rw_widget_set *set) {
  if (!set) return;
  rw_free(set->widgets);
  rw_free(set->first_of_line);
  rw_free(set->last_of_line);
  rw_free(set);
}

int rw_widgets_count(const rw_widget_set *set) { return set ? set->count : 0; }
int rw_widgets_line_count(const rw_widget_set *set) { return set ? set->line_count : 0; }

int rw_widgets_line_first(const rw_widget_set *set, int line) {
  return set && line >= 0 && line < set->line_count ? set->first_of_line[line] : -1;
}

int rw_widgets_line_last(const rw_widget_set *set, int line) {
  return set && line >= 0 && line < set->line_count ? set->last_of_line[line] : -1;
}

int rw_widgets_prev(const rw_widget_set *set, int index) {
  if (!set || index <= 0 || index >= set->count) return -1;
  return floor_div(set->widgets[index - 1].y, 100) == floor_div(set->widgets[index].y, 100) ? index - 1 : -1;
}

int rw_widgets_next(const rw_widget_set *set, int index) {
  if (!set || index < 0 || index + 1 >= set->count) return -1;
  return floor_div(set->widgets[index + 1].y, 100) == floor_div(set->widgets[index].y, 100) ? index + 1 : -1;
}

}  // extern "C"
