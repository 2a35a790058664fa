// HTML helpers (html_helpers.h).
#include "bridges/xml/html_helpers.h"
#include "report/output/html_driver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bridges/exchange_state.h"
#include "display/chart_render.h"
#include "foundation/os/os.h"
#include "screen/properties/props_app.h"

namespace {

using fw::bridges::exchange_state;

// Percent of the normal size by index 1-7 (3, the normal size, writes none).
constexpr int kSizes[8] = {0, 60, 80, 0, 120, 150, 200, 300};

// One code set number and the charset name written for it. The numbers in the table are distinct,
// so the order of its rows does not matter.
struct Charset {
  int id;
  const char *name;
};
constexpr Charset kCharsets[] = {
    {4, "ISO-8859-1"},     {5, "ISO-8859-2"},     {6, "ISO-8859-3"},     {7, "ISO-8859-4"},
    {8, "ISO-8859-5"},     {9, "ISO-8859-6"},     {10, "ISO-8859-7"},    {11, "ISO-8859-8"},
    {12, "ISO-8859-9"},    {13, "ISO-8859-10"},   {109, "ISO-8859-13"},  {110, "ISO-8859-14"},
    {111, "ISO-8859-15"},  {2011, "IBM437"},      {2087, "IBM775"},      {2009, "IBM850"},
    {2048, "IBM860"},      {2050, "IBM863"},      {2052, "IBM865"},      {2004, "hp-roman8"},
    {2250, "windows-1250"}, {2251, "windows-1251"}, {2252, "windows-1252"}, {2253, "windows-1253"},
    {2254, "windows-1254"}, {2255, "windows-1255"}, {2256, "windows-1256"}, {2257, "windows-1257"},
    {2258, "windows-1258"}, {874, "windows-874"}};

// A linear search; a number that is not in the table gives "UTF-8", so the result is never null.
// 2252 gives "windows-1252".
const char *charset_name(int codeset) {
  for (const Charset &c : kCharsets)
    if (c.id == codeset) return c.name;
  return "UTF-8";
}

// Copies as much as fits and ends it with a NUL; a null buffer or a size of 0 or less writes
// nothing.
void copy_out(char *out, int size, const std::string &text) {
  if (!out || size <= 0) return;
  // A text exactly as long as the buffer loses its last byte to the NUL: 5 characters into size 5
  // copy 4.
  const size_t n = text.size() < size_t(size) ? text.size() : size_t(size) - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// font-family: families that hold a blank are quoted.
std::string family_style(std::string rest) {
  std::string out = "font-family:";
  // Each pass moves one family from rest to out until no blank is left. "Arial,Times New
  // Roman,serif" has its comma at 5 before its blank at 11, so Arial goes over bare; the next name
  // is quoted, and serif is added after the loop.
  while (rest.find(' ') != std::string::npos) {
    const size_t comma = rest.find(','), blank = rest.find(' ');
    if (comma != std::string::npos && comma < blank) {
      out += rest.substr(0, comma + 1);
      rest.erase(0, comma + 1);
      continue;
    }
    // Single quotes, because html_div_open puts the style inside double quotes. Without a comma,
    // substr takes all that is left.
    out += "'" + rest.substr(0, comma) + "'";
    if (comma == std::string::npos) {
      rest.clear();
      break;
    }
    out += ",";
    rest.erase(0, comma + 1);
  }
  return out + rest + ";";
}

// Whether the GIF's name needs its own directory made current: its first "."
// is not followed by exactly three characters up to the end.
bool needs_directory(const std::string &name) {
  // "chart.gif" has 9 - 5 - 1 = 3 characters behind the dot and stays; "out.d/chart.gif" has 11
  // behind its first dot and needs the directory.
  const size_t dot = name.find('.');
  return dot == std::string::npos || name.size() - dot - 1 != 3;
}

int step(int ordinal, const char *name, std::initializer_list<chart_arg> args) {
  return fw::display::chart_call(ordinal, name, args);
}

using fw::display::ca;
using fw::display::ca_out;
using fw::display::ca_text;

// The chart opened (false when it cannot be) and its image set up: size (the
// engine takes the width first), interlaced rows, the background made
// transparent when asked; *failed set when a step failed.
bool prepare(const char *chart_file, int height, int width, int transparent, bool *failed) {
  if (step(CHO_OPEN, "Open", {ca_text(chart_file), ca(0)}) != 0) return false;
  // Results are or-ed together, so a failed step is remembered while the later ones still run.
  int rc = 0;
  if (height > 0 && width > 0) rc |= step(CHO_IMAGE_SIZE, "ImageConfigureSize", {ca(width), ca(height)});
  rc |= step(CHO_IMAGE_INTERLACE, "ImageConfigureInterlace", {ca(1)});
  long background = 0, foreground = 0, spare = 0;
  // Must come before the transparency step, which takes the background colour read here.
  rc |= step(CHO_R_CHART_APPEAR, "rChartAppear", {ca_out(&background), ca_out(&foreground), ca_out(&spare)});
  if (transparent) rc |= step(CHO_IMAGE_TRANSPARENCY, "ImageConfigureTransparency", {ca(background)});
  *failed = rc != 0;
  return true;
}

}  // namespace

extern "C" {

const char *html_escape_char(int c, int blank) {
  switch (c) {
    case ' ': return blank ? "&nbsp;" : " ";
    case '"': return "&quot;";
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
  }
  // Shared by all calls, so a caller copies the result before the next call, as html_escape_text
  // does.
  char *single = exchange_state().html.single;
  single[0] = static_cast<char>(c);
  single[1] = '\0';
  return single;
}

char *html_escape_text(char **end, const char *text, int n, int blank) {
  char *buf = exchange_state().html.escape;
  const size_t size = sizeof exchange_state().html.escape;
  // used is the length written, last the length up to the last non-blank. "a< " with blank set
  // gives used 11 and last 5, so cutting at *end drops the trailing blank's entity.
  size_t used = 0, last = 0;
  for (int i = 0; text && i < n && text[i]; ++i) {
    const char *form = html_escape_char(static_cast<unsigned char>(text[i]), blank);
    const size_t len = std::strlen(form);
    // Tests the whole form, so an entity is not split and a byte stays free for the NUL.
    if (used + len >= size) break;
    std::memcpy(buf + used, form, len);
    used += len;
    if (text[i] != ' ') last = used;
  }
  buf[used] = '\0';
  if (end) *end = buf + last;
  return buf;
}

void html_div_open(char *out, int size, const char *style, const char *families, int size_index, int *flags) {
  if (style && !*style) style = nullptr;
  if (families && !*families) families = nullptr;
  // The normal size and anything below 1 count as no size given; an index above 7 is taken as 7,
  // which is 300%.
  if (size_index == 3 || size_index < 1) size_index = 0;
  if (size_index > 7) size_index = 7;
  int word = flags ? *flags : 0;
  // The bit goes back through *flags, so html_div_close, given the same word, writes the end tag
  // that matches.
  if (style || families || size_index) word |= HTML_STYLED;
  if (flags) *flags = word;
  if (word == 0) {
    copy_out(out, size, "");
    return;
  }
  std::string d;
  // Each piece ends in ";", which lets the last one be turned into the closing quote. HTML_BOLD
  // with size index 4 gives "font-size:120%;font-weight:bold".
  if (style) d += std::string(style) + ";";
  if (size_index) d += "font-size:" + std::to_string(kSizes[size_index]) + "%;";
  if (families) d += family_style(families);
  if (word & HTML_BLINK) d += "text-decoration:blink;";
  if (word & HTML_BOLD) d += "font-weight:bold;";
  if (word & HTML_ITALIC) d += "font-style:italic;";
  if (word & HTML_UNDERLINE) d += "text-decoration:underline;";
  // The word can be non-zero with nothing to say, such as HTML_STYLED left from an earlier call; a
  // plain start tag keeps the pair balanced.
  if (d.empty()) {
    copy_out(out, size, "<div>");
    return;
  }
  d.back() = '"';  // the last ";"
  copy_out(out, size, "<div style=\"" + d + ">");
}

// out needs 7 bytes, the end tag and its NUL; HTML_DIV_CLOSE_SIZE covers that.
void html_div_close(char *out, int flags) { std::strcpy(out, flags ? "</div>" : ""); }

// out must hold HTML_META_SIZE bytes; the longest name in the table makes 73 characters and a NUL.
void html_charset_meta(char *out) {
  std::snprintf(out, HTML_META_SIZE, "<meta http-equiv=\"Content-type\" content=\"text/html;charset=%s\">",
                charset_name(prop_codeset()));
}

void html_temp_file_name(char *out, int size, const char *extension) {
  // Counted up before use, so the first name holds 1. The process id keeps processes that share a
  // directory apart. No file is created here.
  const int n = ++exchange_state().html.temp_names;
  copy_out(out, size, "wztTMP" + std::to_string(rt_process_id()) + "-" + std::to_string(n) + "." + (extension ? extension : ""));
}

int html_export_chart_gif(const char *chart_file, const char *gif_file, int height, int width, int transparent) {
  if (!chart_engine_control(1)) return -4;
  if (!chart_file || !gif_file || !*gif_file) return -3;
  bool failed = false;
  // The chart is opened before any change of directory, so a relative chart_file is still taken
  // from the caller's directory.
  if (!prepare(chart_file, height, width, transparent, &failed)) return -3;
  // A failed set-up step does not stop the export, but the result stays -3 even when the GIF is
  // written.
  int rc = failed ? -3 : 0;
  const std::string gif = gif_file;
  std::string name = gif;
  char saved[4096];
  bool moved = false;
  if (needs_directory(gif)) {
    const size_t slash = gif.find_last_of("/\\");
    // A directory that cannot be saved to come back to is not left.
    if (slash != std::string::npos && sm_getcwd(saved, sizeof saved)) {
      // A slash at position 0 is itself the directory; cutting before it would leave an empty
      // name.
      const std::string dir = slash == 0 ? gif.substr(0, 1) : gif.substr(0, slash);
      // If the directory cannot be entered, name keeps the full path and the export is tried from
      // where the process is.
      if (sm_chdir(dir.c_str()) == 0) {
        moved = true;
        name = gif.substr(slash + 1);
      }
    }
  }
  if (step(CHO_EXPORT_GIF_MAP, "ExportGIFImageMap", {ca(1), ca_text(name.c_str())}) != 0) rc = -3;
  if (moved) sm_chdir(saved);  // back on every path
  return rc;
}

}  // extern "C"

// The report writer's HTML driver reaches the helpers through its slots.
static_assert(int(RWD_HTML_UNDERLINE) == int(HTML_UNDERLINE) && int(RWD_HTML_BOLD) == int(HTML_BOLD) &&
                  int(RWD_HTML_ITALIC) == int(HTML_ITALIC) && int(RWD_HTML_META_SIZE) == int(HTML_META_SIZE),
              "the report writer's copies of the helpers' constants");

// The slots are filled by position, so this order must follow the members of rwd_html_helper_ops.
extern "C" void html_fill_report_helper_hooks(void) {
  rwd_html_helper_hooks = rwd_html_helper_ops{html_escape_text, html_div_open,         html_div_close,
                                              html_charset_meta, html_temp_file_name, html_export_chart_gif};
}
