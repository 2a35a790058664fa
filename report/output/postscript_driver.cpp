// The PostScript driver: a structured PostScript document with a prolog of
// procedures that place and justify the texts of a line in the printer, one
// page description per page and a trailer.
#include "report/output/postscript_driver.h"

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstring>
#include <string>

#include "foundation/datetime.h"
#include "foundation/library.h"
#include "foundation/memory.h"
#include "foundation/os/os.h"
#include "report/engine/errors.h"
#include "report/engine/helpers.h"
#include "report/output/device.h"
#include "report/output/pictures.h"
#include "report/output/spool.h"
#include "screen/object_ids.h"
#include "screen/properties/property_api.h"
#include "screen/properties/property_ids.h"

namespace {

// Messages for a report device arrive at one handler, which turns them into PostScript on a single
// stream. Opening chooses the stream and hangs a state record on the device; later messages fetch
// that record, and closing releases it. The header waits for the first page, so pages must be
// started before anything is drawn. Texts go out as argument lists for the prolog's procedures,
// since string widths are known in the printer, and the end of a line settles the texts held back
// until then. The state mirrors the colour and paper in force to avoid repeating operators, and a
// write failure stays recorded in it.
constexpr int kPsMagic = 0x50535354;  // "PSST"

// The procedures of the prolog, in the order they are written.
const char *const kProlog[] = {
    "/ushow { currentpoint /uy exch def /ux exch def gsave newpath\n"
    " currentfont /FontInfo known { currentfont /FontInfo get } { 0 dict } ifelse\n"
    " dup /UnderlinePosition known { dup /UnderlinePosition get } { -100 } ifelse 12 mul 1000 div /upos exch def\n"
    " dup /UnderlineThickness known { /UnderlineThickness get } { pop 50 } ifelse 12 mul 1000 div setlinewidth\n"
    " ux uy upos add moveto dup stringwidth rlineto stroke grestore show } def\n",
    "/tshow { 0 gt { ushow } { show } ifelse } def\n",
    "/sshow { 0 gt { tshow } { pop pop } ifelse } def\n",
    "/is_inside { /ic exch def /ib exch def /ia exch def ia ib ge ia ic le and } def\n",
    "/set_st_off { /sw exch def /sc2 exch def /sc1 exch def /sfound false def\n"
    " 0 1 ind 1 sub { /si exch def y1 si get sc1 ge y2 si get sc2 le and\n"
    "  { y1 si sc1 put y2 si sc2 put off si sw put /sfound true def } if } for\n"
    " sfound not ind 255 lt and { y1 ind sc1 put y2 ind sc2 put off ind sw put /ind ind 1 add def } if } def\n",
    "/get_st_off { /gc2 exch def /gc1 exch def /gbest 0 def /gany false def\n"
    " 0 1 ind 1 sub { /gi exch def gc1 y1 gi get y2 gi get is_inside gc2 y1 gi get y2 gi get is_inside or\n"
    "  { gany { off gi get gbest lt { /gbest off gi get def } if } { /gbest off gi get def /gany true def } ifelse }\n"
    "  if } for gbest } def\n"
    "/getargs { /afs exch def /afont exch def /as exch def /au exch def /astr exch def /atw exch def\n"
    " /atc2 exch def /atc1 exch def /avpos exch def /ahpos exch def afont findfont afs scalefont setfont\n"
    " /awid astr stringwidth pop def } def\n",
    "/fmvto { getargs ahpos avpos moveto atc1 atc2 0 set_st_off atc1 atc2 0 false /rstack rstack 1 add def } def\n",
    "/cmvto { getargs ahpos atw awid sub 2 div add avpos moveto astr au as sshow atc1 atc2 0 set_st_off } def\n",
    "/rmvto { getargs ahpos atw add awid sub avpos moveto astr au as sshow atc1 atc2 0 set_st_off } def\n",
    "/nmvto { getargs ahpos avpos moveto astr au as sshow atc1 atc2 atw awid sub set_st_off } def\n",
    "/lmvto { getargs /stw atc1 atc2 get_st_off def ahpos stw sub avpos moveto astr au as sshow\n"
    " atc1 atc2 atw awid sub stw add set_st_off } def\n",
    "/pushrstack { true /rstack rstack 1 add def } def\n",
    "/poprstack { rstack { { getargs /stw atc1 atc2 get_st_off def ahpos atw add awid sub stw add avpos moveto\n"
    " astr au as sshow atc1 atc2 atw awid sub stw add set_st_off } { set_st_off } ifelse } repeat /rstack 0 def } def\n",
    "/jline { /ind 0 def poprstack /ind 0 def } def\n",
    "/dummypic { 2 2 8 [2 0 0 -2 0 0] {<7090A0C0>} image } def\n",
    "/readstring { currentfile exch readhexstring pop } def\n",
};

// Checks the magic number before the driver data is used, so a device without data, or with data
// carrying another number, gives null rather than a wrongly typed record.
rwd_ps_state *state_of(rw_handle device) {
  void *data = nullptr;
  rwd_device_attr(device, RWD_A_DRIVER_DATA, &data);
  auto *s = static_cast<rwd_ps_state *>(data);
  return s && s->magic == kPsMagic ? s : nullptr;
}

// The value starts at 0, which is what the caller gets when the attribute call stores nothing.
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

// A short write or a missing stream sets the failed flag instead of returning an error, so callers
// can write a whole sequence and ask result() once at the end. Zero bytes count as success even
// without a stream.
void put(rwd_ps_state *s, const char *data, size_t n) {
  if (n && (!s->stream || std::fwrite(data, 1, n, s->stream) != n)) s->failed = 1;
}
void put(rwd_ps_state *s, const char *text) { put(s, text, std::strlen(text)); }

void printf_to(rwd_ps_state *s, const char *format, ...) __attribute__((format(printf, 2, 3)));
void printf_to(rwd_ps_state *s, const char *format, ...) {
  va_list args;
  va_start(args, format);
  if (!s->stream || std::vfprintf(s->stream, format, args) < 0) s->failed = 1;
  va_end(args);
}

// The stream's own error flag is tested too, because picture data is written to the stream
// directly and not through put().
int result(rwd_ps_state *s) { return s->failed || (s->stream && std::ferror(s->stream)) ? 1 : 0; }

// Writes a colour operator only when the colour differs from the one in force. After setrgbcolor
// the colour space is already RGB, so the next colour needs just setcolor: red then blue gives "1
// 0 0 setrgbcolor" and "0 0 1 setcolor". A grey changes the space, so rgb_set is cleared and the
// next colour must use setrgbcolor again.
void set_colour(rwd_ps_state *s, unsigned char r, unsigned char g, unsigned char b) {
  if (r == g && g == b) {
    if (!s->rgb_set && s->gray == r) return;
    printf_to(s, "%s setgray\n", rwd_ps_gray(r));
    s->gray = r;
    s->rgb_set = 0;
    return;
  }
  if (s->rgb_set && s->red == r && s->green == g && s->blue == b) return;
  printf_to(s, "%s %s %s set%scolor\n", rwd_ps_gray(r), rwd_ps_gray(g), rwd_ps_gray(b), s->rgb_set ? "" : "rgb");
  s->rgb_set = 1;
  s->red = r;
  s->green = g;
  s->blue = b;
}

// The file member "rwprolog.ps" of the open libraries, when there is one.
void copy_prolog_member(rwd_ps_state *s) {
  // The member arrives as a temporary file, and both the file and its name are disposed of here.
  // Lines longer than the buffer are copied in pieces, which leaves the output unchanged.
  char *temp = lib_extract_file_member("rwprolog.ps");
  if (!temp) return;
  if (FILE *in = rt_fopen(temp, RT_FOPEN_R)) {
    char line[512];
    while (std::fgets(line, sizeof line, in)) put(s, line);
    std::fclose(in);
  }
  sm_file_remove(temp);
  sm_ffree(temp);
}

// A text for a comment line: control bytes become blanks, so the text
// cannot end the comment and start code, and the line stays within the
// comment length readers accept.
std::string comment_text(const char *text) {
  std::string out(text ? text : "");
  if (out.size() > 200) out.resize(200);
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// The paper in points, portrait sense: US letter when unset.
void paper_points(const rwd_page_setup &p, int &width, int &height) {
  // Page setup lengths are twentieths of a point, so a width of 12240 gives 612. Zero and negative
  // lengths count as unset.
  width = p.width > 0 ? p.width / 20 : 612;
  height = p.height > 0 ? p.height / 20 : 792;
}

// Asks the page device for the paper; a device that cannot change it
// keeps its own.
void set_page_device(rwd_ps_state *s, int width, int height) {
  // "stopped" catches the error of a device that refuses the request, and cleartomark then drops
  // its result and any operands left above the mark.
  printf_to(s, "mark { << /PageSize [%d %d] >> setpagedevice } stopped cleartomark\n", width, height);
  // Remembered even if the device refuses, so that start_page() asks again only when the wanted
  // size changes.
  s->media_width = width;
  s->media_height = height;
}

// Called by start_page() for page one, so a document without pages gets no header. The page count
// is not known yet, hence "(atend)"; ps_close() supplies it in the trailer.
void header(rw_handle device, rwd_ps_state *s, const rwd_page_setup &p) {
  const char *title = attr_text(device, RWD_A_TITLE);
  const char *date = sm_sdtime("y%0m/%0d/%4y %0h:%0M:%0s");
  int width = 0, height = 0;
  paper_points(p, width, height);
  printf_to(s, "%%!PS-Adobe-\n%%%%Creator: Quorvex ReportWriter %d.%d\n%%%%CreationDate: %s\n%%%%Title: %s\n"
               "%%%%Pages: (atend)\n%%%%BoundingBox: 0 0 %d %d\n%%%%DocumentMedia: Default %d %d 0 () ()\n"
               "%%%%Orientation: %s\n%%%%EndComments\n",
            7, 0, comment_text(date).c_str(), title && *title ? comment_text(title).c_str() : "Untitled", width,
            height, width, height, p.orientation == SM_RW_LANDSCAPE ? "Landscape" : "Portrait");
  for (const char *p : kProlog) put(s, p);
  // Comes after the built-in procedures, so a definition of the same name in the member replaces
  // the built-in one.
  copy_prolog_member(s);
  put(s, "%%EndProlog\n%%BeginSetup\n");
  set_page_device(s, width, height);
  put(s, "%%EndSetup\n");
  const char *init = attr_text(device, RWD_A_INIT);
  // The length comes from its own attribute rather than from strlen, so the sequence may contain
  // zero bytes.
  if (init) put(s, init, static_cast<size_t>(rwd_device_attr(device, RWD_A_INIT_LENGTH, nullptr)));
}

// Does not close the stream; ps_close() has to do that first when the stream is its own. Clearing
// the magic number keeps a stale pointer from passing for live state.
void free_state(rwd_ps_state *s) {
  if (!s) return;
  rw_free(s->spool_file);
  s->magic = 0;
  rw_free(s);
}

// Tries the destinations in order: a named output file, a spool, then the stream of a parent
// device. Without a stream it frees the state, leaves the context untouched and returns 1.
int ps_open(rw_handle device, rwd_driver_context *context) {
  auto *s = static_cast<rwd_ps_state *>(rw_malloc(sizeof(rwd_ps_state)));
  if (!s) return 1;
  s->magic = kPsMagic;
  s->page_height = 792;
  s->color = rwd_device_attr(device, RWD_A_NO_COLOR, nullptr) == 1 ? 0 : 1;
  const char *output = attr_text(device, RWD_A_OUTPUT_FILE);
  const char *spool = attr_text(device, RWD_A_SPOOL);
  void *parent_data = nullptr;
  rwd_device_attr(device, RWD_A_PARENT_DRIVER_DATA, &parent_data);
  auto *parent = static_cast<rwd_ps_state *>(parent_data);
  // A parent whose data lacks this driver's magic number is treated as no parent, since its stream
  // and colour fields could not be read.
  if (parent && parent->magic != kPsMagic) parent = nullptr;
  if (output && *output) {
    s->stream = rt_fopen_nofollow(output, rwd_device_attr(device, RWD_A_TRUNCATE, nullptr) == 1 ? RT_FOPEN_W : RT_FOPEN_A);
    if (!s->stream) {
      rw_set_error_context(RW_SLOT_FILE, output);
      rw_raise(RW_CODE(RW_SEV_ERROR, RW_CTX_FILE, RW_M_CREATE_OUTPUT));
    }
  } else if (spool && *spool) {
    s->stream = rwd_spool_open(spool, &s->spool_file, 0);
  } else if (parent && parent->stream) {
    // The page in progress is the parent's: its height places the texts,
    // and its colour is the one in force.
    s->stream = parent->stream;
    // Marks the stream as borrowed: ps_close() then hands the state back to the parent instead of
    // writing a trailer and closing the file.
    s->shared = parent;
    // Carrying the count over keeps the numbering going and prevents a second header: if the
    // parent is on page 3, the next page started here is 4.
    s->pages = parent->pages;
    s->page_height = parent->page_height;
    s->rgb_set = parent->rgb_set;
    s->red = parent->red;
    s->green = parent->green;
    s->blue = parent->blue;
    s->gray = parent->gray;
    s->media_width = parent->media_width;
    s->media_height = parent->media_height;
  } else if (sm_prop_get_int(PR_APPLICATION, PR_IN_WEB) <= 0) {
    rwd_spool_open(nullptr, nullptr, 0);  // raises "No output file, ..."
  }
  if (!s->stream) {
    free_state(s);
    return 1;
  }
  context->driver_data = s;
  rwd_page_setup &p = context->page_setup;
  rwd_page_setup_default_margins(&p, 250, RWD_UNIT_INCHES);
  // An unset paper is US letter.
  if (p.width <= 0) {
    // 12240 twips are 612 points, matching the fallback in paper_points(). The unit is recorded
    // with the value so that the two agree.
    p.width = 12240;
    rwd_page_setup_set_unit(&p, RWD_LEN_WIDTH, RWD_UNIT_TWIPS);
  }
  if (p.height <= 0) {
    p.height = 15840;
    rwd_page_setup_set_unit(&p, RWD_LEN_HEIGHT, RWD_UNIT_TWIPS);
  }
  return 0;
}

// The stroke draws the page's line edges, which edge() only adds to the current path. The restore
// matches the save in start_page() and discards the page's matrix, font and definitions.
void page_end_lines(rwd_ps_state *s) { put(s, "0.25 setlinewidth stroke\nshowpage context restore\n"); }

// The reset sequence goes out first, ahead of any trailer. A borrowed stream stays open; an owned
// one gets its trailer, if a page was started, and is closed. Either way the state is freed and
// the context's pointer cleared.
int ps_close(rw_handle device, rwd_driver_context *context) {
  rwd_ps_state *s = state_of(device);
  if (!s) return 1;
  const char *reset = attr_text(device, RWD_A_RESET);
  if (reset) put(s, reset, static_cast<size_t>(rwd_device_attr(device, RWD_A_RESET_LENGTH, nullptr)));
  int r;
  if (rwd_ps_state *up = s->shared) {
    // The parent's record must match what the shared stream now has in force, or its next colour
    // or paper change could be skipped wrongly.
    up->pages = s->pages;
    up->page_height = s->page_height;
    up->rgb_set = s->rgb_set;
    up->red = s->red;
    up->green = s->green;
    up->blue = s->blue;
    up->gray = s->gray;
    up->media_width = s->media_width;
    up->media_height = s->media_height;
    // Combined with "or", so a failure the parent already had is kept.
    up->failed |= s->failed;
    r = result(s);
  } else {
    if (s->pages > 0) {
      page_end_lines(s);
      printf_to(s, "%%%%Trailer\n%%%%Pages: %d\n%%%%EOF\n", s->pages);
    }
    // Taken before the close, because the stream's error flag cannot be read afterwards.
    r = result(s);
    // Closing flushes the buffered output, so a full disk may show up only here.
    if (std::fclose(s->stream) != 0) r = 1;
    if (s->spool_file && rwd_spool_finish(attr_text(device, RWD_A_SPOOL), &s->spool_file) != 0) r = 1;
  }
  s->stream = nullptr;
  context->driver_data = nullptr;
  free_state(s);
  return r;
}

// The order matters: header, page comment, paper request, save, then the coordinate changes.
// Whatever follows the save is undone at the end of the page.
int start_page(rw_handle device, rwd_ps_state *s, const rwd_page_setup &p) {
  if (s->pages == 0) header(device, s, p);
  ++s->pages;
  s->page_height = p.height > 0 ? p.height / 20 : 792;
  // A new page starts from the saved state, which draws in black.
  s->rgb_set = 0;
  s->gray = 0;
  printf_to(s, "%%%%Page: %d %d\n", s->pages, s->pages);
  // A page on other paper than the one in force asks for its own.
  int width = 0, height = 0;
  paper_points(p, width, height);
  // Requested before the page's save, so the restore that ends the page does not bring back the
  // earlier paper and the remembered size stays true.
  if (width != s->media_width || height != s->media_height) {
    printf_to(s, "%%%%BeginPageSetup\n");
    set_page_device(s, width, height);
    printf_to(s, "%%%%EndPageSetup\n");
  }
  // Defined anew for the page: rstack counts the entries waiting on the operand stack for the end
  // of the line, and ind counts the used slots of the three arrays, which hold vertical ranges and
  // their offsets.
  put(s, "/context save def\n/rstack 0 def\n/ind 0 def\n/y1 255 array def\n/y2 255 array def\n"
         "/off 255 array def\n1 1 scale\n");
  // After the quarter turn y runs leftward across the sheet, so the origin first moves right by
  // the page height; a point at y = page_height then lands on the sheet's left edge.
  if (p.orientation == SM_RW_LANDSCAPE) printf_to(s, "%ld 0 translate\n90 rotate\n", static_cast<long>(s->page_height));
  // Margins become points, and the top one shifts down: left 360 and top 720 give "18.00 -36.00
  // translate". Negative margins count as zero.
  printf_to(s, "%.2f %.2f translate\n", (p.left > 0 ? p.left : 0) / 20.0, -(p.top > 0 ? p.top : 0) / 20.0);
  return result(s);
}

// What edge() needs besides the coordinates, passed through the untyped context pointer of
// rwd_object_edges().
struct EdgeContext {
  rwd_ps_state *s;
  int height;
};

// Turns a twip position measured downward into points measured upward. With height 792, a
// horizontal edge at x 720, y 1440 and length 2880 runs from 36,720 to 180,720. It extends the
// path without stroking; page_end_lines() does that.
int edge(void *context, int x, int y, int length, int horizontal) {
  auto *e = static_cast<EdgeContext *>(context);
  const float x0 = static_cast<float>(x) / 20.0f, y0 = static_cast<float>(e->height) - static_cast<float>(y) / 20.0f;
  const float x1 = horizontal ? static_cast<float>(x + length) / 20.0f : x0;
  const float y1 = horizontal ? y0 : static_cast<float>(e->height) - static_cast<float>(y + length) / 20.0f;
  printf_to(e->s, "%.2f %.2f moveto\n%.2f %.2f lineto\n", static_cast<double>(x0), static_cast<double>(y0),
            static_cast<double>(x1), static_cast<double>(y1));
  return 0;
}

// The text with a backslash before every "(", ")" and "\".
void append_escaped(std::string &out, const char *text) {
  for (const char *p = text ? text : ""; *p; ++p) {
    // Unescaped, a lone parenthesis would unbalance the string and a backslash would swallow the
    // next byte. "a(b" is written as "a\(b".
    if (*p == '(' || *p == ')' || *p == '\\') out += '\\';
    out += *p;
  }
}

// 24 bytes hold any 64-bit value with its sign, so the conversion cannot run out of room. to_chars
// adds no terminator, hence the append by range.
void append_number(std::string &out, long v) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, r.ptr);
}

