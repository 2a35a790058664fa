// The HTML driver (see html_driver.h).
#include "report/output/html_driver.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/library/file_search.h"
#include "foundation/os/os.h"
#include "foundation/streams/streams.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/output/device.h"
#include "report/output/drivers.h"
#include "report/output/output_object.h"
#include "report/output/page_setup.h"
#include "report/output/pictures.h"
#include "report/output/pixmap.h"
#include "report/output/webdata.h"

extern "C" {
// Turns the messages of an output device into one HTML document, with pictures and charts in files
// of their own beside it. Opening sets up the rwd_html_data that later messages share, a page
// start begins a table, each draw message fills one cell, and closing adds the index and ends the
// document. Output runs forward only: row and column record how far the table has been written,
// and advance and open_cell fill from there, so objects are expected top to bottom and left to
// right. Document text goes through put, whose error flag silences whatever follows and becomes
// the driver's answer.
rwd_html_helper_ops rwd_html_helper_hooks = {};
// The order is that of RWD_HTML_PREV to RWD_HTML_INDEX: one index picks the file here, the
// alternative text in kNavAlt and the bit in navigation_used.
const char *const rwd_html_nav_files[RWD_HTML_NAV_COUNT] = {"rwwebpgu.gif", "rwwebpui.gif", "rwwebpgd.gif",
                                                           "rwwebtop.gif", "rwwebtpi.gif", "rwwebind.gif"};
}

namespace {

constexpr int kHtmlMagic = 0x48544D4C;  // "HTML"
constexpr int kTextMax = 999;           // characters of a text written at once
constexpr int kFontClass = 5;           // the device class of HTML font names
const char *const kNavAlt[RWD_HTML_NAV_COUNT] = {"Previous", "Previous", "Next", "Top", "Top", "Index"};

// Web properties read from the web data.
enum {
  kLink = 9217, kOnClick = 9221, kOnLoad = 9223, kOnMouseOver = 9224, kOnUnload = 9227, kPrefix = 9228,
  kAttributes = 9229, kSuffix = 9230, kHeadMarkup = 9231, kBodyAttributes = 9232, kImageMap = 9234,
  kLinkAttributes = 9237, kLabel = 303, kBgColorNum = 15, kHeight = 76, kWidth = 77, kHAnchor = 3090,
  kVAnchor = 3091
};

const rwd_html_helper_ops &helpers() { return rwd_html_helper_hooks; }

// Tested once by html_open, so the drawing code can call the slots without checking them; a single
// empty slot is enough to refuse the open.
bool have_helpers() {
  const rwd_html_helper_ops &h = helpers();
  return h.escape_text && h.div_open && h.div_close && h.charset_meta && h.temp_file_name && h.export_chart_gif;
}

// The magic number tells this driver's data from anything else: data without it counts as none, so
// callers need only a null check before they use the result.
rwd_html_data *data_of(rw_handle device, int attribute) {
  void *data = nullptr;
  rwd_device_attr(device, attribute, &data);
  auto *d = static_cast<rwd_html_data *>(data);
  return d && d->magic == kHtmlMagic ? d : nullptr;
}

// An empty property counts as absent, as does missing web data, so callers can decide with one
// null test whether to write an attribute.
const char *web(const rwd_webdata *w, int property) {
  const char *t = w ? rwd_webdata_text(w, property) : nullptr;
  return t && *t ? t : nullptr;
}

// Every piece of output: formatted (into 4,096 bytes when it fits) and
// written; a short write stops all later output.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void put(rwd_html_data *d, const char *format, ...) {
  if (d->write_error || !d->stream) return;
  char buffer[4096];
  va_list args, again;
  va_start(args, format);
  // The first vsnprintf uses up args, so the second pass into the longer buffer needs a copy of
  // its own.
  va_copy(again, args);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  const char *text = buffer;
  // A longer piece (an escaped text of 999 characters grows to several
  // thousand) is written whole: cut, it could end inside an entity.
  std::string longer;
  // n leaves out the terminator: 4,095 characters still fit the buffer, while 4,096 need the
  // string of n + 1 bytes.
  if (n >= static_cast<int>(sizeof buffer)) {
    longer.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(longer.data(), longer.size(), format, again);
    text = longer.data();
  }
  va_end(again);
  if (n < 0) return;
  if (std::fwrite(text, 1, static_cast<size_t>(n), d->stream) != static_cast<size_t>(n)) d->write_error = 1;
}

// The text is passed as an argument because put takes a format: a percent sign in report data
// would otherwise be read as a conversion.
void put_text(rwd_html_data *d, const std::string &text) { put(d, "%s", text.c_str()); }

