// The PDF driver (see pdf_driver.h).
#include "report/output/pdf_driver.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "foundation/filenames.h"
#include "foundation/library/file_search.h"
#include "foundation/os/os.h"
#include "foundation/setup.h"
#include "foundation/streams/streams.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/output/pictures.h"
#include "report/output/spool.h"
#include "report/output/webdata.h"
#include "screen/fonts.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"
#include "screen/properties/props_app.h"

namespace {

// Drives a PDF library through one entry function and one parameter block: each operation fills
// fields of the block, names an operation code and reads results back from the same block. Opening
// creates a document, or borrows the one of a parent device; texts are prepared first, which
// resolves and caches their fonts, and drawn afterwards. Fonts, font files and images sit in lists
// on the context and pass between parent and child. Closing the outermost device reports font
// trouble, copies the document to the output stream and raises the first library error.
constexpr int kPdfMagic = 0x50444643;  // "PDFC"
constexpr int kPdfClass = 4;           // the device class of PDF font files
constexpr int kPsClass = 2;            // the PostScript font names
constexpr size_t kCopyPart = 32768;

// Process-wide: the library's entry once found, and the count of font names
// configured for the PDF class (taken at each document's first font).
rw_pdf_hook_fn g_hook = nullptr;
int g_class4_fonts = 0;

// Without a library the answer is -1, which callers that test the result take as failure. Since
// operations share the block, inputs must be set before the call and results read before another
// call overwrites them.
int call(rwd_pdf_context *c, int op) { return g_hook ? g_hook(&c->block, op) : -1; }

int attr_int(rw_handle device, int id) {
  int v = 0;
  rwd_device_attr(device, id, &v);
  return v;
}

const char *attr_text(rw_handle device, int id) {
  const char *v = nullptr;
  rwd_device_attr(device, id, &v);
  return v;
}

// Driver data without the right mark yields null, so messages for such a device are refused or
// ignored instead of working on a foreign record.
rwd_pdf_context *context_of(rw_handle device) {
  void *data = nullptr;
  rwd_device_attr(device, RWD_A_DRIVER_DATA, &data);
  auto *c = static_cast<rwd_pdf_context *>(data);
  return c && c->magic == kPdfMagic ? c : nullptr;
}

// Two nulls count as equal, which is how a request without a font name finds its earlier entry in
// the font list.
bool same_text(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Frees the records and their strings; the library's font and image handles inside them are not
// released here. When the document closes, the two font lists have already been emptied by the
// reporting functions, so the images remain.
void free_lists(rwd_pdf_context *c) {
  for (rwd_pdf_font *f = c->fonts; f;) {
    rwd_pdf_font *next = f->next;
    rw_free(f->requested_name);
    rw_free(f->resolved_name);
    rw_free(f);
    f = next;
  }
  for (rwd_pdf_font_file *f = c->font_files; f;) {
    rwd_pdf_font_file *next = f->next;
    rw_free(f->name);
    rw_free(f->path);
    rw_free(f->font_name);
    rw_free(f);
    f = next;
  }
  for (rwd_pdf_image *i = c->images; i;) {
    rwd_pdf_image *next = i->next;
    rw_free(i->name);
    rw_free(i);
    i = next;
  }
  c->fonts = nullptr;
  c->font_files = nullptr;
  c->images = nullptr;
}

// Lists and stream are left alone because a child context shares them with its parent.
void free_context(rwd_pdf_context *c) {
  if (!c) return;
  rw_free(c->spool_name);
  c->magic = 0;
  rw_free(c);
}

void set_handler(rwd_pdf_context *c, rwd_pdf_error_fn handler) {
  // Handler and user data are set together, since both error callbacks cast the user data back to
  // a context.
  c->block.error_handler = handler;
  c->block.user_data = c;
  call(c, RWD_PDF_SET_HANDLER);
}

// ---- Fonts ---------------------------------------------------------------

const char *const kFontKinds[] = {"ttf", "afm", "pfa", "pfb"};
// Runs parallel to kFontKinds. The number picks the branch in rwd_pdf_font_file_load: 0 a TrueType
// file, 1 Type 1 metrics, 2 a Type 1 outline.
const int kFontKindOf[] = {0, 1, 2, 2};

// The kind of an extension (searched from the last row), or -1.
int font_kind(const char *extension) {
  for (int i = 3; i >= 0; --i)
    if (rt_name_compare(extension, kFontKinds[i]) == 0) return kFontKindOf[i];
  return -1;
}

// The file found along the search path: its full name (rw_free), or none.
char *find_file(const char *name) {
  // The file is opened just to learn the full name under which it was found, and closed again once
  // that name is copied. If no name comes back, the given one is used.
  cfile *s = cf_find_on_path(name, -1, CF_MODE_READ);
  if (!s) return nullptr;
  char found[CF_NAME_MAX + 1] = "";
  const char *opened = cf_name(s, 0, found);
  char *copy = rw_strndup(opened && *opened ? opened : name, -1);
  cf_close(s, 0);
  return copy;
}

bool can_open(const char *path) {
  cfile *s = cf_open_disk(path, CF_MODE_READ);
  if (!s) return false;
  cf_close(s, 0);
  return true;
}

// Frees the font it is handed and counts nothing itself; the number wanted is the result of the
// enumeration, kept in g_class4_fonts.
int count_font_name(int font, int) {
  obj_font_free(font);
  return 0;
}

// Raises one message for each file that gave no font name and frees the list as it goes. An error
// of 0 means this driver gave up before asking the library, and the reason code tells why;
// otherwise the library's number is translated.
void report_font_files(rwd_pdf_context *c) {
  for (rwd_pdf_font_file *f = c->font_files; f;) {
    rwd_pdf_font_file *next = f->next;
    if (!f->font_name) {
      char text[64];
      const char *why = text;
      if (f->error == 0) {
        static const char *const reasons[] = {"Unexpected libharu error 0", "Cannot open file", "No file extension",
                                              "File extension not ttf, pfa, pfb or afm",
                                              "Matching .afm file not found", "Matching .pfa/.pbb file not found"};
        // The reason code is the index, so the order of the texts has to follow the codes; a value
        // outside the table falls back to the first text.
        why = f->reason >= 0 && f->reason <= 5 ? reasons[f->reason] : reasons[0];
      } else {
        switch (f->error) {
          case 4117: why = "Insufficient memory available"; break;
          case 4123: case 4127: case 4146: why = "Invalid .afm file format"; break;
          case 4189: why = "TrueType font forbids glyph embedding"; break;
          case 4190: case 4191: case 4192: why = "Invalid TrueType font format"; break;
          case 4196: why = "Invalid .pfa/pfb file format"; break;
          default: std::snprintf(text, sizeof text, "Unexpected libharu error %u", f->error); break;
        }
      }
      rw_set_error_context(RW_SLOT_EXTRA, why);
      rw_set_error_context(RW_SLOT_FILE, f->path ? f->path : f->name);
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_FONT_LOAD));
    }
    rw_free(f->name);
    rw_free(f->path);
    rw_free(f->font_name);
    rw_free(f);
    f = next;
  }
  c->font_files = nullptr;
}