// Sends the text's box and style and names the procedure that works out the final position. The
// order of the operands is fixed by getargs in the prolog, which takes them off the stack from
// last to first, so the two must change together.
void draw_text(rwd_ps_state *s, const rwd_output_object *o, const rwd_text_data *t, int v, const rwd_rect &r) {
  const int H = s->page_height, size = t->font_size;
  long hpos = r.x / 20;
  // Centres a line of 1.2 times the font size in the box and then drops by the font size to the
  // baseline. With H 792, v 0, y 1440, height 480 and size 200: (480 - 240) / 2 = 120, 1560 / 20 =
  // 78, and 792 - 78 - 10 = 704.
  const long vpos = H - (v + r.y + (r.height - size * 12 / 10) / 2) / 20 - size / 20;
  // tc1 and tc2 stay in twips, as the prolog only compares them with one another to find texts on
  // the same rows; tw is a real width and becomes points.
  const long tc1 = r.y, tc2 = r.y + r.height, tw = r.width / 20;
  const char *procedure;
  switch (o->placement) {
    // Moves left by the room an earlier text on the same rows left unused. If nmvto set 60 points
    // of text in a 100 point box, it recorded 40, and this text starts 40 points further left.
    case PV_RW_LEFT_FLOAT: procedure = "lmvto"; break;
    // The operands stay on the printer's stack until jline runs, because the shift depends on the
    // other texts of the line. They are then taken last to first.
    case PV_RW_RIGHT_FLOAT: procedure = "pushrstack"; break;
    case PV_RW_CENTER_CONTENT: procedure = "cmvto"; break;
    case RWD_PLACE_RIGHT_JUSTIFIED: procedure = "rmvto"; break;
    default:
      procedure = (t->attributes & RWD_ATTR_PLACED) ? "fmvto" : "nmvto";
      // The shift counts cells whose width is in twips: 3 cells of 120 move the text 18 points.
      hpos += o->shift * o->cell_width / 20;
      break;
  }
  if (s->color) {
    // A zero fourth byte means no colour of its own; black is then set explicitly, as an earlier
    // text may have left another colour in force.
    if (t->foreground[3]) set_colour(s, t->foreground[0], t->foreground[1], t->foreground[2]);
    else set_colour(s, 0, 0, 0);
  }
  std::string font = t->font_name && *t->font_name ? t->font_name : "Courier";
  // Blanks become "-"; so does any byte that would end the name and start
  // code (white space, delimiters, control bytes).
  for (char &c : font)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F || std::strchr("()<>[]{}/%", c)) c = '-';
  const int u = ((t->attributes & RWD_ATTR_UNDERLINE) >> 4) == 1 ? 1 : 0;
  // A hidden text is still sent. The prolog's sshow drops the string without showing it, but the
  // procedures that use it still record the room, so neighbouring texts keep their places.
  const int shown = (t->attributes & RWD_ATTR_HIDDEN) ? 0 : 1;
  // "%ld %ld %ld %ld %ld (%s) %d %d /%s %d %s\n", put together by hand:
  // one line per text is most of a report's output.
  static std::string line;  // kept, so that its room is made once
  line.clear();
  for (long v : {hpos, vpos, tc1, tc2, tw}) {
    append_number(line, v);
    line += ' ';
  }
  line += '(';
  append_escaped(line, t->text);
  line += ") ";
  append_number(line, u);
  line += ' ';
  append_number(line, shown);
  line += " /";
  line += font;
  line += ' ';
  // Whole points, at least one: a font scaled to nothing (a size below a
  // point, as a played metafile may carry) stops the interpreter.
  append_number(line, std::max(size / 20, 1));
  line += ' ';
  line += procedure;
  line += '\n';
  put(s, line.data(), line.size());
}