// An attribute value from data: the markup characters as entities.
std::string attr_escape(const char *text) {
  std::string out;
  for (const char *p = text ? text : ""; *p; ++p) switch (*p) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += *p;
    }
  return out;
}

// A text through the helpers' escaping, at most 999 characters.
std::string text_escape(const char *text, int n, int blank) {
  if (!text) return "";
  const char *t = helpers().escape_text(nullptr, text, std::min(n, kTextMax), blank);
  std::string out = t ? t : "";
  // Control bytes of the data are no characters of a page: shown as "?".
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// Whether an attribute name occurs in an attribute text, outside quoted
// values, ignoring case.
bool names_attribute(const char *attributes, const char *name) {
  // For ALT="no border" the name alt is found, since case is ignored, but border is not:
  // everything up to the matching closing quote is skipped.
  const size_t n = std::strlen(name);
  char quote = 0;
  for (const char *p = attributes; *p; ++p) {
    if (quote) {
      if (*p == quote) quote = 0;
      continue;
    }
    if (*p == '"' || *p == '\'') {
      quote = *p;
      continue;
    }
    bool same = true;
    // p[i] is tested first, so the comparison stops at the terminator and does not read past the
    // end of the attribute text.
    for (size_t i = 0; i < n && same; ++i)
      same = p[i] && std::tolower(static_cast<unsigned char>(p[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return true;
  }
  return false;
}

// An attribute the driver supplies by itself. The flag decides only whether the value stands in
// double quotes; put_attributes escapes it either way.
struct Default {
  const char *name;
  std::string value;
  bool quoted;
};

// The defaults not named by the object's attribute text, then that text.
void put_attributes(rwd_html_data *d, const char *attributes, const std::vector<Default> &defaults) {
  // If the object's text is width=50, a default width is dropped and a default height is still
  // written, so no attribute gets two competing values. The object's own text goes out unchanged,
  // being markup already.
  const char *own = attributes ? attributes : "";
  for (const Default &a : defaults) {
    if (names_attribute(own, a.name)) continue;
    const std::string value = attr_escape(a.value.c_str());
    if (a.quoted)
      put(d, " %s=\"%s\"", a.name, value.c_str());
    else
      put(d, " %s=%s", a.name, value.c_str());
  }
  if (*own) put(d, " %s", own);
}

// The lines go out unescaped, because entities would change the script code. Used for the page,
// right after the body tag, and for each cell, inside it.
void put_scripts(rwd_html_data *d, const rwd_webdata *w) {
  const std::vector<std::string> *lines = w ? rwd_webdata_texts(w) : nullptr;
  if (!lines || lines->empty()) return;
  put(d, "<script type=\"text/javascript\">\n");
  for (const std::string &line : *lines) put(d, "%s\n", line.c_str());
  put(d, "</script>\n");
}

// Besides writing the element, this records the image in navigation_used, from which html_close
// learns which files to copy beside the document.
void put_nav_image(rwd_html_data *d, int index) {
  put(d, "<img alt=\"%s\" src=\"%s\" style=\"border:0\">", kNavAlt[index], rwd_html_nav_files[index]);
  d->navigation_used |= 1 << index;
}

void put_navigation(rwd_html_data *d) {
  // Each page carries the anchor ROPAGE with its number, the target of its neighbours' links and
  // of the page index. Page 1 has nothing before it, so its Previous and Top images are the
  // unlinked variants.
  const int n = d->page_number;
  put(d, "<h3><a name=\"ROPAGE%d\"></a><hr>", n);
  put(d, "<table width=\"100%%\"><tr><td>\n");
  if (n == 1) {
    put_nav_image(d, RWD_HTML_PREV_NONE);
  } else {
    put(d, "<a href=\"#ROPAGE%d\">", n - 1);
    put_nav_image(d, RWD_HTML_PREV);
    put(d, "</a>\n");
  }
  // Written without a condition, since it is not yet known here whether another page follows.
  put(d, "<a href=\"#ROPAGE%d\">", n + 1);
  put_nav_image(d, RWD_HTML_NEXT);
  put(d, "</a>\n");
  if (n == 1) {
    put_nav_image(d, RWD_HTML_TOP_NONE);
  } else {
    put(d, "<a href=\"#ROPAGE1\">");
    put_nav_image(d, RWD_HTML_TOP);
    put(d, "</a>\n");
  }
  put(d, "<a href=\"#ROINDEX\">");
  put_nav_image(d, RWD_HTML_INDEX);
  put(d, "</a></td>\n");
  put(d, "</tr></table><hr></h3>\n");
}

// Clearing table_rows also tells html_close that no table is left to end.
void end_table(rwd_html_data *d) {
  put(d, d->row_open ? "</tr></table>\n" : "</table>\n");
  d->row_open = 0;
  d->table_rows = 0;
  d->column = 0;
}

void advance(rwd_html_data *d, int y) {
  // With rows of 240 twips and top_rows 2, y = 720 gives row 3 + 2 + 1 = 6. A target already
  // reached writes nothing, so an object placed higher than the current row joins that row.
  const int target = y / d->cell_height + d->top_rows + 1;
  if (d->row >= target) return;
  put(d, "\n");
  // Each pass finishes one row. An unfilled rest becomes a single blank cell: at column 30 of 85
  // it spans 55. A row not yet begun is opened first, so skipped lines still take up space.
  for (int r = d->row; r < target; ++r) {
    if (d->column < d->page_columns) {
      if (!d->row_open) {
        put(d, "<tr>");
        d->row_open = 1;
      }
      put(d, "<td colspan=%d>&nbsp;</td>", d->page_columns - d->column);
    }
    if (d->row_open) put(d, "</tr>");
    d->row_open = 0;
    ++d->table_rows;
    d->column = 0;
  }
  put(d, "\n");
  d->row = target;
}

// Written once per document. The title is escaped as data, while the head markup and body
// attributes from the web data are inserted as they stand, since they are markup themselves.
void put_head(rw_handle device, rwd_html_data *d, const rwd_page_setup *setup) {
  const rwd_webdata *page = setup ? setup->webdata : nullptr;
  char meta[RWD_HTML_META_SIZE];
  meta[0] = '\0';
  helpers().charset_meta(meta);
  put(d, "<html>\n<head>\n");
  put(d, "%s", meta);
  const char *title = nullptr;
  rwd_device_attr(device, RWD_A_TITLE, &title);
  const std::string shown = title ? text_escape(title, static_cast<int>(std::strlen(title)), 0)
                                  : std::string("Quorvex Web Report Output");
  const char *head = web(page, kHeadMarkup);
  put(d, "\n<title>%s</title> %s </head>\n", shown.c_str(), head ? head : "");
  put(d, "<body");
  if (const char *on_load = web(page, kOnLoad)) put(d, " onLoad=\"%s\"", attr_escape(on_load).c_str());
  if (const char *on_unload = web(page, kOnUnload)) put(d, " onUnload=\"%s\"", attr_escape(on_unload).c_str());
  const char *body = web(page, kBodyAttributes);
  put(d, " %s>\n", body ? body : "");
  put_scripts(d, page);
}

int start_page(rw_handle device, rwd_html_data *d, const rwd_page_setup *p) {
  // A nested report starts with its parent's page number, so it adds the head only if the parent
  // has not started a page yet.
  if (d->page_number == 0) put_head(device, d, p);
  ++d->page_number;
  d->cell_width = p->cell_width > 0 ? p->cell_width : 144;
  d->cell_height = p->cell_height > 0 ? p->cell_height : 240;
  d->left_columns = std::max(p->left, 0) / d->cell_width;
  d->top_rows = std::max(p->top, 0) / d->cell_height;
  const bool landscape = p->orientation == 1;
  // Landscape swaps the sides before they are divided into cells. At 144 by 240 twips a page of
  // 12240 by 15840 has 85 columns and 66 rows; turned, it has 110 columns and 51 rows.
  const int width = landscape ? p->height : p->width, height = landscape ? p->width : p->height;
  d->page_columns = std::max(1, width / d->cell_width);
  d->page_rows = height / d->cell_height;
  d->column = 0;
  d->row = 0;
  // A page height below one cell gives no rows and no navigation bar; html_close makes the same
  // test before it writes the index.
  if (d->page_rows > 0) put_navigation(d);
  // This first row holds one cell for each column and so fixes the column grid that the colspan
  // values of later cells count in. It is complete in itself, hence row_open 0 and table_rows 1
  // afterwards.
  put(d, "<table cellspacing=0 cellpadding=0>\n<tr>\n");
  for (int i = 0; i < d->page_columns; ++i) put(d, i > 0 && i % 10 == 0 ? "\n<td>&nbsp;</td>" : "<td>&nbsp;</td>");
  put(d, "</tr>\n");
  d->row_open = 0;
  d->table_rows = 1;
  d->column = 0;
  return d->write_error;
}

// Opens the cell of an object at the vertical position y; false when the
// object lies beyond the page's columns (nothing written).
bool open_cell(rwd_html_data *d, const rwd_output_object *o, int y, bool is_text) {
  // Positions are in hundredths of a column: x = 1250 with 5 left columns starts at column 17. The
  // test comes before advance, so a refused object changes no table state, and callers must then
  // not call close_cell.
  int start = o->x / 100 + d->left_columns;
  if (start >= d->page_columns) return false;
  const rwd_webdata *w = o->webdata;
  const char *link = nullptr, *prefix = nullptr, *suffix = nullptr;
  int placement = o->placement, v_anchor = 1;
  if (w && rwd_webdata_has_pairs(w)) {
    // An image map address takes precedence over a plain link. put_image_element looks at the same
    // property to add ismap.
    link = web(w, kImageMap);
    if (!link) link = web(w, kLink);
    prefix = web(w, kPrefix);
    suffix = web(w, kSuffix);
    const char *h = web(w, kHAnchor);
    // The anchor property centres only objects of fixed placement; one that already has another
    // placement keeps it.
    if (placement == RWD_PLACE_FIXED && h && std::atoi(h) == 1) placement = PV_RW_CENTER_CONTENT;
    if (const char *v = web(w, kVAnchor)) v_anchor = std::atoi(v);
  }
  advance(d, y);
  const char *align = nullptr;
  int span = 1;
  const int right_edge = (o->x + o->width) / 100 + d->left_columns;
  switch (placement) {
    case PV_RW_RIGHT_FLOAT:
      // The cell ends where the text ends: its right edge, moved by the
      // floats beside it.
      align = "right";
      // With start 10, shift 2, count 5 and the table at column 4, the span is 17 - 4 = 13, so the
      // cell covers columns 4 to 16. It is never narrower than the text's count.
      span = std::max(start + o->shift + o->count - d->column, o->count);
      start = d->column;
      break;
    case PV_RW_CENTER_CONTENT:
      align = "center";
      span = o->width / 100;
      break;
    case RWD_PLACE_RIGHT_JUSTIFIED:
      align = "right";
      span = right_edge - d->column;
      start = d->column;
      break;
    default:
      start += o->shift;
      span = std::min(o->width / 100, o->count);
      break;
  }
  const int row_span = o->height / 100;
  const char *valign = v_anchor == 0 ? "top" : v_anchor == 2 ? "bottom" : is_text ? "baseline" : nullptr;
  if (!d->row_open) {
    put(d, "<tr>");
    d->row_open = 1;
  }
  // A gap before the object becomes one blank cell. If the table is already past the start, the
  // cell gives up the overlap and keeps its right edge: start 5 and span 8 at column 7 become
  // start 7 and span 6.
  if (d->column < start) {
    put(d, "<td colspan=%d>&nbsp;</td>", start - d->column);
  } else {
    span += start - d->column;
    start = d->column;
  }
  // An overlap or a narrow object can leave zero or less, but the cell still has to take one
  // column.
  span = std::max(span, 1);
  put(d, "<td nowrap");
  if (span > 1) put(d, " colspan=%d", span);
  if (row_span > 1) put(d, " rowspan=%d", row_span);
  if (align) put(d, " align=%s", align);
  if (valign) put(d, " valign=%s", valign);
  put(d, ">");
  d->column = start + span;
  put_scripts(d, w);
  // Closing pieces are pushed in the order their elements open, and close_cell takes them from the
  // end: suffix, link, text style, cell. Anything opened here must push its counterpart at the
  // same point to stay properly nested.
  d->closing.push_back("</td>");
  if (is_text) {
    const auto *t = static_cast<const rwd_text_data *>(o->class_data);
    if (t && ((t->font_name && *t->font_name) || t->font_size > 0 || (t->attributes & 0x3F) || d->colours)) {
      char style[96] = "";
      // The fourth byte of a colour says whether it is set. The semicolon is written only when a
      // text colour came before the background.
      if (d->colours) {
        size_t at = 0;
        if (t->foreground[3])
          at += static_cast<size_t>(std::snprintf(style, sizeof style, "color:#%.02x%.02x%.02x", t->foreground[0],
                                                  t->foreground[1], t->foreground[2]));
        if (t->background[3])
          std::snprintf(style + at, sizeof style - at, "%sbackground-color:#%.02x%.02x%.02x", at ? ";" : "",
                        t->background[0], t->background[1], t->background[2]);
      }
      int flags = 0;
      if ((t->attributes & RWD_ATTR_BOLD) == 0x01) flags |= RWD_HTML_BOLD;
      if ((t->attributes & RWD_ATTR_ITALIC) == 0x04) flags |= RWD_HTML_ITALIC;
      if ((t->attributes & RWD_ATTR_UNDERLINE) == 0x10) flags |= RWD_HTML_UNDERLINE;
      // A size of 240 gives 5900 / 2000 = 2, and 360 gives 5. Small sizes are raised to 1, because
      // 0 is passed when the text has no size of its own.
      const int size_index = t->font_size > 0 ? std::max(1, (t->font_size * 35 - 2500) / 2000) : 0;
      char open[1024] = "", close[16] = "";
      // div_open gets the flags by address and div_close gets the value left there, so the closing
      // tags follow what the opening call settled on.
      helpers().div_open(open, sizeof open, style, t->font_name, size_index, &flags);
      helpers().div_close(close, flags);
      put(d, "%s", open);
      d->closing.push_back(close);
    }
  }
  if (link) {
    put(d, "<a href=\"%s\"", attr_escape(link).c_str());
    if (const char *over = web(w, kOnMouseOver)) put(d, " onMouseOver=\"%s\"", attr_escape(over).c_str());
    if (const char *click = web(w, kOnClick)) put(d, " onClick=\"%s\"", attr_escape(click).c_str());
    put_attributes(d, web(w, kLinkAttributes), {});
    put(d, ">");
    d->closing.push_back("</a>");
  }
  if (prefix) put(d, "%s", prefix);
  if (suffix) d->closing.push_back(suffix);
  return true;
}

// Must follow each open_cell that returned true. It also leaves the closing list empty, without
// which the next cell would write this one's end tags again.
void close_cell(rwd_html_data *d) {
  while (!d->closing.empty()) {
    put_text(d, d->closing.back());
    d->closing.pop_back();
  }
  put(d, "\n");
}

void put_image_element(rwd_html_data *d, const rwd_output_object *o, int y, const char *source, int width,
                       int height) {
  if (!open_cell(d, o, y, false)) return;
  const rwd_webdata *w = o->webdata;
  put(d, "<img src=\"%s\"%s", attr_escape(source).c_str(), web(w, kImageMap) ? " ismap" : "");
  std::vector<Default> defaults;
  // Unknown sizes arrive as 0 and are left out, leaving the browser to use the picture's own. As
  // defaults, all of these give way to the same names in the object's attribute text.
  if (height > 0) defaults.push_back({"height", std::to_string(height), false});
  if (width > 0) defaults.push_back({"width", std::to_string(width), false});
  defaults.push_back({"border", "0", false});
  if (const char *v = web(w, kVAnchor)) {
    const int anchor = std::atoi(v);
    if (anchor == 0 || anchor == 2) defaults.push_back({"align", anchor == 0 ? "top" : "bottom", true});
  }
  const char *label = web(w, kLabel);
  defaults.push_back({"alt", label ? label : "pixmap", true});
  put_attributes(d, web(w, kAttributes), defaults);
  put(d, ">");
  close_cell(d);
}

// The directory part of the output file (with its separator), or "".
std::string directory_of(const std::string &file) {
  const size_t at = file.find_last_of("/\\");
  return at == std::string::npos ? std::string() : file.substr(0, at + 1);
}

const char *base_name(const char *path) {
  const char *slash = std::strrchr(path, '/');
#ifdef _WIN32
  if (const char *back = std::strrchr(path, '\\'); back && (!slash || back > slash)) slash = back;
#endif
  return slash ? slash + 1 : path;
}

// A new side file beside the output with a temporary name: its path and
// the open stream, or none.
FILE *new_side_file(const rwd_html_data *d, const char *extension, std::string *path) {
  // A name that is already taken costs one of 16 tries and never touches the existing file. A
  // helper that supplies no name ends the search at once.
  for (int attempt = 0; attempt < 16; ++attempt) {
    char name[260] = "";
    helpers().temp_file_name(name, sizeof name, extension);
    if (!*name) return nullptr;
    *path = directory_of(d->output_file) + name;
    if (FILE *f = rwd_html_create_new(path->c_str())) return f;
  }
  return nullptr;
}

void draw_image(rwd_html_data *d, const rwd_output_object *o, int y) {
  auto *image = static_cast<rwd_image_data *>(o->class_data);
  if (!image) return;
  // The file is remembered on the image (in the format's image cache), so
  // each image is written once; an image outside a cache gets its own file.
  std::string file = rwd_image_export_name(image) ? rwd_image_export_name(image) : "";
  if (file.empty()) {
    std::string path;
    FILE *f = image->image ? new_side_file(d, "jpg", &path) : nullptr;
    if (f) {
      // Both the encoding and the close must succeed, since buffered data may fail only when it is
      // flushed. Otherwise the partial file is removed and the object is left out of the page.
      const bool ok = rwd_picture_jpeg(image->image, f) == 0;
      const bool closed = std::fclose(f) == 0;
      if (ok && closed)
        file = base_name(path.c_str());
      else
        std::remove(path.c_str());
    } else if (image->name && *image->name) {
      file = image->name;
    }
    if (file.empty()) return;
    // Only the base name is kept for a file made here, so the document refers to it relative to
    // its own place.
    rwd_image_set_export_name(image, file.c_str());
  }
  put_image_element(d, o, y, file.c_str(), image->image ? image->image->width : 0,
                    image->image ? image->image->height : 0);
}

void draw_chart(rwd_html_data *d, const rwd_output_object *o, int y) {
  const auto *f = static_cast<const rwd_file_data *>(o->class_data);
  if (!f || !f->path) return;
  std::string path;
  // Creating the file reserves its name. It is closed again because the chart helper takes a path,
  // not a stream.
  FILE *claim = new_side_file(d, "gif", &path);
  if (!claim) {
    std::remove(f->path);
    return;
  }
  std::fclose(claim);
  const rwd_webdata *w = o->webdata;
  const char *wt = web(w, kWidth), *ht = web(w, kHeight);
  // Without a width or height property, a column counts as 10 pixels and a row as 15, rounded: a
  // chart of 2000 by 1000 becomes 200 by 150.
  const int width = wt ? std::atoi(wt) : (o->width * 10 + 50) / 100;
  const int height = ht ? std::atoi(ht) : (o->height * 15 + 50) / 100;
  const char *bg = web(w, kBgColorNum);
  const int transparent = bg && std::atoi(bg) == 16384 ? 1 : 0;
  const int r = helpers().export_chart_gif(f->path, path.c_str(), height, width, transparent);
  // The chart's source file is used up by drawing it: it is removed whether or not the export
  // worked, as on the earlier exit without a side file.
  std::remove(f->path);
  if (r != 0) {
    std::remove(path.c_str());
    return;
  }
  put_image_element(d, o, y, base_name(path.c_str()), width, height);
}

void draw_line(rw_handle device, rwd_html_data *d, const rwd_output_object *o, int y) {
  const auto *l = static_cast<const rwd_line_data *>(o->class_data);
  if (!l) return;
  // The same row formula as in advance. A line that ends in a part of the table already written is
  // dropped here; open_cell would otherwise push it to the right of the current column.
  const int target = y / d->cell_height + d->top_rows + 1;
  const int right_edge = (o->x + o->width) / 100 + d->left_columns + o->shift;
  if (target < d->row || (target == d->row && right_edge < d->column)) return;
  if (!open_cell(d, o, y, false)) return;
  int attribute = 0;
  switch (l->kind) {
    case RWD_LINE_HORIZONTAL:
      put(d, "<hr");
      put_attributes(d, web(o->webdata, kAttributes), {});
      put(d, ">");
      break;
    case RWD_CORNER_TOP_RIGHT: attribute = 112; break;
    case RWD_CORNER_TOP_LEFT: attribute = 113; break;
    case RWD_CORNER_BOTTOM_RIGHT: attribute = 114; break;
    case RWD_CORNER_BOTTOM_LEFT: attribute = 115; break;
    case RWD_LINE_VERTICAL: case RWD_LINE_VERTICAL_2: case RWD_LINE_VERTICAL_3: attribute = 116; break;
    default: break;
  }
  // Corners and vertical lines are drawn with characters held by the device. The length comes from
  // a second attribute at a fixed distance from the first, and it bounds the output, so the text
  // needs no terminator.
  if (attribute) {
    const char *chars = nullptr;
    rwd_device_attr(device, attribute, &chars);
    const int length = rwd_device_attr(device, attribute + (RWD_A_BOX1_LENGTH - RWD_A_BOX1), nullptr);
    if (chars && length > 0) put(d, "%.*s", length, chars);
  }
  close_cell(d);
}

void draw_text(rwd_html_data *d, const rwd_output_object *o, int y) {
  const auto *t = static_cast<const rwd_text_data *>(o->class_data);
  if (!t || (t->attributes & RWD_ATTR_HIDDEN) || (o->flags & RWD_OBJ_HIDDEN)) return;
  if (!open_cell(d, o, y, true)) return;
  // count is an upper limit, not a promise: a terminator before it ends the text, and a negative
  // count is taken as 0.
  const int n = t->text ? static_cast<int>(strnlen(t->text, static_cast<size_t>(std::max(o->count, 0)))) : 0;
  put_text(d, text_escape(t->text, n, 1));
  close_cell(d);
}

void put_index(rwd_html_data *d) {
  put(d, "<a name=\"ROINDEX\"></a><hr><p>\n");
  put(d, "<table border=0 width=\"100%%\"><tr><td>\n");
  put(d, "<h3><table border=1>\n");
  // The pages stand ten to a row beside the heading cell: 25 pages fill rows of 10, 10 and 5, and
  // the heading spans 25 / 10 + 1 = 3.
  put(d, "<tr><td valign=middle rowspan=%d>Page Index</td>\n", d->page_number / 10 + 1);
  // The heading's row is already open, so page 1 starts no new one. After each tenth page the row
  // is closed, and the flag also keeps the end from closing it twice.
  bool open = true;
  for (int i = 1; i <= d->page_number; ++i) {
    if (!open) put(d, "<tr>");
    open = true;
    put(d, "<td center><a href=\"#ROPAGE%d\">%d</a></td>\n", i, i);
    if (i % 10 == 0) {
      put(d, "</tr>\n");
      open = false;
    }
  }
  put(d, open ? "</tr></table></h3>\n" : "</table></h3>\n");
  put(d, "</td></tr></table><hr>\n");
  for (int i = 0; i < d->page_rows; ++i) put(d, i > 0 && i % 15 == 0 ? "<br>\n" : "<br>");
}

// Copies a navigation image from the engine's files beside the output,
// unless a file of that name is there already.
void copy_navigation_image(const rwd_html_data *d, const char *name) {
  // An image that cannot be opened is skipped without an error; the document then refers to a file
  // that was not supplied.
  cfile *in = cf_open_object(name, -1, CF_MODE_READ);
  if (!in) return;
  const std::string path = directory_of(d->output_file) + name;
  if (FILE *out = rwd_html_create_new(path.c_str())) {
    char buffer[4096];
    bool ok = true;
    for (int n; ok && (n = cf_read(in, buffer, sizeof buffer)) > 0;)
      ok = std::fwrite(buffer, 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
    // The close counts as part of the copy. Removal on failure can hit only a file created here,
    // because an existing one never gets this far.
    if (std::fclose(out) != 0) ok = false;
    if (!ok) std::remove(path.c_str());
  }
  cf_close(in, 0);
}

int html_open(rw_handle device, rwd_driver_context *dc) {
  if (!have_helpers()) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_MEMORY));
    return 1;
  }
  auto *d = new (std::nothrow) rwd_html_data;
  if (!d) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_MEMORY));
    return 1;
  }
  d->colours = rwd_device_attr(device, RWD_A_NO_COLOR, nullptr) == 1 ? 0 : 1;
  if (rwd_html_data *parent = data_of(device, RWD_A_PARENT_DRIVER_DATA)) {
    // A nested report continues its parent's document: its stream, page
    // and table state; it never opens (and so never empties) the file.
    *d = *parent;
    // The copied end tags belong to the parent's open cell. Left in place, the nested report's
    // first close_cell would write them too early.
    d->closing.clear();
    d->parent = parent;
    d->colours = rwd_device_attr(device, RWD_A_NO_COLOR, nullptr) == 1 ? 0 : 1;
    dc->driver_data = d;
    return 0;
  }
  const char *file = nullptr;
  rwd_device_attr(device, RWD_A_OUTPUT_FILE, &file);
  if (!file || !*file) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_HTML_OUTPUT));
    delete d;
    return 1;
  }
  // Only the truncate setting empties the file; otherwise the report is added after what the file
  // already holds.
  d->stream = rt_fopen_nofollow(file, rwd_device_attr(device, RWD_A_TRUNCATE, nullptr) == 1 ? RT_FOPEN_W : RT_FOPEN_A);
  if (!d->stream) {
    rw_set_error_context(RW_SLOT_FILE, file);
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
    delete d;
    return 1;
  }
  std::fseek(d->stream, 0, SEEK_END);
  d->output_file = file;
  d->magic = kHtmlMagic;
  rwd_page_setup *setup = nullptr;
  rwd_device_attr(device, RWD_A_PAGE_SETUP, &setup);
  rwd_page_setup &p = setup ? *setup : dc->page_setup;
  // Negative measures mean unset and are replaced in the setup itself, so its other readers see
  // the new values too. A height of 6000 gives 25 rows of 240 twips.
  if (p.width < 0) p.width = 0;
  if (p.height < 0) p.height = 6000;
  if (p.left < 0) p.left = 0;
  if (p.right < 0) p.right = 0;
  if (p.top < 0) p.top = 0;
  if (p.bottom < 0) p.bottom = 0;
  dc->driver_data = d;
  return 0;
}