void report_fonts(rwd_pdf_context *c) {
  for (rwd_pdf_font *f = c->fonts; f;) {
    rwd_pdf_font *next = f->next;
    // The status doubles as the index into the texts below, so codes and rows must keep the same
    // order. A font that resolved without trouble lies outside the range and is freed silently.
    if (f->status >= RWD_PDF_FONT_FILE_FAILED && f->status <= RWD_PDF_FONT_DEFAULT) {
      static const char *const what[] = {"", "Error loading PDF font ", "Error using PDF font ",
                                         "Could not use - using default font "};
      const std::string text = std::string(what[f->status]) + (f->requested_name ? f->requested_name : "<Default>");
      rw_set_error_context(RW_SLOT_EXTRA, text.c_str());
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_FONT_RESOLVE));
    }
    rw_free(f->requested_name);
    rw_free(f->resolved_name);
    rw_free(f);
    f = next;
  }
  c->fonts = nullptr;
}

}  // namespace

// ---- Drawing -------------------------------------------------------------

extern "C" {

// Adds one straight edge to the current path; the ink comes with the stroke in rwd_pdf_draw.
// Report positions grow downwards and PDF positions upwards, hence y_origin - y: with an origin of
// 15480, y = 720 becomes 14760 twips or 738 points.
int rwd_pdf_edge(void *context, int x, int y, int length, int horizontal) {
  auto *c = static_cast<rwd_pdf_context *>(context);
  c->block.path_x = rwd_twips_to_points(x + c->x_offset);
  c->block.path_y = rwd_twips_to_points(c->y_origin - y);
  call(c, RWD_PDF_MOVE_TO);
  // One coordinate changes and the block still holds the other from the move, so the line is
  // exactly level or upright.
  if (horizontal)
    c->block.path_x = rwd_twips_to_points(x + c->x_offset + length);
  else
    c->block.path_y = rwd_twips_to_points(c->y_origin - y - length);
  call(c, RWD_PDF_LINE_TO);
  return 0;
}

static void set_line_width(rwd_pdf_context *c, float width) {
  // Skips the call while the width is unchanged. rwd_pdf_start_page sets the remembered width to
  // 0, so the first line of a page sends it again.
  if (c->block.line_width == width) return;
  c->block.line_width = width;
  call(c, RWD_PDF_LINE_WIDTH);
}

// Expects a text that went through rwd_pdf_prepare_text, which replaced its font name by the
// resolved one; the font list is searched by that name. Position, measuring, underline and link
// then build on each other through the block.
void rwd_pdf_draw_text(rwd_pdf_context *c, int v, const rwd_output_object *o) {
  const auto *t = static_cast<const rwd_text_data *>(o->class_data);
  if (!t || !t->text || !*t->text || (t->attributes & RWD_ATTR_HIDDEN)) return;
  rwd_pdf_font *entry = nullptr;
  for (rwd_pdf_font *f = c->fonts; f; f = f->next)
    if (same_text(f->resolved_name, t->font_name)) {
      entry = f;
      break;
    }
  if (!entry || !entry->font) return;  // no font: nothing to draw it with
  // The font is sent when it or the size differs from the last one used. A new page clears both,
  // so its first text sends them.
  if (entry->font != c->block.current_font || t->font_size != c->block.current_size) {
    c->block.current_font = entry->font;
    c->block.current_size = t->font_size;
    call(c, RWD_PDF_SET_FONT);
  }
  const rwd_rect r = rwd_object_rect(o);
  const int s = t->font_size;
  // Centres a line of 1.2 times the font size in the box and goes down one font size to the
  // baseline. Size 200 in a box 288 high leaves (288 - 240) / 2 = 24; with origin 15480, line top
  // 1440 and r.y 0 the baseline is 15480 - 1464 - 200 = 13816.
  const int yt = c->y_origin - (v + r.y + (r.height - s * 12 / 10) / 2) - s;
  int xt = r.x + c->x_offset;
  enum { NONE, RIGHT, CENTRE } align = NONE;
  switch (o->placement) {
    // Moves a fixed text right to its first visible character; the other placements find their
    // position from the box and the measured width.
    case RWD_PLACE_FIXED: xt += o->shift * o->cell_width; break;
    case PV_RW_RIGHT_FLOAT:
    case RWD_PLACE_RIGHT_JUSTIFIED: align = RIGHT; break;
    case PV_RW_CENTER_CONTENT: align = CENTRE; break;
    default: break;
  }
  const char *link = rwd_webdata_link(o->webdata);
  if (link && !*link) link = nullptr;
  // The two underline bits hold 1 for on and 2 for off, so testing for non-zero would also
  // underline texts that switch it off.
  const bool underline = ((t->attributes & RWD_ATTR_UNDERLINE) >> 4) == 1;
  c->block.text = t->text;
  float m = 0, X = rwd_twips_to_points(xt);
  // Plain left-aligned text needs no width and saves the call. The measurement gets the room up to
  // the right margin, and m later also sets the ends of the underline and the link.
  if (align != NONE || underline || link) {
    c->block.width = rwd_twips_to_points(c->right_limit - xt);
    call(c, RWD_PDF_MEASURE);
    m = c->block.measured_width;
    // In a box of 100 points a text measuring 60 moves 40 points for right alignment, or 20 for
    // centring.
    if (align == RIGHT) X += rwd_twips_to_points(r.width) - m;
    if (align == CENTRE) X += (rwd_twips_to_points(r.width) - m) * 0.5f;
  }
  const float top = rwd_twips_to_points(yt + r.height);
  float Y = rwd_twips_to_points(yt);
  c->block.x = X;
  c->block.y = Y;
  // A text without a colour prints in the default colour, not in the
  // colour of the text before it.
  if (c->colours == 1 && t->foreground[3]) {
    std::memcpy(c->block.text_colour, t->foreground, 3);
    c->block.colour_flag = 1;
  } else {
    c->block.colour_flag = 0;
  }
  call(c, RWD_PDF_SHOW_TEXT);
  if (underline) {
    // Thickness grows with the size: 200 twips give 200 / 400 + 0.1 = 0.6 points.
    const float width = static_cast<float>(s) / 400.0f + 0.1f;
    set_line_width(c, width);
    c->block.x = X;
    c->block.x2 = X + m;
    // The position counts in thousandths of the font size; dividing by 20000 also turns twips into
    // points. A position of -100 at size 200 lies 100 * 200 / 20000 = 1 point below the baseline.
    c->block.y = Y + static_cast<float>(entry->underline_position) * static_cast<float>(s) / 20000.0f;
    call(c, RWD_PDF_UNDERLINE);
    // Moves Y below the underline, so that the link area drawn next takes it in.
    Y = c->block.y - width;
  }
  if (link) {
    c->block.x = X;
    c->block.x2 = X + m;
    c->block.y2 = top;
    c->block.y = Y - 1.0f;
    c->block.link_target = link;
    call(c, RWD_PDF_LINK);
    // The target belongs to the object's web data, so the block must not keep pointing at it.
    c->block.link_target = nullptr;
  }
  c->block.text = nullptr;
}

// Draws an image by its library handle, first loading the picture when there is no handle yet. The
// handle is returned so that the caller can use it again; null means nothing was drawn.
void *rwd_pdf_place_image(rwd_pdf_context *c, int v, const rwd_output_object *o, void *image, int H, int W,
                  rw_pixmap *picture) {
  if (!image && picture) {
    c->block.picture = picture;
    c->block.image = nullptr;
    call(c, RWD_PDF_LOAD_IMAGE);
    image = c->block.image;
    c->block.picture = nullptr;
  }
  if (!image) return nullptr;
  const rwd_rect r = rwd_object_rect(o);
  // Both sizes 0 means the object's own rectangle; a chart passes the size it was rendered for.
  if (!H && !W) {
    H = r.height;
    W = r.width;
  }
  c->block.height = rwd_twips_to_points(H);
  c->block.width = rwd_twips_to_points(W);
  c->block.x = rwd_twips_to_points(r.x + c->x_offset);
  // PDF places an image by its lower left corner, so the height is subtracted along with the top
  // position.
  c->block.y = rwd_twips_to_points(c->y_origin - v - r.y - r.height);
  c->block.image = image;
  call(c, RWD_PDF_DRAW_IMAGE);
  const char *link = rwd_webdata_link(o->webdata);
  if (link && *link) {
    // Copies are needed because x and y in the block are overwritten before the far corner is
    // worked out. The link area reaches 2 points beyond the image on each side.
    const float x = c->block.x, y = c->block.y, w = c->block.width, h = c->block.height;
    c->block.x = x - 2;
    c->block.x2 = x + w + 2;
    c->block.y = y - 2;
    c->block.y2 = y + h + 2;
    c->block.link_target = link;
    call(c, RWD_PDF_LINK);
    c->block.link_target = nullptr;
  }
  return image;
}

void rwd_pdf_draw_image(rwd_pdf_context *c, int v, const rwd_output_object *o) {
  auto *data = static_cast<rwd_image_data *>(o->class_data);
  rw_pixmap *picture = data ? data->image : nullptr;
  if (!picture || picture->height == 0) return;
  const char *name = data->name ? data->name : "";
  // A picture repeated on many pages is loaded into the document once and found again by its name.
  for (rwd_pdf_image *i = c->images; i; i = i->next)
    if (std::strcmp(i->name, name) == 0) {
      rwd_pdf_place_image(c, v, o, i->image, 0, 0, nullptr);
      return;
    }
  if (rwd_picture_expand(picture) != 0) return;
  // The list record and the name are obtained before the library sees the picture; without memory
  // for them nothing is loaded or drawn.
  auto *entry = static_cast<rwd_pdf_image *>(rw_malloc(sizeof(rwd_pdf_image)));
  char *copy = entry ? rw_strndup(name, -1) : nullptr;
  if (!copy) {
    rw_free(entry);
    return;
  }
  entry->name = copy;
  entry->next = c->images;
  c->images = entry;
  // The handle is stored even when it is null. Later objects of that name then find the entry and
  // draw nothing, without another attempt to load.
  entry->image = rwd_pdf_place_image(c, v, o, nullptr, 0, 0, picture);
}

void rwd_pdf_draw_chart(rwd_pdf_context *c, int v, const rwd_output_object *o) {
  const auto *f = static_cast<const rwd_file_data *>(o->class_data);
  if (!f || !f->path) return;
  const char *bg = rwd_webdata_text(o->webdata, PR_BG_COLOR_NUM);
  const int transparent = bg && *bg && std::atoi(bg) == 16384 ? 1 : 0;
  const rwd_rect r = rwd_object_rect(o);
  // Sizes go in as tenths of the twips and are multiplied back below, so the drawn size matches
  // the rendered one: a height of 1447 is rendered as 144 and drawn as 1440.
  rw_pixmap *picture = rwd_chart_picture(f->path, r.height / 10, r.width / 10, transparent);
  if (!picture) return;
  if (rwd_picture_expand(picture) == 0)
    rwd_pdf_place_image(c, v, o, nullptr, r.height / 10 * 10, r.width / 10 * 10, picture);
  // The chart is not entered in the image list, so its picture is freed here whether or not it was
  // drawn.
  rwd_picture_free(picture);
}

}  // extern "C"

