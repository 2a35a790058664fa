// The report viewer's process-wide state: the open file and its pages, the
// viewer window during a run, the remembered viewport, and the state of the
// two page displays.
#pragma once

#include <string>

#include "report/viewer/viewer.h"

struct rwd_metafile;
struct scr_record;
struct obj_box;

namespace fw::report {

struct ViewerState {
  rwv_display_fn display = rwv_gui_display;
  rwd_metafile *reader = nullptr;
  bool has_file = false;  // file_name set
  std::string file_name;
  bool has_temp = false;  // temp_file set
  std::string temp_file;
  int first_page = 1, last_page = 0, page = 0, shown_page = -1;
  int display_mode = 13;  // 13 actual size, 14 fit; 11, 12, 15 only redraw
  std::string suffix;     // "" or "(Running...)"
  void *context = nullptr;  // the page display's slot
  int title_set = 0;
  int closed = 0;
  scr_record *detached = nullptr;
  bool has_saved_message = false;
  std::string saved_message;
  int saved_attribute = 0;
  // The remembered viewport (1-based first line and column).
  int vp_row = 0, vp_col = 0, vp_lines = 0, vp_cols = 0, vp_first_line = 1, vp_first_col = 1;
  bool saved_once = false;
  bool view_read = false;
  void *view[7] = {};  // screen, left, top, width, height, horizontal and vertical offset (pixels)

  // The graphical page display.
  double ppt_x = 1.0 / 15, ppt_y = 1.0 / 15;  // pixels per twip
  double scale_x = 1.0 / 15, scale_y = 1.0 / 15;
  int origin_x = 0, origin_y = 0;
  int cell_w = 8, cell_h = 16;  // pixels
  // The pixel position of a column and line of the current screen (0), or
  // none before start-up fills it (rwv_set_translate_coords).
  rwv_translate_coords_fn translate_coords = nullptr;
  int zoom_mode = 5;            // 4 actual size, 5 fit
  scr_record *templates = nullptr;
  obj_box *chart_template = nullptr, *box_template = nullptr, *hline_template = nullptr,
          *vline_template = nullptr;

  // The character page display.
  int text_cell_w = 144, text_cell_h = 240;  // twips
  int left_cells = 0, top_rows = 0;
};

}  // namespace fw::report