// A stored chart as Encapsulated PostScript in the rectangle.
void draw_file(rwd_ps_state *s, rwd_output_object *o, int v, const rwd_rect &r) {
  auto *f = static_cast<rwd_file_data *>(o->class_data);
  // The conversion replaces f->path with the new name and returns it, so the name belongs to the
  // object and is not freed here. When it is null, just the empty gsave and grestore pair is
  // written.
  char *eps = rwd_chart_convert(&f->path, 0);
  const int H = s->page_height;
  // Maps the chart area from 150,862 to 2400,2438 onto the rectangle. A rectangle 9000 twips wide
  // is 450 points, so xs is 450 / 2250 = 0.2.
  printf_to(s, "gsave\n/xs %.2f 2400 150 sub div def\n/ys %.2f 2438 862 sub div def\nxs ys scale 150 neg 862 neg translate\n",
            r.width / 20.0, r.height / 20.0);
  // The scale is already in force, so the offsets in points are divided by it. The y offset is the
  // rectangle's bottom edge: its top less its height.
  printf_to(s, "%.2f xs div %.2f %.2f sub ys div translate\n", r.x / 20.0, H - (v + r.y) / 20.0, r.height / 20.0);
  if (FILE *in = eps ? rt_fopen(eps, RT_FOPEN_R) : nullptr) {
    char line[80];
    int lines = 0;
    bool at_line_start = true;
    while (std::fgets(line, sizeof line, in)) {
      // A line longer than the buffer comes in pieces, and only the last piece has the newline.
      // Counting newlines rather than reads keeps the six skipped lines right.
      const bool whole = std::strchr(line, '\n') != nullptr;
      if (lines < 6) {
        if (whole) ++lines;
        continue;
      }
      // Stops before the chart's own showpage, which would eject the report page half drawn. The
      // middle of a long line is not tested.
      if (at_line_start && std::strstr(line, "showpage")) break;
      put(s, line);
      at_line_start = whole;
    }
    std::fclose(in);
    sm_file_remove(eps);
  }
  put(s, "\ngrestore\n");
}