namespace {

// ---- Close ---------------------------------------------------------------

// Copies the finished document to the stream; the library's result when it
// could not deliver a part (the document is cut), else 0. A failed write
// shows in the stream's error flag.
int copy_out(rwd_pdf_context *c) {
  if (!c->block.length || !c->stream) return 0;
  std::rewind(c->stream);
  auto *buffer = static_cast<unsigned char *>(rw_malloc(kCopyPart));
  if (!buffer) return 0;
  int failed = 0;
  for (;;) {
    c->block.buffer = buffer;
    // The length goes in as the room in the buffer and comes back as the bytes delivered, so it
    // must be set again for each part.
    c->block.length = static_cast<int>(kCopyPart);
    const int r = call(c, RWD_PDF_READ);
    if (r != 0 && r != RWD_PDF_READ_LAST) {
      failed = r;
      break;
    }
    // The last part may carry bytes too, so it is written before the loop looks at the end mark.
    const size_t n = c->block.length > 0 ? static_cast<size_t>(c->block.length) : 0;
    if (n && std::fwrite(buffer, 1, n, c->stream) != n) break;
    if (r == RWD_PDF_READ_LAST) break;
  }
  c->block.buffer = nullptr;
  rw_free(buffer);
  return failed;
}

}  // namespace

extern "C" {

// A point is 20 twips: 1440 twips, one inch, give 72 points.
float rwd_twips_to_points(int twips) { return static_cast<float>(twips) / 20.0f; }

// Hands back the former entry so that it can be put back later. With an entry set,
// rwd_pdf_load_library does not load the DLL.
rw_pdf_hook_fn rwd_pdf_set_library(rw_pdf_hook_fn hook) {
  rw_pdf_hook_fn old = g_hook;
  g_hook = hook;
  return old;
}

const char *rwd_pdf_encodings(int codeset) {
  switch (codeset) {
    case 5: return "ISO8859-2";
    case 6: return "ISO8859-3";
    case 7: return "ISO8859-4";
    case 8: return "ISO8859-5";
    case 9: return "ISO8859-6";
    case 10: return "ISO8859-7";
    case 11: return "ISO8859-8";
    case 12: return "ISO8859-9";
    case 13: return "ISO8859-10";
    case 109: return "ISO8859-13";
    case 110: return "ISO8859-14";
    case 111: return "ISO8859-15";
    default: break;
  }
  static const char *const cp[] = {"CP1250", "CP1251", "CP1252", "CP1253", "CP1254",
                                   "CP1255", "CP1256", "CP1257", "CP1258"};
  // Code sets from 2250 index the table directly, so 2252 gives "CP1252"; a number matched nowhere
  // gets the standard encoding.
  if (codeset >= 2250 && codeset <= 2258) return cp[codeset - 2250];
  return "StandardEncoding";
}

// Fills year, month, day, hour, minute and second of local time, then the sign, hours and minutes
// of its offset from universal time.
void rwd_pdf_creation_date(time_t when, int out[9]) {
  struct tm local {}, utc {};
#ifdef _WIN32
  localtime_s(&local, &when);
  gmtime_s(&utc, &when);
#else
  localtime_r(&when, &local);
  gmtime_r(&when, &utc);
#endif
  out[0] = local.tm_year + 1900;
  out[1] = local.tm_mon + 1;
  out[2] = local.tm_mday;
  out[3] = local.tm_hour;
  out[4] = local.tm_min;
  out[5] = local.tm_sec;
  // The offset in force at that moment (daylight saving included): the
  // local broken-down time read as universal time, less the moment.
  auto days = [](int y, int m, int d) {  // days since 1970-01-01 of a civil date
    // January and February count with the year before, so years start in March and a leap day
    // falls at their end, where it does not shift the other months.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    // For 1970-01-01 this is 584388 + 134685 + 92 - 3 + 306 - 719468 = 0, the start of the count.
    return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  };
  const long as_utc = days(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) * 86400L + local.tm_hour * 3600L +
                      local.tm_min * 60L + local.tm_sec;
  const long real = days(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday) * 86400L + utc.tm_hour * 3600L +
                    utc.tm_min * 60L + utc.tm_sec;
  const long offset = as_utc - real;
  const char *zone = tzname[0];
  // Without a zone name the offset is given as a blank sign and zeros.
  if (!zone || !*zone) {
    out[6] = ' ';
    out[7] = out[8] = 0;
    return;
  }
  out[6] = offset > 0 ? '+' : offset < 0 ? '-' : ' ';
  // The sign is already stored, so the split works on the absolute value: -12600 seconds become
  // 210 minutes, written as 3 and 30.
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  out[7] = static_cast<int>(minutes / 60);
  out[8] = static_cast<int>(minutes % 60);
}

// Keeps the first error and ignores those that follow. Nothing is raised here; rwd_pdf_close
// reports the number and makes the close fail.
void rwd_pdf_on_error(uint32_t error, int32_t detail, void *context) {
  auto *c = static_cast<rwd_pdf_context *>(context);
  if (!c || c->first_error) return;
  c->first_error = error;
  c->first_error_detail = detail;
}

// Stands in for rwd_pdf_on_error while a font is being resolved. The error goes into fields of its
// own, so a font that cannot be used leads to a substitute and does not fail the whole document.
void rwd_pdf_on_font_error(uint32_t error, int32_t detail, void *context) {
  auto *c = static_cast<rwd_pdf_context *>(context);
  if (!c) return;
  if (!c->caught_font_error) {
    c->caught_font_error = error;
    c->caught_font_error_detail = detail;
  }
  // Resetting lets the library go on after a font failure, but an error already recorded for the
  // document must stay in force.
  if (!c->first_error) call(c, RWD_PDF_RESET_ERROR);
}

void rwd_pdf_take_font_error(rwd_pdf_context *c, uint32_t *error, int32_t *detail) {
  // With nothing caught, the caller's variables keep their values.
  if (!c->caught_font_error) return;
  if (error) *error = c->caught_font_error;
  if (detail) *detail = c->caught_font_error_detail;
  c->caught_font_error = 0;
  c->caught_font_error_detail = 0;
}

// Finds the library's entry once per process, then prepares this context's block. The result is 0
// or a complete error code, which rwd_pdf_open raises.
int rwd_pdf_load_library(rwd_pdf_context *c) {
  if (!g_hook) {
    if (sm_slib_load("ZorPDF32.dll") == 0) g_hook = reinterpret_cast<rw_pdf_hook_fn>(sm_slib_proc("rw_pdf_hook"));
    if (!g_hook) return static_cast<int>(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_PDF_LOAD));
  }
  // The handler is in place before the first operation, so errors during preparation reach this
  // context.
  c->block.error_handler = rwd_pdf_on_error;
  c->block.user_data = c;
  c->block.engine_release = cfg_release();
  if (call(c, RWD_PDF_PREPARE) != 0) return static_cast<int>(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_MEMORY));
  return 0;
}

