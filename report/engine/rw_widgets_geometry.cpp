// Presentation geometry of report widgets: attributes read as numbers, the
// picture-widget test and the snapping of presentation rows to whole lines
// for character layout.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "report/engine/rw_widgets_internal.h"
#include "report/engine/screen_tree.h"
#include "screen/edits.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_pi.h"

namespace fw::report {

namespace {

// Moves fields, texts and boxes so that distinct fractional rows end on distinct whole lines. The
// snap walks the screen twice: gather collects the rows in ascending order, a running shift is
// worked out for each, and apply writes back the shifted rows with the positions computed from
// them. Both walks must pick objects and attributes by the same tests, because a row skipped by
// the first has no shift in the second.
enum { PA_START_ROW = 16, PA_END_ROW = 37, PA_Y = 42, PA_CELL_H = 45, PA_Y_END = 46 };
constexpr uint32_t kEndRowBits = 0x98;  // boxes, vertical lines and charts have an end row

void set_pi(void *object, int attribute, const char *format, double value) {
  char text[40];
  // The cast must match the format, since snprintf reads an int for "%d" and a double for "%.2f".
  if (format[1] == 'd') std::snprintf(text, sizeof text, format, static_cast<int>(value));
  else std::snprintf(text, sizeof text, format, value);
  ext_pi_set(obj_ext_of(object), attribute, 1, text);
}

struct Rows {
  std::set<double> rows;
  scr_record *screen;
};

bool end_row_box(int kind, void *object) {
  return kind == OBJ_BOX && (static_cast<obj_box *>(object)->bflags & kEndRowBits);
}

int gather(int kind, void *object, void *data) {
  if (kind != OBJ_FIELD && kind != OBJ_TEXT && kind != OBJ_BOX) return 0;
  auto &rows = static_cast<Rows *>(data)->rows;
  if (has_pi(object, PA_START_ROW) && pi_number(object, PA_START_ROW) >= 0) rows.insert(pi_number(object, PA_START_ROW));
  if (end_row_box(kind, object) && has_pi(object, PA_END_ROW) && pi_number(object, PA_END_ROW) >= 0)
    rows.insert(pi_number(object, PA_END_ROW));
  return 0;
}

struct Snap {
  std::map<double, double> shift;  // row -> shift
  int cell_height;
};

// The lookup compares doubles exactly, which works because both walks parse the same attribute
// text. A row that gather left out, such as a negative one, gives -1.
double snapped(const Snap &s, double row) {
  auto it = s.shift.find(row);
  return it == s.shift.end() ? -1 : row + it->second;
}

void move(const Snap &s, void *object, int row_attr, int pos_attr) {
  if (!has_pi(object, row_attr)) return;
  double row = snapped(s, pi_number(object, row_attr));
  set_pi(object, row_attr, "%.2f", row);
  set_pi(object, pos_attr, "%d", s.cell_height * row + 0.5);
}

int apply(int kind, void *object, void *data) {
  if (kind != OBJ_FIELD && kind != OBJ_TEXT && kind != OBJ_BOX) return 0;
  const Snap &s = *static_cast<Snap *>(data);
  move(s, object, PA_START_ROW, PA_Y);
  if (end_row_box(kind, object)) move(s, object, PA_END_ROW, PA_Y_END);
  return 0;
}

}  // namespace

bool has_pi(void *object, int attribute) { return ext_pi_get(obj_ext_of(object), attribute, nullptr) != nullptr; }

double pi_number(void *object, int attribute) {
  const uint8_t *t = ext_pi_get(obj_ext_of(object), attribute, nullptr);
  return t ? std::strtod(reinterpret_cast<const char *>(t), nullptr) : 0;
}

bool in_web() { return sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) > 0; }

// Without a screen only the web test can succeed, as rw_format_wants_image_files answers 0 for
// null.
bool is_picture_widget(scr_record *screen, void *object) {
  const char *pixmap = sm_prop_get_str(obj_id_of(0, object), PR_PI_ACTIVE_PIXMAP);
  if (!pixmap || !*pixmap) return false;
  return in_web() || (screen && screen->wkind != 1) || rw_format_wants_image_files(screen);
}

void snap_rows(scr_record *screen) {
  Rows rows{{}, screen};
  scr_walk(screen, gather, &rows);
  Snap snap;
  snap.cell_height = has_pi(screen, PA_CELL_H) ? static_cast<int>(pi_number(screen, PA_CELL_H)) : 1;
  double s = 0, previous = -2;
  for (double v : rows.rows) {
    double a = v + s;
    double f = a - std::trunc(a);
    s -= f;
    // The old shift cancels out here: the test asks whether the row, now whole, has reached the
    // line of the row before it, and if so moves it one further down. Rows 1, 1.5 and 2 become 1,
    // 2 and 3, with shifts 0, 0.5 and 1.
    if (v - f <= previous) s += 1;
    previous = v;
    snap.shift[v] = s;
  }
  scr_walk(screen, apply, &snap);
  // By now s is the last row's shift, so the screen grows by as many whole lines as its lowest row
  // moved down.
  if (!rows.rows.empty() && s > 0) {
    int id = obj_id_get(0, OBJ_SCREEN, screen);
    sm_prop_set_int(id, PR_PI_GUI_HEIGHT, sm_prop_get_int(id, PR_PI_GUI_HEIGHT) + static_cast<int>(s));
  }
}

}  // namespace fw::report