int html_close(rw_handle device, rwd_driver_context *dc) {
  rwd_html_data *d = data_of(device, RWD_A_DRIVER_DATA);
  if (dc) dc->driver_data = nullptr;
  if (!d) return 0;
  // The nested report hands its position in the table back, so the parent goes on writing where it
  // stopped. The stream stays open, as it belongs to the outermost report.
  if (rwd_html_data *p = d->parent) {
    p->page_number = d->page_number;
    p->table_rows = d->table_rows;
    p->row = d->row;
    p->column = d->column;
    p->row_open = d->row_open;
    p->navigation_used |= d->navigation_used;
    p->write_error |= d->write_error;
    d->magic = 0;
    delete d;
    return 0;
  }
  // A report that never started a page has no head either, so it gets no closing markup.
  if (d->page_number > 0) {
    if (d->table_rows > 0) end_table(d);  // not ended by an end of page
    // The last page's "Next" points here.
    put(d, "<a name=\"ROPAGE%d\"></a>\n", d->page_number + 1);
    if (d->page_rows > 0) put_index(d);
    put(d, "</body></html>\n");
  }
  // Buffered output may fail only now, so the flush and the close are both checked before the
  // result is settled and the navigation images are copied.
  if (std::fflush(d->stream) != 0 || std::ferror(d->stream)) d->write_error = 1;
  if (std::fclose(d->stream) != 0) d->write_error = 1;
  d->stream = nullptr;
  if (!d->write_error)
    for (int i = 0; i < RWD_HTML_NAV_COUNT; ++i)
      if (d->navigation_used & (1 << i)) copy_navigation_image(d, rwd_html_nav_files[i]);
  const int failed = d->write_error;
  d->magic = 0;
  delete d;
  return failed;
}

}  // namespace