void *rwd_pdf_find_font(rwd_pdf_context *c, const char *name) {
  c->block.font_name = name;
  // Cleared first, so a failed search returns null and not the font found by an earlier one.
  c->block.found_font = nullptr;
  call(c, RWD_PDF_FIND_FONT);
  c->block.font_name = nullptr;
  return c->block.found_font;
}

// Loads a font file into the document and returns the font's name there, owned by the list entry,
// or null. The outcome is remembered either way, so a file that failed is not tried again for the
// next text.
const char *rwd_pdf_font_file_load(rwd_pdf_context *c, const char *file) {
  for (rwd_pdf_font_file *f = c->font_files; f; f = f->next)
    if (rt_name_compare(f->name, file) == 0) return f->font_name;
  auto *entry = static_cast<rwd_pdf_font_file *>(rw_malloc(sizeof(rwd_pdf_font_file)));
  if (!entry) return nullptr;
  entry->name = rw_strndup(file, -1);
  if (!entry->name) {
    rw_free(entry);
    return nullptr;
  }
  // Linked before the first step that can fail on the file itself, so that rwd_pdf_close finds the
  // entry and can report the reason.
  entry->next = c->font_files;
  c->font_files = entry;
  entry->path = find_file(file);
  if (!entry->path) {
    entry->reason = RWD_PDF_REASON_OPEN;
    return nullptr;
  }
  // Two names can lead to the same file. The outcome of the earlier load is then copied, failure
  // included, and the file is not loaded twice. The search starts behind the new entry so that it
  // does not meet itself.
  for (rwd_pdf_font_file *f = entry->next; f; f = f->next)
    if (f->path && rt_name_compare(f->path, entry->path) == 0) {
      if (f->font_name) entry->font_name = rw_strndup(f->font_name, -1);
      entry->reason = f->reason;
      entry->error = f->error;
      entry->detail = f->detail;
      return entry->font_name;
    }
  char base[FN_MAX + 1];
  // A name that is unchanged after its extension was removed had none.
  if (!rt_make_file_name_into(base, entry->path, nullptr, nullptr, FN_REMOVE_EXT) ||
      std::strcmp(base, entry->path) == 0) {
    entry->reason = RWD_PDF_REASON_NO_EXTENSION;
    return nullptr;
  }
  // What remains is the start of the path, so its length is where the extension begins.
  const char *extension = entry->path + std::strlen(base);
  if (*extension == '.') ++extension;
  const int kind = font_kind(extension);
  if (kind < 0) {
    entry->reason = RWD_PDF_REASON_EXTENSION;
    return nullptr;
  }
  char companion[FN_MAX + 1];
  c->block.font_name = nullptr;
  if (kind == 0) {
    c->block.font_file = entry->path;
    call(c, RWD_PDF_LOAD_TRUETYPE);
  } else if (kind == 1) {
    // Metrics alone cannot draw anything: the outline must lie beside them under the same base
    // name, with .pfa tried before .pfb.
    rt_make_file_name_into(companion, base, nullptr, "pfa", FN_ADD_EXT);
    if (!can_open(companion)) {
      rt_make_file_name_into(companion, base, nullptr, "pfb", FN_ADD_EXT);
      if (!can_open(companion)) {
        entry->reason = RWD_PDF_REASON_NO_OUTLINE;
        return nullptr;
      }
    }
    c->block.font_file = entry->path;
    c->block.font_outline_file = companion;
    call(c, RWD_PDF_LOAD_TYPE1);
  } else {
    rt_make_file_name_into(companion, base, nullptr, "afm", FN_ADD_EXT);
    if (!can_open(companion)) {
      entry->reason = RWD_PDF_REASON_NO_AFM;
      return nullptr;
    }
    // The roles are swapped compared with the branch above: the file asked for is the outline and
    // the companion holds the metrics. The library gets metrics first in both cases.
    c->block.font_file = companion;
    c->block.font_outline_file = entry->path;
    call(c, RWD_PDF_LOAD_TYPE1);
  }
  // companion is a local buffer, so the block must let go of it before the function returns.
  c->block.font_file = nullptr;
  c->block.font_outline_file = nullptr;
  // Moves the caught error into this entry and clears it, so it is not blamed on the next font
  // file. This depends on rwd_pdf_prepare_text having installed the font error handler.
  rwd_pdf_take_font_error(c, &entry->error, &entry->detail);
  if (c->block.font_name) entry->font_name = rw_strndup(c->block.font_name, -1);
  c->block.font_name = nullptr;
  return entry->font_name;
}