// Coordinates are relative to the vertical position attribute, added to the object's own y.
// Returns 1 after a write failure, otherwise the device's status.
int draw(rw_handle device, rwd_ps_state *s, rwd_output_object *o) {
  const uint32_t cls = o->flags & RWD_CLASS_MASK;
  const int v = attr_int(device, RWD_A_VPOS);
  const rwd_rect r = rwd_object_rect(o);
  if (cls != RWD_CLASS_TEXT) set_colour(s, 0, 0, 0);
  if (cls == RWD_CLASS_LINE) {
    EdgeContext e{s, s->page_height};
    rwd_object_edges(o, v, edge, &e);
  } else if (cls == RWD_CLASS_TEXT) {
    // Nothing is written here, so unlike a text with the hidden attribute this one leaves no room
    // behind for its neighbours.
    if (o->flags & RWD_OBJ_HIDDEN) return 0;
    draw_text(s, o, static_cast<const rwd_text_data *>(o->class_data), v, r);
  } else if (cls == RWD_CLASS_IMAGE) {
    const auto *image = static_cast<const rwd_image_data *>(o->class_data);
    // Puts the origin at the rectangle's top left corner and makes one unit its full width and
    // height, so the picture data needs no knowledge of the size on paper.
    printf_to(s, "gsave\n%.2f %.2f translate\n%.2f %.2f scale\n", r.x / 20.0, s->page_height - (v + r.y) / 20.0,
              r.width / 20.0, r.height / 20.0);
    if (rwd_picture_ps_data(image ? image->image : nullptr, s->stream) != 0) s->failed = 1;
    put(s, "\ngrestore\n");
  } else if (o->class_data) {
    draw_file(s, o, v, r);
  }
  if (result(s)) return 1;
  return rwd_device_status(device, "Postscript");
}

