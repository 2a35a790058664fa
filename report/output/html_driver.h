// The HTML driver ("html"): a report as one HTML document. Each page is a
// table of the page's character cells, preceded by a navigation bar and
// followed, at the end, by a page index; images are written as JPEG files
// and charts as GIF files beside the document. The HTML helpers of the
// bridges (escaping, div tags, charset, temporary names, chart export) are
// reached through the slots of `rwd_html_helper_ops`, filled at start-up.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

extern "C" {

struct rwd_html_helper_ops {
  char *(*escape_text)(char **end, const char *text, int n, int blank);
  void (*div_open)(char *out, int size, const char *style, const char *families, int size_index, int *flags);
  void (*div_close)(char *out, int flags);
  void (*charset_meta)(char *out);  // out holds 96 bytes
  void (*temp_file_name)(char *out, int size, const char *extension);
  int (*export_chart_gif)(const char *chart_file, const char *gif_file, int height, int width, int transparent);
};

// Style bits of the div flag word and the room of a charset meta element,
// as the helpers define them.
enum {
  RWD_HTML_UNDERLINE = 0x20, RWD_HTML_BOLD = 0x80, RWD_HTML_ITALIC = 0x2000, RWD_HTML_META_SIZE = 96
};

// Filled by the bridges; without them the driver cannot open.
extern rwd_html_helper_ops rwd_html_helper_hooks;

// Navigation images: bit 1 << index of rwd_html_data::navigation_used.
enum {
  RWD_HTML_PREV = 0, RWD_HTML_PREV_NONE = 1, RWD_HTML_NEXT = 2, RWD_HTML_TOP = 3, RWD_HTML_TOP_NONE = 4,
  RWD_HTML_INDEX = 5, RWD_HTML_NAV_COUNT = 6
};
extern const char *const rwd_html_nav_files[RWD_HTML_NAV_COUNT];

int rwd_html_driver(int device, int code, void *argument);
// A file created new for writing (binary), never an existing one; none when
// the name is taken or the file cannot be made.
FILE *rwd_html_create_new(const char *path);

}  // extern "C"

// The driver's private data.
struct rwd_html_data {
  int cell_width = 144, cell_height = 240;  // twips
  int left_columns = 0, top_rows = 0;
  int page_columns = 1, page_rows = 0;
  int page_number = 0;
  int column = 0, row = 0, table_rows = 0;
  int row_open = 0;
  int colours = 1;
  int navigation_used = 0;
  int write_error = 0;
  std::vector<std::string> closing;  // written when the cell ends, last first
  FILE *stream = nullptr;
  std::string output_file;
  rwd_html_data *parent = nullptr;   // the document a nested report continues
  int magic = 0;
};