// Replaces the font a text asks for by one the library can use, rewriting name and attributes, and
// the size when none was given. It tries the cached entries, then the configured font files, then
// the PostScript names and at last the default font. 0 means resolved, -1 no font or no memory.
int rwd_pdf_prepare_text(rw_handle device, rwd_pdf_context *c, rwd_text_data *t) {
  // These are the bold, italic and underline bits; placed and hidden marks do not lead to separate
  // font entries.
  const uint32_t style = t->attributes & 0x3F;
  for (rwd_pdf_font *f = c->fonts; f; f = f->next)
    if (f->style == style && same_text(f->requested_name, t->font_name)) {
      char *copy = f->resolved_name ? rw_strndup(f->resolved_name, -1) : nullptr;
      rw_free(t->font_name);
      t->font_name = copy;
      t->attributes = f->resolved_attributes;
      if (t->font_size == 0) t->font_size = f->resolved_size;
      return 0;
    }
  auto *entry = static_cast<rwd_pdf_font *>(rw_malloc(sizeof(rwd_pdf_font)));
  if (!entry) return -1;
  // Happens at the first font of a document. A child starts with a copy of the block and hands the
  // encoding back on closing, so it is not repeated for each device.
  if (!c->block.encoding) {
    c->block.encoding = rwd_pdf_encodings(prop_codeset());
    call(c, RWD_PDF_ENCODING);
    g_class4_fonts = obj_font_enum_names(kPdfClass, count_font_name);
  }
  entry->requested_name = t->font_name ? rw_strndup(t->font_name, -1) : nullptr;
  entry->style = style;
  // Linked before any font is tried, so a failure leaves an entry for report_fonts.
  entry->next = c->fonts;
  c->fonts = entry;
  const uint32_t saved_attributes = t->attributes;
  const int saved_size = t->font_size;
  // With size 0 the resolver supplies its own size, which the entry remembers for texts without
  // one; the size this text asked for is put back at the end.
  t->font_size = 0;
  // From here to the end font errors are caught separately; the normal handler must be restored
  // before returning.
  set_handler(c, rwd_pdf_on_font_error);
  void *font = nullptr;
  // The resolver overwrites name and attributes in place, so the request is put back before the
  // next way is tried.
  auto restore_request = [&] {
    rw_free(t->font_name);
    t->font_name = entry->requested_name ? rw_strndup(entry->requested_name, -1) : nullptr;
    t->attributes = saved_attributes;
  };
  if (g_class4_fonts > 0) {
    rwd_device_resolve_font(device, t, kPdfClass);
    const char *file = t->font_name;
    const char *requested = entry->requested_name ? entry->requested_name : "Courier New";
    bool asked = false;
    const char *font_name = nullptr;
    // A name that comes back the same as the request is not treated as a font file. A request
    // without a name is compared as "Courier New".
    if (file && *file && std::strcmp(file, requested) != 0) {
      asked = true;
      font_name = rwd_pdf_font_file_load(c, file);
      if (font_name) font = rwd_pdf_find_font(c, font_name);
    }
    if (!font) {
      // Tells a file that did not load from one that loaded but whose font the library then did
      // not find.
      if (asked) entry->status = font_name ? RWD_PDF_FONT_NOT_GIVEN : RWD_PDF_FONT_FILE_FAILED;
      restore_request();
    }
  }
  if (!font) {
    t->font_size = 0;
    rwd_device_resolve_font(device, t, kPsClass);
    font = rwd_pdf_find_font(c, t->font_name);
    // Last attempt: without a name the resolver chooses its default. A status already set by the
    // font file is kept, as it names the earlier cause.
    if (!font && t->font_name) {
      if (!entry->status) entry->status = RWD_PDF_FONT_DEFAULT;
      rw_free(t->font_name);
      t->font_name = nullptr;
      t->attributes = saved_attributes;
      t->font_size = 0;
      rwd_device_resolve_font(device, t, kPsClass);
      font = rwd_pdf_find_font(c, t->font_name);
    }
  }
  // rwd_pdf_draw_text looks the font up by this name. It is a separate copy because the text frees
  // its own.
  entry->resolved_name = t->font_name ? rw_strndup(t->font_name, -1) : nullptr;
  int result = -1;
  if (font) {
    entry->resolved_attributes = t->attributes;
    entry->resolved_size = t->font_size;
    if (saved_size != 0) t->font_size = saved_size;
    entry->font = font;
    c->block.found_font = font;
    call(c, RWD_PDF_UNDERLINE_POSITION);
    entry->underline_position = c->block.underline_position;
    result = 0;
  }
  set_handler(c, rwd_pdf_on_error);
  // Errors left over from searching by name are thrown away, so the next font file loaded does not
  // pick them up; the entry's status already records the outcome.
  uint32_t dropped = 0;
  int32_t dropped_detail = 0;
  rwd_pdf_take_font_error(c, &dropped, &dropped_detail);
  return result;
}

