// The graphical page display: a page's objects placed at exact pixel
// positions through the presentation properties of display texts and of
// copies of the template boxes, at actual size or scaled to fit the window.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "display/chart_render.h"
#include "executive/key_input.h"
#include "executive/screen_open.h"
#include "executive/window_stack.h"
#include "foundation/hooks/presentation.h"
#include "foundation/os/os.h"
#include "foundation/filenames.h"
#include "foundation/memory.h"
#include "report/engine/helpers.h"
#include "report/engine/rw_widgets.h"
#include "report/output/metafile.h"
#include "report/output/pictures.h"
#include "report/report_state.h"
#include "report/viewer/viewer.h"
#include "report/viewer/viewer_internal.h"
#include "screen/colours.h"
#include "screen/edits.h"
#include "screen/fonts.h"
#include "screen/object_ids.h"
#include "screen/objects.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_pi.h"
#include "screen/texts_boxes.h"

namespace {

using fw::report::ViewerState;

// Shows one page of a report metafile as pixel-placed objects on the current screen.
// rwv_gui_display takes the requests: start measures pixels and cells, makes the context and loads
// the template boxes; a page request computes scale and origin and plays the records through draw;
// end releases what start made. Text passes through rwd_place_text, which calls draw_text, while
// lines, images and charts are placed directly. Scale, origin, zoom mode and templates live in the
// shared ViewerState; the context holds temporary files and placement state. Start must come
// first, since without a context no page is played.
constexpr int kCurrentScreen = 0x7ffffffe;

// Allocated with rw_malloc, so no constructor runs and the start request sets both fields.
// placement comes from new and needs delete before the context is freed.
struct GuiContext {
  rw_stack_node *temp_files;
  rwd_placement *placement;
};

// What request 3 of the Windows services measures.
struct SizeQuery {
  const char *text;
  int count;
  int width;  // twips: the estimate in, the measured width out
  int height;
};

ViewerState &viewer() { return fw::report::state().viewer; }

rw_windows_services_fn services() { return fw::report::state().drivers.windows_services; }

// Deletes file after file until the stack is empty. An empty name, pushed for a chart without a
// path, is popped but deletes nothing.
void remove_temp_files(GuiContext *c) {
  while (c && c->temp_files) {
    char name[FN_MAX + 1] = {};
    c->temp_files = rw_stack_pop(c->temp_files, name, sizeof name);
    if (name[0]) sm_file_remove(name);
  }
}

void push_temp_file(GuiContext *c, const char *name) {
  char copy[FN_MAX + 1] = {};
  std::snprintf(copy, sizeof copy, "%s", name ? name : "");
  c->temp_files = rw_stack_push(c->temp_files, copy, sizeof copy);
}

// The zoom without the pixel density: 1 at actual size, 0.5 for a page fitted at half size.
double zoom_x() {
  const ViewerState &v = viewer();
  return v.ppt_x > 0 ? v.scale_x / v.ppt_x : 1;
}
double zoom_y() {
  const ViewerState &v = viewer();
  return v.ppt_y > 0 ? v.scale_y / v.ppt_y : 1;
}

// A font record for a text: name, attributes and size (twips, already zoomed).
int make_font(const char *name, uint32_t attributes, int size) {
  const int font = obj_font_new();
  if (font <= 0) return 0;
  // Size 0 means the font's own size, so the record is mapped first and the size read back: 100
  // becomes 200, and at zoom 0.5 then 100.
  if (size == 0) {
    obj_font_map(font, 1);
    int points = 0;
    obj_font_get_attr(font, FONT_A_SIZE, &points, nullptr);
    size = static_cast<int>((points ? points * 2 : 200) * zoom_y());
  }
  obj_font_set_attr(font, FONT_A_NAME, 0, name ? name : "");
  obj_font_set_attr(font, FONT_A_DEVICE, 0, name ? name : "");
  // The record takes half the incoming size: 240 is stored as 120. The attributes hold two bits
  // per style, so 0x11 gives bold 1, italic 0, underline 1.
  obj_font_set_attr(font, FONT_A_SIZE, size / 2, nullptr);
  obj_font_set_attr(font, FONT_A_BOLD, static_cast<int>(attributes & 3), nullptr);
  obj_font_set_attr(font, FONT_A_ITALIC, static_cast<int>((attributes >> 2) & 3), nullptr);
  obj_font_set_attr(font, FONT_A_UNDERLINE, static_cast<int>((attributes >> 4) & 3), nullptr);
  obj_font_map(font, 1);
  if (pi_notify_hook) pi_notify_hook(PI_N_DRV_FONT_SPEC, font, nullptr);
  return font;
}

int text_id(obj_display_text *t) { return obj_id_of(PROP_SPACE_API, t); }

// Turns pixels into fractional cells: with cells 8 pixels wide, pixel 100 is column 12.5. Both
// cell sizes must be nonzero.
void set_gui_position(int id, int px, int py) {
  const ViewerState &v = viewer();
  sm_prop_set_dbl(id, PR_PI_GUI_START_COLUMN, static_cast<double>(px) / v.cell_w);
  sm_prop_set_dbl(id, PR_PI_GUI_START_ROW, static_cast<double>(py) / v.cell_h);
}

// A colour extension of a text: a named colour, its name added once to the
// colour-name table.
void set_colour(obj_display_text *t, int type, const unsigned char *rgb) {
  // A blank, six hex digits and the final zero make exactly the 8 bytes copied into the record
  // below. The colour 255, 128, 0 is named " ff8000" with the value 255/128/0.
  char name[8];
  std::snprintf(name, sizeof name, " %02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  char value[16];
  std::snprintf(value, sizeof value, "%d/%d/%d", rgb[0], rgb[1], rgb[2]);
  fw::screen::colmap_name_add(name, 0, value);
  uint8_t record[9] = {1};
  std::memcpy(record + 1, name, 8);
  ext_edit_set(&t->ext, type, record, sizeof record);
}

// A text's width in twips before the services measure it: its characters
// at one cell each.
int text_estimate(int count) {
  const ViewerState &v = viewer();
  return v.scale_x > 0 ? static_cast<int>(count * v.cell_w / v.scale_x) : 0;
}

// The extents choose the template: both positive give a box, a width alone a horizontal line, a
// height alone a vertical one. The result is null when no template fits or is loaded, or no screen
// is current, so a caller using the box must check it.
obj_box *place_box(int x, int y, int w, int h, bool image) {
  ViewerState &v = viewer();
  const double sc = static_cast<double>(x) / v.cell_w, sr = static_cast<double>(y) / v.cell_h;
  const double ec = w > 0 ? static_cast<double>(x + w) / v.cell_w : sc;
  const double er = h > 0 ? static_cast<double>(y + h) / v.cell_h : sr;
  obj_box *tmpl = nullptr;
  if (!v.templates) return nullptr;
  if (image && pi_notify_hook) {
    tmpl = v.chart_template;
  } else if (w > 0 && h > 0) {
    tmpl = v.box_template;
  } else if (w > 0) {
    tmpl = v.hline_template;
  } else if (h > 0) {
    tmpl = v.vline_template;
  }
  scr_record *screen = exe_current_screen();
  if (!tmpl || !screen) return nullptr;
  obj_box *copy = scr_box_copy(screen, tmpl);
  if (!copy) return nullptr;
  const int id = obj_id_of(PROP_SPACE_API, copy);
  sm_prop_set_dbl(id, PR_PI_GUI_START_COLUMN, sc);
  sm_prop_set_dbl(id, PR_PI_GUI_START_ROW, sr);
  sm_prop_set_dbl(id, PR_PI_GUI_END_COLUMN, ec);
  sm_prop_set_dbl(id, PR_PI_GUI_END_ROW, er);
  return copy;
}

// Uses the plain density, not the zoomed scale, because in fit mode draw has already zoomed the
// coordinates and the font size; scale_x here would zoom twice.
int draw_text(void *, int x, int y, const rwd_text_data *text) {
  ViewerState &v = viewer();
  scr_record *screen = exe_current_screen();
  if (!text || !screen) return 0;
  const int font = make_font(text->font_name, text->attributes, text->font_size);
  const int px = static_cast<int>(x * v.ppt_x + v.origin_x), py = static_cast<int>(y * v.ppt_y + v.origin_y);
  const char *chars = text->text ? text->text : "";
  const int length = static_cast<int>(std::strlen(chars));
  obj_display_text *t = scr_display_text_new(screen, py / v.cell_h, px / v.cell_w, length > 0 ? length : 1, B_WHITE, chars);
  if (t) {
    set_gui_position(text_id(t), px, py);
    if (text->foreground[3]) set_colour(t, ED_FG_COLOR, text->foreground);
    if (text->background[3]) {
      set_colour(t, ED_BG_COLOR, text->background);
    } else if (!text->foreground[3]) {
      const uint8_t kind2[1] = {2};
      ext_edit_set(&t->ext, ED_BG_COLOR, kind2, sizeof kind2);
    }
    if (font > 0) {
      obj_font_to_edits(font, &t->ext);
      obj_font_update_pi(obj_ref{OBJ_TEXT, t});
    }
    // On driver kind 2 an underline value of 1 is drawn as a line box as wide as the measured
    // text. With py 100, size 240 and 0.0625 pixels per twip it lies at 100 + 15 + 2 = 117.
    if (((text->attributes >> 4) & 3) == 1 && pi_notify_hook && pi_notify_hook(PI_N_DRV_KIND, 0, nullptr) == 2) {
      SizeQuery q{chars, length, text_estimate(length), 0};
      if (services()) services()(3, font, &q);
      const int width = static_cast<int>(q.width * v.ppt_x);
      place_box(px, static_cast<int>(py + text->font_size * v.ppt_y + 2), width, 0, false);
    }
  }
  if (font > 0) obj_font_free(font);
  return 0;
}

// Edges arrive unzoomed, unlike text, so the zoomed scale applies. The zero extent makes place_box
// choose a line template.
int draw_edge(void *, int x, int y, int length, int horizontal) {
  const ViewerState &v = viewer();
  const int px = static_cast<int>(x * v.scale_x + v.origin_x), py = static_cast<int>(y * v.scale_y + v.origin_y);
  if (horizontal) {
    place_box(px, py, static_cast<int>(length * v.scale_x), 0, false);
  } else {
    place_box(px, py, 0, static_cast<int>(length * v.scale_y), false);
  }
  return 0;
}

struct PixelRect {
  int x, y, w, h;
};

PixelRect pixel_rect(const rwd_output_object *o, int vpos) {
  const ViewerState &v = viewer();
  const rwd_rect r = rwd_object_rect(o);
  return {static_cast<int>(r.x * v.scale_x + v.origin_x), static_cast<int>((vpos + r.y) * v.scale_y + v.origin_y),
          static_cast<int>(r.width * v.scale_x), static_cast<int>(r.height * v.scale_y)};
}

void draw_image(GuiContext *c, const rwd_output_object *o, int vpos) {
  ViewerState &v = viewer();
  auto *image = static_cast<rwd_image_data *>(o->class_data);
  scr_record *screen = exe_current_screen();
  if (!screen) return;
  const PixelRect p = pixel_rect(o, vpos);
  const char *name = image && image->name ? image->name : "";
  const int length = static_cast<int>(std::strlen(name));
  obj_display_text *t = scr_display_text_new(screen, p.y / v.cell_h, p.x / v.cell_w, length > 0 ? length : 1, B_WHITE, name);
  if (!t) return;
  const int id = text_id(t);
  set_gui_position(id, p.x, p.y);
  struct {
    PixelRect rect;
    rwd_image_data *image;
  } offer{p, image};
  // The service gets the rectangle and image first; the size is set here only without a service or
  // when it answers 0.
  if (!services() || services()(11, 0, &offer) == 0) {
    sm_prop_set_dbl(id, PR_PI_GUI_HEIGHT, static_cast<double>(p.h) / v.cell_h);
    sm_prop_set_dbl(id, PR_PI_GUI_WIDTH, static_cast<double>(p.w) / v.cell_w);
  }
  const char *base = sm_tmpnam();
  if (!base || !image) return;
  char *bmp = rt_make_file_name(base, nullptr, "bmp", FN_ADD_EXT | FN_REMOVE_EXT);
  if (!bmp) return;
  // Both properties name the bitmap file, so it outlives this call and is recorded for removal at
  // the next page request or at the end, once written successfully.
  if (rwd_picture_bmp(image, bmp) == 0) {
    push_temp_file(c, bmp);
    sm_prop_set_str(id, PR_PI_ACTIVE_PIXMAP, bmp);
    sm_prop_set_str(id, PR_LABEL, bmp);
  }
  sm_ffree(bmp);
}

// The chart's file stays while its page is shown: the display takes it over
// from the reader and removes it when the page is left.
void draw_chart(GuiContext *c, const rwd_output_object *o, int vpos) {
  auto *file = static_cast<rwd_file_data *>(o->class_data);
  // Copied because the reader's string is freed below, before chart_attach_file needs the path.
  const std::string path = file && file->path ? file->path : "";
  push_temp_file(c, path.c_str());
  if (file && file->path) {
    rw_free(file->path);
    file->path = nullptr;
  }
  const PixelRect p = pixel_rect(o, vpos);
  if (obj_box *box = place_box(p.x, p.y, p.w, p.h, true)) chart_attach_file(box, path.c_str(), CHART_FILE_DEVICE);
}

int draw(int code, rwd_metafile_record *record, void *data) {
  auto *c = static_cast<GuiContext *>(data);
  ViewerState &v = viewer();
  if (!record) return 0;
  rwd_output_object *o = record->object;
  switch (code) {
    case RWM_TEXT: {
      if (!o || !o->class_data) return 0;
      auto *t = static_cast<rwd_text_data *>(o->class_data);
      int vpos = record->vpos;
      // Fit mode rewrites the object in place, so measuring and placement both work in zoomed
      // twips. At zoom 0.5 an x of 3000 becomes 1500 and a font size of 240 becomes 120. Zooming
      // the same object again would shrink it twice.
      if (v.zoom_mode == 5) {
        const double zx = zoom_x(), zy = zoom_y();
        o->x = static_cast<int>(o->x * zx);
        o->width = static_cast<int>(o->width * zx);
        o->y = static_cast<int>(o->y * zy);
        o->height = static_cast<int>(o->height * zy);
        o->cell_height = static_cast<int>(o->cell_height * zy);
        vpos = static_cast<int>(vpos * zy);
        t->font_size = static_cast<int>(t->font_size * zy);
      }
      const int font = make_font(t->font_name, t->attributes, t->font_size);
      SizeQuery q{t->text ? t->text : "", o->count, text_estimate(o->count), 0};
      if (services()) services()(3, font, &q);
      rwd_place_text(o, c->placement, vpos, q.width, draw_text, c);
      if (font > 0) obj_font_free(font);
      return 0;
    }
    case RWM_END_LINE: rwd_place_text(nullptr, c->placement, record->vpos, 0, draw_text, c); return 0;
    case RWM_LINE:
      rwd_place_text(nullptr, c->placement, record->vpos, 0, draw_text, c);
      if (o) rwd_object_edges(o, record->vpos, draw_edge, c);
      return 0;
    case RWM_IMAGE:
      if (o) draw_image(c, o, record->vpos);
      return 0;
    case RWM_FILE:
      if (o) draw_chart(c, o, record->vpos);
      return 0;
    default: return 0;
  }
}

// The scale and origin for the page (W x H twips).
void compute_scale(int width, int height) {
  ViewerState &v = viewer();
  v.origin_x = v.origin_y = v.cell_w;
  double factor = 1;
  if (v.zoom_mode == 5 && pi_notify_hook && exe_current_screen()) {
    void *view[7] = {exe_current_screen()};
    // A nonzero answer leads to a flush and one more request, with slot 0 filled again. Slots 3
    // and 4 hold the view size; left at zero, they give an extent of 1.
    if (pi_notify_hook(PI_N_VIEW_SAVE, 0, view) != 0) {
      sm_flush();
      view[0] = exe_current_screen();
      pi_notify_hook(PI_N_VIEW_SAVE, 0, view);
    }
    const int vw = static_cast<int>(reinterpret_cast<intptr_t>(view[3]));
    const int vh = static_cast<int>(reinterpret_cast<intptr_t>(view[4]));
    const int aw = vw > 20 ? vw - 20 : 1, ah = vh > 20 ? vh - 20 : 1;
    const double zx = aw / static_cast<double>(width) / v.ppt_x, zy = ah / static_cast<double>(height) / v.ppt_y;
    if (zx > zy) {
      factor = zy;
      v.origin_x = static_cast<int>(aw - width * v.ppt_x * zy) / 2;
    } else {
      factor = zx;
      v.origin_y = static_cast<int>(ah - height * v.ppt_y * zx) / 2;
    }
  }
  v.scale_x = factor * v.ppt_x;
  v.scale_y = factor * v.ppt_y;
}

// Opens the template screen once, looks up its boxes and detaches its window, so the viewer's
// screen is current again. The box pointers refer into the detached screen and hold only until the
// end request closes it.
void load_templates() {
  ViewerState &v = viewer();
  const int own = exe_system_window(1);
  const int opened = sm_r_at_cur("rwviewtp");
  exe_system_window(own);
  if (opened != 0) return;
  scr_record *s = exe_current_screen();
  if (!s) return;
  v.chart_template = scr_box_by_name("chart_template", s);
  v.box_template = scr_box_by_name("box_template", s);
  v.hline_template = scr_box_by_name("hline_template", s);
  v.vline_template = scr_box_by_name("vline_template", s);
  v.templates = rw_window_detach();
}

}  // namespace

extern "C" {

void rwv_set_translate_coords(rwv_translate_coords_fn translate) { viewer().translate_coords = translate; }
rwv_translate_coords_fn rwv_translate_coords(void) { return viewer().translate_coords; }

// Writes flag to the hidden property of the other windows; start passes 1 and end passes 0. Viewer
// screens are skipped.
void rwv_hide_other_windows(int flag) {
  for (int n = sm_wcount(); n >= 0; --n) {
    scr_record *s = nullptr;
    if (exe_window_by_number(n, &s) < 0 || !s) continue;
    if (fw::report::viewer_is_viewer_screen(s)) continue;
    sm_prop_set_int(obj_id_of(PROP_SPACE_API, s), PR_HIDDEN, flag);
  }
}

int rwv_gui_display(int op, rwd_metafile *reader, void **slot) {
  ViewerState &v = viewer();
  switch (op) {
    case RWV_DISPLAY_START: {
      if (rw_windows_services_fn ws = services()) {
        ws(RW_WS_PX_PER_TWIP_X, 0, &v.ppt_x);
        ws(RW_WS_PX_PER_TWIP_Y, 0, &v.ppt_y);
      }
      v.scale_x = v.ppt_x;
      v.scale_y = v.ppt_y;
      rwv_hide_other_windows(1);
      sm_flush();
      // The cell size in pixels: where column 1, line 1 of the screen lies.
      if (v.translate_coords) {
        int x = 0, y = 0;
        // Only positive sizes are accepted, because the cell size is a divisor throughout the
        // placing code.
        if (v.translate_coords(1, 1, &x, &y) == 0 && x > 0 && y > 0) {
          v.cell_w = x;
          v.cell_h = y;
        }
      }
      auto *c = static_cast<GuiContext *>(rw_malloc(sizeof(GuiContext)));
      if (c) {
        c->temp_files = nullptr;
        c->placement = new rwd_placement;
      }
      if (slot) *slot = c;
      load_templates();
      return 0;
    }
    case RWV_DISPLAY_PAGE: {
      auto *c = slot ? static_cast<GuiContext *>(*slot) : nullptr;
      remove_temp_files(c);
      fw::report::viewer_clear_page(exe_current_screen());
      if (!c || !reader) return 0;
      const int width = rwd_metafile_info(reader, 3), height = rwd_metafile_info(reader, 4);
      const int left = rwd_metafile_info(reader, 5), top = rwd_metafile_info(reader, 6);
      if (width <= 0 || height <= 0) return 0;
      compute_scale(width, height);
      const int wp = static_cast<int>(width * v.scale_x), hp = static_cast<int>(height * v.scale_y);
      // The four lines outline the paper, so they are drawn before the margins move the origin.
      // With origin_x 200, a left margin of 1600 twips and scale 0.03125, the contents start at
      // 200 + 50 = 250.
      place_box(v.origin_x, v.origin_y, wp, 0, false);
      place_box(v.origin_x, v.origin_y + hp, wp, 0, false);
      place_box(v.origin_x, v.origin_y, 0, hp, false);
      place_box(v.origin_x + wp, v.origin_y, 0, hp, false);
      v.origin_x += static_cast<int>(left * v.scale_x);
      v.origin_y += static_cast<int>(top * v.scale_y);
      // Reset before and after playing, so no placement state carries over between pages.
      rwd_placement_init(c->placement);
      rwd_metafile_play_page(reader, draw, c);
      rwd_placement_init(c->placement);
      return 0;
    }
    case RWV_DISPLAY_END: {
      auto *c = slot ? static_cast<GuiContext *>(*slot) : nullptr;
      remove_temp_files(c);
      if (c) delete c->placement;
      rw_free(c);
      if (slot) *slot = nullptr;
      if (rw_windows_services_fn ws = services()) ws(12, 0, nullptr);
      // The window was detached at start and must be attached again before sm_close_window can
      // close it.
      if (v.templates) {
        rw_window_attach(v.templates);
        sm_close_window();
      }
      v.templates = nullptr;
      v.chart_template = v.box_template = v.hline_template = v.vline_template = nullptr;
      rwv_hide_other_windows(0);
      return 0;
    }
    // Only the mode changes here; the next page request applies it through compute_scale.
    case RWV_DISPLAY_ACTUAL: v.zoom_mode = 4; return 0;
    case RWV_DISPLAY_FIT: v.zoom_mode = 5; return 0;
    case RWV_DISPLAY_IS_FIT: return v.zoom_mode == 5 ? 1 : 0;
    default: return 0;
  }
}

}  // extern "C"