// Settles the font name before drawing. A style suffix is added when the text asks for the style
// and the match bit for it (4 bold, 8 italic) is clear: "Courier" with both becomes
// "Courier-BoldItalic".
int prepare_text(rw_handle device, rwd_output_object *o) {
  auto *t = o ? static_cast<rwd_text_data *>(o->class_data) : nullptr;
  if (!t) return 0;
  const int match = rwd_device_resolve_font(device, t, 2);
  const bool bold = (t->attributes & RWD_ATTR_BOLD) == 1 && !(match & 4);
  const bool italic = ((t->attributes & RWD_ATTR_ITALIC) >> 2) == 1 && !(match & 8);
  if (t->font_name && *t->font_name && (bold || italic)) {
    const std::string name = std::string(t->font_name) + "-" + (bold ? "Bold" : "") + (italic ? "Italic" : "");
    // The copy is made before the old name is freed, so when memory runs out the text keeps its
    // plain font.
    if (char *copy = rw_strndup(name.c_str(), -1)) {
      rw_free(t->font_name);
      t->font_name = copy;
    }
  }
  return 0;
}

}  // namespace

extern "C" {

// Gives a colour byte as a fraction in the shortest form: 0 is "0", 51 is ".2", 128 is ".502", 255
// is "1". The strings live in a static table built on the first call, so set_colour() can use
// three results in one statement and nobody frees them. Only the low byte of v counts.
const char *rwd_ps_gray(int v) {
  static char table[256][8];
  static bool made = false;
  if (!made) {
    for (int i = 0; i < 256; ++i) {
      char text[16];
      std::snprintf(text, sizeof text, "%.3f", i / 255.0);
      std::string t = text;
      while (t.back() == '0') t.pop_back();
      if (t.back() == '.') t.pop_back();
      // The length test keeps a bare "0" from becoming empty.
      if (t.size() > 1 && t[0] == '0') t.erase(0, 1);
      std::snprintf(table[i], sizeof table[i], "%s", t.c_str());
    }
    made = true;
  }
  return table[v & 0xFF];
}

// Open, close and text preparation are served first, as they do not need the state looked up here.
// Other messages return 0 when the device has no state of this driver, as do unknown codes.
int rwd_postscript_handler(int device, int code, void *argument) {
  switch (code) {
    case RWD_MSG_OPEN: return argument ? ps_open(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_CLOSE: return argument ? ps_close(device, static_cast<rwd_driver_context *>(argument)) : 1;
    case RWD_MSG_PREPARE_TEXT: return prepare_text(device, static_cast<rwd_output_object *>(argument));
    default: break;
  }
  rwd_ps_state *s = state_of(device);
  if (!s) return 0;
  int r = 0;
  switch (code) {
    case RWD_MSG_END_LINE:
      // Runs the texts held back for the right side and empties the offset table, so the next line
      // starts without offsets from this one.
      put(s, "jline\n");
      r = result(s);
      break;
    case RWD_MSG_END_PAGE:
      page_end_lines(s);
      r = result(s);
      break;
    case RWD_MSG_START_PAGE: r = argument ? start_page(device, s, *static_cast<rwd_page_setup *>(argument)) : 1; break;
    case RWD_MSG_DRAW: r = argument ? draw(device, s, static_cast<rwd_output_object *>(argument)) : 1; break;
    default: return 0;
  }
  // Reported just for output failures; a nonzero result from the device status or a missing
  // argument is returned without this message.
  if (r != 0 && result(s) != 0) rwd_device_write_failed(device);
  return r;
}

}  // extern "C"