// A device inside another PDF device joins the parent's document and stream, while an outermost
// one starts a document and opens the output. Fields not set here are expected to be zero from
// rw_malloc: c->stream and c->parent are read later without having been assigned.
int rwd_pdf_open(rw_handle device, rwd_driver_context *dc) {
  auto *c = static_cast<rwd_pdf_context *>(rw_malloc(sizeof(rwd_pdf_context)));
  if (!c) return -1;
  c->magic = kPdfMagic;
  void *parent_data = nullptr;
  rwd_device_attr(device, RWD_A_PARENT_DRIVER_DATA, &parent_data);
  rwd_page_setup *setup = nullptr;
  rwd_device_attr(device, RWD_A_PAGE_SETUP, &setup);
  c->colours = rwd_device_attr(device, RWD_A_NO_COLOR, nullptr) == 1 ? 0 : 1;
  auto *parent = static_cast<rwd_pdf_context *>(parent_data);
  // A parent run by another driver has different data behind the pointer, so it is treated as no
  // parent.
  if (parent && parent->magic != kPdfMagic) parent = nullptr;
  if (parent) {
    // The child works on copies of the block and the list heads. What it changes reaches the
    // parent when rwd_pdf_close copies them back.
    c->block = parent->block;
    c->first_error = parent->first_error;
    c->first_error_detail = parent->first_error_detail;
    c->y_origin = parent->y_origin;
    c->right_limit = parent->right_limit;
    c->x_offset = parent->x_offset;
    c->fonts = parent->fonts;
    c->font_files = parent->font_files;
    c->images = parent->images;
    c->stream = parent->stream;
    c->parent = parent;
    // The library's errors now reach this context.
    c->block.user_data = c;
    set_handler(c, rwd_pdf_on_error);
  } else {
    const int r = rwd_pdf_load_library(c);
    if (r != 0) {
      rw_raise(static_cast<rw_error_code>(r));
      free_context(c);
      return r;
    }
    call(c, RWD_PDF_NEW_DOCUMENT);
    call(c, RWD_PDF_DOCUMENT_SETTINGS);
    c->y_origin = 15840;
  }
  // Tests both ways at once: a document that could not be created and a parent that has none.
  if (!c->block.document) {
    free_context(c);
    return -1;
  }
  c->caught_font_error = 0;
  c->caught_font_error_detail = 0;
  c->spool_name = nullptr;
  // A child already has the parent's stream and opens nothing.
  if (!c->stream) {
    const char *output = attr_text(device, RWD_A_OUTPUT_FILE);
    const char *spool = attr_text(device, RWD_A_SPOOL);
    if (output && *output) {
      c->stream = rt_fopen_nofollow(output, rwd_device_attr(device, RWD_A_TRUNCATE, nullptr) == 1 ? RT_FOPEN_WB : RT_FOPEN_AB);
      if (!c->stream) {
        rw_set_error_context(RW_SLOT_FILE, output);
        rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
      }
    } else if (spool && *spool) {
      c->stream = rwd_spool_open(spool, &c->spool_name, 1);
    } else if (sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) <= 0) {
      rwd_spool_open(nullptr, nullptr, 1);  // raises "No output file, ..."
    }
  }
  if (!c->stream) {
    call(c, RWD_PDF_FREE);
    free_context(c);
    return -1;
  }
  // Unset margins are 0.25 inch (360 twips); an unset paper is US letter.
  rwd_page_setup &p = setup ? *setup : dc->page_setup;
  rwd_page_setup_default_margins(&p, 250, RWD_UNIT_INCHES);
  if (p.width <= 0) {
    p.width = 12240;
    // The size just stored is in twips, so its unit code must say so; otherwise the later
    // conversion would scale it again.
    rwd_page_setup_set_unit(&p, RWD_LEN_WIDTH, RWD_UNIT_TWIPS);
  }
  if (p.height <= 0) {
    p.height = 15840;
    rwd_page_setup_set_unit(&p, RWD_LEN_HEIGHT, RWD_UNIT_TWIPS);
  }
  // Set as the last step, so a failed open does not leave a freed context behind in the driver
  // record.
  dc->driver_data = c;
  return 0;
}

// A child hands its state back to the parent and leaves the document open. The outermost device
// finishes the document, writes it and closes the stream, and returns -1 if any of this went
// wrong.
int rwd_pdf_close(rw_handle device, rwd_driver_context *dc) {
  rwd_pdf_context *c = context_of(device);
  if (!c) return -1;
  dc->driver_data = nullptr;
  if (rwd_pdf_context *p = c->parent) {
    // Page, font, line width and lists may have changed while the child was drawing. Without
    // copying them back the parent would go on with an old page or lose list entries the child
    // added.
    p->block.page = c->block.page;
    p->block.line_width = c->block.line_width;
    p->block.current_font = c->block.current_font;
    p->block.current_size = c->block.current_size;
    p->block.encoding = c->block.encoding;
    p->block.length = c->block.length;
    p->first_error = c->first_error;
    p->first_error_detail = c->first_error_detail;
    p->y_origin = c->y_origin;
    p->right_limit = c->right_limit;
    p->x_offset = c->x_offset;
    p->fonts = c->fonts;
    p->font_files = c->font_files;
    p->images = c->images;
    // The library still points at the child as its user data, so it is turned back to the parent
    // before the child is freed.
    set_handler(p, rwd_pdf_on_error);
    free_context(c);
    return 0;
  }
  report_font_files(c);
  report_fonts(c);
  free_lists(c);
  c->block.information_kind = 3;
  char creator[64];
  std::snprintf(creator, sizeof creator, "Quorvex ReportWriter %d.%d", 7, 0);
  c->block.information_text = creator;
  call(c, RWD_PDF_INFO);
  const char *title = attr_text(device, RWD_A_TITLE);
  if (title) {
    c->block.information_kind = 5;
    c->block.information_text = title;
    call(c, RWD_PDF_INFO);
  }
  c->block.information_text = nullptr;
  rwd_pdf_creation_date(std::time(nullptr), c->block.creation_date);
  call(c, RWD_PDF_CREATION_DATE);
  // The parts are read out of the open document, so this has to come before the document is freed.
  const int copy_failed = copy_out(c);
  call(c, RWD_PDF_FREE);
  // A part the library could not hand out is reported by its number, as
  // the errors it reports itself are.
  if (copy_failed && !c->first_error) c->first_error = static_cast<uint32_t>(copy_failed);
  if (c->first_error) {
    char text[96];
    if (c->first_error_detail)
      std::snprintf(text, sizeof text, "Libharu error no: %u detail no: %d", c->first_error, c->first_error_detail);
    else
      std::snprintf(text, sizeof text, "Libharu error no: %u", c->first_error);
    rw_set_error_context(RW_SLOT_EXTRA, text);
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_PDF_LIBRARY));
  }
  // The stream's error flag has to be read before closing. fclose writes out what is still
  // buffered, so its result counts as well.
  int r = c->first_error || std::ferror(c->stream) ? -1 : 0;
  if (std::fclose(c->stream) != 0) r = -1;
  c->stream = nullptr;
  // The spool is finished after its file is closed, and just when this context opened one.
  if (c->spool_name && rwd_spool_finish(attr_text(device, RWD_A_SPOOL), &c->spool_name) != 0) r = -1;
  free_context(c);
  return r;
}