namespace {
int html_message(int device, rwd_html_data *d, int code, void *argument);
}  // namespace

// Opening, closing and the two queries are answered before the data lookup, as they must work
// without driver data. Other messages do nothing until the driver is open.
extern "C" int rwd_html_driver(int device, int code, void *argument) {
  switch (code) {
    case RWD_MSG_OPEN: return argument ? html_open(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_CLOSE: return html_close(device, static_cast<rwd_driver_context *>(argument));
    case RWD_MSG_Q_ALT_LAYOUT:
    case RWD_MSG_Q_IMAGE_FILES: return 1;
    default: break;
  }
  rwd_html_data *d = data_of(device, RWD_A_DRIVER_DATA);
  if (!d) return 0;
  const int r = html_message(device, d, code, argument);
  // The device is told of a failed write only when the message itself answers with an error, so
  // preparing a text does not report it again.
  if (r != 0 && d->write_error) rwd_device_write_failed(device);
  return r;
}

namespace {

int html_message(int device, rwd_html_data *d, int code, void *argument) {
  int v = 0;
  rwd_device_attr(device, RWD_A_VPOS, &v);
  switch (code) {
    case RWD_MSG_END_PAGE:
      // Fills the table down to the device's current vertical position, so blank space at the foot
      // of the page is kept.
      advance(d, v);
      end_table(d);
      return d->write_error;
    case RWD_MSG_START_PAGE:
      return argument ? start_page(device, d, static_cast<const rwd_page_setup *>(argument)) : d->write_error;
    case RWD_MSG_DRAW: {
      if (!argument) return d->write_error;
      const auto *o = static_cast<const rwd_output_object *>(argument);
      // An object's position is relative to the device's vertical position, and the sum is what
      // advance turns into a table row.
      const int y = v + rwd_object_rect(o).y;
      switch (o->flags & RWD_CLASS_MASK) {
        case RWD_CLASS_TEXT: draw_text(d, o, y); break;
        case RWD_CLASS_LINE: draw_line(device, d, o, y); break;
        case RWD_CLASS_IMAGE: draw_image(d, o, y); break;
        case RWD_CLASS_FILE: draw_chart(d, o, y); break;
        default: break;
      }
      return d->write_error;
    }
    case RWD_MSG_PREPARE_TEXT: {
      auto *o = static_cast<rwd_output_object *>(argument);
      auto *t = o ? static_cast<rwd_text_data *>(o->class_data) : nullptr;
      if (t && t->font_name && *t->font_name) rwd_device_resolve_font(device, t, kFontClass);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace
