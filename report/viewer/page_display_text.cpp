// The character page display: a page's texts, line pieces and boxes placed
// on whole character cells of the viewer screen.
#include <algorithm>
#include <cstring>
#include <string>

#include "display/display.h"
#include "executive/screen_open.h"
#include "executive/viewport_follow.h"
#include "executive/window_stack.h"
#include "foundation/inquire.h"
#include "foundation/os/os.h"
#include "report/engine/helpers.h"
#include "report/output/metafile.h"
#include "report/report_state.h"
#include "report/viewer/viewer.h"
#include "report/viewer/viewer_internal.h"
#include "screen/colours.h"
#include "screen/objects.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/texts_boxes.h"

namespace {

// Shows a metafile page in whole character cells, and supplies the screen helpers that the
// graphical display shares. A page request clears the screen, derives cell size, margins and page
// extent from the reader, resizes the screen and plays the records through draw. The margins and
// cell size pass to draw in the shared ViewerState, the page extent in this context, which start
// allocates and end frees. Boxes for images and charts are copied from a template screen opened
// for each copy.
struct TextContext {
  int columns, rows;
};

constexpr uint32_t kAttr = B_WHITE | BLUE;

// The terminal's line-drawing characters (video string 21), with plain
// ones for those it lacks.
char line_char(int index) {
  static const char kPlain[] = "+-+|+++++++";
  const char *chars = sm_pinquire(21);
  if (chars && static_cast<int>(std::strlen(chars)) > index) return chars[index];
  return kPlain[index];
}

int draw(int code, rwd_metafile_record *record, void *data) {
  auto *c = static_cast<TextContext *>(data);
  const fw::report::ViewerState &v = fw::report::state().viewer;
  if (!record || !record->object) return 0;
  const rwd_output_object *o = record->object;
  scr_record *screen = exe_current_screen();
  if (!screen) return 0;
  // A vpos of 720 with cells 240 high and 2 margin rows gives 3 + 2 + 1 = 6. The page request has
  // already ensured a positive cell height.
  const int row = record->vpos / v.text_cell_h + v.top_rows + 1;
  switch (code) {
    case RWM_TEXT: {
      auto *t = static_cast<const rwd_text_data *>(o->class_data);
      if (!t || (t->attributes & RWD_ATTR_HIDDEN)) return 0;
      // x counts hundredths of a cell: 550 with 4 margin cells and no shift gives 4 + 5 + 1 = 10.
      // Text is cut at the page's right edge, so 10 characters at column 75 of 80 keep 5.
      const int col = v.left_cells + o->x / 100 + o->shift + 1;
      if (col >= c->columns) return 0;
      const int length = std::min(o->count, c->columns - col);
      if (length <= 0) return 0;
      std::string text = t->text ? t->text : "";
      if (static_cast<int>(text.size()) > length) text.resize(static_cast<size_t>(length));
      scr_display_text_new(screen, row, col, length, kAttr, text.c_str());
      return 0;
    }
    case RWM_LINE: {
      auto *l = static_cast<const rwd_line_data *>(o->class_data);
      const int col = v.left_cells + o->x / 100 + o->shift + 1;
      if (col >= c->columns) return 0;
      // At least one cell is drawn however short the line: a width of 450 gives 4 cells, 50 gives
      // 1.
      const int cells = std::min(std::max(o->width / 100, 1), c->columns - col);
      const int kind = l ? l->kind : 0;
      std::string text;
      switch (kind) {
        case RWD_LINE_HORIZONTAL: text.assign(static_cast<size_t>(cells), line_char(1)); break;
        case RWD_CORNER_TOP_LEFT: text = line_char(0); break;
        case RWD_CORNER_TOP_RIGHT: text = line_char(2); break;
        case RWD_CORNER_BOTTOM_LEFT: text = line_char(5); break;
        case RWD_CORNER_BOTTOM_RIGHT: text = line_char(7); break;
        default: text = line_char(3); break;
      }
      scr_display_text_new(screen, row, col, static_cast<int>(text.size()), kAttr, text.c_str());
      return 0;
    }
    case RWM_IMAGE:
    case RWM_FILE: {
      if (code == RWM_FILE) {
        // The chart's file is extracted again each time the page plays.
        auto *f = static_cast<const rwd_file_data *>(o->class_data);
        if (f && f->path && *f->path) sm_file_remove(f->path);
      }
      // The box starts one cell further right and down than text at the same position would.
      const int col = v.left_cells + o->x / 100 + o->shift + 2;
      const int top = record->vpos / v.text_cell_h + v.top_rows + 2;
      if (col >= c->columns || top >= c->rows) return 0;
      const int width = std::min(std::max(o->width / 100, 1), c->columns - col);
      const int height = std::min(std::max(o->height / 100, 1), c->rows - top);
      obj_box *copy = fw::report::viewer_template_copy(screen, "box_template");
      if (!copy) return 0;
      const int id = obj_id_of(PROP_SPACE_API, copy);
      sm_prop_set_int(id, PR_END_COLUMN, col + width);
      sm_prop_set_int(id, PR_END_ROW, top + height);
      sm_prop_set_int(id, PR_START_COLUMN, col);
      sm_prop_set_int(id, PR_START_ROW, top);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace

namespace fw::report {

// Compares only the part after the last slash or backslash, so a screen opened with a path is
// recognised too. Case matters.
bool viewer_is_viewer_screen(const scr_record *screen) {
  if (!screen || !screen->name) return false;
  const char *name = screen->name;
  for (const char *p = name; *p; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return std::strcmp(name, "rwview") == 0;
}

// Frees the list heads until none is left, which relies on each free call unlinking its object.
void viewer_clear_page(scr_record *screen) {
  if (!screen) return;
  while (screen->texts) scr_display_text_free(screen->texts);
  while (screen->boxes) scr_box_free(screen->boxes);
}

// The copy belongs to target and so survives closing the template screen. The caller passes target
// because opening the templates changes the current screen.
obj_box *viewer_template_copy(scr_record *target, const char *name) {
  const int own = exe_system_window(1);
  obj_box *copy = nullptr;
  if (sm_r_at_cur("rwviewtp") == 0) {
    scr_record *templates = exe_current_screen();
    if (obj_box *b = templates ? scr_box_by_name(name, templates) : nullptr) copy = scr_box_copy(target, b);
    sm_close_window();
  }
  exe_system_window(own);
  return copy;
}

}  // namespace fw::report

extern "C" int rwv_text_display(int op, rwd_metafile *reader, void **slot) {
  fw::report::ViewerState &v = fw::report::state().viewer;
  switch (op) {
    case RWV_DISPLAY_START: {
      if (scr_record *s = exe_current_screen()) exe_screen_resize(s, 68, 80);
      auto *c = static_cast<TextContext *>(rw_malloc(sizeof(TextContext)));
      if (c) *c = TextContext{80, 68};
      if (slot) *slot = c;
      return 0;
    }
    case RWV_DISPLAY_PAGE: {
      scr_record *s = exe_current_screen();
      fw::report::viewer_clear_page(s);
      auto *c = slot ? static_cast<TextContext *>(*slot) : nullptr;
      if (!c || !s || !reader) return 0;
      v.text_cell_w = rwd_metafile_info(reader, 7);
      v.text_cell_h = rwd_metafile_info(reader, 8);
      // Checked before the divisions below. A page 12240 wide with cells 144 wide has 85 columns,
      // and the screen gets 87, up to a limit of 254.
      if (v.text_cell_w <= 0 || v.text_cell_h <= 0) return 0;
      v.left_cells = rwd_metafile_info(reader, 5) / v.text_cell_w;
      v.top_rows = rwd_metafile_info(reader, 6) / v.text_cell_h;
      c->columns = rwd_metafile_info(reader, 3) / v.text_cell_w;
      c->rows = rwd_metafile_info(reader, 4) / v.text_cell_h;
      exe_screen_resize(s, std::min(c->rows + 2, 254), std::min(c->columns + 2, 254));
      rwd_metafile_play_page(reader, draw, c);
      return 0;
    }
    case RWV_DISPLAY_END:
      if (slot) {
        rw_free(*slot);
        *slot = nullptr;
      }
      return 0;
    default: return 0;
  }
}