// Adds a page and works out its origin and right limit. The lengths must already be in twips; a
// margin that is not set counts as 0.
int rwd_pdf_start_page(rwd_pdf_context *c, const rwd_page_setup *p) {
  if (call(c, RWD_PDF_ADD_PAGE) != 0) {
    rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_GENERAL, RW_M_NO_MEMORY));
    return 1;  // no page to draw on: the report stops
  }
  // A new PDF page starts with a fresh graphics state, so the remembered width and font no longer
  // hold and are cleared to make the next use send them.
  c->block.line_width = 0;
  c->block.current_font = nullptr;
  c->block.current_size = 0;
  c->x_offset = p->left > 0 ? p->left : 0;
  const int right = p->right > 0 ? p->right : 0, top = p->top > 0 ? p->top : 0;
  if (p->orientation == SM_RW_LANDSCAPE) {
    // The paper turned: its height runs across, its width down.
    c->block.landscape = 1;
    // Letter paper, 12240 by 15840, with margins of 360 gives a right limit of 15480 and an origin
    // of 11880 here, on a page of 792 by 612 points.
    c->right_limit = p->height - right;
    c->y_origin = p->width - top;
    c->block.width = rwd_twips_to_points(p->height);
    c->block.height = rwd_twips_to_points(p->width);
  } else {
    c->block.landscape = 0;
    c->right_limit = p->width - right;
    c->y_origin = p->height - top;
    c->block.width = rwd_twips_to_points(p->width);
    c->block.height = rwd_twips_to_points(p->height);
  }
  call(c, RWD_PDF_PAGE_SIZE);
  return 0;
}

int rwd_pdf_draw(rw_handle device, rwd_pdf_context *c, rwd_output_object *o) {
  const int v = attr_int(device, RWD_A_VPOS);
  const uint32_t cls = o->flags & RWD_CLASS_MASK;
  if (cls == RWD_CLASS_LINE) {
    // The width comes before the edges because PDF does not allow it to change while a path is
    // being built. The edges then add to the path and one stroke draws them.
    set_line_width(c, 0.5f);
    const int r = rwd_object_edges(o, v, rwd_pdf_edge, c);
    call(c, RWD_PDF_STROKE);
    return r;
  }
  if (cls == RWD_CLASS_TEXT) {
    if (!(o->flags & RWD_OBJ_HIDDEN)) rwd_pdf_draw_text(c, v, o);
  } else if (cls == RWD_CLASS_IMAGE) {
    rwd_pdf_draw_image(c, v, o);
  } else {
    // What is neither line, text nor image is taken as a file object whose path leads to a chart.
    rwd_pdf_draw_chart(c, v, o);
  }
  return 0;
}

// Open and close come before the context lookup: while opening there is no context yet, and
// closing does its own check and answers -1. Other messages without a context or argument give 0.
int rwd_pdf_driver(int device, int message, void *argument) {
  switch (message) {
    case RWD_MSG_OPEN: return argument ? rwd_pdf_open(device, static_cast<rwd_driver_context *>(argument)) : -1;
    case RWD_MSG_CLOSE: return argument ? rwd_pdf_close(device, static_cast<rwd_driver_context *>(argument)) : -1;
    case RWD_MSG_Q_IMAGE_DATA: return 1;
    default: break;
  }
  rwd_pdf_context *c = context_of(device);
  if (!c || !argument) return 0;
  switch (message) {
    case RWD_MSG_END_LINE: return rwd_device_status(device, "PDF") ? 1 : 0;
    case RWD_MSG_START_PAGE: return rwd_pdf_start_page(c, static_cast<rwd_page_setup *>(argument));
    case RWD_MSG_DRAW: return rwd_pdf_draw(device, c, static_cast<rwd_output_object *>(argument));
    case RWD_MSG_PREPARE_TEXT: {
      auto *o = static_cast<rwd_output_object *>(argument);
      auto *t = static_cast<rwd_text_data *>(o->class_data);
      // The same test as in rwd_pdf_draw_text, so a text that will not be drawn neither loads a
      // font nor causes a font message.
      if (!t || !t->text || !*t->text || (t->attributes & RWD_ATTR_HIDDEN)) return 0;
      return rwd_pdf_prepare_text(device, c, t);
    }
    default: return 0;
  }
}

}  // extern "C"
